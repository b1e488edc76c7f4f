// The program's scene: its start-up service, its frame view and the services the world and the
// game flow reach it through.

#include "scene/scene_service.h"

#include "core/app/program_context.h"
#include "core/console/console.h"
#include "core/text/ref_string.h"
#include "core/console/console_entry.h"
#include "platform/cpu/clock.h"
#include "render/direct3d/direct3d_renderer.h"
#include "render/glide/glide_renderer.h"
#include "render/opengl/opengl_renderer.h"
#include "render/graphics_settings.h"
#include "render/screen_text.h"
#include "render/renderer.h"
#include "render/terrain_window.h"
#include "render/textures/texture.h"
#include "render/textures/texture_surface.h"
#include "render/camera/views.h"
#include "scene/day_cycle.h"
#include "scene/frame_view.h"
#include "scene/mesh/mesh_cache.h"
#include "scene/objects/object_passes.h"
#include "scene/pointer_overlays.h"
#include "scene/scene_graphics.h"
#include "scene/scene_renderer.h"
#include "players/player.h"
#include "scene/statistics_overlay.h"
#include "scene/terrain/world_map_picture.h"
#include "scene/terrain/terrain_scene.h"
#include "ui/toolkit.h"
#include "objects/system/object_services.h"
#include "world/game/game_services.h"
#include "world/game/game_state.h"
#include "world/world.h"
#include "world/world_list.h"
#include "world/world_services.h"

namespace {

IFrameInterface g_noInterface;
const TServiceSlot<IFrameInterface> g_frameInterfaceSlot{"IFrameInterface", &g_noInterface};

// The frame as the program has it: the game record's state and tick, the graphics console
// variables, the day cycle, the statistics overlay, the screen text and the toolkit's windows.
class CProgramFrameHost final : public IFrameViewHost {
public:
    uint32_t GameTick() override { return GameRecord().tickCount; }
    int32_t GameState() override { return GameRecord().state; }
    void SetGameState(int32_t state) override { ::SetGameState(state); }
    SFrameSwitches Switches() override
    {
        const SSceneGraphics& g = SceneGraphics();
        SFrameSwitches s;
        s.freeze = g.freeze;
        s.drawInterface = g.drawInterface;
        s.mesh = g.mesh;
        s.viewCovers = g.viewCovers;
        s.extraReload = g.extraReload;
        s.banners = g.banners;
        s.placementTest = g.placementTest;
        s.mousePointer = g.mousePointer;
        s.shownTexture = g.shownTexture.GetText();
        return s;
    }
    void SetFreeze(int32_t on) override { SceneGraphics().freeze = on; }
    void SetMousePointer(int32_t on) override { SceneGraphics().mousePointer = on; }
    void UpdateDayCycle() override { ::UpdateDayCycle(); }
    SColor3 FogColor() override { return DayCycle().current.fogColor; }
    void PrintStatistics() override { StatisticsOverlay().FormatProcessStats(); }
    void PurgeUnusedTextures() override { ::PurgeUnusedTextures(); }
    void PrintFrameStatistics() override { UpdateFrameStatistics(); }
    void DrawInterfaceOverlay() override { g_frameInterfaceSlot.Get().DrawOverlay(); }
    void MousePosition8(int32_t* x, int32_t* y) override
    {
        *x = *y = 0;
        g_frameInterfaceSlot.Get().MousePosition8(x, y);
    }
    // The frame's diagnostic line goes in only while the whole screen text is drawn: in the buffer
    // it would lie over the notices that are drawn without it.
    void ScreenPrintAt(int32_t column, int32_t row, const char* text) override
    {
        if (ScreenTextShown() != 0)
            ScreenWriteAt(column, row, text);
    }
    void DrawScreenText() override { ::DrawScreenText(); }
    void DrawMousePointer(CGameObject* underCursor) override { ::DrawMousePointer(underCursor); }
    void DrawLogoFade() override { ::DrawLogoFade(); }
    void DrawPlacementTest() override { ::DrawPlacementTest(); }
    int32_t TakeCameraShake() override { return ObjectPasses().TakeShake(); }
    // The measurement of the device's pixel and texel offsets runs at the start of the frames
    // until it has found them.
    void DrawTexelAlignmentTest() override { CalibrateTexelOffsets(); }
    void DrawObjectPass(EObjectPassStep step) override
    {
        RunObjectPassStep(ObjectPasses(), step, FrameView().FrameObjectUnderCursor(), GameRecord().state);
    }
};

// The day cycle's side of the terrain scene: the terrain textures, the black-fog flag, the
// tunnel ambient and the fog curve of each view.
class CSceneDayCycleHost final : public IDayCycleHost {
public:
    void LoadTerrainTextures(const char* texturePath) override { TerrainScene().LoadTerrainTextures(texturePath); }
    void SetTerrainFogBlack(bool black) override { TerrainScene().environment.terrainFogBlack = black; }
    SColor3 TunnelAmbient() override { return TerrainScene().environment.tunnelAmbient; }
    void SetFogCurve(float a, float b, float c) override
    {
        STerrainSettings& s = TerrainScene().settings;
        s.fogA = a;
        s.fogB = b;
        s.fogC = c;
    }
};

void SetLightingDefaults() { DayCycle().SetRendererStartDefaults(); }

void SetSelectionDefaults()
{
    SSceneGraphics& g = SceneGraphics();
    g.logoCounter = 0;
    g.selectionShowShield = 1;
    g.selectionShowHP = 1;
    g.selectionShowElectronics = 0;
    g.selectionShowExperience = 1;
    g.selectionShowAmmo = 1;
    g.selectionShowDamaged = 1;
    g.damagedSelectionTicks = 60;
    g.selectionShowRepair = 1;
    g.repairSelectionTicks = 20;
    g.selection = 1;
    g.objectShadows = 1;
}
void LoadPanelLightDefaults() { LoadPanelLights(nullptr); }

class CSceneTerrainServices final : public ITerrainServices {
public:
    // The terrain set names its texture; the texture and the lighting file lie in "Terrains".
    int LoadEnvironmentLighting(const char* textureName) override
    {
        CRefString path;
        path.Format("Terrains\\%s.tex", textureName != nullptr ? textureName : "");
        return ::LoadEnvironmentLighting(path.GetText());
    }
    int InvalidateTerrainCells(CWorld& world, const STileRect& rect, int layer) override
    {
        CCurrentWorldScope current(&world);
        return TerrainScene().UpdateTerrainNormals(rect, layer);
    }
    // A world's terrain texture set is its world-map picture.
    CTexture* BuildTerrainTextureSet(CWorld& world) override
    {
        if (TerrainFrame().textures.terrainSet == nullptr)
            return nullptr;
        // The picture is shaded with the normal factors of the world's whole ground.
        {
            CCurrentWorldScope current(&world);
            TerrainScene().UpdateTerrainNormals(world.rect, 0);
        }
        CTexture* picture = nullptr;
        return RenderWorldMapPicture(world, &picture);
    }
    void UpdateTerrainTextureSet(CWorld& world, CTexture* set, const STileRect& rect) override
    {
        CTextureSurface* image = set != nullptr && set->GetImageCount() == 1 ? set->GetImage(0) : nullptr;
        if (image == nullptr || image->width != kWorldMapPictureSide || image->height != kWorldMapPictureSide)
            return;
        PaintWorldMapRect(world, rect.left, rect.top, rect.right, rect.bottom, image->Pixels());
        // The device copy is made again at the next bind.
        image->Unload();
    }
    void ReleaseTexture(CTexture* texture) override
    {
        if (texture != nullptr)
            texture->Release();
    }
};

class CSceneFlowServices final : public ISceneServices {
public:
    void ResetTerrainAndLighting() override { TerrainScene().ResetSceneEnvironment(); }
    void ReleaseTerrainTextures() override { TerrainScene().ReleaseTerrainScene(); }
    void ReleaseCachedDrawingData() override { TerrainScene().ReleaseTerrainBatchTextures(); }
    void SetCameraMode(int state) override { Cameras().SetCameraMode(state); }
    void SetViewMirrored(int mirrored) override { Cameras().SetViewFlip(mirrored); }
    // The per-player drawing data: the player's banner in the banner picture.
    void AddPlayerToFrameView(CPlayer* player) override
    {
        if (player != nullptr)
            LoadPlayerBanner(*player);
    }
    void RemovePlayerFromFrameView(CPlayer* player) override
    {
        if (player != nullptr)
            ClearPlayerBanner(player->GetSideColor());
    }
    void ResetHiddenSceneState() override
    {
        // The textured terrain comes back if the hidden commands' game had switched it off.
        if (TerrainScene().settings.terrain == 0)
            TerrainScene().settings.terrain = 1;
    }
};

} // namespace

