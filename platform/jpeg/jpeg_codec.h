#pragma once
// JPEG pictures in memory, decoded and encoded by libjpeg-turbo. Damaged data gives an error,
// never a crash: the library's error exits are turned into a false result.

#include <cstddef>
#include <cstdint>
#include <vector>

struct SJpegPicture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb; // three bytes per pixel (red, green, blue), rows from the top
};

// Decodes a JPEG stream (colour or grey) into 8-bit RGB. False for data that does not decode.
bool DecodeJpeg(const uint8_t* data, size_t size, SJpegPicture* out);
// Encodes 8-bit RGB rows (from the top) at a quality of 1..100. False when encoding fails.
bool EncodeJpeg(const uint8_t* rgb, int width, int height, int quality, std::vector<uint8_t>* out);
