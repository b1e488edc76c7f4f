#pragma once
// A synthetic world and a fake camera for the terrain scene's passes: a world rectangle on
// planes of its own, a camera that looks straight down (normalised x = (x - target x) / reach,
// y likewise, depth = eye height - z) unless a test gives its own projection, and lighting
// values the test sets.

#include <functional>
#include <memory>
#include <vector>

#include "scene/terrain/terrain_scene.h"

namespace scenetest {

class CFakeCamera final : public ISceneCamera {
public:
    float targetX = 20.5f, targetY = 20.5f;
    float eyeX = 20.5f, eyeY = 20.5f, eyeZ = 30.0f;
    float reach = 4.0f;
    float halfExtent = 1.0f;
    bool tunnel = false;
    float depthScale = 0;
    int projectionUpdates = 0;
    // When set, replaces the straight-down projection.
    std::function<SScenePoint(float, float, float)> project;

    void UpdateProjection() override { ++projectionUpdates; }
    SScenePoint ProjectScreen(float x, float y, float z) const override { return ProjectNormalised(x, y, z); }
    SScenePoint ProjectNormalised(float x, float y, float z) const override
    {
        if (project)
            return project(x, y, z);
        return SScenePoint{(x - targetX) / reach, (y - targetY) / reach, eyeZ - z};
    }
    float VerticalHalfExtent() const override { return halfExtent; }
    void SetDepthScale(float scale) override { depthScale = scale; }
    void GetTarget(float* x, float* y) const override
    {
        *x = targetX;
        *y = targetY;
    }
    void GetEye(float* x, float* y, float* z) const override
    {
        *x = eyeX;
        *y = eyeY;
        *z = eyeZ;
    }
    bool IsTunnelView() const override { return tunnel; }
};

class CFakeSceneHost final : public ITerrainSceneHost {
public:
    CFakeSceneHost()
        : ground(256 * 256, 2048), water(256 * 256, 0), clouds(64 * 64, 0), fog0(64 * 64, 0), fog1(64 * 64, 0),
          tileWords(256 * 256, 0), tunnelKinds(256 * 256, 64)
    {
        world.rect = STileRect{0, 0, 64, 64};
        lighting.diffuse = {0.1f, 0.2f, 0.3f};
        lighting.ambient = {0.5f, 0.4f, 0.3f};
        lighting.water = {0.0f, 0.2f, 0.6f};
        lighting.underwater = {0.1f, 0.1f, 0.1f};
        lighting.sun[0] = 0.0f;
        lighting.sun[1] = 0.0f;
        lighting.sun[2] = 1.0f;
    }

    bool GetWorld(STerrainWorld* out) override
    {
        if (!hasWorld)
            return false;
        *out = world;
        out->ground = ground.data();
        out->water = water.data();
        out->clouds = clouds.data();
        out->fog[0] = fog0.data();
        out->fog[1] = fog1.data();
        out->tileWords = tileWords.data();
        out->tunnelKinds = tunnelKinds.data();
        return true;
    }
    ISceneCamera& Camera() override { return camera; }
    STerrainLighting Lighting() override { return lighting; }
    bool HasVertexFog() override { return vertexFog; }
    bool IsEdgeGridKeyHeld() override { return edgeGridKey; }

    uint16_t& Ground(int x, int y) { return ground[y * 256 + x]; }
    uint16_t& Water(int x, int y) { return water[y * 256 + x]; }

    CFakeCamera camera;
    STerrainWorld world;
    STerrainLighting lighting;
    std::vector<uint16_t> ground, water;
    std::vector<uint8_t> clouds;
    std::vector<uint16_t> fog0, fog1;
    std::vector<uint32_t> tileWords;
    std::vector<uint8_t> tunnelKinds;
    bool hasWorld = true;
    bool vertexFog = true;
    bool edgeGridKey = false;
};

// A scene over its own frame and fake host, with the terrain marked ready (no texture files).
struct SSceneFixture {
    CFakeSceneHost host;
    std::unique_ptr<STerrainFrame> frame = std::make_unique<STerrainFrame>();
    CTerrainScene scene{host, *frame};

    SSceneFixture() { scene.LoadTerrainTextures(nullptr); }
    STerrainWindow& Window() { return frame->window; }
    SVertexState& State(int x, int y) { return frame->state[frame->window.Index(x, y)]; }
    SVertexLight& Light(int x, int y) { return frame->light[frame->window.Index(x, y)]; }
    SVertexScreen& Screen(int x, int y) { return frame->screen[frame->window.Index(x, y)]; }
    uint8_t Visibility(int x, int y) const { return frame->visibility[x * 256 + y]; }
    // A window set by hand, its arrays sized and zeroed.
    void SetWindow(int x0, int y0, int x1, int y1)
    {
        frame->window.Set(x0, y0, x1, y1);
        frame->light.SetSize(0);
        frame->state.SetSize(0);
        frame->screen.SetSize(0);
        frame->water.SetSize(0);
        frame->SizeVertexArrays();
    }
};

} // namespace scenetest
