/*
 * Turns the decoder's Y, Cb and Cr planes into RGB pixels of five layouts. Tables built once hold
 * each sample value's share of red, green and blue; Convert adds them for two rows at a time and a
 * Packer type sets the pixel layout. ConvertYuv picks the layout by format number, and
 * ConvertYuvClipped first blanks the destination and cuts the rectangle to what both sides hold.
 */
#include "audio/video/colour_conversion.h"

#include "audio/video/video_decoder.h"

#include <algorithm>

namespace {

// The high half of a signed 16 x 16-bit product (rounded down).
inline int32_t HighProduct(int32_t a, int32_t b) { return (a * b) >> 16; }
inline int32_t Saturate16(int32_t v) { return std::clamp(v, -32768, 32767); }

// The terms of the conversion for every sample value. The sums stay far inside 16 bits, so the
// saturating steps of the fixed-point scheme never cut and table lookups give the same results.
struct SConversionTables {
    int16_t luma[256];
    int16_t red[256];     // from Cr
    int16_t greenCr[256]; // from Cr
    int16_t greenCb[256]; // from Cb, subtracted
    int16_t blue[256];    // from Cb
    uint8_t clamp[1024];  // value + 384 -> 0 .. 255

    SConversionTables()
    {
        for (int32_t v = 0; v < 256; ++v) {
            // The factor 8 and the shift by 16 make 9538 a scale of about 1.164: luma 16 gives 0,
            // 235 gives 254, and 0 gives -19.
            luma[v] = static_cast<int16_t>(HighProduct(Saturate16(8 * v - 128), 9538));
            // Centred on 128, so a chroma value of 128 adds nothing and the pixel stays grey.
            const int32_t c = (v - 128) * 8;
            red[v] = static_cast<int16_t>(HighProduct(c, 13074));
            // The sign is already in this factor, so the term is added, while greenCb is
            // subtracted.
            greenCr[v] = static_cast<int16_t>(HighProduct(c, -6659));
            greenCb[v] = static_cast<int16_t>(HighProduct(c, 3209));
            blue[v] = static_cast<int16_t>(HighProduct(c, 16525));
        }
        // Entries up to 384 give 0 and those from 639 on give 255; between them the entry is the
        // index less 384.
        for (int32_t i = 0; i < 1024; ++i)
            clamp[i] = static_cast<uint8_t>(std::clamp(i - 384, 0, 255));
    }
};

const SConversionTables& Tables()
{
    // Built at the first call and constant afterwards, so threads can share it.
    static const SConversionTables tables;
    return tables;
}

struct SPack32 {
    using Pixel = uint32_t;
    static Pixel Pack(uint32_t r, uint32_t g, uint32_t b) { return r << 16 | g << 8 | b; }
};
// Red and blue change places against SPack32; the top byte is 0 in both.
struct SPack32Alt {
    using Pixel = uint32_t;
    static Pixel Pack(uint32_t r, uint32_t g, uint32_t b) { return b << 16 | g << 8 | r; }
};
struct SPack555 {
    using Pixel = uint16_t;
    static Pixel Pack(uint32_t r, uint32_t g, uint32_t b)
    {
        // Drops the low 3 bits of each colour and leaves the top bit 0: (255, 128, 0) gives
        // 0x7E00.
        return static_cast<Pixel>((r >> 3) << 10 | (g >> 3) << 5 | b >> 3);
    }
};
struct SPack565 {
    using Pixel = uint16_t;
    static Pixel Pack(uint32_t r, uint32_t g, uint32_t b)
    {
        // Green keeps 6 bits here: (255, 128, 0) gives 0xFC00.
        return static_cast<Pixel>((r >> 3) << 11 | (g >> 2) << 5 | b >> 3);
    }
};
struct SPack444 {
    using Pixel = uint16_t;
    static Pixel Pack(uint32_t r, uint32_t g, uint32_t b)
    {
        // Four bits a colour, the top four 0: (255, 128, 0) gives 0x0F80.
        return static_cast<Pixel>((r >> 4) << 8 | (g >> 4) << 4 | b >> 4);
    }
};

// Does no clipping: the rectangle must lie inside the planes and the destination. x and y should
// be even, since one chroma sample serves a block of 2 x 2 pixels. The pitch counts pixels, not
// bytes.
template <class Packer>
void Convert(const CVideoDecoder& decoder, void* destination, int32_t x, int32_t y, int32_t width, int32_t rows,
             int32_t pitch)
{
    const uint8_t* planeY = decoder.GetPlaneY();
    if (planeY == nullptr || destination == nullptr || width < 8)
        return;
    const SConversionTables& t = Tables();
    const int32_t lumaPitch = decoder.GetLumaWidth(), chromaPitch = decoder.GetChromaWidth();
    // Whole groups of 8 pixels only: a width of 21 converts 16 columns. An odd last row is
    // likewise left alone.
    const int32_t groups = width / 8;
    auto* out = static_cast<typename Packer::Pixel*>(destination);
    for (int32_t pair = 0; pair < rows / 2; ++pair) {
        const uint8_t* y0 = planeY + static_cast<ptrdiff_t>(y + 2 * pair) * lumaPitch + x;
        const uint8_t* y1 = y0 + lumaPitch;
        // Chroma has half the rows and columns: with y = 10, pair 3 reads luma rows 16 and 17 and
        // chroma row 8.
        const ptrdiff_t chromaAt = static_cast<ptrdiff_t>(y / 2 + pair) * chromaPitch + x / 2;
        const uint8_t* cb = decoder.GetPlaneCb() + chromaAt;
        const uint8_t* cr = decoder.GetPlaneCr() + chromaAt;
        typename Packer::Pixel* d0 = out + static_cast<ptrdiff_t>(2 * pair) * pitch;
        typename Packer::Pixel* d1 = d0 + pitch;
        for (int32_t c = 0; c < groups * 4; ++c) {
            // The table offset of 384 is added once here for all four pixels. With the luma added,
            // the index stays within 106 to 918, inside the 1024 entries, so no range check is
            // needed.
            const int32_t rc = t.red[cr[c]] + 384;
            const int32_t gc = t.greenCr[cr[c]] - t.greenCb[cb[c]] + 384;
            const int32_t bc = t.blue[cb[c]] + 384;
            for (int32_t i = 0; i < 2; ++i) {
                const int32_t a = t.luma[y0[2 * c + i]], b = t.luma[y1[2 * c + i]];
                d0[2 * c + i] = Packer::Pack(t.clamp[a + rc], t.clamp[a + gc], t.clamp[a + bc]);
                d1[2 * c + i] = Packer::Pack(t.clamp[b + rc], t.clamp[b + gc], t.clamp[b + bc]);
            }
        }
    }
}

} // namespace

