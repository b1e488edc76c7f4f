#pragma once
// The scene as start-up sees it, until the frame view exists: opening the scene opens the chosen
// display device through OpenRenderer (with the program's renderers registered for their types),
// a frame is an empty frame in the scene's clear colour, and closing closes the renderer.

#include "core/app/app_services.h"

class CRendererStartScene : public IScene {
public:
    CRendererStartScene();
    bool OpenScene(int deviceIndex, IWindowSystem& window) override;
    void CloseScene(bool releaseDisplayMode) override;
    void DrawFrame() override;
};
