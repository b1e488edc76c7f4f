/*
 * Keeps a mission's outcome for use after its world is gone, and carries it through saved games.
 * SnapshotResults gathers it from the live players, ResetResultsData empties it, and the save and
 * load functions handle the same parts in the same order, so a change to one needs the same change
 * in the other. The statistics table belongs to the game services rather than to the session's
 * results, yet it is reset and saved with them.
 */
#include "world/missions/results_data.h"

#include "core/io/streams/stream.h"
#include "core/text/string_stream.h"
#include "world/game/game_record.h"
#include "world/game/game_session.h"
#include "world/world_list.h"
#include "world/services/player_objects.h"

SResultsData& ResultsData() { return CurrentGameSession().Results(); }

void SnapshotResults(int result, int playerIndex)
{
    ResultsData().rows.RemoveAll();
    ResultsData().ResetValues();
    IStatisticsTable& table = *GameServices().statisticsTable;
    if (!table.HasRows())
        table.BuildDefaultRows();
    if (playerIndex != -1)
        GameServices().players->RevealMapForPlayer(playerIndex, 1);
    // Without a world in slot 0 the rows stay empty and the three values stay 0, as cleared above;
    // even result is not kept.
    if (GetWorldSlot(0) == nullptr)
        return;
    ResultsData().missionResult = result;
    IPlayerObjects& players = PlayerObjects::Get();
    for (CPlayer* player : GameRecord().players) {
        if (player == nullptr)
            continue;
        // ReadStatistics adds the live units to the record each time: once per collection.
        CWorldPlayer* worldPlayer = players.GetWorldPlayer(player, 0);
        if (worldPlayer != nullptr && players.IsInResults(worldPlayer))
            if (const SPlayerStatistics* statistics = players.ReadStatistics(worldPlayer))
                ResultsData().rows.Add(*statistics);
    }
    // localSide stays 0 when there is no interface, no controlled world player or no owner for it.
    if (IGameInterface* gi = GameRecord().interface)
        if (CWorldPlayer* controlled = gi->ControlledWorldPlayer())
            if (const CPlayer* owner = players.GetOwner(controlled))
                ResultsData().localSide = players.GetFacts(owner).race;
}

void ResetResultsData(int flag)
{
    // keepBackground is left alone whatever the flag; neither the reset nor the saved form touches
    // it.
    ResultsData().rows.RemoveAll();
    if (flag)
        GameServices().statisticsTable->Reset();
    ResultsData().ResetValues();
    if (flag)
        ResultsData().bitmapName.Empty();
}

void ClearResultsForNewGame() { ResetResultsData(1); }

int SaveResultsData(CStream& stream)
{
    if (!ResultsData().rows.Save(stream)) {
        stream.SetError(kStreamRefused);
        return 0;
    }
    if (!GameServices().statisticsTable->Save(stream))
        return 0;
    const int32_t values[3] = {ResultsData().localSide, ResultsData().missionResult, ResultsData().showDelay};
    stream.Write(values, sizeof values);
    return WriteString(stream, ResultsData().bitmapName);
}

int LoadResultsData(CStream& stream)
{
    if (!ResultsData().rows.Load(stream)) {
        stream.SetError(kStreamRefused);
        return 0;
    }
    if (!GameServices().statisticsTable->Load(stream))
        return 0;
    int32_t values[3] = {};
    // The values go through a local array, so a failed read leaves the three members as they were,
    // though the rows and the table have been loaded by then.
    if (!stream.Read(values, sizeof values).IsGood())
        return 0;
    ResultsData().localSide = values[0];
    ResultsData().missionResult = values[1];
    ResultsData().showDelay = values[2];
    return ReadString(stream, ResultsData().bitmapName);
}
