/*
 * Plays known waves through the software mixer and compares the recorded output frame by frame
 * with sums worked out in the test. Each test starts its own rig, sets up voices, lets Play
 * alternate mixer passes with movement of the play cursor, then reads the result with Heard.
 * Settings go in before Start, which builds the engine; voices and sample loop fields are set
 * before Play. Expected positions count from kFirstMixed, since output frame 0 is where the device
 * begins to play.
 */
#include "audio/mixing/mix_kernels.h"
#include "audio/engine_rig.h"

#include <gtest/gtest.h>

namespace software_mixer_test {

using audiotest::PlainLevel;
using audiotest::SEngineRig;

// The first pass starts mixing a gap (2048 frames at 22050 Hz) after the play cursor.
constexpr uint32_t kFirstMixed = 2048;

// Stays within 0 to 29999, so the cast loses nothing. As 37 and 30000 share no factor, no value
// recurs within 30000 frames, and a skipped or repeated frame shows up as a mismatch.
int16_t Ramp(uint32_t i) { return static_cast<int16_t>((i * 37) % 30000); }

TEST(SoftwareMixer, WithoutVoicesEveryPassWritesSilence)
{
    SEngineRig r;
    ASSERT_EQ(r.Start(), 1);
    r.Play(20000);
    const std::vector<int16_t> heard = r.Heard();
    ASSERT_EQ(heard.size(), 20000u);
    EXPECT_EQ(std::count(heard.begin(), heard.end(), 0), 20000);
}

TEST(SoftwareMixer, AOneShotVoiceIsHeardOnceFromTheMixPosition)
{
    SEngineRig r;
    ASSERT_EQ(r.Start(), 1);
    CSoundSample* s = r.WaveOf("once.wav", 1000, Ramp);
    ASSERT_EQ(r.engine->StartVoice(0, s, 255, 60, 0), 1);
    r.Play(8000);
    const std::vector<int16_t> left = r.Heard(0);
    // The rig keeps what it has taken from the driver, so this second call returns the other
    // channel of the same 8000 frames.
    const std::vector<int16_t> right = r.Heard(1);
    for (uint32_t i = 0; i < 8000; ++i) {
        const bool on = i >= kFirstMixed && i < kFirstMixed + 1000;
        ASSERT_EQ(left[i], on ? PlainLevel(Ramp(i - kFirstMixed), 255) : 0) << i;
        ASSERT_EQ(right[i], on ? PlainLevel(Ramp(i - kFirstMixed), 60) : 0) << i;
    }
    EXPECT_EQ(r.engine->GetVoiceCount(), 0);
}

TEST(SoftwareMixer, VoicesEndingAtDifferentFramesAreMixedInSegments)
{
    SEngineRig r;
    ASSERT_EQ(r.Start(), 1);
    CSoundSample* shortOne = r.WaveOf("short.wav", 100, [](uint32_t) { return 3000; });
    CSoundSample* longOne = r.WaveOf("long.wav", 300, [](uint32_t) { return 5000; });
    r.engine->StartVoice(0, shortOne, 200, 200, 0);
    r.engine->StartVoice(0, longOne, 200, 200, 0);
    r.Play(4000);
    const std::vector<int16_t> left = r.Heard();
    // Gain 25500. Both voices give (3000 + 5000) * 25500 >> 16 = 3112 for frames 0 to 99, the long
    // one alone gives 1945 up to frame 299, and the rest is silence.
    const int32_t g = 255 * 200 / 2;
    for (uint32_t i = 0; i < 400; ++i) {
        const int32_t sum = (i < 100 ? 3000 * g : 0) + (i < 300 ? 5000 * g : 0);
        ASSERT_EQ(left[kFirstMixed + i], static_cast<int16_t>(sum >> 16)) << i;
    }
}

TEST(SoftwareMixer, ALoopPlaysToItsLoopEndThenFromItsLoopStartAcrossTheBufferEnd)
{
    SEngineRig r;
    ASSERT_EQ(r.Start(), 1);
    r.folder.Put("Wave22KH\\loop.wav", audiotest::MonoWave([] {
                                           std::vector<int16_t> v(40000);
                                           for (uint32_t i = 0; i < v.size(); ++i)
                                               v[i] = Ramp(i);
                                           return v;
                                       }())
                                           .Build());
    CSoundSample* loop = r.cache.LoadPrivateWave("loop.wav", 0);
    ASSERT_NE(loop, nullptr);
    // Loaded without the rig's Wave helper, so it must be put in the list by hand for the rig to
    // release it.
    r.held.push_back(loop);
    loop->loopStart = 8000;
    loop->loopTail = 4000;
    ASSERT_EQ(r.engine->StartVoice(9, loop, 255, 255, kVoiceLooping), 1);
    // Longer than the 65536-frame buffer, so that regions are split at its end.
    r.Play(150000, 500);
    const std::vector<int16_t> left = r.Heard();
    for (uint32_t i = 0; i + kFirstMixed < left.size(); ++i) {
        // The tail counts back from the end: the loop ends at 40000 - 4000 = 36000 and is 28000
        // frames long. Output 35999 is sample frame 35999, output 36000 is frame 8000, and so is
        // output 64000.
        const uint32_t frame = i < 36000 ? i : 8000 + (i - 36000) % 28000;
        ASSERT_EQ(left[kFirstMixed + i], PlainLevel(Ramp(frame), 255)) << i;
    }
}

TEST(SoftwareMixer, AnOversizedMixAheadIsKeptAGapShortOfTheBuffer)
{
    SEngineRig r;
    ASSERT_EQ(r.Start(), 1);
    r.engine->Variables().calcAhead = 536870911;
    EXPECT_EQ(r.engine->EffectiveMixAhead(), r.engine->GetMixBufferSize() - 2 * r.engine->GetMixGap());
    CSoundSample* s = r.WaveOf("long.wav", 200000, Ramp);
    r.engine->StartVoice(0, s, 255, 255, 0);
    r.Play(180000, 1000);
    const std::vector<int16_t> left = r.Heard();
    // Nothing mixed ahead overwrites what is still to be heard: the sound plays unbroken.
    for (uint32_t i = kFirstMixed; i < left.size(); ++i)
        ASSERT_EQ(left[i], PlainLevel(Ramp(i - kFirstMixed), 255)) << i;
}

TEST(SoftwareMixer, TheMixerTypeChoosesTheRoutines)
{
    struct SCase {
        uint32_t mixerType;
        bool amd;
        int16_t heard;
    };
    // 1000 at volume 128 (gain 16320): high product 249; shaped 1992 by the MMX and 3DNow! sets.
    const SCase cases[] = {{1, true, 249}, {2, true, 1992}, {0, false, 1992}, {0, true, 1992}};
    // Type 1 stays plain even with 3DNow! present, while type 0 gives the shaped level with or
    // without it.
    for (const SCase& c : cases) {
        SEngineRig r;
        r.SetSoundDword("MixerType", c.mixerType);
        r.setup.processor.has3DNow = c.amd;
        ASSERT_EQ(r.Start(), 1);
        r.engine->StartVoice(0, r.WaveOf("a.wav", 4000, [](uint32_t) { return 1000; }), 128, 128, 0);
        r.Play(4000);
        EXPECT_EQ(r.Heard()[kFirstMixed + 10], c.heard) << c.mixerType;
    }
}

} // namespace software_mixer_test
