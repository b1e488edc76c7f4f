// The multiplayer session:
// - NetworkTick of a host with 8 players whose client channels are kept full (the in-process
//   network of the tests carries the messages): time per host tick, with the other peers' ticks
//   and the network's delivery outside the timing;
// - the packing of one turn payload (three order entries) with the compressor kept and reset,
//   against one made for every message;
// - the end-to-end latency of a command over the loopback address (ENet transport, real game
//   ticks of 50 ms, three peers) with 0, 5 and 10 % of the datagrams lost: milliseconds from
//   queueing a command to the last peer executing it, and the same in turn lengths (counters).

#include "net/net_game_link.h"
#include "net/net_session.h"
#include "net/payload_codec.h"
#include "net/session_messages.h"
#include "net/turn_entry.h"
#include "platform/net/enet_transport.h"
#include "tests/support/memory_network.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace {

constexpr SNetGuid kApplication = {{9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 1, 2, 3, 4, 5, 6}};

// A game that counts what it executes; its tick counter is moved by the driver.
class CBenchGame : public INetGameLink {
public:
    uint32_t GameTick() override { return tick.load(); }
    void ApplyNetCommand(const uint8_t* data, uint32_t size, int) override
    {
        ++applied;
        if (size >= 5 && data[0] == 0xEE)
            lastTag = static_cast<uint32_t>(data[1] | data[2] << 8 | data[3] << 16 | data[4] << 24);
    }
    std::atomic<uint32_t> tick{1000};
    uint64_t applied = 0;
    std::atomic<uint32_t> lastTag{0};
};

struct SPeer {
    CBenchGame game;
    std::unique_ptr<CNetSession> session;
};

// Peers of one session on a transport the factory makes; peer 0 hosts, the others join.
class CBenchSessions {
public:
    CBenchSessions(int n, std::function<std::unique_ptr<IPeerTransport>()> make, std::function<void()> pump,
                   std::function<uint32_t(CNetSession&)> hostAddressPort)
        : m_pump(std::move(pump))
    {
        for (int i = 0; i < n; ++i) {
            auto peer = std::make_unique<SPeer>();
            peer->session = std::make_unique<CNetSession>(make, peer->game);
            peers.push_back(std::move(peer));
        }
        CNetSession& host = *peers[0]->session;
        host.StartSession();
        host.SetApplicationKey(kApplication);
        host.SelectServiceProvider(0);
        host.HostSession(u"Bench", u"Host", u"", -1);
        const uint32_t port = hostAddressPort(host);
        for (int i = 1; i < n; ++i) {
            CNetSession& s = *peers[static_cast<size_t>(i)]->session;
            s.StartSession();
            s.SetApplicationKey(kApplication);
            s.SelectServiceProvider(0);
            s.BuildHostAddress(u"127.0.0.1", port, u"Peer", u"", 1);
            s.StartHostEnumeration();
            RunUntil([&] { return (s.Status() & SessionStatus::kJoined) != 0; });
        }
        RunUntil([&] {
            for (auto& p : peers)
                for (auto& q : peers)
                    if (p->session->FindSlot(q->session->LocalId()) < 0)
                        return false;
            return true;
        });
        for (auto& p : peers)
            for (size_t i = 0; i < peers.size(); ++i)
                p->session->SetGamePlayer(peers[i]->session->LocalId(), static_cast<int>(i));
        for (auto& p : peers)
            p->session->StartNetworkGameClock();
        for (size_t i = 0; i < peers.size(); ++i) {
            const uint8_t hello[2] = {0xAA, static_cast<uint8_t>(i)};
            peers[i]->session->QueuePlayerCommand(hello, 2);
        }
    }
    ~CBenchSessions()
    {
        for (auto& p : peers)
            p->session->CloseSession();
    }

