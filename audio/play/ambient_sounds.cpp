#include "audio/play/ambient_sounds.h"

namespace {
IAmbientSoundPass g_noPass;
IAmbientSoundPass* g_pass = &g_noPass;
} // namespace

void AmbientSounds::SetPass(IAmbientSoundPass* pass) { g_pass = pass != nullptr ? pass : &g_noPass; }

IAmbientSoundPass& AmbientSounds::Pass() { return *g_pass; }
