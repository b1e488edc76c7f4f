// The setup program's renderer test: what its harness costs a frame (messages, the Escape key,
// the clock, the camera and the scene's set-up) against an empty frame of the same renderer, a
// renderer whose frame calls do nothing, so that only the harness is measured. 1,000 frames an
// iteration; the counter is the time per frame.

#include "platform/window/main_window.h"
#include "render/graphics_device.h"
#include "render/renderer.h"
#include "render/renderer_table.h"
#include "setup/renderer_test.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kFrames = 1000;

int32_t EmptyBeginFrame(const SColor4*, int32_t) { return 1; }
int32_t EmptyEndFrame(int32_t) { return 1; }
int32_t EmptyFlush() { return 0; }
void EmptyDepthWrite(int32_t) {}
int32_t EmptyStart(SGraphicsDevice&, IWindowSystem&)
{
    SRendererTable& table = RendererTable();
    table.BeginFrame = &EmptyBeginFrame;
    table.EndFrame = &EmptyEndFrame;
    table.FlushTriangleQueue = &EmptyFlush;
    table.SetDepthWrite = &EmptyDepthWrite;
    return 1;
}
int32_t EmptyClose(int32_t) { return 1; }
const SRendererBackEnd kEmpty{&EmptyStart, &EmptyClose};

IWindowSystem& Window()
{
    static IWindowSystem* window = [] {
        IWindowSystem* made = CreateSdlWindowSystem().release();
        made->CreateMainWindow(640, 480, "renderer test bench");
        return made;
    }();
    return *window;
}

void OpenEmptyDevice()
{
    SetRendererBackEnd(ERendererType::Glide, &kEmpty);
    if (DeviceAt(0) == nullptr) {
        auto* device = new SGraphicsDevice;
        device->name = "empty";
        device->type = ERendererType::Glide;
        device->AddMode(640, 480, 16, 0);
        DeviceList().Add(device);
        device->Release();
    }
}

void BM_RendererTestHarness(benchmark::State& state)
{
    OpenEmptyDevice();
    CRendererTest test(Window());
    test.SetFrames(kFrames);
    test.Open(0);
    for (auto _ : state)
        benchmark::DoNotOptimize(test.Run());
    test.Close();
    state.counters["per frame"] = benchmark::Counter(double(state.iterations()) * kFrames,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RendererTestHarness)->Unit(benchmark::kMillisecond);

void BM_EmptyFrame(benchmark::State& state)
{
    OpenEmptyDevice();
    OpenRenderer(0, Window());
    const SRendererTable& table = RendererTable();
    const SColor4 black{0, 0, 0, 0};
    for (auto _ : state) {
        for (int k = 0; k < kFrames; ++k) {
            table.BeginFrame(&black, 1);
            table.EndFrame(1);
        }
    }
    CloseRenderer(0);
    state.counters["per frame"] = benchmark::Counter(double(state.iterations()) * kFrames,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kMillisecond);

} // namespace
