#pragma once
// What the game interface's state and layout need of the parts of the game that are built
// elsewhere: the views and their cameras, the docking of panels, the front-end screens, the
// windows of the bar, mini-map, panels and console strip beyond their frames, the interface
// controller, the mission's hide mask and the mouse. Every default answers "none" or does
// nothing, so the interface runs with what exists; the program binds the real services as they
// come, and tests give fakes.

#include "ui/dialog.h"
#include "ui/ui_rect.h"

#include <cstdint>

class IInterfaceHost {
public:
    virtual ~IInterfaceHost() = default;

    // --- views (viewports 0..2 and their cameras) ---
    virtual bool HasViewport(int /*index*/) { return false; }
    // The world slot 0..3 the viewport's current camera shows; -1 when the viewport or its camera
    // does not exist.
    virtual int ViewportWorldIndex(int /*index*/) { return -1; }
    // Shows the world in the viewport (not forced).
    virtual void ShowWorldInViewport(int /*index*/, int /*world*/) {}
    virtual void DeleteViewports() {}
    virtual void ClearViewportCameras() {}
    // Fits the views into the room the windows leave.
    virtual void LayoutViewports() {}
    virtual void SetViewportVisible(int /*index*/, bool /*visible*/) {}
    // "GameInterface.Ground": 1 the surface, 0 the tunnel level of the current viewport.
    virtual void SetViewportCameraMode(int /*mode*/) {}

    // --- docking of the panels ---
    virtual void ShowInterfacePanel(int /*shown*/) {}
    virtual void ShowInterfaceMap(int /*shown*/) {}
    virtual void ShowInterfaceList(int /*shown*/) {}
    // The editor's or the game's variant of showing the information panel and the mini-map.
    virtual void ShowPanelVariant(bool /*editor*/, int /*shown*/) {}
    virtual void ShowMapVariant(bool /*editor*/, int /*shown*/) {}

    // --- front end and game screens ---
    // Shows the front-end screen of a code (-1: the exit); the layout's result.
    virtual int ShowFrontEndScreen(int /*code*/) { return 1; }
    virtual void CloseCornerWindow() {}
    virtual void ClearCornerWindowState() {}
    virtual void CloseMissionLoadingPicture() {}
    // The name of the player profile in use; empty before one is chosen.
    virtual const char* CurrentPlayerName() { return ""; }

    // The mouse pointer texture of the scheme; 1 when the texture exists.
    virtual int SetPointerTexture(const char* /*name*/) { return 0; }

    // The panel lights of the scheme's panel-light file (empty: the defaults); by default the
    // scene's day cycle.
    virtual void LoadPanelLights(const char* path);

    // --- windows of the interface ---
    // The procedure of every interface window; null: the toolkit's default procedure.
    virtual DialogProc InterfaceWindowProc() { return nullptr; }
    // The editor list panel's procedure (opened with the controller as parameter).
    virtual DialogProc EditorListProc() { return nullptr; }
    // The game's selection panel and construction panel: a created window (one reference for the
    // caller), or null when it cannot be made. The defaults make plain framed dialogs.
    virtual CDialog* CreateSelectionPanel(const SUiRect& rect, uint32_t style, CSkin* skin, bool besideMap);
    virtual CDialog* CreateConstructionPanel(const SUiRect& rect, uint32_t style, CSkin* skin);
    // Fills built windows with their elements (bar buttons and labels, the map view and its
    // buttons, the console strip's texts, the divider buttons and picture).
    virtual void AddBarElements(CDialog* /*bar*/) {}
    virtual void AddMiniMapElements(CDialog* /*map*/) {}
    virtual void AddConsoleStripElements(CDialog* /*strip*/) {}
    virtual void AddDividerElements(CDialog* /*vertical*/, CDialog* /*horizontal*/) {}
    virtual void AddEditorPanelElements(CDialog* /*panel*/) {}
    // The interface controller's two remembered hover values are forgotten.
    virtual void ForgetHoverValues() {}
    // The editor's layout hook after a rebuild.
    virtual void EditorLayoutHook() {}

    // --- mission and mouse ---
    // The mission's mask of hidden bar elements, panels and mini-map.
    virtual uint32_t HideMask() { return 0; }
    // Puts the mouse at (x8, y8) in eighths of a pixel, clears its third input value and sets the
    // mouse speed factor.
    virtual void PlaceMouse(int32_t /*x8*/, int32_t /*y8*/, float /*speed*/) {}
};

// The host in use; null restores the default.
IInterfaceHost& InterfaceHost();
void SetInterfaceHost(IInterfaceHost* host);