void ConvertYuvToRgb32(const CVideoDecoder& decoder, void* destination, int32_t x, int32_t y, int32_t width,
                       int32_t rows, int32_t pitch)
{
    Convert<SPack32>(decoder, destination, x, y, width, rows, pitch);
}

void ConvertYuvToRgb555(const CVideoDecoder& decoder, void* destination, int32_t x, int32_t y, int32_t width,
                        int32_t rows, int32_t pitch)
{
    Convert<SPack555>(decoder, destination, x, y, width, rows, pitch);
}

void ConvertYuvToRgb565(const CVideoDecoder& decoder, void* destination, int32_t x, int32_t y, int32_t width,
                        int32_t rows, int32_t pitch)
{
    Convert<SPack565>(decoder, destination, x, y, width, rows, pitch);
}

void ConvertYuvToRgb444(const CVideoDecoder& decoder, void* destination, int32_t x, int32_t y, int32_t width,
                        int32_t rows, int32_t pitch)
{
    Convert<SPack444>(decoder, destination, x, y, width, rows, pitch);
}

void ConvertYuvToRgb32Alt(const CVideoDecoder& decoder, void* destination, int32_t x, int32_t y, int32_t width,
                          int32_t rows, int32_t pitch)
{
    Convert<SPack32Alt>(decoder, destination, x, y, width, rows, pitch);
}

