#include "interface/campaign_screens.h"

#include "core/console/console.h"
#include "core/text/code_page.h"
#include "core/text/screen_print.h"
#include "interface/controller/game_interface.h"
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

// No front end to go back to: leaving the game is the program's own quit, as the console's.
void CInterfaceCampaignScreens::RequestLeaveGame() { ExecuteConsoleLine("Quit", 0); }
