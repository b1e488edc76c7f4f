#pragma once
// The layout pass: from an interface scheme (a named set of interface files) and the screen size
// it builds the windows of the current interface mode. The scheme's layout file
// "Interface\<scheme>.int" names four files (comment lines "//" and empty lines skipped): the
// interface style file ".dat", the mouse pointer texture ".tex", the compass picture ".tex" and
// the panel-light file ".ild". The build sequence then makes, in order, the view dividers, the
// bar, the mini-map, the information panel, the list panel and the console strip, places the
// dividers and fits the views into the room that is left. Every size comes from the skin records
// of the style file and the toolkit's scale factors.

#include "ui/ui_rect.h"

#include <cstdint>

class CDialog;
class CSkin;

// Skin records the layout reads (index into the toolkit's skin table).
enum EInterfaceSkin : int32_t {
    kSkinFullScreen = 2,
    kSkinFrameSide = 8,
    kSkinFrameCorner = 21,
    kSkinBar = 23,
    kSkinVerticalSwap = 30,
    kSkinHorizontalSwap = 31,
    kSkinHorizontalDivider = 32,
    kSkinVerticalDivider = 33,
    kSkinDividerPicture = 34,
    kSkinFrame = 35,
    kSkinListExtra = 44,
    kSkinConsoleFont = 50,
    kSkinMapButton = 72,
    kSkinPanelUnit = 100,
    kSkinMapFrame = 164,
    kSkinListFrame = 165,
    kSkinPanelFrame = 166,
    kSkinListSide = 167,
    kSkinListTop = 168,
};

// Item ids of the windows built here.
constexpr int32_t kItemHorizontalSwap = 8460;
constexpr int32_t kItemVerticalSwapUp = 8461;
constexpr int32_t kItemVerticalSwapDown = 8462;
constexpr int32_t kItemEditorTabs = 8479;
// The style of those controls (the divider buttons and the editor's tab control, which the host
// adds): a visible child.
constexpr uint32_t kInterfaceControlStyle = 0x90000000;
// The message the panels get through the interface procedure once built (parameter 1 the
// information panel, 2 the list panel).
constexpr uint32_t kMessagePanelBuilt = 272;

// The whole pass; 1 on success or when nothing is to be built, 0 when a window could not be built.
int LayoutInterface(int32_t width, int32_t height, const char* scheme, int noBuild);
// The options: the low four flags become (bar at bottom ? 8 : 0) | (mirrored ? 4 : 0) | variant;
// in a game the windows are rebuilt.
void SetInterfaceLayoutOptions(int barAtBottom, int variant, int mirrored);
// "GameInterface.Scheme": the low four flags := value, then the build sequence; its result.
int32_t SetInterfaceScheme(int32_t value);
// Reruns the build sequence and lets the controller forget its hover values; 1.
int RebuildGameInterface();
// The build sequence alone: 1, or 0 at the first window that could not be built.
int BuildInterfaceWindows();
// The information panel (the editor's panel in the editor) and the editor's list panel built
// anew with the current flags: 1, or 0 when it could not be built.
int RebuildInfoPanel();
int RebuildEditorListPanel();
// Moves the view dividers to the room the panels leave.
void PlaceViewDividers();

// The skin record, or null for an index outside the table.
CSkin* GetSkinRecord(int32_t index);
// The height of a skin's frame centre and the width of its bottom frame rectangle (0 without a
// skin or frame): the panel's and the list's reach into the views.
int32_t SkinCentreHeight(const CSkin* skin);
int32_t SkinBottomWidth(const CSkin* skin);
// 5/3 of the list button record's width; 0 when the style file names no list button.
int32_t GetListButtonSpacing();

// The rectangles the builders use, for the current flags, screen size and skins (also used by
// the builders of later windows and by the tests).
struct SInterfaceMetrics {
    int32_t mapBase = 128;
    int32_t panelHeight = 0;
    SUiRect freeArea; // the screen less the bar
    int32_t bottomEdge = 0;
};
SInterfaceMetrics ComputeInterfaceMetrics();
SUiRect GameMiniMapRect(const SInterfaceMetrics& m);
SUiRect EditorMiniMapRect(const SInterfaceMetrics& m);
SUiRect GameListRect(const SInterfaceMetrics& m);
// besideMapWidth: the mini-map's width when the panel sits beside it (bit 0x10000), else -1.
SUiRect GameInfoPanelRect(const SInterfaceMetrics& m, int32_t besideMapWidth, bool listShown, const SUiRect& list);
SUiRect EditorPanelRect(const SInterfaceMetrics& m, const SUiRect& editorMap);
// panel: the editor panel's rectangle, or null when there is none.
SUiRect EditorListRect(const SInterfaceMetrics& m, const SUiRect* panel);
SUiRect BarRect();
SUiRect ConsoleStripRect(int* atTop);

// The info line (the console strip) as the mission scripts' console text displays use it: the
// window, its one-line display area (screen pixels), whether further rows run downwards from it
// (the strip at the top: layout variants 1 to 3) or stack upwards above it, the height of a line
// of its font and the skin of its texts. False (and nothing filled) while there is no strip.
struct SInfoLineArea {
    CDialog* window = nullptr;
    SUiRect area;
    bool downwards = false;
    int32_t lineHeight = 0;
    CSkin* textSkin = nullptr;
};
bool GetInfoLineArea(SInfoLineArea* out);
