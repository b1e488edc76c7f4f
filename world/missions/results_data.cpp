#include "world/missions/results_data.h"

#include "core/io/stream.h"
#include "core/text/string_stream.h"
#include "world/game/game_record.h"
#include "world/world_list.h"
#include "world/services/player_objects.h"

namespace {
SResultsData g_results;
} // namespace

SResultsData& ResultsData()
{
    return g_results;
}

void SnapshotResults(int result, int playerIndex)
{
    g_results.rows.RemoveAll();
    g_results.ResetValues();
    IStatisticsTable& table = *GameServices().statisticsTable;
    if (!table.HasRows())
        table.BuildDefaultRows();
    if (playerIndex != -1)
        GameServices().players->RevealMapForPlayer(playerIndex, 1);
    if (GetWorldSlot(0) == nullptr)
        return;
    g_results.missionResult = result;
    IPlayerObjects& players = PlayerObjects::Get();
    for (CPlayer* player : GameRecord().players) {
        if (player == nullptr)
            continue;
        // ReadStatistics adds the live units to the record each time: once per collection.
        CWorldPlayer* worldPlayer = players.GetWorldPlayer(player, 0);
        if (worldPlayer != nullptr && players.IsInResults(worldPlayer))
            if (const SPlayerStatistics* statistics = players.ReadStatistics(worldPlayer))
                g_results.rows.Add(*statistics);
    }
    if (IGameInterface* gi = GameRecord().interface)
        if (CWorldPlayer* controlled = gi->ControlledWorldPlayer())
            if (const CPlayer* owner = players.GetOwner(controlled))
                g_results.localSide = players.GetFacts(owner).race;
}

void ResetResultsData(int flag)
{
    g_results.rows.RemoveAll();
    if (flag)
        GameServices().statisticsTable->Reset();
    g_results.ResetValues();
    if (flag)
        g_results.bitmapName.Empty();
}

void ClearResultsForNewGame()
{
    ResetResultsData(1);
}

int SaveResultsData(CStream& stream)
{
    if (!g_results.rows.Save(stream)) {
        stream.SetError(kStreamRefused);
        return 0;
    }
    if (!GameServices().statisticsTable->Save(stream))
        return 0;
    const int32_t values[3] = {g_results.localSide, g_results.missionResult, g_results.showDelay};
    stream.Write(values, sizeof values);
    return WriteString(stream, g_results.bitmapName);
}

int LoadResultsData(CStream& stream)
{
    if (!g_results.rows.Load(stream)) {
        stream.SetError(kStreamRefused);
        return 0;
    }
    if (!GameServices().statisticsTable->Load(stream))
        return 0;
    int32_t values[3] = {};
    if (!stream.Read(values, sizeof values).IsGood())
        return 0;
    g_results.localSide = values[0];
    g_results.missionResult = values[1];
    g_results.showDelay = values[2];
    return ReadString(stream, g_results.bitmapName);
}
