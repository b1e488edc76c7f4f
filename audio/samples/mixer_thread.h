#pragma once
// Which thread is the sound engine's mixer thread. The mixer must never wait for a file: wave
// and wave-pack loading assert that they do not run on it.

namespace MixerThread {
// Marks the calling thread as the mixer thread (or no longer).
void MarkCurrent(bool mixer);
bool IsCurrent();
} // namespace MixerThread
