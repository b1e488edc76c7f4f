// Two game sessions side by side in one process: a simulation that reaches every part of its
// session (random streams, object ids, fog planes, path searches, world slots, game record,
// mission manager) gives the same hashes whether it runs alone or tick by tick in turns with
// another one.
#include "world/game/game_session.h"

#include "objects/map_object.h"
#include "objects/sight/fog_planes.h"
#include "objects/system/random_streams.h"
#include "world/game/game_record.h"
#include "world/missions/mission_manager.h"
#include "world/path/path_finder.h"
#include "world/services/object_id_registry.h"
#include "world/world.h"
#include "world/world_list.h"
#include "tests/support/determinism.h"

#include <gtest/gtest.h>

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
        else if (c.kind == eViewWorld)
            SetViewedWorld(GetWorldSlot(1));
    }
    void Step() override
    {
        ++GameRecord().tickCount;
        const int r = NextRandom();
        FogPlane(r & 1)[r % kFogCellCount] &= uint16_t(~(1u << (r % 16)));
        if (r % 3 == 0)
            NewObject();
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
        const uint32_t values[] = {ObjectIdRegistry().GetNextId(),
                                   ObjectIdRegistry().GetEntryCount(),
                                   GameRecord().tickCount,
                                   PathSearchGeneration(),
                                   uint32_t(MissionManager().State().startQueue.GetCount()),
                                   ViewedWorld() == m_world.get() ? 1u : 0u};
        return determinism::HashBytes(values, sizeof values, hash);
    }
    void Stop() override
    {
        ObjectIdRegistry().ReleaseObjectList();
        SetViewedWorld(nullptr);
        SetWorldSlot(1, nullptr);
        m_world.reset();
    }

private:
    static void NewObject()
    {
        auto* object = new CMapObject;
        ObjectIdRegistry().Register(object);
        object->Release(); // the registry holds it
    }

    std::unique_ptr<CWorld> m_world;
};

TEST(GameSession, TwoSessionsRunTickByTickInTurnsAsEachRunsAlone)
{
    const std::vector<determinism::SCommand> commands = {
        {3, eDraw, 0, 0, 0}, {4, eNewObject, 0, 0, 0}, {9, eViewWorld, 0, 0, 0}, {12, eDraw, 0, 0, 0},
        {20, eNewObject, 0, 0, 0}, {21, eDraw, 0, 0, 0},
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

} // namespace
