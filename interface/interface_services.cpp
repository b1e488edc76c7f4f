#include "interface/interface_services.h"

#include "core/io/object_stream.h"
#include "interface/controller/game_interface.h"
#include "interface/layout/interface_layout.h"
#include "interface/interface_state.h"
#include "interface/layout/viewport_placement.h"
#include "interface/layout/viewports.h"

void CInterfaceServices::SetInterfaceMode(int state, int newLayout) { ::SetInterfaceMode(state, newLayout); }

IGameInterface* CInterfaceServices::CreateInterface() { return new CGameInterface; }

void CInterfaceServices::LayOutInterface()
{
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

bool CInterfaceServices::IsGamePaused() { return GameServices().pacing->IsGamePaused(); }
void CInterfaceServices::PauseGame(bool pause) { ::PauseGame(pause ? 1 : 0); }

void CInterfaceServices::ShowWorldInView(int view, CWorld* world) { ShowWorldInViewport(WorldSlotOf(world), view, 1); }
