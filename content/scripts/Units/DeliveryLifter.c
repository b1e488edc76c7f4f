/* The delivery lifter's script. The player code hands the lifter its errand as a queue of
 * commands: put the carried unit down at a place (42) or pick a unit up (40), then fly back to
 * where it entered the world (8). The lift command flies the lifter over the place and gives the
 * lift order there; the way out waits until the lift is over. Command 8 stays the running
 * command: the lifter itself ends its errand once it hovers over that tile. A building errand
 * runs the same way: the building hangs in the hook from the start (put down with 42 over its
 * drop tile), or is collected with 40. The build makes one
 * module of it under the delivery lifters' own script key (content/CMakeLists.txt). */
#include "script_module.h"

enum { IDLE = 0, GOING = 1, WORKING = 2, LEAVING = 3 };
enum { PICK_UP = 1, PUT_DOWN = 2 };
enum { PATIENCE = 900, SEARCH_RADIUS = 4 };

struct vars {
    int state;
    int word1;
    int job; /* PICK_UP or PUT_DOWN */
    int x, y, layer; /* the tile of the job */
    int exit_x, exit_y, exit_layer;
    int has_exit; /* command 8 arrived */
    int waited; /* ticks spent on the way */
};
SCRIPT_VARIABLES(struct vars);

SCRIPT_BUILTIN(2, int, GetLocationZ, (unsigned object));
SCRIPT_BUILTIN(3, int, GetLocationY, (unsigned object));
SCRIPT_BUILTIN(4, int, GetLocationX, (unsigned object));
SCRIPT_BUILTIN(8, void, SerializeScriptInt, (int* variable));
SCRIPT_BUILTIN(91, int, IsMoving, (unsigned unit));
SCRIPT_BUILTIN(108, void, MoveTo, (unsigned unit, int x, int y, int layer));
SCRIPT_BUILTIN(307, int, GetFoundPlaceLayer, (unsigned unit));
SCRIPT_BUILTIN(308, int, GetFoundPlaceY, (unsigned unit));
SCRIPT_BUILTIN(309, int, GetFoundPlaceX, (unsigned unit));
SCRIPT_BUILTIN(310, int, FindPutDownPlace, (unsigned unit, int x, int y, int layer, int radius));
SCRIPT_BUILTIN(312, int, CanPutDownAt, (unsigned unit, int x, int y, int layer));
SCRIPT_BUILTIN(313, int, IsCarrying, (unsigned unit));
SCRIPT_BUILTIN(315, int, IsPuttingDown, (unsigned unit));
SCRIPT_BUILTIN(316, int, IsPickingUp, (unsigned unit));
SCRIPT_BUILTIN(318, void, OrderPutDown, (unsigned unit, int x, int y, int layer));
SCRIPT_BUILTIN(319, void, OrderPickUp, (unsigned unit, int x, int y, int layer));

static void leave(struct vars* v) {
    v->job = 0;
    if (!v->has_exit) {
        v->state = IDLE;
        return;
    }
    MoveTo(SCRIPT_OWNER(v), v->exit_x, v->exit_y, v->exit_layer);
    v->state = LEAVING;
}

static int fly_to_job(struct vars* v, int job, int x, int y, int layer) {
    v->job = job;
    v->x = x;
    v->y = y;
    v->layer = layer;
    v->waited = 0;
    MoveTo(SCRIPT_OWNER(v), x, y, layer);
    v->state = GOING;
    return 0;
}

static int over_job(unsigned self, struct vars* v) {
    return GetLocationX(self) == v->x && GetLocationY(self) == v->y;
}

SCRIPT_ENTRY int command_0(struct vars* v) { (void)v; return 0; }

SCRIPT_ENTRY int command_1(struct vars* v) {
    SerializeScriptInt(&v->state);
    SerializeScriptInt(&v->job);
    SerializeScriptInt(&v->x);
    SerializeScriptInt(&v->y);
    SerializeScriptInt(&v->layer);
    SerializeScriptInt(&v->exit_x);
    SerializeScriptInt(&v->exit_y);
    SerializeScriptInt(&v->exit_layer);
    SerializeScriptInt(&v->has_exit);
    SerializeScriptInt(&v->waited);
    return 1;
}

SCRIPT_ENTRY int command_3(struct vars* v) { (void)v; return 1; }

SCRIPT_ENTRY int command_4(struct vars* v) { (void)v; return 1; }

SCRIPT_ENTRY int command_40(struct vars* v, unsigned object) {
    if (!object || IsCarrying(SCRIPT_OWNER(v))) {
        leave(v);
        return 0;
    }
    return fly_to_job(v, PICK_UP, GetLocationX(object), GetLocationY(object), GetLocationZ(object));
}

/* The place itself when the load may go down there (a building always goes down over its own
 * drop tile), else the nearest place that takes it. */
SCRIPT_ENTRY int command_42(struct vars* v, int x, int y, int layer) {
    unsigned self = SCRIPT_OWNER(v);
    if (!IsCarrying(self)) {
        leave(v);
        return 0;
    }
    if (CanPutDownAt(self, x, y, layer))
        return fly_to_job(v, PUT_DOWN, x, y, layer);
    if (!FindPutDownPlace(self, x, y, layer, SEARCH_RADIUS)) {
        leave(v);
        return 0;
    }
    return fly_to_job(v, PUT_DOWN, GetFoundPlaceX(self), GetFoundPlaceY(self), GetFoundPlaceLayer(self));
}

/* Back to the entry tile: at once when no lift is under way, else once it is over. */
SCRIPT_ENTRY int command_8(struct vars* v, int x, int y, int layer) {
    v->exit_x = x;
    v->exit_y = y;
    v->exit_layer = layer;
    v->has_exit = 1;
    if (v->state == IDLE)
        leave(v);
    return 1;
}

SCRIPT_ENTRY int state_0(struct vars* v) {
    (void)v;
    return 20;
}

/* On the way: over the place (or after waiting too long) the lift order is given; the lifter
 * drops it when it does not hover over the tile. */
SCRIPT_ENTRY int state_1(struct vars* v) {
    unsigned self = SCRIPT_OWNER(v);
    if (!over_job(self, v) && (v->waited += 5) < PATIENCE)
        return 5;
    if (IsMoving(self) && (v->waited += 5) < PATIENCE)
        return 5;
    if (v->job == PICK_UP)
        OrderPickUp(self, v->x, v->y, v->layer);
    else
        OrderPutDown(self, v->x, v->y, v->layer);
    v->state = WORKING;
    return 5;
}

/* At work: once the hook is up again, out. */
SCRIPT_ENTRY int state_2(struct vars* v) {
    unsigned self = SCRIPT_OWNER(v);
    if (v->job == PICK_UP ? IsPickingUp(self) : IsPuttingDown(self))
        return 5;
    leave(v);
    return 20;
}

/* On the way out: the lifter ends the errand over the entry tile. */
SCRIPT_ENTRY int state_3(struct vars* v) {
    (void)v;
    return 20;
}
