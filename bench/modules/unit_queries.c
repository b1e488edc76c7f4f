/* The unit queries of the built-in benchmark: a loop of position and hit-point queries on a unit. */
#include "script_module.h"

struct vars {
    int state;
    int word1;
};
SCRIPT_VARIABLES(struct vars);

SCRIPT_BUILTIN(4, int, GetLocationX, (unsigned unit));
SCRIPT_BUILTIN(85, int, GetHitPoints, (unsigned unit));

/* n rounds of the two queries on the unit. */
SCRIPT_ENTRY int event_0(struct vars* v, unsigned unit, int n) {
    int sum = 0;
    int i;
    (void)v;
    for (i = 0; i < n; ++i) sum += GetLocationX(unit) + GetHitPoints(unit);
    return sum;
}
