/*
 * Hands out visit stamps from one session counter: 2, 4, 6 up to 0xFFFE after a reset, then 1, 3,
 * 5 up to 0xFFFF, with the clearer called before each restart at 1.
 */
#include "world/tiles/unit_stamp.h"

#include "core/app/game_session_parts.h"

namespace {
UnitStampClearer g_clearer = nullptr;

// The last stamp given in the game session.
struct SUnitStamp {
    uint16_t stamp = 0;
};
uint16_t& Stamp() { return SessionPart<SUnitStamp>().stamp; }
} // namespace

void SetUnitStampClearer(UnitStampClearer clearer) { g_clearer = clearer; }

uint16_t NextUnitStamp()
{
    uint16_t& stamp = Stamp();
    if (stamp >= 0xFFFE) {
        if (g_clearer)
            g_clearer();
        stamp = 1;
        return stamp;
    }
    stamp = static_cast<uint16_t>(stamp + 2);
    return stamp;
}

void ResetUnitStamp() { Stamp() = 0; }
