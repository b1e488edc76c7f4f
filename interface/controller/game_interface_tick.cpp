// The controller follows the game's worlds and players: switching to another world player,
// reacting when a world becomes active or goes away, and the per-tick update (start-of-mission
// work, the selection and group checks every 15 ticks, the pause and placement countdowns, the
// open dialog, and the bar's money, energy, clock and wind texts).

#include "interface/controller/game_interface.h"

#include "interface/controller/controller_services.h"
#include "interface/interface_host.h"
#include "interface/interface_state.h"
#include "interface/session/order_session.h"
#include "interface/session/player_information.h"
#include "interface/layout/viewport_placement.h"
#include "objects/game_object.h"
#include "players/world/world_player.h"
#include "world/game/game_record.h"
#include "world/services/object_id_registry.h"
#include "players/player.h"
#include "players/tech/player_tech.h"
#include "world/world.h"
#include "world/world_list.h"

namespace {

// Game ticks between selection checks and command-description refreshes.
constexpr int32_t kRefreshTicks = 15;
// The session flag of a replay.
constexpr uint32_t kSessionReplay = 0x400;

// Gives the slot of a world, or -1 when it is null or in no slot. The null test keeps an empty
// slot from matching a null world.
int WorldIndexOf(CWorld* world)
{
    for (int slot = 0; slot < kControllerWorlds; ++slot)
        if (world != nullptr && GetWorldSlot(slot) == world)
            return slot;
    return -1;
}

} // namespace

// The -1 leaves the remembered player index alone when the world player is null.
void CGameInterface::SetWorldPlayer(CWorldPlayer* worldPlayer) { SetWorldPlayer(worldPlayer, -1); }

// Detaches the old world player, then attaches the new one to the cursor, toolbar, panels and
// dialogs. A null player ends the work early: currentWorld and the open dialog stay as they were.
void CGameInterface::SetWorldPlayer(CWorldPlayer* worldPlayer, int32_t playerIndex)
{
    IControllerServices& services = ControllerServices();
    IPlacementCursor* cursor = m_placementCursor.get();
    // This block must run before m_player.worldPlayer is overwritten, because the order reset and
    // the stored panel state belong to the old player.
    if (m_player.worldPlayer != nullptr) {
        ResetOrderState(1);
        // The back link is cleared only if it still points here, so a link to another interface is
        // not cut.
        if (m_player.worldPlayer->GetInterface() == this)
            m_player.worldPlayer->SetInterface(nullptr);
        if (services.BottomPanelKind() != 0)
            services.StoreBottomPanelState();
    }
    m_player.worldPlayer = worldPlayer;
    if (worldPlayer == nullptr) {
        // The index is remembered without a world player so that OnWorldActivated can later find
        // the player by it.
        if (playerIndex >= 0)
            m_player.playerIndex = playerIndex;
        if (cursor != nullptr)
            cursor->SetWorldPlayer(nullptr);
        return;
    }
    m_player.playerIndex = worldPlayer->playerIndex;
    worldPlayer->SetInterface(this);
    // Designs already waiting are kept over a switch; only an inactive list is filled, with race 0
    // when the world player has no owner.
    if (m_waitingDesigns.active == 0) {
        const CPlayer* owner = worldPlayer->GetOwner();
        m_waitingDesigns.Fill(owner != nullptr ? owner->race : 0, 1);
    }
    if (const CPlayer* owner = worldPlayer->GetOwner())
        m_playlist.SetRace(owner->race);

    // The flag sees to it that the cursor receives the player once. An empty cursor gets it at
    // once; one that holds a player gets it just before the selection update, or after this block
    // if there is no valid world.
    bool cursorGiven = false;
    if (cursor != nullptr && cursor->GetWorldPlayer() == nullptr) {
        cursor->SetWorldPlayer(worldPlayer);
        cursorGiven = true;
    }
    if (worldPlayer->GetWorld() != nullptr) {
        const int world = worldPlayer->GetWorldIndex();
        m_player.currentWorld = world;
        // A world index outside the controller's range is still stored in currentWorld, but no
        // selection or toolbar work is done for it.
        if (world >= 0 && world < kControllerWorlds) {
            if (cursor != nullptr && !cursorGiven) {
                cursor->SetWorldPlayer(worldPlayer);
                cursorGiven = true;
            }
            AfterSelectionChange(1, 1, 0);
            m_toolbar.ShowWorld(world, services, InterfaceHost().HideMask());
        }
    } else {
        // A player without a world falls back to world 0, which also chooses the console texts
        // shown at the end.
        m_player.currentWorld = 0;
    }
    if (cursor != nullptr && !cursorGiven)
        cursor->SetWorldPlayer(worldPlayer);
    if (services.BottomPanelKind() == DialogKind::ConstructionPanel)
        services.BottomPanelTakePlayer(worldPlayer);

    // Only a few dialogs may stay open for another world player.
    if (IScreenDialog* dialog = m_panels.openDialog.Get()) {
        // A dead dialog is only released; Close is called on live ones alone.
        if (dialog->IsAlive() == 0) {
            m_panels.openDialog = TRefPtr<IScreenDialog>();
        } else {
            const int kind = dialog->Kind();
            const bool stays = (kind == DialogKind::UnitDesigner && dialog->MayStay() != 0) ||
                               kind == DialogKind::ResearchTree || kind == DialogKind::Diplomacy ||
                               kind == DialogKind::AllianceRequest ||
                               (kind == DialogKind::Kind13 && dialog->PlayerAnswer() == 1) ||
                               kind == DialogKind::Paused || kind == DialogKind::Kind17;
            if (!stays) {
                dialog->Close(-1);
                m_panels.openDialog = TRefPtr<IScreenDialog>();
            }
        }
    }
    ShowConsoleTextsOfWorld(m_player.currentWorld);
}

