#pragma once
// The cameras' view of a running game: the four world slots of its session with the shared height
// planes, the current world, and the player the local interface controls. Start-up makes it over
// the program's session and installs it on the program's camera system.

#include "render/camera/camera.h"

class CGameSession;

class CWorldCameraHost : public ICameraHost {
public:
    explicit CWorldCameraHost(CGameSession& session) : m_session(session) {}

    bool GetWorld(int index, SCameraWorld* out) override;
    void MakeWorldCurrent(int index) override;
    uint16_t LocalVisibilityMask() override;
    // The area each world's camera may show (none until a level sets one).
    STileRect areas[4];

private:
    CGameSession& m_session;
};
