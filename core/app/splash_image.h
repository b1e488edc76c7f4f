#pragma once
// The start-up picture: an uncompressed 24-bit BMP (14-byte file header, 40-byte information
// header, bit count 24, compression 0, rows bottom-up, each padded to 4 bytes). The reader bounds
// the width and height from the file and checks every size against the bytes present.

#include <cstddef>
#include <cstdint>
#include <vector>

struct SSplashImage {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> pixels; // blue, green, red per pixel, rows from the bottom, no padding
};

// Largest side the reader accepts.
constexpr int32_t kSplashMaxSide = 4096;

// False (and out untouched) for a short, damaged, non-24-bit, compressed, empty, negative or
// oversized picture.
bool ReadSplashBmp(const uint8_t* data, size_t size, SSplashImage& out);
