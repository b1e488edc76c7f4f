// The ".tex" reader and writer: round trips, the layouts of the format, and damaged files.
#include "render/textures/tex_file.h"

#include "core/io/streams/memory_stream.h"
#include "platform/jpeg/jpeg_codec.h"
#include "support/fuzz.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Runs the reader over a private copy, because the stream takes the addresses of a writable block
// and of its length. Both are locals that outlast the stream. The result is the reader's verdict;
// counts may stay null when a test does not look at the header.
bool ReadBytes(const std::vector<uint8_t>& bytes, CSurfaceArray& images, STexCounts* counts = nullptr)
{
    std::vector<uint8_t> copy = bytes;
    void* block = copy.data();
    int length = int(copy.size());
    CMemoryStream stream(&block, &length, kStreamRead);
    return ReadTexStream(images, stream, counts);
}

// Fills every level with a byte pattern that depends on the seed, so images of equal size still
// differ. An 8 x 2 image with two levels holds 16 + 4 = 20 pixels, or 80 bytes.
STexImageSource Rgba(uint32_t width, uint32_t height, uint32_t seed, uint32_t levels = 1)
{
    STexImageSource image;
    image.width = width;
    image.height = height;
    image.levelCount = levels;
    if (levels > 1)
        image.flags |= kImageHasLevels;
    const int64_t pixels = TexPixelCount(int32_t(width), int32_t(height), int32_t(levels));
    for (int64_t i = 0; i < pixels * 4; ++i)
        image.data.push_back(uint8_t(i * 7 + seed));
    return image;
}

// Appends the value low byte first, the byte order the reader expects: 0x80000002 becomes 02 00 00
// 80.
void PutU32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}

TEST(TexFile, RoundTripOfFramesVariantsLevelsAndSharedImages)
{
    STexFileSource source;
    source.counts = {2, 2, 1, 1}; // two frames, two B variants
    source.images = {Rgba(4, 4, 1), Rgba(8, 2, 2, 2), Rgba(4, 4, 3), Rgba(1, 1, 0)};
    // The fourth slot becomes a reference to image 1, so its own 1 x 1 pixels are not compared
    // below.
    source.images[3].sharedIndex = 1;
    // The flag for extra value 2 is kImageExtraValue0 shifted left by 2; the shift and the array
    // index have to agree.
    source.images[2].flags |= kImageAlpha | kImageExtraValue0 << 2;
    source.images[2].extraValues[2] = 0xABCDEF;

    CSurfaceArray images;
    STexCounts counts;
    ASSERT_TRUE(ReadBytes(WriteTexBytes(source), images, &counts));
    EXPECT_EQ(counts.frames, 2u);
    EXPECT_EQ(counts.variantsB, 2u);
    EXPECT_EQ(counts.variantsC, 1u);
    ASSERT_EQ(images.GetCount(), 4);
    // Three images are compared in full; the fourth is the shared slot and is checked by pointer
    // afterwards.
    for (int i = 0; i < 3; ++i) {
        const STexImageSource& expected = source.images[size_t(i)];
        const CTextureSurface& image = *images[i];
        EXPECT_EQ(image.width, int32_t(expected.width)) << i;
        EXPECT_EQ(image.height, int32_t(expected.height)) << i;
        EXPECT_EQ(image.levelCount, int32_t(expected.levelCount)) << i;
        EXPECT_EQ(image.flags, expected.flags) << i;
        ASSERT_EQ(size_t(image.pixelCount) * 4, expected.data.size()) << i;
        EXPECT_EQ(std::memcmp(image.Pixels(), expected.data.data(), expected.data.size()), 0) << i;
    }
    // 8 x 2 with two levels: 16 + 4 pixels.
    EXPECT_EQ(images[1]->pixelCount, 20);
    EXPECT_EQ(images[2]->extraValues[2], 0xABCDEFu);
    // The shared slot holds the same image, counted twice.
    EXPECT_EQ(images[3], images[1]);
    // One count for each of the two slots that hold the image.
    EXPECT_EQ(images[1]->refCount, 2);
}

TEST(TexFile, PixelCountCoversEveryLevel)
{
    EXPECT_EQ(TexPixelCount(64, 64, 3), 4096 + 1024 + 256);
    // A 1 x 1 image cannot shrink further, so the three extra levels add no pixels.
    EXPECT_EQ(TexPixelCount(1, 1, 4), 1);
    EXPECT_EQ(TexPixelCount(8, 2, 1), 16);
}

