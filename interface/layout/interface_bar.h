#pragma once
// The interface bar: the strip along the top or the bottom edge of the screen in a game and in the
// editor. It carries the toggle buttons of the mini-map, the information panel and the tunnel
// level, the command buttons (next land, simple or advanced commands, research, constructor,
// alliances, giving money, objectives), the labels of the land name, the money and the energy,
// and the game menu. The mission's hide mask leaves elements out (the whole bar with 0x40). The
// buttons' commands are the interface window procedure's (front_end/interface_window_proc.h);
// the controller writes the labels' values. Elements at the left cursor run from the left edge
// rightwards, those at the right cursor from the right edge leftwards, half the bar's height apart;
// a button is as wide as its skin record's fixed width.

#include <cstdint>

// The bar's items.
namespace BarItem {
constexpr int32_t Map = 8448;
constexpr int32_t Panel = 8449;
constexpr int32_t NextLand = 8451;
constexpr int32_t LandName = 8452;
constexpr int32_t Tunnels = 8453;
constexpr int32_t Research = 8454;
constexpr int32_t Constructor = 8455;
constexpr int32_t Advanced = 8456;
constexpr int32_t Alliance = 8457;
constexpr int32_t GiveMoney = 8458;
constexpr int32_t Objectives = 8459;
constexpr int32_t Money = 8482;
constexpr int32_t Energy = 8483;
} // namespace BarItem

// Builds the bar for the interface mode (nothing when the mission hides it); 1.
int BuildInterfaceBar();
// The land name of the world the current viewport shows (unless the mission's toolbar text
// stands there), the world the mini-map shows, and the controller's money and energy; nothing
// without a bar or a world in the current viewport.
void RefreshInterfaceBar();
// The check mark of a bar button (the map, panel, tunnels and command list buttons).
void SetBarButtonChecked(int32_t item, bool checked);
