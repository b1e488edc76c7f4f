// The world-map picture: fitting scales and zoom limits, tile colours of every map mode, the
// world's picture shaded between tiles, marks that overlap, flushes that hand over only
// changed images, scrolling that moves pixels, signs, clicks, the sign texture and the outline of
// the mission's playable rectangle.
#include "tests/world/game_fixture.h"

#include "world/world.h"
#include "world/world_map.h"

#include <algorithm>
#include <memory>
#include <set>

namespace {

using worldtest::GameTest;

// The legend entry i has the colour 0xFF000000 | i, so a pixel names the entry it came from.
class CFakeMapHost : public IWorldMapHost {
public:
    bool LoadImages(const char* name, std::vector<SMapImage>* images) override
    {
        loaded.push_back(name);
        SMapImage image;
        if (std::string(name).find("Legend") != std::string::npos) {
            image.width = image.height = 32;
            for (uint32_t i = 0; i < 1024; ++i)
                image.pixels.push_back(0xFF000000u | i);
        } else if (std::string(name).find("SideCols") != std::string::npos) {
            image.width = 4;
            image.height = 16;
            for (uint32_t i = 0; i < 64; ++i)
                image.pixels.push_back(0xFF000000u | (0x100000u * (i + 1)));
        } else {
            image.width = 3;
            image.height = 6; // two frames of 3 x 3
            image.hotX = image.hotY = 1;
            image.pixels.assign(18, 0xFF00FF00u);
        }
        images->push_back(image);
        return true;
    }
    int ElementWidth() override { return width; }
    int ElementHeight() override { return height; }
    void UploadImage(int index, const uint32_t*) override { uploads.insert(index); }
    void DrawObjectMarks(CWorld&, const STileRect& r, int layer) override
    {
        for (const SMapMark& m : marks)
            if (m.layer == layer && r.Contains(m.x, m.y))
                WorldMap().DrawWorldMapMark(m);
    }
    void MoveCamera(CWorld&, int x, int y) override { moved = {x, y}; }
    // The colour image: red from x, green from y, blue 50.
    bool TerrainColour(CWorld&, int x, int y, uint32_t* argb) override
    {
        if (!colourImage)
            return false;
        *argb = 0xFF000032u | uint32_t(x * 2 & 0xFF) << 16 | uint32_t(y * 3 & 0xFF) << 8;
        return true;
    }

    int width = 128;
    int height = 128;
    std::vector<std::string> loaded;
    std::set<int> uploads;
    std::vector<SMapMark> marks;
    std::pair<int, int> moved{-1, -1};
    bool colourImage = false;
};

class WorldMapTest : public GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        // The session's picture follows the worlds and players that come and go; the binding
        // goes back after the test, since the picture goes with the test's session.
        m_boundMap = WorldServices().worldMap;
        WorldServices().worldMap = &WorldMap();
        WorldMap().SetHost(&host);
        WorldMap().FreeWorldMap();
        WorldMap().ClearWorldMapPlayer();
        WorldMap().HideWorldMap(nullptr);
        ASSERT_EQ(WorldMap().LoadWorldMapPalettes(), 1);
    }
    void TearDown() override
    {
        WorldMap().HideWorldMap(nullptr);
        WorldMap().ClearWorldMapPlayer();
        WorldMap().FreeWorldMap();
        WorldMap().DetachWorldMap();
        WorldMap().SetHost(nullptr);
        WorldServices().worldMap = m_boundMap;
        GameTest::TearDown();
    }
    IWorldMapServices* m_boundMap = nullptr;
    // A world of size x size tiles shown for player 0 on a picture attached to the element.
    CWorld* Show(int size, uint32_t flags, int margin = 16)
    {
        CWorld* world = EnterWorld(0, 0, 0, size, size);
        world->margin = margin;
        world->flags = flags;
        player = EnterPlayer(0);
        WorldMap().ShowWorldOnMap(world);
        WorldMap().SetWorldMapPlayer(player);
        WorldMap().AttachWorldMap();
        return world;
    }
    // The legend entry a tile's base colour came from (its first pixel in group 3).
    int EntryAt(int x, int y)
    {
        int right = 0, bottom = 0;
        if (WorldMap().TileToMapPixels(&x, &y, &right, &bottom, 0) < 0)
            return -1;
        return static_cast<int>(WorldMap().PixelAt(3, x, y) & 0xFFFFFF);
    }

    CFakeMapHost host;
    CPlayer* player = nullptr;
};

