#pragma once
// CFollowingEffect: an animated effect attached to another object (a burning unit, the glow
// around a building) that moves with it: either by the target's displacement, or keeping a fixed
// distance and direction relative to the target's heading while the target turns. It ends with
// its life, or as soon as its target is no longer alive.

#include "objects_special/animated_effect.h"

class CFollowingEffect : public CAnimatedEffect {
    TORVANE_POOLED_CLASS(CFollowingEffect)

public:
    static constexpr CTypeMask kClassId = ClassId::FollowingEffect;

    CFollowingEffect() = default;
    ~CFollowingEffect() override;

    uint32_t GetClassId() const override { return kClassId; }
    // After the animated-effect part: target, its last position (3 x 2 bytes), turn flag (4),
    // last heading (1), relative direction (1), distance (2), height offset (2).
    int Load(CStream* stream) override;
    int Save(CStream* stream) override;
    void DropObjectLinks() override;
    void ReleaseLinks(int stage) override;
    int Tick(uint32_t tickFlags) override;

    // Follows `target` (counted) from where it stands now; turning with it keeps the effect's
    // direction and distance from the target relative to its heading.
    void SetTarget(CGameObject* target, int turnWithTarget);
    CGameObject* GetTarget() const { return m_target; }

private:
    void DropTarget();

    CGameObject* m_target = nullptr; // counted
    uint16_t m_lastTarget[3] = {};
    int32_t m_turnWithTarget = 0;
    uint8_t m_lastHeading = 0;
    uint8_t m_relativeDirection = 0;
    uint16_t m_distance = 0;
    int16_t m_heightOffset = 0;
};
