// The removal of a world as one player sees it: alliances end, what the player had in the world
// is given back or handed to the world player that succeeds the removed one, and the removed
// world player goes. CPlayer::OnWorldRemoved (player.cpp) runs the steps in their order.

#include "players/player.h"

#include "objects/designs/unit_design.h"
#include "objects/game_object.h"
#include "players/player_object_services.h"
#include "players/production/delayed_action.h"
#include "players/production/ready_unit.h"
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
                if (successor == nullptr)
                    drop = true;
                else
                    action.worldIndex = successor->GetWorldIndex();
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
            if (CGameObject* carried = PlayerObjectServices::Get().GetCarriedObject(object)) {
                DecrementTypeCount(carried);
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
    bool changed = false;
    for (int32_t i = 0; i < researchCentres->GetCount();) {
        CGameObject* centre = (*researchCentres)[i];
        if (centre == nullptr || !IsObjectInitialised(*centre)) {
            researchCentres->RemoveAt(i);
            continue;
        }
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
    CObjectRefArray* units = *removed->GetUnitList();
    if (units == nullptr)
        return;
    for (int32_t i = 0; i < units->GetCount(); ++i) {
        CGameObject* unit = (*units)[i];
        if (unit == nullptr || !unit->HasFlags(ObjectFlag::Alive))
            continue;
        removed->ReleaseUnitLimitCount(unit);
        DecrementTypeCount(unit);
    }
}
