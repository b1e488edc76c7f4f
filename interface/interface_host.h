#pragma once
// What the game interface's state and layout need of the parts of the game that are built
// elsewhere: the views and their cameras, the docking of panels, the front-end screens, the
// windows of the bar, mini-map, panels and console strip beyond their frames, the interface
// controller, the mission's hide mask and the mouse. Every default answers "none" or does
// nothing, so the interface runs with what exists; the program binds the real services as they
// come, and tests give fakes.

#include "core/app/program_context.h"
#include "ui/dialog.h"
#include "ui/ui_rect.h"

#include <cstdint>

class CGameObject;
class CInput;
class CTexture;

// What the interface's frame (the host's defaults, the layout) asks of the running controller.
// The controller (controller/game_interface.h) implements it; the frame reaches it through the
// game record without knowing the controller's class.
class IControllerFrame {
public:
    virtual ~IControllerFrame() = default;
    // The pause notice of the info line shows the pause state.
    virtual void ShowPauseState(int paused) = 0;
    // The interface windows were made anew: the bar's money and energy, the clock, the wind and
    // the pause notice are shown afresh.
    virtual void RefreshPauseState() = 0;
    // The clock and the current world's wind, when they changed since they were last shown.
    virtual void UpdateClockAndWind() = 0;
    // The windows were laid out anew: the pause notice and the mission scripts' console text
    // displays are made again.
    virtual void RefreshInfoLine() = 0;
    // The status text of the info line became empty (1) or not (0).
    virtual void SetStatusLineFree(int32_t flag) = 0;
    // Once a frame on the main thread, after the input was read: the controller's own work of
    // the frame (the level editor carries out its messages here).
    virtual void StepFrame() {}
};

// The running controller's frame side, or null while no controller runs.
IControllerFrame* RunningControllerFrame();

class IInterfaceHost {
public:
    virtual ~IInterfaceHost() = default;

    // --- views (viewports 0..2 and their cameras) ---
    // By default the interface's own viewports (viewports.h, viewport_placement.h); tests of the
    // layout and the saved record replace them with fakes.
    virtual bool HasViewport(int index);
    // The world slot 0..3 the viewport's current camera shows; -1 when the viewport or its camera
    // does not exist.
    virtual int ViewportWorldIndex(int index);
    // Shows the world in the viewport (not forced).
    virtual void ShowWorldInViewport(int index, int world);
    virtual void DeleteViewports();
    virtual void ClearViewportCameras();
    // Fits the views into the room the windows leave.
    virtual void LayoutViewports();
    virtual void SetViewportVisible(int index, bool visible);
    // "GameInterface.Ground": 1 the surface, 0 the tunnel level of the current viewport.
    virtual void SetViewportCameraMode(int mode);

    // --- docking of the panels ---
    // By default the interface's own docking (layout/panel_docking.h).
    virtual void ShowInterfacePanel(int shown);
    virtual void ShowInterfaceMap(int shown);
    virtual void ShowInterfaceList(int shown);
    // How much higher the selection panel stands than its frame while the mini-map slides, and
    // the construction panel's extra reach (the panels' own; 0 until they say otherwise).
    virtual int32_t SelectionPanelExtraHeight() { return 0; }
    virtual int32_t ConstructionPanelExtra() { return 0; }
    // The editor's or the game's variant of showing the information panel and the mini-map.
    virtual void ShowPanelVariant(bool editor, int shown);
    virtual void ShowMapVariant(bool editor, int shown);

