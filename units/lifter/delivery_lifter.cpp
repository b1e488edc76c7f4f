/*
 * Flies a lifter through one errand, bringing or fetching a unit or a building, and then out again
 * over the tile where it entered. For units, a start method stores mode and destination, places
 * the lifter through Enter and queues the lift command followed by the flight back. UpdateState
 * watches for a descent that does not finish and for the arrival over the entry tile, which
 * settles the errand and runs OnStage(0). An earlier removal also passes through OnStage, which
 * cancels instead; m_errandEnded tells the two cases apart.
 */
#include "units/lifter/delivery_lifter.h"

#include <algorithm>
#include <cmath>

#include "objects/active/active_services.h"
#include "objects/commands/command.h"
#include "objects/commands/command_numbers.h"
#include "objects/sight/fog_planes.h"
#include "objects/system/class_registry.h"
#include "objects/system/object_services.h"
#include "players/player.h"
#include "players/world/world_player.h"
#include "units/field_walk.h"
#include "units/unit_services.h"
#include "world/tiles/cell_lists.h"
#include "world/tiles/tile_planes.h"
#include "world/world.h"
#include "world/world_list.h"

namespace {

constexpr uint16_t kGetUnitCommand = 40;
constexpr uint16_t kPutUnitToPointCommand = 42;
// The owner's notice that a new unit arrived.
constexpr int kNoticeUnitArrived = 5;
// How a delivered unit enters its owner's unit list, and how a collected one leaves it.
constexpr int kAddedByDelivery = 2;
constexpr int kRemovedByCollection = 1;
// A delivery lifter destroys itself with this damage instead of changing owner.
constexpr int kSelfDestroyDamage = 0x7FFF;

// An object without an owner, or whose owner has no world, falls back to the current world. The
// result can still be null, which Enter tests.
CWorld* WorldOf(CGameObject* object)
{
    CWorldPlayer* owner = object != nullptr ? object->GetOwner() : nullptr;
    CWorld* world = owner != nullptr ? ObjectServices::World().GetPlayerWorld(owner) : nullptr;
    return world != nullptr ? world : CurrentWorld();
}

// The squares are summed in 64 bits because a difference of 65536 already gives 2^32, too large
// for 32 bits. The root is cut, not rounded: (1, 1) gives 1.
int32_t Distance(int64_t dx, int64_t dy) { return int32_t(std::sqrt(double(dx * dx + dy * dy))); }

} // namespace

CDeliveryLifter::~CDeliveryLifter()
{
    ReleaseMarkers();
    SetTargetObject(nullptr);
}

void CDeliveryLifter::SetTargetObject(CGameObject* object)
{
    // The new reference is taken before the old one is given up, so setting the object already
    // held cannot drop its last reference in between.
    if (object != nullptr)
        object->AddRef();
    CGameObject* old = m_targetObject;
    m_targetObject = object;
    if (old != nullptr)
        old->Release();
}

void CDeliveryLifter::ReleaseMarkers(bool leaveCells)
{
    for (int i = kMarkers; i-- > 0;) {
        // Each slot is emptied before its marker is released, so a second call finds nothing left
        // to release.
        CGameObject* marker = m_markers[i];
        m_markers[i] = nullptr;
        if (marker == nullptr)
            continue;
        // A marker that still names this lifter as its carrier would keep a pointer to it after
        // the lifter is gone; one carried by another object is left alone.
        if (marker->GetCarrier() == this)
            marker->SetCarrier(nullptr);
        if (leaveCells)
            ObjectServices::World().RemoveFromCell(marker);
        marker->Release();
    }
    m_markersPresent = 0;
}

// --- saved form -------------------------------------------------------------------------------------------

template <class Walk>
void CDeliveryLifter::TransferFields(Walk& walk)
{
    // The order of these calls is the saved layout, for writing and reading alike. A field added,
    // removed or moved here changes what earlier saved data means.
    walk.Value(m_deliveryMode);
    walk.Reference(m_targetObject);
    for (int32_t& value : m_destination)
        walk.Value(value);
    walk.Value(m_destinationHeading);
    for (int32_t& value : m_dropTile)
        walk.Value(value);
    walk.Value(m_dropHeight);
    walk.Value(m_entry.x);
    walk.Value(m_entry.y);
    walk.Value(m_entry.layer);
    walk.Value(m_markersPresent);
    for (CGameObject*& marker : m_markers)
        walk.Reference(marker);
    walk.Value(m_stuckCounter);
}

