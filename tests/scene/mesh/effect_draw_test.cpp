// Effect mesh drawing: timing and atlas cells, light strengths, the camera-facing explosion,
// children, blending and fog, the ground kinds through the decal slots, the beams, particles, and
// the kinds that need an owner drawing nothing without one.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "render/camera/views.h"
#include "render/render_state.h"
#include "render/renderer_table.h"
#include "scene/mesh/effect_mesh.h"

namespace effect_draw_test {

namespace {

struct STriangle {
    SScreenPoint p[3];
    SColor4 colour;
    float u[3], v[3];
    float fog;
};

struct SDecal {
    char kind;
    int32_t x1, y1, x2, y2;
    float refX, refY;
    int32_t direction;
    float e[4];
    int32_t fog;
};

struct SLog {
    std::vector<std::string> calls;
    std::vector<STriangle> triangles;
    std::vector<SDecal> decals;
};

SLog& Log()
{
    static SLog log;
    return log;
}

void Triangle(const SScreenPoint* a, const SColor4* ca, float ua, float va, float fa, const SScreenPoint* b,
              const SColor4*, float ub, float vb, float, const SScreenPoint* c, const SColor4*, float uc, float vc,
              float)
{
    Log().triangles.push_back({{*a, *b, *c}, *ca, {ua, ub, uc}, {va, vb, vc}, fa});
    Log().calls.push_back("Triangle");
}

int32_t DecalColour(CTexture*, uint32_t, int32_t x1, int32_t y1, int32_t x2, int32_t y2, float cx, float cy, int32_t d,
                    float e1, float e2, float e3, float e4, const SColor4*, int32_t fog)
{
    Log().decals.push_back({'c', x1, y1, x2, y2, cx, cy, d, {e1, e2, e3, e4}, fog});
    Log().calls.push_back("DecalColour");
    return 0;
}

int32_t DecalPacked(CTexture*, uint32_t, int32_t x1, int32_t y1, int32_t x2, int32_t y2, float cx, float cy, int32_t d,
                    float e1, float e2, float e3, float e4, float, int32_t fog)
{
    Log().decals.push_back({'k', x1, y1, x2, y2, cx, cy, d, {e1, e2, e3, e4}, fog});
    Log().calls.push_back("DecalPacked");
    return 0;
}

void Additive() { Log().calls.push_back("Additive"); }
void BlendOff() { Log().calls.push_back("BlendOff"); }
void DepthWrite(int32_t on) { Log().calls.push_back(on != 0 ? "DepthOn" : "DepthOff"); }
void Texturing(int32_t) {}

class COwner final : public IEffectOwner {
public:
    int32_t GetLifetime() const override { return lifetime; }
    int32_t GetRemainingLife() const override { return remaining; }
    bool IsEffectShown() const override { return shown; }
    void GetTargetPoint(int32_t out[3]) const override
    {
        for (int i = 0; i < 3; ++i)
            out[i] = target[i];
    }
    void GetEffectPosition(int32_t out[3]) const override
    {
        for (int i = 0; i < 3; ++i)
            out[i] = position[i];
    }
    uint8_t GetHeading() const override { return heading; }

    int32_t lifetime = 10, remaining = 10;
    bool shown = true;
    int32_t target[3] = {};
    int32_t position[3] = {};
    uint8_t heading = 0;
};

class EffectDrawTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved = Cameras().current;
        std::copy(&Cameras().viewMatrix[0][0], &Cameras().viewMatrix[0][0] + 16, &savedMatrix[0][0]);
        Log() = SLog{};
        ClearRendererTable(RendererTable());
        SRendererTable& t = RendererTable();
        t.DrawTriangleRGBAFog = &Triangle;
        t.DrawTerrainDecalColor = &DecalColour;
        t.DrawTerrainDecalPacked = &DecalPacked;
        t.SetBlendAdditive = &Additive;
        t.SetBlendOff = &BlendOff;
        t.SetDepthWrite = &DepthWrite;
        t.EnableTexturing = &Texturing;
        // The screen shows map x and y directly at depth 1.
        View({{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 0, 0}, {0, 0, 1, 1}});
        Cameras().focalScale = 1;
        Cameras().currentView.centreX = Cameras().currentView.centreY = 0;
        Cameras().current.depthScale = 0.1f;
        Cameras().current.alphaByte = 64;
        Cameras().current.viewAngleByte = 64;
        RenderState().modelTransform = SMatrix44::Identity();
        RenderState().modelTransformDepth = 0;
        EffectFrame() = SEffectFrame{};
    }
    void TearDown() override
    {
        ClearRendererTable(RendererTable());
        Cameras().current = saved;
        std::copy(&savedMatrix[0][0], &savedMatrix[0][0] + 16, &Cameras().viewMatrix[0][0]);
        RenderState().modelTransform = SMatrix44::Identity();
        RenderState().texCoordScale = 1;
        EffectFrame() = SEffectFrame{};
    }
    static void View(const float (&m)[4][4]) { std::copy(&m[0][0], &m[0][0] + 16, &Cameras().viewMatrix[0][0]); }
    static void Rect(float r[4], float half)
    {
        r[0] = -half;
        r[1] = half;
        r[2] = half;
        r[3] = -half;
    }