// Picks a world player when none is set, taking the remembered player or, failing that, the one in
// slot 0. If a world player is already set, the activation does not switch it.
void CGameInterface::OnWorldActivated(CWorld* world)
{
    // Set before the early returns, so the next Update that gets past its pause check runs the
    // periodic checks in every case.
    m_selection.selectionCountdown = 0;
    if (m_player.worldPlayer != nullptr || world == nullptr)
        return;
    const int index = WorldIndexOf(world);
    CPlayer* player = GetPlayerSlot(m_player.playerIndex);
    if (player == nullptr)
        player = GetPlayerSlot(0);
    if (player == nullptr || index < 0)
        return;
    SetWorldPlayer(player->GetWorldPlayer(index), -1);
}

// Clears the state tied to a world that changes or goes away. A null world has index -1, which
// ForgetWorld treats as all worlds when it resets panel pages. With kept nonzero, the references
// into the world are not dropped.
void CGameInterface::OnWorldChanged(CWorld* world, int kept)
{
    const int index = WorldIndexOf(world);
    if (world != nullptr) {
        if (m_player.worldPlayer == nullptr) {
            ClearWorldState(index, 0);
        } else if (m_player.worldPlayer->GetWorld() == world) {
            // The selection is dealt with while the world player is still set;
            // SetWorldPlayer(nullptr) comes last because it detaches that player.
            RemoveFromSelection(nullptr);
            AfterSelectionChange(1, 1, 0);
            ClearWorldState(index, 1);
            SetWorldPlayer(nullptr, -1);
        } else {
            ClearWorldState(index, 0);
        }
    } else if (m_player.worldPlayer != nullptr) {
        // With no particular world named, the selection and state are cleared but the world player
        // stays attached.
        RemoveFromSelection(nullptr);
        AfterSelectionChange(1, 0, 0);
        ClearWorldState(-1, 1);
    }
    CloseHoverTooltip();
    if (kept == 0)
        ForgetWorld(world, index);
    ControllerServices().ResetGiftDialogPosition();
}

