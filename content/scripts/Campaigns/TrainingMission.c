/* The sample campaign's training mission: its script notes the mission clock every 5 seconds
 * (timer 0) and ends the mission with the end value 1 after two minutes (timer 1, 2400 ticks).
 * The campaign registers it with its level "Training" and starts it in world slot 0. */
#include "script_module.h"

struct vars {
    int state;
    int word1;
    int made;     /* event 16 ran */
    int checks;   /* timer 0 events */
    int ended;    /* the end was asked for */
    int campaign; /* the last word the campaign sent with SendScriptEvent 0 */
};
SCRIPT_VARIABLES(struct vars);

SCRIPT_BUILTIN(8, void, SerializeScriptInt, (int* variable));
SCRIPT_BUILTIN(12, int, ScriptPrintText, (const char* text));
SCRIPT_BUILTIN(2207, void, EndMission, (unsigned mission, int value));
SCRIPT_BUILTIN(2208, void, SetTimer, (unsigned mission, int timer, int period));

enum { check_period = 100, end_period = 2400 };

SCRIPT_ENTRY int command_0(struct vars* v) { (void)v; return 0; }

SCRIPT_ENTRY int command_1(struct vars* v) {
    SerializeScriptInt(&v->state);
    SerializeScriptInt(&v->made);
    SerializeScriptInt(&v->checks);
    SerializeScriptInt(&v->ended);
    SerializeScriptInt(&v->campaign);
    return 1;
}

/* The mission runs; its timers do the work. */
SCRIPT_ENTRY int state_0(struct vars* v) {
    (void)v;
    return 20;
}

/* Timer 0: the mission clock. */
SCRIPT_ENTRY int event_0(struct vars* v) {
    v->checks++;
    ScriptPrintText("translateTrainingClock");
    return 0;
}

/* Timer 1: the end condition, time is up. */
SCRIPT_ENTRY int event_1(struct vars* v) {
    if (!v->ended) {
        v->ended = 1;
        SetTimer(SCRIPT_OWNER(v), 1, 0);
        EndMission(SCRIPT_OWNER(v), 1);
    }
    return 0;
}

/* The mission object was made: the timers start. */
SCRIPT_ENTRY int event_16(struct vars* v) {
    v->made = 1;
    SetTimer(SCRIPT_OWNER(v), 0, check_period);
    SetTimer(SCRIPT_OWNER(v), 1, end_period);
    return 0;
}

/* SendScriptEvent 0 of the campaign. */
SCRIPT_ENTRY int event_17(struct vars* v, int a, int b, int c, int d) {
    (void)b;
    (void)c;
    (void)d;
    v->campaign = a;
    return 0;
}
