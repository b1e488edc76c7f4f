// The gate and the two airports a world player uses, the point where delivered objects arrive,
// whether a unit may fly to another world, and the units that ask to be taken into the owner's
// unit store.
//
// A building qualifies for a slot while it is switched on and is neither being replaced nor
// converted; an airport must in addition be the first record of its type table. When a slot has
// to be chosen again and the world player has no building of the slot's kind at all, the owner
// cancels the deliveries that needed it (the gate's and the production airport's); a building of
// the kind that does not qualify leaves the slot empty without cancelling anything.

#include "players/world/world_player.h"

#include "objects/designs/unit_design.h"
#include "objects/game_object.h"
#include "players/player.h"
#include "players/player_object_services.h"
#include "players/world/building_services.h"
#include "players/world/computer_players.h"
#include "world/world.h"
#include "world/world_list.h"

namespace {

constexpr int kGateKind = 13;
constexpr int kAirportKind = 15;
constexpr int kTunnelLayer = 1;
// The unit template's movement word: bits 3-5 the movement class (3, 4 and 5 fly).
constexpr int kMovementWord = 43;

enum class ESlot { Gate, ProductionAirport, TransportAirport };

int KindOf(ESlot slot) { return slot == ESlot::Gate ? kGateKind : kAirportKind; }

bool IsFirstRecord(CGameObject* building) { return (building->GetTemplateRef() & 0xFFFF) == 0; }

// Switched on, not being replaced or converted; an airport also the first record of its table.
bool Qualifies(CGameObject* building, ESlot slot)
{
    CPlayerBuildingServices& buildings = PlayerBuildingServices::Get();
    if (buildings.IsActive(building) == 0 || (buildings.GetTransportMarks(building) & 0x30) != 0)
        return false;
    return slot == ESlot::Gate || IsFirstRecord(building);
}

// The owner's cancellation when the world has no building of the slot's kind left.
void CancelDeliveries(CWorldPlayer& player, ESlot slot)
{
    CPlayer* owner = player.GetOwner();
    if (owner == nullptr)
        return;
    if (slot == ESlot::Gate)
        owner->CancelFirstGateProduction(&player);
    else if (slot == ESlot::ProductionAirport)
        owner->CancelSecondGateProduction(&player);
}

void Store(CGameObject*& field, CGameObject* building)
{
    if (building == field)
        return;
    if (building != nullptr)
        building->AddRef();
    CGameObject* old = field;
    field = building;
    if (old != nullptr)
        old->Release();
}

} // namespace

CGameObject*& CWorldPlayer::TransportSlotField(int slot)
{
    if (slot == 0)
        return activeGate;
    return slot == 1 ? activeProductionAirport : activeTransportAirport;
}

void CWorldPlayer::StoreTransportSlot(int slot, CGameObject* building)
{
    Store(TransportSlotField(slot), building);
    if (slot == 0 && building != nullptr) {
        const SMapPosition& p = building->GetPosition();
        gateTile = SMarkPosition{int16_t(p.TileX()), int16_t(p.TileY()), int16_t(p.Layer())};
    }
}

void CWorldPlayer::SetTransportSlot(int slot, CGameObject* building)
{
    const ESlot which = ESlot(slot);
    StoreTransportSlot(slot, building);
    if (building != nullptr)
        return;
    // Cleared: the first building of the kind takes the slot when it qualifies.
    building = FindBuildingOfKind(KindOf(which), -1, -1);
    if (building == nullptr) {
        CancelDeliveries(*this, which);
        return;
    }
    if (Qualifies(building, which))
        StoreTransportSlot(slot, building);
}

void CWorldPlayer::RefreshTransportSlot(int slot)
{
    const ESlot which = ESlot(slot);
    CGameObject* building = FindBuildingOfKind(KindOf(which), -1, -1);
    if (building == nullptr) {
        CancelDeliveries(*this, which);
        return;
    }
    if (!Qualifies(building, which))
        return;
    StoreTransportSlot(slot, building);
}

void CWorldPlayer::SetActiveGate(CGameObject* building) { SetTransportSlot(0, building); }
void CWorldPlayer::SetActiveProductionAirport(CGameObject* building) { SetTransportSlot(1, building); }
void CWorldPlayer::SetActiveTransportAirport(CGameObject* building) { SetTransportSlot(2, building); }
void CWorldPlayer::RefreshActiveGate() { RefreshTransportSlot(0); }
void CWorldPlayer::RefreshActiveProductionAirport() { RefreshTransportSlot(1); }
void CWorldPlayer::RefreshActiveTransportAirport() { RefreshTransportSlot(2); }

