// The train car: its saved form, its level line, its place on the track, the coupling with its
// neighbours, the marks of its tiles and reserved end tile, its smoke and its removal.
#include "objects_special/train.h"

#include <algorithm>
#include <cstdio>

#include "core/io/saved/object_stream.h"
#include "core/io/streams/stream.h"
#include "objects/system/class_registry.h"
#include "objects_passive/pieces/piece_grid.h"
#include "objects_special/targeted_effect.h"
#include "world/tiles/cell_lists.h"
#include "world/tiles/map_object_tiles.h"
#include "world/tiles/tile_queries.h"
#include "world/world_services.h"

using pieces::WorldAt;

namespace {

// A mark kind whose low byte is 255 keeps the car off the world map. MarkTile and PaintOnWorldMap
// both test for it before they draw.
constexpr uint8_t kNoMark = 255;
// A tile whose height above the ground passes this changes its packed height class.
constexpr int kHeightClassFloor = 384;

// Ground height for a tile. Layers other than 0 have one flat height, layer 0 reads the low 13
// bits of the ground plane, and a tile outside the plane counts as 0 instead of indexing past the
// arrays.
int GroundAt(int tileX, int tileY, int layer)
{
    if (layer != 0)
        return kFlatGround;
    return IsPlaneTile(tileX, tileY) ? Planes().groundHeight[TileIndex(tileX, tileY)] & 0x1FFF : 0;
}

// A passive object with the self-marking flag standing on the tile.
bool SelfMarkingPieceOn(int tileX, int tileY, int layer)
{
    // The cell walk visits the remaining entries even after a hit, so the flag doubles as the
    // guard that turns later visits into no-ops. Cells are 4 by 4 tiles, hence the shift by 2.
    bool found = false;
    ForEachLiveInCell(tileX >> 2, tileY >> 2, [&](CGameObject& entry) {
        // Objects standing in a neighbouring cell are listed here through their cell markers.
        CMapObject* object = HostMapObject(entry);
        if (found || object == nullptr || !IsKind(object->GetClassId(), ClassId::Passive))
            return;
        auto& piece = static_cast<CPassive&>(*object);
        if (!(piece.PassiveFlags() & PassiveFlag::SelfMarkingTrack) || !piece.HasFlags(ObjectFlag::Placed))
            return;
        const SMapPosition& at = piece.GetPosition();
        found = piece.GetSingleTile() ? (at.TileX() == tileX && at.TileY() == tileY && at.Layer() == layer)
                                      : piece.CoversTile(tileX, tileY, layer) != 0;
    });
    return found;
}

} // namespace

CTrain::CTrain() = default;

// Coupled neighbours hold counted references to this car, so the count reaches zero only after
// they have let go. DropLinks then gives up whatever this car itself still holds.
CTrain::~CTrain() { DropLinks(); }

void CTrain::Link(CTrain*& slot, CTrain* to)
{
    if (slot == to)
        return;
    // The new car is counted before the old one is released, and the slot is rewritten in between.
    // Releasing the old car may destroy it and run further code, which then already finds the slot
    // in its final state.
    if (to != nullptr)
        to->AddRef();
    CTrain* old = slot;
    slot = to;
    if (old != nullptr)
        old->Release();
}

// Gives up only this car's side of the links. The neighbours' pointers back to it stay until
// DetachNeighbour clears them. Calling it again does nothing, because each slot is null after the
// first pass.
void CTrain::DropLinks()
{
    Link(m_low, nullptr);
    Link(m_high, nullptr);
    if (m_smoke != nullptr) {
        CGameObject* smoke = m_smoke;
        m_smoke = nullptr;
        smoke->Release();
    }
}

void CTrain::ReleaseLinks(int stage)
{
    DropLinks();
    CPassive::ReleaseLinks(stage);
}

void CTrain::DropObjectLinks()
{
    DropLinks();
    CPassive::DropObjectLinks();
}

int CTrain::InitFromTemplate(int32_t templateRef) { return CPassive::InitFromTemplate(templateRef); }

