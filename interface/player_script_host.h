#pragma once
// What the player built-ins ask of the program (IPlayerScriptHost, players/builtins/
// player_script_host.h), answered by the interface: the camera of this machine's view moves
// through the campaign's camera service, as the campaign built-ins move it, and message boxes
// (the elimination of a player among them) go where the campaign's messages go
// (ICampaignScreens::ShowMessage), and the end-of-game message shows once a game in the message box of
// interface/end_of_game_message.h (a script's end without a text ends the game at once). The
// lobby's play status keeps the host's own answer. The program binds one at start-up.

#include "players/builtins/player_script_host.h"

class CInterfacePlayerScriptHost : public IPlayerScriptHost {
public:
    void ShowMessageBox(const char16_t* text) override;
    void ShowEndOfGameMessage(const char16_t* text) override;
    void SetCamera(int x, int y, int distance, int alpha, int viewAngle, int lock, int world) override;
    void MoveCamera(int x, int y, int distance, int alpha, int viewAngle, int lock, int world, int steps,
                    int turn) override;
};

// The players' message box of the program: the toolkit's notice box (ui/message_box.h), for the
// hosts that keep the base ShowMessageBox.
class CNoticePlayerMessageBox final : public IPlayerMessageBox {
public:
    bool Show(const char16_t* text) override;
};