int CWorldPlayer::HasGate() { return FindBuildingOfKind(kGateKind, -1, -1) != nullptr ? 1 : 0; }
int CWorldPlayer::HasAirport() { return FindBuildingOfKind(kAirportKind, -1, -1) != nullptr ? 1 : 0; }

void CWorldPlayer::OnBuildingSwitchedOn(CGameObject* building)
{
    if (building == nullptr)
        return;
    const int kind = PlayerBuildingServices::Get().GetBuildingKind(building);
    if (kind == kGateKind) {
        if (activeGate == nullptr)
            SetActiveGate(building);
        return;
    }
    if (kind != kAirportKind || !Qualifies(building, ESlot::ProductionAirport))
        return;
    if (activeProductionAirport == nullptr)
        SetActiveProductionAirport(building);
    if (activeTransportAirport == nullptr || activeTransportAirport == activeProductionAirport)
        SetActiveTransportAirport(building);
}

void CWorldPlayer::GetArrivalPoint(SMarkPosition* out)
{
    CGameObject* building = activeGate;
    if (building == nullptr)
        building = FindBuildingOfKind(kGateKind, -1, -1);
    if (building == nullptr)
        building = FindBuildingOfKind(kAirportKind, -1, -1);
    if (building == nullptr) {
        CObjectRefArray** list = GetBuildingList();
        int32_t i = -1;
        if (NextLiveObject(list, &i))
            building = (**list)[i];
    }
    SMarkPosition at{0, 0, 0};
    if (building != nullptr) {
        const SMapPosition& p = building->GetPosition();
        const int kind = PlayerBuildingServices::Get().GetBuildingKind(building);
        const int offset = kind == kGateKind || kind == kAirportKind ? 0 : 4;
        at = SMarkPosition{int16_t(p.TileX() + offset), int16_t(p.TileY() + offset), int16_t(p.Layer())};
    } else if (world != nullptr) {
        const STileRect& r = world->rect;
        const SLevelPlayerSlot& slot = world->levelInfo.slots[playerIndex & 15];
        if ((slot.slotFlags & CLevelInfo::kSlotUsed) != 0)
            at = SMarkPosition{int16_t(r.left + slot.startX), int16_t(r.top + slot.startY), 0};
        else
            at = SMarkPosition{int16_t((r.left + r.right) / 2), int16_t((r.top + r.bottom) / 2), 0};
    }
    if (at.z == kTunnelLayer)
        at.z = 0;
    *out = at;
}

int CWorldPlayer::CanTransferToWorld(CGameObject* /*unit*/, int targetWorld)
{
    if (owner == nullptr || targetWorld == worldIndex || targetWorld < 0 || targetWorld >= kWorldSlots ||
        GetWorldSlot(targetWorld) == nullptr || owner->GetWorldPlayer(targetWorld) == nullptr)
        return 0;
    return HasWorldPlayerWithTech(*owner, targetWorld) != 0 && owner->IsTransportAllowed(worldIndex, targetWorld) != 0
               ? 1
               : 0;
}

void CWorldPlayer::QueueUnitForStore(CGameObject* unit)
{
    if (unit == nullptr)
        return;
    const int movementClass = (unit->GetTemplateValue(kMovementWord) >> 3) & 7;
    if (movementClass >= 3 && movementClass <= 5)
        return;
    if (unit->GetPosition().Layer() == kTunnelLayer || unitsAwaitingStore.IndexOf(unit) >= 0 ||
        PlayerObjectServices::Get().AsksToBeStored(unit) != 0)
        return;
    unitsAwaitingStore.Add(unit);
}

CGameObject* CWorldPlayer::CreateUnitTransported(const CUnitDesign& design, int x, int y, int layer, int direction)
{
    if (owner == nullptr)
        return nullptr;
    if (direction == -1)
        direction = unitsTransportDir;
    return owner->CreateUnitTransported(design, x, y, layer, direction, this);
}

void CWorldPlayer::EnqueueDesignAtGate(int32_t designId, CGameObject* /*building*/)
{
    if (owner != nullptr)
        owner->EnqueueDesign(designId, this);
}

void CWorldPlayer::DequeueDesignAtGate(int32_t designId, CGameObject* /*building*/)
{
    if (owner != nullptr)
        owner->DequeueDesign(designId, this);
}
