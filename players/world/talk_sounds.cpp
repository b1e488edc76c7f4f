/*
 * Hands out the installed talk sound service, or a silent default.
 */
#include "players/world/talk_sounds.h"

namespace {

ITalkSounds g_default;
const TServiceSlot<ITalkSounds> g_soundsSlot{"ITalkSounds", &g_default};

} // namespace

ITalkSounds& TalkSounds() { return g_soundsSlot.Get(); }
