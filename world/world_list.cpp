/*
 * Reads and writes the world pointers held by the current game session, so switching sessions
 * switches them all; a slot outside the range reads as null and ignores writes.
 */
#include "world/world_list.h"

#include "world/game/game_session.h"

namespace {
SWorldSlots& Worlds() { return CurrentGameSession().WorldSlots(); }
} // namespace

CWorld* GetWorldSlot(int slot) { return slot >= 0 && slot < kWorldSlots ? Worlds().slots[slot] : nullptr; }

void SetWorldSlot(int slot, CWorld* world)
{
    if (slot >= 0 && slot < kWorldSlots)
        Worlds().slots[slot] = world;
}

CWorld* CurrentWorld() { return Worlds().current; }

void SetCurrentWorld(CWorld* world) { Worlds().current = world; }

CWorld* ViewedWorld() { return Worlds().viewed; }

void SetViewedWorld(CWorld* world) { Worlds().viewed = world; }
