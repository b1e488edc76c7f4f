/* A test script: states, commands with 0 to 6 arguments, nesting through a built-in, and
 * events that fault. */
#include "script_module.h"
#include <stddef.h>

/* Five ints, 20 bytes in all. The test reads them by position, so moving a field means changing
   the word indexes and the option row's offset 16 there. */
struct vars {
    int state;
    int word1;
    int result;
    int steps;
    int level;
};
SCRIPT_VARIABLES(struct vars);

/* The numbers must match those the test binds with SetBuiltin. */
SCRIPT_BUILTIN(3, int, AddTimesTen, (int a, int b));
SCRIPT_BUILTIN(7, int, RunNested, (int depth));

/* Variables rather than plain numbers, because the option row takes their addresses. */
static const int easy = 1, hard = 2, title = 0;
/* The row counts two values but lists three entries; the last one carries the title. */
SCRIPT_OPTION_ROW(2, 2, offsetof(struct vars, level), 5, 4,
                  {{&easy, "translateEasy", "translateEasyHint"},
                   {&hard, "translateHard", "translateHardHint"},
                   {&title, "translateLevel", "translateLevelHint"}});

SCRIPT_ENTRY int state_0(struct vars* v) {
    v->result = AddTimesTen(v->word1, 4);
    /* Moves on to state 1, while the returned 2 is the wait. */
    v->state = 1;
    return 2;
}

SCRIPT_ENTRY int state_1(struct vars* v) { return ++v->steps; }

/* Each command folds its arguments as r = r * 3 + a, so order and count both show. */
SCRIPT_ENTRY int command_0(struct vars* v) { return v->word1; }
SCRIPT_ENTRY int command_1(struct vars* v, int a) { (void)v; return a; }
SCRIPT_ENTRY int command_2(struct vars* v, int a, int b) { (void)v; return a * 3 + b; }
SCRIPT_ENTRY int command_3(struct vars* v, int a, int b, int c) { (void)v; return (a * 3 + b) * 3 + c; }
SCRIPT_ENTRY int command_4(struct vars* v, int a, int b, int c, int d) {
    (void)v;
    return ((a * 3 + b) * 3 + c) * 3 + d;
}
SCRIPT_ENTRY int command_5(struct vars* v, int a, int b, int c, int d, int e) {
    (void)v;
    return (((a * 3 + b) * 3 + c) * 3 + d) * 3 + e;
}
SCRIPT_ENTRY int command_6(struct vars* v, int a, int b, int c, int d, int e, int f) {
    (void)v;
    /* With 5, 1, 4, 2, 8, 7 the steps are 5, 16, 52, 158, 482 and 1453. */
    return ((((a * 3 + b) * 3 + c) * 3 + d) * 3 + e) * 3 + f;
}

SCRIPT_ENTRY int event_1(struct vars* v, int depth) {
    (void)v;
    return RunNested(depth) + 1;
}

SCRIPT_ENTRY int event_4(struct vars* v) {
    (void)v;
    /* Volatile keeps the compiler from dropping or changing the read that has to fault. */
    return *(volatile int*)0x12345678;
}

SCRIPT_ENTRY int event_5(struct vars* v) {
    (void)v;
    __asm__ volatile(".byte 0x0f, 0x0b");
    return 0;
}

static const unsigned char not_code[4] = {0x90, 0x90, 0xC3, 0};
SCRIPT_ENTRY int event_6(struct vars* v) {
    (void)v;
    /* The volatile pointer hides the target from the compiler, so a real indirect jump into the
       data block is made. */
    const void* volatile target = not_code;
    return ((int (*)(void))target)();
}

SCRIPT_ENTRY int event_7(struct vars* v) {
    /* There is no way out of this loop; the machine's work budget ends it. */
    for (;;) v->steps++;
}
