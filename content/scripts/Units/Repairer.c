/* The repairer's script. It moves and stops like every unit; sent to repair (command 15),
 * convert (16) or upgrade (17) an object, it asks the repairer where to stand, drives there and
 * gives the repairer's own order, which the repairer carries out with its arm. A conversion
 * claims its target from the start, so that no other repairer starts on it meanwhile. The build
 * makes one module of it for each default script key of repairers (content/CMakeLists.txt). */
#include "script_module.h"

enum { IDLE = 0, GOING = 1, WORKING = 2 };
enum { REPAIR = 1, CONVERT = 2, UPGRADE = 3 };
enum { PATIENCE = 600 };

struct vars {
    int state;
    int word1;
    unsigned target; /* the object of the job */
    int job;         /* REPAIR, CONVERT or UPGRADE */
    int waited;      /* ticks spent on the way */
};
SCRIPT_VARIABLES(struct vars);

SCRIPT_BUILTIN(8, void, SerializeScriptInt, (int* variable));
SCRIPT_BUILTIN(91, int, IsMoving, (unsigned unit));
SCRIPT_BUILTIN(97, void, Stop, (unsigned unit));
SCRIPT_BUILTIN(108, void, MoveTo, (unsigned unit, int x, int y, int layer));
SCRIPT_BUILTIN(98, void, MoveToObject, (unsigned unit, unsigned object));
SCRIPT_BUILTIN(223, void, UnmarkTarget, (unsigned unit));
SCRIPT_BUILTIN(224, void, MarkTarget, (unsigned unit, unsigned object));
SCRIPT_BUILTIN(228, int, GetWorkPositionLayer, (unsigned unit, unsigned object));
SCRIPT_BUILTIN(229, int, GetWorkPositionY, (unsigned unit, unsigned object));
SCRIPT_BUILTIN(230, int, ComputeWorkPosition, (unsigned unit, unsigned object));
SCRIPT_BUILTIN(232, int, CanReachTarget, (unsigned unit, unsigned object));
SCRIPT_BUILTIN(233, int, CanUpgrade, (unsigned unit, unsigned object));
SCRIPT_BUILTIN(234, int, CanConvert, (unsigned unit, unsigned object));
SCRIPT_BUILTIN(235, int, CanRepair, (unsigned unit, unsigned object));
SCRIPT_BUILTIN(243, int, IsUpgrading, (unsigned unit));
SCRIPT_BUILTIN(244, int, IsConverting, (unsigned unit));
SCRIPT_BUILTIN(245, int, IsRepairing, (unsigned unit));
SCRIPT_BUILTIN(246, void, Upgrade, (unsigned unit, unsigned object));
SCRIPT_BUILTIN(247, void, Convert, (unsigned unit, unsigned object));
SCRIPT_BUILTIN(248, void, Repair, (unsigned unit, unsigned object));

/* The unit's buttons: stop, move and the three jobs; their pictures are skins of the interface style. */
static const int stop_picture = 110;
static const int move_picture = 111;
static const int repair_picture = 114;
static const int convert_picture = 115;
static const int upgrade_picture = 116;
SCRIPT_OPTION_ROW(5, 0, 0, 0, 1, {{&stop_picture, "translateCommandStop", "translateCommandStopDescription"}});
SCRIPT_OPTION_ROW(7, 0, 0, 0, 1, {{&move_picture, "translateCommandMove", "translateCommandMoveDescription"}});
SCRIPT_OPTION_ROW(15, 0, 0, 0, 1, {{&repair_picture, "translateCommandRepair", "translateCommandRepairDescription"}});
SCRIPT_OPTION_ROW(16, 0, 0, 0, 1, {{&convert_picture, "translateCommandConvert", "translateCommandConvertDescription"}});
SCRIPT_OPTION_ROW(17, 0, 0, 0, 1, {{&upgrade_picture, "translateCommandUpgrade", "translateCommandUpgradeDescription"}});

static int can_do(unsigned self, unsigned object, int job) {
    if (job == REPAIR)
        return CanRepair(self, object);
    if (job == CONVERT)
        return CanConvert(self, object);
    return CanUpgrade(self, object);
}

static void give_order(unsigned self, unsigned object, int job) {
    if (job == REPAIR)
        Repair(self, object);
    else if (job == CONVERT)
        Convert(self, object);
    else
        Upgrade(self, object);
}

static int is_working(unsigned self, int job) {
    if (job == REPAIR)
        return IsRepairing(self);
    if (job == CONVERT)
        return IsConverting(self);
    return IsUpgrading(self);
}

static void end_job(struct vars* v) {
    if (v->job == CONVERT)
        UnmarkTarget(SCRIPT_OWNER(v));
    v->state = IDLE;
    v->target = 0;
    v->job = 0;
}

/* A job on the object: there at once when the repairer can reach it, else on the way first. */
static int start_job(struct vars* v, unsigned object, int job) {
    unsigned self = SCRIPT_OWNER(v);
    if (!object || !can_do(self, object, job)) {
        end_job(v);
        return 0;
    }
    v->target = object;
    v->job = job;
    v->waited = 0;
    if (job == CONVERT)
        MarkTarget(self, object);
    if (CanReachTarget(self, object)) {
        give_order(self, object, job);
        v->state = WORKING;
        return 0;
    }
    int x = ComputeWorkPosition(self, object);
    MoveTo(self, x, GetWorkPositionY(self, object), GetWorkPositionLayer(self, object));
    v->state = GOING;
    return 0;
}

SCRIPT_ENTRY int command_0(struct vars* v) { (void)v; return 0; }

SCRIPT_ENTRY int command_1(struct vars* v) {
    SerializeScriptInt(&v->state);
    SerializeScriptInt(&v->job);
    SerializeScriptInt(&v->waited);
    return 1;
}

SCRIPT_ENTRY int command_3(struct vars* v) {
    v->state = IDLE;
    v->target = 0;
    v->job = 0;
    return 1;
}

SCRIPT_ENTRY int command_4(struct vars* v) {
    v->state = IDLE;
    v->target = 0;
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

SCRIPT_ENTRY int command_15(struct vars* v, unsigned object) { return start_job(v, object, REPAIR); }
SCRIPT_ENTRY int command_16(struct vars* v, unsigned object) { return start_job(v, object, CONVERT); }
SCRIPT_ENTRY int command_17(struct vars* v, unsigned object) { return start_job(v, object, UPGRADE); }

SCRIPT_ENTRY int state_0(struct vars* v) {
    (void)v;
    return 20;
}

/* On the way: once it stands still (or gave up waiting), the job begins where it is. */
SCRIPT_ENTRY int state_1(struct vars* v) {
    unsigned self = SCRIPT_OWNER(v);
    if (IsMoving(self) && (v->waited += 5) < PATIENCE)
        return 5;
    if (!v->target || !can_do(self, v->target, v->job) || !CanReachTarget(self, v->target)) {
        end_job(v);
        return 20;
    }
    give_order(self, v->target, v->job);
    v->state = WORKING;
    return 5;
}

/* At work: once the repairer is done, idle again. */
SCRIPT_ENTRY int state_2(struct vars* v) {
    if (is_working(SCRIPT_OWNER(v), v->job))
        return 5;
    end_job(v);
    return 20;
}