    CCamera saved;
    float savedMatrix[4][4] = {};
};

TEST_F(EffectDrawTest, TimingFollowsLifeOrTicks)
{
    CEffectMesh e;
    e.frameCount = 10;
    e.windowStart = 250;
    e.windowEndGap = 250;
    // Life-bound: the window of ticks 25..75 of a life of 100; no elapsed tick counts as one.
    const struct {
        int32_t elapsed;
        bool shown;
        float p;
    } life[] = {{24, false, 0}, {25, true, 1.0f / 50}, {50, true, 0.5f}, {75, true, 1}, {76, false, 0}};
    for (const auto& c : life) {
        const SEffectTiming t = ComputeEffectFrameFrom(e, 100, 100 - c.elapsed, true, 0);
        EXPECT_EQ(t.shown, c.shown) << c.elapsed;
        if (c.shown) {
            EXPECT_FLOAT_EQ(t.p, c.p) << c.elapsed;
        }
    }
    // An empty window shows nothing, life-bound or looping.
    e.windowEndGap = 750;
    EXPECT_FALSE(ComputeEffectFrameFrom(e, 100, 50, true, 0).shown);
    e.framePeriod = 1;
    EXPECT_FALSE(ComputeEffectFrameFrom(e, 100, 50, true, 0).shown);

    // Looping: two ticks a frame through frames 4..11, then round again.
    CEffectMesh loop;
    loop.firstFrame = 4;
    loop.frameCount = 8;
    loop.framePeriod = 2;
    std::vector<int32_t> frames;
    for (uint32_t tick = 0; tick <= 16; ++tick) {
        EffectFrame().gameTick = tick;
        frames.push_back(ComputeEffectFrameFrom(loop, 1, 1, true, 0).frame);
    }
    EXPECT_EQ(frames, (std::vector<int32_t>{4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 4}));
    // A looping record without frames (as a damaged binary file could hold) shows nothing.
    loop.frameCount = 0;
    EXPECT_FALSE(ComputeEffectFrameFrom(loop, 1, 1, true, 0).shown);

    // Without an owner a life-bound effect stands at its end.
    CEffectMesh end;
    end.firstFrame = 2;
    end.frameCount = 5;
    const SEffectTiming t = ComputeEffectFrame(end, nullptr);
    EXPECT_TRUE(t.shown);
    EXPECT_FLOAT_EQ(t.p, 1.0f);
    EXPECT_EQ(t.frame, 7);
}

TEST_F(EffectDrawTest, AtlasCells)
{
    RenderState().texCoordScale = 256;
    CEffectMesh e;
    e.firstFrame = 6;
    e.frameCount = 1;
    e.framePeriod = 1;
    e.frameColumns = e.frameRows = 4;
    e.cellWidth = e.cellHeight = 0.25f;
    SEffectTiming t = ComputeEffectFrame(e, nullptr);
    EXPECT_FLOAT_EQ(t.uLeft, 0.5f * 256);
    EXPECT_FLOAT_EQ(t.vTop, 0.25f * 256);
    EXPECT_FLOAT_EQ(t.uRight, 0.75f * 256);
    EXPECT_FLOAT_EQ(t.vBottom, 0.5f * 256);
    // Without a frame layout the whole texture is one cell, whatever the frame.
    e.frameColumns = e.frameRows = 0;
    e.cellWidth = e.cellHeight = 0;
    t = ComputeEffectFrame(e, nullptr);
    EXPECT_FLOAT_EQ(t.uLeft, 0.0f);
    EXPECT_FLOAT_EQ(t.vTop, 0.0f);
    EXPECT_FLOAT_EQ(t.uRight, 256.0f);
    EXPECT_FLOAT_EQ(t.vBottom, 256.0f);
}

