#pragma once
// What active objects need of subsystems that come later in the build: the owner world player and
// its player (masks, money, talk, statistics, technology), platoons, the world's per-cell presence
// counts, the interface, mounted weapons, re-equipment objects and mesh points. The players, units,
// weapons and interface subsystems install one service at start-up; tests install fakes. Without
// an installed service every question gets the answer "none": no player, no money, no weapon.
//
// World players and platoons stay opaque here: an active object holds its owner and platoon
// without counting them, and asks this service everything it needs to know about them.

#include "core/app/program_context.h"

#include <cstdint>

#include "objects/map_position.h"

class CActive;
class CGameObject;
class IObjectMesh;
class CRefPersistent;
class CSoundSet;
class CWorld;
class CWorldPlayer;

// Notices an active object sends to its owner's interface.
namespace OwnerNotice {
constexpr int CannotPay = 0;
constexpr int ReEquipped = 2;
constexpr int ShieldBought = 3;
} // namespace OwnerNotice

// Talk events an active object sends to its owner world player.
namespace TalkEvent {
constexpr int BuildingAttacked = 0;
constexpr int ObjectReport = 2;
constexpr int BuildingLost = 7;
constexpr int UnitLost = 8;
constexpr int ResourcesFound = 11;
} // namespace TalkEvent

// Kinds of unit voice messages.
namespace UnitTalk {
constexpr int Selected = 0;
constexpr int Move = 1;
constexpr int Attack = 2;
constexpr int OtherOrder = 3;
constexpr int EnemySpotted = 4;
constexpr int UnderAttack = 5;
} // namespace UnitTalk

class CActiveWorld {
public:
    virtual ~CActiveWorld() = default;

    // --- the world player and its player ----------------------------------------------------------
    // The world player as a saveable object and back (null for anything that is none).
    virtual CRefPersistent* AsPersistent(CWorldPlayer*) { return nullptr; }
    virtual CWorldPlayer* AsWorldPlayer(CRefPersistent*) { return nullptr; }
    // Player number 0..15; -1 for none.
    virtual int GetPlayerNumber(CWorldPlayer*) { return -1; }
    // Sight mask 0 (first) or 1 (second) of the world player.
    virtual uint16_t GetSightMask(CWorldPlayer*, int /*which*/) { return 0; }
    // The player's own bit and enemy mask.
    virtual uint16_t GetPlayerBit(CWorldPlayer*) { return 0; }
    // The owner player's side colour.
    virtual int32_t GetSideColour(CWorldPlayer*) { return 0; }
    virtual uint16_t GetEnemyMask(CWorldPlayer*) { return 0; }
    // Whether the player's units speak voice messages.
    virtual bool PlaysUnitVoices(CWorldPlayer*) { return false; }
    // Whether the world player has an interface (it is the local player's).
    virtual bool HasInterface(CWorldPlayer*) { return false; }
    virtual int32_t GetMoney(CWorldPlayer*) { return 0; }
    virtual void AddMoney(CWorldPlayer*, int32_t /*amount*/) {}
    // Money the world player gained (its two income totals).
    virtual void AddIncome(CWorldPlayer*, int32_t /*amount*/) {}
    // Keeps only the player's own sight bits in every cell of the world's rectangle on the layer.
    virtual void ClearSightInRect(CWorldPlayer*, CWorld*, int /*layer*/) {}
    virtual void PlayTalk(CWorldPlayer*, int /*talk*/, int /*queue*/) {}
    virtual void PlayTalkEvent(CWorldPlayer*, int /*kind*/, const SMapPosition* /*position*/, int /*value*/) {}
    virtual void PlayUnitTalk(CWorldPlayer*, CActive*, CSoundSet*, int /*kind*/, bool /*atHalfHealth*/) {}
    virtual void PlayUnitTalkAt(CWorldPlayer*, CActive*, CSoundSet*, int /*kind*/, const SMapPosition&,
                                bool /*atHalfHealth*/)
    {
    }
    virtual void NotifyInterface(CWorldPlayer*, CActive*, int /*notice*/) {}
    virtual void RefreshAttackNotice(CWorldPlayer*) {}
    virtual void AssignUnitToBuilding(CWorldPlayer*, CActive*, int /*value*/) {}
    // Statistics: a destroyed object under its kill index (the victim's player number, + 16 for
    // units), money spent (buildings and everything else apart), the upgrade total and count.
    virtual void CountKill(CWorldPlayer*, int /*index*/) {}
    virtual void AddSpending(CWorldPlayer*, bool /*building*/, int32_t /*amount*/) {}
    virtual void AddUpgradeTotal(CWorldPlayer*, int32_t /*amount*/) {}
    virtual void CountUpgrade(CWorldPlayer*) {}
    // Technology: the best available record of the same table (a template reference whose record
    // index is the highest available), or -1.
    virtual int32_t FindTypeOfKind(CWorldPlayer*, int32_t /*templateRef*/) { return -1; }
    virtual int32_t FindEquipmentTypeOfKind(CWorldPlayer*, int32_t /*templateRef*/) { return -1; }
    // Whether a mount of equipment family `family` accepts a sub-object of family `other`.
    virtual bool SameTypeFamily(int32_t /*family*/, int32_t /*other*/) { return false; }

