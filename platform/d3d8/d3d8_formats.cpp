/*
 * Gives the bits one pixel occupies, unused ones included, so X1R5G5B5 counts 16; formats outside
 * the switch, such as kFmtD16, give 0.
 */
#include "platform/d3d8/d3d8_device.h"

namespace d3d8 {

int FormatBits(EFormat format)
{
    switch (format) {
    case kFmtA8R8G8B8:
    case kFmtX8R8G8B8:
        return 32;
    case kFmtR8G8B8:
        return 24;
    case kFmtR5G6B5:
    case kFmtX1R5G5B5:
    case kFmtA1R5G5B5:
    case kFmtA4R4G4B4:
    case kFmtX4R4G4B4:
    case kFmtA8R3G3B2:
        return 16;
    case kFmtR3G3B2:
    case kFmtA8:
        return 8;
    default:
        return 0;
    }
}

} // namespace d3d8
