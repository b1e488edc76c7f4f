#pragma once
// The platoon script type's built-ins (331 to 408), and the commandable entries that share their
// handlers (the ability tests, the world bounds, the relation tests and the command finish):
// binding them to their indices. The program binds them with the unit services.

void BindPlatoonBuiltins(bool bind);
