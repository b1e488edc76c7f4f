/* The conquest game type, made for network games: every player is at war with every other from
 * the start; once a player has a building, it is defeated when its last building falls (its
 * units no longer keep it in the game), and before that when it has neither units nor
 * buildings (nobody before its first units have arrived); the last player left wins. Its option
 * (row 4) can keep a player in the game as long as it has units, buildings or not. Players choose their races on the setup screen (event
 * 9). Every 50 ticks (timer 0) it looks at the players of the world. */
#include "script_module.h"
#include <stddef.h>

struct vars {
    int state;
    int word1;
    int present;  /* players in the game, one bit per player number */
    int started;  /* the players were taken and set at war at the first check */
    int ended;    /* the winner was named */
    int defeats;  /* defeats announced */
    int built;    /* players that have had a building, one bit per player number */
    int owned;    /* players that have had units or buildings */
    int rule;     /* 0: a player falls with its last building; 1: only when nothing is left */
};
SCRIPT_VARIABLES(struct vars);

SCRIPT_BUILTIN(8, void, SerializeScriptInt, (int* variable));
SCRIPT_BUILTIN(1208, void, Victory, (unsigned player));
SCRIPT_BUILTIN(1209, void, Defeat, (unsigned player));
SCRIPT_BUILTIN(1220, int, GetNumberOfBuildings, (unsigned player));
SCRIPT_BUILTIN(1223, int, GetNumberOfUnits, (unsigned player));
SCRIPT_BUILTIN(1247, void, SetEnemy, (unsigned player, unsigned other));
SCRIPT_BUILTIN(2205, unsigned, GetPlayer, (unsigned mission, int number));
SCRIPT_BUILTIN(2208, void, SetTimer, (unsigned mission, int timer, int period));

enum { check_period = 50, max_players = 16 };

static const int buildings_rule = 0, everything_rule = 1, title = 0;
SCRIPT_OPTION_ROW(4, 2, offsetof(struct vars, rule), 0, 0,
                  {{&buildings_rule, "translateConquestRuleBuildings", "translateConquestRuleBuildingsHint"},
                   {&everything_rule, "translateConquestRuleEverything", "translateConquestRuleEverythingHint"},
                   {&title, "translateConquestRule", "translateConquestRuleHint"}});

SCRIPT_ENTRY int command_0(struct vars* v) { (void)v; return 0; }

SCRIPT_ENTRY int command_1(struct vars* v) {
    SerializeScriptInt(&v->state);
    SerializeScriptInt(&v->present);
    SerializeScriptInt(&v->started);
    SerializeScriptInt(&v->ended);
    SerializeScriptInt(&v->defeats);
    SerializeScriptInt(&v->built);
    SerializeScriptInt(&v->owned);
    SerializeScriptInt(&v->rule);
    return 1;
}

/* The setup's choice of the rule. */
SCRIPT_ENTRY int command_4(struct vars* v, int rule) {
    if (rule < 0 || rule > 1) return 0;
    v->rule = rule;
    return 1;
}

SCRIPT_ENTRY int state_0(struct vars* v) {
    (void)v;
    return 20;
}

/* Timer 0: the defeated players are announced; the last one left wins. */
SCRIPT_ENTRY int event_0(struct vars* v) {
    unsigned mission = SCRIPT_OWNER(v);
    int n, m, left = 0, last = -1;
    if (v->ended)
        return 0;
    if (!v->started) {
        v->started = 1;
        for (n = 0; n < max_players; n++)
            if (GetPlayer(mission, n) != 0)
                v->present |= 1 << n;
        for (n = 0; n < max_players; n++)
            for (m = 0; m < max_players; m++)
                if (n != m && (v->present & (1 << n)) && (v->present & (1 << m)))
                    SetEnemy(GetPlayer(mission, n), GetPlayer(mission, m));
    }
    for (n = 0; n < max_players; n++) {
        unsigned player;
        int buildings, units;
        if (!(v->present & (1 << n)))
            continue;
        player = GetPlayer(mission, n);
        buildings = player != 0 ? GetNumberOfBuildings(player) : 0;
        units = player != 0 ? GetNumberOfUnits(player) : 0;
        if (buildings > 0)
            v->built |= 1 << n;
        if (units > 0 || buildings > 0)
            v->owned |= 1 << n;
        /* Nobody is defeated before its first units have arrived. */
        if (player != 0 && !(v->owned & (1 << n))) {
            left++;
            last = n;
            continue;
        }
        if (player == 0 || (buildings == 0 && (((v->built & (1 << n)) && v->rule == 0) || units == 0))) {
            v->present &= ~(1 << n);
            v->defeats++;
            if (player != 0)
                Defeat(player);
            continue;
        }
        left++;
        last = n;
    }
    if (left == 1 && v->defeats > 0) {
        v->ended = 1;
        Victory(GetPlayer(mission, last));
        SetTimer(mission, 0, 0);
    }
    return 0;
}

/* Players choose their races. */
SCRIPT_ENTRY int event_9(struct vars* v) {
    (void)v;
    return 1;
}

/* The mission object was made: the checks start. */
SCRIPT_ENTRY int event_16(struct vars* v) {
    SetTimer(SCRIPT_OWNER(v), 0, check_period);
    return 0;
}
