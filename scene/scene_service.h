#pragma once
// The scene as the program sees it: the start-up's IScene (open and close the renderer with the
// scene's resources, draw a frame), the game flow's scene services (reset and release the terrain
// scene with the worlds), the world's terrain services (terrain set textures, normals after
// terrain edits) and the game objects' mesh library (the mesh cache). BindSceneServices installs
// the last three and the day cycle's terrain host; the program calls it once at start.

#include "core/app/app_services.h"
#include "scene/model_preview.h"
#include "scene/movie_player.h"

#include <cstdint>

class CFrameView;
class IDayCycleHost;
class IFrameViewHost;

class CSceneService : public IScene {
public:
    // Binds the model preview of the toolkit's animated buttons while it lives.
    CSceneService();
    ~CSceneService() override;
    void LoadSharedLightTextures() override;
    void ReleaseSharedLightTextures() override;
    void ReleaseAllMeshes() override;
    bool OpenScene(int deviceIndex, IWindowSystem& window) override;
    void CloseScene(bool releaseDisplayMode) override;
    void DrawFrame() override;
    void ResetVisibleArea() override;
    // The intro movies.
    bool OpenVideo(const char* video, const char* sound) override;
    bool PlayVideoFrame() override;
    void CloseVideo() override;

private:
    CMoviePlayer m_movie;
    CSceneModelPreview m_preview;
};

// What the frame asks of the game interface: the mouse point in 1/8 pixels (for the tile and the
// object under the cursor) and the interface's overlay after the scene. A service of the program's
// context, bound while the game interface exists; this stand-in leaves the mouse at 0, 0 and
// draws the toolkit's windows.
class IFrameInterface {
public:
    virtual ~IFrameInterface() = default;
    // x and y are 0 when this is called.
    virtual void MousePosition8(int32_t* x, int32_t* y)
    {
        (void)x;
        (void)y;
    }
    virtual void DrawOverlay();
};

// The program's frame view and the host it draws for.
CFrameView& FrameView();
IFrameViewHost& FrameViewHost();

// Installs the scene's game-flow and terrain services, the objects' mesh library and the day
// cycle's terrain host.
void BindSceneServices();
// The day cycle's side of the program's terrain scene (its textures, fog and tunnel light), which
// BindSceneServices gives the program's day cycle.
IDayCycleHost& SceneDayCycleHost();