// Drops the references the controller, cursor, groups and panels hold to objects of the world, so
// none of them is used after it has gone. The index is that of the world's slot, or -1 when there
// is none.
void CGameInterface::ForgetWorld(CWorld* world, int index)
{
    IControllerServices& services = ControllerServices();
    // The commanding object is released whichever world it lies in.
    m_order.commandingObject = TRefPtr<CGameObject>();
    if (m_placementCursor)
        m_placementCursor->ForgetWorld(world);
    m_groupState.ForgetWorld(world);
    // A builder goes if its slot is the world's or if the object itself lies in that world, which
    // also covers index -1.
    for (int w = 0; w < kControllerWorlds; ++w)
        if (w == index || LiesInWorld(m_selection.currentBuilders[w].Get(), world))
            m_selection.currentBuilders[w] = TRefPtr<CGameObject>();
    if (m_placementCursor)
        m_placementCursor->RemoveWorldRecords(index);
    for (int which = 0; which < 3; ++which)
        if (LiesInWorld(services.PanelObject(which), world))
            services.ReleasePanelObject(which);
    services.RemoveDesignerEntries(index);
    if (LiesInWorld(m_hover.object.Get(), world))
        m_hover.object = TRefPtr<CGameObject>();
    m_consoleTexts.ClearWorld(index);
    // Index 1 resets only the pages of world 1, while -1 resets those of every world.
    for (int w = 0; w < kControllerWorlds; ++w)
        if (index == -1 || index == w)
            for (int32_t& page : m_panels.panelPages[w])
                page = 0;
}

// Runs one controller tick. The order matters: countdowns that expire early can force the
// refreshes further down in the same tick, and a due pause is carried out last.
void CGameInterface::Update(uint32_t /*flags*/)
{
    IControllerServices& services = ControllerServices();
    const bool paused = GameServices().pacing->IsGamePaused();
    // While the pause dialog is up the whole tick is skipped, so every countdown here stands
    // still. A game paused without that dialog still gets its updates.
    if (paused && m_panels.openDialog && m_panels.openDialog->IsAlive() != 0 &&
        m_panels.openDialog->Kind() == DialogKind::Paused)
        return;
    const bool network = IsSessionOrderMode();
    // The flag is cleared first, so this start work runs once until it is set again. Banners are
    // registered directly only outside a network session.
    if (m_countdowns.firstFrame != 0) {
        m_countdowns.firstFrame = 0;
        if (network)
            services.NetworkStartStep();
        else
            RegisterPlayerBanners();
        if (services.BottomPanelKind() == DialogKind::ConstructionPanel)
            services.RefreshBottomPanel();
        InterfaceHost().ShowInterfaceMap(ControllerFlags().showMapAtStart);
        InterfaceHost().ShowInterfacePanel(ControllerFlags().showPanelAtStart);
    }
    // The request is used up only in session order mode; otherwise it stays set.
    if (m_countdowns.sendInfoRequest != 0 && network) {
        m_countdowns.sendInfoRequest = 0;
        SendPlayerInformation();
    }

    bool pauseNow = false;
    // -1 means idle. A count of 2 falls to 1, then to 0, and fires on the third call; a count of 0
    // fires on the next one.
    if (m_countdowns.pauseCountdown >= 0 && m_countdowns.pauseCountdown-- <= 0) {
        m_countdowns.pauseCountdown = -1;
        pauseNow = true;
        // Zeroing both countdowns makes the description refresh and the periodic checks below run
        // in this same tick, so the display is up to date when the pause begins.
        m_countdowns.descriptionCountdown = 0;
        m_selection.selectionCountdown = 0;
        if (m_placementCursor)
            m_placementCursor->Clear();
    }
    // In a live network session the waiting designs are not submitted from here; a replay is
    // treated like a single game.
    if ((!network || (GameSessionFlags() & kSessionReplay) != 0) && m_waitingDesigns.submitted == 0)
        SubmitWaitingDesigns();
    MusicControl().Tick(m_playlist.State(), GameRecord().tickCount, GameServices().pacing->GameRate());
    // Both periodic countdowns run every 15th tick; 1 means the next tick.
    if (--m_countdowns.descriptionCountdown <= 0) {
        m_countdowns.descriptionCountdown = kRefreshTicks;
        services.RefreshCommandDescriptions();
    }
    if (m_placementCursor)
        m_placementCursor->Tick();
    UpdateCommandList();
    // The marks are cleared after the refresh, so one request does not cause another refresh in
    // the next tick.
    if (m_selection.selectionRefresh != 0) {
        RefreshSelectionsAfterCommand();
        m_selection.ClearRefreshMarks();
    }
    // Counts like the pause countdown. The pending kind is reset even when there is no cursor to
    // take it.
    if (m_countdowns.placementCountdown >= 0 && m_countdowns.placementCountdown-- <= 0) {
        if (m_placementCursor)
            m_placementCursor->TakePendingKind(m_countdowns.pendingPlacementKind);
        m_countdowns.pendingPlacementKind = 0;
        m_countdowns.placementCountdown = -1;
    }
    if (--m_selection.selectionCountdown <= 0) {
        m_selection.selectionCountdown = kRefreshTicks;
        PeriodicChecks();
    }
    // Left to the end so that the refreshes forced above are finished before the pause takes hold.
    if (pauseNow)
        PauseGame(1);
}