int CTrain::Save(CStream* stream)
{
    if (!CPassive::Save(stream))
        return 0;
    WriteObjectReference(stream, m_low);
    WriteObjectReference(stream, m_high);
    // The order of this list is the saved form. Load reads the same fourteen values in the same
    // order, so a change to one list needs the same change in the other.
    const int32_t values[] = {m_frontExtent, m_mode,      m_parameter, m_targetX,    m_targetY,
                              m_returnX,     m_returnY,   m_state,     m_speed,      m_travelQuarter,
                              m_counter,     m_reservedX, m_reservedY, m_underground};
    for (int32_t v : values)
        stream->Write(&v, 4);
    WriteObjectReference(stream, m_smoke);
    stream->Write(&m_lastSignalTick, 4);
    return stream->IsGood() ? 1 : 0;
}

int CTrain::Load(CStream* stream)
{
    if (!CPassive::Load(stream))
        return 0;
    // The reads below overwrite the pointers directly, so references the car already holds must be
    // released first or their counts would never come down.
    DropLinks();
    m_low = ReadHeldObject<CTrain>(stream, this);
    m_high = ReadHeldObject<CTrain>(stream, this);
    int32_t* values[] = {&m_frontExtent, &m_mode,      &m_parameter, &m_targetX,    &m_targetY,
                         &m_returnX,     &m_returnY,   &m_state,     &m_speed,      &m_travelQuarter,
                         &m_counter,     &m_reservedX, &m_reservedY, &m_underground};
    for (int32_t* v : values)
        stream->Read(v, 4);
    m_smoke = ReadHeldObject<CTargetedEffect>(stream, this);
    stream->Read(&m_lastSignalTick, 4);
    if (!stream->IsGood())
        return 0;
    // Values that index tables or steer the tick must be in their ranges.
    if (m_travelQuarter < 0 || m_travelQuarter > 3 || m_state < kStopped || m_state > kDerailed || m_frontExtent < 0 ||
        m_frontExtent > 3 || m_speed < 0 || m_speed > 0xFFFF) {
        stream->SetError(kStreamRefused);
        return 0;
    }
    return 1;
}

int CTrain::SetCellPosition(int tileX, int tileY, int layer, int heading, int /*flags*/)
{
    return PlaceOnTrack(tileX, tileY, layer, heading, 1);
}

int CTrain::CarLength()
{
    const uint32_t word = PieceFootprintWordAt0();
    const STileRect r = FootprintRectAt(word, 0, 0);
    // A footprint without rows still counts as one tile long, so callers do not get a length of 0.
    return std::max(r.bottom - r.top, 1);
}

uint32_t CTrain::PieceFootprintWordAt0() { return GetSingleTile() ? 0x8000u : GetTypeFootprintWord(0); }

STileRect CTrain::TileRect(int tileX, int tileY, int heading)
{
    const uint32_t word = GetSingleTile() ? 0x8000u : GetTypeFootprintWord(heading);
    return FootprintRectAt(word, tileX, tileY);
}

int CTrain::PlaceOnTrack(int tileX, int tileY, int layer, int heading, int couple)
{
    // The base placement comes first because the lines below correct its result: they replace the
    // height and, on a track piece, the tilt, which is compared against the heading just set.
    CMapObject::SetCellPosition(tileX, tileY, layer, heading, 1);
    if (const CPassive* piece = FindTrackPiece(tileX, tileY, layer, heading)) {
        m_position.z = piece->GetPosition().z;
        // The tilt is stored as an unsigned byte but means a signed angle. A piece matches by axis
        // only, so the car may face the other way, and then uphill becomes downhill: a piece with
        // heading 0 and pitch 10 gives a car with heading 128 a tilt of -10, stored as 246.
        const int pitch = int8_t(piece->GetDirection().tilt);
        m_direction.tilt = uint8_t(piece->GetDirection().heading != m_direction.heading ? -pitch : pitch);
    } else {
        m_position.z = uint16_t((layer << kLayerShift) | (GroundAt(tileX, tileY, layer) & 0x1FFF));
    }
    StampLayerField(3, -1, -1, -1, -1);
    if (couple) {
        // Tiles from the anchor to the front row of the footprint at quarter 0.
        m_frontExtent = -FootprintRectAt(PieceFootprintWordAt0(), 0, 0).top;
        Couple();
    }
    return 1;
}

