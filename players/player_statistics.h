#pragma once
// One player's statistics in one world: 25 single counters (words 0-24), buildings destroyed by
// owner player (words 25-40), units destroyed by owner player (words 41-56), own units by
// experience level (words 57-65), and the player's name. Copies share the name string.

#include "core/text/ref_string.h"

#include <cstdint>

class CStream;

struct SPlayerStatistics {
    static constexpr int kWords = 66;

    int32_t words[kWords] = {};
    CRefString name;

    void Reset();
    // Stream form: the words (little-endian), then the name as a narrow string. 1 when the
    // stream is still good.
    int Save(CStream& stream) const;
    int Load(CStream& stream);
};
