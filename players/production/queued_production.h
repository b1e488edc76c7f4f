#pragma once
// One request in a world's production queue: a unit design the player asked for
// (SWorldProductionQueue, player_production.cpp).

#include <cstdint>

class CStream;

struct SQueuedProduction {
    int32_t designId = -1;
    // From the player's queueSerial; links the request to the production order it started.
    int32_t serial = 0;
    // Nonzero: produced again and again.
    int32_t repeat = 0;
    // Set by the start pass: the design's unit limit group had no room.
    int32_t limitBlocked = 0;
    // Set by the start pass: a kind-pattern count limit was reached.
    int32_t countBlocked = 0;

    // The five fields as int32. 1 when the stream is good.
    int Save(CStream& stream) const;
    int Load(CStream& stream);
};
