/* The supply carrier's script. The carrier answers its supply center that it is free while it has
 * no orders and is not on its way (event 9). Sent to load (command 39), it drives to its dock at
 * the center and docks (order 19); the center loads it there. With orders it drives to each
 * recipient in turn, serves it (order 20) and moves on to the next; a lost recipient is skipped.
 * With nothing left it stands where it is and waits to be sent again. The script's state word
 * names the step (state_N runs while it is N). The build makes one module
 * of it for each default script key of supply carriers (content/CMakeLists.txt). */
#include "script_module.h"

enum { IDLE = 0, TO_DOCK = 1, DOCKING = 2, TO_RECIPIENT = 3, SERVING = 4 };
enum { PATIENCE = 600 };

struct vars {
    int state;
    int word1;
    int waited; /* ticks spent on the way */
};
SCRIPT_VARIABLES(struct vars);

SCRIPT_BUILTIN(8, void, SerializeScriptInt, (int* variable));
SCRIPT_BUILTIN(91, int, IsMoving, (unsigned unit));
SCRIPT_BUILTIN(97, void, Stop, (unsigned unit));
SCRIPT_BUILTIN(108, void, MoveTo, (unsigned unit, int x, int y, int layer));
SCRIPT_BUILTIN(98, void, MoveToObject, (unsigned unit, unsigned object));
SCRIPT_BUILTIN(253, void, AlertRecipient, (unsigned unit));
SCRIPT_BUILTIN(254, int, IsAtRecipient, (unsigned unit));
SCRIPT_BUILTIN(255, int, GetServicePlaceLayer, (unsigned unit));
SCRIPT_BUILTIN(256, int, GetServicePlaceY, (unsigned unit));
SCRIPT_BUILTIN(257, int, ComputeServicePlace, (unsigned unit));
SCRIPT_BUILTIN(258, int, NextRecipient, (unsigned unit));
SCRIPT_BUILTIN(259, int, IsRecipientLost, (unsigned unit));
SCRIPT_BUILTIN(260, int, IsRecipientServable, (unsigned unit));
SCRIPT_BUILTIN(265, int, GetDockLayer, (unsigned unit));
SCRIPT_BUILTIN(266, int, GetDockY, (unsigned unit));
SCRIPT_BUILTIN(267, int, GetDockX, (unsigned unit));
SCRIPT_BUILTIN(269, int, SetSupplyCenter, (unsigned unit, unsigned center));
SCRIPT_BUILTIN(270, int, HasOrders, (unsigned unit));
SCRIPT_BUILTIN(271, int, IsServing, (unsigned unit));
SCRIPT_BUILTIN(272, int, IsDocking, (unsigned unit));
SCRIPT_BUILTIN(273, void, OrderServe, (unsigned unit));
SCRIPT_BUILTIN(274, void, OrderDock, (unsigned unit));

/* The unit's buttons: stop and move, each a row without values; their pictures are skins of the interface style. */
static const int stop_picture = 110;
static const int move_picture = 111;
SCRIPT_OPTION_ROW(5, 0, 0, 0, 1, {{&stop_picture, "translateCommandStop", "translateCommandStopDescription"}});
SCRIPT_OPTION_ROW(7, 0, 0, 0, 1, {{&move_picture, "translateCommandMove", "translateCommandMoveDescription"}});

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
    MoveTo(SCRIPT_OWNER(v), x, y, layer);
    v->state = IDLE;
    return 0;
}

/* Enter: sent into a tunnel entrance, the unit drives onto it; the entrance takes it in and
 * the other end puts it down and leads it out. */
SCRIPT_ENTRY int command_24(struct vars* v, unsigned object) {
    MoveToObject(SCRIPT_OWNER(v), object);
    v->state = IDLE;
    return 0;
}

/* Sent to its supply center for loading: drives to the dock there. */
SCRIPT_ENTRY int command_39(struct vars* v, unsigned center) {
    unsigned self = SCRIPT_OWNER(v);
    if (!SetSupplyCenter(self, center))
        return 0;
    MoveTo(self, GetDockX(self), GetDockY(self), GetDockLayer(self));
    v->waited = 0;
    v->state = TO_DOCK;
    return 0;
}

/* A supply center asks whether the carrier is free for it. */
SCRIPT_ENTRY int event_9(struct vars* v, unsigned center) {
    (void)center;
    return v->state == IDLE && !HasOrders(SCRIPT_OWNER(v)) ? 1 : 0;
}

/* Drives to the place where the current recipient can be served; idle when none is left. */
static int go_to_recipient(struct vars* v) {
    unsigned self = SCRIPT_OWNER(v);
    while (HasOrders(self) && (IsRecipientLost(self) || !IsRecipientServable(self)))
        if (!NextRecipient(self))
            break;
    if (!HasOrders(self)) {
        v->state = IDLE;
        return 20;
    }
    int x = ComputeServicePlace(self);
    MoveTo(self, x, GetServicePlaceY(self), GetServicePlaceLayer(self));
    v->waited = 0;
    v->state = TO_RECIPIENT;
    return 5;
}

/* Idle: waits for its supply center to send it (command 39). */
SCRIPT_ENTRY int state_0(struct vars* v) {
    (void)v;
    return 20;
}

/* On the way to the dock: once it stands still there (or gave up waiting), it docks. */
SCRIPT_ENTRY int state_1(struct vars* v) {
    unsigned self = SCRIPT_OWNER(v);
    if (IsMoving(self) && (v->waited += 5) < PATIENCE)
        return 5;
    OrderDock(self);
    v->state = DOCKING;
    return 5;
}

/* Docked: the center loads it; then off to the first recipient. */
SCRIPT_ENTRY int state_2(struct vars* v) {
    if (IsDocking(SCRIPT_OWNER(v)))
        return 5;
    return go_to_recipient(v);
}

/* On the way to a recipient: there it serves it; a recipient it cannot reach waits for another
 * run. */
SCRIPT_ENTRY int state_3(struct vars* v) {
    unsigned self = SCRIPT_OWNER(v);
    if (IsMoving(self) && (v->waited += 5) < PATIENCE)
        return 5;
    if (IsRecipientLost(self) || !IsAtRecipient(self)) {
        NextRecipient(self);
        return go_to_recipient(v);
    }
    AlertRecipient(self);
    OrderServe(self);
    v->state = SERVING;
    return 5;
}

/* Serving: once the goods are handed over, the next recipient. */
SCRIPT_ENTRY int state_4(struct vars* v) {
    unsigned self = SCRIPT_OWNER(v);
    if (IsServing(self))
        return 5;
    NextRecipient(self);
    return go_to_recipient(v);
}
