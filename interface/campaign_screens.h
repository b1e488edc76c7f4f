#pragma once
// The interface's answers to the campaign built-ins that reach the screens (ICampaignScreens):
// the tabbed panel switches to a tab, leaving the game ends it through the program's own quit,
// and messages go to the standard message box. The program binds one at start-up.
//
// The message box of the toolkit and the full-screen video screen are not there yet: until they
// are, a message is written to the screen text (and with it the log), and a video is not played.
// ShowMessage is the one place where the message box is to open.

#include "players/campaign/campaign_front.h"

class CInterfaceCampaignScreens final : public ICampaignScreens {
public:
    void ShowMessage(const CRefWString& text) override;
    void SelectTab(int index) override;
    void RequestLeaveGame() override;
};
