#pragma once
// The colour converters: a rectangle of the last picture a CVideoDecoder decoded, turned into
// texture pixels of one of the five pixel formats a texture surface can have, with the chroma
// samples spread over 2 x 2 pixels. Video range in, full range out (R = 1.164 (Y - 16) + 1.596
// (Cr - 128) and so on), in 16-bit fixed point with every product rounded down, so that the
// results are the same on every machine.
//
// Arguments: the destination's first pixel receives source pixel (x, y); x and y are even; width
// is a multiple of 8; rows are converted in pairs (an odd last row is left out); pitch is the
// distance between destination rows in pixels. The rectangle must lie inside the decoded planes.
// A decoder without a decoded picture converts nothing.

#include <cstdint>

class CVideoDecoder;

// Pixel format ids of texture surfaces.
constexpr int32_t kVideoFormatRgb32 = 1;    // R << 16 | G << 8 | B
constexpr int32_t kVideoFormatRgb555 = 2;   // 0RRRRRGGGGGBBBBB
constexpr int32_t kVideoFormatRgb565 = 3;   // RRRRRGGGGGGBBBBB
constexpr int32_t kVideoFormatRgb444 = 4;   // 0000RRRRGGGGBBBB
constexpr int32_t kVideoFormatRgb32Alt = 5; // B << 16 | G << 8 | R

void ConvertYuvToRgb32(const CVideoDecoder& decoder, void* destination, int32_t x, int32_t y, int32_t width,
                       int32_t rows, int32_t pitch);
void ConvertYuvToRgb555(const CVideoDecoder& decoder, void* destination, int32_t x, int32_t y, int32_t width,
                        int32_t rows, int32_t pitch);
void ConvertYuvToRgb565(const CVideoDecoder& decoder, void* destination, int32_t x, int32_t y, int32_t width,
                        int32_t rows, int32_t pitch);
void ConvertYuvToRgb444(const CVideoDecoder& decoder, void* destination, int32_t x, int32_t y, int32_t width,
                        int32_t rows, int32_t pitch);
void ConvertYuvToRgb32Alt(const CVideoDecoder& decoder, void* destination, int32_t x, int32_t y, int32_t width,
                          int32_t rows, int32_t pitch);

// The converter of a pixel format id; false (nothing converted) for an unknown id.
bool ConvertYuv(int32_t format, const CVideoDecoder& decoder, void* destination, int32_t x, int32_t y, int32_t width,
                int32_t rows, int32_t pitch);
// Fills a whole destination of destWidth x destHeight pixels (pitch destWidth) from the picture:
// from destination row firstRow on, at most width x rows pixels of the picture rectangle at
// (x, y), cut to what the picture has (its size rounded up to the converters' steps, which the
// decoded planes always hold); every other pixel is 0. False (nothing written) for an unknown
// format.
bool ConvertYuvClipped(int32_t format, const CVideoDecoder& decoder, void* destination, int32_t destWidth,
                       int32_t destHeight, int32_t firstRow, int32_t x, int32_t y, int32_t width, int32_t rows);
// Bytes per pixel of a format id (0 for an unknown one).
int32_t VideoFormatBytes(int32_t format);

// The conversion of one sample triple, as every converter computes it (for tests and tools).
struct SVideoRgb {
    uint8_t r, g, b;
};
SVideoRgb ConvertYuvSample(uint8_t y, uint8_t cb, uint8_t cr);