// Update calls this every 15 ticks, or sooner when selectionCountdown is zeroed. It checks
// selections and groups first, so that the panels refreshed next show the corrected state.
void CGameInterface::PeriodicChecks()
{
    IControllerServices& services = ControllerServices();
    ValidateSelections();
    ValidateGroups();
    if (services.SelectionPanelKind() == DialogKind::SelectionPanel)
        services.RefreshSelectionPanel();
    if (services.BottomPanelKind() == DialogKind::ConstructionPanel)
        services.RefreshBottomPanel();

    const CPlayer* player = m_player.worldPlayer != nullptr ? m_player.worldPlayer->GetOwner() : nullptr;
    // Asked anew at each step, because openDialog can be opened, closed or released in between.
    const auto dialogAlive = [this] { return m_panels.openDialog && m_panels.openDialog->IsAlive() != 0; };
    // This counts calls of the method, not ticks: a value of 4 holds alliance requests back for
    // four checks, about 60 ticks. A request also waits while another dialog is alive.
    if (m_countdowns.dialogCountdown > 0) {
        --m_countdowns.dialogCountdown;
    } else if (player != nullptr && player->allianceOffersReceived != 0 && !dialogAlive()) {
        const int requester = services.FirstAllianceRequester(player->playerIndex);
        if (requester >= 0) {
            CloseHoverTooltip();
            m_panels.openDialog = TRefPtr<IScreenDialog>::Adopt(services.CreateAllianceRequestDialog(requester));
        }
    }
    // Closes the request once its offer is gone. Each requester has one bit, so requester 3 is
    // tested with 0x8; the range test keeps the shift within the 16 offers.
    if (dialogAlive() && m_panels.openDialog->Kind() == DialogKind::AllianceRequest && player != nullptr) {
        const int requester = m_panels.openDialog->Requester();
        if (requester < 0 || requester >= 16 || (player->allianceOffersReceived & (1u << requester)) == 0) {
            m_panels.openDialog->Close(-1);
            m_panels.openDialog = TRefPtr<IScreenDialog>();
        }
    }
    if (dialogAlive()) {
        switch (m_panels.openDialog->Kind()) {
        case DialogKind::UnitDesigner:
        case DialogKind::ResearchTree:
        case DialogKind::Diplomacy:
        case DialogKind::Kind13:
        case DialogKind::Properties:
            m_panels.openDialog->PeriodicUpdate();
            break;
        default:
            break;
        }
    } else {
        // Lets go of a dialog that died since the last check; with none held this changes nothing.
        m_panels.openDialog = TRefPtr<IScreenDialog>();
    }

    const uint32_t mask = InterfaceHost().HideMask();
    if (player != nullptr)
        m_toolbar.ShowMoney(player->money, mask, false);
    if (m_player.worldPlayer != nullptr)
        m_toolbar.ShowEnergy(services.EnergyTotal(m_player.worldPlayer), mask, false);
    UpdateClockAndWind();
}

