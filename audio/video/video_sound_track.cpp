#include "audio/video/video_sound_track.h"

#include "core/app/service_seam.h"

namespace {

IVideoSoundTrack g_silent;
IVideoSoundTrack* g_bound = nullptr;

} // namespace

IVideoSoundTrack& VideoSoundTrack() { return g_bound != nullptr ? *g_bound : g_silent; }

IVideoSoundTrack* SetVideoSoundTrack(IVideoSoundTrack* soundTrack)
{
    IVideoSoundTrack* previous = g_bound;
    g_bound = soundTrack;
    return previous;
}

namespace {
// The seam of the binding above (core/app/service_seam.h).
const CServiceSeam g_videoSoundTrackSeam{"IVideoSoundTrack", [] { return IsRealService(&VideoSoundTrack()); }};
} // namespace
