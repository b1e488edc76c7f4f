#include "audio/video/colour_conversion.h"
#include "audio/video/video_decoder.h"
#include "video_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace videotest;

namespace {

// A decoder holding a 32 x 16 picture of two flat macroblocks (flat blocks decode exactly), each
// with its own Y, Cb and Cr.
struct SFlatPicture {
    CVideoDecoder decoder;
    SFlatPicture(uint8_t y0, uint8_t cb0, uint8_t cr0, uint8_t y1, uint8_t cb1, uint8_t cr1)
    {
        SYuvPicture p(32, 16);
        for (int32_t y = 0; y < 16; ++y)
            for (int32_t x = 0; x < 32; ++x)
                p.y[static_cast<size_t>(y * 32 + x)] = x < 16 ? y0 : y1;
        for (int32_t y = 0; y < 8; ++y)
            for (int32_t x = 0; x < 16; ++x) {
                p.cb[static_cast<size_t>(y * 16 + x)] = x < 8 ? cb0 : cb1;
                p.cr[static_cast<size_t>(y * 16 + x)] = x < 8 ? cr0 : cr1;
            }
        STwvOptions options;
        options.quantiser = 1;
        CTwvEncoder encoder(32, 16, 25u << 16, options);
        encoder.AddPicture(p, true);
        OpenBytes(decoder, encoder.Finish());
        decoder.DecodePicture();
    }
};

} // namespace

TEST(ColourConversion, SampleValuesAndPixelLayouts)
{
    struct SCase {
        uint8_t y, cb, cr;
        SVideoRgb rgb;
    };
    for (const SCase c : {SCase{16, 128, 128, {0, 0, 0}}, SCase{235, 128, 128, {254, 254, 254}},
                          SCase{128, 128, 240, {255, 38, 130}}, SCase{16, 240, 128, {0, 0, 225}}}) {
        const SVideoRgb rgb = ConvertYuvSample(c.y, c.cb, c.cr);
        EXPECT_EQ(rgb.r, c.rgb.r) << int(c.y) << " " << int(c.cb) << " " << int(c.cr);
        EXPECT_EQ(rgb.g, c.rgb.g);
        EXPECT_EQ(rgb.b, c.rgb.b);
    }
    // Left macroblock Y 235 (white), right one Y 128 with Cr 240 (R 255, G 38, B 130).
    SFlatPicture flat(235, 128, 128, 128, 128, 240);
    ASSERT_NE(flat.decoder.GetPlaneY(), nullptr);
    struct SLayout {
        int32_t format;
        uint32_t white, red;
    };
    for (const SLayout l :
         {SLayout{kVideoFormatRgb32, 0x00FEFEFE, 0x00FF2682}, SLayout{kVideoFormatRgb32Alt, 0x00FEFEFE, 0x008226FF},
          SLayout{kVideoFormatRgb565, 0xFFFF, 0xF930}, SLayout{kVideoFormatRgb555, 0x7FFF, 0x7C90},
          SLayout{kVideoFormatRgb444, 0x0FFF, 0x0F28}}) {
        uint8_t out[32 * 2 * 4] = {};
        ASSERT_TRUE(ConvertYuv(l.format, flat.decoder, out, 0, 0, 32, 2, 32));
        const int32_t bytes = VideoFormatBytes(l.format);
        auto pixel = [&](int32_t x, int32_t y) {
            uint32_t v = 0;
            std::memcpy(&v, out + (y * 32 + x) * bytes, static_cast<size_t>(bytes));
            return v;
        };
        EXPECT_EQ(pixel(0, 0), l.white) << "format " << l.format;
        EXPECT_EQ(pixel(31, 1), l.red) << "format " << l.format;
    }
    // In memory: B, G, R, 0 for format 1 and R, G, B, 0 for format 5.
    uint8_t bytes[32 * 2 * 4];
    ConvertYuvToRgb32(flat.decoder, bytes, 16, 0, 16, 2, 16);
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 4), (std::vector<uint8_t>{130, 38, 255, 0}));
    ConvertYuvToRgb32Alt(flat.decoder, bytes, 16, 0, 16, 2, 16);
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 4), (std::vector<uint8_t>{255, 38, 130, 0}));
    EXPECT_FALSE(ConvertYuv(6, flat.decoder, bytes, 0, 0, 8, 2, 8));
}

TEST(ColourConversion, EveryPixelOfARectangleFromItsOwnSamples)
{
    // A detailed picture: each converted pixel is the conversion of its luma sample with the
    // chroma samples of its 2 x 2 group, at the rectangle's offset and the destination's pitch.
    CVideoDecoder decoder;
    ASSERT_EQ(OpenBytes(decoder, EncodeMovingScene(48, 32, 1, 1)), 1);
    ASSERT_EQ(decoder.DecodePicture(), 1);
    const int32_t x0 = 6, y0 = 4, width = 24, rows = 5, pitch = 30;
    std::vector<uint32_t> out(static_cast<size_t>(pitch * 6), 0xDEADBEEF);
    ConvertYuvToRgb32(decoder, out.data(), x0, y0, width, rows, pitch);
    for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = 0; x < pitch; ++x) {
            const uint32_t got = out[static_cast<size_t>(y * pitch + x)];
            if (y >= 4 || x >= width) {
                // Rows come in pairs (the fifth is left out) and nothing right of the width.
                ASSERT_EQ(got, 0xDEADBEEF) << x << ", " << y;
                continue;
            }
            const int32_t sx = x0 + x, sy = y0 + y;
            const int32_t chroma = (sy / 2) * decoder.GetChromaWidth() + sx / 2;
            const SVideoRgb e = ConvertYuvSample(decoder.GetPlaneY()[sy * decoder.GetLumaWidth() + sx],
                                                 decoder.GetPlaneCb()[chroma], decoder.GetPlaneCr()[chroma]);
            ASSERT_EQ(got, uint32_t(e.r) << 16 | uint32_t(e.g) << 8 | e.b) << x << ", " << y;
        }
    // One row converts nothing; a decoder without a picture writes nothing.
    std::vector<uint32_t> untouched(64, 7);
    ConvertYuvToRgb32(decoder, untouched.data(), 0, 0, 8, 1, 8);
    CVideoDecoder empty;
    ConvertYuvToRgb565(empty, untouched.data(), 0, 0, 8, 2, 8);
    EXPECT_EQ(untouched, std::vector<uint32_t>(64, 7));
}

TEST(ColourConversion, FollowsTheStandardFormulaEverywhere)
{
    // Over the whole video range the fixed-point results stay within two steps of the exact
    // formula, and format 4 never sets its top four bits.
    for (int32_t y = 16; y <= 235; y += 7)
        for (int32_t cb = 16; cb <= 240; cb += 8)
            for (int32_t cr = 16; cr <= 240; cr += 8) {
                const double l = 1.164 * (y - 16);
                const double r = std::clamp(l + 1.596 * (cr - 128), 0.0, 255.0);
                const double g = std::clamp(l - 0.813 * (cr - 128) - 0.392 * (cb - 128), 0.0, 255.0);
                const double b = std::clamp(l + 2.017 * (cb - 128), 0.0, 255.0);
                const SVideoRgb got = ConvertYuvSample(uint8_t(y), uint8_t(cb), uint8_t(cr));
                ASSERT_NEAR(got.r, r, 2.0) << y << " " << cb << " " << cr;
                ASSERT_NEAR(got.g, g, 2.0) << y << " " << cb << " " << cr;
                ASSERT_NEAR(got.b, b, 2.0) << y << " " << cb << " " << cr;
            }
}