    // --- front end and game screens ---
    // Shows the front-end screen of a code (-1: the exit); the layout's result. By default the
    // interface's own screen machine (front_end/front_end.h).
    virtual int ShowFrontEndScreen(int code);
    virtual void CloseCornerWindow() {}
    virtual void ClearCornerWindowState() {}
    virtual void CloseMissionLoadingPicture() {}
    // The name of the player profile in use; empty before one is chosen.
    virtual const char* CurrentPlayerName() { return ""; }
    // The interface scheme the player profile chose for an interface mode.
    virtual const char* ProfileScheme(int /*mode*/) { return "Default"; }
    // Rejoins the lobby channel the player came from; false when the lobby client has none.
    virtual bool RejoinLobbyChannel() { return false; }
    // The chat line's addressee back to everybody.
    virtual void ResetChatAddressee();
    // The bar shows the current world's state again; by default the bar's own.
    virtual void RefreshInterfaceBar();
    // The corner window follows the compass box of a viewport showing a world.
    virtual void UpdateCornerWindow(bool /*mainViewport*/, int /*worldSlot*/) {}
    // The editor's controller is told that a viewport's camera changes level.
    virtual void OnEditorCameraLevel(int /*surface*/) {}
    // The editor's controller is told that its panel is to be shown (1) or hidden (0); its answer.
    virtual int OnEditorPanelShown(int /*shown*/) { return 0; }
    // The game flow refreshes the current map world after its drawing layers changed.
    virtual void RefreshMapWorld() {}
    // --- the frame ---
    // The campaign globe's per-frame step: nonzero while it is up; by default the mission
    // globe's (mission_globe.h).
    virtual int StepCampaignGlobe();
    // Moves the console window's lines up by one (layout/console_window.h).
    virtual void ScrollConsoleWindow();
    virtual void StartMusicTheme(int /*theme*/) {}
    // The world-map picture's per-frame step; `redraw`: redraw it all (while the game is paused).
    virtual void StepWorldMap(bool /*redraw*/) {}
    // Draws the compass picture in the box, turned by the camera angle (radians).
    virtual void DrawCompass(CTexture* /*compass*/, const SUiRect& /*box*/, float /*angle*/) {}
    // Opens the chat line (Return over a view; layout/chat_line.h); 1.
    virtual int OpenChatLine();
    // The interface's pause switch changed the pause state; by default the controller shows its
    // pause notice.
    virtual void ShowPauseText(bool paused);
    // A console line of the interface's notices; by default the console's output.
    virtual void ShowConsoleLine(const char16_t* text);
    // The status text of the info line (empty: cleared); by default the console strip's line.
    virtual void SetStatusText(const char16_t* text);
    // The clock and wind indicators are redrawn; by default the controller's clock and wind
    // update.
    virtual void RedrawClockAndWind();
    // The shown screen dialog (unit designer, research tree) shows the pause state anew.
    virtual void RefreshDialogPausedInfo() {}
    // The 32-bit value of side colour 0..15; by default the world map's side colours.
    virtual uint32_t SideColourValue(int index);
    // Installs a banner file as the banner picture of a side colour.
    virtual void InstallPlayerBanner(const char* /*path*/, int /*colour*/) {}
    // Sets the check mark of a bar item (the map, panel and tunnels buttons); by default the
    // bar's own (layout/interface_bar.h).
    virtual void SetBarItemChecked(int32_t item, bool checked);

    // The mouse pointer texture of the scheme; 1 when the texture exists.
    virtual int SetPointerTexture(const char* /*name*/) { return 0; }

    // The panel lights of the scheme's panel-light file (empty: the defaults); by default the
    // scene's day cycle.
    virtual void LoadPanelLights(const char* path);

    // --- windows of the interface ---
    // The procedure of every interface window; by default the interface's own
    // (front_end/interface_window_proc.h).
    virtual DialogProc InterfaceWindowProc();
    // The interface's common step of the panels' window procedures: every message of a panel
    // window comes here first; non-zero when it was handled (the panel then does nothing more).
    // By default the docking of the interface's windows (layout/panel_docking.h): it slides the
    // docked panel with the others once a frame and moves the chain on when its slide ends.
    virtual int PanelPreDispatch(CDialog* window, uint32_t message, int32_t wparam, int32_t lparam);
    // The editor list panel's procedure (opened with the controller as parameter).
    virtual DialogProc EditorListProc() { return nullptr; }
    // The game's selection panel and construction panel: a created window (one reference for the
    // caller), or null when it cannot be made. By default the selection panel is the bottom panel
    // window (panels/bottom_panel.h) and the construction panel the building panel (build/build_panel.h).
    virtual CDialog* CreateSelectionPanel(const SUiRect& rect, uint32_t style, CSkin* skin, bool besideMap);
    virtual CDialog* CreateConstructionPanel(const SUiRect& rect, uint32_t style, CSkin* skin);
    // Releases the controller's open dialog and opens the properties panel of an own object
    // (nothing while no panel exists).
    virtual void OpenPropertiesPanel(CGameObject* object);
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
    // The numbered group key over the construction panel: binds the production item chosen
    // there to group n, or unbinds it when it is bound to n already; false when no item is
    // chosen (the key then makes a group of the selection).
    // By default the running controller's production groups.
    virtual bool ToggleProductionItemGroup(int32_t group);
    // The command panel's group list shows the groups anew (when the panel is shown).
    virtual void RefreshGroupList() {}

    // --- mission and mouse ---
    // The mission's mask of hidden bar elements, panels and mini-map.
    virtual uint32_t HideMask() { return 0; }
    // Puts the mouse at (x8, y8) in eighths of a pixel, clears its third input value and sets the
    // mouse speed factor.
    virtual void PlaceMouse(int32_t /*x8*/, int32_t /*y8*/, float /*speed*/) {}
};

// The host bound in the program's context, or the default.
IInterfaceHost& InterfaceHost();

// The input layer the interface reads (the mouse, the buttons, the key states), bound in the
// program's context with ProgramContext().Bind<CInput>(input); null: none.
CInput* InterfaceInput();
