#pragma once
// The interface's answers to the campaign built-ins that reach the screens (ICampaignScreens):
// the tabbed panel switches to a tab, leaving the game answers yes to the interface's end question,
// messages go to the toolkit's message box (with an OK button) and the screen text (and with
// it the log), and a video plays full screen through the interface controller (when its file is
// there; the profile notes it as seen). The program binds one at start-up.

#include "players/campaign/campaign_front.h"

class CInterfaceCampaignScreens final : public ICampaignScreens {
public:
    void ShowMessage(const CRefWString& text) override;
    void SelectTab(int index) override;
    void ShowVideo(const char* name, const char* text, int value) override;
    void RequestLeaveGame() override;
};
