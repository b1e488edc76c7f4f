#pragma once
// The repairer built-ins (indices 223 to 248): the operations through which a repairer's script
// claims, tests and services its targets. Bound with the unit built-ins.

void BindRepairerBuiltins(bool bind);
