/*
 * Keeps the briefing dialog's state in the current session and sends opening through a replaceable
 * service slot: a request either reaches the bound opener or marks a refresh on the dialog already
 * open.
 */
#include "core/app/briefing_dialog.h"

#include "core/app/game_session_parts.h"
#include "core/app/program_context.h"

namespace {

IBriefingDialogOpener g_noOpener;
const TServiceSlot<IBriefingDialogOpener> g_openerSlot{"IBriefingDialogOpener", &g_noOpener};

// The dialog's state in the game session it shows.
struct SBriefingDialogState {
    uint32_t state = 0;
    int32_t page = 0;
};

SBriefingDialogState& Current() { return SessionPart<SBriefingDialogState>(); }

} // namespace

IBriefingDialogOpener& BriefingDialogOpener() { return g_openerSlot.Get(); }

uint32_t& BriefingDialogState() { return Current().state; }
int32_t& BriefingPageIndex() { return Current().page; }

int32_t ShowBriefingDialog(int32_t parameter)
{
    SBriefingDialogState& dialog = Current();
    if ((dialog.state & BriefingState::kOpen) != 0) {
        dialog.state |= BriefingState::kRefreshPending;
        return 1;
    }
    // Cleared before the opener runs, so the new dialog does not start with an earlier one's page.
    dialog.page = -1;
    BriefingDialogOpener().OpenBriefingDialog(parameter);
    return 1;
}

void ResetBriefingDialogState() { Current().state = 0; }
