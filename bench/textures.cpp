// The texture manager and uploads: name look-ups and insertions in a table of 2,000 textures,
// reading each pixel format of ".tex" bodies, an eviction burst when texture memory is full, and
// the work of the texel calibration (without its two pauses of one second for the device).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <vector>

#include "core/io/streams/memory_stream.h"
#include "platform/jpeg/jpeg_codec.h"
#include "render/graphics_settings.h"
#include "render/render_state.h"
#include "render/renderer_table.h"
#include "render/textures/tex_file.h"
#include "render/textures/texture.h"

namespace {

constexpr int kTextures = 2000;

std::vector<std::string> Names(int count, uint32_t seed)
{
    std::vector<std::string> names;
    char text[64];
    for (int i = 0; i < count; ++i) {
        std::snprintf(text, sizeof text, "Meshes\\Textures\\Unit%04dPart.tex", i);
        names.emplace_back(text);
    }
    std::shuffle(names.begin(), names.end(), std::mt19937(seed));
    return names;
}

void BM_GetTextureLookup(benchmark::State& state)
{
    const std::vector<std::string> names = Names(kTextures, 1);
    std::vector<CTexture*> textures;
    for (const std::string& name : names)
        textures.push_back(CreateTexture(1, 1, 1, 0, name.c_str(), 0));
    size_t i = 0;
    for (auto _ : state) {
        CTexture* t = GetTexture(names[i].c_str(), false);
        benchmark::DoNotOptimize(t);
        t->Release();
        i = (i + 1) % names.size();
    }
    for (CTexture* t : textures)
        t->Release();
}
BENCHMARK(BM_GetTextureLookup);

// Building the table of 2,000 textures in an unsorted name order and emptying it again.
void BM_TextureInsertion(benchmark::State& state)
{
    const std::vector<std::string> names = Names(kTextures, 2);
    std::vector<CTexture*> textures(names.size());
    for (auto _ : state) {
        for (size_t i = 0; i < names.size(); ++i)
            textures[i] = CreateTexture(1, 1, 1, 0, names[i].c_str(), 0);
        for (CTexture* t : textures)
            t->Release();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kTextures);
}
BENCHMARK(BM_TextureInsertion);

// One 256 x 256 image in the given format, read from memory; bytes are those of the 32-bit
// pixels produced.
void BM_ReadTexFormat(benchmark::State& state)
{
    const int32_t format = int32_t(state.range(0));
    const uint32_t size = 256;
    STexFileSource source;
    source.images.resize(1);
    STexImageSource& image = source.images[0];
    image.format = format;
    image.width = image.height = size;
    std::vector<uint8_t> rgb(size_t(size) * size * 3);
    for (size_t i = 0; i < rgb.size(); ++i)
        rgb[i] = uint8_t((i * 31) ^ (i >> 7));
    if (format == kTexFormatJpeg) {
        EncodeJpeg(rgb.data(), int(size), int(size), 90, &image.data);
    } else {
        const size_t bytes = format == kTexFormatByte ? size_t(size) * size : size_t(size) * size * 4;
        image.data.assign(rgb.begin(), rgb.begin() + std::ptrdiff_t(std::min(bytes, rgb.size())));
        image.data.resize(bytes, 7);
    }
    const std::vector<uint8_t> file = WriteTexBytes(source);
    for (auto _ : state) {
        std::vector<uint8_t> copy = file;
        void* block = copy.data();
        int length = int(copy.size());
        CMemoryStream stream(&block, &length, kStreamRead);
        CSurfaceArray images;
        const bool read = ReadTexStream(images, stream, nullptr);
        benchmark::DoNotOptimize(read);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * size * size * 4);
}
BENCHMARK(BM_ReadTexFormat)->Arg(kTexFormatByte)->Arg(kTexFormatRGBA)->Arg(kTexFormatJpeg)->ArgName("format");

// A device that holds a fixed number of pixels.
int64_t g_memory = 0;
int64_t g_used = 0;

int32_t Upload(CTextureSurface* image)
{
    const int64_t size = int64_t(image->width) * image->height;
    if (g_used + size > g_memory)
        return 0;
    g_used += size;
    image->uploadedDetail = image->requestedDetail;
    image->deviceTexture = image;
    return 1;
}
void Free(CTextureSurface* image)
{
    if (image->deviceTexture != nullptr)
        g_used -= int64_t(image->width) * image->height;
    image->deviceTexture = nullptr;
    image->uploadedDetail = 0;
}
int32_t Bind(CTextureSurface*) { return 1; }
void Texturing(int32_t) {}

// `state.range(0)` images uploaded and full; each iteration a frame binds a quarter of them
// anew, each bind evicting the least recently drawn image.
void BM_EvictionBurst(benchmark::State& state)
{
    const int count = int(state.range(0));
    SRendererTable& table = RendererTable();
    table.UploadSurface = &Upload;
    table.FreeSurface = &Free;
    table.BindSurface = &Bind;
    table.EnableTexturing = &Texturing;
    g_memory = int64_t(count) * 64;
    g_used = 0;
    std::vector<CTexture*> textures;
    for (int i = 0; i < count + count / 4; ++i)
        textures.push_back(CreateTexture(8, 8, 1, 0, nullptr, 0));
    SRenderState& render = RenderState();
    size_t next = 0;
    for (auto _ : state) {
        ++render.frameNumber;
        for (int i = 0; i < count / 4; ++i) {
            textures[next]->Bind(0, kFullDetail);
            next = (next + 1) % textures.size();
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * (count / 4));
    UnloadAllTextures();
    for (CTexture* t : textures)
        t->Release();
    ClearRendererTable(table);
}
BENCHMARK(BM_EvictionBurst)->Arg(256)->Arg(2048);

int32_t BeginFrame(const SColor4*, int32_t) { return 1; }
int32_t EndFrame(int32_t) { return 1; }
void DrawRect(float, float, float, float, float, float, float, float, uint32_t, float) {}
void ReadPixels(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t* out)
{
    std::fill(out, out + size_t(x2 - x1 + 1) * size_t(y2 - y1 + 1), 0u);
}
void Filter(int32_t, int32_t) {}

// The calibration's own work on a 640 x 480 screen; at start-up it adds two pauses of 1000 ms.
void BM_TexelCalibration(benchmark::State& state)
{
    SRendererTable& table = RendererTable();
    table.BeginFrame = &BeginFrame;
    table.EndFrame = &EndFrame;
    table.DrawScreenRect = &DrawRect;
    table.ReadScreenPixels = &ReadPixels;
    table.SetTextureFilter = &Filter;
    table.EnableTexturing = &Texturing;
    table.BindSurface = &Bind;
    table.UploadSurface = &Upload;
    table.FreeSurface = &Free;
    g_memory = 1 << 20;
    g_used = 0;
    RenderState().screenWidth = 640;
    RenderState().screenHeight = 480;
    for (auto _ : state) {
        TexelCalibrationPending() = 1;
        CalibrateTexelOffsets();
    }
    ClearRendererTable(table);
}
BENCHMARK(BM_TexelCalibration)->Unit(benchmark::kMillisecond);

} // namespace
