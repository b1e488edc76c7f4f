#include "twv_encoder.h"

#include "audio/video/inverse_dct.h"
#include "audio/video/video_codes.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <utility>

namespace {

constexpr double kPi = 3.14159265358979323846;

// The code books, from the decoder's code tables.
struct SCodeBooks {
    std::map<std::pair<int32_t, int32_t>, const char*> coefficients; // (run, level) -> code
    std::map<int32_t, const char*> blockPatterns;
    std::map<int32_t, const char*> addressIncrements;

    // Turns the tables round, from value to code. The maps keep pointers to the tables' strings,
    // and coefficient levels are magnitudes, since the sign is written as a separate bit.
    SCodeBooks()
    {
        for (const SCoefficientCode& c : kCoefficientCodes)
            coefficients[{c.run, c.level}] = c.bits;
        for (const SVideoCode& c : kBlockPatternCodes)
            blockPatterns[c.value] = c.bits;
        for (const SVideoCode& c : kAddressIncrementCodes)
            addressIncrements[c.value] = c.bits;
    }
};

const SCodeBooks& Books()
{
    // Built on first use and shared by every encoder afterwards.
    static const SCodeBooks books;
    return books;
}

// Repeats the decoder's arithmetic for an intra coefficient other than the first; natural is its
// index in row order, not in zigzag order.
int32_t DequantiseIntra(int32_t level, int32_t natural, int32_t quantiser)
{
    const int32_t magnitude = std::abs(level);
    const int32_t m = magnitude * kDefaultIntraMatrix[natural] * quantiser;
    int32_t v = m >> 3;
    // Even results are moved one towards zero to make them odd: m = 130 gives 16, then 15. Below 8
    // the result is 0 and has to stay 0 instead of becoming -1.
    if (m > 7 && (v & 1) == 0)
        v -= 1;
    return std::clamp(level < 0 ? -v : v, -2048, 2047);
}

int32_t DequantiseNonIntra(int32_t level, int32_t quantiser)
{
    // Zero needs its own case, because the formula below would turn it into about one quantiser.
    if (level == 0)
        return 0;
    // Level 3 at quantiser 6 gives 7 * 6 = 42, made odd as 41. The sign is applied afterwards, so
    // both signs round alike.
    int32_t v = (2 * std::abs(level) + 1) * quantiser;
    if ((v & 1) == 0)
        v -= 1;
    return std::clamp(level < 0 ? -v : v, -2048, 2047);
}

// The number of bits in the magnitude: 0 gives 0, 1 gives 1, 5 gives 3 and 255 gives 8.
int32_t SizeOf(int32_t value)
{
    int32_t size = 0;
    for (int32_t m = std::abs(value); m != 0; m >>= 1)
        ++size;
    return size;
}

// Plane access of a picture by component (0 Y, 1 Cb, 2 Cr).
std::vector<uint8_t>& Plane(SYuvPicture& p, int32_t c) { return c == 0 ? p.y : c == 1 ? p.cb : p.cr; }
const std::vector<uint8_t>& Plane(const SYuvPicture& p, int32_t c) { return c == 0 ? p.y : c == 1 ? p.cb : p.cr; }

// Block b of a macroblock: its component, and its top-left sample in that component's plane.
void BlockPlace(int32_t b, int32_t mx, int32_t my, int32_t* component, int32_t* x, int32_t* y)
{
    // Blocks 0 to 3 are the luma quarters, with the low bit of b choosing the column and the next
    // bit the row; 4 is Cb and 5 is Cr. Block 3 of macroblock (2, 1) starts at sample (40, 24).
    if (b < 4) {
        *component = 0;
        *x = mx * 16 + (b & 1) * 8;
        *y = my * 16 + (b >> 1) * 8;
    } else {
        *component = b - 3;
        *x = mx * 8;
        *y = my * 8;
    }
}

// The decoder's prediction of a size x size block from a reference plane, vector in half samples
// of that plane.
void PredictBlock(const std::vector<uint8_t>& plane, int32_t pitch, int32_t x, int32_t y, int32_t vx, int32_t vy,
                  int32_t size, int32_t* out)
{
    // The shift rounds down and the low bit adds the half: -3 becomes -2 whole samples plus a
    // half, which is -1.5. A division would give -1 and point to the wrong side.
    const int32_t sx = x + (vx >> 1), sy = y + (vy >> 1);
    const bool hx = (vx & 1) != 0, hy = (vy & 1) != 0;
    for (int32_t j = 0; j < size; ++j)
        for (int32_t i = 0; i < size; ++i) {
            // A half-sample vector also reads one more column or row than the block has. There is
            // no bounds check here, so the caller has to test the vector first.
            const uint8_t* s = &plane[static_cast<size_t>((sy + j) * pitch + sx + i)];
            int32_t v = s[0];
            if (hx && hy)
                v = (s[0] + s[1] + s[pitch] + s[pitch + 1] + 2) >> 2;
            else if (hx)
                v = (s[0] + s[1] + 1) >> 1;
            else if (hy)
                v = (s[0] + s[pitch] + 1) >> 1;
            out[j * size + i] = v;
        }
}

} // namespace

