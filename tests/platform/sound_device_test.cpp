/*
 * Checks sound buffers on two drivers. With the memory driver a test fills a buffer through Lock
 * and Unlock, starts it with Play, moves the output on by a number of frames with Advance and
 * compares what TakeRecording returns sample by sample. Gains, refused arguments and injected
 * failures are read straight from the driver or from return values. The SDL driver runs in real
 * time, so its test polls the play position and compares no samples.
 */
#include "platform/sound/memory_sound_driver.h"
#include "platform/sound/sound_device.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace sound_device_test {

// Four bytes a frame: two channels of 16 bits. The tests' byte offsets and positions follow from
// this, so 16 frames make 64 bytes.
SSoundBufferDesc StereoBuffer(uint32_t frames, uint32_t flags = 0)
{
    SSoundBufferDesc desc;
    desc.flags = flags;
    desc.bytes = frames * 4;
    desc.format = {2, 22050, 16};
    return desc;
}

// Members are destroyed in reverse order, so the primary buffer goes first, then the device, and
// the driver last.
struct SOpenDevice {
    CMemorySoundDriver driver;
    std::unique_ptr<ISoundDevice> device;
    std::unique_ptr<ISoundBuffer> primary;

    SOpenDevice()
    {
        device = driver.CreateDevice();
        SSoundBufferDesc desc;
        desc.flags = kSoundBufferPrimary;
        primary = device->CreateBuffer(desc);
        // The output takes the same rate and layout as StereoBuffer, so one output frame uses up
        // one buffer frame and the recordings can be compared exactly.
        EXPECT_TRUE(primary->SetFormat({2, 22050, 16}));
        driver.SetRecording(true);
    }

    // A buffer filled with frame i = (i, -i).
    std::unique_ptr<ISoundBuffer> Ramp(uint32_t frames, uint32_t flags = 0)
    {
        auto buffer = device->CreateBuffer(StereoBuffer(frames, flags));
        SSoundLockedParts parts;
        // With this flag the size of 0 stands for the whole buffer; without it a size of 0 is
        // refused. Starting at offset 0 the range doesn't wrap, so the first part holds all the
        // frames.
        EXPECT_TRUE(buffer->Lock(0, 0, kSoundLockEntireBuffer, &parts));
        auto* samples = static_cast<int16_t*>(parts.first);
        for (uint32_t i = 0; i < frames; ++i) {
            samples[2 * i] = static_cast<int16_t>(i);
            samples[2 * i + 1] = static_cast<int16_t>(-static_cast<int32_t>(i));
        }
        EXPECT_TRUE(buffer->Unlock(parts));
        return buffer;
    }
};

TEST(SoundBuffers, PlayLoopingAndOneShotBuffersSampleExact)
{
    SOpenDevice d;
    auto looping = d.Ramp(8);
    looping->Play(kSoundPlayLooping);
    d.driver.Advance(12);
    const std::vector<int16_t> out = d.driver.TakeRecording();
    ASSERT_EQ(out.size(), 24u);
    for (uint32_t i = 0; i < 12; ++i) {
        EXPECT_EQ(out[2 * i], static_cast<int16_t>(i % 8)) << i;
        EXPECT_EQ(out[2 * i + 1], -static_cast<int16_t>(i % 8)) << i;
    }
    uint32_t play = 0, write = 0;
    ASSERT_TRUE(looping->GetCurrentPosition(&play, &write));
    // Positions are in bytes: 12 frames less one round of 8 leaves 4 frames, times 4 bytes is 16.
    EXPECT_EQ(play, 16u) << "12 frames into an 8-frame loop";
    EXPECT_EQ(looping->GetStatus(), kSoundStatusPlaying | kSoundStatusLooping);

    // Silences the loop, which would otherwise be mixed into the one-shot buffer's recording.
    looping->Stop();
    auto once = d.Ramp(4);
    once->Play(0);
    d.driver.Advance(6);
    const std::vector<int16_t> tail = d.driver.TakeRecording();
    // Four frames of the ramp, then two of silence, since Advance goes on past the buffer's end.
    EXPECT_EQ(tail, (std::vector<int16_t>{0, 0, 1, -1, 2, -2, 3, -3, 0, 0, 0, 0}));
    EXPECT_EQ(once->GetStatus(), 0u) << "a one-shot buffer stops at its end";
}

TEST(SoundBuffers, SumsSaturateAndMonoBuffersFeedBothChannels)
{
    SOpenDevice d;
    SSoundBufferDesc mono;
    mono.bytes = 4;
    mono.format = {1, 22050, 16};
    auto a = d.device->CreateBuffer(mono);
    auto b = d.device->CreateBuffer(mono);
    for (ISoundBuffer* buffer : {a.get(), b.get()}) {
        SSoundLockedParts parts;
        ASSERT_TRUE(buffer->Lock(0, 4, 0, &parts));
        const int16_t values[2] = {30000, -30000};
        std::memcpy(parts.first, values, 4);
        buffer->Unlock(parts);
        buffer->Play(0);
    }
    d.driver.Advance(2);
    // 30000 + 30000 is 60000, clamped to 32767, and the negative sum is clamped to -32768; each
    // mono sample appears once for the left and once for the right.
    EXPECT_EQ(d.driver.TakeRecording(), (std::vector<int16_t>{32767, 32767, -32768, -32768}));
}

