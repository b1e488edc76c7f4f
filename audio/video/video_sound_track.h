#pragma once
// What the video players (the intro movie and the toolkit's video control) ask of the music
// player: start the sound track of a video (a ".tws" music file, read whole and played at once),
// stop the music, and take the music over from the game's playlist so that the playlist does not
// start its next track under the video. The program binds the sound engine's music player at
// start-up; until then the default does nothing, and videos play silent.

#include "core/app/program_context.h"

class IVideoSoundTrack {
public:
    virtual ~IVideoSoundTrack() = default;
    virtual void PlayVideoSound(const char* /*name*/) {}
    virtual void StopMusic() {}
    virtual void ReleasePlaylist() {}
};

// The music player bound in the program's context (ProgramContext().Bind<IVideoSoundTrack>), or
// the silent default.
IVideoSoundTrack& VideoSoundTrack();
