// The software pointer (layers, hot spots, frames, timing, forced codes and sizes), the
// magnifier, the logo fade, the placement test pattern and the dial sprite, drawn into a
// recording renderer table.
#include "scene/pointer_overlays.h"

#include "recording_table.h"
#include "render/graphics_settings.h"
#include "render/textures/texture.h"
#include "scene/scene_graphics.h"
#include "scene/scene_renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

using scenetest::CRecordingTable;
using scenetest::Recording;

struct SRect {
    float left, right, top, bottom, u0, u1, v0, v1;
    uint32_t colour;
    bool lit;
};
std::vector<SRect>& Rects()
{
    static std::vector<SRect> rects;
    return rects;
}

class CPointerFake : public IPointerHost {
public:
    int32_t cursor = 0, target = 0, ticks = 0, state = 1;
    bool video = false;
    int32_t mouseX8 = 0, mouseY8 = 0;
    std::vector<std::string> calls;
    int32_t UpdateCursorAndHover() override { return cursor; }
    int32_t CursorForTarget(CGameObject*, int32_t x, int32_t y) override
    {
        calls.push_back("target " + std::to_string(x) + "," + std::to_string(y));
        return target;
    }
    void CloseHoverTooltip() override { calls.push_back("close"); }
    int32_t TicksSinceLastAction() override { return ticks; }
    bool IsVideoPlaying() override { return video; }
    int32_t GameState() override { return state; }
    void MousePosition8(int32_t* x, int32_t* y) override
    {
        *x = mouseX8;
        *y = mouseY8;
    }
    void PickedTile(int32_t* x, int32_t* y) override
    {
        *x = 7;
        *y = 9;
    }
};

// A recording table with screen rectangles, a pointer texture of eight shapes whose hot spots
// are (shape, 2 x shape), 640 x 480 on a y-down screen.
class PointerOverlays : public ::testing::Test {
protected:
    void SetUp() override
    {
        Rects().clear();
        SRendererTable& t = RendererTable();
        t.DrawScreenRect = [](float l, float r, float tp, float b, float u0, float u1, float v0, float v1, uint32_t c,
                              float) {
            Rects().push_back({l, r, tp, b, u0, u1, v0, v1, c, false});
        };
        t.DrawScreenRectLit = [](float l, float r, float tp, float b, float u0, float u1, float v0, float v1,
                                 uint32_t c, float) {
            Rects().push_back({l, r, tp, b, u0, u1, v0, v1, c, true});
        };
        t.ReadScreenPixels = [](int32_t x1, int32_t y1, int32_t, int32_t, uint32_t*) {
            Recording().calls.push_back("read " + std::to_string(x1) + "," + std::to_string(y1));
        };
        t.SetBlendAlpha = [] { Recording().calls.push_back("SetBlendAlpha"); };
        m_savedState = RenderState();
        SRenderState& rs = RenderState();
        rs.screenWidth = 640;
        rs.screenHeight = 480;
        rs.projectionScaleX = 320;
        rs.projectionScaleY = -320;
        rs.colorScale = 255;
        rs.texCoordScale = 1;
        rs.frameNumber = 0;
        m_savedGraphics = SceneGraphics();
        m_savedOffsets = TexelOffsets();
        TexelOffsets() = STexelOffsets{};

        CTexture* pointer = CreateTexture(64, 64, kShapes, 0, "PointerTest");
        pointer->SetFrameLayout(kShapes, 1, 1, 1);
        for (int i = 0; i < kShapes; ++i) {
            CTextureSurface* image = pointer->GetImage(i);
            image->extraValues[0] = uint32_t(i);
            image->extraValues[1] = uint32_t(2 * i);
            image->extraValues[2] = i == 2 || i == 6 ? 1 : 0; // ping-pong shapes
            image->extraValues[3] = i == 3 ? 4 : 0;
        }
        m_savedPointer = SceneResources().pointer;
        SceneResources().pointer = pointer;
        ProgramContext().Bind<IPointerHost>(&m_host);
    }
    void TearDown() override
    {
        ProgramContext().Bind<IPointerHost>(nullptr);
        SceneResources().pointer->Release();
        SceneResources().pointer = m_savedPointer;
        RenderState() = m_savedState;
        SceneGraphics() = m_savedGraphics;
        TexelOffsets() = m_savedOffsets;
    }
    // The quads drawn: (left, top, right, bottom) of each pair of triangles and the shape bound.
    struct SQuad {
        float left, top, right, bottom, u0, v0;
    };
    static std::vector<SQuad> Quads()
    {
        std::vector<SQuad> quads;
        const auto& tris = Recording().triangles;
        for (size_t i = 0; i + 1 < tris.size(); i += 2)
            quads.push_back(
                {tris[i].p[0].x, tris[i].p[0].y, tris[i].p[2].x, tris[i].p[2].y, tris[i].u[0], tris[i].v[0]});
        return quads;
    }
    static int ImageOf(const scenetest::SRecordedTriangle& t)
    {
        for (int i = 0; i < kShapes; ++i)
            if (SceneResources().pointer->GetImage(i) == t.bound)
                return i;
        return -1;
    }

