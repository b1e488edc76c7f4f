#pragma once
// What the controller's per-tick work and its world-player notices need of the parts of the game
// interface that are built elsewhere: the bottom and selection panels with the construction and
// command panels they hold, the screen dialogs (unit designer, research tree, alliance request and
// the others), the design set, the command descriptions, the bar's and console strip's text items
// and the video screen. Every
// default answers "none" or does nothing, so the controller runs with what exists; the program
// binds the real services as they come, and tests give fakes.

#include "core/app/program_context.h"
#include "core/containers/ref_object.h"
#include "core/text/ref_string.h"

#include <cstdint>
#include <string>
#include <vector>

class CGameObject;
class CGameInterface;
class CWorldPlayer;

// The bar's and the console strip's text items, and the hide-mask bits that give the bar's items
// over to the mission script's toolbar texts.
constexpr int32_t kBarLandName = 8452;
constexpr int32_t kBarMoney = 8482;
constexpr int32_t kBarEnergy = 8483;
constexpr int32_t kStripClock = 8482;
constexpr int32_t kStripWind = 8483;
constexpr uint32_t kHideLandName = 0x200000;
constexpr uint32_t kHideMoney = 0x400000;
constexpr uint32_t kHideEnergy = 0x800000;

// Dialog kinds the controller tells apart.
namespace DialogKind {
constexpr int SelectionPanel = 1;
constexpr int ConstructionPanel = 4;
constexpr int UnitDesigner = 8;
constexpr int ResearchTree = 10;
constexpr int Diplomacy = 11;
constexpr int AllianceRequest = 12;
constexpr int Kind13 = 13;
constexpr int Paused = 15;
constexpr int Kind17 = 17;
constexpr int SaveLoad = 17;
constexpr int ChangeScript = 18;
constexpr int Properties = 20;
} // namespace DialogKind

// The one in-game screen or dialog the controller opened; its kind tells which. The controller
// holds a reference and lets it go once the dialog is no longer alive.
class IScreenDialog : public CRefObject {
public:
    virtual int Kind() = 0;
    virtual int IsAlive() { return 1; }
    virtual int IsShown() { return 1; }
    // Ends the dialog with a result (-1: dismissed).
    virtual void Close(int /*result*/) {}
    // The unit designer's answer whether it may stay open for another world player.
    virtual int MayStay() { return 0; }
    // The player answer of a kind-13 dialog (1: it may stay).
    virtual int PlayerAnswer() { return 0; }
    // A kind-20 dialog's embedded command list has content.
    virtual int HasCommandContent() { return 0; }
    // The alliance request dialog's requesting player, -1 when none.
    virtual int Requester() { return -1; }
    // The periodic update of the kinds that have one (8, 10, 11, 13, 20), every 15 ticks.
    virtual void PeriodicUpdate() {}
    // The unit designer's mode (0 units, 1 building upgrades); -1 for other dialogs.
    virtual int DesignerMode() { return -1; }
    // A network pause message changed the pause state: the dialog's paused text follows.
    virtual void UpdatePausedInfo() {}
    // The player's design list changed: a design added, changed or moved behind another (the
    // world player's change kind: 1 or 2 changed, 3 moved), or removed.
    virtual void OnDesignListChanged(int32_t /*designId*/, int32_t /*otherId*/, int32_t /*flag*/) {}
    virtual void OnDesignRemoved(int32_t /*designId*/) {}

    // --- notices of the unit designer (8) and the research tree (10) ---
    virtual void OnBuildingAdded(CGameObject* /*building*/) {}
    virtual void OnBuildingRemoved(CGameObject* /*building*/) {}
    virtual void OnListObjectAdded(CGameObject* /*object*/) {}
    virtual void OnListObjectRemoved(CGameObject* /*object*/) {}
    virtual void OnResearchCompleted(int32_t /*item*/) {}
    virtual void OnProductionChanged(CGameObject* /*factory*/, int32_t /*item*/, int32_t /*count*/) {}
    virtual void OnProductionItemRemoved(int32_t /*item*/) {}
    // The designer takes object notices of buildings only while it shows a factory.
    virtual int IsFactoryMode() { return 0; }
    virtual void OnObjectNotice(CGameObject* /*object*/, int32_t /*value*/) {}
    virtual void OnResearchListChanged() {}
};

class IControllerServices {
public:
    virtual ~IControllerServices() = default;

    // --- the bottom panel (kind 4: the construction panel) and the selection panel (kind 1:
    // holding the command panel); 0 when the panel does not exist ---
    virtual int BottomPanelKind() { return 0; }
    virtual int SelectionPanelKind() { return 0; }
    virtual bool IsConstructionPanelShown() { return false; }
    virtual bool IsCommandPanelShown() { return false; }
    // The bottom panel stores its page state in the controller (before the world player changes).
    virtual void StoreBottomPanelState() {}
    // The construction panel takes the new world player.
    virtual void BottomPanelTakePlayer(CWorldPlayer* /*worldPlayer*/) {}
    virtual void RefreshBottomPanel() {}
    virtual void RefreshSelectionPanel() {}
    virtual void ResetConstructionPanel() {}
    virtual void ResetCommandPanel() {}
    // The object the bottom panel and the two panel frames show; the panel lets go of it (and the
    // selection panel forgets it shows one).
    virtual CGameObject* PanelObject(int /*which*/) { return nullptr; }
    virtual void ReleasePanelObject(int /*which*/) {}
    // The designer's lists drop the entries of a world index.
    virtual void RemoveDesignerEntries(int /*world*/) {}
    // The gift dialog's remembered position.
    virtual void ResetGiftDialogPosition() {}
    // The construction panel's tab tooltips: made again (1) or hidden and released (0), while a
    // full-screen screen covers the panel.
    virtual void ConstructionPanelTabTooltips(int /*rebuild*/) {}

