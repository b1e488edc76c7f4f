// A network game of the sample level: three peers in this process, each with a game session of
// its own, its own interface controller and its own multiplayer session, connected over the
// tests' in-process network (with lost, delayed and reordered messages) or over ENet on the
// loopback address. Every peer's orders travel through the session; every peer's game steps in
// lockstep and its state hash matches the others' at every step, also after the host has left.
#include "ai/ai_player.h"
#include "ai/ai_services.h"
#include "core/containers/tables.h"
#include "app/torvane/program_active_world.h"
#include "interface/controller/game_interface.h"
#include "interface/session/net_session_link.h"
#include "net/net_session.h"
#include "objects/active/active_services.h"
#include "objects/commands/command.h"
#include "objects/map_object.h"
#include "platform/net/enet_transport.h"
#include "players/mission/world_mission.h"
#include "players/player.h"
#include "players/world/game_state_hash.h"
#include "players/world/world_player.h"
#include "support/memory_network.h"
#include "tests/support/determinism.h"
#include "tests/tools/sample_game_fixture.h"
#include "weapons/weapon_object_services.h"
#include "world/game/game_record.h"
#include "world/game/game_session.h"
#include "world/game/game_state.h"
#include "world/game/game_step.h"
#include "world/missions/mission_manager.h"
#include "world/missions/missions.h"
#include "world/services/object_id_registry.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace sample_network_game_test {
namespace {

constexpr SNetGuid kApplication = {{0x54, 0x76, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}};
constexpr int kPeers = 3;

// A peer's link to its game, with the game thread's tick counter moved by the test.
class CTestLink : public CNetSessionLink {
public:
    uint32_t GameTick() override { return tick; }
    uint32_t GameRate() override { return 20; }
    int64_t TicksBehind() override { return 0; }
    void AdjustTickPeriod(int32_t, int32_t) override {}
    // Every executed order with the game tick it was applied at.
    void ApplyNetCommand(const uint8_t* data, uint32_t size, int gamePlayer) override
    {
        applied.push_back({GameRecord().tickCount, gamePlayer, determinism::HashBytes(data, size)});
        CNetSessionLink::ApplyNetCommand(data, size, gamePlayer);
    }
    struct SApplied {
        uint32_t tick;
        int player;
        uint64_t bytes;
        bool operator==(const SApplied&) const = default;
    };
    uint32_t tick = 0;
    std::vector<SApplied> applied;
};

struct SGamePeer {
    CGameSession game;
    CTestLink link;
    std::unique_ptr<CNetSession> net;
    std::vector<uint64_t> hashes; // after each game step
    bool playing = true;
};

// Makes a peer's game session current and its link the interface's order path.
class CPeerScope {
public:
    explicit CPeerScope(SGamePeer& peer) : m_scope(peer.game) { ProgramContext().Bind<IOrderSession>(&peer.link); }
    ~CPeerScope() { ProgramContext().Bind<IOrderSession>(nullptr); }

private:
    CGameSessionScope m_scope;
};


class SampleNetworkGameTest : public sampletest::SampleGameTest {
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
        for (auto& peer : peers) {
            CPeerScope scope(*peer);
            if (peer->net)
                peer->net->CloseSession();
            ShutdownWorld();
        }
        peers.clear();
        SampleGameTest::TearDown();
        ProgramContext().Bind<CGuestHandles>(nullptr);
        BindComputerPlayers(false);
        BindMissionScripts(false);
    }

    // One step of the network (the in-process one when it is used) and of the send threads.
    void PumpNetwork()
    {
        if (!enet)
            network.Pump();
        for (auto& peer : peers)
            peer->net->WaitForSendThread();
    }