    static constexpr int kShapes = 8;
    CRecordingTable m_table;
    CPointerFake m_host;
    SRenderState m_savedState;
    SSceneGraphics m_savedGraphics;
    STexelOffsets m_savedOffsets;
    CTexture* m_savedPointer = nullptr;
};

TEST(PointerAnimation, LoopsPingPongsAndOneShotsEnd)
{
    struct SCase {
        uint32_t kind;
        bool oneShot;
        std::vector<int32_t> frames; // steps 0, 1, 2, ...
    };
    const SCase cases[] = {
        {0, false, {0, 1, 2, 3, 0, 1, 2, 3, 0}},
        {1, false, {0, 1, 2, 3, 2, 1, 0, 1, 2}},
        {0, true, {0, 1, 2, 3, -1, -1}},          // gone after its fourth step
        {5, true, {0, 1, 2, 3, 2, 1, 0, -1, -1}}, // gone after its seventh step
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + (c.oneShot ? " one-shot" : ""));
        for (size_t s = 0; s < c.frames.size(); ++s)
            EXPECT_EQ(PointerAnimationFrame(c.kind, int32_t(s), c.oneShot), c.frames[s]) << "step " << s;
    }
}

TEST_F(PointerOverlays, LayersDrawAtTheHotSpotWithTheirFrames)
{
    m_host.cursor = 28; // over a view: the code of the target
    m_host.target = 5 | 2 << 8 | 3 << 16 | 1 << 24;
    m_host.mouseX8 = 100 * 8 + 7; // 1/8 pixels round toward zero
    m_host.mouseY8 = 200 * 8;
    RenderState().frameNumber = 3;
    m_host.ticks = 2;
    DrawMousePointer(nullptr);
    const auto quads = Quads();
    ASSERT_EQ(quads.size(), 4u);
    const auto& tris = Recording().triangles;
    EXPECT_EQ(ImageOf(tris[0]), 5);
    EXPECT_EQ(ImageOf(tris[2]), 2);
    EXPECT_EQ(ImageOf(tris[4]), 3);
    EXPECT_EQ(ImageOf(tris[6]), 1);
    // 30 pixels on a 640-wide screen; shape 5's hot spot (5, 10) of a 32-pixel cell.
    EXPECT_FLOAT_EQ(quads[0].left, float(int(100 - 5 * 30.0f / 32)));
    EXPECT_FLOAT_EQ(quads[0].right, float(int(100 + 30 - 5 * 30.0f / 32)));
    EXPECT_FLOAT_EQ(quads[0].top, float(int(200 - 10 * 30.0f / 32)));
    EXPECT_FLOAT_EQ(quads[0].bottom, float(int(200 + 30 - 10 * 30.0f / 32)));
    EXPECT_EQ(tris[0].fog, 255.0f);
    EXPECT_EQ(tris[0].p[0].z, 0.0005f);
    // Frames: shape 5 loops at frame 3 (column 1, row 1); shape 2 ping-pongs at step 3 = frame
    // 3; shape 3's period 4 holds frame 0; the one-shot shape 1 is at tick 2 = frame 2 (row 1).
    EXPECT_FLOAT_EQ(quads[0].u0, 0.5f + 1.0f / 64);
    EXPECT_FLOAT_EQ(quads[0].v0, 0.5f + 1.0f / 64);
    EXPECT_FLOAT_EQ(quads[2].u0, 1.0f / 64);
    EXPECT_FLOAT_EQ(quads[2].v0, 1.0f / 64);
    EXPECT_FLOAT_EQ(quads[3].u0, 1.0f / 64);
    EXPECT_FLOAT_EQ(quads[3].v0, 0.5f + 1.0f / 64);

    // The one-shot layer is gone after its fourth step; empty bytes draw nothing.
    Recording().triangles.clear();
    m_host.ticks = 4;
    DrawMousePointer(nullptr);
    EXPECT_EQ(Quads().size(), 3u);
    // A small code is the interface's own pointer: outside a game the hover is left alone.
    Recording().triangles.clear();
    m_host.calls.clear();
    m_host.cursor = 4;
    m_host.state = 4;
    DrawMousePointer(nullptr);
    EXPECT_EQ(Quads().size(), 1u);
    EXPECT_TRUE(m_host.calls.empty());
}

