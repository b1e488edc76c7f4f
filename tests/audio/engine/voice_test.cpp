/*
 * Checks which voices the engine's table holds after sounds are started, displaced, updated by
 * owner or stopped. Some tests read the table straight after the calls; others run mixer passes
 * first, because a voice may only leave when a pass reaches its end or loop point. Looping sounds
 * with owners are requested between BeginSoundUpdate and EndSoundUpdate, and a request has to be
 * repeated in the next update for the voice to be kept. Play counts on the samples confirm that a
 * removed voice has let go of its sample.
 */
#include "audio/engine_rig.h"
#include "audio/layer2_stream.h"

#include <gtest/gtest.h>

namespace voice_test {

using audiotest::SEngineRig;

TEST(SoundVoices, AFullTableGivesWayOnlyToAClearlyLouderSound)
{
    SEngineRig r;
    ASSERT_EQ(r.Start(1, 22050, 16, 16), 1);
    CSoundSample* hum = r.WaveOf("hum.wav", 8000, [](uint32_t i) { return i; });
    CSoundSample* shot = r.WaveOf("shot.wav", 4000, [](uint32_t) { return 9; });
    // Sixteen equal voices fill the table, so volume gives no reason to prefer one of them as the
    // victim and only table order decides.
    for (int i = 0; i < 16; ++i)
        ASSERT_EQ(r.engine->StartVoice(0, hum, 100, 100, 0), 1);
    EXPECT_EQ(r.engine->StartVoice(0, shot, 105, 105, 0), 0) << "105 is not above 100 + 5";
    EXPECT_EQ(r.engine->StartVoice(0, shot, 110, 200, 0), 1);
    EXPECT_EQ(r.engine->GetVoiceCount(), 16);
    EXPECT_EQ(r.engine->GetVoice(15).sample, shot) << "the last voice in table order goes";
    EXPECT_EQ(hum->playCount, 15) << "the stolen voice no longer plays the sample";
    EXPECT_EQ(shot->playCount, 1);
}

TEST(SoundVoices, TheMusicIsNeverStolen)
{
    SEngineRig r;
    ASSERT_EQ(r.Start(1, 22050, 16, 2), 1);
    CSoundSample* quiet = r.WaveOf("quiet.wav", 8000, [](uint32_t) { return 1; });
    CMusicStream* music = r.Stream(audiotest::RandomLayer2Stream(9, 3));
    ASSERT_EQ(r.engine->StartVoice(0, quiet, 10, 10, 0), 1);
    ASSERT_EQ(r.engine->StartVoice(0, music, 1, 1, 1), 1);
    // With two places taken, one voice must go. The music is the quietest at 1 and also the last
    // in the table, yet the effect at 10 is replaced.
    ASSERT_EQ(r.engine->StartVoice(0, quiet, 200, 200, 0), 1);
    EXPECT_EQ(r.engine->GetVoice(1).sample, music);
    EXPECT_EQ(r.engine->GetVoice(0).leftVolume, 200);
    EXPECT_EQ(r.engine->StartVoice(0, quiet, 255, 255, 0), 1) << "the louder effect goes, not the music";
    EXPECT_EQ(r.engine->GetVoice(1).sample, music);
}

TEST(SoundVoices, OneLoopingSoundOfSeveralOwnersPlaysOnceAsLoudAsTheLoudest)
{
    SEngineRig r;
    ASSERT_EQ(r.Start(), 1);
    CSoundSample* engineHum = r.WaveOf("engine.wav", 8000, [](uint32_t) { return 100; });
    const uintptr_t tankA = 0x1000, tankB = 0x2000;
    r.engine->BeginSoundUpdate(0);
    EXPECT_EQ(r.engine->PlayOwnedSound(tankA, engineHum, 40, 40), 1);
    // Left and right are raised separately: 40/40 and 90/10 combine to 90/40, a pair that neither
    // owner asked for.
    EXPECT_EQ(r.engine->PlayOwnedSound(tankB, engineHum, 90, 10), 1);
    r.engine->EndSoundUpdate();
    ASSERT_EQ(r.engine->GetVoiceCount(), 1);
    EXPECT_EQ(r.engine->GetVoice(0).leftVolume, 90);
    EXPECT_EQ(r.engine->GetVoice(0).rightVolume, 40);
    EXPECT_EQ(r.engine->GetVoice(0).owner, tankA) << "the first owner keeps it";
    r.engine->BeginSoundUpdate(0);
    // The second update starts afresh from its own requests, so tank B's 90 does not linger once
    // only tank A asks.
    r.engine->PlayOwnedSound(tankA, engineHum, 40, 40);
    r.engine->EndSoundUpdate();
    EXPECT_EQ(r.engine->GetVoice(0).leftVolume, 40);
    EXPECT_EQ(r.engine->GetVoice(0).rightVolume, 40);
    EXPECT_EQ(r.engine->GetVoice(0).keep, 1);
}

TEST(SoundVoices, AnOwnedLoopEndsWhenItsOwnerStopsAskingForIt)
{
    for (bool hardware : {false, true}) {
        SEngineRig r;
        // Set for both rounds and before Start; the mode passed to Start is what separates
        // hardware from software mixing here.
        r.AllowHardware();
        ASSERT_EQ(r.Start(hardware ? 2 : 1), 1);
        CSoundSample* wind = r.WaveOf("wind.wav", 1000, [](uint32_t) { return 50; });
        r.engine->BeginSoundUpdate(0);
        r.engine->PlayOwnedSound(7, wind, 60, 60);
        r.engine->EndSoundUpdate();
        r.Play(3000);
        EXPECT_EQ(r.engine->GetVoiceCount(), 1) << "kept while asked for: " << hardware;
        // An update without any request is how an owner lets go: there is no separate stop call.
        // In software the voice stays in the table with keep at 0 until the mixer reaches the end
        // of the 1000-frame loop, which the next 3000 frames of play allow for.
        r.engine->BeginSoundUpdate(0);
        r.engine->EndSoundUpdate();
        EXPECT_EQ(r.engine->GetVoiceCount(), hardware ? 0 : 1) << "hardware mixing stops it at once";
        if (!hardware) {
            EXPECT_EQ(r.engine->GetVoice(0).keep, 0);
        }
        r.Play(3000);
        EXPECT_EQ(r.engine->GetVoiceCount(), 0) << "software mixing at its next loop point";
        EXPECT_EQ(wind->playCount, 0);
        EXPECT_EQ(wind->loaded, 0) << "a sample nobody plays gives its PCM up";
    }
}

TEST(SoundVoices, GainsFollowTheMagnitudeOfTheVolume)
{
    SEngineRig r;
    ASSERT_EQ(r.Start(), 1);
    CSoundSample* rain = r.WaveOf("rain.wav", 8000, [](uint32_t) { return 1; });
    // A negative volume counts by its size: 255 * 100 / 2 = 12750 on both sides.
    r.engine->StartVoice(0, rain, 100, -100, 0);
    r.engine->RunMixerPass();
    EXPECT_EQ(r.engine->GetVoice(0).leftGain, 12750);
    EXPECT_EQ(r.engine->GetVoice(0).rightGain, 12750);
}

TEST(SoundVoices, StoppingSampleVoicesLeavesTheMusicPlaying)
{
    for (bool hardware : {false, true}) {
        SEngineRig r;
        r.AllowHardware();
        ASSERT_EQ(r.Start(hardware ? 2 : 1), 1);
        CSoundSample* boom = r.WaveOf("boom.wav", 30000, [](uint32_t) { return 1000; });
        CMusicStream* music = r.Stream(audiotest::RandomLayer2Stream(10, 4));
        r.engine->StartVoice(0, boom, 100, 100, 0);
        // The same sample plays twice, once without an owner and once for owner 5, so both kinds
        // of voice have to be stopped for its play count to reach 0.
        r.engine->StartVoice(5, boom, 100, 100, 1);
        r.engine->PlayOwnedSound(0, music, 64, 64);
        ASSERT_EQ(r.engine->GetVoiceCount(), 3);
        r.engine->StopSampleVoices();
        // Only 441 of the 30000 frames go by, so neither effect can have ended by itself. The
        // music was started third and is then found at index 0, as the remaining voices close up.
        r.Play(441);
        ASSERT_EQ(r.engine->GetVoiceCount(), 1) << hardware;
        EXPECT_EQ(r.engine->GetVoice(0).sample, music);
        EXPECT_EQ(boom->playCount, 0);
    }
}

TEST(SoundVoices, AForcedUpdateDropsOwnersAndLoops)
{
    SEngineRig r;
    ASSERT_EQ(r.Start(), 1);
    CSoundSample* loop = r.WaveOf("loop.wav", 4000, [](uint32_t) { return 1; });
    r.engine->PlayOwnedSound(3, loop, 10, 10);
    // The argument 1 forces the update. The loop is not requested again, but instead of losing its
    // keep mark it becomes an ownerless one-shot that may play to its end.
    r.engine->BeginSoundUpdate(1);
    r.engine->EndSoundUpdate();
    EXPECT_EQ(r.engine->GetVoice(0).owner, 0u);
    EXPECT_EQ(r.engine->GetVoice(0).mode, kVoiceOneShot);
    EXPECT_EQ(r.engine->GetVoice(0).keep, 1) << "an ownerless voice is always kept";
    EXPECT_EQ(r.engine->GetSoundPassCount(), 1u);
}

TEST(SoundVoices, NothingStartsWithoutASampleOrARunningEngine)
{
    SEngineRig r;
    // The wave is loaded before any engine has started, so the test gives the cache its output
    // rate itself.
    r.cache.SetOutputRate(22050);
    CSoundSample* s = r.Wave("x.wav", {1, 2});
    // Built without the rig's Start, which would also start it. The update and stop calls below
    // must be harmless in this state and leave the table empty.
    r.engine = std::make_unique<CSoundEngine>(r.setup);
    EXPECT_EQ(r.engine->StartVoice(0, s, 10, 10, 0), 0);
    r.engine->BeginSoundUpdate(0);
    r.engine->EndSoundUpdate();
    r.engine->StopSampleVoices();
    EXPECT_EQ(r.engine->GetVoiceCount(), 0);
    ASSERT_EQ(r.engine->StartSoundEngine(22050, 1, 16, 16), 1);
    // The engine is running by now, so the missing sample alone is the reason for the refusal.
    EXPECT_EQ(r.engine->StartVoice(0, nullptr, 10, 10, 0), 0);
}

} // namespace voice_test
