#pragma once
// What the object model asks of the players subsystem: the player numbers and masks of a world
// player and its player, the local player, talk events and unit voices, and the redrawing of a
// cell that the local player has just explored. The players subsystem installs its service at
// start-up; tests install fakes. Without a service there are no players: every mask is 0 and
// nothing is played.
//
// Player masks are 16-bit sets with bit n for player number n.

#include <cstdint>

#include "objects/map_position.h"

class CGameObject;
class CWorldPlayer;

// Kinds of talk events a world player plays at a position.
namespace TalkEvent {
constexpr int BuildingAttacked = 0;
constexpr int ObjectReport = 2;
constexpr int BuildingLost = 7;
constexpr int UnitLost = 8;
constexpr int ResourcesFound = 11;
} // namespace TalkEvent

// Kinds of unit voices played at a position.
namespace UnitTalk {
constexpr int EnemySpotted = 4;
constexpr int UnderAttack = 5;
} // namespace UnitTalk

class CPlayerServices {
public:
    virtual ~CPlayerServices() = default;

    // The player number 0..15 of a world player; -1 for none.
    virtual int GetPlayerNumber(CWorldPlayer* /*worldPlayer*/) { return -1; }
    // The world player's two sight masks: the players whose sight its side shares.
    virtual uint16_t GetFirstSightMask(CWorldPlayer* /*worldPlayer*/) { return 0; }
    virtual uint16_t GetSecondSightMask(CWorldPlayer* /*worldPlayer*/) { return 0; }
    // The enemy, ally and neutral masks of the world player's player.
    virtual uint16_t GetEnemyMask(CWorldPlayer* /*worldPlayer*/) { return 0; }
    virtual uint16_t GetAllyMask(CWorldPlayer* /*worldPlayer*/) { return 0; }
    virtual uint16_t GetNeutralMask(CWorldPlayer* /*worldPlayer*/) { return 0; }
    // The index 0..3 of the world player's world; -1 when it has none.
    virtual int GetWorldIndex(CWorldPlayer* /*worldPlayer*/) { return -1; }
    // The world player of a player number in a world (index 0..3), or null.
    virtual CWorldPlayer* GetWorldPlayer(int /*playerNumber*/, int /*worldIndex*/) { return nullptr; }
    // The bit of the player at this computer; 0 when there is none.
    virtual uint16_t GetLocalPlayerBit() { return 0; }

    // Plays the talk message of an event kind at a position for the world player.
    virtual void PlayTalkEvent(CWorldPlayer* /*worldPlayer*/, int /*kind*/, const SMapPosition& /*position*/,
                               int /*value*/)
    {
    }
    // Plays an object's unit voice of a kind at a position; only the local player's world player
    // (the one with an interface) plays anything.
    virtual void PlayUnitTalkAt(CWorldPlayer* /*worldPlayer*/, CGameObject* /*object*/, int /*kind*/,
                                const SMapPosition& /*position*/, bool /*atHalfHealth*/)
    {
    }
    // Redraws the map picture of a cell and lets the cell's objects refresh their visibility.
    virtual void RefreshCellVisibility(int /*cellX*/, int /*cellY*/, int /*layer*/) {}
};

namespace PlayerServices {
// Installs the service (null uninstalls it); the objects do not own it.
void Set(CPlayerServices* services);
CPlayerServices& Get(); // a service without players when none is installed

// 1 << player number of the world player; 0 for none.
uint16_t OwnBit(CWorldPlayer* worldPlayer);
// The union of the world player's two sight masks; 0 for none.
uint16_t SideMask(CWorldPlayer* worldPlayer);
} // namespace PlayerServices