TEST_F(PointerOverlays, TheViewTargetForcedCodesSizesAndVideos)
{
    // Over a view the code comes from the target under the pointer and the picked tile.
    m_host.cursor = 28;
    m_host.target = 6;
    DrawMousePointer(nullptr);
    EXPECT_EQ(m_host.calls, (std::vector<std::string>{"target 7,9"}));
    ASSERT_EQ(Recording().triangles.size(), 2u);
    EXPECT_EQ(ImageOf(Recording().triangles[0]), 6);

    // Over the interface in a game the hover ends.
    m_host.calls.clear();
    m_host.cursor = 3;
    m_host.state = 1;
    DrawMousePointer(nullptr);
    EXPECT_EQ(m_host.calls, (std::vector<std::string>{"close"}));

    // "Graph.Cursor.Force" 0 shows shape 0; "Graph.Cursor.Size" 32 is 32 pixels at any size.
    Recording().triangles.clear();
    SceneGraphics().cursorForce = 0;
    SceneGraphics().cursorSize = 32;
    RenderState().projectionScaleX = 512;
    m_host.cursor = 5 | 6 << 8;
    m_host.mouseX8 = 50 * 8;
    DrawMousePointer(nullptr);
    ASSERT_EQ(Quads().size(), 1u);
    EXPECT_EQ(ImageOf(Recording().triangles[0]), 0);
    EXPECT_FLOAT_EQ(Quads()[0].right - Quads()[0].left, 32.0f);

    // A shape the texture does not have draws nothing; a playing video hides the pointer.
    Recording().triangles.clear();
    SceneGraphics().cursorForce = 99;
    DrawMousePointer(nullptr);
    EXPECT_TRUE(Recording().triangles.empty());
    SceneGraphics().cursorForce = -1;
    m_host.video = true;
    DrawMousePointer(nullptr);
    EXPECT_TRUE(Recording().triangles.empty());
}

TEST_F(PointerOverlays, TheMagnifierReadsTwoBlocksAtThePointerClampedToTheScreen)
{
    SceneGraphics().zoomin = 2;
    m_host.mouseX8 = 630 * 8;
    m_host.mouseY8 = 10 * 8;
    DrawMousePointer(nullptr);
    std::vector<std::string> reads;
    for (const std::string& call : Recording().calls)
        if (call.rfind("read", 0) == 0)
            reads.push_back(call);
    EXPECT_EQ(reads, (std::vector<std::string>{"read 608,10", "read 608,11"}));
    ASSERT_EQ(Rects().size(), 2u);
    EXPECT_EQ(Rects()[0].left, 200.0f);
    EXPECT_EQ(Rects()[0].right, 264.0f);
    EXPECT_EQ(Rects()[0].top, 100.0f);
    EXPECT_EQ(Rects()[1].left, 400.0f);
}

TEST_F(PointerOverlays, TheLogosShowFor64Frames)
{
    for (CTexture*& logo : SceneResources().logos)
        logo = CreateTexture(4, 4, 1, 0);
    SceneGraphics().logoCounter = 255;
    std::vector<int32_t> alphas;
    int frames = 0;
    while (SceneGraphics().logoCounter > 0) {
        Rects().clear();
        DrawLogoFade();
        ++frames;
        ASSERT_EQ(Rects().size(), 7u) << "four strips round the logos and three logos";
        alphas.push_back(int32_t(Rects()[4].colour >> 24));
    }
    EXPECT_EQ(frames, 64);
    const auto opaque = std::count(alphas.begin(), alphas.end(), 255);
    EXPECT_EQ(opaque, 32);
    EXPECT_TRUE(std::is_sorted(alphas.begin(), alphas.begin() + 17)) << "fading in";
    EXPECT_LT(alphas[0], 8);
    EXPECT_EQ(alphas[16], 255);
    EXPECT_EQ(alphas[47], 255);
    EXPECT_LT(alphas[48], 255);
    EXPECT_TRUE(std::is_sorted(alphas.rbegin(), alphas.rbegin() + 17)) << "fading out";
    // 640 x 480: the logos from x 32 in three 192-pixel squares, the strips round them.
    EXPECT_EQ(Rects()[4].left, 32.0f);
    EXPECT_EQ(Rects()[6].left, 416.0f);
    EXPECT_EQ(Rects()[4].top, 144.0f);
    EXPECT_EQ(Rects()[0].right, 32.0f);
    EXPECT_EQ(Rects()[1].left, 608.0f);
    EXPECT_EQ(Rects()[2].bottom, 144.0f);
    EXPECT_EQ(Rects()[3].top, 336.0f);
    Rects().clear();
    DrawLogoFade();
    EXPECT_TRUE(Rects().empty());
    EXPECT_EQ(SceneGraphics().logoCounter, 0);
    for (CTexture*& logo : SceneResources().logos) {
        if (logo != nullptr)
            logo->Release();
        logo = nullptr;
    }
}

