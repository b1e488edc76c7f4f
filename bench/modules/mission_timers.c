/* A mission script for the mission-tick benchmark: a state that runs every tick and eight timer
 * events that count. */
#include "script_module.h"

struct vars {
    int state;
    int word1;
    int steps;
    int fired[8];
};
SCRIPT_VARIABLES(struct vars);

SCRIPT_ENTRY int state_0(struct vars* v) { v->steps++; return 0; }
SCRIPT_ENTRY int event_0(struct vars* v) { v->fired[0]++; return 0; }
SCRIPT_ENTRY int event_1(struct vars* v) { v->fired[1]++; return 0; }
SCRIPT_ENTRY int event_2(struct vars* v) { v->fired[2]++; return 0; }
SCRIPT_ENTRY int event_3(struct vars* v) { v->fired[3]++; return 0; }
SCRIPT_ENTRY int event_4(struct vars* v) { v->fired[4]++; return 0; }
SCRIPT_ENTRY int event_5(struct vars* v) { v->fired[5]++; return 0; }
SCRIPT_ENTRY int event_6(struct vars* v) { v->fired[6]++; return 0; }
SCRIPT_ENTRY int event_7(struct vars* v) { v->fired[7]++; return 0; }
