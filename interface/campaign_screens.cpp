#include "interface/campaign_screens.h"

#include "core/text/code_page.h"
#include "core/text/screen_print.h"
#include "interface/controller/game_interface.h"
#include "interface/interface_state.h"
#include "interface/layout/input_dispatch.h"
#include "interface/layout/interface_mode.h"
#include "ui/message_box.h"

void CInterfaceCampaignScreens::ShowMessage(const CRefWString& text)
{
    const std::string line = ToUtf8(text.GetText());
    ScreenPrintf("\n%s", line.c_str());
    ShowNoticeBox(text.GetText());
}

void CInterfaceCampaignScreens::SelectTab(int index) { SetViewTab(index); }

void CInterfaceCampaignScreens::ShowVideo(const char* name, const char* /*text*/, int /*value*/)
{
    if (CGameInterface* controller = InterfaceController())
        controller->PlayVideoIfPresent(name);
}

// A yes to leaving the game, as the game menu's question gets: the interface carries it out on its
// next timer message and goes back to the front end.
void CInterfaceCampaignScreens::RequestLeaveGame() { InterfaceState().endMissionAnswer = kIdYes; }