    // --- platoons -----------------------------------------------------------------------------------
    // With mark-only, a member that cannot leave now is only marked to leave later.
    virtual int RemovePlatoonMember(CActive* /*platoon*/, CActive* /*member*/, int /*force*/, int /*ignored*/,
                                    int /*markOnly*/)
    {
        return 1;
    }
    virtual int AddPlatoonMember(CActive* /*platoon*/, CActive* /*member*/) { return 1; }
    virtual int GetPlatoonMemberCount(CActive* /*platoon*/) { return 0; }

    // --- the world and the interface ------------------------------------------------------------
    virtual uint16_t GetLocalPlayerBit() { return 0; }
    // The player's race.
    virtual int32_t GetRace(CWorldPlayer*) { return -1; }
    // The world player's building searches by building kind from a tile: the best live building
    // of the kind (preferring buildings that accept work, then the nearest), and the second,
    // near-first search; null for none. No reference is added.
    virtual CGameObject* FindBuildingOfKind(CWorldPlayer*, int /*kind*/, int /*tileX*/, int /*tileY*/)
    {
        return nullptr;
    }
    virtual CGameObject* FindBuildingNear(CWorldPlayer*, int /*kind*/, int /*tileX*/, int /*tileY*/) { return nullptr; }
    // The player's ally and neutral masks (sight passes and searches).
    virtual uint16_t GetAllyMask(CWorldPlayer*) { return 0; }
    virtual uint16_t GetNeutralMask(CWorldPlayer*) { return 0; }
    // The index 0..3 of the world player's world, -1 for none; the world player of a player
    // number in a world of that index, or null.
    virtual int GetWorldIndex(CWorldPlayer*) { return -1; }
    virtual CWorldPlayer* GetWorldPlayer(int /*playerNumber*/, int /*worldIndex*/) { return nullptr; }
    // Redraws the map picture of a cell that the local player has just explored and lets the
    // cell's objects refresh their visibility.
    virtual void RefreshCellVisibility(int /*cellX*/, int /*cellY*/, int /*layer*/) {}
    // The interface's answer to a selected object that changed owner.
    virtual void SelectedOwnerChanged(CActive*) {}

    // --- sources of hits ----------------------------------------------------------------------------
    // The object on whose account a hit source (a projectile) flies; null for none.
    virtual CGameObject* GetShooter(CGameObject* /*source*/) { return nullptr; }
    // The two objects a mount passes on to its owner's mounts (a projectile's pair).
    virtual void ReceiveObjectPair(CGameObject* /*target*/, CGameObject* /*object*/, CGameObject* /*other*/) {}

    // --- mounted weapons ---------------------------------------------------------------------------
    virtual int GetWeaponKind(CGameObject*) { return 0; }
    virtual int GetWeaponDamage(CGameObject*) { return 0; }
    virtual int GetWeaponElectricDamage(CGameObject*) { return 0; }
    // Range in 1/256 tile.
    virtual int GetWeaponRange(CGameObject*) { return 0; }
    virtual int GetRoundCount(CGameObject*) { return 0; }
    virtual void SetRoundCount(CGameObject*, int /*count*/) {}
    virtual int GetFireMode(CGameObject*) { return 0; }
    virtual void SetFireMode(CGameObject*, int /*mode*/) {}
    virtual bool WeaponNeedsAmmo(CGameObject*) { return false; }
    // Weapon operations that report whether anything changed.
    virtual bool ReloadWeapon(CGameObject*) { return false; }
    virtual bool UpgradeWeaponAmmo(CGameObject*) { return false; }
    virtual bool VisitWeapon(CGameObject*) { return false; }
    // The special ammunition of objects of kind 0x1300101.
    virtual void RefreshSpecialAmmo(CActive*) {}
    // Weapon orders: attack an object or a tile (tile x, tile y, layer) with a salvo count (-1
    // unlimited) and a selector (-1 any), or drop the ordered target.
    virtual void WeaponAttackObject(CGameObject* /*weapon*/, CGameObject* /*target*/, int /*salvoCount*/,
                                    int /*selector*/)
    {
    }
    virtual void WeaponAttackPoint(CGameObject* /*weapon*/, int /*tileX*/, int /*tileY*/, int /*layer*/,
                                   int /*salvoCount*/, int /*selector*/)
    {
    }
    virtual void WeaponClearTarget(CGameObject* /*weapon*/) {}

    // --- re-equipping ------------------------------------------------------------------------------
    // Starts an object of the conversion template that performs the change over time.
    virtual void StartReEquipment(int32_t /*conversionTemplate*/, CActive*, int /*mode*/, int /*slot*/,
                                  int32_t /*equipment*/, int32_t /*subEquipment*/)
    {
    }
    // Units of kinds 0x2300101 and 0x4300101 refresh their special state after a change of mounts.
    virtual void RefreshSpecialState(CActive*) {}

    // --- meshes --------------------------------------------------------------------------------------
    // The two angle bytes stored with mesh point `point`; false without one.
    virtual bool GetMeshPointAngles(IObjectMesh*, int /*point*/, int8_t* /*centre*/, uint8_t* /*halfWidth*/)
    {
        return false;
    }
};

namespace ActiveServices {
// The installed service, or one that answers "none".
CActiveWorld& Get();
} // namespace ActiveServices
