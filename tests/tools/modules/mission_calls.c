/* A mission script for the tests of mission objects: every event notes its number (and its
 * first argument) in the variables in the order they came; event 16 sets timer 0 to 10 ticks
 * through the SetTimer built-in; event 10 answers what the test put into `reply`; the clean-up
 * command tells the test through ScriptPrintText. */
#include "script_module.h"

struct vars {
    int state;
    int word1;
    int reply;     /* the answer of event 10 */
    int steps;     /* state 0 */
    int count;     /* events noted */
    int owner;     /* the owner word when event 16 ran */
    int events[24];
    int first[24]; /* the first argument of each event (-1 without) */
    int second[24];
};
SCRIPT_VARIABLES(struct vars);

SCRIPT_BUILTIN(8, void, SerializeScriptInt, (int* variable));
SCRIPT_BUILTIN(12, int, ScriptPrintText, (const char* text));
SCRIPT_BUILTIN(2208, void, SetTimer, (unsigned mission, int timer, int period));

static int note(struct vars* v, int event, int a, int b) {
    if (v->count < 24) {
        v->events[v->count] = event;
        v->first[v->count] = a;
        v->second[v->count] = b;
    }
    v->count++;
    return 0;
}

SCRIPT_ENTRY int command_0(struct vars* v) { ScriptPrintText(v->count > 0 ? "mission cleaned up" : "empty"); return 0; }

SCRIPT_ENTRY int command_1(struct vars* v) {
    int i;
    SerializeScriptInt(&v->reply);
    SerializeScriptInt(&v->steps);
    SerializeScriptInt(&v->count);
    for (i = 0; i < 24; i++) {
        SerializeScriptInt(&v->events[i]);
        SerializeScriptInt(&v->first[i]);
    }
    return 1;
}

SCRIPT_ENTRY int state_0(struct vars* v) { v->steps++; return 0; }

SCRIPT_ENTRY int event_0(struct vars* v) { return note(v, 0, -1, -1); }
SCRIPT_ENTRY int event_1(struct vars* v) { return note(v, 1, -1, -1); }
SCRIPT_ENTRY int event_2(struct vars* v) { return note(v, 2, -1, -1); }
SCRIPT_ENTRY int event_3(struct vars* v) { return note(v, 3, -1, -1); }
SCRIPT_ENTRY int event_4(struct vars* v) { return note(v, 4, -1, -1); }
SCRIPT_ENTRY int event_5(struct vars* v) { return note(v, 5, -1, -1); }
SCRIPT_ENTRY int event_6(struct vars* v) { return note(v, 6, -1, -1); }
SCRIPT_ENTRY int event_7(struct vars* v) { return note(v, 7, -1, -1); }
SCRIPT_ENTRY int event_10(struct vars* v, int artefact, int player) {
    note(v, 10, artefact, player);
    return v->reply;
}
SCRIPT_ENTRY int event_11(struct vars* v, int unit) { return note(v, 11, unit, -1); }
SCRIPT_ENTRY int event_12(struct vars* v, int building) { return note(v, 12, building, -1); }
SCRIPT_ENTRY int event_13(struct vars* v, int unit) { return note(v, 13, unit, -1); }
SCRIPT_ENTRY int event_14(struct vars* v, int building) { return note(v, 14, building, -1); }
SCRIPT_ENTRY int event_15(struct vars* v) { return note(v, 15, -1, -1); }
SCRIPT_ENTRY int event_16(struct vars* v) {
    v->owner = SCRIPT_OWNER(v);
    note(v, 16, v->word1, -1);
    SetTimer(SCRIPT_OWNER(v), 0, 10);
    return 0;
}
SCRIPT_ENTRY int event_17(struct vars* v, int a, int b, int c, int d) { (void)c; return note(v, 17, a, b + d); }
SCRIPT_ENTRY int event_25(struct vars* v, int a, int b, int c, int d) { (void)b; (void)c; return note(v, 25, a, d); }