TEST(TexFile, SingleByteImageWithoutSizeIsOnePixelExpandedToColour)
{
    // Header flags 0x80000002 with A = 1, format 8, no width or height: one 1 x 1 image.
    std::vector<uint8_t> bytes;
    PutU32(bytes, kTexMagic);
    // The words after the magic are the version, the flags, the value A and the format, four bytes
    // each, so the flags start at byte 8.
    PutU32(bytes, 1);
    PutU32(bytes, 0x80000002u);
    PutU32(bytes, 1);
    PutU32(bytes, 8);
    bytes.push_back(0x40);
    CSurfaceArray images;
    ASSERT_TRUE(ReadBytes(bytes, images));
    ASSERT_EQ(images.GetCount(), 1);
    EXPECT_EQ(images[0]->width, 1);
    EXPECT_EQ(images[0]->height, 1);
    EXPECT_EQ(images[0]->format, kTexFormatByte);
    // The byte 0x40 is repeated in the three colour channels, and alpha is filled with 0xFF.
    EXPECT_EQ(images[0]->Pixels()[0], 0xFF404040u);

    // In an alpha image the byte is the alpha of white.
    bytes[8] = 0x22; // flags 0x80000022
    // The array is reused: a successful read replaces the images of the one before, so slot 0 is
    // the new image.
    ASSERT_TRUE(ReadBytes(bytes, images));
    EXPECT_EQ(images[0]->Pixels()[0], 0x40FFFFFFu);
}

TEST(TexFile, DamagedFilesAreRefused)
{
    STexFileSource good;
    good.images = {Rgba(2, 2, 5)};
    // The damaged copies start from these bytes, so the base has to read first; otherwise a
    // refusal below would prove nothing about the changed field.
    const std::vector<uint8_t> base = WriteTexBytes(good);
    CSurfaceArray images;
    ASSERT_TRUE(ReadBytes(base, images));

    struct Case {
        const char* what;
        size_t offset;
        uint32_t value;
    };
    // Each row overwrites one 32-bit field by its byte offset: magic at 0, version at 4, then
    // flags at 8, format at 12 and width at 16. The huge width times the height of 2 gives
    // 0xFFFFFFFE pixels, far more than the file holds.
    const Case cases[] = {
        {"wrong magic", 0, 0x00584553},
        {"version 3", 4, 3},
        {"image without the valid bit", 8, kImageHasWidth | kImageHasHeight},
        {"unknown format", 12, 0x888},
        {"zero width", 16, 0},
        {"huge width", 16, 0x7FFFFFFF},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = base;
        for (int i = 0; i < 4; ++i)
            bytes[c.offset + size_t(i)] = uint8_t(c.value >> (8 * i));
        EXPECT_FALSE(ReadBytes(bytes, images)) << c.what;
    }
    for (uint32_t version : {0u, 1u, 2u}) {
        std::vector<uint8_t> bytes = base;
        // One byte is enough to set the version, as the three bytes above it are zero in so small
        // a number.
        bytes[4] = uint8_t(version);
        EXPECT_TRUE(ReadBytes(bytes, images)) << version;
    }
    // One byte missing from the end of the pixel data is enough for a refusal.
    std::vector<uint8_t> truncated(base.begin(), base.end() - 1);
    EXPECT_FALSE(ReadBytes(truncated, images));
}

// Counts whose product passes the image limit, even when it wraps past 2^64 to "one image", and
// single counts beyond it are refused; a count of 0 still means one image.
TEST(TexFile, HeaderCountsBeyondTheImageLimitAreRefused)
{
    struct Case {
        STexCounts counts;
        bool read;
    };
    // A row gives frames, B, C and D. The third and fourth rows contain a 0, so their product is
    // 0, which would pass for one image; the large count has to be refused on its own. The last
    // two rows also multiply to 0, but with counts within the limit, and are read.
    const Case cases[] = {
        {{0x10000, 0x10000, 0x10000, 0x10000}, false}, // 2^64: wraps to 0
        {{0x10000, 0x10000, 1, 1}, false},
        {{0, 0xFFFFFFFFu, 1, 1}, false},
        {{3, 0x80000001u, 1, 0}, false},
        {{0, 0x10000, 0, 0x10000}, true},
        {{0, 2, 1, 1}, true},
    };
    for (const Case& c : cases) {
        STexFileSource source;
        source.counts = c.counts;
        // One image is stored whatever the counts say, so a reader that took a wrapped product for
        // one image would find a complete file.
        source.images = {Rgba(2, 2, 5)};
        CSurfaceArray images;
        STexCounts counts;
        EXPECT_EQ(ReadBytes(WriteTexBytes(source), images, &counts), c.read)
            << c.counts.frames << "/" << c.counts.variantsB << "/" << c.counts.variantsC << "/" << c.counts.variantsD;
    }
}

TEST(TexFile, ASharedIndexMustNameAnEarlierImage)
{
    // Index 2 names the record itself, 5 lies past the last image, and -1 is stored as 0xFFFFFFFF,
    // which must not pass as a negative number below 2.
    for (int32_t index : {2, 5, -1 /* 0xFFFFFFFF */}) {
        STexFileSource source;
        source.counts.frames = 3;
        source.images = {Rgba(2, 2, 1), Rgba(2, 2, 2), Rgba(2, 2, 3)};
        std::vector<uint8_t> bytes = WriteTexBytes(source);
        // Make image 2 a shared record naming itself, a later image or a huge index.
        source.images[2].sharedIndex = 0;
        bytes = WriteTexBytes(source);
        // Image 2 is the last record and, being shared, ends with its index, so the index is the
        // last four bytes of the file.
        const size_t at = bytes.size() - 4;
        for (int i = 0; i < 4; ++i)
            bytes[at + size_t(i)] = uint8_t(uint32_t(index) >> (8 * i));
        CSurfaceArray images;
        EXPECT_FALSE(ReadBytes(bytes, images)) << index;
    }
}

