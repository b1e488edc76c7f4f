/*
 * Lays, finds, reveals and sets off mines. CreateMine checks type and tile, then placement gives
 * the mine its height and sets a marker bit for its tile, which lookups test before they search a
 * cell's object list. Ticks count down to a check of the tile; a victim found there is hit, a kill
 * may be counted for the owner, and the mine leaves the map, which clears its bit. Visibility is
 * kept as a current and a previous mask, so a revealed mine stays visible for one refresh longer.
 */
#include "weapons/mine.h"

#include "core/io/saved/object_stream.h"
#include "core/io/streams/stream.h"
#include "core/io/streams/stream_values.h"
#include "objects/active/active_services.h"
#include "objects/sight/sight_table.h"
#include "objects/system/class_registry.h"
#include "world/terrain/terrain_height.h"
#include "world/tiles/cell_lists.h"
#include "world/tiles/tile_planes.h"

namespace {

// Movement kinds of a victim's record that let it pass over a mine.
constexpr int32_t kStandsStill = 0;
constexpr int32_t kHovers = 2;
// The height of the floor of every layer below the surface.
constexpr int kLowerLayerFloor = 2048;
// Statistics: units are counted 16 places after the buildings of the same player.
constexpr int kUnitKillIndex = 16;

CMapObject* HostOf(CGameObject& entry)
{
    CGameObject* host = entry.GetHostObject();
    if (host == nullptr || !IsKind(host->GetClassId(), ClassId::MapObject))
        return nullptr;
    return static_cast<CMapObject*>(host);
}

bool LiesOn(const CMapObject& object, int tileX, int tileY, int layer)
{
    const SMapPosition& p = object.GetPosition();
    return p.TileX() == tileX && p.TileY() == tileY && p.Layer() == layer;
}

// No player gives 0, which matches no mask: an ownerless object is nobody's enemy and nobody's
// friend.
uint16_t PlayerBitOf(CWorldPlayer* player)
{
    return player != nullptr ? ActiveServices::Get().GetPlayerBit(player) : 0;
}

// The players whose sight the owner's side shares: its friends and those spying on it.
uint16_t SideOf(CWorldPlayer* owner)
{
    if (owner == nullptr)
        return 0;
    CActiveWorld& players = ActiveServices::Get();
    return uint16_t(players.GetSightMask(owner, 0) | players.GetSightMask(owner, 1));
}

} // namespace

CMine::CMine() = default;

int CMine::SetOwner(CWorldPlayer* owner)
{
    m_owner = owner;
    return 1;
}

void CMine::SetMarker(bool on)
{
    // The bit is cleared at the remembered tile and layer, not at the current position, which may
    // have changed since. Clearing first also means that repeated calls leave one bit per mine.
    if (m_markedTile >= 0) {
        Planes().effectMarks[m_markedTile] &= uint8_t(~MineMarkerBit(m_markedLayer));
        m_markedTile = -1;
    }
    if (!on)
        return;
    const int x = m_position.TileX();
    const int y = m_position.TileY();
    const int layer = m_position.Layer();
    if (!IsPlaneTile(x, y) || layer >= kMarkedLayers)
        return;
    m_markedTile = TileIndex(x, y);
    m_markedLayer = layer;
    // Layer 0 uses the value 8 and layer 1 the value 16, so mines on both layers of a tile keep
    // separate marks.
    Planes().effectMarks[m_markedTile] |= MineMarkerBit(layer);
}

int CMine::SetCellPosition(int tileX, int tileY, int layer, int heading, int flags)
{
    // The base placement comes first, because the height rules below adjust the position and
    // direction it leaves.
    CMapObject::SetCellPosition(tileX, tileY, layer, heading, flags);
    if (GetTemplateValue(MineValue::MovementKind) == 1) {
        SMapPosition at = m_position;
        SDirection pose = m_direction;
        ComputeGroundPose(&at, &pose, 1, 0);
        m_position = at;
        m_direction = pose;
    } else {
        const int floor = layer == 0 ? SurfaceHeightAtTile(tileX, tileY) : kLowerLayerFloor;
        m_position.z = uint16_t((layer << kLayerShift) + floor);
    }
    // Last, since the marker takes its tile and layer from the finished position.
    SetMarker(true);
    return 1;
}

void CMine::RegisterId()
{
    CMapObject::RegisterId();
    // The marked tile is not saved, so a loaded mine sets its bit again from its position.
    SetMarker(true);
}

void CMine::OnStage(int stage)
{
    SetMarker(false);
    CMapObject::OnStage(stage);
}

