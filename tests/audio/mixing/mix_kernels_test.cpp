/*
 * Checks the mixing routines against hand-worked values and against an oracle that computes the
 * same sums one frame at a time. Tests fill sources and gains in an SMix, whose Run selects a set,
 * points the inputs at the buffers and calls the entry for the voice count and music flag. The
 * plain set keeps the high half of a 32-bit sum, while the MMX and 3DNow! sets take the high half
 * of each product, add at 16 bits and bend the result through a shaping curve. The last tests
 * cover where the voice count comes from and which set a processor gets.
 */
#include "audio/mixing/mix_kernels.h"
#include "platform/cpu/cpu_info.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace mix_kernels_test {

// The three sets written out frame by frame from their definitions, as the oracle.
struct SOracle {
    int set;
    void Mix(const SMixInputs& in, int voices, bool music, std::vector<int16_t>* out) const
    {
        out->assign(2 * in.frames, 0);
        for (uint32_t i = 0; i < in.frames; ++i) {
            if (set == eMixPlain) {
                // The sums are 64 bits wide so that adding cannot overflow; the cast to 32 bits
                // afterwards drops the upper half, which gives the wrap of a 32-bit accumulator
                // without signed overflow.
                int64_t l = 0, r = 0;
                if (music) {
                    l = int64_t(in.stereoSource[2 * i]) * in.stereoLeftGain;
                    r = int64_t(in.stereoSource[2 * i + 1]) * in.stereoLeftGain;
                }
                for (int j = 0; j < voices; ++j) {
                    l += int64_t(in.sources[j][i]) * in.leftGains[j];
                    r += int64_t(in.sources[j][i]) * in.rightGains[j];
                }
                (*out)[2 * i] = static_cast<int16_t>(static_cast<int32_t>(static_cast<uint32_t>(l)) >> 16);
                (*out)[2 * i + 1] = static_cast<int16_t>(static_cast<int32_t>(static_cast<uint32_t>(r)) >> 16);
                continue;
            }
            // The product of two 16-bit values is at most 2^30, so adding 32768 still fits 32
            // bits. That addition rounds to nearest: -1 x 1 gives 32767 >> 16 = 0, where the bare
            // shift gives -1.
            const auto high = [&](int32_t s, int32_t g) {
                const int32_t p = s * g;
                return set == eMix3DNow ? (p + 32768) >> 16 : p >> 16;
            };
            int32_t l = 0, r = 0;
            for (int j = 0; j < voices; ++j) {
                // The cast after each voice wraps the running sum at 16 bits. Clamping here
                // instead would differ from the shaped sets as soon as loud voices overflow.
                l = static_cast<int16_t>(l + high(in.sources[j][i], in.leftGains[j]));
                r = static_cast<int16_t>(r + high(in.sources[j][i], in.rightGains[j]));
            }
            if (music) {
                // Music comes after the voices because it saturates and they wrap; adding it first
                // would give other results on overflow.
                l = std::clamp(l + high(in.stereoSource[2 * i], in.stereoLeftGain), -32768, 32767);
                r = std::clamp(r + high(in.stereoSource[2 * i + 1], in.stereoRightGain), -32768, 32767);
            }
            (*out)[2 * i] = Shape(l);
            (*out)[2 * i + 1] = Shape(r);
        }
    }
    // Multiplies small values by 8 and halves large ones with an offset of 15360 that joins the
    // pieces: 2048 gives 15360 + 1024 = 16384, which is also 8 * 2048. The value -2048 takes the
    // last branch and meets the same way at -16384. For 16-bit input the result stays within
    // -31744 to 31743.
    static int16_t Shape(int32_t x)
    {
        int32_t y;
        if (x > -2048 && x <= 2047)
            y = 8 * x;
        else if (x >= 2048)
            y = 15360 + (x >> 1);
        else
            y = -15360 + (x >> 1);
        return static_cast<int16_t>(std::clamp(y, -32768, 32767));
    }
};

struct SMix {
    std::vector<std::vector<int16_t>> sources;
    std::vector<int16_t> music;
    SMixInputs in;
    std::vector<int16_t> out;