constexpr uint32_t kLayer0 = 1u << 5;

TEST_F(WorldMapTest, FittingScalesAndZoomLimits)
{
    CWorld* world = Show(256, kLayer0 | 4);
    EXPECT_EQ(WorldMap().GetFitScale(), -2); // 224 x 224 playable tiles in 128 pixels
    EXPECT_EQ(WorldMap().Scale(), -2);
    WorldMap().ZoomWorldMapOut();
    EXPECT_EQ(WorldMap().Scale(), -2);
    for (int i = 0; i < 6; ++i)
        WorldMap().ZoomWorldMapIn();
    EXPECT_EQ(WorldMap().Scale(), 4);
    RemoveWorld(world, 1);

    Show(80, kLayer0 | 4);
    EXPECT_EQ(WorldMap().GetFitScale(), 2); // 48 x 48 playable tiles
    EXPECT_EQ(host.loaded.back(), "Interface\\MapSign.tex");
    host.width = 160;
    WorldMap().AttachWorldMap();
    EXPECT_EQ(host.loaded.back(), "Interface\\MapSignBig.tex");
    EXPECT_EQ(WorldMap().Side(), 5);
}

TEST_F(WorldMapTest, TileColoursFollowTheMapMode)
{
    CWorld* world = Show(64, kLayer0 | 2);
    SWorldPlanes& p = Planes();
    const int dry = TileIndex(20, 20), wet = TileIndex(21, 20), low = TileIndex(22, 20);
    p.groundHeight[dry] = static_cast<uint16_t>(world->waterLevel + 5 * world->heightScale);
    p.groundHeight[wet] = 2000;
    p.waterHeight[wet] = static_cast<uint16_t>(2000 + 3 * world->heightScale);
    p.groundHeight[low] = static_cast<uint16_t>(world->waterLevel - 2 * world->heightScale);
    p.terrainKind[dry] = 3;
    p.terrainKind[low] = 0;
    p.tileWord[dry] = 6;
    p.resources[dry] = 200;
    p.tileWord[wet] |= TileWord::kTunnel;
    const struct {
        uint32_t mode;
        int dryEntry, wetEntry, lowEntry;
    } cases[] = {
        {2, 5, 256 + 3, 128 + 2},
        {3, 384 + 5, 384 + 256 + 3, 384 + 128 + 2},
        {4, 1016 + 3, 1013, 1016},
        {1, 896 + 6, 896, 896},
    };
    for (const auto& c : cases) {
        world->flags = kLayer0 | c.mode;
        WorldMap().RedrawAll();
        EXPECT_EQ(EntryAt(20, 20), c.dryEntry) << c.mode;
        EXPECT_EQ(EntryAt(21, 20), c.wetEntry) << c.mode;
        EXPECT_EQ(EntryAt(22, 20), c.lowEntry) << c.mode;
    }
    // Resources only: the resource colour, no resource, water.
    world->flags = kLayer0 | 8;
    WorldMap().RedrawAll();
    EXPECT_EQ(EntryAt(20, 20), 768 + 100);
    EXPECT_EQ(EntryAt(22, 20), 1012);
    EXPECT_EQ(EntryAt(21, 20), 1013);

    // While the world is rebuilt no tile update reaches the picture.
    world->flags |= 1u << 31;
    p.resources[TileIndex(22, 20)] = 100;
    EXPECT_EQ(WorldMap().UpdateWorldMapAt(15, 22, 20, 0), 0);
    EXPECT_EQ(EntryAt(22, 20), 1012);
}

