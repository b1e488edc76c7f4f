// The removal of a world as one player sees it: alliances end, what the player had in the world
// is given back or handed to the world player that succeeds the removed one, and the removed
// world player goes. CPlayer::OnWorldRemoved (player.cpp) runs the steps in their order.

#include "players/player.h"

#include "objects/designs/unit_design.h"
#include "objects/game_object.h"
#include "objects/system/type_mask.h"
#include "players/player_object_services.h"
#include "players/production/delayed_action.h"
#include "players/production/ready_unit.h"
#include "players/world/building_services.h"
#include "players/world/world_player.h"
#include "world/game/game_record.h"
#include "world/missions/mission_manager.h"
#include "world/tiles/cell_lists.h"
#include "world/world.h"
#include "world/world_list.h"

#include <algorithm>

namespace {

constexpr uint32_t kMilitaryDesign = 0x10;
// Building kinds that take over finished units of a removed world: the production airport
// (kind 15) and the landing zone (kind 13).
constexpr int kAirportKind = 15;
constexpr int kLandingZoneKind = 13;
// The design-template flags that choose the take-over building.
constexpr int32_t kPrefersAirport = 2;
constexpr int32_t kPrefersLandingZone = 1;
// The world role of a player's main base.
constexpr uint8_t kMainBaseRole = 2;
// Flag bits a world transporter loses when it passes to another world player.
constexpr uint32_t kWorldTransporterTripBits = 0x80 | 0x04;
// Carriers that hold one object, and the delivery carriers among them.
constexpr CTypeMask kCarrierClass = 0x4300101;
constexpr CTypeMask kDeliveryCarrierClass = 0x24300101;
// Carrier modes of delivery carriers: unit errands below, building errands from it on.
constexpr int32_t kFirstBuildingMode = 2;
// A unit whose limit weight and counts were already given back (or that never had them).
constexpr uint32_t kLimitsReleased = 0x10000000;

bool OwnedBy(CGameObject* object, CWorldPlayer* worldPlayer)
{
    return object != nullptr && worldPlayer != nullptr && object->GetOwner() == worldPlayer;
}

void ReleaseObject(CGameObject*& object)
{
    if (object != nullptr)
        object->Release();
    object = nullptr;
}

} // namespace

void CPlayer::EndAlliancesOnWorldRemoval()
{
    // Every removal of a world ends every alliance, also in the worlds that go on: this is how
    // players come out of a mission world, and scripts and saved games of campaigns count on
    // finding every player an enemy of every other afterwards. Each player runs this for the same
    // removed world, so no alliance survives it.
    for (int i = 0; i < kPlayerSlots; ++i)
        if (CPlayer* other = GetPlayerSlot(i); other != nullptr && other != this && (allyMask & other->playerBit) != 0)
            other->MakeEnemy(playerBit);
    MakeEnemy(static_cast<uint16_t>(~playerBit));
}

CWorldPlayer* CPlayer::ChooseSuccessor(int removedIndex) const
{
    const uint32_t available = MissionManager().GetAvailableWorlds();
    CWorldPlayer* chosen = nullptr;
    for (int j = 0; j < kWorldSlots; ++j) {
        CWorldPlayer* candidate = worldPlayers[j];
        if (candidate == nullptr || j == removedIndex || (available & (1u << j)) == 0)
            continue;
        // The first in world order, unless a later one is the main base.
        if (chosen == nullptr || candidate->worldRole == kMainBaseRole)
            chosen = candidate;
    }
    return chosen;
}

void CPlayer::HandOverTransporters(CWorld* world, CWorldPlayer* removed, CWorldPlayer* successor)
{
    CPlayerObjectServices& objects = PlayerObjectServices::Get();
    if (unitTransporter != nullptr) {
        unitTransporter->OnWorldRemoved(world);
        if (OwnedBy(unitTransporter, removed)) {
            objects.TransporterDropCargo(unitTransporter);
            ReleaseObject(unitTransporter);
        }
    }
    if (worldTransporter != nullptr) {
        if (OwnedBy(worldTransporter, removed) && successor != nullptr) {
            worldTransporter->SetOwner(successor);
            worldTransporter->OnWorldRemoved(world);
            worldTransporter->ClearFlagBits(kWorldTransporterTripBits);
        } else if (OwnedBy(worldTransporter, removed)) {
            worldTransporter->OnWorldRemoved(world);
            objects.TransporterDropCargo(worldTransporter);
            ReleaseObject(worldTransporter);
        } else {
            worldTransporter->OnWorldRemoved(world);
        }
    }
}

