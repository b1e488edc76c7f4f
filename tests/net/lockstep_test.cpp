// Lockstep over the in-process network: every peer executes the same commands at the same step
// of its game, with and without lost, delayed and reordered messages; late players stop the
// turns, the pause vote stops the games, departed players are handed over.

#include "net_fixture.h"

#include <algorithm>
#include <map>

namespace lockstep_test {

using namespace nettest;

class LockstepTest : public NetTest {
protected:
    // Every peer queues a command every `period` ticks (while its ring has room) for all but the
    // last 200 of `steps` ticks; queued[i] counts those of peer i.
    void PlayWithCommands(int steps, int period = 7)
    {
        queued.assign(peers.size(), 0);
        for (int t = 0; t < steps; ++t) {
            for (size_t i = 0; i < peers.size(); ++i)
                if (peers[i]->stepping && (t + 3 * static_cast<int>(i)) % period == 0 && t < steps - 200)
                    queued[i] +=
                        static_cast<size_t>(Command(*peers[i], {static_cast<uint8_t>(i), static_cast<uint8_t>(t & 0xFF),
                                                                static_cast<uint8_t>(t >> 8)}));
            Step();
        }
    }
    std::vector<size_t> queued;

    // Every peer's game applied the same commands at the same steps as peer 0.
    void ExpectSameGames()
    {
        for (size_t i = 1; i < peers.size(); ++i)
            EXPECT_EQ(peers[i]->game.log, peers[0]->game.log) << "peer " << i;
    }

