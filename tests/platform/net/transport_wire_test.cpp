// The ENet transport's own messages and its loss harness.

#include "platform/net/loss_harness.h"
#include "platform/net/transport_wire.h"
#include "support/fuzz.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace transport_wire_test {

using namespace TransportWire;

// A description with a value in each field the tests read back. The two ids are marked at opposite
// ends, byte 0 and byte 15, and the password is filled in so that its absence after a round trip
// means something.
SSessionDesc SampleDesc()
{
    SSessionDesc desc;
    desc.flags = SessionFlag::kMigrateHost | SessionFlag::kRequirePassword;
    desc.instance.bytes[0] = 9;
    desc.application.bytes[15] = 3;
    desc.maxPlayers = 8;
    desc.currentPlayers = 2;
    desc.name = u"Session";
    desc.password = u"never sent";
    desc.gameData = {1, 2, 3, 4};
    return desc;
}

TEST(TransportWireTest, MessagesRoundTripAndThePasswordNeverTravels)
{
    SWelcome welcome;
    welcome.yourId = 0x12345678;
    welcome.yourJoinOrder = 3;
    welcome.yourToken[5] = 0xAB;
    welcome.hostId = 77;
    welcome.desc = SampleDesc();
    welcome.peers.push_back({77, 0, 0x0100007F, 6073, u"Host", {}});
    welcome.peers.push_back({78, 1, 0x0200007F, 6074, u"Peer", {1, 2, 3}});
    const Bytes bytes = EncodeWelcome(welcome);
    SWelcome back;
    // ASSERT rather than EXPECT: the checks below read what the decoder filled in. The same holds
    // for the peer count, since peers[1] is indexed right after it.
    ASSERT_TRUE(DecodeWelcome(bytes.data(), bytes.size(), &back));
    EXPECT_EQ(back.yourId, welcome.yourId);
    EXPECT_EQ(back.yourToken[5], 0xAB);
    EXPECT_EQ(back.hostId, 77u);
    EXPECT_EQ(back.desc.name, u"Session");
    EXPECT_EQ(back.desc.gameData, welcome.desc.gameData);
    EXPECT_TRUE(back.desc.password.empty());
    ASSERT_EQ(back.peers.size(), 2u);
    EXPECT_EQ(back.peers[1].name, u"Peer");
    EXPECT_EQ(back.peers[1].port, 6074);
    EXPECT_EQ(back.peers[1].token[2], 3);
    // Nothing of the password is in any message the host sends.
    const std::u16string password = u"never sent";
    // The ten UTF-16 units are viewed as 20 raw bytes. The length is passed explicitly because
    // each of these units has a zero byte, which would end a C string after the first letter.
    const std::string raw(reinterpret_cast<const char*>(password.data()), password.size() * 2);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()).find(raw), std::string::npos);

    // A trailing byte or a cut message is refused.
    Bytes longer = bytes;
    // Even a zero byte counts as trailing: the decoder has to use up exactly the size it is given.
    // The cut case passes the same buffer with a size one smaller.
    longer.push_back(0);
    EXPECT_FALSE(DecodeWelcome(longer.data(), longer.size(), &back));
    EXPECT_FALSE(DecodeWelcome(bytes.data(), bytes.size() - 1, &back));
}

TEST(TransportWireTest, TheProofDependsOnPasswordNonceAndInstance)
{
    uint8_t nonce[32] = {1};
    SNetGuid instance;
    instance.bytes[0] = 1;
    uint8_t a[32], b[32], c[32], d[32];
    PasswordProof(u"secret", nonce, instance, a);
    PasswordProof(u"secret", nonce, instance, b);
    PasswordProof(u"secreT", nonce, instance, c);
    // Changed only after a, b and c are made, so d differs from a in the last nonce byte alone. A
    // proof that took in only the front of the nonce would give the same result for both.
    nonce[31] = 1;
    PasswordProof(u"secret", nonce, instance, d);
    EXPECT_TRUE(SameProof(a, b));
    EXPECT_FALSE(SameProof(a, c));
    EXPECT_FALSE(SameProof(a, d));
}

