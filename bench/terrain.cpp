// Terrain work: the re-derivation after an edit (a brush-sized area and the whole map), each
// passability pass over the whole map, the corner setter's worst case, the slope test, and
// loading a 256 x 256 land against raw zlib on the same bytes.

#include "core/io/files/file_system.h"
#include "core/io/streams/memory_stream.h"
#include "core/io/streams/stream_values.h"
#include "core/text/string_stream.h"
#include "editor/editor_terrain.h"
#include "world/terrain/slope_tests.h"
#include "editor/terrain_corner.h"
#include "editor/terrain_passes.h"
#include "editor/terrain_update.h"
#include "world/save/level_files.h"
#include "world/terrain/terrain_set.h"
#include "world/tiles/tile_planes.h"
#include "world/world.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <vector>

namespace {

// A 256 x 256 world of rolling ground with water, several corner kinds and a terrain set that
// draws every pattern of the kinds 0..5, classified once.
class CTerrainMap {
public:
    // With uniformOnly set, the terrain set keeps only codes whose four corners share one kind and
    // the whole map is kind 3, so no tile exists for any mixed neighbourhood.
    explicit CTerrainMap(bool uniformOnly = false)
    {
        // The object's address goes into the directory name, so two maps alive at once in one
        // process never share files.
        m_dir = std::filesystem::temp_directory_path() /
                ("torvane_bench_terrain_" + std::to_string(reinterpret_cast<uintptr_t>(this)));
        std::filesystem::create_directories(m_dir);
        FileSystem().Reset();
        FileSystem().SetOutputPath(m_dir.string().c_str());
        STerrainSetSource set;
        set.name = "Bench";
        for (const uint16_t code : CanonicalCornerCodes(6))
            if (!uniformOnly || Uniform(code))
                set.codes.push_back(code);
        const uint8_t zero[16] = {};
        // The set has to be saved before LoadTerrainSetNamed can find it by name, and the key is
        // cleared in between so that nothing of an earlier set's key is left when the load starts.
        SaveTerrainSet("Bench", zero, set);
        ClearTerrainKey();
        LoadTerrainSetNamed("Bench");
        BindEditorServices();
        world = std::make_unique<CWorld>();
        // The land is created first because the loop below writes through Planes(), which is
        // reached globally and not through the world object.
        world->NewLand(256, 256, 0, 0);
        std::mt19937 random(1);
        SWorldPlanes& p = Planes();
        for (int y = 0; y < 256; ++y) {
            for (int x = 0; x < 256; ++x) {
                const int i = TileIndex(x, y);
                // Heights run from 2048 to 2424: a ripple of 0 to 96 plus a step of 40 every 32
                // columns. At x = 40, y = 3 the ripple is 1513 % 97 = 58 and the step 40, which
                // gives 2146.
                p.groundHeight[i] = static_cast<uint16_t>(2048 + ((x * 37 + y * 11) % 97) + (x / 32) * 40);
                // Kinds form 8 x 8 blocks that repeat along the diagonals; tile (20, 9) is in
                // block (2, 1) and gets kind 3.
                p.terrainKind[i] = static_cast<uint8_t>(uniformOnly ? 3 : (x / 8 + y / 8) % 6);
                // Ground left of column 32 tops out at 2144 and is all under water at 2150, while
                // columns 32 to 39 reach up to 2184, so the shore is ragged.
                p.waterHeight[i] = static_cast<uint16_t>(x < 40 ? 2150 : 0);
            }
        }
        // The grids are rebuilt and the whole map classified once here, so the timed calls start
        // from derived planes and not from raw heights.
        world->RebuildGrids(CWorld::kRebuildFull | CWorld::kRebuildQuiet, 0);
        UpdateTerrainAfterEdit(*world, world->rect, 0);
    }
    ~CTerrainMap()
    {
        // The world goes first, while the services it was built on are still bound; the directory
        // goes last, after the file system has been reset.
        world.reset();
        ResetWorldServices();
        FileSystem().Reset();
        std::filesystem::remove_all(m_dir);
    }