TEST_F(EffectDrawTest, LightStrengthFollowsTheLife)
{
    COwner owner;
    owner.lifetime = 90;
    owner.remaining = 60;
    CEffectMesh e;
    const struct {
        int32_t type;
        float strength;
    } cases[] = {{kEffectLightNone, 0},
                 {kEffectLightConst, 1},
                 {kEffectLightPyramid, 2.0f / 3},
                 {kEffectLightTrapezium, 1},
                 {99, 1}};
    for (const auto& c : cases) {
        e.lightType = c.type;
        EXPECT_FLOAT_EQ(GetEffectLightStrength(e, &owner), c.strength) << c.type;
    }
    e.lightType = kEffectLightRandom;
    for (int i = 0; i < 50; ++i) {
        const float s = GetEffectLightStrength(e, &owner);
        EXPECT_GE(s, 0.8f);
        EXPECT_LT(s, 1.2f);
    }
}

// Start (-1, 1, 1, -1), end (-2, 2, 2, -2) at phase 0.5: a square of 3 tiles facing the camera
// around the owner, pulled toward the camera by depthOffset x depthScale.
TEST_F(EffectDrawTest, ExplosionFacesTheCamera)
{
    // The screen shows map y across and z up.
    View({{0, 0, 0, 0}, {1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 1}});
    CEffectMesh e;
    e.effectKind = kEffectExplosion;
    e.frameCount = 1;
    Rect(e.startRect, 1);
    Rect(e.endRect, 2);
    e.depthOffset = 0.5f;
    e.color[0] = e.color[1] = e.color[2] = 1;
    e.alphaStart = 1;
    COwner owner;
    owner.lifetime = 100;
    owner.remaining = 50;
    RenderState().modelTransform.m[3][0] = 5;
    RenderState().modelTransform.m[3][1] = 7;
    RenderState().modelTransform.m[3][2] = 2;
    e.DrawEffect(&owner, 0, 0);
    ASSERT_EQ(Log().triangles.size(), 2u);
    float lowX = 1e9f, highX = -1e9f, lowY = 1e9f, highY = -1e9f;
    for (const STriangle& t : Log().triangles)
        for (const SScreenPoint& p : t.p) {
            lowX = std::min(lowX, p.x);
            highX = std::max(highX, p.x);
            lowY = std::min(lowY, p.y);
            highY = std::max(highY, p.y);
            EXPECT_FLOAT_EQ(p.z, 1.0f - 0.1f * 0.5f);
        }
    EXPECT_FLOAT_EQ(highX - lowX, 3.0f);
    EXPECT_FLOAT_EQ(highY - lowY, 3.0f);
    EXPECT_FLOAT_EQ((highX + lowX) / 2, 7.0f);
    EXPECT_FLOAT_EQ((highY + lowY) / 2, 2.0f);
    EXPECT_EQ(Log().calls, (std::vector<std::string>{"DepthOff", "Triangle", "Triangle", "DepthOn"}));
}

// Additive effects draw without fog and switch blending off afterwards; fog off alone leaves the
// blend mode alone.
TEST_F(EffectDrawTest, AdditiveBlendingAndFog)
{
    CEffectMesh e;
    e.effectKind = kEffectFlatExplosion;
    e.frameCount = 1;
    Rect(e.startRect, 1);
    Rect(e.endRect, 1);
    e.additive = 1;
    e.DrawEffect(nullptr, 0, 0);
    EXPECT_EQ(Log().calls,
              (std::vector<std::string>{"Additive", "DepthOff", "Triangle", "Triangle", "DepthOn", "BlendOff"}));
    EXPECT_FLOAT_EQ(Log().triangles[0].fog, 255.0f);
    Log() = SLog{};
    e.additive = 0;
    e.DrawEffect(nullptr, 0, 1);
    EXPECT_EQ(std::count(Log().calls.begin(), Log().calls.end(), "BlendOff"), 0);
    EXPECT_FLOAT_EQ(Log().triangles[0].fog, 255.0f);
}

