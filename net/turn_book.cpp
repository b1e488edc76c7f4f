/*
 * Keeps the counters by which a session paces its turns and chooses the slots that hold it back.
 * Heard, Confirm and SetActive change one slot and then call Rechoose, which searches again only
 * where that change can matter, so Spread can read the choices directly. Pause votes work on
 * separate flags and per-slot counts. Start or Clear replaces the whole state, while Resynchronise
 * keeps active slots, pause counts and executed turns.
 */
#include "net/turn_book.h"

namespace {

constexpr int32_t kMaxPauseRequests = 5;

} // namespace

void STurnBook::Start(uint32_t tick)
{
    *this = STurnBook{};
    lastIssueTick = tick;
    lastTurnTick = tick;
}

void STurnBook::Clear(uint32_t tick)
{
    *this = STurnBook{};
    // The fresh book brings the defaults 5, 3 and 4, so these have to be zeroed afterwards.
    turnFactor = 0;
    lagLimit = 0;
    spreadLimit = 0;
    lastIssueTick = tick;
    lastTurnTick = tick;
}

int32_t STurnBook::TurnLength(uint32_t gameRate) const
{
    // With factor 5, a rate of 30 gives 30 * 0.05 * 5 = 7.5, cut to 7. A factor of 0, as after
    // Clear, gives 1.
    const int32_t length = static_cast<int32_t>(static_cast<double>(gameRate) * 0.05 * turnFactor);
    return length < 1 ? 1 : length;
}

void STurnBook::SetActive(int slot, bool active)
{
    if (slot < 0 || slot >= kSessionSlots)
        return;
    slots[slot].active = active ? 1 : 0;
    Rechoose(slot);
}

void STurnBook::Heard(int slot)
{
    if (slot < 0 || slot >= kSessionSlots)
        return;
    slots[slot].active = 1;
    slots[slot].lastHeard = static_cast<int32_t>(issuedTurns);
    Rechoose(slot);
}

void STurnBook::Confirm(int slot, int32_t value)
{
    if (slot < 0 || slot >= kSessionSlots)
        return;
    slots[slot].active = 1;
    if (value > slots[slot].confirmed)
        slots[slot].confirmed = value;
    Rechoose(slot);
}

void STurnBook::Rechoose(int changed)
{
    if (changed == mostLagging || slots[mostLagging].active == 0) {
        // Restarting at slot 0 makes the lowest slot win a tie; the two searches below start from
        // the current choice, which therefore keeps a tie. An inactive starting slot yields to the
        // first active one.
        mostLagging = 0;
        for (int i = 0; i < kSessionSlots; ++i)
            if (slots[i].active != 0 &&
                (slots[mostLagging].active == 0 || slots[i].lastHeard < slots[mostLagging].lastHeard))
                mostLagging = i;
    }
    if (changed == fewestConfirmed || slots[fewestConfirmed].active == 0) {
        for (int i = 0; i < kSessionSlots; ++i)
            if (slots[i].active != 0 &&
                (slots[fewestConfirmed].active == 0 || slots[i].confirmed < slots[fewestConfirmed].confirmed))
                fewestConfirmed = i;
    }
    if (changed == mostConfirmed || slots[mostConfirmed].active == 0) {
        for (int i = 0; i < kSessionSlots; ++i)
            if (slots[i].active != 0 &&
                (slots[mostConfirmed].active == 0 || slots[i].confirmed > slots[mostConfirmed].confirmed))
                mostConfirmed = i;
    } else if (changed >= 0 && changed < kSessionSlots && slots[changed].active != 0 &&
               slots[changed].confirmed > slots[mostConfirmed].confirmed) {
        mostConfirmed = changed;
    }
}

void STurnBook::PauseVote(int slot, int hostSlot)
{
    if (slot < 0 || slot >= kSessionSlots)
        return;
    int32_t& requests = slots[slot].pauseRequests;
    if (slot == hostSlot) {
        if (hostPause != 0) {
            hostPause = 0;
            clientPause = 0;
        } else if (clientPause != 0) {
            // Ending a pause costs the host no request; only the branch below counts.
            clientPause = 0;
        } else if (++requests <= kMaxPauseRequests) {
            hostPause = 1;
        }
        return;
    }
    if (hostPause != 0)
        return;
    // A client's resume counts as well: requests 1, 3 and 5 pause, 2 and 4 resume, and from the
    // sixth on a request can only end a client pause.
    ++requests;
    if (requests > kMaxPauseRequests || clientPause != 0)
        clientPause = 0;
    else
        clientPause = 1;
}

void STurnBook::Resynchronise(uint32_t tick)
{
    issuedTurns = 0;
    lastIssueTick = tick;
    for (STurnSlot& slot : slots) {
        slot.lastHeard = 0;
        slot.confirmed = -1;
    }
    mostLagging = 0;
}
