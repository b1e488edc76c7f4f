/*
 * Carries one object at a time for a lifter, which picks it up, puts it down or drops it through a
 * state machine driven by UpdateState. ApplyOrder checks a lift order and stores its target and
 * mode; the states then align the lifter, lower the hook, act on the load and raise the hook, and
 * EndLift returns to idle. The hook equipment owns the load, and while it hangs there the load's
 * heading is relative to the lifter. A tile reservation guards the destination of a put-down.
 * Owner, stage and world changes are passed on to the load.
 */
#include "units/lifter/lifter_unit.h"

#include <algorithm>

#include "core/app/game_session_parts.h"
#include "objects/active/active_services.h"
#include "objects/commands/command.h"
#include "objects/system/class_registry.h"
#include "players/player.h"
#include "players/world/world_player.h"
#include "units/field_walk.h"
#include "units/unit_services.h"
#include "world/tiles/heading.h"
#include "world/tiles/tile_planes.h"
#include "world/tiles/tile_queries.h"
#include "world/world.h"
#include "world/world_list.h"

namespace {

constexpr uint16_t kSiegeModeCommand = 27;
// Ticks a load waits for a flying lifter that comes down to it.
constexpr int kPickUpWaitTicks = 30;

// Accepts null, so the result of a failed tile search can be passed in directly.
bool IsBuildingObject(CGameObject* object)
{
    return object != nullptr && IsKind(object->GetClassId(), ClassId::Building);
}

CUnit* AsUnit(CGameObject* object) { return dynamic_cast<CUnit*>(object); }

int MovementClassOf(CGameObject* object) { return MovementWord::Class(object->GetTemplateValue(UnitValue::Movement)); }

// The rounded heading (eighths) from one tile to another.
int RoundedHeading(int fromX, int fromY, int toX, int toY) { return AngleOf((toX - fromX) * 256, (toY - fromY) * 256) & 0xE0; }

// The z offset of an object's lifting point; 0 when its mesh has none.
int LiftingPointZ(CGameObject* object)
{
    SMapOffset point;
    IObjectMesh* mesh = object != nullptr ? object->GetMesh() : nullptr;
    if (mesh != nullptr && mesh->GetSlotPositionAt(kLiftingMeshPoint, object->GetHeading(), &point))
        return point.z;
    return 0;
}

// A tile off the planes reads as word 0, which cannot be told from a real tile's word; callers
// that need the difference test IsPlaneTile first.
uint32_t TileWordAt(int x, int y) { return IsPlaneTile(x, y) ? Planes().tileWord[TileIndex(x, y)] : 0; }

} // namespace

// One place per session, shared by all lifters. The local struct gives this session part a type of
// its own. A search that fails leaves the former place in it, so the place counts only after a
// search that answered 1.
STilePlace& FoundPutDownPlace()
{
    struct SPutDownPlace {
        STilePlace place;
    };
    return SessionPart<SPutDownPlace>().place;
}

// Setting null gives back the reference held on the hook.
CLifterUnit::~CLifterUnit() { SetHolder(nullptr); }

// The new hook gains its reference before the old one loses its own. When the same hook is set
// again, its count goes from 1 to 2 and back to 1 instead of touching 0.
void CLifterUnit::SetHolder(CHoldingEquipment* holder)
{
    if (holder != nullptr)
        holder->AddRef();
    CHoldingEquipment* old = m_holder;
    m_holder = holder;
    if (old != nullptr)
        old->Release();
}

// --- saved form ---------------------------------------------------------------------------------------

template <class Walk>
void CLifterUnit::TransferFields(Walk& walk)
{
    // Save and Load both run through this one list, so the order and the types here are the saved
    // form; moving or inserting a field changes how existing saves are read.
    walk.Reference(m_holder);
    walk.Value(m_mode);
    for (STilePlace* place : {&m_target, &m_firstMark, &m_secondMark}) {
        walk.Value(place->x);
        walk.Value(place->y);
        walk.Value(place->layer);
    }
    walk.Value(m_reserved);
    walk.Value(m_reservedTile.x);
    walk.Value(m_reservedTile.y);
    walk.Value(m_reservedTile.layer);
}

int CLifterUnit::Save(CStream* stream)
{
    if (!CUnit::Save(stream))
        return 0;
    SSavedFieldWriter writer{stream};
    TransferFields(writer);
    return stream->IsGood() ? 1 : 0;
}

int CLifterUnit::Load(CStream* stream)
{
    if (!CUnit::Load(stream))
        return 0;
    SSavedFieldReader reader{stream, this};
    TransferFields(reader);
    if (!stream->IsGood()) {
        stream->SetError(kStreamRefused);
        return 0;
    }
    // Values the lifter never writes stand for none: no action, no reservation.
    if (m_mode < LifterMode::None || m_mode > LifterMode::Drop)
        m_mode = LifterMode::None;
    // RegisterId later writes this place into the tile planes, so a reservation with an odd flag
    // value, a tile off the planes or a layer outside the world is forgotten here.
    if (m_reserved != 0 && (m_reserved != 1 || !IsPlaneTile(m_reservedTile.x, m_reservedTile.y) ||
                            m_reservedTile.layer >= kWorldLayers))
        m_reserved = 0;
    return 1;
}

void CLifterUnit::DropObjectLinks()
{
    // The lifter's own reference to the hook goes before the base class drops its links.
    SetHolder(nullptr);
    CUnit::DropObjectLinks();
}

// --- set-up and the hook ----------------------------------------------------------------------------------

int CLifterUnit::InitFromTemplate(int32_t templateRef) { return CUnit::InitFromTemplate(templateRef) != 0 ? 1 : 0; }

