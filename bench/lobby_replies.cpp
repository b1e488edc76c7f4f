// A burst of reply lines in one read notification, through the receive loop (4096-byte reads
// into the line buffer) and the reply parser: about 20,000 lines in 1 MB, and a quarter and four
// times as much. The time per line should stay flat as the burst grows (no quadratic pops from
// the front of the buffer, no exact-size growth per append).
#include "core/io/files/file_system.h"
#include "lobby/lobby_client.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Serves one burst, 4096 bytes a receive, then would block.
class CBurstSockets final : public ISocketService {
public:
    // No connection is ever made here: look-ups and streams yield 0 and Connect fails. The
    // benchmark calls the client's receive handler directly, so the burst reaches it through
    // Receive and LastError.
    LookupHandle LookUpHost(const char*, ISocketEvents*) override { return 0; }
    void CancelLookUp(LookupHandle) override {}
    SocketHandle OpenStream(ISocketEvents*, ESocketSecurity) override { return 0; }
    bool Connect(SocketHandle, uint32_t, uint16_t, const char*) override { return false; }
    void Select(SocketHandle, uint32_t) override {}
    int Send(SocketHandle, const void*, int size) override { return size; }
    int Receive(SocketHandle, void* data, int size) override
    {
        // Gives the smaller of what is asked for and what is left. With 4096-byte reads, a burst
        // of 10,000 bytes comes out as 4096, 4096 and 1808, and the next call returns -1.
        const size_t count = std::min(size_t(size), m_burst->size() - m_at);
        // The end of the burst must be -1 together with the would-block error below. By socket
        // convention a return of 0 would mean that the peer has closed the connection.
        if (count == 0)
            return -1;
        std::memcpy(data, m_burst->data() + m_at, count);
        m_at += count;
        return int(count);
    }
    int LastError() const override { return kSocketWouldBlock; }
    void Close(SocketHandle) override {}

    // Keeps only the pointer, so the string must outlive the receiving. Loading the same burst
    // again rewinds it to the first byte without copying it.
    void Load(const std::string* burst)
    {
        m_burst = burst;
        m_at = 0;
    }

private:
    const std::string* m_burst = nullptr;
    size_t m_at = 0;
};

// Replaces the client's event callbacks with a counter, so that the timing covers receiving and
// parsing rather than any handling of the events, and so that lost lines can be noticed.
class CCountingClient final : public CLobbyClient {
public:
    using CLobbyClient::CLobbyClient;
    int64_t events = 0;

protected:
    int Count()
    {
        // One event per parsed line is what the check after the timed loop relies on.
        ++events;
        return 1;
    }
    int OnLoginResult(int, const char16_t*) override { return Count(); }
    int OnConnectFailed(int) override { return Count(); }
    int OnServerRefused(int, const char16_t*) override { return Count(); }
    int OnConnectionLost(int) override { return Count(); }
    int OnChannelMessage(const char16_t*, const char16_t*) override { return Count(); }
    int OnWhisper(const char16_t*, const char16_t*, int) override { return Count(); }
    int OnAdminMessage(const char16_t*) override { return Count(); }
    int OnServerText(const char16_t*) override { return Count(); }
    int OnChannelAdded(const char16_t*) override { return Count(); }
    int OnGameAdded(const char16_t*) override { return Count(); }
    int OnUserEntered(const char16_t*, const char16_t*, int) override { return Count(); }
    int OnUserLeft(const char16_t*, const char16_t*) override { return Count(); }
    int OnChannelRemoved(const char16_t*) override { return Count(); }
    int OnGameRemoved(const char16_t*) override { return Count(); }
    int OnChannelJoined(const char16_t*) override { return Count(); }
    int OnLadderReceived() override { return Count(); }
    int OnGameCreated(int) override { return Count(); }
    int OnJoinGameResult(int) override { return Count(); }
    int OnUserInfoReceived(int) override { return Count(); }
    int OnServerCounts(const SLobbyServerCounts&) override { return Count(); }
};

// What a busy server sends after a login: users, chat, games coming and going (about 50 bytes
// a line).
std::string Burst(int lines)
{
    std::string burst;
    // The mix repeats every ten lines: three users, one user in the slashed form, three chat lines
    // with escaped quotes, one game created, one game removed and one user line for another
    // channel.
    for (int i = 0; i < lines; ++i) {
        const std::string n = std::to_string(i);
        std::string line;
        switch (i % 10) {
        case 0:
        case 1:
        case 2:
            line = "$user \"Player" + n + "\" 1 \"#Lobby\"";
            break;
        case 3:
            line = "/$user \"Player" + n + "\" 1 \"#Lobby\"";
            break;
        case 4:
        case 5:
        case 6:
            line = "/send \"Player" + n + "\" \"good game, well played %22all%22 - see you in the next round\"";
            break;
        case 7:
            line = "$play \"Game" + n + "\" \"0\" \"0\" 16777343 \"0f0e0d0c-0b0a-0908-0706-0504030201" +
                   std::string(2 - std::min<size_t>(2, n.size() % 3), '0') + "\"";
            break;
        case 8:
            line = "&play \"Game" + std::to_string(i - 1) + "\"";
            break;
        default:
            line = "/&user \"Player" + n + "\" \"#Skirmish\"";
            break;
        }
        burst += line;
        // Each line ends in a zero byte. The string thus holds embedded zeros, and its length must
        // be taken from size(), never from a C string function.
        burst += '\0';
    }
    return burst;
}

void ReceiveBurst(benchmark::State& state)
{
    const std::string burst = Burst(int(state.range(0)));
    CFileSystem files;
    // The sockets, the files and the environment are declared before the client that uses them, so
    // they are destroyed after it.
    CBurstSockets sockets;
    SLobbyEnvironment environment;
    environment.sockets = &sockets;
    environment.files = &files;
    CCountingClient client(environment);
    for (auto _ : state) {
        // Rewinding costs two assignments, so it can stay inside the timing. One call of the
        // receive handler must then drain the whole burst.
        sockets.Load(&burst);
        client.OnReceiveReady();
    }
    // The event count runs on over all iterations and is compared with the total: 3 iterations of
    // 20,000 lines must give 60,000 events. A difference in either direction marks the run as
    // failed.
    if (client.events != int64_t(state.iterations()) * state.range(0))
        state.SkipWithError("a line was lost");
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(burst.size()));
    state.counters["burst_bytes"] = double(burst.size());
}
BENCHMARK(ReceiveBurst)->Arg(5000)->Arg(20000)->Arg(80000)->Unit(benchmark::kMillisecond);

} // namespace
