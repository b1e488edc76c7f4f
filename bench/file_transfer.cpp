// File transfer between two peers of a session over the loopback address (ENet transport), with
// 0, 5 and 20 % of the incoming datagrams lost: the time from SendFileToSlot until the receiver
// has the file registered, for files of 100 KB, 1 MB and 4 MB of incompressible bytes. Both peers
// run their network tick every 16 ms, as the program's main loop does before a game (frames at
// 60 a second); completions of sends continue the sender on its send thread in between.

#include "core/io/streams/file_stream.h"
#include "core/io/files/file_system.h"
#include "net/net_game_link.h"
#include "net/net_session.h"
#include "platform/net/enet_transport.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr SNetGuid kApplication = {{7, 7, 7, 6, 5, 4, 3, 2, 1, 0, 1, 2, 3, 4, 5, 6}};
constexpr auto kFrame = std::chrono::milliseconds(16);

class CIdleGame : public INetGameLink {
public:
    uint32_t GameTick() override { return 1000; }
};

// Member order matters: members are destroyed from last to first, so the session goes before the
// file system and the game it was given by pointer and reference.
struct SBenchPeer {
    CIdleGame game;
    std::filesystem::path folder;
    CFileSystem files;
    std::unique_ptr<CNetSession> session;
};

class CTransferPair {
public:
    explicit CTransferPair(uint32_t dropPerMille)
    {
        SEnetTransportOptions options;
        options.defaultPort = 0;
        // Counted in thousandths, so the argument 50 means 5 %. The seed is fixed to keep the
        // losses drawn from the same sequence in each run.
        options.loss.dropPerMille = dropPerMille;
        options.loss.seed = 11;
        const std::filesystem::path base =
            std::filesystem::temp_directory_path() / ("torvane_bench_transfer_" + std::to_string(std::random_device()()));
        for (int i = 0; i < 2; ++i) {
            auto peer = std::make_unique<SBenchPeer>();
            peer->folder = base / std::to_string(i);
            std::filesystem::create_directories(peer->folder);
            peer->files.SetOutputPath(peer->folder.string().c_str());
            // Captures the options by value, so the factory does not depend on this constructor's
            // locals if the session calls it later.
            peer->session = std::make_unique<CNetSession>([options] { return CreateEnetTransport(options); },
                                                          peer->game);
            peer->session->SetFileSystem(&peer->files);
            peers.push_back(std::move(peer));
        }
        m_base = base;
        CNetSession& host = *peers[0]->session;
        host.StartSession();
        host.SetApplicationKey(kApplication);
        host.SelectServiceProvider(0);
        host.HostSession(u"Bench", u"Host", u"", -1);
        CNetSession& joiner = *peers[1]->session;
        joiner.StartSession();
        joiner.SetApplicationKey(kApplication);
        joiner.SelectServiceProvider(0);
        // The host must already be hosting, since its real port is read back here; the options
        // only ask for port 0.
        joiner.BuildHostAddress(u"127.0.0.1", host.Peer()->GetLocalPort(), u"Peer", u"", 1);
        joiner.StartHostEnumeration();
        // Joining needs ticks on both sides, so the wait runs frames until the host has a slot for
        // the joiner. 2,000 frames of 16 ms limit it to a little over 32 s.
        for (int i = 0; i < 2000 && host.FindSlot(joiner.LocalId()) < 0; ++i)
            Frame();
    }
    ~CTransferPair()
    {
        // Both sessions are closed while both peers still exist; the peers, with their file
        // systems, are then destroyed before their folders are deleted. The error_code form of
        // remove_all reports a file error instead of throwing out of the destructor.
        for (auto& p : peers)
            p->session->CloseSession();
        peers.clear();
        std::error_code error;
        std::filesystem::remove_all(m_base, error);
    }

    void Frame()
    {
        std::this_thread::sleep_for(kFrame);
        for (auto& p : peers)
            p->session->NetworkTick();
    }

    std::vector<std::unique_ptr<SBenchPeer>> peers;

private:
    std::filesystem::path m_base;
};

void BM_FileTransferLoopback(benchmark::State& state)
{
    const auto size = static_cast<size_t>(state.range(0));
    CTransferPair pair(static_cast<uint32_t>(state.range(1)));
    CNetSession& sender = *pair.peers[0]->session;
    CNetSession& receiver = *pair.peers[1]->session;
    int received = 0;
    receiver.Callbacks().fileReceived = [&](int, const uint8_t*) { ++received; };
    std::vector<uint8_t> body(size);
    uint32_t random = 12345;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ++round;
        for (uint8_t& b : body) {
            // The top byte is taken because the low bits of such a generator repeat quickly (the
            // lowest just alternates). The state carries on between rounds, so each file gets a
            // different body.
            random = random * 1664525u + 1013904223u;
            b = static_cast<uint8_t>(random >> 24);
        }
        // The key differs by round and by size: the third byte is 1 for 100 KB, 16 for 1 MB and 64
        // for 4 MB.
        uint8_t key[16] = {0xB0, static_cast<uint8_t>(round), static_cast<uint8_t>(size >> 16)};
        const std::string name = "Levels\\Bench" + std::to_string(round) + ".lnd";
        {
            CFileStream out(name.c_str(), kStreamWrite, &pair.peers[0]->files);
            out.WriteHeader(key, "Bench", 0x10, 0);
            out.Write(body.data(), static_cast<int>(body.size()));
            out.Close();
        }
        // The receiver is told the key, and the old count is read, before the send starts, so the
        // arrival cannot be missed.
        receiver.ExpectFile(key);
        const int before = received;
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        sender.SendFileToSlot(sender.FindSlot(receiver.LocalId()), name.c_str());
        // The count is checked only between frames, so the measured time grows in steps of at
        // least 16 ms.
        while (received == before)
            pair.Frame();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(size));
}
BENCHMARK(BM_FileTransferLoopback)
    ->ArgsProduct({{100 << 10, 1 << 20, 4 << 20}, {0, 50, 200}})
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
