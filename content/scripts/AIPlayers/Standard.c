/* The sample computer player's script: on its first step it switches its computer player on,
 * sorts the sample chassis into the classes its unit pools use (the gun tanks into class 1, the
 * pool its attacks draw on), asks for new combat units on a short production period, sends
 * small teams (an attack scale below 50 makes teams of two) by day and night and lets its
 * computer player grow its base. Later steps only wait; the computer player's own steps do the rest.
 * The sample level's second player runs it. */
#include "script_module.h"

struct vars {
    int state;
    int word1;
    int steps; /* steps taken */
};
SCRIPT_VARIABLES(struct vars);

SCRIPT_BUILTIN(8, void, SerializeScriptInt, (int* variable));
SCRIPT_BUILTIN(1068, void, SetAIParam2, (unsigned player, int ticks));
SCRIPT_BUILTIN(1070, void, AddAITemplateValue, (unsigned player, const char* chassis, int value));
SCRIPT_BUILTIN(1153, void, SetAIPair, (unsigned player, int attackScale, int teamScale));
SCRIPT_BUILTIN(1214, void, AIEnableFeatures2, (unsigned player, int features, int on));
SCRIPT_BUILTIN(1215, void, AIEnableFeatures, (unsigned player, int features, int on));
SCRIPT_BUILTIN(1216, void, AIEnable, (unsigned player, int on));

/* Continuous requests of the design slots 6 and 14 (combat units). */
#define FEATURE_COMBAT_UNITS 0x200000
/* Rebuild mode: lost buildings are only built again where they stood; off, the base grows. */
#define FEATURE2_REBUILD_ONLY 0x20000
/* Second switch word: attacks only at night. */
#define FEATURE2_NIGHT_ATTACKS 0x10000

SCRIPT_ENTRY int command_0(struct vars* v) { (void)v; return 0; }

SCRIPT_ENTRY int command_1(struct vars* v) {
    SerializeScriptInt(&v->state);
    SerializeScriptInt(&v->steps);
    return 1;
}

/* The first step: the computer player's settings. */
SCRIPT_ENTRY int state_0(struct vars* v) {
    AIEnable(SCRIPT_OWNER(v), 1);
    AIEnableFeatures(SCRIPT_OWNER(v), FEATURE_COMBAT_UNITS, 1);
    AIEnableFeatures2(SCRIPT_OWNER(v), FEATURE2_REBUILD_ONLY, 0);
    AIEnableFeatures2(SCRIPT_OWNER(v), FEATURE2_NIGHT_ATTACKS, 0);
    AddAITemplateValue(SCRIPT_OWNER(v), "ScoutRover", 0);
    AddAITemplateValue(SCRIPT_OWNER(v), "GunTank", 1);
    AddAITemplateValue(SCRIPT_OWNER(v), "GunTankMk2", 1);
    SetAIParam2(SCRIPT_OWNER(v), 40);
    SetAIPair(SCRIPT_OWNER(v), 40, 128);
    v->state = 1;
    v->steps = 1;
    return 100;
}

SCRIPT_ENTRY int state_1(struct vars* v) {
    v->steps++;
    return 100;
}
