#include "core/app/briefing_dialog.h"

#include "core/app/game_session_parts.h"
#include "core/app/service_seam.h"

namespace {

IBriefingDialogOpener g_noOpener;
IBriefingDialogOpener* g_opener = &g_noOpener;

// The dialog's state in the game session it shows.
struct SBriefingDialogState {
    uint32_t state = 0;
    int32_t page = 0;
};

SBriefingDialogState& Current() { return SessionPart<SBriefingDialogState>(); }

} // namespace

void SetBriefingDialogOpener(IBriefingDialogOpener* opener) { g_opener = opener != nullptr ? opener : &g_noOpener; }
IBriefingDialogOpener& BriefingDialogOpener() { return *g_opener; }

uint32_t& BriefingDialogState() { return Current().state; }
int32_t& BriefingPageIndex() { return Current().page; }

int32_t ShowBriefingDialog(int32_t parameter)
{
    SBriefingDialogState& dialog = Current();
    if ((dialog.state & BriefingState::kOpen) != 0) {
        dialog.state |= BriefingState::kRefreshPending;
        return 1;
    }
    dialog.page = -1;
    g_opener->OpenBriefingDialog(parameter);
    return 1;
}

void ResetBriefingDialogState() { Current().state = 0; }

namespace {
// The seam of the binding above (core/app/service_seam.h).
const CServiceSeam g_briefingDialogOpenerSeam{"IBriefingDialogOpener",
                                              [] { return IsRealService(&BriefingDialogOpener()); }};
} // namespace
