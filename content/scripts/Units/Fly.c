/* The script of unarmed aircraft: the aircraft lifts off, flies to the tile it is sent to and
 * lands there (level band 1), stops when told, and flies to another world of its player. The build makes one module of it for each
 * default script key of unarmed flying units (content/CMakeLists.txt). */
#include "script_module.h"

struct vars {
    int state;
    int word1;
};
SCRIPT_VARIABLES(struct vars);

SCRIPT_BUILTIN(8, void, SerializeScriptInt, (int* variable));
SCRIPT_BUILTIN(28, void, SetStateFlagB, (unsigned unit));
SCRIPT_BUILTIN(97, void, Stop, (unsigned unit));
SCRIPT_BUILTIN(108, void, MoveTo, (unsigned unit, int x, int y, int layer));

/* The unit's buttons: stop and move, each a row without values; their pictures are skins of the interface style. */
static const int stop_picture = 110;
static const int move_picture = 111;
static const int fly_picture = 112;
SCRIPT_OPTION_ROW(5, 0, 0, 0, 1, {{&stop_picture, "translateCommandStop", "translateCommandStopDescription"}});
SCRIPT_OPTION_ROW(7, 0, 0, 0, 1, {{&move_picture, "translateCommandMove", "translateCommandMoveDescription"}});
SCRIPT_OPTION_ROW(9, 0, 0, 0, 1, {{&fly_picture, "translateCommandFlyToMission", "translateCommandFlyToWorldDescription_s"}});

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

/* Move to a tile: the aircraft flies there and lands (band 1, whatever layer was clicked); it is
 * busy with the command until it has landed or is stopped. */
SCRIPT_ENTRY int command_7(struct vars* v, int x, int y, int layer) {
    (void)layer;
    MoveTo(SCRIPT_OWNER(v), x, y, 1);
    return 1;
}

/* Fly to another world (the world in the order): the aircraft asks to leave its map; the unit
 * hands itself to its player, which flies it there when the trip is allowed. */
SCRIPT_ENTRY int command_9(struct vars* v, int world) {
    (void)world;
    SetStateFlagB(SCRIPT_OWNER(v));
    return 1;
}

/* Idle: looks again every 20 ticks. */
SCRIPT_ENTRY int state_0(struct vars* v) {
    (void)v;
    return 20;
}