// The size is rounded up to whole macroblocks, 250 becoming 256, and the planes start out black.
// Their sizes use the rounded members, so width and height have to be declared before the planes
// in the class.
SYuvPicture::SYuvPicture(int32_t pictureWidth, int32_t pictureHeight)
    : width((pictureWidth + 15) / 16 * 16), height((pictureHeight + 15) / 16 * 16),
      y(static_cast<size_t>(width * height), 16), cb(static_cast<size_t>(width * height / 4), 128),
      cr(static_cast<size_t>(width * height / 4), 128)
{
}

void SYuvPicture::SetRgb(int32_t px, int32_t py, uint8_t r, uint8_t g, uint8_t b)
{
    // Samples outside the padded picture are dropped.
    if (px < 0 || py < 0 || px >= width || py >= height)
        return;
    // Maps full-range RGB to video range: black gives 16 and white gives 235.
    const double luma = 16.0 + (65.738 * r + 129.057 * g + 25.064 * b) / 256.0;
    y[static_cast<size_t>(py * width + px)] = static_cast<uint8_t>(std::clamp(std::lround(luma), 16L, 235L));
    // Chroma of the top-left sample of each 2 x 2 group.
    if ((px & 1) == 0 && (py & 1) == 0) {
        // One sample stands for its whole group without averaging, so setting a sample with an odd
        // coordinate changes luma only.
        const double u = 128.0 + (-37.945 * r - 74.494 * g + 112.439 * b) / 256.0;
        const double v = 128.0 + (112.439 * r - 94.154 * g - 18.285 * b) / 256.0;
        const size_t at = static_cast<size_t>((py / 2) * (width / 2) + px / 2);
        cb[at] = static_cast<uint8_t>(std::clamp(std::lround(u), 16L, 240L));
        cr[at] = static_cast<uint8_t>(std::clamp(std::lround(v), 16L, 240L));
    }
}

// ---- Bit writer ----

void CBitWriter::Put(uint32_t bits, int32_t count)
{
    // Writes the low count bits, highest first, and ignores bits above them; a count of 0 writes
    // nothing. Put(5, 3) writes 1, 0, 1.
    for (int32_t i = count - 1; i >= 0; --i) {
        m_pending = (m_pending << 1) | ((bits >> i) & 1);
        if (++m_pendingBits == 8) {
            m_bytes.push_back(static_cast<uint8_t>(m_pending));
            m_pending = 0;
            m_pendingBits = 0;
        }
    }
}

void CBitWriter::PutCode(const char* text)
{
    const SCodeWord code = ParseCode(text);
    Put(code.bits, code.length);
}

void CBitWriter::AlignWithZeros()
{
    // Nothing is added when already on a byte boundary; with 3 bits pending, 5 zeros follow.
    if (m_pendingBits > 0)
        Put(0, 8 - m_pendingBits);
}

void CBitWriter::StartCode(uint32_t code)
{
    // A decoder looks for start codes on byte boundaries, so the previous data is padded first.
    AlignWithZeros();
    Put(code, 32);
}

std::vector<uint8_t>& CBitWriter::Bytes()
{
    // Pads the last partial byte, which would otherwise be missing from the result. Meant for the
    // end of the stream, as the padding becomes part of it.
    AlignWithZeros();
    return m_bytes;
}

// ---- Transform ----

