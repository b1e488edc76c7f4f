/*
 * Lets a destroyed object stand for a time, then shake and sink before it leaves the world, and
 * runs up to two effects attached to its mesh. Destroyed chooses between this and the base class's
 * plain destruction, and stores the timing, overkill and hit flags. Tick counts down from there,
 * makes the remains at the stored moment and finally removes the object and calls RestampRemains.
 * SetCellPosition creates the effects; OnStage and OnRemoved idle and release them.
 */
#include "objects_special/collapsible_passive.h"

#include <algorithm>

#include "core/io/saved/object_stream.h"
#include "core/io/streams/stream.h"
#include "objects/system/class_registry.h"
#include "objects/system/random_streams.h"
#include "objects_special/targeted_effect.h"
#include "world/tiles/cell_lists.h"
#include "world/tiles/footprint.h"
#include "world/game/game_record.h"

namespace {

constexpr int kNoFootprintHeight = -10;

// The low byte is the place within the tile. Both 0 and 128 pass, so Tick leaves an object at
// either position where it is before removing it.
bool IsTileCentre(uint16_t fine) { return (fine & 0xFF) == 0 || (fine & 0xFF) == 128; }

} // namespace

CCollapsiblePassive::~CCollapsiblePassive() { DropEffects(); }

void CCollapsiblePassive::DropEffects()
{
    // The loop takes each pointer by reference so that the array itself is cleared and a second
    // call finds nothing to release.
    for (CTargetedEffect*& effect : m_effects) {
        if (effect)
            effect->Release();
        effect = nullptr;
    }
}

// The effects must be idled while the pointers are still held. DropEffects alone releases them
// without telling them to stop.
void CCollapsiblePassive::IdleEffects()
{
    for (CTargetedEffect* effect : m_effects)
        if (effect)
            effect->SetIdle();
    DropEffects();
}

void CCollapsiblePassive::DropObjectLinks()
{
    DropEffects();
    CPassive::DropObjectLinks();
}

int CCollapsiblePassive::InitFromTemplate(int32_t templateRef)
{
    if (!CPassive::InitFromTemplate(templateRef))
        return 0;
    SetLights(0);
    return 1;
}

int CCollapsiblePassive::SetCellPosition(int tileX, int tileY, int layer, int heading, int flags)
{
    // Comes first because the effects below are placed from the object's position and heading.
    CPassive::SetCellPosition(tileX, tileY, layer, heading, flags);
    const int32_t effectRef = GetTemplateValue(CollapseValue::AttachedEffects);
    if (effectRef == -1 || GetMesh() == nullptr || GameRecord().state == eGameEditor)
        return 1;
    for (int i = 0; i < 2; ++i) {
        SMapOffset offset;
        // A filled slot is kept, so placing the object again does not double its effects. The mask
        // cuts the heading down to a quarter turn: 0x5A is looked up as 0x40.
        if (m_effects[i] || !GetMesh()->GetSlotPositionAt(kEffectPoint + i, m_direction.heading & 0xC0, &offset))
            continue;
        auto* effect = new CTargetedEffect;
        if (effect == nullptr)
            return 1;
        if (!effect->InitFromTemplate(effectRef)) {
            effect->Release();
            continue;
        }
        effect->SetSeenMask(GetSeenMask());
        effect->SetRepeat();
        effect->Start();
        const SMapPosition at{uint16_t(m_position.x + offset.x), uint16_t(m_position.y + offset.y),
                              uint16_t(m_position.z + offset.z)};
        effect->SetPosition(at, SDirection{m_direction.heading, 0, 0}, 1);
        m_effects[i] = effect; // the creation reference
    }
    return 1;
}

void CCollapsiblePassive::ReleaseLinks(int stage)
{
    CPassive::ReleaseLinks(stage);
    DropEffects();
}

void CCollapsiblePassive::OnStage(int stage)
{
    // Holds the object while the base class's stage change may drop other references.
    AddRef();
    IdleEffects();
    CPassive::OnStage(stage);
    Release();
}

void CCollapsiblePassive::OnRemoved(int killed)
{
    IdleEffects();
    CPassive::OnRemoved(killed);
}

void CCollapsiblePassive::MarkSeen(uint16_t mask)
{
    CPassive::MarkSeen(mask);
    for (CTargetedEffect* effect : m_effects)
        if (effect)
            effect->SetSeenMask(GetSeenMask());
}

// The footprint word has one bit for each cell of a 4 by 4 grid, row by row from bit 15: row 1,
// column 2 is bit 15 - 4 - 2 = 9. The first set cell replaces the starting value whatever its
// height, so -10 is returned as a default only when no cell is set.
int CCollapsiblePassive::HighestFootprintHeight()
{
    const uint32_t word = GetTypeFootprintWord(m_direction.heading);
    const int quarter = m_direction.heading >> 6;
    int highest = kNoFootprintHeight;
    bool any = false;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            if (!(word & (1u << (15 - 4 * r - c))))
                continue;
            const int height = FootprintCellHeight(GetMesh(), quarter, r, c);
            highest = any ? std::max(highest, height) : height;
            any = true;
        }
    }
    return highest;
}

