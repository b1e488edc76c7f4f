#pragma once
// A sound engine on the memory driver for the engine's tests: samples from a temporary data
// folder, settings in memory, the plain mixing routines (outputs are plain sums), and no mixer
// thread unless a test asks for one, so that the test runs the passes and moves the play cursor
// itself. Recording starts with the engine: output frame 0 is the first frame the device plays.

#include "audio/engine/sound_engine.h"
#include "audio/music/music_stream.h"
#include "audio/samples/sample_cache.h"
#include "audio/audio_files.h"
#include "platform/settings/settings.h"
#include "platform/sound/memory_sound_driver.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace audiotest {

struct SEngineRig {
    SDataFolder folder;
    CSampleCache cache{&folder.fs};
    CMemorySoundDriver driver;
    CSettings settings;
    SSoundEngineSetup setup;
    std::unique_ptr<CSoundEngine> engine;
    std::vector<CSoundSample*> held;

    SEngineRig()
    {
        setup.driver = &driver;
        setup.samples = &cache;
        setup.settings = &settings;
        setup.files = &folder.fs;
        setup.processor = SCpuInfo{};
        setup.processor.hasMMX = true;
        setup.mixerThread = false;
        SetSoundDword("MixerType", 1);
        // A device that allows no hardware mixing unless a test gives it the buffers.
        driver.caps.freeHardwareStaticBuffers = 0;
        driver.SetRecording(true);
    }
    ~SEngineRig()
    {
        if (engine != nullptr)
            engine->StopSoundEngine();
        for (CSoundSample* s : held)
            s->Release();
    }

    void SetSoundDword(const char* name, uint32_t value) { settings.Section("Sound").User().SetDword(name, value); }
    void AllowHardware() { driver.caps.freeHardwareStaticBuffers = 32; }

    int Start(uint32_t mode = 1, uint32_t frequency = 22050, uint32_t hardware = 16, uint32_t software = 16)
    {
        engine = std::make_unique<CSoundEngine>(setup);
        return engine->StartSoundEngine(frequency, mode, hardware, software);
    }

    // A wave of the values in the sample folder, loaded through the cache; the rig releases it.
    CSoundSample* Wave(const std::string& name, const std::vector<int16_t>& values)
    {
        EXPECT_TRUE(folder.Put(("Wave22KH\\" + name).c_str(), MonoWave(values).Build()));
        CSoundSample* s = cache.LoadWave(name.c_str(), 0);
        if (s != nullptr)
            held.push_back(s);
        return s;
    }
    // A sample of `frames` frames: value i is f(i).
    template <class F>
    CSoundSample* WaveOf(const std::string& name, uint32_t frames, F f)
    {
        std::vector<int16_t> values(frames);
        for (uint32_t i = 0; i < frames; ++i)
            values[i] = static_cast<int16_t>(f(i));
        return Wave(name, values);
    }
    // A music stream of the bytes, as the music service makes one; the rig releases it.
    CMusicStream* Stream(const std::vector<uint8_t>& bytes)
    {
        auto memory = std::make_unique<COwnedMemoryStream>(static_cast<int>(bytes.size()));
        std::memcpy(memory->Data(), bytes.data(), bytes.size());
        CMusicStream* s = CMusicStream::CreateFromMemory(std::move(memory));
        held.push_back(s);
        return s;
    }

    // Passes, each followed by `step` frames of play, until `frames` frames have played.
    void Play(uint32_t frames, uint32_t step = 441)
    {
        for (uint32_t played = 0; played < frames; played += step) {
            engine->RunMixerPass();
            driver.Advance(std::min(step, frames - played));
        }
    }
    // The left (or right) channel of what has played so far.
    std::vector<int16_t> Heard(int channel = 0)
    {
        const std::vector<int16_t> all = driver.TakeRecording();
        recorded.insert(recorded.end(), all.begin(), all.end());
        std::vector<int16_t> one;
        for (size_t i = static_cast<size_t>(channel); i < recorded.size(); i += 2)
            one.push_back(recorded[i]);
        return one;
    }

    std::vector<int16_t> recorded;
};

// What the plain routines make of one sample value at a volume.
inline int16_t PlainLevel(int32_t sample, int32_t volume)
{
    return static_cast<int16_t>((sample * (255 * volume / 2)) >> 16);
}

} // namespace audiotest
