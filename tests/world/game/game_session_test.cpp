// Two game sessions side by side in one process: a simulation that reaches every part of its
// session (random streams, object ids, fog planes, world planes and cell lists, path searches,
// world slots, game record, mission manager, world-map picture, hidden-command switches, results)
// gives the same hashes whether it runs alone or tick by tick in turns with another one. The
// console's session variables follow the session that is current.
#include "world/game/game_session.h"

#include "core/console/console.h"
#include "objects/map_object.h"
#include "objects/sight/fog_planes.h"
#include "objects/system/random_streams.h"
#include "world/game/game_record.h"
#include "world/game/hidden_commands.h"
#include "world/missions/mission_manager.h"
#include "world/missions/results_data.h"
#include "world/path/path_finder.h"
#include "world/services/object_id_registry.h"
#include "world/tiles/cell_lists.h"
#include "world/tiles/tile_planes.h"
#include "world/world.h"
#include "world/world_list.h"
#include "world/world_map.h"
#include "tests/support/determinism.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace {

enum { eDraw, eNewObject, eViewWorld };

class CSessionSimulation : public determinism::ISimulation {
public:
    void Start(uint32_t seed) override
    {
        RandomStates().state[RandomStream::Game] = seed;
        GameSessionFlags() = 2; // a network session: objects get ids
        m_world = std::make_unique<CWorld>();
        SetWorldSlot(1, m_world.get());
    }
    void Apply(const determinism::SCommand& c) override
    {
        if (c.kind == eDraw)
            NextRandom();
        else if (c.kind == eNewObject)
            NewObject();
        else if (c.kind == eViewWorld) {
            SetViewedWorld(GetWorldSlot(1));
            WorldMap().ShowWorldOnMap(m_world.get());
        }
    }
    void Step() override
    {
        ++GameRecord().tickCount;
        const int r = NextRandom();
        FogPlane(r & 1)[r % kFogCellCount] &= uint16_t(~(1u << (r % 16)));
        if (r % 3 == 0)
            m_world->AddToCell(NewObject(), r % 16, (r >> 4) % 16);
        Planes().tileFlags[r % kPlaneTiles] ^= uint8_t(1u << (r % 8));
        if (r % 11 == 0)
            HiddenCommandState().showAllObjects ^= 1;
        ResultsData().showDelay += r & 7;
        if (r % 5 == 0)
            SearchRegions(nullptr, nullptr); // no region: only the search generation moves on
        if (r % 7 == 0)
            MissionManager().QueueMissionStart(r & 3, r % 11, 0);
    }
    uint64_t StateHash() override
    {
        uint64_t hash = determinism::HashBytes(&RandomStates(), sizeof(SRandomStates));
        for (int layer = 0; layer < 2; ++layer)
            hash = determinism::HashBytes(FogPlane(layer), kFogCellCount * sizeof(uint16_t), hash);
        hash = determinism::HashBytes(Planes().tileFlags, sizeof Planes().tileFlags, hash);
        uint32_t listed = 0;
        for (const CObjectRefArray* list : Planes().cellObjects)
            listed = listed * 31 + (list != nullptr ? uint32_t(list->GetCount()) : 0u);
        const uint32_t values[] = {ObjectIdRegistry().GetNextId(),
                                   ObjectIdRegistry().GetEntryCount(),
                                   GameRecord().tickCount,
                                   PathSearchGeneration(),
                                   uint32_t(MissionManager().State().startQueue.GetCount()),
                                   ViewedWorld() == m_world.get() ? 1u : 0u,
                                   listed,
                                   WorldMap().ShownWorld() == m_world.get() ? 1u : 0u,
                                   uint32_t(HiddenCommandState().showAllObjects),
                                   uint32_t(ResultsData().showDelay)};
        return determinism::HashBytes(values, sizeof values, hash);
    }
    void Stop() override
    {
        WorldMap().HideWorldMap(nullptr);
        DeleteAllCellLists();
        ObjectIdRegistry().ReleaseObjectList();
        SetViewedWorld(nullptr);
        SetWorldSlot(1, nullptr);
        m_world.reset();
    }

private:
    static CMapObject* NewObject()
    {
        auto* object = new CMapObject;
        ObjectIdRegistry().Register(object);
        object->Release(); // the registry holds it
        return object;
    }

    std::unique_ptr<CWorld> m_world;
};

