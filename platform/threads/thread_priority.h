#pragma once
// Thread priorities: the sound mixer's thread asks to run before the game's other threads, so
// that its short passes keep their 5 ms rhythm on a busy machine.

// Raises the calling thread's scheduling priority as far as the system lets an ordinary process
// (it may not at all); the thread runs on either way.
void RaiseCurrentThreadPriority();
