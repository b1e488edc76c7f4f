// The software mixer: frames per second of each routine set with 0, 1, 8, 16 and 32 voices, with
// and without the music, over the 4096 frames of a first pass (32 voices and music well under
// 0.5 ms); and one whole mixer pass of the engine with 32 voices and a music track playing,
// against the 5 ms between passes (under 10 %), counting the allocations a pass makes (none).
#include "audio/engine/sound_engine.h"
#include "audio/mixing/mix_kernels.h"
#include "audio/music/music_stream.h"
#include "audio/samples/sample_cache.h"
#include "core/io/streams/file_stream.h"
#include "core/io/files/file_system.h"
#include "platform/settings/settings.h"
#include "platform/sound/memory_sound_driver.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <vector>

namespace {

// Allocations of the whole program, for the pass's count.
std::atomic<uint64_t> g_allocations{0};

} // namespace

// The replaced operators pass the blocks to malloc and free; GCC's check that inlined frees match
// their allocations does not see that both sides are ours.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(size_t size)
{
    // Relaxed order is enough because the count publishes no other data: MixerPass only takes the
    // difference of two readings. It counts allocations from every thread, so that difference
    // belongs to a pass only while nothing else allocates.
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    // malloc may answer a request for zero bytes with null, which would look like a failure here.
    // operator new has to return a real pointer, so a size of 0 asks for 1 byte.
    if (void* p = std::malloc(size != 0 ? size : 1))
        return p;
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }

namespace {

constexpr uint32_t kFrames = 4096;

// Owns the sample buffers that "in" refers to by raw pointer, so it must outlive each call that is
// given "in". A copy would still point into the buffers of the object it was copied from.
struct SKernelInputs {
    std::vector<std::vector<int16_t>> voices;
    std::vector<int16_t> music;
    std::vector<int16_t> out;
    SMixInputs in;