int CDeliveryLifter::Save(CStream* stream)
{
    // The base class's fields come first in the stream, and Load reads them in the same order.
    if (!CLifterUnit::Save(stream))
        return 0;
    SSavedFieldWriter writer{stream};
    TransferFields(writer);
    return stream->IsGood() ? 1 : 0;
}

int CDeliveryLifter::Load(CStream* stream)
{
    if (!CLifterUnit::Load(stream))
        return 0;
    SSavedFieldReader reader{stream, this};
    TransferFields(reader);
    if (!stream->IsGood()) {
        stream->SetError(kStreamRefused);
        return 0;
    }
    // A mode the lifter never writes stands for none: such a lifter behaves as a building
    // errand (it takes no unit errand's steps).
    if (m_deliveryMode < DeliveryMode::Unset || m_deliveryMode > DeliveryMode::CollectBuilding)
        m_deliveryMode = DeliveryMode::Unset;
    // Stored values are brought back into the range the code works with: any non-zero flag becomes
    // 1, and a counter of -5 becomes 0. A counter above the limit becomes kGiveUpTicks, so an
    // airborne lifter gives up on its next Align tick.
    m_markersPresent = m_markersPresent != 0 ? 1 : 0;
    m_stuckCounter = std::clamp(m_stuckCounter, 0, kGiveUpTicks);
    return 1;
}

void CDeliveryLifter::DropObjectLinks()
{
    ReleaseMarkers();
    SetTargetObject(nullptr);
    CLifterUnit::DropObjectLinks();
}

// --- overrides -----------------------------------------------------------------------------------------------

void CDeliveryLifter::ReleaseLinks(int stage)
{
    // Only the target reference goes here; the markers stay, unlike in DropObjectLinks.
    SetTargetObject(nullptr);
    CLifterUnit::ReleaseLinks(stage);
}

void CDeliveryLifter::OnStage(int stage)
{
    // The lifter holds itself until the end, because the settling and the base class's step may
    // drop the last other reference while members are still in use.
    AddRef();
    if (m_deliveryMode == DeliveryMode::Unset) {
        // No errand was ever started: nothing to settle.
        if (m_markersPresent != 0)
            DropMarkers();
    } else if (DeliveryMode::IsBuildingMode(m_deliveryMode)) {
        // Removed before its errand ended (destroyed on the way): the player gets its delivery
        // slot back after the way out, and an errand without a new building in the hook is
        // settled here (a collected building is let go and falls).
        if (stage == 0 && !m_errandEnded) {
            EndBuildingErrand();
            if (m_markersPresent == 0) {
                SettleFailedBuildingErrand();
                if (IsCarrying() != 0)
                    ReleaseCarried();
            }
        }
        // A new building still in the hook: the errand fails and the building goes back.
        if (m_markersPresent != 0) {
            DropMarkers();
            SettleFailedBuildingErrand();
            GiveUpCarriedBuilding();
        }
    } else {
        // After a normal arrival m_errandEnded is already set, so a finished unit errand is not
        // cancelled as well.
        if (stage == 0 && !m_errandEnded)
            CancelErrand();
        if (m_markersPresent != 0)
            DropMarkers();
    }
    CLifterUnit::OnStage(stage);
    Release();
}

void CDeliveryLifter::ChangeOwner(CWorldPlayer* /*owner*/)
{
    HitNoSource(GetPosition(), 0, kSelfDestroyDamage, 0, 1);
}

int CDeliveryLifter::GetLiftHeading(int tileX, int tileY, int layer, CGameObject* object)
{
    // Only a ground lifter on a unit errand uses the base rule. Otherwise the stored heading is
    // turned by the holder's offset on a circle of 256 steps: 250 with an offset of 10 gives 4.
    if (IsAirUnit() == 0 && !DeliveryMode::IsBuildingMode(m_deliveryMode))
        return CLifterUnit::GetLiftHeading(tileX, tileY, layer, object);
    const int offset = GetHolder() != nullptr ? GetHolder()->GetHeadingOffset() : 0;
    return (m_destinationHeading + offset) & 0xFF;
}

