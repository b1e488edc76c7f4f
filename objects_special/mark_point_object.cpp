/*
 * Keeps the world-map mark of a mark point in step with the object: placing it adds the mark, a
 * stage change removes it, and a repaint adds or removes it on request.
 */
#include "objects_special/mark_point_object.h"

#include "objects/system/class_registry.h"

int CMarkPointObject::SetCellPosition(int tileX, int tileY, int layer, int heading, int flags)
{
    CMapObject::SetCellPosition(tileX, tileY, layer, heading, flags);
    MarkOnWorldMap(kMapMark, tileX, tileY, layer, 1);
    ComputeGroundPose(&m_position, &m_direction, 1, 0);
    // Template kind 1 marks the object as the selected kind of mark point.
    if (GetTemplateValueFour() == 1)
        SetFlagBits(ObjectFlag::Selected);
    return 1;
}

void CMarkPointObject::OnStage(int stage)
{
    // Done before the base stage change, because the mark is found by the position the object
    // still has.
    MarkOnWorldMap(kMapMark, m_position.TileX(), m_position.TileY(), m_position.Layer(), 0);
    CActive::OnStage(stage);
}

void CMarkPointObject::PaintOnWorldMap(int add)
{
    MarkOnWorldMap(kMapMark, m_position.TileX(), m_position.TileY(), m_position.Layer(), add);
}

void CMarkPointObject::SetHighFlag(int on, int withVoice)
{
    if (GetTemplateValueFour() == 1)
        return;
    CActive::SetHighFlag(on, withVoice);
}

namespace {
TClassRegistration<CMarkPointObject> s_markPointRegistration;
} // namespace
