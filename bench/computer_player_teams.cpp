// The computer player's fights: route queries per tick of a computer player with 16 attack teams
// against an enemy with 200 units and no buildings (target picks among the units, team advances,
// the defence step), the duel
// estimate of 16 own units against 50, 200 and 500 enemies, and the survey of enemy units along
// a long winding route with 500 enemy units on the map.

#include "ai/forces/ai_forces.h"
#include "ai/ai_services.h"
#include "objects/active/active.h"
#include "players/player.h"
#include "players/player_services.h"
#include "players/world/world_player.h"
#include "world/game/game_record.h"
#include "world/game/world_slots.h"
#include "world/path/path_finder.h"
#include "world/path/path_sectors.h"
#include "world/tiles/cell_lists.h"
#include "world/tiles/tile_planes.h"
#include "world/world.h"
#include "world/world_list.h"
#include "world/world_services.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

constexpr int kComputerPlayerKind = 16;
constexpr int kPersonKind = 0;

// An armed unit on a tile (it reports ammunition; no template, no weapons).
class CBenchFighter : public CActive {
public:
    CBenchFighter(int x, int y)
    {
        m_position = SMapPosition{uint16_t(x * 256 + 128), uint16_t(y * 256 + 128), 0};
        SetFlagBits(ObjectFlag::Initialised | ObjectFlag::Alive);
        SetSeenMask(0xFFFF);
    }
    uint32_t GetClassId() const override { return ClassId::Unit; }
    uint16_t CountMaxAmmunition() override { return 1; }
    uint16_t CountAmmunition() override { return 1; }
};

// A 256 x 256 land whose rows of walls every 16 tiles leave one gap, at the left and the right end
// by turns, so that a route from the top to the bottom winds through every sector.
struct SWindingGame {
    CWorld* world = nullptr;
    CWorldPlayer* own = nullptr;
    CWorldPlayer* enemy = nullptr;
    CAIPlayer* ai = nullptr;
    std::vector<CBenchFighter*> units;

    SWindingGame()
    {
        std::memset(&Planes(), 0, sizeof(SWorldPlanes));
        world = new CWorld();
        world->rect = {0, 0, 256, 256};
        AddWorld(world, 0, 0);
        SetCurrentWorld(world);
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x) {
                const bool edge = x < 2 || y < 2 || x > 253 || y > 253;
                const bool gap = (y / 16) % 2 == 0 ? x > 248 : x < 7;
                const bool wall = y % 16 == 15 && !gap;
                Planes().tileWord[TileIndex(x, y)] = (edge || wall ? 15u : 0u) | 0xF0u;
            }
        RebuildPathSectors(*world, world->rect, 0);
        BindPlayerServices(true);
        BindComputerPlayers(true);
        world->levelInfo.slots[0].slotFlags = 1;
        world->levelInfo.slots[1].slotFlags = 1;
        own = CreatePlayerObject(0, 0, 0, kComputerPlayerKind, 0, 1, nullptr)->GetWorldPlayer(0);
        enemy = CreatePlayerObject(1, 1, 0, kPersonKind, 0, 1, nullptr)->GetWorldPlayer(0);
        ai = AIPlayerOf(own);
        ai->enemyPlayer = 1;
        ai->features = 0xFFFFFFFFu;
        AIPlayerOf(enemy)->features |= AIFeature::InGame;
        own->GetOwner()->enemyMask = 0xFFFE;
    }
    // Enemy fighters at random tiles of the land, listed in their cells.
    void AddEnemies(int count, uint32_t seed)
    {
        std::mt19937 random(seed);
        std::uniform_int_distribution<int> tile(3, 252);
        for (int i = 0; i < count; ++i) {
            auto* unit = new CBenchFighter(tile(random), tile(random));
            unit->SetOwner(enemy);
            CWorld::AddToCell(unit, -1, -1);
            enemy->AddUnit(unit, 0, nullptr);
            units.push_back(unit);
        }
    }
    ~SWindingGame()
    {
        own->ReleaseLists();
        enemy->ReleaseLists();
        DeleteAllCellLists();
        for (CBenchFighter* unit : units)
            unit->Release();
        ClearPathSectors(world->rect, 0);
        SetCurrentWorld(nullptr);
        RemoveWorld(nullptr, 1);
        RemovePlayer(nullptr);
        BindComputerPlayers(false);
        GameRecord() = SGameRecord{};
        ResetWorldServices();
    }
};