// A Shockwave draws only its children, each moved by its position at the phase; a hidden owner
// hides them all.
TEST_F(EffectDrawTest, ChildrenAreDrawnAtTheirPositions)
{
    CEffectMesh parent;
    parent.effectKind = kEffectShockwave;
    for (int i = 0; i < 2; ++i) {
        CEffectMesh* child = new CEffectMesh;
        child->effectKind = kEffectFlatExplosion;
        child->frameCount = 1;
        Rect(child->startRect, 1);
        Rect(child->endRect, 1);
        child->endPosition[i] = i == 0 ? 3.0f : -2.0f;
        parent.AddChild(child);
    }
    COwner owner;
    owner.remaining = 0; // phase 1: the end positions
    parent.DrawEffect(&owner, 0, 0);
    ASSERT_EQ(Log().triangles.size(), 4u);
    const auto centre = [](const STriangle& a, const STriangle& b, int axis) {
        float lo = 1e9f, hi = -1e9f;
        for (const STriangle* t : {&a, &b})
            for (const SScreenPoint& p : t->p) {
                lo = std::min(lo, axis == 0 ? p.x : p.y);
                hi = std::max(hi, axis == 0 ? p.x : p.y);
            }
        return (lo + hi) / 2;
    };
    EXPECT_FLOAT_EQ(centre(Log().triangles[0], Log().triangles[1], 0), 3.0f);
    EXPECT_FLOAT_EQ(centre(Log().triangles[2], Log().triangles[3], 1), -2.0f);
    EXPECT_EQ(RenderState().modelTransformDepth, 0);

    Log() = SLog{};
    owner.shown = false;
    parent.DrawEffect(&owner, 0, 0);
    EXPECT_TRUE(Log().calls.empty());
}

// The ground kinds lay decals over the cells their corners cover; negative frames lay nothing.
TEST_F(EffectDrawTest, GroundKindsUseTheDecalSlots)
{
    CEffectMesh e;
    e.effectKind = kEffectMappedExplosion;
    e.frameCount = 1;
    Rect(e.startRect, 1.3f);
    Rect(e.endRect, 1.3f);
    COwner owner;
    RenderState().modelTransform.m[3][0] = 10.5f;
    RenderState().modelTransform.m[3][1] = 20.5f;
    e.DrawEffect(&owner, 0, 0);
    ASSERT_EQ(Log().decals.size(), 1u);
    const SDecal& d = Log().decals[0];
    EXPECT_EQ(d.kind, 'c');
    EXPECT_EQ(d.x1, 9);
    EXPECT_EQ(d.x2, 12);
    EXPECT_EQ(d.y1, 19);
    EXPECT_EQ(d.y2, 22);
    EXPECT_FLOAT_EQ(d.refX, 11.8f);
    EXPECT_FLOAT_EQ(d.refY, 19.2f);
    EXPECT_EQ(d.direction, 64);
    EXPECT_FLOAT_EQ(d.e[0], -1.3f);
    EXPECT_FLOAT_EQ(d.e[1], 1.3f);
    EXPECT_EQ(d.fog, 1);

    // An additive track: no fog, additive blending switched off again.
    Log() = SLog{};
    e.effectKind = kEffectTrack;
    e.additive = 1;
    e.DrawEffect(&owner, 0, 0);
    ASSERT_EQ(Log().decals.size(), 1u);
    EXPECT_EQ(Log().decals[0].kind, 'k');
    EXPECT_EQ(Log().decals[0].fog, 0);
    EXPECT_EQ(Log().calls, (std::vector<std::string>{"Additive", "DepthOff", "DecalPacked", "DepthOn", "BlendOff"}));

    // Frame -1 at the first tick of a longer life.
    Log() = SLog{};
    e.firstFrame = -1;
    owner.lifetime = owner.remaining = 10;
    for (int32_t kind : {kEffectTrack, kEffectMappedExplosion}) {
        e.effectKind = kind;
        e.DrawEffect(&owner, 0, 0);
    }
    EXPECT_TRUE(Log().decals.empty());
}

