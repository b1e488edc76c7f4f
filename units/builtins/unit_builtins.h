#pragma once
#include <cstdint>

class CWorldPlayer;
// The built-ins of unit scripts (the commandable type's entries 18 to 108, the armed unit's 172 to
// 192 and the carrying unit's 323 and 324): binding them to their indices. BindUnitServices binds
// and unbinds them with the rest of the units.

void BindUnitBuiltins(bool bind);

// The unit type's order, user-command, building-command and recording built-ins (2252-2363 with
// their unit-command twins 2400-2511, and 2373-2378), bound and unbound with the unit built-ins.
void BindUnitCommandBuiltins(bool bind);

// The unit type's state, damage, ownership and train built-ins (2364-2372, 2379-2396), bound and
// unbound with the unit built-ins.
void BindUnitObjectBuiltins(bool bind);

// The player built-in CreateMine (1123), bound and unbound with the unit built-ins.
void BindMineBuiltin(bool bind);

// The player built-in GetNumberOfUnits (mask) (1222), bound and unbound with the unit built-ins.
// The mask holds category bits (0x100 class 0x1300101, 0x200 builders, 0x800 class 0x700101,
// 0x40000 classes 0x2300101 and 0x4300101, and for other units 0x8000, 0x4000 or 0x10000 by
// their ability equipment (ability bits 4, 8, 2), 0x2000 armed, 0x1000 the rest) and movement
// class bits (1 class 0, 2 class 1, 4 class 2, 8 classes 3 to 5); a unit counts when both of its
// bits are in the mask.
void BindUnitKindBuiltin(bool bind);
int CountUnitsOfKinds(CWorldPlayer& worldPlayer, uint32_t mask);
