#include "sample_skirmish.h"

#include "ai/ai_services.h"
#include "editor_panel.h"
#include "stand_in_services.h"

#include <cmath>
#include <cstdio>

#include "core/text/translation.h"
#include "editor/level_editor.h"
#include "world/game/game_record.h"
#include "world/game/game_session.h"
#include "interface/front_end/front_end.h"
#include "interface/layout/viewports.h"
#include "render/camera/views.h"
#include "screens/multiplayer/multiplayer_screens.h"
#include "scene/terrain/terrain_scene.h"
#include "script/script_runtime.h"
#include "world/missions/missions.h"
#include "world/world.h"
#include "world/world_list.h"

namespace {
// The sample level whose game has a mission world, and that world (world slot 1).
constexpr const char* kSampleLevel = "First";
constexpr const char* kSampleMissionWorld = "Outpost";
} // namespace

// The multiplayer screens' procedures come first, then the front end's own screens.
DialogProc CProgramFrontEndScreens::ScreenProcedure(int32_t kind)
{
    if (DialogProc multiplayer = MultiplayerScreenProcedure(kind))
        return multiplayer;
    if (DialogProc lobby = LobbyScreenProcedure(kind))
        return lobby;
    return CFrontEndScreenServices::ScreenProcedure(kind);
}

bool CProgramFrontEndScreens::StartLevelEditor() { return StartEditorOnSampleLevel(); }

void CProgramInterface::AddEditorPanelElements(CDialog* panel) { AddEditorToolPanel(panel); }

DialogProc CProgramInterface::InterfaceWindowProc() { return &EditorPanelProc; }

DialogProc CProgramInterface::EditorListProc() { return &EditorObjectPanelProc; }

int CProgramInterface::OnEditorPanelShown(int shown)
{
    auto* editor = dynamic_cast<CLevelEditor*>(Session().Record().interface);
    return editor != nullptr ? editor->OnPanelSlide(shown) : 0;
}

bool CProgramInterface::RejoinLobbyChannel() { return ::RejoinLobbyChannel(false) != 0; }

void CProgramInterface::LayoutInterface(int width, int height)
{
    CGameInterfaceService::LayoutInterface(width, height);
    if (m_reported)
        return;
    m_reported = true;
    if (m_scripts != nullptr)
        std::fprintf(stderr, "%s\n", m_scripts->ProcessorLine().c_str());
    if (m_services != nullptr)
        std::fprintf(stderr, "%s\n", StandInServicesLine(*m_services).c_str());
    // The computer players' decision steps that later work builds, named once.
    std::fprintf(stderr, "%s\n", AIStepSeamsLine().c_str());
}

int StartSkirmishGame(const CMissionSlots& setup)
{
    if (StartSetupGame(setup) == 0)
        return 0;
    const CWorld* world = GetWorldSlot(0);
    if (world != nullptr && world->levelInfo.name == kSampleLevel)
        QueueMissionWorld(kSampleMissionWorld);
    // No unit explores the map yet, so fog of war would cover all of it.
    TerrainScene().SetFogMode(eFogNone);
    CViewport* viewport = GetViewport(0);
    CViewportCamera* camera = viewport != nullptr ? viewport->CurrentCamera() : nullptr;
    if (world == nullptr || camera == nullptr)
        return 1;
    int local = 0;
    for (int j = 0; j < 16; ++j)
        if ((setup.slotFlags[j] & CMissionSlots::kKindMask) != CMissionSlots::kEmptySlot &&
            (setup.slotFlags[j] & CMissionSlots::kLocal) != 0) {
            local = j;
            break;
        }
    // The camera stands behind the player's start and looks towards the middle of the map, so
    // that the player's units stand in front and the land beyond them (on the sample level the
    // lake and its shores) fills the view; as far out and as flat as the camera goes.
    const SLevelPlayerSlot& start = world->levelInfo.slots[local];
    const float startX = float(world->rect.left + start.startX), startY = float(world->rect.top + start.startY);
    const float dx = float(world->rect.left + world->rect.right) / 2.0f - startX;
    const float dy = float(world->rect.top + world->rect.bottom) / 2.0f - startY;
    const float length = std::sqrt(dx * dx + dy * dy);
    // Angle 0 looks towards -y, a quarter turn towards +x.
    float alpha = length > 0.0f ? std::atan2(dx, -dy) : 0.0f;
    if (alpha < 0.0f)
        alpha += 2.0f * 3.14159265f;
    constexpr float kAhead = 10.0f; // tiles from the start to the point the camera looks at
    const float ahead = length > 0.0f ? kAhead / length : 0.0f;
    camera->MoveTo(startX + dx * ahead, startY + dy * ahead, 1);
    CCameraSystem& cameras = Cameras();
    cameras.SetViewCamera(-1.0f, -1.0f, cameras.ZoomTop(), alpha, cameras.settings.viewAngleMax, viewport->viewIndex,
                          1);
    cameras.ActivateView(viewport->viewIndex);
    return 1;
}

bool StartEditorOnSampleLevel()
{
    if (StartEditor() == 0)
        return false;
    // The editor shows all of the land.
    TerrainScene().SetFogMode(eFogNone);
    // The level opens the way the editor's open dialog opens one: through the editor's queue,
    // in its first frames.
    auto* open = new CEditorPropertiesRecord(412);
    if (open == nullptr)
        return true;
    open->fileName = CRefString(kSampleLevel);
    if (PostEditorMessage(open) == 0)
        open->Release();
    return true;
}
