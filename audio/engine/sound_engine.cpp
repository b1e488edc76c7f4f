// Start, stop and the mixer thread of the sound engine.
#include "audio/engine/sound_engine.h"

#include "audio/music/music_stream.h"
#include "audio/samples/mixer_thread.h"
#include "audio/samples/sample_cache.h"
#include "platform/settings/settings.h"
#include "platform/threads/thread_priority.h"

#include <algorithm>
#include <chrono>

namespace {

// What a device must offer for hardware mixing at the rate with the voice limit.
bool AllowsHardwareMixing(const SSoundCaps& caps, uint32_t rate, uint32_t hardwareChannels)
{
    // The free static buffers must cover the whole channel count: a device with 16 of them is
    // refused when 32 channels are asked for.
    return (caps.flags & kSoundCapsSecondaryMono) != 0 && (caps.flags & kSoundCapsSecondary16Bit) != 0 &&
           caps.minSecondaryRate <= rate && caps.maxSecondaryRate >= rate &&
           caps.freeHardwareStaticBuffers >= hardwareChannels && caps.freeHardwareStreamingBuffers >= 1 &&
           caps.softwarePlayCpuOverhead == 0;
}

bool HasStereo16BitOutput(const SSoundCaps& caps)
{
    return (caps.flags & kSoundCapsPrimaryStereo) != 0 && (caps.flags & kSoundCapsPrimary16Bit) != 0;
}

CSoundEngine* g_current = nullptr;

} // namespace

// Defined here because the header only declares COwnedMemoryStream, and destroying the unique_ptr
// needs the full type.
SMusicRequest::SMusicRequest() = default;
SMusicRequest::~SMusicRequest() = default;

CSoundEngine::CSoundEngine(const SSoundEngineSetup& setup) : m_setup(setup) {}

// Destroying a std::thread that is still joinable ends the program, so the thread is joined here
// even after a failed start.
CSoundEngine::~CSoundEngine() { StopSoundEngine(); }

uint32_t CSoundEngine::ReadSoundDword(const char* name, uint32_t defaultValue)
{
    CSettings& settings = m_setup.settings != nullptr ? *m_setup.settings : Settings();
    return settings.Section("Sound").ReadDword(name, defaultValue);
}

// The probe of start-up: the device must give 16-bit stereo output, may be refused for an
// emulated driver, and decides hardware or software mixing; it is released again, since the
// mixer thread opens the device for itself.
bool CSoundEngine::ProbeDevice(uint32_t mode, uint32_t hardwareChannels, uint32_t softwareChannels)
{
    std::unique_ptr<ISoundDevice> device = m_setup.driver->CreateDevice();
    if (device == nullptr)
        return false;
    SSoundCaps caps;
    if (!device->GetCaps(&caps) || !HasStereo16BitOutput(caps))
        return false;
    const bool hardwareAllowed = AllowsHardwareMixing(caps, static_cast<uint32_t>(m_rate), hardwareChannels);
    if (ReadSoundDword("EnumerateEmulatedDrivers", 1) == 0 && (caps.flags & kSoundCapsEmulatedDriver) != 0)
        return false;
    // Mode 1 ignores what the device allows, mode 2 fails without hardware mixing, and other modes
    // take whichever way the device allows.
    if (mode == 1)
        m_hardware = false;
    else if (mode == 2 && !hardwareAllowed)
        return false;
    else
        m_hardware = hardwareAllowed;
    m_voiceLimit = static_cast<int32_t>(m_hardware ? hardwareChannels : softwareChannels);
    if (!device->SetPriorityLevel())
        return false;
    SSoundBufferDesc desc;
    desc.flags = kSoundBufferPrimary;
    std::unique_ptr<ISoundBuffer> primary = device->CreateBuffer(desc);
    if (primary == nullptr)
        return false;
    primary->SetFormat({2, static_cast<uint32_t>(m_rate), 16});
    return true;
}

