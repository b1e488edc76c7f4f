// The Glide mesh transforms on the recording board: positions projected once per chain entry
// into Glide records, clipping, light factors shared through the normal chain, the light grid
// under each vertex and its bounds, the under-water tint, texture scroll, fog coordinates,
// effect vertices, planar coordinates, and buffers that grow to the part.
#include "glide_fixture.h"

#include "render/camera/views.h"
#include "render/mesh_part.h"
#include "render/terrain_window.h"
#include "render/textures/texture.h"
#include "world/tiles/tile_planes.h"

#include <array>
#include <cmath>
#include <cstring>

namespace rendertest {
namespace glide_mesh_transform_test {

class GlideMeshTransformTest : public GlideFixture {
protected:
    void SetUp() override
    {
        GlideFixture::SetUp();
        ASSERT_NE(Open(), nullptr);
        ASSERT_EQ(Glide().fogCoordinates, 1);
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
        SRenderState& rs = RenderState();
        rs.modelTransform = SMatrix44();
        rs.sceneLight.direction[2] = 1;
        rs.sceneLight.directional = {0.5f, 0.5f, 0.5f};
        rs.sceneLight.constantCopy = {0.25f, 0.25f, 0.25f};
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
        GlideFixture::TearDown();
    }

    // A part of vertices, each its own position, chained in order, normals up.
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
    static const SGlideFogVertex& V(int i) { return GlideFogVertices()[size_t(i)]; }

