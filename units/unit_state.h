#pragma once
// The state record of a unit that leaves its world and is made again elsewhere (saved between
// missions, moved to another world): its design, extended by what the design does not say of the
// running unit. The player code keeps the record as the design and fourteen numbers, in this
// order: hit points, damage counter, experience points, experience level, shield, mines left, and
// the round counts of the weapons (entry 2i the weapon mounted in slot i, 2i + 1 the weapon
// mounted on it; 0 where there is none).

#include <cstdint>

#include "objects/designs/unit_design.h"

class CCommandable;
class CUnit;

struct SUnitState {
    static constexpr int kValueCount = 14;
    static constexpr int kRoundEntries = 8;

    CUnitDesign design;
    int32_t hitPoints = 0;
    int32_t damage = 0;
    int32_t experiencePoints = 0;
    int32_t experienceLevel = 0;
    int32_t shield = 0;
    int32_t minesLeft = 0;
    int32_t rounds[kRoundEntries] = {};

    void WriteValues(int32_t out[kValueCount]) const;
    void ReadValues(const int32_t in[kValueCount]);
};

// The design of a commandable unit with what its script shows: flags computed, its name, its
// script's key as identifier, and a (command, value index) pair for every command whose option
// row has more than one value and a value above the first selected.
void FillDesignRecord(CCommandable& unit, CUnitDesign& design);
// The design, then the running values of the unit.
void FillStateRecord(CUnit& unit, SUnitState& record);
// The running values back into a unit made from the record's design.
void RestoreState(CUnit& unit, const SUnitState& record);
// Inserts the pair in the design's order: before the first pair that is not less than it.
void InsertDesignPair(CPairArray& pairs, const SDesignPair& pair);
// The key of the unit's script module; 16 zero bytes without a script.
void GetScriptKey(const CCommandable& unit, uint8_t out[16]);
int SameKey16(const uint8_t a[16], const uint8_t b[16]);
