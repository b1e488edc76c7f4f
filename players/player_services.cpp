/*
 * Connects the player code to the rest of the program through three long-lived objects that
 * BindPlayerServices registers. Calls on a player or world player are passed on after a null test,
 * so a caller without one gets a neutral answer such as 0, null or false. The subsystem object
 * serves the game flow: it creates players, reports eliminations, hands scripts to computer
 * players and picks the folder for saved games. The world services object finds the local player
 * through the interface in the game record.
 */
#include "players/player_services.h"
#include "players/builtins/player_builtins.h"
#include "players/builtins/player_script_host.h"
#include "world/game/game_record.h"
#include "players/world/computer_players.h"

#include "objects/active/active_services.h"
#include "objects/system/object_services.h"
#include "players/campaign/campaign_front_builtins.h"
#include "players/player.h"
#include "players/player_active_world.h"
#include "players/builtins/player_economy_builtins.h"
#include "players/profiles/profile_services.h"
#include "players/profiles/profiles.h"
#include "players/race_table.h"
#include "players/tech/player_tech.h"
#include "players/world/world_player.h"
#include "world/services/object_model_services.h"
#include "world/world_list.h"
#include "world/world_services.h"

namespace {

// Registered by address, so they have to outlive every binding; at namespace scope they last until
// the program ends.
CPlayerObjects g_objects;
CPlayerSubsystem g_subsystem;
CPlayerWorldServices g_worldServices;

} // namespace

CRefPersistent* CPlayerObjects::AsPersistent(CPlayer* player) { return player; }

// An object of another class gives null, so this also serves as a test of whether a persistent
// object is a player.
CPlayer* CPlayerObjects::AsPlayer(CRefPersistent* object) { return dynamic_cast<CPlayer*>(object); }

int CPlayerObjects::Setup(CPlayer* player, uint32_t bit, int side, int race, int type, int localFlag, const char* name)
{
    return player != nullptr ? player->Setup(bit, side, race, type, localFlag, name) : 0;
}

void CPlayerObjects::Tick(CPlayer* player, uint32_t stepFlags)
{
    if (player != nullptr)
        player->Tick(stepFlags);
}

void CPlayerObjects::CreateWorldPlayer(CPlayer* player, CWorld* world, int role)
{
    if (player != nullptr)
        player->CreateWorldPlayer(world, role);
}

void CPlayerObjects::OnWorldRemoved(CPlayer* player, CWorld* world, int removingAll)
{
    if (player != nullptr)
        player->OnWorldRemoved(world, removingAll);
}

void CPlayerObjects::RebindTalkPacks(CPlayer* player)
{
    if (player != nullptr)
        player->RebindTalkPacks();
}

CWorldPlayer* CPlayerObjects::GetWorldPlayer(const CPlayer* player, int worldIndex)
{
    return player != nullptr ? player->GetWorldPlayer(worldIndex) : nullptr;
}

CPlayer* CPlayerObjects::GetOwner(const CWorldPlayer* worldPlayer)
{
    return worldPlayer != nullptr ? worldPlayer->GetOwner() : nullptr;
}

CWorld* CPlayerObjects::GetWorld(const CWorldPlayer* worldPlayer)
{
    return worldPlayer != nullptr ? worldPlayer->GetWorld() : nullptr;
}

// Returns a copy taken at the time of the call: later changes of alliance or race do not show in
// it. Without a player the facts keep their default values.
SPlayerFacts CPlayerObjects::GetFacts(const CPlayer* player)
{
    SPlayerFacts facts;
    if (player == nullptr)
        return facts;
    facts.index = player->playerIndex;
    facts.race = player->race;
    facts.bit = player->playerBit;
    facts.allyMask = player->allyMask;
    facts.enemyMask = player->enemyMask;
    facts.local = player->isLocal != 0;
    facts.keepOnWorldRemoval = player->keepOnWorldRemoval;
    return facts;
}

void CPlayerObjects::SetKeepOnWorldRemoval(CPlayer* player, int32_t keep)
{
    if (player != nullptr)
        player->keepOnWorldRemoval = keep;
}

// A negative amount takes money away; no lower bound is applied here.
void CPlayerObjects::AddMoney(CPlayer* player, int32_t amount)
{
    if (player != nullptr)
        player->money += amount;
}

void CPlayerObjects::SetMilitaryUnitsLimit(CPlayer* player, int32_t limit)
{
    if (player != nullptr)
        player->SetMilitaryUnitsLimit(limit);
}

// Returns 1 only if the research is found with the player after the attempt. Research already
// completed, an unknown name and a player without tech give 0 and queue nothing.
int CPlayerObjects::QueueResearch(CPlayer* player, const char* name)
{
    // A null name becomes -1, the same value that the test below rejects for a name without data.
    const int32_t research = name != nullptr ? ObjectServices::FindDataByName(name) : -1;
    if (player == nullptr || research < 0 || player->tech == nullptr ||
        player->tech->completedResearch.Contains(research))
        return 0;
    int blocked = 0;
    player->AddResearchWithPrerequisites(research, &blocked);
    // The player is asked again rather than trusting the call, since adding can fail on a
    // prerequisite.
    return player->FindResearch(research) >= 0 ? 1 : 0;
}

