#pragma once
// The end of a game as the local player sees it: the victory or defeat text that the players'
// built-ins hand over (through the program's player script host, interface/player_script_host.h)
// is shown in a small modal box in the middle of the screen, the game stands still behind it, and
// its OK button, Return or Escape end the game: the mission ends and its results screen follows;
// closing that, without a front end to go back to, ends the program as "Quit" does.

#include "ui/dialog.h"

#include <cstdint>

// The box's OK button.
constexpr int32_t kEndOfGameOk = 1;

// Opens the box with the text; false when it could not be made.
bool OpenEndOfGameBox(const char16_t* text);
// Ends the game at once (a script's end of the game without a text): the mission ends (the game
// goes on so that the mission flow ends it); without a mission the program ends.
void EndTheGame();

// The box's procedure: it pauses the game when it opens and ends the game when it ends.
int32_t EndOfGameDialogProc(CDialog* dialog, uint32_t message, int32_t wparam, int32_t lparam);
