#pragma once
// One research in the player's research queue (CPlayer::researchQueue, player_research.cpp).

#include <cstdint>

class CStream;

struct SResearchEntry {
    static constexpr uint8_t kWaiting = 0;
    static constexpr uint8_t kHeld = 1;
    static constexpr uint8_t kResearching = 2;

    int32_t research = -1; // index in the research table
    uint8_t state = kWaiting;
    int32_t paid = 0;
    int32_t price = 0; // the research's price when it was queued
    int32_t ticksLeft = 0;
    int32_t totalTicks = 0;
    int32_t number = -1; // shown position: 1, 2, 3 ... for entries not held, -1 for held ones

    // The research by name (a name the database no longer holds loads as -1), the state byte,
    // then paid, price, ticksLeft, totalTicks and number as int32. 1 when the stream is good.
    int Save(CStream& stream) const;
    int Load(CStream& stream);
};
