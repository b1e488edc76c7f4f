#pragma once
// The game interface: the layer of windows the game puts over the world views (the interface
// bar, the mini-map, the information and list panels, the view dividers, the console strip and,
// outside a game, the front-end screens). This header is the one to open first. It holds the
// one state record all of those windows share (SInterfaceState), its preparation when the
// program starts and its teardown at the end (CInterfaceShell, DestroyInterface) and the
// interface's part of a saved game.
//
// The windows are toolkit dialogs (ui/). The layout pass that builds them from a scheme is
// interface_layout.h; what the interface needs of parts of the game built elsewhere (views,
// docking, screens, the controller) goes through IInterfaceHost (interface_host.h).
//
// Main thread, under the frame semaphore; the console texts are touched only under their lock,
// since console output can come from the game thread.
//
// Files of this folder: layout/ holds the layout pass (interface_layout.h), the background links,
// the viewports (viewports.h) with their view cameras (view_camera.h) and their placement, world
// switching and suspension (viewport_placement.h), the interface modes that build the viewports and
// lay the interface out, with the interface's console entries (interface_mode.h), the routing of
// every key and mouse event (input_dispatch.h), the per-frame camera control by drags, screen
// edges, wheel and keys (interface_frame.h) and the mini-map's map view (world_map_host.h).
// controller/ holds the local player's controller CGameInterface (game_interface.h): its cursor
// operations, selection (what may be selected together, box selection, the periodic checks), mouse
// operations over a view, numbered groups, platoons, camera markers and view jumps (all centring
// through CentreOnPoint), the order path (orders, batches and unit designs to the world player, or
// packed for a session), the player and interface commands, the order state (a command runs at once
// or waits for target clicks or a placement), its per-tick update and the world player's notices.
// Its state lies in private state objects (order_state.h, box_selection.h, hover_state.h,
// toolbar_state.h, group_state.h), and the frame below it reaches it only through IControllerFrame
// (interface_host.h). controller_services.h and order_state_services.h are the seams to panels and
// parts built elsewhere. cursor/ holds the 55 cursor situations (cursor_situations.h), the kind
// table (cursor_table.h), what the cursor and the selection read of objects
// (cursor_object_queries.h, selection_object_queries.h), the software pointer's view
// (pointer_host.h), the scripted pointer of "Test.Mouse" (scripted_pointer.h), the placement cursor
// seam and the turned rectangle spans. session/ holds the order payloads of a network session
// (net_messages.h), the session seam (order_session.h), player information and the pause notice.
// interface_services.h is the game flow's service over all of it, interface_host.h the narrow
// interface through which it reaches docking, screens and windows built elsewhere.

#include "core/containers/ref_object.h"
#include "core/text/ref_string.h"
#include "interface/layout/status_line_handover.h"
#include "interface/layout/view_camera.h"
#include "objects/map_position.h"
#include "ui/dialog.h"
#include "ui/menu.h"
#include "ui/ui_rect.h"
#include "world/tiles/cell_lists.h"

#include <cstdint>
#include <memory>
#include <mutex>

class CObjectStream;
class CTexture;
class CViewport;

// Deletes a viewport. Defined with the viewports (viewports.cpp), so that the state can own them
// while this header, which the viewports' own code includes, needs only their name.
struct SViewportDeleter {
    void operator()(CViewport* viewport) const;
};

// The interface flags.
constexpr uint32_t kInterfaceLayoutVariant = 0x3;
constexpr uint32_t kInterfaceMirrored = 0x4;
constexpr uint32_t kInterfaceBarAtBottom = 0x8;
constexpr uint32_t kInterfacePanelShown = 0x10;
constexpr uint32_t kInterfaceListShown = 0x20;
constexpr uint32_t kInterfaceMapShown = 0x40;
constexpr uint32_t kInterfaceSideViews = 0x80;
constexpr uint32_t kInterfacePanelRebuild = 0x100;
constexpr uint32_t kInterfacePanelWasShown = 0x200;
constexpr uint32_t kInterfaceAutoZoom = 0x2000;
constexpr uint32_t kInterfaceVideoPlaying = 0x4000;
constexpr uint32_t kInterfaceNoRotation = 0x8000;
constexpr uint32_t kInterfacePanelBesideMap = 0x10000;
constexpr uint32_t kInterfaceListBesidePanel = 0x20000;
constexpr uint32_t kInterfaceAutoFlip = 0x40000;
constexpr uint32_t kInterfaceCompass = 0x80000;
constexpr uint32_t kInterfaceQuitOnFrontEnd = 0x200000;
constexpr uint32_t kInterfaceQuitOnDialogEnd = 0x400000;
constexpr uint32_t kInterfaceInputOff = 0x800000;
constexpr uint32_t kInterfaceScrollOff = 0x1000000;
// 0: views not suspended; else 1 + the index of the viewport that was current.
constexpr uint32_t kInterfaceSuspendMask = 0xC0000000;
constexpr uint32_t kInterfaceInitialFlags = 0x80009;

