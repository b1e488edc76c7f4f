#pragma once
// A buffer of units that a player keeps off the map under a key (units carried between
// missions): per unit its design and its 14 state values, in saved order.
//
// Saved form: the key (int32), then the units in array form (count, grow step, each unit as its
// design's own form and the 14 int32). 1 when the stream is still good.

#include <cstdint>
#include <vector>

#include "objects/designs/unit_design.h"

class CStream;

struct SSavedUnit {
    // The fewest bytes of a saved unit: the smallest design form and the 14 values.
    static constexpr uint32_t kMinSavedBytes = 40 + 14 * 4;

    CUnitDesign design;
    int32_t state[14] = {};

    int Save(CStream& stream) const;
    int Load(CStream& stream);
};

struct SSavedUnitBuffer {
    // The fewest bytes of a saved buffer: the key and an empty list.
    static constexpr uint32_t kMinSavedBytes = 12;

    int32_t key = 0;
    std::vector<SSavedUnit> units;

    int Save(CStream& stream) const;
    int Load(CStream& stream);
};
