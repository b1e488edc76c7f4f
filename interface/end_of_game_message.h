#pragma once
// The end of a game as the local player sees it, until the interface's message box exists: the
// victory or defeat text that the players' built-ins hand over is shown in a small modal box in
// the middle of the screen, the game stands still behind it, and its OK button, Return or Escape
// end the game, which without a front end to go back to ends the program as "Quit" does. A
// script's end of the game without a text ends it at once. What the default host writes to the
// log (the text, the lobby's play status, other players' elimination) it still writes.

#include "players/builtins/player_script_host.h"
#include "ui/dialog.h"

#include <cstdint>

// The box's OK button.
constexpr int32_t kEndOfGameOk = 1;

class CEndOfGameHost final : public IPlayerScriptHost {
public:
    void ShowEndOfGameMessage(const char16_t* text) override;
};

// The box's procedure: it pauses the game when it opens and ends the game when it ends.
int32_t EndOfGameDialogProc(CDialog* dialog, uint32_t message, int32_t wparam, int32_t lparam);
