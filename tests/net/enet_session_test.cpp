// Sessions over the ENet transport on the loopback address: several peers in this process join
// (by a typed address and by broadcast enumeration), play in lockstep with and without lost,
// delayed and reordered datagrams, and go on after the host leaves. Real sockets take real time:
// every wait is for a condition, with a generous bound.

#include "net_fixture.h"
#include "platform/net/enet_transport.h"
#include "support/free_port.h"

#include <chrono>
#include <thread>

namespace enet_session_test {

using namespace nettest;

class EnetSessionTest : public NetTest {
protected:
    void SetUp() override
    {
        sessionClock = &SystemClock();
        makeTransport = [this] { return CreateEnetTransport(options); };
        options.defaultPort = 0; // any free port: other tests may run beside this one
        // The enumeration keeps its default retry interval: a direct join gives up only after several
        // of them, and answers come at once, so a loaded machine costs no failed joins.
        options.connectTimeoutMs = 20000;
    }

    bool RunUntil(const std::function<bool()>& done, int seconds = 60)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            Step();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    // Peer 0 hosts; the others join at its address. Game player i is peer i.
    void StartLoopbackSession(int n, const char16_t* password = u"")
    {
        for (int i = 0; i < n; ++i)
            AddPeer();
        CNetSession& host = *peers[0]->session;
        ASSERT_EQ(host.StartSession(), 1);
        host.SetApplicationKey(kApplication);
        host.SelectServiceProvider(0);
        ASSERT_EQ(host.HostSession(u"Loopback", u"Host", password, -1), 1);
        hostPort = host.Peer()->GetLocalPort();
        ASSERT_NE(hostPort, 0u);
        for (int i = 1; i < n; ++i) {
            SPeer& peer = *peers[static_cast<size_t>(i)];
            JoinAtAddress(peer, password);
            ASSERT_TRUE(RunUntil([&] { return !peer.connectResults.empty(); })) << "peer " << i;
            ASSERT_EQ(peer.connectResults, std::vector<uint32_t>{0}) << "peer " << i;
        }
        ASSERT_TRUE(RunUntil([&] {
            for (auto& peer : peers)
                if (Present(*peer) != n)
                    return false;
            return true;
        }));
        MapGamePlayers();
    }

    void JoinAtAddress(SPeer& peer, const char16_t* password)
    {
        CNetSession& s = *peer.session;
        s.StartSession();
        s.SetApplicationKey(kApplication);
        s.SelectServiceProvider(0);
        s.BuildHostAddress(u"127.0.0.1", hostPort, u"Joiner", password, 1);
        s.StartHostEnumeration();
    }

    static int Present(SPeer& peer)
    {
        int n = 0;
        for (int slot = 0; slot < CNetSession::kSlots; ++slot)
            n += (peer.session->Player(slot).flags & SessionPlayerFlag::kPresent) != 0 ? 1 : 0;
        return n;
    }

    // Plays until every peer (from `first` on) executed `turns` more turns, every peer queueing
    // a command every 9 ticks meanwhile.
    void PlayTurns(uint32_t turns, size_t first = 0)
    {
        std::vector<uint32_t> goal;
        for (auto& peer : peers)
            goal.push_back(peer->session->Turns().executedTurns + turns);
        int t = 0;
        ASSERT_TRUE(RunUntil([&] {
            ++t;
            for (size_t i = first; i < peers.size(); ++i)
                if (t % 9 == static_cast<int>(i))
                    Command(*peers[i],
                            {static_cast<uint8_t>(i), static_cast<uint8_t>(t), static_cast<uint8_t>(t >> 8)});
            for (size_t i = first; i < peers.size(); ++i)
                if (peers[i]->session->Turns().executedTurns < goal[i])
                    return false;
            return true;
        }));
    }

    // The peers from `first` on executed the same commands at the same steps, as far as the
    // shortest log goes.
    void ExpectSameGames(size_t first = 0)
    {
        size_t shortest = SIZE_MAX;
        for (size_t i = first; i < peers.size(); ++i)
            shortest = std::min(shortest, peers[i]->game.log.size());
        ASSERT_GT(shortest, 10u);
        for (size_t i = first + 1; i < peers.size(); ++i)
            for (size_t k = 0; k < shortest; ++k)
                ASSERT_EQ(peers[i]->game.log[k], peers[first]->game.log[k])
                    << "peer " << i << " entry " << k << "\n"
                    << LogAround(peers[i]->game.log, k) << "peer " << first << ":\n"
                    << LogAround(peers[first]->game.log, k);
    }

