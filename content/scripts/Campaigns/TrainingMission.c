/* The sample campaign's training mission: its script notes the mission clock every 5 seconds
 * (timer 0), showing the seconds left as the first toolbar text, and ends the mission with the end value 1 after two minutes (timer 1, 2400 ticks).
 * A console text display over the view names the task.
 * It opens with two briefing pages (the second tells how long the training lasts), brings a
 * rain shower over the start, shows two goals in the goals dialog, and every 50
 * ticks (timer 2) looks whether any player has reached the resource field in the north-east;
 * the first to get there completes the second goal (the first look also gives the commander's
 * toolbar item a tooltip with the field's reach and moves the commander's camera to the field).
 * The campaign registers it with its level "Training" and starts it in world slot 0. */
#include "script_module.h"

struct vars {
    int state;
    int word1;
    int made;     /* event 16 ran */
    int checks;   /* timer 0 events */
    int ended;    /* the end was asked for */
    int campaign; /* the last word the campaign sent with SendScriptEvent 0 */
    int looked;   /* the field was looked at once */
    int task;     /* the console text display of the task was added */
};
SCRIPT_VARIABLES(struct vars);

SCRIPT_BUILTIN(8, void, SerializeScriptInt, (int* variable));
SCRIPT_BUILTIN(12, int, ScriptPrintText, (const char* text));
SCRIPT_BUILTIN(2207, void, EndMission, (unsigned mission, int value));
SCRIPT_BUILTIN(2208, void, SetTimer, (unsigned mission, int timer, int period));
SCRIPT_BUILTIN(2201, void, Rain,
               (unsigned mission, int x, int y, int radius, int rise, int hold, int fade, int strength));
SCRIPT_BUILTIN(2185, int, IsUnitNearPoint, (unsigned mission, int x, int y, int layer, int radius, int mask));
SCRIPT_BUILTIN(2161, void, RegisterGoal, (unsigned mission, int goal, const char* key));
/* The text built-ins with one int filled into the translation's "<%0>". */
SCRIPT_BUILTIN(2135, void, RegisterGoalInt, (unsigned mission, int goal, const char* key, int value));
SCRIPT_BUILTIN(2160, void, AddBriefing, (unsigned mission, const char* key));
SCRIPT_BUILTIN(2009, void, AddBriefingInt, (unsigned mission, const char* key, int value));
SCRIPT_BUILTIN(1631, void, SetToolbarTextInt, (unsigned mission, int slot, const char* key, int value));
SCRIPT_BUILTIN(2205, unsigned, GetPlayer, (unsigned mission, int number));
SCRIPT_BUILTIN(563, void, SetPlayerToolbarTooltipInt, (unsigned player, int slot, const char* key, int value));
SCRIPT_BUILTIN(1206, void, MovePlayerCamera,
               (unsigned player, int x, int y, int distance, int alpha, int view_angle, int lock, int steps, int turn));
SCRIPT_BUILTIN(2204, void, EnableGoal, (unsigned mission, int goal, int enabled));
SCRIPT_BUILTIN(2203, void, SetGoalState, (unsigned mission, int goal, int state));
SCRIPT_BUILTIN(2202, int, GetGoalState, (unsigned mission, int goal));
SCRIPT_BUILTIN(2177, int, IsGoalEnabled, (unsigned mission, int goal));
SCRIPT_BUILTIN(2178, void, EnableMissionGoalsButton, (unsigned mission, int on));
SCRIPT_BUILTIN(2154, int, AddConsoleTextDisplay, (unsigned mission, int row, int left, int width, int style));
SCRIPT_BUILTIN(2159, void, SetConsoleText, (unsigned mission, int display, const char* key));

enum { check_period = 100, end_period = 2400, field_period = 50, ticks_per_second = 20 };
/* The goals, and the resource field's middle and reach in tiles. */
enum { goal_rain = 0, goal_field = 1, goal_done = 1 };
enum { field_x = 40, field_y = 40, field_radius = 5, every_player = 0xFFFF };
/* The commander's camera glides to the field over this many camera updates. */
enum { camera_steps = 60 };

