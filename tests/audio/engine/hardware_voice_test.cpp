/*
 * Checks voices that play through driver buffers of their own instead of the software mix. A pair
 * of gains is first turned into volume and pan; the other tests then start voices, let a Begin/End
 * update pass set them playing and compare what the driver put out with values worked out sample
 * by sample. Buffers are counted as well, since a finished or failed voice must not leave one
 * behind.
 */
#include "audio/engine_rig.h"
#include "audio/layer2_stream.h"

#include <gtest/gtest.h>

namespace hardware_voice_test {

using audiotest::SEngineRig;

TEST(HardwareVoices, GainsBecomeAttenuationAndPan)
{
    struct SCase {
        int32_t left, right;
        int32_t volume, pan;
        bool hasPan;
    };
    // Volume and pan are in hundredths of a decibel. The volumes fit 2000 * log10((left + right) /
    // 32768) with the fraction dropped and 0 as the ceiling: 100 and 1000 give 1100 / 32768, so
    // -2948. The pan compares right with left: 1000 / 100 is 20 dB, so 2000. One silent side gives
    // the full -10000 or 10000.
    const SCase cases[] = {
        {16256, 16256, -6, 0, true},   {8128, 8128, -608, 0, true},    {32767, 0, 0, -10000, true},
        {0, 5000, -1632, 10000, true}, {100, 1000, -2948, 2000, true}, {0, 0, -10000, 0, false},
        {32512, 32512, 0, 0, true},
    };
    for (const SCase& c : cases) {
        const SVolumePan vp = GainsToVolumePan(c.left, c.right);
        EXPECT_EQ(vp.volume, c.volume) << c.left << " " << c.right;
        EXPECT_EQ(vp.hasPan, c.hasPan) << c.left << " " << c.right;
        // With both gains 0 there is no ratio between the sides, so the pan is not compared.
        if (c.hasPan) {
            EXPECT_EQ(vp.pan, c.pan) << c.left << " " << c.right;
        }
    }
}

// Mode 2 does not start without hardware mixing, so these tests cannot slip into software mixing
// unnoticed. AllowHardware has to come before Start. The check is an EXPECT because ASSERT cannot
// be used in a constructor.
struct SHardwareRig : SEngineRig {
    SHardwareRig()
    {
        AllowHardware();
        EXPECT_EQ(Start(2), 1);
    }
};

TEST(HardwareVoices, AVoiceIsSilentUntilTheUpdateGivesItItsGains)
{
    SHardwareRig r;
    CSoundSample* s = r.WaveOf("click.wav", 400, [](uint32_t i) { return 100 + i; });
    r.engine->BeginSoundUpdate(0);
    ASSERT_EQ(r.engine->StartVoice(0, s, 255, 0, 0), 1);
    std::vector<sound::SBufferState> buffers = r.driver.GetBuffers();
    ASSERT_EQ(buffers.size(), 1u);
    EXPECT_EQ(buffers[0].status, 0u) << "filled but not playing";
    // 400 samples * 2 channels * 2 bytes = 1600.
    EXPECT_EQ(buffers[0].desc.bytes, 1600u) << "the mono sample in both channels";
    r.engine->EndSoundUpdate();
    buffers = r.driver.GetBuffers();
    EXPECT_EQ(buffers[0].status, kSoundStatusPlaying);
    EXPECT_EQ(buffers[0].pan, -10000);
    r.driver.Advance(400);
    const std::vector<int16_t> left = r.Heard(0);
    // The expected gain takes the same path as the voice: gains to attenuation, then attenuation
    // to a 15-bit factor, hence the shift by 15 below.
    const int32_t gain = sound::AttenuationGain(GainsToVolumePan(32512, 0).volume);
    for (uint32_t i = 0; i < 400; ++i)
        ASSERT_EQ(left[i], static_cast<int16_t>(((100 + int32_t(i)) * gain) >> 15)) << i;
    // The buffer has stopped by itself: the next update removes the voice.
    r.engine->BeginSoundUpdate(0);
    r.engine->EndSoundUpdate();
    EXPECT_EQ(r.engine->GetVoiceCount(), 0);
    EXPECT_TRUE(r.driver.GetBuffers().empty());
}

TEST(HardwareVoices, AVoiceWhoseBufferCannotBeMadeDoesNotStart)
{
    SHardwareRig r;
    CSoundSample* s = r.WaveOf("a.wav", 400, [](uint32_t) { return 1; });
    r.driver.fail.secondaryBuffer = true;
    EXPECT_EQ(r.engine->StartVoice(0, s, 100, 100, 0), 0);
    r.driver.fail.secondaryBuffer = false;
    // Now the buffer can be created but not filled, so the engine has to release it again; the
    // empty buffer list below checks that.
    r.driver.fail.lock = true;
    EXPECT_EQ(r.engine->StartVoice(0, s, 100, 100, 0), 0);
    EXPECT_EQ(r.engine->GetVoiceCount(), 0);
    EXPECT_TRUE(r.driver.GetBuffers().empty());
}

// The music's buffer holds two decoded frames; each half is refilled while the other plays, and
// the track's last frame plays out before the voice goes.
TEST(HardwareVoices, TheMusicBufferPlaysEveryFrameOfTheTrackInOrder)
{
    SHardwareRig r;
    const std::vector<uint8_t> track = audiotest::RandomLayer2Stream(21, 7);
    std::vector<int16_t> decoded;
    {
        CMusicStream* reference = r.Stream(track);
        ASSERT_EQ(reference->Load(1), 1);
        uint32_t position = 0;
        // Each block is copied before AtEnd is asked, and the loop goes on while AtEnd returns
        // nonzero, so the last block is included.
        do
            decoded.insert(decoded.end(), reference->GetData(0), reference->GetData(reference->length));
        while (reference->AtEnd(&position));
    }
    ASSERT_EQ(decoded.size(), 7u * 576 * 2);

    // The reference has been read to its end, so the engine gets a second stream over the same
    // bytes.
    CMusicStream* music = r.Stream(track);
    ASSERT_EQ(r.engine->PlayOwnedSound(0, music, 64, 64), 1);
    // Two frames of 576 stereo samples at 4 bytes each: 2 * 576 * 4 = 8 * 576.
    EXPECT_EQ(r.driver.GetBuffers().at(0).desc.bytes, 8u * 576);
    r.engine->BeginSoundUpdate(0);
    r.engine->EndSoundUpdate();
    r.Play(7 * 576 + 2000, 64);
    EXPECT_EQ(r.engine->GetVoiceCount(), 0) << "the voice goes once the track has played";
    const std::vector<int16_t> left = r.Heard(0);
    // The expected gain follows the engine's music level, not the 64s passed to PlayOwnedSound.
    const int32_t level = r.engine->GetMusicLevel() * 32767 / 255;
    const int32_t gain = sound::AttenuationGain(GainsToVolumePan(level, level).volume);
    for (size_t i = 0; i < left.size(); ++i) {
        // The decoded data is interleaved, so 2 * i picks the left channel. After 7 * 576 samples
        // only silence may follow, which shows that no old half of the buffer is played again.
        const int16_t want = i < 7u * 576 ? static_cast<int16_t>((decoded[2 * i] * gain) >> 15) : 0;
        ASSERT_EQ(left[i], want) << i;
    }
}

} // namespace hardware_voice_test
