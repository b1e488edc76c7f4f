#pragma once
// A buffer of units that a player keeps off the map under a key (units carried between
// missions): per unit its design and its 14 state values, in saved order.

#include <cstdint>
#include <vector>

#include "objects/designs/unit_design.h"

struct SSavedUnit {
    CUnitDesign design;
    int32_t state[14] = {};
};

struct SSavedUnitBuffer {
    int32_t key = 0;
    std::vector<SSavedUnit> units;
};
