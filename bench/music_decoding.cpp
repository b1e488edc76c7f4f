// MPEG-1 Layer II decoding of the sample data's tracks at 192 kbit/s (joint stereo with check
// words) and 384 kbit/s (stereo), from memory: frames a second and how many times faster than
// real time (at least 100x). The same files decode with other decoders for a comparison.
#include "audio/music/mpeg_audio_decoder.h"
#include "core/io/streams/memory_stream.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

void DecodeTrack(benchmark::State& state, const char* name)
{
    const std::string path = std::string(TORVANE_DATA_DIR) + "/Music/" + name;
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.empty()) {
        state.SkipWithError(("missing " + path).c_str());
        return;
    }
    int64_t frames = 0;
    for (auto _ : state) {
        void* block = bytes.data();
        int length = static_cast<int>(bytes.size());
        CMemoryStream stream(&block, &length, kStreamRead);
        CMpegAudioDecoder decoder;
        decoder.OpenReader(&stream);
        if (!decoder.FindStreamHeader()) {
            state.SkipWithError("no stream");
            return;
        }
        int more = 1;
        while (more) {
            more = decoder.DecodeAudioFrame();
            frames += decoder.GetFramesDecoded() != 0 ? 1 : 0;
            benchmark::DoNotOptimize(decoder.GetOutput());
        }
    }
    // A frame holds 1152 samples a channel of the stream's 44.1 kHz.
    state.counters["frames"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
    state.counters["x_realtime"] =
        benchmark::Counter(static_cast<double>(frames) * 1152.0 / 44100.0, benchmark::Counter::kIsRate);
}

BENCHMARK_CAPTURE(DecodeTrack, kbit192_joint_crc, "Menu.tws")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DecodeTrack, kbit384_stereo, "Combat1.tws")->Unit(benchmark::kMillisecond);

} // namespace