// Gives the world player's own record for writing, whereas ReadStatistics goes through
// CWorldPlayer::GetStatistics and returns it as const.
SPlayerStatistics* CPlayerObjects::GetStatistics(CWorldPlayer* worldPlayer)
{
    return worldPlayer != nullptr ? &worldPlayer->statistics : nullptr;
}

const SPlayerStatistics* CPlayerObjects::ReadStatistics(CWorldPlayer* worldPlayer)
{
    return worldPlayer != nullptr ? worldPlayer->GetStatistics() : nullptr;
}

bool CPlayerObjects::IsInResults(const CWorldPlayer* worldPlayer)
{
    return worldPlayer != nullptr && worldPlayer->inResults != 0;
}

CPlayer* CPlayerSubsystem::CreatePlayer()
{
    // The first player of a game: the game's one end-of-game message has not been shown yet.
    bool first = true;
    // One occupied slot is enough to make this false. The slots are looked at before the new
    // player exists, and as long as all stay empty each further call resets the script host again.
    for (int index = 0; index < kPlayerSlots; ++index)
        first = first && GetPlayerSlot(index) == nullptr;
    if (first) {
        PlayerScriptHost().ResetForNewGame();
    }
    return new CPlayer();
}

void CPlayerSubsystem::RevealMapForPlayer(int playerIndex, int show)
{
    // The objects are removed first and in every case; the tests below only decide whether the
    // elimination is announced.
    CWorldPlayer::RemovePlayerObjects(playerIndex, show);
    // The eliminated player's computer player in the current world announces the elimination.
    CWorld* world = CurrentWorld();
    CPlayer* player = playerIndex >= 0 && playerIndex < kPlayerSlots ? GetPlayerSlot(playerIndex) : nullptr;
    if (world == nullptr || player == nullptr)
        return;
    // The world player is found by comparing worlds, as only the world itself is at hand, not its
    // slot. One without computer player events is passed over.
    for (int w = 0; w < kWorldSlots; ++w) {
        CWorldPlayer* worldPlayer = player->GetWorldPlayer(w);
        if (worldPlayer != nullptr && worldPlayer->GetWorld() == world)
            if (IComputerPlayerEvents* events = ComputerPlayerEventsOf(*worldPlayer))
                events->AnnounceElimination();
    }
}

int CPlayerSubsystem::SaveProfile() { return Profiles().SaveProfile(); }

void CPlayerSubsystem::GetModeSavesFolder(CRefString* out)
{
    // Before a profile is chosen (a game started without one) saved games go to "Saves".
    if (CurrentProfile().folder.IsEmpty())
        *out = "Saves";
    else
        Profiles().GetModeSavesFolder(out);
}

// Without a profile the mode has no effect: all modes share the one folder.
void CPlayerSubsystem::GetSavesFolderOfMode(CRefString* out, int mode)
{
    if (CurrentProfile().folder.IsEmpty())
        *out = "Saves";
    else
        Profiles().GetSavesFolder(out, mode);
}

void BindPlayerServices(bool bind)
{
    ProgramContext().Bind<IPlayerObjects>(bind ? &g_objects : nullptr);
    ProgramContext().Bind<CActiveWorld>(bind ? &PlayerActiveWorld() : nullptr);
    // Only the function's address is handed over here; the table is not built by this call.
    BindParameterFileLoaded(bind ? &BuildRaceTable : nullptr);
    BindProfileServices(bind);
    // The campaign and global built-ins that reach the players, the profile and the interface.
    BindCampaignFrontBuiltins(bind);
    BindPlayerEconomyBuiltins(bind);
    BindPlayerBuiltins(bind);
    // The subsystem lives as long as the program; ResetGameServices puts the default back.
    if (bind) {
        // These two are set only when binding, so unbinding leaves both pointers in place until
        // the services are reset.
        GameServices().players = &g_subsystem;
        WorldServices().players = &g_worldServices;
    }
}

// The result points into the player itself, so writing through it changes that player's flags. It
// follows the world player controlled at this moment and should be fetched anew rather than kept.
// Null means that no interface, controlled world player or owner was found.
uint32_t* CPlayerWorldServices::LocalPlayerOptionWord()
{
    IGameInterface* face = GameRecord().interface;
    CWorldPlayer* controlled = face != nullptr ? face->ControlledWorldPlayer() : nullptr;
    CPlayer* local = controlled != nullptr ? controlled->GetOwner() : nullptr;
    return local != nullptr ? &local->m_flags : nullptr;
}

// Only world 0 is looked at. Without a world player there, or if no computer player runs it, the
// script is dropped silently.
void CPlayerSubsystem::SetComputerPlayerScript(CPlayer* player, CScriptModule* script)
{
    CWorldPlayer* worldPlayer = player != nullptr ? player->GetWorldPlayer(0) : nullptr;
    if (worldPlayer == nullptr)
        return;
    if (IComputerPlayerEvents* computer = ComputerPlayerEventsOf(*worldPlayer))
        computer->AttachScriptModule(script);
}
