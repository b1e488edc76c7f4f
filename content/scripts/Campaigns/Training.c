/* The sample campaign: one training mission (the mission script "TrainingMission" on the level
 * "Training"), registered and started in world slot 0 on the campaign's first step and noted
 * when it ends. The campaign makes the two players of the mission (the local commander and a
 * computer opponent of the sample race) and makes world slot 0 available to the campaign before
 * the mission loads; once the mission is in play it gives the commander the interface of world
 * slot 0, turns the camera, and sets the morning. Its music, the calm track, starts with the
 * mission. The level chosen on the campaign screen (option row 4) is kept for the missions.
 * Once the training is in play the campaign leaves the next mission to the player: the mission
 * globe offers the ridge and the training again, and the chosen one takes world slot 0. */
#include "script_module.h"
#include <stddef.h>

struct vars {
    int state;
    int word1;
    int level;     /* 0 easy, 1 normal, 2 hard */
    int mission;   /* the mission in play, -1 when none */
    int finished;  /* missions that have ended */
    int ticks;
    int local;     /* 1 once the commander has the interface */
};
SCRIPT_VARIABLES(struct vars);

SCRIPT_BUILTIN(8, void, SerializeScriptInt, (int* variable));
SCRIPT_BUILTIN(12, int, ScriptPrintText, (const char* text));
SCRIPT_BUILTIN(421, int, GetGameTime, (void));
SCRIPT_BUILTIN(422, void, SetGameTime, (int time));
SCRIPT_BUILTIN(418, void, StartMusic, (const char* file));
SCRIPT_BUILTIN(425, void, SetMissionSetMask, (int mask));
SCRIPT_BUILTIN(415, void, ShowInterfaceParts, (int mask, int on));
SCRIPT_BUILTIN(433, void, SetCamera, (int x, int y, int distance, int alpha, int view_angle, int lock, int slot));
SCRIPT_BUILTIN(2221, void, SetPlayerSideColor, (int player, int colour));
SCRIPT_BUILTIN(2223, void, CreatePlayer, (int player, int race, int computer, const char* name));
SCRIPT_BUILTIN(2226, void, SetLocalPlayer, (int player, int slot));
SCRIPT_BUILTIN(2245, void, SetMission,
               (int mission, const char* level, const char* script, const char* text, int mask, int a5, int a6,
                int a8, int a9, int a10));
SCRIPT_BUILTIN(2230, void, StartMission, (int slot, int mission));
SCRIPT_BUILTIN(2218, void, SetMissionState, (int mission, int state));
SCRIPT_BUILTIN(2243, void, SetMissionFlagA, (int mission, int on));
SCRIPT_BUILTIN(2244, void, SetMissionFlagB, (int mission, int on));
SCRIPT_BUILTIN(2224, void, SetCampaignButton, (int value));
SCRIPT_BUILTIN(2219, void, SetCampaignValue, (int value));

enum { training_mission = 0, ridge_mission = 1 };
/* Where the missions lie on the mission globe: longitude and latitude in whole degrees. */
enum { training_longitude = 20, training_latitude = 30, ridge_longitude = 60, ridge_latitude = 10 };
enum { commander = 0, opponent = 1, sample_race = 1, morning = 80 };
/* The interface part bit that gives the bar's first text field to the mission's toolbar text. */
enum { mission_text_field = 0x200000 };

static const int easy = 0, normal = 1, hard = 2, title = 0;
SCRIPT_OPTION_ROW(4, 3, offsetof(struct vars, level), 0, 0,
                  {{&easy, "translateLevelEasy", "translateLevelEasyHint"},
                   {&normal, "translateLevelNormal", "translateLevelNormalHint"},
                   {&hard, "translateLevelHard", "translateLevelHardHint"},
                   {&title, "translateLevel", "translateLevelHint"}});

