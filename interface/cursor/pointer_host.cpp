/*
 * Answers the pointer's questions by passing each one to what holds the data: input dispatch,
 * controller, interface state, session record or terrain scene. Only the session is stored; the
 * controller and the input are fetched on each call and may be null, which the methods that use
 * them allow for.
 */
#include "interface/cursor/pointer_host.h"

#include "interface/controller/game_interface.h"
#include "interface/interface_host.h"
#include "interface/layout/input_dispatch.h"
#include "interface/interface_state.h"
#include "scene/terrain/terrain_scene.h"
#include "ui/input.h"
#include "world/game/game_record.h"
#include "world/game/game_session.h"

// The leading :: picks the free function; without it the member would call itself.
int32_t CInterfacePointerHost::UpdateCursorAndHover() { return ::UpdateCursorAndHover(); }

int32_t CInterfacePointerHost::CursorForTarget(CGameObject* object, int32_t tileX, int32_t tileY)
{
    return GetCursorForTarget(object, tileX, tileY);
}

void CInterfacePointerHost::CloseHoverTooltip()
{
    if (CGameInterface* controller = InterfaceController())
        controller->CloseHoverTooltip();
}

int32_t CInterfacePointerHost::TicksSinceLastAction()
{
    CGameInterface* controller = InterfaceController();
    return controller != nullptr ? controller->GetTicksSinceLastAction() : 10000;
}

bool CInterfacePointerHost::IsVideoPlaying() { return InterfaceState().Has(kInterfaceVideoPlaying); }

int32_t CInterfacePointerHost::GameState() { return m_session.Record().state; }

// Positions are in eighths of a pixel: 800 is pixel 100. Without an input both are 0.
void CInterfacePointerHost::MousePosition8(int32_t* x, int32_t* y)
{
    const CInput* input = InterfaceInput();
    *x = input != nullptr ? input->GetMouseX() : 0;
    *y = input != nullptr ? input->GetMouseY() : 0;
}

void CInterfacePointerHost::PickedTile(int32_t* x, int32_t* y)
{
    const auto& pick = TerrainScene().Frame().pick;
    *x = pick.x;
    *y = pick.y;
}
