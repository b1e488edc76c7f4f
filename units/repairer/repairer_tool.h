#pragma once
// CRepairerTool: the mounted arm of a repairer. Its template's flag word says what the repairer
// can do (repair, convert, upgrade); the tool plays the arm's animation of the work (reaching
// out, a working loop, retracting) one frame per step as the repairer's states advance it, and
// turns towards the work direction. The animation frame is the tool's first counter byte (the
// mesh's second animation), which only these phases move.

#include <cstdint>

#include "objects/equipment.h"

// Values of the tool's template record (value i is the 32-bit word at byte 4 i).
namespace RepairerToolValue {
constexpr int Abilities = 22;        // the ability bits below
constexpr int RepairAmount = 23;     // hit points added per repair step
constexpr int RepairInterval = 24;   // ticks between repair steps (16 bits)
constexpr int ConvertUnitSlow = 25;  // conversion ticks of a unit: disabled target, or no bit 5/6
constexpr int ConvertBuildingSlow = 26;
constexpr int ConvertUnit = 27; // conversion ticks in the other cases
constexpr int ConvertBuilding = 28;
constexpr int UpgradeTime = 29;  // low 16 bits: upgrade ticks; the whole word: base of its hold notice
constexpr int HoverHeight = 30;  // height above the target at which flying repairers work
constexpr int DirectionOffset = 31; // low byte, added to the direction towards the target
constexpr int ReachFirst = 32;   // reach, loop and retract of repair and upgrade: first, last frame
constexpr int ReachLast = 33;
constexpr int LoopFirst = 34;
constexpr int LoopLast = 35;
constexpr int RetractFirst = 36;
constexpr int RetractLast = 37;
constexpr int ConvertReachFirst = 38; // the same three phases of conversion
constexpr int ConvertReachLast = 39;
constexpr int ConvertLoopFirst = 40;
constexpr int ConvertLoopLast = 41;
constexpr int ConvertRetractFirst = 42;
constexpr int ConvertRetractLast = 43;
} // namespace RepairerToolValue

namespace RepairerAbility {
constexpr int32_t RepairUnits = 0x1;
constexpr int32_t RepairBuildings = 0x2;
constexpr int32_t ConvertDisabledUnits = 0x4;
constexpr int32_t ConvertDisabledBuildings = 0x8;
constexpr int32_t Upgrade = 0x10;
constexpr int32_t ConvertUnits = 0x20;
constexpr int32_t ConvertBuildings = 0x40;
// The work keeps the repairer's own heading and follows a moving target.
constexpr int32_t FollowTarget = 0x100;
constexpr int32_t AnyConversion = ConvertDisabledUnits | ConvertDisabledBuildings | ConvertUnits | ConvertBuildings;
} // namespace RepairerAbility

// The state-byte flag of an object whose animation runs.
constexpr uint8_t kAnimatingStateFlag = 0x10;

class CRepairerTool : public CEquipment {
public:
    static constexpr CTypeMask kClassId = 0x202;

    CRepairerTool() = default;

    uint32_t GetClassId() const override { return kClassId; }
    // Saved after the equipment part: framesLeft (i32), step (u8), toolFlags (u8).
    int Load(CStream* stream) override;
    int Save(CStream* stream) override;
    // The equipment's tick, then one step back to rest while returning.
    int Tick(uint32_t tickFlags) override;

    // --- abilities (non-zero when the template's bit is set) ------------------------------------
    int32_t GetAbilities() const { return GetTemplateValue(RepairerToolValue::Abilities); }
    int CanRepairUnits() const { return GetAbilities() & RepairerAbility::RepairUnits; }
    int CanRepairBuildings() const { return GetAbilities() & RepairerAbility::RepairBuildings; }
    int CanConvertDisabledUnits() const { return GetAbilities() & RepairerAbility::ConvertDisabledUnits; }
    int CanConvertDisabledBuildings() const { return GetAbilities() & RepairerAbility::ConvertDisabledBuildings; }
    int CanUpgrade() const { return GetAbilities() & RepairerAbility::Upgrade; }
    int CanConvertUnits() const { return GetAbilities() & RepairerAbility::ConvertUnits; }
    int CanConvertBuildings() const { return GetAbilities() & RepairerAbility::ConvertBuildings; }
    bool FollowsTarget() const { return (GetAbilities() & RepairerAbility::FollowTarget) != 0; }

    // --- animation phases ---------------------------------------------------------------------------
    void StartReach() { StartForward(RepairerToolValue::ReachFirst); }
    void StartConvertReach() { StartForward(RepairerToolValue::ConvertReachFirst); }
    void StartWorkLoop() { StartForward(RepairerToolValue::LoopFirst); }
    void StartConvertLoop() { StartForward(RepairerToolValue::ConvertLoopFirst); }
    // Retract phases may run backwards (first frame above the last).
    void StartRetract() { StartEitherWay(RepairerToolValue::RetractFirst); }
    void StartConvertRetract() { StartEitherWay(RepairerToolValue::ConvertRetractFirst); }
    // One frame of the phase: true while frames were left; at the end the animating flag clears.
    bool AdvanceAnimation();
    // One step of turning towards the direction; true when the tool points there.
    bool TurnTo(int direction);
    // From now on every tick turns the tool back to rest until it gets there.
    void SetReturning() { m_toolFlags |= kReturning; }

    int32_t GetFramesLeft() const { return m_framesLeft; }
    int GetStep() const { return int8_t(m_step); }
    bool IsReturning() const { return (m_toolFlags & kReturning) != 0; }
    uint8_t GetFrame() const { return GetCounterByte(0); }

private:
    static constexpr uint8_t kReturning = 1;
    int FrameCount() const;
    // Sets the frame to `first` when the mesh has it.
    void SetFirstFrame(int32_t first);
    void StartForward(int firstValue);
    void StartEitherWay(int firstValue);

    int32_t m_framesLeft = 0;
    uint8_t m_step = 1; // +1, or 255 for -1
    uint8_t m_toolFlags = 0;
};
