#pragma once
// The stand-in for the front end's first screen, until the front end exists: once the interface
// is laid out, a set-up game starts on the sample level "First" with the local player and a
// second player in the level's other start. The game flow makes the player's interface controller
// and the interface's viewports; the main view's camera then starts behind the player's start,
// looking towards the middle of the map, zoomed out.

#include "interface/controller/game_interface_service.h"

#include <string>

class CScriptRuntime;
struct SAppServices;

class CFirstScreenInterface final : public CGameInterfaceService {
public:
    using CGameInterfaceService::CGameInterfaceService;
    void LayoutInterface(int width, int height) override;
    std::string FirstScreenFailure() const override { return m_failure; }
    // The editor's panel carries the stand-in tool buttons.
    void AddEditorPanelElements(CDialog* panel) override;
    DialogProc InterfaceWindowProc() override;
    // Once the level has started, the log says which processor runs the scripts and names the
    // services still on their stand-ins.
    void ReportStandInsOf(const SAppServices* services, const CScriptRuntime* scripts)
    {
        m_services = services;
        m_scripts = scripts;
    }
    // "-editor" on the command line: the level editor opens on the sample level instead.
    void OpenEditorInstead() { m_editor = true; }

private:
    bool m_shown = false;
    bool m_editor = false;
    std::string m_failure;
    const SAppServices* m_services = nullptr;
    const CScriptRuntime* m_scripts = nullptr;
};

// Starts the level and points the main view over the local player's start; false when the level
// cannot be started.
bool ShowFirstScreen(const char* level);
// Starts the level editor (interface mode 3) and opens the level in it; false when the editor
// cannot start.
bool ShowEditorOnLevel(const char* level);
// Whether the command line asks for the editor ("-editor", in any case).
bool CommandLineAsksForEditor(int argc, char** argv);
