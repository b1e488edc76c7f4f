/* The script of the order and instance benchmarks: a state that waits most ticks, events with no
 * and with four arguments, and a move command that ends at once. */
#include "script_module.h"

struct vars {
    int state;
    int word1;
    int sum;
};
SCRIPT_VARIABLES(struct vars);

SCRIPT_ENTRY int state_0(struct vars* v) {
    v->sum++;
    return 49; /* runs one tick in fifty */
}

SCRIPT_ENTRY int event_0(struct vars* v) { return v->sum; }

SCRIPT_ENTRY int event_1(struct vars* v, int a, int b, int c, int d) { return v->sum + a + b + c + d; }

SCRIPT_ENTRY int command_7(struct vars* v, int x, int y, int layer) {
    v->sum += x + y + layer;
    return 0;
}
