#pragma once
// The device both drivers share: it keeps the secondary buffers, answers their operations and
// sums the playing ones into the output (MixOutput); a driver adds only where the output goes
// (OpenOutput, called when the primary buffer gets its format) and what it reports as the
// device's capabilities.
//
// The buffers' states are guarded by one mutex: the output side (SDL's audio thread, or a test
// advancing the memory driver) mixes under it, and every buffer operation takes it briefly. The
// PCM bytes themselves are written outside it, between Lock and Unlock: the writer keeps ahead
// of the play cursor, as it must with any device.

#include "platform/sound/sound_device.h"

#include <memory>
#include <mutex>
#include <vector>

namespace sound {

// One secondary buffer as the output sees it.
struct SBufferState {
    SSoundBufferDesc desc;
    std::vector<uint8_t> data;
    uint32_t playCursor = 0;
    uint32_t status = 0;
    int32_t volume = 0;
    int32_t pan = 0;
    // Per-channel gains from volume and pan, 32768 for unity.
    int32_t leftGain = 32768;
    int32_t rightGain = 32768;
    bool locked = false;
};

// The gain (32768 for unity) of an attenuation in hundredths of a decibel (0 to -10000).
int32_t AttenuationGain(int32_t hundredthsDb);

class CMixingDevice : public ISoundDevice {
public:
    CMixingDevice();
    ~CMixingDevice() override;

    bool GetCaps(SSoundCaps* caps) override;
    bool SetPriorityLevel() override { return true; }
    std::unique_ptr<ISoundBuffer> CreateBuffer(const SSoundBufferDesc& desc) override;

    // Sums the playing buffers into `frames` frames of interleaved 16-bit output of `channels`
    // channels (1 or 2), with saturation, and advances their play cursors.
    void MixOutput(int16_t* out, uint32_t frames, uint16_t channels);

    // The output format the primary buffer was given (the default until then).
    SSoundFormat GetOutputFormat() const;
    // The secondary buffers alive, oldest first (copies of their states without the PCM).
    std::vector<SBufferState> GetBufferStates() const;

protected:
    // The primary buffer's format: the driver opens (or reopens) its output. Called without the
    // buffers' lock, since closing an output waits for its mixing to end.
    virtual bool OpenOutput(const SSoundFormat& format) = 0;
    virtual SSoundCaps Caps() const = 0;
    // Asked before a secondary buffer is made and before a lock; false refuses it.
    virtual bool MayCreateSecondary() { return true; }
    virtual bool MayLock() { return true; }

private:
    class CPrimary;
    class CSecondary;
    friend class CPrimary;
    friend class CSecondary;

    void Remove(const SBufferState* state);
    void MixBuffer(SBufferState& b, int32_t* sum, uint32_t frames, uint16_t channels);

    mutable std::mutex m_mutex;
    std::vector<std::shared_ptr<SBufferState>> m_buffers;
    std::vector<int32_t> m_sum; // scratch of MixOutput, grown once to the largest request
    SSoundFormat m_output;
    bool m_hasPrimary = false;
};

} // namespace sound
