#pragma once
// The text built-ins: texts made from a translation key for the player at this machine.
//
// Player type (receiver: a world player; only the local player's calls show anything): the
// families SetToolbarTooltip2, SetToolbarTextCol2, SetToolbarText2, SetConsoleTextCol2 and
// SetConsoleText2 (438-1067) and the plain SetConsoleTextCol, SetConsoleText,
// SetToolbarTooltip, SetToolbarTextCol and SetToolbarText (1098, 1099, 1116-1118).
//
// Mission type (receiver: the mission object of the calling script's world): the families
// SetToolbarTooltip, SetToolbarTextCol, SetToolbarText, SetConsoleTextCol, SetConsoleText,
// AddBriefing and RegisterGoal (1254-2135) and AddBriefing with the key only (2160).
//
// The families follow text_builtin_frame.h; the texts go where text_targets.h says.

#include "script/builtins/builtin_rows.h"

// Binds (or unbinds) the player type's text built-ins.
void BindPlayerTextBuiltins(bool bind);
// Binds (or unbinds) the mission type's text built-ins.
void BindMissionTextBuiltins(bool bind);

// The first index of each family, in table order.
namespace TextFamily {
constexpr int kPlayerToolbarTooltip = BuiltinIndex(EScriptType::Player, "SetToolbarTooltip2");
constexpr int kPlayerToolbarTextCol = BuiltinIndex(EScriptType::Player, "SetToolbarTextCol2");
constexpr int kPlayerToolbarText = BuiltinIndex(EScriptType::Player, "SetToolbarText2");
constexpr int kPlayerConsoleTextCol = BuiltinIndex(EScriptType::Player, "SetConsoleTextCol2");
constexpr int kPlayerConsoleText = BuiltinIndex(EScriptType::Player, "SetConsoleText2");
constexpr int kMissionToolbarTooltip = BuiltinIndex(EScriptType::Mission, "SetToolbarTooltip2");
constexpr int kMissionToolbarTextCol = BuiltinIndex(EScriptType::Mission, "SetToolbarTextCol2");
constexpr int kMissionToolbarText = BuiltinIndex(EScriptType::Mission, "SetToolbarText2");
constexpr int kMissionConsoleTextCol = BuiltinIndex(EScriptType::Mission, "SetConsoleTextCol2");
constexpr int kMissionConsoleText = BuiltinIndex(EScriptType::Mission, "SetConsoleText2");
constexpr int kMissionBriefing = BuiltinIndex(EScriptType::Mission, "AddBriefing");
constexpr int kMissionGoal = BuiltinIndex(EScriptType::Mission, "RegisterGoal");
constexpr int kMissionBriefingKeyOnly = BuiltinIndex(EScriptType::Mission, "AddBriefing", 126);
} // namespace TextFamily