// Looks at the object in each mount slot and at the one mounted on it, one level down and no
// further. The first hook found wins; when there is none, the hook set before stays.
void CLifterUnit::FindHoldingEquipment()
{
    for (int slot = 0; slot < kMountSlots; ++slot) {
        CGameObject* mounted = GetMountedObject(slot, 0);
        if (mounted == nullptr)
            continue;
        for (CGameObject* candidate : {mounted, mounted->GetMountedObject(0, 0)}) {
            if (candidate != nullptr && IsKind(candidate->GetClassId(), CHoldingEquipment::kClassId)) {
                if (auto* holder = dynamic_cast<CHoldingEquipment*>(candidate)) {
                    SetHolder(holder);
                    return;
                }
            }
        }
    }
}

// The search reads the mount slots, so the equipment must already be mounted when a design is
// applied.
const CUnitDesign* CLifterUnit::ApplyDesign(const CUnitDesign* design)
{
    FindHoldingEquipment();
    return CUnit::ApplyDesign(design);
}

// The pointer is borrowed from the hook's slot. A caller that keeps it across an unmount needs its
// own reference.
CGameObject* CLifterUnit::GetCarriedObject() const { return m_holder != nullptr ? m_holder->GetHeld() : nullptr; }

// The carry state is read before and after the hook is filled because ChangeLevelSpan needs both
// values; reading it once would hide the change. The Changed flag is set even when there is no
// hook or object.
void CLifterUnit::HoldObject(CGameObject* object)
{
    SetFlagBits(LiftFlag::Changed);
    if (m_holder == nullptr || object == nullptr)
        return;
    const int before = GetCarryState();
    m_holder->PutHeld(object);
    ChangeLevelSpan(before, GetCarryState());
}

// The counterpart of HoldObject. The returned object carries a reference that the caller must
// release; null means there was no hook or nothing on it.
CGameObject* CLifterUnit::UnholdObject()
{
    SetFlagBits(LiftFlag::Changed);
    if (m_holder == nullptr)
        return nullptr;
    const int before = GetCarryState();
    CGameObject* object = m_holder->TakeHeld();
    ChangeLevelSpan(before, GetCarryState());
    return object;
}

// Gives back the owner's limit count and type count for a load of the unit kind that is not marked
// as being in a unit list. A load with that mark is left alone here.
void CLifterUnit::ForgetCarriedObject()
{
    CGameObject* load = GetCarriedObject();
    if (load == nullptr || !IsKind(load->GetClassId(), ClassId::Unit) || load->HasFlags(LiftFlag::InUnitList))
        return;
    // Keeps the load alive until both counts have been updated.
    load->AddRef();
    if (CWorldPlayer* owner = load->GetOwner()) {
        owner->ReleaseUnitLimitCount(load);
        if (CPlayer* player = owner->GetOwner())
            player->DecrementTypeCount(load);
    }
    load->Release();
}

// --- overrides of the unit ----------------------------------------------------------------------------------

void CLifterUnit::ReleaseLinks(int stage)
{
    // The load goes first, while the hook still holds it and it can be reached through the lifter.
    if (CGameObject* load = GetCarriedObject())
        load->ReleaseLinks(stage);
    CUnit::ReleaseLinks(stage);
}

void CLifterUnit::OnWorldRemoved(CWorld* world)
{
    // The load is told about the removal as well. If its owner's world is the one going away, it
    // is taken off the hook, loses its Carried and Alive flags, and the reference handed over by
    // UnholdObject is released. Otherwise it stays on the hook.
    CUnit::OnWorldRemoved(world);
    CGameObject* load = GetCarriedObject();
    if (load == nullptr)
        return;
    load->OnWorldRemoved(world);
    CWorldPlayer* owner = load->GetOwner();
    if (owner != nullptr && ObjectServices::World().GetPlayerWorld(owner) == world) {
        CGameObject* taken = UnholdObject();
        if (taken != nullptr) {
            taken->ClearFlagBits(LiftFlag::Carried | ObjectFlag::Alive);
            taken->Release();
        }
    }
}

// A load in the hook is not on the map, so the lifter passes on stages 0 and 2 for it. Both take
// the load out of its owner's unit list, with reason 1 for stage 0 and reason 4 for stage 2; stage
// 0 also ends its life.
void CLifterUnit::OnStage(int stage)
{
    CGameObject* load = GetCarriedObject();
    if (load != nullptr && (stage == 0 || stage == 2)) {
        if (CWorldPlayer* owner = load->GetOwner()) {
            if (auto* active = dynamic_cast<CUnit*>(load); active != nullptr && active->GetLinkedObject() != nullptr)
                active->ClearFlagBits(UnitFlag::WithPlatoon);
            // Clearing the flag after the removal keeps a later stage from removing the same load
            // a second time.
            if (load->HasFlags(LiftFlag::InUnitList)) {
                UnitPlayerServices::Get().RemoveUnit(owner, load, stage == 0 ? 1 : 4);
                load->ClearFlagBits(LiftFlag::InUnitList);
            }
        }
        if (stage == 0)
            load->ClearFlagBits(ObjectFlag::Alive);
    }
    CUnit::OnStage(stage);
}

// The load changes sides first, then the lifter, so both end up with the same owner.
int CLifterUnit::SetOwner(CWorldPlayer* owner)
{
    if (CGameObject* load = GetCarriedObject())
        load->SetOwner(owner);
    return CUnit::SetOwner(owner);
}

