/*
 * Looks the pass up through a service slot that falls back to g_noPass.
 */
#include "audio/play/ambient_sounds.h"

namespace {
IAmbientSoundPass g_noPass;
const TServiceSlot<IAmbientSoundPass> g_passSlot{"IAmbientSoundPass", &g_noPass};
} // namespace

IAmbientSoundPass& AmbientSounds::Pass() { return g_passSlot.Get(); }