    CCamera savedCamera;
    SViewRecord savedView;
    float savedMatrix[4][4];
    float savedFocal = 0;
};

TEST_F(GlideMeshTransformTest, PositionsProjectIntoGlideRecordsAndClipAtTheNearLimits)
{
    CMeshPart part;
    // Screen (x / z, y / z): the last two lie closer than the mesh transforms' near limit.
    MakePart(part, {{50, 40, 0.5f}, {1, 1, 1.0f}, {0.05f, 0.05f, 0.0005f}, {0.05f, 0.05f, 0.002f}});
    SRendererTable& t = RendererTable();
    EXPECT_EQ(t.TransformMeshUnlit(&part), 1);
    EXPECT_FLOAT_EQ(V(0).x, 100.0f);
    EXPECT_FLOAT_EQ(V(0).y, 80.0f);
    EXPECT_FLOAT_EQ(V(0).z, 49152.0f - 0.5f * 32768.0f);
    EXPECT_FLOAT_EQ(V(0).w, 1.0f);
    const CDynArray<SVertexClip>& clips = VertexClips();
    EXPECT_EQ(clips[0].clipped, 0);
    EXPECT_EQ(clips[1].clipped, 0) << "depth 1 is inside";
    EXPECT_EQ(clips[2].clipped, 1);
    EXPECT_EQ(clips[3].clipped, 0);
    EXPECT_FLOAT_EQ(V(0).fog, 0.0f) << "unlit vertices carry no fog";
    t.TransformEffectVertices(&part, nullptr, 255);
    EXPECT_EQ(clips[2].clipped, 0) << "effects clip at depth 0";
    EXPECT_FLOAT_EQ(V(2).fog, 1.0f);
}

TEST_F(GlideMeshTransformTest, SharedPositionsAndNormalsShareTheirResults)
{
    CMeshPart part;
    MakePart(part, {{10, 10, 0.5f}, {20, 10, 0.5f}});
    SMeshVertex seam = part.vertices[0];
    seam.positionOwner = 0;
    seam.nextPosition = 0;
    seam.normalShare = 1; // takes the factor of vertex 1 although its normal points away
    seam.normal[2] = -1;
    seam.u = 128;
    part.vertices.Add(seam);
    part.vertexCount = 3;
    SRendererTable& t = RendererTable();
    t.TransformMeshUnlit(&part);
    EXPECT_FLOAT_EQ(V(2).x, V(0).x);
    EXPECT_FLOAT_EQ(V(2).y, V(0).y);
    EXPECT_FLOAT_EQ(V(2).s, 128.0f);
    // 0.25 + 0.5 x 1 = 0.75 of 255.
    EXPECT_EQ(V(2).argb, 0xFF000000u + 191u * 0x10101u);
    EXPECT_EQ(V(1).argb, V(2).argb);
}

TEST_F(GlideMeshTransformTest, LitVerticesTakeTheGridUnderThemClampedAtItsEdgesAndTheTintUnderWater)
{
    STerrainFrame& frame = TerrainFrame();
    frame.window.Set(2, 3, 5, 6);
    frame.SizeVertexArrays();
    for (int32_t k = 0; k < frame.window.Count; ++k)
        frame.state[k] = SVertexState{0.25f, 0, 0, 255.0f, 3, 0.5f, 0};
    SRenderState& rs = RenderState();
    rs.sceneLight.directional = {0, 0, 0};
    rs.sceneLight.constantCopy = {0.5f, 0.5f, 0.5f};
    rs.underwaterColor = {0, 0, 1};
    CMeshPart part;
    // Far beyond the last row and column: the grid is clamped, never read past its end.
    MakePart(part, {{3, 4, 0.5f}, {300, 400, 0.5f}, {3, 4, 0.5f}});
    part.vertices[1].position[2] = 0.5f;
    SRendererTable& t = RendererTable();
    t.TransformMeshLit(&part);
    // Red 0.25 from the grid + 0.5 constant; the fog coordinate of fog 0.5: entry 0.
    EXPECT_EQ(V(0).argb, 0xFF000000u | 191u << 16 | 128u << 8 | 128u);
    EXPECT_EQ(V(1).argb, V(0).argb);
    EXPECT_FLOAT_EQ(V(0).fog, std::exp2(-15.9375f));
    // Half a unit under the water at the object's position: constant + 0.5 x (blue - constant).
    Planes().waterHeight[TileIndex(3, 4)] = static_cast<uint16_t>(256);
    rs.modelTransform.m[3][0] = 3;
    rs.modelTransform.m[3][1] = 4;
    t.TransformMeshLit(&part);
    const uint32_t underWater = V(2).argb;
    EXPECT_EQ(underWater & 0xFF, 191u) << "blue 0.5 + 0.5 x 0.5";
    Cameras().current.tunnelView = 1;
    t.TransformMeshLit(&part);
    EXPECT_NE(V(2).argb, underWater) << "nothing is under water in the tunnel level";
}

TEST_F(GlideMeshTransformTest, TheLitTransformAnswersWhetherTheHitPointLiesInTheScreenBox)
{
    CMeshPart part;
    MakePart(part, {{10, 10, 0.5f}, {20, 30, 0.5f}});
    RenderState().hitTestX = 30;
    RenderState().hitTestY = 30;
    EXPECT_EQ(RendererTable().TransformMeshLit(&part), 1);
    RenderState().hitTestX = 41;
    EXPECT_EQ(RendererTable().TransformMeshLit(&part), 0);
}

TEST_F(GlideMeshTransformTest, ScrollingTexturesMoveByQuartersInMeshesAndByBothInEffects)
{
    CMeshPart part;
    MakePart(part, {{10, 10, 0.5f}});
    part.SetTexture(CreateTexture(1, 1, 1, kTextureScroll4 | kTextureScroll64));
    RenderState().effectAnimation = 13;
    SRendererTable& t = RendererTable();
    t.TransformMeshUnlit(&part);
    EXPECT_FLOAT_EQ(V(0).s, 64.0f);
    t.TransformEffectVertices(&part, nullptr, 255);
    EXPECT_FLOAT_EQ(V(0).s, 64.0f + 13.0f * 4.0f);
    t.SetPlanarTexCoords(&part, 0.5f, 0.1f, 0.25f, 0.0f);
    EXPECT_FLOAT_EQ(V(0).s, (0.5f + 1.0f) * 256.0f);
    EXPECT_FLOAT_EQ(V(0).t, 64.0f);
    part.SetTexture(nullptr);
}

TEST_F(GlideMeshTransformTest, BuffersGrowToAPartLargerThanTheReserve)
{
    RendererTable().ReserveVertices(4, 12);
    CMeshPart part;
    for (int i = 0; i < 40; ++i) {
        SMeshVertex v{};
        v.position[0] = float(i);
        v.position[2] = 0.5f;
        v.positionOwner = int16_t(i);
        v.normalShare = -1;
        v.nextPosition = int16_t(i + 1 < 40 ? i + 1 : -1);
        part.vertices.Add(v);
    }
    part.vertexCount = 40;
    RendererTable().TransformMeshLit(&part);
    ASSERT_GE(GlideFogVertices().size(), 40u);
    ASSERT_GE(VertexClips().GetCount(), 40);
    EXPECT_FLOAT_EQ(V(39).x, 78.0f);
}

} // namespace glide_mesh_transform_test
} // namespace rendertest
