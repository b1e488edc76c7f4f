#pragma once
// The interface as the toolkit's host (IToolkitHost): whether a world is shown, the suspension
// of the views under covering dialogs, the interface sounds of buttons, tabs and dialogs (played
// by the program's sound engine), whether the local player's controller exists, and the
// interface's mouse pointer and screen size, which the tooltips place themselves by. Installed
// while the program's interface exists (CGameInterfaceService).

#include "ui/toolkit.h"

class CGameSession;

class CInterfaceToolkitHost final : public IToolkitHost {
public:
    // The toolkit's host over the game of `session` (the program's).
    explicit CInterfaceToolkitHost(CGameSession& session) : m_session(session) {}
    bool IsWorldShown() override;
    void SetViewsSuspended(bool suspended) override;
    void PlayInterfaceSound(int32_t index) override;
    bool HasInterfaceController() override;
    void GetInterfaceCursor(int32_t* x8, int32_t* y8) override;
    void GetInterfaceScreenSize(int32_t* width, int32_t* height) override;

private:
    CGameSession& m_session;
};
