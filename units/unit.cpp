/*
 * Gives ground and air units their shared behaviour on the tile planes: it places them, marks what
 * they occupy, keeps references to linked objects and effects, and saves and loads their state.
 * Units on a tile are marked in a layer of its tile word, those in flight as a span of levels in
 * flightMask. PlaceOnTile sets the position, then the marks, then an idle step, and enters the
 * unit in its player's list. After a load RegisterId sets the marks again from position, flags and
 * planned route, and cuts the route down to the step under way.
 */
#include "units/unit.h"

#include <algorithm>

#include "core/io/saved/object_stream.h"
#include "core/io/streams/stream_values.h"
#include "objects/system/class_registry.h"
#include "units/movement/directions.h"
#include "players/world/world_player.h"
#include "units/unit_services.h"
#include "world/path/region_path_pool.h"
#include "world/tiles/ground_pose.h"
#include "world/tiles/map_object_tiles.h"
#include "world/tiles/tile_planes.h"

namespace {

TClassRegistration<CUnit> s_unitRegistration;

// Terrain kind -> terrain class: kinds 0 and 2 class 0; 4 and 5 class 1; 1, 3 and 7 class 2; 6
// class 3; 8 class 4; 9 and 10 class 5; 11 to 15 no unit may stand there.
constexpr uint8_t kTerrainClassOfKind[16] = {0, 2, 0, 2, 1, 1, 3, 2, 4, 5, 5, 255, 255, 255, 255, 255};
constexpr int kTerrainClasses = 6;
constexpr int kWrecked = 0x7FFF;

// The saved form, one walk for both directions: values as they lie in memory (little-endian),
// object references through the object stream.
struct SFieldWriter {
    CStream* stream;
    template <class T>
    void Value(T& value)
    {
        WriteValue(*stream, value);
    }
    void Reference(CGameObject*& object) { WriteObjectReference(stream, object); }
};

struct SFieldReader {
    CStream* stream;
    const CRefPersistent* holder;
    template <class T>
    void Value(T& value)
    {
        ReadValue(*stream, value);
    }
    void Reference(CGameObject*& object)
    {
        // The old reference goes before the new object is read, so the field must hold null or a
        // counted reference when loading begins.
        if (object != nullptr)
            object->Release();
        object = ReadHeldObject<CGameObject>(stream, holder);
    }
};

// The field is emptied before Release, so code that runs during the release no longer finds the
// object through it.
void Drop(CGameObject*& object)
{
    CGameObject* old = object;
    object = nullptr;
    if (old != nullptr)
        old->Release();
}

} // namespace

int TerrainClassOfKind(int kind) { return kTerrainClassOfKind[kind & 15]; }

int TerrainKindOfLayer(uint32_t tileWord, int layer) { return int(TileWord::Class(tileWord, layer)); }

// Sets or clears one bit per flight level on a tile, for the span between two levels given in
// either order and widened by radius. Levels 2 to 4 with radius 1 give bits 1 to 5, 0x3E. Parts
// outside the range of levels are cut off; off the plane nothing happens.
void MarkLevelSpan(bool set, int tileX, int tileY, int fromLevel, int toLevel, int radius)
{
    if (!IsPlaneTile(tileX, tileY))
        return;
    const int low = std::max(0, std::min(fromLevel, toLevel) - radius);
    const int high = std::min(kFlightLevels - 1, std::max(fromLevel, toLevel) + radius);
    if (low > high)
        return;
    const uint16_t band = uint16_t(((1u << (high + 1)) - 1) & ~((1u << low) - 1));
    uint16_t& mask = Planes().flightMask[TileIndex(tileX, tileY)];
    mask = set ? uint16_t(mask | band) : uint16_t(mask & ~band);
}

// Named with its class because virtual calls no longer reach derived classes in a destructor.
CUnit::~CUnit() { CUnit::DropObjectLinks(); }

void CUnit::DropObjectLinks()
{
    Drop(m_linkedObject);
    Drop(m_dock);
    for (CGameObject*& effect : m_motionEffects)
        Drop(effect);
    for (CGameObject*& effect : m_terrainEffects)
        Drop(effect);
    m_routeRegions.SetSize(0, -1, 1);
    CCommandable::DropObjectLinks();
}

