#pragma once
// The commandable built-ins whose work lies in the unit classes: the root distance and location
// queries (0 to 4), the object's change mark (14), and the commandable queries and tests of
// indices 33 and 109 to 162: names, distances with their integer estimates, resources and fog,
// orders and object-kind tests. Bound with the unit built-ins. The map bounds, sides and the end
// of a command (125 to 136, 143) share their handlers with the platoon type's indices and are
// bound by the platoon built-ins, which serve units and platoons alike.

#include <cstdint>

// max(a, b) + min(a, b) / 2 of the absolute differences.
int PlaneEstimate(int a, int b);
// The largest + the middle one / 2 + the smallest / 4 of the absolute differences.
int SpaceEstimate(int a, int b, int c);

void BindCommandableBuiltins(bool bind);
