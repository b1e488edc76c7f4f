/*
 * Checks the Layer II decoder from header parsing through synthesis to its 16-bit output.
 * Generated frames are written to bytes, read through a memory stream and compared with a
 * double-precision reference. Reading a header also takes in its frame's bytes; decoding then
 * produces the output of the frame already read and reports whether another follows. Because of
 * that order, the return value and the number of decoded frames are checked separately. Further
 * tests feed in wrong check words and damaged streams.
 */
#include "audio/music/mpeg_audio_decoder.h"
#include "audio/music/synthesis_filter.h"
#include "core/io/streams/memory_stream.h"
#include "audio/layer2_stream.h"
#include "support/fuzz.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <numbers>
#include <random>

namespace mpeg_decoder_test {

using audiotest::CReferenceLayer2;
using audiotest::RandomLayer2Frame;
using audiotest::SLayer2Frame;
using audiotest::WriteLayer2Frame;

// A decoder over bytes that it reads from memory.
struct SDecoding {
    // The bytes, their address and their length are members because the stream is opened with
    // pointers to them, so they have to outlive the constructor. The decoder is declared after the
    // stream it reads and is therefore destroyed before it.
    std::vector<uint8_t> bytes;
    void* block = nullptr;
    int length = 0;
    CMemoryStream stream;
    CMpegAudioDecoder decoder;

