/*
 * Keeps objects on the map in step with the world's cell lists and presence counts, and handles
 * their damage and saved state. Placement and removal go through SetPosition, which leaves the old
 * cell, stores the new pose and enters the new cell. An object larger than one tile also holds
 * markers in the neighbouring cells its footprint reaches, and ReconcileCellMarkers adjusts them
 * after each entry. Hits end in HitNoSource, which lowers the hit points and kills a placed object
 * at zero. Map effects add a lifetime counted down by Tick.
 */
#include "objects/map_object.h"

#include <algorithm>

#include "core/io/saved/object_stream.h"
#include "core/io/streams/stream.h"
#include "objects/active/active_services.h"
#include "objects/cell_marker.h"
#include "objects/system/class_registry.h"

namespace {

// Mesh points: 24 + index are the mount points, 28 + index the damage points.
constexpr int kMountMeshPoint = 24;
constexpr int kDamageMeshPoint = 28;
// The unit record's movement word (bits 3-5 the movement class).
constexpr int kUnitMovementWord = 43;
// Template flags (value 21) bit that marks an object that never switches lights on.
constexpr int32_t kTemplateNeverLit = 0x40;

} // namespace

CMapObject::~CMapObject() { ForgetCellMarkers(); }

// The new entry is referenced before the old one is released, so storing the same object again
// cannot destroy it. The index is not checked; the caller keeps it below kCellEntryCount.
void CMapObject::SetCellEntry(int index, CGameObject* entry)
{
    if (entry)
        entry->AddRef();
    if (m_cellEntries[index])
        m_cellEntries[index]->Release();
    m_cellEntries[index] = entry;
}

// Releases the markers without taking them out of the world's cell lists, unlike DropCellMarker,
// which does both.
void CMapObject::ForgetCellMarkers()
{
    // A marker that a cell list still holds must not answer for this object any more.
    for (CGameObject*& entry : m_cellEntries) {
        CGameObject* dropped = entry;
        entry = nullptr;
        if (!dropped)
            continue;
        // A marker that has meanwhile been given another carrier keeps it.
        if (dropped->GetCarrier() == this)
            dropped->SetCarrier(nullptr);
        dropped->Release();
    }
}

// With slot -1 the marker is looked up among the entries; with a null marker whatever stands in
// the slot is dropped. The result is 1 even when nothing matched, so it does not tell whether a
// marker was removed.
int CMapObject::DropCellMarker(CGameObject* marker, int slot)
{
    if (slot == -1) {
        for (int i = 0; i < kCellEntryCount && slot == -1; ++i)
            if (marker && m_cellEntries[i] == marker)
                slot = i;
    }
    if (slot < 0 || slot >= kCellEntryCount || m_cellEntries[slot] == nullptr ||
        (marker && m_cellEntries[slot] != marker))
        return 1;
    // The slot's reference is given up last, which keeps the marker alive while the world removes
    // it from its cell.
    CGameObject* dropped = m_cellEntries[slot];
    m_cellEntries[slot] = nullptr;
    dropped->SetCarrier(nullptr);
    ObjectServices::World().RemoveFromCell(dropped);
    dropped->Release();
    return 1;
}

int CMapObject::DropCellMarkers(int slot)
{
    if (slot != -1)
        return DropCellMarker(nullptr, slot);
    for (int i = 0; i < kCellEntryCount; ++i)
        DropCellMarker(nullptr, i);
    return 1;
}

// Takes the first free slot and fails when all are in use. The slot is filled before SetHolder
// runs and emptied again if that refuses.
bool CMapObject::AddCellMarker(int tileX, int tileY, int layer)
{
    int slot = 0;
    while (slot < kCellEntryCount && m_cellEntries[slot])
        ++slot;
    if (slot == kCellEntryCount)
        return false;
    CCellMarker* marker = new CCellMarker;
    if (marker == nullptr)
        return false;
    m_cellEntries[slot] = marker; // the creation reference
    if (!marker->SetHolder(this)) {
        m_cellEntries[slot] = nullptr;
        marker->Release();
        return false;
    }
    marker->SetCellPosition(tileX, tileY, layer, 0, 1);
    return true;
}