// Interface modes: 0..2 a game, 3 the level editor, 4 the front end, 5 before any mode is set.
constexpr int32_t kInterfaceModeEditor = 3;
constexpr int32_t kInterfaceModeFrontEnd = 4;
constexpr int32_t kInterfaceModeNone = 5;

constexpr int32_t kViewportCount = 3;
constexpr int32_t kNoClick = -2;

// The map position of a mouse event is the tile under the cursor (x, y in 1/256 tile, z = layer
// << 13), with z = kNoTileUnderCursor when no tile is under it; a press position with z =
// kNotPressed belongs to a button that is not down.
constexpr uint16_t kNoTileUnderCursor = 0xFFFF;
constexpr uint16_t kNotPressed = 0xFFFE;

struct SClickRecord {
    int16_t x = 0;
    int16_t y = 0;
    int32_t time = 0; // kNoClick: no click
};

// What the selection panels' preview shows: a unit's model with its name and bars, or six lines
// of its statistics (interface/panels/command_panel.h).
enum class EPreviewMode : int32_t { Model = 0, Statistics = 1 };

struct SInterfaceState {
    int32_t mode = kInterfaceModeNone;
    uint32_t flags = kInterfaceInitialFlags;
    int32_t screenWidth = 0;
    int32_t screenHeight = 0;

    TRefPtr<CDialog> frontEndBackground;
    TRefPtr<CDialog> frontEndScreen;
    TRefPtr<CDialog> bar;
    TRefPtr<CDialog> miniMap;
    TRefPtr<CDialog> infoPanel;
    TRefPtr<CDialog> listPanel;
    TRefPtr<CDialog> verticalDivider;
    TRefPtr<CDialog> horizontalDivider;
    TRefPtr<CDialog> consoleStrip;
    // The controller's game menu on the bar, dismissed with the bar.
    TRefPtr<CMenu> barMenu;
    // The chat line's addressee in a network game (chat_addressee.h) and the player bits it
    // names; back to everybody with every mode change.
    int32_t chatAddressee = 0;
    uint16_t chatMask = 0;

    int32_t currentViewport = -1;
    // The viewports (0 the main view, 1 and 2 the side views; viewports.h) and the view cameras
    // the game keeps for its worlds (view_camera.h).
    std::unique_ptr<CViewport, SViewportDeleter> viewports[3];
    TRefPtrArray<CViewportCamera> viewCameras;
    // The interface scheme of the mode ("Interface" in the front end).
    CRefString scheme;
    // Input dispatch: the press positions of the left, right and middle buttons and the map
    // position of the last mouse event.
    SMapPosition leftPress{0, 0, kNotPressed};
    SMapPosition rightPress{0, 0, kNotPressed};
    SMapPosition middlePress{0, 0, kNotPressed};
    SMapPosition lastMapPosition;
    // The cursor chosen this frame (28: none yet).
    int32_t cursorChoice = 28;
    // Frames the interface frame update ran.
    uint32_t frameCounter = 0;
    // The frame the docking coordinators (game and editor) last stepped the docked windows in.
    uint32_t dockingFrameStamp = ~0u;
    uint32_t editorDockingFrameStamp = ~0u;
    // The message line's text posted from any thread (interface_frame.h).
    CStatusLineHandover statusLine;
    TRefPtrArray<CUIElement> messageLines;
    // Texts console output posts for the console strip; under consoleTextLock.
    CRefString consoleTexts[2];
    std::mutex consoleTextLock;
    CTexture* compass = nullptr; // counted
    SClickRecord clicks[3];
    SUiRect cornerBox;
    // Low 16 bits the front-end screen code; bits 16-23 survive screen changes.
    uint32_t screenCode = 0;
    // The video screen's background kept on the screen after its video, and whether a
    // full-screen dialog is up during a game.
    TRefPtr<CDialog> keptVideoBackground;
    int32_t fullScreenDialog = 0;
    // What the own procedure of the current front-end screen keeps while the screen is shown.
    std::shared_ptr<void> screenState;
    int32_t musicCountdown = 0;
    int32_t exitAnswer = -1;
    int32_t endMissionAnswer = -1;
    // The button of the restart question (-1 until one is pressed).
    int32_t restartAnswer = -1;
    int32_t variablesRegistered = 0;

