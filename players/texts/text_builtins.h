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

// Binds (or unbinds) the player type's text built-ins.
void BindPlayerTextBuiltins(bool bind);
// Binds (or unbinds) the mission type's text built-ins.
void BindMissionTextBuiltins(bool bind);

// The first index of each family, in table order.
namespace TextFamily {
constexpr int kPlayerToolbarTooltip = 438;
constexpr int kPlayerToolbarTextCol = 564;
constexpr int kPlayerToolbarText = 690;
constexpr int kPlayerConsoleTextCol = 816;
constexpr int kPlayerConsoleText = 942;
constexpr int kMissionToolbarTooltip = 1254;
constexpr int kMissionToolbarTextCol = 1380;
constexpr int kMissionToolbarText = 1506;
constexpr int kMissionConsoleTextCol = 1632;
constexpr int kMissionConsoleText = 1758;
constexpr int kMissionBriefing = 1884;
constexpr int kMissionGoal = 2010;
constexpr int kMissionBriefingKeyOnly = 2160;
} // namespace TextFamily
