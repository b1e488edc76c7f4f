/*
 * Carries the interface controller through its life: construction, activation, restoring after a
 * load, and teardown. Activation and restoring both end up with a menu and the race's sound sets,
 * but only restoring reattaches the world player and drops the objects carried through the load.
 * The console flags live in one static object that the console variables point into; the
 * constructor copies the advanced-commands flag from it, so changing that flag later does not
 * alter an existing controller through this path.
 */
#include "interface/controller/game_interface.h"

#include "audio/packs/sound_set.h"
#include "core/console/console.h"
#include "core/console/console_entry.h"
#include "interface/session/order_session.h"
#include "objects/game_object.h"
#include "objects/system/class_registry.h"
#include "objects/system/object_services.h"
#include "players/world/world_player.h"
#include "world/game/game_record.h"
#include "world/game/game_services.h"
#include "players/player.h"
#include "world/world_list.h"
#include "world/game/world_slots.h"

namespace {

TClassRegistration<CGameInterface> s_registration;

// The menu resources of the kinds of game. The campaigns of the two special archive tags have
// a menu each with the mission goals (the same items; the tag-18 campaign plays as one single
// game, without end-of-mission saves); other games the game menu without the goals, and
// network games only the options and the end.
constexpr int32_t kMenuCampaignWithGoals = 8192;
constexpr int32_t kMenuGame = 8193;
constexpr int32_t kMenuNetwork = 8194;
constexpr int32_t kMenuSingleCampaignWithGoals = 8195;

bool IsNetworkGame() { return GameRecord().state == eGameNetwork; }

// Taking the array by reference keeps its length in the type, so the loop covers each world.
// Entries may be null, and clearing them leaves no dangling pointers.
void DeleteSelections(CObjectRefArray* (&selections)[kControllerWorlds])
{
    for (CObjectRefArray*& selection : selections) {
        delete selection;
        selection = nullptr;
    }
}

} // namespace

SControllerFlags& ControllerFlags()
{
    // The console table stores addresses of these fields, so the object has to stay in place for
    // the rest of the program.
    static SControllerFlags flags;
    return flags;
}

int RegisterControllerConsoleFlags(CConsole& console)
{
    SControllerFlags& f = ControllerFlags();
    const struct {
        int32_t* value;
        const char* name;
    } table[] = {
        {&f.showMapAtStart, "interface.ShowMapAtStart"},
        {&f.showPanelAtStart, "interface.ShowPanelAtStart"},
        {&f.restMoneyInBuildingTooltip, "interface.RestMoneyInBuildingTooltip"},
        {&f.showSetSpeedTextInSingle, "interface.ShowSetSpeedTextInSingle"},
        {&f.showPlayerTalkDescription, "interface.ShowPlayerTalkDescription"},
        {&f.checkCursorBuildingRange, "interface.CheckCursorBuildingRange"},
        {&f.startWithAdvancedCommands, "interface.StartWithAdvancedCommands"},
        {&f.useRightClickProperties, "interface.UseRightClickProperties"},
        {&f.useRightClickPropertiesOnShiftDown, "interface.UseRightClickPropertiesOnShiftDown"},
        {&f.drawNotSelectedBuilder, "interface.DrawNotSelectedBuilder"},
        {&f.unitInOnlyOneGroup, "interface.UnitInOnlyOneGroup"},
        {&f.showBuildingTooltips, "interface.ShowBuildingTooltips"},
        {&f.showUnitTooltips, "interface.ShowUnitTooltips"},
        {&f.showOtherToolTips, "interface.ShowOtherToolTips"},
    };
    // Registration stops at the first failure and returns 0; rows registered before it are not
    // taken back.
    for (const auto& row : table)
        if (CConsoleEntry().MakeIntVariable(row.value, "%s", row.name).Register(console) == 0)
            return 0;
    return 1;
}

int32_t ControllerGameTick() { return static_cast<int32_t>(GameRecord().tickCount); }

CGameInterface::CGameInterface()
{
    // Makes the player look long idle from the start: at tick 500 this stores -9500, so
    // GetTicksSinceLastAction gives 500 + 9500 = 10000.
    m_player.lastActionTick = ControllerGameTick() - 10000;
    m_panels.advancedCommands = ControllerFlags().startWithAdvancedCommands;
}

CGameInterface::~CGameInterface()
{
    // The link is cleared only if it still points here; a controller attached to the player in the
    // meantime keeps its place.
    if (m_player.worldPlayer != nullptr && m_player.worldPlayer->GetInterface() == this)
        m_player.worldPlayer->SetInterface(nullptr);
    ReleaseSessionObjects();
    // The vector holds plain pointers that each stand for a counted reference, so they must be
    // released by hand.
    for (CSoundSet* set : m_soundSets)
        set->Release();
    m_panels.menu.reset();
    m_commandList.Clear();
    m_groupState.markers.RemoveAll();
    m_groupState.groups.RemoveAll();
    DeleteSelections(m_selection.selections);
}

void CGameInterface::ReleaseSessionObjects()
{
    m_panels.ReleaseSessionObjects();
    m_hover.Forget();
}

int32_t CGameInterface::ChooseMenuResource() const
{
    // The campaign tags are tested before the network state, so a tagged campaign gets its goals
    // menu whatever the game state says.
    if (IsCampaignTag14())
        return kMenuCampaignWithGoals;
    if (IsCampaignTag18())
        return kMenuSingleCampaignWithGoals;
    return IsNetworkGame() ? kMenuNetwork : kMenuGame;
}

void CGameInterface::Activate()
{
    ResetBarValues();
    SetInitialised();
    // In a session every peer starts by announcing its player information.
    if (IsSessionOrderMode()) {
        // The table is reset before the request is raised, so the announcement starts from a fresh
        // list of players.
        ResetPlayerInformation();
        m_countdowns.sendInfoRequest = 1;
    }
    // A menu already held is kept here, whereas AfterLoad always replaces it.
    if (m_panels.menu == nullptr)
        LoadMenu();
    PreloadRaceSoundSets();
}

// A failed load stores null, which also discards the menu held before.
void CGameInterface::LoadMenu() { m_panels.menu = CControllerMenu::LoadResource(uint16_t(ChooseMenuResource())); }

void CGameInterface::AfterLoad()
{
    LoadMenu();
    // Counted again from the current tick, since the value set at construction was relative to the
    // counter at that time.
    m_player.lastActionTick = ControllerGameTick() - 10000;
    ReleaseSessionObjects();
    // The world player read with the controller reports to it again.
    if (m_player.worldPlayer != nullptr)
        m_player.worldPlayer->SetInterface(this);
    ShowPauseState(GameServices().pacing->IsGamePaused() ? 1 : 0);
    PreloadRaceSoundSets();
    // The placement cursor is installed separately and may be absent.
    if (m_placementCursor)
        m_placementCursor->AfterStateLoaded();
}

int32_t CGameInterface::GetTicksSinceLastAction() { return ControllerGameTick() - m_player.lastActionTick; }

