#include "interface/player_script_host.h"

#include "players/campaign/campaign_front.h"

void CInterfacePlayerScriptHost::ShowMessageBox(const char16_t* text)
{
    CampaignFront::Screens().ShowMessage(CRefWString(text != nullptr ? text : u""));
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
