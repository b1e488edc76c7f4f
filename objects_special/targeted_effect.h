#pragma once
// CTargetedEffect: the trail emitter. A map effect that lays short-lived puffs (trail nodes)
// behind it: the trail of a projectile, the smoke of a train, the effects that objects place at
// points of their meshes. It may follow a target object (its position, and optionally its
// heading), runs a small timed state machine that decides when puffs are laid, may drop a ground
// mark and hand over to a follow-up effect, and removes itself once it is idle and its last puff
// has faded. Projectiles move it with Advance, which lays a puff each time it has travelled the
// puff spacing.
//
// States: 0 waiting (puffs every countdown / 2 + interval ticks), 1 burst (puffs every interval),
// 2 fading, 3 idle (no timed puffs; removal once the last puff is gone), 4 held (puffs only from
// Advance).
//
// Template values (value i = the 32-bit word at byte 4i): see TrailValue.

#include "objects/map_object.h"
#include "world/tiles/heading.h"

namespace TrailValue {
// The record's own values follow the map-effect part (values 0-22) and fill its 35 values.
constexpr int FollowUp = 23;     // effect template that takes over at the end (-1 none)
constexpr int GroundMark = 24;   // ground-mark template dropped entering the burst (-1 none)
constexpr int PuffMesh = 25;     // 25, 26, 27: the three puff meshes (names)
constexpr int PuffLives = 28;    // ticks puff meshes 0 (low 16 bits) and 1 (high 16 bits) live
constexpr int PuffLifeRise = 29; // ticks puff mesh 2 lives (low 16 bits); rise per tick (high 16)
constexpr int Spacing = 30;      // distance between the puffs that Advance lays
constexpr int Interval = 31;     // ticks between puffs
constexpr int Duration = 32;     // 32, 33, 34: ticks of states 0, 1 and 2
} // namespace TrailValue

// One puff.
struct STrailNode {
    SMapPosition position;
    uint8_t heading = 0;
    uint8_t meshIndex = 0;
    IObjectMesh* mesh = nullptr; // counted
    uint16_t life = 0;
    uint16_t fullLife = 0;
    STrailNode* next = nullptr;
};

class CTargetedEffect : public CMapEffect {
public:
    static constexpr CTypeMask kClassId = ClassId::TargetedEffect;

    // Emitter flags.
    static constexpr uint8_t kRepeat = 0x01;
    static constexpr uint8_t kEmitting = 0x02;
    static constexpr uint8_t kStillPuffs = 0x04;
    static constexpr uint8_t kFollowPosition = 0x08;
    static constexpr uint8_t kFollowHeading = 0x10;
    static constexpr uint8_t kTakeVisibility = 0x20;
    static constexpr int32_t kIdleCountdown = 100000;

    CTargetedEffect() = default;
    ~CTargetedEffect() override;

    uint32_t GetClassId() const override { return kClassId; }
    int Load(CStream* stream) override;
    int Save(CStream* stream) override;
    void DropObjectLinks() override;
    int InitFromTemplate(int32_t templateRef) override;
    // Leaving the world lets go of the target.
    void ReleaseLinks(int stage) override;
    // The periodic pass: with flag 0x20 the emitter takes its target's visibility.
    void BeginSightPass(int ignored) override;
    // Following, timers, puffs; 0 once the emitter has removed itself.
    int Tick(uint32_t tickFlags) override;

    void SetTarget(CGameObject* target);
    // Moves the emitter; lays a puff once it has travelled more than the spacing. A non-zero
    // status only moves it and is returned. Without a puff the distance travelled is returned;
    // after one the new node countdown (state 0) or a non-zero value.
    int Advance(const SMapPosition& position, int status);
    void Start();
    void Stop();
    void SetIdle();
    void SetRepeat() { m_flags |= kRepeat; }
    void SetStillPuffs() { m_flags |= kStillPuffs; }
    void SetInheritVisibility() { m_flags |= kTakeVisibility; }
    void SetFollowTarget() { m_flags |= kFollowPosition | kTakeVisibility; }
    void SetFollowTargetTurning() { m_flags |= kFollowPosition | kFollowHeading | kTakeVisibility; }
    void AddTrailNode();
    void ResetNodeTimer();
    void DropGroundMark();

    int GetState() const { return m_state; }
    uint8_t GetEmitterFlags() const { return m_flags; }
    int32_t GetStateCountdown() const { return m_stateCountdown; }
    int32_t GetNodeCountdown() const { return m_nodeCountdown; }
    CGameObject* GetTarget() const { return m_target; }
    const STrailNode* GetTrailNodes() const { return m_nodes; }
    // The puffs, newest first, for the scene to draw.
    void VisitEffectNodes(IEffectNodeVisitor& visitor) override
    {
        for (const STrailNode* node = m_nodes; node != nullptr; node = node->next)
            visitor.Visit(node->position, node->heading, node->mesh);
    }
    int CountTrailNodes() const;

private:
    int32_t Value(int index) const { return GetTemplateValue(index); }
    uint16_t PuffLife(uint32_t mesh) const;
    int Rise() const { return int16_t(uint32_t(Value(TrailValue::PuffLifeRise)) >> 16); }
    void LoadPuffMeshes();
    void ReleasePuffMeshes();
    void FreeTrailNodes();
    void FollowTarget();
    void RunTimers();
    void AgePuffs();
    void StartFollowUp();

    STrailNode* m_nodes = nullptr;
    uint8_t m_flags = 0;
    int32_t m_state = 0;
    int32_t m_stateCountdown = 0;
    int32_t m_nodeCountdown = 0;
    SMapPosition m_lastNodePosition;
    CGameObject* m_target = nullptr; // counted
    uint32_t m_meshCycle = 0;
    SMapPosition m_targetLastPosition;
    uint8_t m_relativeHeading = 0;
    uint16_t m_targetDistance = 0;
    uint16_t m_heightOffset = 0;
    IObjectMesh* m_nodeMeshes[3] = {};
};

// The drift that moves the puffs of the current world (its two drift words).
void CurrentWorldDrift(int* dx, int* dy);