int CSoundEngine::StartSoundEngine(uint32_t frequency, uint32_t mode, uint32_t hardwareChannels,
                                   uint32_t softwareChannels)
{
    if (m_started)
        return 0;
    m_started = true;
    m_rate = 0;
    if (frequency != 44100 && frequency != 22050)
        return 0;
    if (!m_setup.processor.hasMMX)
        softwareChannels = 8;
    // The voice table has 32 entries, whatever the settings ask for.
    hardwareChannels = std::min<uint32_t>(hardwareChannels, kMaxVoices);
    softwareChannels = std::min<uint32_t>(softwareChannels, kMaxVoices);

    m_rate = static_cast<int32_t>(frequency);
    // 64 bits wide because 4 * 44100 * 65536 is 11560550400, too large for 32 bits. Scaling by the
    // rate keeps the times equal: 22050 Hz gives a buffer of 262144 bytes, a gap of 8192 and 16384
    // ahead, 44100 Hz twice each, so the buffer lasts about three seconds at both.
    const uint64_t rate = frequency;
    m_bytesPerSecond = static_cast<uint32_t>(4 * rate);
    m_mixBufferSize = static_cast<uint32_t>(4 * rate * 65536 / 22050);
    m_mixGap = static_cast<uint32_t>(rate * 8192 / 22050);
    // Replaces any value set before the start. Later changes take effect through
    // EffectiveMixAhead, which at 22050 Hz cuts them to 262144 - 2 * 8192 = 245760 bytes.
    m_vars.calcAhead = static_cast<uint32_t>(4 * rate * 4096 / 22050);
    m_voiceCount = 0;
    m_playCursor = 0;
    m_previousPlayCursor = 0;
    // Negative means nothing is mixed yet: the first MixSoftware pass then places itself a gap
    // ahead of the play cursor.
    m_writePosition = -1;
    m_setup.samples->SetOutputRate(m_rate);

    if (!ProbeDevice(mode, hardwareChannels, softwareChannels))
        return 0;

    // Must be set before the thread exists, or its loop could find the flag false and close the
    // device at once.
    m_running.store(true, std::memory_order_release);
    if (m_setup.mixerThread) {
        m_thread = std::thread([this] { MixerThreadMain(); });
        std::unique_lock<std::mutex> wait(m_threadMutex);
        // MixerThreadMain reports success through the ready flag and failure through
        // m_threadEnded, so a device that fails to open also ends this wait.
        m_threadSignal.wait(wait, [this] { return IsReady() || m_threadEnded; });
        if (!IsReady())
            return 0;
    } else if (OpenMixerDevice()) {
        m_ready.store(true, std::memory_order_release);
    } else {
        m_running.store(false, std::memory_order_release);
        return 0;
    }

    // Each slot holds one sample reference, given back here when replaced or in StopSoundEngine.
    auto replace = [](CSoundSample*& slot, CSoundSample* sample) {
        if (slot != nullptr)
            slot->Release();
        slot = sample;
    };
    replace(m_rain, m_setup.samples->LoadWave("special\\rain.wav", 1));
    replace(m_wind, m_setup.samples->LoadWave("special\\wind.wav", 1));
    return 1;
}

// May be called again, or without a start: the destructor repeats it, so each step copes with what
// is already gone. The mixer must have ended before the voices, samples and device are released.
void CSoundEngine::StopSoundEngine()
{
    m_running.store(false, std::memory_order_release);
    {
        // With the mutex held, the signal cannot fall between the thread's test of the running
        // flag and its going to sleep.
        std::lock_guard<std::mutex> lock(m_threadMutex);
        m_threadSignal.notify_all();
    }
    // A joined thread has closed its device itself; only an engine that runs without a thread
    // closes it here.
    if (m_thread.joinable())
        m_thread.join();
    else if (IsReady())
        CloseMixerDevice();
    {
        Lock lock(m_lock);
        for (SSoundVoice& voice : m_voices)
            ReleaseVoice(voice);
        m_voiceCount = 0;
        m_music.pendingMemory.reset();
    }
    for (CSoundSample** ambient : {&m_rain, &m_wind})
        if (*ambient != nullptr) {
            (*ambient)->Release();
            *ambient = nullptr;
        }
    m_ready.store(false, std::memory_order_release);
    ReleaseDevice();
}

// Buffers go before the device that created them. Empty pointers are fine, so a half-finished
// OpenMixerDevice can call this at any stage.
void CSoundEngine::ReleaseDevice()
{
    m_mixBuffer.reset();
    m_primary.reset();
    m_device.reset();
}

