/*
 * Runs short-lived map effects from placement to removal. PlaceAnimatedEffect sets one up,
 * positions it and marks its tile; each Tick then counts the remaining life down, triggers when it
 * equals the total life, and advances the animation until End takes the effect off the map. The
 * effect mark plane is shared between effects, and PickEffectVariant reads it to refuse a second
 * marking effect on a layer. Marks are single bits rather than counts, so that check has to come
 * before placing.
 */
#include "objects_special/animated_effect.h"

#include "core/io/streams/stream.h"
#include "objects/system/class_registry.h"
#include "objects/system/random_streams.h"
#include "objects_special/ballistic_fragment.h"
#include "objects_special/targeted_effect.h"
#include "world/tiles/tile_planes.h"

TORVANE_DEFINE_POOL(CAnimatedEffect, true)

namespace {

constexpr uint8_t kValueMark = 4;

// Hands out a reference into the shared plane, so callers change the mark in place. The position
// must lie on the planes, as the index is not checked here.
uint8_t& MarkByte(const SMapPosition& position)
{
    return Planes().effectMarks[TileIndex(position.TileX(), position.TileY())];
}

uint8_t LayerBit(const SMapPosition& position) { return uint8_t(1u << position.Layer()); }

uint32_t RecordFlags(int32_t templateRef)
{
    const CTemplateRecord* record = ObjectServices::GetRecord(templateRef);
    return record ? uint32_t(record->GetValue(EffectValue::Flags)) : 0;
}

} // namespace

uint8_t EffectMarkAt(const SMapPosition& position) { return MarkByte(position); }

void MarkEffectTile(CAnimatedEffect& effect)
{
    const uint32_t flags = effect.Flags();
    uint8_t& mark = MarkByte(effect.GetPosition());
    if (flags & EffectFlag::MarksLayer)
        mark |= LayerBit(effect.GetPosition());
    if (flags & EffectFlag::MarksValue4)
        mark |= kValueMark;
}

// Finds the byte through the effect's current position, so it must run while the effect still
// stands where it was marked.
void ClearEffectTile(CAnimatedEffect& effect)
{
    const uint32_t flags = effect.Flags();
    uint8_t& mark = MarkByte(effect.GetPosition());
    if (flags & EffectFlag::MarksLayer)
        mark &= uint8_t(~LayerBit(effect.GetPosition()));
    if (flags & EffectFlag::MarksValue4)
        mark &= uint8_t(~kValueMark);
}

bool PickEffectVariant(int32_t templateRef, const SMapPosition& position, int32_t* out)
{
    *out = templateRef;
    if (RecordFlags(templateRef) & EffectFlag::MarksLayer) {
        const int32_t count = ObjectServices::GetTableRecordCount(templateRef);
        const int r = DrawFromStream(RandomStream::Effects);
        // Keeps the table in the upper half and replaces the record in the lower half. For
        // reference 0x00030001, a count of 4 and a draw of 10, the result is 0x00030002.
        if (count > 0)
            *out = int32_t(uint32_t(templateRef) & 0xFFFF0000u) | (r % count);
    }
    const bool marked = (MarkByte(position) & LayerBit(position)) != 0;
    // Tests the flags of the record chosen, not the one passed in. The out value is set even when
    // the answer is false.
    return !(marked && (RecordFlags(*out) & EffectFlag::MarksLayer));
}

bool PlaceAnimatedEffect(int32_t templateRef, const SMapPosition& position, const SDirection& direction,
                         uint16_t seenMask)
{
    auto* effect = new CAnimatedEffect;
    if (effect == nullptr)
        return false;
    const bool made = effect->InitFromTemplate(templateRef) != 0;
    if (made) {
        effect->SetSeenMask(seenMask);
        effect->SetPosition(position, direction, 1);
        // Marking reads the effect's position, so it has to follow SetPosition.
        MarkEffectTile(*effect);
    }
    effect->Release(); // the world holds it from here
    return made;
}

int CAnimatedEffect::InitFromTemplate(int32_t templateRef)
{
    // A reference past the end of its table has no record, so the set-up fails here rather than
    // quietly making the table's first effect.
    if (!CMapEffect::InitFromTemplate(templateRef))
        return 0;
    SetLife(GetTemplateValue(EffectValue::Life));
    const int frames = GetMesh() ? GetMesh()->GetAnimationLength(kOneShotAnimation) : 0;
    // A frame of -1 means there is nothing to play; a mesh with one frame or none starts that way.
    m_frame = frames <= 1 ? -1 : 0;
    return 1;
}

void CAnimatedEffect::RegisterId()
{
    EnterIdRegistry();
    MarkEffectTile(*this);
}

