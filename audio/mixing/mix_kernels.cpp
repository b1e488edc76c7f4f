#include "audio/mixing/mix_kernels.h"

#include "platform/cpu/cpu_info.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace {

inline int16_t Wrap16(int32_t v) { return static_cast<int16_t>(v); }

inline int16_t Saturate16(int32_t v) { return static_cast<int16_t>(std::clamp(v, -32768, 32767)); }

// The upper 16 bits of the product, rounded down (MMX) or to nearest (3DNow!).
template <bool Round>
inline int16_t HighProduct(int16_t s, int16_t g)
{
    const int32_t p = int32_t(s) * int32_t(g);
    return static_cast<int16_t>(Round ? (p + 32768) >> 16 : p >> 16);
}

// The output curve. Its additions cannot leave 16 bits (the extremes give 31743 and -31744), so it
// is written in 16-bit values throughout, which the vectoriser keeps in 16-bit lanes.
inline int16_t Shape(int16_t x)
{
    const int16_t steep = static_cast<int16_t>(x * 8);
    const int16_t flat = static_cast<int16_t>((x >> 1) + (x >= 2048 ? 15360 : -15360));
    return x > -2048 && x <= 2047 ? steep : flat;
}

// Frames of one step: eight 16-bit values fill a 128-bit register, so that a step's sums stay in
// registers while every voice adds to them.
constexpr uint32_t kStepFrames = 8;

// One step of `Count` frames (kStepFrames, or fewer at the end) of an MMX or 3DNow! routine.
template <int Voices, bool Music, bool Round, uint32_t Count>
inline void MixShapedStep(const SMixInputs& in, uint32_t at)
{
    int16_t left[Count] = {};
    int16_t right[Count] = {};
    for (int j = 0; j < Voices; ++j) {
        const int16_t* src = in.sources[j] + at;
        const int16_t gl = in.leftGains[j];
        const int16_t gr = in.rightGains[j];
        for (uint32_t k = 0; k < Count; ++k) {
            left[k] = Wrap16(left[k] + HighProduct<Round>(src[k], gl));
            right[k] = Wrap16(right[k] + HighProduct<Round>(src[k], gr));
        }
    }
    if constexpr (Music) {
        const int16_t* st = in.stereoSource + 2 * at;
        for (uint32_t k = 0; k < Count; ++k) {
            left[k] = Saturate16(left[k] + HighProduct<Round>(st[2 * k], in.stereoLeftGain));
            right[k] = Saturate16(right[k] + HighProduct<Round>(st[2 * k + 1], in.stereoRightGain));
        }
    }
    int16_t* o = in.output + 2 * at;
    for (uint32_t k = 0; k < Count; ++k) {
        o[2 * k] = Shape(left[k]);
        o[2 * k + 1] = Shape(right[k]);
    }
}

// The MMX and 3DNow! routine of one entry: steps of eight frames, then one of four when the
// count leaves four over (counts are multiples of 4); a count that is not is finished frame by
// frame.
template <int Voices, bool Music, bool Round>
void MixShaped(const SMixInputs& in)
{
    uint32_t at = 0;
    for (; at + kStepFrames <= in.frames; at += kStepFrames)
        MixShapedStep<Voices, Music, Round, kStepFrames>(in, at);
    for (; at + 4 <= in.frames; at += 4)
        MixShapedStep<Voices, Music, Round, 4>(in, at);
    for (; at < in.frames; ++at)
        MixShapedStep<Voices, Music, Round, 1>(in, at);
}

// The plain routine: 32-bit sums that wrap, the music with its first gain on both channels (the
// engine always gives it equal gains).
void MixGeneric(const SMixInputs& in)
{
    for (uint32_t i = 0; i < in.frames; ++i) {
        uint32_t l = 0, r = 0;
        if (in.stereoSource != nullptr) {
            l = uint32_t(int32_t(in.stereoSource[2 * i]) * in.stereoLeftGain);
            r = uint32_t(int32_t(in.stereoSource[2 * i + 1]) * in.stereoLeftGain);
        }
        for (int j = 0; j < in.monoCount; ++j) {
            const int32_t s = in.sources[j][i];
            l += uint32_t(s * in.leftGains[j]);
            r += uint32_t(s * in.rightGains[j]);
        }
        in.output[2 * i] = static_cast<int16_t>(static_cast<int32_t>(l) >> 16);
        in.output[2 * i + 1] = static_cast<int16_t>(static_cast<int32_t>(r) >> 16);
    }
}

template <bool Round, size_t... Entries>
void FillShaped(MixRoutine* table, std::index_sequence<Entries...>)
{
    ((table[Entries] = &MixShaped<int(Entries) % (kMaxMixVoices + 1), (int(Entries) > kMaxMixVoices), Round>), ...);
}

} // namespace

int16_t ShapeMixValue(int16_t x) { return Shape(x); }

EMixRoutineSet ChooseMixRoutineSet(uint32_t mixerType, const SCpuInfo& processor)
{
    if (mixerType == 1)
        return eMixPlain;
    if (mixerType == 2)
        return processor.hasMMX ? eMixMMX : eMixPlain;
    if (processor.has3DNow)
        return eMix3DNow;
    return processor.hasMMX ? eMixMMX : eMixPlain;
}

void CMixRoutineTable::Select(int set)
{
    switch (set) {
    case eMixPlain:
        std::fill(std::begin(m_entries), std::end(m_entries), &MixGeneric);
        break;
    case eMixMMX:
        FillShaped<false>(m_entries, std::make_index_sequence<kMixRoutineCount>());
        break;
    case eMix3DNow:
        FillShaped<true>(m_entries, std::make_index_sequence<kMixRoutineCount>());
        break;
    default:
        break;
    }
}