// Track, MappedExplosion and the beams read their owner: without one they draw nothing (with one
// they do, so the test cannot pass by drawing nothing at all).
TEST_F(EffectDrawTest, OwnerlessGroundAndBeamKindsDrawNothing)
{
    COwner owner;
    owner.target[0] = 512;
    for (int32_t kind : {kEffectTrack, kEffectMappedExplosion, kEffectLaser, kEffectLaserWall, kEffectElectricalCannon,
                         kEffectLighting}) {
        CEffectMesh e;
        e.effectKind = kind;
        e.frameCount = 1;
        Rect(e.startRect, 1);
        Rect(e.endRect, 1);
        e.halfWidth = 0.25f;
        Log() = SLog{};
        e.DrawEffect(nullptr, 0, 0);
        EXPECT_TRUE(Log().triangles.empty() && Log().decals.empty()) << kind;
        e.DrawEffect(&owner, 0, 0);
        EXPECT_FALSE(Log().triangles.empty() && Log().decals.empty()) << kind;
    }
}

TEST_F(EffectDrawTest, BeamStrips)
{
    CEffectMesh e;
    e.frameCount = 1;
    e.halfWidth = 0.25f;
    COwner owner;
    // A laser's two edges lie 0.5 tile apart along the owner's direction.
    e.effectKind = kEffectLaser;
    owner.target[1] = 5 * 256;
    e.DrawEffect(&owner, 0, 0);
    ASSERT_EQ(Log().triangles.size(), 2u);
    const STriangle& first = Log().triangles[0];
    EXPECT_FLOAT_EQ(first.p[0].x - first.p[2].x, 0.5f);
    EXPECT_FLOAT_EQ(first.p[1].y, 5.0f);

    // Electrical cannon: 2n segments with n = |dx| / 64 + |dy| / 64 kept within 5..15.
    e.effectKind = kEffectElectricalCannon;
    const struct {
        int32_t dx;
        size_t triangles;
    } cannons[] = {{2560, 60}, {256, 20}, {64 * 7, 28}};
    for (const auto& c : cannons) {
        Log() = SLog{};
        owner.target[0] = c.dx;
        owner.target[1] = 0;
        e.DrawEffect(&owner, 0, 0);
        EXPECT_EQ(Log().triangles.size(), c.triangles) << c.dx;
        // The path ends where it began the side steps: at the target.
        EXPECT_FLOAT_EQ(Log().triangles.back().p[2].x, float(c.dx) / 256.0f - 0.25f) << c.dx;
    }

    // Lightning: 30 segments; the same path within a game tick, another in the next.
    e.effectKind = kEffectLighting;
    owner.target[0] = 3 * 256 + 17;
    owner.target[1] = 9 * 256 + 5;
    const auto bolt = [&](uint32_t tick) {
        Log() = SLog{};
        EffectFrame().gameTick = tick;
        e.DrawEffect(&owner, 0, 0);
        std::vector<float> xs;
        for (const STriangle& t : Log().triangles) {
            xs.push_back(t.p[0].x);
            xs.push_back(t.p[0].y);
        }
        return xs;
    };
    const std::vector<float> a = bolt(5);
    EXPECT_EQ(a.size(), 120u);
    EXPECT_EQ(bolt(5), a);
    EXPECT_NE(bolt(6), a);
}

// Particles age by their own counters and draw no children.
TEST_F(EffectDrawTest, ParticlesUseTheirOwnCounters)
{
    CEffectMesh e;
    e.effectKind = kEffectSmoke;
    e.frameCount = 1;
    e.alphaStart = 1;
    e.alphaEnd = 0;
    e.alphaByLife = 1;
    e.windowEndGap = 500;
    Rect(e.startRect, 1);
    Rect(e.endRect, 1);
    e.AddChild(new CEffectMesh);
    e.Child(0)->effectKind = kEffectExplosion;
    e.Child(0)->frameCount = 1;
    DrawEffectParticle(e, 20, 15);
    ASSERT_EQ(Log().triangles.size(), 2u);
    // Alpha by the phase (5 of a window of 10 ticks), not by the life (5 of 20), although the
    // effect asks for alpha by life.
    EXPECT_FLOAT_EQ(Log().triangles[0].colour.alpha, 0.5f);
    Log() = SLog{};
    DrawEffectParticle(e, 20, 21);
    EXPECT_TRUE(Log().triangles.empty());
    e.effectKind = kEffectKilwater;
    DrawEffectParticle(e, 20, 10);
    EXPECT_EQ(Log().triangles.size(), 2u);
}

} // namespace

} // namespace effect_draw_test
