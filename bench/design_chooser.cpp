// The design chooser of a computer player over a large technology: 300 record types of every kind
// the chooser lists (three versions each, the later ones behind researches), 300 researches in a
// binary tree of prerequisites, 50 registered designs. Measured: the rebuild of the candidate
// lists with their research costs, and the re-pick of all 22 slots after a research.
#include "bench/loaded_terrain.h"
#include "objects/parameters/parameter_files.h"
#include "players/player.h"
#include "players/player_services.h"
#include "players/tech/design_chooser.h"
#include "players/tech/player_tech.h"
#include "tests/objects/parameters/parameter_fixture.h"
#include "world/game/game_record.h"
#include "world/game/world_slots.h"
#include "world/world.h"
#include "world/world_list.h"
#include "world/world_services.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

constexpr int kTypes = 300;
constexpr int kDesigns = 50;
constexpr int32_t kKinds[] = {1, 2, 6, 3, 7, 4};

SParameterFile MakeFile()
{
    SParameterFile file;
    for (int r = 0; r < kTypes; ++r) {
        SResearchRecord entry;
        entry.race = 1;
        entry.cost = entry.campaignCost = 10 + r;
        entry.time = entry.campaignTime = 1;
        entry.name = "R" + std::to_string(r);
        if (r > 1) {
            entry.requiredNames.push_back(std::string("R") + std::to_string(r / 2));
            entry.requiredNames.push_back(std::string("R") + std::to_string(r / 3));
        }
        file.research.push_back(entry);
    }
    for (int t = 0; t < kTypes; ++t) {
        const int32_t kind = kKinds[t % 6];
        const uint32_t classId = kind == 1 ? 0x300101 : kind == 2 ? 0x102 : kind == 3 ? 0x10401 : 0x202;
        std::vector<SParameterRecord> versions;
        for (int v = 0; v < 3; ++v) {
            std::vector<partest::Value> values(64, partest::Value(int32_t{0}));
            values[0] = int32_t(classId);
            values[6] = 10 + v;
            values[7] = 1;
            values[16] = 1000 + 10 * t; // hit points
            values[18] = kind == 1 ? 20 : 0x3; // chassis armour, part mount mask
            values[21] = 1;
            values[23] = 1; // ammunition: serves weapon kind 1
            values[26] = 1 + t % 3;
            values[27] = -1;
            values[28] = (3 << 16); // weapons fire the ammunition of table 3
            values[29] = kind == 1 ? 0x3 : 1 + t % 8;
            values[30] = kind == 1 ? 0x3 : 1 + t % 3;
            values[31] = 2 + t % 5;
            values[33] = 1;
            values[34] = 1;
            values[35] = kind == 3 ? 40 + t : t % 3;
            values[36] = 9 + t % 7;
            values[38] = 20;
            values[39] = 4;
            values[43] = 0x08;
            values[63] = 5;
            const std::string name = "T" + std::to_string(t) + "v" + std::to_string(v);
            const std::string research = "R" + std::to_string(v == 1 ? t : (t * 7) % kTypes);
            versions.push_back(v == 0 ? partest::Record(name.c_str(), values)
                                      : partest::Record(name.c_str(), values, {research.c_str()}));
        }
        file.tables.push_back({kind == 3 || kind == 7 ? 0 : 1, kind, std::move(versions)});
    }
    return file;
}

// A game with one world and a computer player of race 1 with its designs; the caller ends it.
CPlayer* StartGame()
{
    StartParameterDatabase();
    partest::CBytesStream stream(partest::Write(MakeFile()));
    ParameterDatabase().ReadParameterFile(stream);
    ParameterDatabase().FinishLoad();
    BindPlayerServices(true);
    MarkTerrainSetLoaded();
    auto* world = new CWorld();
    world->NewLand(128, 128, 0, 0);
    AddWorld(world, 0, 0);
    SetCurrentWorld(world);
    CPlayer* player = CreatePlayerObject(1, 1, 0, 16, 0, 1, nullptr);
    player->race = 1;
    player->tech->BuildAvailableTypes(player, 1);
    for (int d = 0; d < kDesigns; ++d) {
        CUnitDesign design;
        design.templateRef = (6 * (d % 50)) << 16;     // a chassis type
        design.parts[0][0] = (6 * (d % 50) + 1) << 16; // a weapon type
        player->tech->RegisterDesign(design);
    }
    return player;
}

void EndGame()
{
    SetCurrentWorld(nullptr);
    RemoveWorld(nullptr, 1);
    RemovePlayer(nullptr);
    GameRecord() = SGameRecord{};
    ResetWorldServices();
    StopParameterDatabase();
}

void BM_RebuildCandidates(benchmark::State& state)
{
    CDesignChooser* chooser = StartGame()->GetDesignChooser();
    for (auto _ : state) {
        chooser->RebuildCandidates();
        benchmark::DoNotOptimize(chooser->chassisCandidates.data());
    }
    EndGame();
}
BENCHMARK(BM_RebuildCandidates)->Unit(benchmark::kMicrosecond);

void BM_RepickAll(benchmark::State& state)
{
    CDesignChooser* chooser = StartGame()->GetDesignChooser();
    chooser->RebuildCandidates();
    for (auto _ : state) {
        chooser->RepickAll();
        benchmark::DoNotOptimize(chooser->slots[11]);
    }
    EndGame();
}
BENCHMARK(BM_RepickAll)->Unit(benchmark::kMicrosecond);

} // namespace
