#pragma once
// One player's statistics in one world: 25 single counters (words 0-24), buildings destroyed by
// owner player (words 25-40), units destroyed by owner player (words 41-56), own units by
// experience level (words 57-65), the score and the two kill sums (words 66-68), the player's
// name (word 69), seven values of the owner (words 70-76: player type, local flag, player bit,
// player index, race, side colour, money) and its banner key (words 77-80). The world player fills
// words 66-80 when the statistics are read. Copies share the name string.

#include "core/text/ref_string.h"

#include <cstdint>

class CStream;

struct SPlayerStatistics {
    // The counter words 0-68; the name, the owner's values and the banner follow apart.
    static constexpr int kWords = 69;
    static constexpr int kOwnerValues = 7;
    static constexpr int kFirstLevelWord = 57;
    static constexpr int kLevels = 9;

    int32_t words[kWords] = {};
    CRefString name;
    int32_t ownerValues[kOwnerValues] = {};
    uint8_t bannerKey[16] = {};

    // Counters, name and banner to 0; the owner's values stay but the local flag (they are
    // filled again before they are read).
    void Reset();
    // Element `index` of the array statistics 25 (buildings destroyed, by owner player 0..15),
    // 26 (units destroyed, by owner player 0..15) and 27 (own units by experience level 0..8);
    // 0 for any other id or an index outside its array.
    int32_t GetArrayValue(int32_t id, int32_t index) const;
    // Statistic value `index`: 0..24 the counter of that word, 28 the score, 29 and 30 the two
    // kill sums; 0 for every other index.
    int32_t GetValue(int32_t index) const;
    // Stream form: the counter words (little-endian), the name as a wide text (a count of UTF-16
    // characters and the characters), the owner's values and the banner key. 1 when the stream
    // is still good.
    int Save(CStream& stream) const;
    int Load(CStream& stream);
};
