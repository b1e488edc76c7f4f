/*
 * Draws a unit model and its attachments inside a rectangle of the interface by borrowing the
 * renderer's global camera, light and object transform. Begin copies that shared state,
 * SetLighting and DrawModel overwrite it, and End draws what is still queued and puts the copies
 * back. DrawAttachment builds on the transform DrawModel leaves behind, so it has to come after
 * it. Begin and End go in pairs, since a second Begin would save the preview's own state over the
 * world's.
 */
#include "scene/model_preview.h"

#include "render/camera/views.h"
#include "render/renderer.h"
#include "render/renderer_table.h"
#include "scene/mesh/mesh.h"
#include "scene/scene_graphics.h"

#include <cmath>
#include <cstring>

namespace {

// The camera looks at this point of the empty ground, in tiles.
constexpr float kTarget = 16.0f;
// The slot whose point a chassis is centred on, and the first mount slot.
constexpr int32_t kCentreSlot = 45;
constexpr int32_t kFirstMountSlot = 4;
// A slot's points are read in the mesh's own orientation (the passes' direction 64).
constexpr int32_t kOwnDirection = 64;

// The object matrix of the world passes with the angles in radians: a yaw of 0 keeps the mesh in
// its own orientation (the passes' heading 64).
void BuildPreviewMatrix(SMatrix44& m, float yaw, float pitch, float roll, float x, float y, float z)
{
    // Sine and cosine of the yaw plus a quarter turn. With all three angles 0 the rows are the
    // identity; a yaw of a quarter turn sends x to +y and y to -x.
    const float sH = std::cos(yaw), cH = -std::sin(yaw);
    const float sA = std::sin(-pitch), cA = std::cos(-pitch);
    const float sR = std::sin(roll), cR = std::cos(roll);
    const float rows[4][3] = {{cA * sH, -cA * cH, -sA},
                              {cR * cH - sR * sA * sH, cR * sH + sR * sA * cH, -sR * cA},
                              {cR * sA * sH + sR * cH, sR * sH - cR * sA * cH, cR * cA},
                              {x, y, z}};
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 3; ++c)
            m.m[r][c] = rows[r][c];
        m.m[r][3] = r == 3 ? 1.0f : 0.0f;
    }
}

// Null for a null pointer and for a mesh of another class; the callers take both as nothing to
// draw.
CMeshBase* SceneMesh(IObjectMesh* mesh) { return dynamic_cast<CMeshBase*>(mesh); }

// A slot's point in 1/256 tile as the mesh stands (direction 64); zeros when it is missing.
void SlotPoint(const CMeshBase& mesh, int32_t slot, int16_t out[3])
{
    if (!mesh.GetSlotPosition(slot, kOwnDirection, out))
        out[0] = out[1] = out[2] = 0;
}

} // namespace

void CSceneModelPreview::Begin()
{
    CCameraSystem& cameras = Cameras();
    m_savedView = cameras.currentViewIndex;
    m_savedCamera = cameras.current;
    m_savedViewRecord = cameras.currentView;
    m_savedScreen = cameras.screen;
    std::memcpy(m_savedViewMatrix, cameras.viewMatrix, sizeof m_savedViewMatrix);
    m_savedFocalScale = cameras.focalScale;
    m_savedViewAngleAuto = cameras.settings.viewAngleAuto;
    m_savedLight = RenderState().sceneLight;
    m_savedTransform = RenderState().modelTransform;
    m_savedFrameSelector = RenderState().textureFrameSelector;
    // Tells End that there are saved copies to put back.
    m_begun = true;
}