    // --- what the order state and the actions ask of the panels ---
    // The command panel and the command list of an open command dialog show the new list.
    virtual void RefreshCommandPanels() {}
    // The same panels only refresh their buttons (the list kept its entries).
    virtual void RefreshCommandPanelButtons() {}
    // The construction panel's builder page shows the current builder anew (when it is shown).
    virtual void RefreshBuilderPage() {}
    // The templates of the construction panel's buildings page, in page order; and of its
    // current tab page when it is a builder page (empty otherwise).
    virtual std::vector<int32_t> BuildingPageTemplates() { return {}; }
    virtual std::vector<int32_t> BuilderPageTemplates() { return {}; }
    // Presses the command panel's button of a command-list row (the panel runs it as a click
    // on the button does); false when the panel shows no such button.
    virtual bool PressCommandButton(int32_t /*row*/) { return false; }
    // The command panel's two recording mode buttons (pressing one releases the other).
    virtual void SetFirstModeButton(bool /*pressed*/) {}
    virtual void SetSecondModeButton(bool /*pressed*/) {}
    // The command panel's group list shows the groups anew.
    virtual void RefreshGroupList() {}
    // The construction panel's tabs: their count, the current one (-1 none), choosing one, and
    // scrolling the current page's button grid.
    virtual int32_t BuildTabCount() { return 0; }
    virtual int32_t CurrentBuildTab() { return -1; }
    virtual void SelectBuildTab(int32_t /*tab*/) {}
    virtual void ScrollBuildTab(bool /*forward*/) {}
    // The button of a command in the command panel and in an open dialog of kind 20 shows the
    // command list's entry anew.
    virtual void RefreshCommandButton(int32_t /*row*/) {}

    // --- construction panel notices (null panel: not shown) and the command panel's ---
    virtual void PanelBuildingAdded(CGameObject* /*building*/) {}
    virtual void PanelBuildingRemoved(CGameObject* /*building*/) {}
    virtual void PanelResearchCompleted(int32_t /*item*/, bool /*shown*/) {}
    virtual void PanelProductionChanged(CGameObject* /*factory*/, int32_t /*item*/, int32_t /*count*/) {}
    virtual void PanelProductionItemRemoved(int32_t /*item*/) {}
    virtual void PanelProductionCounts(int32_t /*a*/, int32_t /*b*/) {}
    virtual void CommandPanelObjectNotice(CGameObject* /*object*/, int32_t /*value*/) {}

    // --- screen dialogs ---
    // Creates the alliance request dialog for a requesting player; null when it cannot be made.
    // The caller gets one reference.
    virtual IScreenDialog* CreateAllianceRequestDialog(int /*requester*/) { return nullptr; }
    // Creates the end-of-mission results screen; null when it cannot be made. One reference for
    // the caller.
    virtual IScreenDialog* CreateResultsScreen() { return nullptr; }
    // Creates the in-game screen of a kind that the interface actions open: the save (mode 0)
    // or load (mode 1) dialog (kind 17), the unit designer (8: mode 0, or 1 with the factory),
    // the research tree (10), the alliance dialog (11), the gift dialog (13: mode 0 units, 1
    // money) and the change-script dialog (18). Null when it cannot be made; one reference for
    // the caller.
    virtual IScreenDialog* CreateScreenDialog(int /*kind*/, int /*mode*/, CGameObject* /*factory*/) { return nullptr; }
    // The first player of the local player's list of pending alliance requests, -1 when none
    // (by default the player's own queue of waiting proposals).
    virtual int FirstAllianceRequester(int playerIndex);

    // --- descriptions, the network start ---
    virtual void RefreshCommandDescriptions() {}
    virtual void AnnouncePause(int /*paused*/) {}
    virtual void NetworkStartStep() {}

    // --- the bar's items (8452 land name, 8482 money, 8483 energy) and the console strip's
    // (8482 clock, 8483 wind) ---
    virtual bool HasBarItem(int32_t /*item*/) { return false; }
    virtual void SetBarItemText(int32_t /*item*/, const char16_t* /*text*/) {}
    virtual void SetBarItemTooltip(int32_t /*item*/, const char16_t* /*text*/) {}
    // The text of the tooltip the item carries; empty without one.
    virtual CRefWString BarItemTooltip(int32_t /*item*/) { return {}; }
    virtual void SetStripItemText(int32_t /*item*/, const char16_t* /*text*/) {}
    // The clock text of an hour 0..23 and a minute; the wind text of a strength and direction.
    virtual std::u16string FormatClockText(int hours, int minutes);
    virtual std::u16string FormatWindText(int strength, int32_t x, int32_t y);
    // The world player's energy value.
    virtual int32_t EnergyTotal(CWorldPlayer* /*worldPlayer*/) { return 0; }

    // --- videos ---
    virtual bool VideoFileExists(const std::string& /*file*/) { return false; }
    // Records the name among the videos the current player profile has seen in the current
    // campaign (the profile is saved when the name is new).
    virtual void RecordVideoName(const std::string& name);
    virtual void ShowVideoScreen(const std::string& /*name*/) {}
    // The video name of a research item, empty when it has none.
    virtual std::string ResearchVideo(int32_t /*item*/) { return {}; }
};

// The services in use; null restores the defaults.
IControllerServices& ControllerServices();
