#pragma once
// The mini-map window's contents: the map control (world_map_view.h), a square of the map base
// size centred above a row of buttons, and the buttons: zoom in (8485), zoom out (8486), the
// terrain mode (8487: rendered, altitudes, flat), the side filter (8488: all, own, enemy) and the
// kind filter (8489: all, buildings, units), over a backdrop (8490). Each mode button shows the
// current mode of the shown world's map flags as its picture and steps to the next mode when
// pressed; tooltips name the mode and the key of its shortcut. As many buttons as fit across the
// map square are made (at most five), the terrain button dropped first, then the side filter,
// the kind filter and zoom out.
//
// The layout builds the window (interface_layout.h) and asks for its contents; the interface
// window procedure, the map control and the controller's actions press the buttons.

#include "ui/dialog.h"

#include <cstdint>

class CWorldMap;

constexpr int32_t kMiniMapZoomIn = 8485;
constexpr int32_t kMiniMapZoomOut = 8486;
constexpr int32_t kMiniMapTerrain = 8487;
constexpr int32_t kMiniMapSides = 8488;
constexpr int32_t kMiniMapKinds = 8489;
constexpr int32_t kMiniMapBackdrop = 8490;

// The map flags the buttons show (bits of the shown world's flags).
namespace MiniMapFlag {
constexpr uint32_t Altitudes = 0x200000;
constexpr uint32_t Rendered = 0x400000;
constexpr uint32_t OwnSide = 0x300;
constexpr uint32_t EnemySide = 0xC00;
constexpr uint32_t Units = 0x70000;
constexpr uint32_t Buildings = 0x80000;
} // namespace MiniMapFlag

// The skin record (picture) each button shows for map flags: terrain 75 altitudes, 76 rendered,
// 77 flat; sides 78 all, 79 own, 80 enemy; kinds 81 all, 82 buildings, 83 units; zoom 72 and 73.
int32_t MiniMapButtonPicture(int32_t id, uint32_t flags, bool hasPicture);
// The next flags after a press of a mode button.
uint32_t NextMiniMapFlags(int32_t id, uint32_t flags);

// Fills the mini-map window (its client area) with the map control of `map` and the buttons; 1.
int BuildMiniMapContents(CDialog* window, CWorldMap& map);
// A button 8485 to 8489 was pressed.
void OnMiniMapButton(int32_t id);
// The mode buttons show the current flags; with zoomToo the zoom buttons' tooltips are made
// again too (after the key bindings changed).
void RefreshMiniMapButtons(int withZoom);
