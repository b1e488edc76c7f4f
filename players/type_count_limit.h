#pragma once
// A kind-pattern count limit of a player (CPlayer::typeCountLimits): at most `limit` objects
// whose design matches the pattern. The pattern names a chassis table and, per part place, the
// tables of the two parts (template references reduced to their table: the low 16 bits 0), or
// -1 for any.

#include "objects/designs/unit_design.h"

#include <cstdint>

struct STypeCountLimit {
    CUnitDesign pattern;
    int32_t limit = 0;
    int32_t count = 0;
};
