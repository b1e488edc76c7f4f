#pragma once
// The memory sound driver: devices without sound hardware, for tests and benchmarks. Nothing
// plays by itself: Advance moves every playing buffer of the live devices on by a number of
// output frames, summing them exactly as the SDL driver's output does, and keeps what came out
// when recording is on. So a test decides when the play cursors move, and the mix it hears does
// not depend on timing.
//
// The capabilities a device reports are the driver's (a test sets them), and single operations
// can be made to fail: device creation, the capability query, the priority level, the primary
// buffer, secondary buffers, locks and the output format.

#include "platform/sound/mixing_device.h"

#include <cstdint>
#include <mutex>
#include <vector>

class CMemorySoundDriver final : public ISoundDriver {
public:
    struct SFailures {
        bool createDevice = false;
        bool getCaps = false;
        bool priorityLevel = false;
        bool primaryBuffer = false;
        bool setFormat = false;
        bool secondaryBuffer = false;
        bool lock = false;
    };

    CMemorySoundDriver();
    ~CMemorySoundDriver() override;

    std::unique_ptr<ISoundDevice> CreateDevice() override;

    // What the devices report; 16-bit stereo output and buffers that could be hardware ones by
    // default.
    SSoundCaps caps;
    SFailures fail;

    // Moves every playing buffer of the live devices on by `frames` output frames (at the output
    // format of each device's primary buffer), recording the sum when recording is on.
    void Advance(uint32_t frames);
    void SetRecording(bool on);
    // The recorded output: interleaved 16-bit samples of the output's channels.
    std::vector<int16_t> TakeRecording();

    // Devices made so far, and those alive now.
    int GetDevicesCreated() const;
    int GetLiveDevices() const;
    // The buffers of the newest live device (empty when none lives).
    std::vector<sound::SBufferState> GetBuffers() const;
    // The output format of the newest live device.
    SSoundFormat GetOutputFormat() const;

private:
    class CDevice;
    friend class CDevice;

    mutable std::mutex m_mutex;
    std::vector<CDevice*> m_live;
    int m_created = 0;
    bool m_recording = false;
    std::vector<int16_t> m_recorded;
    std::vector<int16_t> m_scratch;
};
