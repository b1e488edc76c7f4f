// Delivery of finished units: units that arrive by themselves are put on the map beyond the
// world player's gate or production airport and drive in; gate units are brought one by one by a
// gate transporter, holding one of the player's delivery slots; the rest are gathered into groups
// for the group transporter. The delayed actions give slots and transporters back after their
// travel times.

#include "players/player.h"

#include "objects/active/active.h"
#include "objects/designs/unit_design.h"
#include "objects/system/object_creation.h"
#include "objects/system/type_mask.h"
#include "players/player_object_services.h"
#include "players/production/production_values.h"
#include "players/race_table.h"
#include "players/tech/player_tech.h"
#include "players/world/world_player.h"
#include "world/world.h"
#include "world/world_list.h"

#include <algorithm>
#include <cmath>

namespace {

// Units arriving by themselves start this far (1/256 tile) beyond the building: 18 tiles.
constexpr int kArrivalDistance = 4608;
// The design's flag word is tested against these two bits: the first picks the military limit
// group over the civil one when units are released or reserved, the second decides that no
// transporter is used.
constexpr uint32_t kMilitaryDesign = 0x10;
constexpr uint32_t kArrivesItself = 0x4;
constexpr CTypeMask kDeliveryLifterClass = 0x24300101;
// Notice to the owner: a new unit arrived.
constexpr int kNoticeUnitArrived = 5;
// Places in the world player's statistics that a refused gate delivery lowers again by the unit's
// price.
constexpr int kMoneySpentWord = 3;
constexpr int kUnitsSpentWord = 5;

// Switches the current world for the time of a delivery.
class CWorldScope {
public:
    // The old world is read in the initialiser, before the switch. The destructor puts it back, so
    // the delivery methods can return early without restoring anything themselves.
    explicit CWorldScope(CWorld* world) : m_saved(CurrentWorld()) { SetCurrentWorld(world); }
    ~CWorldScope() { SetCurrentWorld(m_saved); }
    CWorldScope(const CWorldScope&) = delete;
    CWorldScope& operator=(const CWorldScope&) = delete;

private:
    CWorld* m_saved;
};

// Distance in 1/256 tile covered per time step, as a whole number: a tile time of 20 gives 256 /
// 20 = 12. Zero comes back for a tile time of 0 and also for one above 256, so callers must test
// for it before dividing.
int32_t TemplateSpeed(int32_t templateRef)
{
    const uint32_t tileTime = TileTimeOf(templateRef);
    return tileTime != 0 ? int32_t(256u / tileTime) : 0;
}

// Bit 0 of the kind flags chooses the gate, otherwise the production airport is taken. The result
// is null when there is no world player or it has no such active building, and callers have to
// check it.
CGameObject* ArrivalBuilding(CWorldPlayer* worldPlayer, int32_t kindFlags)
{
    if (worldPlayer == nullptr)
        return nullptr;
    return (kindFlags & 1) != 0 ? worldPlayer->activeGate : worldPlayer->activeProductionAirport;
}

// Running total of the units of one world that wait for the group transporter. It is rebuilt in
// each call of DeliverReadyUnits and not kept between calls.
struct SDeliveryGroup {
    int32_t worldIndex = 0;
    int32_t count = 0;
    int32_t size = 0;
    // True once one counted unit belongs to a production index whose ready count has reached its
    // maximum; the group then travels without waiting for a full load.
    bool full = false;
};

} // namespace

