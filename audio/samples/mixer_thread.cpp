#include "audio/samples/mixer_thread.h"

namespace {

// Per thread, not shared state: set only by the mixer thread for itself.
thread_local bool t_mixer = false;

} // namespace

void MixerThread::MarkCurrent(bool mixer) { t_mixer = mixer; }

bool MixerThread::IsCurrent() { return t_mixer; }
