/*
 * Drives the working arm of a repairer as a small frame player. A Start call takes a phase's first
 * and last frame from two neighbouring template values and sets the counter, the step and the
 * animating flag. AdvanceAnimation then has to be called once per step until it answers false.
 * Turning is separate: TurnTo aims the arm at the work, while Tick brings it back to rest once
 * SetReturning was called.
 */
#include "units/repairer/repairer_tool.h"

#include "core/io/streams/stream_values.h"
#include "objects/system/class_registry.h"

int CRepairerTool::FrameCount() const
{
    const int frames = GetMesh() != nullptr ? GetMesh()->GetFrameCount() : 0;
    return frames > 0 ? frames : 1;
}

void CRepairerTool::SetFirstFrame(int32_t first)
{
    if (first >= 0 && first < FrameCount())
        SetCounterByte(0, uint8_t(first));
}

// With frames 10 to 14 the arm starts on 10 with 4 left, so four advances reach 14 and the fifth
// ends the phase. A last frame below the first ends it at the first advance.
void CRepairerTool::StartForward(int firstValue)
{
    const int32_t first = GetTemplateValue(firstValue);
    const int32_t last = GetTemplateValue(firstValue + 1);
    m_framesLeft = last - first;
    SetFirstFrame(first);
    m_step = 1;
    SetStateFlags(kAnimatingStateFlag);
}

void CRepairerTool::StartEitherWay(int firstValue)
{
    const int32_t first = GetTemplateValue(firstValue);
    const int32_t last = GetTemplateValue(firstValue + 1);
    SetFirstFrame(first);
    if (first < last) {
        m_step = 1;
        m_framesLeft = last - first;
    } else {
        m_step = 255;
        m_framesLeft = first - last;
    }
    SetStateFlags(kAnimatingStateFlag);
}

bool CRepairerTool::AdvanceAnimation()
{
    if (m_framesLeft <= 0) {
        ClearStateFlags(kAnimatingStateFlag);
        return false;
    }
    --m_framesLeft;
    const int next = GetCounterByte(0) + int8_t(m_step);
    // A frame the mesh lacks is skipped but still counted, so the phase keeps its length.
    if (next >= 0 && next < FrameCount())
        SetCounterByte(0, uint8_t(next));
    return true;
}

bool CRepairerTool::TurnTo(int direction)
{
    // Otherwise Tick would go on turning the arm back to rest against this turn.
    m_toolFlags &= uint8_t(~kReturning);
    return TurnToward(GetAbsoluteHeading(), direction & 0xFF) != 0;
}

int CRepairerTool::Tick(uint32_t tickFlags)
{
    CEquipment::Tick(tickFlags);
    if ((m_toolFlags & kReturning) != 0 && TurnToRest() != 0)
        m_toolFlags &= uint8_t(~kReturning);
    return 1;
}

int CRepairerTool::Save(CStream* stream)
{
    if (!CEquipment::Save(stream))
        return 0;
    WriteValue(*stream, m_framesLeft);
    WriteValue(*stream, m_step);
    WriteValue(*stream, m_toolFlags);
    return stream->IsGood() ? 1 : 0;
}

int CRepairerTool::Load(CStream* stream)
{
    if (!CEquipment::Load(stream))
        return 0;
    ReadValue(*stream, m_framesLeft);
    ReadValue(*stream, m_step);
    ReadValue(*stream, m_toolFlags);
    return stream->IsGood() ? 1 : 0;
}

namespace {
TClassRegistration<CRepairerTool> s_repairerToolRegistration;
} // namespace
