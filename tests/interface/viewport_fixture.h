#pragma once
// A game on screen for the tests of viewports, input and the frame update: own interface state,
// toolkit and recording host (with the interface's real viewports), the program's camera system
// emptied, worlds in chosen slots, a mission that shows every world, and a controller that
// records what reaches it.

#include "interface/controller/game_interface.h"
#include "interface/interface_host.h"
#include "interface/interface_state.h"
#include "interface/layout/viewports.h"
#include "render/camera/views.h"
#include "ui/toolkit.h"
#include "world/game/game_record.h"
#include "world/missions/mission_manager.h"
#include "world/world.h"
#include "world/world_list.h"

#include <memory>
#include <string>
#include <vector>

namespace interfacetest {

struct CRecordingHost : IInterfaceHost {
    std::vector<std::string> calls;
    uint32_t hideMask = 0;
    int OpenChatLine() override
    {
        calls.push_back("chat");
        return 1;
    }
    void ShowPauseText(bool paused) override { calls.push_back(paused ? "pause text" : "no pause text"); }
    void RefreshInterfaceBar() override { calls.push_back("bar"); }
    uint32_t HideMask() override { return hideMask; }
};

// Records the input operations that reach it.
class CRecordingController : public CGameInterface {
public:
    std::vector<std::string> calls;
    int keyAnswer = 1;
    int OnKeyDown(uint32_t scanCode, uint32_t) override
    {
        calls.push_back("key " + std::to_string(scanCode));
        return keyAnswer;
    }
    int OnLeftDown(const SMapPosition& p, uint32_t) override { return Note("left down", p); }
    int OnLeftUp(const SMapPosition& p, uint32_t) override { return Note("left up", p); }
    int OnRightDown(const SMapPosition& p, uint32_t) override { return Note("right down", p); }
    int OnRightUp(const SMapPosition& p, uint32_t) override { return Note("right up", p); }
    int OnViewClick(const SMapPosition& p, uint32_t) override { return Note("view click", p); }

private:
    int Note(const char* what, const SMapPosition& p)
    {
        calls.push_back(std::string(what) + " " + std::to_string(p.x) + "," + std::to_string(p.y) + "," +
                        std::to_string(int16_t(p.z)));
        return 1;
    }
};

struct SViewportScope {
    SInterfaceState state;
    CToolkit toolkit;
    CRecordingHost host;
    CInterfaceStateScope stateScope{state};
    CToolkitScope toolkitScope{toolkit};
    std::vector<std::unique_ptr<CWorld>> worlds;
    CRecordingController* controller = nullptr;
    EGameState previousState = GameRecord().state;

    SViewportScope()
    {
        ProgramContext().Bind<IInterfaceHost>(&host);
        ResetCameras();
        state.screenWidth = 640;
        state.screenHeight = 480;
        GameRecord().state = eGameSingle;
        MissionManager().State().availableWorlds = 0xF;
    }
    ~SViewportScope()
    {
        DeleteViewports();
        ClearViewCameras();
        if (GameRecord().interface == controller)
            GameRecord().interface = nullptr;
        delete controller;
        for (int slot = 0; slot < kWorldSlots; ++slot)
            SetWorldSlot(slot, nullptr);
        SetCurrentWorld(nullptr);
        GameRecord().state = previousState;
        ResetCameras();
        ProgramContext().Bind<IInterfaceHost>(nullptr);
    }
    static void ResetCameras()
    {
        CCameraSystem& cameras = Cameras();
        cameras.SetCameraCount(0);
        cameras.SetViewCount(0);
        cameras.viewsEnabled = 0;
        cameras.currentViewIndex = -1;
    }
    // A world of 64 x 64 tiles in the slot, side by side in the common tile space.
    CWorld* AddWorld(int slot, bool tunnels = false)
    {
        worlds.push_back(std::make_unique<CWorld>());
        CWorld* world = worlds.back().get();
        world->rect = STileRect{slot * 64, 0, slot * 64 + 64, 64};
        world->hasTunnels = tunnels ? 1 : 0;
        SetWorldSlot(slot, world);
        return world;
    }
    CRecordingController& MakeController()
    {
        controller = new CRecordingController;
        GameRecord().interface = controller;
        return *controller;
    }
};

} // namespace interfacetest
