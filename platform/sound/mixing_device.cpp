/*
 * Sums the playing secondary buffers into 16-bit output and answers the calls that create, fill
 * and steer them. CreateBuffer puts a shared SBufferState in the device's list and returns a
 * CSecondary holding the same state. Calls on that buffer change its status and gains under the
 * device's mutex; MixOutput reads them under the same mutex and moves the play cursors. The
 * primary buffer carries no samples and serves to set the output format. Buffers refer back to the
 * device, so they must be destroyed before it.
 */
#include "platform/sound/mixing_device.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace sound {

namespace {

// The largest secondary buffer: far above what any caller asks for (a music buffer of a few
// kilobytes, a sample of some seconds), low enough that a wrong size cannot exhaust memory.
constexpr uint32_t kMaxBufferBytes = 64u << 20;

int16_t Saturate(int32_t v) { return static_cast<int16_t>(std::clamp(v, -32768, 32767)); }

void UpdateGains(SBufferState& b)
{
    // Pan can only lower a channel: a positive pan the left one, a negative pan the right. Volume
    // -600 with pan 1000 gives left -1600 and right -600. A sum can fall to -20000, which
    // AttenuationGain turns into 0. The caller holds the device's mutex.
    const int32_t left = b.volume - std::max(b.pan, 0);
    const int32_t right = b.volume + std::min(b.pan, 0);
    b.leftGain = AttenuationGain(left);
    b.rightGain = AttenuationGain(right);
}

} // namespace

int32_t AttenuationGain(int32_t hundredthsDb)
{
    if (hundredthsDb >= 0)
        return 32768;
    if (hundredthsDb <= kSoundVolumeSilent)
        return 0;
    // 2000 hundredths are 20 dB, a factor of ten in amplitude: -2000 gives 3277 and -600 gives
    // 16423.
    return static_cast<int32_t>(std::lround(32768.0 * std::pow(10.0, hundredthsDb / 2000.0)));
}

class CMixingDevice::CPrimary final : public ISoundBuffer {
public:
    explicit CPrimary(CMixingDevice& device) : m_device(device) {}
    ~CPrimary() override
    {
        std::lock_guard<std::mutex> lock(m_device.m_mutex);
        m_device.m_hasPrimary = false;
    }
    bool SetFormat(const SSoundFormat& format) override
    {
        if (format.bitsPerSample != 16 || format.channels < 1 || format.channels > 2 || format.rate == 0)
            return false;
        if (!m_device.OpenOutput(format))
            return false;
        // The new output may already be mixing by now; MixOutput goes by the channel count it is
        // passed, not by m_output, so it does not depend on this store.
        std::lock_guard<std::mutex> lock(m_device.m_mutex);
        m_device.m_output = format;
        return true;
    }
    bool GetCurrentPosition(uint32_t* play, uint32_t* write) override
    {
        *play = 0;
        *write = 0;
        return false;
    }
    bool Lock(uint32_t, uint32_t, uint32_t, SSoundLockedParts*) override { return false; }
    bool Unlock(const SSoundLockedParts&) override { return false; }
    bool Play(uint32_t) override { return true; }
    bool Stop() override { return true; }
    uint32_t GetStatus() override { return kSoundStatusPlaying | kSoundStatusLooping; }
    bool SetVolume(int32_t) override { return true; }
    bool SetPan(int32_t) override { return true; }

private:
    CMixingDevice& m_device;
};

class CMixingDevice::CSecondary final : public ISoundBuffer {
public:
    CSecondary(CMixingDevice& device, std::shared_ptr<SBufferState> state) : m_device(device), m_state(std::move(state))
    {
    }
    // Remove waits for a mix in progress, then takes the state off the list. m_state still owns
    // the samples at that point, so they are freed after the mutex is released.
    ~CSecondary() override { m_device.Remove(m_state.get()); }