void CCollapsiblePassive::Destroyed(int overkill, uint32_t hitFlags)
{
    const int32_t effect = GetTemplateValue(TemplateValue::DestructionEffect);
    const CTemplateRecord* record = effect == -1 ? nullptr : ObjectServices::GetRecord(effect);
    // A collapse needs a destruction effect that is a spawn sequence with a nonzero Enabled value;
    // anything else is destroyed at once by the base class.
    if (record == nullptr || !IsKind(CTypeMask(record->GetValue(TemplateValue::ClassId)), ClassId::SpawnSequence) ||
        record->GetValue(CollapseValue::Enabled) == 0) {
        CPassive::Destroyed(overkill, hitFlags);
        return;
    }
    // A further blow during the collapse changes nothing: the countdown, overkill and flags of the
    // first one stand.
    if (m_collapsing)
        return;
    ClearFlagBits(ObjectFlag::Alive);
    SpawnDestroyEffect();
    const int16_t sinkTime = int16_t(record->GetValue(CollapseValue::SinkTime));
    m_collapsing = 1;
    // With a stand time of 20 and a sink time of 40 the countdown starts at 60. The remains appear
    // when it reaches 40, the object sinks while it runs from 40 to 1, and the tick that finds 0
    // removes it.
    m_countdown = int16_t(record->GetValue(CollapseValue::StandTime) + sinkTime);
    m_remainsMoment = sinkTime;
    m_remainsDamage = overkill;
    m_remainsFlags = hitFlags;
    m_sinkDepth = int16_t(HighestFootprintHeight());
}

void CCollapsiblePassive::CentreOnTile()
{
    // Keeps the high byte, which is the tile, and sets the place within it to 128: 0x1234 becomes
    // 0x1280.
    m_position.x = uint16_t((m_position.x & 0xFF00) | 128);
    m_position.y = uint16_t((m_position.y & 0xFF00) | 128);
}

void CCollapsiblePassive::RestampRemains()
{
    // Leaving the world cleared the stamp of the tiles the remains share with this object.
    const int32_t remains = GetTemplateValue(TemplateValue::Remains);
    const int tileX = m_position.TileX();
    const int tileY = m_position.TileY();
    const int layer = m_position.Layer();
    CPassive* found = nullptr;
    // The cell covers more than this tile, so template, tile and layer must all match; the first
    // such object is taken.
    ForEachLiveInCell(tileX >> 2, tileY >> 2, [&](CGameObject& object) {
        if (found || &object == this || !IsKind(object.GetClassId(), ClassId::Passive))
            return;
        const SMapPosition& at = object.GetPosition();
        if (object.GetTemplateRef() == remains && at.TileX() == tileX && at.TileY() == tileY && at.Layer() == layer)
            found = static_cast<CPassive*>(&object);
    });
    if (found && !IsKind(found->GetClassId(), ClassId::PassiveTimed))
        found->StampLayerField(4, -1, -1, -1, -1);
}

int CCollapsiblePassive::Tick(uint32_t tickFlags)
{
    CGameObject::Tick(tickFlags);
    if (PassiveFlags() & PassiveFlag::NightLights)
        UpdateNightLights();
    if (!m_collapsing)
        return 1;
    if (m_countdown < 1) {
        // RestampRemains still reads this object after OnStage may have dropped the other
        // references, so one is held until it is done. It must run after OnStage, which clears the
        // shared stamp.
        AddRef();
        if (!IsTileCentre(m_position.x) || !IsTileCentre(m_position.y))
            CentreOnTile();
        OnStage(0);
        RestampRemains();
        Release();
        return 0;
    }
    // The remains are made on the tick that starts the sinking, so they are already in place while
    // the object goes down.
    if (m_countdown == m_remainsMoment)
        SpawnRemains(m_remainsDamage, m_remainsFlags);
    if (m_remainsMoment >= m_countdown && m_remainsMoment > 0) {
        // Depth 100 over a sink time of 40 lowers the object by 2 units a tick. The floor of 0
        // keeps the subtraction from reaching the layer bits, which the next line preserves.
        const int height = std::max(0, (m_position.z & 0x1FFF) - m_sinkDepth / m_remainsMoment);
        m_position.z = uint16_t((m_position.z & 0xE000) | height);
        if ((m_position.x & 0xFF) != 128 || (m_position.y & 0xFF) != 128) {
            CentreOnTile();
        } else {
            // An object at the centre is thrown off by -16 to +15 on each axis, and one off centre
            // is put back on its next tick. The low byte stays between 112 and 143, so the shaking
            // never changes the tile.
            m_position.x = uint16_t(m_position.x + (NextRandom() & 0x1F) - 16);
            m_position.y = uint16_t(m_position.y + (NextRandom() & 0x1F) - 16);
        }
    }
    --m_countdown;
    return 1;
}

// The countdown and the stored blow are saved too, so a collapse under way continues after
// loading. Load must read the same order and sizes.
int CCollapsiblePassive::Save(CStream* stream)
{
    if (!CPassive::Save(stream))
        return 0;
    stream->Write(&m_collapsing, 4);
    stream->Write(&m_countdown, 2);
    stream->Write(&m_remainsMoment, 2);
    stream->Write(&m_remainsDamage, 4);
    stream->Write(&m_remainsFlags, 4);
    stream->Write(&m_sinkDepth, 2);
    for (CTargetedEffect* effect : m_effects)
        WriteObjectReference(stream, effect);
    return stream->IsGood() ? 1 : 0;
}

int CCollapsiblePassive::Load(CStream* stream)
{
    if (!CPassive::Load(stream))
        return 0;
    stream->Read(&m_collapsing, 4);
    stream->Read(&m_countdown, 2);
    stream->Read(&m_remainsMoment, 2);
    stream->Read(&m_remainsDamage, 4);
    stream->Read(&m_remainsFlags, 4);
    stream->Read(&m_sinkDepth, 2);
    // Effects already held are released before the loaded references overwrite the array.
    DropEffects();
    for (CTargetedEffect*& effect : m_effects)
        effect = ReadHeldObject<CTargetedEffect>(stream, this);
    return stream->IsGood() ? 1 : 0;
}

namespace {
TClassRegistration<CCollapsiblePassive> s_collapsiblePassiveRegistration;
} // namespace
