// The interface's per-frame input drain: a frame whose device buffers hold 256 events (mouse
// motion, wheel turns, button presses and releases over the main view, key presses and
// releases) runs through the input layer, the interface dispatch and the controller, then the
// camera step of the frame update.

#include "interface/controller/game_interface.h"
#include "interface/interface_host.h"
#include "interface/layout/input_dispatch.h"
#include "interface/layout/interface_frame.h"
#include "interface/interface_state.h"
#include "interface/layout/interface_mode.h"
#include "interface/layout/viewports.h"
#include "render/camera/views.h"
#include "ui/input.h"
#include "ui/toolkit.h"
#include "world/game/game_record.h"
#include "world/world.h"
#include "world/world_list.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

struct SInputBench {
    SInterfaceState state;
    CToolkit toolkit;
    CInterfaceStateScope stateScope{state};
    CToolkitScope toolkitScope{toolkit};
    std::unique_ptr<CWorld> world = std::make_unique<CWorld>();
    CInputDevices devices{[] { return 1000u; }};
    CInput input{devices, [](const SInputMessage& m) { DispatchInterfaceInput(m); }};

    SInputBench()
    {
        world->rect = STileRect{0, 0, 128, 128};
        SetWorldSlot(0, world.get());
        GameRecord().state = eGameSingle;
        GameRecord().interface = new CGameInterface;
        state.screenWidth = 640;
        state.screenHeight = 480;
        SetInterfaceMode(1, 0);
        GetViewport(0)->rect = SUiRect{0, 0, 640, 480};
        input.SetInputActive(true);
        input.m_screenFactor = 8.0f;
        input.SetMousePosition(320 * 8, 240 * 8);
        ProgramContext().Bind<CInput>(&input);
    }
    ~SInputBench()
    {
        ProgramContext().Bind<CInput>(nullptr);
        DeleteViewports();
        ClearViewCameras();
        delete GameRecord().interface;
        GameRecord().interface = nullptr;
        SetWorldSlot(0, nullptr);
    }

    // 192 mouse events and 64 key events, leaving buttons and keys as they were.
    void Queue()
    {
        for (int i = 0; i < 48; ++i) {
            devices.PushMouseMotion((i & 1) != 0 ? 3 : -3, (i & 2) != 0 ? 2 : -2, 1000);
            devices.PushWheel((i & 1) != 0 ? 120 : -120, 1000);
            devices.PushMouseButton((i / 2) % 3, (i & 1) == 0, 1000);
        }
        for (int i = 0; i < 32; ++i) {
            devices.PushKey(static_cast<uint8_t>(16 + i % 10), true, 1000);
            devices.PushKey(static_cast<uint8_t>(16 + i % 10), false, 1000);
        }
    }
};

void BM_InputDrainOf256Events(benchmark::State& s)
{
    SInputBench bench;
    uint32_t frame = 0;
    for (auto _ : s) {
        bench.Queue();
        UpdateInterfaceFrame(frame++);
    }
    s.SetItemsProcessed(s.iterations() * 256);
}
BENCHMARK(BM_InputDrainOf256Events)->Unit(benchmark::kMicrosecond);

void BM_EmptyFrame(benchmark::State& s)
{
    SInputBench bench;
    uint32_t frame = 0;
    for (auto _ : s)
        UpdateInterfaceFrame(frame++);
}
BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kMicrosecond);

} // namespace
