// Two games of the sample level in one process, each in a game session of its own, the level with
// its computer player started in each and the two ticked in turn (a, b, a, b ...): from one seed
// they agree on every tick, and from two seeds each is the game its seed plays alone. Whatever
// one game kept outside its session the other would see.
#include "app/torvane/program_active_world.h"
#include "core/containers/tables.h"
#include "ai/ai_services.h"
#include "objects/active/active_services.h"
#include "objects/map_object.h"
#include "players/mission/world_mission.h"
#include "players/player.h"
#include "players/world/world_player.h"
#include "tests/support/determinism.h"
#include "tests/tools/sample_game_fixture.h"
#include "weapons/weapon_object_services.h"
#include "world/game/game_record.h"
#include "world/game/game_session.h"
#include "world/game/game_state.h"
#include "world/game/game_step.h"
#include "world/missions/mission_manager.h"
#include "world/missions/missions.h"
#include "world/save/saved_game.h"

#include <gtest/gtest.h>

#include <memory>

namespace sample_sessions_side_by_side_test {
namespace {

constexpr uint32_t kSeed = 0x5EED1234u;
constexpr int kTicks = 10000;
// Every this many ticks the hash also covers everything a saved game writes.
constexpr int kFullHashEvery = 250;

// What two copies of one game must agree on every tick: the tick, the random streams, and every
// player's money and live units and buildings (id, position, hit points, flags).
uint64_t TickHash()
{
    uint64_t hash = determinism::HashBytes(RandomStates().state, sizeof RandomStates().state);
    const uint32_t tick = GameRecord().tickCount;
    hash = determinism::HashBytes(&tick, sizeof tick, hash);
    for (int p = 0; p < 16; ++p) {
        CPlayer* player = GetPlayerSlot(p);
        if (player == nullptr)
            continue;
        hash = determinism::HashBytes(&player->money, sizeof player->money, hash);
        CWorldPlayer* worldPlayer = player->GetWorldPlayer(0);
        if (worldPlayer == nullptr)
            continue;
        for (CObjectRefArray** list : {worldPlayer->GetUnitList(), worldPlayer->GetBuildingList()})
            for (int32_t i = -1; NextLiveObject(list, &i);) {
                auto* object = dynamic_cast<CMapObject*>((**list)[i]);
                if (object == nullptr)
                    continue;
                const SMapPosition& at = object->GetPosition();
                const int32_t words[] = {object->GetObjectId(),
                                         at.x,
                                         at.y,
                                         at.z,
                                         object->GetHitPoints(),
                                         static_cast<int32_t>(object->GetFlags())};
                hash = determinism::HashBytes(words, sizeof words, hash);
            }
    }
    return hash;
}

class SampleSessionsSideBySideTest : public sampletest::SampleGameTest {
protected:
    void BindClasses() override
    {
        ProgramContext().Bind<CActiveWorld>(&activeWorld);
        BindWeaponClassServices();
    }
    void BindMore() override
    {
        SampleGameTest::BindMore();
        BindMissionScripts(true);
        BindComputerPlayers(true);
        ProgramContext().Bind<CGuestHandles>(&scripts.Handles());
    }
    void TearDown() override
    {
        for (auto& session : sessions) {
            if (session == nullptr)
                continue;
            CGameSessionScope scope(*session);
            ShutdownWorld();
        }
        sessions.clear();
        SampleGameTest::TearDown();
        ProgramContext().Bind<CGuestHandles>(nullptr);
        BindComputerPlayers(false);
        BindMissionScripts(false);
    }

    // A session of its own with the sample level and its computer player started from the seed.
    void StartGame(uint32_t seed)
    {
        sessions.push_back(std::make_unique<CGameSession>());
        CGameSessionScope scope(*sessions.back());
        for (uint32_t& state : RandomStates().state)
            state = seed;
        InitWorld();
        EnterGameState(eGameFrontEnd);
        ASSERT_EQ(StartLevelWithLocalPlayer("First", 1), 1);
        ASSERT_NE(GetPlayerSlot(1), nullptr);
        EXPECT_EQ(GetPlayerSlot(1)->playerType, CPlayer::kComputerPlayerType);
    }

