/*
 * Passes the player scripts' requests on to the interface: message boxes and camera calls go to
 * the campaign front, the end-of-game text to the network or local message according to the game
 * state, and notices to the toolkit's box.
 */
#include "interface/player_script_host.h"

#include "core/text/screen_print.h"
#include "interface/end_of_game_message.h"
#include "core/text/code_page.h"
#include "players/campaign/campaign_front.h"
#include "ui/message_box.h"
#include "world/game/game_record.h"

void CInterfacePlayerScriptHost::ShowMessageBox(const char16_t* text)
{
    // A null text becomes an empty string, so a box is still requested.
    CampaignFront::Screens().ShowMessage(CRefWString(text != nullptr ? text : u""));
}

void CInterfacePlayerScriptHost::ShowEndOfGameMessage(const char16_t* text)
{
    // A null text skips both the once-only check and the log, so it reaches the calls below even
    // after an earlier message.
    if (text != nullptr) {
        if (m_endMessageShown)
            return;
        // Set before the message opens, so a further call with a text returns at once.
        m_endMessageShown = true;
        // The log keeps the text too.
        ScreenPrintf("\n%s", ToUtf8(text).c_str());
    }
    if (GameRecord().state == eGameNetwork)
        ShowEndGameMessageNet(text);
    else
        ShowEndGameMessage(text);
}

// The current view (-1) shows the world of the player's world slot.
void CInterfacePlayerScriptHost::SetCamera(int x, int y, int distance, int alpha, int viewAngle, int lock, int world)
{
    CampaignFront::SetCamera(x, y, distance, alpha, viewAngle, lock, world, -1);
}

void CInterfacePlayerScriptHost::MoveCamera(int x, int y, int distance, int alpha, int viewAngle, int lock, int world,
                                            int steps, int turn)
{
    CampaignFront::MoveCamera(x, y, distance, alpha, viewAngle, lock, world, steps, turn, -1);
}

bool CNoticePlayerMessageBox::Show(const char16_t* text) { return ShowNoticeBox(text); }
