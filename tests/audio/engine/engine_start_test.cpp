/*
 * Starts the sound engine on an in-memory driver and checks which requests it accepts, which kind
 * of mixing it picks, how many voices it allows and what a failed start leaves behind. Each test
 * prepares the driver, the setup or the settings before it calls Start, because the start is what
 * acts on them. The last test lets the mixer thread do the mixing and moves only the play position
 * itself.
 */
#include "audio/engine_rig.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace engine_start_test {

using audiotest::SEngineRig;

TEST(SoundEngineStart, OnlyTheTwoOutputRatesStart)
{
    SEngineRig r;
    // The rate is refused before the driver is used: no device has been created, so there is
    // nothing to release.
    EXPECT_EQ(r.Start(1, 48000), 0);
    EXPECT_FALSE(r.engine->IsReady());
    EXPECT_EQ(r.driver.GetDevicesCreated(), 0);

    SEngineRig fast;
    ASSERT_EQ(fast.Start(1, 44100), 1);
    EXPECT_TRUE(fast.engine->IsReady());
    EXPECT_EQ(fast.engine->GetMixBufferSize(), 524288u);
    EXPECT_EQ(fast.engine->GetMixGap(), 16384u);
    EXPECT_EQ(fast.engine->Variables().calcAhead, 32768u);
    EXPECT_EQ(fast.driver.GetOutputFormat().rate, 44100u);
    EXPECT_EQ(fast.cache.GetOutputRate(), 44100);
    // The values are valid ones, so the 0 comes from the engine already running.
    EXPECT_EQ(fast.engine->StartSoundEngine(44100, 1, 16, 16), 0) << "an engine starts once";
}

TEST(SoundEngineStart, TheModeAndTheDeviceDecideTheMixing)
{
    struct SCase {
        bool deviceAllows;
        uint32_t mode;
        int started;
        bool hardware;
    };
    // Mode 1 mixes in software even if the device allows hardware. Mode 0 takes hardware when it
    // can and otherwise falls back to software, while mode 2 does not start without hardware. Mode
    // 7 is tried only on a device that allows hardware, where it acts like 0 and 2.
    const SCase cases[] = {
        {true, 1, 1, false},  {true, 0, 1, true},   {true, 2, 1, true},   {true, 7, 1, true},
        {false, 0, 1, false}, {false, 1, 1, false}, {false, 2, 0, false},
    };
    for (const SCase& c : cases) {
        SEngineRig r;
        if (c.deviceAllows)
            r.AllowHardware();
        // The two voice limits differ, 12 for hardware and 20 for software, so that the limit read
        // back shows which one was used.
        EXPECT_EQ(r.Start(c.mode, 22050, 12, 20), c.started) << c.mode << " " << c.deviceAllows;
        if (c.started == 0)
            continue;
        EXPECT_EQ(r.engine->IsHardwareMixing(), c.hardware) << c.mode << " " << c.deviceAllows;
        EXPECT_EQ(r.engine->GetVoiceLimit(), c.hardware ? 12 : 20);
        // Software mixing plays one looping buffer; hardware mixing none until a voice starts.
        EXPECT_EQ(r.driver.GetBuffers().size(), c.hardware ? 0u : 1u);
    }
}

TEST(SoundEngineStart, VoiceLimitsStayWithinTheTable)
{
    SEngineRig r;
    ASSERT_EQ(r.Start(1, 22050, 40, 100), 1);
    EXPECT_EQ(r.engine->GetVoiceLimit(), 32);
    SEngineRig hardware;
    hardware.AllowHardware();
    // The 64 free buffers and the 40 voices asked for are both above 32, so the expected 32 can
    // come only from the engine's own bound.
    hardware.driver.caps.freeHardwareStaticBuffers = 64;
    ASSERT_EQ(hardware.Start(0, 22050, 40, 100), 1);
    EXPECT_EQ(hardware.engine->GetVoiceLimit(), 32);
    SEngineRig old;
    old.setup.processor.hasMMX = false;
    ASSERT_EQ(old.Start(1, 22050, 16, 16), 1);
    EXPECT_EQ(old.engine->GetVoiceLimit(), 8) << "no MMX: 8 software voices";
}