void CPlayer::HandOverDelayedActions(CWorld* world, int removedIndex, CWorldPlayer* removed, CWorldPlayer* successor)
{
    for (size_t i = 0; i < delayedActions.size();) {
        SDelayedPlayerAction& action = delayedActions[i];
        bool drop = false;
        switch (action.kind) {
        case SDelayedPlayerAction::kReleaseUnitTransporter:
            drop = unitTransporter == nullptr;
            break;
        case SDelayedPlayerAction::kWorldTransporterStep:
            if (action.flag != 1 && action.worldIndex == removedIndex) {
                if (successor != nullptr) {
                    action.worldIndex = successor->GetWorldIndex();
                    break;
                }
                drop = true;
                // The world transporter in flight to the removed world arrives nowhere: the
                // units it carries leave the limit counts, and the player's transporter is free.
                if (action.flag == 0 && worldTransporter != nullptr &&
                    !worldTransporter->HasFlags(ObjectFlag::Placed)) {
                    PlayerObjectServices::Get().TransporterDropCargo(worldTransporter);
                    ReleaseObject(worldTransporter);
                }
            }
            break;
        case SDelayedPlayerAction::kUnitArrives: {
            CGameObject* object = action.object.Get();
            if (object == nullptr)
                break;
            object->OnWorldRemoved(world);
            if (!OwnedBy(object, removed) && action.worldIndex != removedIndex)
                break;
            if (successor != nullptr) {
                object->SetOwner(successor);
                action.worldIndex = successor->GetWorldIndex();
                break;
            }
            if (removed != nullptr)
                removed->ReleaseUnitLimitCount(object);
            DecrementTypeCount(object);
            // A carrier's load leaves the counts with it (once: the release takes a unit's
            // kind-pattern counts too) and a carried unit goes with the carrier.
            if (IsKind(object->GetClassId(), kCarrierClass)) {
                ReleaseCarriedObject(object);
                CGameObject* carried = PlayerObjectServices::Get().GetCarriedObject(object);
                if (carried != nullptr && IsKind(carried->GetClassId(), ClassId::Unit))
                    carried->ClearFlagBits(ObjectFlag::Alive);
            }
            object->ClearFlagBits(ObjectFlag::Alive);
            drop = true;
            break;
        }
        default:
            break;
        }
        if (drop)
            delayedActions.erase(delayedActions.begin() + std::ptrdiff_t(i));
        else
            ++i;
    }
}

void CPlayer::DropResearchCentresOf(CWorldPlayer* removed)
{
    if (researchCentres == nullptr)
        return;
    bool changed = DropDeadResearchCentres() > 0;
    for (int32_t i = 0; i < researchCentres->GetCount();) {
        CGameObject* centre = (*researchCentres)[i];
        if (OwnedBy(centre, removed)) {
            researchCentres->RemoveAt(i);
            --researchCentreCount;
            changed = true;
            continue;
        }
        ++i;
    }
    if (researchCentres->GetCount() == 0) {
        delete researchCentres;
        researchCentres = nullptr;
    }
    if (changed)
        RecalculateResearch();
}

void CPlayer::HandOverReadyUnits(int removedIndex, CWorldPlayer* removed, CWorldPlayer* successor)
{
    // The buildings that take the units over: the successor's first, then those of the other
    // world players whose worlds stay in play.
    const uint32_t available = MissionManager().GetAvailableWorlds();
    CGameObject* airport = nullptr;
    CGameObject* landingZone = nullptr;
    auto search = [&](CWorldPlayer* worldPlayer) {
        if (worldPlayer == nullptr || worldPlayer == removed)
            return;
        if (airport == nullptr)
            airport = worldPlayer->FindBuildingOfKind(kAirportKind, -1, -1);
        if (landingZone == nullptr)
            landingZone = worldPlayer->FindBuildingOfKind(kLandingZoneKind, -1, -1);
    };
    search(successor);
    for (int j = 0; j < kWorldSlots; ++j)
        if (j != removedIndex && (available & (1u << j)) != 0)
            search(worldPlayers[j]);

    for (size_t i = 0; i < readyUnits.size();) {
        SReadyUnit& record = readyUnits[i];
        if (record.worldIndex != removedIndex) {
            ++i;
            continue;
        }
        const int32_t flags = record.kindFlags;
        CGameObject* taker = (flags & kPrefersAirport) != 0       ? airport
                             : (flags & kPrefersLandingZone) != 0 ? landingZone
                             : landingZone != nullptr             ? landingZone
                                                                  : airport;
        if (taker != nullptr && taker->GetOwner() != nullptr) {
            record.worldIndex = taker->GetOwner()->GetWorldIndex();
            ++i;
            continue;
        }
        const int32_t price = int32_t(record.design.price);
        if (removed != nullptr) {
            if ((record.design.flags & kMilitaryDesign) != 0)
                removed->ReleaseMilitaryUnits(price);
            else
                removed->ReleaseCivilUnits(price);
        }
        DecrementTypeCountOfDesign(record.design);
        ReleaseReadyCount(record);
        if (record.gateClaimed > 0)
            unitTransportersBusy -= record.gateClaimed;
        readyUnits.erase(readyUnits.begin() + std::ptrdiff_t(i));
    }
}

