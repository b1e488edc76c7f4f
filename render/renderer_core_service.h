#pragma once
// The renderer core as the program's start-up and shutdown see it (IRendererCore): the monitor
// list, the renderer type of the chosen device, the enumeration of that type's devices, the
// device choice, the renderer's window-activation slots and the purge of retained textures.
// Interfaces whose renderer is not part of the program enumerate nothing.

#include "core/app/app_services.h"

class CRendererCoreService : public IRendererCore {
public:
    void EnumerateMonitors() override;
    bool IsPrimaryMonitor(intptr_t monitor) override;
    void CreateScreenFont() override;
    void ReleaseScreenFont() override;
    ERendererType GetDefaultRendererType() override;
    void EnumerateOpenGL(IWindowSystem& window) override;
    void EnumerateGlide() override;
    bool CreateDirect3D() override;
    void EnumerateDirect3D() override;
    void ReleaseDirect3D() override;
    int ChooseDevice() override;
    SDeviceSummary GetDevice(int index) override;
    void PurgeUnusedTextures() override;
    // The object under the cursor is let go before the world and the meshes are.
    void ReleasePickedObject() override;
    // The cameras' smooth moves once per game tick and their pan glide once per frame.
    void StepCamera() override;
    void SmoothCamera() override;
    void OnWindowActivate() override;
    void OnWindowDeactivate() override;
};
