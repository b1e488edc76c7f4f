// The sample data's sounds and music: every wave reads at both output rates, the sounds the
// program needs are there, and every track decodes frame by frame to its end, close to the
// synthesised sound it was encoded from.
#include "audio/music/mpeg_audio_decoder.h"
#include "audio/samples/wave_file.h"
#include "build_config.h"
#include "core/io/streams/memory_stream.h"
#include "core/io/streams/raw_file_stream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>

namespace sample_sounds_test {

namespace fs = std::filesystem;

std::vector<uint8_t> FileBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::set<std::string> WavesUnder(const fs::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file() && entry.path().extension() == ".wav")
            names.insert(fs::relative(entry.path(), folder).string());
    return names;
}

TEST(SampleSounds, EveryWaveReadsAtItsRateAndTheNeededOnesAreThere)
{
    const fs::path data = TORVANE_DEFAULT_DATA_DIR;
    const std::set<std::string> slow = WavesUnder(data / "Wave22KH");
    EXPECT_EQ(slow, WavesUnder(data / "Wave44KH")) << "the same waves at both rates";
    for (const char* needed : {"Default/Default.wav", "special/rain.wav", "special/wind.wav", "Interface/Click.wav",
                               "Interface/Open.wav", "Interface/Close.wav", "Interface/ButtonLC.wav"})
        EXPECT_TRUE(slow.count(needed)) << needed;
    for (const auto& [folder, rate] : {std::pair{"Wave22KH", 22050}, std::pair{"Wave44KH", 44100}})
        for (const std::string& name : slow) {
            CRawFileStream in((data / folder / name).string().c_str(), kStreamRead);
            SWaveData wave;
            ASSERT_TRUE(ReadWaveFile(in, rate, &wave)) << folder << "/" << name;
            EXPECT_GT(wave.length, 0u) << name;
            int loudest = 0;
            for (uint32_t i = 0; i < wave.length; ++i)
                loudest = std::max(loudest, std::abs(int(wave.pcm[i])));
            EXPECT_GT(loudest, 1000) << folder << "/" << name << " is not silent";
            EXPECT_LT(loudest, 32767) << folder << "/" << name << " does not clip";
        }
}

// Every frame of every track is whole, passes its check word and decodes; the decoded sound
// follows the synthesised source (every second sample of it, after the coder's delay) within
// the coding noise.
TEST(SampleSounds, EveryTrackDecodesToItsEndCloseToItsSource)
{
    const fs::path data = TORVANE_DEFAULT_DATA_DIR;
    int tracks = 0;
    for (const char* folder : {"Music", "Video"})
        for (const auto& entry : fs::directory_iterator(data / folder)) {
            if (entry.path().extension() != ".tws")
                continue;
            ++tracks;
            std::vector<uint8_t> bytes = FileBytes(entry.path());
            void* block = bytes.data();
            int length = static_cast<int>(bytes.size());
            CMemoryStream stream(&block, &length, kStreamRead);
            CMpegAudioDecoder decoder;
            decoder.OpenReader(&stream);
            ASSERT_TRUE(decoder.FindStreamHeader()) << entry.path();
            std::vector<int16_t> decoded;
            int frames = 0, more = 1;
            while (more) {
                EXPECT_TRUE(decoder.IsFrameComplete()) << entry.path() << " frame " << frames;
                more = decoder.DecodeAudioFrame();
                ASSERT_EQ(decoder.GetFramesDecoded(), 576u) << entry.path() << " frame " << frames;
                decoded.insert(decoded.end(), decoder.GetOutput(), decoder.GetOutput() + 2 * 576);
                ++frames;
            }
            EXPECT_EQ(stream.GetPosition(), length) << entry.path() << ": every byte is a frame's";

            const fs::path source = fs::path(TORVANE_BUILD_DIR) / "music" / folder / entry.path().stem();
            std::vector<uint8_t> raw = FileBytes(source.string() + ".raw");
            ASSERT_FALSE(raw.empty()) << source;
            const auto* pcm = reinterpret_cast<const int16_t*>(raw.data());
            const size_t sourceFrames = raw.size() / 4;
            // Signal to noise of the decoded frames against the source's even frames, delayed.
            const auto snr = [&](size_t delay, size_t first, size_t last) {
                double signal = 0, noise = 0;
                for (size_t i = first + delay; i < last && i < decoded.size() / 2 && 2 * (i - delay) < sourceFrames;
                     ++i)
                    for (int ch = 0; ch < 2; ++ch) {
                        const double want = pcm[2 * (2 * (i - delay)) + ch];
                        const double got = decoded[2 * i + ch];
                        signal += want * want;
                        noise += (got - want) * (got - want);
                    }
                return 10.0 * std::log10(signal / std::max(noise, 1.0));
            };
            // The coder's delay from one second of the track, the quality over all of it.
            size_t delay = 0;
            for (size_t d = 1; d < 700; ++d)
                if (snr(d, 22050, 44100) > snr(delay, 22050, 44100))
                    delay = d;
            const double best = snr(delay, 0, decoded.size() / 2);
            EXPECT_GT(best, 15.0) << entry.path() << ": signal to noise in dB";
            RecordProperty(entry.path().filename().string(), std::to_string(best));
        }
    EXPECT_GE(tracks, 4);
}

} // namespace sample_sounds_test
