/* A game type for the program test of mining: every 50 ticks it prints the resources left in the
 * world in money, as a mission script reads them ("Resources left: N"). The test puts it over the
 * sample's skirmish game type. */
#include "script_module.h"

struct vars {
    int state;
    int word1;
};
SCRIPT_VARIABLES(struct vars);

SCRIPT_BUILTIN(12, int, ScriptPrintText, (const char* text));
SCRIPT_BUILTIN(2170, int, ResourcesLeftInMoney, (unsigned mission));
SCRIPT_BUILTIN(2208, void, SetTimer, (unsigned mission, int timer, int period));

enum { check_period = 50 };

SCRIPT_ENTRY int command_0(struct vars* v) { (void)v; return 0; }

SCRIPT_ENTRY int state_0(struct vars* v) {
    (void)v;
    return 20;
}

/* Timer 0: the line with the amount. */
SCRIPT_ENTRY int event_0(struct vars* v) {
    static const char head[] = "Resources left: ";
    char line[40];
    int at = 0;
    for (; head[at] != 0; ++at)
        line[at] = head[at];
    int amount = ResourcesLeftInMoney(SCRIPT_OWNER(v));
    if (amount < 0) {
        line[at++] = '-';
        amount = -amount;
    }
    char digits[12];
    int count = 0;
    do {
        digits[count++] = (char)('0' + amount % 10);
        amount /= 10;
    } while (amount != 0);
    while (count > 0)
        line[at++] = digits[--count];
    line[at++] = '\n';
    line[at] = 0;
    ScriptPrintText(line);
    return 0;
}

/* The mission object was made: the timer. */
SCRIPT_ENTRY int event_16(struct vars* v) {
    SetTimer(SCRIPT_OWNER(v), 0, check_period);
    return 0;
}
