#include "world/game/game_services.h"

#include "core/app/game_pacing.h"
#include "core/app/program_context.h"
#include "core/io/streams/stream.h"
#include "core/text/ref_string.h"

uint32_t CGamePacingService::GameRate() { return m_pacing.GameRate(); }

uint32_t CGamePacingService::GraphRate() { return m_pacing.GraphRate(); }

void CGamePacingService::SetGameRate(uint32_t rate) { m_pacing.SetGameRate(rate); }

void CGamePacingService::SetGraphRates(uint32_t rate, uint32_t minimumRate)
{
    m_pacing.SetGraphRates(rate, minimumRate);
}

void CGamePacingService::SetGameThreadRunning(bool run) { m_pacing.SetGameThreadRunning(run); }

int CGamePacingService::SetGamePaused(bool pause) { return m_pacing.SetGamePaused(pause); }

bool CGamePacingService::IsGamePaused() { return m_pacing.IsGamePaused(); }

void CGamePacingService::PostQuit() { m_pacing.PostQuit(); }

// The flag is inverted: SetRunEvent(true) becomes SetGamePaused(false). Whether the pause changed
// is not passed on.
void CGamePacingService::SetRunEvent(bool run) { m_pacing.SetGamePaused(!run); }

int IStatisticsTable::Save(CStream& stream) { return stream.IsGood() ? 1 : 0; }

int IStatisticsTable::Load(CStream& stream) { return stream.IsGood() ? 1 : 0; }

// GetSavesFolderOfMode() calls this by default, so without overrides each mode gets the same
// folder.
void IPlayerSubsystem::GetModeSavesFolder(CRefString* out) { *out = "Saves"; }

namespace {

IGamePacingService g_pacing;
IGameFlowServices g_flow;
IInterfaceServices g_interface;
ISceneServices g_scene;
IScreenServices g_screens;
IStatisticsTable g_statisticsTable;
IPlayerSubsystem g_players;
IObjectModelServices g_objects;
ILoadingScreenServices g_loading;
ICampaignScripts g_campaigns;

SGameServices Defaults()
{
    // Filled by position, so the order must follow the members of SGameServices.
    return {&g_pacing,          &g_flow,    &g_interface, &g_scene,   &g_screens,
            &g_statisticsTable, &g_players, &g_objects,   &g_loading, &g_campaigns};
}

} // namespace

SGameServices& GameServices() { return ProgramContext().Bundle(&Defaults); }

// Assigns in place, so references to the table stay valid; replaced services are not deleted here.
void ResetGameServices() { GameServices() = Defaults(); }

namespace {
// The seams of the game flow's services (core/app/service_seam.h).
const CServiceSeam g_pacingSeam{"IGamePacingService", [] { return IsRealService(GameServices().pacing); }};
const CServiceSeam g_flowSeam{"IGameFlowServices", [] { return IsRealService(GameServices().flow); }};
const CServiceSeam g_interfaceSeam{"IInterfaceServices", [] { return IsRealService(GameServices().interface); }};
const CServiceSeam g_sceneSeam{"ISceneServices", [] { return IsRealService(GameServices().scene); }};
const CServiceSeam g_screensSeam{"IScreenServices", [] { return IsRealService(GameServices().screens); }};
const CServiceSeam g_statisticsTableSeam{"IStatisticsTable",
                                         [] { return IsRealService(GameServices().statisticsTable); }};
const CServiceSeam g_playersSeam{"IPlayerSubsystem", [] { return IsRealService(GameServices().players); }};
const CServiceSeam g_objectsSeam{"IObjectModelServices", [] { return IsRealService(GameServices().objects); }};
const CServiceSeam g_loadingSeam{"ILoadingScreenServices", [] { return IsRealService(GameServices().loading); }};
const CServiceSeam g_campaignsSeam{"ICampaignScripts", [] { return IsRealService(GameServices().campaigns); }};
} // namespace
