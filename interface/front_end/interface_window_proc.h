#pragma once
// The dialog procedure of every interface window. In the front end (interface mode 4) it lets the
// screen's own procedure see the messages first, shows the main menu's version label, runs the
// screen codes of the buttons (locked options, the exit question, the videos that must exist)
// and starts the next screen when one ends. In a game or the editor it runs the commands of the
// bar, the view dividers and the mini-map buttons and of the game menu, answers the end-of-game
// and end-mission questions, and keeps the docked windows moving together (panel_docking.h);
// what it does not consume goes to the interface controller.

#include "ui/dialog.h"

#include <cstdint>

// Commands of the interface windows (message 0) besides the bar's (layout/interface_bar.h).
namespace InterfaceCommand {
constexpr int32_t SwapSideViews = 8460;
constexpr int32_t SwapUpperView = 8461;
constexpr int32_t SwapLowerView = 8462;
constexpr int32_t MiniMapFirst = 8485;
constexpr int32_t MiniMapLast = 8489;
} // namespace InterfaceCommand

// Commands of the game menu (message 273).
namespace GameMenuCommand {
constexpr int32_t Goals = 8200;
constexpr int32_t Options = 8201;
constexpr int32_t End = 8202;
} // namespace GameMenuCommand

int32_t InterfaceWindowProc(CDialog* dialog, uint32_t message, int32_t wparam, int32_t lparam);

// Shows the next world the mission lets the player see in the current viewport.
void ShowNextWorld();

// The front end's and the game's procedure of the player profile screen (kind 0): 0 when it
// handled the message.
int32_t ProfileScreenProc(CDialog* dialog, uint32_t message, int32_t wparam, int32_t lparam);
