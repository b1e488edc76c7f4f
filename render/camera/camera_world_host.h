#pragma once
// The cameras' view of the running game: the four world slots with the shared height planes,
// the current world, and the player the local interface controls. Start-up installs it on the
// program's camera system.

#include "render/camera/camera.h"

class CWorldCameraHost : public ICameraHost {
public:
    bool GetWorld(int index, SCameraWorld* out) override;
    void MakeWorldCurrent(int index) override;
    uint16_t LocalVisibilityMask() override;
    // The area each world's camera may show (none until a level sets one).
    STileRect areas[4];
};
