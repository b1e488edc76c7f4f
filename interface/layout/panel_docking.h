#pragma once
// Docking of the three sliding windows of a game or the editor: the mini-map, the information
// panel and the list panel. The interface flags hold what the player wants (0x40 map, 0x10 panel,
// 0x20 list shown; 0x10000 panel placed beside the map, 0x20000 editor list beside the panel);
// the windows follow over several frames: each slides with its transition, and the end of a
// transition (message 20) moves the chain on until the flags and the visible windows agree. A
// request while windows move only records the wanted state. The follow bit (dialog state 0x2000)
// marks a window that follows another one as its anchor while it slides.

#include "ui/dialog.h"

#include <cstdint>

// The docking coordinator of the mode (editor or game): 1 when it consumed the message (the
// per-frame message 275 once a frame, and the end of a transition, message 20).
int32_t InterfacePanelProc(CDialog* dialog, uint32_t message, int32_t wparam, int32_t lparam);
int32_t GameDockingProc(CDialog* dialog, uint32_t message, int32_t wparam, int32_t lparam);
int32_t EditorDockingProc(CDialog* dialog, uint32_t message, int32_t wparam, int32_t lparam);

// Show (1) or hide (0) requests; the editor's or the game's variant by the interface mode. A
// request for the state that holds already does nothing.
void ShowInterfaceMapWindow(int show);
void ShowInterfacePanelWindow(int show);
void ShowInterfaceListWindow(int show);
void ShowMiniMapGame(int show);
void ShowInfoPanelGame(int show);
void ShowListPanelGame(int show);
void ShowMiniMapEditor(int show);
void ShowInfoPanelEditor(int show);
void ShowListPanelEditor(int show);
