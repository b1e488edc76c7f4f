/* The sample campaign: one training mission, started when the campaign starts and noted when
 * it ends. The level chosen on the campaign screen (option row 4) is kept for the missions. */
#include "script_module.h"
#include <stddef.h>

struct vars {
    int state;
    int word1;
    int level;     /* 0 easy, 1 normal, 2 hard */
    int mission;   /* the mission in play, -1 when none */
    int finished;  /* missions that have ended */
    int ticks;
};
SCRIPT_VARIABLES(struct vars);

SCRIPT_BUILTIN(8, void, SerializeScriptInt, (int* variable));
SCRIPT_BUILTIN(12, int, ScriptPrintText, (const char* text));

static const int easy = 0, normal = 1, hard = 2, title = 0;
SCRIPT_OPTION_ROW(4, 3, offsetof(struct vars, level), 0, 0,
                  {{&easy, "translateLevelEasy", "translateLevelEasyHint"},
                   {&normal, "translateLevelNormal", "translateLevelNormalHint"},
                   {&hard, "translateLevelHard", "translateLevelHardHint"},
                   {&title, "translateLevel", "translateLevelHint"}});

/* Clean-up: the campaign keeps nothing outside its variables. */
SCRIPT_ENTRY int command_0(struct vars* v) { (void)v; return 0; }

SCRIPT_ENTRY int command_1(struct vars* v) {
    SerializeScriptInt(&v->state);
    SerializeScriptInt(&v->level);
    SerializeScriptInt(&v->mission);
    SerializeScriptInt(&v->finished);
    SerializeScriptInt(&v->ticks);
    return 1;
}

/* Start of the campaign. */
SCRIPT_ENTRY int command_3(struct vars* v) {
    v->state = 0;
    v->mission = -1;
    v->finished = 0;
    return 1;
}

/* The level chosen on the campaign screen. */
SCRIPT_ENTRY int command_4(struct vars* v, int level) {
    if (level < 0 || level > 2) return 0;
    v->level = level;
    return 1;
}

/* Waiting for the first mission; the campaign looks again every 10 ticks. */
SCRIPT_ENTRY int state_0(struct vars* v) {
    v->ticks++;
    return 10;
}

/* A mission is in play. */
SCRIPT_ENTRY int state_1(struct vars* v) {
    v->ticks++;
    return 30;
}

/* A mission was chosen. */
SCRIPT_ENTRY int event_0(struct vars* v, int mission) {
    v->mission = mission;
    v->state = 1;
    ScriptPrintText("translateTrainingStarted");
    return 1;
}

/* The mission in world slot 0 has ended and is taken down. */
SCRIPT_ENTRY int event_2(struct vars* v, int mission, int end) {
    (void)end;
    if (mission == v->mission) {
        v->finished++;
        v->mission = -1;
        v->state = 0;
    }
    return 1;
}