// Derives the delivery data from record.design and record.worldIndex, which must be set
// beforehand. It also raises the ready count, so a record prepared here has to go through
// ReleaseReadyCount once before it is erased.
void CPlayer::MakeReadyUnit(SReadyUnit& record)
{
    const int32_t unitTemplate = record.design.templateRef;
    record.factoryIndex = ProductionIndexOf(unitTemplate);
    record.kindFlags = DeliveryKindOf(unitTemplate);
    record.size = TransportSizeOf(unitTemplate);
    // The flag is tested first and outranks the kind bits: a gate unit that can arrive by itself
    // does not use a gate transporter.
    if ((record.design.flags & kArrivesItself) != 0)
        record.mode = SReadyUnit::kArrivesItself;
    else
        record.mode = (record.kindFlags & 1) != 0 ? SReadyUnit::kGateTransporter : SReadyUnit::kGroupTransporter;
    // The speed belongs to whatever makes the trip: the unit itself in the first mode, otherwise
    // the transporter of the player's race.
    int32_t speed = 0;
    if (record.mode == SReadyUnit::kArrivesItself) {
        speed = TemplateSpeed(unitTemplate);
    } else {
        const int32_t transporter =
            RaceTable().GetLink(race, record.mode == SReadyUnit::kGateTransporter ? ERaceLink::GateTransporter
                                                                                  : ERaceLink::GroupTransporter);
        // Transporters of the lifter class get their speed from the tile time of their template;
        // others carry it directly among their production values.
        const CTypeMask classId = CTypeMask(ProductionTemplateValue(transporter, 0, 0));
        speed = IsKind(classId, kDeliveryLifterClass) ? TemplateSpeed(transporter)
                                                      : ProductionTemplateValue(transporter, ProductionValue::TransporterSpeed, 0);
    }
    record.delay = 0;
    CWorldPlayer* worldPlayer = GetWorldPlayer(record.worldIndex);
    // Without a building or with speed 0 the delay stays 0, so delivery is tried as soon as the
    // other conditions allow. The speed test also protects the division below.
    if (CGameObject* building = ArrivalBuilding(worldPlayer, record.kindFlags); building != nullptr && speed > 0) {
        const SMapPosition& at = building->GetPosition();
        const int x = at.TileX() * 256 + 128;
        const int y = at.TileY() * 256 + 128;
        int px = x, py = y;
        PlayerObjectServices::Get().OffsetInsideMap(x, y, worldPlayer->unitsTransportDir, kArrivalDistance,
                                                    worldPlayer->GetWorld(), &px, &py);
        const double dx = px - x, dy = py - y;
        const int32_t distance = int32_t(std::sqrt(dx * dx + dy * dy));
        // The part of the 18 tiles that does not fit on the map is turned into waiting time. If
        // 2560 of the 4608 units fit and the speed is 16, the delay is 2048 / 16 = 128 calls. The
        // lower bound of 0 covers a measured distance slightly above 4608.
        record.delay = std::max((kArrivalDistance - distance) / speed, 0);
    }
    // An index of -1 means the unit is not counted. The array grows with zeros up to the index at
    // its first use, so it may be shorter than the highest index and readers check its length.
    if (record.factoryIndex != -1) {
        while (unitsReadyCount.GetCount() <= record.factoryIndex)
            unitsReadyCount.Add(0);
        ++unitsReadyCount[record.factoryIndex];
    }
    record.gateClaimed = 0;
}

// Takes back the count made in MakeReadyUnit. Setting the index to -1 makes a second call for the
// same record harmless, as the range test then fails.
void CPlayer::ReleaseReadyCount(SReadyUnit& record)
{
    if (record.factoryIndex >= 0 && record.factoryIndex < unitsReadyCount.GetCount())
        --unitsReadyCount[record.factoryIndex];
    record.factoryIndex = -1;
}

// Mode 0: the unit is put on the map 18 tiles out from the arrival building (kept inside the
// map), facing back, and drives to the building.
int CPlayer::DeliverArriving(SReadyUnit& record)
{
    CWorldPlayer* worldPlayer = GetWorldPlayer(record.worldIndex);
    CGameObject* building = ArrivalBuilding(worldPlayer, record.kindFlags);
    // Returning 0 keeps the record in readyUnits with its delay used up, so the next call of
    // DeliverReadyUnits tries again.
    if (building == nullptr)
        return 0;
    CWorldScope scope(worldPlayer->GetWorld());
    const SMapPosition at = building->GetPosition();
    CPlayerObjectServices& objects = PlayerObjectServices::Get();
    int px = 0, py = 0;
    objects.OffsetInsideMap(at.TileX() * 256 + 128, at.TileY() * 256 + 128, worldPlayer->unitsTransportDir,
                            kArrivalDistance, worldPlayer->GetWorld(), &px, &py);
    TRefPtr<CGameObject> unit = TRefPtr<CGameObject>::Adopt(CreateObjectFromDesign(record.design, worldPlayer));
    if (!unit)
        return 0; // the record waits and is tried again
    // Division by 256 turns the fine position back into tiles. Directions run through 256 steps,
    // so adding 128 is a half turn: 192 becomes 320, and the mask brings it to 64.
    objects.PlaceUnitNear(unit.Get(), px / 256, py / 256, (worldPlayer->unitsTransportDir + 128) & 0xFF, 0, 1, 2,
                          building);
    objects.SendUnitTo(unit.Get(), at.TileX(), at.TileY(), at.Layer());
    if (auto* active = dynamic_cast<CActive*>(unit.Get())) {
        const SMapPosition position = active->GetPosition();
        active->NotifyOwner(kNoticeUnitArrived, &position, 0);
    }
    return 1;
}

