#pragma once
// The briefing and goals dialog's state, kept in the current game session: whether it is open, whether it owes a
// refresh, whether it paused the game, and the page it shows. ShowBriefingDialog opens the
// dialog (the mission scripts' briefing built-ins, the interface's goals button and the game
// menu call it) or, while it is open, asks it to refresh on its next frame; the mission manager
// forgets the state when it resets or loads (ResetBriefingDialogState). The dialog itself, with
// its procedure that sets and clears the bits, is built by the game screens, which install an
// opener; until then nothing opens. Main and game thread, under the frame semaphore.

#include "core/app/program_context.h"

#include <cstdint>

namespace BriefingState {
constexpr uint32_t kOpen = 1;           // the dialog is open
constexpr uint32_t kRefreshPending = 2; // refresh the pages on the next frame
constexpr uint32_t kPausedGame = 4;     // the dialog paused the game and resumes it when it ends
} // namespace BriefingState

// Makes the dialog and opens it with the parameter (1: the briefings page first, 0: the goals
// page); false when it could not be made or its procedure refused to open. The opener's dialog
// sets kOpen (and kPausedGame) while it handles its opening message.
class IBriefingDialogOpener {
public:
    virtual ~IBriefingDialogOpener() = default;
    virtual bool OpenBriefingDialog(int32_t /*parameter*/) { return false; }
};

// The opener bound in the program's context (ProgramContext().Bind<IBriefingDialogOpener>), or the
// default, which opens nothing.
IBriefingDialogOpener& BriefingDialogOpener();

uint32_t& BriefingDialogState();
// The page the dialog shows; -1 (or any index outside the pages) shows the newest.
int32_t& BriefingPageIndex();

// Opens the dialog from its first page, or, while it is open, only asks it to refresh. Always 1:
// a dialog that cannot be opened shows nothing and leaves the state as it was.
int32_t ShowBriefingDialog(int32_t parameter);
// The state word to 0; the page index stays.
void ResetBriefingDialogState();
