/* The builder's script: it moves and stops like every unit, and it builds. A building order
 * (command 28: tile, layer, direction and the building's template), a line order (29 trench, 30
 * flat terrain, 31 wall, 32 road: two tiles and their layers) or a bridge order (33 wide, 34
 * narrow: the two ends of the crossing) becomes the builder's job; then, step
 * by step, the script sends the unit to the place where it can work, gives the work order and,
 * once the step is done, moves on to the next point of the line. The build makes one module of it
 * for each default script key of builders (content/CMakeLists.txt). */
#include "script_module.h"

enum { IDLE = 0, GOING = 1, WORKING = 2 };
enum { BUILDING = 1 };
enum { TRIES = 3, PATIENCE = 60 };

struct vars {
    int state;
    int word1;
    int kind;   /* the job: 1 a building, 2 to 7 a line or bridge job */
    int waited; /* ticks spent on the way to the work place */
    int tries;  /* ways to the work place begun for this step */
};
SCRIPT_VARIABLES(struct vars);

SCRIPT_BUILTIN(8, void, SerializeScriptInt, (int* variable));
SCRIPT_BUILTIN(91, int, IsMoving, (unsigned unit));
SCRIPT_BUILTIN(97, void, Stop, (unsigned unit));
SCRIPT_BUILTIN(108, void, MoveTo, (unsigned unit, int x, int y, int layer));
SCRIPT_BUILTIN(98, void, MoveToObject, (unsigned unit, unsigned object));
SCRIPT_BUILTIN(298, void, OrderBuild, (unsigned unit));
SCRIPT_BUILTIN(297, void, OrderWork, (unsigned unit));
SCRIPT_BUILTIN(296, int, IsBuildWorking, (unsigned unit));
SCRIPT_BUILTIN(295, void, SetBuildingJob, (unsigned unit, int x, int y, int z, int direction, int building));
SCRIPT_BUILTIN(294, int, SetBuildJobKind, (unsigned unit, int kind));
SCRIPT_BUILTIN(292, int, CanWorkHere, (unsigned unit));
SCRIPT_BUILTIN(290, int, FindWorkPoint, (unsigned unit));
SCRIPT_BUILTIN(289, int, GetWorkPointY, (unsigned unit));
SCRIPT_BUILTIN(288, int, GetWorkPointZ, (unsigned unit));
SCRIPT_BUILTIN(287, int, AddBuildLine, (unsigned unit, int x1, int y1, int z1, int x2, int y2, int z2));
SCRIPT_BUILTIN(286, int, AddBuildPoint, (unsigned unit, int x, int y, int z));
SCRIPT_BUILTIN(284, int, StopBuildWork, (unsigned unit));
SCRIPT_BUILTIN(280, int, HasBuildPoints, (unsigned unit));
SCRIPT_BUILTIN(279, int, NextBuildPoint, (unsigned unit));

/* The unit's buttons: stop and move, each a row without values; their pictures are skins of the interface style. */
static const int stop_picture = 110;
static const int move_picture = 111;
SCRIPT_OPTION_ROW(5, 0, 0, 0, 1, {{&stop_picture, "translateCommandStop", "translateCommandStopDescription"}});
SCRIPT_OPTION_ROW(7, 0, 0, 0, 1, {{&move_picture, "translateCommandMove", "translateCommandMoveDescription"}});

/* Sends the unit to the work place of the next step; idle when nothing is left to do. */
static int go(struct vars* v) {
    unsigned self = SCRIPT_OWNER(v);
    int x;
    if (v->kind != BUILDING && !HasBuildPoints(self)) {
        v->state = IDLE;
        return 20;
    }
    x = FindWorkPoint(self);
    MoveTo(self, x, GetWorkPointY(self), GetWorkPointZ(self));
    v->waited = 0;
    v->tries++;
    v->state = GOING;
    return 5;
}

/* A line job: the tiles from (x1, y1) along x to x2, then along y to y2. */
static int line(struct vars* v, int kind, int x1, int y1, int z1, int x2, int y2) {
    unsigned self = SCRIPT_OWNER(v);
    int x = x1, y = y1;
    SetBuildJobKind(self, kind);
    AddBuildPoint(self, x, y, z1);
    while (x != x2) {
        x += x < x2 ? 1 : -1;
        AddBuildPoint(self, x, y, z1);
    }
    while (y != y2) {
        y += y < y2 ? 1 : -1;
        AddBuildPoint(self, x, y, z1);
    }
    v->kind = kind;
    v->tries = 0;
    go(v);
    return 0;
}

/* A bridge job: planned from one end of the crossing to the other; nothing to do when the bridge
 * cannot start there. */
