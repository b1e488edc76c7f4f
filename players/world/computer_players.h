#pragma once
// What the other parts of the game ask about the computer players that steer world players, and
// which worlds a player can reach. A world player holds its computer player (`aiPlayer`) as an
// opaque counted object; its option word comes through a reader that the computer players
// install. Without a reader no world player has options, so no computer player takes part in
// gifts, spying or alliance offers.

#include <cstdint>

class CGameObject;
class CPlayer;
class CRefPersistent;
class CScriptModule;
class CWorld;
class CWorldPlayer;

// What a world player tells the computer player that steers it. The computer player lives in a
// higher layer; its class implements this interface, and the world player finds it as its
// `aiPlayer` object. A world player whose computer player does not implement it tells nobody.
class IComputerPlayerEvents {
public:
    virtual ~IComputerPlayerEvents() = default;
    // At the end of the world player's tick, on every game tick.
    virtual int Tick(uint32_t tick) = 0;
    // A unit joined the world player; source is the object that produced it, or null.
    virtual void OnUnitAdded(CGameObject* unit, CGameObject* source) = 0;
    virtual void OnUnitRemoved(CGameObject* unit) = 0;
    // A building entered the world player's building list (captured: it came by a change of
    // owner).
    virtual void OnBuildingAdded(CGameObject* building, int captured) = 0;
    virtual void OnBuildingRemoved(CGameObject* building) = 0;
    // A world leaves play: entries of objects in it are dropped.
    virtual void ForgetWorldObjects(CWorld* world) = 0;
    // A session hands the computer player its script: a new instance of the module (null: none).
    virtual void AttachScriptModule(CScriptModule* module) = 0;
    // The player is out of the game and the map is revealed to it: the computer player stops
    // acting and the elimination is announced once.
    virtual void AnnounceElimination() {}
    // A delivered building could not be put on its site (x, y): the site leaves the plan.
    virtual void OnSiteFailed(int /*x*/, int /*y*/, int /*layer*/, int /*heading*/, int32_t /*templateRef*/,
                              CGameObject* /*object*/)
    {
    }
    // Puts a new object (not yet on the map) on the tile nearest to (x, y) where it fits: 1 and
    // the tile, 0 when none fits, -1 when this computer player has no search of its own.
    virtual int FindPlaceNear(CGameObject* /*object*/, int /*layer*/, int /*x*/, int /*y*/, int* /*outX*/,
                              int* /*outY*/)
    {
        return -1;
    }
};

// The computer players' factory, bound in the program's context by the computer players' layer at
// start-up (BindComputerPlayers); unbound, no world player gets a computer player.
class IComputerPlayerFactory {
public:
    virtual ~IComputerPlayerFactory() = default;
    // Makes the computer player of a world player (count 1), or null.
    virtual CRefPersistent* Make(CWorldPlayer& worldPlayer) = 0;
};
// Gives the world player a new computer player from the factory; the one it held loses a
// reference. Nothing without a factory.
void MakeComputerPlayer(CWorldPlayer& worldPlayer);
// The computer player's events of the world player, or null.
IComputerPlayerEvents* ComputerPlayerEventsOf(const CWorldPlayer& worldPlayer);

// Reads the option word of a computer player; bound in the program's context beside the factory.
// Unbound, every computer player's word is 0.
class IAIOptionReader {
public:
    virtual ~IAIOptionReader() = default;
    virtual uint32_t OptionWord(CRefPersistent& aiPlayer) = 0;
};

// The option word of the computer player that steers the world player; 0 when none does. Bit 0
// admits the player to alliance and gift offers.
uint32_t GetAIOptionWord(const CWorldPlayer& worldPlayer);
// 1 when an ally of the world player's owner (the owner's alliance mask over players 0..15) has a
// world player in the same world whose computer player has option bit 0 set; else 0.
int HasAlliedAI(const CWorldPlayer& worldPlayer);
// 1 when the player has a world player in world slot `world` and the mission makes that world
// available ("AI.AvailableWorlds"); else 0.
int HasWorldPlayerWithTech(const CPlayer& player, int world);
