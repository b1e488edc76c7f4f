// The voice chat of a session: the host's choice of codec, the clients' connect, the players a
// client talks to (every game player number, mute and the chat's mask), and frames that reach
// their targets only.

#include "net_fixture.h"
#include "net/voice/voice_chat.h"
#include "support/fuzz.h"

#include <cmath>
#include <deque>
#include <map>

namespace voice_chat_test {

using namespace nettest;

// A device that captures a tone, frame by frame as the test asks, and records what it plays.
class CFakeVoiceAudio final : public IVoiceAudio {
public:
    bool CheckAudioSetup() override { return present; }
    bool Open() override { return open = true; }
    void Close() override { open = false; }
    bool ReadCapturedFrame(int16_t* frame) override
    {
        if (framesToCapture == 0)
            return false;
        --framesToCapture;
        for (int i = 0; i < kVoiceFrameSamples; ++i)
            frame[i] = static_cast<int16_t>(8000 * std::sin(phase++ * 0.12));
        return true;
    }
    void PlayFrame(uint32_t playerId, const int16_t*, int samples) override { played[playerId] += samples; }

    bool present = true;
    bool open = false;
    int framesToCapture = 0;
    double phase = 0;
    std::map<uint32_t, int> played;
};

TEST(VoiceCodecTest, TheHostsChoiceOfCodec)
{
    const SNetGuid other = {{1, 2, 3}};
    const std::vector<SVoiceCompressionType> offered = {
        {kVoiceDefaultType, "a", "", 0, 24000}, {other, "b", "", 0, 8000}, {kVoiceGsmType, "c", "", 0, 8000}};
    struct SCase {
        SNetGuid wanted;
        std::vector<SVoiceCompressionType> offered;
        SNetGuid chosen;
    } cases[] = {
        {kVoiceGsmType, offered, kVoiceGsmType},         // offered: taken
        {SNetGuid{}, offered, other},                    // none stored: the first of the lowest rate
        {SNetGuid{{9, 9}}, offered, other},              // not offered
        {kVoiceGsmType, {}, kVoiceDefaultType},          // nothing offered: the current one stays
        {kVoiceDefaultType, offered, kVoiceDefaultType}, // the default type, which the session...
    };
    for (const SCase& c : cases)
        EXPECT_EQ(ChooseVoiceCodec(c.wanted, c.offered, kVoiceDefaultType), c.chosen);
    // ...replaces by GSM; every other type stays.
    EXPECT_EQ(SessionVoiceCodec(kVoiceDefaultType), kVoiceGsmType);
    EXPECT_EQ(SessionVoiceCodec(other), other);
}

TEST(VoiceCodecTest, TargetsHoldAtMost64DistinctIds)
{
    CVoiceTargets targets;
    for (uint32_t id = 1; id <= 70; ++id)
        targets.Add(id);
    targets.Add(3);
    EXPECT_EQ(targets.Ids().size(), CVoiceTargets::kLimit);
    EXPECT_FALSE(targets.Contains(65));
    targets.Remove(2);
    EXPECT_EQ(targets.Ids()[1], 3u);
}

TEST(VoiceCodecTest, FramesSurviveTheCodec)
{
    CVoiceEncoder encoder;
    CVoiceDecoder decoder;
    ASSERT_TRUE(encoder.Open(13000));
    ASSERT_TRUE(decoder.Open());
    int16_t pcm[kVoiceFrameSamples];
    for (int i = 0; i < kVoiceFrameSamples; ++i)
        pcm[i] = static_cast<int16_t>(8000 * std::sin(i * 0.12));
    uint8_t bytes[kMaxVoiceFrameBytes];
    int size = 0, total = 0;
    for (int frame = 0; frame < 50; ++frame) {
        size = encoder.Encode(pcm, bytes, sizeof bytes);
        ASSERT_GT(size, 0);
        total += size;
    }
    // One second of speech costs about the codec's bit rate.
    EXPECT_LE(total * 8, 13000 * 3 / 2);
    int16_t out[kVoiceFrameSamples];
    EXPECT_EQ(decoder.Decode(bytes, size, out), kVoiceFrameSamples);
    EXPECT_EQ(decoder.Decode(nullptr, 0, out), kVoiceFrameSamples); // a lost frame is concealed
}

class VoiceChatTest : public NetTest {
protected:
    void StartVoiceSession(int n)
    {
        preparePeer = [this](SPeer& peer) {
            audio.push_back(std::make_unique<CFakeVoiceAudio>());
            peer.session->SetVoiceAudio(audio.back().get());
        };
        StartSession(n);
        Pump(5);
    }
    CNetSession& S(int i) { return *peers[static_cast<size_t>(i)]->session; }
    std::vector<std::unique_ptr<CFakeVoiceAudio>> audio;
};

TEST_F(VoiceChatTest, EveryPeerConnectsWithTheHostsCodec)
{
    StartVoiceSession(3);
    for (int i = 0; i < 3; ++i) {
        ASSERT_NE(S(i).Voice(), nullptr);
        EXPECT_EQ(S(i).Voice()->State(), CVoiceChat::kConnected) << i;
        EXPECT_EQ(S(i).Voice()->Codec(), kVoiceGsmType) << i;
        EXPECT_TRUE(audio[static_cast<size_t>(i)]->open);
    }
}

TEST_F(VoiceChatTest, WithoutAnAudioDeviceTheGameGoesOnWithoutVoice)
{
    preparePeer = [this](SPeer& peer) {
        audio.push_back(std::make_unique<CFakeVoiceAudio>());
        audio.back()->present = peers.size() != 1; // the joining peer has no device
        peer.session->SetVoiceAudio(audio.back().get());
    };
    StartSession(2);
    Pump(5);
    EXPECT_NE(S(1).Voice()->State(), CVoiceChat::kConnected);
    EXPECT_FALSE(S(1).UpdateVoicePlayers(0xFFFF));
    EXPECT_TRUE(S(0).UpdateVoicePlayers(0xFFFF));
}

TEST_F(VoiceChatTest, TargetsComeFromTheMaskOverEveryGamePlayerNumberLessTheMuted)
{
    StartVoiceSession(4);
    // Players of the session may have any game player number of the 16.
    const int numbers[] = {0, 3, 12, 15};
    for (auto& peer : peers) {
        for (int i = 0; i < 4; ++i)
            peer->session->SetGamePlayer(S(i).LocalId(), numbers[i]);
    }
    peers[0]->game.local = 0;
    struct SCase {
        const char* what;
        uint32_t mask;
        uint32_t mute; // game players muted
        std::vector<int> targets;
    } cases[] = {
        {"all", 0xFFFF, 0, {1, 2, 3}},
        {"numbers 8 to 15", (1u << 12) | (1u << 15), 0, {2, 3}},
        {"the muted are left out", 0xFFFF, 1u << 12, {1, 3}},
        {"the own number only", 1u << 0, 0, {}},
        {"the local player muted is silent", 0xFFFF, 1u << 0, {}},
        {"none", 0, 0, {}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        for (int p = 0; p < 16; ++p)
            S(0).SetVoiceMuted(p, (c.mute & (1u << p)) == 0 ? 1 : 0);
        EXPECT_TRUE(S(0).UpdateVoicePlayers(c.mask));
        std::vector<uint32_t> expected;
        for (int i : c.targets)
            expected.push_back(S(i).LocalId());
        std::vector<uint32_t> got = S(0).Voice()->Targets().Ids();
        std::sort(got.begin(), got.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(got, expected);
    }
}

TEST_F(VoiceChatTest, FramesReachTheTargetsOnly)
{
    StartVoiceSession(3);
    MapGamePlayers();
    ASSERT_TRUE(S(1).UpdateVoicePlayers(1u << 2));
    audio[1]->framesToCapture = 10;
    Pump(10);
    EXPECT_EQ(audio[2]->played[S(1).LocalId()], 10 * kVoiceFrameSamples);
    EXPECT_TRUE(audio[0]->played.empty());
    // Peer 2 mutes peer 1: nothing more is played.
    S(2).SetVoiceMuted(1, 0);
    audio[1]->framesToCapture = 5;
    Pump(10);
    EXPECT_EQ(audio[2]->played[S(1).LocalId()], 10 * kVoiceFrameSamples);
}

TEST_F(VoiceChatTest, MutatedVoiceMessagesAreReadSafely)
{
    StartVoiceSession(3);
    MapGamePlayers();
    ASSERT_TRUE(S(1).UpdateVoicePlayers(0xFFFF));
    audio[1]->framesToCapture = 1;
    const std::vector<testsupport::Bytes> seeds = {
        {17, 0, 1, 0},
        {17, 0, 2, 0, 0, 0, 0, 0, 0x60, 0x8C, 0x76, 0x24, 0x0D, 0x5A, 0xD3, 0x11, 0x9B, 0xE4, 0x52, 0x54, 0x00, 0xD9,
         0x85, 0xE7},
        {17, 0, 3, 0, 1, 0, 3, 0, 0xF8, 0xFF, 0xFE},
    };
    testsupport::FuzzReader(seeds, 1500, [&](const uint8_t* data, size_t size) {
        S(2).SendToPlayer(data, static_cast<uint32_t>(size), S(1).LocalId());
        S(2).SendToPlayer(data, static_cast<uint32_t>(size), S(0).LocalId());
        Pump(1);
    });
    // A connect result from a player who is not the host changes nothing.
    EXPECT_EQ(S(1).Voice()->State(), CVoiceChat::kConnected);
    EXPECT_EQ(S(1).Voice()->Codec(), kVoiceGsmType);
}

} // namespace voice_chat_test
