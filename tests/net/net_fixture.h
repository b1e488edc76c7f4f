#pragma once
// Sessions of several peers in one test over the in-process network (tests/support/
// memory_network.h). Each peer has a session, a fake game link with a tick counter the test
// moves, and a record of what its game executed. Step() is one tick of every peer in a fixed
// order: the network is pumped, the send threads finish what the completions gave them, and
// each peer runs its network tick and, when the turns allow it, steps its game.

#include "support/memory_network.h"
#include "net/net_game_link.h"
#include "net/net_session.h"
#include "net/turn_channel.h"
#include "net/turn_receiver.h"
#include "platform/cpu/fake_clock.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace nettest {

inline constexpr SNetGuid kApplication = {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}};

// What one peer's game saw: the commands it applied and the steps it made, in order, as text
// that two peers in step share.
class CFakeGame : public INetGameLink {
public:
    uint32_t GameTick() override { return tick; }
    uint32_t GameRate() override { return rate; }
    int64_t TicksBehind() override { return behind; }
    void AdjustTickPeriod(int32_t perMille, int32_t bound) override
    {
        adjustments.push_back(perMille);
        lastBound = bound;
    }
    void ApplyNetCommand(const uint8_t* data, uint32_t size, int gamePlayer) override
    {
        std::string line = "p" + std::to_string(gamePlayer) + ":";
        for (uint32_t i = 0; i < size; ++i)
            line += std::to_string(data[i]) + (i + 1 < size ? "," : "");
        log.push_back("s" + std::to_string(steps) + " " + line);
        applied.push_back(line);
    }
    bool IsHandOverCandidate(int gamePlayer) override { return gamePlayer < players && gamePlayer != local; }
    void IssuePlayerHandOver(int gamePlayer) override { handOvers.push_back(gamePlayer); }
    int LocalGamePlayer() override { return local; }
    uint32_t PlayerColour(int gamePlayer) override { return 0xFF000000u + static_cast<uint32_t>(gamePlayer); }
    CRefWString PlayerName(int gamePlayer) override
    {
        const std::u16string name = u"Player" + std::u16string(1, static_cast<char16_t>(u'0' + gamePlayer));
        return CRefWString(name.c_str());
    }
    void ShowNetStatusText(const char16_t* text) override { status = text != nullptr ? text : u""; }

    uint32_t tick = 1000;
    uint32_t rate = 20;
    int64_t behind = 0;
    int local = -1;
    int players = 0;
    int64_t steps = 0;
    std::vector<int32_t> adjustments;
    int32_t lastBound = 0;
    std::vector<std::string> log;     // "s<steps> p<player>:<bytes>" per applied command
    std::vector<std::string> applied; // "p<player>:<bytes>"
    std::vector<int> handOvers;
    std::u16string status;
};

struct SPeer {
    CFakeGame game;
    std::unique_ptr<CNetSession> session;
    std::vector<std::string> joined;
    std::vector<std::string> left;
    std::vector<uint32_t> connectResults;
    std::vector<std::string> chat;
    bool stepping = true; // false: its game thread stands still (a frozen peer)
};

class NetTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        for (auto& peer : peers)
            if (peer->session)
                peer->session->CloseSession();
        peers.clear();
    }

    SPeer& AddPeer()
    {
        auto peer = std::make_unique<SPeer>();
        SPeer* p = peer.get();
        p->session = std::make_unique<CNetSession>(
            [this] { return makeTransport ? makeTransport() : network.CreatePeer(); }, p->game, *sessionClock);
        SSessionCallbacks& callbacks = p->session->Callbacks();
        callbacks.playerJoined = [p](int slot, const char16_t* name) {
            p->joined.push_back(std::to_string(slot) + " " + Narrow(name));
        };
        callbacks.playerLeft = [p](int slot, const char16_t* name) {
            p->left.push_back(std::to_string(slot) + " " + Narrow(name));
        };
        callbacks.connectResult = [p](uint32_t result) { p->connectResults.push_back(result); };
        callbacks.chatReceived = [p](int slot, const char16_t* text) {
            p->chat.push_back(std::to_string(slot) + " " + Narrow(text));
        };
        if (preparePeer)
            preparePeer(*p);
        peers.push_back(std::move(peer));
        return *p;
    }

    static std::string Narrow(const char16_t* text)
    {
        std::string out;
        for (; text != nullptr && *text != 0; ++text)
            out.push_back(static_cast<char>(*text));
        return out;
    }

    // Pumps the network n times, letting the send threads finish after each step, and runs
    // every peer's network tick after each.
    void Pump(int n = 1, bool ticks = true)
    {
        for (int i = 0; i < n; ++i) {
            network.Pump();
            clock.AdvanceMs(1);
            for (auto& peer : peers)
                peer->session->WaitForSendThread();
            if (ticks)
                for (auto& peer : peers)
                    peer->session->NetworkTick();
        }
    }

    // Peer 0 hosts; peers 1..n-1 find the session by enumeration and join. Every peer's game
    // player number is its index.
    void StartSession(int n, const char16_t* password = u"", uint32_t streamMode = 0x6000)
    {
        for (int i = 0; i < n; ++i)
            AddPeer().session->Callbacks().streamMode = streamMode;
        SPeer& host = *peers[0];
        ASSERT_EQ(host.session->StartSession(), 1);
        host.session->SetApplicationKey(kApplication);
        host.session->SelectServiceProvider(0);
        ASSERT_EQ(host.session->HostSession(u"Game", u"Host", password, -1), 1);
        Pump(2);
        for (int i = 1; i < n; ++i)
            ASSERT_TRUE(Join(*peers[static_cast<size_t>(i)], (u"Peer" + std::u16string(1, char16_t(u'0' + i))).c_str(),
                             password));
        Pump(3);
        MapGamePlayers();
    }

    bool Join(SPeer& peer, const char16_t* name, const char16_t* password)
    {
        CNetSession& s = *peer.session;
        s.StartSession();
        s.SetApplicationKey(kApplication);
        s.SelectServiceProvider(0);
        s.StartHostEnumeration();
        Pump(3);
        if (s.HostList().entries.empty())
            return false;
        TRefPtr<CSessionEntry> entry = s.HostList().entries.front();
        s.AcquireNetworkLock();
        const int started = s.JoinSession(entry.Get(), name, password);
        s.ReleaseNetworkLock();
        Pump(4);
        return started == 1;
    }

    // Game player i is the player of peer i, on every peer.
    void MapGamePlayers()
    {
        for (size_t i = 0; i < peers.size(); ++i) {
            peers[i]->game.local = static_cast<int>(i);
            peers[i]->game.players = static_cast<int>(peers.size());
        }
        for (auto& peer : peers)
            for (size_t i = 0; i < peers.size(); ++i)
                peer->session->SetGamePlayer(peers[i]->session->LocalId(), static_cast<int>(i));
    }

    // The game starts on every peer, and each announces itself with a first command (as every
    // player's interface sends its player information): until the host has heard every player
    // it issues no turn.
    void StartGame()
    {
        for (auto& peer : peers)
            peer->session->StartNetworkGameClock();
        for (size_t i = 0; i < peers.size(); ++i)
            if (peers[i]->stepping)
                Command(*peers[i], {0xAA, static_cast<uint8_t>(i)});
    }

    // One tick of every peer: the network is pumped once, then each peer runs its network tick
    // and, once its game runs, steps it when the turns allow it; its tick counter moves on
    // either way.
    void Step()
    {
        network.Pump();
        clock.AdvanceMs(1);
        for (auto& peer : peers)
            peer->session->WaitForSendThread();
        for (auto& peer : peers) {
            if (!peer->stepping || peer->session->Status() == 0)
                continue;
            CNetSession& s = *peer->session;
            s.NetworkTick();
            // A game steps only once it runs: a peer that joined later ticked fewer times before.
            if (s.IsGameRunning() && static_cast<int32_t>(peer->game.tick - s.AllowedTick()) < 0 && !s.IsPaused())
                ++peer->game.steps;
            ++peer->game.tick;
        }
    }

    void Steps(int n)
    {
        for (int i = 0; i < n; ++i)
            Step();
    }

    // Queues a command of the peer's player.
    int Command(SPeer& peer, std::vector<uint8_t> bytes)
    {
        return peer.session->QueuePlayerCommand(bytes.data(), static_cast<uint32_t>(bytes.size()));
    }

    CFakeClock clock{1'000'000'000ull};
    CMemoryNetwork network;
    // Another transport (the sessions then run on the system clock unless the test says so).
    std::function<std::unique_ptr<IPeerTransport>()> makeTransport;
    IClock* sessionClock = &clock;
    // Called for every peer made, before its session starts.
    std::function<void(SPeer&)> preparePeer;
    std::vector<std::unique_ptr<SPeer>> peers;
};

} // namespace nettest
