// The world-map picture's program host and the mini-map's map view: the view built into the
// mini-map window, the picture's images drawn clipped to the view, the pixels each image group
// hands to the toolkit, scroll positions, the terrain view's drawn tiles, and the world's picture
// the host reads a world's tile colours from.
#include "interface/controller/game_interface_service.h"
#include "interface/layout/world_map_host.h"
#include "render/terrain_window.h"
#include "render/textures/texture.h"
#include "render/textures/texture_surface.h"
#include "scene/terrain/world_map_picture.h"
#include "world/game/game_session.h"
#include "world/tiles/tile_planes.h"
#include "world/world.h"
#include "tests/ui/ui_fakes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <tuple>

namespace {

class WorldMapHostTest : public ::testing::Test {
protected:
    void SetUp() override { WorldMap().SetHost(&WorldMapHost()); }
    void TearDown() override
    {
        RemoveWorldMapView();
        WorldMapHost().FreePicture();
        WorldMap().SetHost(nullptr);
    }
    // The mini-map window as the layout builds it (no skin: the client area is the rectangle),
    // filled by the program's interface host.
    TRefPtr<CDialog> BuildMiniMap(const SUiRect& rect)
    {
        TRefPtr<CDialog> map = TRefPtr<CDialog>::Adopt(new CDialog(0, rect, nullptr));
        CGameInterfaceService service(CurrentGameSession());
        service.AddMiniMapElements(map.Get());
        return map;
    }

    SToolkitFixture ui;
};

TEST_F(WorldMapHostTest, TheMiniMapShowsThePictureClippedToItsView)
{
    // A window a little narrower than the 128-pixel map square: the square is centred in it.
    TRefPtr<CDialog> map = BuildMiniMap({10, 20, 110, 150});
    CWorldMapView* view = WorldMapHost().View();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(map->GetChildCount(), 1) << "no button pictures: the map alone";
    EXPECT_EQ(view->GetRect(), (SUiRect{-4, 21, 124, 149}));
    EXPECT_EQ(WorldMapHost().ElementWidth(), 128);
    EXPECT_EQ(WorldMap().Side(), 4);
    ASSERT_NE(WorldMapHost().Picture(), nullptr);
    EXPECT_EQ(WorldMapHost().Picture()->GetImageCount(), 4 * 16);

    WorldMapHost().ShowPicture(4, 2);
    view->Draw(0);
    ASSERT_EQ(ui.renderer.rects.size(), 2u * 16u);
    // Image 15 is the last column and row: all 32 of its pixels in each direction show.
    const SDrawnRect& corner = ui.renderer.rects[15];
    EXPECT_EQ(corner.image, 15);
    EXPECT_FLOAT_EQ(corner.left, 92.0f);
    EXPECT_FLOAT_EQ(corner.right, 124.0f);
    EXPECT_FLOAT_EQ(corner.bottom, 149.0f);
    EXPECT_FLOAT_EQ(corner.uv[1], 1.0f);
    EXPECT_EQ(ui.renderer.rects[16].image, 16); // the marks' first image
    ui.renderer.rects.clear();
    WorldMapHost().ShowPicture(4, 3);
    view->Draw(0);
    EXPECT_EQ(ui.renderer.rects.size(), 3u * 16u);

    // A closed interface takes the view away and frees the picture.
    RemoveWorldMapView();
    EXPECT_EQ(WorldMapHost().View(), nullptr);
    EXPECT_FALSE(WorldMap().Attached());
    EXPECT_EQ(WorldMapHost().ElementWidth(), 0);
}

TEST_F(WorldMapHostTest, EachGroupHandsItsPixelsOverInItsOwnWay)
{
    TRefPtr<CDialog> map = BuildMiniMap({0, 0, 128, 128});
    CToolkitTexture* picture = WorldMapHost().Picture();
    ASSERT_NE(picture, nullptr);
    const int perGroup = 16; // the 128-pixel square: 4 x 4 images a group
    std::vector<uint32_t> pixels(kMapImagePixels, 0);
    pixels[0] = 0x00123456u; // terrain: opaque
    pixels[1] = 0x01ABCDEFu; // a mark
    pixels[2] = 0x08ABCDEFu; // inside the view frame only: no mark
    pixels[3] = 0x80FF0000u; // a sign with half alpha
    struct SCase {
        int group;
        uint32_t expected[4];
    } cases[] = {
        {0, {0xFF123456u, 0xFFABCDEFu, 0xFFABCDEFu, 0xFFFF0000u}},
        {1, {0, 0xFFABCDEFu, 0, 0}},
        {2, {0x00123456u, 0x01ABCDEFu, 0x08ABCDEFu, 0x80FF0000u}},
    };
    for (const SCase& c : cases) {
        const int index = c.group * perGroup + 1;
        const uint32_t before = picture->GetImage(index).changes;
        WorldMapHost().UploadImage(index, pixels.data());
        EXPECT_EQ(picture->GetImage(index).changes, before + 1) << c.group;
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(picture->GetImage(index).pixels[static_cast<size_t>(i)], c.expected[i]) << c.group << " " << i;
    }
    WorldMapHost().UploadImage(4 * perGroup, pixels.data()); // past the picture: ignored
}

TEST_F(WorldMapHostTest, ScrollPositionsAndTheTilesTheTerrainViewDrew)
{
    TRefPtr<CDialog> map = BuildMiniMap({0, 0, 128, 128});
    int x = 0, y = 0;
    WorldMapHost().GetScrollPositions(&x, &y);
    EXPECT_EQ(x, -1); // no range: no bar
    WorldMapHost().SetScrollRanges(10, 0);
    WorldMapHost().SetScrollPositions(12, 3);
    WorldMapHost().GetScrollPositions(&x, &y);
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, -1);