// A running lift goes on only if both owners exist and the old owner's sight mask contains the new
// owner's bit: mask 6 with bit 4 gives 4 and the action continues, mask 6 with bit 1 gives 0 and
// it is cancelled.
void CLifterUnit::ChangeOwner(CWorldPlayer* owner)
{
    CActiveWorld& players = ActiveServices::Get();
    CWorldPlayer* old = GetOwner();
    if (owner == nullptr || old == nullptr || (players.GetSightMask(old, 0) & players.GetPlayerBit(owner)) == 0)
        CancelLiftAction(1);
    // A load without an owner keeps having none; ownership is not given to it along with the
    // lifter.
    if (auto* load = dynamic_cast<CActive*>(GetCarriedObject()); load != nullptr && load->GetOwner() != nullptr)
        load->ChangeOwner(owner);
    CUnit::ChangeOwner(owner);
}

// Load restores just the fields of a reservation. The occupant mark in the tile planes is written
// here, once the base class has done its registration.
void CLifterUnit::RegisterId()
{
    CUnit::RegisterId();
    if (m_reserved == 1)
        SetTileReservation(m_reservedTile.x, m_reservedTile.y, m_reservedTile.layer, 1);
}

// The lift pointer is offered just while the lifter is not busy and has an empty hook; in every
// other case the unit's own command states stand.
void CLifterUnit::AdjustCommandStates(int32_t* states)
{
    CUnit::AdjustCommandStates(states);
    if (IsBusy() != 0 || IsCarrying() != 0)
        return;
    for (int entry : {6, 8, 9, 10, 14, 15, 16, 20, 22, 24, 26, 28})
        states[entry] = kLiftPointerKind;
}

// The mode is cleared too, so no pick-up, put-down or drop is reported after a stop, even while
// the hook is still being raised.
void CLifterUnit::StopRoute()
{
    CUnit::StopRoute();
    CancelLiftAction(1);
}

// Apart from command 9, which is answered outright, the cases can only refuse; whatever passes
// them must still pass the unit's own test. A loaded ground lifter, for example, gets 41 and 42
// through to that test but is refused 43 and 44.
int CLifterUnit::IsCommandAvailable(int command)
{
    const bool flying = IsAirUnit() != 0;
    const bool carrying = IsCarrying() != 0;
    switch (command) {
    case 6:
        if (!flying || carrying)
            return 0;
        break;
    case 9:
        // A flying lifter may always fly to another world; a ground lifter never.
        return flying ? 1 : 0;
    case 40:
        if (carrying)
            return 0;
        break;
    case 41:
    case 42:
        if (!carrying)
            return 0;
        break;
    case 43:
    case 44:
        if (!flying || !carrying)
            return 0;
        break;
    default:
        break;
    }
    return CUnit::IsCommandAvailable(command);
}

// --- tile tests ----------------------------------------------------------------------------------------------

void CLifterUnit::SetTileReservation(int tileX, int tileY, int layer, int on)
{
    // A lifter holds at most one reservation. The former one is given up before the new place is
    // checked, so asking for a place outside the planes or layers leaves the lifter with none.
    if (on != 0) {
        if (m_reserved != 0)
            SetTileReservation(m_reservedTile.x, m_reservedTile.y, m_reservedTile.layer, 0);
        if (!IsPlaneTile(tileX, tileY) || layer < 0 || layer >= kWorldLayers)
            return;
        uint32_t& word = Planes().tileWord[TileIndex(tileX, tileY)];
        word = TileWord::WithOccupant(word, layer, 1);
        m_reserved = 1;
        m_reservedTile = {uint16_t(tileX), uint16_t(tileY), uint16_t(layer)};
        return;
    }
    // Releasing works on the stored place and ignores the tile arguments, which is why callers
    // pass zeros. Without a reservation nothing is written, so the occupant mark of another object
    // is not touched.
    if (m_reserved == 0)
        return;
    const STilePlace& tile = m_reservedTile;
    if (IsPlaneTile(tile.x, tile.y) && tile.layer < kWorldLayers) {
        uint32_t& word = Planes().tileWord[TileIndex(tile.x, tile.y)];
        word = TileWord::WithOccupant(word, tile.layer, 0);
    }
    m_reserved = 0;
}

int CLifterUnit::IsTileFreeForLoad(int tileX, int tileY, int layer, int firstGroup, int secondGroup)
{
    // The bounds come first because TileWordAt answers 0 for a tile off the planes, and that would
    // then be examined like a real tile.
    if (!IsPlaneTile(tileX, tileY) || layer < 0 || layer >= kWorldLayers)
        return 0;
    const uint32_t word = TileWordAt(tileX, tileY);
    if (TileWord::Occupant(word, layer) != 0)
        return 0;
    // Classes 0 to 7 form the first group and 8 to 10 the second; higher classes are refused for
    // every load. A tile of class 9 is free for a caller that passes secondGroup, but not for one
    // that passes only firstGroup.
    const uint32_t tileClass = TileWord::Class(word, layer);
    if (firstGroup != 0 && tileClass <= 7)
        return 1;
    if (secondGroup != 0 && tileClass >= 8 && tileClass <= 10)
        return 1;
    return 0;
}

// Answers whatever unit the tile lookup finds, without testing whether it can be lifted; callers
// do that themselves. They also release the object, since the lookup hands it over with a
// reference.
CGameObject* CLifterUnit::FindLiftableAt(int tileX, int tileY, int layer)
{
    CMapObject* found = nullptr;
    GetUnitOnTile(tileX, tileY, layer, &found);
    return found;
}

// The Liftable bit is enough for a ground unit. A flying one must also be at rest, with no motion,
// route levels or guide steps left, since it could otherwise leave while the hook comes down. Null
// and objects that are not units answer false.
bool CLifterUnit::IsLiftableUnit(CGameObject* object)
{
    auto* unit = AsUnit(object);
    if (unit == nullptr || (unit->GetMovementWord() & MovementWord::Liftable) == 0)
        return false;
    if (unit->IsAirUnit() == 0)
        return true;
    return unit->IsInMotion() == 0 && unit->Motion().routeLevels == 0 && unit->Motion().guideSteps == 0;
}

