#pragma once
// Saved games. A saved game is one file in the saves folder of the current game mode that holds
// the whole running game: a summary that the save and load screen shows and checks without
// loading (version, description, time, title, play time, the parameter files, terrain set and
// levels it needs), then the game state, the tuning values, the results data, the mission
// state and every world, player and the world-map picture as an object stream, and last the order
// in which the objects tick (world/save/saved_tick_order.h). The file starts
// with the common file header (value kSaveValue, a new key per file) and is compressed after it.
//
// Save files are named by number ("%06d" in the saves folder): the quick-save ring 20000-20003,
// end-of-mission saves 40000 + mission index, the autosave 99999, the restart point 999999, and
// for a save n below 100000 the copy of the restart point kept with it, n + 100000.
//
// Saves and loads run on the thread that asks for them (autosave, end-of-mission and restart
// saves on the game thread inside the game step; quick save, restart, console and screens on the
// main thread), always under the frame semaphore.

#include "core/text/ref_string.h"
#include "core/containers/hash_map.h"
#include "platform/system/local_time.h"
#include "world/tiles/tile_rect.h"

#include <cstdint>
#include <vector>

class CStream;

constexpr uint32_t kSaveValue = 0x01145347;
constexpr int kQuickSaveFirst = 20000;
constexpr int kQuickSaveCount = 4;
constexpr int kAutoSaveNumber = 99999;
constexpr int kCompanionOffset = 100000;

// ReadSaveHeader's results.
enum ESaveCheck : int {
    eSaveReady = 0,        // every file present and unchanged
    eSaveLevelChanged = 1, // a level file differs from the saved one (it can still load)
    eSaveDamaged = 2,      // bad version, bad parameter file version or a stream error
    eSaveLevelMissing = 3,
    eSaveParameterMissing = 4,
};

// What the summary of a save says.
struct SSaveSummary {
    CRefWString description;
    SSystemTime time{};
    CRefWString title;
    int32_t ticks = -1;
    std::vector<SKey16> parameterKeys;
    uint8_t terrainKey[16] = {};
    int32_t playerCount = 0;
    std::vector<STileRect> worldRects;
    CRefString missingName; // the file a result 1, 3 or 4 names
};

// Fields 1 to 10 of a save: the summary.
void WriteSaveSummary(CStream& stream, const char16_t* description);
int ReadSaveHeader(CStream& stream, SSaveSummary* out);
// ReadSaveHeader of the named file; 3 with the file's own name when it cannot be opened.
int ReadSaveInfo(const char* name, SSaveSummary* out);
// The description and save time of a file: 1, or 0 when it cannot be opened.
int ReadSaveSummary(const char* name, CRefWString* description, SSystemTime* time);

// 1 when written; 0 when the name or description is missing, the file cannot be opened for
// writing, or any part of it failed (the earlier file of that name is then kept).
int SaveGame(const char* name, const char16_t* description, int keepRestart);
// 1 when loaded. A damaged summary or missing files are refused before the running game is
// touched; a failure after that leaves the program in the front end.
int LoadGame(const char* name, int keepRestart);

int AutoSave();
void QuickSave();
void SaveEndMission(int missionIndex);
void SaveRestartPoint();
void RestartMission();
// Deletes a save and, for numbers below 100000, its companion; the result of the first deletion.
int DeleteSave(const char* name);

void MakeSaveFileName(CRefString* out, int number);
// The number at the start of the file part (after the last backslash, before the last dot); -1
// when there is none.
int ParseSaveNumber(const char* path);
// The title of the first world's mission (translated; empty without one) and the main world's
// tick count (-1 when the first world is not in slot 0 or there is none).
void GetGameTitle(CRefWString* title, int32_t* ticks);
// text := the game title, then a space and the play time at 20 ticks a second.
void AppendPlayTime(CRefWString* text);

// The game's statistics through the saved game's own writer: a hash of every byte a save
// writes after its summary, the same for two games in the same state.
uint64_t GameStateHash();