    // Mixes with the entry that belongs to the voice count and music flag. The caller sets the
    // gains and fills the sources with at least the given number of frames first. The inputs keep
    // their pointers into this object afterwards, so the oracle can be run on the same data.
    std::vector<int16_t> Run(int set, int voices, bool withMusic, uint32_t frames)
    {
        CMixRoutineTable table;
        table.Select(set);
        in.frames = frames;
        in.monoCount = voices;
        for (int j = 0; j < voices; ++j)
            in.sources[j] = sources[j].data();
        in.stereoSource = withMusic ? music.data() : nullptr;
        // Filling with a non-zero pattern shows up samples that a routine fails to write, and the
        // eight extra ones hold the guard checked after the call.
        out.assign(2 * frames + 8, 0x5555);
        in.output = out.data();
        table.Get(MixEntry(voices, withMusic))(in);
        EXPECT_EQ(out[2 * frames], 0x5555) << "nothing written past the frames";
        // The guard is cut off so that results compare as exactly two samples a frame.
        out.resize(2 * frames);
        return out;
    }
};

TEST(MixKernels, KnownValuesOfEachSet)
{
    struct SCase {
        const char* what;
        int set;
        int16_t sample, gain;
        int16_t left;
    };
    // 1000 x 16384 is 16384000, whose high half is 250, and shaping makes that 8 * 250 = 2000.
    // 32767 x 32512 has a high half of 16255.504, so truncation gives 16255 and rounding 16256;
    // halved and offset, these differ by one in the output.
    const SCase cases[] = {
        {"1000 x 16384, plain", eMixPlain, 1000, 16384, 250},
        {"1000 x 16384, MMX: 250 shaped", eMixMMX, 1000, 16384, 2000},
        {"1000 x 16384, 3DNow!", eMix3DNow, 1000, 16384, 2000},
        {"full scale at volume 255, plain", eMixPlain, 32767, 32512, 16255},
        {"full scale, MMX: 16255 shaped", eMixMMX, 32767, 32512, 15360 + 8127},
        {"full scale, 3DNow!: 16256 shaped", eMix3DNow, 32767, 32512, 15360 + 8128},
        {"-1 x 1 rounds down with MMX", eMixMMX, -1, 1, -8},
        {"-1 x 1 rounds to 0 with 3DNow!", eMix3DNow, -1, 1, 0},
    };
    for (const SCase& c : cases) {
        SMix m;
        m.sources = {std::vector<int16_t>(4, c.sample)};
        m.in.leftGains[0] = c.gain;
        m.in.rightGains[0] = 0;
        const std::vector<int16_t> out = m.Run(c.set, 1, false, 4);
        EXPECT_EQ(out[0], c.left) << c.what;
        // Index 6 is the left sample of the fourth and last frame, so a routine that handles only
        // the start of a block fails here.
        EXPECT_EQ(out[6], c.left) << c.what;
        EXPECT_EQ(out[1], 0) << c.what;
    }
}

TEST(MixKernels, EntryZeroWritesSilenceInEverySet)
{
    for (int set : {eMixPlain, eMixMMX, eMix3DNow}) {
        SMix m;
        // Run fills the output with 0x5555 beforehand, so the zeros expected below must have been
        // written by the routine.
        const std::vector<int16_t> out = m.Run(set, 0, false, 8);
        EXPECT_EQ(out, std::vector<int16_t>(16, 0)) << set;
    }
}

TEST(MixKernels, ShapedSetsWrapVoicesAndSaturateTheMusic)
{
    // Three voices of high product 16383 each: 49149 wraps to -16387 before shaping.
    SMix m;
    m.sources.assign(3, std::vector<int16_t>(4, 32767));
    for (int j = 0; j < 3; ++j) {
        m.in.leftGains[j] = 32767;
        m.in.rightGains[j] = 0;
    }
    std::vector<int16_t> out = m.Run(eMixMMX, 3, false, 4);
    EXPECT_EQ(out[0], SOracle::Shape(-16387)) << "the 16-bit sum wrapped";

    // Two of them (32766) with the music on top: the music is added with saturation.
    m.music.assign(8, 30000);
    // The music's high product is 14999, so the left sum of 32766 + 14999 = 47765 is held at
    // 32767. The right side has no voices and shows the music alone.
    m.in.stereoLeftGain = m.in.stereoRightGain = 32767;
    out = m.Run(eMixMMX, 2, true, 4);
    EXPECT_EQ(out[0], SOracle::Shape(32767));
    EXPECT_EQ(out[1], SOracle::Shape((30000 * 32767) >> 16));
}

TEST(MixKernels, ShapingCurveIsContinuous)
{
    // The points sit on both sides of the two bends and at the ends of the 16-bit range. From 2047
    // to 2048 the output still rises by 8, so there is no jump at the bend.
    const std::pair<int16_t, int16_t> points[] = {
        {0, 0}, {2047, 16376}, {2048, 16384}, {-2047, -16376}, {-2048, -16384}, {32767, 31743}, {-32768, -31744},
    };
    for (const auto& [x, y] : points)
        EXPECT_EQ(ShapeMixValue(x), y) << x;
}

