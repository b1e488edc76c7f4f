#pragma once
// The program's start of a skirmish from the game settings screen: the game starts with the
// screen's slot table; the main view's camera then starts behind the local player's start,
// looking towards the middle of the map, zoomed out, and the fog of war is off (no unit explores
// the map yet). On the sample level "First" the small outpost level is the game's mission world:
// it opens beside the main world on the interface's next frame, and units can be sent there.
//
// The program's screens are the front end's (screens/screen_services.h), whose level editor opens
// the sample level; the program's interface service prints, once the first screen is shown, which
// processor runs the scripts and the services still on their stand-ins.

#include "interface/controller/game_interface_service.h"
#include "screens/game_settings/game_settings_screen.h"
#include "screens/screen_services.h"

class CMissionSlots;
class CScriptRuntime;
struct SAppServices;

class CProgramFrontEndScreens final : public CFrontEndScreenServices {
public:
    // The multiplayer screens (kinds 4 to 7) and the lobby's (10 to 12, 14) before the front
    // end's own.
    DialogProc ScreenProcedure(int32_t kind) override;
    // The main menu's editor opens the sample level in the level editor (the stand-in for the
    // editor's open dialog).
    bool StartLevelEditor() override;
};

class CProgramInterface final : public CGameInterfaceService {
public:
    using CGameInterfaceService::CGameInterfaceService;
    void LayoutInterface(int width, int height) override;
    // The editor's panel carries the editor's tool panel (editor_panel.h).
    void AddEditorPanelElements(CDialog* panel) override;
    DialogProc InterfaceWindowProc() override;
    // The editor's list window is its object panel, with the previews of the recent picks.
    DialogProc EditorListProc() override;
    int OnEditorPanelShown(int shown) override;
    // Back from a lobby game: the lobby's channel is joined again (the front end then shows the
    // channel screen).
    bool RejoinLobbyChannel() override;
    void ReportStandInsOf(const SAppServices* services, const CScriptRuntime* scripts)
    {
        m_services = services;
        m_scripts = scripts;
    }

private:
    bool m_reported = false;
    const SAppServices* m_services = nullptr;
    const CScriptRuntime* m_scripts = nullptr;
};

// Starts the game of the slot table as above: the result of StartSetupGame.
int StartSkirmishGame(const CMissionSlots& setup);
// The game settings screen's start of the program: StartSkirmishGame.
class CSkirmishStart final : public IGameSettingsStart {
public:
    int StartGame(const CMissionSlots& setup) override { return StartSkirmishGame(setup); }
};
// Starts the level editor (interface mode 3) and opens the sample level in it; false when the
// editor cannot start.
bool StartEditorOnSampleLevel();