    std::unique_ptr<CWorld> world;

private:
    // Each corner takes three bits, and octal 01111 copies the lowest corner into all four. Code
    // 03333 passes because 3 * 01111 equals it; 03332 fails because its lowest corner gives 02222.
    static bool Uniform(uint16_t code) { return code == (code & 7) * 01111; }

    std::filesystem::path m_dir;
};

void BM_UpdateTerrainAfterEditBrush(benchmark::State& state)
{
    CTerrainMap map;
    // Nothing is edited between iterations, so the figure is the cost of deriving the area again,
    // without the cost of an edit.
    for (auto _ : state)
        benchmark::DoNotOptimize(UpdateTerrainAfterEdit(*map.world, {99, 99, 107, 107}, 0));
}
BENCHMARK(BM_UpdateTerrainAfterEditBrush)->Unit(benchmark::kMicrosecond);

void BM_UpdateTerrainAfterEditWholeMap(benchmark::State& state)
{
    CTerrainMap map;
    for (auto _ : state)
        benchmark::DoNotOptimize(UpdateTerrainAfterEdit(*map.world, map.world->rect, 0));
}
BENCHMARK(BM_UpdateTerrainAfterEditWholeMap)->Unit(benchmark::kMillisecond);

void BM_PassJoinsAndSteepness(benchmark::State& state)
{
    CTerrainMap map;
    for (auto _ : state)
        benchmark::DoNotOptimize(UpdateJoinsAndSteepness(*map.world, {0, 0, 255, 255}));
}
BENCHMARK(BM_PassJoinsAndSteepness)->Unit(benchmark::kMicrosecond);

void BM_PassDrainDryWater(benchmark::State& state)
{
    CTerrainMap map;
    // The planes are not restored between iterations, so every call after the first works on what
    // the previous one left.
    for (auto _ : state)
        DrainDryWater(*map.world, {0, 0, 256, 256});
}
BENCHMARK(BM_PassDrainDryWater)->Unit(benchmark::kMicrosecond);

void BM_PassInnerClasses(benchmark::State& state)
{
    CTerrainMap map;
    for (auto _ : state)
        UpdateInnerClasses(*map.world, {17, 17, 238, 238}, 5);
}
BENCHMARK(BM_PassInnerClasses)->Unit(benchmark::kMicrosecond);

void BM_PassSealSmallRegions(benchmark::State& state)
{
    CTerrainMap map;
    for (auto _ : state)
        benchmark::DoNotOptimize(SealSmallRegions(*map.world, {17, 17, 238, 238}));
}
BENCHMARK(BM_PassSealSmallRegions)->Unit(benchmark::kMicrosecond);

void BM_PassTunnelJoins(benchmark::State& state)
{
    CTerrainMap map;
    // The map is built without tunnels, so a band of 10 rows by 210 columns, 2,100 tiles, is
    // flagged after classification. The flag is OR-ed in to keep the other bits of each word.
    for (int y = 100; y < 110; ++y)
        for (int x = 20; x < 230; ++x)
            Planes().tileWord[TileIndex(x, y)] |= TileWord::kTunnel;
    for (auto _ : state)
        benchmark::DoNotOptimize(UpdateTunnelJoins(*map.world, {0, 0, 256, 256}));
}
BENCHMARK(BM_PassTunnelJoins)->Unit(benchmark::kMicrosecond);

// Painting kind 4 amid kind 5 with a set that draws no mixed corners: every neighbourhood the
// setter tries fails, until it gives up after its 120 look-ups.
void BM_SetTerrainCornerWorstCase(benchmark::State& state)
{
    CTerrainMap map(true);
    // The patch of kind 5 is 20 tiles a side around the painted corner (100, 100), so the corner's
    // surroundings are kind 5 and not the map's kind 3.
    for (int y = 90; y < 110; ++y)
        for (int x = 90; x < 110; ++x)
            Planes().terrainKind[TileIndex(x, y)] = 5;
    int lookUps = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(SetTerrainCorner(*map.world, 4, 0, 100, 100));
        lookUps = LastCornerLookUps();
    }
    state.counters["lookups"] = lookUps;
}
BENCHMARK(BM_SetTerrainCornerWorstCase)->Unit(benchmark::kMicrosecond);

