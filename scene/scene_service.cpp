// The program's scene: its start-up service, its frame view and the services the world and the
// game flow reach it through.

#include "scene/scene_service.h"

#include "core/console/console.h"
#include "core/console/console_entry.h"
#include "platform/cpu/clock.h"
#include "render/direct3d/direct3d_renderer.h"
#include "render/renderer.h"
#include "render/texture.h"
#include "render/views.h"
#include "scene/frame_view.h"
#include "scene/mesh_cache.h"
#include "scene/scene_renderer.h"
#include "scene/terrain_scene.h"
#include "world/game_services.h"
#include "world/game_state.h"
#include "world/world.h"
#include "world/world_list.h"
#include "world/world_services.h"

namespace {

// The frame as the program has it so far: the game record's state and tick, the terrain pick
// and the renderer's texture purge. The switches are the frame's own until the graphics console
// variables hold them.
class CProgramFrameHost final : public IFrameViewHost {
public:
    uint32_t GameTick() override { return GameRecord().tickCount; }
    int32_t GameState() override { return GameRecord().state; }
    void SetGameState(int32_t state) override { ::SetGameState(state); }
    SFrameSwitches& Switches() override { return m_switches; }
    void PurgeUnusedTextures() override { ::PurgeUnusedTextures(); }

private:
    SFrameSwitches m_switches;
};

class CSceneTerrainServices final : public ITerrainServices {
public:
    int LoadEnvironmentLighting(const char* textureName) override
    {
        return TerrainScene().LoadTerrainTextures(textureName);
    }
    int InvalidateTerrainCells(CWorld& world, const STileRect& rect, int layer) override
    {
        CCurrentWorldScope current(&world);
        return TerrainScene().UpdateTerrainNormals(rect, layer);
    }
};

class CSceneFlowServices final : public ISceneServices {
public:
    void ResetTerrainAndLighting() override { TerrainScene().ResetSceneEnvironment(); }
    void ReleaseTerrainTextures() override { TerrainScene().ReleaseTerrainScene(); }
    void ReleaseCachedDrawingData() override { TerrainScene().ReleaseTerrainBatchTextures(); }
    void SetCameraMode(int state) override { Cameras().SetCameraMode(state); }
};

} // namespace

IFrameViewHost& FrameViewHost()
{
    static CProgramFrameHost host;
    return host;
}

CFrameView& FrameView()
{
    static CFrameView view(FrameViewHost(), Cameras(), TerrainScene(), SystemClock());
    return view;
}

void BindSceneServices()
{
    static CSceneTerrainServices terrain;
    static CSceneFlowServices flow;
    WorldServices().terrain = &terrain;
    GameServices().scene = &flow;
}

CSceneService::CSceneService()
{
    SetRendererBackEnd(ERendererType::Direct3D, &Direct3DBackEnd());
}

void CSceneService::LoadSharedLightTextures() { LoadMeshLightTextures(); }
void CSceneService::ReleaseSharedLightTextures() { ReleaseMeshLightTextures(); }
void CSceneService::ReleaseAllMeshes() { ::ReleaseAllMeshes(); }

bool CSceneService::OpenScene(int deviceIndex, IWindowSystem& window)
{
    if (StartSceneRenderer(deviceIndex, window) == 0)
        return false;
    FrameView().SetBannerTexture(SceneResources().banner);
    return true;
}

void CSceneService::CloseScene(bool releaseDisplayMode)
{
    FrameView().SetBannerTexture(nullptr);
    StopSceneRenderer(releaseDisplayMode ? 1 : 0);
}

void CSceneService::DrawFrame() { FrameView().DrawFrame(0); }

void CSceneService::ResetVisibleArea() { TerrainFrame().window.SetNone(); }
