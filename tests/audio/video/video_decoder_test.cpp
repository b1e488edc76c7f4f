#include "audio/video/inverse_dct.h"
#include "audio/video/video_codes.h"
#include "audio/video/video_decoder.h"
#include "video_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

using namespace videotest;

namespace {

std::vector<uint8_t> PlaneCopy(const uint8_t* plane, int32_t size) { return {plane, plane + size}; }

// The luma samples of a picture's top-left width x height corner.
std::vector<uint8_t> Corner(const std::vector<uint8_t>& plane, int32_t pitch, int32_t width, int32_t height)
{
    std::vector<uint8_t> out;
    for (int32_t y = 0; y < height; ++y)
        out.insert(out.end(), plane.begin() + y * pitch, plane.begin() + y * pitch + width);
    return out;
}

double LumaPsnr(const SYuvPicture& a, const uint8_t* b)
{
    double error = 0;
    for (size_t i = 0; i < a.y.size(); ++i)
        error += (a.y[i] - b[i]) * (a.y[i] - b[i]);
    error /= static_cast<double>(a.y.size());
    return error == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / error);
}

// The bytes of a file header for a picture of that size at 25 pictures a second.
std::vector<uint8_t> Header(uint32_t width, uint32_t height, uint32_t rate = 25u << 16)
{
    std::vector<uint8_t> out;
    for (uint32_t word : {0u, 0u, width, height, rate})
        for (int shift = 24; shift >= 0; shift -= 8)
            out.push_back(static_cast<uint8_t>(word >> shift));
    return out;
}

std::vector<uint8_t> Join(std::vector<uint8_t> a, const std::vector<uint8_t>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// An intra macroblock whose six blocks have DC size 0; `block1` writes block 1's AC codes.
void FlatIntraMacroblock(CBitWriter& w, const std::function<void(CBitWriter&)>& block1 = nullptr)
{
    w.PutCode("1"); // address increment 1
    w.PutCode("1"); // intra
    for (int b = 0; b < 6; ++b) {
        w.PutCode(b < 4 ? kLumaDcSizeCodes[0].bits : kChromaDcSizeCodes[0].bits);
        if (b == 1 && block1)
            block1(w);
        w.PutCode(kEndOfBlockCode);
    }
}

} // namespace

struct SRoundTripCase {
    int32_t width, height, quantiser, search, keyframe, pictures;
    double minimumPsnr;
};

class VideoRoundTrip : public testing::TestWithParam<SRoundTripCase> {};

// Every picture decodes to exactly what the encoder reconstructed (so motion, half samples,
// skipped and intra macroblocks of P pictures, escapes and both DC tables agree with the
// encoder's reading of the code tables), and close to the source (so the transform's scale is
// right and not merely the same on both sides).
TEST_P(VideoRoundTrip, DecodesWhatTheEncoderReconstructed)
{
    const SRoundTripCase c = GetParam();
    STwvOptions options;
    options.quantiser = c.quantiser;
    options.searchRange = c.search;
    std::vector<SYuvPicture> expected;
    CVideoDecoder decoder;
    ASSERT_EQ(OpenBytes(decoder, EncodeMovingScene(c.width, c.height, c.pictures, c.keyframe, options, &expected)), 1);
    EXPECT_EQ(decoder.GetWidth(), c.width);
    EXPECT_EQ(decoder.GetHeight(), c.height);
    EXPECT_EQ(decoder.GetPictureRate(), 25u << 16);
    EXPECT_EQ(decoder.GetPlaneY(), nullptr);
    for (int32_t n = 0; n < c.pictures; ++n) {
        ASSERT_EQ(decoder.DecodePicture(), 1) << "picture " << n;
        const SYuvPicture& e = expected[static_cast<size_t>(n)];
        ASSERT_EQ(decoder.GetLumaWidth(), e.width);
        ASSERT_EQ(decoder.GetLumaHeight(), e.height);
        EXPECT_EQ(PlaneCopy(decoder.GetPlaneY(), e.width * e.height), e.y) << "picture " << n;
        EXPECT_EQ(PlaneCopy(decoder.GetPlaneCb(), e.width * e.height / 4), e.cb) << "picture " << n;
        EXPECT_EQ(PlaneCopy(decoder.GetPlaneCr(), e.width * e.height / 4), e.cr) << "picture " << n;
        EXPECT_GT(LumaPsnr(MovingScene(c.width, c.height, n), decoder.GetPlaneY()), c.minimumPsnr) << "picture " << n;
    }
    EXPECT_EQ(decoder.DecodePicture(), 0);
    EXPECT_EQ(decoder.DecodePicture(), 0);
    EXPECT_EQ(decoder.SkipPicture(), 0);
}