// Mode 1: a gate transporter brings the unit from the gate's exit. When the transporter refuses,
// the unit was paid in full: its price goes back to the money (as a cancelled order's would)
// together with its limit weight and count, instead of being lost.
int CPlayer::DeliverThroughGate(SReadyUnit& record)
{
    CWorldPlayer* worldPlayer = GetWorldPlayer(record.worldIndex);
    CGameObject* gate = worldPlayer != nullptr ? worldPlayer->activeGate : nullptr;
    // A slot claimed earlier stays claimed while the gate is missing; the record keeps gateClaimed
    // and does not take a second one when it is tried again.
    if (gate == nullptr)
        return 0;
    CWorldScope scope(worldPlayer->GetWorld());
    CPlayerObjectServices& objects = PlayerObjectServices::Get();
    // The gate's own tile and direction 0 are the starting values that GetBuildingExit is given to
    // replace.
    int exitX = gate->GetPosition().TileX(), exitY = gate->GetPosition().TileY(), exitDirection = 0;
    objects.GetBuildingExit(gate, &exitX, &exitY, &exitDirection);
    TRefPtr<CGameObject> unit = TRefPtr<CGameObject>::Adopt(CreateObjectFromDesign(record.design, worldPlayer));
    TRefPtr<CGameObject> carrier = TRefPtr<CGameObject>::Adopt(
        CreateTypedObject(RaceTable().GetLink(race, ERaceLink::GateTransporter), worldPlayer));
    // On success the slot stays counted as busy, because the transporter is still under way. It
    // comes back later through ReleaseDeliverySlotLater or a delayed action.
    if (unit && carrier &&
        objects.DeliverUnitByCarrier(carrier.Get(), unit.Get(), exitX, exitY, 0, exitDirection,
                                     worldPlayer->unitsTransportDir, gate) != 0)
        return 1;
    // This point is also reached when the unit or the carrier could not be created. No transporter
    // travels, so the slot claimed in DeliverReadyUnits is returned at once.
    --unitTransportersBusy;
    record.gateClaimed = 0;
    const int32_t price = int32_t(record.design.price);
    if ((record.design.flags & kMilitaryDesign) != 0)
        worldPlayer->ReleaseMilitaryUnits(price);
    else
        worldPlayer->ReleaseCivilUnits(price);
    DecrementTypeCountOfDesign(record.design);
    money += price;
    worldPlayer->statistics.words[kUnitsSpentWord] -= price;
    worldPlayer->statistics.words[kMoneySpentWord] -= price;
    // The refused record counts as done too. If it stayed in the list, the next attempt could
    // deliver a unit whose price has already been paid back.
    return 1;
}

