#include "players/world/talk_sounds.h"

namespace {

ITalkSounds g_default;
ITalkSounds* g_sounds = &g_default;

} // namespace

ITalkSounds& TalkSounds() { return *g_sounds; }

void SetTalkSounds(ITalkSounds* sounds) { g_sounds = sounds != nullptr ? sounds : &g_default; }
