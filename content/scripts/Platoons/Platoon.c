/* The default platoon script: the platoon moves as one body to the tile it is sent to, keeping
 * its formation, and stops around its leader when told. The build makes it the platoon's default
 * script under the two default platoon keys (content/CMakeLists.txt). */
#include "script_module.h"

struct vars {
    int started;
    int moves;
};
SCRIPT_VARIABLES(struct vars);

SCRIPT_BUILTIN(8, void, SerializeScriptInt, (int* variable));
SCRIPT_BUILTIN(336, void, SetModeFlags, (unsigned platoon, int mask, int on));
SCRIPT_BUILTIN(343, int, GetMembersCount, (unsigned platoon));
SCRIPT_BUILTIN(353, void, StopGroup, (unsigned platoon));
SCRIPT_BUILTIN(355, void, MoveGroupTo, (unsigned platoon, int x, int y, int layer));

/* Keep formation while standing (the platoon's mode bit 29). */
#define KEEP_FORMATION 0x20000000

/* The platoon's buttons: stop and move. */
static const int stop_picture = 110;
static const int move_picture = 111;
SCRIPT_OPTION_ROW(5, 0, 0, 0, 1, {{&stop_picture, "translateCommandStop", "translateCommandStopDescription"}});
SCRIPT_OPTION_ROW(7, 0, 0, 0, 1, {{&move_picture, "translateCommandMove", "translateCommandMoveDescription"}});

SCRIPT_ENTRY int command_0(struct vars* v) { (void)v; return 0; }

SCRIPT_ENTRY int command_1(struct vars* v) {
    SerializeScriptInt(&v->started);
    SerializeScriptInt(&v->moves);
    return 1;
}

/* The script starts on its platoon. */
SCRIPT_ENTRY int command_3(struct vars* v) {
    v->started = 1;
    v->moves = 0;
    return 1;
}

SCRIPT_ENTRY int command_4(struct vars* v) {
    (void)v;
    return 1;
}

/* Stop: the members gather around the leader; done at once. */
SCRIPT_ENTRY int command_5(struct vars* v) {
    StopGroup(SCRIPT_OWNER(v));
    return 0;
}

/* Move: one group move; the platoon's tick plans the legs that follow, so the command is done
 * as soon as the move is under way. */
SCRIPT_ENTRY int command_7(struct vars* v, int x, int y, int layer) {
    MoveGroupTo(SCRIPT_OWNER(v), x, y, layer);
    v->moves = v->moves + 1;
    return 0;
}

/* The platoon was formed: it keeps its formation while it stands. */
SCRIPT_ENTRY int command_51(struct vars* v, int active) {
    (void)active;
    if (GetMembersCount(SCRIPT_OWNER(v)) > 0)
        SetModeFlags(SCRIPT_OWNER(v), KEEP_FORMATION, 1);
    return 0;
}

/* Idle: looks again every 20 ticks. */
SCRIPT_ENTRY int state_0(struct vars* v) {
    (void)v;
    return 20;
}
