/*
 * Checks the reader of uncompressed 24-bit BMP pictures against files built in memory. MakeBmp
 * writes a plain header and counted pixel bytes, and the tests either read that picture back or
 * spoil one property of it first. A refused picture must leave the caller's image as it was.
 */
#include "core/app/splash_image.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

void Put16(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}

void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

// A w x h picture whose pixel bytes count up from 1; padding bytes are 0xEE.
std::vector<uint8_t> MakeBmp(int32_t w, int32_t h, uint32_t bits = 24, uint32_t compression = 0)
{
    // A negative side gives no pixel bytes here, yet goes into the header unchanged, so the reader
    // meets the bad value itself.
    size_t row = size_t(w > 0 ? w : 0) * 3;
    size_t padded = (row + 3) & ~size_t(3);
    // Pixels start after a 14-byte file header and a 40-byte info header. Header fields not set
    // below keep 0xEE.
    std::vector<uint8_t> b(54 + padded * size_t(h > 0 ? h : 0), 0xEE);
    b[0] = 'B';
    b[1] = 'M';
    Put32(b, 14, 40);
    Put32(b, 18, uint32_t(w));
    Put32(b, 22, uint32_t(h));
    Put16(b, 26, 1);
    Put16(b, 28, bits);
    Put32(b, 30, compression);
    uint8_t v = 1;
    for (int32_t y = 0; y < h; ++y)
        for (size_t x = 0; x < row; ++x)
            b[54 + padded * size_t(y) + x] = v++;
    return b;
}

TEST(SplashImageTest, ReadsRowsWithoutTheirPadding)
{
    std::vector<uint8_t> bmp = MakeBmp(3, 2); // rows of 9 bytes padded to 12
    SSplashImage image;
    ASSERT_TRUE(ReadSplashBmp(bmp.data(), bmp.size(), image));
    EXPECT_EQ(image.width, 3);
    EXPECT_EQ(image.height, 2);
    ASSERT_EQ(image.pixels.size(), 18u);
    for (size_t i = 0; i < image.pixels.size(); ++i)
        EXPECT_EQ(image.pixels[i], uint8_t(i + 1)) << i;
}

TEST(SplashImageTest, RefusesDamagedAndAbsurdPictures)
{
    struct SCase {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<uint8_t> truncated = MakeBmp(4, 4);
    truncated.resize(truncated.size() - 1);
    std::vector<uint8_t> huge = MakeBmp(2, 2);
    Put32(huge, 18, 0x7FFFFFFF);
    Put32(huge, 22, 0x7FFFFFFF);
    std::vector<uint8_t> wraps = MakeBmp(2, 2);
    // 0x55555556 x 3 is 0x100000002, which leaves 2 in 32 bits: rows of 4 padded bytes, which
    // would fit in the 16 pixel bytes present.
    Put32(wraps, 18, 0x55555556); // width x 3 wraps in 32 bits
    std::vector<uint8_t> headersCut = MakeBmp(1, 1);
    headersCut.resize(50);
    const SCase cases[] = {
        {"headers only in part", headersCut}, {"8-bit", MakeBmp(2, 2, 8)},
        {"compressed", MakeBmp(2, 2, 24, 1)}, {"short rows", truncated},
        {"zero width", MakeBmp(0, 2)},        {"negative height", MakeBmp(2, -2)},
        {"negative width", MakeBmp(-2, 2)},   {"absurd size", huge},
        {"width that wraps", wraps},          {"over the side limit", MakeBmp(kSplashMaxSide + 1, 1)},
    };
    for (const SCase& c : cases) {
        SSplashImage image;
        // A marker that shows whether a refusal wrote to the image.
        image.width = 7;
        EXPECT_FALSE(ReadSplashBmp(c.bytes.data(), c.bytes.size(), image)) << c.what;
        EXPECT_EQ(image.width, 7) << c.what;
    }
}

} // namespace