    bool SetFormat(const SSoundFormat&) override { return false; }
    bool GetCurrentPosition(uint32_t* play, uint32_t* write) override
    {
        std::lock_guard<std::mutex> lock(m_device.m_mutex);
        *play = m_state->playCursor;
        *write = m_state->playCursor;
        return true;
    }
    bool Lock(uint32_t offset, uint32_t bytes, uint32_t flags, SSoundLockedParts* parts) override
    {
        *parts = {};
        if (!m_device.MayLock())
            return false;
        std::lock_guard<std::mutex> lock(m_device.m_mutex);
        SBufferState& b = *m_state;
        const uint32_t size = static_cast<uint32_t>(b.data.size());
        if ((flags & kSoundLockEntireBuffer) != 0) {
            offset = 0;
            bytes = size;
        }
        // An offset equal to the size is refused, not wrapped to 0, and a second lock fails until
        // Unlock. The locked flag does not pause mixing.
        if (b.locked || offset >= size || bytes == 0 || bytes > size)
            return false;
        b.locked = true;
        parts->first = b.data.data() + offset;
        // With 8000 bytes, offset 6000 and a request of 4000, the first part is 2000 bytes at 6000
        // and the second 2000 bytes at 0. The pointers outlive the mutex because data is not
        // resized after creation.
        parts->firstBytes = std::min(bytes, size - offset);
        if (parts->firstBytes < bytes) {
            parts->second = b.data.data();
            parts->secondBytes = bytes - parts->firstBytes;
        }
        return true;
    }
    bool Unlock(const SSoundLockedParts&) override
    {
        std::lock_guard<std::mutex> lock(m_device.m_mutex);
        const bool was = m_state->locked;
        m_state->locked = false;
        return was;
    }
    bool Play(uint32_t flags) override
    {
        std::lock_guard<std::mutex> lock(m_device.m_mutex);
        // Replaces the whole status but leaves the cursor: Play on a playing buffer does not
        // restart it, and without the looping flag it turns a loop into a one-shot.
        m_state->status = kSoundStatusPlaying | ((flags & kSoundPlayLooping) != 0 ? kSoundStatusLooping : 0);
        return true;
    }
    bool Stop() override
    {
        std::lock_guard<std::mutex> lock(m_device.m_mutex);
        m_state->status = 0;
        return true;
    }
    uint32_t GetStatus() override
    {
        std::lock_guard<std::mutex> lock(m_device.m_mutex);
        return m_state->status;
    }
    bool SetVolume(int32_t volume) override
    {
        // Values out of range are refused, not clamped. desc can be read before taking the mutex
        // because it does not change once the buffer is listed.
        if ((m_state->desc.flags & kSoundBufferCtrlVolume) == 0 || volume > 0 || volume < kSoundVolumeSilent)
            return false;
        std::lock_guard<std::mutex> lock(m_device.m_mutex);
        m_state->volume = volume;
        UpdateGains(*m_state);
        return true;
    }
    bool SetPan(int32_t pan) override
    {
        if ((m_state->desc.flags & kSoundBufferCtrlPan) == 0 || pan < kSoundPanLeft || pan > kSoundPanRight)
            return false;
        std::lock_guard<std::mutex> lock(m_device.m_mutex);
        m_state->pan = pan;
        UpdateGains(*m_state);
        return true;
    }

private:
    CMixingDevice& m_device;
    std::shared_ptr<SBufferState> m_state;
};

CMixingDevice::CMixingDevice() = default;

CMixingDevice::~CMixingDevice() = default;

bool CMixingDevice::GetCaps(SSoundCaps* caps)
{
    *caps = Caps();
    return true;
}

std::unique_ptr<ISoundBuffer> CMixingDevice::CreateBuffer(const SSoundBufferDesc& desc)
{
    if ((desc.flags & kSoundBufferPrimary) != 0) {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_hasPrimary || desc.bytes != 0)
            return nullptr;
        m_hasPrimary = true;
        return std::make_unique<CPrimary>(*this);
    }
    const SSoundFormat& f = desc.format;
    // The channel and bit checks come first, so BlockAlign is 2 or 4 when the remainder is taken.
    // MixBuffer relies on whole frames: in 4098 bytes of stereo it would reach 4096, find no whole
    // frame left and loop forever.
    if (f.bitsPerSample != 16 || f.channels < 1 || f.channels > 2 || f.rate == 0 || desc.bytes == 0 ||
        desc.bytes > kMaxBufferBytes || desc.bytes % f.BlockAlign() != 0)
        return nullptr;
    if (!MayCreateSecondary())
        return nullptr;
    auto state = std::make_shared<SBufferState>();
    state->desc = desc;
    // Zeros are silence in signed PCM. Filling the memory before the mutex is taken keeps a large
    // buffer from holding up the mixing.
    state->data.assign(desc.bytes, 0);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_buffers.push_back(state);
    return std::make_unique<CSecondary>(*this, std::move(state));
}