class TexJpegTest : public ::testing::Test {
protected:
    // The channel order is a global switch; setting it back to true keeps a test that cleared it
    // from changing the next one.
    void TearDown() override { SetJpegRedInLowBits(true); }

    // An 8 x 8 JPEG of one colour, stored for an image of width x height.
    static std::vector<uint8_t> JpegFile(uint32_t width, uint32_t height)
    {
        std::vector<uint8_t> rgb;
        for (int i = 0; i < 64; ++i)
            rgb.insert(rgb.end(), {250, 10, 20});
        STexFileSource source;
        source.images.resize(1);
        source.images[0].format = kTexFormatJpeg;
        source.images[0].width = width;
        source.images[0].height = height;
        // EXPECT rather than ASSERT, since a function that returns a value cannot use the ASSERT
        // macros.
        EXPECT_TRUE(EncodeJpeg(rgb.data(), 8, 8, 95, &source.images[0].data));
        return WriteTexBytes(source);
    }
};

TEST_F(TexJpegTest, PicturesAreStoredWithRedInTheLowBits)
{
    CSurfaceArray images;
    ASSERT_TRUE(ReadBytes(JpegFile(8, 8), images));
    // Pixel 27 lies in row 3, column 3 of the 8 x 8 picture. JPEG is lossy, hence the tolerance of
    // 6 per channel.
    const uint32_t pixel = images[0]->Pixels()[27];
    EXPECT_NEAR(int(pixel & 0xFF), 250, 6);
    EXPECT_NEAR(int((pixel >> 8) & 0xFF), 10, 6);
    EXPECT_NEAR(int((pixel >> 16) & 0xFF), 20, 6);
    EXPECT_EQ(pixel >> 24, 0xFFu);

    // The switch gives the other channel order.
    SetJpegRedInLowBits(false);
    ASSERT_TRUE(ReadBytes(JpegFile(8, 8), images));
    EXPECT_NEAR(int((images[0]->Pixels()[27] >> 16) & 0xFF), 250, 6);
}

TEST_F(TexJpegTest, APictureSmallerThanTheImageIsRefusedALargerOneCut)
{
    CSurfaceArray images;
    // The 8 x 8 picture lacks columns 8 to 15 of a 16 x 8 image and row 8 of an 8 x 9 one.
    EXPECT_FALSE(ReadBytes(JpegFile(16, 8), images));
    EXPECT_FALSE(ReadBytes(JpegFile(8, 9), images));
    ASSERT_TRUE(ReadBytes(JpegFile(4, 2), images));
    // A 4 x 2 image keeps 8 of the 64 pixels; index 7 is the last of them.
    EXPECT_EQ(images[0]->pixelCount, 8);
    EXPECT_NEAR(int(images[0]->Pixels()[7] & 0xFF), 250, 6);
}

TEST(TexFile, DamagedInputNeverCrashesTheReader)
{
    STexFileSource multi;
    multi.counts = {2, 1, 2, 1};
    // The counts multiply to 2 * 1 * 2 * 1 = 4 slots, the third shared with the first, so the
    // damage also reaches level data and shared records.
    multi.images = {Rgba(4, 4, 1, 2), Rgba(2, 2, 2), Rgba(1, 1, 3), Rgba(2, 1, 4)};
    multi.images[2].sharedIndex = 0;
    STexFileSource single;
    single.images = {Rgba(3, 5, 9)};
    std::vector<uint8_t> rgb(16 * 16 * 3, 99);
    STexFileSource jpeg;
    jpeg.images.resize(1);
    jpeg.images[0].format = kTexFormatJpeg;
    jpeg.images[0].width = jpeg.images[0].height = 16;
    ASSERT_TRUE(EncodeJpeg(rgb.data(), 16, 16, 80, &jpeg.images[0].data));
    testsupport::FuzzReader({WriteTexBytes(multi), WriteTexBytes(single), WriteTexBytes(jpeg)}, 3000,
                            [](const uint8_t* data, size_t size) {
                                CSurfaceArray images;
                                std::vector<uint8_t> bytes(data, data + size);
                                // Refusing damaged input is a valid outcome; the checks below
                                // apply to images from a successful read.
                                if (!ReadBytes(bytes, images))
                                    return;
                                // What was read always has pixels for its top level.
                                for (CTextureSurface* image : images) {
                                    ASSERT_NE(image->Pixels(), nullptr);
                                    // The count may include further levels, so the top level is a
                                    // lower bound and not the exact value.
                                    ASSERT_GE(image->pixelCount, image->width * image->height);
                                }
                            });
}

} // namespace
