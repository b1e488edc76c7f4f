#pragma once
// CBallisticFragment: a short-lived map effect thrown on an arc: debris of a destroyed object, a
// cluster piece, a lobbed shell. Launched with a speed, range and elevation that its template
// gives and the map-effect random stream varies by a quarter either way, it climbs, falls ever
// steeper and lands when it goes below the ground (the ground of its layer while it leaves the
// launch point, then the top of its layer). Landing or running out of life, it makes its impact
// (an animated effect or a spawn sequence) and up to four child fragments that fly on from where
// it ended in their own directions; crossing the edge of its world it just disappears. A trail
// emitter may follow it.
//
// Elevation 0 throws nothing: the fragment drops straight down, 7 height units faster each tick.

#include "objects/map_object.h"
#include "objects/system/object_pool.h"

class CTargetedEffect;

namespace FragmentValue {
constexpr int Trail = TemplateValue::DamageEffect;       // trail emitter, -1 none
constexpr int Impact = TemplateValue::DestructionEffect; // impact template, -1 none
constexpr int Child = 25;                                // 25, 28, 31, 34: child fragment templates (-1 none) ...
constexpr int ChildTurn = 26;                            // ... and 26, 29, 32, 35: their heading offsets (low byte)
constexpr int ChildStride = 3;
constexpr int ChildCount = 4;
constexpr int Life = 36;
constexpr int Speed = 37;     // ticks of the flight (5 when 0 or less)
constexpr int Range = 38;     // low 24 bits x 64: the distance
constexpr int Elevation = 39; // launch pitch (62 when 63 or more)
} // namespace FragmentValue

class CBallisticFragment : public CMapEffect {
    TORVANE_POOLED_CLASS(CBallisticFragment)

public:
    static constexpr CTypeMask kClassId = ClassId::BallisticFragment;

    CBallisticFragment() = default;
    ~CBallisticFragment() override;

    uint32_t GetClassId() const override { return kClassId; }
    // After the map-effect part: x step, y step, speed, climb, climb decrement, launch countdown
    // (4 bytes each), then the trail.
    int Load(CStream* stream) override;
    int Save(CStream* stream) override;
    void DropObjectLinks() override;
    // The map-effect set-up, then the life from the template.
    int InitFromTemplate(int32_t templateRef) override;
    // Fragments are launched, never placed on a tile.
    int SetCellPosition(int, int, int, int, int) override { return 0; }
    void ReleaseLinks(int stage) override;
    // The trail goes idle and is let go, then the fragment leaves as every map effect does.
    void OnStage(int stage) override;
    // One tick of flight; 0 once the fragment has landed, expired or left its world.
    int Tick(uint32_t tickFlags) override;

    // Places the fragment and starts its flight in the direction's heading.
    void Launch(const SMapPosition& position, const SDirection& direction);
    // The impact object at the fragment's position, and the child fragments.
    void SpawnImpact();
    void SpawnChildren();

    int32_t GetStepX() const { return m_stepX; }
    int32_t GetStepY() const { return m_stepY; }
    int32_t GetSpeed() const { return m_speed; }
    int32_t GetClimb() const { return m_climb; }
    int32_t GetClimbDecrement() const { return m_climbDecrement; }
    int32_t GetLaunchCountdown() const { return m_launchCountdown; }
    CTargetedEffect* GetTrail() const { return m_trail; }

private:
    // Ends the flight: impact and children unless it left the map, then out of the world. 0.
    int Finish(bool land);
    void DropTrail();

    int32_t m_stepX = 0;
    int32_t m_stepY = 0; // in the straight drop: the fall of the next tick / 7
    int32_t m_speed = 0;
    int32_t m_climb = 0;          // 16.16: bits 16-23 the pitch
    int32_t m_climbDecrement = 0; // 0: straight drop
    int32_t m_launchCountdown = 0;
    CTargetedEffect* m_trail = nullptr; // counted
};
