/*
 * Passes the game flow's calls on without keeping state: campaign and mission calls go to the
 * mission manager, while saves, the restart and the hidden-command reset go to free functions.
 */
#include "world/game/game_flow_service.h"

#include "world/game/hidden_commands.h"
#include "world/missions/mission_manager.h"
#include "world/save/saved_game.h"

// The leading :: selects the free function; without it the method would call itself without end.
void CGameFlowService::AutoSave() { ::AutoSave(); }

void CGameFlowService::CheckPendingMissionSaves() { MissionManager().CheckPendingMissionSaves(); }

void CGameFlowService::CampaignTick(uint32_t flags) { MissionManager().CampaignTick(flags); }

void CGameFlowService::ResetMissionManager() { MissionManager().Reset(); }

int CGameFlowService::StartCampaignScript(const char* name, int level)
{
    return MissionManager().StartCampaignScript(name, level);
}

void CGameFlowService::SaveRestartPoint() { ::SaveRestartPoint(); }

void CGameFlowService::ShutdownMissionManager() { MissionManager().FinalReset(); }

void CGameFlowService::QuickSave() { ::QuickSave(); }

void CGameFlowService::RestartMission() { ::RestartMission(); }

void CGameFlowService::RunQueuedMissionStarts() { MissionManager().RunQueuedMissionStarts(); }

void CGameFlowService::ResetHiddenCommandState() { ::ResetHiddenCommandState(); }