TEST_F(PointerOverlays, ThePlacementTestPattern)
{
    TexelOffsets().xyStart = 0.5f;
    TexelOffsets().xyEnd = -0.25f;
    TexelOffsets().uvStart = 0.125f;
    TexelOffsets().uvEnd = 0.0625f;
    DrawPlacementTest();
    ASSERT_EQ(Rects().size(), 6u);
    EXPECT_FALSE(Rects()[0].lit);
    EXPECT_EQ(Rects()[0].right, 99.75f);
    EXPECT_EQ(Rects()[0].colour, 0xFF00FFFFu) << "yellow, red in the low byte";
    struct SCase {
        float x, y, w, k, r;
    };
    const SCase cases[] = {{0, 0, 32, 1, 1},
                           {100, 100, 32, 1, 1},
                           {200, 200, 64, 0.5f, 1},
                           {400, 200, 128, 0.5f, 2},
                           {300, 300, 128, 0.25f, 1}};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const SRect& r = Rects()[size_t(i + 1)];
        const SCase& c = cases[i];
        EXPECT_TRUE(r.lit);
        EXPECT_FLOAT_EQ(r.left, c.x + 0.5f);
        EXPECT_FLOAT_EQ(r.right, c.x + c.w - 0.25f);
        EXPECT_FLOAT_EQ(r.top, c.y + 0.5f);
        EXPECT_FLOAT_EQ(r.bottom, c.y + c.w - 0.25f);
        EXPECT_FLOAT_EQ(r.u0, c.k * 0.125f);
        EXPECT_FLOAT_EQ(r.u1, c.k * 0.0625f + c.r);
    }
}

TEST_F(PointerOverlays, TheDialTurnsItsSecondImageAboutTheCentre)
{
    CTexture* dial = CreateTexture(8, 8, 2, 0, "DialTest");
    dial->SetFrameLayout(2, 1, 1, 1);
    DrawDialSprite(100, 100, 140, 140, 64, dial);
    const auto& tris = Recording().triangles;
    ASSERT_EQ(tris.size(), 4u);
    EXPECT_EQ(tris[0].bound, dial->GetImage(0));
    EXPECT_EQ(tris[2].bound, dial->GetImage(1));
    EXPECT_FLOAT_EQ(tris[0].p[0].x, 100);
    EXPECT_FLOAT_EQ(tris[0].p[0].y, 100);
    EXPECT_FLOAT_EQ(tris[0].p[0].z, 0.001f);
    // A quarter turn takes the top-left corner to the top-right.
    EXPECT_NEAR(tris[2].p[0].x, 140, 1e-3);
    EXPECT_NEAR(tris[2].p[0].y, 100, 1e-3);
    EXPECT_FLOAT_EQ(tris[2].u[0], 0.0f);
    // Renderers whose y axis points up get the box flipped (window rows from the bottom) and
    // turn it the other way: the same picture, the needle's corner again at the top right.
    Recording().triangles.clear();
    RenderState().projectionScaleY = 320;
    RenderState().screenHeightF = 480;
    DrawDialSprite(100, 100, 140, 140, 64, dial);
    EXPECT_FLOAT_EQ(Recording().triangles[0].p[0].x, 100);
    EXPECT_FLOAT_EQ(Recording().triangles[0].p[0].y, 380);
    EXPECT_NEAR(Recording().triangles[2].p[0].x, 140, 1e-3);
    EXPECT_NEAR(Recording().triangles[2].p[0].y, 380, 1e-3);
    dial->Release();
}

} // namespace
