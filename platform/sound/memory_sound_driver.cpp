/*
 * Mixes sound when Advance is called, with no audio thread behind it. CreateDevice hands out a
 * CDevice that enters itself in the driver's list of live devices; Advance walks that list, lets
 * the shared mixer fill a scratch buffer and keeps the newest device's samples while recording is
 * on. The driver's mutex guards the list, the counter and the recording, and is taken before a
 * device's own mutex. Devices refer back to the driver, so it must outlive them.
 */
#include "platform/sound/memory_sound_driver.h"

#include <algorithm>

class CMemorySoundDriver::CDevice final : public sound::CMixingDevice {
public:
    explicit CDevice(CMemorySoundDriver& driver) : m_driver(driver)
    {
        std::lock_guard<std::mutex> lock(m_driver.m_mutex);
        m_driver.m_live.push_back(this);
        ++m_driver.m_created;
    }
    ~CDevice() override
    {
        // Runs before the base class is torn down and waits for an Advance in progress, so Advance
        // cannot reach a half-destroyed device. The erase keeps the order of the others, so back()
        // stays the newest live device.
        std::lock_guard<std::mutex> lock(m_driver.m_mutex);
        m_driver.m_live.erase(std::find(m_driver.m_live.begin(), m_driver.m_live.end(), this));
    }

    bool GetCaps(SSoundCaps* caps) override
    {
        if (m_driver.fail.getCaps)
            return false;
        return CMixingDevice::GetCaps(caps);
    }
    bool SetPriorityLevel() override { return !m_driver.fail.priorityLevel; }
    std::unique_ptr<ISoundBuffer> CreateBuffer(const SSoundBufferDesc& desc) override
    {
        if ((desc.flags & kSoundBufferPrimary) != 0 && m_driver.fail.primaryBuffer)
            return nullptr;
        return CMixingDevice::CreateBuffer(desc);
    }

protected:
    // Nothing is opened here; on true the base class stores the format, which Advance later reads
    // for its channel count.
    bool OpenOutput(const SSoundFormat&) override { return !m_driver.fail.setFormat; }
    SSoundCaps Caps() const override { return m_driver.caps; }
    bool MayCreateSecondary() override { return !m_driver.fail.secondaryBuffer; }
    bool MayLock() override { return !m_driver.fail.lock; }

private:
    CMemorySoundDriver& m_driver;
};

CMemorySoundDriver::CMemorySoundDriver()
{
    caps.flags = kSoundCapsPrimaryStereo | kSoundCapsPrimary16Bit | kSoundCapsSecondaryMono |
                 kSoundCapsSecondaryStereo | kSoundCapsSecondary16Bit;
    caps.minSecondaryRate = 4000;
    caps.maxSecondaryRate = 96000;
    caps.freeHardwareStaticBuffers = 32;
    caps.freeHardwareStreamingBuffers = 4;
}

CMemorySoundDriver::~CMemorySoundDriver() = default;

std::unique_ptr<ISoundDevice> CMemorySoundDriver::CreateDevice()
{
    if (fail.createDevice)
        return nullptr;
    return std::make_unique<CDevice>(*this);
}

void CMemorySoundDriver::Advance(uint32_t frames)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (CDevice* device : m_live) {
        const SSoundFormat format = device->GetOutputFormat();
        m_scratch.resize(static_cast<size_t>(frames) * format.channels);
        device->MixOutput(m_scratch.data(), frames, format.channels);
        // Older devices advance too but are left out, so one call records the samples of a single
        // device.
        if (m_recording && device == m_live.back())
            m_recorded.insert(m_recorded.end(), m_scratch.begin(), m_scratch.end());
    }
}

void CMemorySoundDriver::SetRecording(bool on)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_recording = on;
}

std::vector<int16_t> CMemorySoundDriver::TakeRecording()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<int16_t> recorded;
    // The swap empties the stored recording and leaves m_recording alone, so the next call returns
    // what came after this one.
    recorded.swap(m_recorded);
    return recorded;
}

int CMemorySoundDriver::GetDevicesCreated() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_created;
}

int CMemorySoundDriver::GetLiveDevices() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<int>(m_live.size());
}

std::vector<sound::SBufferState> CMemorySoundDriver::GetBuffers() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_live.empty() ? std::vector<sound::SBufferState>{} : m_live.back()->GetBufferStates();
}

SSoundFormat CMemorySoundDriver::GetOutputFormat() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_live.empty() ? SSoundFormat{} : m_live.back()->GetOutputFormat();
}
