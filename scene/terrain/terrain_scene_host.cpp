// The program's terrain scene: the passes read the current world's planes, the camera system's
// current view and camera, and the open renderer's scene light and vertex fog.

#include "scene/terrain/terrain_scene.h"

#include "core/console/console.h"
#include "objects/sight/fog_planes.h"
#include "render/render_state.h"
#include "render/camera/views.h"
#include "world/tiles/tile_planes.h"
#include "world/world.h"
#include "world/world_list.h"

namespace {

class CCameraSceneView final : public ISceneCamera {
public:
    explicit CCameraSceneView(CCameraSystem& cameras) : m_cameras(cameras) {}

    void UpdateProjection() override
    {
        // A camera that never had a depth scale gets a neutral one, so that its projection is
        // defined before the first window sets the real one.
        if (!(m_cameras.current.depthScale > 0.0f))
            m_cameras.current.depthScale = 1.0f;
        m_cameras.BuildViewMatrix();
    }

    SScenePoint ProjectScreen(float x, float y, float z) const override
    {
        const float(&m)[4][4] = m_cameras.viewMatrix;
        const float d = m[0][2] * x + m[1][2] * y + m[2][2] * z + m[3][2];
        const float s = m_cameras.focalScale / d;
        return SScenePoint{(m[0][0] * x + m[1][0] * y + m[3][0]) * s + m_cameras.currentView.centreX,
                           (m[0][1] * x + m[1][1] * y + m[2][1] * z + m[3][1]) * s + m_cameras.currentView.centreY, d};
    }

    SScenePoint ProjectNormalised(float x, float y, float z) const override
    {
        const float(&m)[4][4] = m_cameras.viewMatrix;
        const float k = m_cameras.current.depthScale;
        const float d = m[0][2] * x + m[1][2] * y + m[2][2] * z + m[3][2];
        const float flip = m_cameras.viewFlip;
        const float sx = m_cameras.screen.projectionScaleX * flip, sy = m_cameras.screen.projectionScaleY * flip;
        if (!(k > 0.0f) || sx == 0.0f || sy == 0.0f || d == 0.0f)
            return SScenePoint{2.0f, 2.0f, 0.0f};
        // The view matrix carries the screen scales and the depth scale; without them a point
        // is its camera-space x and y over its depth, times the perspective.
        const float p = m_cameras.current.perspective * k / d;
        return SScenePoint{(m[0][0] * x + m[1][0] * y + m[3][0]) / sx * p,
                           (m[0][1] * x + m[1][1] * y + m[2][1] * z + m[3][1]) / sy * p, d / k};
    }

    float VerticalHalfExtent() const override { return m_cameras.currentView.aspect; }
    void SetDepthScale(float scale) override { m_cameras.current.depthScale = scale; }
    void GetTarget(float* x, float* y) const override
    {
        *x = m_cameras.current.x;
        *y = m_cameras.current.y;
    }
    void GetEye(float* x, float* y, float* z) const override { m_cameras.GetEyePosition(x, y, z); }
    bool IsTunnelView() const override { return m_cameras.current.tunnelView != 0; }

private:
    CCameraSystem& m_cameras;
};

class CProgramTerrainHost final : public ITerrainSceneHost {
public:
    CProgramTerrainHost() : m_camera(Cameras()) {}

    bool GetWorld(STerrainWorld* out) override
    {
        const CWorld* world = CurrentWorld();
        if (world == nullptr)
            return false;
        SWorldPlanes& planes = Planes();
        out->rect = world->rect;
        out->ground = planes.groundHeight;
        out->water = planes.waterHeight;
        out->clouds = planes.weather;
        out->fog[0] = FogPlane(0);
        out->fog[1] = FogPlane(1);
        out->lava = world->levelInfo.waterKind == CLevelInfo::kLiquidNeverJoins;
        out->localFogBit = Cameras().Host().LocalVisibilityMask();
        out->tileWords = planes.tileWord;
        out->tunnelKinds = planes.tunnelCode;
        out->windX = world->wind[3];
        out->windY = world->wind[4];
        out->raining = world->HasWeatherEffect() != 0;
        out->snowing = world->HasSecondWeatherEffect() != 0;
        return true;
    }

    ISceneCamera& Camera() override { return m_camera; }

    STerrainLighting Lighting() override
    {
        const SRenderState& rs = RenderState();
        STerrainLighting l;
        l.diffuse = rs.sceneLight.constant;
        l.ambient = rs.sceneLight.directional;
        l.water = rs.underwaterColor;
        l.underwater = rs.underwaterLightColor;
        for (int i = 0; i < 3; ++i)
            l.sun[i] = rs.sceneLight.direction[i];
        l.colorScale = rs.colorScale;
        return l;
    }

    bool HasVertexFog() override
    {
        // Without an open renderer nothing is known yet; the mode is applied again at terrain load.
        return RendererTable().HasVertexFog == nullptr || RendererTable().HasVertexFog() != 0;
    }

    bool IsEdgeGridKeyHeld() override { return false; }

private:
    CCameraSceneView m_camera;
};

} // namespace

std::unique_ptr<ISceneCamera> MakeCameraSceneView(CCameraSystem& cameras)
{
    return std::make_unique<CCameraSceneView>(cameras);
}

CTerrainScene& TerrainScene()
{
    static CProgramTerrainHost host;
    static CTerrainScene scene(host, TerrainFrame());
    return scene;
}

int32_t RegisterSceneVariables() { return TerrainScene().RegisterSceneVariables(Console()); }
