/* The script of armed units: the unit drives to the tile it is sent to, stops when told, and
 * attacks the object it is ordered to attack with all its weapons; in between its weapons fire
 * at will at the enemies they find, and a unit that stands idle when it is fired upon gives
 * itself the order to attack the one that fired. The build makes one module of
 * it for each default script key of armed units (content/CMakeLists.txt). */
#include "script_module.h"

struct vars {
    int state;
    int word1;
};
SCRIPT_VARIABLES(struct vars);

SCRIPT_BUILTIN(3, int, GetLocationY, (unsigned object));
SCRIPT_BUILTIN(4, int, GetLocationX, (unsigned object));
SCRIPT_BUILTIN(8, void, SerializeScriptInt, (int* variable));
SCRIPT_BUILTIN(91, int, IsMoving, (unsigned unit));
SCRIPT_BUILTIN(97, void, Stop, (unsigned unit));
SCRIPT_BUILTIN(108, void, MoveTo, (unsigned unit, int x, int y, int layer));
SCRIPT_BUILTIN(98, void, MoveToObject, (unsigned unit, unsigned object));
SCRIPT_BUILTIN(183, void, SetWeaponFireMode, (unsigned unit, int weapon, int mode));
SCRIPT_BUILTIN(187, void, WeaponFireAtObject, (unsigned unit, int weapon, unsigned target, int salvos));
SCRIPT_BUILTIN(48, int, IsNotBusy, (unsigned unit));
SCRIPT_BUILTIN(70, void, ClearLastAttacker, (unsigned unit));
SCRIPT_BUILTIN(71, unsigned, GetLastAttacker, (unsigned unit));
SCRIPT_BUILTIN(2358, void, CommandAttack, (unsigned unit, unsigned target));

/* The unit's buttons: stop and move, each a row without values; their pictures are skins of the interface style. */
static const int stop_picture = 110;
static const int move_picture = 111;
static const int attack_picture = 124;
SCRIPT_OPTION_ROW(5, 0, 0, 0, 1, {{&stop_picture, "translateCommandStop", "translateCommandStopDescription"}});
SCRIPT_OPTION_ROW(7, 0, 0, 0, 1, {{&move_picture, "translateCommandMove", "translateCommandMoveDescription"}});
SCRIPT_OPTION_ROW(10, 0, 0, 0, 1, {{&attack_picture, "translateCommandAttack", "translateCommandAttackDescription"}});

/* Clean-up: nothing is kept outside the variables. */
SCRIPT_ENTRY int command_0(struct vars* v) { (void)v; return 0; }

SCRIPT_ENTRY int command_1(struct vars* v) {
    SerializeScriptInt(&v->state);
    return 1;
}

/* The script starts on its unit: its weapons fire at will at the enemies they find. */
SCRIPT_ENTRY int command_3(struct vars* v) {
    v->state = 0;
    if (SCRIPT_OWNER(v) != 0)
        SetWeaponFireMode(SCRIPT_OWNER(v), -1, 1);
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

/* Attack: every weapon (index -1) takes the target with unlimited salvos; the weapons fight on
 * their own from there, so the command is done at once. A target beyond the reach of the
 * sample's weapons is approached: the unit drives to the tile a few tiles short of it on the
 * straight line from the target to the unit, and its weapons fire once the target is in reach. */
enum { weapon_reach = 5, attack_distance = 4 };

SCRIPT_ENTRY int command_10(struct vars* v, int target) {
    const unsigned self = SCRIPT_OWNER(v);
    int dx, dy, distance;
    WeaponFireAtObject(self, -1, (unsigned)target, -1);
    if (self == 0 || target == 0)
        return 0;
    dx = GetLocationX(self) - GetLocationX((unsigned)target);
    dy = GetLocationY(self) - GetLocationY((unsigned)target);
    distance = dx < 0 ? -dx : dx;
    if ((dy < 0 ? -dy : dy) > distance)
        distance = dy < 0 ? -dy : dy;
    if (distance > weapon_reach)
        MoveTo(self, GetLocationX((unsigned)target) + dx * attack_distance / distance,
               GetLocationY((unsigned)target) + dy * attack_distance / distance, 0);
    return 0;
}

/* A weapon's own search found an enemy. A unit standing idle drives towards it, so that an enemy
 * seen but not yet in reach is fought; a unit on its way somewhere keeps going. The weapons take
 * the enemy themselves once it is in reach, so the candidate is never refused. */
SCRIPT_ENTRY int event_3(struct vars* v, int weapon, int candidate) {
    (void)weapon;
    const unsigned self = SCRIPT_OWNER(v);
    if (self != 0 && candidate != 0 && !IsMoving(self))
        MoveTo(self, GetLocationX((unsigned)candidate), GetLocationY((unsigned)candidate), 0);
    return 0;
}

/* Idle: looks every 20 ticks whether the unit was fired upon; an idle unit answers with the
 * same attack order the player would give, which comes back to command 10 above. */
SCRIPT_ENTRY int state_0(struct vars* v) {
    unsigned unit = SCRIPT_OWNER(v);
    unsigned attacker = unit != 0 ? GetLastAttacker(unit) : 0;
    if (attacker != 0) {
        ClearLastAttacker(unit);
        if (IsNotBusy(unit))
            CommandAttack(unit, attacker);
    }
    return 20;
}