void ForwardDct8x8(const int32_t* samples, int32_t* coefficients)
{
    // Cosine table, computed once. The scaling makes the transform orthonormal, so a flat block of
    // 100 gives a first coefficient of 800, eight times its mean; the DC quantiser relies on this.
    static const auto basis = [] {
        std::vector<double> b(64);
        for (int32_t u = 0; u < 8; ++u)
            for (int32_t x = 0; x < 8; ++x)
                b[static_cast<size_t>(u * 8 + x)] =
                    (u == 0 ? std::sqrt(0.5) : 1.0) * std::cos((2 * x + 1) * u * kPi / 16.0) / 2.0;
        return b;
    }();
    // The transform is done along rows and then along columns, which takes 16 products per
    // coefficient instead of 64. Intermediate values stay in double and are rounded once, at the
    // end.
    double rows[64];
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t u = 0; u < 8; ++u) {
            double s = 0;
            for (int32_t x = 0; x < 8; ++x)
                s += samples[y * 8 + x] * basis[static_cast<size_t>(u * 8 + x)];
            rows[y * 8 + u] = s;
        }
    for (int32_t v = 0; v < 8; ++v)
        for (int32_t u = 0; u < 8; ++u) {
            double s = 0;
            for (int32_t y = 0; y < 8; ++y)
                s += rows[y * 8 + u] * basis[static_cast<size_t>(v * 8 + y)];
            coefficients[v * 8 + u] = static_cast<int32_t>(std::lround(s));
        }
}

// ---- Encoder ----

CTwvEncoder::CTwvEncoder(int32_t width, int32_t height, uint32_t rate, const STwvOptions& options)
    : m_width(width), m_height(height), m_rate(rate), m_options(options), m_columns((width + 15) / 16),
      m_rows((height + 15) / 16), m_reference(width, height)
{
    // The quantiser is written in 5 bits and also divides the coefficients, so 0 must not get
    // through.
    m_options.quantiser = std::clamp(m_options.quantiser, 1, 31);
    m_options.searchRange = std::clamp(m_options.searchRange, 0, 60);
    // The smallest f code whose range holds every vector the search can find (in half samples).
    const int32_t reach = 2 * m_options.searchRange + 1;
    // Code c covers vectors from -16 * f to 16 * f - 1 with f = 1 << (c - 1). The largest reach, 2
    // * 60 + 1 = 121, needs code 4: 16 * 4 = 64 is too small, 16 * 8 = 128 is enough.
    while (m_forwardCode < 7 && 16 * (1 << (m_forwardCode - 1)) <= reach)
        ++m_forwardCode;
    // Only the plain stream gets a sequence header and a group header here. The other form carries
    // its size and rate in the words that Finish puts in front.
    if (m_options.standard) {
        static const std::pair<int32_t, int32_t> kRates[] = {{24, 2}, {25, 3}, {30, 5}, {50, 6}, {60, 8}};
        // The rate is 16.16 fixed point, hence the shift in the comparison. A rate outside the
        // table is written as code 3, 25 pictures a second.
        int32_t rateCode = 3;
        for (const auto& [fps, code] : kRates)
            if (static_cast<uint32_t>(fps) << 16 == rate)
                rateCode = code;
        m_out.StartCode(0x000001B3);
        m_out.Put(static_cast<uint32_t>(width), 12);
        m_out.Put(static_cast<uint32_t>(height), 12);
        m_out.Put(1, 4); // square samples
        m_out.Put(static_cast<uint32_t>(rateCode), 4);
        m_out.Put(0x3FFFF, 18); // variable bit rate
        // Marker bit, always 1, which helps keep start code patterns out of the header.
        m_out.Put(1, 1);
        m_out.Put(32, 10); // buffer size
        m_out.Put(0, 3);   // not constrained, default matrices
        m_out.StartCode(0x000001B8);
        m_out.Put(1 << 12, 25); // time code 0 (with its marker bit)
        m_out.Put(1, 1);        // closed
        m_out.Put(0, 1);
    }
}

