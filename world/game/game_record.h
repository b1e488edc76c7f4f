#pragma once
// The game record: the record of the running game that each game session keeps. It holds the
// game state, the tick counter (whose low 14 bits are the time of day), the union of the worlds'
// rectangles, the game interface controller and the sixteen player slots; the four world slots
// and the current world are kept by world/world_list.h. Campaigns, missions, saved games and the
// editor change the record only through the operations of world/game/game_state.h and
// world/game/world_slots.h.

#include "world/game/game_services.h"
#include "world/tiles/tile_planes.h"
#include "world/tiles/tile_rect.h"

#include <cstdint>

class CPlayer; // players/player.h, reached through world/services/player_objects.h

enum EGameState : int32_t {
    eGameCampaign = 0,
    eGameSingle = 1,
    eGameNetwork = 2,
    eGameEditor = 3,
    eGameFrontEnd = 4,
    eGameStarting = 5,
};

// The flag word that the game step passes to the players, the worlds and the interface.
enum ETickFlags : uint32_t {
    eTickSlowPass = 1,
    eTickCellPass = 2,
    eTickFullRefresh = 4,
};

struct SGameRecord {
    uint32_t fileValue = 0; // header value (format version) of the file being read or written
    EGameState state = eGameStarting;
    uint32_t tickCount = 0;
    STileRect worldBounds;               // union of the worlds' rectangles
    IGameInterface* interface = nullptr; // owned
    CPlayer* players[kPlayerSlots] = {}; // owned; slot i holds the player of index i
    int32_t fullRefresh = 0;
    int32_t campaignTag = -1;    // header value of the running campaign's script, -1 for none
    int32_t editorTickCount = 0; // game steps made in the menu states
};

// The record of the current game session (world/game/game_session.h).
SGameRecord& GameRecord();

// The autosave settings ("Game.UseAutoSave", "Game.AutoSaveTime" in minutes).
struct SAutoSaveSettings {
    int32_t enabled = 1;
    int32_t minutes = 5;
};
SAutoSaveSettings& AutoSaveSettings();

// Ticks between autosaves, or 0 when no autosave runs: the setting is off, the minutes are not
// positive (a negative time is refused as "off") or the rate is 0. A period beyond the 32-bit
// tick counter is clamped to its largest value rather than wrapped, so it can never become 0.
uint32_t AutoSavePeriodTicks(int32_t minutes, uint32_t gameRate);

// State 5, the results values 0 and the bitmap name empty, the full-refresh flag 0 and the
// loading dialog's mode flags 0.
void ResetGameRecord();
// Whether the file value's version (major in the third byte, minor in the fourth) is at least
// major.minor.
int IsFileVersionAtLeast(int major, int minor);
// Asks the next game step for a full refresh of every world.
void MarkWorldDirty();
bool IsCampaignTag14();
bool IsCampaignTag18();

CPlayer* GetPlayerSlot(int index);