void CAnimatedEffect::Trigger()
{
    MarkStateFlags(1);
    const SDirection direction = GetDirection();
    const int32_t trail = GetTemplateValue(EffectValue::TrailEffect);
    if (trail != -1) {
        if (auto* effect = new CTargetedEffect) {
            if (effect->InitFromTemplate(trail)) {
                effect->SetSeenMask(GetSeenMask());
                effect->SetPosition(m_position, direction, 1);
            }
            effect->Release();
        }
    }
    const int32_t creation = GetTemplateValue(EffectValue::Creation);
    if (creation != -1) {
        if (CGameObject* object = ObjectServices::World().CreateObjectFromTemplate(creation, GetOwner(), 1)) {
            const CTypeMask classId = object->GetClassId();
            if (IsKind(classId, ClassId::MapObject))
                static_cast<CMapObject*>(object)->SetSeenMask(GetSeenMask());
            // Fragments are launched with the heading alone, passive objects are set on the tile
            // cell, and anything else takes the exact position and full direction.
            if (IsKind(classId, ClassId::BallisticFragment))
                static_cast<CBallisticFragment*>(object)->Launch(m_position, SDirection{direction.heading, 0, 0});
            else if (IsKind(classId, ClassId::Passive))
                object->SetCellPosition(m_position.TileX(), m_position.TileY(), m_position.Layer(), direction.heading,
                                        1);
            else
                object->SetPosition(m_position, direction, 1);
            object->Release();
        }
    }
    // A marking effect waits for End with its follow-up, because its own mark would make
    // PickEffectVariant refuse a marking successor on the same layer.
    if (GetTemplateValue(EffectValue::FollowUp) != -1 && !MarksTiles())
        CreateFollowUp();
}

void CAnimatedEffect::CreateFollowUp()
{
    int32_t next = -1;
    if (PickEffectVariant(GetTemplateValue(EffectValue::FollowUp), m_position, &next))
        PlaceAnimatedEffect(next, m_position, GetDirection(), GetSeenMask());
}

// Does nothing while the remaining life is still above the trigger value. With 3 frames, three
// calls show 0, 1 and 2, and the fourth sets the frame to -1.
void CAnimatedEffect::Animate()
{
    if (m_frame < 0 || GetRemainingLife() > GetTotalLife())
        return;
    const int frames = GetMesh() ? GetMesh()->GetAnimationLength(kOneShotAnimation) : 0;
    if (m_frame >= frames) {
        m_frame = -1;
        return;
    }
    SetCounterByte(kOneShotAnimation - 1, uint8_t(m_frame));
    ++m_frame;
}

int CAnimatedEffect::End()
{
    AddRef(); // leaving the world may drop every other reference
    // The mark goes first so that a marking follow-up finds the tile free, and the follow-up is
    // made before the effect leaves the stage.
    ClearEffectTile(*this);
    if (GetTemplateValue(EffectValue::FollowUp) != -1 && MarksTiles())
        CreateFollowUp();
    OnStage(0);
    Release();
    return 0;
}

int CAnimatedEffect::Tick(uint32_t /*tickFlags*/)
{
    if (GetRemainingLife() <= 0)
        return End();
    // The countdown right below moves past equality, so the trigger fires once. A creator can
    // delay it: with total life 10 and remaining life 12, the third tick triggers.
    if (GetRemainingLife() == GetTotalLife())
        Trigger();
    SetRemainingLife(GetRemainingLife() - 1);
    // An effect with a total life of 1 triggers and ends in the same tick, without showing a
    // frame.
    if (GetRemainingLife() <= 0)
        return End();
    Animate();
    return 1;
}

// When the life runs out this only returns 0: it neither clears the mark nor leaves the world,
// which remains the caller's business.
int CAnimatedEffect::AdvanceOneShotAnimation()
{
    if (GetRemainingLife() <= 0)
        return 0;
    SetRemainingLife(GetRemainingLife() - 1);
    if (GetRemainingLife() <= 0)
        return 0;
    Animate();
    return 1;
}

int CAnimatedEffect::Save(CStream* stream)
{
    if (!CMapEffect::Save(stream))
        return 0;
    stream->Write(&m_frame, 4);
    return stream->IsGood() ? 1 : 0;
}

// Reads in the order Save writes, base part first and then the four frame bytes; changing one side
// alone would misread the stream.
int CAnimatedEffect::Load(CStream* stream)
{
    if (!CMapEffect::Load(stream))
        return 0;
    stream->Read(&m_frame, 4);
    return stream->IsGood() ? 1 : 0;
}

namespace {
TClassRegistration<CAnimatedEffect> s_animatedEffectRegistration;
} // namespace