int CDeliveryLifter::AcceptsLoad(CGameObject* object)
{
    if (object == nullptr)
        return 0;
    // Outside a unit collection any object is taken. A collected unit must be placed, on layer 0
    // and of the lifter's own owner.
    if (m_deliveryMode != DeliveryMode::CollectUnit)
        return 1;
    auto* unit = dynamic_cast<CUnit*>(object);
    if (unit == nullptr || !unit->HasFlags(ObjectFlag::Placed) || unit->GetLayer() != 0 ||
        unit->GetOwner() != GetOwner())
        return 0;
    // The unit is asked last, so the event reaches only units that passed the tests above.
    return unit->NotifyEvent8() != 0 ? 1 : 0;
}

void CDeliveryLifter::PutDownCarried(int flag)
{
    if (DeliveryMode::IsBuildingMode(m_deliveryMode)) {
        PutDownBuilding(flag);
        return;
    }
    CGameObject* load = GetCarriedObject();
    if (load == nullptr)
        return;
    // The load is used after the base class has let it go from the hook, so it needs a reference
    // of its own until the end.
    load->AddRef();
    const bool delivering = m_deliveryMode == DeliveryMode::DeliverUnit;
    CLifterUnit::PutDownCarried(delivering ? 1 : 0);
    if (delivering) {
        const SMapPosition position = GetPosition();
        NotifyOwner(kNoticeUnitArrived, &position, 0);
    }
    // The owner is the load's, which need not be the lifter's. The flag set with the listing is
    // what a later collection checks before it takes the unit out of that list.
    if (CWorldPlayer* owner = load->GetOwner()) {
        owner->AddUnit(load, delivering ? kAddedByDelivery : 5, m_targetObject);
        load->SetFlagBits(LiftFlag::InUnitList);
    }
    // A living target object, for a delivery the building named in its record, gets the unit sent
    // to its tile. Loads that are not CActive take no command and stay where they were put.
    if (m_targetObject != nullptr && m_targetObject->HasFlags(ObjectFlag::Alive)) {
        if (auto* unit = dynamic_cast<CActive*>(load)) {
            auto* command = new CCommand(CommandNumber::Move);
            const SMapPosition& at = m_targetObject->GetPosition();
            // Each coordinate travels in one byte, so only tiles 0 to 255 arrive unchanged.
            command->m_bytes[0] = uint8_t(at.TileX());
            command->m_bytes[1] = uint8_t(at.TileY());
            command->m_bytes[2] = uint8_t(at.Layer());
            unit->ExecuteCommand(command);
            command->Release();
        }
    }
    load->Release();
}

// --- the stuck watch -------------------------------------------------------------------------------------

void CDeliveryLifter::ClearStaleAltitudeSlots()
{
    // Frees flight levels on the lifter's tile that are marked as taken though no air unit there
    // holds them. Only levels below the lifter's own lowest are looked at, as those are in the way
    // of its descent; if it holds none, all levels count.
    if (IsLanded() != 0)
        return;
    const int x = GetTileX();
    const int y = GetTileY();
    if (!IsPlaneTile(x, y))
        return;
    int lowest = kFlightLevels;
    for (int level = 0; level < kFlightLevels; ++level)
        if (HoldsLevel(level) != 0) {
            lowest = level;
            break;
        }
    uint16_t held = 0;
    // A cell covers 4 by 4 tiles, so every entry's own tile is compared as well.
    ForEachLiveInCell(x >> 2, y >> 2, [&](CGameObject& entry) {
        auto* unit = dynamic_cast<CUnit*>(&entry);
        if (unit == nullptr || unit == this || unit->IsAirUnit() == 0 || unit->GetTileX() != x || unit->GetTileY() != y)
            return;
        for (int level = 0; level < lowest; ++level)
            if (unit->HoldsLevel(level) != 0)
                held = uint16_t(held | (1u << level));
    });
    // With the lowest own level at 3, below is binary 111; if another unit holds level 1, bits 0
    // and 2 are cleared while bit 1 and everything from bit 3 up stay.
    const uint16_t below = uint16_t((1u << lowest) - 1);
    uint16_t& mask = Planes().flightMask[TileIndex(x, y)];
    mask = uint16_t(mask & ~(below & ~held));
}

