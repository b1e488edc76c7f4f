// The Direct3D renderer's mesh transforms on the recording device: positions projected once per
// chain entry, clipping, the light grid under each vertex, the under-water tint, texture
// animation, effect and skinned vertices, and the normal-mapped passes of the face drawing.
#include <array>
#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

#include "render/direct3d_fixture.h"
#include "render/terrain_window.h"
#include "render/camera/views.h"
#include "scene/mesh/mesh.h"
#include "world/tiles/tile_planes.h"

namespace {

using rendertest::Direct3DFixture;

class MeshTransformTest : public Direct3DFixture {
protected:
    void SetUp() override
    {
        Direct3DFixture::SetUp();
        ASSERT_NE(Open(), nullptr);
        // A view that maps scene (x, y, z) to the screen point (x / z, y / z) at depth z.
        CCameraSystem& cameras = Cameras();
        savedCamera = cameras.current;
        savedView = cameras.currentView;
        std::memcpy(savedMatrix, cameras.viewMatrix, sizeof savedMatrix);
        savedFocal = cameras.focalScale;
        float view[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
        std::memcpy(cameras.viewMatrix, view, sizeof view);
        cameras.focalScale = 1;
        cameras.currentView.centreX = cameras.currentView.centreY = 0;
        cameras.current.tunnelView = 0;
        RenderState().modelTransform = SMatrix44();
        RenderState().sceneLight.direction[2] = 1;
        RenderState().sceneLight.directional = {0.5f, 0.5f, 0.5f};
        RenderState().sceneLight.constant = {0.25f, 0.25f, 0.25f};
        RenderState().colorScale = 255;
        GraphicsVariables().meshLight = 1;
        TerrainFrame().window.SetEmpty();
        TerrainFrame().state.RemoveAll();
    }
    void TearDown() override
    {
        CCameraSystem& cameras = Cameras();
        cameras.current = savedCamera;
        cameras.currentView = savedView;
        std::memcpy(cameras.viewMatrix, savedMatrix, sizeof savedMatrix);
        cameras.focalScale = savedFocal;
        TerrainFrame().window.SetEmpty();
        TerrainFrame().state.RemoveAll();
        Planes().waterHeight[TileIndex(3, 4)] = 0;
        Direct3DFixture::TearDown();
    }

    // A part of n vertices, each its own position, chained in order, normals up.
    static void MakePart(CMeshPart& part, std::initializer_list<std::array<float, 3>> positions)
    {
        int16_t i = 0;
        for (const auto& p : positions) {
            SMeshVertex v{};
            std::copy(p.begin(), p.end(), v.position);
            v.normal[2] = 1;
            v.positionOwner = i;
            v.normalShare = -1;
            v.nextPosition = static_cast<int16_t>(i + 1 == static_cast<int16_t>(positions.size()) ? -1 : i + 1);
            part.vertices.Add(v);
            ++i;
        }
        part.vertexCount = part.vertices.GetCount();
    }

    CCamera savedCamera;
    SViewRecord savedView;
    float savedMatrix[4][4];
    float savedFocal = 0;
};

TEST_F(MeshTransformTest, PositionsAreProjectedClippedAndBoxedForTheHitTest)
{
    CMeshPart part;
    // The first vertex has the largest x; the third lies exactly at the near depth, the fourth
    // just in front of it.
    MakePart(part, {{300, 10, 1}, {10, 20, 1}, {0.2f, 0.1f, 0.001f}, {0.1f, 0.1f, 0.0009f}});
    // Vertex 4 shares the position of vertex 1.
    SMeshVertex copy = part.vertices[1];
    copy.nextPosition = 0;
    copy.position[0] = -999; // never read: the owner's projection is used
    part.vertices.Add(copy);
    part.vertexCount = 5;

    RenderState().hitTestX = 299;
    RenderState().hitTestY = 15;
    EXPECT_EQ(RendererTable().TransformMeshLit(&part), 1);
    RenderState().hitTestX = 301;
    EXPECT_EQ(RendererTable().TransformMeshLit(&part), 0);
    const auto& out = Direct3D().vertices;
    EXPECT_FLOAT_EQ(out[0].x, 300.0f);
    EXPECT_FLOAT_EQ(out[4].x, 10.0f);
    EXPECT_EQ(VertexClips()[2].clipped, 0);
    EXPECT_EQ(VertexClips()[3].clipped, 1);
    EXPECT_EQ(Direct3D().BatchVertexCount(), 5);

    // A face using the clipped vertex is neither drawn nor hit.
    SFaceList faces;
    faces.Add(SMeshFace{{3, 1, 0}, 1});
    RendererTable().DrawMeshFaces(nullptr, &faces, 1);
    EXPECT_EQ(RenderState().trianglesDrawn, 0);
    EXPECT_EQ(RendererTable().HitTestFaces(&faces), 0);
}

TEST_F(MeshTransformTest, LightGridUnderEachVertex)
{
    // A window of 2 x 2 vertices at (10, 10): record 0 of kind 3 keeps its values over its
    // quad; the others vary.
    STerrainFrame& frame = TerrainFrame();
    frame.window.Set(10, 10, 11, 11);
    frame.SizeVertexArrays();
    frame.state[0] = SVertexState{0.5f, 0, 0, 200, 3, 100, 0};
    frame.state[1] = SVertexState{0, 0, 0, 100, 0, 255, 0};
    frame.state[2] = SVertexState{0, 0, 0, 100, 0, 255, 0};
    frame.state[3] = SVertexState{0, 0, 0, 100, 0, 255, 0};
    RenderState().sceneLight.directional = {0, 0, 0};
    RenderState().sceneLight.constant = {0.5f, 0.5f, 0.5f};
    CMeshPart part;
    // Inside record 0's quad far into the cell, and far outside the window (clamped to the last
    // record, with no neighbour beyond it).
    MakePart(part, {{10.9f, 10.9f, 1}, {500, -500, 1}});
    RendererTable().TransformMeshLit(&part);
    const auto& out = Direct3D().vertices;
    // Kind 3: red (0.5 + 0.5) x 200, green and blue 0.5 x 200, fog 100.
    EXPECT_EQ(out[0].diffuse, 0xFF000000u | 200u << 16 | 100u << 8 | 100u);
    EXPECT_EQ(out[0].specular >> 24, 100u);
    EXPECT_EQ(out[1].specular >> 24, 255u);
    EXPECT_EQ(out[1].diffuse & 0xFF, 50u);
}

TEST_F(MeshTransformTest, UnderWaterTintFollowsTheDepthBelowTheWater)
{
    RenderState().sceneLight.directional = {0, 0, 0};
    RenderState().sceneLight.constant = {0.2f, 0.2f, 0.2f};
    RenderState().underwaterColor = {0.2f, 0.2f, 1.0f};
    Planes().waterHeight[TileIndex(3, 4)] = 1280; // level 5.0
    RenderState().modelTransform.m[3][0] = 3;
    RenderState().modelTransform.m[3][1] = 4;
    RenderState().modelTransform.m[3][2] = 5;
    CMeshPart part;
    MakePart(part, {{0, 0, -0.5f}, {0, 0.5f, 0.5f}});
    RendererTable().TransformMeshLit(&part);
    const auto& out = Direct3D().vertices;
    // Half a tile under water: blue halfway from 0.2 to 1.0; above the water: untinted.
    EXPECT_EQ(out[0].diffuse & 0xFF, 153u);
    EXPECT_EQ(out[1].diffuse & 0xFF, 51u);
    Cameras().current.tunnelView = 1;
    RendererTable().TransformMeshLit(&part);
    EXPECT_EQ(Direct3D().vertices[0].diffuse & 0xFF, 51u);
}

TEST_F(MeshTransformTest, TextureAnimationShiftsU)
{
    CMeshPart part;
    MakePart(part, {{1, 1, 1}});
    const struct {
        uint32_t flags;
        int32_t frame;
        float u;
    } cases[] = {{0x08, 0x18, 0.75f}, {0x20, 65, 1.0f / 64}, {0, 0x18, 0.0f}};
    for (const auto& c : cases) {
        part.SetTexture(CreateTexture(1, 1, 1, c.flags));
        RenderState().effectAnimation = c.frame;
        RendererTable().TransformMeshUnlit(&part);
        EXPECT_FLOAT_EQ(Direct3D().vertices[0].u, c.u) << c.flags;
    }
    part.SetTexture(nullptr);
}

TEST_F(MeshTransformTest, EffectAndSkinnedVertices)
{
    CMeshPart part;
    MakePart(part, {{1, 2, 1}, {2, 2, 1}});
    const SColor4 colour{10, 20, 30, 128};
    RendererTable().TransformEffectVertices(&part, &colour, 40);
    EXPECT_EQ(Direct3D().vertices[1].diffuse, 128u << 24 | 10u << 16 | 20u << 8 | 30u);
    EXPECT_EQ(Direct3D().vertices[1].specular, 40u << 24);

    // Two bones share vertex 1: its position is the weighted sum of their transforms.
    CMesh mesh;
    MakePart(mesh.Root(), {{1, 0, 0}, {2, 0, 0}});
    CMeshPart bone;
    bone.skinVertexIndices.Add(1);
    bone.skinWeights.Add(0.5f);
    SMatrix44 identity;
    std::copy(&identity.m[0][0], &identity.m[0][0] + 16, bone.inverseBind);
    RendererTable().ClearVertexRange(0, 2);
    RenderState().modelTransform.m[3][0] = 10;
    RendererTable().TransformSkinnedPart(&mesh.Root(), &bone);
    RenderState().modelTransform.m[3][0] = 20;
    RendererTable().TransformSkinnedPart(&mesh.Root(), &bone);
    EXPECT_FLOAT_EQ(Direct3D().vertices[1].x, 0.5f * 12 + 0.5f * 22);
    EXPECT_FLOAT_EQ(Direct3D().vertices[0].x, 0.0f);
}

TEST_F(MeshTransformTest, NormalMappedTexturesDrawFivePasses)
{
    CMeshPart part;
    MakePart(part, {{0, 0, 1}, {0, 50, 1}, {50, 0, 1}});
    CTexture* bumped = CreateTexture(1, 1, 2, 0);
    bumped->SetFrameLayout(1, 1, 1, 2);
    part.SetTexture(bumped);
    RenderState().rendererFeatures = 2;
    RendererTable().TransformMeshUnlit(&part);
    SFaceList faces;
    faces.Add(SMeshFace{{0, 1, 2}, 1});
    // The device refuses the three-stage specular set-up: the two-stage one is chosen and kept.
    device->validateThreeStages = d3d8::kInvalidCall;
    RendererTable().DrawMeshFaces(bumped, &faces, 1);
    EXPECT_EQ(RenderState().trianglesDrawn, 5);
    EXPECT_EQ(device->draws.size(), 5u);
    EXPECT_EQ(device->validateCount, 2);
    RendererTable().DrawMeshFaces(bumped, &faces, 1);
    EXPECT_EQ(device->validateCount, 2);
    // The default stages afterwards: one modulating stage, no blending.
    EXPECT_EQ(device->stageStates[0][d3d8::kTssColorOp], d3d8::kTopModulate);
    EXPECT_EQ(device->stageStates[1][d3d8::kTssColorOp], d3d8::kTopDisable);
    EXPECT_EQ(device->renderStates[d3d8::kRsAlphaBlendEnable], 0u);
    // Without the multi-pass feature the same texture draws once.
    RenderState().rendererFeatures = 0;
    RendererTable().DrawMeshFaces(bumped, &faces, 1);
    EXPECT_EQ(RenderState().trianglesDrawn, 11);
    part.SetTexture(nullptr);
}

} // namespace