// The base class comes first, as the template values read below depend on it; if it refuses,
// nothing of the unit is set.
int CUnit::InitFromTemplate(int32_t templateRef)
{
    if (!CCommandable::InitFromTemplate(templateRef))
        return 0;
    SetPlatoonRaw(nullptr);
    SetSingleTile(1);
    m_motion.standHeight = uint16_t(GetTemplateValue(UnitValue::StandHeight));
    return 1;
}

// --- template values -------------------------------------------------------------------------------

int32_t CUnit::GetPassability(int terrainClass) const
{
    // The values for the classes follow each other in the template. Anything outside them, 255
    // included, counts as impassable.
    if (terrainClass < 0 || terrainClass >= kTerrainClasses)
        return 0;
    return GetTemplateValue(UnitValue::Passability0 + terrainClass);
}

bool CUnit::MayStandOn(int tileX, int tileY, int layer) const
{
    if (!IsPlaneTile(tileX, tileY) || layer < 0 || layer >= kWorldLayers)
        return false;
    // Where no unit may stand, a unit that may pass everywhere still needs to be forced.
    const int terrainClass = TerrainClassOfKind(TerrainKindOfLayer(Planes().tileWord[TileIndex(tileX, tileY)], layer));
    if (terrainClass == 255)
        return false;
    return GetPassability(terrainClass) != 0 || (GetMovementWord() & MovementWord::PassableEverywhere) != 0;
}

int CUnit::GetStandHeight(const SMapPosition& point, int heading)
{
    SMapPosition at = point;
    SDirection direction{uint8_t(heading), 0, 0};
    return ::ComputeGroundPose(*this, at, direction, true, true) & 0x1FFF;
}

// --- placement -------------------------------------------------------------------------------------

int CUnit::SetCellPosition(int tileX, int tileY, int layer, int heading, int flags)
{
    return PlaceOnTile(tileX, tileY, layer, heading, flags, 0);
}

// With force the tests for a free and passable tile are skipped, but not the one for the plane's
// limits. When it returns 0, nothing has been changed.
int CUnit::PlaceOnTile(int tileX, int tileY, int layer, int heading, int flags, int force)
{
    if (!IsPlaneTile(tileX, tileY) || layer < 0 || layer >= kWorldLayers)
        return 0;
    if (!force) {
        const uint32_t word = Planes().tileWord[TileIndex(tileX, tileY)];
        if (TileWord::Occupant(word, layer) != TileMark::Free || !MayStandOn(tileX, tileY, layer))
            return 0;
    }
    m_motion.bank = 0;
    CCommandable::SetCellPosition(tileX, tileY, layer, heading, flags);
    const int height = GetStandHeight(m_position, heading);
    m_position.z = uint16_t(layer << kLayerShift | height);
    const bool air = IsAirUnit() != 0;
    // Bit 0 of flags decides whether the tile and the map are marked; without it the unit is
    // placed but both stay as they were.
    if (flags & 1) {
        SetTileLayer(RestingMark(), tileX, tileY, layer, 1);
        UpdateMapMark(1);
    }
    // Must follow the final z, since the end of the step is copied from the position.
    ResetStep(tileX, tileY, layer);
    LendRegionPathRoom(m_routeRegions);
    if (air)
        SetFlagBits(UnitFlag::StandsOnLayer);
    UnitPlayerServices::Get().AddUnit(GetOwner(), this, 1);
    SetFlagBits(UnitFlag::InUnitList);
    return 1;
}

