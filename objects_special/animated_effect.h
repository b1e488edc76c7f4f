#pragma once
// CAnimatedEffect: explosions, flashes, smoke, fire and the other short-lived pictures on the
// map. A map effect that lives a fixed number of ticks, plays its mesh's third animation once
// from its trigger, creates a trail emitter and an object of its template at the trigger and may
// hand over to a follow-up effect. Effects can mark their tile in the effect mark plane
// (SWorldPlanes::effectMarks, shared with mines) while they live, so that a tile holds only one
// marking effect of a layer at a time.
//
// The life counts down in the map effect's first counter; the second holds the value of the
// remaining life at which the effect triggers (its creator may set both through SetLife and
// SetRemainingLife).
//
// Template values (value i = the 32-bit word at byte 4i): see EffectValue.

#include "objects/map_object.h"
#include "objects/system/object_pool.h"

namespace EffectValue {
constexpr int TrailEffect = TemplateValue::DamageEffect;   // trail emitter made at the trigger, -1 none
constexpr int FollowUp = TemplateValue::DestructionEffect; // effect that takes over, -1 none
constexpr int Creation = TemplateValue::Remains;           // object made at the trigger, -1 none
constexpr int Life = 23;
constexpr int Flags = 24;
} // namespace EffectValue

namespace EffectFlag {
constexpr uint32_t KindMask = 0xF;
// Marks its layer's bit on its tile while it lives; a record with it is also one of a set of
// variants (the records of its table), of which a random one is placed.
constexpr uint32_t MarksLayer = 0x10;
constexpr uint32_t MarksValue4 = 0x20; // marks its tile with the value 4
} // namespace EffectFlag

class CAnimatedEffect : public CMapEffect {
    TORVANE_POOLED_CLASS(CAnimatedEffect)

public:
    static constexpr CTypeMask kClassId = ClassId::AnimatedEffect;
    // The animation that plays once (the third: animation counter 2 of the object and its mesh).
    static constexpr int kOneShotAnimation = 2;

    CAnimatedEffect() = default;

    uint32_t GetClassId() const override { return kClassId; }
    // After the map-effect part: the animation frame (4 bytes).
    int Load(CStream* stream) override;
    int Save(CStream* stream) override;
    // Life and trigger from the record; 0 when the record (or its mesh) is missing, also for a
    // reference past the end of its table.
    int InitFromTemplate(int32_t templateRef) override;
    // Effects are placed with SetPosition only.
    int SetCellPosition(int, int, int, int, int) override { return 0; }
    // Counts down, triggers, animates; 0 once the effect has ended and left the world.
    int Tick(uint32_t tickFlags) override;
    // The id, then the tile mark (after a load).
    void RegisterId() override;
    int GetKind() override { return int(Flags() & EffectFlag::KindMask); }

    // The countdown and animation steps of the tick without the trigger's creations (weapons run
    // their firing animation with it); 0 when the life is over.
    int AdvanceOneShotAnimation();
    // The next frame of the one-shot animation; -1 when it is over or the mesh has none.
    int GetAnimationFrame() const { return m_frame; }
    uint32_t Flags() const { return uint32_t(GetTemplateValue(EffectValue::Flags)); }
    bool MarksTiles() const { return (Flags() & EffectFlag::MarksLayer) != 0; }

private:
    void Trigger();
    // Shows the next frame once the trigger has passed.
    void Animate();
    // Clears the mark, hands over to a marking follow-up and leaves the world: 0.
    int End();
    void CreateFollowUp();

    int32_t m_frame = 0;
};

// Whether an effect of a template may be placed at a position, and which record: *out is the
// template or, when its record is one of a set of variants, a random record of its table (the
// map-effect random stream). False when the chosen record marks tiles and the tile is already
// marked on the position's layer.
bool PickEffectVariant(int32_t templateRef, const SMapPosition& position, int32_t* out);
// The mark of a freshly placed effect on its tile, and taking it off again.
void MarkEffectTile(CAnimatedEffect& effect);
void ClearEffectTile(CAnimatedEffect& effect);
// The effect mark byte of the tile under a position.
uint8_t EffectMarkAt(const SMapPosition& position);
// An animated effect from its pool, set up from the template, seen by the mask, placed at the
// position and its tile marked; the world holds it. False when none could be made.
bool PlaceAnimatedEffect(int32_t templateRef, const SMapPosition& position, const SDirection& direction,
                         uint16_t seenMask);