void CTwvEncoder::WritePictureHeader(int32_t type)
{
    m_out.StartCode(kPictureStartCode);
    if (m_options.standard) {
        // The picture number is kept to 10 bits, so picture 1025 is written as 1.
        m_out.Put(static_cast<uint32_t>(m_pictures & 1023), 10);
        m_out.Put(static_cast<uint32_t>(type), 3);
        // All ones is the value for a variable bit rate stream.
        m_out.Put(0xFFFF, 16);
    } else {
        m_out.Put(static_cast<uint32_t>(type), 3);
    }
    if (type == kPredictedPicture) {
        // A 0 here says that vectors are in half samples. The f code after it has 3 bits, which is
        // why the constructor stops at 7.
        m_out.Put(0, 1);
        m_out.Put(static_cast<uint32_t>(m_forwardCode), 3);
    }
    if (m_options.standard)
        m_out.Put(0, 1);
}

void CTwvEncoder::WriteSliceHeader(int32_t row)
{
    // Each macroblock row is a slice, and its start code gives the row. Rows past the last slice
    // code would share that code.
    m_out.StartCode(std::min(kFirstSliceStartCode + static_cast<uint32_t>(row), kLastSliceStartCode));
    // The quantiser is set once per slice; macroblocks never change it.
    m_out.Put(static_cast<uint32_t>(m_options.quantiser), 5);
    if (m_options.standard)
        m_out.Put(0, 1);
}

// Writes the DC difference, then the other levels as pairs of a zero run and a level. Levels are
// in row order and are read here in zigzag order.
void CTwvEncoder::WriteIntraBlock(const int16_t* levels, int32_t dcDifference, bool luma)
{
    const int32_t size = SizeOf(dcDifference);
    const SVideoCode* sizes = luma ? kLumaDcSizeCodes : kChromaDcSizeCodes;
    m_out.PutCode(sizes[size].bits);
    // A negative difference is sent with 2^size - 1 added, so its top bit is 0 where a positive
    // one has 1. Size 3: 5 is sent as 101, -5 as -5 + 7 = 2, or 010.
    if (size > 0)
        m_out.Put(static_cast<uint32_t>(dcDifference > 0 ? dcDifference : dcDifference + (1 << size) - 1), size);
    // Counts the zeros since the last level written. The scan starts at 1 because the DC value has
    // already gone out.
    int32_t run = 0;
    for (int32_t position = 1; position < 64; ++position) {
        const int32_t level = levels[kZigzagScan[position]];
        if (level == 0) {
            ++run;
            continue;
        }
        auto code = Books().coefficients.find({run, std::abs(level)});
        if (code != Books().coefficients.end()) {
            m_out.PutCode(code->second);
            m_out.Put(level < 0 ? 1 : 0, 1);
        } else {
            // Pairs without a code of their own are sent with a fixed-length run and level.
            m_out.PutCode(kCoefficientEscapeCode);
            m_out.Put(static_cast<uint32_t>(run), kEscapeRunBits);
            // Larger levels take a second byte, and the first one gives the sign: 200 is sent as
            // 0, 200 and -200 as 128, 56. This form reaches 255 at most, so the callers limit
            // levels to that.
            if (level >= -127 && level <= 127) {
                m_out.Put(static_cast<uint32_t>(level) & 0xFF, 8);
            } else if (level > 0) {
                m_out.Put(0, 8);
                m_out.Put(static_cast<uint32_t>(level), 8);
            } else {
                m_out.Put(128, 8);
                m_out.Put(static_cast<uint32_t>(level + 256), 8);
            }
        }
        run = 0;
    }
    // Zeros after the last level are not written; the end code implies them.
    m_out.PutCode(kEndOfBlockCode);
}

// Like WriteIntraBlock, but the first coefficient is coded as an ordinary level. At least one
// level has to be nonzero, because an end code cannot come first; the caller ensures this through
// the block pattern.
void CTwvEncoder::WriteNonIntraBlock(const int16_t* levels)
{
    int32_t run = 0;
    bool first = true;
    for (int32_t position = 0; position < 64; ++position) {
        const int32_t level = levels[kZigzagScan[position]];
        if (level == 0) {
            ++run;
            continue;
        }
        auto code = Books().coefficients.find({run, std::abs(level)});
        // A level of 1 in front of everything else has a shorter code, a single 1 and the sign.
        // Later on that would clash with the end-of-block code, so the book's code is used there.
        if (first && run == 0 && std::abs(level) == 1) {
            m_out.Put(1, 1);
            m_out.Put(level < 0 ? 1 : 0, 1);
        } else if (code != Books().coefficients.end()) {
            m_out.PutCode(code->second);
            m_out.Put(level < 0 ? 1 : 0, 1);
        } else {
            m_out.PutCode(kCoefficientEscapeCode);
            m_out.Put(static_cast<uint32_t>(run), kEscapeRunBits);
            if (level >= -127 && level <= 127) {
                m_out.Put(static_cast<uint32_t>(level) & 0xFF, 8);
            } else if (level > 0) {
                m_out.Put(0, 8);
                m_out.Put(static_cast<uint32_t>(level), 8);
            } else {
                m_out.Put(128, 8);
                m_out.Put(static_cast<uint32_t>(level + 256), 8);
            }
        }
        run = 0;
        first = false;
    }
    m_out.PutCode(kEndOfBlockCode);
}