INSTANTIATE_TEST_SUITE_P(Sizes, VideoRoundTrip,
                         testing::Values(SRoundTripCase{48, 32, 1, 7, 4, 6, 40.0},
                                         // Not whole macroblocks; only every third picture intra.
                                         SRoundTripCase{40, 24, 8, 3, 3, 5, 26.0},
                                         // Long vectors need an f code above 1; coarse steps.
                                         SRoundTripCase{176, 64, 31, 20, 8, 4, 18.0}));

TEST(VideoDecoder, RefusesBadHeadersAndAnswersZeroWithoutPictures)
{
    struct SCase {
        uint32_t width, height;
        int opened;
    };
    for (const SCase c : {SCase{0, 16, 0}, SCase{16, 0, 0}, SCase{2049, 16, 0}, SCase{16, 2049, 0},
                          SCase{0xFFFFFFFF, 16, 0}, SCase{2048, 2048, 1}}) {
        CVideoDecoder decoder;
        EXPECT_EQ(OpenBytes(decoder, Header(c.width, c.height)), c.opened) << c.width << " x " << c.height;
        // No picture start code before the end: nothing is decoded, and nothing allocated.
        EXPECT_EQ(decoder.DecodePicture(), 0);
        EXPECT_EQ(decoder.GetPlaneY(), nullptr);
    }
    CVideoDecoder decoder;
    EXPECT_EQ(decoder.Open(nullptr), 0);
    EXPECT_EQ(decoder.DecodePicture(), 0);
    EXPECT_EQ(decoder.SkipPicture(), 0);
}

TEST(VideoDecoder, GoesOnAfterASequenceEndInTheMiddle)
{
    std::vector<uint8_t> first = EncodeMovingScene(32, 16, 2, 2);
    const std::vector<uint8_t> second = EncodeMovingScene(32, 16, 1, 1);
    first.insert(first.end(), second.begin() + kVideoHeaderSize, second.end());
    CVideoDecoder decoder;
    ASSERT_EQ(OpenBytes(decoder, first), 1);
    std::string results;
    for (int i = 0; i < 6; ++i)
        results += std::to_string(decoder.DecodePicture());
    EXPECT_EQ(results, "110100");
}

TEST(VideoDecoder, APictureAfterASkippedOnePredictsFromTheOneBefore)
{
    // Picture 1 differs everywhere from picture 0; picture 2 repeats what the decoder shows of
    // picture 1, so it is coded as a copy of its reference.
    CTwvEncoder encoder(32, 32, 25u << 16);
    encoder.AddPicture(MovingScene(32, 32, 0), true);
    const std::vector<uint8_t> before = encoder.Reconstructed().y;
    SYuvPicture other(32, 32);
    for (size_t i = 0; i < other.y.size(); ++i)
        other.y[i] = static_cast<uint8_t>(200 - i % 50);
    encoder.AddPicture(other, false);
    const SYuvPicture shown = encoder.Reconstructed();
    encoder.AddPicture(shown, false);
    CVideoDecoder decoder;
    ASSERT_EQ(OpenBytes(decoder, encoder.Finish()), 1);
    ASSERT_EQ(decoder.DecodePicture(), 1);
    ASSERT_EQ(decoder.SkipPicture(), 1);
    ASSERT_EQ(decoder.DecodePicture(), 1);
    EXPECT_EQ(PlaneCopy(decoder.GetPlaneY(), 32 * 32), before);
}

TEST(VideoDecoder, HandMadeIntraBlocks)
{
    // One column of two macroblocks: row 0 codes a flat grey block, a block whose first AC
    // coefficient is the escaped level +200 and one with -200; row 1's slice places its first
    // macroblock past the last one and is ignored.
    CBitWriter w;
    w.StartCode(kPictureStartCode);
    w.Put(kIntraPicture, 3);
    w.StartCode(kFirstSliceStartCode);
    w.Put(1, 5); // quantiser scale 1
    w.PutCode("1");
    w.PutCode("1");
    for (int b = 0; b < 6; ++b) {
        w.PutCode(b < 4 ? kLumaDcSizeCodes[0].bits : kChromaDcSizeCodes[0].bits);
        if (b == 1 || b == 2) {
            w.PutCode(kCoefficientEscapeCode);
            w.Put(0, kEscapeRunBits);
            if (b == 1) {
                w.Put(0, 8);
                w.Put(200, 8);
            } else {
                w.Put(128, 8);
                w.Put(56, 8);
            }
        }
        w.PutCode(kEndOfBlockCode);
    }
    w.StartCode(kFirstSliceStartCode + 1);
    w.Put(1, 5);
    w.PutCode(kAddressIncrementCodes[1].bits); // increment 2: address 2 of 2
    FlatIntraMacroblock(w);
    w.StartCode(kSequenceEndCode);
    CVideoDecoder decoder;
    ASSERT_EQ(OpenBytes(decoder, Join(Header(16, 32), w.Bytes())), 1);
    ASSERT_EQ(decoder.DecodePicture(), 1);
    const uint8_t* y = decoder.GetPlaneY();
    // Escaped +200 at quantiser 1: 200 x 16 / 8 = 400, made odd: 399.
    int16_t coefficients[64] = {};
    int16_t plus[64], minus[64];
    coefficients[1] = 399;
    InverseDct8x8(coefficients, plus);
    coefficients[1] = -399;
    InverseDct8x8(coefficients, minus);
    for (int32_t r = 0; r < 8; ++r)
        for (int32_t c = 0; c < 8; ++c) {
            EXPECT_EQ(y[r * 16 + c], 128);
            EXPECT_EQ(y[r * 16 + 8 + c], std::clamp(plus[r * 8 + c] + 128, 0, 255));
            EXPECT_EQ(y[(8 + r) * 16 + c], std::clamp(minus[r * 8 + c] + 128, 0, 255));
        }
    EXPECT_GT(y[8], y[15]) << "a positive first AC coefficient falls from left to right";
    for (int32_t i = 16 * 16; i < 32 * 16; ++i)
        ASSERT_EQ(y[i], 0) << "the ignored slice left its row as it was";
}

