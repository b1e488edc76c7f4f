#include "scene/model_preview.h"

#include "recording_table.h"
#include "render/camera/views.h"
#include "render/render_state.h"
#include "scene/mesh/mesh.h"
#include "scene/scene_graphics.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct ModelPreviewTest : testing::Test {
    ModelPreviewTest()
    {
        SRenderState& rs = RenderState();
        rs.screenWidth = 640;
        rs.screenHeight = 480;
        rs.screenWidthF = 640.0f;
        rs.screenHeightF = 480.0f;
        rs.colorScale = 1.0f;
        // The preview draws through the unlit mesh transform.
        RendererTable().TransformMeshUnlit = &scenetest::recorded::Transform;
        RendererTable().TransformMeshLit = &scenetest::recorded::Transform;
        chassis.slots[45].position[0] = 256;
        chassis.slots[45].position[1] = -128;
        chassis.slots[45].position[2] = 0;
        chassis.slots[4].position[0] = 0;
        chassis.slots[4].position[1] = 0;
        chassis.slots[4].position[2] = 256;
    }
    // Where a point of the model (1/256 tile) lands under a transform.
    static void Place(const SMatrix44& m, float x, float y, float z, float out[3])
    {
        for (int c = 0; c < 3; ++c)
            out[c] = x * m.m[0][c] + y * m.m[1][c] + z * m.m[2][c] + m.m[3][c];
    }
    SPreviewView View(float yaw) const
    {
        SPreviewView view;
        view.viewport = {100, 100, 200, 200};
        view.distance = 6.0f;
        view.viewAngle = 0.8f;
        view.yaw = yaw;
        view.offsetX = 0.25f;
        return view;
    }

    scenetest::CRecordingTable table;
    CMesh chassis;
    CMesh turret;
    CSceneModelPreview preview;
};

} // namespace

TEST_F(ModelPreviewTest, TheChassisTurnsAboutItsCentrePointAndCarriesItsMounts)
{
    SPreviewModel model;
    model.chassis = &chassis;
    model.mounts[0] = &turret;
    for (float yaw : {0.0f, 0.7f, 2.0f, -1.3f}) {
        table->transformed.clear();
        table->transforms.clear();
        preview.Begin();
        EXPECT_EQ(preview.DrawModel(model, View(yaw)), 0);
        preview.End();
        ASSERT_EQ(table->transformed.size(), 2u);
        EXPECT_EQ(table->transformed[0], &chassis.Root());
        EXPECT_EQ(table->transformed[1], &turret.Root());
        // Point 45 stays on the camera's target, moved by the offset, whatever the turn.
        float centre[3];
        Place(table->transforms[0], 1.0f, -0.5f, 0.0f, centre);
        EXPECT_NEAR(centre[0], 16.25f, 1e-4) << yaw;
        EXPECT_NEAR(centre[1], 16.0f, 1e-4) << yaw;
        // The turret stands on mount point 4 of the chassis, one tile up.
        float mount[3];
        Place(table->transforms[0], 0.0f, 0.0f, 1.0f, mount);
        EXPECT_NEAR(table->transforms[1].m[3][0], mount[0], 1e-4);
        EXPECT_NEAR(table->transforms[1].m[3][1], mount[1], 1e-4);
        EXPECT_NEAR(table->transforms[1].m[3][2], mount[2], 1e-4);
    }
    // A mouse point over the turret is a hit; a model without chassis counts as one.
    table->hitParts = {&turret.Root()};
    preview.Begin();
    EXPECT_EQ(preview.DrawModel(model, View(0.0f)), 1);
    preview.End();
    preview.Begin();
    EXPECT_EQ(preview.DrawModel(SPreviewModel{}, View(0.0f)), 1);
    preview.End();
}