    // count may not exceed kMaxMixVoices, the size the voice list gets below. Sources past count
    // are left unfilled, and monoCount tells the routine where they end.
    SKernelInputs(int count, bool withMusic)
    {
        // A fixed seed gives each routine set the same samples, so their times compare. The upper
        // 16 bits are taken because the low bits of such a generator repeat after short periods;
        // the first sample is 1103527590 >> 16 = 16838.
        uint32_t x = 1;
        auto next = [&] {
            x = x * 1103515245u + 12345u;
            return static_cast<int16_t>(x >> 16);
        };
        voices.resize(kMaxMixVoices);
        for (int j = 0; j < count; ++j) {
            for (uint32_t i = 0; i < kFrames; ++i)
                voices[j].push_back(next());
            // Taken only after the voice's last push_back, since a growing vector moves its block
            // and would leave an earlier pointer dangling.
            in.sources[j] = voices[j].data();
            // The gains differ from voice to voice and stay inside 16 bits: voice 0 has 1000 left
            // and 16000 right, voice 31 has 16500 and 3600.
            in.leftGains[j] = static_cast<int16_t>(1000 + 500 * j);
            in.rightGains[j] = static_cast<int16_t>(16000 - 400 * j);
        }
        // Two samples per frame, 8192 in all. The buffer is filled even without music; the null
        // stereoSource is what marks its absence.
        for (uint32_t i = 0; i < 2 * kFrames; ++i)
            music.push_back(next());
        in.stereoSource = withMusic ? music.data() : nullptr;
        in.stereoLeftGain = in.stereoRightGain = 3212;
        in.monoCount = count;
        in.frames = kFrames;
        out.resize(2 * kFrames);
        in.output = out.data();
    }
};

// The same voice count and music flag build the inputs and pick the table entry, so the routine
// always fits what it is given. Selection and lookup stay outside the timed loop.
void MixKernel(benchmark::State& state)
{
    const int set = static_cast<int>(state.range(0));
    const int voices = static_cast<int>(state.range(1));
    const bool music = state.range(2) != 0;
    CMixRoutineTable table;
    table.Select(set);
    SKernelInputs inputs(voices, music);
    const MixRoutine routine = table.Get(MixEntry(voices, music));
    for (auto _ : state) {
        routine(inputs.in);
        benchmark::DoNotOptimize(inputs.out.data());
        // With the output's address already escaped, this makes the compiler treat the mixed
        // samples as read, so the writes cannot be dropped.
        benchmark::ClobberMemory();
    }
    // An item is one frame, whatever the number of voices, so the reported rate reads directly as
    // frames per second.
    state.SetItemsProcessed(state.iterations() * kFrames);
    state.SetLabel(set == eMixPlain ? "plain" : set == eMixMMX ? "MMX" : "3DNow!");
}

// Registers 3 * 5 * 2 = 30 runs. The order of the three values must match both the range() indexes
// in MixKernel and the names given to ArgNames.
void KernelArguments(benchmark::internal::Benchmark* b)
{
    for (int set : {eMixPlain, eMixMMX, eMix3DNow})
        for (int voices : {0, 1, 8, 16, 32})
            for (int music : {0, 1})
                b->Args({set, voices, music});
}
BENCHMARK(MixKernel)->Apply(KernelArguments)->ArgNames({"set", "voices", "music"});

// An engine without a thread on the memory driver, 32 voices looping long samples and a music
// track looping; each iteration plays 5 ms and runs one pass.
void MixerPass(benchmark::State& state)
{
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "torvane_bench_mixer";
    std::filesystem::create_directories(dir / "Wave22KH");
    CFileSystem files;
    files.SetOutputPath(dir.string().c_str());
    {
        // Four seconds of mono sound at 22050 Hz, 88200 samples. The enclosing block destroys the
        // output stream before the cache is asked to load the file.
        std::vector<int16_t> pcm(22050 * 4);
        // The mask keeps each value between 0 and 16383, so the cast to 16 bits loses nothing: the
        // first samples are 0, 7919, 15838 and 7374.
        for (size_t i = 0; i < pcm.size(); ++i)
            pcm[i] = static_cast<int16_t>((i * 7919) & 0x3FFF);
        CFileStream out("Wave22KH\\Loop.wav", kStreamWrite, &files);
        // Stored at the header's end, low byte first: 88200 samples are 176400 bytes, hex 2B110,
        // written as 10 B1 02 00.
        const uint32_t bytes = static_cast<uint32_t>(pcm.size() * 2);
        const uint8_t header[44] = {'R',
                                    'I',
                                    'F',
                                    'F',
                                    0,
                                    0,
                                    0,
                                    0,
                                    'W',
                                    'A',
                                    'V',
                                    'E',
                                    'f',
                                    'm',
                                    't',
                                    ' ',
                                    16,
                                    0,
                                    0,
                                    0,
                                    1,
                                    0,
                                    1,
                                    0,
                                    0x22,
                                    0x56,
                                    0,
                                    0,
                                    0x44,
                                    0xAC,
                                    0,
                                    0,
                                    2,
                                    0,
                                    16,
                                    0,
                                    'd',
                                    'a',
                                    't',
                                    'a',
                                    uint8_t(bytes),
                                    uint8_t(bytes >> 8),
                                    uint8_t(bytes >> 16),
                                    uint8_t(bytes >> 24)};
        out.Write(header, 44);
        out.Write(pcm.data(), static_cast<int>(bytes));
    }
    CSampleCache cache(&files);
    CMemorySoundDriver driver;
    driver.caps.freeHardwareStaticBuffers = 0;
    CSettings settings;
    // The setup carries pointers to the locals above. They are declared before the engine and so
    // destroyed after it, which must stay so.
    SSoundEngineSetup setup;
    setup.driver = &driver;
    setup.samples = &cache;
    setup.settings = &settings;
    setup.files = &files;
    // Without a thread, passes run only where this function calls RunMixerPass, so the allocation
    // difference around a call is that pass's own.
    setup.mixerThread = false;
    // Stated by hand instead of detected, so both runs describe the same processor and differ only
    // in MixerType.
    setup.processor.hasMMX = true;
    // Argument 0 stores 1 and is labelled plain, argument 1 stores 2 and is labelled MMX. It is
    // written before the engine that is given these settings is built.
    settings.Section("Sound").User().SetDword("MixerType", static_cast<uint32_t>(state.range(0) == 0 ? 1 : 2));
    CSoundEngine engine(setup);
    engine.StartSoundEngine(22050, 1, 32, 32);
    CSoundSample* loop = cache.LoadWave("Loop.wav", 0);
    // Starts 31 voices with distinct first arguments, 1 to 31; the music is started separately
    // below. The two levels also vary, from 100 and 200 for the first voice to 130 and 170 for the
    // last.
    for (int i = 0; i < 31; ++i)
        engine.StartVoice(static_cast<uintptr_t>(i + 1), loop, 100 + i, 200 - i, kVoiceLooping);
    // The music: the sample track read whole, streamed by the pass as it plays.
    const std::string track = std::string(TORVANE_DATA_DIR) + "/Music/Menu.tws";
    std::ifstream in(track, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that cannot be opened gives iterators that yield nothing, so a missing track and an
    // empty one both end here, before the timed loop.
    if (bytes.empty()) {
        state.SkipWithError("the sample data's Music/Menu.tws is missing");
        loop->Release();
        return;
    }
    engine.Variables().trackLoop = 0;
    auto memory = std::make_unique<COwnedMemoryStream>(static_cast<int>(bytes.size()));
    std::copy(bytes.begin(), bytes.end(), memory->Data());
    // The stream takes over the memory copy through the move; "memory" is empty from here on.
    CMusicStream* music = CMusicStream::CreateFromMemory(std::move(memory));
    engine.PlayOwnedSound(0, music, 64, 64);
    // Gives up the local reference once the engine has been handed the track, so "music" must not
    // be used after this line.
    music->Release();
    // One pass ahead of the loop keeps whatever the first pass allocates out of the count, which
    // then covers only passes in steady play.
    engine.RunMixerPass();
    uint64_t allocations = 0;
    for (auto _ : state) {
        // 22050 * 0.005 is 110.25, cut to whole frames. The step falls inside the timed loop but
        // before the first reading, so it adds time but no allocations.
        driver.Advance(110); // 5 ms at 22050 Hz
        const uint64_t before = g_allocations.load(std::memory_order_relaxed);
        engine.RunMixerPass();
        allocations += g_allocations.load(std::memory_order_relaxed) - before;
    }
    state.counters["voices"] = engine.GetVoiceCount();
    // An average over the passes: with 4000 of them a single allocation still shows, as 0.00025.
    state.counters["allocations/pass"] = benchmark::Counter(static_cast<double>(allocations) / state.iterations());
    state.SetLabel(state.range(0) == 0 ? "plain" : "MMX");
    // The engine stops first, while the sample it was playing and the folder behind it still
    // exist.
    engine.StopSoundEngine();
    loop->Release();
    std::filesystem::remove_all(dir);
}
// A fixed count of passes: 20 s of play, within the track.
BENCHMARK(MixerPass)->Arg(0)->Arg(1)->Iterations(4000)->Unit(benchmark::kMicrosecond);

} // namespace