TEST(VideoDecoder, ACutStreamKeepsTheRestOfItsLastPicture)
{
    std::vector<SYuvPicture> expected;
    std::vector<uint8_t> file = EncodeMovingScene(32, 32, 3, 1, {}, &expected);
    // Cut the third picture right after its first slice: its second row keeps what the planes
    // held, the first picture (the one before its reference).
    size_t pictures = 0, cut = 0;
    for (size_t i = kVideoHeaderSize; i + 3 < file.size() && cut == 0; ++i)
        if (file[i] == 0 && file[i + 1] == 0 && file[i + 2] == 1) {
            if (file[i + 3] == 0)
                ++pictures;
            else if (pictures == 3 && file[i + 3] == 2)
                cut = i;
        }
    ASSERT_GT(cut, 0u);
    file.resize(cut);
    CVideoDecoder decoder;
    ASSERT_EQ(OpenBytes(decoder, file), 1);
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(decoder.DecodePicture(), 1);
    const std::vector<uint8_t> y = PlaneCopy(decoder.GetPlaneY(), 32 * 32);
    EXPECT_EQ(Corner(y, 32, 32, 16), Corner(expected[2].y, 32, 32, 16));
    EXPECT_EQ(std::vector<uint8_t>(y.begin() + 32 * 16, y.end()),
              std::vector<uint8_t>(expected[0].y.begin() + 32 * 16, expected[0].y.end()));
    EXPECT_EQ(decoder.DecodePicture(), 0);
}

TEST(VideoDecoder, BadCodesAbandonOnlyTheirSlice)
{
    // Row 0: a P picture's macroblock whose vector points outside the reference; row 1 decodes
    // normally. The picture of type 3 after it is not decoded.
    std::vector<SYuvPicture> expected;
    std::vector<uint8_t> file = EncodeMovingScene(16, 32, 1, 1, {}, &expected);
    file.resize(file.size() - 4); // drop the sequence end code
    CBitWriter w;
    w.StartCode(kPictureStartCode);
    w.Put(kPredictedPicture, 3);
    w.Put(0, 1);
    w.Put(1, 3);
    w.StartCode(kFirstSliceStartCode);
    w.Put(4, 5);
    w.PutCode("1");
    w.PutCode(kPredictedMacroblockTypes[2].bits); // motion, no residual
    w.PutCode("0000 0011 00");                    // -16 half samples across
    w.Put(1, 1);
    w.PutCode("1");
    w.StartCode(kFirstSliceStartCode + 1);
    w.Put(4, 5);
    w.PutCode("1");
    w.PutCode(kPredictedMacroblockTypes[2].bits);
    w.PutCode("1");
    w.PutCode("1");
    w.StartCode(kPictureStartCode);
    w.Put(3, 3);
    w.StartCode(kSequenceEndCode);
    CVideoDecoder decoder;
    ASSERT_EQ(OpenBytes(decoder, Join(file, w.Bytes())), 1);
    ASSERT_EQ(decoder.DecodePicture(), 1);
    ASSERT_EQ(decoder.DecodePicture(), 1);
    const std::vector<uint8_t> y = PlaneCopy(decoder.GetPlaneY(), 16 * 32);
    // Row 0 kept the fill of the fresh planes; row 1 copied the reference.
    EXPECT_EQ(std::vector<uint8_t>(y.begin(), y.begin() + 256), std::vector<uint8_t>(256, 0));
    EXPECT_EQ(std::vector<uint8_t>(y.begin() + 256, y.end()),
              std::vector<uint8_t>(expected[0].y.begin() + 256, expected[0].y.end()));
    testing::internal::CaptureStdout();
    EXPECT_EQ(decoder.DecodePicture(), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "GetMacroblockType(): unrecognized picture coding type\n");
    EXPECT_EQ(PlaneCopy(decoder.GetPlaneY(), 16 * 32), expected[0].y) << "the planes of two pictures back";
    EXPECT_EQ(decoder.DecodePicture(), 0);
}