// At two or more pixels a tile the colour image is shaded from each tile's texel towards its
// right, lower and lower-right neighbours; the last column of the world repeats its own colour,
// and at negative scales a pixel averages its tiles' texels.
TEST_F(WorldMapTest, TheColourImageIsShadedBetweenTiles)
{
    host.colourImage = true;
    const uint32_t colourImage = 1u << 22;
    CWorld* world = Show(64, kLayer0 | 2 | colourImage, 0);
    for (int i = 0; i < 3; ++i)
        WorldMap().ZoomWorldMapIn();
    ASSERT_EQ(WorldMap().Scale(), 4);
    uint32_t own = 0, right = 0, below = 0;
    auto shadeAt = [&](int x, int y, int u, int v) {
        int px = x, py = y, r = 0, b = 0;
        EXPECT_GE(WorldMap().TileToMapPixels(&px, &py, &r, &b, 0), 0);
        return WorldMap().PixelAt(3, px + u, py + v);
    };
    const int x = WorldMap().OriginX() / 4 + 5, y = WorldMap().OriginY() / 4 + 5;
    host.TerrainColour(*world, x, y, &own);
    host.TerrainColour(*world, x + 1, y, &right);
    host.TerrainColour(*world, x, y + 1, &below);
    EXPECT_EQ(shadeAt(x, y, 0, 0), own);
    // Half way to the right neighbour, a quarter of the way down.
    const uint32_t red = ((own >> 16 & 0xFF) + (right >> 16 & 0xFF) + 1) / 2;
    const uint32_t green = ((own >> 8 & 0xFF) * 3 + (below >> 8 & 0xFF) + 2) / 4;
    EXPECT_EQ(shadeAt(x, y, 2, 1), 0xFF000032u | red << 16 | green << 8);
    // Resources above the overlay threshold keep their flat colour.
    Planes().resources[TileIndex(x, y)] = 200;
    world->flags |= 8;
    WorldMap().RedrawAll();
    EXPECT_EQ(shadeAt(x, y, 2, 1), shadeAt(x, y, 0, 0));
    EXPECT_EQ(shadeAt(x, y, 0, 0), 0xFF000000u | (768 + 100));
    world->flags &= ~8u;
    RemoveWorld(world, 1);

    // One pixel for 2 x 2 tiles: the average of the four texels.
    world = Show(256, kLayer0 | 2 | colourImage);
    ASSERT_EQ(WorldMap().Scale(), -2);
    const int bx = WorldMap().OriginX() + 10, by = WorldMap().OriginY() + 10;
    int px = bx, py = by, r = 0, b = 0;
    ASSERT_GE(WorldMap().TileToMapPixels(&px, &py, &r, &b, 0), 0);
    uint32_t red4 = 0, green4 = 0;
    for (int ty = by; ty < by + 2; ++ty)
        for (int tx = bx; tx < bx + 2; ++tx) {
            uint32_t c = 0;
            host.TerrainColour(*world, tx, ty, &c);
            red4 += c >> 16 & 0xFF;
            green4 += c >> 8 & 0xFF;
        }
    EXPECT_EQ(WorldMap().PixelAt(3, px, py), 0xFF000032u | (red4 + 2) / 4 << 16 | (green4 + 2) / 4 << 8);
}