IFrameViewHost& FrameViewHost()
{
    static CProgramFrameHost host;
    return host;
}

void IFrameInterface::DrawOverlay() { Toolkit().DrawTopWindows(); }

CFrameView& FrameView()
{
    static CFrameView view(FrameViewHost(), Cameras(), TerrainScene(), SystemClock());
    return view;
}

IDayCycleHost& SceneDayCycleHost()
{
    static CSceneDayCycleHost host;
    return host;
}

void BindSceneServices()
{
    static CSceneTerrainServices terrain;
    static CSceneFlowServices flow;
    WorldServices().terrain = &terrain;
    GameServices().scene = &flow;
    ProgramContext().Bind<CMeshLibrary>(&SceneMeshLibrary());
    DayCycle().SetHost(&SceneDayCycleHost());
    SceneGraphics().reloadMarkerMeshes = &ReloadMarkerMeshes;
    SSceneStartHooks& hooks = SceneStartHooks();
    hooks.setLightingDefaults = &SetLightingDefaults;
    hooks.setSelectionDefaults = &SetSelectionDefaults;
    hooks.loadPanelLights = &LoadPanelLightDefaults;
}

CSceneService::CSceneService() : m_movie(SystemClock())
{
    ProgramContext().Bind<IModelPreview>(&m_preview);
    SetRendererBackEnd(ERendererType::Direct3D, &Direct3DBackEnd());
    SetRendererBackEnd(ERendererType::Glide, &GlideBackEnd());
    SetRendererBackEnd(ERendererType::OpenGL, &OpenGLBackEnd());
}

CSceneService::~CSceneService()
{
    if (&ModelPreview() == &m_preview)
        ProgramContext().Bind<IModelPreview>(nullptr);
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

bool CSceneService::OpenVideo(const char* video, const char* sound) { return m_movie.OpenMovie(video, sound) != 0; }
bool CSceneService::PlayVideoFrame() { return m_movie.ShowMovieFrame() != 0; }
void CSceneService::CloseVideo() { m_movie.CloseMovie(); }
