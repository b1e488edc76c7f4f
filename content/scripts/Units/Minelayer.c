/* The minelayer's script. It moves and stops like every unit; told to mine an area densely
 * (command 35), in a checkered pattern (36) or here and there (37), or along a line (38), it
 * gives the minelayer the plan and then works through it: it drives to the plan's tile, lays a
 * mine there (order 15) and asks for the next tile, until the plan or the mines run out. The build
 * makes one module of it for each default script key of minelayers (content/CMakeLists.txt). */
#include "script_module.h"

enum { IDLE = 0, GOING = 1, LAYING = 2 };
enum { PATIENCE = 400 };

struct vars {
    int state;
    int word1;
    int waited; /* ticks spent on the way to the tile */
};
SCRIPT_VARIABLES(struct vars);

SCRIPT_BUILTIN(8, void, SerializeScriptInt, (int* variable));
SCRIPT_BUILTIN(91, int, IsMoving, (unsigned unit));
SCRIPT_BUILTIN(97, void, Stop, (unsigned unit));
SCRIPT_BUILTIN(108, void, MoveTo, (unsigned unit, int x, int y, int layer));
SCRIPT_BUILTIN(98, void, MoveToObject, (unsigned unit, unsigned object));
SCRIPT_BUILTIN(204, int, NextMineTile, (unsigned unit));
SCRIPT_BUILTIN(205, int, GetMineTileLayer, (unsigned unit));
SCRIPT_BUILTIN(206, int, GetMineTileY, (unsigned unit));
SCRIPT_BUILTIN(207, int, GetMineTileX, (unsigned unit));
SCRIPT_BUILTIN(208, int, HasMinePlan, (unsigned unit));
SCRIPT_BUILTIN(209, void, ClearMinePlan, (unsigned unit));
SCRIPT_BUILTIN(211, int, AddMineLine, (unsigned unit, int x1, int y1, int z1, int x2, int y2, int z2));
SCRIPT_BUILTIN(212, int, PlanRandomMinefield, (unsigned unit, int x1, int y1, int z1, int x2, int y2, int z2));
SCRIPT_BUILTIN(213, int, PlanCheckeredMinefield, (unsigned unit, int x1, int y1, int z1, int x2, int y2, int z2));
SCRIPT_BUILTIN(214, int, PlanFullMinefield, (unsigned unit, int x1, int y1, int z1, int x2, int y2, int z2));
SCRIPT_BUILTIN(217, int, HasMines, (unsigned unit));
SCRIPT_BUILTIN(218, int, IsLayingMines, (unsigned unit));
SCRIPT_BUILTIN(219, void, LayMineHere, (unsigned unit));

/* The unit's buttons: stop, move and the four ways of mining; their pictures are skins of the interface style. */
static const int stop_picture = 110;
static const int move_picture = 111;
static const int dense_picture = 117;
static const int checkered_picture = 118;
static const int sparse_picture = 119;
static const int line_picture = 120;
SCRIPT_OPTION_ROW(5, 0, 0, 0, 1, {{&stop_picture, "translateCommandStop", "translateCommandStopDescription"}});
SCRIPT_OPTION_ROW(7, 0, 0, 0, 1, {{&move_picture, "translateCommandMove", "translateCommandMoveDescription"}});
SCRIPT_OPTION_ROW(35, 0, 0, 0, 1, {{&dense_picture, "translateCommandMineDense", "translateCommandMineDenseDescription"}});
SCRIPT_OPTION_ROW(36, 0, 0, 0, 1,
                  {{&checkered_picture, "translateCommandMineCheckered", "translateCommandMineCheckeredDescription"}});
SCRIPT_OPTION_ROW(37, 0, 0, 0, 1, {{&sparse_picture, "translateCommandMineSparse", "translateCommandMineSparseDescription"}});
SCRIPT_OPTION_ROW(38, 0, 0, 0, 1, {{&line_picture, "translateCommandMineLine", "translateCommandMineLineDescription"}});

