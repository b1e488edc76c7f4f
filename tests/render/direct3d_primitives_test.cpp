/*
 * Checks what the Direct3D renderer sends to the device when triangles, rectangles, mesh faces and
 * queued triangles are drawn through RendererTable. The fixtures open a recording device and begin
 * a frame, so each draw call is kept with its corners, texture and buffer positions. Mesh faces
 * take their corners from the renderer's vertices array and are either drawn at once or copied to
 * the triangle queue, which a flush later turns into batches. The queue's keys, count and vertices
 * are shared state outside the fixtures, so the count is reset before the keys are removed.
 */
#include "direct3d_fixture.h"

#include <functional>

using namespace d3d8;

namespace rendertest {
namespace {

// Each test starts with an open 640 x 480 window device inside a begun frame. Last() needs at
// least one recorded draw, because it reads the back of the list.
class Direct3DPrimitivesTest : public Direct3DFixture {
protected:
    void SetUp() override
    {
        Direct3DFixture::SetUp();
        ASSERT_NE(Open(), nullptr);
        const SColor4 black{0, 0, 0, 255};
        ASSERT_EQ(RendererTable().BeginFrame(&black, 1), 1);
    }
    // The corners of the last draw call.
    const std::vector<SRecordedVertex>& Last() const { return device->draws.back().corners; }
};

// The fractions in the first point show that x and y are cut. The depths give easy values of rhw,
// which is 1 / z: 2, 4 and 1.
const SScreenPoint kP0{10.7f, 20.2f, 0.5f}, kP1{100.0f, 20.0f, 0.25f}, kP2{10.0f, 200.0f, 1.0f};

TEST_F(Direct3DPrimitivesTest, EveryTriangleSlotWritesItsColoursAndFog)
{
    // Green 128.9 is cut to 128, so the colour packs to 0xFFFF8001 as ARGB with full alpha. The
    // alpha of 64 in c4 makes that 0x40FF8001.
    const SColor3 c3{255, 128.9f, 1};
    const SColor4 c4{255, 128.9f, 1, 64};
    const SColor3 spec{1, 2, 3};
    SRendererTable& t = RendererTable();
    // The fog value travels in the top byte of the specular colour: 100 gives 0x64000000. Slots
    // that take no fog write 255 there, which means unfogged. Only DrawTriangleSpecular fills the
    // lower bytes, so fog 7 with colour 1, 2, 3 gives 0x07010203.
    struct Case {
        const char* slot;
        std::function<void()> draw;
        uint32_t diffuse, specular;
    } cases[] = {
        {"DrawTriangle", [&] { t.DrawTriangle(&kP0, &c3, 0, 1, &kP1, &c3, 2, 3, &kP2, &c3, 4, 5); }, 0xFFFF8001,
         0xFF000000},
        {"DrawTriangleFog",
         [&] { t.DrawTriangleFog(&kP0, &c3, 0, 1, 100, &kP1, &c3, 2, 3, 100, &kP2, &c3, 4, 5, 100); }, 0xFFFF8001,
         0x64000000},
        {"DrawTriangleFogAlpha",
         [&] { t.DrawTriangleFogAlpha(&kP0, &c3, 0, 1, 100, &kP1, &c3, 2, 3, 100, &kP2, &c3, 4, 5, 100, 32); },
         0x20FF8001, 0x64000000},
        {"DrawTriangleRGBA", [&] { t.DrawTriangleRGBA(&kP0, &c4, 0, 1, &kP1, &c4, 2, 3, &kP2, &c4, 4, 5); }, 0x40FF8001,
         0xFF000000},
        {"DrawTriangleRGBAFog",
         [&] { t.DrawTriangleRGBAFog(&kP0, &c4, 0, 1, 255, &kP1, &c4, 2, 3, 255, &kP2, &c4, 4, 5, 255); }, 0x40FF8001,
         0xFF000000},
        {"DrawTriangleSpecular",
         [&] {
             t.DrawTriangleSpecular(&kP0, &c4, &spec, 0, 1, 7, &kP1, &c4, &spec, 2, 3, 7, &kP2, &c4, &spec, 4, 5, 7);
         },
         0x40FF8001, 0x07010203},
    };
    for (const Case& c : cases) {
        const size_t before = device->draws.size();
        c.draw();
        // These slots draw at once, one device call per triangle, without going through the queue.
        ASSERT_EQ(device->draws.size(), before + 1) << c.slot;
        const std::vector<SRecordedVertex>& v = Last();
        ASSERT_EQ(v.size(), 3u) << c.slot;
        // Sent first, third, second; x and y cut to whole pixels.
        EXPECT_EQ(v[0].x, 10.0f) << c.slot;
        EXPECT_EQ(v[0].y, 20.0f) << c.slot;
        EXPECT_EQ(v[1].y, 200.0f) << c.slot;
        EXPECT_EQ(v[2].x, 100.0f) << c.slot;
        // The second corner sent is the caller's third, and its texture coordinates have to move
        // with it.
        EXPECT_EQ(v[1].u, 4.0f) << c.slot;
        EXPECT_EQ(v[0].diffuse, c.diffuse) << c.slot;
        EXPECT_EQ(v[0].specular, c.specular) << c.slot;
        EXPECT_EQ(v[2].z, 0.25f) << c.slot;
        EXPECT_EQ(v[2].rhw, 4.0f) << c.slot;
    }
    EXPECT_EQ(RenderState().trianglesSubmitted, 6);
    EXPECT_EQ(RenderState().trianglesDrawn, 6);
}

TEST_F(Direct3DPrimitivesTest, TrianglesOutsideTheBoxAreDroppedWhole)
{
    const SColor3 c{1, 1, 1};
    // The corner under test replaces the second one, while the other two stay inside. One corner
    // outside is enough to drop the triangle; nothing is clipped. On this 640 pixel screen x may
    // reach 840, and depth must lie within 0 to 1.
    struct Case {
        SScreenPoint corner;
        bool drawn;
    } cases[] = {
        {{10, 2500, 0.5f}, false}, // below 2000 even on a tall screen
        {{840, 10, 0.5f}, true},   // x may reach the width + 200
        {{840.5f, 10, 0.5f}, false}, {{-2000, -2000, 0}, true}, {{10, 10, 1.0001f}, false}, {{10, 10, -0.0001f}, false},
    };
    for (const Case& k : cases) {
        const int drawn = RenderState().trianglesDrawn;
        const int submitted = RenderState().trianglesSubmitted;
        RendererTable().DrawTriangle(&kP0, &c, 0, 0, &k.corner, &c, 0, 0, &kP2, &c, 0, 0);
        // A triangle is counted as submitted before the box test, and as drawn only if it passes.
        EXPECT_EQ(RenderState().trianglesSubmitted, submitted + 1);
        EXPECT_EQ(RenderState().trianglesDrawn, drawn + (k.drawn ? 1 : 0)) << k.corner.x << "," << k.corner.y;
    }
    EXPECT_EQ(device->TriangleCount(), 2u);
}

TEST_F(Direct3DPrimitivesTest, CulledSlotsDropBackFacesButDrawDegenerateOnes)
{
    const SColor3 c3{1, 1, 1};
    const SColor4 c4{1, 1, 1, 1};
    // The order a, b, d runs counter-clockwise on screen, where y points down, and faces the
    // viewer; a, d, b is a back face. The points a, d and e lie on one line.
    const SScreenPoint a{0, 0, 0.5f}, b{0, 10, 0.5f}, d{10, 0, 0.5f}, e{20, 0, 0.5f};
    SRendererTable& t = RendererTable();
    t.DrawTriangleFogCulled(&a, &c3, 0, 0, 0, &b, &c3, 0, 0, 0, &d, &c3, 0, 0, 0);
    t.DrawTriangleFogCulled(&a, &c3, 0, 0, 0, &d, &c3, 0, 0, 0, &b, &c3, 0, 0, 0);
    t.DrawTriangleRGBAFogCulled(&a, &c4, 0, 0, 0, &d, &c4, 0, 0, 0, &b, &c4, 0, 0, 0);
    t.DrawTriangleRGBAFogCulled(&a, &c4, 0, 0, 0, &d, &c4, 0, 0, 0, &e, &c4, 0, 0, 0); // a line
    // One front face and the line. Zero area does not count as facing away, so only the two a, d,
    // b triangles are dropped.
    EXPECT_EQ(device->draws.size(), 2u);
    EXPECT_EQ(RenderState().trianglesSubmitted, 4);
    EXPECT_EQ(RenderState().trianglesDrawn, 2);
}

TEST_F(Direct3DPrimitivesTest, ScreenRectanglesSwapRedAndBlueAndLightTheirCorners)
{
    // The arguments run left, right, top, bottom, so this covers x 10 to 20 and y 30 to 40. The
    // colour holds red in its lowest byte: 0x33 moves up to the red place of the device's ARGB
    // word, giving 0x80332211.
    RendererTable().DrawScreenRect(10, 20, 30, 40, 0, 1, 0, 1, 0x80112233, 0.001f);
    ASSERT_EQ(Last().size(), 6u);
    EXPECT_EQ(Last()[0].diffuse, 0x80332211u);
    EXPECT_EQ(Last()[0].z, 0.001f); // no depth range
    // A plain rectangle uses 1 whatever its depth, while the lit one below uses 1 / z, which is 2
    // at depth 0.5.
    EXPECT_EQ(Last()[0].rhw, 1.0f);
    EXPECT_EQ(Last()[5].x, 20.0f); // corner 3: right, bottom
    EXPECT_EQ(Last()[5].y, 40.0f);
    EXPECT_EQ(RenderState().trianglesDrawn, 2);

    RendererTable().DrawScreenRectLit(0, 640, 0, 480, 0, 1, 0, 1, 0xFFFFFFFF, 0.5f);
    for (const SRecordedVertex& v : Last())
        EXPECT_EQ(v.diffuse, 0xFFFFFFFFu);
    // Changing this one light to half dims all the corners alike. The alpha of 0x80 is not lit and
    // stays as given.
    RenderState().rectLights.colors[2] = {0.5f, 0.5f, 0.5f};
    RendererTable().DrawScreenRectLit(0, 640, 0, 480, 0, 1, 0, 1, 0x80C86432, 0.5f);
    for (const SRecordedVertex& v : Last()) {
        EXPECT_EQ(v.diffuse, 0x80193264u); // half of red 0x32, green 0x64, blue 0xC8, as ARGB
        EXPECT_EQ(v.rhw, 2.0f);
    }
}

TEST_F(Direct3DPrimitivesTest, IndexedScreenTrianglesTakeAtMost32Vertices)
{
    // The arrays hold 40 vertices so that the call with 33 would still read valid memory; what
    // stops it is the renderer's limit.
    float xy[2 * 40] = {}, uv[2 * 40] = {};
    for (int i = 0; i < 40; ++i)
        xy[2 * i] = static_cast<float>(i);
    // 31 is the highest index allowed with 32 vertices. It is last here and is checked as the last
    // corner sent, which shows that this slot keeps the index order instead of swapping the second
    // and third corners.
    const uint16_t indices[6] = {0, 1, 2, 2, 1, 31};
    RendererTable().DrawScreenTriangles(xy, uv, 32, 2, indices, 0.25f);
    ASSERT_EQ(device->draws.size(), 1u);
    EXPECT_EQ(Last()[5].x, 31.0f);
    EXPECT_EQ(Last()[0].diffuse, 0xFFFFFFFFu);
    RendererTable().DrawScreenTriangles(xy, uv, 33, 2, indices, 0.25f);
    // Index 5 lies beyond the 4 vertices given, so the whole call is refused, just like the one
    // with 33 vertices.
    const uint16_t outside[3] = {0, 1, 5};
    RendererTable().DrawScreenTriangles(xy, uv, 4, 1, outside, 0.25f);
    EXPECT_EQ(device->draws.size(), 1u);
}

class Direct3DQueueTest : public Direct3DPrimitivesTest {
protected:
    // Queues one triangle per texture (its three corners carry the entry index in u).
    void Queue(std::initializer_list<CTexture*> textures)
    {
        // A queue entry is spread over parallel arrays: entry n has key n and the vertices 3n to
        // 3n + 2. The keys grow here as needed, but queueVertices does not, so a test that queues
        // more than the 1000 triangles the fixture reserves must enlarge it first.
        CTriangleQueueKeys& keys = TriangleQueueKeys();
        int32_t& count = TriangleQueueCount();
        for (CTexture* texture : textures) {
            if (keys.GetCount() <= count)
                keys.SetSize(count + 1);
            SetTriangleQueueKey(count, texture, 0);
            for (int k = 0; k < 3; ++k) {
                SD3DVertex& v = Direct3D().queueVertices[static_cast<size_t>(count) * 3 + k];
                // x holds the corner number and u the entry number, so a recorded corner tells
                // where it came from.
                v = SD3DVertex{static_cast<float>(k), 0, 0.5f, 2, 0xFFFFFFFF, 0xFF000000, static_cast<float>(count), 0};
            }
            ++count;
        }
    }
    void TearDown() override
    {
        // The count is cleared before the base class removes the keys; otherwise it would speak of
        // entries that no longer exist.
        TriangleQueueCount() = 0;
        Direct3DPrimitivesTest::TearDown();
    }
};

TEST_F(Direct3DQueueTest, FlushBatchesRunsOfOneTextureInQueueOrder)
{
    CTexture* a = CreateTexture(4, 4, 1, 0x80);
    CTexture* b = CreateTexture(4, 4, 1, 0x80);
    // Only neighbours with the same texture share a batch. The last triangle uses texture a again
    // but must stay behind b, so four entries make three draws.
    Queue({a, a, b, a});
    EXPECT_EQ(RendererTable().FlushTriangleQueue(), 4);
    ASSERT_EQ(device->draws.size(), 3u);
    EXPECT_EQ(device->draws[0].primitiveCount, 2u);
    EXPECT_EQ(device->draws[1].primitiveCount, 1u);
    EXPECT_EQ(device->draws[2].primitiveCount, 1u);
    EXPECT_NE(device->draws[0].texture, device->draws[1].texture);
    EXPECT_EQ(device->draws[0].texture, device->draws[2].texture);
    // Each entry's corners drawn first, third, second.
    EXPECT_EQ(device->draws[0].corners[4].u, 1.0f);
    // Corner 4 is the second one sent for entry 1, which is that entry's third corner, numbered 2.
    EXPECT_EQ(device->draws[0].corners[4].x, 2.0f);
    EXPECT_EQ(device->draws[2].corners[0].u, 3.0f);
    EXPECT_EQ(RenderState().trianglesDrawn, 4);
    EXPECT_EQ(TriangleQueueCount(), 4); // the frame view empties it
    a->Release();
    b->Release();
}

TEST_F(Direct3DQueueTest, BatchesStreamBehindEachOtherAndRestartWhenFull)
{
    CTexture* a = CreateTexture(4, 4, 1, 0x80);
    CTexture* b = CreateTexture(4, 4, 1, 0x80);
    // Room for 16000 queued triangles, well above the 7001 used; -1 leaves the other vertex array
    // as it is.
    Direct3D().ReserveVertices(-1, 3 * 16000);
    std::vector<CTexture*> many(7000, a);
    many.push_back(b);
    for (CTexture* t : many)
        Queue({t});
    // Flushing leaves the queue count alone, so the second flush below draws the same entries.
    // This first one moves the buffer fill positions away from zero, and its records are then
    // thrown away.
    RendererTable().FlushTriangleQueue();
    device->bufferLocks.clear();
    device->draws.clear();
    // The vertex buffer holds 20000 vertices: 6666 triangles, then the rest of the run, then b
    // behind it.
    RendererTable().FlushTriangleQueue();
    ASSERT_EQ(device->draws.size(), 3u);
    // 20000 / 3 gives 6666 whole triangles, or 19998 vertices. The remaining 334 of the 7000 form
    // the second batch.
    EXPECT_EQ(device->draws[0].primitiveCount, 6666u);
    EXPECT_EQ(device->draws[1].primitiveCount, 334u);
    EXPECT_EQ(device->draws[0].minIndex, 0u);
    // The first flush left 1005 vertices in the buffer, so 19998 more do not fit behind them.
    // Discarding starts at the front without waiting for the device to finish with the old
    // contents.
    EXPECT_EQ(device->bufferLocks[0].flags, kLockDiscard);
    EXPECT_EQ(device->draws[1].minIndex, 0u); // restarted: 6666 + 334 triangles do not fit
    // The 334 triangles before it fill vertices 0 to 1001, so b starts at 1002.
    EXPECT_EQ(device->draws[2].minIndex, 3u * 334);
    // Each batch takes two locks, so lock 4 is the first for b. It appends behind data the device
    // may still be reading, and the flag promises not to touch that data.
    EXPECT_EQ(device->bufferLocks[4].flags, kLockNoOverwrite);
    // The index buffer goes on behind its own fill position: 21003 indices from the first flush.
    EXPECT_EQ(device->draws[0].startIndex, 21003u);
    EXPECT_EQ(device->draws[1].startIndex, 21003u + 3 * 6666);
    for (const SDrawCall& call : device->draws)
        EXPECT_EQ(call.corners.size(), call.primitiveCount * 3u);
    // Entry 7000 is the last one queued and the only one with texture b.
    EXPECT_EQ(device->draws[2].corners[0].u, 7000.0f);
    a->Release();
    b->Release();
}

TEST_F(Direct3DPrimitivesTest, ReserveVerticesGrowsKeepsAndFrees)
{
    CDirect3DRenderer& r = Direct3D();
    r.ReserveVertices(10, 20);
    // Marks the last element of each array, so that a resize which lost or moved the contents
    // would show.
    r.vertices[9].x = 5;
    r.queueVertices[19].x = 6;
    // Each argument acts on its own array: -1 leaves it alone, a larger size keeps the contents
    // and zeroes the new elements, and 0 empties it.
    RendererTable().ReserveVertices(100, -1);
    EXPECT_EQ(r.vertices.size(), 100u);
    EXPECT_EQ(r.vertices[9].x, 5.0f);
    EXPECT_EQ(r.vertices[99].x, 0.0f);
    EXPECT_EQ(r.queueVertices.size(), 20u);
    RendererTable().ReserveVertices(-1, 0);
    // Checks the capacity, not the size, because a size of 0 has to give the memory back.
    EXPECT_EQ(r.queueVertices.capacity(), 0u);
    EXPECT_EQ(r.vertices.size(), 100u);
    RendererTable().ReserveVertices(0, -1);
    EXPECT_TRUE(r.vertices.empty());
}

TEST_F(Direct3DPrimitivesTest, StateSlotsSetTheirDeviceStates)
{
    SRendererTable& t = RendererTable();
    // The rows run in order on one device, so earlier states stay set; each row checks only the
    // state it names. The depth test takes any value other than 0 as on, as the row with 5 shows.
    struct Case {
        std::function<void()> call;
        ERenderState state;
        uint32_t value;
    } cases[] = {
        {[&] { t.SetBlendAlpha(); }, kRsDestBlend, kBlendInvSrcAlpha},
        {[&] { t.SetBlendAdditive(); }, kRsSrcBlend, kBlendOne},
        {[&] { t.SetBlendOff(); }, kRsAlphaBlendEnable, 0},
        {[&] { t.SetDepthWrite(0); }, kRsZWriteEnable, 0},
        {[&] { t.SetDepthTest(0); }, kRsZFunc, kCmpAlways},
        {[&] { t.SetDepthTest(5); }, kRsZFunc, kCmpLessEqual},
        {[&] { t.SetFog(0); }, kRsFogEnable, 0},
        {[&] { t.SetSpecular(0); }, kRsSpecularEnable, 0},
        {[&] { t.SetDither(0); }, kRsDitherEnable, 0},
        {[&] {
             // 10.5 is cut to 10, and 300 is limited to 255 so that it cannot spill into the green
             // byte.
             const SColor3 c{10.5f, 20, 300};
             t.SetFogColor(&c);
         },
         kRsFogColor, (10u << 16) | (20u << 8) | 255u},
    };
    for (const Case& c : cases) {
        c.call();
        EXPECT_EQ(device->renderStates[c.state], c.value) << c.state;
    }
    t.SetTextureWrap(0);
    EXPECT_EQ(device->stageStates[0][kTssAddressU], kAddressClamp);
    EXPECT_EQ(device->stageStates[0][kTssAddressV], kAddressClamp);
    t.SetTextureFilter(0, 1);
    EXPECT_EQ(device->stageStates[0][kTssMinFilter], kFilterPoint);
    t.SetTextureFilterModes(7, 3);
    // The second argument goes to the magnification filter as a raw device value.
    EXPECT_EQ(device->stageStates[0][kTssMagFilter], 3u);
}

} // namespace
} // namespace rendertest