int CDeliveryLifter::UpdateState()
{
    if (IsAirUnit() != 0) {
        const int32_t state = GetState();
        if (state == LifterState::Start) {
            m_stuckCounter = 0;
        } else if (state == LifterState::Align) {
            // Counts the ticks spent in Align since the last Start; other states neither add to it
            // nor reset it.
            ++m_stuckCounter;
            if (m_stuckCounter >= kGiveUpTicks) {
                // It cannot finish coming down: the action is given up where the lifter stands,
                // and the tile it had reserved for the put-down is free again.
                ClearFlagBits(UnitFlag::SettleAtTarget);
                SetPlaceLock(0);
                SetTileReservation(0, 0, 0, 0);
                PutDownOnGivingUp();
                SetMoveState(CommandableState::Idle);
                return 1;
            }
            // The sweep comes before the base update, so that the same tick already works with the
            // freed levels.
            if (m_stuckCounter >= kStaleLevelsFrom && m_stuckCounter % kStaleLevelsPeriod == 0)
                ClearStaleAltitudeSlots();
        }
    }
    const int result = CLifterUnit::UpdateState();
    // Command 8 brought the lifter back over its entry tile: the errand is over.
    CCommand* running = GetRunningCommand();
    if (!m_errandEnded && m_deliveryMode != DeliveryMode::Unset && running != nullptr &&
        running->GetNumber() == CommandNumber::MoveToSpecialDestination && GetTileX() == m_entry.x &&
        GetTileY() == m_entry.y && IsMoving() == 0 && HasFlags(ObjectFlag::Alive))
        OnSpecialDestinationReached();
    // Only the local result is used after the settlement, which runs the lifter's removal stage.
    return result;
}

void CDeliveryLifter::PutDownOnGivingUp()
{
    // A building is set down only over its drop tile, by the lift; one still in the hook when the
    // lifter gives up is flown out and given back when the lifter leaves.
    if (IsCarrying() == 0 || DeliveryMode::IsBuildingMode(m_deliveryMode))
        return;
    // Over its destination the lifter keeps the layer of the errand; elsewhere the ground layer.
    const int x = GetTileX();
    const int y = GetTileY();
    const bool overDestination = x == m_destination[0] && y == m_destination[1];
    // Example: with destination (40, 50) on layer 1, a lifter over (41, 50) searches layer 0 only,
    // while one over (40, 50) tries layer 1 and then layer 0.
    int layer = overDestination ? std::clamp(m_destination[2], 0, kWorldLayers - 1) : 0;
    int found = FindPutDownPlace(x, y, layer, kGiveUpPutDownRadius);
    if (found == 0 && layer != 0) {
        layer = 0;
        found = FindPutDownPlace(x, y, layer, kGiveUpPutDownRadius);
    }
    // Without a free place the load stays in the hook.
    if (found == 0)
        return;
    SetLiftTarget(FoundPutDownPlace());
    if (m_deliveryMode == DeliveryMode::DeliverUnit)
        PutDownCarried(0);
    else
        CLifterUnit::PutDownCarried(0); // a collected unit never left its owner's unit list
}

// --- the errands -------------------------------------------------------------------------------------------------

bool CDeliveryLifter::Enter(int referenceX, int referenceY, int direction)
{
    // m_destination must be set before this call, because the entry takes its layer from it.
    // Without a world the entry is the reference point itself. The lifter is placed facing half a
    // circle away from the given direction: 30 becomes 158.
    CWorld* world = WorldOf(this);
    int x = referenceX, y = referenceY;
    if (world != nullptr)
        OffsetInsideMap(referenceX, referenceY, direction, kEntryDistance, world->rect, &x, &y);
    // Positions have 256 steps per tile, so 10368 lies in tile 40. Negative values are raised to 0
    // first, as -1 would otherwise turn into tile 65535.
    m_entry = {uint16_t(std::max(x, 0) >> 8), uint16_t(std::max(y, 0) >> 8), uint16_t(m_destination[2])};
    // Registered, but not entered in its owner's unit list: the lifter is no unit of the player's
    // forces (no statistics, no notice to scripts or the computer player).
    const int placed = FindPlaceNear(m_entry.x, m_entry.y, (direction - 128) & 0xFF, 0, 1, 0, nullptr);
    // A load taken up before the entry has to follow the lifter to its new place.
    if (CGameObject* load = GetCarriedObject())
        load->SetPosition(GetPosition(), load->GetDirection(), 0);
    if (placed != 0) {
        CActiveWorld& players = ActiveServices::Get();
        // One fog cell covers 4 by 4 tiles: tile (41, 50) lies in column 10 of row 12. Sight is
        // updated only where the owner's bit is set in that cell.
        const int cell = (GetTileY() >> 2) * kFogGridSize + (GetTileX() >> 2);
        const int layer = std::clamp(GetLayer(), 0, 1);
        if (GetTileX() >= 0 && (FogPlane(layer)[cell] & players.GetPlayerBit(GetOwner())) != 0)
            UpdateSight();
    }
    return placed != 0;
}

