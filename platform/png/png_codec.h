#pragma once
// PNG pictures in memory, read and written with libpng: 8-bit RGBA pixels, rows from the top.
// Used by the sample-data tools and by the tests that save screenshots to look at.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct SPngPicture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba; // four bytes per pixel
};

// Any colour type and depth is converted to 8-bit RGBA. False for data that is not a PNG.
bool DecodePng(const uint8_t* data, size_t size, SPngPicture* out);
bool EncodePng(const SPngPicture& picture, std::vector<uint8_t>* out);
// The same through files.
bool ReadPngFile(const std::string& path, SPngPicture* out);
bool WritePngFile(const std::string& path, const SPngPicture& picture);