/* Drives to the plan's current tile; idle when there is no plan or no mine left. */
static int go_to_tile(struct vars* v) {
    unsigned self = SCRIPT_OWNER(v);
    if (!HasMinePlan(self) || !HasMines(self)) {
        v->state = IDLE;
        return 20;
    }
    MoveTo(self, GetMineTileX(self), GetMineTileY(self), GetMineTileLayer(self));
    v->waited = 0;
    v->state = GOING;
    return 5;
}

static int start_plan(struct vars* v, int planned) {
    if (!planned) {
        v->state = IDLE;
        return 0;
    }
    go_to_tile(v);
    return 0;
}

SCRIPT_ENTRY int command_0(struct vars* v) { (void)v; return 0; }

SCRIPT_ENTRY int command_1(struct vars* v) {
    SerializeScriptInt(&v->state);
    SerializeScriptInt(&v->waited);
    return 1;
}

SCRIPT_ENTRY int command_3(struct vars* v) {
    v->state = IDLE;
    v->waited = 0;
    return 1;
}

SCRIPT_ENTRY int command_4(struct vars* v) {
    v->state = IDLE;
    return 1;
}

SCRIPT_ENTRY int command_5(struct vars* v) {
    Stop(SCRIPT_OWNER(v));
    v->state = IDLE;
    return 0;
}

SCRIPT_ENTRY int command_7(struct vars* v, int x, int y, int layer) {
    unsigned self = SCRIPT_OWNER(v);
    ClearMinePlan(self);
    MoveTo(self, x, y, layer);
    v->state = IDLE;
    return 0;
}

/* Enter: sent into a tunnel entrance, the unit drives onto it; the entrance takes it in and
 * the other end puts it down and leads it out. */
SCRIPT_ENTRY int command_24(struct vars* v, unsigned object) {
    unsigned self = SCRIPT_OWNER(v);
    ClearMinePlan(self);
    MoveToObject(self, object);
    v->state = IDLE;
    return 0;
}

SCRIPT_ENTRY int command_35(struct vars* v, int x1, int y1, int z1, int x2, int y2, int z2) {
    unsigned self = SCRIPT_OWNER(v);
    ClearMinePlan(self);
    return start_plan(v, PlanFullMinefield(self, x1, y1, z1, x2, y2, z2));
}

SCRIPT_ENTRY int command_36(struct vars* v, int x1, int y1, int z1, int x2, int y2, int z2) {
    unsigned self = SCRIPT_OWNER(v);
    ClearMinePlan(self);
    return start_plan(v, PlanCheckeredMinefield(self, x1, y1, z1, x2, y2, z2));
}

SCRIPT_ENTRY int command_37(struct vars* v, int x1, int y1, int z1, int x2, int y2, int z2) {
    unsigned self = SCRIPT_OWNER(v);
    ClearMinePlan(self);
    return start_plan(v, PlanRandomMinefield(self, x1, y1, z1, x2, y2, z2));
}

SCRIPT_ENTRY int command_38(struct vars* v, int x1, int y1, int z1, int x2, int y2, int z2) {
    unsigned self = SCRIPT_OWNER(v);
    ClearMinePlan(self);
    return start_plan(v, AddMineLine(self, x1, y1, z1, x2, y2, z2) && HasMinePlan(self));
}

/* Out of mines (event 2 with -1): the plan stays for after the refill, the unit waits. */
SCRIPT_ENTRY int event_2(struct vars* v, int weapon) {
    if (weapon == -1 && v->state != IDLE)
        v->state = IDLE;
    return 0;
}

SCRIPT_ENTRY int state_0(struct vars* v) {
    (void)v;
    return 20;
}

/* On the way: once it stands still (or gave up waiting), it lays a mine where it is. */
SCRIPT_ENTRY int state_1(struct vars* v) {
    unsigned self = SCRIPT_OWNER(v);
    if (IsMoving(self) && (v->waited += 5) < PATIENCE)
        return 5;
    LayMineHere(self);
    v->state = LAYING;
    return 5;
}

/* Laying: once the arm is up again, on to the next tile of the plan. */
SCRIPT_ENTRY int state_2(struct vars* v) {
    unsigned self = SCRIPT_OWNER(v);
    if (IsLayingMines(self))
        return 5;
    if (!NextMineTile(self)) {
        v->state = IDLE;
        return 20;
    }
    return go_to_tile(v);
}