// Only a flying unit of pose kind 2 can be unsettled: with a state timer of 5 it counts as
// settled, with 6 it does not.
bool CLifterUnit::IsSettled(CGameObject* object)
{
    auto* unit = AsUnit(object);
    if (unit == nullptr || unit->IsAirUnit() == 0 || MovementWord::PoseKind(unit->GetMovementWord()) != 2)
        return true;
    return unit->Motion().stateTimer < 6;
}

// A unit in motion is never free, whatever its flags; one at rest is free in state 0 or 1, or in
// another state when it has the Free flag.
bool CLifterUnit::IsFree(CGameObject* object)
{
    auto* unit = AsUnit(object);
    if (unit == nullptr || unit->IsInMotion() != 0)
        return false;
    const int32_t state = unit->GetState();
    return state == 0 || state == 1 || unit->HasFlags(LiftFlag::Free);
}

// A flying lifter must be on the tile itself, a ground lifter on one of its four side neighbours.
// From (10, 10) a ground lifter reaches (11, 10) but not (11, 11), nor its own tile.
bool CLifterUnit::StandsAt(int tileX, int tileY, int layer)
{
    if (GetLayer() != layer)
        return false;
    const int dx = GetTileX() - tileX;
    const int dy = GetTileY() - tileY;
    if (IsAirUnit() != 0)
        return dx == 0 && dy == 0;
    return (dx == 0 && (dy == 1 || dy == -1)) || (dy == 0 && (dx == 1 || dx == -1));
}

// A flying lifter keeps the heading it has. For a ground lifter the direction to the tile is
// rounded to an eighth of a turn and the hook's offset is added within one byte: 64 plus an offset
// of 240 gives 304, which wraps to 48.
int CLifterUnit::GetLiftHeading(int tileX, int tileY, int /*layer*/, CGameObject* /*object*/)
{
    if (IsAirUnit() != 0)
        return GetHeading();
    const int offset = m_holder != nullptr ? m_holder->GetHeadingOffset() : 0;
    return (RoundedHeading(GetTileX(), GetTileY(), tileX, tileY) + offset) & 0xFF;
}

// Finds how high the lifter must be for the load to touch the ground once the hook is lowered.
// With ground at 100, carry height 20, hold height -30 and a lifting point at 15 the result is 100
// + 20 + 30 + 15 = 165. DropLoad does the same sum backwards, so the two must change together.
int CLifterUnit::GetLiftHeight(int tileX, int tileY, int layer, CGameObject* object)
{
    if (object == nullptr)
        return GetGroundHeightAt(tileX, tileY, layer);
    auto* unit = AsUnit(object);
    int height = unit != nullptr ? unit->GetGroundHeightAt(tileX, tileY, layer) : GetGroundHeightAt(tileX, tileY, layer);
    if (m_holder != nullptr)
        height += m_holder->GetCarryHeight() - m_holder->GetHoldHeight();
    height += LiftingPointZ(object);
    return int(uint16_t(height));
}

// --- script operations -------------------------------------------------------------------------------------

void CLifterUnit::SetFirstMark(int tileX, int tileY, int layer)
{
    // A place outside the world is ignored and the former mark stays.
    if (IsInsideWorld(tileX, tileY, layer))
        m_firstMark = {uint16_t(tileX), uint16_t(tileY), uint16_t(layer)};
}

void CLifterUnit::SetSecondMark(int tileX, int tileY, int layer)
{
    if (IsInsideWorld(tileX, tileY, layer))
        m_secondMark = {uint16_t(tileX), uint16_t(tileY), uint16_t(layer)};
}

// Mode and state must both match, as the three lift actions share most of their states. State 50
// counts here but not for a put-down, and state 49 the other way round.
int CLifterUnit::IsDropping() const
{
    const int32_t s = GetState();
    return m_mode == LifterMode::Drop && (s == 43 || s == 44 || s == 47 || s == 50 || s == 51) ? 1 : 0;
}

int CLifterUnit::IsPuttingDown() const
{
    const int32_t s = GetState();
    return m_mode == LifterMode::PutDown && (s == 43 || s == 44 || s == 47 || s == 49 || s == 51) ? 1 : 0;
}

// Besides the states it shares with the other two actions, a pick-up also counts in 46 and 48.
int CLifterUnit::IsPickingUp() const
{
    const int32_t s = GetState();
    return m_mode == LifterMode::PickUp && (s == 43 || s == 44 || (s >= 46 && s <= 48) || s == 51) ? 1 : 0;
}

void CLifterUnit::OrderLift(uint16_t order, int tileX, int tileY, int layer)
{
    if (!IsInsideWorld(tileX, tileY, layer))
        return;
    // An idle lifter takes the order at once; one at work takes it now as well: a lift order
    // starts its action over.
    SetOrderArgs(order, int16_t(tileX), int16_t(tileY), int16_t(layer));
    // The order is applied only if it is really the stored one after SetOrderArgs.
    if (GetOrder().command == order)
        ApplyOrder();
}

// The lookup returns the unit with a reference, so it is released once the test is done, whatever
// the answer.
int CLifterUnit::CanPickUpAt(int tileX, int tileY, int layer)
{
    CGameObject* found = FindLiftableAt(tileX, tileY, layer);
    const int answer = IsLiftableUnit(found) ? 1 : 0;
    if (found != nullptr)
        found->Release();
    return answer;
}

