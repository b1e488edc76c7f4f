// Height samplers and the world's work after a terrain change.
#include "tests/world/world_fixture.h"

#include "world/path/path_sectors.h"
#include "world/terrain/terrain_height.h"

namespace {

using worldtest::WorldTest;

TEST_F(WorldTest, BilinearSamplers)
{
    SWorldPlanes& p = Planes();
    p.groundHeight[TileIndex(10, 20)] = 1000;
    p.groundHeight[TileIndex(11, 20)] = 2001;
    p.groundHeight[TileIndex(10, 21)] = 3000;
    p.groundHeight[TileIndex(11, 21)] = 4000;
    struct Case {
        int fx, fy;
        int expected;
    };
    const Case cases[] = {{0, 0, 1000}, {128, 0, 1500}, {0, 128, 2000}, {128, 128, 2500}, {255, 0, 1997}};
    for (const Case& c : cases) {
        SMapPosition pos{static_cast<uint16_t>(10 * 256 + c.fx), static_cast<uint16_t>(20 * 256 + c.fy),
                         static_cast<uint16_t>(0x1FFF)};
        EXPECT_EQ(SampleGroundHeight(pos), c.expected) << c.fx << "," << c.fy;
        EXPECT_EQ(pos.z, c.expected); // layer 0 kept
    }
    // Any other layer samples flat ground; the layer bits stay.
    SMapPosition tunnel{10 * 256, 20 * 256, static_cast<uint16_t>(1 << 13)};
    EXPECT_EQ(SampleGroundHeight(tunnel), 2048);
    EXPECT_EQ(tunnel.z, (1 << 13) | 2048);
    // Water heights are masked to 13 bits; the result replaces z whole.
    p.waterHeight[TileIndex(10, 20)] = 0xE000 | 1900;
    p.waterHeight[TileIndex(11, 20)] = 0xE000 | 1900;
    SMapPosition wet{10 * 256 + 64, 20 * 256, static_cast<uint16_t>(1 << 13)};
    EXPECT_EQ(SampleWaterHeight(wet), 1900);
    EXPECT_EQ(wet.z, 1900);
    // The last column of the planes reads itself as its right neighbour.
    p.groundHeight[TileIndex(255, 0)] = 3000;
    SMapPosition edge{255 * 256 + 200, 0, 0};
    EXPECT_EQ(SampleGroundHeight(edge), 3000);
    // Full 16-bit words (a damaged save) interpolate without overflowing.
    for (int x : {30, 31})
        for (int y : {40, 41})
            p.groundHeight[TileIndex(x, y)] = 0xFFFF;
    SMapPosition high{30 * 256 + 128, 40 * 256 + 128, 0};
    EXPECT_EQ(SampleGroundHeight(high), 0xFFFF);
}

// Classification that reports a change (or not) and counts its calls.
class CCountingEditor : public IEditorServices {
public:
    int ClassifyTerrainRect(CWorld&, const STileRect&, int) override
    {
        ++calls;
        return changed;
    }
    int calls = 0;
    int changed = 0;
};

TEST_F(WorldTest, TerrainChangeRebuildsSectorsOnlyOnChangeAndSmoothsTheSurface)
{
    CCountingEditor editor;
    WorldServices().editor = &editor;
    CWorld world;
    ASSERT_EQ(world.NewLand(64, 64, 0, 0), 1);
    world.margin = 4;
    world.RebuildGrids(CWorld::kRebuildFull | CWorld::kRebuildQuiet, 0);
    for (int y = 4; y < 60; ++y)
        for (int x = 4; x < 60; ++x)
            Planes().tileWord[TileIndex(x, y)] = 0;

    ASSERT_EQ(world.OnTerrainChanged(world.rect, 0, 0), 1);
    EXPECT_EQ(editor.calls, 1);
    EXPECT_EQ(PathSector(1, 1, 0).GetCount(), 0); // no change reported: sectors not built
    editor.changed = 1;
    ASSERT_EQ(world.OnTerrainChanged(world.rect, 0, 0), 1);
    EXPECT_GT(PathSector(1, 1, 0).GetCount(), 0);

    // Flat ground at the water level: inner tiles hold (2048 + 384) / 2 with class 1, the band
    // along the edge the ground with 0xF.
    EXPECT_EQ(Planes().smoothedSurface[TileIndex(30, 30)], (2432 >> 1) | 1 << 12);
    EXPECT_EQ(Planes().smoothedSurface[TileIndex(1, 30)], (2432 >> 1) | 0xF000);
    // A tile standing above its neighbours is class 3; the mean is held at most 96 below it.
    Planes().groundHeight[TileIndex(30, 30)] = 2048 + 2000;
    world.OnTerrainChanged({30, 30, 31, 31}, 0, 0);
    const uint16_t raised = Planes().smoothedSurface[TileIndex(30, 30)];
    EXPECT_EQ(raised >> 12, 3);
    // The tile's surface is sampled at its centre: (4048 + 3 x 2048) / 4 = 2548.
    EXPECT_EQ(raised & 0xFFF, (2548 - 96 + 384) >> 1);
    // Outside the grown rectangle nothing was touched.
    EXPECT_EQ(Planes().smoothedSurface[TileIndex(40, 40)], (2432 >> 1) | 1 << 12);

    // While suspended a change does nothing.
    world.flags |= CWorld::kFlagSuspended;
    EXPECT_EQ(world.OnTerrainChanged(world.rect, 0, 0), 1);
    EXPECT_EQ(editor.calls, 3);
    ClearPathSectors(world.rect, 0);
}

} // namespace