void CTrain::SetStartOrder(int mode, int parameter, int targetX, int targetY)
{
    m_mode = mode;
    m_parameter = parameter;
    m_targetX = targetX;
    m_targetY = targetY;
}

// Looks for a piece by axis and not by direction: headings 64 and 192 are quarters 1 and 3 and
// both give axis 1. The tile flag is tested first, so tiles without it are rejected before the
// cell list is walked.
CPassive* CTrain::FindTrackPiece(int tileX, int tileY, int layer, int heading)
{
    if (!IsPlaneTile(tileX, tileY) || layer < 0 || layer >= kWorldLayers ||
        !(Planes().tileFlags[TileIndex(tileX, tileY)] & TileBlockedFlag(layer)))
        return nullptr;
    const int axis = ((heading & 0xFF) >> 6) & 1;
    CPassive* found = nullptr;
    ForEachLiveInCell(tileX >> 2, tileY >> 2, [&](CGameObject& entry) {
        CMapObject* object = HostMapObject(entry);
        if (found != nullptr || object == nullptr || !IsKind(object->GetClassId(), ClassId::Passive))
            return;
        auto& piece = static_cast<CPassive&>(*object);
        if (!(piece.PassiveFlags() & PassiveFlag::TrackPiece) || !piece.HasFlags(ObjectFlag::Placed))
            return;
        const SMapPosition& at = piece.GetPosition();
        const bool onTile = piece.GetSingleTile() ? (at.TileX() == tileX && at.TileY() == tileY && at.Layer() == layer)
                                                  : piece.CoversTile(tileX, tileY, layer) != 0;
        if (onTile && ((piece.GetDirection().heading >> 6) & 1) == axis)
            found = &piece;
    });
    return found;
}

int CTrain::IsOnTrack(int tileX, int tileY, int layer, int heading, int any)
{
    const uint32_t word = GetSingleTile() ? 0x8000u : GetTypeFootprintWord(heading);
    int good = 0, bad = 0;
    pieces::ForEachFootprintCell(word, tileX, tileY, [&](int u, int v, int, int) {
        if (FindTrackPiece(u, v, layer, heading) != nullptr)
            ++good;
        else
            ++bad;
    });
    // With any at 0, one piece must have been found as well as none missing, so a footprint that
    // yields no cells does not count as being on the track.
    return any ? (good > 0 ? 1 : 0) : (bad == 0 && good > 0 ? 1 : 0);
}

// Probes one tile beyond each end of the footprint, along the track axis, and links with the car
// that covers it. Links are set on both sides, so either car can reach the other.
void CTrain::Couple()
{
    const int x = m_position.TileX(), y = m_position.TileY(), layer = m_position.Layer();
    const int axis = (m_direction.heading >> 6) & 1;
    const STileRect r = TileRect(x, y, m_direction.heading);
    // Right and bottom are exclusive, so they already name the first tile past the car while left
    // and top need one subtracted. A car on the y axis covering rows 9 to 11 has top 9 and bottom
    // 12 and probes rows 8 and 12.
    const int before[2] = {axis == 0 ? x : r.left - 1, axis == 0 ? r.top - 1 : y};
    const int after[2] = {axis == 0 ? x : r.right, axis == 0 ? r.bottom : y};
    auto carOn = [&](int u, int v) -> CTrain* {
        if (!IsPlaneTile(u, v))
            return nullptr;
        CTrain* found = nullptr;
        ForEachLiveInCell(u >> 2, v >> 2, [&](CGameObject& entry) {
            CMapObject* object = HostMapObject(entry);
            if (found != nullptr || object == nullptr || object == this || !IsKind(object->GetClassId(), kClassId))
                return;
            auto& car = static_cast<CTrain&>(*object);
            // Couplable combines the engine and wagon bits, so either one is enough. Layer and
            // axis must match too, which keeps cars on a crossing track or another layer apart.
            if (!car.HasFlags(ObjectFlag::Placed) || car.GetPosition().Layer() != layer ||
                !(car.PassiveFlags() & TrainFlag::Couplable) || ((car.GetDirection().heading >> 6) & 1) != axis)
                return;
            const SMapPosition& at = car.GetPosition();
            const STileRect cr = car.TileRect(at.TileX(), at.TileY(), car.GetDirection().heading);
            if (cr.Contains(u, v))
                found = &car;
        });
        return found;
    };
    if (CTrain* low = carOn(before[0], before[1])) {
        Link(m_low, low);
        Link(low->m_high, this);
    }
    if (CTrain* high = carOn(after[0], after[1])) {
        Link(m_high, high);
        Link(high->m_low, this);
    }
}