// Scrolling moves the pixels that stay in view and redraws the strips that come into view: the
// picture afterwards is the one a full redraw at the new origin gives, marks included.
TEST_F(WorldMapTest, ScrollingMovesPixelsAsAFullRedrawWouldDrawThem)
{
    CWorld* world = Show(128, kLayer0 | 4 | (1u << 16) | (1u << 12), 8);
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x)
            Planes().terrainKind[TileIndex(x, y)] = uint8_t((x * 7 + y * 13 + (x * y) % 5) & 7);
    for (int i = 0; i < 6; ++i)
        host.marks.push_back({16, 1, i % 3, 20 + 13 * i, 25 + 11 * i, 0, 1});
    WorldMap().ZoomWorldMapIn();
    WorldMap().ZoomWorldMapIn();
    ASSERT_EQ(WorldMap().Scale(), 4);
    WorldMap().RedrawAll();
    const int w = 128, h = 128;
    auto snapshot = [&] {
        std::vector<uint32_t> pixels;
        for (int group : {0, 1, 3})
            for (int py = 0; py < h; ++py)
                for (int px = 0; px < w; ++px)
                    pixels.push_back(WorldMap().PixelAt(group, px, py));
        return pixels;
    };
    const std::pair<int, int> steps[] = {{3, 0}, {3, 5}, {0, 9}, {40, 2}, {38, 40}, {1, 1}, {80, 80}, {0, 0}, {17, 3}};
    for (const auto& [sx, sy] : steps) {
        WorldMap().ScrollWorldMap(sx, sy, 1);
        EXPECT_EQ(WorldMap().OriginX(), (world->rect.left + 8 + sx) * 4);
        const std::vector<uint32_t> scrolled = snapshot();
        WorldMap().RedrawAll();
        const std::vector<uint32_t> redrawn = snapshot();
        size_t differing = 0;
        for (size_t i = 0; i < scrolled.size(); ++i)
            differing += scrolled[i] != redrawn[i] ? 1 : 0;
        EXPECT_EQ(differing, 0u) << sx << "," << sy;
    }
}

TEST_F(WorldMapTest, ANegativeScaleAveragesTheTilesOfAPixel)
{
    CWorld* world = Show(256, kLayer0 | 4);
    ASSERT_EQ(WorldMap().Scale(), -2);
    const int x = WorldMap().OriginX() + 10, y = WorldMap().OriginY() + 10;
    // Two tiles of terrain type 0 and two of type 2 in one pixel.
    Planes().terrainKind[TileIndex(x, y)] = 0;
    Planes().terrainKind[TileIndex(x, y + 1)] = 0;
    Planes().terrainKind[TileIndex(x + 1, y)] = 2;
    Planes().terrainKind[TileIndex(x + 1, y + 1)] = 2;
    WorldMap().RedrawAll();
    int px = x, py = y, right = 0, bottom = 0;
    ASSERT_GE(WorldMap().TileToMapPixels(&px, &py, &right, &bottom, 0), 0);
    const uint32_t a = 0xFF000000u | 1016, b = 0xFF000000u | 1018;
    const uint32_t expected = 0xFF000000u | ((((a >> 8) & 0xFF) * 2 + ((b >> 8) & 0xFF) * 2 + 2) / 4) << 8 |
                              (((a & 0xFF) * 2 + (b & 0xFF) * 2 + 2) / 4);
    EXPECT_EQ(WorldMap().PixelAt(3, px, py), expected);
    EXPECT_EQ(WorldMap().TilesShareMapPixel(x, y, x + 1, y + 1), 0);
    EXPECT_EQ(WorldMap().TilesShareMapPixel(x, y, x + 2, y), 1);
    (void)world;
}

