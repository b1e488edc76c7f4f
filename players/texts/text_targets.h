#pragma once
// Where the texts of the text built-ins go: the console lines, toolbar texts and toolbar
// tooltips that the game interface keeps per world (IGameInterface), and the mission's
// briefing pages. One place for the player and the mission built-ins, so that both check a call
// the same way: a world outside the game's four, a toolbar slot outside 0 to 2, a console line
// that is not open or a colour outside 0 to 15 changes nothing.

#include <cstdint>

#include "core/text/ref_string.h"

class CMissionScript;

enum class ETextTarget : uint8_t {
    ToolbarTooltip,
    ToolbarTextCol,
    ToolbarText,
    ConsoleTextCol,
    ConsoleText,
};

inline constexpr int kSideColourCount = 16;

// The side colour a coloured console text takes for a colour number: the side colour of the
// player with that number when there is one, otherwise the number itself; -1 outside 0 to 15.
int32_t ConsoleSideColour(int32_t colourNumber);

// Hands text to the interface for the world slot: place is the toolbar slot or the console
// line, colour the side colour index (coloured toolbar) or colour number (coloured console).
void ShowTextInInterface(ETextTarget target, int worldSlot, int32_t place, int32_t colour, const CRefWString& text);

// Adds text as the newest page of the mission's briefing, shows the mission's world in the
// current view when it shows another one (and the world may be shown), and opens the briefing
// dialog on its briefing page or has an open dialog refresh.
void AddBriefingPage(CMissionScript& mission, const CRefWString& text);