// The links are cleared before RefreshEndTile runs, since that method picks the end tile by which
// neighbour is absent. Only links that point at this car are touched.
void CTrain::DetachNeighbour(CTrain* neighbour, bool behind)
{
    if (neighbour == nullptr)
        return;
    if (neighbour->m_low == this)
        Link(neighbour->m_low, nullptr);
    if (neighbour->m_high == this)
        Link(neighbour->m_high, nullptr);
    // A pulled car behind this one has lost what pulled it and must brake by itself. A pulled car
    // ahead keeps its state, because its pull comes from further forward.
    if (neighbour->m_state == kPulled && behind) {
        neighbour->m_state = kBraking;
        neighbour->m_counter = 0;
    }
    if (neighbour->m_state == kPulled || neighbour->m_state == kBraking)
        neighbour->RefreshEndTile();
}

void CTrain::Uncouple()
{
    // The local references keep both neighbours alive after this car's own links are cleared, so
    // DetachNeighbour can still work on them.
    TRefPtr<CTrain> low(m_low), high(m_high);
    Link(m_low, nullptr);
    Link(m_high, nullptr);
    // The car behind this one in its travel quarter is the low neighbour for quarters 1 and 2.
    const bool lowBehind = m_travelQuarter == 1 || m_travelQuarter == 2;
    DetachNeighbour(low.Get(), lowBehind);
    DetachNeighbour(high.Get(), !lowBehind);
}

void CTrain::OnStage(int stage)
{
    TRefPtr<CTrain> low, high;
    // The neighbours are remembered now because the passive step below drops this car's links. For
    // other stages the pointers stay empty and no neighbour is touched.
    if (stage == 0) {
        low = TRefPtr<CTrain>(m_low);
        high = TRefPtr<CTrain>(m_high);
    }
    ClearReserved();
    // The smoke, the passive step and the neighbours may each give up a reference to this car.
    // This extra one keeps it alive until the last line, after which no member may be used.
    AddRef();
    SetSmoke(0);
    CPassive::OnStage(stage);
    if (stage == 0) {
        // The passive step has let go of this car's own links; the neighbours let go of theirs.
        const bool lowBehind = m_travelQuarter == 1 || m_travelQuarter == 2;
        DetachNeighbour(low.Get(), lowBehind);
        DetachNeighbour(high.Get(), !lowBehind);
    }
    m_underground = 0;
    Release();
}

int32_t CTrain::GetTemplateValueFour() { return m_underground ? 0 : CPassive::GetTemplateValueFour(); }

void CTrain::RegisterId()
{
    CPassive::RegisterId();
    if (HasFlags(ObjectFlag::Placed) && m_reservedX != -1)
        MarkReserved();
}

// Whatever smoke the car has is let go first, so turning it on twice replaces the emitter instead
// of leaving two. SetIdle stops the timed puffs, and the old effect removes itself once its last
// puff has faded.
void CTrain::SetSmoke(int on)
{
    if (m_smoke != nullptr) {
        CGameObject* smoke = m_smoke;
        m_smoke = nullptr;
        if (IsKind(smoke->GetClassId(), CTargetedEffect::kClassId))
            static_cast<CTargetedEffect*>(smoke)->SetIdle();
        smoke->Release();
    }
    if (!on || GetMesh() == nullptr)
        return;
    // A car without a smoke record, or whose mesh lacks the smoke slot, runs without smoke. The
    // slot is looked up for the current heading, so the offset can be added to the position
    // directly.
    const int32_t smokeRef = GetTemplateValue(TrainValue::SmokeRef);
    SMapOffset offset;
    if (smokeRef == -1 || !GetMesh()->GetSlotPositionAt(kSmokeSlot, m_direction.heading, &offset))
        return;
    auto* effect = new CTargetedEffect;
    if (!effect->InitFromTemplate(smokeRef)) {
        effect->Release();
        return;
    }
    effect->SetSeenMask(GetSeenMask());
    effect->SetFollowTarget();
    effect->SetRepeat();
    const SMapPosition at{uint16_t(m_position.x + offset.x), uint16_t(m_position.y + offset.y),
                          uint16_t(m_position.z + offset.z)};
    effect->SetPosition(at, m_direction, 1);
    // The effect counts its target and the car counts the effect, so the two hold each other.
    // SetSmoke and DropLinks end the car's side of that cycle.
    effect->SetTarget(this);
    effect->Start();
    m_smoke = effect; // the creation reference
}

