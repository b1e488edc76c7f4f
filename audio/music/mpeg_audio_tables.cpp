/*
 * Supplies the constant data for decoding Layer II audio. An allocation table gives each subband a
 * row, the row turns an allocation value into a class number, and that number indexes
 * kQuantClasses, so the order of the classes must match the numbers in the rows. Only half of the
 * synthesis window is stored; WindowCoefficient unfolds the rest when the synthesis filter fills
 * its taps.
 */
#include "audio/music/mpeg_audio_tables.h"

#include <cmath>

namespace mpeg {

const uint16_t kLayer2Bitrates[15] = {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384};
// The position is the header index, so the values must not be sorted by size.
const uint32_t kSamplingFrequencies[3] = {44100, 48000, 32000};

// Steps, bits of a code word, bits of one value, grouping, C and D. A grouped class packs three
// values into one code word.
const SQuantClass kQuantClasses[17] = {
    {3, 5, 2, true, 4.0 / 3.0, 0.5},
    {5, 7, 3, true, 8.0 / 5.0, 0.5},
    {7, 3, 3, false, 8.0 / 7.0, 0.25},
    {9, 10, 4, true, 16.0 / 9.0, 0.5},
    {15, 4, 4, false, 16.0 / 15.0, 0.125},
    {31, 5, 5, false, 32.0 / 31.0, 0.0625},
    {63, 6, 6, false, 64.0 / 63.0, 0.03125},
    {127, 7, 7, false, 128.0 / 127.0, 0.015625},
    {255, 8, 8, false, 256.0 / 255.0, 0.0078125},
    {511, 9, 9, false, 512.0 / 511.0, 0.00390625},
    {1023, 10, 10, false, 1024.0 / 1023.0, 0.001953125},
    {2047, 11, 11, false, 2048.0 / 2047.0, 0.0009765625},
    {4095, 12, 12, false, 4096.0 / 4095.0, 0.00048828125},
    {8191, 13, 13, false, 8192.0 / 8191.0, 0.000244140625},
    {16383, 14, 14, false, 16384.0 / 16383.0, 0.0001220703125},
    {32767, 15, 15, false, 32768.0 / 32767.0, 0.00006103515625},
    {65535, 16, 16, false, 65536.0 / 65535.0, 0.000030517578125},
};

namespace {

// Rows of the allocation tables: the bits of the allocation field, then the quantization class
// of each allocation value from 1 on.
constexpr SAllocationRow kRowLow4 = {4, {0, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}};
// Allocation value v selects classes[v - 1]: value 2 gives class 1 (5 steps) here, but class 2 (7
// steps) in kRowLow4.
constexpr SAllocationRow kRowMid4 = {4, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 16}};
// A 3-bit field reaches 2^3 - 1 = 7 entries, so value 7 gives class 16. The unused entries are
// zero-filled and would read as class 0.
constexpr SAllocationRow kRow3 = {3, {0, 1, 2, 3, 4, 5, 16}};
constexpr SAllocationRow kRow2 = {2, {0, 1, 16}};
constexpr SAllocationRow kRowLowRate4 = {4, {0, 1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}};
constexpr SAllocationRow kRowLowRate3 = {3, {0, 1, 3, 4, 5, 6, 7}};

// Evaluated at compile time for the constants below. Rows past the count stay zero, and a count
// above 30 would overrun the array.
constexpr SAllocationTable MakeTable(int subbands)
{
    SAllocationTable table{};
    table.subbands = subbands;
    for (int sb = 0; sb < subbands; ++sb) {
        // With 27 subbands the allocation fields take 3 x 4 + 8 x 4 + 12 x 3 + 4 x 2 = 88 bits per
        // channel; with 8 they take 2 x 4 + 6 x 3 = 26.
        if (subbands <= 12)
            table.rows[sb] = sb < 2 ? kRowLowRate4 : kRowLowRate3;
        else
            table.rows[sb] = sb < 3 ? kRowLow4 : sb < 11 ? kRowMid4 : sb < 23 ? kRow3 : kRow2;
    }
    return table;
}

// The four tables of 27, 30, 8 and 12 subbands.
constexpr SAllocationTable kTable27 = MakeTable(27);
constexpr SAllocationTable kTable30 = MakeTable(30);
constexpr SAllocationTable kTable8 = MakeTable(8);
constexpr SAllocationTable kTable12 = MakeTable(12);

// The synthesis window D[0] to D[256] in units of 2^-16 (every coefficient of the window is a
// whole multiple of it); the rest follows from D[512 - i] = -D[i], and D[512 - i] = D[i] where i
// is a multiple of 64.
const int32_t kWindowHalf[257] = {
    0,      -1,     -1,     -1,     -1,     -1,     -1,     -2,     -2,     -2,     -2,     -3,     -3,     -4,
    -4,     -5,     -5,     -6,     -7,     -7,     -8,     -9,     -10,    -11,    -13,    -14,    -16,    -17,
    -19,    -21,    -24,    -26,    -29,    -31,    -35,    -38,    -41,    -45,    -49,    -53,    -58,    -63,
    -68,    -73,    -79,    -85,    -91,    -97,    -104,   -111,   -117,   -125,   -132,   -139,   -147,   -154,
    -161,   -169,   -176,   -183,   -190,   -196,   -202,   -208,   213,    218,    222,    225,    227,    228,
    228,    227,    224,    221,    215,    208,    200,    189,    177,    163,    146,    127,    106,    83,
    57,     29,     -2,     -36,    -72,    -111,   -153,   -197,   -244,   -294,   -347,   -401,   -459,   -519,
    -581,   -645,   -711,   -779,   -848,   -919,   -991,   -1064,  -1137,  -1210,  -1283,  -1356,  -1428,  -1498,
    -1567,  -1634,  -1698,  -1759,  -1817,  -1870,  -1919,  -1962,  -2001,  -2032,  -2057,  -2075,  -2085,  -2087,
    -2080,  -2063,  2037,   2000,   1952,   1893,   1822,   1739,   1644,   1535,   1414,   1280,   1131,   970,
    794,    605,    402,    185,    -45,    -288,   -545,   -814,   -1095,  -1388,  -1692,  -2006,  -2330,  -2663,
    -3004,  -3351,  -3705,  -4063,  -4425,  -4788,  -5153,  -5517,  -5879,  -6237,  -6589,  -6935,  -7271,  -7597,
    -7910,  -8209,  -8491,  -8755,  -8998,  -9219,  -9416,  -9585,  -9727,  -9838,  -9916,  -9959,  -9966,  -9935,
    -9863,  -9750,  -9592,  -9389,  -9139,  -8840,  -8492,  -8092,  -7640,  -7134,  6574,   5959,   5288,   4561,
    3776,   2935,   2037,   1082,   70,     -998,   -2122,  -3300,  -4533,  -5818,  -7154,  -8540,  -9975,  -11455,
    -12980, -14548, -16155, -17799, -19478, -21189, -22929, -24694, -26482, -28289, -30112, -31947, -33791, -35640,
    -37489, -39336, -41176, -43006, -44821, -46617, -48390, -50137, -51853, -53534, -55178, -56778, -58333, -59838,
    -61289, -62684, -64019, -65290, -66494, -67629, -68692, -69679, -70590, -71420, -72169, -72835, -73415, -73908,
    -74313, -74630, -74856, -74992, 75038};

} // namespace

const SAllocationTable& AllocationTable(int subbandLimit)
{
    switch (subbandLimit) {
    case 27:
        return kTable27;
    case 30:
        return kTable30;
    case 8:
        return kTable8;
    // Every count other than 27, 30 and 8 ends here, so a wrong limit is not reported.
    default:
        return kTable12;
    }
}

double WindowCoefficient(int index)
{
    if (index <= 256)
        return kWindowHalf[index] / 65536.0;
    // Index 321 reads entry 191, -7134, and flips it to 7134; index 320 reads entry 192, 6574, and
    // keeps its sign because 192 is a multiple of 64.
    const int mirror = 512 - index;
    const int32_t value = mirror % 64 == 0 ? kWindowHalf[mirror] : -kWindowHalf[mirror];
    return value / 65536.0;
}

// Three index steps halve the factor: index 0 gives 2.0, 3 gives 1.0 and 6 gives 0.5. Dividing by
// 3.0 rather than 3 keeps the steps in between distinct.
double ScaleFactor(int index) { return index >= 63 ? 0.0 : 2.0 * std::pow(2.0, -index / 3.0); }

} // namespace mpeg