// Works in two passes. The first counts down delays, delivers single units and adds up the group
// units by world; the second loads and sends a group transporter. Delays are measured in calls of
// this method.
void CPlayer::DeliverReadyUnits()
{
    std::vector<SDeliveryGroup> groups;
    for (size_t i = 0; i < readyUnits.size();) {
        SReadyUnit& record = readyUnits[i];
        CWorldPlayer* worldPlayer = GetWorldPlayer(record.worldIndex);
        bool done = false;
        if (record.mode == SReadyUnit::kArrivesItself) {
            if (record.delay > 0)
                --record.delay;
            else
                done = DeliverArriving(record) != 0;
        } else if (record.mode == SReadyUnit::kGateTransporter) {
            CGameObject* gate = worldPlayer != nullptr ? worldPlayer->activeGate : nullptr;
            // The slot is claimed before the delay starts to run, so a unit without a free slot
            // does not use up its waiting time. gateClaimed records the claim and prevents a
            // second one for the same record.
            if (record.gateClaimed == 0 && unitTransportersBusy < maxUnitTransporters && gate != nullptr) {
                ++unitTransportersBusy;
                record.gateClaimed = 1;
            }
            if (record.gateClaimed != 0) {
                if (record.delay > 0)
                    --record.delay;
                else
                    done = DeliverThroughGate(record) != 0;
            }
        } else if (worldPlayer != nullptr && worldPlayer->activeProductionAirport != nullptr &&
                   unitTransporter == nullptr) {
            // The ready count is compared with the maximum of the unit's production index.
            // Reaching it lets a partly filled transporter leave, even if the sizes would not
            // reach the threshold.
            const bool full = record.factoryIndex != -1 && record.factoryIndex < unitsReadyCount.GetCount() &&
                              unitsReadyCount[record.factoryIndex] >= GetUnitsReadyMax(record.factoryIndex);
            auto group = std::find_if(groups.begin(), groups.end(),
                                      [&](const SDeliveryGroup& g) { return g.worldIndex == record.worldIndex; });
            if (group == groups.end()) {
                groups.push_back({record.worldIndex, 1, record.size, full});
            } else {
                ++group->count;
                group->size += record.size;
                group->full = group->full || full;
            }
        }
        // The count is released before the erase, since record refers to the element being
        // removed. The index stays put because the next record moves into its place.
        if (done) {
            ReleaseReadyCount(record);
            readyUnits.erase(readyUnits.begin() + std::ptrdiff_t(i));
        } else {
            ++i;
        }
    }
    if (groups.empty())
        return;
    const int32_t transporterTemplate = RaceTable().GetLink(race, ERaceLink::GroupTransporter);
    const int32_t threshold = ProductionTemplateValue(transporterTemplate, ProductionValue::TransporterCapacity, 0);
    CPlayerObjectServices& objects = PlayerObjectServices::Get();
    for (const SDeliveryGroup& group : groups) {
        // With a capacity of 8, waiting sizes of 2 and 3 give 5 and the group stays; another 3
        // makes 8 and it goes. A full production index sends it at 5 as well.
        if (group.size < threshold && !group.full)
            continue;
        CWorldPlayer* worldPlayer = GetWorldPlayer(group.worldIndex);
        CWorldScope scope(worldPlayer->GetWorld());
        TRefPtr<CGameObject> transporter =
            TRefPtr<CGameObject>::Adopt(CreateObjectFromTemplate(transporterTemplate, worldPlayer, 1));
        if (!transporter)
            continue;
        // The whole list is searched again, as the groups hold sums and not records. A unit too
        // large for the remaining room is passed over, so that smaller ones behind it can still
        // fill the transporter.
        for (size_t i = 0; i < readyUnits.size() && objects.TransporterHasFreeSpace(transporter.Get()) != 0;) {
            SReadyUnit& record = readyUnits[i];
            if (record.mode != SReadyUnit::kGroupTransporter || record.worldIndex != group.worldIndex ||
                objects.TransporterCanCarry(transporter.Get(), record.size) == 0) {
                ++i;
                continue;
            }
            TRefPtr<CGameObject> unit = TRefPtr<CGameObject>::Adopt(CreateObjectFromDesign(record.design, worldPlayer));
            // A unit that cannot be created keeps its record and its ready count and waits for a
            // later transporter.
            if (!unit) {
                ++i;
                continue;
            }
            objects.TransporterLoad(transporter.Get(), unit.Get());
            ReleaseReadyCount(record);
            readyUnits.erase(readyUnits.begin() + std::ptrdiff_t(i));
        }
        // The first group sent ends the method; groups of other worlds wait until unitTransporter
        // is null again.
        if (objects.TransporterSendTo(transporter.Get(), worldPlayer->activeProductionAirport) != 0) {
            unitTransporter = transporter.Get();
            // The local pointer drops its reference on return, so the member needs one of its own.
            // The kReleaseUnitTransporter action gives it back.
            unitTransporter->AddRef();
            return;
        }
        objects.TransporterDropCargo(transporter.Get());
    }
}

// A countdown of 3 is lowered in three calls and the action runs in the fourth; a countdown of 0
// runs in the next call. Finished actions are erased without moving the index.
void CPlayer::RunDelayedActions()
{
    for (size_t i = 0; i < delayedActions.size();) {
        SDelayedPlayerAction& action = delayedActions[i];
        if (action.countdown > 0) {
            --action.countdown;
            ++i;
            continue;
        }
        RunDelayedAction(action);
        delayedActions.erase(delayedActions.begin() + std::ptrdiff_t(i));
    }
}

