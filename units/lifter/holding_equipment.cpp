/*
 * Runs the lift animation of a lifter's hook and moves the carried object in and out of mount slot
 * 0. A start call sets the frame counter and the number of steps left; the step calls then use up
 * those steps and move the frame until they answer false. Template flags decide whether a start
 * has steps at all. The steps left are saved after the base equipment's data, so a half-finished
 * movement goes on after loading.
 */
#include "units/lifter/holding_equipment.h"

#include "core/io/streams/stream_values.h"
#include "objects/system/class_registry.h"
#include "objects/system/object_services.h"
#include "units/lifter/lifter_unit.h"

int CHoldingEquipment::FrameCount() const
{
    IObjectMesh* mesh = GetMesh();
    const int frames = mesh != nullptr ? mesh->GetAnimationLength(kLiftAnimation) : 0;
    return frames > 0 ? frames : 0;
}

int CHoldingEquipment::GetStepCount() const
{
    const int frames = FrameCount();
    return frames > 0 ? frames - 1 : 0;
}

void CHoldingEquipment::StartFrom(int frame, int32_t flags)
{
    // One shared bit is enough. A record with AnimateAll alone gives StartLowerFromTop its steps
    // but leaves StartLower with none, so the latter ends on its first step call.
    if ((GetFlags() & flags) != 0) {
        if (frame >= 0)
            SetCounterByte(kLiftCounter, uint8_t(frame > 0 ? frame : 0));
        m_stepsLeft = GetStepCount();
    } else {
        m_stepsLeft = 0;
    }
    MarkStateFlags(kLiftStartEvent);
}

bool CHoldingEquipment::Step(int direction)
{
    // With 10 frames a start gives 9 steps: nine calls answer true and the tenth false. A step is
    // used up even when the frame would leave the range and stays put.
    if (m_stepsLeft <= 0)
        return false;
    --m_stepsLeft;
    const int next = GetCounterByte(kLiftCounter) + direction;
    if (next >= 0 && next < FrameCount())
        SetCounterByte(kLiftCounter, uint8_t(next));
    return true;
}

int CHoldingEquipment::GetHoldHeight() const
{
    // Both parts are signed and add up: a mount offset of -20 and a mesh point at -10 give -30.
    int height = GetHookOffset().z;
    SMapOffset point;
    if (IObjectMesh* mesh = GetMesh(); mesh != nullptr && mesh->GetSlotPositionAt(kHoldMeshPoint, 0, &point))
        height += point.z;
    return height;
}

int CHoldingEquipment::GetHookHeading() const
{
    IObjectMesh* mesh = GetMesh();
    return mesh != nullptr ? mesh->GetSlotTurn(kHoldMeshPoint) & 0xFF : 0;
}

int CHoldingEquipment::IsAirborne() const
{
    // A lifter answers it for its hook; any other carrier is on the ground.
    auto* lifter = dynamic_cast<CLifterUnit*>(GetCarrier());
    return lifter != nullptr ? lifter->IsAirborne() : 0;
}

CGameObject* CHoldingEquipment::TakeHeld()
{
    CGameObject* held = GetMountedObject(0, 0);
    if (held == nullptr)
        return nullptr;
    // The caller's reference is taken before unmounting, because the slot's reference may be the
    // last one.
    held->AddRef();
    UnmountObject(held, 0);
    return held;
}

void CHoldingEquipment::PutHeld(CGameObject* object)
{
    if (object == nullptr)
        return;
    MountObject(object, 0, 0);
    if ((GetFlags() & HoldingFlag::AnimateAll) != 0) {
        const int frames = FrameCount();
        SetCounterByte(kLiftCounter, uint8_t(frames > 0 ? frames - 1 : 0));
    }
}

int CHoldingEquipment::Tick(uint32_t tickFlags)
{
    if (CEquipment::Tick(tickFlags) == 0)
        return 0;
    // The tilt is negated as a signed byte: a carrier tilt of 10 gives 246, which is -10.
    if ((GetFlags() & HoldingFlag::MirrorPitch) != 0 && GetCarrier() != nullptr)
        m_direction.tilt = uint8_t(-int8_t(GetCarrier()->GetDirection().tilt));
    return 1;
}

int CHoldingEquipment::Save(CStream* stream)
{
    if (!CEquipment::Save(stream))
        return 0;
    WriteValue(*stream, m_stepsLeft);
    return stream->IsGood() ? 1 : 0;
}

int CHoldingEquipment::Load(CStream* stream)
{
    if (!CEquipment::Load(stream))
        return 0;
    ReadValue(*stream, m_stepsLeft);
    return stream->IsGood() ? 1 : 0;
}

namespace {
TClassRegistration<CHoldingEquipment> s_holdingEquipmentRegistration;
} // namespace
