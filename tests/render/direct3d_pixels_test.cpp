#include "render/direct3d/direct3d_pixels.h"

#include <gtest/gtest.h>

using namespace d3d8;

namespace {

// One table of packed pixels and device words, both directions: the device word of each packed
// pixel, and what reads back from that word (the top bits of each channel, no alpha).
struct SPixelCase {
    EFormat format;
    uint32_t packed;
    uint32_t device;
    uint32_t readBack;
};

constexpr SPixelCase kPixelCases[] = {
    {kFmtA8R8G8B8, 0x80FF4010, 0x801040FF, 0x00FF4010},
    {kFmtX8R8G8B8, 0xFF123456, 0xFF563412, 0x00123456},
    {kFmtR8G8B8, 0xFF123456, 0x00563412, 0x00123456},
    {kFmtR5G6B5, 0xFFFFFFFF, 0xFFFF, 0x00F8FCF8},
    {kFmtR5G6B5, 0xFF0000FF, 0xF800, 0x000000F8}, // opaque red
    {kFmtR5G6B5, 0x00FF0000, 0x001F, 0x00F80000}, // blue
    {kFmtR5G6B5, 0x0000FF00, 0x07E0, 0x0000FC00}, // green
    {kFmtA1R5G5B5, 0x80FFFFFF, 0xFFFF, 0x00F8F8F8},
    {kFmtA1R5G5B5, 0x7F0000FF, 0x7C00, 0x000000F8}, // alpha below half: bit clear
    {kFmtX1R5G5B5, 0x0000FF00, 0x03E0, 0x0000F800},
    {kFmtA4R4G4B4, 0xF0FF0000, 0xF00F, 0x00F00000},
    {kFmtX4R4G4B4, 0x0000F0F0, 0x0FF0, 0x0000F0F0},
    {kFmtA8R3G3B2, 0xABFFFFFF, 0xABFF, 0x00C0E0E0}, // the whole alpha byte is kept
};

TEST(Direct3DPixels, ConvertsEveryFormatExactlyBothWays)
{
    for (const SPixelCase& c : kPixelCases) {
        const SPixelLayout* layout = FindPixelLayout(c.format);
        ASSERT_NE(layout, nullptr) << c.format;
        EXPECT_EQ(PackedToDevice(*layout, c.packed), c.device) << c.format << " " << std::hex << c.packed;
        EXPECT_EQ(DeviceToPacked(*layout, c.device), c.readBack) << c.format << " " << std::hex << c.device;
        // Stored and loaded at the format's size, little-endian.
        uint8_t memory[4] = {0xEE, 0xEE, 0xEE, 0xEE};
        StoreDevicePixel(memory, layout->bytes, c.device);
        EXPECT_EQ(LoadDevicePixel(memory, layout->bytes), c.device) << c.format;
        if (layout->bytes < 4) {
            EXPECT_EQ(memory[layout->bytes], 0xEE) << c.format;
        }
    }
}

TEST(Direct3DPixels, ReadBackKeepsTheTopBitsOfEveryChannelValue)
{
    // Every channel value survives a round trip in its top bits.
    for (const SPixelCase& c : kPixelCases) {
        const SPixelLayout& l = *FindPixelLayout(c.format);
        const uint32_t redMask = DeviceToPacked(l, l.ma) & 0xFF;
        for (uint32_t red = 0; red < 256; ++red)
            ASSERT_EQ(DeviceToPacked(l, PackedToDevice(l, red)) & 0xFF, red & redMask) << c.format << " " << red;
    }
}

TEST(Direct3DPixels, FormatsWithoutAConversionHaveNoLayout)
{
    EXPECT_EQ(FindPixelLayout(kFmtR3G3B2), nullptr);
    EXPECT_EQ(FindPixelLayout(kFmtA8), nullptr);
    EXPECT_EQ(FindPixelLayout(kFmtUnknown), nullptr);
    EXPECT_EQ(ImageFormatCode(kFmtR8G8B8), 1);
    EXPECT_EQ(ImageFormatCode(kFmtX1R5G5B5), 2);
    EXPECT_EQ(ImageFormatCode(kFmtR5G6B5), 3);
    EXPECT_EQ(ImageFormatCode(kFmtA4R4G4B4), 4);
    EXPECT_EQ(ImageFormatCode(kFmtA8R3G3B2), 0);
}

} // namespace