    // The entries a few either side of entry k, a line each.
    static std::string LogAround(const std::vector<std::string>& log, size_t k)
    {
        std::string text;
        for (size_t j = k < 4 ? 0 : k - 4; j < std::min(log.size(), k + 5); ++j)
            text += "  " + std::to_string(j) + ": " + log[j] + "\n";
        return text;
    }

    SEnetTransportOptions options;
    uint32_t hostPort = 0;
};

TEST_F(EnetSessionTest, ThreePeersPlayInStepAndGoOnAfterTheHostLeaves)
{
    StartLoopbackSession(3);
    StartGame();
    PlayTurns(60);
    ExpectSameGames();
    peers[0]->session->CloseSession();
    peers[0]->stepping = false;
    ASSERT_TRUE(RunUntil([&] { return (peers[1]->session->Status() & SessionStatus::kHosting) != 0; }));
    PlayTurns(60, 1);
    ExpectSameGames(1);
    EXPECT_EQ(peers[2]->session->HostId(), peers[1]->session->LocalId()) << "the earliest joiner hosts";
}

TEST_F(EnetSessionTest, LostDelayedAndReorderedDatagramsKeepThePeersInStep)
{
    options.loss = SLossSettings{100, 200, 20, 100, 42};
    StartLoopbackSession(3);
    StartGame();
    PlayTurns(60);
    ExpectSameGames();
}

TEST_F(EnetSessionTest, TheWrongPasswordIsRefusedWithoutTheHostSeeingIt)
{
    StartLoopbackSession(1, u"open sesame");
    SPeer& guest = AddPeer();
    JoinAtAddress(guest, u"open sesame!");
    ASSERT_TRUE(RunUntil([&] { return !guest.connectResults.empty(); }));
    EXPECT_EQ(guest.connectResults, std::vector<uint32_t>{PeerResult::kInvalidPassword});
    EXPECT_EQ(Present(*peers[0]), 1);
}

// The transport never gives an id out twice in a run: a player that leaves and joins again is
// a new player, and its old id, which the host's slot map still holds, names nobody.
TEST_F(EnetSessionTest, ARejoiningPlayerGetsAnIdNeverUsedBefore)
{
    StartLoopbackSession(2);
    CNetSession& host = *peers[0]->session;
    const uint32_t oldId = peers[1]->session->LocalId();
    peers[1]->session->CloseSession();
    ASSERT_TRUE(RunUntil([&] { return Present(*peers[0]) == 1; }));
    peers[1]->connectResults.clear();
    JoinAtAddress(*peers[1], u"");
    ASSERT_TRUE(RunUntil([&] { return !peers[1]->connectResults.empty(); }));
    ASSERT_EQ(peers[1]->connectResults, std::vector<uint32_t>{0});
    ASSERT_TRUE(RunUntil([&] { return Present(*peers[0]) == 2; }));
    const uint32_t newId = peers[1]->session->LocalId();
    EXPECT_NE(newId, oldId);
    EXPECT_GE(host.FindSlot(newId), 0);
    EXPECT_EQ(host.FindSlot(oldId), -1);
}

TEST_F(EnetSessionTest, BroadcastEnumerationFindsTheHost)
{
    // An enumeration port of this test's own, so that hosts of other tests do not answer.
    options.enumerationPort = testsupport::FreeUdpPort();
    ASSERT_NE(options.enumerationPort, 0u);
    StartLoopbackSession(1);
    const uint8_t data[] = {7, 7};
    peers[0]->session->SetSessionGameData(data, sizeof(data));
    SPeer& browser = AddPeer();
    CNetSession& s = *browser.session;
    s.StartSession();
    s.SetApplicationKey(kApplication);
    s.SelectServiceProvider(0);
    ASSERT_EQ(s.StartHostEnumeration(), 1);
    ASSERT_TRUE(RunUntil([&] { return !s.HostList().entries.empty(); }, 30));
    const CSessionEntry& entry = *s.HostList().entries.front();
    EXPECT_EQ(Narrow(entry.name.GetText()), "Loopback");
    EXPECT_EQ(entry.hostAddress.port, hostPort);
    EXPECT_EQ(entry.desc.gameData, std::vector<uint8_t>(data, data + 2));
}

} // namespace enet_session_test