namespace {

// Direction bits of the eight neighbour cells, indexed by (dy + 1) * 3 + (dx + 1).
constexpr uint32_t kNeighbourBits[9] = {128, 64, 32, 16, 0, 8, 4, 2, 1};

int Sign3(int value, int high) { return value < 0 ? -1 : (value > high ? 1 : 0); }

} // namespace

// The low 16 bits of `word` are a 4 by 4 tile mask, row by row from bit 15 down; the top four bits
// give the anchor's column and row within it. Each covered tile is placed relative to the 4 by 4
// tile cell of the anchor. With tileX 7, anchor column 0 and a tile in column 1, j is 3 - 0 + 1 =
// 4, past the right edge; if its row stays inside, table index 5 adds bit 8. Tiles inside the own
// cell add 0.
uint32_t CMapObject::FootprintNeighbourCells(uint32_t word, int tileX, int tileY)
{
    const int anchorColumn = int(word >> 30) & 3;
    const int anchorRow = int(word >> 28) & 3;
    uint32_t bits = 0;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            if (!(word & (1u << (15 - 4 * r - c))))
                continue;
            const int j = (tileX & 3) - anchorColumn + c;
            const int i = (tileY & 3) - anchorRow + r;
            bits |= kNeighbourBits[(Sign3(i, 3) + 1) * 3 + Sign3(j, 3) + 1];
        }
    }
    return bits;
}

// Works from the stored position and heading, so SetPosition calls it only after the base class
// has taken the new ones.
void CMapObject::ReconcileCellMarkers()
{
    const int tileX = m_position.TileX();
    const int tileY = m_position.TileY();
    uint32_t wanted = FootprintNeighbourCells(GetTypeFootprintWord(m_direction.heading), tileX, tileY);
    // A tile is 256 units and a cell four tiles, hence the shift by 10.
    const int cellX = m_position.x >> 10;
    const int cellY = m_position.y >> 10;
    for (int slot = 0; slot < kCellEntryCount; ++slot) {
        CGameObject* marker = m_cellEntries[slot];
        if (!marker)
            continue;
        const int dx = (marker->GetPosition().x >> 10) - cellX;
        const int dy = (marker->GetPosition().y >> 10) - cellY;
        const bool neighbour = dx >= -1 && dx <= 1 && dy >= -1 && dy <= 1 && (dx || dy);
        const uint32_t bit = neighbour ? kNeighbourBits[(dy + 1) * 3 + dx + 1] : 0;
        // Clearing the bit records that this neighbour is served, so a second marker in the same
        // cell is dropped. Unneeded markers go first, which frees their slots for the loop below.
        if (bit && (wanted & bit))
            wanted &= ~bit;
        else
            DropCellMarker(marker, slot);
    }
    for (int index = 0; index < 9; ++index) {
        // The bits in the order 1, 2, 4, ... 128 are the table read backwards.
        const int k = 8 - index;
        const uint32_t bit = kNeighbourBits[k];
        if (!bit || !(wanted & bit))
            continue;
        const int dx = k % 3 - 1;
        const int dy = k / 3 - 1;
        // Rounding down to a multiple of 4 finds the own cell's first tile; for tileX 7 and dx 1
        // the marker lands on tile 8, the first of the next cell.
        AddCellMarker((tileX & ~3) + 4 * dx, (tileY & ~3) + 4 * dy, m_position.Layer());
    }
}

// Slots 0 to 15 are player numbers, and -1 means not counted. Objects without an owner share slot
// 15 if they count as neutral.
int CMapObject::GetPresenceSlot()
{
    if (CWorldPlayer* owner = GetOwner()) {
        const int player = ActiveServices::Get().GetPlayerNumber(owner);
        return player >= 0 && player < 16 ? player : -1;
    }
    return CountsAsNeutralPresence() ? 15 : -1;
}

// The slot and cell are worked out at the time of the call, so +1 and -1 balance only if the owner
// is the same at both.
void CMapObject::CountPresence(int delta)
{
    const int slot = GetPresenceSlot();
    if (slot >= 0)
        ObjectServices::World().CountPresence(PresenceCell(), slot, delta);
}

int CMapObject::CountInCoarseGrid()
{
    if (GetPresenceSlot() < 0)
        return 0;
    CountPresence(1);
    return PresenceCell();
}

