/* The lifter's script. It moves and stops like every unit; sent to pick up a unit (command 40)
 * it drives to a tile next to the unit and gives the lifter's pick-up order; sent to put its
 * load down at a place (42) or beside itself (41) it asks the lifter for a free place near
 * there, drives next to it and gives the put-down order. The lifter lowers and raises its hook
 * on its own. The build makes one module of it for each default script key of lifters
 * (content/CMakeLists.txt). */
#include "script_module.h"

enum { IDLE = 0, GOING = 1, WORKING = 2 };
enum { PICK_UP = 1, PUT_DOWN = 2 };
enum { PATIENCE = 600, SEARCH_RADIUS = 4 };

struct vars {
    int state;
    int word1;
    int job; /* PICK_UP or PUT_DOWN */
    int x, y, layer; /* the tile of the job */
    int waited; /* ticks spent on the way */
};
SCRIPT_VARIABLES(struct vars);

SCRIPT_BUILTIN(2, int, GetLocationZ, (unsigned object));
SCRIPT_BUILTIN(3, int, GetLocationY, (unsigned object));
SCRIPT_BUILTIN(4, int, GetLocationX, (unsigned object));
SCRIPT_BUILTIN(8, void, SerializeScriptInt, (int* variable));
SCRIPT_BUILTIN(91, int, IsMoving, (unsigned unit));
SCRIPT_BUILTIN(97, void, Stop, (unsigned unit));
SCRIPT_BUILTIN(108, void, MoveTo, (unsigned unit, int x, int y, int layer));
SCRIPT_BUILTIN(98, void, MoveToObject, (unsigned unit, unsigned object));
SCRIPT_BUILTIN(307, int, GetFoundPlaceLayer, (unsigned unit));
SCRIPT_BUILTIN(308, int, GetFoundPlaceY, (unsigned unit));
SCRIPT_BUILTIN(309, int, GetFoundPlaceX, (unsigned unit));
SCRIPT_BUILTIN(310, int, FindPutDownPlace, (unsigned unit, int x, int y, int layer, int radius));
SCRIPT_BUILTIN(311, int, CanPickUpAt, (unsigned unit, int x, int y, int layer));
SCRIPT_BUILTIN(313, int, IsCarrying, (unsigned unit));
SCRIPT_BUILTIN(315, int, IsPuttingDown, (unsigned unit));
SCRIPT_BUILTIN(316, int, IsPickingUp, (unsigned unit));
SCRIPT_BUILTIN(318, void, OrderPutDown, (unsigned unit, int x, int y, int layer));
SCRIPT_BUILTIN(319, void, OrderPickUp, (unsigned unit, int x, int y, int layer));

/* The unit's buttons: stop, move, pick up and the two ways of putting down; their pictures are skins of the interface style. */
static const int stop_picture = 110;
static const int move_picture = 111;
static const int pick_up_picture = 121;
static const int put_down_picture = 122;
SCRIPT_OPTION_ROW(5, 0, 0, 0, 1, {{&stop_picture, "translateCommandStop", "translateCommandStopDescription"}});
SCRIPT_OPTION_ROW(7, 0, 0, 0, 1, {{&move_picture, "translateCommandMove", "translateCommandMoveDescription"}});
SCRIPT_OPTION_ROW(40, 0, 0, 0, 1, {{&pick_up_picture, "translateCommandPickUp", "translateCommandPickUpDescription"}});
SCRIPT_OPTION_ROW(41, 0, 0, 0, 1, {{&put_down_picture, "translateCommandPutDown", "translateCommandPutDownDescription"}});
SCRIPT_OPTION_ROW(42, 0, 0, 0, 1, {{&put_down_picture, "translateCommandPutDown", "translateCommandPutDownDescription"}});

static void end_job(struct vars* v) {
    v->state = IDLE;
    v->job = 0;
}

static int abs_value(int a) { return a < 0 ? -a : a; }

/* Whether the lifter stands beside the job's tile (not diagonally). */
static int beside(unsigned self, struct vars* v) {
    int dx = abs_value(GetLocationX(self) - v->x);
    int dy = abs_value(GetLocationY(self) - v->y);
    return GetLocationZ(self) == v->layer && dx + dy == 1;
}