// The mixer thread's own device: the mix routines from "MixerType", the device again with its
// primary format and, for software mixing, the mix buffer, silent and looping.
bool CSoundEngine::OpenMixerDevice()
{
    m_routines.Select(ChooseMixRoutineSet(ReadSoundDword("MixerType", 0), m_setup.processor));
    ReleaseDevice();
    m_device = m_setup.driver->CreateDevice();
    if (m_device == nullptr)
        return false;
    SSoundCaps caps;
    SSoundBufferDesc desc;
    desc.flags = kSoundBufferPrimary;
    // The tests stop at the first failure, so the primary buffer is created only after the
    // priority level is set.
    if (!m_device->GetCaps(&caps) || !HasStereo16BitOutput(caps) || !m_device->SetPriorityLevel() ||
        (m_primary = m_device->CreateBuffer(desc)) == nullptr) {
        ReleaseDevice();
        return false;
    }
    const SSoundFormat format{2, static_cast<uint32_t>(m_rate), 16};
    m_primary->SetFormat(format);
    if (!m_hardware) {
        // Overwrites the primary flag instead of adding to it; the mix buffer is a separate
        // buffer.
        desc.flags = kSoundBufferGetCurrentPosition2;
        desc.bytes = m_mixBufferSize;
        desc.format = format;
        m_mixBuffer = m_device->CreateBuffer(desc);
        SSoundLockedParts parts;
        if (m_mixBuffer == nullptr || !m_mixBuffer->Lock(0, 0, kSoundLockEntireBuffer, &parts)) {
            ReleaseDevice();
            return false;
        }
        // The first pass writes only from a gap ahead of the play cursor, so until then the device
        // plays these zeros.
        std::fill_n(static_cast<uint8_t*>(parts.first), parts.firstBytes, uint8_t(0));
        if (parts.second != nullptr)
            std::fill_n(static_cast<uint8_t*>(parts.second), parts.secondBytes, uint8_t(0));
        m_mixBuffer->Unlock(parts);
        if (!m_mixBuffer->Play(kSoundPlayLooping)) {
            ReleaseDevice();
            return false;
        }
    }
    return true;
}

// Voice buffers are stopped while the device still exists. Other users of the sound lock may wait
// here, as each buffer gets up to 1000 sleeps of 1 ms to stop.
void CSoundEngine::CloseMixerDevice()
{
    {
        Lock lock(m_lock);
        if (m_hardware)
            StopHardwareBuffers();
    }
    m_ready.store(false, std::memory_order_release);
    ReleaseDevice();
}

void CSoundEngine::MixerThreadMain()
{
    MixerThread::MarkCurrent(true);
    RaiseCurrentThreadPriority();
    const bool opened = OpenMixerDevice();
    {
        // The result is set under the mutex StartSoundEngine waits with, so its wait cannot miss
        // the signal.
        std::lock_guard<std::mutex> lock(m_threadMutex);
        if (opened)
            m_ready.store(true, std::memory_order_release);
        else
            m_threadEnded = true;
        m_threadSignal.notify_all();
    }
    if (!opened)
        return;
    while (m_running.load(std::memory_order_acquire)) {
        RunMixerPass();
        std::unique_lock<std::mutex> wait(m_threadMutex);
        // The condition ends the pause early when StopSoundEngine clears the running flag. The
        // pass itself runs without this mutex.
        m_threadSignal.wait_for(wait, std::chrono::milliseconds(5),
                                [this] { return !m_running.load(std::memory_order_acquire); });
    }
    CloseMixerDevice();
    std::lock_guard<std::mutex> lock(m_threadMutex);
    m_threadEnded = true;
}

// A 1 says only that a pass ran. When MixSoftware cannot lock its buffer, the write position stays
// put and the next pass covers the missed part.
int CSoundEngine::RunMixerPass()
{
    if (!IsReady())
        return 0;
    Lock lock(m_lock);
    ServiceMusicRequest(lock);
    if (m_hardware)
        UpdateHardwareVoices();
    else
        MixSoftware();
    return 1;
}

int CSoundEngine::GetVoiceCount()
{
    Lock lock(m_lock);
    return m_voiceCount;
}

// An index outside 0 to 31 gives an empty view. The view takes no reference to the sample, so its
// pointer may outlive the voice's.
SVoiceView CSoundEngine::GetVoice(int index)
{
    Lock lock(m_lock);
    SVoiceView view;
    if (index < 0 || index >= kMaxVoices)
        return view;
    const SSoundVoice& v = m_voices[index];
    view.leftVolume = v.leftVolume;
    view.rightVolume = v.rightVolume;
    view.leftGain = v.leftGain;
    view.rightGain = v.rightGain;
    view.mode = v.mode;
    view.sample = v.sample;
    view.position = v.position;
    view.owner = v.owner;
    view.keep = v.keep;
    view.touched = v.touched;
    view.hasBuffer = v.buffer != nullptr;
    return view;
}

void CSoundEngine::ReloadAllSamples()
{
    // The lock is taken anew for each sample, so mixer passes can run between two loads.
    m_setup.samples->ForEachSample([this](CSoundSample* sample) {
        Lock lock(m_lock);
        sample->Load(1);
    });
}

CSoundEngine* SoundEngine() { return g_current; }

// Scopes may nest, but must end in reverse order, since each one puts back the engine it found.
CSoundEngineScope::CSoundEngineScope(CSoundEngine& engine) : m_previous(g_current) { g_current = &engine; }

CSoundEngineScope::~CSoundEngineScope() { g_current = m_previous; }
