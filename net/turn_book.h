#pragma once
// The turn values of a session: the turn length and its limits, the turns issued (host) and
// executed (every peer), the pause, and per player slot the bookkeeping of the host's hold and
// lag rules with the three chosen slots (the most lagging, the one with the fewest and the one
// with the most confirmed turns). Reset when a session starts and when a host resynchronises.

#include <cstdint>

constexpr int kSessionSlots = 8;

struct STurnSlot {
    int32_t active = 0;
    int32_t confirmed = 0;  // turns the slot's peer reported as executed
    int32_t lastHeard = -1; // turns issued when the host last accepted an entry of the slot
    int32_t pauseRequests = 0;
};

struct STurnBook {
    int32_t turnFactor = 5;
    int32_t lagLimit = 3;
    int32_t spreadLimit = 4;
    uint32_t issuedTurns = 0;
    uint32_t lastIssueTick = 0;
    uint32_t executedTurns = 0;
    uint32_t lastTurnTick = 0;
    int32_t paused = 0;
    int32_t hostPause = 0;
    int32_t clientPause = 0;
    STurnSlot slots[kSessionSlots];
    int32_t mostLagging = 0;
    int32_t fewestConfirmed = 0;
    int32_t mostConfirmed = 0;

    // The values of a new session, the ticks at tick.
    void Start(uint32_t tick);
    // Everything zero (last heard -1), the ticks at tick: the state after a session closed.
    void Clear(uint32_t tick);

    // Ticks per turn at a game rate: the integer part of rate * 0.05 * factor, at least 1.
    int32_t TurnLength(uint32_t gameRate) const;

    // Marks a slot active or inactive and chooses the slots again.
    void SetActive(int slot, bool active);
    // The slot's last heard value becomes the issued turns (the slot active).
    void Heard(int slot);
    // Raises the slot's confirmed turns to value (never lowers them), the slot active.
    void Confirm(int slot, int32_t value);
    // Searches the choices again where the slot that changed is the choice or the choice is no
    // longer active.
    void Rechoose(int changed);
    // confirmed of the most- minus the fewest-confirmed slot.
    int32_t Spread() const { return slots[mostConfirmed].confirmed - slots[fewestConfirmed].confirmed; }

    // A pause request (marker 253) accepted from the slot; hostSlot is the host's own.
    void PauseVote(int slot, int hostSlot);

    // The host's resynchronisation: issued 0, last issue at tick, last heard 0, confirmed -1,
    // the most lagging slot 0.
    void Resynchronise(uint32_t tick);
};
