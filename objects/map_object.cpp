#include "objects/map_object.h"

#include <algorithm>

#include "core/io/object_stream.h"
#include "core/io/stream.h"
#include "objects/system/class_registry.h"

namespace {

// Mesh points: 24 + index are the mount points, 28 + index the damage points.
constexpr int kMountMeshPoint = 24;
constexpr int kDamageMeshPoint = 28;
// Template flags (value 21) bit that marks an object that never switches lights on.
constexpr int32_t kTemplateNeverLit = 0x40;

} // namespace

CMapObject::~CMapObject() { DropCellEntries(false); }

void CMapObject::SetCellEntry(int index, CGameObject* entry)
{
    if (entry)
        entry->AddRef();
    if (m_cellEntries[index])
        m_cellEntries[index]->Release();
    m_cellEntries[index] = entry;
}

void CMapObject::DropCellEntries(bool leaveCells)
{
    for (CGameObject*& entry : m_cellEntries) {
        if (!entry)
            continue;
        CGameObject* dropped = entry;
        entry = nullptr;
        if (leaveCells) {
            dropped->SetCarrier(nullptr);
            ObjectServices::World().RemoveFromCell(dropped);
        }
        dropped->Release();
    }
}

int CMapObject::InitFromTemplate(int32_t templateRef)
{
    if (!CGameObject::InitFromTemplate(templateRef))
        return 0;
    m_hitPoints = m_maxHitPoints = uint16_t(GetTemplateValue(TemplateValue::MaxHitPoints));
    DropCellEntries(false);
    m_visibility = 0xFFFF;
    m_damageNoticeTick = 0;
    m_singleTile = 1;
    if (GetTemplateValue(TemplateValue::Flags) & kTemplateNeverLit)
        SetFlagBits(ObjectFlag::NeverLit);
    return 1;
}

void CMapObject::DropObjectLinks()
{
    DropCellEntries(false);
    CGameObject::DropObjectLinks();
}

void CMapObject::Uninitialise()
{
    DropCellEntries(true);
    CGameObject::Uninitialise();
}

int CMapObject::SetCellPosition(int tileX, int tileY, int layer, int heading, int flags)
{
    SMapPosition position;
    position.x = uint16_t(tileX * 256 + 128);
    position.y = uint16_t(tileY * 256 + 128);
    position.z = uint16_t(layer << kLayerShift);
    const int result = SetPosition(position, SDirection{uint8_t(heading), 0, 0}, flags);
    RegisterId();
    PickVariant();
    return result;
}

int CMapObject::SetPosition(const SMapPosition& position, const SDirection& direction, int flags)
{
    const bool leave = (flags & 2) && HasFlags(ObjectFlag::Placed);
    const bool enter = (flags & 1) != 0;
    CObjectWorld& world = ObjectServices::World();
    AddRef(); // a cell list may hold the last other reference
    const bool sameCell = m_singleTile && leave && enter && (position.x >> 10) == (m_position.x >> 10) &&
                          (position.y >> 10) == (m_position.y >> 10);
    if (leave && !sameCell)
        world.RemoveFromCell(this);
    CGameObject::SetPosition(position, direction, flags);
    if (enter && !sameCell)
        world.AddToCell(this);
    if (leave || enter) {
        if (enter)
            SetFlagBits(ObjectFlag::Placed);
        else
            ClearFlagBits(ObjectFlag::Placed);
    }
    Release();
    return 1;
}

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

void CMapObject::RegisterId() { ObjectServices::World().RegisterId(this); }

void CMapObject::OnStage(int stage)
{
    AddRef();
    DropCellEntries(true);
    if (stage == 0)
        ObjectServices::World().UnregisterId(this);
    if (HasFlags(ObjectFlag::Placed))
        SetPosition(m_position, m_direction, 2);
    CGameObject::OnStage(stage);
    Release();
}

void CMapObject::MarkFootprint(int value, int tileX, int tileY, int layer, int heading)
{
    ObjectServices::World().MarkFootprint(this, value, tileX, tileY, layer, heading);
}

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

int CMapObject::GetEyeHeight()
{
    const int meshHeight = GetMesh() ? GetMesh()->GetHeight() : 0;
    return m_position.z + 2 * meshHeight;
}

void CMapObject::LaunchTargetedEffect(const SMapPosition& /*impact*/, int pointIndex)
{
    ObjectServices::World().LaunchTargetedEffect(this, pointIndex);
}

int CMapObject::HitNoSource(const SMapPosition& position, int pointIndex, int damage, int /*electricDamage*/,
                            uint32_t hitFlags)
{
    if (!(hitFlags & 1)) {
        const int armour = GetTemplateValue(TemplateValue::ArmourPercent);
        damage = int((int64_t(100 - armour) * damage) / 100);
    }
    const int oldHitPoints = m_hitPoints;
    m_hitPoints = uint16_t(std::clamp(oldHitPoints - damage, 0, 0xFFFF));
    if (m_hitPoints > 0) {
        const uint32_t tick = ObjectServices::World().GetGameTick();
        if (m_hitPoints < m_maxHitPoints / 2 && GetTemplateValue(TemplateValue::DamageEffect) != -1 &&
            tick - m_damageNoticeTick > kDamageNoticeInterval) {
            m_damageNoticeTick = tick;
            LaunchTargetedEffect(position, pointIndex);
        }
        return 0;
    }
    const int overkill = std::min(damage - oldHitPoints, 0xFFFF);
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
        entry = nullptr;
        // The stream gives the entry its reference.
        entry = ReadHeldObject<CGameObject>(stream, this);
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

int CMapEffect::Tick(uint32_t /*tickFlags*/)
{
    if (m_remainingLife > 0 && --m_remainingLife == 0) {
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