    // Game options the frame update reads: edge and key scroll speeds, frames per console line.
    float mouseScroll = 1.0f;
    float kbdScroll = 1.0f;
    int32_t outputTime = 20;
    // The game option OutputLines: the console window's most lines.
    int32_t outputLines = 8;
    // The game option ShowClock: the console strip shows the time of day.
    int32_t showClock = 1;

    // Console variables.
    int32_t wideVertPanel = 0;
    int32_t wheelZoomFactor = 36;
    int32_t leftRightZoomMap = 1;

    // The preview mode every selection panel shows; a click on a preview switches it.
    EPreviewMode panelPreview = EPreviewMode::Model;

    // The designer's shared values: the objects of its building strip, its current building and
    // the further buildings that take the same upgrade (counted references), and the full-screen
    // flag, 1 while a full-screen screen (designer, research tree, results, video) is open.
    CObjectRefArray upgradableObjects;
    TRefPtr<CGameObject> designerBuilding;
    CObjectRefArray designerMultiSelection;
    int32_t fullScreenDialogOpen = 0;
    // The background of a closed results screen that stays up while the game flow keeps it
    // (SResultsData::keepBackground), until the results screen's close ends it.
    TRefPtr<CDialog> keptResultsBackground;

    SInterfaceState() = default;
    ~SInterfaceState();
    SInterfaceState(const SInterfaceState&) = delete;
    SInterfaceState& operator=(const SInterfaceState&) = delete;

    uint32_t LayoutVariant() const { return flags & kInterfaceLayoutVariant; }
    bool Has(uint32_t flag) const { return (flags & flag) != 0; }
    void ReleaseCompass();
};

// The state in use: the program's own, or the one a CInterfaceStateScope put in place.
SInterfaceState& InterfaceState();

// The map position of the tile under the cursor, which the state keeps as its last map position
// (z = kNoTileUnderCursor and the previous x and y when there is none).
SMapPosition MapPositionUnderCursor();

class CInterfaceStateScope {
public:
    explicit CInterfaceStateScope(SInterfaceState& state);
    ~CInterfaceStateScope();
    CInterfaceStateScope(const CInterfaceStateScope&) = delete;
    CInterfaceStateScope& operator=(const CInterfaceStateScope&) = delete;

private:
    SInterfaceState* m_previous;
};

// Prepares the state when the program starts (before the first screen is shown) and tears the
// interface down when it ends.
class CInterfaceShell {
public:
    CInterfaceShell();
    ~CInterfaceShell();
    CInterfaceShell(const CInterfaceShell&) = delete;
    CInterfaceShell& operator=(const CInterfaceShell&) = delete;
};

// Stores the size and clears the quit bits and the suspended-views bits.
void SetInterfaceScreenSize(int32_t width, int32_t height);
// After the command line named a player: start at the main menu when no screen is chosen yet.
void SkipProfilesWhenPlayerKnown();
// The same once the caller knows that a player was chosen.
void SkipProfileScreenForPlayer();
// Value 2 clear: the game windows close; value 1 clear: the front-end windows close. So 0
// closes everything, 1 the game windows, 2 the front-end windows.
void CloseInterfaceWindows(uint32_t modeBits);
// Closes every window, the views and the toolkit's window set; 1.
int DestroyInterface();
// Releases the view camera list.
void ClearViewCameras();

// The interface's part of a saved game: the cameras, the world of each viewport and five
// switches. 1, or 0 when the stream failed (or, loading, held a world index outside -1..3).
int SaveInterfaceState(CObjectStream& stream);
int LoadInterfaceState(CObjectStream& stream);
