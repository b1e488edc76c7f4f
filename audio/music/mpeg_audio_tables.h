#pragma once
// The tables of MPEG-1 Audio Layer II (ISO/IEC 11172-3): bitrates, sampling frequencies, the
// quantization classes, the four bit-allocation tables, the scale factors and the synthesis
// window.

#include <cstdint>

namespace mpeg {

// kbit/s by bitrate index (0 is free format, 15 is forbidden).
extern const uint16_t kLayer2Bitrates[15];
// Hz by sampling-frequency index 0 to 2 (3 is reserved).
extern const uint32_t kSamplingFrequencies[3];

struct SQuantClass {
    uint32_t steps;
    uint8_t codeBits;   // bits read for one code word (three values when grouped)
    uint8_t sampleBits; // bits of one value in the requantization
    bool grouped;
    double c;
    double d;
};
extern const SQuantClass kQuantClasses[17];

struct SAllocationRow {
    uint8_t bits;        // width of the allocation field
    uint8_t classes[15]; // the class of allocation values 1 to 15 (2^bits - 1 of them)
};

struct SAllocationTable {
    int subbands;
    SAllocationRow rows[30];
};

// The table of 27, 30, 8 or 12 subbands.
const SAllocationTable& AllocationTable(int subbandLimit);

// D[i] of the synthesis window, i from 0 to 511.
double WindowCoefficient(int index);

// 2 x 2^(-index/3) for 0 to 62; 0 for 63.
double ScaleFactor(int index);

} // namespace mpeg