// True means the format is known, not that pixels were written: Convert returns quietly without
// planes or with a width under 8.
bool ConvertYuv(int32_t format, const CVideoDecoder& decoder, void* destination, int32_t x, int32_t y, int32_t width,
                int32_t rows, int32_t pitch)
{
    switch (format) {
    case kVideoFormatRgb32:
        ConvertYuvToRgb32(decoder, destination, x, y, width, rows, pitch);
        return true;
    case kVideoFormatRgb555:
        ConvertYuvToRgb555(decoder, destination, x, y, width, rows, pitch);
        return true;
    case kVideoFormatRgb565:
        ConvertYuvToRgb565(decoder, destination, x, y, width, rows, pitch);
        return true;
    case kVideoFormatRgb444:
        ConvertYuvToRgb444(decoder, destination, x, y, width, rows, pitch);
        return true;
    case kVideoFormatRgb32Alt:
        ConvertYuvToRgb32Alt(decoder, destination, x, y, width, rows, pitch);
        return true;
    default:
        return false;
    }
}

// The destination is taken as destHeight rows of destWidth pixels without gaps. False leaves it
// untouched; after true it has been cleared, even if no picture was drawn.
bool ConvertYuvClipped(int32_t format, const CVideoDecoder& decoder, void* destination, int32_t destWidth,
                       int32_t destHeight, int32_t firstRow, int32_t x, int32_t y, int32_t width, int32_t rows)
{
    const int32_t bytes = VideoFormatBytes(format);
    if (bytes == 0 || destination == nullptr || destWidth <= 0 || destHeight <= 0)
        return false;
    auto* out = static_cast<uint8_t*>(destination);
    // Cleared first, so whatever the picture does not cover is black.
    std::fill(out, out + static_cast<size_t>(destWidth) * static_cast<size_t>(destHeight) * static_cast<size_t>(bytes),
              uint8_t(0));
    if (decoder.GetPlaneY() == nullptr || x < 0 || y < 0 || firstRow < 0)
        return true;
    // The picture size is rounded up to whole groups and row pairs, but not past the planes: a
    // width of 317 becomes 320 if the luma plane is that wide.
    const int32_t pictureWidth = std::min((decoder.GetWidth() + 7) & ~7, decoder.GetLumaWidth());
    const int32_t pictureHeight = std::min((decoder.GetHeight() + 1) & ~1, decoder.GetLumaHeight());
    // With width 640, destWidth 300, a picture 320 wide and x = 5, the smallest is 300, cut to
    // 296; the last 4 columns stay black.
    const int32_t w = std::min({width, destWidth, pictureWidth - (x & ~1)}) & ~7;
    // A firstRow at or below the bottom edge makes this 0 or negative, and nothing is drawn.
    const int32_t h = std::min({rows, destHeight - firstRow, pictureHeight - (y & ~1)}) & ~1;
    if (w > 0 && h > 0)
        ConvertYuv(format, decoder,
                   out + static_cast<size_t>(firstRow) * static_cast<size_t>(destWidth) * static_cast<size_t>(bytes),
                   x & ~1, y & ~1, w, h, destWidth);
    return true;
}

// 0 stands for an unknown format, which ConvertYuvClipped relies on to refuse it.
int32_t VideoFormatBytes(int32_t format)
{
    switch (format) {
    case kVideoFormatRgb32:
    case kVideoFormatRgb32Alt:
        return 4;
    case kVideoFormatRgb555:
    case kVideoFormatRgb565:
    case kVideoFormatRgb444:
        return 2;
    default:
        return 0;
    }
}

// Uses the tables and sums of Convert, so it gives a pixel's colour before packing: (16, 128, 128)
// is black.
SVideoRgb ConvertYuvSample(uint8_t y, uint8_t cb, uint8_t cr)
{
    const SConversionTables& t = Tables();
    const int32_t l = t.luma[y] + 384;
    return {t.clamp[l + t.red[cr]], t.clamp[l + t.greenCr[cr] - t.greenCb[cb]], t.clamp[l + t.blue[cb]]};
}
