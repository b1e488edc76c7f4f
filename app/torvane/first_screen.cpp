#include "first_screen.h"

#include <cstdio>

#include "interface/layout/viewports.h"
#include "render/camera/views.h"
#include "scene/terrain/terrain_scene.h"
#include "world/missions/missions.h"
#include "world/world.h"
#include "world/world_list.h"

void CFirstScreenInterface::LayoutInterface(int width, int height)
{
    CGameInterfaceService::LayoutInterface(width, height);
    if (m_shown)
        return;
    m_shown = true;
    if (!ShowFirstScreen("First"))
        std::fprintf(stderr, "The sample level \"First\" cannot be started.\n");
}

bool ShowFirstScreen(const char* level)
{
    // The level's second start gets its player too (a computer player, which does nothing until
    // the computer players exist), so that both players' units stand on the map.
    if (StartLevelWithLocalPlayer(level, 1) == 0)
        return false;
    // No unit explores the map yet, so fog of war would cover all of it.
    TerrainScene().SetFogMode(eFogNone);
    const CWorld* world = GetWorldSlot(0);
    CViewport* viewport = GetViewport(0);
    CViewportCamera* camera = viewport != nullptr ? viewport->CurrentCamera() : nullptr;
    if (world == nullptr || camera == nullptr)
        return false;
    const SLevelPlayerSlot& start = world->levelInfo.slots[0];
    camera->MoveTo(world->rect.left + start.startX, world->rect.top + start.startY, 1);
    CCameraSystem& cameras = Cameras();
    // As far out as the camera goes, so that the view takes in the land around the start.
    cameras.SetViewCamera(-1.0f, -1.0f, cameras.ZoomTop(), -1.0f, cameras.settings.viewAngleMax, viewport->viewIndex, 1);
    cameras.ActivateView(viewport->viewIndex);
    return true;
}
