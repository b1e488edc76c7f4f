/*
 * Gives the game flow one object through which it drives the interface: modes and layout, the
 * views and their worlds, pausing, saved data and questions about the cursor and the visible
 * cells. The class has no fields; it works on the shared interface state, the viewports and the
 * running controller. Where a viewport or controller is tested for and absent, the answer is -1 or
 * false, or the call does nothing.
 */
#include "interface/interface_services.h"

#include "core/io/saved/object_stream.h"
#include "interface/controller/controller_placement_host.h"
#include "interface/controller/game_interface.h"
#include "interface/layout/input_dispatch.h"
#include "interface/layout/interface_layout.h"
#include "interface/interface_state.h"
#include "interface/layout/interface_mode.h"
#include "interface/layout/viewport_placement.h"
#include "interface/layout/viewports.h"

void CInterfaceServices::SetInterfaceMode(int state, int newLayout) { ::SetInterfaceMode(state, newLayout); }

IGameInterface* CInterfaceServices::CreateInterface()
{
    CGameInterface* controller = new CGameInterface;
    // The placement cursor is installed before the controller is handed out; no pointer to the
    // controller is kept here.
    InstallPlacementCursor(*controller);
    return controller;
}

void CInterfaceServices::LayOutInterface()
{
    // Repeats the layout with the stored size and scheme, so both must be set beforehand; a new
    // state starts at 0 by 0.
    SInterfaceState& s = InterfaceState();
    LayoutInterface(s.screenWidth, s.screenHeight, s.scheme.GetText(), 0);
}

int CInterfaceServices::CurrentViewIndex()
{
    const CViewport* viewport = CurrentViewport();
    return viewport != nullptr ? viewport->viewIndex : -1;
}

int CInterfaceServices::ViewWorldSlot(int view)
{
    const CViewport* viewport = GetViewport(view);
    // -1 stands for a missing viewport here, and no world slot has that number.
    return viewport != nullptr ? viewport->CurrentWorldIndex() : -1;
}

void CInterfaceServices::OnWorldAdded(CWorld* world) { AddWorldToViewports(world); }
void CInterfaceServices::ForgetWorld(CWorld* world) { RemoveWorldFromViewports(world); }
void CInterfaceServices::SetViewsSuspended(int suspended) { SetInterfaceViewsSuspended(suspended); }

// The interface record rides in the saved game's object stream; any other stream cannot hold
// its camera objects.
int CInterfaceServices::SaveInterfaceData(CStream& stream)
{
    auto* objects = dynamic_cast<CObjectStream*>(&stream);
    return objects != nullptr ? SaveInterfaceState(*objects) : 0;
}

int CInterfaceServices::LoadInterfaceData(CStream& stream)
{
    auto* objects = dynamic_cast<CObjectStream*>(&stream);
    return objects != nullptr ? LoadInterfaceState(*objects) : 0;
}

// The pacing service is used without a null test, so it must be installed before this is asked.
bool CInterfaceServices::IsGamePaused() { return GameServices().pacing->IsGamePaused(); }
void CInterfaceServices::PauseGame(bool pause) { ::PauseGame(pause ? 1 : 0); }

void CInterfaceServices::ShowMissionResults(int /*result*/)
{
    if (CGameInterface* controller = InterfaceController())
        controller->ShowResultsScreen();
}

void CInterfaceServices::ShowWorldInView(int view, CWorld* world) { ShowWorldInViewport(WorldSlotOf(world), view, 1); }

// The function called takes the world slot first and the view second, the reverse of the order
// here. Both are integers, so a swap would still compile.
void CInterfaceServices::ShowMissionWorldInView(int view, int worldSlot) { ShowWorldInViewport(worldSlot, view, 0); }

bool CInterfaceServices::CursorTile(int* x, int* y)
{
    // Positions are in 1/256 tile: tile 5 is stored as 1280, and the shift by 8 gives 5 again. On
    // a miss x and y still hold the previous tile, so z must be tested before they are used. The
    // caller's values then stay untouched.
    const SMapPosition position = MapPositionUnderCursor();
    if (position.z == kNoTileUnderCursor)
        return false;
    *x = position.x >> 8;
    *y = position.y >> 8;
    return true;
}

int CInterfaceServices::CurrentViewLayer() { return CurrentViewLevel(); }

// The controller's view rectangle has inclusive corners; the answer's right and bottom are not
// part of it.
bool CInterfaceServices::CurrentViewCells(STileRect* cells)
{
    const CGameInterface* controller = InterfaceController();
    if (controller == nullptr || CurrentViewport() == nullptr)
        return false;
    // With inclusive columns 10 to 19 the answer runs from 10 to 20, so right minus left gives the
    // 10 columns shown.
    const STileRect inclusive = controller->GetViewCellRect();
    *cells = STileRect{inclusive.left, inclusive.top, inclusive.right + 1, inclusive.bottom + 1};
    return true;
}

bool CInterfaceServices::ViewShowsCell(int cellX, int cellY)
{
    // Without a controller no cell counts as visible.
    const CGameInterface* controller = InterfaceController();
    return controller != nullptr && controller->IsCellVisible(cellX, cellY) != 0;
}
