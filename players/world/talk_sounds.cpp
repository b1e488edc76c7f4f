#include "players/world/talk_sounds.h"

#include "core/app/service_seam.h"

namespace {

ITalkSounds g_default;
ITalkSounds* g_sounds = &g_default;

} // namespace

ITalkSounds& TalkSounds() { return *g_sounds; }

void SetTalkSounds(ITalkSounds* sounds) { g_sounds = sounds != nullptr ? sounds : &g_default; }

namespace {
// The seam of the binding above (core/app/service_seam.h).
const CServiceSeam g_talkSoundsSeam{"ITalkSounds", [] { return IsRealService(&TalkSounds()); }};
} // namespace
