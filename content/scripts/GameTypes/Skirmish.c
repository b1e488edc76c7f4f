/* The skirmish game type: every player plays until it has neither units nor buildings left in
 * the world, which is its defeat; the last player left in the game wins. The mission script of a
 * set-up game on any level. Every 50 ticks (timer 0) it looks at the players of the world.
 * A computer player chooses its enemy by itself only among players that are not computer players
 * and declares the other computer players neutral; when it finds none it stops choosing. So that
 * computer players left among themselves still fight, a player in the game that has no chosen
 * enemy and no enemy among the players in the game is given the nearest player in the game it is
 * neutral toward (by start points) as its enemy, and declares it an enemy so that its units fire
 * on it; the other side answers with a declaration of its own (and takes the player as its enemy
 * when it has none), so that every war is mutual also among three or more computer players. A
 * player that still holds any player in the game as its enemy is left as it is.
 * Computer players that fight each other no longer pool their money: the lowest-numbered one
 * shares the money of all computer players in the game evenly, which suits allies against people
 * but not sides at war, so a player given an enemy here has that switched off.
 * At the first check every player in the game is given the sample race's gun-tank design (a
 * light cannon on the gun-tank chassis), so that a person can produce tanks at a landing zone
 * from the start; a computer player that has the same design already keeps its own. */
#include "script_module.h"

struct vars {
    int state;
    int word1;
    int present;   /* players in the game, one bit per player number */
    int started;   /* the players were taken at the first check */
    int ended;     /* the winner was named */
    int defeats;   /* defeats announced */
};
SCRIPT_VARIABLES(struct vars);

SCRIPT_BUILTIN(8, void, SerializeScriptInt, (int* variable));
SCRIPT_BUILTIN(1113, int, AddObjectTemplate,
               (unsigned player, const char* name, const char* script, int count, const char* chassis,
                const char* weapon0, const char* sub0, const char* weapon1, const char* sub1, const char* weapon2,
                const char* sub2, const char* weapon3, const char* sub3));
SCRIPT_BUILTIN(1135, unsigned, GetChosenEnemy, (unsigned player));
SCRIPT_BUILTIN(1136, int, IsNeutral, (unsigned player, unsigned other));
SCRIPT_BUILTIN(1138, int, IsEnemy, (unsigned player, unsigned other));
SCRIPT_BUILTIN(1165, void, ChooseEnemy, (unsigned player, unsigned enemy));
SCRIPT_BUILTIN(1208, void, Victory, (unsigned player));
SCRIPT_BUILTIN(1209, void, Defeat, (unsigned player));
SCRIPT_BUILTIN(1212, int, GetStartingPointY, (unsigned player));
SCRIPT_BUILTIN(1213, int, GetStartingPointX, (unsigned player));
SCRIPT_BUILTIN(1214, void, AIEnableFeatures2, (unsigned player, int features, int on));
SCRIPT_BUILTIN(1220, int, GetNumberOfBuildings, (unsigned player));
SCRIPT_BUILTIN(1223, int, GetNumberOfUnits, (unsigned player));
SCRIPT_BUILTIN(1247, void, SetEnemy, (unsigned player, unsigned other));
SCRIPT_BUILTIN(2205, unsigned, GetPlayer, (unsigned mission, int number));
SCRIPT_BUILTIN(2208, void, SetTimer, (unsigned mission, int timer, int period));

enum { check_period = 50, max_players = 16 };

/* Second switch word of the computer player: money sharing among computer players. */
#define FEATURE2_SHARE_MONEY 0x40000

/* Distance of two start points: the larger axis difference plus half the smaller. */
static int StartDistance(unsigned a, unsigned b) {
    int dx = GetStartingPointX(a) - GetStartingPointX(b);
    int dy = GetStartingPointY(a) - GetStartingPointY(b);
    if (dx < 0)
        dx = -dx;
    if (dy < 0)
        dy = -dy;
    return dx > dy ? dx + dy / 2 : dy + dx / 2;
}

/* A player in the game without a chosen enemy and without an enemy in the game gets the nearest
 * player in the game it is neutral toward (the lower number on equal distance). */
static void GiveEnemies(unsigned mission, int present) {
    int n, m;
    for (n = 0; n < max_players; n++) {
        unsigned player, other, best = 0;
        int fighting = 0, bestDistance = 0;
        if (!(present & (1 << n)))
            continue;
        player = GetPlayer(mission, n);
        if (player == 0 || GetChosenEnemy(player) != 0)
            continue;
        for (m = 0; m < max_players && !fighting; m++) {
            if (m == n || !(present & (1 << m)))
                continue;
            other = GetPlayer(mission, m);
            if (other == 0)
                continue;
            if (IsEnemy(player, other)) {
                fighting = 1;
            } else if (IsNeutral(player, other)) {
                int d = StartDistance(player, other);
                if (best == 0 || d < bestDistance) {
                    best = other;
                    bestDistance = d;
                }
            }
        }
        if (fighting || best == 0)
            continue;
        ChooseEnemy(player, best);
        SetEnemy(player, best);
        AIEnableFeatures2(player, FEATURE2_SHARE_MONEY, 0);
        /* A declaration on a player at peace changes only the declaring side's view: the other
         * side answers it, so that its units fire back, and takes the player as its own enemy
         * when it has none yet. */
        if (IsNeutral(best, player)) {
            SetEnemy(best, player);
            AIEnableFeatures2(best, FEATURE2_SHARE_MONEY, 0);
            if (GetChosenEnemy(best) == 0)
                ChooseEnemy(best, player);
        }
    }
}

SCRIPT_ENTRY int command_0(struct vars* v) { (void)v; return 0; }

SCRIPT_ENTRY int command_1(struct vars* v) {
    SerializeScriptInt(&v->state);
    SerializeScriptInt(&v->present);
    SerializeScriptInt(&v->started);
    SerializeScriptInt(&v->ended);
    SerializeScriptInt(&v->defeats);
    return 1;
}

SCRIPT_ENTRY int state_0(struct vars* v) {
    (void)v;
    return 20;
}

/* Timer 0: players without units and buildings are defeated; the last one left wins. */
SCRIPT_ENTRY int event_0(struct vars* v) {
    unsigned mission = SCRIPT_OWNER(v);
    int n, left = 0, last = -1;
    if (v->ended)
        return 0;
    if (!v->started) {
        v->started = 1;
        for (n = 0; n < max_players; n++) {
            unsigned player = GetPlayer(mission, n);
            if (player == 0)
                continue;
            v->present |= 1 << n;
            AddObjectTemplate(player, "Gun tank", 0, -1, "GunTank", "LightCannon", 0, 0, 0, 0, 0, 0, 0);
        }
    }
    for (n = 0; n < max_players; n++) {
        unsigned player;
        if (!(v->present & (1 << n)))
            continue;
        player = GetPlayer(mission, n);
        if (player == 0 || (GetNumberOfUnits(player) == 0 && GetNumberOfBuildings(player) == 0)) {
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
        return 0;
    }
    GiveEnemies(mission, v->present);
    return 0;
}

/* The mission object was made: the checks start. */
SCRIPT_ENTRY int event_16(struct vars* v) {
    SetTimer(SCRIPT_OWNER(v), 0, check_period);
    return 0;
}
