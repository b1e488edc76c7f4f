#pragma once
// The interface actions (the command numbers 129-288 that act on the interface, not on units) and
// the key tests built on the shortcut table: whether a key fires a row, or the row of an action,
// in the current kind of game. The controller's key handlers and actions are members of
// CGameInterface (game_interface_shortcuts.cpp, game_interface_actions.cpp,
// game_interface_recording.cpp).

#include <cstdint>

namespace InterfaceAction {
constexpr int32_t NextAngle = 129;
constexpr int32_t PrevAngle = 130;
constexpr int32_t ChangeUnitsScript = 131;
constexpr int32_t FirstTargetPoint = 132;
constexpr int32_t SecondTargetPoint = 133;
constexpr int32_t CycleFormation = 134;
constexpr int32_t FirstCamera = 135;
constexpr int32_t LastCamera = 144;
constexpr int32_t Save = 145;
constexpr int32_t Load = 146;
constexpr int32_t QuickSave = 147;
constexpr int32_t Construction = 148;
constexpr int32_t Research = 149;
constexpr int32_t DesignerForSelection = 150;
constexpr int32_t Alliances = 151;
constexpr int32_t GiveUnits = 152;
constexpr int32_t GiveMoney = 153;
constexpr int32_t ShowAssemblyPoint = 154;
constexpr int32_t PowerNetwork = 155;
constexpr int32_t CommandSelection = 156;
constexpr int32_t ExtendedCommandSelection = 157;
constexpr int32_t TunnelSelection = 158;
constexpr int32_t ShowLastTalkEvent = 159;
constexpr int32_t Follow = 160;
constexpr int32_t ShowSelectedUnit = 161;
constexpr int32_t ShowNorth = 162;
constexpr int32_t Pause = 163;
constexpr int32_t IncreaseSpeed = 164;
constexpr int32_t DecreaseSpeed = 165;
constexpr int32_t DefaultSpeed = 166;
constexpr int32_t Record = 171;
constexpr int32_t QuickRecord = 172;
constexpr int32_t Repeat = 173;
constexpr int32_t Execute = 174;
constexpr int32_t FirstCreateGroup = 175;
constexpr int32_t FirstSelectGroup = 185;
constexpr int32_t FirstRemoveFromGroup = 195;
constexpr int32_t FirstPlatoon = 205;
constexpr int32_t FirstSelectVisible = 215;
constexpr int32_t ToggleMap = 220;
constexpr int32_t TogglePanel = 221;
constexpr int32_t ToggleTunnels = 222;
constexpr int32_t NextWorld = 223;
constexpr int32_t GoToMission = 224;
constexpr int32_t GoToMainBase = 225;
constexpr int32_t SecondaryWorld = 226;
constexpr int32_t ThirdWorld = 227;
constexpr int32_t FirstMiniMap = 228;
constexpr int32_t LastMiniMap = 232;
constexpr int32_t FirstBuildTab = 233;
constexpr int32_t ScrollHorzPrev = 238;
constexpr int32_t ScrollHorzNext = 239;
constexpr int32_t ScrollVertPrev = 240;
constexpr int32_t ScrollVertNext = 241;
constexpr int32_t ShowEdgeGrid = 242;
constexpr int32_t GoToNextUnit = 243;
constexpr int32_t FirstCreateMarker = 244;
constexpr int32_t FirstSelectMarker = 254;
constexpr int32_t SendMapSign = 264;
constexpr int32_t SwitchAdvancedMode = 265;
constexpr int32_t FirstBombingAttack = 266;
constexpr int32_t FirstBuild = 269;
constexpr int32_t LastBuild = 288;
} // namespace InterfaceAction

// The key fires the shortcut table's row (its bound key, the game's kind, the modifier rule).
int IsShortcutKey(int32_t row, uint32_t key);
// The same for the row of an action or command number (0 when it has no row).
int IsActionKeyMatch(int32_t action, uint32_t key);
// The key bound to the edge-grid action (242) is held with its modifier.
int IsEdgeGridKeyHeld();
