#include "audio/play/ambient_sounds.h"

#include "core/app/service_seam.h"

namespace {
IAmbientSoundPass g_noPass;
IAmbientSoundPass* g_pass = &g_noPass;
} // namespace

void AmbientSounds::SetPass(IAmbientSoundPass* pass) { g_pass = pass != nullptr ? pass : &g_noPass; }

IAmbientSoundPass& AmbientSounds::Pass() { return *g_pass; }

namespace {
// The seam of the binding above (core/app/service_seam.h).
const CServiceSeam g_ambientSoundPassSeam{"IAmbientSoundPass", [] { return IsRealService(&AmbientSounds::Pass()); }};
} // namespace