static void give_order(unsigned self, struct vars* v) {
    if (v->job == PICK_UP)
        OrderPickUp(self, v->x, v->y, v->layer);
    else
        OrderPutDown(self, v->x, v->y, v->layer);
    v->state = WORKING;
}

/* To the job's tile: at once when the lifter stands beside it, else to the neighbour on its own
 * side first. */
static int start_job(struct vars* v, int job, int x, int y, int layer) {
    unsigned self = SCRIPT_OWNER(v);
    v->job = job;
    v->x = x;
    v->y = y;
    v->layer = layer;
    v->waited = 0;
    if (beside(self, v)) {
        give_order(self, v);
        return 0;
    }
    int ox = GetLocationX(self);
    int oy = GetLocationY(self);
    int tx = x, ty = y;
    if (abs_value(ox - x) >= abs_value(oy - y))
        tx = ox < x ? x - 1 : x + 1;
    else
        ty = oy < y ? y - 1 : y + 1;
    MoveTo(self, tx, ty, layer);
    v->state = GOING;
    return 0;
}

static int put_down_near(struct vars* v, int x, int y, int layer) {
    unsigned self = SCRIPT_OWNER(v);
    if (!IsCarrying(self) || !FindPutDownPlace(self, x, y, layer, SEARCH_RADIUS)) {
        end_job(v);
        return 0;
    }
    return start_job(v, PUT_DOWN, GetFoundPlaceX(self), GetFoundPlaceY(self), GetFoundPlaceLayer(self));
}

SCRIPT_ENTRY int command_0(struct vars* v) { (void)v; return 0; }

SCRIPT_ENTRY int command_1(struct vars* v) {
    SerializeScriptInt(&v->state);
    SerializeScriptInt(&v->job);
    SerializeScriptInt(&v->x);
    SerializeScriptInt(&v->y);
    SerializeScriptInt(&v->layer);
    SerializeScriptInt(&v->waited);
    return 1;
}

SCRIPT_ENTRY int command_3(struct vars* v) {
    end_job(v);
    return 1;
}

SCRIPT_ENTRY int command_4(struct vars* v) {
    end_job(v);
    return 1;
}

SCRIPT_ENTRY int command_5(struct vars* v) {
    Stop(SCRIPT_OWNER(v));
    end_job(v);
    return 0;
}

SCRIPT_ENTRY int command_7(struct vars* v, int x, int y, int layer) {
    end_job(v);
    MoveTo(SCRIPT_OWNER(v), x, y, layer);
    return 0;
}

/* Enter: sent into a tunnel entrance, the unit drives onto it; the entrance takes it in and
 * the other end puts it down and leads it out. */
SCRIPT_ENTRY int command_24(struct vars* v, unsigned object) {
    end_job(v);
    MoveToObject(SCRIPT_OWNER(v), object);
    return 0;
}

SCRIPT_ENTRY int command_40(struct vars* v, unsigned object) {
    if (!object || IsCarrying(SCRIPT_OWNER(v))) {
        end_job(v);
        return 0;
    }
    return start_job(v, PICK_UP, GetLocationX(object), GetLocationY(object), GetLocationZ(object));
}

SCRIPT_ENTRY int command_41(struct vars* v) {
    unsigned self = SCRIPT_OWNER(v);
    return put_down_near(v, GetLocationX(self), GetLocationY(self) + 1, GetLocationZ(self));
}

SCRIPT_ENTRY int command_42(struct vars* v, int x, int y, int layer) { return put_down_near(v, x, y, layer); }

SCRIPT_ENTRY int state_0(struct vars* v) {
    (void)v;
    return 20;
}

/* On the way: once it stands still (or gave up waiting), the order is given where it is; the
 * lifter drops it when it does not stand beside the tile. */
SCRIPT_ENTRY int state_1(struct vars* v) {
    unsigned self = SCRIPT_OWNER(v);
    if (IsMoving(self) && (v->waited += 5) < PATIENCE)
        return 5;
    if (v->job == PICK_UP && !CanPickUpAt(self, v->x, v->y, v->layer)) {
        end_job(v);
        return 20;
    }
    give_order(self, v);
    return 5;
}

/* At work: once the hook is up again, idle. */
SCRIPT_ENTRY int state_2(struct vars* v) {
    unsigned self = SCRIPT_OWNER(v);
    if (v->job == PICK_UP ? IsPickingUp(self) : IsPuttingDown(self))
        return 5;
    end_job(v);
    return 20;
}
