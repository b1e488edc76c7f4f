/* The first unit script: the unit drives to the tile it is sent to and stops when told. The
 * build makes one module of it for each default unit script key (content/CMakeLists.txt). */
#include "script_module.h"

struct vars {
    int state;
    int word1;
};
SCRIPT_VARIABLES(struct vars);

SCRIPT_BUILTIN(8, void, SerializeScriptInt, (int* variable));
SCRIPT_BUILTIN(97, void, Stop, (unsigned unit));
SCRIPT_BUILTIN(108, void, MoveTo, (unsigned unit, int x, int y, int layer));
SCRIPT_BUILTIN(98, void, MoveToObject, (unsigned unit, unsigned object));

/* The unit's buttons: stop and move, each a row without values; their pictures are skins of the interface style. */
static const int stop_picture = 110;
static const int move_picture = 111;
SCRIPT_OPTION_ROW(5, 0, 0, 0, 1, {{&stop_picture, "translateCommandStop", "translateCommandStopDescription"}});
SCRIPT_OPTION_ROW(7, 0, 0, 0, 1, {{&move_picture, "translateCommandMove", "translateCommandMoveDescription"}});

/* Clean-up: nothing is kept outside the variables. */
SCRIPT_ENTRY int command_0(struct vars* v) { (void)v; return 0; }

SCRIPT_ENTRY int command_1(struct vars* v) {
    SerializeScriptInt(&v->state);
    return 1;
}

/* The script starts on its unit. */
SCRIPT_ENTRY int command_3(struct vars* v) {
    v->state = 0;
    return 1;
}

/* The unit's orders were dropped. */
SCRIPT_ENTRY int command_4(struct vars* v) {
    (void)v;
    return 1;
}

/* Stop: the unit stops where it stands; the command is done at once. */
SCRIPT_ENTRY int command_5(struct vars* v) {
    Stop(SCRIPT_OWNER(v));
    return 0;
}

/* Move to a tile: the unit is busy with the command until it arrives or is stopped. */
SCRIPT_ENTRY int command_7(struct vars* v, int x, int y, int layer) {
    MoveTo(SCRIPT_OWNER(v), x, y, layer);
    return 1;
}

/* Enter: sent into a tunnel entrance, the unit drives onto it; the entrance takes it in and
 * the other end puts it down and leads it out. */
SCRIPT_ENTRY int command_24(struct vars* v, unsigned object) {
    MoveToObject(SCRIPT_OWNER(v), object);
    return 1;
}

/* Idle: looks again every 20 ticks. */
SCRIPT_ENTRY int state_0(struct vars* v) {
    (void)v;
    return 20;
}