void CTwvEncoder::WriteIncrement(int32_t increment)
{
    // The table has codes for increments up to the escape step, and each escape adds one step.
    // With the standard's step of 33, an increment of 70 is two escapes and then 4. The increment
    // has to be at least 1, as it indexes the table from 1.
    for (; increment > kAddressEscapeStep; increment -= kAddressEscapeStep)
        m_out.PutCode(kAddressEscapeCode);
    m_out.PutCode(kAddressIncrementCodes[increment - 1].bits);
}

void CTwvEncoder::WriteMotion(int32_t delta)
{
    // Differences are wrapped into the range of the f code, and the decoder wraps the sum back.
    // With f = 1, going from -10 to 10 is a difference of 20, sent as -12; the decoder gets -22
    // and adds 32 to reach 10.
    const int32_t f = 1 << (m_forwardCode - 1);
    if (delta >= 16 * f)
        delta -= 32 * f;
    else if (delta < -16 * f)
        delta += 32 * f;
    if (delta == 0) {
        m_out.Put(1, 1);
        return;
    }
    // The magnitude is split into a coded part and a remainder of m_forwardCode - 1 bits. With f =
    // 4, a difference of -10 gives code 9 / 4 + 1 = 3 and remainder 1; the decoder computes 2 * 4
    // + 1 + 1 = 10.
    const int32_t magnitude = std::abs(delta);
    const int32_t code = (magnitude - 1) / f + 1;
    m_out.PutCode(kMotionCodes[code - 1].bits);
    m_out.Put(delta < 0 ? 1 : 0, 1);
    if (f > 1)
        m_out.Put(static_cast<uint32_t>((magnitude - 1) % f), m_forwardCode - 1);
}

// Codes six blocks without prediction from another picture and stores their decoded form in
// m_reference. The caller writes the address increment first. dc holds the last DC value of each
// component, is updated here, and has to be reset by the caller at each slice and after
// macroblocks that are not intra.
void CTwvEncoder::EncodeIntraMacroblock(const SYuvPicture& picture, int32_t mx, int32_t my, int32_t dc[3],
                                        bool predicted)
{
    // The two picture types have separate code tables for macroblock types.
    m_out.PutCode(predicted ? kPredictedMacroblockTypes[3].bits : kIntraMacroblockTypes[0].bits);
    const int32_t q = m_options.quantiser;
    for (int32_t b = 0; b < 6; ++b) {
        int32_t component, x, y;
        BlockPlace(b, mx, my, &component, &x, &y);
        const int32_t pitch = component == 0 ? picture.width : picture.width / 2;
        int32_t samples[64], coefficients[64];
        // Samples are centred on 0, so a DC predictor of 0 means mid-grey. The 128 is added again
        // on reconstruction.
        for (int32_t j = 0; j < 8; ++j)
            for (int32_t i = 0; i < 8; ++i)
                samples[j * 8 + i] = Plane(picture, component)[static_cast<size_t>((y + j) * pitch + x + i)] - 128;
        ForwardDct8x8(samples, coefficients);
        int16_t levels[64] = {};
        int16_t recon[64] = {};
        // The DC step is 8 whatever the quantiser, so the value is the mean of the centred block:
        // 800 becomes 100.
        const int32_t dcValue = std::clamp(static_cast<int32_t>(std::lround(coefficients[0] / 8.0)), -128, 127);
        const int32_t difference = dcValue - dc[component];
        dc[component] = dcValue;
        recon[0] = static_cast<int16_t>(dcValue * 8);
        for (int32_t n = 1; n < 64; ++n) {
            // Rounds to the nearest step, unlike the residual blocks of P pictures, which
            // truncate.
            const double step = kDefaultIntraMatrix[n] * q / 8.0;
            const int32_t level = std::clamp(static_cast<int32_t>(std::lround(coefficients[n] / step)), -255, 255);
            levels[n] = static_cast<int16_t>(level);
            recon[n] = static_cast<int16_t>(DequantiseIntra(level, n, q));
        }
        WriteIntraBlock(levels, difference, b < 4);
        int16_t out[64];
        // Uses the decoder's own inverse transform, so that rounding differences do not build up
        // over successive P pictures.
        InverseDct8x8(recon, out);
        std::vector<uint8_t>& plane = Plane(m_reference, component);
        for (int32_t j = 0; j < 8; ++j)
            for (int32_t i = 0; i < 8; ++i)
                plane[static_cast<size_t>((y + j) * pitch + x + i)] =
                    static_cast<uint8_t>(std::clamp(out[j * 8 + i] + 128, 0, 255));
    }
}

