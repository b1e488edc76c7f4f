#pragma once
// The scene's model preview for the toolkit's animated 3-D buttons (ui/model_preview.h): a unit
// model drawn in the middle of the interface drawing with a camera of its own that looks at the
// point (16, 16) of an empty ground from the button's distance and angles, lit by the button's
// light, through the mesh drawer's preview transform; the world view, the automatic view angle
// and the scene light are put back when the button is done. The chassis is placed so that its
// point 45 lies on the camera's target; mounts sit on the chassis's mount points turned a quarter,
// sub-mounts on their mount's first mount point.
//
// "Graph.Mesh.Perspective" sets the preview's perspective only. Main thread, inside a frame.

#include "ui/model_preview.h"

#include "render/render_state.h"

class CMeshBase;

class CSceneModelPreview final : public IModelPreview {
public:
    void SetInterfacePhase(uint8_t phase) override { m_phase = phase; }
    void Begin() override;
    void SetLighting(uint32_t diffuse, uint32_t ambient, float x, float y, float z) override;
    int DrawModel(const SPreviewModel& model, const SPreviewView& view) override;
    int DrawAttachment(IObjectMesh* mesh, float yaw, float pitch, float roll, float offsetX, float offsetY,
                       float offsetZ) override;
    void End() override;

    uint8_t GetInterfacePhase() const { return m_phase; }

private:
    int DrawMounted(CMeshBase* mesh, const int16_t point[3]);

    uint8_t m_phase = 0;
    bool m_begun = false;
    int32_t m_savedView = -1;
    float m_savedViewAngleAuto = 0.0f;
    SSceneLight m_savedLight{};
};