    // One tick of every peer: delivery, then each peer's network tick; the tick counters move.
    void Round()
    {
        if (m_pump)
            m_pump();
        for (auto& p : peers)
            p->session->WaitForSendThread();
        for (auto& p : peers) {
            p->session->NetworkTick();
            ++p->game.tick;
        }
    }
    template <class F>
    void RunUntil(F done)
    {
        for (int i = 0; i < 100000 && !done(); ++i) {
            Round();
            if (!m_pump)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    std::vector<std::unique_ptr<SPeer>> peers;

private:
    std::function<void()> m_pump;
};

void BM_HostNetworkTickEightPeersFullRings(benchmark::State& state)
{
    CMemoryNetwork network;
    CBenchSessions sessions(
        8, [&] { return network.CreatePeer(); }, [&] { network.Pump(); },
        [](CNetSession& s) { return s.Peer()->GetLocalPort(); });
    // Address "127.0.0.1" means nothing to the in-process network; it joins by port.
    CNetSession& host = *sessions.peers[0]->session;
    const uint8_t order[48] = {0, 48, 0, 0, 0, 0, 0, 0, 1};
    uint64_t hostTicks = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (auto& p : sessions.peers)
            while (p->session->QueuePlayerCommand(order, sizeof(order)) == 1) {
            }
        network.Pump();
        for (auto& p : sessions.peers)
            p->session->WaitForSendThread();
        for (size_t i = 1; i < sessions.peers.size(); ++i) {
            sessions.peers[i]->session->NetworkTick();
            ++sessions.peers[i]->game.tick;
        }
        state.ResumeTiming();
        host.NetworkTick();
        ++sessions.peers[0]->game.tick;
        ++hostTicks;
    }
    state.SetItemsProcessed(static_cast<int64_t>(hostTicks));
}
BENCHMARK(BM_HostNetworkTickEightPeersFullRings)->Unit(benchmark::kMicrosecond);

// Three order entries of a turn message, as the host channel packs them.
std::vector<TRefPtr<CTurnEntry>> SampleEntries()
{
    std::vector<TRefPtr<CTurnEntry>> entries;
    for (int i = 0; i < 3; ++i) {
        uint8_t order[52] = {0, 52, 0, 0, static_cast<uint8_t>(i), 0, 0, 0, 0, 1};
        for (int k = 40; k < 52; ++k)
            order[k] = static_cast<uint8_t>(k * 7 + i);
        entries.push_back(TRefPtr<CTurnEntry>::Adopt(new CTurnEntry(order, sizeof(order), 0x100u + i, i)));
    }
    return entries;
}

void BM_TurnPayloadReusedStream(benchmark::State& state)
{
    std::vector<TRefPtr<CTurnEntry>> entries = SampleEntries();
    CTurnEntry* raw[3] = {entries[0].Get(), entries[1].Get(), entries[2].Get()};
    CTurnWire wire;
    const uint8_t* bytes = nullptr;
    uint32_t size = 0;
    for (auto _ : state) {
        wire.BuildTurn(12, 100, 30, raw, 3, &bytes, &size);
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["bytes"] = size;
}
BENCHMARK(BM_TurnPayloadReusedStream);

void BM_TurnPayloadNewStreamEachMessage(benchmark::State& state)
{
    std::vector<TRefPtr<CTurnEntry>> entries = SampleEntries();
    CTurnEntry* raw[3] = {entries[0].Get(), entries[1].Get(), entries[2].Get()};
    const uint8_t* bytes = nullptr;
    uint32_t size = 0;
    for (auto _ : state) {
        CTurnWire wire;
        wire.BuildTurn(12, 100, 30, raw, 3, &bytes, &size);
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["bytes"] = size;
}
BENCHMARK(BM_TurnPayloadNewStreamEachMessage);

// Real time: a driver thread plays the game threads of three peers at 20 ticks a second.
void BM_TurnLatencyLoopback(benchmark::State& state)
{
    SEnetTransportOptions options;
    options.defaultPort = 0;
    // The enumeration keeps its default retry interval: a direct join gives up only after several
    // of them, and answers come at once, so a loaded machine costs no failed joins.
    options.loss.dropPerMille = static_cast<uint32_t>(state.range(0));
    options.loss.seed = 7;
    CBenchSessions sessions(
        3, [&] { return CreateEnetTransport(options); }, nullptr,
        [](CNetSession& s) { return s.Peer()->GetLocalPort(); });
    auto& peers = sessions.peers;
    constexpr auto kTick = std::chrono::milliseconds(50);
    auto next = std::chrono::steady_clock::now();
    auto tickAll = [&] {
        std::this_thread::sleep_until(next);
        next += kTick;
        sessions.Round();
    };
    // Until the turns flow.
    while (peers[2]->session->Turns().executedTurns < 4)
        tickAll();
    uint32_t tag = 0;
    double totalTurns = 0;
    for (auto _ : state) {
        ++tag;
        const uint8_t command[5] = {0xEE, static_cast<uint8_t>(tag), static_cast<uint8_t>(tag >> 8), 0, 0};
        const auto start = std::chrono::steady_clock::now();
        peers[1]->session->QueuePlayerCommand(command, sizeof(command));
        for (;;) {
            bool all = true;
            for (auto& p : peers)
                all = all && p->game.lastTag.load() == tag;
            if (all)
                break;
            tickAll();
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        totalTurns += seconds / 0.25; // a turn is 5 ticks of 50 ms
    }
    state.counters["turn_lengths"] = benchmark::Counter(totalTurns, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_TurnLatencyLoopback)
    ->Arg(0)
    ->Arg(50)
    ->Arg(100)
    ->Iterations(20)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
