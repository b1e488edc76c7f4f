/* One built-in called n times from a module loop, per event: the tile column of a unit and its hit
 * points (receiver checks through the script world's handles), a random number and the distance
 * estimate (no receiver). */
#include "script_module.h"

struct vars {
    int state;
    int word1;
};
SCRIPT_VARIABLES(struct vars);

SCRIPT_BUILTIN(0, int, Distance, (int x1, int y1, int x2, int y2));
SCRIPT_BUILTIN(4, int, GetLocationX, (unsigned unit));
SCRIPT_BUILTIN(5, int, ScriptRandom, (int n));
SCRIPT_BUILTIN(85, int, GetHP, (unsigned unit));

SCRIPT_ENTRY int event_0(struct vars* v, unsigned unit, int n) {
    int sum = 0, i;
    (void)v;
    for (i = 0; i < n; ++i) sum += GetLocationX(unit);
    return sum;
}

SCRIPT_ENTRY int event_1(struct vars* v, unsigned unit, int n) {
    int sum = 0, i;
    (void)v;
    for (i = 0; i < n; ++i) sum += GetHP(unit);
    return sum;
}

SCRIPT_ENTRY int event_2(struct vars* v, unsigned unit, int n) {
    int sum = 0, i;
    (void)v;
    (void)unit;
    for (i = 0; i < n; ++i) sum += ScriptRandom(100);
    return sum;
}

SCRIPT_ENTRY int event_3(struct vars* v, unsigned unit, int n) {
    int sum = 0, i;
    (void)v;
    (void)unit;
    for (i = 0; i < n; ++i) sum += Distance(i, 0, 3, i);
    return sum;
}