void BM_RouteQueriesOfSixteenTeams(benchmark::State& state)
{
    constexpr int32_t kTicks = 1000;
    SWindingGame game;
    game.AddEnemies(200, 7);
    // The enemy has no buildings: the teams pick their targets among its units, measuring the
    // route to each.
    std::vector<CBenchFighter*> members;
    for (int t = 0; t < 16; ++t) {
        CAITeam* team = game.ai->NewTeam(CAITeam::kAttack, 0, true);
        for (int m = 0; m < 3; ++m) {
            members.push_back(new CBenchFighter(10 + t * 4, 5 + m));
            team->AddMember(members.back());
        }
        game.ai->RegisterTeam(team);
        team->Release();
    }
    uint64_t queries = 0;
    for (auto _ : state) {
        const uint64_t before = AIUnit::PathQueries();
        for (int32_t t = 11; t < 11 + kTicks; ++t) {
            game.world->tickCount = t;
            game.own->AIPlayerTick(uint32_t(t));
        }
        queries += AIUnit::PathQueries() - before;
    }
    state.counters["queries_per_tick"] = double(queries) / double(state.iterations() * kTicks);
    state.counters["teams_left"] = game.ai->teamLists[0].Count();
    state.SetItemsProcessed(state.iterations() * kTicks);
    for (auto& list : game.ai->teamLists)
        list.Clear();
    for (CBenchFighter* unit : members)
        unit->Release();
}
BENCHMARK(BM_RouteQueriesOfSixteenTeams)->Unit(benchmark::kMillisecond);

void BM_DuelOfSixteenAgainst(benchmark::State& state)
{
    std::mt19937 random(11);
    std::uniform_int_distribution<int> hp(200, 3000), damage(0, 200), armour(0, 60), range(0, 12);
    auto profile = [&]() {
        CAIPlayer::SDesignFigures f;
        f.hitPoints = hp(random);
        f.damage = damage(random);
        f.armour = armour(random);
        f.range = range(random);
        return f;
    };
    std::vector<CAIPlayer::SDesignFigures> own(16), enemies(size_t(state.range(0)));
    for (auto& f : own)
        f = profile();
    for (auto& f : enemies)
        f = profile();
    for (auto _ : state) {
        size_t next = 0;
        const AIDuel::SResult r = AIDuel::Run(
            [&](CAIPlayer::SDesignFigures* p) {
                if (next == own.size())
                    return false;
                *p = own[next++];
                return true;
            },
            enemies, 128, AIDuel::ERule::MoreWhileAboveZero);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_DuelOfSixteenAgainst)->Arg(50)->Arg(200)->Arg(500);

void BM_SurveyRouteThreats(benchmark::State& state)
{
    SWindingGame game;
    game.AddEnemies(500, 3);
    CAIObjectList threats;
    int waypoints = 0;
    {
        CPathRegionArray route;
        QueryPath(5, 5, 0, 5, 250, 0, 0, route);
        waypoints = route.GetCount();
        route.RemoveAll();
    }
    for (auto _ : state) {
        int32_t a = 0, b = 0, c = 0;
        game.ai->SurveyRouteThreats(5, 5, 5, 250, threats, &a, &b, &c);
        benchmark::DoNotOptimize(threats.Count());
        state.PauseTiming();
        threats.Clear();
        state.ResumeTiming();
    }
    state.counters["waypoints"] = waypoints;
}
BENCHMARK(BM_SurveyRouteThreats)->Unit(benchmark::kMicrosecond);

} // namespace
