// Damaged and hostile messages: the readers of turn and history messages, "NetConfig.cfg", and
// whole sessions fed with mutated messages of every type from a player of the session.

#include "core/io/streams/memory_stream.h"
#include "net/net_config.h"
#include "net_fixture.h"
#include "support/fuzz.h"

#include <cstdlib>

namespace net_fuzz_test {

using namespace nettest;

// Feeds mutated bytes to the turn and history readers, to the port setting's parser and to a
// running session, and checks the bounds of what gets accepted rather than demanding a refusal.
// TurnMessage() builds well-formed messages, which serve as seeds both for the reader test and for
// the session test. The session test goes further than the readers: it sends the mutated bytes
// from a real player, then compares the game logs of the other two.
std::vector<uint8_t> TurnMessage(uint32_t mode, uint32_t type, uint32_t newest, std::vector<std::vector<uint8_t>> data)
{
    // The vector of references owns the entries; the raw pointers borrow from it, so it has to
    // live until the message is built.
    std::vector<TRefPtr<CTurnEntry>> entries;
    std::vector<CTurnEntry*> raw;
    for (const auto& d : data) {
        // The issuer is derived from the length, so entries of different sizes differ in it: {1,
        // 2, 3} gets 0x103, an empty entry 0x100.
        entries.push_back(TRefPtr<CTurnEntry>::Adopt(
            new CTurnEntry(d.data(), static_cast<uint32_t>(d.size()), 0x100 + static_cast<uint32_t>(d.size()), 0)));
        raw.push_back(entries.back().Get());
    }
    CTurnWire wire;
    wire.Codec().SetStreamMode(mode);
    const uint8_t* bytes = nullptr;
    uint32_t size = 0;
    // A history carries no newest number, so `newest` is ignored on this path.
    if (type == SessionMsg::kResyncHistory)
        EXPECT_TRUE(wire.BuildHistory(raw.data(), static_cast<uint32_t>(raw.size()), &bytes, &size));
    else
        EXPECT_TRUE(wire.BuildTurn(type, newest, 4, raw.data(), static_cast<uint32_t>(raw.size()), &bytes, &size));
    return std::vector<uint8_t>(bytes, bytes + size);
}

TEST(NetFuzzTest, TurnAndHistoryReadersRefuseDamagedMessages)
{
    for (uint32_t mode : {0u, 0x6000u}) {
        const std::vector<testsupport::Bytes> seeds = {
            TurnMessage(mode, SessionMsg::kClientTurn, 7, {{1, 2, 3}, {4}, {5, 6}}),
            TurnMessage(mode, SessionMsg::kHostTurn, 0, {{255}}),
            TurnMessage(mode, SessionMsg::kResyncHistory, 0, {{1}, {2, 2}, {3, 3, 3}, {}}),
        };
        CTurnWire reader;
        reader.Codec().SetStreamMode(mode);
        // Each input goes to both readers whatever type it was built as, so a damaged turn message
        // is tried as a history too.
        testsupport::FuzzReader(seeds, 3000, [&](const uint8_t* data, size_t size) {
            STurnMessage message;
            if (reader.ReadTurn(data, static_cast<uint32_t>(size), &message)) {
                EXPECT_LE(message.entries.size(), kEntriesPerTurnMessage);
                for (const SEntryView& e : message.entries)
                    EXPECT_LE(e.size, kMaxTurnEntryBytes);
            }
            std::vector<SEntryView> history;
            if (reader.ReadHistory(data, static_cast<uint32_t>(size), &history)) {
                for (const SEntryView& e : history)
                    EXPECT_LE(e.size, kMaxTurnEntryBytes);
            }
        });
    }
}

TEST(NetFuzzTest, NetConfigLines)
{
    struct SCase {
        const char* text;
        uint32_t port;
    };
    // A line outside 1024 to 65534 is skipped and the search goes on: 1023 is passed over, 4000 is
    // taken, and 5000 no longer counts. Text after the digits is ignored, but the key must match
    // in case and needs its equals sign.
    const SCase cases[] = {
        {"LocalPort = 1024\n", 1024},
        {"  \tLocalPort=2000", 2000},
        {"LocalPort = 1023\nLocalPort = 65535\n", 0},
        {"LocalPort = 1023\nLocalPort = 4000\nLocalPort = 5000\n", 4000},
        {"localport = 3000\n", 0},
        {"LocalPort 3000\n", 0},
        {"LocalPort = +3000\n", 3000},
        {"LocalPort = -3000\n", 0},
        {"LocalPort = 65534junk\n", 65534},
        {"LocalPort = 99999999999999999999\n", 0},
        {"", 0},
    };
    for (const SCase& c : cases) {
        std::string text = c.text;
        // The extra byte keeps the request above zero for the empty text; it is not counted in the
        // length.
        void* block = std::malloc(text.size() + 1);
        std::memcpy(block, text.data(), text.size());
        int length = static_cast<int>(text.size());
        {
            // The inner scope ends the stream before the block under it is freed.
            CMemoryStream stream(&block, &length, kStreamRead);
            EXPECT_EQ(ReadLocalPort(stream), c.port) << c.text;
        }
        std::free(block);
    }
    testsupport::FuzzReader({testsupport::Bytes{'L', 'o', 'c', 'a', 'l', 'P', 'o', 'r', 't', '=', '2', '0', '0', '0'}},
                            2000, [](const uint8_t* data, size_t size) {
                                // The copy adds the terminator that the parser's C string needs
                                // and the mutated bytes lack.
                                std::string line(reinterpret_cast<const char*>(data), size);
                                const uint32_t port = ParseLocalPortLine(line.c_str());
                                EXPECT_TRUE(port == 0 || (port >= 1024 && port <= 65534));
                            });
}

class SessionFuzzTest : public NetTest {};

// A player of a running three-player session sends mutated messages of every type to the host
// and to another peer: neither may crash, and the two go on in step.
TEST_F(SessionFuzzTest, MutatedMessagesFromAPlayer)
{
    for (uint32_t mode : {0u, 0x6000u}) {
        SCOPED_TRACE(mode);
        TearDown();
        StartSession(3, u"", mode);
        StartGame();
        Steps(30);
        // The handwritten seeds start with their type in four little-endian bytes: {16, 0, 1, 0,
        // ...} is type 0x10010.
        const std::vector<testsupport::Bytes> seeds = {
            TurnMessage(mode, SessionMsg::kClientTurn, 1, {{1, 2, 3}, {4}}),
            TurnMessage(mode, SessionMsg::kHostTurn, 2, {{9}, {255}, {8}}),
            TurnMessage(mode, SessionMsg::kResyncHistory, 0, {{1}, {255}}),
            {13, 0, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0},
            {14, 0, 0, 0, 3, 0, 0, 0},
            {0, 0, 0, 0, 'h', 0, 'i', 0},
            {16, 0, 1, 0, 1, 2, 3},
            {1, 0, 1, 0, 4, 0, 0, 0, 0, 0, 0, 0, 7, 0},
        };
        CNetSession& attacker = *peers[2]->session;
        const uint32_t targets[] = {peers[0]->session->LocalId(), peers[1]->session->LocalId()};
        testsupport::FuzzReader(seeds, 1500, [&](const uint8_t* data, size_t size) {
            for (uint32_t target : targets)
                attacker.SendToPlayer(data, static_cast<uint32_t>(size), target);
            // Stepping after each input mixes the damaged messages with the turns of a running
            // game.
            Step();
        });
        // The attacker is quiet now; the others go on and stay in step.
        peers[2]->stepping = false;
        attacker.CloseSession();
        const int64_t before = peers[1]->game.steps;
        for (int i = 0; i < 200; ++i) {
            if (i % 5 == 0)
                Command(*peers[1], {1, static_cast<uint8_t>(i)});
            Step();
        }
        // No commands are given here, so those still under way reach both logs before they are
        // compared.
        Steps(60);
        EXPECT_GT(peers[1]->game.steps, before + 100);
        EXPECT_EQ(peers[1]->game.log, peers[0]->game.log);
    }
}

} // namespace net_fuzz_test
