#pragma once
// The results data: what the results screen needs after a mission's world is gone (every
// taking-part player's statistics, the statistics table, the mission result, the local player's
// side value, a show delay and a bitmap name). It is part of every saved game.

#include "core/text/ref_string.h"
#include "world/save/record_arrays.h"

#include <cstdint>

class CStream;

struct SResultsData {
    CStatisticsRows rows;
    int32_t localSide = 0;
    int32_t missionResult = 0;
    int32_t showDelay = 0;
    CRefString bitmapName;
    // While set (by the game flow), closing the results screen leaves its background up until the
    // next step that leaves or replaces the game ends it.
    int32_t keepBackground = 0;

    void ResetValues() { localSide = missionResult = showDelay = 0; }
};

SResultsData& ResultsData();

// Keeps the results of a mission that ends (result), revealing the map for a player index
// (-1: none).
void SnapshotResults(int result, int playerIndex);
// Empties the rows and the three values; with flag also resets the table and the bitmap name.
void ResetResultsData(int flag);
// What every game start and every new world do: rows, table, values and bitmap name emptied.
void ClearResultsForNewGame();

// The saved-game form: rows, table, the three values, the bitmap name. A failing row array
// puts the stream into kStreamRefused. 1 when the stream is still good.
int SaveResultsData(CStream& stream);
int LoadResultsData(CStream& stream);
