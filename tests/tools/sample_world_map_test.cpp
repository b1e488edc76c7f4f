// The sample level's world-map picture on the screen, as the program shows it: the game flow
// shows the world and sets the map player, the mini-map window holds the map view, the scene
// gives the world its world-map picture, and the picture is drawn by the Direct3D renderer
// on the OpenGL device (headless). The frame is saved as <build>/screenshots/sample_world_map.png
// to be looked at, and checked loosely.
#include "build_config.h"
#include "interface/layout/world_map_host.h"
#include "objects/parameters/parameter_files.h"
#include "objects_special/object_class_services.h"
#include "platform/png/png_codec.h"
#include "render/direct3d_fixture.h"
#include "render/renderer.h"
#include "render/textures/texture.h"
#include "scene/mesh/mesh_cache.h"
#include "scene/scene_service.h"
#include "ui/dialog.h"
#include "ui/renderer_binding.h"
#include "ui/toolkit.h"
#include "world/game/game_state.h"
#include "world/missions/missions.h"
#include "world/services/object_model_services.h"
#include "world/world.h"
#include "world/world_list.h"
#include "world/game/world_slots.h"
#include "tests/tools/sample_world_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

// A mission object holding the playable rectangle its script set.
class CRectMission final : public IMissionScript {
public:
    void GetGameRect(int32_t out[4]) override
    {
        out[0] = 20;
        out[1] = 14;
        out[2] = 100;
        out[3] = 110;
    }
};

class SampleWorldMapTest : public sampletest::SampleWorldTest {
protected:
    void BindMore() override
    {
        BindObjectClassServices();
        BindSceneServices();
        // The session's picture; the binding goes back after the test, with the session.
        m_boundMap = WorldServices().worldMap;
        WorldServices().worldMap = &WorldMap();
        WorldMap().SetHost(&WorldMapHost());
        GameServices().objects = &objectModel;
        InitHashTables();
    }
    void TearDown() override
    {
        RemoveWorldMapView();
        sampletest::SampleWorldTest::TearDown();
        WorldMap().SetHost(nullptr);
        WorldServices().worldMap = m_boundMap;
        StopParameterDatabase();
        ProgramContext().Bind<CMeshLibrary>(nullptr);
        ReleaseAllMeshes();
    }
    CObjectModelServices objectModel;
    IWorldMapServices* m_boundMap = nullptr;
};

TEST_F(SampleWorldMapTest, TheMiniMapShowsTheLevelWithItsColoursAndMarks)
{
    ASSERT_TRUE(rendertest::HeadlessWindows().HasMainWindow());
    Direct3D().Close(false);
    ClearRendererTable(RendererTable());
    RenderState() = SRenderState{};
    ASSERT_TRUE(Direct3D().Open(0, d3d8::kDevHardware, 640, 480, 32, 0, false, &rendertest::HeadlessWindows()));
    CRendererToolkit toolkitRenderer;
    Toolkit().SetRenderer(&toolkitRenderer);

    ASSERT_EQ(StartLevelWithLocalPlayer("First", 1), 1);
    CWorld* world = GetWorldSlot(0);
    ASSERT_NE(world, nullptr);
    ASSERT_NE(world->terrainTextures, nullptr) << "the scene gives the world its world-map picture";
    EXPECT_EQ(WorldMap().ShownWorld(), world);
    ASSERT_NE(WorldMap().MapPlayer(), nullptr);

    // The local player's height view: the map shows heights, here in the terrain's own colours.
    world->SetFlags(world->flags | (1u << 21));
    // The mini-map of a large interface: a 256-pixel map view, two pixels a tile.
    // Shown, so that it has its picture: an element never refreshed draws nothing.
    TRefPtr<CDialog> miniMap = TRefPtr<CDialog>::Adopt(new CDialog(kDialogVisible, {40, 40, 296, 336}, nullptr));
    AddWorldMapView(miniMap.Get(), WorldMap());
    ASSERT_TRUE(WorldMap().Attached());
    EXPECT_EQ(WorldMap().Scale(), 2);
    // The mission keeps the players inside a rectangle: the map outlines it.
    world->missionScript = std::make_unique<CRectMission>();
    WorldMap().OnGameRectChanged(*world);
    EXPECT_TRUE(WorldMap().SignLayerVisible());
    WorldMap().FlushWorldMap();

    const SColor4 clear{40, 60, 90, 255};
    ASSERT_EQ(RendererTable().BeginFrame(&clear, 1), 1);
    miniMap->Draw(0);
    RendererTable().FlushTriangleQueue();
    std::vector<uint32_t> frame(640 * 480);
    RendererTable().ReadScreenPixels(0, 0, 639, 479, frame.data());
    RendererTable().EndFrame(1);

    SPngPicture picture;
    picture.width = 640;
    picture.height = 480;
    for (uint32_t p : frame)
        picture.rgba.insert(picture.rgba.end(),
                            {uint8_t(p), uint8_t(p >> 8), uint8_t(p >> 16), 255}); // red in the low byte
    std::filesystem::create_directories(std::string(TORVANE_BUILD_DIR) + "/screenshots");
    WritePngFile(std::string(TORVANE_BUILD_DIR) + "/screenshots/sample_world_map.png", picture);

    // The view is covered with many colours; outside it the clear colour stays.
    auto at = [&frame](int x, int y) { return frame[static_cast<size_t>(y * 640 + x)] & 0xFFFFFF; };
    const uint32_t background = at(5, 5);
    std::set<uint32_t> colours;
    for (int y = 40; y < 296; ++y)
        for (int x = 40; x < 296; ++x)
            colours.insert(at(x, y));
    EXPECT_GT(colours.size(), 50u);
    EXPECT_EQ(at(320, 100), background);
    // The boulders' marks: the side colour of objects without owner where the boulder stands.
    int tx = 36, ty = 88, right = 0, bottom = 0;
    ASSERT_GE(WorldMap().TileToMapPixels(&tx, &ty, &right, &bottom, 0), 0);
    EXPECT_NE(WorldMap().PixelAt(1, tx, ty) & (7u << 24), 0u) << "a mark in the overlay";
    // The outline runs through the middle pixels of the rectangle's edge tiles in the legend's
    // outline colour.
    int ox = 20, oy = 60;
    ASSERT_GE(WorldMap().TileToMapPixels(&ox, &oy, &right, &bottom, 0), 0);
    EXPECT_EQ(WorldMap().PixelAt(2, ox, oy) & 0xFFFFFF, WorldMap().Legend(MapLegend::kOutline) & 0xFFFFFF);
    EXPECT_NE(WorldMap().Legend(MapLegend::kOutline) & 0xFFFFFF, 0u);

    WorldMap().HideWorldMap(nullptr);
    RemoveWorldMapView();
    miniMap = nullptr;
    Toolkit().SetRenderer(nullptr);
    UnloadAllTextures();
    Direct3D().Close(false);
    ClearRendererTable(RendererTable());
    RenderState() = SRenderState{};
}

} // namespace