void BM_IsCornerSlopeAcceptable(benchmark::State& state)
{
    int corners[4] = {2048, 2100, 2130, 2070};
    int i = 0;
    for (auto _ : state) {
        // The input changes on every call but never drifts: eight steps lower each corner twice
        // and the next eight raise it twice. Corner 0 goes 2048, 2047, 2046, 2047, 2048 over 16
        // calls.
        corners[i & 3] += (i & 8) ? 1 : -1;
        benchmark::DoNotOptimize(IsCornerSlopeAcceptable(corners));
        ++i;
    }
}
BENCHMARK(BM_IsCornerSlopeAcceptable);

// A compressed 256 x 256 land body, read by the level reader and, for comparison, only
// inflated by zlib.
class CLandBytes {
public:
    explicit CLandBytes(const uint8_t terrainKey[16])
    {
        // The stream gets the addresses of both members and fills them in. It is local, so it has
        // ended before Block() or Length() can be called.
        CMemoryStream out(&m_block, &m_length, kStreamWriteCompressed);
        WriteValue(out, int32_t{16});
        WriteString(out, CRefString("Bench"));
        out.Write(terrainKey, 16);
        std::mt19937 random(2);
        std::vector<uint8_t> row(512);
        // Two planes of two bytes a tile; every byte is 8 to 10 in the first and 0 to 2 in the
        // second, which leaves the data noisy but compressible.
        for (int plane = 0; plane < 2; ++plane)
            for (int y = 0; y < 256; ++y) {
                for (uint8_t& b : row)
                    b = static_cast<uint8_t>(random() % 3 + (plane ? 0 : 8));
                out.Write(row.data(), 512);
            }
        // Three planes of one byte a tile follow, the first constant at 64. Only the first half of
        // the 512-byte row is used.
        for (int plane = 0; plane < 3; ++plane)
            for (int y = 0; y < 256; ++y) {
                for (int x = 0; x < 256; ++x)
                    row[x] = static_cast<uint8_t>(plane == 0 ? 64 : random() % 4);
                out.Write(row.data(), 256);
            }
        WriteValue(out, int32_t{2048});
        // The last plane is two zero bytes a tile, which brings the body to 9 bytes a tile,
        // 589,824 bytes, besides the short header fields.
        std::vector<uint8_t> water(256 * 256 * 2);
        out.Write(water.data(), static_cast<int>(water.size()));
    }
    ~CLandBytes() { std::free(m_block); }
    void** Block() { return &m_block; }
    int* Length() { return &m_length; }

private:
    void* m_block = nullptr;
    int m_length = 0;
};

void BM_LoadLand256(benchmark::State& state)
{
    CTerrainMap map;
    // The key is read from the planes after the map has loaded the set "Bench", so the land names
    // that set together with its current key.
    CLandBytes land(Planes().terrainKey);
    const uint8_t landKey[16] = {};
    for (auto _ : state) {
        // A new world is made for every load, so its construction and destruction are part of the
        // measured time.
        CWorld world;
        CMemoryStream in(land.Block(), land.Length(), kStreamReadCompressed);
        benchmark::DoNotOptimize(LoadWorld(world, in, landKey, 256, 256, kLandValue, 0, 0, 0));
    }
}
BENCHMARK(BM_LoadLand256)->Unit(benchmark::kMicrosecond);

void BM_InflateLand256Raw(benchmark::State& state)
{
    CTerrainMap map;
    CLandBytes land(Planes().terrainKey);
    // Ten bytes a tile plus 4,096 leaves room for the 9 bytes a tile and the header fields.
    std::vector<uint8_t> out(256 * 256 * 10 + 4096);
    for (auto _ : state) {
        // uncompress takes the buffer's capacity in size and overwrites it with the length
        // produced, so it must be set again before each call.
        uLongf size = static_cast<uLongf>(out.size());
        benchmark::DoNotOptimize(uncompress(out.data(), &size, static_cast<const Bytef*>(*land.Block()),
                                            static_cast<uLong>(*land.Length())));
    }
}
BENCHMARK(BM_InflateLand256Raw)->Unit(benchmark::kMicrosecond);

} // namespace