TEST_F(WorldMapTest, OverlappingMarksAreRedrawnAtTheNextFlush)
{
    Show(64, kLayer0 | 4 | (1u << 16) | (1u << 12));
    const SMapMark first{16, 1, 0, 30, 30, 0, 1};
    const SMapMark second{32, 2, 1, 30, 30, 0, 1};
    int px = 30, py = 30, right = 0, bottom = 0;
    ASSERT_GE(WorldMap().TileToMapPixels(&px, &py, &right, &bottom, 0), 0);
    host.marks = {first};
    ASSERT_EQ(WorldMap().DrawWorldMapMark(first), 1);
    EXPECT_EQ(WorldMap().PixelAt(1, px, py) >> 24 & 7, 1u);
    host.marks = {first, second};
    ASSERT_EQ(WorldMap().DrawWorldMapMark(second), 1);
    EXPECT_EQ(WorldMap().PixelAt(1, px, py) >> 24 & 7, 2u);

    // The second object leaves: the tile waits for the flush, which draws the first again.
    host.marks = {first};
    SMapMark removal = second;
    removal.add = 0;
    ASSERT_EQ(WorldMap().DrawWorldMapMark(removal), 1);
    EXPECT_EQ(WorldMap().QueuedMarkTiles(), 1);
    WorldMap().FlushWorldMap();
    EXPECT_EQ(WorldMap().QueuedMarkTiles(), 0);
    const uint32_t pixel = WorldMap().PixelAt(1, px, py);
    EXPECT_EQ(pixel >> 24 & 7, 1u);
    EXPECT_EQ(pixel & 0xFFFFFF, (0x100000u * (0 * 4 + 0 + 1)) & 0xFFFFFF); // side 0, kind 16 column 0

    // Marks of objects without an owner need flag 12; kind 64 needs flag 19.
    EXPECT_EQ(WorldMap().DrawWorldMapMark({64, 1, 0, 31, 31, 0, 1}), 0);
}

TEST_F(WorldMapTest, FlushesHandOverOnlyChangedImages)
{
    Show(128, kLayer0 | 4);
    WorldMap().FlushWorldMap();
    host.uploads.clear();
    WorldMap().FlushWorldMap();
    EXPECT_TRUE(host.uploads.empty());

    const int x = 60, y = 60;
    Planes().terrainKind[TileIndex(x, y)] = 5;
    ASSERT_EQ(WorldMap().UpdateWorldMapAt(8, x, y, 0), 1);
    WorldMap().FlushWorldMap();
    int px = x, py = y, right = 0, bottom = 0;
    const int image = WorldMap().TileToMapPixels(&px, &py, &right, &bottom, 0);
    const int w = WorldMap().Side();
    EXPECT_EQ(host.uploads, (std::set<int>{image, 3 * w * w + image}));
}

TEST_F(WorldMapTest, SignsBlinkAndClicksMoveTheCamera)
{
    CWorld* world = Show(64, kLayer0 | 4);
    world->signs.AddSign(30, 30, 0, 0, 4, 1, std::vector<int>{2}.data());
    WorldMap().RebuildWorldMap(1, -1, -1);
    EXPECT_TRUE(WorldMap().SignLayerVisible());
    int px = 30, py = 30, right = 0, bottom = 0;
    ASSERT_GE(WorldMap().TileToMapPixels(&px, &py, &right, &bottom, 0), 0);
    const int s = WorldMap().Scale();
    EXPECT_EQ(WorldMap().PixelAt(2, px + (s - 1) / 2, py + (s - 1) / 2), 0xFF00FF00u);

    int x = 0, y = 0;
    ASSERT_TRUE(WorldMap().MapPixelToTiles(px, py, &x, &y));
    EXPECT_EQ(x, 30);
    EXPECT_EQ(y, 30);
    WorldMap().OnWorldMapClick(px, py);
    EXPECT_EQ(host.moved, std::make_pair(30, 30));
    EXPECT_FALSE(WorldMap().MapPixelToTiles(-1000, 0, &x, &y));
}

// A mission object with the rectangle its script set.
class CRectMission : public IMissionScript {
public:
    void GetGameRect(int32_t out[4]) override { std::copy(rect, rect + 4, out); }
    int32_t rect[4] = {};
};

