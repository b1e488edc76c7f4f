/* A test script for instances: states with waits, commands and events of every argument
 * count, data references, saving through the serialise built-in, and built-ins that the tests
 * bind to run other instances, throw, or record the clean-up. */
#include "script_module.h"

struct vars {
    int state;
    int word1;
    int saved;
    int unsaved;
    int ticks;
};
SCRIPT_VARIABLES(struct vars);

SCRIPT_BUILTIN(8, void, SerializeScriptInt, (int* variable));
SCRIPT_BUILTIN(300, int, RunOther, (int value));
SCRIPT_BUILTIN(301, int, Throwing, (int value));
SCRIPT_BUILTIN(302, int, CleanedUp, (int value));

static int table[4] = {10, 20, 30, 40};

/* State 0 counts a tick and waits 3 steps; state 1 adds 100 and goes back to state 0. */
SCRIPT_ENTRY int state_0(struct vars* v) { v->ticks++; return 3; }
SCRIPT_ENTRY int state_1(struct vars* v) { v->ticks += 100; v->state = 0; return -1; }

SCRIPT_ENTRY int command_0(struct vars* v) { CleanedUp(v->saved); return 0; }
SCRIPT_ENTRY int command_1(struct vars* v) {
    SerializeScriptInt(&v->state);
    SerializeScriptInt(&v->saved);
    SerializeScriptInt(&v->ticks);
    return 1;
}
/* Stores its argument and reads the data block through a relocated reference. */
SCRIPT_ENTRY int command_2(struct vars* v, int x) {
    v->saved = x;
    v->unsaved = x * 2;
    table[x & 3] += 1;
    return table[x & 3];
}
SCRIPT_ENTRY int command_3(struct vars* v, int a, int b, int c) { (void)v; return (a * 10 + b) * 10 + c; }
SCRIPT_ENTRY int command_5(struct vars* v, int a, int b, int c, int d, int e) {
    (void)v;
    return (((a * 10 + b) * 10 + c) * 10 + d) * 10 + e;
}
SCRIPT_ENTRY int command_6(struct vars* v, int a, int b, int c, int d, int e, int f) {
    (void)v;
    return ((((a * 10 + b) * 10 + c) * 10 + d) * 10 + e) * 10 + f;
}
SCRIPT_ENTRY int command_7(struct vars* v, int x) { v->saved = RunOther(x); return v->saved + 1; }
SCRIPT_ENTRY int command_8(struct vars* v) { v->unsaved = 5; return Throwing(v->unsaved) + 7; }
SCRIPT_ENTRY int command_9(struct vars* v) { v->state = 1; return 0; }

/* Event 0 is left out: the module does not handle it. */
SCRIPT_ENTRY int event_1(struct vars* v, int a) { return v->word1 + a; }
SCRIPT_ENTRY int event_2(struct vars* v, int a, int b) { (void)v; return a * 10 + b; }
SCRIPT_ENTRY int event_3(struct vars* v, int a, int b, int c) { (void)v; return (a * 10 + b) * 10 + c; }
SCRIPT_ENTRY int event_4(struct vars* v, int a, int b, int c, int d) {
    (void)v;
    return ((a * 10 + b) * 10 + c) * 10 + d;
}