void CTrain::StampLayerField(int value, int tileX, int tileY, int layer, int heading)
{
    // A -1 in any one of the three replaces all three with the car's own place, so a partly given
    // position is not mixed with it. The heading has its own default.
    if (tileX == -1 || tileY == -1 || layer == -1) {
        tileX = m_position.TileX();
        tileY = m_position.TileY();
        layer = m_position.Layer();
    }
    if (heading == -1)
        heading = m_direction.heading;
    const int quarter = (heading & 0xFF) >> 6;
    const uint32_t word = GetSingleTile() ? 0x8000u : GetTypeFootprintWord(heading);
    pieces::ForEachFootprintCell(word, tileX, tileY, [&](int u, int v, int r, int c) {
        // Any non-zero value means mark, so the 3 that callers pass arrives as 1. MarkTile chooses
        // the occupant value itself.
        MarkTile(value != 0 ? 1 : 0, u, v, layer, FootprintCellHeight(GetMesh(), quarter, r, c));
    });
}

// Marks or clears one tile in the planes and on the world map. Footprint tiles and the reserved
// end tile both go through here, so the exceptions for bridges, self-marking track and underground
// cars are kept in one place.
void CTrain::MarkTile(int mark, int tileX, int tileY, int layer, int height)
{
    if (!IsPlaneTile(tileX, tileY) || layer < 0 || layer >= kWorldLayers)
        return;
    CMapObject* bridge = nullptr;
    GetBridgeOnTile(tileX, tileY, layer, &bridge);
    TRefPtr<CMapObject> held = TRefPtr<CMapObject>::Adopt(bridge);
    // A self-marking piece looks after its own tile, so the car leaves it alone in both directions
    // unless a bridge is there.
    if (bridge == nullptr && SelfMarkingPieceOn(tileX, tileY, layer))
        return;
    // Only marking is refused underground. Clearing still goes through, so marks made earlier can
    // be removed.
    if (mark && m_underground)
        return;
    SWorldPlanes& planes = Planes();
    const int index = TileIndex(tileX, tileY);
    if (bridge != nullptr) {
        planes.tileWord[index] = TileWord::WithOccupant(planes.tileWord[index], layer, mark ? 3u : 0u);
        const int top = bridge->GetPosition().Height();
        // On a bridge the car's height is added to the bridge's, and clearing restores the
        // bridge's own height, not zero. With a bridge at 300 and a car height of 200, marking
        // writes 500 and clearing writes 300.
        const int value = mark ? top + height : top;
        planes.topHeight[layer][index] = uint16_t(value);
        const int ground =
            layer == 0 ? std::max(GroundAt(tileX, tileY, 0), int(planes.waterHeight[index] & 0x1FFF)) : kFlatGround;
        if (value - ground > kHeightClassFloor)
            SetTileHeightClass(mark, tileX, tileY, value - ground);
    } else {
        SetTileLayerField(mark ? 3 : 0, tileX, tileY, layer, height);
    }
    const int kind = int(GetMapMarkKind() & 0xFF);
    if (kind != kNoMark)
        MarkOnWorldMap(kind, tileX, tileY, layer, mark);
}

