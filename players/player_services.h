#pragma once
// The players bound into the program. The layers below reach the players only through interfaces
// they declare themselves: the world layer through IPlayerObjects (world/services/player_objects.h) and
// IPlayerSubsystem's CreatePlayer (world/game/game_services.h), the active objects through
// CActiveWorld (objects/active/active_services.h, answered by players/player_active_world.h);
// and the race table is rebuilt after every load of the parameter file. BindPlayerServices
// installs all of that, with the profiles' campaign lists, at start-up; tests that run the game
// flow with real players do the same.

#include "world/game/game_services.h"
#include "world/services/player_objects.h"
#include "world/world_services.h"

// The player objects' answers to the world layer: the operations and fields of CPlayer and
// CWorldPlayer that IPlayerObjects names.
class CPlayerObjects : public IPlayerObjects {
public:
    CRefPersistent* AsPersistent(CPlayer* player) override;
    CPlayer* AsPlayer(CRefPersistent* object) override;
    int Setup(CPlayer* player, uint32_t bit, int side, int race, int type, int localFlag, const char* name) override;
    void Tick(CPlayer* player, uint32_t stepFlags) override;
    void CreateWorldPlayer(CPlayer* player, CWorld* world, int role) override;
    void OnWorldRemoved(CPlayer* player, CWorld* world, int removingAll) override;
    void RebindTalkPacks(CPlayer* player) override;
    CWorldPlayer* GetWorldPlayer(const CPlayer* player, int worldIndex) override;
    CPlayer* GetOwner(const CWorldPlayer* worldPlayer) override;
    CWorld* GetWorld(const CWorldPlayer* worldPlayer) override;
    SPlayerFacts GetFacts(const CPlayer* player) override;
    void SetKeepOnWorldRemoval(CPlayer* player, int32_t keep) override;
    void AddMoney(CPlayer* player, int32_t amount) override;
    void SetMilitaryUnitsLimit(CPlayer* player, int32_t limit) override;
    int QueueResearch(CPlayer* player, const char* name) override;
    SPlayerStatistics* GetStatistics(CWorldPlayer* worldPlayer) override;
    const SPlayerStatistics* ReadStatistics(CWorldPlayer* worldPlayer) override;
    bool IsInResults(const CWorldPlayer* worldPlayer) override;
};

// The player subsystem of the game flow: new players are CPlayers.
class CPlayerSubsystem : public IPlayerSubsystem {
public:
    CPlayer* CreatePlayer() override;
    // A player left the game (show 0: the session destroys its objects) or the local player
    // leaves a running game for its results (show 1: its objects are taken off the map).
    void RevealMapForPlayer(int playerIndex, int show) override;
    // Passes the script on to the computer player of the player's world player in world 0.
    void SetComputerPlayerScript(CPlayer* player, CScriptModule* script) override;
    // The current player profile written back (profiles/profiles.h).
    int SaveProfile() override;
    // The current profile's saves folder for the campaign index of the game.
    void GetModeSavesFolder(CRefString* out) override;
    void GetSavesFolderOfMode(CRefString* out, int mode) override;
};

// What the worlds ask of the players: the local player's option word, where the worlds keep
// their shared map bits (21 and 22) for the player at this machine. The local player is the
// owner of the world player that the game's interface controls.
class CPlayerWorldServices : public IPlayerServices {
public:
    uint32_t* LocalPlayerOptionWord() override;
};

// Installs (true) the player objects, the player subsystem (in GameServices()), the players'
// world services (in WorldServices()), the active
// objects' owner service and the race table's rebuild; false puts the first, fourth and fifth
// back to their "none" defaults (ResetGameServices and ResetWorldServices do the same for the
// subsystem and the world services).
void BindPlayerServices(bool bind);
