#pragma once
// The stand-in for the game settings screen until it exists: the front end's skirmish screen
// ("DIALOG0003") starts, with its "start game" button, a set-up game on the sample level "First"
// with the local player and a computer player in the level's other start. The main view's camera
// then starts behind the player's start, looking towards the middle of the map, zoomed out.
//
// The program's screens are the front end's (screens/screen_services.h) with this stand-in as
// the procedure of the game settings screen; the program's interface service prints, once the
// first screen is shown, which processor runs the scripts and the services still on their
// stand-ins.

#include "interface/controller/game_interface_service.h"
#include "screens/screen_services.h"

class CScriptRuntime;
struct SAppServices;

class CProgramFrontEndScreens final : public CFrontEndScreenServices {
public:
    DialogProc ScreenProcedure(int32_t kind) override;
    // The main menu's editor opens the sample level in the level editor (the stand-in for the
    // editor's open dialog).
    bool StartLevelEditor() override;
};

class CProgramInterface final : public CGameInterfaceService {
public:
    using CGameInterfaceService::CGameInterfaceService;
    void LayoutInterface(int width, int height) override;
    // The editor's panel carries the stand-in tool buttons (editor_tool_buttons.h).
    void AddEditorPanelElements(CDialog* panel) override;
    DialogProc InterfaceWindowProc() override;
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

// Starts the sample skirmish and points the main view over the local player's start; false when
// the level cannot be started.
bool StartSampleSkirmish();
// Starts the level editor (interface mode 3) and opens the sample level in it; false when the
// editor cannot start.
bool StartEditorOnSampleLevel();