// Random voices, gains and music against the oracle for every entry of every set.
TEST(MixKernels, EveryEntryOfEverySetMatchesItsDefinition)
{
    std::mt19937 random(68);
    std::uniform_int_distribution<int> sample(-32768, 32767);
    std::uniform_int_distribution<int> gain(0, 32767);
    for (int set : {eMixPlain, eMixMMX, eMix3DNow}) {
        const SOracle oracle{set};
        // Entries up to kMaxMixVoices are the voice counts without music, and the same counts with
        // music follow. The remainder and the comparison below undo that numbering.
        for (int entry = 0; entry < kMixRoutineCount; ++entry) {
            const int voices = entry % (kMaxMixVoices + 1);
            const bool music = entry > kMaxMixVoices;
            // Frame counts that are multiples of 4, across the routines' inner blocks.
            const uint32_t frames = 4 * (1 + static_cast<uint32_t>(random() % 40));
            SMix m;
            m.sources.resize(voices);
            for (int j = 0; j < voices; ++j) {
                for (uint32_t i = 0; i < frames; ++i)
                    m.sources[j].push_back(static_cast<int16_t>(sample(random)));
                m.in.leftGains[j] = static_cast<int16_t>(gain(random));
                m.in.rightGains[j] = static_cast<int16_t>(gain(random));
            }
            for (uint32_t i = 0; i < 2 * frames; ++i)
                m.music.push_back(static_cast<int16_t>(sample(random)));
            m.in.stereoLeftGain = m.in.stereoRightGain = static_cast<int16_t>(gain(random));
            const std::vector<int16_t> got = m.Run(set, voices, music, frames);
            std::vector<int16_t> want;
            // This must come after Run, which sets the frame count and the source pointers that
            // the oracle reads.
            oracle.Mix(m.in, voices, music, &want);
            ASSERT_EQ(got, want) << "set " << set << " entry " << entry;
        }
    }
}

TEST(MixKernels, ShapedEntriesTakeTheirCountFromTheEntryAndThePlainOneFromTheInputs)
{
    SMix m;
    m.sources = {std::vector<int16_t>(4, 1000), std::vector<int16_t>(4, 1000)};
    m.in.leftGains[0] = m.in.leftGains[1] = 16384;
    CMixRoutineTable table;
    table.Select(eMixMMX);
    m.out.assign(8, 0);
    m.in.frames = 4;
    m.in.output = m.out.data();
    m.in.sources[0] = m.sources[0].data();
    m.in.sources[1] = m.sources[1].data();
    m.in.monoCount = 2;
    // The table is called directly because Run would keep the entry and the voice count in step,
    // and here they must disagree.
    table.Get(1)(m.in);
    EXPECT_EQ(m.out[0], 2000) << "entry 1 mixes one voice whatever the count says";
    table.Select(eMixPlain);
    table.Get(1)(m.in);
    EXPECT_EQ(m.out[0], 500) << "the plain routine mixes the count it is given";
    // A plain routine takes any frame count.
    m.in.frames = 3;
    // Three frames fill samples 0 to 5, so sample 6 must keep its 7; a routine that rounds up to
    // four frames would overwrite it.
    m.out.assign(8, 7);
    table.Get(1)(m.in);
    EXPECT_EQ(m.out[6], 7);
}

TEST(MixKernels, RoutineSetFollowsTheSettingAndTheProcessor)
{
    SCpuInfo plain, mmx, amd;
    mmx.hasMMX = true;
    amd.hasMMX = amd.has3DNow = true;
    struct SCase {
        uint32_t mixerType;
        const SCpuInfo& processor;
        EMixRoutineSet set;
    };
    // With type 0 the processor decides, and type 1 gives the plain set even where 3DNow! is
    // present. Type 2 gives MMX on a processor that has both, but falls back to plain without MMX.
    const SCase cases[] = {
        {0, amd, eMix3DNow}, {0, mmx, eMixMMX},     {0, plain, eMixPlain}, {1, amd, eMixPlain},
        {2, amd, eMixMMX},   {2, plain, eMixPlain}, {3, amd, eMix3DNow},   {7, mmx, eMixMMX},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(ChooseMixRoutineSet(c.mixerType, c.processor), c.set) << c.mixerType;
    CMixRoutineTable table;
    EXPECT_FALSE(table.IsFilled());
    table.Select(5);
    EXPECT_FALSE(table.IsFilled()) << "no such set";
}

} // namespace mix_kernels_test