void CTwvEncoder::EncodeIntraPicture(const SYuvPicture& picture)
{
    WritePictureHeader(kIntraPicture);
    for (int32_t my = 0; my < m_rows; ++my) {
        WriteSliceHeader(my);
        // DC prediction starts afresh in each slice.
        int32_t dc[3] = {};
        for (int32_t mx = 0; mx < m_columns; ++mx) {
            m_out.PutCode(kAddressIncrementCodes[0].bits);
            EncodeIntraMacroblock(picture, mx, my, dc, false);
        }
    }
}

void CTwvEncoder::EncodePredictedPicture(const SYuvPicture& picture)
{
    WritePictureHeader(kPredictedPicture);
    // Predictions read this copy, since m_reference is overwritten macroblock by macroblock while
    // later ones still search the old picture.
    const SYuvPicture reference = m_reference;
    const int32_t lumaPitch = picture.width, chromaPitch = picture.width / 2;
    const int32_t q = m_options.quantiser;
    // Whether a vector (half samples) keeps the decoder's prediction inside the reference.
    auto fits = [&](int32_t x, int32_t y, int32_t vx, int32_t vy) {
        const int32_t sx = x + (vx >> 1), sy = y + (vy >> 1);
        // A half-sample vector needs 17 samples instead of 16. In a picture 320 wide, the
        // macroblock at 304 cannot use vx = 1, as 304 + 17 exceeds 320.
        if (sx < 0 || sy < 0 || sx + 16 + (vx & 1) > picture.width || sy + 16 + (vy & 1) > picture.height)
            return false;
        // The chroma vector is halved towards zero and may need an extra sample of its own, so it
        // is tested separately. vx = -3 gives -1, half a chroma sample to the left.
        const int32_t cx = vx / 2, cy = vy / 2;
        const int32_t csx = x / 2 + (cx >> 1), csy = y / 2 + (cy >> 1);
        return csx >= 0 && csy >= 0 && csx + 8 + (cx & 1) <= chromaPitch && csy + 8 + (cy & 1) <= picture.height / 2;
    };
    auto cost = [&](int32_t x, int32_t y, int32_t vx, int32_t vy) {
        int32_t predicted[256];
        PredictBlock(reference.y, lumaPitch, x, y, vx, vy, 16, predicted);
        // The cost is the sum of absolute luma differences; chroma plays no part in the choice of
        // vector.
        int32_t sad = 0;
        for (int32_t j = 0; j < 16; ++j)
            for (int32_t i = 0; i < 16; ++i)
                sad += std::abs(picture.y[static_cast<size_t>((y + j) * lumaPitch + x + i)] - predicted[j * 16 + i]);
        return sad;
    };
    for (int32_t my = 0; my < m_rows; ++my) {
        WriteSliceHeader(my);
        int32_t dc[3] = {};
        int32_t predictorX = 0, predictorY = 0;
        // One before the first address of the row, so that the first increment is 1.
        int32_t lastCoded = my * m_columns - 1;
        for (int32_t mx = 0; mx < m_columns; ++mx) {
            const int32_t x = mx * 16, y = my * 16, address = my * m_columns + mx;
            // Motion: whole samples, then half samples around the best.
            int32_t bestX = 0, bestY = 0, best = cost(x, y, 0, 0);
            // The zero vector is the starting best, and only a strictly lower cost replaces it.
            // Ties thus keep the macroblock unmoved, which can make it skippable.
            const int32_t range = m_options.searchRange;
            for (int32_t dy = -range; dy <= range; ++dy)
                for (int32_t dx = -range; dx <= range; ++dx) {
                    if (!fits(x, y, 2 * dx, 2 * dy))
                        continue;
                    const int32_t c = cost(x, y, 2 * dx, 2 * dy);
                    if (c < best) {
                        best = c;
                        bestX = 2 * dx;
                        bestY = 2 * dy;
                    }
                }
            // The centre is fixed before the loop because bestX and bestY change inside it. This
            // keeps the final vector within 2 * range + 1, the reach that the f code was chosen
            // for.
            const int32_t wholeX = bestX, wholeY = bestY;
            for (int32_t hy = -1; hy <= 1; ++hy)
                for (int32_t hx = -1; hx <= 1; ++hx) {
                    if (!fits(x, y, wholeX + hx, wholeY + hy))
                        continue;
                    const int32_t c = cost(x, y, wholeX + hx, wholeY + hy);
                    if (c < best) {
                        best = c;
                        bestX = wholeX + hx;
                        bestY = wholeY + hy;
                    }
                }
            // Intra where the picture is flatter than its best prediction.
            int32_t sum = 0;
            for (int32_t j = 0; j < 16; ++j)
                for (int32_t i = 0; i < 16; ++i)
                    sum += picture.y[static_cast<size_t>((y + j) * lumaPitch + x + i)];
            // Activity is the sum of absolute deviations from the macroblock's mean, a rough cost
            // of coding it alone.
            int32_t activity = 0;
            for (int32_t j = 0; j < 16; ++j)
                for (int32_t i = 0; i < 16; ++i)
                    activity += std::abs(picture.y[static_cast<size_t>((y + j) * lumaPitch + x + i)] - sum / 256);
            const bool last = mx == m_columns - 1;
            // Intra needs an average error above 8 per sample and an activity more than 512 below
            // the prediction cost. With best 3000, an activity of 2400 chooses intra and 2600 does
            // not.
            if (best > 256 * 8 && activity + 512 < best) {
                WriteIncrement(address - lastCoded);
                lastCoded = address;
                EncodeIntraMacroblock(picture, mx, my, dc, true);
                // An intra macroblock resets the vector predictor. The DC predictors carry on to a
                // following intra macroblock.
                predictorX = predictorY = 0;
                continue;
            }
            // The residual of each block against the prediction.
            int16_t levels[6][64] = {};
            int16_t recon[6][64] = {};
            int32_t pattern = 0;
            int32_t predictions[6][64];
            for (int32_t b = 0; b < 6; ++b) {
                int32_t component, bx, by;
                BlockPlace(b, mx, my, &component, &bx, &by);
                const int32_t pitch = component == 0 ? lumaPitch : chromaPitch;
                // Halves the vector exactly as fits does; any other rounding could read outside
                // the chroma planes.
                const int32_t vx = component == 0 ? bestX : bestX / 2, vy = component == 0 ? bestY : bestY / 2;
                PredictBlock(Plane(reference, component), pitch, bx, by, vx, vy, 8, predictions[b]);
                int32_t residual[64], coefficients[64];
                for (int32_t j = 0; j < 8; ++j)
                    for (int32_t i = 0; i < 8; ++i)
                        residual[j * 8 + i] =
                            Plane(picture, component)[static_cast<size_t>((by + j) * pitch + bx + i)] -
                            predictions[b][j * 8 + i];
                ForwardDct8x8(residual, coefficients);
                for (int32_t n = 0; n < 64; ++n) {
                    // Truncation drops small residuals: at quantiser 6 anything below 12 becomes
                    // 0, while 41 becomes level 3, which dequantises to 41 again. The limit of 255
                    // is what the escape form can hold.
                    const int32_t magnitude = std::min(std::abs(coefficients[n]) / (2 * q), 255);
                    const int32_t level = coefficients[n] < 0 ? -magnitude : magnitude;
                    levels[b][n] = static_cast<int16_t>(level);
                    recon[b][n] = static_cast<int16_t>(DequantiseNonIntra(level, q));
                    // Block 0 sets bit 32 and block 5 sets bit 1, so residuals in the first luma
                    // block and in Cr alone give 33.
                    if (level != 0)
                        pattern |= 32 >> b;
                }
            }
            const bool moved = bestX != 0 || bestY != 0;
            const bool first = address == my * m_columns;
            // The first and last macroblocks of a slice are always coded, since a slice may
            // neither begin nor end with a skipped one.
            if (!moved && pattern == 0 && !first && !last) {
                // Skipped: the decoder copies the reference and resets its predictors.
                dc[0] = dc[1] = dc[2] = 0;
                predictorX = predictorY = 0;
            } else {
                // The increment also counts the skipped macroblocks: after two skips it is 3.
                WriteIncrement(address - lastCoded);
                lastCoded = address;
                // An unmoved macroblock without residual gets here only at an end of the slice. It
                // is written as motion only with a zero vector, because it has no blocks to send.
                if (moved || pattern == 0) {
                    m_out.PutCode(pattern != 0 ? kPredictedMacroblockTypes[0].bits : kPredictedMacroblockTypes[2].bits);
                    // Vectors are sent as differences from the previous macroblock's, x first, and
                    // then become the new predictor.
                    WriteMotion(bestX - predictorX);
                    WriteMotion(bestY - predictorY);
                    predictorX = bestX;
                    predictorY = bestY;
                } else {
                    // This type carries no vector: the decoder takes it as zero and resets its
                    // predictor, so the same is done here.
                    m_out.PutCode(kPredictedMacroblockTypes[1].bits);
                    predictorX = predictorY = 0;
                }
                if (pattern != 0) {
                    // Which blocks follow is sent before the blocks, and only those are written.
                    m_out.PutCode(Books().blockPatterns.at(pattern));
                    for (int32_t b = 0; b < 6; ++b)
                        if ((pattern & (32 >> b)) != 0)
                            WriteNonIntraBlock(levels[b]);
                }
                // After a macroblock that is not intra, DC prediction starts again from mid-grey.
                dc[0] = dc[1] = dc[2] = 0;
            }
            // Rebuilds the macroblock as the decoder will, skipped ones included: with a zero
            // vector and no residual the prediction is stored unchanged.
            for (int32_t b = 0; b < 6; ++b) {
                int32_t component, bx, by;
                BlockPlace(b, mx, my, &component, &bx, &by);
                const int32_t pitch = component == 0 ? lumaPitch : chromaPitch;
                // Stays zero for blocks without coded levels, so these equal their prediction.
                int16_t out[64] = {};
                if ((pattern & (32 >> b)) != 0)
                    InverseDct8x8(recon[b], out);
                std::vector<uint8_t>& plane = Plane(m_reference, component);
                for (int32_t j = 0; j < 8; ++j)
                    for (int32_t i = 0; i < 8; ++i)
                        plane[static_cast<size_t>((by + j) * pitch + bx + i)] =
                            static_cast<uint8_t>(std::clamp(predictions[b][j * 8 + i] + out[j * 8 + i], 0, 255));
            }
        }
    }
}

