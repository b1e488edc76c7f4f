// The plays of the game's sounds: a talk from a pack of a talk set at the units' or the
// buildings' volume, and the flagged slots of an object's sound set at the effects volume and
// the object's ear levels, one-shot or kept going by their owner.
#include "audio/play/sound_play.h"

#include "audio/sound_set_rig.h"

#include <gtest/gtest.h>

namespace sound_play_test {
namespace {

struct STalkRig : audiotest::SSoundSetRig {
    CSoundSet* talk = nullptr;
    STalkRig()
    {
        EXPECT_EQ(Start(), 1);
        WaveOf("Talk\\Yes.wav", 400, [](uint32_t) { return 100; });
        WaveOf("Talk\\Hurt.wav", 400, [](uint32_t) { return 200; });
        PutPack("Reply", {{80, "Talk\\Yes.wav"}}, {{100, "Talk\\Hurt.wav"}});
        talk = Set(0x10004, {"Reply", ""});
    }
};

TEST(TalkPlays, TalksPlayTheirPacksEntryAtTheVolumeOfTheirKind)
{
    struct SCase {
        const char* what;
        bool unit;
        int message;
        int group;
        int32_t units, buildings, talks;
        int expectedResult;
        int32_t expectedLevel; // -1: no voice
        const char* expectedWave;
    } const cases[] = {
        // V = 127 x 128 / 255 = 63; level = 80 x 63 / 200.
        {"a unit's reply, group 0", true, 0, 0, 127, 127, 1, 1, 25, "Talk\\Yes.wav"},
        {"a badly damaged unit's reply, group 1", true, 0, 1, 127, 127, 1, 1, 31, "Talk\\Hurt.wav"},
        {"units volume 0", true, 0, 0, 0, 127, 1, 1, -1, nullptr},
        {"talk switched off", true, 0, 0, 127, 127, 0, 1, -1, nullptr},
        {"a slot without a pack", true, 1, 0, 127, 127, 1, 0, -1, nullptr},
        // V = 255 x 128 / 255 = 128; level = 80 x 128 / 200.
        {"a player's talk at the buildings volume", false, 0, 0, 0, 255, 1, 1, 51, "Talk\\Yes.wav"},
        {"buildings volume 0", false, 0, 0, 255, 0, 1, 1, -1, nullptr},
    };
    for (const SCase& c : cases) {
        STalkRig rig;
        SSoundVariables& v = rig.engine->Variables();
        v.unitsVolume = c.units;
        v.buildingsVolume = c.buildings;
        v.talks = c.talks;
        const int result = c.unit ? PlayUnitTalkSound(*rig.engine, rig.talk, c.message, c.group)
                                  : PlayTalkSound(*rig.engine, rig.talk, c.message);
        EXPECT_EQ(result, c.expectedResult) << c.what;
        if (c.expectedLevel < 0) {
            EXPECT_EQ(rig.engine->GetVoiceCount(), 0) << c.what;
            continue;
        }
        ASSERT_EQ(rig.engine->GetVoiceCount(), 1) << c.what;
        const SVoiceView voice = rig.engine->GetVoice(0);
        EXPECT_EQ(voice.leftVolume, c.expectedLevel) << c.what;
        EXPECT_EQ(voice.rightVolume, c.expectedLevel) << c.what;
        EXPECT_EQ(voice.sample->GetName(), c.expectedWave) << c.what;
        EXPECT_EQ(voice.owner, 0u) << c.what;
    }
    // A stopped engine plays nothing.
    STalkRig stopped;
    stopped.engine->StopSoundEngine();
    EXPECT_EQ(PlayUnitTalkSound(*stopped.engine, stopped.talk, 0, 0), 0);
    EXPECT_EQ(PlayTalkSound(*stopped.engine, stopped.talk, 0), 0);
}

TEST(ObjectSoundPlays, FlaggedSlotsPlayAtTheEarLevelsOneShotOrKeptByTheirOwner)
{
    audiotest::SSoundSetRig rig;
    ASSERT_EQ(rig.Start(), 1);
    rig.WaveOf("Fx\\Shot.wav", 400, [](uint32_t) { return 100; });
    rig.WaveOf("Fx\\Engine.wav", 400, [](uint32_t) { return 100; });
    rig.PutPack("Shot", {{80, "Fx\\Shot.wav"}});
    rig.PutPack("Full", {{100, "Fx\\Shot.wav"}});
    rig.PutPack("Engine", {{100, "Fx\\Engine.wav"}});
    // Slot 0 the shot, slot 4 empty, slot 5 the engine's hum; slots 6 and 7 past the set's end.
    CSoundSet* set = rig.Set(0x20001, {"Shot", "", "", "", "", "Engine"});
    const uintptr_t owner = 0x5000;

    // Flags 0x11: slot 0 plays (p = 80), slot 4 has no pack. V = 204 x 128 / 255 = 102;
    // left = 102 x 80 x 127 / 51200 = 20, right = 102 x 80 x 64 / 51200 = 10.
    PlayObjectSounds(*rig.engine, owner, set, 0x11, 127, 64);
    ASSERT_EQ(rig.engine->GetVoiceCount(), 1);
    EXPECT_EQ(rig.engine->GetVoice(0).leftVolume, 20);
    EXPECT_EQ(rig.engine->GetVoice(0).rightVolume, 10);
    EXPECT_EQ(rig.engine->GetVoice(0).owner, 0u) << "one-shot sounds have no owner";

    // p = 100 and ear factors 127 and 0: left 25, right 0.
    CSoundSet* full = rig.Set(0x20002, {"Full"});
    PlayObjectSounds(*rig.engine, owner, full, 0x01, 127, 0);
    ASSERT_EQ(rig.engine->GetVoiceCount(), 2);
    EXPECT_EQ(rig.engine->GetVoice(1).leftVolume, 25);
    EXPECT_EQ(rig.engine->GetVoice(1).rightVolume, 0);

    // A continuous slot is the owner's keyed voice: asked for again, it is refreshed, not doubled.
    for (int update = 0; update < 3; ++update) {
        rig.engine->BeginSoundUpdate(0);
        PlayObjectSounds(*rig.engine, owner, set, 0xE0, 127, 127);
        rig.engine->EndSoundUpdate();
    }
    int kept = 0;
    for (int i = 0; i < rig.engine->GetVoiceCount(); ++i)
        kept += rig.engine->GetVoice(i).owner == owner ? 1 : 0;
    EXPECT_EQ(kept, 1);

    // Effects off, or no set: nothing.
    const int voices = rig.engine->GetVoiceCount();
    rig.engine->Variables().fx = 0;
    PlayObjectSounds(*rig.engine, owner, set, 0xFF, 127, 127);
    rig.engine->Variables().fx = 1;
    PlayObjectSounds(*rig.engine, owner, nullptr, 0xFF, 127, 127);
    EXPECT_EQ(rig.engine->GetVoiceCount(), voices);
}

} // namespace
} // namespace sound_play_test
