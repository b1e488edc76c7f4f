#pragma once
// The pause notice and the input blocking of a paused session. While the game is paused the
// info line's status text shows the pause notice (in a session the host's notice begins with the
// server prefix). In a network game or the replay of a session archive a pause also blocks the
// player's input: the interface's bar buttons and panels, the designer and the other game dialogs
// ask IsInputBlockedByPause before they act. Without a session the player may still give orders
// while paused, and the first order resumes the game. The notice itself is
// CGameInterface::ShowPauseState and RefreshPauseState (game_interface.h).

#include "core/text/ref_string.h"

// 1 when the game is paused in session order mode, else 0.
int IsInputBlockedByPause();
// The text of the pause notice.
CRefWString PauseNoticeText();
