// The interface's sounds on the sound engine: the toolkit's interface sounds (buttons, tabs,
// dialogs) and the campaign built-ins' music and named waves.
#include "audio/engine_rig.h"
#include "audio/layer2_stream.h"
#include "audio/play/sound_play.h"
#include "interface/campaign_sounds.h"
#include "interface/toolkit_host.h"
#include "ui/toolkit.h"
#include "world/game/game_session.h"

#include <gtest/gtest.h>

namespace interface_sounds_test {

struct SSoundedInterface : audiotest::SEngineRig {
    CToolkit toolkit;
    CToolkitScope toolkitScope{toolkit};
    // Filled only after Start(), since it needs the running engine. As the last member it is
    // released first, ahead of the toolkit and the rig.
    std::unique_ptr<CSoundEngineScope> current;

    SSoundedInterface()
    {
        EXPECT_EQ(Start(), 1);
        current = std::make_unique<CSoundEngineScope>(*engine);
    }
    // The destructor body runs before members and base are destroyed, so the toolkit drops its
    // sample references while the engine is still there.
    ~SSoundedInterface() { toolkit.Sounds().clear(); }
};

TEST(InterfaceSounds, TheToolkitsSoundsPlayAtTheInterfaceVolume)
{
    SSoundedInterface s;
    CSoundSample* click = s.WaveOf("Interface\\Click.wav", 400, [](uint32_t) { return 1000; });
    // Index 0 holds a sample and index 1 an empty reference; 2 and -1 lie outside the list. The
    // last three must start no voice.
    s.toolkit.Sounds().push_back(TRefPtr<CSoundSample>(click));
    s.toolkit.Sounds().push_back(TRefPtr<CSoundSample>());
    CInterfaceToolkitHost host(CurrentGameSession());
    host.PlayInterfaceSound(1);
    host.PlayInterfaceSound(2);
    host.PlayInterfaceSound(-1);
    EXPECT_EQ(s.engine->GetVoiceCount(), 0) << "no sound, no voice";
    host.PlayInterfaceSound(0);
    ASSERT_EQ(s.engine->GetVoiceCount(), 1);
    // General volume 128 and interface volume 127: level 31.
    EXPECT_EQ(s.engine->GetVoice(0).leftVolume, 31);
    EXPECT_EQ(s.engine->GetVoice(0).rightVolume, 31);
    s.engine->Variables().generalVolume = 255;
    s.engine->Variables().interfaceSoundVolume = 255;
    // The first click still holds voice 0, so the new volumes show on voice 1: 255 x 255 / 255 / 2
    // = 127.
    host.PlayInterfaceSound(0);
    EXPECT_EQ(s.engine->GetVoice(1).leftVolume, 127);
}

TEST(InterfaceSounds, CampaignScriptsPlayWavesByClassAndStreamMusic)
{
    SSoundedInterface s;
    s.WaveOf("Voices\\Hello.wav", 400, [](uint32_t) { return 500; });
    // Only 40 samples long against 400, so the length alone tells which wave a voice is playing.
    s.WaveOf("Default\\Default.wav", 40, [](uint32_t) { return 1; });
    ASSERT_TRUE(s.folder.Put("Music\\Theme.tws", audiotest::RandomLayer2Stream(31, 20)));
    CEngineCampaignSounds sounds(*s.engine);
    sounds.PlaySample("Voices\\Hello.wav", -1);
    sounds.PlaySample("Voices\\Hello.wav", 0);
    sounds.PlaySample("Voices\\Hello.wav", 8);
    sounds.PlaySample("Voices\\Missing.wav", 1);
    // Class 0 is silent but still takes a voice, which keeps the indices below in the order of the
    // calls.
    ASSERT_EQ(s.engine->GetVoiceCount(), 4);
    EXPECT_EQ(s.engine->GetVoice(0).leftVolume, 31) << "the interface volume";
    EXPECT_EQ(s.engine->GetVoice(1).leftVolume, 0) << "class 0 is silent";
    // Compared with the engine's own level first, then with a fixed number, so that an error
    // shared by both sides of this check would still show.
    EXPECT_EQ(s.engine->GetVoice(2).leftVolume, CategoryLevel(*s.engine, 8));
    EXPECT_EQ(s.engine->GetVoice(2).leftVolume, 51) << "briefings: 204 x 128 / 255 / 2";
    EXPECT_EQ(s.engine->GetVoice(3).sample->length, 40u) << "a missing wave plays the default one";
    // The three plays of the same name share one sample instead of loading it again; the missing
    // wave's voice refers to the default sample and adds nothing here.
    EXPECT_EQ(s.engine->GetVoice(0).sample->GetRefCount(), 4) << "the rig, and three voices";

    sounds.PlayMusic("Music\\Theme.tws");
    s.engine->RunMixerPass();
    bool music = false;
    // The music is looked for by sample name, so the test does not depend on which voice it was
    // given.
    for (int i = 0; i < s.engine->GetVoiceCount(); ++i)
        music = music || s.engine->GetVoice(i).sample->GetName() == "Music\\Theme.tws";
    EXPECT_TRUE(music);
    EXPECT_EQ(s.engine->GetMusicLevel(), s.engine->MusicLevelOf(eMusicGameTrack));
}

} // namespace interface_sounds_test
