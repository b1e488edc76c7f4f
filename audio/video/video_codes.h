#pragma once
// The variable-length codes of the video stream (the MPEG-1 video tables for I and P pictures),
// written once as text so that the decoder's lookup tables and the encoder's code books come from
// the same place. Each code is a string of '0' and '1' (spaces only group digits for reading).
//
// The coefficient codes are listed without their sign bit: a run/level code is followed by one
// bit, 1 for a negative level. End of block and escape are listed apart.

#include <cstddef>
#include <cstdint>

struct SVideoCode {
    const char* bits;
    int32_t value;
};

struct SCoefficientCode {
    const char* bits;
    uint8_t run;
    uint8_t level;
};

// A code's length and value (most significant bit first); the spaces are skipped.
struct SCodeWord {
    uint32_t bits = 0;
    int32_t length = 0;
};
SCodeWord ParseCode(const char* text);

// Macroblock address increments 1 to 33, then the stuffing and escape codes.
extern const SVideoCode kAddressIncrementCodes[33];
inline constexpr const char* kAddressStuffingCode = "0000 0001 111";
inline constexpr const char* kAddressEscapeCode = "0000 0001 000";
inline constexpr int32_t kAddressEscapeStep = 33;

// Macroblock type bits.
constexpr int32_t kMacroblockIntra = 1;
constexpr int32_t kMacroblockPattern = 2;
constexpr int32_t kMacroblockForward = 8;
constexpr int32_t kMacroblockQuantiser = 16;
// Macroblock types of I and P pictures.
extern const SVideoCode kIntraMacroblockTypes[2];
extern const SVideoCode kPredictedMacroblockTypes[7];

// Coded block patterns 1 to 63.
extern const SVideoCode kBlockPatternCodes[63];

// Motion code magnitudes 1 to 16 (0 is the single bit '1'); a sign bit follows, 1 for negative.
extern const SVideoCode kMotionCodes[16];

// DC size codes of luma and chroma blocks, sizes 0 to 8.
extern const SVideoCode kLumaDcSizeCodes[9];
extern const SVideoCode kChromaDcSizeCodes[9];

// Run/level codes of block coefficients after the first (the first coefficient of a non-intra
// block codes run 0, level 1 as "1" instead of "11").
extern const SCoefficientCode kCoefficientCodes[111];
inline constexpr const char* kEndOfBlockCode = "10";
inline constexpr const char* kCoefficientEscapeCode = "0000 01";
inline constexpr int32_t kEscapeRunBits = 6;

// Scan order: natural index (row x 8 + column) of each scan position.
extern const uint8_t kZigzagScan[64];
// The default intra quantiser matrix, row-major.
extern const uint8_t kDefaultIntraMatrix[64];

// Start codes.
constexpr uint32_t kPictureStartCode = 0x00000100;
constexpr uint32_t kFirstSliceStartCode = 0x00000101;
constexpr uint32_t kLastSliceStartCode = 0x000001AF;
constexpr uint32_t kSequenceEndCode = 0x000001B7;

// Picture coding types.
constexpr int32_t kIntraPicture = 1;
constexpr int32_t kPredictedPicture = 2;

// The size of the ".twv" file header in bytes; its fields are big-endian words.
constexpr int32_t kVideoHeaderSize = 20;
