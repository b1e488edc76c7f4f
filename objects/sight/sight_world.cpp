/*
 * Gives access to the sight world through a service slot with g_noWorld as its default.
 */
#include "objects/sight/sight_world.h"

namespace {
CSightWorld g_noWorld;
const TServiceSlot<CSightWorld> g_worldSlot{"CSightWorld", &g_noWorld};
} // namespace

CSightWorld& SightWorld::Get() { return g_worldSlot.Get(); }
