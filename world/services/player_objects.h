#pragma once
// The players as the world layer reaches them. A CPlayer (one player across all worlds) and its
// CWorldPlayers (its state in each world) belong to the player subsystem (players/), a layer
// above the world: the world holds them only by pointer (the game record's player slots, the
// world map's player, the controller's world player) and has them set up, ticked, saved and
// removed through IPlayerObjects. The program binds the players' implementation at start-up
// (BindPlayerServices, players/player_services.h); the default knows no player and answers
// "none". New player objects come from IPlayerSubsystem::CreatePlayer (world/game/game_services.h).

#include "core/app/program_context.h"

#include <cstdint>

class CPlayer;
class CRefPersistent;
class CWorld;
class CWorldPlayer;
struct SPlayerStatistics;

// What the world layer reads of a player.
struct SPlayerFacts {
    int32_t index = -1; // its player slot
    int32_t race = 0;
    uint16_t bit = 0; // 1 << index
    uint16_t allyMask = 0;
    uint16_t enemyMask = 0;
    bool local = false; // played on this machine
    // Non-zero: kept when its worlds leave play (a kept player of a campaign); 0: removed with
    // them.
    int32_t keepOnWorldRemoval = 0;
};

class IPlayerObjects {
public:
    virtual ~IPlayerObjects() = default;

    // --- the player as a saved object ------------------------------------------------------------
    // The object that object streams write for the player; null for no player.
    virtual CRefPersistent* AsPersistent(CPlayer* /*player*/) { return nullptr; }
    // The player an object read from a stream is, or null when it is no player.
    virtual CPlayer* AsPlayer(CRefPersistent* /*object*/) { return nullptr; }

    // --- what the game flow has a player do (CPlayer's operations of the same names) -------------
    virtual int Setup(CPlayer* /*player*/, uint32_t /*bit*/, int /*side*/, int /*race*/, int /*type*/,
                      int /*localFlag*/, const char* /*name*/)
    {
        return 0;
    }
    virtual void Tick(CPlayer* /*player*/, uint32_t /*stepFlags*/) {}
    virtual void CreateWorldPlayer(CPlayer* /*player*/, CWorld* /*world*/, int /*role*/) {}
    virtual void OnWorldRemoved(CPlayer* /*player*/, CWorld* /*world*/, int /*removingAll*/) {}
    virtual void RebindTalkPacks(CPlayer* /*player*/) {}

    // --- links and facts -------------------------------------------------------------------------
    virtual CWorldPlayer* GetWorldPlayer(const CPlayer* /*player*/, int /*worldIndex*/) { return nullptr; }
    virtual CPlayer* GetOwner(const CWorldPlayer* /*worldPlayer*/) { return nullptr; }
    virtual CWorld* GetWorld(const CWorldPlayer* /*worldPlayer*/) { return nullptr; }
    virtual SPlayerFacts GetFacts(const CPlayer* /*player*/) { return {}; }
    virtual void SetKeepOnWorldRemoval(CPlayer* /*player*/, int32_t /*keep*/) {}

    // --- what the testing aids change --------------------------------------------------------------
    virtual void AddMoney(CPlayer* /*player*/, int32_t /*amount*/) {}
    virtual void SetMilitaryUnitsLimit(CPlayer* /*player*/, int32_t /*limit*/) {}
    // Queues the research of that name (and its prerequisites not done yet) as the research
    // panel would; 1 when it is queued or waits in the queue already.
    virtual int QueueResearch(CPlayer* /*player*/, const char* /*name*/) { return 0; }

    // --- statistics --------------------------------------------------------------------------------
    // The world player's statistics record as it is kept (null for none).
    virtual SPlayerStatistics* GetStatistics(CWorldPlayer* /*worldPlayer*/) { return nullptr; }
    // The record with the values filled in that are worked out when it is read (levels of the
    // units, kill sums, score, the owner's name and values); null for none.
    virtual const SPlayerStatistics* ReadStatistics(CWorldPlayer* /*worldPlayer*/) { return nullptr; }
    // Whether the world player is listed in the results.
    virtual bool IsInResults(const CWorldPlayer* /*worldPlayer*/) { return false; }
};

namespace PlayerObjects {
// The installed implementation, or one that answers "none".
IPlayerObjects& Get();
} // namespace PlayerObjects