void CDeliveryLifter::QueueErrand(uint16_t liftCommand, int x, int y, int layer, CGameObject* target)
{
    // ReceiveCommand gets each command while this code still holds its own reference, which is
    // given up right after.
    auto send = [&](uint16_t number, int cx, int cy, int cl, CGameObject* object) {
        auto* command = new CCommand(number);
        command->m_bytes[0] = uint8_t(cx);
        command->m_bytes[1] = uint8_t(cy);
        command->m_bytes[2] = uint8_t(cl);
        if (object != nullptr)
            command->SetTarget(object);
        ReceiveCommand(command);
        command->Release();
    };
    // The lift command must precede the flight back, since UpdateState takes the latter's arrival
    // as the end of the errand. Enter has to run first, because m_entry is read here.
    send(CommandNumber::BeginQuickRecord, 0, 0, 0, nullptr);
    send(liftCommand, x, y, layer, target);
    send(CommandNumber::MoveToSpecialDestination, m_entry.x, m_entry.y, m_entry.layer, nullptr);
    send(CommandNumber::EndQuickRecord, 0, 0, 0, nullptr);
}

int CDeliveryLifter::StartUnitDelivery(const SUnitDeliveryRecord& record)
{
    m_deliveryMode = DeliveryMode::DeliverUnit;
    SetTargetObject(record.building);
    m_destination[0] = record.x;
    m_destination[1] = record.y;
    m_destination[2] = record.layer;
    m_destinationHeading = uint8_t(record.heading);
    // A record without a unit still sends the lifter out, with an empty hook.
    if (CGameObject* unit = record.unit) {
        if (auto* shape = dynamic_cast<CMapObject*>(unit)) {
            shape->EnterIdRegistry();
            shape->PickVariant();
        }
        // The unit is turned against the hook's heading, modulo 256: a hook heading of 64 gives
        // the unit 192.
        const int hook = GetHolder() != nullptr ? GetHolder()->GetHookHeading() : 0;
        unit->SetPosition(unit->GetPosition(), SDirection{uint8_t(-hook), 0, 0}, 0);
        unit->SetFlagBits(LiftFlag::Carried);
        HoldObject(unit);
    }
    // Adding 128 aims at the middle of the tile: tile 40 gives 10368. The unit is already held by
    // now, so Enter moves it along.
    Enter(record.x * 256 + 128, record.y * 256 + 128, record.direction);
    QueueErrand(kPutUnitToPointCommand, record.x, record.y, record.layer, nullptr);
    return 1;
}

int CDeliveryLifter::StartUnitCollection(CGameObject* unit, int direction)
{
    m_deliveryMode = DeliveryMode::CollectUnit;
    if (unit != nullptr) {
        // This is the place where the unit stands now; the queued command also names the unit
        // itself as its target.
        m_destination[0] = unit->GetTileX();
        m_destination[1] = unit->GetTileY();
        m_destination[2] = unit->GetLayer();
        m_destinationHeading = uint8_t(unit->GetHeading());
    }
    Enter(m_destination[0] * 256 + 128, m_destination[1] * 256 + 128, direction);
    QueueErrand(kGetUnitCommand, m_destination[0], m_destination[1], m_destination[2], unit);
    return 1;
}

int32_t CDeliveryLifter::GetDistanceToEntry()
{
    // Measured to the middle of the entry tile, in steps of 256 per tile.
    const SMapPosition& at = GetPosition();
    return Distance(int64_t(m_entry.x) * 256 + 128 - at.x, int64_t(m_entry.y) * 256 + 128 - at.y);
}