    explicit SDecoding(std::vector<uint8_t> data) : bytes(std::move(data))
    {
        block = bytes.data();
        length = static_cast<int>(bytes.size());
        stream.Open(&block, &length, kStreamRead);
        decoder.OpenReader(&stream);
    }
};

// Writes the header most significant byte first, as it stands in an MPEG stream, and leaves the
// rest zero. The size must be at least 4.
std::vector<uint8_t> HeaderBytes(uint32_t header, size_t frameBytes)
{
    std::vector<uint8_t> b(frameBytes, 0);
    for (int i = 0; i < 4; ++i)
        b[i] = static_cast<uint8_t>(header >> (24 - 8 * i));
    return b;
}

// Packs an MPEG-1 audio header: the constant holds the sync bits and the version bit. Layer bits
// run backwards, with 3 for Layer I, 2 for Layer II and 1 for Layer III. The protection bit is
// inverted too, so a frame with a check word has 0 there.
uint32_t Header(int layerBits, int bitrate, int frequency, int padding, int mode, bool crc = false)
{
    return 0xFFF80000u | uint32_t(layerBits) << 17 | (crc ? 0u : 1u) << 16 | uint32_t(bitrate) << 12 |
           uint32_t(frequency) << 10 | uint32_t(padding) << 9 | uint32_t(mode) << 6;
}

TEST(MpegHeaders, FrameSizesSubbandsAndRefusals)
{
    struct SCase {
        const char* what;
        uint32_t header;
        int frameBytes; // 0: refused
        int subbands;
    };
    // Frame sizes are 144 * bitrate / frequency, rounded down: 144 * 192000 / 44100 = 626.9 gives
    // 626, plus one byte with padding. The subband count follows the bitrate per channel, so 64
    // kbit/s stereo gets the 8 subbands of a 32 kbit/s channel. At 48 kHz the division is exact
    // and the padding bit is expected to change nothing.
    const SCase cases[] = {
        {"192 kbit/s stereo at 44.1 kHz", Header(2, 10, 0, 0, 0), 626, 30},
        {"the same with padding", Header(2, 10, 0, 1, 0), 627, 30},
        {"padding adds nothing at 48 kHz", Header(2, 10, 1, 1, 0), 576, 27},
        {"32 kbit/s stereo", Header(2, 1, 0, 0, 0), 0, 0},
        {"32 kbit/s single channel at 48 kHz", Header(2, 1, 1, 0, 3), 96, 8},
        {"48 kbit/s single channel at 32 kHz", Header(2, 2, 2, 0, 3), 216, 12},
        {"64 kbit/s stereo: 32 a channel", Header(2, 4, 0, 0, 0), 208, 8},
        {"128 kbit/s joint stereo", Header(2, 8, 0, 0, 1), 417, 27},
        {"384 kbit/s single channel", Header(2, 14, 0, 0, 3), 0, 0},
        {"Layer III", Header(1, 10, 0, 0, 0), 0, 0},
        {"Layer I", Header(3, 10, 0, 0, 0), 0, 0},
        {"free format", Header(2, 0, 0, 0, 0), 0, 0},
        {"bitrate index 15", Header(2, 15, 0, 0, 0), 0, 0},
        {"reserved frequency", Header(2, 10, 3, 0, 0), 0, 0},
        {"MPEG-2 identifier", Header(2, 10, 0, 0, 0) & ~0x80000u, 0, 0},
    };
    for (const SCase& c : cases) {
        // The 2000 bytes exceed the largest frame in the table, so a refusal comes from the header
        // and not from running out of data.
        SDecoding d(HeaderBytes(c.header, 2000));
        const int read = d.decoder.ReadFrameHeader();
        EXPECT_EQ(read != 0, c.frameBytes != 0) << c.what;
        if (read == 0)
            continue;
        EXPECT_EQ(d.decoder.GetHeader().frameBytes, c.frameBytes) << c.what;
        EXPECT_EQ(d.decoder.GetHeader().subbandLimit, c.subbands) << c.what;
        // The position equals the whole frame size and not 4, which shows that the body was
        // consumed together with the header.
        EXPECT_EQ(d.stream.GetPosition(), c.frameBytes) << c.what << ": the frame's bytes are read with it";
    }
}

TEST(MpegHeaders, AStreamThatDoesNotStartWithAHeaderIsRefused)
{
    std::vector<uint8_t> bytes = WriteLayer2Frame(SLayer2Frame{});
    // One zero byte in front moves an otherwise valid frame by a byte. The decoder is expected to
    // refuse it and not to search ahead for the sync bits.
    bytes.insert(bytes.begin(), 0);
    SDecoding d(bytes);
    testing::internal::CaptureStderr();
    EXPECT_EQ(d.decoder.FindStreamHeader(), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "no header found!\n");
}

TEST(Synthesis, SixteenPointTransformMatchesItsDefinition)
{
    std::mt19937 random(11);
    std::uniform_real_distribution<float> value(-2.0f, 2.0f);
    for (int round = 0; round < 50; ++round) {
        float in[16], out[16];
        for (float& v : in)
            v = value(random);
        Dct16(in, out);
        for (int n = 0; n < 16; ++n) {
            double want = 0;
            // The sum has no scale factor, not even for n = 0: an input of sixteen ones gives 16
            // in out[0] and 0 elsewhere. A transform normalised in the usual orthonormal way would
            // fail.
            for (int k = 0; k < 16; ++k)
                want += in[k] * std::cos((2 * k + 1) * n * std::numbers::pi / 32.0);
            EXPECT_NEAR(out[n], want, 2e-5) << n;
        }
    }
}

// Random frames of every mode against the double-precision reference of their values: the
// decoder reads the syntax right and its single-precision synthesis is within one step.
TEST(MpegDecoding, RandomFramesOfEveryModeMatchTheReferenceWithinOneStep)
{
    struct SKind {
        const char* what;
        int bitrate, frequency, mode, extension;
        bool crc;
    };
    // The kinds cover the four channel modes, the three sampling frequencies, and frames with and
    // without check words. In joint stereo the extension sets the bound from which the channels
    // share samples: 0 gives 4 and 1 gives 8.
    const SKind kinds[] = {
        {"stereo 192", 10, 0, 0, 0, false},
        {"stereo 384 with check words", 14, 0, 0, 0, true},
        {"joint stereo, bound 8", 10, 0, 1, 1, false},
        {"joint stereo, bound 4 at 48 kHz", 8, 1, 1, 0, true},
        {"dual channel 256", 12, 2, 2, 0, false},
        {"single channel 160", 9, 0, 3, 0, false},
        {"single channel 48 at 32 kHz", 2, 2, 3, 0, true},
        {"stereo 64: 8 subbands", 4, 0, 0, 0, false},
    };
    for (const SKind& kind : kinds) {
        // Seeding inside the loop keeps the frames of one kind the same when other kinds are added
        // or removed.
        std::mt19937 random(103);
        std::vector<SLayer2Frame> frames;
        std::vector<uint8_t> bytes;
        for (int i = 0; i < 6; ++i) {
            frames.push_back(
                RandomLayer2Frame(random, kind.bitrate, kind.frequency, kind.mode, kind.extension, kind.crc));
            const std::vector<uint8_t> frame = WriteLayer2Frame(frames.back());
            bytes.insert(bytes.end(), frame.begin(), frame.end());
        }
        SDecoding d(bytes);
        ASSERT_EQ(d.decoder.FindStreamHeader(), 1) << kind.what;
        // One reference serves all six frames, like the decoder, because the synthesis filter
        // carries history from one frame into the next. A new one per frame would differ at the
        // frame starts.
        CReferenceLayer2 reference;
        int worst = 0;
        for (size_t i = 0; i < frames.size(); ++i) {
            const int more = d.decoder.DecodeAudioFrame();
            // The result tells whether another frame follows, so it is 0 for the last frame even
            // though that frame was decoded.
            EXPECT_EQ(more, i + 1 < frames.size() ? 1 : 0) << kind.what;
            // A Layer II frame carries 1152 samples a channel, and the decoder puts out half as
            // many. The test stops here on a mismatch because the loop below indexes the output by
            // the reference's length.
            ASSERT_EQ(d.decoder.GetFramesDecoded(), 576u) << kind.what << " frame " << i;
            std::vector<int16_t> want;
            reference.Decode(frames[i], &want);
            const int16_t* got = d.decoder.GetOutput();
            for (size_t k = 0; k < want.size(); ++k)
                worst = std::max(worst, std::abs(got[k] - want[k]));
        }
        EXPECT_LE(worst, 1) << kind.what;
    }
}

TEST(MpegDecoding, AFrameWithAWrongCheckWordIsDroppedAndDecodingGoesOn)
{
    std::mt19937 random(7);
    SLayer2Frame first = RandomLayer2Frame(random, 10, 0, 0, 0, true);
    SLayer2Frame broken = RandomLayer2Frame(random, 10, 0, 0, 0, true);
    broken.breakCrc = true;
    SLayer2Frame last = RandomLayer2Frame(random, 10, 0, 0, 0, true);
    std::vector<uint8_t> bytes;
    for (const SLayer2Frame* f : {&first, &broken, &last}) {
        const std::vector<uint8_t> b = WriteLayer2Frame(*f);
        bytes.insert(bytes.end(), b.begin(), b.end());
    }
    SDecoding d(bytes);
    ASSERT_EQ(d.decoder.FindStreamHeader(), 1);
    EXPECT_EQ(d.decoder.DecodeAudioFrame(), 1);
    EXPECT_EQ(d.decoder.GetFramesDecoded(), 576u);
    // The result is still 1 because a frame follows. A caller that looked only at it would take
    // the dropped frame for sound; the count of 0 is what tells them apart.
    EXPECT_EQ(d.decoder.DecodeAudioFrame(), 1);
    EXPECT_EQ(d.decoder.GetFramesDecoded(), 0u) << "dropped";
    EXPECT_EQ(d.decoder.DecodeAudioFrame(), 0) << "no frame after the last";
    EXPECT_EQ(d.decoder.GetFramesDecoded(), 576u);
}

TEST(MpegDecoding, SingleChannelStreamsAreHeardOnBothChannels)
{
    std::mt19937 random(5);
    SDecoding d(WriteLayer2Frame(RandomLayer2Frame(random, 8, 0, 3)));
    ASSERT_EQ(d.decoder.FindStreamHeader(), 1);
    d.decoder.DecodeAudioFrame();
    const int16_t* out = d.decoder.GetOutput();
    int loud = 0;
    for (int i = 0; i < 576; ++i) {
        ASSERT_EQ(out[2 * i], out[2 * i + 1]) << i;
        // Silence would pass the comparison of the two channels trivially, so more than 100
        // samples must be non-zero.
        loud += out[2 * i] != 0;
    }
    EXPECT_GT(loud, 100);
}

TEST(MpegDecoding, DamagedStreamsNeverReadOutsideTheirFrames)
{
    std::vector<testsupport::Bytes> seeds = {audiotest::RandomLayer2Stream(1, 3, 10, 0, true),
                                             audiotest::RandomLayer2Stream(2, 3, 8, 1),
                                             audiotest::RandomLayer2Stream(3, 2, 9, 3)};
    int decoded = 0;
    // Each damaged input is copied into a buffer of its own size, so that a read beyond the data
    // leaves the allocation and a memory checker can notice it.
    testsupport::FuzzReader(seeds, 400, [&](const uint8_t* data, size_t size) {
        SDecoding d(std::vector<uint8_t>(data, data + size));
        if (!d.decoder.ReadFrameHeader())
            return;
        // The seeds hold two or three frames, so ten rounds are ample, and the limit keeps damage
        // from making the loop endless.
        for (int frames = 0; frames < 10; ++frames) {
            const int more = d.decoder.DecodeAudioFrame();
            ASSERT_LE(d.decoder.GetFramesDecoded(), 576u);
            decoded += d.decoder.GetFramesDecoded() != 0;
            if (!more)
                break;
        }
    });
    // Without this the test would pass even if the damaged inputs were all refused at the header
    // and the decoding code never ran.
    EXPECT_GT(decoded, 0);
}

} // namespace mpeg_decoder_test