namespace rendertest {
namespace {

class Direct3DMeshFacesTest : public Direct3DPrimitivesTest {
protected:
    void SetUp() override
    {
        Direct3DPrimitivesTest::SetUp();
        // The clip flags and queue keys are indexed in step with the vertices and queue entries,
        // so both must have their size before faces are drawn.
        VertexClips().SetSize(8);
        TriangleQueueKeys().SetSize(4);
        // A square of four vertices split into two faces that face the viewer, and one turned
        // away.
        const float xy[4][2] = {{10, 10}, {10, 50}, {50, 10}, {50, 50}};
        for (int i = 0; i < 4; ++i)
            Direct3D().vertices[i] = SD3DVertex{xy[i][0], xy[i][1], 0.5f, 2, 0xFFFFFFFF, 0xFF000000, 0, 0};
        // The second value holds pass bits. Drawing with 1 takes the first three faces and drawing
        // with 3 takes all four. The faces name vertices 0 to 3: top left, bottom left, top right
        // and bottom right.
        faces.Add(SMeshFace{{0, 1, 2}, 1});
        faces.Add(SMeshFace{{2, 1, 3}, 1});
        faces.Add(SMeshFace{{0, 2, 1}, 1}); // back face
        faces.Add(SMeshFace{{0, 1, 3}, 2}); // another pass
    }
    void TearDown() override
    {
        // Faces may still be queued when a test ends, and the base class is about to remove their
        // keys.
        TriangleQueueCount() = 0;
        Direct3DPrimitivesTest::TearDown();
    }
    SFaceList faces;
};

TEST_F(Direct3DMeshFacesTest, DrawsVisibleFacesOfThePassOrQueuesSortedOnes)
{
    RendererTable().DrawMeshFaces(nullptr, &faces, 1);
    // Counts the whole face list, including the face of the other pass and the one turned away;
    // only two are drawn.
    EXPECT_EQ(RenderState().trianglesSubmitted, 4);
    EXPECT_EQ(RenderState().trianglesDrawn, 2);
    ASSERT_EQ(device->draws.size(), 1u);
    EXPECT_EQ(device->draws[0].corners[1].x, 50.0f); // first, third, second
    // Vertex 3 belongs to the second face, so that face is dropped whole and one triangle is left.
    VertexClips()[3].clipped = 1;
    RendererTable().DrawMeshFaces(nullptr, &faces, 1);
    EXPECT_EQ(device->draws.back().primitiveCount, 1u);

    CTexture* sorted = CreateTexture(4, 4, 1, 0x80);
    RenderState().textureFrameSelector = 7;
    // Passing a texture sends the visible faces to the queue under that texture and the current
    // frame selector instead of drawing them.
    RendererTable().DrawMeshFaces(sorted, &faces, 3);
    // Faces 1 and 3 have a clipped corner, face 2 turns away.
    EXPECT_EQ(TriangleQueueCount(), 1);
    EXPECT_EQ(TriangleQueueKeys()[0].texture, sorted);
    EXPECT_EQ(TriangleQueueKeys()[0].frameSelector, 7);
    // The queue keeps the face's own corner order, so vertex 2 stands third. The swap of the
    // second and third corners happens at the flush.
    EXPECT_EQ(Direct3D().queueVertices[2].x, 50.0f);
    EXPECT_EQ(RenderState().trianglesDrawn, 3); // queued faces count when they are flushed
    sorted->Release();
}

TEST_F(Direct3DMeshFacesTest, HitTestNeedsAPointStrictlyInsideAVisibleFace)
{
    // The two front faces meet along the line x + y = 60. (20, 20) lies on one side and (45, 45)
    // on the other, so each is inside a face. (30, 30) is on that line and also on an edge of the
    // fourth face, so it is inside none. (10, 30) is on the left edge and also misses.
    struct Case {
        float x, y;
        int32_t hit;
    } cases[] = {{20, 20, 1}, {45, 45, 1}, {10, 30, 0}, {30, 30, 0} /* on the shared edge */, {60, 20, 0}};
    for (const Case& c : cases) {
        RenderState().hitTestX = c.x;
        RenderState().hitTestY = c.y;
        EXPECT_EQ(RendererTable().HitTestFaces(&faces), c.hit) << c.x << "," << c.y;
    }
    // With no faces the answer is 0, even though the hit point is still set from the last case.
    SFaceList empty;
    EXPECT_EQ(RendererTable().HitTestFaces(&empty), 0);
}

} // namespace
} // namespace rendertest
