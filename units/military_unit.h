#pragma once
// CMilitaryUnit: a movable unit that differs from the plain unit only in what the interface
// offers for it: the attack pointers whenever it is not busy, and the flying commands (6 and 9)
// only when it flies. It has no fields of its own and is saved as a plain unit. Its owner counts
// it among its military units.

#include "units/unit.h"

class CMilitaryUnit : public CUnit {
public:
    static constexpr CTypeMask kClassId = 0x10300101;

    uint32_t GetClassId() const override { return kClassId; }
    int IsCommandAvailable(int command) override;
    void AdjustCommandStates(int32_t* states) override;
};

// The pointer-table entries that offer an attack, and the pointer kind they get.
inline constexpr int kAttackPointerEntries[] = {24, 25, 26, 27, 28, 29, 36, 37, 51};
constexpr int32_t kAttackPointerKind = 12;