// Only the low 14 bits count, so the clock starts over each day: tick 20480 leaves 4096, which
// gives 360 minutes, or 6:00. The product stays far below the 32-bit limit.
SClockTime ClockTimeOfDay(uint32_t tick)
{
    // A day is 16384 ticks: dividing by 16384 keeps the last tick of the day at 23:59 (dividing by
    // 16383 would show 24:00 there).
    const uint32_t minutes = (tick & 0x3FFF) * 1440u / 16384u;
    return {static_cast<int>(minutes / 60), static_cast<int>(minutes % 60)};
}

// The clock needs no world and is always shown first; without a current world the wind display is
// left as it was.
void CGameInterface::UpdateClockAndWind()
{
    IControllerServices& services = ControllerServices();
    const SClockTime now = ClockTimeOfDay(GameRecord().tickCount);
    m_toolbar.ShowClock(now.hours, now.minutes, InterfaceState().showClock != 0, services);
    const CWorld* world = ::CurrentWorld();
    if (world == nullptr)
        return;
    // The current (gusting) wind: x, y and strength.
    const int32_t x = world->wind[3], y = world->wind[4], strength = world->wind[5];
    m_toolbar.ShowWind(x, y, strength, services);
}

// Works on local files only and does nothing in session order mode, where the keys travel by
// SendPlayerInformation instead.
void CGameInterface::RegisterPlayerBanners()
{
    if (IsSessionOrderMode() || m_player.worldPlayer == nullptr)
        return;
    CPlayer* player = m_player.worldPlayer->GetOwner();
    if (player == nullptr)
        return;
    CRefString path;
    uint8_t key[16];
    // The two files are handled apart, so a missing banner does not stop the stat banner from
    // being set.
    if (FindBannerFile(&path) != 0) {
        FileKeyOf(path, key);
        if (!IsZeroFileKey(key))
            InterfaceHost().InstallPlayerBanner(path.GetText(), player->GetSideColor());
    }
    if (FindStatBannerFile(&path) != 0) {
        FileKeyOf(path, key);
        if (!IsZeroFileKey(key))
            player->SetStatBannerKey(key);
    }
}

// Outside session order mode it also announces the present pause state, even if no banner could be
// registered.
void CGameInterface::LoadPlayerBanners()
{
    if (IsSessionOrderMode())
        return;
    RegisterPlayerBanners();
    ControllerServices().AnnouncePause(GameServices().pacing->IsGamePaused() ? 1 : 0);
}

// Null when the world player, its owner or the owner's tech is missing, so callers must test the
// result. The player keeps ownership.
const CPlayerTech* CGameInterface::ControlledTech() const
{
    const CPlayer* owner = m_player.worldPlayer != nullptr ? m_player.worldPlayer->GetOwner() : nullptr;
    return owner != nullptr ? owner->tech.get() : nullptr;
}

void CGameInterface::SubmitWaitingDesigns()
{
    // Marked before the checks, so a disabled list or missing tech also counts as done and Update
    // does not try again each tick.
    m_waitingDesigns.submitted = 1;
    const CPlayerTech* tech = ControlledTech();
    if (m_waitingDesigns.enabled == 0 || tech == nullptr)
        return;
    // The list picks the designs by the player's tech and hands each one back to SubmitUnitDesign.
    m_waitingDesigns.SubmitReady(*tech, [this](const CUnitDesign& design) { SubmitUnitDesign(design); });
}
