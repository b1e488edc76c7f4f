#include "first_screen.h"

#include <cstdio>

#include "render/views.h"
#include "scene/terrain_scene.h"
#include "world/missions.h"
#include "world/world.h"
#include "world/world_list.h"

namespace {

class CStandInController final : public IGameInterface {
public:
    CWorldPlayer* ControlledWorldPlayer() override { return m_worldPlayer; }
    void SetWorldPlayer(CWorldPlayer* worldPlayer) override { m_worldPlayer = worldPlayer; }

private:
    CWorldPlayer* m_worldPlayer = nullptr;
};

} // namespace

IGameInterface* CStandInInterfaceServices::CreateInterface() { return new CStandInController; }

int CStandInInterfaceServices::CurrentViewIndex() { return Cameras().currentViewIndex; }

void CFirstScreenInterface::LayoutInterface(int width, int height)
{
    CGameInterfaceService::LayoutInterface(width, height);
    if (m_shown)
        return;
    m_shown = true;
    if (!ShowFirstScreen("First", width, height))
        std::fprintf(stderr, "The sample level \"First\" cannot be started.\n");
}

bool ShowFirstScreen(const char* level, int width, int height)
{
    if (StartLevelWithLocalPlayer(level, 0) == 0)
        return false;
    // No unit explores the map yet, so fog of war would cover all of it.
    TerrainScene().SetFogMode(eFogNone);
    const CWorld* world = GetWorldSlot(0);
    if (world == nullptr)
        return false;
    const SLevelPlayerSlot& start = world->levelInfo.slots[0];
    CCameraSystem& cameras = Cameras();
    if (cameras.CameraCount() < 1)
        cameras.SetCameraCount(1);
    cameras.SetViewCount(1);
    const int32_t rect[4] = {0, 0, width, height};
    cameras.SetViewRectByIndex(0, rect, 0);
    cameras.SetViewEnabled(0, 1);
    cameras.viewsEnabled = 1;
    cameras.SetCameraByIndex(0, 0, world->rect.left + start.startX, world->rect.top + start.startY, 0, 1);
    // As far out as the camera goes, so that the view takes in the land around the start.
    cameras.SetViewCamera(-1.0f, -1.0f, cameras.ZoomTop(), -1.0f, cameras.settings.viewAngleMax, 0, 1);
    cameras.ActivateView(0);
    return true;
}
