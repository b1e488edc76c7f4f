#include "audio/mixing/mix_kernels.h"

#include "platform/cpu/cpu_info.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace {

// Frames mixed at once: the sums of a block stay in registers or the first cache level while
// every voice adds to them, so the loops over frames are straight and vectorise.
constexpr uint32_t kBlockFrames = 64;

inline int16_t Wrap16(int32_t v) { return static_cast<int16_t>(v); }

inline int16_t Saturate16(int32_t v) { return static_cast<int16_t>(std::clamp(v, -32768, 32767)); }

// The upper 16 bits of the product, rounded down (MMX) or to nearest (3DNow!).
template <bool Round>
inline int16_t HighProduct(int16_t s, int16_t g)
{
    const int32_t p = int32_t(s) * int32_t(g);
    return static_cast<int16_t>(Round ? (p + 32768) >> 16 : p >> 16);
}

inline int16_t Shape(int16_t x)
{
    const int32_t half = x >> 1;
    if (x > -2048 && x <= 2047)
        return static_cast<int16_t>(x * 8);
    return Saturate16(x >= 2048 ? 15360 + half : -15360 + half);
}

// The MMX and 3DNow! routine of one entry.
template <int Voices, bool Music, bool Round>
void MixShaped(const SMixInputs& in)
{
    int16_t* out = in.output;
    for (uint32_t base = 0; base < in.frames; base += kBlockFrames) {
        const uint32_t n = std::min(kBlockFrames, in.frames - base);
        int16_t left[kBlockFrames] = {};
        int16_t right[kBlockFrames] = {};
        for (int j = 0; j < Voices; ++j) {
            const int16_t* src = in.sources[j] + base;
            const int16_t gl = in.leftGains[j];
            const int16_t gr = in.rightGains[j];
            for (uint32_t i = 0; i < n; ++i) {
                left[i] = Wrap16(left[i] + HighProduct<Round>(src[i], gl));
                right[i] = Wrap16(right[i] + HighProduct<Round>(src[i], gr));
            }
        }
        if constexpr (Music) {
            const int16_t* st = in.stereoSource + 2 * base;
            const int16_t gl = in.stereoLeftGain;
            const int16_t gr = in.stereoRightGain;
            for (uint32_t i = 0; i < n; ++i) {
                left[i] = Saturate16(left[i] + HighProduct<Round>(st[2 * i], gl));
                right[i] = Saturate16(right[i] + HighProduct<Round>(st[2 * i + 1], gr));
            }
        }
        int16_t* o = out + 2 * base;
        for (uint32_t i = 0; i < n; ++i) {
            o[2 * i] = Shape(left[i]);
            o[2 * i + 1] = Shape(right[i]);
        }
    }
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