void CSceneModelPreview::SetLighting(uint32_t diffuse, uint32_t ambient, float x, float y, float z)
{
    SRenderState& rs = RenderState();
    // Unpacks the lowest byte first and divides by 256, so a full byte stays just under
    // colorScale: 0x00FF8040 gives 0.25, 0.5 and about 0.996 of it.
    auto colour = [&rs](uint32_t packed) {
        return SColor3{static_cast<float>(packed & 0xFF) / 256.0f * rs.colorScale,
                       static_cast<float>((packed >> 8) & 0xFF) / 256.0f * rs.colorScale,
                       static_cast<float>((packed >> 16) & 0xFF) / 256.0f * rs.colorScale};
    };
    // The first colour fills the constant light and its copy, the second the directional light.
    // The direction is stored as given, without being normalised.
    rs.sceneLight.constant = rs.sceneLight.constantCopy = colour(diffuse);
    rs.sceneLight.directional = colour(ambient);
    rs.sceneLight.direction[0] = x;
    rs.sceneLight.direction[1] = y;
    rs.sceneLight.direction[2] = z;
}

int CSceneModelPreview::DrawModel(const SPreviewModel& model, const SPreviewView& view)
{
    // Without a chassis the answer is 1, and no shared state has been touched yet.
    CMeshBase* chassis = SceneMesh(model.chassis);
    if (chassis == nullptr)
        return 1;
    SRenderState& rs = RenderState();
    CCameraSystem& cameras = Cameras();
    cameras.settings.viewAngleAuto = 0;
    SelectMeshTransform(2);
    // A camera of its own, looking at the target from the button's distance and angles, filling
    // the button's rectangle.
    cameras.screen = SViewScreen{rs.screenWidthF, rs.screenHeightF, rs.projectionScaleX, rs.projectionScaleY};
    CCamera camera;
    camera.worldIndex = -1;
    camera.heightOverride = 0;
    camera.Set(cameras, kTarget, kTarget, view.distance, view.alpha, view.viewAngle, 1);
    camera.perspective = SceneGraphics().meshPerspective;
    // A distance of 8 gives 1/80; a distance of 0 would divide by zero, so it gets 1.
    camera.depthScale = view.distance != 0.0f ? 1.0f / (view.distance * 10.0f) : 1.0f;
    const int32_t rect[4] = {view.viewport.left, view.viewport.top, view.viewport.right, view.viewport.bottom};
    SViewRecord record;
    cameras.SetViewRect(&record, rect, -1);
    // BuildViewMatrix takes no arguments and works from the camera system itself, so the camera
    // and view have to be in place before it is called.
    cameras.current = camera;
    cameras.currentView = record;
    cameras.currentViewIndex = -1;
    cameras.BuildViewMatrix();

    // The chassis, turned about its point 45, which stays on the target.
    int16_t centre[3];
    SlotPoint(*chassis, kCentreSlot, centre);
    // The centre point is turned by the yaw and subtracted from the target. With a yaw of 0, no
    // offset and a point at (128, 0), the chassis goes to x = 15.5, and the point half a tile
    // along it lands on 16.
    const float c = std::cos(view.yaw), s = std::sin(view.yaw);
    const float px = centre[0], py = centre[1];
    SMatrix44 placed;
    BuildPreviewMatrix(placed, view.yaw, view.pitch, view.roll, kTarget + view.offsetX - (c * px - s * py) / 256.0f,
                       kTarget + view.offsetY - (s * px + c * py) / 256.0f, 0.0f);
    rs.modelTransform = placed;
    // The variant takes the bits from 12 up, where the main object pass puts the side colour
    // index: variant 2 gives 0x2000.
    rs.textureFrameSelector = static_cast<uint32_t>(view.variant) << 12;
    int hit = DrawAnimated(*chassis);
    for (int32_t i = 0; i < 4; ++i) {
        CMeshBase* mount = SceneMesh(model.mounts[i]);
        if (mount == nullptr)
            continue;
        int16_t point[3];
        SlotPoint(*chassis, kFirstMountSlot + i, point);
        // Saved for each mount, because DrawMounted leaves its own transform behind; without this
        // each mount would hang on the one before it.
        const SMatrix44 saved = rs.modelTransform;
        hit |= DrawMounted(mount, point);
        // modelTransform is still the mount's here, which is what places the sub-mount relative to
        // it. A sub-mount whose mount is absent is not reached.
        if (CMeshBase* sub = SceneMesh(model.subMounts[i])) {
            int16_t subPoint[3];
            SlotPoint(*mount, kFirstMountSlot, subPoint);
            hit |= DrawMounted(sub, subPoint);
        }
        rs.modelTransform = saved;
    }
    // Attachments are placed relative to the chassis.
    rs.modelTransform = placed;
    return hit;
}

