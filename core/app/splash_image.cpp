/*
 * Checks the headers of a bitmap held in memory and copies its pixel rows into a tightly packed
 * buffer, dropping the row padding.
 */
#include "core/app/splash_image.h"

#include <algorithm>

namespace {

uint32_t U16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }

uint32_t U32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

constexpr size_t kFileHeader = 14;
constexpr size_t kInfoHeader = 40;

} // namespace

bool ReadSplashBmp(const uint8_t* data, size_t size, SSplashImage& out)
{
    if (data == nullptr || size < kFileHeader + kInfoHeader)
        return false;
    const uint8_t* info = data + kFileHeader;
    if (U16(info + 14) != 24 || U32(info + 16) != 0)
        return false;
    // Read as signed, so a stored side with the top bit set turns negative and is refused below.
    int32_t width = int32_t(U32(info + 4));
    int32_t height = int32_t(U32(info + 8));
    if (width <= 0 || height <= 0 || width > kSplashMaxSide || height > kSplashMaxSide)
        return false;
    uint64_t rowBytes = uint64_t(width) * 3;
    // Rounds up to a multiple of 4: a width of 5 gives 15 pixel bytes, padded to 16.
    uint64_t paddedRow = (rowBytes + 3) & ~uint64_t(3);
    // Cannot wrap below zero, because the first test guarantees at least 54 bytes.
    uint64_t available = size - (kFileHeader + kInfoHeader);
    // The last row's padding may be missing: only its pixels must be there.
    if (paddedRow * uint64_t(height - 1) + rowBytes > available)
        return false;
    SSplashImage image;
    image.width = width;
    image.height = height;
    image.pixels.resize(size_t(rowBytes * uint64_t(height)));
    const uint8_t* rows = data + kFileHeader + kInfoHeader;
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* src = rows + paddedRow * uint64_t(y);
        std::copy(src, src + rowBytes, image.pixels.begin() + ptrdiff_t(rowBytes * uint64_t(y)));
    }
    out = std::move(image);
    return true;
}
