// The Glide drawing and state slots in both record variants: triangle rejection and culling,
// colour packing, fog coordinates, rectangles, the sorted queue and its flush, mesh faces and
// hit tests, the 565 read-back and the state switches.
#include "glide_fixture.h"

#include "render/textures/texture.h"
#include "render/textures/texture_surface.h"

#include <cmath>

namespace rendertest {
namespace glide_primitives_test {

// Opens with fog coordinates (the parameter) or without.
class GlidePrimitivesTest : public GlideFixture, public ::testing::WithParamInterface<bool> {
protected:
    // Any change to the board's configuration has to come before Open, and the frame is begun only
    // when opening succeeded. A failed open comes back as null, so tests assert the result before
    // they touch the recording.
    glide::CRecordingBackEnd* OpenVariant()
    {
        // With no extensions offered, the renderer opens without fog coordinates and uses the
        // plain vertex records.
        if (!GetParam())
            Board().config.extensions = "";
        glide::CRecordingBackEnd* rec = Open();
        if (rec != nullptr) {
            const SColor4 black{0, 0, 0, 255};
            RendererTable().BeginFrame(&black, 1);
        }
        return rec;
    }
    // Valid only once something has been drawn, since it takes the back of the list. It refers
    // into that list, so a test that compares two draws copies the first one before it makes the
    // second.
    const glide::SRecordedDraw& Last() { return recording->draws.back(); }
};

// Triangle colours run from 0 to 255 per channel, while the rectangle lights further down use 0 to
// 1.
const SColor3 kWhite{255, 255, 255};

TEST_P(GlidePrimitivesTest, TrianglesOutsideTheBoxAreDroppedButCountedAsSubmitted)
{
    ASSERT_NE(OpenVariant(), nullptr);
    const float w = RenderState().screenWidthF;
    struct Case {
        SScreenPoint a;
        bool drawn;
    } cases[] = {
        {{w + 200.0f, 10, 0.5f}, true}, {{w + 200.5f, 10, 0.5f}, false}, {{10, 2000.5f, 0.5f}, false},
        {{-2000, -2000, 0}, true},      {{10, 10, 1.0f}, true},          {{10, 10, 1.0001f}, false},
        {{10.7f, 10, 0.5f}, true},
    };
    for (const Case& c : cases) {
        // These two corners stay well inside the box, so the outcome depends on corner a alone.
        const SScreenPoint b{50, 10, 0.5f}, d{10, 50, 0.5f};
        const size_t before = recording->draws.size();
        const int32_t submitted = RenderState().trianglesSubmitted, drawn = RenderState().trianglesDrawn;
        RendererTable().DrawTriangle(&c.a, &kWhite, 0, 0, &b, &kWhite, 256, 0, &d, &kWhite, 0, 256);
        EXPECT_EQ(RenderState().trianglesSubmitted, submitted + 1);
        EXPECT_EQ(RenderState().trianglesDrawn, drawn + (c.drawn ? 1 : 0)) << c.a.x << " " << c.a.y;
        EXPECT_EQ(recording->draws.size(), before + (c.drawn ? 1 : 0));
        // After a dropped triangle the last record still belongs to an earlier case, so it is read
        // only when this case drew.
        if (c.drawn) {
            EXPECT_FLOAT_EQ(Last().corners[0].x, c.a.x) << "no rounding to whole pixels";
        }
    }
}

// With y growing downwards, a, b, c gives the cross product 0 x 0 - 10 x 10 = -100 and is kept.
// Swapping b and c gives +100 and is dropped. Only a positive value culls, so zero area passes.
TEST_P(GlidePrimitivesTest, CulledSlotsDropTrianglesThatTurnAwayOnTheScreen)
{
    ASSERT_NE(OpenVariant(), nullptr);
    const SScreenPoint a{0, 0, 0.5f}, b{0, 10, 0.5f}, c{10, 0, 0.5f};
    SRendererTable& t = RendererTable();
    const int32_t drawn = RenderState().trianglesDrawn;
    t.DrawTriangleFogCulled(&a, &kWhite, 0, 0, 255, &b, &kWhite, 0, 0, 255, &c, &kWhite, 0, 0, 255);
    EXPECT_EQ(RenderState().trianglesDrawn, drawn + 1);
    t.DrawTriangleFogCulled(&a, &kWhite, 0, 0, 255, &c, &kWhite, 0, 0, 255, &b, &kWhite, 0, 0, 255);
    EXPECT_EQ(RenderState().trianglesDrawn, drawn + 1);
    const SColor4 white4{255, 255, 255, 255};
    // Corner a is given twice, which makes the area exactly 0.
    t.DrawTriangleRGBAFogCulled(&a, &white4, 0, 0, 255, &a, &white4, 0, 0, 255, &c, &white4, 0, 0, 255);
    EXPECT_EQ(RenderState().trianglesDrawn, drawn + 2) << "a degenerate triangle is drawn";
}

TEST_P(GlidePrimitivesTest, ColoursRoundHalvesToEvenAndDepthFollowsTheMapping)
{
    ASSERT_NE(OpenVariant(), nullptr);
    const SScreenPoint p[3] = {{0, 0, 0}, {0, 10, 1}, {10, 0, 0.5f}};
    // Each channel tests one rounding case: 127.5 goes up to 128, 128.5 goes down to 128, 0.4
    // becomes 0 and 254.5 becomes 254. Rounding halves upwards would give 129 and 255 instead.
    const SColor4 c{127.5f, 128.5f, 0.4f, 254.5f};
    RendererTable().DrawTriangleRGBA(&p[0], &c, 1, 2, &p[1], &c, 3, 4, &p[2], &c, 5, 6);
    const glide::SBoardVertex& v = Last().corners[0];
    EXPECT_EQ(v.argb, 254u << 24 | 128u << 16 | 128u << 8 | 0u);
    // Board depth is 49152 - 32768 x depth, so nearer points get larger values: depth 0 gives
    // 49152 and depth 1 gives 16384.
    EXPECT_FLOAT_EQ(Last().corners[0].z, 49152.0f);
    EXPECT_FLOAT_EQ(Last().corners[1].z, 16384.0f);
    EXPECT_FLOAT_EQ(Last().corners[2].s, 5.0f) << "triangle coordinates are used as given";
    // The range is applied before the board mapping. Depth 0 becomes 0.25 and lands on 49152 -
    // 8192 = 40960; depth 1 becomes 0.75 and lands on 49152 - 24576 = 24576.
    RendererTable().SetDepthRange(0.25f, 0.75f);
    RendererTable().DrawTriangleRGBA(&p[0], &c, 1, 2, &p[1], &c, 3, 4, &p[2], &c, 5, 6);
    EXPECT_FLOAT_EQ(Last().corners[0].z, 40960.0f);
    EXPECT_FLOAT_EQ(Last().corners[1].z, 24576.0f);
}

TEST_P(GlidePrimitivesTest, FogValuesBecomeFogCoordinatesOnlyWithTheFogVariant)
{
    ASSERT_NE(OpenVariant(), nullptr);
    const bool fog = GetParam();
    RendererTable().SetFog(1);
    // A ramp of 0, 4, ... 252 is written straight to the board, so the expected fog amounts follow
    // from known entries.
    Board().fogTable.assign(64, 0);
    for (int i = 0; i < 64; ++i)
        Board().fogTable[size_t(i)] = uint8_t(i * 4);
    const SScreenPoint p[3] = {{0, 0, 0.5f}, {0, 10, 0.5f}, {10, 0, 0.5f}};
    RendererTable().DrawTriangleFog(&p[0], &kWhite, 0, 0, 255, &p[1], &kWhite, 0, 0, 0, &p[2], &kWhite, 0, 0, 254.9f);
    // Copied, because the plain triangle drawn next becomes the last record.
    const glide::SRecordedDraw fogged = Last();
    RendererTable().DrawTriangle(&p[0], &kWhite, 0, 0, &p[1], &kWhite, 0, 0, &p[2], &kWhite, 0, 0);
    const glide::SRecordedDraw plain = Last();
    if (fog) {
        // 255: coordinate 1, no fog; 0: the far end of the table; 254.9 takes entry 254.
        EXPECT_FLOAT_EQ(fogged.corners[0].fog, 0.0f);
        EXPECT_NEAR(fogged.corners[1].fog, 252.0f / 255.0f, 0.01f);
        // The fraction is cut off: 254.9 becomes entry 254, whose coordinate is 2 to the power
        // (254 - 255) / 16, about 0.958. That is just short of 1, so a little fog must remain.
        EXPECT_NEAR(fogged.corners[2].fog, glide::FogAmount(std::exp2(-1.0f / 16.0f), Board().fogTable), 1e-6f);
        EXPECT_GT(fogged.corners[2].fog, 0.0f);
        EXPECT_FLOAT_EQ(plain.corners[1].fog, 0.0f) << "the slots without fog values carry none";
    } else {
        // Without fog coordinates the fog slot has to give the same corners and colours as the
        // slot that takes no fog values, even though fog was switched on above.
        for (int i = 0; i < 3; ++i) {
            EXPECT_FLOAT_EQ(fogged.corners[size_t(i)].fog, 0.0f);
            EXPECT_FLOAT_EQ(fogged.corners[size_t(i)].x, plain.corners[size_t(i)].x);
            EXPECT_EQ(fogged.corners[size_t(i)].argb, plain.corners[size_t(i)].argb);
        }
        EXPECT_EQ(Board().state.fogMode, glide::kFogDisable) << "fog stays off without fog coordinates";
    }
}

TEST_P(GlidePrimitivesTest, RectanglesSwapRedAndBlueScaleTheirCoordinatesAndLightEveryCorner)
{
    ASSERT_NE(OpenVariant(), nullptr);
    SRendererTable& t = RendererTable();
    // The arguments run left, right, top, bottom, then the texture range in the same order, then
    // colour and depth. Texture coordinates are scaled by 256 here, so 1 becomes 256 and 0.5
    // becomes 128, whereas triangles pass theirs through unchanged.
    t.DrawScreenRect(4, 12, 0, 4, 0, 1, 0, 0.5f, 0xFF0000FFu, 0.001f);
    const glide::SRecordedDraw rect = Last();
    ASSERT_EQ(rect.corners.size(), 6u);
    EXPECT_EQ(rect.corners[0].argb, 0xFFFF0000u);
    EXPECT_FLOAT_EQ(rect.corners[0].z, 49152.0f - 32.768f);
    // Corners 0, 1, 2, 2, 1, 3: the last is (right, bottom).
    EXPECT_FLOAT_EQ(rect.corners[5].x, 12.0f);
    EXPECT_FLOAT_EQ(rect.corners[5].y, 4.0f);
    EXPECT_FLOAT_EQ(rect.corners[5].s, 256.0f);
    EXPECT_FLOAT_EQ(rect.corners[5].t, 128.0f);

    // A white rectangle is lit too: only the constant light, half grey.
    SRectLights& lights = RenderState().rectLights;
    // Clearing the lights first leaves entry 2, the constant light, as the only contribution.
    lights = SRectLights{};
    lights.colors[2] = SColor3{0.5f, 0.25f, 1.0f};
    t.DrawScreenRectLit(0, 64, 0, 48, 0, 1, 0, 1, 0xFFFFFFFFu, 0.5f);
    // Lit channels are cut, not rounded: 0.5 x 255 = 127.5 gives 127 and 0.25 x 255 = 63.75 gives
    // 63. Alpha is not dimmed by the light.
    EXPECT_EQ(Last().corners[0].argb, 0xFF000000u | 127u << 16 | 63u << 8 | 255u);
    // A point light at the top left corner saturates that corner only.
    lights.lights[0] = SRectLight{0, 0, 0.5f};
    // The constant light set above still applies. At the light's own position the sum is limited
    // to full brightness, so the colour's 0x80 comes out unchanged, while the opposite corner gets
    // less.
    lights.colors[0] = SColor3{1, 1, 1};
    t.DrawScreenRectLit(0, 640, 0, 480, 0, 1, 0, 1, 0xFF000080u, 0.5f);
    EXPECT_EQ(Last().corners[0].argb & 0xFFFFFF, 0x800000u) << "the red of the low byte goes to bits 16-23";
    EXPECT_NE(Last().corners[5].argb, Last().corners[0].argb);
}

TEST_P(GlidePrimitivesTest, TheQueueTakesSortedFacesAndItsFlushRebindsOnlyOnChange)
{
    ASSERT_NE(OpenVariant(), nullptr);
    const bool fog = GetParam();
    // The sorted flag is what makes DrawMeshFaces queue a face instead of drawing it at once.
    CTexture* a = CreateTexture(32, 32, 1, kTextureSorted);
    CTexture* b = CreateTexture(32, 32, 1, kTextureSorted);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // Four faces over one triangle of the buffer facing the viewer.
    ASSERT_GE(VertexClips().GetCount(), 3);
    // Each variant reads its own vertex buffer, so the corners must be written to the one that
    // belongs to the opened variant. The clip flags are shared by both and are cleared here so
    // that the faces are not skipped.
    auto setVertex = [fog](int i, float x, float y) {
        SGlideVertex& v = fog ? GlideFogVertices()[size_t(i)] : GlideVertices()[size_t(i)];
        v.x = x;
        v.y = y;
        v.w = 1;
        VertexClips()[i].clipped = 0;
    };
    setVertex(0, 10, 10);
    setVertex(1, 10, 50);
    setVertex(2, 50, 10);
    SFaceList faces;
    faces.Add(SMeshFace{{0, 1, 2}, 1});
    SRendererTable& t = RendererTable();
    const int32_t drawn = RenderState().trianglesDrawn;
    for (CTexture* texture : {a, a, b, a})
        t.DrawMeshFaces(texture, &faces, 1);
    EXPECT_EQ(RenderState().trianglesDrawn, drawn) << "sorted faces wait for the flush";
    EXPECT_EQ(TriangleQueueCount(), 4);
    const size_t draws = recording->draws.size();
    EXPECT_EQ(t.FlushTriangleQueue(), 4);
    EXPECT_EQ(recording->draws.size(), draws + 4);
    EXPECT_EQ(RenderState().trianglesDrawn, drawn + 4);
    // Flushing twice draws the same four faces again, so whoever starts a new frame has to reset
    // the count.
    EXPECT_EQ(t.FlushTriangleQueue(), 4) << "the flush leaves the count to the frame view";
    EXPECT_EQ(recording->draws.size(), draws + 8);

    // A full queue drops the faces that do not fit.
    TriangleQueueKeys().SetSize(5);
    t.DrawMeshFaces(a, &faces, 1);
    t.DrawMeshFaces(a, &faces, 1);
    EXPECT_EQ(TriangleQueueCount(), 5);
    // Reset by hand, since a flush would not do it, and before the textures of the queued faces
    // are released.
    TriangleQueueCount() = 0;
    a->Release();
    b->Release();
}

TEST_P(GlidePrimitivesTest, MeshFacesSkipClippedBackAndOtherPassFacesAndHitStrictlyInside)
{
    ASSERT_NE(OpenVariant(), nullptr);
    const bool fog = GetParam();
    auto setVertex = [fog](int i, float x, float y, int clipped) {
        SGlideVertex& v = fog ? GlideFogVertices()[size_t(i)] : GlideVertices()[size_t(i)];
        v.x = x;
        v.y = y;
        VertexClips()[i].clipped = clipped;
    };
    setVertex(0, 10, 10, 0);
    setVertex(1, 10, 50, 0);
    setVertex(2, 50, 10, 0);
    // Vertex 3 is the only clipped one. Face 0, 1, 3 winds towards the viewer just like 0, 1, 2,
    // so its clipped corner is the reason it is skipped.
    setVertex(3, 60, 60, 1);
    SFaceList faces;
    faces.Add(SMeshFace{{0, 1, 2}, 1});   // drawn
    faces.Add(SMeshFace{{0, 2, 1}, 1});   // turned away
    faces.Add(SMeshFace{{0, 1, 3}, 1});   // clipped corner
    faces.Add(SMeshFace{{0, 1, 2}, 2});   // another pass
    faces.Add(SMeshFace{{0, 1, 999}, 1}); // beyond the buffer
    const size_t draws = recording->draws.size();
    // A null texture is not sorted, so the one face that passes is drawn immediately.
    RendererTable().DrawMeshFaces(nullptr, &faces, 1);
    EXPECT_EQ(recording->draws.size(), draws + 1);
    // The triangle is bounded by x = 10, y = 10 and x + y = 60. Point (29, 29) sums to 58 and
    // hits, (31, 31) sums to 62 and misses, and (10, 20) lies on an edge and does not count.
    struct Case {
        float x, y;
        int32_t hit;
    } cases[] = {{20, 20, 1}, {10, 20, 0}, {5, 5, 0}, {29, 29, 1}, {31, 31, 0}};
    for (const Case& c : cases) {
        RenderState().hitTestX = c.x;
        RenderState().hitTestY = c.y;
        EXPECT_EQ(RendererTable().HitTestFaces(&faces), c.hit) << c.x << " " << c.y;
    }
}

TEST_P(GlidePrimitivesTest, ReadBackWidensThe565Buffer)
{
    ASSERT_NE(OpenVariant(), nullptr);
    // The buffer is one row of 640 pixels after another, so index 640 is the first pixel of the
    // second row.
    recording->colourBuffer[0] = 0xFFFF;
    recording->colourBuffer[1] = 0xF800;
    recording->colourBuffer[640] = 0x001F;
    uint32_t one = 0;
    RendererTable().ReadScreenPixels(0, 0, 0, 0, &one);
    // Channels are shifted up and their low bits stay zero: 31 x 8 = 248 and 63 x 4 = 252, so
    // white does not come back as 255.
    EXPECT_EQ(one, 0xFFF8FCF8u) << "white reads red 248, green 252, blue 248";
    uint32_t block[4] = {};
    // Both ends of the range are included, so 0 to 1 each way fills four words and 0 to 0 reads
    // one pixel.
    RendererTable().ReadScreenPixels(0, 0, 1, 1, block);
    EXPECT_EQ(block[1], 0xFF0000F8u) << "red in the low byte";
    EXPECT_EQ(block[2], 0xFFF80000u) << "rows from the top";
}

TEST_P(GlidePrimitivesTest, StateSlotsSetTheBoard)
{
    ASSERT_NE(OpenVariant(), nullptr);
    SRendererTable& t = RendererTable();
    // A reference to the live state, so each check sees the slot called just before it.
    const glide::SBoardState& s = Board().state;
    t.SetDepthTest(0);
    EXPECT_EQ(s.depthFunction, glide::kCmpAlways);
    t.SetDepthTest(1);
    // Greater or equal, because nearer points have larger board depths.
    EXPECT_EQ(s.depthFunction, glide::kCmpGEqual);
    t.SetDepthWrite(0);
    EXPECT_EQ(s.depthMask, 0);
    t.SetTextureWrap(0);
    EXPECT_EQ(s.tmu[0].clampS, glide::kTextureClampClamp);
    t.SetTextureFilter(1, 0);
    EXPECT_EQ(s.tmu[0].minFilter, glide::kTextureFilterBilinear);
    t.SetDither(0);
    EXPECT_EQ(s.tmu[0].mipMapMode, glide::kMipMapNearest);
    // Fog colours are cut, not rounded: 16.7 gives 16, which is 0x10.
    const SColor3 fogColour{16.7f, 32, 64};
    t.SetFogColor(&fogColour);
    EXPECT_EQ(s.FogArgb() & 0xFFFFFF, 0x102040u);
    EXPECT_EQ(s.ConstantArgb() & 0xFFFFFF, 0x102040u);
    // Each side is multiplied by the other's colour and the two are added, giving twice the
    // product: 0.5 over 0.6 yields 0.3 + 0.3 = 0.6.
    t.SetBlendModulate2x();
    EXPECT_EQ(s.rgbSource, glide::kBlendOtherColor);
    EXPECT_EQ(s.rgbDest, glide::kBlendOtherColor);
    t.SetBlendAlpha();
    EXPECT_EQ(s.alphaCombine.other, glide::kCombineOtherIterated);
    t.EnableTexturing(0);
    EXPECT_FALSE(s.UsesTexture());
    t.EnableTexturing(1);
    EXPECT_TRUE(s.UsesTexture());
}

// Runs every test above twice, once with each record variant.
INSTANTIATE_TEST_SUITE_P(Variants, GlidePrimitivesTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "FogCoordinates" : "NoFogCoordinates";
                         });

} // namespace glide_primitives_test
} // namespace rendertest