// Makes the place where the unit stands both the end of its step and its target, with no ticks and
// no route left.
void CUnit::ResetStep(int tileX, int tileY, int layer)
{
    SUnitMotion& m = m_motion;
    const uint8_t heading = m_direction.heading;
    m.stepEndX = int16_t(m_position.x);
    m.stepEndY = int16_t(m_position.y);
    m.stepEndZ = uint16_t(m_position.z & 0x1FFF);
    m.stepEndHeading = heading;
    m.stepCurve = 255;
    m.stepTicks = m.stepTicksLeft = 0;
    m.stepCurveStart = m.stepEndPose = m.stepCurveLength = 0;
    m.stepDX = m.stepDY = m.stepDZ = 0;
    m.stepDHeading = m.stepDPose = m.stepEndPitch = m.stepDPitch = 0;
    m.targetTileX = m.routeTargetTileX = uint8_t(tileX);
    m.targetTileY = m.routeTargetTileY = uint8_t(tileY);
    // Only the upper four bits of the heading stay readable: 0x40 becomes 0xFF4F. For a ground
    // unit the lowest two bits then tell the layer, so on layer 0 the value is 0xFF4C.
    m.targetMode = uint16_t(heading | 0xFF0F);
    if (!IsAirUnit())
        m.targetMode = uint16_t((m.targetMode & ~3u) | (layer != 0 ? 3u : 0u));
    m.routeSteps = m.guideSteps = m.routeLevels = 0;
    // Emptied, not freed: the next route reuses the room.
    m_routeRegions.SetSize(0, -1, 0);
    ClearFlagBits(UnitFlag::Moving | UnitFlag::StepCommitted);
    m.makeWayPass = m.makeWayCost = 0;
    m.makeWayRequest = 0;
    m.blockWait = 0;
}

void CUnit::UpdateMapMark(int draw)
{
    MarkOnWorldMap(IsAirUnit() ? UnitMapMark::Air : UnitMapMark::Ground, m_position.TileX(), m_position.TileY(),
                   m_position.Layer(), draw);
}

// --- after a load ----------------------------------------------------------------------------------

void CUnit::MarkPlannedLevels()
{
    // The plan has one byte per tile, first the unit's own, then the next on the route. Its halves
    // are two levels, each plus 1, so 0x53 means levels 2 to 4, and 0 means no plan and ends the
    // loop.
    const uint64_t plan = m_motion.routeLevels;
    int x = m_position.TileX();
    int y = m_position.TileY();
    for (int i = 0; i < 2; ++i) {
        const int byte = int((plan >> (8 * i)) & 0xFF);
        if (byte == 0)
            break;
        if (i == 1) {
            const STileDirection& step = TileDirection(RouteSteps::Direction(m_motion.routeSteps, 0));
            x += step.dx;
            y += step.dy;
        }
        MarkLevelSpan(true, x, y, (byte & 15) - 1, (byte >> 4) - 1, GetLevelRadius());
    }
}

// Puts the unit's marks back into the planes after a load. A unit off the map or falling has none
// to restore.
void CUnit::RegisterId()
{
    CCommandable::RegisterId();
    SUnitMotion& m = m_motion;
    if (!HasFlags(UnitFlag::OnMap) || HasFlags(UnitFlag::Falling)) {
        m.makeWayPass = 0;
        return;
    }
    const int tileX = m_position.TileX();
    const int tileY = m_position.TileY();
    const int layer = m_position.Layer();
    UpdateMapMark(1);
    const auto fieldAt = [](int x, int y, int l) {
        return IsPlaneTile(x, y) ? int(TileWord::Occupant(Planes().tileWord[TileIndex(x, y)], l)) : 0;
    };
    const bool guided = HasFlags(UnitFlag::Guided);
    if (guided && fieldAt(tileX, tileY, layer) == TileMark::Guide) {
        m.makeWayPass = 0;
        return;
    }
    const bool air = IsAirUnit() != 0;
    // Such an air unit is marked in the levels, not on the tile. A value above 15 means that a
    // second level or a second tile is planned; otherwise the span runs between the height class
    // of the ground and the first level.
    if (air && !guided && !HasFlags(UnitFlag::StandsOnLayer) && !HasFlags(UnitFlag::Airborne)) {
        if (m.routeLevels > 15) {
            MarkPlannedLevels();
        } else {
            const int floor = GetHeightClass(tileX, tileY);
            MarkLevelSpan(true, tileX, tileY, floor, int(m.routeLevels & 15) - 1, GetLevelRadius());
        }
    } else {
        SetTileLayer(IsMoving() ? TileMark::Entering : RestingMark(), tileX, tileY, layer, 1);
        // With a step committed the tile ahead is claimed as well; an unguided air unit claims it
        // by levels instead.
        if (HasFlags(UnitFlag::StepCommitted)) {
            if (!air || guided) {
                const STileDirection& step = TileDirection(RouteSteps::Direction(m.routeSteps, 0));
                const int nx = tileX + step.dx;
                const int ny = tileY + step.dy;
                if (!(guided && fieldAt(nx, ny, layer) == TileMark::Guide))
                    SetTileLayer(TileMark::Entering, nx, ny, layer, 1);
            } else {
                MarkPlannedLevels();
            }
        }
    }
    m.routeLevels &= 0xFFFF;
    m.makeWayPass = 0;
    const uint64_t directions = m.routeSteps & ((uint64_t(1) << 57) - 1);
    // Each direction takes three bits. With levels planned for both tiles two directions are kept
    // and the count is 1; otherwise only the first direction stays.
    if ((m.routeLevels & 0xFF) != 0 && (m.routeLevels & 0xFF00) != 0) {
        m.routeSteps = (directions & 077) | RouteSteps::StepAside | (uint64_t(1) << RouteSteps::CountShift);
    } else {
        m.routeSteps = (directions & 07) | RouteSteps::StepAside;
        m.guideSteps = (m.guideSteps & 07) | RouteSteps::StepAside;
    }
}

