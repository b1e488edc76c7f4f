#pragma once
// The cursor kind table. What lies under the mouse pointer over a world view is sorted into one of
// 55 cursor situations (a kind of ground tile, or a class of object with its relation to the
// local player: cursor_situations.h). The controller's command state set (command_state_set.h)
// gives each situation a command state (0-37), and the state decides two things through the fixed
// table here: the picture the pointer shows and the command that a click on the ground or on an
// object issues. Which state wins when several selected objects disagree is the set's merge order.
//
// Every lookup by state treats a number outside 0-37 as state 1 (no command).

#include "interface/cursor/command_state_set.h"

#include <cstdint>

// Commands of the kind table: 2 is "none", -1 stands for the pending command.
constexpr int32_t kCursorCommandNone = 2;
constexpr int32_t kCursorCommandPending = -1;

struct SCursorKindInfo {
    uint8_t picture;       // pointer shape number (byte 0 of the cursor code)
    int16_t groundCommand; // a click on a tile
    int16_t objectCommand; // a click on an object
};

// The row of a command state; an unknown state answers state 1's row.
const SCursorKindInfo& CursorKindInfo(uint32_t kind);
