#pragma once
// The end of a game as the local player sees it: the victory or defeat text that the players'
// built-ins hand over (through the program's player script host, interface/player_script_host.h)
// is shown once per game in the standard message box with an OK button; the game goes on behind
// it. The box's answer goes to the interface's end-mission answer, which the interface windows'
// procedure reads on the next frame: OK ends the game and the front end comes back
// (front_end/interface_window_proc.h). A script's end without a text ends the game at once.
//
// The quit request of a script that ends the game: the program ends when the current front-end
// dialog ends, or as soon as the front end is shown.

#include <cstdint>

// Skin record of the end-of-game message box.
constexpr int32_t kSkinEndMessage = 61;

// Shows the text (null: the answer becomes Yes at once, which ends the game); 1.
int ShowEndGameMessage(const char16_t* text);
// The same for network games.
void ShowEndGameMessageNet(const char16_t* text);
// afterDialog 1: the program ends when the current front-end dialog ends (flag 0x400000); 0: it
// ends as soon as the front end is shown (flag 0x200000).
void SetQuitRequest(int afterDialog);
