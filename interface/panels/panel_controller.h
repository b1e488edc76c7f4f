#pragma once
// What the selection panel asks of the local player's interface controller: the current world's
// selection, whose objects are own, the command list of the selection with the panel's advanced
// mode, and the operations its clicks become (run a command, select or centre on a member of the
// selection). The default reaches the running controller (CGameInterface) through the game
// record; tests give fakes.

#include "core/app/program_context.h"

#include <cstdint>

class CCommandList;
class CWorldPlayer;
struct CCommandListEntry;
class CGameObject;
class CObjectRefArray;

class IPanelController {
public:
    virtual ~IPanelController() = default;
    // Whether a controller runs (the default: the game record holds one).
    virtual bool Exists();
    // The current world's selection list, null when there is none.
    virtual CObjectRefArray* Selection();
    // Drops the selection list (it had no live object left).
    virtual void DeleteSelection();
    // The player number of the world player the controller controls, -1 without one.
    virtual int32_t LocalPlayerNumber();
    // The command list of the selection; null without a controller.
    virtual CCommandList* CommandList();
    // Advanced commands are shown (the bar's simple/advanced switch).
    virtual bool IsAdvancedMode();
    // Counts the selection's changes, so that a panel that looks every frame sees one.
    virtual uint32_t SelectionChangeCount();
    virtual void ExecuteCommand(const CCommandListEntry& entry, int32_t row, CGameObject* target);
    virtual void SelectGroupMember(int32_t row);
    virtual void CentreOnGroupMember(int32_t row);
    virtual void CentreOnSelection();

    // --- what the building panel's pages ask ---
    // The world player the controller acts for; null without one.
    virtual CWorldPlayer* WorldPlayer();
    // The placement of a building type ordered from the panel (command 347), and of one raised
    // by the selected builder (command 28).
    virtual void StartBuildingPlacement(int32_t templateRef);
    virtual void StartBuilderPlacement(int32_t templateRef);
    // The newest pending order of the type in this world is cancelled (command 348).
    virtual void OrderCancelPurchase(int32_t templateRef);
    // One unit of the design more (add) or less at the player's factory (commands 303, 304).
    virtual void OrderProduction(int32_t design, int add);
    // The builder unit the controller keeps for the current world; null when none.
    virtual CGameObject* KeptBuilder();
    // Whether the object is in the current selection; making it the selection.
    virtual bool IsSelected(CGameObject* object);
    virtual void SelectObject(CGameObject* object);
    // The saved first visible entry of a page (world 0..3, page 0..4) and the saved page.
    virtual int32_t SavedPagePosition(int world, int page);
    virtual void SetSavedPagePosition(int world, int page, int32_t value);
    virtual int32_t SavedPageIndex();
    virtual void SetSavedPageIndex(int32_t index);
    // The transport direction panel's docking flag, and the player command that sets the world
    // player's transport direction of buildings (0..7).
    virtual bool IsTransportPanelDocked();
    virtual void SetTransportPanelDocked(bool docked);
    virtual void OrderSetTransportDirection(int32_t direction);
    // The production group that new units of the design join in the world player's world, -1
    // when none.
    virtual int32_t ProductionGroupOf(int32_t design);
};

// The controller in use (bound in the program's context; unbound, the real one).
IPanelController& PanelController();
