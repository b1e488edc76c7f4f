/* A unit script for the tests of commandable objects: every entry notes in the variables that it
 * ran and with which arguments; the command entries answer what the test put into `reply`. */
#include "script_module.h"
#include <stddef.h>

struct vars {
    int state;
    int word1;
    int reply;   /* the answer of the command entries 5 to 134 */
    int last;    /* the number of the last command entry 5 to 134 called */
    int args[6]; /* its arguments */
    int calls;   /* command entries 5 to 134 called */
    int starts;  /* command 3 */
    int drops;   /* command 4 */
    int owner_events; /* event 7 */
    int leave;   /* the answer of event 8 */
    int steps;   /* state 0 */
    int owner;   /* the owner word when command 3 ran */
    int move_option;  /* the current value of option row 7 */
    int fly_option;   /* the current value of option row 9 */
    int range_option; /* the current value of option row 10 */
};
SCRIPT_VARIABLES(struct vars);

/* Option rows: 5 has no values (its title is its value 0); 7 has three values (display word 42,
 * flags 7); 9 shows no text for its current value 0; 10 has two values. */
static const int stop_picture = 50, move_pictures[4] = {70, 71, 72, 79}, fly_pictures[2] = {90, 99},
                 range_pictures[3] = {100, 101, 109};
SCRIPT_OPTION_ROW(5, 0, 0, 0, 1, {{&stop_picture, "Stop", "StopHint"}});
SCRIPT_OPTION_ROW(7, 3, offsetof(struct vars, move_option), 42, 7,
                  {{&move_pictures[0], "MoveNear", "MoveNearHint"},
                   {&move_pictures[1], "MoveFar", "MoveFarHint"},
                   {&move_pictures[2], "MoveAway", "MoveAwayHint"},
                   {&move_pictures[3], "Move", "MoveHint"}});
SCRIPT_OPTION_ROW(9, 1, offsetof(struct vars, fly_option), 0, 0,
                  {{&fly_pictures[0], "", ""}, {&fly_pictures[1], "Fly", "FlyHint"}});
SCRIPT_OPTION_ROW(10, 2, offsetof(struct vars, range_option), 0, 2,
                  {{&range_pictures[0], "RangeShort", "RangeShortHint"},
                   {&range_pictures[1], "RangeLong", "RangeLongHint"},
                   {&range_pictures[2], "Range", "RangeHint"}});

SCRIPT_BUILTIN(8, void, SerializeScriptInt, (int* variable));

static int took(struct vars* v, int number, int count, int a, int b, int c, int d, int e, int f) {
    int i;
    v->last = number;
    v->args[0] = a;
    v->args[1] = b;
    v->args[2] = c;
    v->args[3] = d;
    v->args[4] = e;
    v->args[5] = f;
    for (i = count; i < 6; i++) v->args[i] = 0x5a5a;
    v->calls++;
    return v->reply;
}

SCRIPT_ENTRY int command_0(struct vars* v) { (void)v; return 0; }

SCRIPT_ENTRY int command_1(struct vars* v) {
    int* words = &v->state;
    unsigned i;
    for (i = 0; i < sizeof(struct vars) / sizeof(int); i++) SerializeScriptInt(&words[i]);
    return 1;
}

SCRIPT_ENTRY int command_3(struct vars* v) {
    v->starts++;
    v->owner = (int)SCRIPT_OWNER(v);
    return 1;
}

SCRIPT_ENTRY int command_4(struct vars* v) {
    v->drops++;
    return 1;
}

/* Kinds of argument: 0 none (5, 59), 1 a signed byte (27), 2 an unsigned byte (9), 3 an object
 * (10), 4 a point (7), 5 four bytes and the parameter (28), 6 six bytes (29). */
SCRIPT_ENTRY int command_5(struct vars* v) { return took(v, 5, 0, 0, 0, 0, 0, 0, 0); }
SCRIPT_ENTRY int command_59(struct vars* v) { return took(v, 59, 0, 0, 0, 0, 0, 0, 0); }
SCRIPT_ENTRY int command_27(struct vars* v, int a) { return took(v, 27, 1, a, 0, 0, 0, 0, 0); }
SCRIPT_ENTRY int command_9(struct vars* v, int a) { return took(v, 9, 1, a, 0, 0, 0, 0, 0); }
SCRIPT_ENTRY int command_10(struct vars* v, int a) { return took(v, 10, 1, a, 0, 0, 0, 0, 0); }
SCRIPT_ENTRY int command_7(struct vars* v, int a, int b, int c) { return took(v, 7, 3, a, b, c, 0, 0, 0); }
SCRIPT_ENTRY int command_28(struct vars* v, int a, int b, int c, int d, int e) {
    return took(v, 28, 5, a, b, c, d, e, 0);
}
SCRIPT_ENTRY int command_29(struct vars* v, int a, int b, int c, int d, int e, int f) {
    return took(v, 29, 6, a, b, c, d, e, f);
}

/* Entries the order built-ins reach: a signed byte (52), an object (79), a point (89), six bytes
 * (31, 99, 128) and none (68). */
SCRIPT_ENTRY int command_52(struct vars* v, int a) { return took(v, 52, 1, a, 0, 0, 0, 0, 0); }
SCRIPT_ENTRY int command_68(struct vars* v) { return took(v, 68, 0, 0, 0, 0, 0, 0, 0); }
SCRIPT_ENTRY int command_79(struct vars* v, int a) { return took(v, 79, 1, a, 0, 0, 0, 0, 0); }
SCRIPT_ENTRY int command_89(struct vars* v, int a, int b, int c) { return took(v, 89, 3, a, b, c, 0, 0, 0); }
SCRIPT_ENTRY int command_31(struct vars* v, int a, int b, int c, int d, int e, int f) {
    return took(v, 31, 6, a, b, c, d, e, f);
}
SCRIPT_ENTRY int command_99(struct vars* v, int a, int b, int c, int d, int e, int f) {
    return took(v, 99, 6, a, b, c, d, e, f);
}
SCRIPT_ENTRY int command_128(struct vars* v, int a, int b, int c, int d, int e, int f) {
    return took(v, 128, 6, a, b, c, d, e, f);
}

SCRIPT_ENTRY int event_7(struct vars* v) {
    v->owner_events++;
    return 0;
}

SCRIPT_ENTRY int event_8(struct vars* v) { return v->leave; }

SCRIPT_ENTRY int state_0(struct vars* v) {
    v->steps++;
    return 0;
}