SCRIPT_ENTRY int command_0(struct vars* v) { (void)v; return 0; }

SCRIPT_ENTRY int command_1(struct vars* v) {
    SerializeScriptInt(&v->state);
    SerializeScriptInt(&v->made);
    SerializeScriptInt(&v->checks);
    SerializeScriptInt(&v->ended);
    SerializeScriptInt(&v->campaign);
    SerializeScriptInt(&v->looked);
    SerializeScriptInt(&v->task);
    return 1;
}

/* The mission runs; its timers do the work. */
SCRIPT_ENTRY int state_0(struct vars* v) {
    (void)v;
    return 20;
}

/* Timer 0: the mission clock, and the seconds left on the first toolbar text. */
SCRIPT_ENTRY int event_0(struct vars* v) {
    /* The first clock: the commander's interface is there, and a line over the view, below the
     * info line, names the task. */
    if (!v->task) {
        v->task = 1;
        SetConsoleText(SCRIPT_OWNER(v), AddConsoleTextDisplay(SCRIPT_OWNER(v), 1, 2, 90, 0), "translateTrainingTask");
    }
    v->checks++;
    ScriptPrintText("Training: five more seconds.\n");
    SetToolbarTextInt(SCRIPT_OWNER(v), 0, "translateTrainingTimeLeft",
                      (end_period - v->checks * check_period) / ticks_per_second);
    return 0;
}

/* Timer 1: the end condition, time is up. */
SCRIPT_ENTRY int event_1(struct vars* v) {
    if (!v->ended) {
        v->ended = 1;
        SetGoalState(SCRIPT_OWNER(v), goal_rain, goal_done);
        SetTimer(SCRIPT_OWNER(v), 1, 0);
        EndMission(SCRIPT_OWNER(v), 1);
    }
    return 0;
}

/* Timer 2: has anyone reached the resource field? */
SCRIPT_ENTRY int event_2(struct vars* v) {
    const unsigned mission = SCRIPT_OWNER(v);
    const int near = IsUnitNearPoint(mission, field_x, field_y, 0, field_radius, every_player);
    if (!v->looked) {
        v->looked = 1;
        /* The commander's view glides over to the field (free camera; its distance and angles
         * stay). */
        MovePlayerCamera(GetPlayer(mission, 0), field_x, field_y, -1, -1, -1, 1, camera_steps, 1);
        /* The commander's tooltip of the same toolbar item says how far away the field counts. */
        SetPlayerToolbarTooltipInt(GetPlayer(mission, 0), 0, "translateTrainingFieldReach", field_radius);
        if (IsGoalEnabled(mission, goal_rain) && IsGoalEnabled(mission, goal_field))
            ScriptPrintText("Training: both goals are shown.\n");
        ScriptPrintText(near ? "Training: the resource field is taken.\n" : "Training: the resource field is free.\n");
    }
    if (near && GetGoalState(mission, goal_field) != goal_done) {
        SetGoalState(mission, goal_field, goal_done);
        ScriptPrintText("Training: a unit has reached the resource field.\n");
    }
    return 0;
}

/* The mission object was made: the briefing, the goals, the rain over the start, the timers. */
SCRIPT_ENTRY int event_16(struct vars* v) {
    const unsigned mission = SCRIPT_OWNER(v);
    v->made = 1;
    AddBriefing(mission, "translateBriefingTraining");
    AddBriefingInt(mission, "translateBriefingTrainingTime", end_period / ticks_per_second);
    RegisterGoal(mission, goal_rain, "translateGoalTrainingRain");
    EnableGoal(mission, goal_rain, 1);
    RegisterGoalInt(mission, goal_field, "translateGoalTrainingField", field_radius);
    EnableGoal(mission, goal_field, 1);
    EnableMissionGoalsButton(mission, 1);
    Rain(mission, 22, 42, 16, 20, 600, 60, 6);
    ScriptPrintText("Training: rain is coming.\n");
    SetTimer(mission, 0, check_period);
    SetTimer(mission, 1, end_period);
    SetTimer(mission, 2, field_period);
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
