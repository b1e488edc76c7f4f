#pragma once
// What the player subsystem needs of object classes built after it: the script change of
// commandable units and platoons, the object a carrier unit carries and the units' wish to be
// stored, and the placing and transport of new units that production delivers. The units
// subsystem installs its service at start-up; tests install fakes. Without one, no script changes and no
// carrier carries anything.

#include "core/app/program_context.h"

#include <cstdint>

class CGameObject;
class CUnitDesign;
class CWorld;
class CWorldPlayer;

class CPlayerObjectServices {
public:
    virtual ~CPlayerObjectServices() = default;
    // A commandable gets the script of the 16-byte key (its ChangeScript); a platoon passes it
    // to its members.
    virtual void ChangeScript(CGameObject* /*object*/, const uint8_t /*key*/[16]) {}
    // A platoon's own tick in its world player's tick; 0 when the platoon is finished and leaves
    // the world player's list.
    virtual int PlatoonWorldTick(CGameObject* /*platoon*/, uint32_t /*tick*/) { return 1; }
    // A platoon's number (the world player keeps its platoons ordered by it).
    virtual int32_t GetPlatoonNumber(CGameObject* /*platoon*/) { return 0; }
    virtual int32_t GetPlatoonMemberCount(CGameObject* /*platoon*/) { return 0; }
    // A new platoon with the template and number and its default script (one reference for the
    // caller); null when the template cannot be taken or there are no platoons.
    virtual CGameObject* CreatePlatoon(int32_t /*templateRef*/, int32_t /*number*/) { return nullptr; }
    // Gives the platoon the template and number (the number only when the template can be taken).
    virtual void SetPlatoonIdentity(CGameObject* /*platoon*/, int32_t /*templateRef*/, int32_t /*number*/) {}
    // The object a carrier (class 0x4300101) carries, or null.
    virtual CGameObject* GetCarriedObject(CGameObject* /*carrier*/) { return nullptr; }
    // The load of a carrier (class 0x4300101) leaves its owner's accounts: a unit not listed with
    // its owner gives back its limit weight and kind-pattern counts.
    virtual void ReleaseCarriedObject(CGameObject* /*carrier*/) {}
    // The errand of a delivery carrier (class 0x24300101) ends with its world: a collected load is
    // cashed in, and the carrier will not settle the errand again. Its carrier mode (0 and 1 unit
    // errands, 2 to 4 building errands), or -1 when it has none.
    virtual int32_t SettleCarrierLoad(CGameObject* /*carrier*/) { return -1; }
    // A unit's script's answer to the question whether it now wants to be stored (event 8).
    virtual int AsksToBeStored(CGameObject* /*unit*/) { return 0; }
    // The state record of a unit kept off the map: its design and its 14 state values (hit
    // points, damage, experience points and level, shield, mines left, eight round counts);
    // false when the unit classes do not answer (the caller fills what it can itself).
    virtual bool FillUnitRecord(CGameObject* /*unit*/, CUnitDesign* /*design*/, int32_t* /*state*/) { return false; }
    // The state values back into a unit made from the record's design; false when not answered.
    virtual bool RestoreUnitRecord(CGameObject* /*unit*/, const CUnitDesign& /*design*/, const int32_t* /*state*/)
    {
        return false;
    }

    // --- delivery of new units ---------------------------------------------------------------------
    // The point `distance` (1/256 tile) from (x, y) towards `direction` (256 steps a turn), pushed
    // inside the world's rectangle; without a units subsystem the point itself.
    virtual void OffsetInsideMap(int x, int y, int /*direction*/, int /*distance*/, CWorld* /*world*/, int* outX,
                                 int* outY)
    {
        *outX = x;
        *outY = y;
    }
    // Puts a new unit into the world near tile (x, y), facing `heading` (the unit's FindPlaceNear);
    // 1 when it was placed.
    virtual int PlaceUnitNear(CGameObject* /*unit*/, int /*tileX*/, int /*tileY*/, int /*heading*/, int /*setOwner*/,
                              int /*registerId*/, int /*how*/, CGameObject* /*maker*/)
    {
        return 0;
    }
    // Gives the unit a move order (command 7) to the tile.
    virtual void SendUnitTo(CGameObject* /*unit*/, int /*x*/, int /*y*/, int /*layer*/) {}
    // A building's exit tile and direction; 0 when it has none.
    virtual int GetBuildingExit(CGameObject* /*building*/, int* /*x*/, int* /*y*/, int* /*direction*/) { return 0; }
    // The transporter classes: a gate transporter asked to bring `unit` from the exit tile to
    // `target` (1 when it accepts), and the group transporter's loading and trip. Until the
    // transporters exist every request is refused, so those deliveries wait or are undone.
    virtual int DeliverUnitByCarrier(CGameObject* /*carrier*/, CGameObject* /*unit*/, int /*x*/, int /*y*/,
                                     int /*layer*/, int /*exitDirection*/, int /*direction*/, CGameObject* /*target*/)
    {
        return 0;
    }
    virtual int TransporterCanCarry(CGameObject* /*transporter*/, int32_t /*size*/) { return 0; }
    virtual void TransporterLoad(CGameObject* /*transporter*/, CGameObject* /*unit*/) {}
    virtual int TransporterHasFreeSpace(CGameObject* /*transporter*/) { return 0; }
    virtual int TransporterSendTo(CGameObject* /*transporter*/, CGameObject* /*building*/) { return 0; }
    virtual void TransporterDropCargo(CGameObject* /*transporter*/) {}
    // A transporter's remaining distance to its target and the distance from its start to its
    // target, both in 1/256 tile.
    virtual void TransporterDistances(CGameObject* /*transporter*/, int32_t* remaining, int32_t* span)
    {
        *remaining = 0;
        *span = 0;
    }
    // The world transporter: sent to an airport (dockAtOnce 1: it docks there at once) in a
    // role (2: between the worlds' airports), 1 when it goes; given with its cargo to another
    // world player.
    virtual int TransporterAssign(CGameObject* /*transporter*/, CGameObject* /*airport*/, int /*dockAtOnce*/,
                                  int /*role*/)
    {
        return 0;
    }
    virtual void TransporterSetOwnerWithCargo(CGameObject* /*transporter*/, CWorldPlayer* /*owner*/) {}
    // A gate transporter asked to fetch a unit waiting for the store; 1 when it accepts.
    virtual int FetchUnitByCarrier(CGameObject* /*carrier*/, CGameObject* /*unit*/, int /*direction*/) { return 0; }
    // A building transporter asked to bring a building to tile (x, y): a new one of the template
    // (with the amount already reserved in its limit group) or an existing one (template -1), at
    // the orientation (256 steps a turn), arriving from `direction`; `lastTry` marks the order's
    // last attempt. 1 when it accepts; it reports back through CPlayer::OnBuildingPlaced.
    virtual int DeliverBuildingByCarrier(CGameObject* /*carrier*/, int /*x*/, int /*y*/, int /*layer*/,
                                         int /*orientation*/, int32_t /*templateRef*/, int32_t /*reserved*/,
                                         CGameObject* /*building*/, int /*direction*/, int /*lastTry*/)
    {
        return 0;
    }
};

namespace PlayerObjectServices {
CPlayerObjectServices& Get();
} // namespace PlayerObjectServices