// --- links -----------------------------------------------------------------------------------------

void CUnit::SetLinkedObject(CGameObject* object)
{
    // The new reference is taken first; setting the same object again could otherwise destroy it
    // in Drop.
    if (object != nullptr)
        object->AddRef();
    Drop(m_linkedObject);
    m_linkedObject = object;
}

// Ends the effects with stage 0 before releasing them, where DropObjectLinks only releases. Each
// field is emptied first, so nothing run by OnStage finds the effect still linked.
void CUnit::RemoveEffects()
{
    for (CGameObject** pair : {m_motionEffects, m_terrainEffects}) {
        for (int i = 0; i < 2; ++i) {
            CGameObject* effect = pair[i];
            pair[i] = nullptr;
            if (effect == nullptr)
                continue;
            effect->OnStage(0);
            effect->Release();
        }
    }
}

void CUnit::ReleaseLinks(int stage)
{
    RemoveEffects();
    Drop(m_linkedObject);
    Drop(m_dock);
    CCommandable::ReleaseLinks(stage);
}

void CUnit::OnWorldRemoved(CWorld* world)
{
    CCommandable::OnWorldRemoved(world);
    CWorldPlayer* owner = m_linkedObject != nullptr ? m_linkedObject->GetOwner() : nullptr;
    if (owner != nullptr && ObjectServices::World().GetPlayerWorld(owner) == world)
        Drop(m_linkedObject);
}

// An air unit that moves or has levels planned takes a hit of kWrecked instead of being disabled,
// and the base class is not asked. IsLanded tests the same two conditions the other way round.
void CUnit::Disable()
{
    if (IsAirUnit() && (IsMoving() || m_motion.routeLevels != 0)) {
        HitNoSource(m_position, -1, kWrecked, 0, 0);
        return;
    }
    CCommandable::Disable();
}

int CUnit::IsLanded()
{
    if (!IsAirUnit())
        return 0;
    return !IsMoving() && m_motion.routeLevels == 0 ? 1 : 0;
}

int CUnit::IsReadyForRecycling()
{
    if ((GetTemplateValue(UnitValue::Kind) & UnitKind::NotStorable) != 0 || GetRecyclePercent() <= 0)
        return 0;
    if (IsAirUnit() == 0 || HasFlags(UnitFlag::Airborne))
        return 0;
    return IsBusyWithCommand() == 0 && HoldsObject() == 0 ? 1 : 0;
}

// Returns 1 when the unit stays and 0 once it has been handed on or removed. The pending flag is
// cleared first, so a refused request does not stay pending.
int CUnit::HandleLeaveRequest()
{
    ClearFlagBits(UnitFlag::LeavePending);
    if (!IsAirUnit())
        return 1;
    CUnitPlayerServices& players = UnitPlayerServices::Get();
    CWorldPlayer* owner = GetOwner();
    CCommand* command = GetRunningCommand();
    if (command != nullptr && command->GetNumber() == 9) {
        const int world = command->m_bytes[0];
        if (!players.CanTransferToWorld(owner, this, world))
            return 1;
        players.TransportUnitToWorld(owner, this, world);
        return 0;
    }
    constexpr int kEventLeave = 8;
    if (SendScriptEvent(kEventLeave) == 0)
        return 1;
    // Keeps the unit alive through AddIncome and OnStage, in case the last other reference goes
    // there.
    AddRef();
    if (owner != nullptr)
        owner->AddIncome(this);
    OnStage(0);
    Release();
    return 0;
}

