// Saving and loading a large game: a 256 x 256-tile world whose land differs from its land file
// on every tile, with four players, written to and read back from the output folder. The
// counters give the file's size. An autosave runs inside a game tick, so a save should stay
// within about one tick period (50 ms at the default rate).

#include "core/io/files/file_system.h"
#include "world/game/game_record.h"
#include "players/player.h"
#include "players/player_services.h"
#include "players/world/world_player.h"
#include "world/save/saved_game.h"
#include "world/terrain/terrain_set.h"
#include "world/world.h"
#include "world/game/world_slots.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <unistd.h>

namespace {

struct SLargeGame {
    SLargeGame()
    {
        folder = std::filesystem::temp_directory_path() / ("torvane_bench_saves_" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        FileSystem().Reset();
        FileSystem().SetOutputPath(folder.string().c_str());
        STerrainSetSource set;
        set.name = "Bench";
        set.codes = CanonicalCornerCodes(4);
        set.textureName = "Bench";
        const uint8_t zero[16] = {};
        SaveTerrainSet("Bench", zero, set);
        LoadTerrainSetNamed("Bench");
        auto* world = new CWorld();
        world->NewLand(256, 256, 0, 0);
        world->SaveLand("BenchLand", zero, 0);
        AddWorld(world, 0, 0);
        RefreshWorlds(world, 0);
        SWorldPlanes& p = Planes();
        uint32_t seed = 7;
        for (int i = 0; i < kPlaneTiles; ++i) {
            seed = seed * 1664525u + 1013904223u;
            p.groundHeight[i] = static_cast<uint16_t>(2048 + (seed >> 24));
            p.resources[i] = static_cast<uint8_t>(seed >> 16);
        }
        BindPlayerServices(true);
        for (int i = 0; i < 4; ++i)
            CreatePlayerObject(i, i, i, 1, i == 0, 0, "Bench");
        GameRecord().state = eGameSingle;
    }
    ~SLargeGame()
    {
        RemoveWorld(nullptr, 1);
        RemovePlayer(nullptr);
        FileSystem().Reset();
        std::filesystem::remove_all(folder);
    }
    std::filesystem::path folder;
};

void BM_SaveLargeGame(benchmark::State& state)
{
    SLargeGame game;
    for (auto _ : state) {
        benchmark::DoNotOptimize(SaveGame("Saves\\000001.sav", u"Bench", 0));
        // The file reaches the disk after the save returns, while the game goes on; each save
        // starts with the last one on the disk, as saves a game makes minutes apart do.
        state.PauseTiming();
        FileSystem().SettleWrites();
        state.ResumeTiming();
    }
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(game.folder / "Saves" / "000001.sav"));
}
BENCHMARK(BM_SaveLargeGame)->Unit(benchmark::kMillisecond);

void BM_LoadLargeGame(benchmark::State& state)
{
    SLargeGame game;
    SaveGame("Saves\\000001.sav", u"Bench", 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(LoadGame("Saves\\000001.sav", 0));
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(game.folder / "Saves" / "000001.sav"));
}
BENCHMARK(BM_LoadLargeGame)->Unit(benchmark::kMillisecond);

} // namespace
