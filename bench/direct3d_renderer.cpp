// The Direct3D renderer on the recording device (counting only): the triangle slots with their
// rejection and vertex packing, the sorted-triangle flush with its batches, and camera moves.

#include "core/containers/dyn_array.h"
#include "platform/cpu/clock.h"
#include "platform/d3d8/d3d8_recording_device.h"
#include "render/direct3d/direct3d_renderer.h"
#include "render/render_state.h"
#include "render/textures/texture.h"
#include "render/triangle_queue.h"
#include "render/camera/views.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// Opens the renderer on a counting recording device; the device, or null.
d3d8::CRecordingDevice* OpenCounting()
{
    CDirect3DRenderer& r = Direct3D();
    r.Close(false);
    auto system = std::make_unique<d3d8::CRecordingSystem>();
    d3d8::CRecordingSystem* recording = system.get();
    r.system = std::move(system);
    if (!r.Open(0, d3d8::kDevHardware, 1024, 768, 32, 0, false, nullptr))
        return nullptr;
    recording->lastDevice->keepDraws = false;
    r.ReserveVertices(50000, 150000);
    return recording->lastDevice;
}

// 50 000 triangles a frame through DrawTriangleFog, about one in seven outside the rejection box.
void BM_TriangleSlots(benchmark::State& state)
{
    d3d8::CRecordingDevice* device = OpenCounting();
    if (device == nullptr) {
        state.SkipWithError("no device");
        return;
    }
    constexpr int kTriangles = 50000;
    std::vector<SScreenPoint> points(kTriangles * 3);
    for (int i = 0; i < kTriangles * 3; ++i)
        points[i] = {static_cast<float>((i * 37) % 1400) - 100.0f, static_cast<float>((i * 53) % 900),
                     static_cast<float>(i % 97) / 100.0f};
    const SColor3 colour{200.5f, 100.25f, 50.75f};
    SRendererTable& t = RendererTable();
    for (auto _ : state) {
        for (int i = 0; i < kTriangles; ++i) {
            const SScreenPoint* p = &points[i * 3];
            t.DrawTriangleFog(&p[0], &colour, 0, 0, 200, &p[1], &colour, 1, 0, 100, &p[2], &colour, 0, 1, 255);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kTriangles);
    state.counters["drawn per frame"] = static_cast<double>(device->drawnTriangles) / state.iterations();
    Direct3D().Close(false);
}
BENCHMARK(BM_TriangleSlots)->Unit(benchmark::kMillisecond);

// A frame's sorted queue of 30 000 triangles in runs of one texture (run length = argument):
// draw calls per frame and triangles per batch.
void BM_FlushTriangleQueue(benchmark::State& state)
{
    d3d8::CRecordingDevice* device = OpenCounting();
    if (device == nullptr) {
        state.SkipWithError("no device");
        return;
    }
    constexpr int kEntries = 30000;
    const int run = static_cast<int>(state.range(0));
    CTexture* textures[4];
    for (CTexture*& t : textures)
        t = CreateTexture(8, 8, 1, 0x80);
    TriangleQueueKeys().SetSize(kEntries);
    for (int i = 0; i < kEntries; ++i)
        SetTriangleQueueKey(i, textures[(i / run) % 4], 0);
    TriangleQueueCount() = kEntries;
    for (int i = 0; i < kEntries * 3; ++i)
        Direct3D().queueVertices[i] = SD3DVertex{
            static_cast<float>(i % 1000), static_cast<float>(i % 700), 0.5f, 2.0f, 0xFFFFFFFF, 0xFF000000, 0, 0};
    const uint64_t callsBefore = device->drawCalls;
    for (auto _ : state)
        benchmark::DoNotOptimize(RendererTable().FlushTriangleQueue());
    const double calls = static_cast<double>(device->drawCalls - callsBefore) / state.iterations();
    state.counters["draw calls per frame"] = calls;
    state.counters["triangles per batch"] = kEntries / calls;
    state.SetItemsProcessed(state.iterations() * kEntries);
    TriangleQueueCount() = 0;
    TriangleQueueKeys().RemoveAll();
    for (CTexture* t : textures)
        t->Release();
    UnloadAllTextures();
    Direct3D().Close(false);
}
BENCHMARK(BM_FlushTriangleQueue)->Arg(1)->Arg(16)->Arg(1000)->Unit(benchmark::kMicrosecond);

// A world of 256 x 256 tiles with rolling ground for the cameras.
class CBenchWorldHost : public ICameraHost {
public:
    CBenchWorldHost() : m_ground(65536), m_water(65536)
    {
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x)
                m_ground[y * 256 + x] = static_cast<uint16_t>(2048 + ((x * 7 + y * 13) % 64) * 16);
    }
    bool GetWorld(int index, SCameraWorld* out) override
    {
        if (index != 0)
            return false;
        out->rect = {0, 0, 256, 256};
        out->border = 8;
        out->area = {};
        out->groundHeights = m_ground.data();
        out->waterLevels = m_water.data();
        return true;
    }

private:
    std::vector<uint16_t> m_ground, m_water;
};

// The per-frame camera refresh: CCamera::Set for every camera (terrain sampling, smoothing,
// clearance), allocation-free.
void BM_CameraSet(benchmark::State& state)
{
    CBenchWorldHost host;
    CCameraSystem system(SystemClock());
    system.SetHost(&host);
    system.SetCameraCount(static_cast<int>(state.range(0)));
    for (int i = 0; i < system.CameraCount(); ++i) {
        system.cameras[i].worldIndex = 0;
        system.cameras[i].Set(system, 20.0f + i * 7, 30.0f + i * 5, 20, 0.3f * i, 0.8f, 1);
    }
    int frame = 0;
    for (auto _ : state) {
        for (CCamera& c : system.cameras)
            c.Set(system, c.x + ((frame & 1) ? 0.25f : -0.25f), -1, -1, -1, -1, 1);
        ++frame;
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CameraSet)->Arg(1)->Arg(12);

} // namespace
