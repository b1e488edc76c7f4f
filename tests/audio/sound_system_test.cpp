// The program's sound system binds its music player as the video players' sound track while it
// lives, and gives the one bound before back when it goes.

#include "audio/sound_system.h"
#include "platform/sound/memory_sound_driver.h"

#include <gtest/gtest.h>

#include <memory>
#include <typeinfo>

namespace sound_system_test {

TEST(SoundSystem, ItsMusicPlayerPlaysTheVideosSoundTracksWhileItLives)
{
    IVideoSoundTrack& silent = VideoSoundTrack();
    EXPECT_EQ(typeid(silent), typeid(IVideoSoundTrack)) << "no music player before the sound system";
    {
        CSoundSystem sound(std::make_unique<CMemorySoundDriver>());
        IVideoSoundTrack& playing = VideoSoundTrack();
        EXPECT_NE(typeid(playing), typeid(IVideoSoundTrack));
        // The engine is not started: the request is refused without harm.
        VideoSoundTrack().PlayVideoSound("Video\\intro0.tws");
        VideoSoundTrack().StopMusic();
        EXPECT_FALSE(sound.Engine().IsMusicPlaying());
    }
    EXPECT_EQ(&VideoSoundTrack(), &silent);
}

} // namespace sound_system_test