// Redraws the car on the world map without touching the tile planes. It skips self-marking tiles
// as MarkTile does and includes the reserved end tile, which lies outside the footprint.
void CTrain::PaintOnWorldMap(int add)
{
    const int kind = int(GetMapMarkKind() & 0xFF);
    if (kind == kNoMark || m_underground)
        return;
    const int layer = m_position.Layer();
    const uint32_t word = GetSingleTile() ? 0x8000u : GetTypeFootprintWord(m_direction.heading);
    auto paint = [&](int u, int v) {
        if (!SelfMarkingPieceOn(u, v, layer))
            MarkOnWorldMap(kind, u, v, layer, add);
    };
    pieces::ForEachFootprintCell(word, m_position.TileX(), m_position.TileY(),
                                 [&](int u, int v, int, int) { paint(u, v); });
    if (m_reservedX != -1)
        paint(m_reservedX, m_reservedY);
}

void CTrain::ClearReserved()
{
    if (m_reservedX == -1)
        return;
    // The tile is cleared on the car's current layer, so this must run before the car changes
    // layer or the mark would stay behind on the old one. The coordinates are reset afterwards
    // because the call needs them.
    MarkTile(0, m_reservedX, m_reservedY, m_position.Layer(), 0);
    m_reservedX = m_reservedY = -1;
}

void CTrain::MarkReserved()
{
    if (m_reservedX != -1)
        MarkTile(1, m_reservedX, m_reservedY, m_position.Layer(), GetMesh() ? GetMesh()->GetTileHeight(0) : 0);
}

// A car between two tile centres sticks out over one tile beyond its footprint. At an end without
// a neighbour this method reserves that tile, so the planes show it as occupied.
void CTrain::RefreshEndTile()
{
    const int x = m_position.TileX(), y = m_position.TileY();
    const STileRect r = TileRect(x, y, m_direction.heading);
    // Position within the tile along the travel axis, 0 to 255 with the centre at 128. In quarter
    // 0 the car moves towards smaller y, so 100 means it is past the centre and its front reaches
    // into row top - 1, while 200 means its rear still covers row bottom.
    const int f = (m_travelQuarter & 1) ? (m_position.x & 0xFF) : (m_position.y & 0xFF);
    const bool front = FrontNeighbour() == nullptr;
    const bool rear = RearNeighbour() == nullptr;
    int tx = -1, ty = -1;
    switch (m_travelQuarter) {
    case 0:
        if (front && f < 128)
            tx = r.left, ty = r.top - 1;
        else if (rear && f > 128)
            tx = r.left, ty = r.bottom;
        break;
    case 1:
        if (front && f > 128)
            tx = r.right, ty = r.top;
        else if (rear && f < 128)
            tx = r.left - 1, ty = r.top;
        break;
    case 2:
        if (front && f > 128)
            tx = r.left, ty = r.bottom;
        else if (rear && f < 128)
            tx = r.left, ty = r.top - 1;
        break;
    default:
        if (front && f < 128)
            tx = r.left - 1, ty = r.top;
        else if (rear && f > 128)
            tx = r.right, ty = r.top;
        break;
    }
    // At exactly 128, or when the end that sticks out has a neighbour, no tile is chosen and an
    // earlier reservation stays as it is.
    if (tx != -1) {
        ClearReserved();
        m_reservedX = tx;
        m_reservedY = ty;
        MarkReserved();
    }
    // The old reserved tile may by now be part of the footprint, and ClearReserved has just
    // cleared it. Stamping the whole footprint last puts that mark back.
    StampLayerField(3, -1, -1, -1, -1);
}

int CTrain::WriteTrainLine(int originX, int originY, std::string* out)
{
    const CTemplateRecord* record = GetTemplateRecord();
    if (record == nullptr || record->GetName() == nullptr)
        return 0;
    // A target x of -1 means no target, and then neither coordinate is shifted, so -1 is written
    // unchanged. With origin 10, 20 a target of 15, 30 is written as 5, 10.
    const int targetX = m_targetX == -1 ? -1 : m_targetX - originX;
    const int targetY = m_targetX == -1 ? m_targetY : m_targetY - originY;
    char line[200];
    std::snprintf(line, sizeof line, "train %s %d, %d, %d, %d, %d, %d, %d, %d", record->GetName(),
                  m_position.TileX() - originX, m_position.TileY() - originY, m_position.Layer(),
                  int(m_direction.heading), int(m_mode), int(m_parameter), int(targetX), int(targetY));
    *out = line;
    return 1;
}

namespace {
TClassRegistration<CTrain> s_trainRegistration;
} // namespace
