/* The mission script of the outpost, the small world that the sample game opens beside its main
 * world in world slot 1. The outpost has no goals and no end of its own: it is a place that the
 * players' units can be sent to and brought back from. Its script notes once, on the screen text
 * and the terminal, that the world is open. */
#include "script_module.h"

struct vars {
    int state;
    int word1;
    int made; /* event 16 ran */
};
SCRIPT_VARIABLES(struct vars);

SCRIPT_BUILTIN(8, void, SerializeScriptInt, (int* variable));
SCRIPT_BUILTIN(12, int, ScriptPrintText, (const char* text));

SCRIPT_ENTRY int command_0(struct vars* v) { (void)v; return 0; }

SCRIPT_ENTRY int command_1(struct vars* v) {
    SerializeScriptInt(&v->state);
    SerializeScriptInt(&v->made);
    return 1;
}

/* The mission runs; nothing to do. */
SCRIPT_ENTRY int state_0(struct vars* v) {
    (void)v;
    return 100;
}

/* The mission object was made. */
SCRIPT_ENTRY int event_16(struct vars* v) {
    v->made = 1;
    ScriptPrintText("The outpost is open.\n");
    return 0;
}
