#pragma once
// The game flow's service over the mission manager and saved games: what the game step, the
// game starts and teardowns, and the interface call. The program's world layer installs it in
// GameServices().flow at start-up.

#include "world/game/game_services.h"

class CGameFlowService final : public IGameFlowServices {
public:
    void AutoSave() override;
    void CheckPendingMissionSaves() override;
    void CampaignTick(uint32_t flags) override;
    void ResetMissionManager() override;
    int StartCampaignScript(const char* name, int level) override;
    void SaveRestartPoint() override;
    void ShutdownMissionManager() override;
    void QuickSave() override;
    void RestartMission() override;
    void RunQueuedMissionStarts() override;
    void ResetHiddenCommandState() override;
};

// The console entries of the game flow and the world module, registered at start-up. Each
// returns 1 when every entry of its table was added; registration stops at the first failure.
// "Game.SaveGame", "Game.LoadGame", "Game.SetTime", "Game.UseAutoSave", "Game.AutoSaveTime",
// "World.EndMission".
int RegisterGameConsoleCommands();
// 1 once all six were added.
int GameConsoleCommandsRegistered();
// "World.StartingPoints", "Private.Test", "World.Margin", the "Private." tuning values,
// "Private.HeightScale", "Private.InfoType", "WorldMap.Flags", "WorldMap.Scale",
// "WorldMap.InitFlags".
int RegisterWorldVariables();
