#include "objects/sight/sight_world.h"

#include "core/app/service_seam.h"

namespace {
CSightWorld* g_world = nullptr;
CSightWorld g_noWorld;
} // namespace

void SightWorld::Set(CSightWorld* world) { g_world = world; }

CSightWorld& SightWorld::Get() { return g_world ? *g_world : g_noWorld; }

namespace {
// The seam of the binding above (core/app/service_seam.h).
const CServiceSeam g_sightWorldSeam{"CSightWorld", [] { return IsRealService(&SightWorld::Get()); }};
} // namespace
