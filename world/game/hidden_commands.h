#pragma once
// The hidden console commands: testing aids that change the running game directly (money,
// research, destruction, sight, mines, a mirrored view). They are registered with the world
// layer's other console entries, under "Test." names that the help lists but no menu offers.
// One command enables the others; until it has run, and always in a network game or without an
// interface, every other command refuses (0) and changes nothing. Mirroring the view acts in
// every state. Campaign and set-up game starts reset what they changed
// (ResetHiddenCommandState); loading a saved game does not.
//
// The commands reach the area and sight operations of the player subsystem, its mines and
// platoons, through IHiddenCommandTargets (whose defaults refuse), and the interface's selection, cursor
// and current view through the game interface services (world/game/game_services.h).

#include "core/app/program_context.h"

#include <cstdint>

class CGameObject;
class CPlayer;
class CWorld;
class CWorldPlayer;

// What the hidden commands change that others read.
struct SHiddenCommandState {
    int32_t enabled = 0;
    // Read by the players' research step: complete the current research item at once (for
    // every player, or for players of kind 1 only).
    int32_t instantResearchAll = 0;
    int32_t instantResearchKind1 = 0;
    // Read by the frame view: draw objects whether or not the local player sees them.
    int32_t showAllObjects = 0;
};
SHiddenCommandState& HiddenCommandState();

// The operations of the player subsystem the commands use; each answers 0 when it could not
// act (the defaults always do).
class IHiddenCommandTargets {
public:
    virtual ~IHiddenCommandTargets() = default;
    // The area operations on a world: a circle of `radius` tiles around (x, y) on a layer, for
    // the objects of the players in `mask` (bit 15 also selects passive objects).
    virtual int KillArea(CWorld* /*world*/, uint16_t /*mask*/, int /*x*/, int /*y*/, int /*layer*/, int /*radius*/)
    {
        return 0;
    }
    virtual int DamageArea(CWorld* /*world*/, uint16_t /*mask*/, int /*x*/, int /*y*/, int /*layer*/, int /*radius*/,
                           int /*damage*/)
    {
        return 0;
    }
    virtual int ShowArea(CWorld* /*world*/, uint16_t /*mask*/, int /*x*/, int /*y*/, int /*layer*/, int /*radius*/,
                         int /*objectFlags*/)
    {
        return 0;
    }
    virtual int HideArea(CWorld* /*world*/, uint16_t /*mask*/, int /*x*/, int /*y*/, int /*layer*/, int /*radius*/)
    {
        return 0;
    }
    // Uncovers the whole world on a layer for the player.
    virtual int ClearSightInRect(CPlayer* /*player*/, CWorld* /*world*/, int /*layer*/) { return 0; }
    // A new mine from the template for the owner on a tile that is free on the layer; 0 when the
    // tile is taken or no mine can be made.
    virtual int PlaceMine(int32_t /*templateRef*/, CWorldPlayer* /*owner*/, int /*x*/, int /*y*/, int /*layer*/)
    {
        return 0;
    }
    // The member a platoon is led by now: the one hits reach, the interface's jumps land on and
    // its selection takes; null when it has none left.
    virtual CGameObject* PlatoonCurrentMember(CGameObject* /*platoon*/) { return nullptr; }
};

// The targets bound in the program's context, or the defaults.
IHiddenCommandTargets& HiddenCommandTargets();

// Registers every hidden command; 1 when all were added.
int RegisterHiddenCommands();
// Everything the commands changed back to its start (campaign and set-up game starts).
void ResetHiddenCommandState();

// "AI.local": the local interface takes control of the player in slot `index` in the world the
// current view shows. 1 when done; 0 in a network game, before the hidden commands are enabled,
// without an interface, for an empty slot or an index outside 0..15, or when that player has no
// world player in the shown world.
int32_t ConsoleTakeControl(int32_t index);