    // The sessions: peer 0 hosts, the others join at its address. Game player i is peer i.
    void ConnectPeers()
    {
        for (int i = 0; i < kPeers; ++i) {
            auto peer = std::make_unique<SGamePeer>();
            SGamePeer* p = peer.get();
            p->net = std::make_unique<CNetSession>(
                [this] { return enet ? CreateEnetTransport(enetOptions) : network.CreatePeer(); }, p->link);
            p->link.Bind(p->net.get());
            peers.push_back(std::move(peer));
        }
        CNetSession& host = *peers[0]->net;
        host.StartSession();
        host.SetApplicationKey(kApplication);
        host.SelectServiceProvider(0);
        ASSERT_EQ(host.HostSession(u"Sample", u"Host", u"", -1), 1);
        const uint32_t port = host.Peer()->GetLocalPort();
        for (int i = 1; i < kPeers; ++i) {
            CNetSession& s = *peers[static_cast<size_t>(i)]->net;
            s.StartSession();
            s.SetApplicationKey(kApplication);
            s.SelectServiceProvider(0);
            s.BuildHostAddress(u"127.0.0.1", port, u"Peer", u"", 1);
            s.StartHostEnumeration();
            ASSERT_TRUE(Until([&] { return (s.Status() & SessionStatus::kJoined) != 0; }));
        }
        ASSERT_TRUE(Until([&] {
            for (auto& p : peers)
                for (auto& q : peers)
                    if (p->net->FindSlot(q->net->LocalId()) < 0 ||
                        (p->net->Player(p->net->FindSlot(q->net->LocalId())).flags & SessionPlayerFlag::kPresent) == 0)
                        return false;
            return true;
        }));
        for (auto& p : peers)
            for (int i = 0; i < kPeers; ++i)
                p->net->SetGamePlayer(peers[static_cast<size_t>(i)]->net->LocalId(), i);
    }

    // Runs the network ticks of every peer until the condition holds (generous bound).
    template <class F>
    bool Until(F done)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            PumpNetwork();
            for (auto& peer : peers) {
                CPeerScope scope(*peer);
                peer->net->NetworkTick();
            }
            if (enet)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    // Each peer starts the sample level as a network game with three human players, its own
    // the local one, and gets its interface controller.
    void StartGames()
    {
        for (int i = 0; i < kPeers; ++i) {
            SGamePeer& peer = *peers[static_cast<size_t>(i)];
            CPeerScope scope(peer);
            GameSessionFlags() = i == 0 ? 4 : 2;
            InitWorld();
            EnterGameState(eGameFrontEnd);
            SFileInfo info;
            ASSERT_NE(FileSystem().FindFile("Levels\\First.mis", &info), nullptr);
            CMissionSlots setup;
            for (int j = 0; j < kPeers; ++j)
                setup.SetEntry(j, 1, 1, j == i, "Player", nullptr);
            setup.SetScript(info.key.bytes, nullptr, 0, false, true, false);
            ASSERT_EQ(StartSetupGame(setup), 1);
            if (GameRecord().interface == nullptr) {
                auto* controller = new CGameInterface();
                controller->SetWorldPlayer(GetPlayerSlot(i)->GetWorldPlayer(0));
                GameRecord().interface = controller;
            }
            ASSERT_NE(dynamic_cast<CGameInterface*>(GameRecord().interface), nullptr);
        }
        for (auto& peer : peers)
            peer->net->StartNetworkGameClock();
    }

    // A peer's player orders its units to a tile.
    void MoveUnits(SGamePeer& peer, int x, int y)
    {
        CPeerScope scope(peer);
        auto* controller = dynamic_cast<CGameInterface*>(GameRecord().interface);
        CWorldPlayer* worldPlayer = controller->GetWorldPlayer();
        CObjectRefArray*& selection = *controller->GetSelectionSlot();
        delete selection;
        selection = new CObjectRefArray;
        CObjectRefArray** units = worldPlayer->GetUnitList();
        for (int32_t i = -1; NextLiveObject(units, &i);)
            selection->Add((**units)[i]);
        auto* command = new CCommand(CommandNumber::Move);
        command->m_bytes[0] = static_cast<uint8_t>(x);
        command->m_bytes[1] = static_cast<uint8_t>(y);
        controller->IssueCommand(command, nullptr, nullptr);
        command->Release();
    }