    uint8_t* visibility = TerrainFrame().visibility;
    std::memset(visibility, 0, 256 * 256);
    visibility[5 * 256 + 5] = kVertexVisible;
    visibility[9 * 256 + 9] = kVertexUnderWater;
    visibility[20 * 256 + 20] = kVertexProcessed;
    for (const auto& [tx, ty, drawn] :
         {std::tuple{4, 4, true}, std::tuple{5, 5, true}, std::tuple{4, 5, true}, std::tuple{6, 6, false},
          std::tuple{8, 9, true}, std::tuple{20, 20, false}, std::tuple{255, 0, false}, std::tuple{-1, 3, false}})
        EXPECT_EQ(WorldMapHost().IsTileDrawn(tx, ty), drawn) << tx << "," << ty;
    std::memset(visibility, 0, 256 * 256);
}

// The host reads a world's tile colours from the world's picture, whose pixel of tile (x, y) lies
// at row y - top, column x - left of the world's rectangle, as ARGB.
TEST_F(WorldMapHostTest, TileColoursComeFromTheWorldsPicture)
{
    CTexture* picture = CreateTexture(kWorldMapPictureSide, kWorldMapPictureSide, 1, 0);
    ASSERT_NE(picture, nullptr);
    picture->GetImage(0)->Pixels()[2 * kWorldMapPictureSide + 3] = 0xFF102030u; // red 0x30 in the low byte
    CWorld world;
    world.rect = {64, 16, 128, 96};
    world.terrainTextures = picture;
    uint32_t argb = 0;
    ASSERT_TRUE(WorldMapHost().TerrainColour(world, 67, 18, &argb));
    EXPECT_EQ(argb, 0xFF302010u);
    EXPECT_FALSE(WorldMapHost().TerrainColour(world, 63, 18, &argb)) << "left of the world";
    EXPECT_FALSE(WorldMapHost().TerrainColour(world, 67, 96, &argb)) << "below the world";
    world.terrainTextures = nullptr;
    EXPECT_FALSE(WorldMapHost().TerrainColour(world, 67, 18, &argb));
    picture->Release();
}

} // namespace
