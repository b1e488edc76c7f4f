/*
 * Passes the panels' questions and orders on to the running game interface. The controller is
 * looked up anew through the game record on each call, so nothing here keeps a pointer to it.
 * Without a controller a question gets a neutral answer (null, false, 0 or -1) and an order does
 * nothing. Callers reach all this through PanelController, which gives the bound service or the
 * default one.
 */
#include "interface/panels/panel_controller.h"

#include "interface/controller/game_interface.h"
#include "objects/commands/command_list.h"
#include "players/world/world_player.h"
#include "world/tiles/cell_lists.h"
#include "world/game/game_record.h"

namespace {

IPanelController g_default;
// The default is the real service, which reaches the running interface itself; tests and
// benchmarks bind fakes.
const TServiceSlot<IPanelController> g_controllerSlot{"IPanelController", &g_default,
                                                      TServiceSlot<IPanelController>::Default::IsTheService};

// The cast gives null for an empty record and also for an interface object of another class, so
// both count as no controller.
CGameInterface* Running() { return dynamic_cast<CGameInterface*>(GameRecord().interface); }

} // namespace

IPanelController& PanelController() { return g_controllerSlot.Get(); }

bool IPanelController::Exists() { return Running() != nullptr; }

CObjectRefArray* IPanelController::Selection()
{
    CGameInterface* c = Running();
    // Null can mean no controller or an empty slot. The list stays the controller's, so a caller
    // must not delete it; DeleteSelection does that.
    return c != nullptr ? *c->GetSelectionSlot() : nullptr;
}

void IPanelController::DeleteSelection()
{
    if (CGameInterface* c = Running()) {
        // The slot's address is needed, not just the list: the pointer inside the controller must
        // become null, or the next Selection call would return the deleted list.
        CObjectRefArray** slot = c->GetSelectionSlot();
        delete *slot;
        *slot = nullptr;
    }
}

int32_t IPanelController::LocalPlayerNumber()
{
    CGameInterface* c = Running();
    const CWorldPlayer* player = c != nullptr ? c->GetWorldPlayer() : nullptr;
    // The same -1 covers a missing controller and a controller without a world player.
    return player != nullptr ? player->playerIndex : -1;
}

CCommandList* IPanelController::CommandList()
{
    CGameInterface* c = Running();
    // This is the address of the list itself, not a copy, so a caller that needs an entry after
    // the list may have changed must copy it first, as CPanelFrame::RunCommand does.
    return c != nullptr ? &c->GetCommandList() : nullptr;
}

bool IPanelController::IsAdvancedMode()
{
    CGameInterface* c = Running();
    return c != nullptr && c->IsAdvancedMode();
}

uint32_t IPanelController::SelectionChangeCount()
{
    CGameInterface* c = Running();
    return c != nullptr ? c->SelectionChangeCount() : 0;
}

void IPanelController::ExecuteCommand(const CCommandListEntry& entry, int32_t row, CGameObject* target)
{
    if (CGameInterface* c = Running())
        c->ExecuteCommand(&entry, row, target);
}

void IPanelController::SelectGroupMember(int32_t row)
{
    if (CGameInterface* c = Running())
        c->SelectNthSelected(row);
}

void IPanelController::CentreOnGroupMember(int32_t row)
{
    if (CGameInterface* c = Running())
        c->CentreOnNthSelected(row);
}

void IPanelController::CentreOnSelection()
{
    if (CGameInterface* c = Running())
        c->CentreOnSelection();
}

CWorldPlayer* IPanelController::WorldPlayer()
{
    CGameInterface* c = Running();
    return c != nullptr ? c->GetWorldPlayer() : nullptr;
}

void IPanelController::StartBuildingPlacement(int32_t templateRef)
{
    if (CGameInterface* c = Running())
        c->StartConstructionPlacement(templateRef);
}

void IPanelController::StartBuilderPlacement(int32_t templateRef)
{
    if (CGameInterface* c = Running())
        c->StartBuilderPlacement(templateRef);
}

void IPanelController::OrderCancelPurchase(int32_t templateRef)
{
    if (CGameInterface* c = Running())
        c->OrderCancelPurchase(templateRef);
}

void IPanelController::OrderProduction(int32_t design, int add)
{
    if (CGameInterface* c = Running())
        c->ChangeProduction(design, add);
}

CGameObject* IPanelController::KeptBuilder()
{
    CGameInterface* c = Running();
    return c != nullptr ? c->GetKeptBuilder() : nullptr;
}

bool IPanelController::IsSelected(CGameObject* object)
{
    CObjectRefArray* selection = Selection();
    if (selection == nullptr || object == nullptr)
        return false;
    // The first null from LiveAt ends the walk, so no count is read.
    for (int32_t i = 0; CGameObject* member = selection->LiveAt(i); ++i)
        if (member == object)
            return true;
    return false;
}

void IPanelController::SelectObject(CGameObject* object)
{
    if (CGameInterface* c = Running())
        c->SelectObject(object);
}

int32_t IPanelController::SavedPagePosition(int world, int page)
{
    CGameInterface* c = Running();
    return c != nullptr ? c->GetSavedPagePosition(world, page) : 0;
}

void IPanelController::SetSavedPagePosition(int world, int page, int32_t value)
{
    if (CGameInterface* c = Running())
        c->SetSavedPagePosition(world, page, value);
}

int32_t IPanelController::SavedPageIndex()
{
    CGameInterface* c = Running();
    return c != nullptr ? c->GetSavedPageIndex() : 0;
}

void IPanelController::SetSavedPageIndex(int32_t index)
{
    if (CGameInterface* c = Running())
        c->SetSavedPageIndex(index);
}

bool IPanelController::IsTransportPanelDocked()
{
    CGameInterface* c = Running();
    return c != nullptr && c->IsTransportPanelDocked();
}

void IPanelController::SetTransportPanelDocked(bool docked)
{
    if (CGameInterface* c = Running())
        c->SetTransportPanelDocked(docked);
}

void IPanelController::OrderSetTransportDirection(int32_t direction)
{
    if (CGameInterface* c = Running())
        c->OrderSetTransportDirection(direction);
}

int32_t IPanelController::ProductionGroupOf(int32_t design)
{
    CGameInterface* c = Running();
    // Without a controller the answer is the same as for a design that joins no group.
    return c != nullptr ? c->ProductionGroupOf(design) : -1;
}
