#pragma once
// The mixing routines of the software mixer: a table of 66 routines, one for every count of
// mono voices from 0 to 32, without (entries 0 to 32) and with (entries 33 to 65) the stereo
// music source. The mixer fills SMixInputs for a segment in which the set of voices does not
// change and calls the entry for it.
//
// Three sets give three different results, all in portable code:
// - the plain set: one routine for every entry; 32-bit sums of the products of each sample with
//   its gain, the upper 16 bits of each sum are the output; no limiting;
// - the MMX set: per voice the upper 16 bits of the 32-bit product (rounded down), summed in
//   16 bits that wrap; the music source added with saturation; then each value shaped by a fixed
//   curve: 8x in (-2048, 2047], 15360 + x/2 above, -15360 + x/2 below;
// - the 3DNow! set: as the MMX set, with every product rounded ((s * g + 32768) >> 16).
// The MMX and 3DNow! entries take their voice count and the presence of the music from the entry
// and need a frame count that is a positive multiple of 4; the plain routine reads the count and
// the music address from the inputs and takes any count.

#include <cstdint>

struct SCpuInfo;

constexpr int kMaxMixVoices = 32;
constexpr int kMixRoutineCount = 2 * (kMaxMixVoices + 1);
// The entry of k mono voices, with or without the music.
constexpr int MixEntry(int monoVoices, bool music) { return monoVoices + (music ? kMaxMixVoices + 1 : 0); }

struct SMixInputs {
    uint32_t frames = 0;
    // Output frames: left then right, signed 16-bit.
    int16_t* output = nullptr;
    int32_t monoCount = 0;
    const int16_t* sources[kMaxMixVoices] = {};
    int16_t leftGains[kMaxMixVoices] = {};
    int16_t rightGains[kMaxMixVoices] = {};
    // The music's interleaved left and right values, or null.
    const int16_t* stereoSource = nullptr;
    int16_t stereoLeftGain = 0;
    int16_t stereoRightGain = 0;
};

using MixRoutine = void (*)(const SMixInputs& inputs);

enum EMixRoutineSet : int {
    eMixPlain = 0,
    eMixMMX = 1,
    eMix3DNow = 2,
};

// The set for the setting "MixerType" on a processor: 1 the plain set; 2 the MMX set when the
// processor has MMX; 0, 3 and any other value the best the processor has.
EMixRoutineSet ChooseMixRoutineSet(uint32_t mixerType, const SCpuInfo& processor);

class CMixRoutineTable {
public:
    // Every entry null until a set is selected.
    CMixRoutineTable() = default;
    // Fills all 66 entries from the set; a value that names no set changes nothing.
    void Select(int set);
    MixRoutine Get(int entry) const { return m_entries[entry]; }
    bool IsFilled() const { return m_entries[0] != nullptr; }

private:
    MixRoutine m_entries[kMixRoutineCount] = {};
};

// The shaping curve of the MMX and 3DNow! sets.
int16_t ShapeMixValue(int16_t x);
