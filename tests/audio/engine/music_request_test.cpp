/*
 * Follows music requests from PlayMusic and StopMusic to the voice that plays them, and checks the
 * sound test and console commands that work on the same engine. A request is only noted at first;
 * later mixer passes start, fade or drop the track, so the tests call Play or RunMixerPass before
 * they look at the result. The rig finds the music by its stereo sample and reports its name and
 * gain. Several expected numbers come from the 576 samples in a frame and from the default
 * volumes.
 */
#include "core/console/console.h"
#include "audio/engine_rig.h"
#include "audio/layer2_stream.h"

#include <gtest/gtest.h>

namespace music_request_test {

using audiotest::SEngineRig;

// A started engine with two tracks in its data folder. Music is told from effects only by its
// sample being stereo, so a test that adds a stereo effect would confuse Playing and MusicGain.
struct SMusicRig : SEngineRig {
    SMusicRig()
    {
        EXPECT_EQ(Start(), 1);
        // 40 frames: longer than the first pass mixes ahead.
        Track("Music\\One.tws", 11, 40);
        Track("Music\\Two.tws", 12, 40);
    }
    void Track(const char* name, uint32_t seed, int frames)
    {
        EXPECT_TRUE(folder.Put(name, audiotest::RandomLayer2Stream(seed, frames)));
    }
    // The name of the track the music voice plays ("" for a track read whole, "-" for none).
    std::string Playing()
    {
        for (int i = 0; i < engine->GetVoiceCount(); ++i) {
            const SVoiceView v = engine->GetVoice(i);
            if (v.sample != nullptr && v.sample->stereo != 0)
                return v.sample->GetName();
        }
        return "-";
    }
    // Returns the left gain of the first stereo voice, or -1 if there is none, as 0 is a possible
    // gain.
    int MusicGain()
    {
        for (int i = 0; i < engine->GetVoiceCount(); ++i)
            if (engine->GetVoice(i).sample->stereo != 0)
                return engine->GetVoice(i).leftGain;
        return -1;
    }
};

TEST(MusicRequests, EachClassStartsAtItsLevel)
{
    struct SCase {
        int movie, interfaceMusic;
        int32_t level, gain;
    };
    // The gain is level * 32767 / 255 with the fraction dropped: 25 gives 3212 and 31 gives 3983.
    // Only the movie flag changes the level here; at the default volumes the interface flag makes
    // no difference.
    const SCase cases[] = {{0, 0, 25, 3212}, {1, 0, 31, 3983}, {0, 1, 25, 3212}, {1, 1, 31, 3983}};
    for (const SCase& c : cases) {
        SMusicRig r;
        ASSERT_EQ(r.engine->PlayMusic("Music\\One.tws", 0, c.movie, c.interfaceMusic), 1);
        r.Play(441);
        EXPECT_EQ(r.Playing(), "Music\\One.tws");
        EXPECT_EQ(r.engine->GetMusicLevel(), c.level);
        r.Play(441);
        EXPECT_EQ(r.MusicGain(), c.gain);
        EXPECT_TRUE(r.engine->IsMusicPlaying());
    }
    SMusicRig loud;
    SSoundVariables& v = loud.engine->Variables();
    v.generalVolume = v.trackVolume = v.movieVolume = v.interfaceVolume = 255;
    // With all volumes at 255 the classes differ: a game track may reach 127, the other two 64.
    EXPECT_EQ(loud.engine->MusicLevelOf(eMusicGameTrack), 127);
    EXPECT_EQ(loud.engine->MusicLevelOf(eMusicVideoTrack), 64);
    EXPECT_EQ(loud.engine->MusicLevelOf(eMusicInterface), 64);
}

TEST(MusicRequests, ANewTrackWaitsForTheOldOneToFadeOut)
{
    SMusicRig r;
    r.engine->PlayMusic("Music\\One.tws", 0, 0, 0);
    r.Play(441);
    ASSERT_EQ(r.engine->GetMusicLevel(), 25);
    r.engine->PlayMusic("Music\\Two.tws", 0, 0, 0);
    int passes = 0;
    // The limit of 100 passes turns a fade that never ends into a failed check instead of a hang.
    while (r.Playing() == "Music\\One.tws" && passes < 100) {
        r.engine->RunMixerPass();
        r.driver.Advance(64);
        ++passes;
    }
    // One level a pass, then out at the end of the block it plays.
    EXPECT_GE(passes, 25);
    // 25 passes for the fade from level 25, 576 / 64 = 9 steps of 64 samples to finish the block,
    // and 2 to spare: 36 at most.
    EXPECT_LE(passes, 25 + 576 / 64 + 2);
    r.Play(441);
    EXPECT_EQ(r.Playing(), "Music\\Two.tws");
    // The new track starts at its own level, not at the one the old track had faded to.
    EXPECT_EQ(r.engine->GetMusicLevel(), 25);
}

TEST(MusicRequests, StopDropsTheTrackAtOnceAndTheLoopStartsItAgain)
{
    SMusicRig r;
    r.engine->Variables().trackLoop = 1;
    r.engine->PlayMusic("Music\\One.tws", 0, 0, 0);
    r.Play(441);
    ASSERT_EQ(r.Playing(), "Music\\One.tws");
    // StopMusic leaves trackLoop set, so it ends the current playing but not the looping.
    r.engine->StopMusic();
    int passes = 0;
    while (r.Playing() != "-" && passes < 20) {
        r.engine->RunMixerPass();
        r.driver.Advance(64);
        ++passes;
    }
    EXPECT_LE(passes, 576 / 64 + 2) << "dropped at the end of its block";
    EXPECT_EQ(r.engine->GetMusicLevel(), 25) << "no fade";
    r.engine->RunMixerPass();
    EXPECT_EQ(r.Playing(), "Music\\One.tws") << "started again by the loop";
}

TEST(MusicRequests, ATrackReadWholePlaysFromMemoryAndIsNotLooped)
{
    SMusicRig r;
    r.engine->Variables().trackLoop = 1;
    ASSERT_EQ(r.engine->PlayMusic("Music\\Two.tws", 1, 1, 0), 1);
    r.Play(441);
    EXPECT_EQ(r.Playing(), "") << "a stream over memory has no name";
    r.engine->StopMusic();
    // Long enough for the block to finish. With trackLoop still 1, a looped track would be playing
    // again by now.
    r.Play(2000);
    EXPECT_EQ(r.Playing(), "-");
    // The 1 means that the request was taken, not that a track will be heard.
    EXPECT_EQ(r.engine->PlayMusic("Music\\Missing.tws", 1, 1, 0), 1) << "a file that cannot be read is ignored";
    r.Play(2000);
    EXPECT_EQ(r.Playing(), "-");
}

TEST(MusicRequests, ATrackPlaysToItsEndAndTheEngineSaysSo)
{
    SMusicRig r;
    r.Track("Music\\Short.tws", 13, 2);
    r.engine->PlayMusic("Music\\Short.tws", 0, 0, 0);
    r.Play(441);
    EXPECT_TRUE(r.engine->IsMusicPlaying());
    r.Play(8000);
    EXPECT_EQ(r.Playing(), "-");
    EXPECT_FALSE(r.engine->IsMusicPlaying());
    const std::vector<int16_t> left = r.Heard();
    const size_t loud = static_cast<size_t>(std::count_if(left.begin(), left.end(), [](int16_t v) { return v != 0; }));
    // Two frames are 2 * 576 = 1152 samples. The lower bound leaves room for 100 decoded samples
    // that happen to be 0; the upper one fails if part of the track is played twice.
    EXPECT_GT(loud, 2u * 576 - 100) << "both frames were heard";
    EXPECT_LE(loud, 2u * 576);
}

TEST(MusicRequests, TheVolumeReachesATrackWhenItStartsAndTheLastRequestWins)
{
    SMusicRig r;
    r.engine->PlayMusic("Music\\One.tws", 0, 0, 0);
    r.Play(441);
    // The level is worked out when a track starts, so the playing track stays at 25 and only the
    // next one uses 255.
    r.engine->Variables().trackVolume = 255;
    r.Play(441);
    EXPECT_EQ(r.engine->GetMusicLevel(), 25);
    r.engine->StopMusic();
    r.engine->PlayMusic("Music\\One.tws", 0, 0, 0);
    // No pass runs between the two requests, so the second replaces the first before it can start.
    r.engine->PlayMusic("Music\\Two.tws", 0, 0, 0);
    r.Play(30 * 441);
    EXPECT_EQ(r.Playing(), "Music\\Two.tws");
    // 128 * 255 / 510 = 64; the default track volume of 102 gives 128 * 102 / 510 = 25 in the same
    // way.
    EXPECT_EQ(r.engine->GetMusicLevel(), 128 * 255 / 510);
}

TEST(MusicRequests, AMissingTrackPlaysNothingAndNothingWorksBeforeTheStart)
{
    SMusicRig r;
    // Keeps whatever is printed about the missing track out of the test output; the captured text
    // is dropped below.
    testing::internal::CaptureStderr();
    r.engine->PlayMusic("Music\\Nowhere.tws", 0, 0, 0);
    r.Play(2000);
    EXPECT_EQ(r.Playing(), "-");
    testing::internal::GetCapturedStderr();
    SEngineRig cold;
    // The engine is built but not started. Here PlayMusic returns 0, unlike the 1 a running engine
    // gives even for a file it cannot read.
    cold.engine = std::make_unique<CSoundEngine>(cold.setup);
    EXPECT_EQ(cold.engine->PlayMusic("Music\\One.tws", 0, 0, 0), 0);
    EXPECT_EQ(cold.engine->SoundTestCommand("a.wav"), 0);
}

TEST(SoundTest, LoopsAPrivateCopyOfTheWaveAndRefusesShortOnes)
{
    SMusicRig r;
    // The loop is 110248 samples, so a wave needs at least 220496: 230000 is enough and 220000 is
    // not. The mask keeps the ramp within the positive 16-bit range.
    CSoundSample* shared = r.WaveOf("long.wav", 230000, [](uint32_t i) { return i & 0x7FFF; });
    r.WaveOf("short.wav", 220000, [](uint32_t) { return 1; });
    EXPECT_EQ(r.engine->SoundTestCommand("short.wav"), 0) << "shorter than twice the loop";
    EXPECT_EQ(r.engine->GetVoiceCount(), 0);
    ASSERT_EQ(r.engine->SoundTestCommand("long.wav"), 1);
    const SVoiceView v = r.engine->GetVoice(0);
    // The loop points are written into a copy, so other voices that use the shared sample do not
    // start to loop.
    EXPECT_NE(v.sample, shared);
    EXPECT_EQ(v.sample->loopStart, 110248);
    EXPECT_EQ(v.sample->loopTail, 110248);
    EXPECT_EQ(shared->loopStart, 0) << "the shared record keeps its loop";
    EXPECT_EQ(v.mode, kVoiceLooping);
}

TEST(SoundConsole, EntriesAreRegisteredInOrderAndActOnTheEngine)
{
    SMusicRig r;
    CConsole console;
    ASSERT_EQ(RegisterSoundVariables(console, *r.engine), 1);
    const char* names[] = {"Sound.Track.Stop",
                           "Sound.Track.Volume",
                           "Sound.Track.MovieVolume",
                           "Sound.Track.InterfaceVolume",
                           "Sound.Track.Loop",
                           "Sound.Talks",
                           "Sound.FX",
                           "Sound.test",
                           "Sound.AllUnitsAudible",
                           "Sound.CalcAhead"};
    // FindEntry returns a negative index for an unknown name. Starting at -1 and asking for a
    // larger index each time checks both that an entry exists and that it follows the one before.
    int previous = -1;
    for (const char* name : names) {
        const int index = console.FindEntry(name);
        EXPECT_GT(index, previous) << name;
        previous = index;
    }
    CSoundEngineScope scope(*r.engine);
    // A value out of range is refused, not cut to the maximum: the variable keeps its 102.
    console.ExecuteLine("Sound.Track.Volume 300", 0);
    EXPECT_EQ(r.engine->Variables().trackVolume, 102) << "out of range";
    console.ExecuteLine("Sound.Track.Loop 1", 0);
    EXPECT_EQ(r.engine->Variables().trackLoop, 1);
    console.ExecuteLine("Sound.CalcAhead 4096", 0);
    EXPECT_EQ(r.engine->Variables().calcAhead, 4096u);
    r.engine->PlayMusic("Music\\One.tws", 0, 0, 0);
    r.Play(441);
    console.ExecuteLine("Sound.Track.Stop", 0);
    // This pass takes up the stop. The loop is switched off only afterwards, as it would otherwise
    // start the track again during the long Play.
    r.engine->RunMixerPass();
    r.engine->Variables().trackLoop = 0;
    r.Play(2000);
    EXPECT_EQ(r.Playing(), "-");

    CConsole taken;
    // Takes a name from the middle of the list beforehand. Sound.FX comes right after it and so
    // must be absent.
    CConsoleEntry().MakeIntVariable(&r.engine->Variables().fx, "Sound.Talks").Register(taken);
    EXPECT_EQ(RegisterSoundVariables(taken, *r.engine), 0);
    EXPECT_LT(taken.FindEntry("Sound.FX"), 0) << "registration stops at the taken name";
}

} // namespace music_request_test