TEST(SoundBuffers, VolumeAndPanAttenuateEachChannel)
{
    struct SCase {
        int32_t volume, pan;
        int32_t left, right;
    };
    // 6.02 dB down is half; 20 dB down is a tenth.
    const SCase cases[] = {
        {0, 0, 32768, 32768}, {-602, 0, 16385, 16385}, {-2000, 0, 3277, 3277},    {0, -10000, 32768, 0},
        {0, 10000, 0, 32768}, {0, 2000, 3277, 32768},  {-2000, -2000, 3277, 328}, {kSoundVolumeSilent, 0, 0, 0},
    };
    SOpenDevice d;
    auto buffer = d.device->CreateBuffer(StereoBuffer(4, kSoundBufferCtrlVolume | kSoundBufferCtrlPan));
    for (const SCase& c : cases) {
        ASSERT_TRUE(buffer->SetVolume(c.volume));
        ASSERT_TRUE(buffer->SetPan(c.pan));
        const sound::SBufferState state = d.driver.GetBuffers().at(0);
        EXPECT_EQ(state.leftGain, c.left) << c.volume << " " << c.pan;
        EXPECT_EQ(state.rightGain, c.right) << c.volume << " " << c.pan;
    }
    // Volume only attenuates, so 0 is its top; pan ends at 10000 either way.
    EXPECT_FALSE(buffer->SetVolume(1));
    EXPECT_FALSE(buffer->SetPan(10001));
    auto plain = d.device->CreateBuffer(StereoBuffer(4));
    EXPECT_FALSE(plain->SetVolume(-100)) << "volume needs its control flag";
}

TEST(SoundBuffers, LocksSplitAtTheEndAndRefuseBadRanges)
{
    SOpenDevice d;
    auto buffer = d.device->CreateBuffer(StereoBuffer(16));
    SSoundLockedParts parts;
    // The buffer has 64 bytes, so 32 bytes from offset 48 split into 16 up to the end and 16 from
    // the start. The second part therefore begins 48 bytes before the first.
    ASSERT_TRUE(buffer->Lock(48, 32, 0, &parts));
    EXPECT_EQ(parts.firstBytes, 16u);
    EXPECT_EQ(parts.secondBytes, 16u);
    EXPECT_EQ(static_cast<uint8_t*>(parts.first) - static_cast<uint8_t*>(parts.second), 48);
    SSoundLockedParts again;
    EXPECT_FALSE(buffer->Lock(0, 4, 0, &again)) << "locked already";
    // Released first, so that the refusals below come from the ranges and not from a lock still
    // held.
    buffer->Unlock(parts);
    // An offset equal to the buffer's size is already outside it.
    EXPECT_FALSE(buffer->Lock(64, 4, 0, &again));
    EXPECT_FALSE(buffer->Lock(0, 68, 0, &again));
    EXPECT_FALSE(buffer->Lock(0, 0, 0, &again));

    EXPECT_EQ(d.device->CreateBuffer(StereoBuffer(0)), nullptr);
    SSoundBufferDesc odd = StereoBuffer(4);
    odd.bytes = 6;
    EXPECT_EQ(d.device->CreateBuffer(odd), nullptr) << "not whole frames";
    SSoundBufferDesc primary;
    primary.flags = kSoundBufferPrimary;
    EXPECT_EQ(d.device->CreateBuffer(primary), nullptr) << "one primary buffer a device";
}

TEST(SoundBuffers, MemoryDriverFailsWhereATestAsks)
{
    CMemorySoundDriver driver;
    driver.fail.createDevice = true;
    EXPECT_EQ(driver.CreateDevice(), nullptr);
    // Clears every failure switch; otherwise the next CreateDevice would fail too.
    driver.fail = {};
    driver.fail.getCaps = true;
    driver.fail.lock = true;
    auto device = driver.CreateDevice();
    SSoundCaps caps;
    EXPECT_FALSE(device->GetCaps(&caps));
    auto buffer = device->CreateBuffer(StereoBuffer(4));
    SSoundLockedParts parts;
    EXPECT_FALSE(buffer->Lock(0, 4, 0, &parts));
    EXPECT_EQ(driver.GetLiveDevices(), 1);
    buffer.reset();
    device.reset();
    EXPECT_EQ(driver.GetLiveDevices(), 0);
    // The refused first attempt isn't counted as a created device.
    EXPECT_EQ(driver.GetDevicesCreated(), 1);
}

// The real driver, on whatever SDL_AUDIODRIVER says (the tests run with the dummy driver, which
// consumes the output in real time, as if it played it).
TEST(SdlSoundDriver, PlaysALoopingBufferThroughTheOutput)
{
    // SDL's dummy output unless the run names another: a machine without sound hardware runs it.
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    std::unique_ptr<ISoundDriver> driver = CreateSdlSoundDriver();
    std::unique_ptr<ISoundDevice> device = driver->CreateDevice();
    if (device == nullptr)
        GTEST_SKIP() << "no SDL audio driver";
    SSoundCaps caps;
    ASSERT_TRUE(device->GetCaps(&caps));
    EXPECT_NE(caps.flags & kSoundCapsPrimaryStereo, 0u);
    SSoundBufferDesc desc;
    desc.flags = kSoundBufferPrimary;
    auto primary = device->CreateBuffer(desc);
    ASSERT_NE(primary, nullptr);
    ASSERT_TRUE(primary->SetFormat({2, 22050, 16}));
    // One second of sound, looped so that the output doesn't run out while the test polls.
    auto buffer = device->CreateBuffer(StereoBuffer(22050, kSoundBufferGetCurrentPosition2));
    ASSERT_NE(buffer, nullptr);
    buffer->Play(kSoundPlayLooping);
    uint32_t play = 0, write = 0;
    // The bound matters only if the position never moves; the loop ends at the first position
    // other than 0.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (play == 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        buffer->GetCurrentPosition(&play, &write);
    }
    EXPECT_GT(play, 0u) << "the output reads the buffer";
    EXPECT_EQ(play % 4, 0u);
    buffer.reset();
    primary.reset();
}

} // namespace sound_device_test