void CMixingDevice::Remove(const SBufferState* state)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (size_t i = 0; i < m_buffers.size(); ++i)
        if (m_buffers[i].get() == state) {
            m_buffers.erase(m_buffers.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
}

SSoundFormat CMixingDevice::GetOutputFormat() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_output;
}

std::vector<SBufferState> CMixingDevice::GetBufferStates() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<SBufferState> states;
    for (const auto& b : m_buffers) {
        // Copied field by field to leave out data, so a field added to SBufferState has to be
        // added here too.
        SBufferState copy;
        copy.desc = b->desc;
        copy.playCursor = b->playCursor;
        copy.status = b->status;
        copy.volume = b->volume;
        copy.pan = b->pan;
        copy.leftGain = b->leftGain;
        copy.rightGain = b->rightGain;
        copy.locked = b->locked;
        states.push_back(std::move(copy));
    }
    return states;
}

void CMixingDevice::MixOutput(int16_t* out, uint32_t frames, uint16_t channels)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const size_t values = static_cast<size_t>(frames) * channels;
    if (m_sum.size() < values)
        m_sum.resize(values);
    // m_sum does not shrink, so just the part this call uses is cleared; with nothing playing the
    // output is silence.
    std::fill(m_sum.begin(), m_sum.begin() + static_cast<std::ptrdiff_t>(values), 0);
    for (const auto& b : m_buffers)
        if ((b->status & kSoundStatusPlaying) != 0)
            MixBuffer(*b, m_sum.data(), frames, channels);
    // Clamping once, after all buffers are summed, lets peaks cancel: 30000 + 10000 - 15000 comes
    // out as 25000, where clamping at each step would give 17767.
    for (size_t i = 0; i < values; ++i)
        out[i] = Saturate(m_sum[i]);
}

// Adds the buffer from its play cursor on; a one-shot buffer that reaches its end stops there
// with its cursor back at the start.
void CMixingDevice::MixBuffer(SBufferState& b, int32_t* sum, uint32_t frames, uint16_t channels)
{
    const uint32_t frameBytes = b.desc.format.BlockAlign();
    const uint32_t size = static_cast<uint32_t>(b.data.size());
    const bool stereo = b.desc.format.channels == 2;
    const bool unity = b.leftGain == 32768 && b.rightGain == 32768;
    uint32_t done = 0;
    while (done < frames) {
        // Runs up to the end of the request or of the buffer, whichever is nearer. A looping mono
        // buffer of 2000 bytes at cursor 1800, asked for 250 frames, gives 100, wraps to 0, then
        // gives 150 and ends at cursor 300.
        const uint32_t n = std::min(frames - done, (size - b.playCursor) / frameBytes);
        const uint8_t* src = b.data.data() + b.playCursor;
        int32_t* dst = sum + static_cast<size_t>(done) * channels;
        for (uint32_t i = 0; i < n; ++i) {
            int16_t l, r;
            std::memcpy(&l, src + i * frameBytes, 2);
            if (stereo)
                std::memcpy(&r, src + i * frameBytes + 2, 2);
            else
                r = l;
            // Gains are fixed point with 15 fraction bits: sample 10000 at gain 16423 becomes
            // 5011. The product is at most 2^30 in size, so it fits 32 bits. The unity path gives
            // the same values without multiplying.
            const int32_t left = unity ? l : (l * b.leftGain) >> 15;
            const int32_t right = unity ? r : (r * b.rightGain) >> 15;
            if (channels == 2) {
                dst[2 * i] += left;
                dst[2 * i + 1] += right;
            } else {
                // Averaging keeps a mono buffer at unity gain at its own level on a mono output.
                dst[i] += (left + right) / 2;
            }
        }
        done += n;
        b.playCursor += n * frameBytes;
        // Checked after each run, so a one-shot that ends exactly with the request is already
        // stopped when MixOutput returns. If it ends earlier, the remaining sums are left to the
        // other buffers.
        if (b.playCursor >= size) {
            b.playCursor = 0;
            if ((b.status & kSoundStatusLooping) == 0) {
                b.status = 0;
                return;
            }
        }
    }
}

} // namespace sound