TEST(SoundEngineStart, AnyDeviceFailureLeavesTheEngineStopped)
{
    struct SCase {
        const char* what;
        void (*fail)(CMemorySoundDriver&);
    };
    const SCase cases[] = {
        {"no device", [](CMemorySoundDriver& d) { d.fail.createDevice = true; }},
        {"no capabilities", [](CMemorySoundDriver& d) { d.fail.getCaps = true; }},
        {"no 16-bit stereo output", [](CMemorySoundDriver& d) { d.caps.flags &= ~kSoundCapsPrimary16Bit; }},
        {"no priority", [](CMemorySoundDriver& d) { d.fail.priorityLevel = true; }},
        {"no primary buffer", [](CMemorySoundDriver& d) { d.fail.primaryBuffer = true; }},
        {"no mix buffer", [](CMemorySoundDriver& d) { d.fail.secondaryBuffer = true; }},
        {"the mix buffer cannot be locked", [](CMemorySoundDriver& d) { d.fail.lock = true; }},
    };
    for (bool thread : {false, true})
        for (const SCase& c : cases) {
            SEngineRig r;
            r.setup.mixerThread = thread;
            c.fail(r.driver);
            EXPECT_EQ(r.Start(), 0) << c.what;
            EXPECT_FALSE(r.engine->IsReady()) << c.what;
            // Stopping must also work after a failed start. Live devices are counted after it, so
            // a device opened before the failing step has to be gone by then.
            r.engine->StopSoundEngine();
            EXPECT_EQ(r.driver.GetLiveDevices(), 0) << c.what;
            EXPECT_EQ(r.engine->StartVoice(0, r.Wave("a.wav", {1}), 100, 100, 0), 0) << c.what;
        }
}

TEST(SoundEngineStart, AnEmulatedDriverIsRefusedOnlyWhenTheSettingsSaySo)
{
    SEngineRig r;
    r.driver.caps.flags |= kSoundCapsEmulatedDriver;
    ASSERT_EQ(r.Start(), 1);
    uint32_t written = 0;
    // The query returns 0 on success. Nobody set the value in this rig, so the 1 read back was
    // stored by the start.
    EXPECT_EQ(r.settings.Section("Sound").User().QueryDword("EnumerateEmulatedDrivers", &written), 0);
    EXPECT_EQ(written, 1u) << "the default is written";
    SEngineRig strict;
    strict.driver.caps.flags |= kSoundCapsEmulatedDriver;
    strict.SetSoundDword("EnumerateEmulatedDrivers", 0);
    EXPECT_EQ(strict.Start(), 0);
}

TEST(SoundEngineStart, TheMixerThreadMixesUntilItIsStopped)
{
    SEngineRig r;
    r.setup.mixerThread = true;
    ASSERT_EQ(r.Start(), 1);
    // All samples are equal, so one expected value is enough, whenever the thread happens to mix.
    CSoundSample* tone = r.WaveOf("tone.wav", 20000, [](uint32_t) { return 20000; });
    ASSERT_EQ(r.engine->StartVoice(0, tone, 255, 255, 0), 1);
    const int16_t want = audiotest::PlainLevel(20000, 255);
    bool heard = false;
    // The loop ends as soon as the value is heard; the long deadline only keeps a failing run from
    // hanging.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!heard && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        r.driver.Advance(256);
        for (int16_t v : r.Heard())
            heard = heard || v == want;
    }
    EXPECT_TRUE(heard) << "the thread mixed the voice into the buffer";
    // Stopping must also drop the voice that is still playing: its sample's play count has to
    // return to 0.
    r.engine->StopSoundEngine();
    EXPECT_FALSE(r.engine->IsReady());
    EXPECT_EQ(r.driver.GetLiveDevices(), 0);
    EXPECT_EQ(r.engine->GetVoiceCount(), 0);
    EXPECT_EQ(tone->playCount, 0);
}

} // namespace engine_start_test
