#pragma once
// The game interface as the program's start-up and shutdown see it (IGameInterfaceService):
// the interface state is prepared when the interface is created and torn down when it is
// destroyed; layouts use the scheme that the current player profile keeps for the interface mode
// ("Default" when it keeps none).
// Console output still goes to the terminal until the console window exists, as plain text, a
// line per message. While the
// interface exists the service is also the interface's host for what the program has: the mouse
// of the toolkit's input. Each frame it runs the interface frame update over the toolkit's input.

#include "core/app/app_services.h"
#include "core/text/ref_string.h"
#include "interface/cursor/pointer_host.h"
#include "interface/interface_host.h"
#include "interface/interface_state.h"
#include "interface/toolkit_host.h"

#include <memory>

class CGameSession;
class CInterfaceToolkitService;

class CGameInterfaceService : public IGameInterfaceService, public IInterfaceHost {
public:
    static constexpr const char* kDefaultScheme = "Default";

    // The interface of the game of `session` (the program's), over the toolkit service's input.
    explicit CGameInterfaceService(CGameSession& session, CInterfaceToolkitService* toolkit = nullptr);
    ~CGameInterfaceService() override;

    void ShowConsoleLine(const char16_t* text) override;
    void SetInterfaceScreenSize(int width, int height) override;
    void CreateInterface() override;
    void LayoutInterface(int width, int height) override;
    void DestroyInterface() override;
    void SkipProfileScreen() override;
    // The interface's part of the frame: the input drained through the interface's dispatch, the
    // camera moved by drags, edges and keys.
    void RunInterfaceFrame() override;

    bool HasInterface() const { return m_shell != nullptr; }

    // IInterfaceHost
    void PlaceMouse(int32_t x8, int32_t y8, float speed) override;
    void DrawCompass(CTexture* compass, const SUiRect& box, float angle) override;
    // The mini-map shows the world-map picture (interface/layout/world_map_host.h).
    void AddMiniMapElements(CDialog* map) override;
    // A banner file goes into the scene's banner picture as the image of the side colour.
    void InstallPlayerBanner(const char* path, int colour) override;
    // The current player profile's name and its scheme for an interface mode.
    const char* CurrentPlayerName() override;
    const char* ProfileScheme(int mode) override;
    // The mission's part mask, kept with the campaign state that games save.
    uint32_t HideMask() override;
    // The controller's shown screen dialog (the designer, for one) shows the pause state anew.
    void RefreshDialogPausedInfo() override;

protected:
    CGameSession& Session() const { return m_session; }

private:
    CGameSession& m_session;
    CInterfaceToolkitService* m_toolkit;
    std::unique_ptr<CInterfaceShell> m_shell;
    // While the interface exists: the pointer's host and the toolkit's host.
    CInterfacePointerHost m_pointerHost;
    CInterfaceToolkitHost m_toolkitHost;
    // The texts handed out by CurrentPlayerName and ProfileScheme.
    CRefString m_playerName;
    CRefString m_scheme;
};