void CDeliveryLifter::GetErrandLength(int32_t* length, int32_t* entryDistance) const
{
    // The length is taken in whole tiles and then scaled: differences of 3 and 4 give 5 tiles, or
    // 1280, while 1 and 1 give 256.
    const int64_t dx = int64_t(m_destination[0]) - m_entry.x;
    const int64_t dy = int64_t(m_destination[1]) - m_entry.y;
    *length = Distance(dx, dy) << 8;
    *entryDistance = kEntryDistance;
}

// --- settling -------------------------------------------------------------------------------------------------------

void CDeliveryLifter::EndUnitErrand()
{
    // Set even when there is no player to get the slot back, so that OnStage does not cancel the
    // errand afterwards.
    m_errandEnded = true;
    CWorldPlayer* owner = GetOwner();
    if (CPlayer* player = owner != nullptr ? owner->GetOwner() : nullptr)
        player->ReleaseUnitSlotLater(this);
}

void CDeliveryLifter::CancelErrand()
{
    EndUnitErrand();
    // A unit that never reached the ground leaves its owner's counts with the lifter.
    if (m_deliveryMode == DeliveryMode::DeliverUnit && GetCarriedObject() != nullptr)
        ForgetCarriedObject();
}

void CDeliveryLifter::PayRecyclingValue(CGameObject* load)
{
    if (load == nullptr)
        return;
    // The income goes to the lifter's owner, whoever owns the load.
    if (CWorldPlayer* owner = GetOwner())
        owner->AddIncome(load);
}

void CDeliveryLifter::CashInCollectedLoad()
{
    if (m_deliveryMode == DeliveryMode::CollectUnit)
        PayRecyclingValue(GetCarriedObject());
}

int32_t CDeliveryLifter::SettleOnWorldRemoval()
{
    // An errand that ended already has its slot on the way back (a delayed release).
    if (m_errandEnded)
        return DeliveryMode::Unset;
    // Payment happens only on the first call; later ones find the errand ended and answer Unset.
    CashInCollectedLoad();
    m_errandEnded = true;
    return m_deliveryMode;
}

void CDeliveryLifter::OnSpecialDestinationReached()
{
    if (DeliveryMode::IsBuildingMode(m_deliveryMode)) {
        // The lifter keeps itself alive through OnStage(0), which may drop other references to it.
        AddRef();
        if (m_deliveryMode == DeliveryMode::CollectBuilding) {
            CGameObject* load = IsCarrying() != 0 ? TakeLoadOut() : nullptr;
            if (load != nullptr) {
                PayBuildingRecyclingValue(load);
                SettleOrder(1, -1, load);
                // The building has left the world with the lifter.
                load->ClearFlagBits(ObjectFlag::Alive);
                load->Release();
            } else {
                // With nothing in the hook the order is settled as failed against the target, so
                // this must happen before the target is let go below.
                SettleOrder(0, -1, m_targetObject);
            }
            SetTargetObject(nullptr);
        }
        EndBuildingErrand();
        OnStage(0);
        Release();
        return;
    }
    if (m_deliveryMode == DeliveryMode::CollectUnit) {
        CGameObject* load = IsCarrying() != 0 ? UnholdObject() : nullptr;
        if (load != nullptr) {
            load->ClearFlagBits(LiftFlag::Carried);
            // The flag shows whether the unit is still listed, so it is taken out of its owner's
            // list only once.
            if (load->HasFlags(LiftFlag::InUnitList)) {
                if (CWorldPlayer* owner = load->GetOwner())
                    owner->RemoveUnit(load, kRemovedByCollection);
                load->ClearFlagBits(LiftFlag::InUnitList);
            }
            // The value is paid while the load is still marked alive and referenced; the hook's
            // reference is given up last.
            PayRecyclingValue(load);
            load->ClearFlagBits(ObjectFlag::Alive);
            load->Release();
        }
    }
    // This sets m_errandEnded, without which OnStage(0) would cancel the errand just completed.
    EndUnitErrand();
    OnStage(0);
}

namespace {
// The registration happens in this object's constructor during program start; nothing else here
// refers to it.
TClassRegistration<CDeliveryLifter> s_deliveryLifterRegistration;
} // namespace