int CMine::Tick(uint32_t tickFlags)
{
    if (!CMapObject::Tick(tickFlags))
        return 0;
    // A countdown below 1 (a loaded one may be any number) starts the check at once.
    if (m_countdown >= 1) {
        --m_countdown;
        return 1;
    }
    // Restarts whatever the check finds: six ticks bring 6 down to 0 and the seventh checks.
    m_countdown = kCheckCountdown;
    CMapObject* victim = FindVictim();
    if (victim == nullptr)
        return 1;
    // This may drop the last reference to the mine, so no member may be used afterwards.
    Explode(*victim);
    return 0;
}

CMapObject* CMine::FindVictim()
{
    const int x = m_position.TileX();
    const int y = m_position.TileY();
    const int layer = m_position.Layer();
    if (!IsPlaneTile(x, y) || layer >= kWorldLayers)
        return nullptr;
    // Nothing stands on a tile whose layer field is empty.
    if (TileWord::Occupant(Planes().tileWord[TileIndex(x, y)], layer) == 0)
        return nullptr;
    // A cell holds 4 by 4 tiles (tile 13 is in cell 3), so its list also names objects on
    // neighbouring tiles.
    CObjectRefArray* list = CellList(x >> 2, y >> 2);
    if (list == nullptr)
        return nullptr;
    // A mine without an owner has no enemies and so never finds a victim.
    const uint16_t enemies = m_owner != nullptr ? ActiveServices::Get().GetEnemyMask(m_owner) : 0;
    for (int32_t i = 0; CGameObject* entry = list->LiveAt(i); ++i) {
        CMapObject* object = HostOf(*entry);
        // Aircraft count just when landed; other mines drop out too, as they are no tile objects.
        if (object == nullptr || object == this || !object->IsTileObject() ||
            (object->IsAircraft() && !object->IsLanded()))
            continue;
        CWorldPlayer* owner = object->GetOwner();
        if (owner == nullptr || !(PlayerBitOf(owner) & enemies))
            continue;
        // Objects not confined to a single tile are asked whether they cover this one; for the
        // rest the position decides.
        const bool stands =
            object->GetSingleTile() == 0 ? object->CoversTile(x, y, layer) != 0 : LiesOn(*object, x, y, layer);
        if (!stands)
            continue;
        // The first enemy on the tile decides this check.
        const int32_t movement = object->GetTemplateValue(TemplateValue::MovementKind);
        // Buildings set the mine off whatever their movement kind.
        if (IsKind(object->GetClassId(), ClassId::Building) || (movement != kStandsStill && movement != kHovers))
            return object;
        // Later entries are not tried: an enemy of kind 0 or 2 listed first shields another on the
        // same tile until a later check.
        return nullptr;
    }
    return nullptr;
}

void CMine::Explode(CMapObject& victim)
{
    AddRef(); // leaving the map may drop every other reference
    // Keeps the victim readable after the hit, when its owner and class are still needed for the
    // kill count.
    victim.AddRef();
    SetSeenMask(uint16_t(victim.GetSeenMask() | GetSeenMask()));
    SMapPosition point;
    victim.GetMountPointPosition(0, &point);
    const int destroyed =
        victim.Hit(nullptr, point, -1, GetTemplateValue(MineValue::Damage), GetTemplateValue(MineValue::Electric),
                   uint32_t(GetTemplateValue(MineValue::HitFlags)), nullptr, 0);
    CWorldPlayer* victimOwner = victim.GetOwner();
    if (destroyed && m_owner != nullptr && victimOwner != nullptr) {
        // For a victim of player 3 a unit counts at index 19 and a building at index 3; extension
        // buildings are not counted.
        CActiveWorld& players = ActiveServices::Get();
        const int number = players.GetPlayerNumber(victimOwner);
        const CTypeMask id = victim.GetClassId();
        if (IsKind(id, ClassId::Unit))
            players.CountKill(m_owner, kUnitKillIndex + number);
        else if (IsKind(id, ClassId::Building) && !IsExtensionKind(victim.GetTemplateValueFour()))
            players.CountKill(m_owner, number);
    }
    victim.Release();
    // The hit may already have led to the mine's removal, so it leaves the map here just while
    // still placed.
    if (HasFlags(ObjectFlag::Placed))
        OnStage(0);
    Release();
}

void CMine::RefreshVisibility()
{
    // GetSeenMask joins both masks, so a reveal outlasts one refresh. With side 0x01 and a reveal
    // to 0x04, the first pass leaves previous 0x05 and current 0x01, still seen by 0x04; the
    // second leaves 0x01 in both.
    m_previousVisibility = GetVisibility();
    CMapObject::SetSeenMask(SideOf(m_owner));
}

void CMine::MarkSeen(uint16_t mask) { CMapObject::SetSeenMask(uint16_t(GetVisibility() | mask)); }

int CMine::Save(CStream* stream)
{
    if (!CMapObject::Save(stream))
        return 0;
    WriteObjectReference(stream, ActiveServices::Get().AsPersistent(m_owner));
    WriteValue(*stream, m_countdown);
    WriteValue(*stream, m_previousVisibility);
    return stream->IsGood() ? 1 : 0;
}

