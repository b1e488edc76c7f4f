#pragma once
// The ".tex" texture file: little-endian 32-bit numbers throughout.
//
//   header     "TEX\0", version (0..2), header flags
//   counts     frame count A (flag bit 31), variant C (bit 30), variant D (bit 29), variant B
//              (bit 28), each only when its bit is set; a missing count is 1
//   images     N = A x B x C x D. With N below 2 one image body follows, described by the header
//              flags. Otherwise N image records: a header of the same form with the image's
//              flags, then either (flag bit 27) the index of an earlier image it shares, or a body.
//   body       format (8, 0x8888 or 0x20000888 for JPEG), width (flag 0x1000000, else 1),
//              height (0x2000000, else 1), level count (0x4, else 1), up to five extra values
//              (flags 0x10000 .. 0x100000), then the pixels of every level: P bytes for format 8,
//              4 x P bytes (red, green, blue, alpha) for 0x8888, or a byte count and the JPEG
//              data of the top level. The body needs flag 0x2.
//
// The reader and the writer of the format live here together.

#include <cstdint>
#include <string>
#include <vector>

#include "render/textures/texture.h"

class CStream;

inline constexpr uint32_t kTexMagic = 0x00584554; // "TEX\0"
inline constexpr uint32_t kTexLastVersion = 2;
inline constexpr uint32_t kTexHasFrames = 0x80000000u;
inline constexpr uint32_t kTexHasVariantC = 0x40000000u;
inline constexpr uint32_t kTexHasVariantD = 0x20000000u;
inline constexpr uint32_t kTexHasVariantB = 0x10000000u;

struct STexCounts {
    uint32_t frames = 1, variantsB = 1, variantsC = 1, variantsD = 1;
};

// One little-endian 32-bit number of a ".tex" file; false on a short read.
bool ReadTexWord(CStream& stream, uint32_t* value);

// Reads a ".tex" file of the program's file system into images (resized to the file's image
// count). False for a file that cannot be opened or read, or that is damaged.
bool ReadTexFile(CSurfaceArray& images, const char* fileName, STexCounts* counts);
bool ReadTexStream(CSurfaceArray& images, CStream& stream, STexCounts* counts);

// One image of a file to write.
struct STexImageSource {
    uint32_t flags = kImageValid | kImageHasWidth | kImageHasHeight;
    int32_t format = kTexFormatRGBA;
    uint32_t width = 1, height = 1, levelCount = 1;
    uint32_t extraValues[5] = {};
    std::vector<uint8_t> data; // the pixel bytes, or the JPEG stream for format 0x20000888
    int32_t sharedIndex = -1;  // >= 0: share that earlier image instead of a body
};

struct STexFileSource {
    uint32_t version = 2;
    uint32_t headerFlags = 0; // the count bits are added for counts other than 1
    STexCounts counts;
    std::vector<STexImageSource> images;
};

// The bytes of a ".tex" file. With fewer than two images in the counts the first image's body
// follows the header under the header flags (which then take that image's flags).
std::vector<uint8_t> WriteTexBytes(const STexFileSource& source);