TEST_F(ModelPreviewTest, TheWorldViewAndItsSwitchesComeBack)
{
    CCameraSystem& cameras = Cameras();
    cameras.cameras.resize(1);
    cameras.cameras[0].perspective = 2.0f;
    cameras.SetViewCount(1);
    const int32_t rect[4] = {0, 0, 640, 480};
    cameras.SetViewRectByIndex(0, rect, 0);
    cameras.SetViewEnabled(0, 1);
    cameras.viewsEnabled = 1;
    ASSERT_EQ(cameras.ActivateView(0), 1);
    cameras.settings.viewAngleAuto = 1.0f;
    const float worldPerspective = cameras.current.perspective;
    SceneGraphics().meshPerspective = 3.5f;
    RenderState().sceneLight.direction[0] = 0.5f;
    SPreviewModel model;
    model.chassis = &chassis;
    preview.Begin();
    preview.SetLighting(0x0000FF, 0x808080, 1.0f, 2.0f, 3.0f);
    EXPECT_EQ(RenderState().sceneLight.direction[0], 1.0f);
    preview.DrawModel(model, View(0.0f));
    EXPECT_EQ(cameras.current.perspective, 3.5f) << "the preview's perspective";
    EXPECT_EQ(cameras.settings.viewAngleAuto, 0.0f);
    preview.End();
    EXPECT_EQ(cameras.currentViewIndex, 0);
    EXPECT_EQ(cameras.current.perspective, worldPerspective) << "not the world's";
    EXPECT_EQ(cameras.settings.viewAngleAuto, 1.0f);
    EXPECT_EQ(RenderState().sceneLight.direction[0], 0.5f);
    // Without a world view (the front end) no view is activated, the switch still comes back.
    cameras.currentViewIndex = -1;
    preview.Begin();
    preview.DrawModel(model, View(0.0f));
    preview.End();
    EXPECT_EQ(cameras.currentViewIndex, -1);
    EXPECT_EQ(cameras.settings.viewAngleAuto, 1.0f);
}

TEST_F(ModelPreviewTest, TheWorldsProjectionObjectTransformAndTextureFrameComeBack)
{
    // Every later pass of the frame, the interface's quads too, draws through the object
    // transform: a preview that left its own behind would draw them out of sight.
    SRenderState& rs = RenderState();
    rs.modelTransform = SMatrix44{};
    for (int i = 0; i < 4; ++i)
        rs.modelTransform.m[i][i] = 1.0f;
    rs.modelTransform.m[3][0] = 7.0f;
    rs.textureFrameSelector = 3;
    Cameras().currentViewIndex = -1;
    Cameras().current.x = 12.5f;
    Cameras().viewMatrix[3][0] = 40.0f;
    Cameras().focalScale = 2.0f;
    SPreviewModel model;
    model.chassis = &chassis;
    preview.Begin();
    preview.DrawModel(model, View(1.0f));
    preview.End();
    EXPECT_EQ(rs.modelTransform.m[3][0], 7.0f);
    EXPECT_EQ(rs.modelTransform.m[0][0], 1.0f);
    EXPECT_EQ(rs.textureFrameSelector, 3u);
    EXPECT_EQ(Cameras().current.x, 12.5f) << "the world's camera, not the preview's";
    EXPECT_EQ(Cameras().viewMatrix[3][0], 40.0f) << "the pointer commands project through it";
    EXPECT_EQ(Cameras().focalScale, 2.0f);
}

TEST_F(ModelPreviewTest, TheModelsAnimatedPartsShowTheInterfacesAnimationCounters)
{
    SPreviewModel model;
    model.chassis = &chassis;
    model.mounts[0] = &turret;
    // The world drew the chassis mesh last with frames of its own object.
    for (uint16_t& frame : chassis.currentFrames)
        frame = 9;
    const uint16_t counters[4] = {3, 4, 5, 6};
    preview.SetMeshAnimationCounters(counters);
    preview.Begin();
    preview.DrawModel(model, View(0.0f));
    preview.End();
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(chassis.currentFrames[i], counters[i]);
        EXPECT_EQ(turret.currentFrames[i], counters[i]);
    }
}
