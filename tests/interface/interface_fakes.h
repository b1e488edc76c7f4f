/*
 * Stands in for the program's interface host: it answers questions from fields that a test sets
 * beforehand and notes the requests it receives for the test to check afterwards. SInterfaceScope
 * binds the host in the program context, so interface code that asks for the host reaches this
 * one. A test therefore creates the scope first, adjusts its state and host, and then runs the
 * code.
 */
#pragma once
// A recording interface host and a scope that gives each test its own interface state, toolkit
// and host.

#include "interface/interface_host.h"
#include "interface/interface_state.h"
#include "ui/toolkit.h"

#include <string>
#include <vector>

struct CFakeInterfaceHost : IInterfaceHost {
    bool viewports[3] = {true, true, true};
    // Viewport 1 exists but shows no world, so -1 is reported both for it and for a viewport
    // switched off in the array above.
    int worlds[3] = {0, -1, 2};
    std::vector<std::pair<int, int>> shown;
    std::vector<std::string> calls;
    std::string playerName;
    uint32_t hideMask = 0;
    bool refusePanels = false;
    std::string pointer;
    std::string panelLights = "<none>";
    // -1 means visibility was never set, as distinct from 0 for hidden and 1 for shown.
    int visible[3] = {-1, -1, -1};

    bool HasViewport(int index) override { return viewports[index]; }
    int ViewportWorldIndex(int index) override { return viewports[index] ? worlds[index] : -1; }
    void ShowWorldInViewport(int index, int world) override { shown.emplace_back(index, world); }
    void DeleteViewports() override { calls.push_back("DeleteViewports"); }
    void ClearViewportCameras() override { calls.push_back("ClearViewportCameras"); }
    void LayoutViewports() override { calls.push_back("LayoutViewports"); }
    void SetViewportVisible(int index, bool on) override { visible[index] = on ? 1 : 0; }
    void ShowPanelVariant(bool editor, int on) override
    {
        calls.push_back(std::string(editor ? "editor" : "game") + " panel " + std::to_string(on));
    }
    void ShowMapVariant(bool editor, int on) override
    {
        calls.push_back(std::string(editor ? "editor" : "game") + " map " + std::to_string(on));
    }
    void CloseCornerWindow() override { calls.push_back("CloseCornerWindow"); }
    const char* CurrentPlayerName() override { return playerName.c_str(); }
    int SetPointerTexture(const char* name) override
    {
        pointer = name;
        return 1;
    }
    void LoadPanelLights(const char* path) override { panelLights = path; }
    CDialog* CreateSelectionPanel(const SUiRect& r, uint32_t style, CSkin* skin, bool beside) override
    {
        // Null plays the part of a panel that could not be created; otherwise the base class's own
        // creation runs.
        return refusePanels ? nullptr : IInterfaceHost::CreateSelectionPanel(r, style, skin, beside);
    }
    uint32_t HideMask() override { return hideMask; }
};

// Own state, toolkit and host for one test.
struct SInterfaceScope {
    SInterfaceState state;
    CToolkit toolkit;
    CFakeInterfaceHost host;
    // Declared after the state and toolkit, so both scopes end before the objects they refer to
    // are destroyed.
    CInterfaceStateScope stateScope{state};
    CToolkitScope toolkitScope{toolkit};
    SInterfaceScope() { ProgramContext().Bind<IInterfaceHost>(&host); }
    ~SInterfaceScope()
    {
        // Mask 0 closes the game's and the front end's windows alike. This must come before the
        // unbinding and before the members go, while the state, toolkit and host are all still in
        // place.
        CloseInterfaceWindows(0);
        ProgramContext().Bind<IInterfaceHost>(nullptr);
    }
};
