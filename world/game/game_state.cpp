/*
 * Moves the program between its states, and builds and takes down the world layer around them. A
 * transition goes down through SetGameState, EnterGameState and ApplyGameState, which in turn hold
 * the equality test, the storing of the state and the change itself. They share the game record
 * and the services from GameServices(), so InitWorld has to run before the first transition.
 * ShutdownWorld begins with the same teardown that entering the front end uses.
 */
#include "world/game/game_state.h"

#include "objects/commands/command_info.h"
#include "objects/system/object_services.h"
#include "world/missions/loading_progress.h"
#include "world/services/object_line_world_service.h"
#include "world/services/object_world_service.h"
#include "world/game/research_settings.h"
#include "world/missions/campaign_builtins.h"
#include "core/console/console.h"
#include "world/game/game_flow_service.h"
#include "world/missions/mission_manager.h"
#include "world/services/sight_world_service.h"
#include "world/world_list.h"
#include "world/world_services.h"
#include "world/game/world_slots.h"

namespace {

constexpr uint32_t kEditorStartTick = 0x2000; // midday
constexpr uint32_t kGameStartTick = 0x1800;   // three eighths of the day
constexpr uint32_t kDayTicks = 0x4000;

// Indexed by EHashTable, so the order here must follow the enumerators: entry 3, with 1511
// buckets, belongs to eHashTranslation.
constexpr int kHashBuckets[eHashTableCount] = {199, 101, 101, 1511, 503, 503, 101, 1009, 1009, 101};

CWorldObjectService g_objectWorld;
CWorldSightService g_sightWorld;
CWorldObjectLineService g_objectLines;

bool IsSettableState(int state) { return state >= eGameCampaign && state <= eGameFrontEnd; }

} // namespace

void TearDownGame()
{
    const int oldState = GameRecord().state;
    SGameServices& services = GameServices();
    // EnterGameState stores the new state only after ApplyGameState returns, so this sees the
    // state being left. Coming from the front end (4) or start-up (5), no profile is saved.
    if (oldState < eGameFrontEnd)
        services.players->SaveProfile();
    services.objects->ReleaseObjectList();
    LoadingState().resultsPending = 0;
    services.screens->CloseResultsScreen();
    services.screens->CloseVideoScreen(1, 0);
    WorldServices().worldMap->Free();
    RemoveWorld(nullptr, 1);
    RemovePlayer(nullptr);
    DeleteGameInterface();
    services.flow->ResetMissionManager();
    services.objects->ClearFoundObjects();
    GameRecord().campaignTag = -1;
    services.objects->OpenParameterFile();
}

void ApplyGameState(int state)
{
    if (!IsSettableState(state))
        return;
    SGameServices& services = GameServices();
    SGameRecord& record = GameRecord();
    // Only the front end passes this test; a change to one of the states 0 to 3 runs no teardown.
    if (state > eGameEditor)
        TearDownGame();
    record.tickCount = state == eGameEditor ? kEditorStartTick : kGameStartTick;
    services.interface->SetInterfaceMode(state, 1);
    services.scene->SetCameraMode(state);
    services.pacing->SetRunEvent(true);
    if (state == eGameFrontEnd)
        services.scene->ReleaseCachedDrawingData();
    // The current graph rate is passed back unchanged; only the floor depends on the state.
    services.pacing->SetGraphRates(services.pacing->GraphRate(), state == eGameNetwork ? 1 : 5);
    services.pacing->SetGameThreadRunning(state <= eGameEditor);
}

void EnterGameState(int state)
{
    if (!IsSettableState(state))
        return;
    ApplyGameState(state);
    GameRecord().state = static_cast<EGameState>(state);
}

void SetGameState(int state)
{
    if (state == GameRecord().state)
        return;
    EnterGameState(state);
}

int SetDayTime(int step)
{
    if (step < 0 || step > 255)
        return 0;
    SGameRecord& record = GameRecord();
    const uint32_t s = static_cast<uint32_t>(step) * 64;
    const uint32_t t = record.tickCount;
    // Drops the time of day from the tick, adds the wanted one, and adds a day when that time has
    // already come. From tick 0x5800, step 128 (0x2000) gives 0x6000, while step 64 (0x1000) has
    // passed and gives 0x9000. An equal time also goes a full day on.
    record.tickCount = (t & ~(kDayTicks - 1)) + s + ((t & (kDayTicks - 1)) >= s ? kDayTicks : 0);
    IGamePacingService& pacing = *GameServices().pacing;
    pacing.SetGameRate(pacing.GameRate());
    return 1;
}

void SetRunEvent(int flag) { GameServices().pacing->SetRunEvent(flag != 0); }

int HashTableBuckets(EHashTable table) { return table >= 0 && table < eHashTableCount ? kHashBuckets[table] : 0; }

void InitHashTables()
{
    for (int table = 0; table < eHashTableCount; ++table)
        GameServices().objects->RecreateHashTable(table, kHashBuckets[table]);
}

void InitWorld()
{
    SGameRecord& record = GameRecord();
    record.tickCount = 0;
    SetCurrentWorld(nullptr);
    record.interface = nullptr;
    for (int slot = 0; slot < kWorldSlots; ++slot)
        SetWorldSlot(slot, nullptr);
    for (CPlayer*& player : record.players)
        player = nullptr;
    // Start-up differs from every settable state, so the first SetGameState gets past its equality
    // test.
    record.state = eGameStarting;

    // The context is given pointers to statics of this source; ShutdownWorld replaces them with
    // null.
    ProgramContext().Bind<CObjectWorld>(&g_objectWorld);
    ProgramContext().Bind<const CResearchRules>(&GameResearchRules());
    BindResearchBuiltins();
    BindCampaignBuiltins(true);
    InitVisitCounters();
    ProgramContext().Bind<CSightWorld>(&g_sightWorld);
    ProgramContext().Bind<CObjectLineServices>(&g_objectLines);
    RegisterWorldVariables();
    RegisterGameConsoleCommands();
    MissionManager().RegisterConsoleVariables(Console());
    WorldServices().progress = &LoadingProgressService();
    SGameServices& services = GameServices();
    services.scene->ResetTerrainAndLighting();
    WorldServices().worldMap->LoadPalettes();
    services.objects->InitGlobalObjectLists();
    services.objects->OpenParameterFile();
    services.objects->InitUnitCounters();
    services.objects->RegisterScriptTypes();
    BuildCommandInfoTable();
    services.objects->BuildSightCircleTable();
}

void ShutdownWorld()
{
    SGameServices& services = GameServices();
    // The teardown comes first because it still uses the mission manager, which is shut down
    // below.
    TearDownGame();
    services.scene->ReleaseTerrainTextures();
    services.flow->ShutdownMissionManager();
    services.objects->FreeScriptTypes();
    ProgramContext().Bind<CObjectWorld>(nullptr);
    ProgramContext().Bind<const CResearchRules>(nullptr);
    UnbindResearchBuiltins();
    BindCampaignBuiltins(false);
    ProgramContext().Bind<CSightWorld>(nullptr);
    ProgramContext().Bind<CObjectLineServices>(nullptr);
}
