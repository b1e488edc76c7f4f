#pragma once
// CHoldingEquipment: the hook with which a lifter picks up and carries one object. The carried
// object sits in the equipment's mount slot; the equipment plays its lift animation (the third
// animation of its mesh, frame 0 raised, the last frame lowered) one step at a time as the
// lifter's states ask for it. The lifter decides when to lower, raise, take and put.

#include <cstdint>

#include "objects/equipment.h"

// Values of the holding equipment's template record (value i is the 32-bit word at byte 4 i).
namespace HoldingValue {
constexpr int Flags = 22;             // the bits of HoldingFlag
constexpr int HeadingOffset = 23;     // low byte: added to the lifter's heading toward its target
constexpr int LoadHeadingOffset = 24; // low byte: added to the heading a ground load turns to
constexpr int CarryHeight = 25;       // how far below the hook the load hangs while it is lifted
} // namespace HoldingValue

namespace HoldingFlag {
constexpr int32_t AnimateLowering = 0x1; // lowering and raising are animated
constexpr int32_t AnimateAll = 0x2;      // also the start from the top and the put operation
constexpr int32_t MirrorPitch = 0x4;     // the hook keeps level against its carrier's pitch
} // namespace HoldingFlag

// The attachment point of the hook's mesh where the held object hangs.
constexpr int kHoldMeshPoint = 8;
// The mesh point of a load by which it is lifted.
constexpr int kLiftingMeshPoint = 44;

// A tile position of three 16-bit words: tile x, tile y, layer.
struct STilePlace {
    uint16_t x = 0;
    uint16_t y = 0;
    uint16_t layer = 0;
    friend bool operator==(const STilePlace&, const STilePlace&) = default;
};

class CHoldingEquipment : public CEquipment {
public:
    static constexpr CTypeMask kClassId = 0x1002;
    // The state-byte event raised when a lift starts.
    static constexpr uint8_t kLiftStartEvent = 0x1;

    CHoldingEquipment() = default;

    uint32_t GetClassId() const override { return kClassId; }
    // Saved after the equipment part: stepsLeft (i32).
    int Load(CStream* stream) override;
    int Save(CStream* stream) override;
    // The equipment's tick; then, when asked to, the hook's pitch mirrors its carrier's.
    int Tick(uint32_t tickFlags) override;
    // What its carrier answers.
    int IsAirborne() const;

    // --- the lift animation -------------------------------------------------------------------------
    void StartLowerFromTop() { StartFrom(0, HoldingFlag::AnimateLowering | HoldingFlag::AnimateAll); }
    void StartLower() { StartFrom(0, HoldingFlag::AnimateLowering); }
    void StartRaiseFromBottom() { StartFrom(FrameCount() - 1, HoldingFlag::AnimateLowering); }
    void StartRaise() { StartFrom(FrameCount() - 1, HoldingFlag::AnimateLowering | HoldingFlag::AnimateAll); }
    // One step toward the lowered (forward) or raised (back) end; false when no step was left.
    bool StepForward() { return Step(+1); }
    bool StepBack() { return Step(-1); }
    // The steps of a whole lowering or raising: the frame count less one.
    int GetStepCount() const;
    // The height below the carrier's position at which the held object hangs: the hold point of
    // the mesh plus the height the equipment is mounted at.
    int GetHoldHeight() const;

    // --- the held object ------------------------------------------------------------------------------
    // The held object, taken out of the slot with a reference for the caller; null when empty.
    CGameObject* TakeHeld();
    // Puts the object into the slot (it gains the slot's reference).
    void PutHeld(CGameObject* object);
    CGameObject* GetHeld() { return GetMountedObject(0, 0); }

    int32_t GetStepsLeft() const { return m_stepsLeft; }
    uint8_t GetFrame() const { return GetCounterByte(kLiftCounter); }
    int32_t GetFlags() const { return GetTemplateValue(HoldingValue::Flags); }
    uint8_t GetHeadingOffset() const { return uint8_t(GetTemplateValue(HoldingValue::HeadingOffset)); }
    uint8_t GetLoadHeadingOffset() const { return uint8_t(GetTemplateValue(HoldingValue::LoadHeadingOffset)); }
    int32_t GetCarryHeight() const { return GetTemplateValue(HoldingValue::CarryHeight); }
    // The turn of the hold point: a held object's heading is kept relative to it.
    int GetHookHeading() const;

private:
    // The lift frame is the counter of the mesh's third animation.
    static constexpr int kLiftCounter = 1;
    static constexpr int kLiftAnimation = 2;
    // The mesh's lift frame count (0 without a mesh or animation).
    int FrameCount() const;
    // Starts at `frame` (the lowered end, F - 1, may be -1 without frames: then the frame stays);
    // the steps are the frame count less one when a flag of `flags` is set in the record, else
    // none.
    void StartFrom(int frame, int32_t flags);
    bool Step(int direction);

    int32_t m_stepsLeft = 0;
};