    // One tick of every peer that plays: its network tick, and a game step when the turns allow
    // it; `orders` makes each peer's player give its units an order now and then.
    void Tick(int t)
    {
        PumpNetwork();
        for (int i = 0; i < kPeers; ++i) {
            SGamePeer& peer = *peers[static_cast<size_t>(i)];
            if (!peer.playing)
                continue;
            if (t % 60 == 20 * i)
                MoveUnits(peer, 20 + (t / 7 + 11 * i) % 40, 20 + (t / 5 + 7 * i) % 40);
            CPeerScope scope(peer);
            CNetSession& s = *peer.net;
            s.NetworkTick();
            if (static_cast<int32_t>(peer.link.tick - s.AllowedTick()) < 0 && !s.IsPaused()) {
                GameStep(0);
                peer.hashes.push_back(GameStepHash());
            }
            ++peer.link.tick;
        }
    }

    // Plays until every playing peer made `steps` more game steps.
    void Play(size_t steps)
    {
        std::vector<size_t> goal;
        for (auto& peer : peers)
            goal.push_back(peer->hashes.size() + steps);
        int t = 0;
        ASSERT_TRUE(Until([&] {
            Tick(t++);
            for (size_t i = 0; i < peers.size(); ++i)
                if (peers[i]->playing && peers[i]->hashes.size() < goal[i])
                    return false;
            return true;
        }));
    }

    // Peers from `first` on have the same hashes, and applied the same orders at the same game
    // ticks, as far as the shorter of each pair goes.
    void ExpectSameGames(size_t first)
    {
        for (size_t i = first + 1; i < peers.size(); ++i) {
            const auto& a = peers[first]->hashes;
            const auto& b = peers[i]->hashes;
            const size_t n = std::min(a.size(), b.size());
            ASSERT_GT(n, 100u);
            for (size_t s = 0; s < n; ++s)
                ASSERT_EQ(a[s], b[s]) << "peers " << first << " and " << i << " part at step " << s;
            const auto& x = peers[first]->link.applied;
            const auto& y = peers[i]->link.applied;
            const size_t m = std::min(x.size(), y.size());
            EXPECT_GT(m, 5u) << "orders were given";
            for (size_t k = 0; k < m; ++k)
                ASSERT_TRUE(x[k] == y[k])
                    << "peers " << first << " and " << i << " applied order " << k << " differently";
        }
    }

    void PlayAndLoseTheHost()
    {
        ConnectPeers();
        ASSERT_FALSE(HasFatalFailure());
        StartGames();
        ASSERT_FALSE(HasFatalFailure());
        Play(300);
        ExpectSameGames(0);
        // The host leaves; the player that joined first hosts on.
        const uint32_t leaver = peers[0]->net->LocalId();
        {
            CPeerScope scope(*peers[0]);
            peers[0]->net->CloseSession();
        }
        peers[0]->playing = false;
        Play(300);
        ExpectSameGames(1);
        EXPECT_NE(peers[1]->net->Status() & SessionStatus::kHosting, 0u);
        // The new host handed the departed player over, and every peer's game dropped it.
        for (size_t i = 1; i < peers.size(); ++i)
            EXPECT_EQ(peers[i]->net->GamePlayerOf(leaver), -1) << "peer " << i;
    }

    CProgramActiveWorld activeWorld;
    CMemoryNetwork network;
    bool enet = false;
    SEnetTransportOptions enetOptions;
    std::vector<std::unique_ptr<SGamePeer>> peers;
};

TEST_F(SampleNetworkGameTest, ThreePeersPlayTheSampleLevelInLockstepOverALossyNetwork)
{
    network.SetLoss(SLossSettings{80, 150, 6, 80, 5});
    PlayAndLoseTheHost();
}

// Over real sockets, with lost, delayed and reordered datagrams under ENet's own recovery.
TEST_F(SampleNetworkGameTest, ThreePeersPlayTheSampleLevelInLockstepOverALossyLoopback)
{
    enet = true;
    enetOptions.defaultPort = 0;
    // The enumeration keeps its default retry interval: a direct join gives up only after several
    // of them, and answers come at once, so a loaded machine costs no failed joins.
    enetOptions.connectTimeoutMs = 30000;
    enetOptions.loss = SLossSettings{50, 100, 10, 50, 11};
    PlayAndLoseTheHost();
}

} // namespace
} // namespace sample_network_game_test
