/* A computer-player script for the tests: every time its state runs it hands its computer player
 * the number of runs so far (AddAIValue) and then waits two steps. */
#include "script_module.h"

struct vars {
    int state;
    int word1;
    int runs;
};
SCRIPT_VARIABLES(struct vars);

SCRIPT_BUILTIN(8, void, SerializeScriptInt, (int* variable));
SCRIPT_BUILTIN(1145, void, AddAIValue, (unsigned player, int value));

SCRIPT_ENTRY int command_0(struct vars* v) { (void)v; return 0; }

SCRIPT_ENTRY int command_1(struct vars* v) {
    SerializeScriptInt(&v->runs);
    return 1;
}

SCRIPT_ENTRY int state_0(struct vars* v) {
    AddAIValue(SCRIPT_OWNER(v), v->runs);
    v->runs++;
    return 2;
}