// Tests whether the carried unit could stand on the tile, so without a load, or with one that is
// not of the unit kind, the answer is 0 for every tile.
int CLifterUnit::CanPutDownAt(int tileX, int tileY, int layer)
{
    CGameObject* load = GetCarriedObject();
    if (load == nullptr || !IsKind(load->GetClassId(), ClassId::Unit))
        return 0;
    if (!IsPlaneTile(tileX, tileY) || layer < 0 || layer >= kWorldLayers)
        return 0;
    const uint32_t word = TileWordAt(tileX, tileY);
    if (TileWord::Occupant(word, layer) != 0)
        return 0;
    const int32_t movement = load->GetTemplateValue(UnitValue::Movement);
    const int k = MovementWord::Class(movement);
    const bool anywhere = (movement & MovementWord::PassableEverywhere) != 0;
    if (MovementWord::IsAirClass(k) && layer == 1)
        return 0;
    const uint32_t tileClass = TileWord::Class(word, layer);
    // Movement class 1 may use both tile groups, class 0 and the air classes only classes 0 to 7,
    // and class 2 only 8 to 10. The PassableEverywhere bit opens both groups. A class 0 load is
    // thus refused on tile class 9, while a class 1 load is accepted.
    const bool land = k == 0 || k == 1 || MovementWord::IsAirClass(k) || anywhere;
    const bool water = k == 1 || k == 2 || anywhere;
    if (land && tileClass <= 7)
        return 1;
    if (water && tileClass >= 8 && tileClass <= 10)
        return 1;
    return 0;
}

int CLifterUnit::FindPutDownPlace(int tileX, int tileY, int layer, int radius)
{
    // The given tile is tried first with the full test, and the rings around it are searched only
    // when it fails. The result is stored in the shared place; on 0 that place keeps its old
    // content.
    STilePlace& found = FoundPutDownPlace();
    if (CanPutDownAt(tileX, tileY, layer) != 0) {
        found = {uint16_t(tileX), uint16_t(tileY), uint16_t(layer)};
        return 1;
    }
    // The failed test above does not tell whether the tile or the load was the reason, so the load
    // is checked again before any search.
    CGameObject* load = GetCarriedObject();
    if (load == nullptr || !IsKind(load->GetClassId(), ClassId::Unit))
        return 0;
    const int k = MovementClassOf(load);
    const int firstGroup = (k == 0 || k == 1 || MovementWord::IsAirClass(k)) ? 1 : 0;
    const int secondGroup = (k == 1 || k == 2) ? 1 : 0;
    if (MovementWord::IsAirClass(k) && layer == 1)
        return 0;
    // The searchable area: the world's rectangle less its border on every side.
    CWorld* world = nullptr;
    if (GetOwner() != nullptr)
        world = ObjectServices::World().GetPlayerWorld(GetOwner());
    // An owner without a world, or no owner at all, falls back to the current world; without that
    // one there is no area to search.
    if (world == nullptr)
        world = CurrentWorld();
    if (world == nullptr)
        return 0;
    const int left = world->rect.left + world->margin;
    const int top = world->rect.top + world->margin;
    const int right = world->rect.right - world->margin;
    const int bottom = world->rect.bottom - world->margin;
    radius = std::min(radius, 256);
    auto test = [&](int x, int y) {
        if (IsTileFreeForLoad(x, y, layer, firstGroup, secondGroup) == 0)
            return false;
        found = {uint16_t(x), uint16_t(y), uint16_t(layer)};
        return true;
    };
    // Rings are searched from the inside out, so a place in the nearest ring wins. Each ring runs
    // along its y0 side, then x1, y1 and x0, with every side skipping the corner already tested.
    // Around (10, 10) ring 1 starts at (10, 9) and ends at (9, 9), eight tiles in all. Sides
    // beyond the searchable area are pulled back to its edge.
    for (int r = 1; r <= radius; ++r) {
        const int x0 = std::max(tileX - r, left);
        const int x1 = std::min(tileX + r, right);
        const int y0 = std::max(tileY - r, top);
        const int y1 = std::min(tileY + r, bottom);
        for (int x = x0 + 1; x <= x1; ++x)
            if (test(x, y0))
                return 1;
        for (int y = y0 + 1; y <= y1; ++y)
            if (test(x1, y))
                return 1;
        for (int x = x1 - 1; x >= x0; --x)
            if (test(x, y1))
                return 1;
        for (int y = y1 - 1; y >= y0; --y)
            if (test(x0, y))
                return 1;
    }
    return 0;
}

// --- taking and putting down --------------------------------------------------------------------------------

int CLifterUnit::TakeObject(CGameObject* object)
{
    // Answers 1 when the object hangs in the hook and 0 when it could not be taken, which makes
    // the Grab state try again on the next tick.
    if (object == nullptr || m_holder == nullptr)
        return 0;
    auto* active = dynamic_cast<CActive*>(object);
    auto* commandable = dynamic_cast<CCommandable*>(object);
    const int32_t state = commandable != nullptr ? commandable->GetState() : 0;
    if (state != 0 && state != 1 && !object->HasFlags(LiftFlag::Free)) {
        // A load in state 2 or with the Busy flag is sent a command with a zero first byte, and
        // this attempt fails. The command goes out again on each attempt until the load is ready.
        if (active != nullptr && (state == 2 || object->HasFlags(LiftFlag::Busy))) {
            auto* command = new CCommand(kSiegeModeCommand);
            command->m_bytes[0] = 0;
            active->ExecuteCommand(command);
            command->Release();
        }
        return 0;
    }
    // This reference keeps the object alive between leaving the map and gaining the reference of
    // the hook's slot.
    object->AddRef();
    // Worked out while the object still has its map heading: a load at 96 under a lifter at 32,
    // with a hook heading of 0, is stored as 64. LoadWorldHeading adds the lifter's heading again,
    // so the load turns along with the lifter.
    const int relative = object->GetHeading() - (GetHeading() + m_holder->GetHookHeading());
    SetFlagBits(LiftFlag::Changed);
    // The unit leaves the map first: it gives up its tile before it hangs in the hook.
    object->OnStage(1);
    const int before = GetCarryState();
    m_holder->PutHeld(object);
    ChangeLevelSpan(before, GetCarryState());
    // Off the map the position only follows the lifter (no cell is entered).
    object->SetPosition(GetPosition(), SDirection{uint8_t(relative), 0, 0}, 0);
    object->SetFlagBits(LiftFlag::Carried);
    object->Release();
    return 1;
}

