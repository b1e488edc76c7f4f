// The host leaves a running game: the player that joined first hosts, learns how far every peer
// got, fetches what it lacks and resends what the others lack; the games go on in step.

#include "net_fixture.h"

namespace resync_test {

using namespace nettest;

class ResyncTest : public NetTest {
protected:
    // The logs of the peers from `first` on are the same.
    void ExpectSameGamesFrom(size_t first)
    {
        size_t shortest = peers[first]->game.log.size();
        for (size_t i = first; i < peers.size(); ++i)
            shortest = std::min(shortest, peers[i]->game.log.size());
        for (size_t i = first + 1; i < peers.size(); ++i) {
            const auto& a = peers[first]->game.log;
            const auto& b = peers[i]->game.log;
            EXPECT_TRUE(std::equal(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(shortest), b.begin()))
                << "peer " << i;
            EXPECT_EQ(a.size(), b.size()) << "peer " << i;
        }
    }
    void CommandsEvery(int steps, int period, size_t bytes = 3)
    {
        for (int t = 0; t < steps; ++t) {
            for (size_t i = 0; i < peers.size(); ++i)
                if (peers[i]->stepping && peers[i]->session->Status() != 0 && (t + static_cast<int>(i)) % period == 0) {
                    std::vector<uint8_t> command(bytes, static_cast<uint8_t>(i));
                    command[0] = static_cast<uint8_t>(i);
                    command[1 % bytes] = static_cast<uint8_t>(t);
                    Command(*peers[i], command);
                }
            Step();
        }
    }
    void HostLeaves()
    {
        peers[0]->session->CloseSession();
        peers[0]->stepping = false;
    }
};

TEST_F(ResyncTest, ThePlayerLeftAloneHostsAndPlaysOn)
{
    StartSession(2);
    StartGame();
    CommandsEvery(100, 5);
    HostLeaves();
    const int64_t steps = peers[1]->game.steps;
    CommandsEvery(200, 5);
    CNetSession& survivor = *peers[1]->session;
    EXPECT_NE(survivor.Status() & SessionStatus::kHosting, 0u);
    EXPECT_EQ(survivor.Status() & SessionStatus::kResync, 0u);
    EXPECT_GT(peers[1]->game.steps, steps + 100) << "the game goes on with the new host issuing turns";
    EXPECT_EQ(peers[1]->game.applied.back().substr(0, 3), "p1:") << "its own commands still execute";
}

TEST_F(ResyncTest, APeerBehindTheNewHostGetsWhatItMissed)
{
    StartSession(4);
    StartGame();
    CommandsEvery(80, 4);
    // Peer 3 falls behind; the new host (peer 1) goes on.
    peers[3]->stepping = false;
    CommandsEvery(12, 2);
    HostLeaves();
    peers[3]->stepping = true;
    CommandsEvery(300, 4);
    Steps(100); // every command issued has been executed everywhere
    ExpectSameGamesFrom(1);
    for (size_t i = 1; i < peers.size(); ++i)
        EXPECT_GT(peers[i]->session->Turns().executedTurns, 10u) << "peer " << i;
}

TEST_F(ResyncTest, TheNewHostFetchesWhatAMoreAdvancedPeerExecuted)
{
    StartSession(3);
    StartGame();
    CommandsEvery(80, 4);
    // The future host lags a few turns behind peer 2; the host's stream meanwhile carries large
    // commands, so that the history peer 2 sends back takes more than one message.
    peers[1]->stepping = false;
    CommandsEvery(40, 1, 6000);
    const uint32_t ahead = peers[2]->session->Turns().executedTurns;
    ASSERT_GT(ahead, peers[1]->session->Turns().executedTurns);
    HostLeaves();
    peers[1]->stepping = true;
    CommandsEvery(300, 4);
    Steps(100);
    ExpectSameGamesFrom(1);
    EXPECT_GT(peers[1]->session->Turns().executedTurns, ahead + 10);
}

// The peers stop at different points of the old host's stream (one of them standing still for
// a while, or none) and every peer commands on every step after the host left: whatever the new
// host collects while it resynchronises must come after the history it fetches, so that every
// peer executes the same stream.
TEST_F(ResyncTest, CommandsGivenWhileTheNewHostResynchronisesComeAfterTheOldStream)
{
    struct SCase {
        int standsStill; // the peer that falls behind before the host leaves, or 0
        int before;      // steps played before
    };
    for (const SCase& c : {SCase{0, 81}, SCase{0, 97}, SCase{1, 83}, SCase{2, 90}, SCase{1, 120}, SCase{2, 66}}) {
        SCOPED_TRACE(::testing::Message() << "stands still " << c.standsStill << ", before " << c.before);
        StartSession(3);
        StartGame();
        CommandsEvery(c.before, 3);
        if (c.standsStill != 0) {
            peers[static_cast<size_t>(c.standsStill)]->stepping = false;
            CommandsEvery(7, 1);
            peers[static_cast<size_t>(c.standsStill)]->stepping = true;
        }
        HostLeaves();
        const uint32_t executed = peers[1]->session->Turns().executedTurns;
        CommandsEvery(150, 1);
        Steps(2500); // the commands queued at the new host are all executed
        ExpectSameGamesFrom(1);
        EXPECT_GT(peers[1]->session->Turns().executedTurns, executed + 30) << "the game goes on";
        TearDown();
    }
}

TEST(HistoryMessagesTest, AHistoryIsCutIntoMessagesOfAtMost255EntriesAndTheirBytes)
{
    std::vector<TRefPtr<CTurnEntry>> small;
    std::vector<CTurnEntry*> raw;
    for (int i = 0; i < 600; ++i) {
        const uint8_t byte = static_cast<uint8_t>(i);
        small.push_back(TRefPtr<CTurnEntry>::Adopt(new CTurnEntry(&byte, 1, 7, i)));
        raw.push_back(small.back().Get());
    }
    EXPECT_EQ(CTurnWire::HistoryChunk(raw.data(), 600), 255u);
    EXPECT_EQ(CTurnWire::HistoryChunk(raw.data(), 3), 3u);
    std::vector<uint8_t> bytes(15000, 1);
    std::vector<TRefPtr<CTurnEntry>> large;
    std::vector<CTurnEntry*> rawLarge;
    for (int i = 0; i < 10; ++i) {
        large.push_back(TRefPtr<CTurnEntry>::Adopt(new CTurnEntry(bytes.data(), 15000, 7, i)));
        rawLarge.push_back(large.back().Get());
    }
    EXPECT_EQ(CTurnWire::HistoryChunk(rawLarge.data(), 10), 3u);
    // A chunk always fits its message, even of bytes that do not compress.
    for (uint8_t& b : bytes)
        b = static_cast<uint8_t>(&b - bytes.data()) * 131u;
    for (auto& entry : large)
        entry->data = bytes;
    CTurnWire wire;
    wire.Codec().SetStreamMode(0x6000);
    const uint8_t* message = nullptr;
    uint32_t size = 0;
    ASSERT_TRUE(wire.BuildHistory(rawLarge.data(), CTurnWire::HistoryChunk(rawLarge.data(), 10), &message, &size));
    std::vector<SEntryView> back;
    CTurnWire reader;
    ASSERT_TRUE(reader.ReadHistory(message, size, &back));
    EXPECT_EQ(back.size(), 3u);
}

} // namespace resync_test