    // Ends the game of a session and frees the session.
    void StopGame(int session)
    {
        {
            CGameSessionScope scope(*sessions[static_cast<size_t>(session)]);
            ShutdownWorld();
        }
        sessions[static_cast<size_t>(session)].reset();
    }

    // One game step of a session and its hash after it (tick t of the test); with `full` the
    // hash covers what a saved game writes every kFullHashEvery ticks.
    uint64_t Step(int session, int t, bool full = true)
    {
        CGameSessionScope scope(*sessions[static_cast<size_t>(session)]);
        GameStep(0);
        uint64_t hash = TickHash();
        if (full && t % kFullHashEvery == 0)
            hash = determinism::HashBytes(&hash, sizeof hash) ^ GameStateHash();
        return hash;
    }

    void ExpectEachPlaysItsOwnGame(bool full);

    CProgramActiveWorld activeWorld;
    std::vector<std::unique_ptr<CGameSession>> sessions;
};

TEST_F(SampleSessionsSideBySideTest, TwoSessionsFromOneSeedTickedInTurnStayTheSameGame)
{
    ASSERT_NO_FATAL_FAILURE(StartGame(kSeed));
    ASSERT_NO_FATAL_FAILURE(StartGame(kSeed));
    uint64_t started[2];
    uint32_t startTick = 0;
    for (int s = 0; s < 2; ++s) {
        CGameSessionScope scope(*sessions[static_cast<size_t>(s)]);
        started[s] = GameStateHash();
        startTick = GameRecord().tickCount;
    }
    ASSERT_EQ(started[0], started[1]) << "the two games start alike";

    for (int t = 1; t <= kTicks; ++t) {
        uint64_t hashes[2];
        for (int s = 0; s < 2; ++s)
            hashes[s] = Step(s, t);
        ASSERT_EQ(hashes[0], hashes[1]) << "the games part at tick " << t;
    }
    // The games went on and changed.
    CGameSessionScope scope(*sessions[0]);
    EXPECT_EQ(GameRecord().tickCount, startTick + static_cast<uint32_t>(kTicks));
    EXPECT_NE(GameStateHash(), started[0]);
}

// Two games from two seeds ticked in turn are each the game its seed gives alone: nothing one of
// them leaves behind reaches the other. `full` also compares what a saved game writes.
void SampleSessionsSideBySideTest::ExpectEachPlaysItsOwnGame(bool full)
{
    constexpr uint32_t kSeeds[2] = {kSeed, 0x0BADCAFEu};
    std::vector<uint64_t> alone[2];
    for (int s = 0; s < 2; ++s) {
        ASSERT_NO_FATAL_FAILURE(StartGame(kSeeds[s]));
        const int session = static_cast<int>(sessions.size()) - 1;
        for (int t = 1; t <= kTicks; ++t)
            alone[s].push_back(Step(session, t, full));
        StopGame(session);
    }
    ASSERT_NE(alone[0], alone[1]) << "the seeds give two games";

    ASSERT_NO_FATAL_FAILURE(StartGame(kSeeds[0]));
    ASSERT_NO_FATAL_FAILURE(StartGame(kSeeds[1]));
    const int first = static_cast<int>(sessions.size()) - 2;
    for (int t = 1; t <= kTicks; ++t)
        for (int s = 0; s < 2; ++s)
            ASSERT_EQ(Step(first + s, t, full), alone[s][static_cast<size_t>(t - 1)])
                << "the game of seed " << s << " parts from its game alone at tick " << t;
}

TEST_F(SampleSessionsSideBySideTest, TwoSessionsFromTwoSeedsEachPlayTheirOwnGame) { ExpectEachPlaysItsOwnGame(false); }

// Also what they save: a saved script module writes its reference count, which counts the
// references of its session's objects alone (each session caches its own modules).
TEST_F(SampleSessionsSideBySideTest, TwoSessionsFromTwoSeedsEachSaveTheirOwnGame) { ExpectEachPlaysItsOwnGame(true); }

} // namespace
} // namespace sample_sessions_side_by_side_test
