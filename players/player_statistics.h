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
    // Element `index` of the array statistics 25 (buildings destroyed, by owner player 0..15),
    // 26 (units destroyed, by owner player 0..15) and 27 (own units by experience level 0..8);
    // 0 for any other id or an index outside its array.
    int32_t GetArrayValue(int32_t id, int32_t index) const;
    // Stream form: the words (little-endian), then the name as a narrow string. 1 when the
    // stream is still good.
    int Save(CStream& stream) const;
    int Load(CStream& stream);
};