int CMapObject::InitFromTemplate(int32_t templateRef)
{
    if (!CGameObject::InitFromTemplate(templateRef))
        return 0;
    // Only the low 16 bits of the template value are kept, and the object starts with full hit
    // points.
    m_hitPoints = m_maxHitPoints = uint16_t(GetTemplateValue(TemplateValue::MaxHitPoints));
    ForgetCellMarkers();
    m_visibility = 0xFFFF;
    m_damageNoticeTick = 0;
    m_singleTile = 1;
    if (GetTemplateValue(TemplateValue::Flags) & kTemplateNeverLit)
        SetFlagBits(ObjectFlag::NeverLit);
    return 1;
}

void CMapObject::DropObjectLinks()
{
    ForgetCellMarkers();
    CGameObject::DropObjectLinks();
}

void CMapObject::Uninitialise()
{
    DropCellMarkers(-1);
    CGameObject::Uninitialise();
}

// Places the object at the tile's centre: tile 5 becomes 5 * 256 + 128 = 1408. Tiles 0 to 255 fit
// the 16-bit coordinates; larger ones would wrap. The id is registered only after the position has
// been set.
int CMapObject::SetCellPosition(int tileX, int tileY, int layer, int heading, int flags)
{
    SMapPosition position;
    position.x = uint16_t(tileX * 256 + 128);
    position.y = uint16_t(tileY * 256 + 128);
    position.z = uint16_t(layer << kLayerShift);
    const int result = SetPosition(position, SDirection{uint8_t(heading), 0, 0}, flags);
    EnterIdRegistry();
    PickVariant();
    return result;
}

// Bit 1 of `flags` enters the new cell and bit 2 leaves the old one, so 3 is a move, 2 a removal,
// and 0 only stores the pose. Leaving is ignored for an object that is not placed, which keeps the
// presence count from being lowered twice.
int CMapObject::SetPosition(const SMapPosition& position, const SDirection& direction, int flags)
{
    bool leave = (flags & 2) && HasFlags(ObjectFlag::Placed);
    bool enter = (flags & 1) != 0;
    CObjectWorld& world = ObjectServices::World();
    AddRef(); // a cell list may hold the last other reference
    // A single-tile object moving from x 1408 to 1900 stays in cell 1, so lists and counts need no
    // change. Larger objects take the full path, since their footprint may reach other neighbours
    // even within the same cell.
    if (m_singleTile && leave && enter && (position.x >> 10) == (m_position.x >> 10) &&
        (position.y >> 10) == (m_position.y >> 10))
        leave = enter = false;
    if (leave) {
        // Must run before the base call below, while the object still has its old position.
        world.RemoveFromCell(this);
        CountPresence(-1);
        // On a move the markers stay for now, so that ReconcileCellMarkers can keep those still
        // needed.
        if (!m_singleTile && !enter)
            DropCellMarkers(-1);
    }
    CGameObject::SetPosition(position, direction, flags);
    if (enter) {
        world.AddToCell(this);
        CountPresence(1);
        if (!m_singleTile)
            ReconcileCellMarkers();
    }
    // When both were switched off by the same-cell shortcut, the object was already placed and
    // keeps its flag.
    if (leave || enter) {
        if (enter)
            SetFlagBits(ObjectFlag::Placed);
        else
            ClearFlagBits(ObjectFlag::Placed);
    }
    // This may be the last reference, so no member may be used after it.
    Release();
    return 1;
}

// Returns the object only the first time it is asked in a pass, so a walk that meets it several
// times handles it once. Someone else must advance the world's counter between passes, or the
// stamp still matches and null comes back.
CGameObject* CMapObject::TakePassMark(int counterIndex)
{
    if (!HasFlags(ObjectFlag::Initialised) || counterIndex < 0 || counterIndex > 1)
        return nullptr;
    const uint32_t pass = ObjectServices::World().GetPassCounter(counterIndex);
    if (m_passStamps[counterIndex] == pass)
        return nullptr;
    m_passStamps[counterIndex] = pass;
    return this;
}

void CMapObject::RegisterId() { EnterIdRegistry(); }