static int bridge(struct vars* v, int kind, int x1, int y1, int z1, int x2, int y2, int z2) {
    unsigned self = SCRIPT_OWNER(v);
    SetBuildJobKind(self, kind);
    if (!AddBuildLine(self, x1, y1, z1, x2, y2, z2)) {
        v->kind = 0;
        v->state = IDLE;
        return 0;
    }
    v->kind = kind;
    v->tries = 0;
    go(v);
    return 0;
}

SCRIPT_ENTRY int command_0(struct vars* v) { (void)v; return 0; }

SCRIPT_ENTRY int command_1(struct vars* v) {
    SerializeScriptInt(&v->state);
    SerializeScriptInt(&v->kind);
    SerializeScriptInt(&v->waited);
    SerializeScriptInt(&v->tries);
    return 1;
}

SCRIPT_ENTRY int command_3(struct vars* v) {
    v->state = IDLE;
    v->kind = 0;
    return 1;
}

/* The unit's orders were dropped: so is the job's progress. */
SCRIPT_ENTRY int command_4(struct vars* v) {
    v->state = IDLE;
    return 1;
}

SCRIPT_ENTRY int command_5(struct vars* v) {
    unsigned self = SCRIPT_OWNER(v);
    StopBuildWork(self);
    Stop(self);
    v->state = IDLE;
    return 0;
}

SCRIPT_ENTRY int command_7(struct vars* v, int x, int y, int layer) {
    v->state = IDLE;
    MoveTo(SCRIPT_OWNER(v), x, y, layer);
    return 1;
}

/* Enter: sent into a tunnel entrance, the unit drives onto it; the entrance takes it in and
 * the other end puts it down and leads it out. */
SCRIPT_ENTRY int command_24(struct vars* v, unsigned object) {
    v->state = IDLE;
    MoveToObject(SCRIPT_OWNER(v), object);
    return 1;
}

SCRIPT_ENTRY int command_28(struct vars* v, int x, int y, int z, int direction, int building) {
    SetBuildingJob(SCRIPT_OWNER(v), x, y, z, direction, building);
    v->kind = BUILDING;
    v->tries = 0;
    go(v);
    return 0;
}

SCRIPT_ENTRY int command_29(struct vars* v, int x1, int y1, int z1, int x2, int y2, int z2) {
    (void)z2;
    return line(v, 3, x1, y1, z1, x2, y2);
}
SCRIPT_ENTRY int command_30(struct vars* v, int x1, int y1, int z1, int x2, int y2, int z2) {
    (void)z2;
    return line(v, 4, x1, y1, z1, x2, y2);
}
SCRIPT_ENTRY int command_31(struct vars* v, int x1, int y1, int z1, int x2, int y2, int z2) {
    (void)z2;
    return line(v, 2, x1, y1, z1, x2, y2);
}
SCRIPT_ENTRY int command_32(struct vars* v, int x1, int y1, int z1, int x2, int y2, int z2) {
    (void)z2;
    return line(v, 7, x1, y1, z1, x2, y2);
}

SCRIPT_ENTRY int command_33(struct vars* v, int x1, int y1, int z1, int x2, int y2, int z2) {
    return bridge(v, 5, x1, y1, z1, x2, y2, z2);
}
SCRIPT_ENTRY int command_34(struct vars* v, int x1, int y1, int z1, int x2, int y2, int z2) {
    return bridge(v, 6, x1, y1, z1, x2, y2, z2);
}

SCRIPT_ENTRY int state_0(struct vars* v) {
    (void)v;
    return 20;
}

/* On the way: once the unit stands still where it can work, the work order; a unit that stopped
 * elsewhere is sent again, a few times, and then the step is given up. */
SCRIPT_ENTRY int state_1(struct vars* v) {
    unsigned self = SCRIPT_OWNER(v);
    if (IsMoving(self) && v->waited < PATIENCE) {
        v->waited++;
        return 5;
    }
    if (CanWorkHere(self)) {
        if (v->kind == BUILDING)
            OrderBuild(self);
        else
            OrderWork(self);
        v->state = WORKING;
        return 5;
    }
    if (v->tries < TRIES)
        return go(v);
    if (v->kind == BUILDING || !NextBuildPoint(self)) {
        v->state = IDLE;
        return 20;
    }
    v->tries = 0;
    return go(v);
}

/* At work: when the step is over, on to the next point (a building is a single step). */
SCRIPT_ENTRY int state_2(struct vars* v) {
    unsigned self = SCRIPT_OWNER(v);
    if (IsBuildWorking(self) || IsMoving(self))
        return 5;
    if (v->kind == BUILDING || !NextBuildPoint(self)) {
        v->state = IDLE;
        return 20;
    }
    v->tries = 0;
    return go(v);
}
