#include "world/world_list.h"

namespace {
CWorld* g_slots[kWorldSlots] = {};
CWorld* g_current = nullptr;
CWorld* g_viewed = nullptr;
} // namespace

CWorld* GetWorldSlot(int slot)
{
    return slot >= 0 && slot < kWorldSlots ? g_slots[slot] : nullptr;
}

void SetWorldSlot(int slot, CWorld* world)
{
    if (slot >= 0 && slot < kWorldSlots)
        g_slots[slot] = world;
}

CWorld* CurrentWorld()
{
    return g_current;
}

void SetCurrentWorld(CWorld* world)
{
    g_current = world;
}

CWorld* ViewedWorld()
{
    return g_viewed;
}

void SetViewedWorld(CWorld* world)
{
    g_viewed = world;
}
