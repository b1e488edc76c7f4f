/* The script the guest benchmarks run. */
#include "script_module.h"
#include "arith_loop.inc"

struct vars {
    int state;
    int word1;
    volatile int x;
};
SCRIPT_VARIABLES(struct vars);

SCRIPT_BUILTIN(0, int, Touch, (int a));
SCRIPT_BUILTIN(1, int, Pair, (int a, int b));

/* One entry call with three built-in calls. */
SCRIPT_ENTRY int event_0(struct vars* v) { return Touch(1) + Pair(v->x, 2) + Touch(v->word1); }

/* n built-in calls in a loop. */
SCRIPT_ENTRY int event_1(struct vars* v, int n) {
    int sum = 0;
    for (int i = 0; i < n; ++i) sum += Touch(i);
    return sum + v->x;
}

SCRIPT_ENTRY int event_2(struct vars* v, unsigned n) {
    (void)v;
    return (int)arith_loop(n);
}

/* An entry that does nothing: the cost of a call itself. */
SCRIPT_ENTRY int event_3(struct vars* v) { (void)v; return 0; }

/* Runaways: a loop of stores, a loop of built-in calls and a jump to itself. */
#pragma GCC diagnostic ignored "-Wreturn-type"
SCRIPT_ENTRY int event_4(struct vars* v) { for (;;) v->x++; }
SCRIPT_ENTRY int event_5(struct vars* v) { for (;;) v->x += Touch(v->x); }
SCRIPT_ENTRY int event_6(struct vars* v) { (void)v; __asm__ volatile("1: jmp 1b"); return 0; }
