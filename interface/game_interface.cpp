/*
 * Keeps the state of the in-game interface controller from construction through activation or a
 * load to destruction, along with the console switches that tune it. The constructor reads those
 * switches once, so changing the advanced-commands one later does not alter an existing
 * controller. Activation in a session only arms a request for player information, and Update sends
 * it. Held objects are released through one routine, used both after a load and on destruction,
 * while selections are kept per world and freed separately.
 */
#include "interface/game_interface.h"

#include "core/console/console.h"
#include "core/console/console_entry.h"
#include "interface/order_session.h"
#include "objects/game_object.h"
#include "objects/system/class_registry.h"
#include "world/game_record.h"
#include "world/game_services.h"
#include "world/player.h"
#include "world/world_list.h"
#include "world/world_slots.h"

namespace {

TClassRegistration<CGameInterface> s_registration;

// The menu resources of the kinds of game.
constexpr int32_t kMenuTag14 = 8192;
constexpr int32_t kMenuGame = 8193;
constexpr int32_t kMenuNetwork = 8194;
constexpr int32_t kMenuTag18 = 8195;
// Game ticks between selection checks and command-description refreshes.
constexpr int32_t kRefreshTicks = 15;

bool IsNetworkGame() { return GameRecord().state == eGameNetwork; }

// Taking the array by reference fixes its length at kControllerWorlds. Each pointer is nulled
// after the delete, so a repeated call does no harm.
void DeleteSelections(CObjectRefArray* (&selections)[kControllerWorlds])
{
    for (CObjectRefArray*& selection : selections) {
        delete selection;
        selection = nullptr;
    }
}

} // namespace

// The record is built on the first call and lives until the program exits, so the addresses handed
// to the console stay valid.
SControllerFlags& ControllerFlags()
{
    static SControllerFlags flags;
    return flags;
}

// Binds each name to the address of its flag. The first failed registration returns 0, and rows
// before it stay registered.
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
    };
    for (const auto& row : table)
        if (CConsoleEntry().MakeIntVariable(row.value, "%s", row.name).Register(console) == 0)
            return 0;
    return 1;
}

int32_t ControllerGameTick() { return static_cast<int32_t>(GameRecord().tickCount); }

// Starting 10000 ticks back makes the controller look long idle: built at tick 500 it stores
// -9500, and GetTicksSinceLastAction gives 10000.
CGameInterface::CGameInterface()
{
    m_lastActionTick = ControllerGameTick() - 10000;
    m_advancedCommands = ControllerFlags().startWithAdvancedCommands;
}

CGameInterface::~CGameInterface()
{
    ReleaseSessionObjects();
    m_menu = nullptr;
    m_commandList.Clear();
    m_markers.RemoveAll();
    m_groups.RemoveAll();
    DeleteSelections(m_selections);
}

// Leaves every holder empty but usable, since the controller lives on when this runs after a load.
// The hover frame count restarts with its object.
void CGameInterface::ReleaseSessionObjects()
{
    for (TRefPtr<CRefPersistent>& object : m_panelObjects)
        object = TRefPtr<CRefPersistent>();
    m_designerObject = TRefPtr<CRefPersistent>();
    m_tooltipObject = TRefPtr<CGameObject>();
    m_hoverObject = TRefPtr<CGameObject>();
    m_hoverFrames = 0;
    m_tooltipElement.reset();
}

// The campaign tags are tested first, so they take precedence over the network menu.
int32_t CGameInterface::ChooseMenuResource() const
{
    if (IsCampaignTag14())
        return kMenuTag14;
    if (IsCampaignTag18())
        return kMenuTag18;
    return IsNetworkGame() ? kMenuNetwork : kMenuGame;
}

void CGameInterface::Activate()
{
    SetInitialised();
    // In a session every peer starts by announcing its player information.
    if (IsSessionOrderMode()) {
        ResetPlayerInformation();
        m_sendInfoRequest = 1;
    }
    if (m_worldPlayer != nullptr) {
        // The bar shows the player's money and energy afresh; wind and clock are redrawn.
        m_moneyShown = m_energyShown = -1;
        // The cast yields the lowest 32-bit value, -2147483648.
        m_windShown[0] = m_windShown[1] = static_cast<int32_t>(0x80000000u);
        m_clockShown[0] = m_clockShown[1] = 255;
    }
    // The menu layer is not built: the menu stays empty and its commands do nothing.
    (void)ChooseMenuResource();
}

// The idle time is measured again from the current tick count, and references held from before are
// dropped. The pause display is then matched to the pacing service.
void CGameInterface::AfterLoad()
{
    (void)ChooseMenuResource();
    m_lastActionTick = ControllerGameTick() - 10000;
    ReleaseSessionObjects();
    ShowPauseState(GameServices().pacing->IsGamePaused() ? 1 : 0);
}

// Null detaches the controller but leaves the last player index and current world in place.
void CGameInterface::SetWorldPlayer(CWorldPlayer* worldPlayer)
{
    m_worldPlayer = worldPlayer;
    if (worldPlayer == nullptr)
        return;
    if (const CPlayer* owner = worldPlayer->GetOwner())
        m_playerIndex = owner->playerIndex;
    // The null test keeps a player without a world from matching an empty slot. If no slot
    // matches, the current world stays unchanged.
    for (int slot = 0; slot < kWorldSlots; ++slot)
        if (GetWorldSlot(slot) != nullptr && GetWorldSlot(slot) == worldPlayer->GetWorld())
            m_currentWorld = slot;
    // The cursor follows the new player's selection.
    RefreshCursor();
}

void CGameInterface::Update(uint32_t /*flags*/)
{
    m_firstFrame = 0;
    // The request stays armed while the session mode is off, and is cleared before sending so that
    // one activation sends once.
    if (m_sendInfoRequest != 0 && IsSessionOrderMode()) {
        m_sendInfoRequest = 0;
        SendPlayerInformation();
    }
    // Counting down before the test gives a period of 15 updates: from 15, the fifteenth call
    // reaches 0 and reloads.
    if (--m_selectionCountdown <= 0)
        m_selectionCountdown = kRefreshTicks;
    if (--m_descriptionCountdown <= 0)
        m_descriptionCountdown = kRefreshTicks;
}

void CGameInterface::OnWorldActivated(CWorld* /*world*/) {}
void CGameInterface::OnWorldChanged(CWorld* /*world*/, int /*kept*/) {}

int32_t CGameInterface::GetTicksSinceLastAction() { return ControllerGameTick() - m_lastActionTick; }

int CGameInterface::OnKeyDown(uint32_t /*scanCode*/, uint32_t /*extra*/) { return 0; }
int CGameInterface::OnKeyUp(uint32_t /*scanCode*/) { return 0; }
int CGameInterface::OnMenuCommand(uint32_t /*message*/, int32_t /*command*/) { return 0; }

// World -1 clears them all, and another number outside the range clears nothing. The selection
// pointer is nulled because the destructor deletes it again.
void CGameInterface::ClearWorldState(int world, int /*resetPanels*/)
{
    for (int w = 0; w < kControllerWorlds; ++w) {
        if (world != -1 && world != w)
            continue;
        delete m_selections[w];
        m_selections[w] = nullptr;
        m_currentBuilders[w] = TRefPtr<CGameObject>();
        m_nextUnit[w] = -1;
        for (int32_t& page : m_panelPages[w])
            page = 0;
    }
}