void CPlayer::ReleaseWorldUnitCounts(CWorldPlayer* removed)
{
    if (removed == nullptr)
        return;
    if (CObjectRefArray* units = *removed->GetUnitList()) {
        for (int32_t i = 0; i < units->GetCount(); ++i) {
            CGameObject* unit = (*units)[i];
            if (unit == nullptr || !unit->HasFlags(ObjectFlag::Alive))
                continue;
            removed->ReleaseUnitLimitCount(unit);
            DecrementTypeCount(unit);
        }
    }
    // A production airport's unit is counted with the building, not in the unit list.
    CPlayerBuildingServices& buildings = PlayerBuildingServices::Get();
    if (CObjectRefArray* list = *removed->GetBuildingList()) {
        for (int32_t i = 0; i < list->GetCount(); ++i) {
            CGameObject* building = (*list)[i];
            if (building == nullptr || buildings.GetBuildingKind(building) != kAirportKind)
                continue;
            CGameObject* held = buildings.GetHeldUnit(building);
            if (held == nullptr || !held->HasFlags(ObjectFlag::Alive) || held->HasFlags(kLimitsReleased))
                continue;
            removed->ReleaseUnitLimitCount(held);
            DecrementTypeCount(held);
        }
    }
}

void CPlayer::ReleaseCarriedObject(CGameObject* carrier)
{
    CPlayerObjectServices& objects = PlayerObjectServices::Get();
    objects.ReleaseCarriedObject(carrier);
    CGameObject* load = objects.GetCarriedObject(carrier);
    if (load == nullptr)
        return;
    if (IsKind(load->GetClassId(), ClassId::Building))
        PlayerBuildingServices::Get().RefundPendingCost(load);
    else if (IsKind(load->GetClassId(), ClassId::LinkedUnit))
        if (CGameObject* packed = objects.GetCarriedObject(load))
            PlayerBuildingServices::Get().RefundPendingCost(packed);
}

void CPlayer::ReleaseWorldObjects(CWorld* world, CWorldPlayer* removed)
{
    if (world == nullptr || removed == nullptr)
        return;
    CPlayerObjectServices& objects = PlayerObjectServices::Get();
    CPlayerBuildingServices& buildings = PlayerBuildingServices::Get();
    // The objects answer for the world they stand in.
    CCurrentWorldScope scope(world);
    ForEachLiveInRect(world->rect, [&](CGameObject& object) {
        if (object.GetCarrier() != nullptr || object.GetOwner() != removed)
            return;
        const CTypeMask kind = object.GetClassId();
        if (IsKind(kind, ClassId::Building))
            buildings.RefundPendingCost(&object);
        if (IsKind(kind, kCarrierClass)) {
            ReleaseCarriedObject(&object);
            if (IsKind(kind, kDeliveryCarrierClass)) {
                const int32_t mode = objects.SettleCarrierLoad(&object);
                if (mode == 0 || mode == 1)
                    --unitTransportersBusy;
                else if (mode >= kFirstBuildingMode)
                    --buildingTransportersBusy;
            }
        }
        // A unit carrying a packed building: the building's limit weight goes back.
        if (IsKind(kind, ClassId::LinkedUnit))
            if (CGameObject* packed = objects.GetCarriedObject(&object))
                buildings.RefundPendingCost(packed);
    });
}
