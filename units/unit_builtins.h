#pragma once
// The built-ins of unit scripts (the commandable type's entries 18 to 108, the armed unit's 172 to
// 192 and the carrying unit's 323 and 324): binding them to their indices. BindUnitServices binds
// and unbinds them with the rest of the units.

void BindUnitBuiltins(bool bind);

// The player built-in CreateMine (1123), bound and unbound with the unit built-ins.
void BindMineBuiltin(bool bind);
