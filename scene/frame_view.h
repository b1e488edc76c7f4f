#pragma once
// CFrameView: draws one complete frame of the game and presents it: the world views (the current
// view last, the others sealed with depth-only rectangles so that the views need no stencil or
// scissor), the interface, the screen text and the overlays. The main loop calls DrawFrame once
// per frame; the loading and progress screens freeze the scene with EnterModalFrame so that only
// the interface is drawn over the last world image.
//
// The frame view also keeps the frame-time ring that steers the terrain draw distance (the
// slowest of the last three frames decides, with a dead band between 12 and 18 frames per second,
// in steps of 0.25 tiles per frame) and publishes the object under the cursor once per frame.
//
// The views and cameras are the camera system's, the terrain passes the terrain scene's; what
// the frame needs of the game, the interface, the day cycle, the object passes and the overlays
// comes through IFrameViewHost, whose defaults stand for the parts that are not there (nothing
// drawn, nothing paused). Main thread, inside the frame semaphore.

#include <cstdint>

#include "core/containers/ref_object.h"
#include "render/renderer_table.h"

class CCameraSystem;
class CGameObject;
class CTerrainScene;
class IClock;

// The frame's switches ("Graph.*" console variables).
struct SFrameSwitches {
    int32_t freeze = 0;
    int32_t drawInterface = 1;
    int32_t mesh = 1;
    int32_t viewCovers = 0;
    int32_t extraReload = 0;
    int32_t banners = 0;
    int32_t placementTest = 0;
    int32_t mousePointer = 1;
    const char* shownTexture = ""; // "Graph.Texture.Show"
};

// The object passes of one view, run at their fixed points between the terrain batches.
enum EObjectPassStep {
    eCollectSurfaceObjects,
    eCollectTunnelObjects,
    eFirstShadowPass,
    eTunnelFloor, // before the tunnel level's floor: the frame's decal list is emptied
    eMainObjectPass,
    eBuckets0To3,
    eSecondShadowPass,
    eBuckets4To7,
    eLightSpots,
    eBuckets8To11,
    eWeather,
    eSelectionMarks,
};

class IFrameViewHost {
public:
    virtual ~IFrameViewHost() = default;
    virtual bool IsForeground() { return true; }
    virtual uint32_t GameTick() { return 0; }
    virtual int32_t GameState() { return 5; }
    virtual void SetGameState(int32_t) {}
    virtual bool IsGamePaused() { return false; }
    virtual SFrameSwitches Switches() = 0;
    // EnterModalFrame freezes the scene and hides the software pointer.
    virtual void SetFreeze(int32_t on) = 0;
    virtual void SetMousePointer(int32_t on) = 0;
    // The mouse point in 1/8 pixels.
    virtual void MousePosition8(int32_t* x, int32_t* y)
    {
        *x = 0;
        *y = 0;
    }
    // The day cycle for the current view, and its fog colour (0..1).
    virtual void UpdateDayCycle() {}
    virtual SColor3 FogColor() { return SColor3{0, 0, 0}; }
    virtual void DrawObjectPass(EObjectPassStep) {}
    // The strongest camera shake the objects drawn since the last call reported (0: none).
    virtual int32_t TakeCameraShake() { return 0; }
    virtual void PrintStatistics() {}
    virtual void PurgeUnusedTextures() {}
    virtual void PrintFrameStatistics() {}
    virtual void DrawTexelAlignmentTest() {}
    virtual void DrawInterfaceOverlay() {}
    virtual void ScreenPrintAt(int32_t /*column*/, int32_t /*row*/, const char* /*text*/) {}
    virtual void DrawScreenText() {}
    virtual void DrawMousePointer(CGameObject* /*underCursor*/) {}
    virtual void DrawLogoFade() {}
    virtual void DrawPlacementTest() {}
    virtual void CaptureAviFrame() {}
    // Opens a modal dialog that does not cover the views (the toolkit's dialog).
    virtual void OpenModalDialog(void* /*dialog*/) {}
};

class CFrameView {
public:
    static constexpr int kRingSize = 4;

    CFrameView(IFrameViewHost& host, CCameraSystem& cameras, CTerrainScene& terrain, IClock& clock);

    // keepPauseFlag 0 (the main loop) refreshes the weather-animation flag from the game's pause.
    void DrawFrame(int32_t keepPauseFlag);
    void EnterModalFrame(int32_t entering, void* dialog);

    int32_t WeatherAnimation() const { return m_weatherAnimation; }
    // This frame's object under the cursor, which the main object pass fills.
    TRefPtr<CGameObject>& FrameObjectUnderCursor() { return m_frameObject; }
    const float* FrameTimes() const { return m_ring; }
    // The banner texture the "Graph.Banners" grid shows (null: none).
    void SetBannerTexture(class CTexture* banner) { m_banner = banner; }

private:
    void ChooseClearColour(SColor4* colour);
    void DrawWorldViews();
    void DrawView(bool first, bool last);
    // The view's camera moves by a random offset while it shakes, and takes the shake the
    // objects of the last frame reported.
    void ShakeCamera();
    void DrawWorldPasses();
    void DrawOverlays();
    void RecordFrameTime(float seconds);

    IFrameViewHost& m_host;
    CCameraSystem& m_cameras;
    CTerrainScene& m_terrain;
    IClock& m_clock;
    class CTexture* m_banner = nullptr;
    int32_t m_weatherAnimation = 0;
    TRefPtr<CGameObject> m_frameObject;
    float m_ring[kRingSize] = {};
    int32_t m_ringWrite = 0;
    int32_t m_ringStart = 0;
};
