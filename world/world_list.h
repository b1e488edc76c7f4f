#pragma once
// The worlds of the current game session (world/game/game_session.h): four slots (a free slot
// holds none), the current world, which code that works on one world at a time sets for the
// duration of a call, and the viewed world, the one the interface shows and the world-map
// picture follows.

class CWorld;

constexpr int kWorldSlots = 4;

// A game session's worlds; the slots do not own them (world/game/world_slots.h does).
struct SWorldSlots {
    CWorld* slots[kWorldSlots] = {};
    CWorld* current = nullptr;
    CWorld* viewed = nullptr;
};

CWorld* GetWorldSlot(int slot);
void SetWorldSlot(int slot, CWorld* world);
CWorld* CurrentWorld();
void SetCurrentWorld(CWorld* world);
CWorld* ViewedWorld();
void SetViewedWorld(CWorld* world);

// Makes a world current for its lifetime and restores the previous one afterwards.
class CCurrentWorldScope {
public:
    explicit CCurrentWorldScope(CWorld* world) : m_previous(CurrentWorld()) { SetCurrentWorld(world); }
    ~CCurrentWorldScope() { SetCurrentWorld(m_previous); }
    CCurrentWorldScope(const CCurrentWorldScope&) = delete;
    CCurrentWorldScope& operator=(const CCurrentWorldScope&) = delete;

private:
    CWorld* m_previous;
};
