/* A unit script that faults as soon as its unit starts: the program test puts it over the
 * sample's ground unit scripts to see how the program reports a script error. */
#include "script_module.h"

struct vars {
    int state;
    int word1;
};
SCRIPT_VARIABLES(struct vars);

SCRIPT_ENTRY int command_0(struct vars* v) { (void)v; return 0; }

SCRIPT_ENTRY int command_3(struct vars* v) {
    v->state = 0;
    return 1;
}

/* Writes through a null pointer: the guest machine stops the call with a fault. */
SCRIPT_ENTRY int state_0(struct vars* v) {
    (void)v;
    *(volatile int*)0 = 1;
    return 20;
}
