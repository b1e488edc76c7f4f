/*
 * Answers the placement cursor's questions from the live view, mouse and controller state, holding
 * nothing but a reference to the controller, which must therefore outlive it.
 */
#include "interface/controller/controller_placement_host.h"

#include "world/game/game_services.h"
#include "interface/controller/game_interface.h"
#include "interface/controller/options/interface_options.h"
#include "interface/interface_state.h"
#include "interface/layout/viewports.h"
#include "render/camera/camera.h"
#include "render/camera/views.h"
#include "interface/placement/placement_cursor.h"
#include "render/terrain_window.h"

#include <memory>

bool CControllerPlacementHost::GetViewRect(STileRect* rect)
{
    const STerrainWindow& window = TerrainWindow();
    // A negative X0 counts as no view, just like an empty window; the caller's rect is then left
    // unwritten.
    if (window.IsEmpty() || window.X0 < 0)
        return false;
    *rect = STileRect{window.X0, window.Y0, window.X1, window.Y1};
    return true;
}

int CControllerPlacementHost::ViewLayer()
{
    const CViewport* viewport = CurrentViewport();
    const CViewportCamera* camera = viewport != nullptr ? viewport->CurrentCamera() : nullptr;
    // Only a camera at level 0 gives 0; a missing viewport or camera gives 1, the same as any
    // other level.
    return camera == nullptr || camera->GetLevel() != 0 ? 1 : 0;
}

bool CControllerPlacementHost::GetMouseTile(int32_t* x, int32_t* y)
{
    const SMapPosition under = MapPositionUnderCursor();
    if (under.z == kNoTileUnderCursor)
        return false;
    *x = under.TileX();
    *y = under.TileY();
    return true;
}

// The slot is looked up on each call, so the answer follows a change of the current world.
CObjectRefArray* CControllerPlacementHost::Selection() { return *m_controller.GetSelectionSlot(); }

CWorldPlayer* CControllerPlacementHost::ControllerWorldPlayer() { return m_controller.GetWorldPlayer(); }

int32_t CControllerPlacementHost::SelectionType() { return GetSelectionType(); }

bool CControllerPlacementHost::IsGamePaused()
{
    IGamePacingService* pacing = GameServices().pacing;
    // Without a pacing service the game counts as running.
    return pacing != nullptr && pacing->IsGamePaused();
}

void InstallPlacementCursor(CGameInterface& controller)
{
    controller.SetPlacementCursor(
        std::make_unique<CPlacementCursor>(std::make_unique<CControllerPlacementHost>(controller)));
}
