#pragma once
// The interface's answers to the campaign built-ins that reach the screens (ICampaignScreens):
// the tabbed panel switches to a tab, leaving the game ends it through the program's own quit,
// and messages go to the toolkit's message box (with an OK button) and the screen text (and with
// it the log). The program binds one at start-up. The full-screen video screen is not there yet:
// until it is, a video is not played.

#include "players/campaign/campaign_front.h"

class CInterfaceCampaignScreens final : public ICampaignScreens {
public:
    void ShowMessage(const CRefWString& text) override;
    void SelectTab(int index) override;
    void RequestLeaveGame() override;
};