void CPlayer::RunDelayedAction(SDelayedPlayerAction& action)
{
    switch (action.kind) {
    case SDelayedPlayerAction::kReleaseUnitSlots:
        unitTransportersBusy -= action.amount;
        action.amount = 0;
        break;
    case SDelayedPlayerAction::kReleaseBuildingSlots:
        buildingTransportersBusy -= action.amount;
        action.amount = 0;
        break;
    // Clearing the pointer is what lets DeliverReadyUnits gather group units again. The null test
    // allows for a transporter that has already been let go.
    case SDelayedPlayerAction::kReleaseUnitTransporter:
        if (unitTransporter != nullptr)
            unitTransporter->Release();
        unitTransporter = nullptr;
        break;
    case SDelayedPlayerAction::kWorldTransporterStep:
        SendWorldTransporterOn(action);
        break;
    case SDelayedPlayerAction::kUnitArrives:
        BringUnitIntoWorld(action);
        break;
    // Unknown kinds do nothing here, and the caller still removes them from the list.
    default:
        break;
    }
}

// Gives back one slot, either at once or after the time the transporter still needs. The slot must
// have been counted before, as the counter is lowered without a lower bound.
void CPlayer::ReleaseDeliverySlotLater(CGameObject* transporter, int forBuildings)
{
    int32_t& busy = forBuildings != 0 ? buildingTransportersBusy : unitTransportersBusy;
    const uint32_t tileTime =
        transporter != nullptr ? TileTimeOf(transporter->GetTemplateRef()) : 0;
    const uint32_t speed = tileTime != 0 ? 256u / tileTime : 0;
    // With no transporter or no usable speed there is no travel time to work out, and the division
    // below would fail, so the slot is freed immediately.
    if (speed == 0) {
        --busy;
        return;
    }
    int32_t remaining = 0, span = 0;
    PlayerObjectServices::Get().TransporterDistances(transporter, &remaining, &span);
    // Waiting is needed while some way remains or the span is shorter than the full 18 tiles.
    // Otherwise the slot is freed below.
    if (remaining > 0 || span < kArrivalDistance) {
        SDelayedPlayerAction action;
        action.kind =
            forBuildings != 0 ? SDelayedPlayerAction::kReleaseBuildingSlots : SDelayedPlayerAction::kReleaseUnitSlots;
        action.flag = 1;
        // The missing part of the 18 tiles is added to the remaining way. With span 2560,
        // remaining 1024 and speed 16 this is (2048 + 1024) / 16 = 192 calls.
        action.countdown = int32_t((uint32_t(std::max(kArrivalDistance - span, 0) + remaining)) / speed);
        action.amount = 1;
        delayedActions.push_back(std::move(action));
        return;
    }
    --busy;
}

// Sends a carrier to fetch a unit. The slot is checked first but counted after the carrier has
// accepted, so each path that returns 0 leaves the counter unchanged.
int CPlayer::StoreUnit(CGameObject* unit, CWorldPlayer* worldPlayer)
{
    if (unit == nullptr || worldPlayer == nullptr || unitTransportersBusy >= maxUnitTransporters)
        return 0;
    const int32_t kindFlags = DeliveryKindOf(unit->GetTemplateRef());
    const ERaceLink link = (kindFlags & 1) != 0 ? ERaceLink::GateTransporter : ERaceLink::AlternativeGateTransporter;
    TRefPtr<CGameObject> carrier =
        TRefPtr<CGameObject>::Adopt(CreateTypedObject(RaceTable().GetLink(race, link), worldPlayer));
    if (!carrier ||
        PlayerObjectServices::Get().FetchUnitByCarrier(carrier.Get(), unit, worldPlayer->unitsTransportDir) == 0)
        return 0;
    ++unitTransportersBusy;
    return 1;
}

