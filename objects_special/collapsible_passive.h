#pragma once
// CCollapsiblePassive: a passive object (a tower, a chimney, a ruin) that carries up to two
// trail emitters at mesh points 36 and 37 and that, destroyed with a spawn sequence as its
// destruction effect, collapses: it stays a while, then sinks into the ground shaking, leaves its
// remains and disappears.
//
// The collapse takes the spawn sequence's values 16 (collapse on when not 0), 17 (ticks from
// the destruction to the sinking) and the low 16 bits of 18 (ticks of the sinking).

#include "objects_passive/passive.h"

class CTargetedEffect;

namespace CollapseValue {
constexpr int AttachedEffects = 28; // trail emitter template at mesh points 36 and 37, -1 none
// Of the destruction effect's spawn-sequence record.
constexpr int Enabled = 16;
constexpr int StandTime = 17;
constexpr int SinkTime = 18;
} // namespace CollapseValue

class CCollapsiblePassive : public CPassive {
public:
    static constexpr CTypeMask kClassId = 0x40201;
    static constexpr int kEffectPoint = 36;

    CCollapsiblePassive() = default;
    ~CCollapsiblePassive() override;

    uint32_t GetClassId() const override { return kClassId; }
    // After the passive part: collapsing (4 bytes), countdown, remains moment (2 each), remains
    // damage and flags (4 each), sink depth (2), the two effects.
    int Load(CStream* stream) override;
    int Save(CStream* stream) override;
    void DropObjectLinks() override;
    int InitFromTemplate(int32_t templateRef) override;
    // The passive placement, then the effects at the mesh points (not in the level editor).
    int SetCellPosition(int tileX, int tileY, int layer, int heading, int flags) override;
    void ReleaseLinks(int stage) override;
    void OnStage(int stage) override;
    void OnRemoved(int killed) override;
    // Starts the collapse when the destruction effect asks for one (once); otherwise the
    // ordinary destruction.
    void Destroyed(int overkill, uint32_t hitFlags) override;
    void MarkSeen(uint16_t mask) override;
    int Tick(uint32_t tickFlags) override;

    bool IsCollapsing() const { return m_collapsing != 0; }
    int GetCountdown() const { return m_countdown; }
    int GetRemainsMoment() const { return m_remainsMoment; }
    int GetSinkDepth() const { return m_sinkDepth; }
    CTargetedEffect* GetEffect(int index) const { return m_effects[index]; }

private:
    // Each effect goes idle and is let go.
    void IdleEffects();
    void DropEffects();
    // The highest mesh cell height under the footprint; -10 without any.
    int HighestFootprintHeight();
    void CentreOnTile();
    void RestampRemains();

    int32_t m_collapsing = 0;
    int16_t m_countdown = 0;
    int16_t m_remainsMoment = 0;
    int32_t m_remainsDamage = 0;
    uint32_t m_remainsFlags = 0;
    int16_t m_sinkDepth = 0;
    CTargetedEffect* m_effects[2] = {}; // counted
};