/* Notes the time of day the morning begins at, as one line. */
static void NoteMorning(int time)
{
    char line[64] = "Training: the morning begins at the time of day ";
    int at = 0;
    while (line[at] != 0)
        at++;
    char digits[12];
    int count = 0;
    unsigned value = time < 0 ? 0u - (unsigned)time : (unsigned)time;
    do {
        digits[count++] = (char)('0' + value % 10);
        value /= 10;
    } while (value != 0);
    if (time < 0)
        line[at++] = '-';
    while (count > 0)
        line[at++] = digits[--count];
    line[at++] = '.';
    line[at++] = '\n';
    line[at] = 0;
    ScriptPrintText(line);
}

/* Clean-up: the campaign keeps nothing outside its variables. */
SCRIPT_ENTRY int command_0(struct vars* v) { (void)v; return 0; }

SCRIPT_ENTRY int command_1(struct vars* v) {
    SerializeScriptInt(&v->state);
    SerializeScriptInt(&v->level);
    SerializeScriptInt(&v->mission);
    SerializeScriptInt(&v->finished);
    SerializeScriptInt(&v->ticks);
    SerializeScriptInt(&v->local);
    return 1;
}

/* Start of the campaign. The campaign screen runs it too, in an instance of its own, to read
 * the levels: it changes nothing outside the variables. */
SCRIPT_ENTRY int command_3(struct vars* v) {
    v->state = 0;
    v->mission = -1;
    v->finished = 0;
    v->local = 0;
    return 1;
}

/* The level chosen on the campaign screen. */
SCRIPT_ENTRY int command_4(struct vars* v, int level) {
    if (level < 0 || level > 2) return 0;
    v->level = level;
    return 1;
}

/* Waiting for a mission: until the training mission has been played once it is registered and
 * started in world slot 0; afterwards the campaign looks again every 10 ticks. */
SCRIPT_ENTRY int state_0(struct vars* v) {
    v->ticks++;
    if (v->finished == 0 && v->mission < 0) {
        CreatePlayer(commander, sample_race, 0, "");
        CreatePlayer(opponent, sample_race, 1, "");
        SetPlayerSideColor(opponent, 3);
        /* World slot 0 is the campaign's: its views may show it (and their cameras move). */
        SetMissionSetMask(1 << 0);
        /* The bar's first text field belongs to the mission (its clock). */
        ShowInterfaceParts(mission_text_field, 1);
        SetCampaignValue(1);
        SetMission(training_mission, "Training", "TrainingMission", "translateMissionTraining", 1, training_longitude,
                   training_latitude, 0, 0, 0);
        StartMission(0, training_mission);
        StartMusic("Music\\Calm1.tws");
        v->mission = training_mission;
        v->state = 1;
        ScriptPrintText("Training: the mission has started.\n");
    }
    return 10;
}

/* A mission is in play: the first time, the commander gets the interface of world slot 0, the
 * view turns an eighth and the day moves on to the morning. Then the campaign leaves the next
 * mission to the player: the ridge (the training's script on the level "Ridge") and the
 * training again are open on the mission globe, the mission in play is marked as played. */
SCRIPT_ENTRY int state_1(struct vars* v) {
    v->ticks++;
    if (!v->local) {
        v->local = 1;
        SetLocalPlayer(commander, 0);
        SetCamera(-1, -1, -1, 32, -1, 1, 0);
        SetGameTime(morning);
        NoteMorning(GetGameTime());
        SetMission(ridge_mission, "Ridge", "TrainingMission", "translateMissionRidge", 1, ridge_longitude,
                   ridge_latitude, 0, 0, 0);
        for (int m = training_mission; m <= ridge_mission; m++) {
            SetMissionState(m, m == v->mission ? 1 : 0);
            SetMissionFlagA(m, 1);
            SetMissionFlagB(m, 1);
        }
        SetCampaignButton(1);
        ScriptPrintText("Training: the next mission may be chosen.\n");
    }
    return 30;
}

/* A mission was chosen on the mission globe: it takes world slot 0 in place of the one in play. */
SCRIPT_ENTRY int event_0(struct vars* v, int mission) {
    if (mission < training_mission || mission > ridge_mission) return 0;
    StartMission(0, mission);
    v->mission = mission;
    v->local = 0;
    v->state = 1;
    ScriptPrintText(mission == ridge_mission ? "Training: the ridge mission has started.\n"
                                             : "Training: the mission has started.\n");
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
