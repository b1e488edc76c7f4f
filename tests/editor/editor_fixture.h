#pragma once
// A world of 32 x 32 tiles at the origin with a margin of 2 on clean planes, and a terrain set
// with a texture for every corner pattern of the kinds 0..5 (kinds 6 and 7 have none).

#include "editor/editor_terrain.h"
#include "tests/world/terrain_files.h"
#include "tests/world/world_fixture.h"
#include "world/terrain/terrain_set.h"
#include "world/terrain/terrain_thresholds.h"

#include <cstring>
#include <vector>

namespace editortest {

class EditorTest : public worldtest::WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        ClearTerrainKey();
        files.WriteSet("Teren1");
        ASSERT_EQ(LoadTerrainSetNamed("Teren1"), 1);
        ResetEditorState();
        TerrainThresholds() = STerrainThresholds{};
        ASSERT_EQ(world.NewLand(32, 32, 0, 0), 1);
        world.margin = 2;
        world.flags &= ~CWorld::kFlagSuspended;
    }

    static void SetAltitude(int x, int y, int h) { Planes().groundHeight[TileIndex(x, y)] = static_cast<uint16_t>(h); }
    static void SetKind(int x, int y, int k)
    {
        uint8_t& c = Planes().terrainKind[TileIndex(x, y)];
        c = static_cast<uint8_t>((c & ~7) | k);
    }
    static void SetWater(int x, int y, int level)
    {
        Planes().waterHeight[TileIndex(x, y)] = static_cast<uint16_t>(level);
    }
    static uint32_t Word(int x, int y) { return Planes().tileWord[TileIndex(x, y)]; }
    static uint32_t ClassAt(int x, int y) { return Word(x, y) & TileWord::kClassMask; }
    static void SetClass(int x, int y, uint32_t c)
    {
        uint32_t& w = Planes().tileWord[TileIndex(x, y)];
        w = (w & ~TileWord::kClassMask) | c;
    }
    // The corners of tile (x, y) set to a, b, c, d.
    static void SetTileCorners(int x, int y, int a, int b, int c, int d)
    {
        SetAltitude(x, y, a);
        SetAltitude(x + 1, y, b);
        SetAltitude(x + 1, y + 1, c);
        SetAltitude(x, y + 1, d);
    }

    // Everything the terrain operations may write, for comparing before and after.
    static std::vector<uint8_t> Snapshot()
    {
        const SWorldPlanes& p = Planes();
        std::vector<uint8_t> out;
        auto add = [&out](const void* data, size_t size) {
            const auto* b = static_cast<const uint8_t*>(data);
            out.insert(out.end(), b, b + size);
        };
        add(p.tileWord, sizeof p.tileWord);
        add(p.groundHeight, sizeof p.groundHeight);
        add(p.terrainKind, sizeof p.terrainKind);
        add(p.waterHeight, sizeof p.waterHeight);
        add(p.textureWord, sizeof p.textureWord);
        return out;
    }

    worldtest::CTerrainFiles files;
    CWorld world;
};

} // namespace editortest
