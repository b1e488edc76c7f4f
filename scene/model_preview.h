#pragma once
// The scene's model preview for the toolkit's animated 3-D buttons (ui/model_preview.h): a unit
// model drawn in the middle of the interface drawing with a camera of its own that looks at the
// point (16, 16) of an empty ground from the button's distance and angles, lit by the button's
// light, through the mesh drawer's preview transform; the world's camera, view and projection, the
// automatic view angle, the scene light, the object transform and the texture frame are put back
// when the button is done. The chassis is placed so that its point 45 lies on the camera's target; mounts
// sit on the chassis's mount points turned a quarter, sub-mounts on their mount's first mount
// point.
//
// "Graph.Mesh.Perspective" sets the preview's perspective only. Main thread, inside a frame.

#include "ui/model_preview.h"

#include "render/camera/views.h"
#include "render/render_state.h"

class CMeshBase;

class CSceneModelPreview final : public IModelPreview {
public:
    void SetInterfacePhase(uint8_t phase) override { m_phase = phase; }
    void SetMeshAnimationCounters(const uint16_t* counters) override;
    void Begin() override;
    void SetLighting(uint32_t diffuse, uint32_t ambient, float x, float y, float z) override;
    int DrawModel(const SPreviewModel& model, const SPreviewView& view) override;
    int DrawAttachment(IObjectMesh* mesh, float yaw, float pitch, float roll, float offsetX, float offsetY,
                       float offsetZ) override;
    void End() override;

    uint8_t GetInterfacePhase() const { return m_phase; }

private:
    int DrawMounted(CMeshBase* mesh, const int16_t point[3]);
    // Draws a mesh at the current transform with the interface's animation counters as frames.
    int DrawAnimated(CMeshBase& mesh);

    uint8_t m_phase = 0;
    uint16_t m_counters[4] = {};
    bool m_begun = false;
    // The world's camera, view and view index as they stood at Begin: a button's model replaces
    // all three, and the frame draws the world views only while the index names one.
    int32_t m_savedView = -1;
    CCamera m_savedCamera;
    SViewRecord m_savedViewRecord;
    // The world view's projection: the console's pointer commands and the picking between frames
    // project through it.
    SViewScreen m_savedScreen;
    float m_savedViewMatrix[4][4] = {};
    float m_savedFocalScale = 0;
    float m_savedViewAngleAuto = 0.0f;
    SSceneLight m_savedLight{};
    // The object transform and texture frame of the world's drawing, which every later pass of
    // the frame (the interface's quads too) is drawn through.
    SMatrix44 m_savedTransform;
    uint32_t m_savedFrameSelector = 0;
};