// The reservation must succeed before anything is made: a unit that does not fit its limit
// group is refused (null) and nothing stays counted.
CGameObject* CPlayer::CreateUnitTransported(const CUnitDesign& source, int x, int y, int layer, int direction,
                                            CWorldPlayer* worldPlayer)
{
    // Layer 1 is refused before anything is reserved.
    if (layer == 1 || worldPlayer == nullptr)
        return nullptr;
    // Works on a copy so that the caller's design stays as it was. Price and military flag are
    // read after the copy has been filled in, since the reservation depends on both.
    CUnitDesign design(source);
    design.FillFromTypes();
    design.flags = design.ComputeFlags();
    const int32_t price = int32_t(design.price);
    const bool military = (design.flags & kMilitaryDesign) != 0;
    const int32_t reserved =
        military ? worldPlayer->ReserveMilitaryUnits(price) : worldPlayer->ReserveCivilUnits(price);
    // A reservation of 0 is a refusal when the design has a price; a design with price 0 passes
    // with nothing reserved.
    if (price > 0 && reserved == 0)
        return nullptr;
    IncrementTypeCountOfDesign(design);
    CWorldScope scope(worldPlayer->GetWorld());
    TRefPtr<CGameObject> unit = TRefPtr<CGameObject>::Adopt(CreateObjectFromDesign(design, worldPlayer));
    // Undoes the reservation and the type counts made above. The amount given back is the one
    // actually reserved, not the price.
    if (!unit) {
        if (military)
            worldPlayer->ReleaseMilitaryUnits(reserved);
        else
            worldPlayer->ReleaseCivilUnits(reserved);
        DecrementTypeCountOfDesign(design);
        return nullptr;
    }
    CPlayerObjectServices& objects = PlayerObjectServices::Get();
    // No building takes part here: the given tile is the destination, and the unit starts up to 18
    // tiles out in the given direction, turned to face back.
    if ((design.flags & kArrivesItself) != 0) {
        int px = 0, py = 0;
        objects.OffsetInsideMap(x * 256 + 128, y * 256 + 128, direction, kArrivalDistance, worldPlayer->GetWorld(), &px,
                                &py);
        objects.PlaceUnitNear(unit.Get(), px / 256, py / 256, (direction - 128) & 0xFF, 0, 1, 2, nullptr);
        objects.SendUnitTo(unit.Get(), x, y, layer);
        return unit.Get();
    }
    // The slot is taken without comparing it with maxUnitTransporters, so this delivery does not
    // wait. Gate units in DeliverReadyUnits then wait until the counter is below the maximum
    // again.
    ++unitTransportersBusy;
    TRefPtr<CGameObject> carrier = TRefPtr<CGameObject>::Adopt(
        CreateTypedObject(RaceTable().GetLink(race, ERaceLink::GateTransporter), worldPlayer));
    if (carrier && objects.DeliverUnitByCarrier(carrier.Get(), unit.Get(), x, y, 0, (direction + 128) & 0xFF, direction,
                                                nullptr) != 0)
        return unit.Get();
    // The unit exists by now, so its limit and type counts are given back through the object
    // instead of through the design.
    --unitTransportersBusy;
    worldPlayer->ReleaseUnitLimitCount(unit.Get());
    DecrementTypeCount(unit.Get());
    return nullptr;
}

// Looks for something of the carrier class that the player can build and brings it to the
// building's tile. The building's world player must belong to this player; otherwise the result is
// null.
CGameObject* CPlayer::CreateCarrierForBuilding(CGameObject* building)
{
    constexpr uint32_t kCarrierClass = 0x700101;
    CWorldPlayer* worldPlayer = building != nullptr ? building->GetOwner() : nullptr;
    if (worldPlayer == nullptr || worldPlayer->GetOwner() != this || tech == nullptr)
        return nullptr;
    auto isCarrier = [](int32_t templateRef) {
        const CTemplateRecord* record = ObjectServices::GetRecord(templateRef);
        return record != nullptr && IsKind(uint32_t(record->GetValue(TemplateValue::ClassId)), kCarrierClass);
    };
    CUnitDesign design;
    bool found = false;
    // The first matching design in list order wins, and designs come before bare chassis.
    for (const CUnitDesign& candidate : tech->designs)
        if (isCarrier(candidate.templateRef)) {
            design = candidate;
            found = true;
            break;
        }
    // With no matching design, a known chassis is enough: just the template is set, and
    // CreateUnitTransported fills in the rest from it.
    if (!found)
        for (int32_t chassis : tech->chassisTypes)
            if (isCarrier(chassis)) {
                design.templateRef = chassis;
                found = true;
                break;
            }
    if (!found)
        return nullptr;
    const SMapPosition& at = building->GetPosition();
    return CreateUnitTransported(design, at.TileX(), at.TileY(), 0, worldPlayer->unitsTransportDir, worldPlayer);
}