void CMapObject::OnStage(int stage)
{
    // Leaving the cells can drop the other references; this one keeps the object alive until the
    // base class has finished.
    AddRef();
    DropCellMarkers(-1);
    if (stage == 0)
        ObjectServices::World().UnregisterId(this);
    // Flag 2 without 1 takes the object out of its cell and clears Placed, while the position
    // stays as it was.
    if (HasFlags(ObjectFlag::Placed))
        SetPosition(m_position, m_direction, 2);
    CGameObject::OnStage(stage);
    Release();
}

void CMapObject::StampLayerField(int value, int tileX, int tileY, int layer, int heading)
{
    ObjectServices::World().StampLayerField(this, value, tileX, tileY, layer, heading);
}

void CMapObject::SettleOnGround()
{
    // The movement kind's two low bits say whether the object is ground-bound at all.
    const int32_t movementKind = GetTemplateValue(TemplateValue::MovementKind);
    if (!(movementKind & 3) || HasFlags(ObjectFlag::NoRemains))
        return;
    if (IsKind(GetClassId(), ClassId::Unit)) {
        // Bits 3-5 of the unit record's movement word: classes 3 to 5 fly.
        const int movementClass = (GetTemplateValue(kUnitMovementWord) >> 3) & 7;
        if (movementClass >= 3 && movementClass <= 5)
            return;
    }
    // The pose is written straight into the members, so this method itself updates no cell list,
    // marker or presence count.
    ComputeGroundPose(&m_position, &m_direction, 1, 0);
}

// Without a mesh, or when the mesh lacks the point, the result is the object's own position.
// Otherwise the offset for the current heading is added and cut to 16 bits.
void CMapObject::MeshPointPosition(int point, SMapPosition* out)
{
    *out = m_position;
    SMapOffset offset;
    if (GetMesh() && GetMesh()->GetSlotPositionAt(point, m_direction.heading, &offset)) {
        out->x = uint16_t(out->x + offset.x);
        out->y = uint16_t(out->y + offset.y);
        out->z = uint16_t(out->z + offset.z);
    }
}

void CMapObject::GetMountPointPosition(int index, SMapPosition* out)
{
    MeshPointPosition(kMountMeshPoint + index, out);
}

void CMapObject::GetDamagePointPosition(int index, SMapPosition* out)
{
    MeshPointPosition(kDamageMeshPoint + index, out);
}

int CMapObject::GetMountBasePosition(int /*ignored*/, SMapPosition* out)
{
    MeshPointPosition(kMountMeshPoint, out);
    return 0;
}

int CMapObject::GetDamageBasePosition(int /*ignored*/, SMapPosition* out)
{
    MeshPointPosition(kDamageMeshPoint, out);
    return 0;
}

SMapPosition* CMapObject::GetTopPosition(SMapPosition* out)
{
    *out = m_position;
    if (GetMesh())
        out->z = uint16_t(out->z + GetMesh()->GetHeight());
    return out;
}

// Adds the mesh height twice, while GetTopPosition adds it once: z 100 with height 30 gives 160
// here and 130 there, so the two are not interchangeable.
int CMapObject::GetTopHeight()
{
    const int meshHeight = GetMesh() ? GetMesh()->GetHeight() : 0;
    return m_position.z + 2 * meshHeight;
}

void CMapObject::LaunchTargetedEffect(const SMapPosition& /*impact*/, int pointIndex)
{
    ObjectServices::World().LaunchTargetedEffect(this, pointIndex);
}

// Returns 0 while the object survives and 1 once its hit points reach zero. Electric damage has no
// effect at this level.
int CMapObject::HitNoSource(const SMapPosition& position, int pointIndex, int damage, int /*electricDamage*/,
                            uint32_t hitFlags)
{
    // Hit flag 1 bypasses armour. Otherwise armour 25 turns 40 damage into 75 * 40 / 100 = 30,
    // with the product in 64 bits so that large damage does not overflow.
    if (!(hitFlags & 1)) {
        const int armour = GetTemplateValue(TemplateValue::ArmourPercent);
        damage = int((int64_t(100 - armour) * damage) / 100);
    }
    const int oldHitPoints = m_hitPoints;
    // The clamp must come before the narrowing: 10 hit points less 30 damage would otherwise wrap
    // to 65516 and leave the object alive.
    m_hitPoints = uint16_t(std::clamp(oldHitPoints - damage, 0, 0xFFFF));
    if (m_hitPoints > 0) {
        const uint32_t tick = ObjectServices::World().GetGameTick();
        // The effect needs fewer than half the hit points, an effect in the template and enough
        // ticks since the last one. The unsigned difference stays right when the tick counter
        // wraps.
        if (m_hitPoints < m_maxHitPoints / 2 && GetTemplateValue(TemplateValue::DamageEffect) != -1 &&
            tick - m_damageNoticeTick > kDamageNoticeInterval) {
            m_damageNoticeTick = tick;
            LaunchTargetedEffect(position, pointIndex);
        }
        return 0;
    }
    // The damage left over after the last hit point: 30 damage against 10 hit points leaves 20,
    // and an exact kill leaves 0.
    const int overkill = std::min(damage - oldHitPoints, 0xFFFF);
    // An object that is not on the map is not killed here, yet the caller still gets 1.
    if (HasFlags(ObjectFlag::Placed))
        Kill(overkill, hitFlags);
    return 1;
}

