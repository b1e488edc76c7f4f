// The video decoder and the colour converters on a 640 x 480 stream of the sample intro scene
// (two seconds at 25 pictures a second, an I picture every 25, P pictures between them):
// pictures decoded a second (the counter "x_real_time" divides by the stream's 25), the cost of
// stepping over a picture with SkipPicture, and megapixels a second of each converter.
//
// To compare with another MPEG-1 decoder, write the same pictures as a plain MPEG-1 stream:
//   TORVANE_VIDEO_STANDARD_STREAM=/tmp/intro640.m1v build/release/bench/bench_video_decoding
// then, for example, time ffmpeg on it: ffmpeg -benchmark -i /tmp/intro640.m1v -f null -

#include <benchmark/benchmark.h>

#include "audio/video/colour_conversion.h"
#include "audio/video/video_decoder.h"
#include "core/io/streams/memory_stream.h"
#include "intro_scene.h"
#include "twv_encoder.h"

#include <cstdlib>
#include <fstream>
#include <memory>
#include <vector>

namespace {

constexpr int32_t kPictures = 50;

SIntroScene BenchScene()
{
    SIntroScene scene;
    scene.width = 640;
    scene.height = 480;
    scene.frames = kPictures;
    scene.keyframe = 25;
    scene.quantiser = 5;
    scene.search = 7;
    return scene;
}

std::vector<uint8_t> Encode(bool standard)
{
    const SIntroScene scene = BenchScene();
    STwvOptions options;
    options.quantiser = scene.quantiser;
    options.searchRange = scene.search;
    options.standard = standard;
    CTwvEncoder encoder(scene.width, scene.height, 25u << 16, options);
    for (int32_t n = 0; n < scene.frames; ++n)
        encoder.AddPicture(RenderIntroFrame(scene, n), n % scene.keyframe == 0);
    return encoder.Finish();
}

const std::vector<uint8_t>& Stream()
{
    static const std::vector<uint8_t> stream = [] {
        if (const char* path = std::getenv("TORVANE_VIDEO_STANDARD_STREAM")) {
            const std::vector<uint8_t> standard = Encode(true);
            std::ofstream(path, std::ios::binary)
                .write(reinterpret_cast<const char*>(standard.data()), static_cast<std::streamsize>(standard.size()));
        }
        return Encode(false);
    }();
    return stream;
}

class CBenchStream : public CMemoryStream {
public:
    explicit CBenchStream(const std::vector<uint8_t>& bytes)
        : m_block(const_cast<uint8_t*>(bytes.data())), m_length(static_cast<int>(bytes.size()))
    {
        Open(&m_block, &m_length, kStreamRead);
    }
    ~CBenchStream() override { Close(); }

private:
    void* m_block;
    int m_length;
};

void BM_DecodePictures(benchmark::State& state)
{
    const std::vector<uint8_t>& stream = Stream();
    int64_t pictures = 0;
    for (auto _ : state) {
        CVideoDecoder decoder;
        decoder.Open(std::make_unique<CBenchStream>(stream));
        while (decoder.DecodePicture() != 0)
            ++pictures;
        benchmark::DoNotOptimize(decoder.GetPlaneY());
    }
    state.SetItemsProcessed(pictures);
    state.counters["x_real_time"] =
        benchmark::Counter(static_cast<double>(pictures) / 25.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DecodePictures)->Unit(benchmark::kMillisecond);

void BM_SkipPicture(benchmark::State& state)
{
    const std::vector<uint8_t>& stream = Stream();
    int64_t pictures = 0;
    for (auto _ : state) {
        CVideoDecoder decoder;
        decoder.Open(std::make_unique<CBenchStream>(stream));
        while (decoder.SkipPicture() != 0)
            ++pictures;
    }
    state.SetItemsProcessed(pictures);
}
BENCHMARK(BM_SkipPicture)->Unit(benchmark::kMicrosecond);

void BM_ConvertPicture(benchmark::State& state)
{
    const int32_t format = static_cast<int32_t>(state.range(0));
    CVideoDecoder decoder;
    decoder.Open(std::make_unique<CBenchStream>(Stream()));
    decoder.DecodePicture();
    std::vector<uint32_t> pixels(640 * 480);
    for (auto _ : state) {
        ConvertYuv(format, decoder, pixels.data(), 0, 0, 640, 480, 640);
        benchmark::DoNotOptimize(pixels.data());
    }
    state.counters["megapixels_per_second"] =
        benchmark::Counter(640.0 * 480.0 / 1e6 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ConvertPicture)->DenseRange(1, 5)->Unit(benchmark::kMicrosecond);

} // namespace