// The sum is cut to an eighth of a turn, which also wraps it into a byte: 70 + 32 = 102 becomes
// 96.
int CLifterUnit::LoadWorldHeading(CGameObject* load) { return (load->GetHeading() + GetHeading()) & 0xE0; }

// Hands the load over with a reference for the caller. The lifter's seen mask is copied to it, so
// the load starts out seen by the same players as the lifter.
CGameObject* CLifterUnit::TakeLoadOut()
{
    if (GetCarriedObject() == nullptr)
        return nullptr;
    CGameObject* load = UnholdObject();
    if (load == nullptr)
        return nullptr;
    load->ClearFlagBits(LiftFlag::Carried);
    if (auto* shape = dynamic_cast<CMapObject*>(load))
        shape->SetSeenMask(GetSeenMask());
    return load;
}

void CLifterUnit::PutDownCarried(int flag)
{
    CGameObject* load = GetCarriedObject();
    if (load == nullptr)
        return;
    // The heading is worked out while the load still hangs in the hook, where its own heading is
    // relative to the lifter.
    const int heading = LoadWorldHeading(load);
    load = TakeLoadOut();
    if (load == nullptr)
        return;
    if (auto* unit = AsUnit(load)) {
        // The load goes to the centre of the target tile, not below the lifter, since a ground
        // lifter stands beside that tile. The z word holds just the layer; its height bits are 0.
        SMapPosition at;
        at.x = uint16_t(TileCentre(m_target.x));
        at.y = uint16_t(TileCentre(m_target.y));
        at.z = uint16_t(m_target.layer << kLayerShift);
        unit->PlaceAt(at, heading, nullptr, flag != 0 ? 0 : 1);
    }
    load->Release();
}

void CLifterUnit::DropLoad(int lower)
{
    CGameObject* load = GetCarriedObject();
    if (load == nullptr)
        return;
    const int heading = LoadWorldHeading(load);
    // Heading and lifting point are both read before the load leaves the hook.
    const int liftZ = LiftingPointZ(load);
    load = TakeLoadOut();
    if (load == nullptr)
        return;
    SMapPosition at = GetPosition();
    const int hold = m_holder != nullptr ? m_holder->GetHoldHeight() : 0;
    // From the lifter's height down to the load's origin; a load that would come out below 0
    // starts at 0.
    const int height = std::max(0, at.Height() + hold - lower - liftZ);
    // The low 13 bits of z are the height and the bits above them are kept: a z of 0x2064 with a
    // new height of 0x32 becomes 0x2032.
    at.z = uint16_t((at.z & ~0x1FFF) | (height & 0x1FFF));
    if (auto* unit = AsUnit(load))
        unit->StartFalling(at, heading);
    load->Release();
}

void CLifterUnit::ReleaseCarried() { DropLoad(0); }

// Starts the fall lower by the carry height, to match a hook that has been let down; DropHere uses
// this form.
void CLifterUnit::ReleaseCarriedLowered() { DropLoad(m_holder != nullptr ? m_holder->GetCarryHeight() : 0); }

// --- orders and states ---------------------------------------------------------------------------------------

void CLifterUnit::CancelLiftAction(int clearMode)
{
    // An action is wound down according to how far it got. Before any movement it just ends, a
    // turn under way is finished first, and a hook on its way down or at the bottom is raised
    // again. Raise, End and AlignThenEnd already lead to EndLift and are left alone.
    switch (GetState()) {
    case LifterState::Start:
    case LifterState::WaitLoad:
        SetStateWord(LifterState::End);
        break;
    case LifterState::Align:
        // The destination is freed at once instead of staying blocked until the turn is finished.
        SetTileReservation(0, 0, 0, 0);
        SetStateWord(LifterState::AlignThenEnd);
        break;
    case LifterState::Lower:
    case LifterState::Grab:
    case LifterState::Release:
    case LifterState::DropHere:
        StartRaising();
        SetStateWord(LifterState::Raise);
        break;
    default:
        break;
    }
    // ApplyOrder passes 0 here and keeps the mode until EndLift clears it.
    if (clearMode == 1)
        m_mode = LifterMode::None;
}

