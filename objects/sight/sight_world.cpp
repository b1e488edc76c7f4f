#include "objects/sight/sight_world.h"

namespace {
CSightWorld* g_world = nullptr;
CSightWorld g_noWorld;
} // namespace

void SightWorld::Set(CSightWorld* world) { g_world = world; }

CSightWorld& SightWorld::Get() { return g_world ? *g_world : g_noWorld; }
