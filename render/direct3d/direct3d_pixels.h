#pragma once
// Pixel conversion between the game's packed colours (red in bits 0-7, green 8-15, blue 16-23,
// alpha 24-31) and the pixel words of the device formats, one shift-and-mask per channel. One
// table serves both directions: a packed pixel s becomes the device word
//     ((s << a) & ma) + ((s >> b) & mb) + ((s >> c) & mc) + ((s >> e) & me),
// and a device word goes back with each field moved to the top bits of its packed byte (the low
// bits 0, alpha 0). Formats without a row convert nothing.

#include "platform/d3d8/d3d8_device.h"

#include <cstdint>

struct SPixelLayout {
    d3d8::EFormat format;
    int bytes; // stored size of one pixel
    uint8_t a;
    uint32_t ma; // red
    uint8_t b;
    uint32_t mb; // green
    uint8_t c;
    uint32_t mc; // blue
    uint8_t e;
    uint32_t me; // alpha (0 mask: not stored)
};

// The layout of a format, or null when its pixels cannot be converted.
const SPixelLayout* FindPixelLayout(d3d8::EFormat format);

inline uint32_t PackedToDevice(const SPixelLayout& l, uint32_t s)
{
    return ((s << l.a) & l.ma) + ((s >> l.b) & l.mb) + ((s >> l.c) & l.mc) + ((s >> l.e) & l.me);
}

// The device word back as a packed colour without alpha.
uint32_t DeviceToPacked(const SPixelLayout& l, uint32_t d);

// Device pixels in memory: little-endian words of the layout's size.
inline void StoreDevicePixel(uint8_t* at, int bytes, uint32_t d)
{
    for (int i = 0; i < bytes; ++i)
        at[i] = static_cast<uint8_t>(d >> (8 * i));
}

inline uint32_t LoadDevicePixel(const uint8_t* at, int bytes)
{
    uint32_t d = 0;
    for (int i = 0; i < bytes; ++i)
        d |= static_cast<uint32_t>(at[i]) << (8 * i);
    return d;
}

// The format code that images converting their own pixels are given: 1 for the 32- and 24-bit
// formats, 2 for 1-5-5-5, 3 for R5G6B5, 4 for 4-4-4-4, 0 otherwise.
int32_t ImageFormatCode(d3d8::EFormat format);