int CLifterUnit::ApplyOrder()
{
    const uint16_t order = GetOrder().command;
    const int32_t state = GetState();
    if (!LifterOrder::IsLift(order)) {
        // An ordinary order during a lift starts the winding down and is not taken from the order
        // slot; 0 tells that it has not been carried out yet.
        if (LifterState::IsLift(state)) {
            CancelLiftAction(0);
            return 0;
        }
        return CUnit::ApplyOrder();
    }
    // A lift order that arrives while the unit is in some other activity is left to the unit's own
    // order handling.
    if (state != CommandableState::Idle && !LifterState::IsLift(state))
        return CUnit::ApplyOrder();
    SUnitOrder taken;
    TakeOrder(&taken);
    // OrderLift stores the tile as signed 16-bit words; going back through uint16_t restores the
    // number, so tile 40000, stored as -25536, reads as 40000 again.
    const int x = uint16_t(taken.value1);
    const int y = uint16_t(taken.value2);
    const int layer = uint16_t(taken.value3);
    // The lifter does not travel to the place by itself. An order given from anywhere else is used
    // up and refused with 0, and an action already running goes on unchanged.
    bool accepted = StandsAt(x, y, layer);
    if (accepted) {
        switch (order) {
        case LifterOrder::PickUp:
            accepted = IsCarrying() == 0 && CanPickUpAt(x, y, layer) != 0;
            break;
        case LifterOrder::PutDown:
            accepted = IsCarrying() != 0 && CanPutDownAt(x, y, layer) != 0;
            break;
        default:
            // Any other lift order is a drop, which needs a flying lifter and a load; the tile
            // below is not tested.
            accepted = IsCarrying() != 0 && IsAirUnit() != 0;
            break;
        }
    }
    if (accepted) {
        m_target = {uint16_t(x), uint16_t(y), uint16_t(layer)};
        m_mode = order == LifterOrder::PickUp ? LifterMode::PickUp
                 : order == LifterOrder::PutDown ? LifterMode::PutDown
                                                  : LifterMode::Drop;
        SetPlaceLock(0);
        // The tile is marked as taken from here until Release, so that it does not count as free
        // in the tile tests while the lifter aligns and lowers its hook.
        if (order == LifterOrder::PutDown)
            SetTileReservation(x, y, layer, 1);
        SetStateWord(LifterState::Start);
    }
    // The order taken out brings a reference to its target, which is given back whether or not the
    // order was accepted.
    if (taken.target != nullptr)
        taken.target->Release();
    return accepted ? 1 : 0;
}

// The common way out of every action. It undoes what accepting an order set up, the place lock and
// the reservation, so a new way of ending a lift should also come through here.
void CLifterUnit::EndLift()
{
    m_mode = LifterMode::None;
    SetPlaceLock(1);
    SetTileReservation(0, 0, 0, 0);
    SetMoveState(CommandableState::Idle);
}

void CLifterUnit::TellLoadToWait(CGameObject* load, int ticks)
{
    // Also filters out null and objects that are not units, so callers may pass the result of a
    // tile search unchecked.
    if (!IsLiftableUnit(load))
        return;
    if (auto* unit = dynamic_cast<CCommandable*>(load))
        unit->SendScriptEvent1(5, uint32_t(ticks));
}

// Must run after the load was taken or released, as the choice depends on what hangs in the hook
// now: a loaded hook needs the AnimateLowering bit for its steps, an empty one makes do with
// either bit.
void CLifterUnit::StartRaising()
{
    if (m_holder == nullptr)
        return;
    if (IsCarrying() != 0)
        m_holder->StartRaiseFromBottom();
    else
        m_holder->StartRaise();
}

void CLifterUnit::StartLift()
{
    CGameObject* load = nullptr;
    // Remembers that the load came from the tile search and has a reference to release at the end.
    // The load of a put-down or drop is borrowed from the hook and must not be released here.
    bool found = false;
    if (m_mode == LifterMode::PutDown || m_mode == LifterMode::Drop) {
        load = GetCarriedObject();
    } else if (m_mode == LifterMode::PickUp) {
        load = FindLiftableAt(m_target.x, m_target.y, m_target.layer);
        found = load != nullptr;
        if (load != nullptr && !IsLiftableUnit(load) && !IsBuildingObject(load)) {
            load->Release();
            load = nullptr;
            found = false;
        }
    }
    const int holderOffset = m_holder != nullptr ? m_holder->GetHeadingOffset() : 0;
    if (IsAirUnit() != 0) {
        // A drop happens where the lifter is, so it skips the alignment and lowers the hook at
        // once.
        if (m_mode == LifterMode::Drop) {
            if (m_holder != nullptr)
                m_holder->StartLower();
            SetMoveState(LifterState::Lower);
        } else if (load == nullptr) {
            EndLift();
        } else {
            int heading = 0;
            int height = 0;
            if (m_mode == LifterMode::PickUp) {
                TellLoadToWait(load, kPickUpWaitTicks);
                // Over a pick-up the lifter turns to fit the load's heading and takes its height
                // from the load's actual position, not from the ground below it.
                heading = (holderOffset + load->GetHeading()) & 0xFF;
                height = load->GetPosition().Height() + LiftingPointZ(load);
                if (m_holder != nullptr)
                    height += m_holder->GetCarryHeight() - m_holder->GetHoldHeight();
            } else {
                heading = GetLiftHeading(m_target.x, m_target.y, m_target.layer, load);
                height = GetLiftHeight(m_target.x, m_target.y, m_target.layer, load);
            }
            SetMoveTargetAndPlan(heading & 0xE0, std::max(0, height), 1);
            SetMoveState(LifterState::Align);
        }
    } else {
        if (m_mode == LifterMode::PickUp && AsUnit(load) != nullptr) {
            auto* unit = AsUnit(load);
            const int loadOffset = m_holder != nullptr ? m_holder->GetLoadHeadingOffset() : 0;
            const int facing =
                (RoundedHeading(unit->GetTileX(), unit->GetTileY(), GetTileX(), GetTileY()) + loadOffset) & 0xFF;
            // The load is told to turn toward the lifter while the lifter turns toward the load.
            // The order is applied right away only if the load is idle; WaitLoad later waits until
            // it is free.
            unit->SetOrderArg4(UnitOrder::TurnTo, int16_t(facing));
            unit->ApplyOrderIfIdle();
            const int own = (RoundedHeading(GetTileX(), GetTileY(), m_target.x, m_target.y) + holderOffset) & 0xFF;
            SetMoveTargetHere(own & 0xE0);
        } else {
            SetMoveTargetHere(GetLiftHeading(m_target.x, m_target.y, m_target.layer, nullptr) & 0xE0);
        }
        SetMoveState(LifterState::Align);
    }
    if (found && load != nullptr)
        load->Release();
}

