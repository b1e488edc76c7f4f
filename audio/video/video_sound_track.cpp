/*
 * Hands callers the bound sound track service, or one shared silent object until then.
 */
#include "audio/video/video_sound_track.h"

namespace {
IVideoSoundTrack g_silent;
const TServiceSlot<IVideoSoundTrack> g_soundTrackSlot{"IVideoSoundTrack", &g_silent};
} // namespace

IVideoSoundTrack& VideoSoundTrack() { return g_soundTrackSlot.Get(); }