int CMine::Load(CStream* stream)
{
    if (!CMapObject::Load(stream))
        return 0;
    CRefPersistent* owner = nullptr;
    ReadObjectLink(stream, &owner);
    m_owner = ActiveServices::Get().AsWorldPlayer(owner);
    // A null reference is a valid ownerless mine; a reference to something other than a world
    // player fails the load.
    if (owner != nullptr && m_owner == nullptr) {
        stream->SetError(kStreamRefused);
        return 0;
    }
    ReadValue(*stream, m_countdown);
    ReadValue(*stream, m_previousVisibility);
    return stream->IsGood() ? 1 : 0;
}

// --- finding and laying mines ------------------------------------------------------------------------

namespace {

CMine* FindMine(int tileX, int tileY, int layer, bool anyOwner, uint16_t playerMask)
{
    // The range tests must precede the plane access, which they keep within its bounds.
    if (!IsPlaneTile(tileX, tileY) || layer < 0 || layer >= CMine::kMarkedLayers ||
        !(Planes().effectMarks[TileIndex(tileX, tileY)] & MineMarkerBit(layer)))
        return nullptr;
    CObjectRefArray* list = CellList(tileX >> 2, tileY >> 2);
    if (list == nullptr)
        return nullptr;
    for (int32_t i = 0; CGameObject* entry = list->LiveAt(i); ++i) {
        CGameObject* host = entry->GetHostObject();
        if (host == nullptr || !IsKind(host->GetClassId(), ClassId::Mine))
            continue;
        auto* mine = static_cast<CMine*>(host);
        if (!LiesOn(*mine, tileX, tileY, layer) || (!anyOwner && !(PlayerBitOf(mine->GetOwner()) & playerMask)))
            continue;
        // The caller owns this reference and must release it.
        mine->AddRef();
        return mine;
    }
    return nullptr;
}

} // namespace

CMine* FindMineOnTile(int tileX, int tileY, int layer) { return FindMine(tileX, tileY, layer, true, 0); }

CMine* FindMineOnTileOf(int tileX, int tileY, int layer, uint16_t playerMask)
{
    return FindMine(tileX, tileY, layer, false, playerMask);
}

void RevealMinesAround(const SMapPosition& centre, int radius, uint16_t friends, const STileRect& playable)
{
    const SCellRect clip{playable.left / 4, playable.top / 4, (playable.right - 1) / 4 + 1,
                         (playable.bottom - 1) / 4 + 1};
    const int layer = centre.Layer();
    const CCellCircle circle(centre.x >> 10, centre.y >> 10, radius, clip);
    for (int cy = circle.Top(); cy <= circle.Bottom(); ++cy) {
        const int right = circle.Right(cy);
        for (int cx = circle.Left(cy); cx <= right; ++cx) {
            CObjectRefArray* list = CellList(cx, cy);
            if (list == nullptr)
                continue;
            for (int32_t i = 0; CGameObject* entry = list->LiveAt(i); ++i) {
                CGameObject* host = entry->GetHostObject();
                if (host == nullptr || !IsKind(host->GetClassId(), ClassId::Mine))
                    continue;
                auto* mine = static_cast<CMine*>(host);
                // Ownerless mines have bit 0 and are therefore revealed as well.
                if (mine->GetPosition().Layer() == layer && !(PlayerBitOf(mine->GetOwner()) & friends))
                    mine->MarkSeen(friends);
            }
        }
    }
}

int CreateMine(int32_t templateRef, CWorldPlayer* owner, int tileX, int tileY, int layer)
{
    const CTemplateRecord* record = ObjectServices::GetRecord(templateRef);
    if (record == nullptr || !IsKind(uint32_t(record->GetValue(TemplateValue::ClassId)), ClassId::Mine))
        return -1;
    if (!IsPlaneTile(tileX, tileY) || layer < 0 || layer >= CMine::kMarkedLayers)
        return -1;
    // The lookup is used as a test only, so its reference is given back at once.
    if (CMine* lying = FindMineOnTile(tileX, tileY, layer)) {
        lying->Release();
        return 0;
    }
    auto* mine = new CMine;
    if (mine == nullptr)
        return -1;
    if (!mine->InitFromTemplate(templateRef)) {
        mine->Release();
        return -1;
    }
    mine->SetOwner(owner);
    mine->SetCellPosition(tileX, tileY, layer, 0, 1);
    // Read before the release, which may delete the mine.
    const bool placed = mine->HasFlags(ObjectFlag::Placed);
    mine->Release(); // the cells hold it; a mine that found no place goes
    return placed ? 1 : -1;
}

namespace {
TClassRegistration<CMine> s_mineRegistration;
} // namespace