TEST(GameSession, TwoSessionsRunTickByTickInTurnsAsEachRunsAlone)
{
    const std::vector<determinism::SCommand> commands = {
        {3, eDraw, 0, 0, 0},  {4, eNewObject, 0, 0, 0},  {9, eViewWorld, 0, 0, 0},
        {12, eDraw, 0, 0, 0}, {20, eNewObject, 0, 0, 0}, {21, eDraw, 0, 0, 0},
    };
    CSessionSimulation first;
    CSessionSimulation second;
    const std::vector<uint64_t> firstAlone = determinism::Run(first, 11, commands, 60);
    const std::vector<uint64_t> secondAlone = determinism::Run(second, 4242, commands, 60);
    ASSERT_NE(firstAlone, secondAlone);

    const auto [firstInTurns, secondInTurns] = determinism::RunInTurns(first, 11, second, 4242, commands, 60);
    EXPECT_EQ(firstInTurns, firstAlone);
    EXPECT_EQ(secondInTurns, secondAlone);
}

// A program may keep its session with static storage (the benchmark programs do): made before
// the cell lists are first used, it ends at the exit after the lists' own statics, and gives
// its lists back then. A program of its own (the threadsafe style runs the test anew) makes the
// session first.
TEST(GameSession, ASessionThatEndsAtTheProgramsExitGivesItsCellListsBack)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            static CGameSession session;
            static CGameSessionScope current{session};
            ReserveCellLists(STileRect{0, 0, 64, 64});
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(GameSession, AScopeMakesItsSessionCurrentAndRestoresTheOneBefore)
{
    CGameSession* const outer = FindCurrentGameSession();
    ASSERT_NE(outer, nullptr); // every test runs in a session
    GameRecord().tickCount = 5;
    {
        CGameSession inner;
        CGameSessionScope current(inner);
        EXPECT_EQ(&CurrentGameSession(), &inner);
        EXPECT_EQ(GameRecord().tickCount, 0u);
        EXPECT_EQ(RandomStates().state[RandomStream::Game], 1u);
        NextRandom();
        EXPECT_EQ(FogPlane(0)[0], kFogUnexplored);
    }
    EXPECT_EQ(FindCurrentGameSession(), outer);
    EXPECT_EQ(GameRecord().tickCount, 5u);
    EXPECT_EQ(RandomStates().state[RandomStream::Game], 1u);
}

TEST(GameSession, ANewSessionStartsWithZeroPlanesAndNoResultsNorHiddenSwitches)
{
    Planes().tileFlags[7] = 3;
    HiddenCommandState().enabled = 1;
    ResultsData().missionResult = 2;
    CWorld world;
    CMapObject* object = new CMapObject;
    world.AddToCell(object, 2, 3);
    object->Release(); // the cell list holds it
    {
        CGameSession inner;
        CGameSessionScope current(inner);
        EXPECT_EQ(Planes().tileFlags[7], 0);
        EXPECT_EQ(CellList(2, 3), nullptr);
        EXPECT_EQ(HiddenCommandState().enabled, 0);
        EXPECT_EQ(ResultsData().missionResult, 0);
        EXPECT_EQ(WorldMap().ShownWorld(), nullptr);
        CMapObject* own = new CMapObject;
        world.AddToCell(own, 1, 1);
        own->Release(); // the inner session's cell list holds it until the session goes
    }
    EXPECT_EQ(Planes().tileFlags[7], 3);
    ASSERT_NE(CellList(2, 3), nullptr);
    EXPECT_EQ(CellList(2, 3)->GetCount(), 1);
    EXPECT_EQ(CellList(1, 1), nullptr);
    EXPECT_EQ(HiddenCommandState().enabled, 1);
    EXPECT_EQ(ResultsData().missionResult, 2);
}

// A console line sets the variable of the session in use, also after other sessions registered
// the same variables and after one of them went.
TEST(GameSession, TheConsoleSessionVariablesFollowTheCurrentSession)
{
    CConsole& console = Console();
    ASSERT_EQ(MissionManager().RegisterConsoleVariables(console), 1);
    CMissionManager& outer = MissionManager();
    auto second = std::make_unique<CGameSession>();
    {
        CGameSessionScope current(*second);
        EXPECT_EQ(MissionManager().RegisterConsoleVariables(console), 1) << "a second session takes the variables over";
        console.ExecuteLine("AI.Level 2", 0);
        EXPECT_EQ(MissionManager().State().level, 2);
    }
    EXPECT_EQ(outer.State().level, 0);
    console.ExecuteLine("AI.Level 1", 0);
    EXPECT_EQ(outer.State().level, 1);
    {
        CGameSessionScope current(*second);
        EXPECT_EQ(MissionManager().State().level, 2);
        console.ExecuteLine("AI.AllMissions 1", 0);
        EXPECT_EQ(MissionManager().State().allMissions, 1);
    }
    EXPECT_EQ(outer.State().allMissions, 0);
    second.reset();
    console.ExecuteLine("AI.Level 0", 0); // would write into the freed session if it still pointed there
    EXPECT_EQ(outer.State().level, 0);
}

} // namespace