    // Each command of a peer was applied once, in the order it was queued.
    void ExpectEveryCommandOnce()
    {
        std::map<int, std::vector<std::string>> byPlayer;
        for (const std::string& line : peers[0]->game.applied)
            if (line.find(":170,") == std::string::npos) // the first command of every player
                byPlayer[line[1] - '0'].push_back(line);
        for (size_t i = 0; i < peers.size(); ++i) {
            const std::vector<std::string>& lines = byPlayer[static_cast<int>(i)];
            EXPECT_GT(queued[i], 100u);
            EXPECT_EQ(lines.size(), queued[i]) << "player " << i;
            EXPECT_TRUE(std::is_sorted(lines.begin(), lines.end(),
                                       [](const std::string& a, const std::string& b) {
                                           auto tickOf = [](const std::string& s) {
                                               const size_t a1 = s.find(',');
                                               const size_t a2 = s.find(',', a1 + 1);
                                               return std::stoi(s.substr(a1 + 1, a2 - a1 - 1)) +
                                                      256 * std::stoi(s.substr(a2 + 1));
                                           };
                                           return tickOf(a) < tickOf(b);
                                       }))
                << "player " << i;
        }
    }
};

TEST_F(LockstepTest, EveryPeerStepsTurnLengthTicksPerTurnAndAppliesTheSameCommands)
{
    StartSession(3);
    StartGame();
    PlayWithCommands(1000);
    ExpectSameGames();
    // 800 ticks of commands, one every 7 ticks per peer.
    ExpectEveryCommandOnce();
    for (auto& peer : peers) {
        const STurnBook& turns = peer->session->Turns();
        EXPECT_GT(turns.executedTurns, 150u) << "the turns kept coming";
        // Five ticks a turn, and none before the first (the last turn's ticks may not all have run).
        EXPECT_LE(peer->game.steps, static_cast<int64_t>(turns.executedTurns) * 5);
        EXPECT_GT(peer->game.steps, static_cast<int64_t>(turns.executedTurns - 1) * 5);
    }
}

// Every peer commands on every tick for 120 ticks, faster than the host channel sends: the
// commands queue up at the host, but the turns go on ending meanwhile, and in the end every
// command the rings took is executed once, everywhere.
TEST_F(LockstepTest, CommandsOnEveryTickDoNotStopTheTurns)
{
    StartSession(3);
    StartGame();
    PlayWithCommands(320, 1);
    EXPECT_GT(peers[0]->session->Turns().executedTurns, 20u) << "the turns kept coming";
    Steps(4000);
    ExpectSameGames();
    ExpectEveryCommandOnce();
}

TEST_F(LockstepTest, LostDelayedAndReorderedMessagesChangeNothingButTheTime)
{
    struct SCase {
        const char* name;
        SLossSettings loss;
    };
    const SCase cases[] = {
        {"5% lost", {50, 0, 0, 0, 7}},
        {"10% lost", {100, 0, 0, 0, 11}},
        {"delayed up to 8 ms", {0, 300, 8, 0, 13}},
        {"reordered", {0, 0, 0, 200, 17}},
        {"all at once", {80, 200, 6, 100, 19}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        network.SetLoss(c.loss);
        StartSession(4);
        StartGame();
        PlayWithCommands(1200);
        ExpectSameGames();
        ExpectEveryCommandOnce();
        EXPECT_GT(network.Dropped() + network.Delayed() + network.Reordered(), 0u);
        EXPECT_GT(peers[0]->session->Turns().executedTurns, 60u);
    }
}

TEST_F(LockstepTest, ALatePlayerStopsTheTurnsUntilItIsHeardAgain)
{
    StartSession(3);
    StartGame();
    Steps(100);
    const uint32_t issuedBefore = peers[0]->session->Turns().issuedTurns;
    ASSERT_GT(issuedBefore, 10u);
    // Peer 2's game thread stands still: the host stops issuing within the lag limit.
    peers[2]->stepping = false;
    const uint64_t sentBefore = network.MessagesSent();
    Steps(200);
    const uint32_t issuedStopped = peers[0]->session->Turns().issuedTurns;
    EXPECT_LE(issuedStopped - issuedBefore, 4u);
    // While it waits the host resends to the late player at most once per turn length (plus
    // the keep-alives and turn messages that still flow).
    EXPECT_LT(network.MessagesSent() - sentBefore, 200u);
    EXPECT_NE(peers[0]->game.status.find(u"translateWaitingForPlayer"), std::u16string::npos)
        << "the host names the player it waits for";
    peers[2]->stepping = true;
    Steps(200);
    EXPECT_GT(peers[0]->session->Turns().issuedTurns, issuedStopped + 20);
    for (int i = 0; i < 40; ++i) // the late peer catches up
        Step();
    const int64_t steps0 = peers[0]->game.steps;
    EXPECT_LE(std::abs(peers[2]->game.steps - steps0), 5 * 6);
    ExpectSameGames();
}

TEST_F(LockstepTest, APauseStopsEveryGameButCommandsStillExecute)
{
    StartSession(3);
    StartGame();
    Steps(60);
    Command(*peers[1], {TurnMarker::kPausedTurnEnd});
    Steps(40);
    for (auto& peer : peers)
        EXPECT_TRUE(peer->session->IsPaused());
    const int64_t stepsPaused = peers[0]->game.steps;
    Command(*peers[2], {2, 9, 9});
    Steps(40);
    EXPECT_EQ(peers[0]->game.steps, stepsPaused) << "no peer steps while paused";
    ASSERT_FALSE(peers[1]->game.applied.empty());
    EXPECT_EQ(peers[1]->game.applied.back(), "p2:2,9,9") << "commands still execute at the paused turn ends";
    EXPECT_EQ(peers[1]->game.status, u"translatePauseMode");
    // The host lifts the pause.
    Command(*peers[0], {TurnMarker::kPausedTurnEnd});
    Steps(40);
    EXPECT_FALSE(peers[2]->session->IsPaused());
    EXPECT_GT(peers[0]->game.steps, stepsPaused);
    ExpectSameGames();
}

TEST_F(LockstepTest, NoTurnIsIssuedBeforeEveryPlayerWasHeard)
{
    StartSession(2);
    peers[1]->stepping = false;
    StartGame();
    Steps(50);
    EXPECT_EQ(peers[0]->session->Turns().issuedTurns, 0u);
    EXPECT_EQ(peers[0]->game.steps, 0);
    EXPECT_NE(peers[0]->game.status.find(u"translateWaitingForInitialisation_i"), std::u16string::npos);
}

TEST_F(LockstepTest, ADepartedPlayerIsHandedOverAtEveryTurnUntilTheGameDropsIt)
{
    StartSession(3);
    StartGame();
    Steps(50);
    const uint32_t leaverId = peers[2]->session->LocalId();
    peers[2]->session->CloseSession();
    peers[2]->stepping = false;
    Steps(30);
    std::vector<int>& handOvers = peers[0]->game.handOvers;
    ASSERT_GE(handOvers.size(), 3u);
    EXPECT_TRUE(std::all_of(handOvers.begin(), handOvers.end(), [](int p) { return p == 2; }));
    EXPECT_TRUE(peers[1]->game.handOvers.empty()) << "only the host hands over";
    // The game applies the hand-over: the session forgets the player and the issue stops.
    peers[0]->session->RemoveSessionPlayer(leaverId);
    handOvers.clear();
    Steps(30);
    EXPECT_TRUE(handOvers.empty());
    EXPECT_GT(peers[1]->game.steps, 50) << "the others play on";
}

TEST_F(LockstepTest, TheClockCorrectionSpeedsALaggingPeerAndSlowsAWaitingOne)
{
    StartSession(2);
    StartGame();
    Steps(40);
    CNetSession& client = *peers[1]->session;
    CFakeGame& game = peers[1]->game;
    // A peer that keeps reaching the allowed tick raises its correction by 120 a tick, to 400.
    game.adjustments.clear();
    peers[1]->stepping = false; // its ticks are driven by hand below
    for (int i = 0; i < 6; ++i) {
        game.tick = client.AllowedTick();
        client.UpdateNetClockCorrection();
    }
    EXPECT_EQ(client.Correction(), 400);
    EXPECT_EQ(game.adjustments.back(), 400);
    EXPECT_EQ(game.lastBound, 400);
    // Three complete turns waiting: the shortest period at once. The peer's game stands just
    // before its allowed tick while its network tick collects the host's turns.
    game.tick = client.AllowedTick() - 1;
    for (int i = 0; i < 60; ++i) {
        Step();
        client.NetworkTick();
    }
    ASSERT_GE(client.Executor()->CountCompleteTurns(), 3);
    const int32_t before = client.Correction();
    game.adjustments.clear();
    client.UpdateNetClockCorrection();
    EXPECT_EQ(game.adjustments, std::vector<int32_t>{-1000});
    EXPECT_LE(client.Correction(), before - 15) << "smoothed";
    EXPECT_GE(client.Correction(), before - 16);
}

} // namespace lockstep_test