void CUnit::AdjustCommandStates(int32_t* states)
{
    // Entries are numbered from 1 as the interface's table numbers them.
    auto set = [states](int entry, int32_t value) { states[entry - 1] = value; };
    if (!IsMoving()) {
        const int32_t panel[4] = {
            GetTemplateValue(UnitValue::CommandPanel0), GetTemplateValue(UnitValue::CommandPanel0 + 1),
            GetTemplateValue(UnitValue::CommandPanel0 + 2), GetTemplateValue(UnitValue::CommandPanel0 + 3)};
        // The first panel value counts only while the fourth is 0; the fourth has its own set of
        // entries below. The states array must reach at least entry 55.
        if (panel[0] != 0 && panel[3] == 0) {
            for (int entry : {1, 3, 6, 55})
                set(entry, 4);
            set(54, 6);
            set(39, 7);
            set(40, 7);
            set(47, 6);
        }
        if (panel[1] != 0)
            set(4, 4);
        if (panel[2] != 0)
            set(5, 4);
        if (panel[3] != 0) {
            for (int entry : {1, 2, 3, 4, 5, 6, 55})
                set(entry, 4);
            set(39, 7);
            set(40, 7);
        }
    }
    // Applies to moving units as well, unlike the panel entries above.
    if (GetAuraFlags() & AuraFlag::BlockableEffect) {
        for (int entry : {25, 26, 27, 28, 29, 30, 37, 38, 52})
            set(entry, 12);
    }
}

// --- saved form ------------------------------------------------------------------------------------

template <class Stream>
void CUnit::TransferFields(Stream& s)
{
    // The order and width of these values are the saved format for Save and Load alike; moving,
    // adding or resizing one makes existing saves unreadable.
    SUnitMotion& m = m_motion;
    s.Value(m.targetTileX);
    s.Value(m.targetTileY);
    s.Value(m.targetMode);
    s.Value(m.targetZ);
    s.Value(m.routeSteps);
    s.Value(m.routeLevels);
    s.Value(m.guideSteps);
    s.Value(m.routeTargetTileX);
    s.Value(m.routeTargetTileY);
    s.Value(m.makeWayCost);
    s.Value(m.makeWayRequest);
    s.Value(m.blockWait);
    s.Value(m.stepTicks);
    s.Value(m.stepTicksLeft);
    s.Value(m.stepEndX);
    s.Value(m.stepEndY);
    s.Value(m.stepEndZ);
    s.Value(m.stepCurve);
    s.Value(m.stepEndHeading);
    s.Value(m.stepCurveStart);
    s.Value(m.stepEndPose);
    s.Value(m.stepDX);
    s.Value(m.stepDY);
    s.Value(m.stepDZ);
    s.Value(m.stepDHeading);
    s.Value(m.stepCurveLength);
    s.Value(m.stepDPose);
    s.Value(m.bank);
    s.Value(m.stepEndPitch);
    s.Value(m.stepDPitch);
    s.Value(m.animSpeed);
    s.Value(m.animPhase);
    s.Reference(m_motionEffects[0]);
    s.Reference(m_motionEffects[1]);
    s.Reference(m_terrainEffects[0]);
    s.Reference(m_terrainEffects[1]);
    s.Value(m.standHeight);
    s.Value(m.stateTimer);
    s.Value(m.builderValue);
    s.Reference(m_linkedObject);
    for (uint16_t& coordinate : m.markPosition)
        s.Value(coordinate);
}

int CUnit::Save(CStream* stream)
{
    if (!CCommandable::Save(stream))
        return 0;
    SFieldWriter writer{stream};
    TransferFields(writer);
    return stream->IsGood() ? 1 : 0;
}

int CUnit::Load(CStream* stream)
{
    if (!CCommandable::Load(stream))
        return 0;
    SFieldReader reader{stream, this};
    TransferFields(reader);
    // A loaded unit plans its route anew, in the room it takes now.
    LendRegionPathRoom(m_routeRegions);
    // Not among the saved fields, so it starts at 0.
    m_motion.makeWayPass = 0;
    // A bad stream is reported through its error, while the return value stays 1.
    if (!stream->IsGood())
        stream->SetError(kStreamRefused);
    return 1;
}