TEST_F(WorldMapTest, TheMissionRectangleIsOutlinedAndLimitsClicks)
{
    CWorld* world = Show(64, kLayer0 | 4, 8);
    auto mission = std::make_unique<CRectMission>();
    CRectMission* rect = mission.get();
    world->missionScript = std::move(mission);
    WorldMap().RebuildWorldMap(1, -1, -1);
    EXPECT_FALSE(WorldMap().SignLayerVisible()) << "no rectangle, no signs";
    const int s = WorldMap().Scale();
    ASSERT_GE(s, 1);
    // The middle pixel of a tile's block.
    const auto middle = [&](int x, int y) {
        int right = 0, bottom = 0;
        EXPECT_GE(WorldMap().TileToMapPixels(&x, &y, &right, &bottom, 0), 0);
        return std::make_pair(x + (s - 1) / 2, y + (s - 1) / 2);
    };
    const uint32_t outline = 0xFF000000u | MapLegend::kOutline;

    std::fill(rect->rect, rect->rect + 4, 0);
    rect->rect[0] = 20, rect->rect[1] = 22, rect->rect[2] = 40, rect->rect[3] = 36;
    host.uploads.clear();
    WorldMap().OnGameRectChanged(*world);
    EXPECT_TRUE(WorldMap().SignLayerVisible());
    EXPECT_FALSE(host.uploads.empty()) << "the sign layer is handed over again";
    const auto [l, t] = middle(20, 22);
    const auto [r, b] = middle(39, 35);
    // Corners and edges through the middle pixels of the edge tiles; inside and outside clear.
    for (const auto& [px, py] :
         {std::make_pair(l, t), std::make_pair(r, b), std::make_pair((l + r) / 2, t), std::make_pair(l, (t + b) / 2),
          std::make_pair(r, (t + b) / 2), std::make_pair((l + r) / 2, b)})
        EXPECT_EQ(WorldMap().PixelAt(2, px, py), outline) << px << "," << py;
    EXPECT_EQ(WorldMap().PixelAt(2, l + 1, t + 1), 0u);
    EXPECT_EQ(WorldMap().PixelAt(2, l - 1, t), 0u);
    EXPECT_EQ(WorldMap().PixelAt(2, r + 1, b), 0u);
    // It stays through a full rebuild and the per-tick steps.
    WorldMap().RebuildWorldMap(1, -1, -1);
    WorldMap().AnimateWorldMapSigns(0, 0);
    EXPECT_TRUE(WorldMap().SignLayerVisible());
    EXPECT_EQ(WorldMap().PixelAt(2, l, t), outline);

    // Clicks outside the rectangle are ignored; inside they move the camera.
    const auto [ox, oy] = middle(18, 30);
    WorldMap().OnWorldMapClick(ox, oy);
    EXPECT_EQ(host.moved, std::make_pair(-1, -1));
    const auto [ix, iy] = middle(30, 30);
    WorldMap().OnWorldMapClick(ix, iy);
    EXPECT_EQ(host.moved, std::make_pair(30, 30));
    const auto [ex, ey] = middle(40, 30);
    host.moved = {-1, -1};
    WorldMap().OnWorldMapClick(ex, ey);
    EXPECT_EQ(host.moved, std::make_pair(-1, -1)) << "the right edge is exclusive";

    // A right of 0 leaves that side open: the outline follows the world's last column, clicks
    // beyond the old edge are taken. The whole map again (all 0) hides the layer.
    rect->rect[2] = 0;
    WorldMap().OnGameRectChanged(*world);
    EXPECT_EQ(WorldMap().PixelAt(2, r, (t + b) / 2), 0u);
    EXPECT_EQ(WorldMap().PixelAt(2, r, b), outline) << "the bottom edge runs on";
    WorldMap().OnWorldMapClick(ex, ey);
    EXPECT_EQ(host.moved, std::make_pair(40, 30));
    std::fill(rect->rect, rect->rect + 4, 0);
    WorldMap().OnGameRectChanged(*world);
    EXPECT_FALSE(WorldMap().SignLayerVisible());
    EXPECT_EQ(WorldMap().PixelAt(2, l, t), 0u);
}

} // namespace