TEST(TransportWireTest, DamagedMessagesAreRefused)
{
    SHello hello{SampleDesc().instance, SampleDesc().application, u"Name"};
    SEnumAnswer answer;
    answer.queryId = 5;
    answer.sessionPort = 6073;
    answer.desc = SampleDesc();
    SMeshHello mesh;
    mesh.id = 4;
    // A welcome with its description and two players, so that mutations reach their records.
    SWelcome welcome;
    welcome.yourId = 9;
    welcome.hostId = 77;
    welcome.desc = SampleDesc();
    welcome.peers.push_back({77, 0, 0x0100007F, 6073, u"Host", {}});
    welcome.peers.push_back({78, 1, 0x0200007F, 6074, u"Peer", {1, 2, 3}});
    const std::vector<testsupport::Bytes> seeds = {
        EncodeHello(hello),
        EncodeChallenge(SChallenge{}),
        EncodeAnswer(SAnswer{}),
        EncodeWelcome(SWelcome{}),
        EncodeWelcome(welcome),
        EncodePeerJoined(welcome.peers[1]),
        EncodeMeshHello(mesh),
        EncodeId(kPeerLeft, 3),
        EncodeDescription(SampleDesc()),
        EncodeQuery(SEnumQuery{}),
        EncodeEnumAnswer(answer),
        EncodeRefuse(7),
    };
    // Each input goes through all the decoders, whatever kind of message it began as, so each one
    // also meets messages meant for the others. Most results are ignored because a mutation may
    // leave a message valid.
    testsupport::FuzzReader(seeds, 4000, [](const uint8_t* data, size_t size) {
        SHello h;
        SChallenge c;
        SAnswer a;
        SWelcome w;
        SPeerRecord p;
        SMeshHello m;
        SSessionDesc d;
        SEnumQuery q;
        SEnumAnswer e;
        uint32_t id = 0;
        DecodeHello(data, size, &h);
        DecodeChallenge(data, size, &c);
        DecodeAnswer(data, size, &a);
        // The output is examined only after a successful decode. A message that is accepted must
        // still keep the limits on players, game data and name length.
        if (DecodeWelcome(data, size, &w)) {
            EXPECT_LE(w.peers.size(), kMaxPeers);
            EXPECT_LE(w.desc.gameData.size(), kMaxGameData);
            for (const SPeerRecord& record : w.peers)
                EXPECT_LE(record.name.size(), kMaxNameUnits);
        }
        DecodePeerJoined(data, size, &p);
        DecodeMeshHello(data, size, &m);
        DecodeId(data, size, kPeerLeft, &id);
        DecodeRefuse(data, size, &id);
        if (DecodeDescription(data, size, &d)) {
            EXPECT_LE(d.name.size(), kMaxNameUnits);
        }
        DatagramKind(data, size);
        DecodeQuery(data, size, &q);
        DecodeEnumAnswer(data, size, &e);
    });
}

TEST(LossHarnessTest, OneSeedGivesTheSameDecisionsAndEveryKeptPacketComesOut)
{
    const SLossSettings settings{200, 300, 5, 100, 99};
    // Each call builds its own harness from the same settings, so the two runs share no state and
    // can agree only if the decisions repeat.
    auto run = [&] {
        TLossHarness<int> harness(settings);
        std::vector<int> out;
        uint64_t now = 0;
        // Packet i travels on path i % 3, so 0, 3, 6 and so on follow each other on path 0. The
        // clock moves one step per packet.
        for (int i = 0; i < 400; ++i, ++now) {
            // A passed packet is delivered by the caller at once; a held one comes out later
            // through TakeDue; a dropped one shows only in the harness's count.
            if (harness.Submit(static_cast<uint64_t>(i % 3), i, now) == ELossVerdict::Pass)
                out.push_back(i);
            harness.TakeDue(now, [&](int p) { out.push_back(p); });
        }
        // Twenty more steps without new packets let the late ones fall due. Without them, packets
        // held near the end could still be inside when HeldCount is checked.
        for (int k = 0; k < 20; ++k, ++now)
            harness.TakeDue(now, [&](int p) { out.push_back(p); });
        EXPECT_EQ(harness.HeldCount(), 0u);
        EXPECT_EQ(out.size() + harness.dropped, 400u) << "nothing lost but the drops";
        return out;
    };
    const std::vector<int> first = run();
    EXPECT_EQ(run(), first);
    // Numbers are submitted in rising order, so an unsorted result means that at least one packet
    // was overtaken.
    EXPECT_FALSE(std::is_sorted(first.begin(), first.end())) << "some came out of order";
}

TEST(LossHarnessTest, AReorderedPacketFollowsTheNextOfItsPath)
{
    TLossHarness<int> harness(SLossSettings{0, 0, 0, 1000, 1});
    EXPECT_EQ(harness.Submit(1, 10, 0), ELossVerdict::Held);
    // The held packet stays held when the settings are cleared; with them cleared, the following
    // packets pass.
    harness.SetSettings(SLossSettings{});
    std::vector<int> out;
    EXPECT_EQ(harness.Submit(2, 20, 0), ELossVerdict::Pass) << "another path does not release it";
    // The time stays 0 through the whole test, so a release can come only from a later packet on
    // the same path, not from waiting.
    harness.TakeDue(0, [&](int p) { out.push_back(p); });
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(harness.Submit(1, 11, 0), ELossVerdict::Pass);
    // Recorded before TakeDue is called, as a caller would deliver it. Packet 10 then comes out
    // behind it, which gives {11, 10}.
    out.push_back(11);
    harness.TakeDue(0, [&](int p) { out.push_back(p); });
    EXPECT_EQ(out, (std::vector<int>{11, 10}));
}

} // namespace transport_wire_test