void CTwvEncoder::AddPicture(const SYuvPicture& picture, bool intra)
{
    // The first picture is intra whatever the caller asks, because the reference holds nothing but
    // its initial fill until then.
    if (intra || m_pictures == 0)
        EncodeIntraPicture(picture);
    else
        EncodePredictedPicture(picture);
    ++m_pictures;
}

// Ends the stream and returns the complete file. To be called once, after the last picture, as it
// writes the end code into the stream itself.
std::vector<uint8_t> CTwvEncoder::Finish()
{
    m_out.StartCode(kSequenceEndCode);
    std::vector<uint8_t> file;
    if (!m_options.standard) {
        // Five 32-bit words, highest byte first: two from the options, then the size as given,
        // before rounding to macroblocks, and the rate. A width of 320 is stored as 00 00 01 40.
        const uint32_t header[5] = {m_options.headerWords[0], m_options.headerWords[1], static_cast<uint32_t>(m_width),
                                    static_cast<uint32_t>(m_height), m_rate};
        for (uint32_t word : header)
            for (int32_t shift = 24; shift >= 0; shift -= 8)
                file.push_back(static_cast<uint8_t>(word >> shift));
    }
    const std::vector<uint8_t>& stream = m_out.Bytes();
    file.insert(file.end(), stream.begin(), stream.end());
    return file;
}
