#pragma once
// The production queue of one world the player takes part in (CPlayer::productionQueues).

#include "players/production/queued_production.h"

#include <cstdint>
#include <vector>

class CStream;

struct SWorldProductionQueue {
    int32_t worldIndex = 0;
    std::vector<SQueuedProduction> entries; // in the order of the requests

    // The world index (int32), then the requests in array form. A world index outside 0..3
    // marks the stream refused.
    int Save(CStream& stream) const;
    int Load(CStream& stream);
};