int CMapObject::Hit(CGameObject* /*source*/, const SMapPosition& position, int pointIndex, int damage,
                    int electricDamage, uint32_t hitFlags, int* shieldHit, int /*report*/)
{
    if (shieldHit)
        *shieldHit = 0;
    return HitNoSource(position, pointIndex, damage, electricDamage, hitFlags);
}

// Load reads the same fields with the same sizes in the same order, so a change here must be made
// there too.
int CMapObject::Save(CStream* stream)
{
    if (!CGameObject::Save(stream))
        return 0;
    stream->Write(&m_hitPoints, 2);
    stream->Write(&m_maxHitPoints, 2);
    for (CGameObject* entry : m_cellEntries)
        WriteObjectReference(stream, entry);
    stream->Write(m_passStamps, 8);
    stream->Write(&m_singleTile, 4);
    stream->Write(&m_visibility, 2);
    stream->Write(&m_damageNoticeTick, 4);
    stream->Write(&m_overlayLevel, 1);
    return 1;
}

int CMapObject::Load(CStream* stream)
{
    if (!CGameObject::Load(stream))
        return 0;
    stream->Read(&m_hitPoints, 2);
    stream->Read(&m_maxHitPoints, 2);
    for (CGameObject*& entry : m_cellEntries) {
        if (entry)
            entry->Release();
        // The slot is emptied before reading, so it does not point at the released entry while the
        // stream creates other objects.
        entry = nullptr;
        // The stream gives the entry its reference.
        entry = ReadHeldObject<CGameObject>(stream, this);
        // Checked after each entry; a failure leaves the remaining slots and the fields below as
        // they were.
        if (!stream->IsGood())
            return 0;
    }
    stream->Read(m_passStamps, 8);
    stream->Read(&m_singleTile, 4);
    stream->Read(&m_visibility, 2);
    stream->Read(&m_damageNoticeTick, 4);
    stream->Read(&m_overlayLevel, 1);
    return 1;
}

// --- map effects -------------------------------------------------------------------------------------

CMapEffect::CMapEffect() { PickVariant(); }

int CMapEffect::SetLife(int ticks)
{
    m_remainingLife = ticks;
    m_totalLife = ticks;
    return 1;
}

// A life of 3 ends on the third tick. An effect whose life is 0 or less does not expire here, and
// 0 is returned only on the tick that ends it.
int CMapEffect::Tick(uint32_t /*tickFlags*/)
{
    if (m_remainingLife > 0 && --m_remainingLife == 0) {
        // OnStage may release the last reference, so nothing but the return follows.
        OnStage(0);
        return 0;
    }
    return 1;
}

int CMapEffect::Save(CStream* stream)
{
    if (!CMapObject::Save(stream))
        return 0;
    stream->Write(&m_remainingLife, 4);
    stream->Write(&m_totalLife, 4);
    return 1;
}

// The base part has to be read first, as Save writes it first.
int CMapEffect::Load(CStream* stream)
{
    if (!CMapObject::Load(stream))
        return 0;
    stream->Read(&m_remainingLife, 4);
    stream->Read(&m_totalLife, 4);
    return 1;
}

namespace {
TClassRegistration<CMapObject> s_mapObjectRegistration;
TClassRegistration<CMapEffect> s_mapEffectRegistration;
} // namespace
