// A file sent over the ENet transport on the loopback address, with a tenth of the datagrams
// lost, delayed or reordered: it arrives whole. Real sockets take real time: the wait is for the
// file, with a generous bound.

#include "file_transfer_fixture.h"
#include "platform/net/enet_transport.h"

#include <chrono>
#include <thread>

namespace enet_file_transfer_test {

using namespace nettest;

// Runs a real-time file transfer between two sessions, each with its own output folder. The test
// sets up the peers by hand, hosts on peer 0, joins from peer 1 and waits until each finds the
// other's slot. Only then does it send one keyed file and compare the key and body that arrive.
// Network progress during the waits comes from the polling helper, which ticks each peer's session
// in turn.
class EnetFileTransferTest : public FileTransferFixture {
protected:
    // The condition is tested before the deadline, so one that already holds succeeds even when
    // time has run out.
    bool RunUntil(const std::function<bool()>& done, int seconds = 120)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            for (auto& peer : peers)
                peer->session->NetworkTick();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
};

TEST_F(EnetFileTransferTest, AFileCrossesALossyLoopback)
{
    SEnetTransportOptions options;
    options.defaultPort = 0;
    options.connectTimeoutMs = 20000;
    options.loss = {100, 100, 20, 100, 3};
    sessionClock = &SystemClock();
    // The lambda holds a reference to the local options, so it must not be called after this test
    // body returns.
    makeTransport = [&] { return CreateEnetTransport(options); };
    for (int i = 0; i < 2; ++i)
        AddPeer();
    // Sized before the callback below takes the address of an element, since a later reallocation
    // would leave that pointer dangling.
    received.assign(2, {});
    for (int i = 0; i < 2; ++i) {
        dirs.push_back(std::make_unique<testsupport::TempDir>());
        std::filesystem::create_directories(dirs.back()->Path() / "out");
        files.push_back(std::make_unique<CFileSystem>());
        files.back()->SetOutputPath((dirs.back()->Path() / "out").string().c_str());
        Sender(i).SetFileSystem(files.back().get());
    }
    auto* list = &received[1];
    Receiver(1).Callbacks().fileReceived = [list](int slot, const uint8_t key[16]) {
        Received r;
        r.slot = slot;
        std::copy(key, key + 16, r.key.begin());
        list->push_back(r);
    };
    CNetSession& host = Sender(0);
    ASSERT_EQ(host.StartSession(), 1);
    host.SetApplicationKey(kApplication);
    host.SelectServiceProvider(0);
    ASSERT_EQ(host.HostSession(u"Files", u"Host", u"", -1), 1);
    CNetSession& joiner = Receiver(1);
    joiner.StartSession();
    joiner.SetApplicationKey(kApplication);
    joiner.SelectServiceProvider(0);
    // The port was configured as 0, so the actual one is read from the host once it is hosting.
    joiner.BuildHostAddress(u"127.0.0.1", host.Peer()->GetLocalPort(), u"Joiner", u"", 1);
    joiner.StartHostEnumeration();
    ASSERT_TRUE(RunUntil([&] { return host.FindSlot(joiner.LocalId()) >= 0 && joiner.FindSlot(host.LocalId()) >= 0; }));

    // Seed 42 gives bytes 23 to 38, as 42 * 31 + 1 = 1303 wraps to 23.
    const FileKey key = MakeKey(42);
    const std::vector<uint8_t> body = RandomBytes(300000, 42);
    WriteKeyedFile(Files(0), "Levels\\Far.lnd", key, body, false);
    joiner.ExpectFile(key.data());
    ASSERT_EQ(host.SendFileToSlot(host.FindSlot(joiner.LocalId()), "Levels\\Far.lnd"), kFileSending);
    // Asserted, because the next check reads the first entry.
    ASSERT_TRUE(RunUntil([&] { return !received[1].empty(); }));
    EXPECT_EQ(received[1][0].key, key);
    EXPECT_EQ(ReadBody(Files(1), "Levels\\Far.lnd"), body);
}

} // namespace enet_file_transfer_test