void CLifterUnit::FollowWithLoad()
{
    CGameObject* load = GetCarriedObject();
    // The load's direction is passed back unchanged because it is relative to the lifter. Equal
    // positions are skipped, so a lifter standing still causes no position updates.
    if (load != nullptr && !(load->GetPosition() == GetPosition()))
        load->SetPosition(GetPosition(), load->GetDirection(), 0);
}

int CLifterUnit::UpdateState()
{
    // The unit's own states run first, and the load follows before the early return, so that it
    // also moves along during ordinary travel.
    const int handled = CUnit::UpdateState();
    FollowWithLoad();
    if (handled)
        return 1;
    const int32_t state = GetState();
    if (!LifterState::IsLift(state))
        return 0;
    CHoldingEquipment* holder = m_holder;
    // The three states let through here cope without a hook; the other lift states use the holder
    // pointer without testing it again.
    if (holder == nullptr && state != LifterState::Start && state != LifterState::End &&
        state != LifterState::AlignThenEnd) {
        // Without its hook the lifter cannot go on with any action.
        EndLift();
        return 1;
    }
    switch (state) {
    case LifterState::Start:
        StartLift();
        break;
    case LifterState::Align:
    case LifterState::AlignThenEnd:
        // The state lasts as long as the move does; what follows runs once, on the tick the move
        // is finished.
        if (ContinueMove())
            break;
        if (IsAirUnit() != 0)
            ClearFlagBits(UnitFlag::SettleAtTarget);
        SetPlaceLock(0);
        if (state == LifterState::AlignThenEnd) {
            EndLift();
        } else if (m_mode == LifterMode::PutDown) {
            holder->StartLower();
            SetMoveState(LifterState::Lower);
        } else if (IsAirUnit() == 0) {
            SetMoveState(LifterState::WaitLoad);
        } else {
            CGameObject* load = FindLiftableAt(m_target.x, m_target.y, m_target.layer);
            // Asks the load to wait for the whole lowering and five ticks more: a hook with 10
            // frames has 9 steps, which makes 14 ticks.
            TellLoadToWait(load, holder->GetStepCount() + 5);
            if (load != nullptr)
                load->Release();
            holder->StartLowerFromTop();
            SetMoveState(LifterState::Lower);
        }
        break;
    case LifterState::WaitLoad: {
        CGameObject* load = FindLiftableAt(m_target.x, m_target.y, m_target.layer);
        // The load is looked up again each tick, since it may have left or been replaced while the
        // lifter was turning; the action then ends.
        if (load == nullptr || (!IsBuildingObject(load) && !IsLiftableUnit(load))) {
            EndLift();
        } else if (IsBuildingObject(load)) {
            holder->StartLowerFromTop();
            SetMoveState(LifterState::Lower);
        } else {
            auto* unit = AsUnit(load);
            const bool flyingBusy = unit->IsAirUnit() != 0 &&
                                    (unit->IsInMotion() != 0 || unit->Motion().routeLevels != 0 || !IsSettled(load));
            // A load that is still busy leaves the state unchanged, so the lifter waits here with
            // its hook up and tests again on the next tick.
            if (!flyingBusy && IsFree(load)) {
                holder->StartLowerFromTop();
                SetMoveState(LifterState::Lower);
            }
        }
        if (load != nullptr)
            load->Release();
        break;
    }
    case LifterState::Lower:
        // One step per tick. When the hook has no animation steps, the first call already answers
        // false and the next state follows at once.
        if (!holder->StepForward())
            SetMoveState(m_mode == LifterMode::PutDown ? LifterState::Release
                         : m_mode == LifterMode::Drop  ? LifterState::DropHere
                                                       : LifterState::Grab);
        break;
    case LifterState::Grab:
        if (IsCarrying() == 0 && StandsAt(m_target.x, m_target.y, m_target.layer)) {
            CGameObject* load = FindLiftableAt(m_target.x, m_target.y, m_target.layer);
            const bool takeable = load != nullptr && ((IsLiftableUnit(load) && IsSettled(load) &&
                                                       AsUnit(load)->IsInMotion() == 0) ||
                                                      IsBuildingObject(load));
            // A load that is gone or no longer suitable counts as dealt with, so the empty hook
            // goes up again; just a suitable load that refused keeps the lifter in this state.
            const int taken = takeable ? TakeObject(load) : 1;
            if (load != nullptr)
                load->Release();
            if (takeable && taken == 0)
                break; // the load is busy: try again next tick
        }
        StartRaising();
        SetMoveState(LifterState::Raise);
        break;
    case LifterState::Release:
        // Must come before the load is placed: the release writes 0 as the tile's occupant and
        // would otherwise wipe out a mark made for the load itself.
        SetTileReservation(0, 0, 0, 0);
        // If the lifter is no longer beside or over the target, the load stays in the hook and is
        // raised with it.
        if (StandsAt(m_target.x, m_target.y, m_target.layer))
            PutDownCarried(0);
        StartRaising();
        SetMoveState(LifterState::Raise);
        break;
    case LifterState::DropHere:
        // The load falls only if the lifter is still exactly over the ordered tile and layer;
        // otherwise it is kept and the hook goes up.
        if (GetLayer() == m_target.layer && GetTileX() == m_target.x && GetTileY() == m_target.y)
            ReleaseCarriedLowered();
        StartRaising();
        SetMoveState(LifterState::Raise);
        break;
    case LifterState::Raise:
        // The lift is over only when the hook is back up, so the lifter stays out of the idle
        // state for the whole raising.
        if (!holder->StepBack())
            EndLift();
        break;
    case LifterState::End:
        EndLift();
        break;
    default:
        break;
    }
    return 1;
}

namespace {
TClassRegistration<CLifterUnit> s_lifterRegistration;
} // namespace
