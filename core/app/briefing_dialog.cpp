#include "core/app/briefing_dialog.h"

namespace {

IBriefingDialogOpener g_noOpener;
IBriefingDialogOpener* g_opener = &g_noOpener;
uint32_t g_state = 0;
int32_t g_page = 0;

} // namespace

void SetBriefingDialogOpener(IBriefingDialogOpener* opener) { g_opener = opener != nullptr ? opener : &g_noOpener; }
IBriefingDialogOpener& BriefingDialogOpener() { return *g_opener; }

uint32_t& BriefingDialogState() { return g_state; }
int32_t& BriefingPageIndex() { return g_page; }

int32_t ShowBriefingDialog(int32_t parameter)
{
    if ((g_state & BriefingState::kOpen) != 0) {
        g_state |= BriefingState::kRefreshPending;
        return 1;
    }
    g_page = -1;
    g_opener->OpenBriefingDialog(parameter);
    return 1;
}

void ResetBriefingDialogState() { g_state = 0; }
