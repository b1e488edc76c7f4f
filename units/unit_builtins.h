#pragma once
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
