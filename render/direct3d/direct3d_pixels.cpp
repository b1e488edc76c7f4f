/*
 * Translates pixels between the game's packed colours and the device's pixel words. Converting to
 * the device is driven by the rows of one table, which callers look up by format, while the way
 * back picks its shifts from the row's format in a switch. A format needs both a row here and a
 * matching case there to survive a round trip.
 */
#include "render/direct3d/direct3d_pixels.h"

using namespace d3d8;

namespace {

constexpr SPixelLayout k8888 = {kFmtA8R8G8B8, 4, 16, 0xFF0000, 0, 0xFF00, 16, 0xFF, 0, 0xFF000000};
constexpr SPixelLayout kLayouts[] = {
    k8888,
    {kFmtX8R8G8B8, 4, 16, 0xFF0000, 0, 0xFF00, 16, 0xFF, 0, 0xFF000000},
    {kFmtR8G8B8, 3, 16, 0xFF0000, 0, 0xFF00, 16, 0xFF, 0, 0},
    {kFmtR5G6B5, 2, 8, 0xF800, 5, 0x7E0, 19, 0x1F, 0, 0},
    {kFmtA1R5G5B5, 2, 7, 0x7C00, 6, 0x3E0, 19, 0x1F, 16, 0x8000},
    {kFmtX1R5G5B5, 2, 7, 0x7C00, 6, 0x3E0, 19, 0x1F, 16, 0x8000},
    {kFmtA4R4G4B4, 2, 4, 0xF00, 8, 0xF0, 20, 0xF, 16, 0xF000},
    {kFmtX4R4G4B4, 2, 4, 0xF00, 8, 0xF0, 20, 0xF, 16, 0xF000},
    // The whole alpha byte goes to bits 8-15.
    {kFmtA8R3G3B2, 2, 0, 0xE0, 11, 0x1C, 22, 0x3, 16, 0xFF00},
};

} // namespace

// The pointer is into a constant table, so it stays valid for the whole run and must not be freed.
const SPixelLayout* FindPixelLayout(EFormat format)
{
    for (const SPixelLayout& l : kLayouts)
        if (l.format == format)
            return &l;
    return nullptr;
}

// Low bits lost in storage come back as 0: white in R5G6B5, 0xFFFF, returns as 0xF8FCF8.
uint32_t DeviceToPacked(const SPixelLayout& l, uint32_t d)
{
    switch (l.format) {
    case kFmtR5G6B5:
        return ((d & 0x1F) << 19) + ((d & 0x7E0) << 5) + ((d & 0xF800) >> 8);
    case kFmtA1R5G5B5:
    case kFmtX1R5G5B5:
        return ((d & 0x1F) << 19) + ((d & 0x3E0) << 6) + ((d & 0x7C00) >> 7);
    case kFmtA4R4G4B4:
    case kFmtX4R4G4B4:
        return ((d & 0xF) << 20) + ((d & 0xF0) << 8) + ((d & 0xF00) >> 4);
    case kFmtA8R3G3B2:
        return ((d & 0x3) << 22) + ((d & 0x1C) << 11) + (d & 0xE0);
    default: // 32 and 24 bits
        return ((d & 0xFF) << 16) + (d & 0xFF00) + ((d & 0xFF0000) >> 16);
    }
}

int32_t ImageFormatCode(EFormat format)
{
    switch (format) {
    case kFmtA8R8G8B8:
    case kFmtX8R8G8B8:
    case kFmtR8G8B8:
        return 1;
    case kFmtA1R5G5B5:
    case kFmtX1R5G5B5:
        return 2;
    case kFmtR5G6B5:
        return 3;
    case kFmtA4R4G4B4:
    case kFmtX4R4G4B4:
        return 4;
    // A8R3G3B2 also ends here, although it has a layout row.
    default:
        return 0;
    }
}