int CSceneModelPreview::DrawMounted(CMeshBase* mesh, const int16_t point[3])
{
    SRenderState& rs = RenderState();
    SMatrix44 local;
    // With all angles 0 this is a pure shift, from 1/256 tile to tiles: 128 becomes 0.5. The
    // composed transform is left in place for the caller to use and restore.
    BuildPreviewMatrix(local, 0.0f, 0.0f, 0.0f, point[0] / 256.0f, point[1] / 256.0f, point[2] / 256.0f);
    rs.modelTransform.Multiply(local);
    return DrawAnimated(*mesh);
}

// The counters are kept until the next call and apply to each mesh drawn meanwhile; null sets all
// four to 0.
void CSceneModelPreview::SetMeshAnimationCounters(const uint16_t* counters)
{
    for (int i = 0; i < 4; ++i)
        m_counters[i] = counters != nullptr ? counters[i] : 0;
}

int CSceneModelPreview::DrawAnimated(CMeshBase& mesh)
{
    // The frames are written into the mesh itself and stay there after the draw, so they are set
    // again before each one.
    for (int i = 0; i < 4; ++i)
        mesh.currentFrames[i] = m_counters[i];
    return mesh.Draw(nullptr, 0, 0) != 0 ? 1 : 0;
}

// Places one mesh relative to the chassis, with offsets in tiles, and restores the transform so
// that several attachments do not build on each other. Unlike DrawModel, it answers 0 when there
// is no mesh.
int CSceneModelPreview::DrawAttachment(IObjectMesh* attached, float yaw, float pitch, float roll, float offsetX,
                                       float offsetY, float offsetZ)
{
    CMeshBase* mesh = SceneMesh(attached);
    if (mesh == nullptr)
        return 0;
    SRenderState& rs = RenderState();
    const SMatrix44 saved = rs.modelTransform;
    SMatrix44 local;
    BuildPreviewMatrix(local, yaw, pitch, roll, offsetX, offsetY, offsetZ);
    rs.modelTransform.Multiply(local);
    const int hit = DrawAnimated(*mesh);
    rs.modelTransform = saved;
    return hit;
}

void CSceneModelPreview::End()
{
    // The queue is flushed with depth writes off while the preview's camera is still current,
    // before the world's state comes back. This part runs even without a Begin.
    const SRendererTable& table = RendererTable();
    if (table.SetDepthWrite != nullptr)
        table.SetDepthWrite(0);
    if (table.FlushTriangleQueue != nullptr)
        table.FlushTriangleQueue();
    if (table.SetDepthWrite != nullptr)
        table.SetDepthWrite(1);
    if (!m_begun)
        return;
    CCameraSystem& cameras = Cameras();
    cameras.current = m_savedCamera;
    cameras.currentView = m_savedViewRecord;
    cameras.currentViewIndex = m_savedView;
    cameras.screen = m_savedScreen;
    std::memcpy(cameras.viewMatrix, m_savedViewMatrix, sizeof m_savedViewMatrix);
    cameras.focalScale = m_savedFocalScale;
    m_savedCamera = CCamera();
    cameras.settings.viewAngleAuto = m_savedViewAngleAuto;
    RenderState().sceneLight = m_savedLight;
    RenderState().modelTransform = m_savedTransform;
    RenderState().textureFrameSelector = m_savedFrameSelector;
    // The mesh transform is set to 1 outright, not to a saved value, so code after the preview
    // finds 1 whatever was selected before Begin.
    SelectMeshTransform(1);
    m_begun = false;
}
