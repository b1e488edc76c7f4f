// The SDL2 sound driver: a device is SDL's audio subsystem; its output is an SDL audio device
// opened in the primary buffer's format (SDL converts when the hardware wants another), whose
// callback sums the playing buffers.
#include "platform/sound/mixing_device.h"

#include <SDL.h>

namespace sound {

namespace {

class CSdlSoundDevice final : public CMixingDevice {
public:
    CSdlSoundDevice() = default;
    ~CSdlSoundDevice() override
    {
        CloseOutput();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

protected:
    bool OpenOutput(const SSoundFormat& format) override
    {
        CloseOutput();
        SDL_AudioSpec want{};
        want.freq = static_cast<int>(format.rate);
        want.format = AUDIO_S16SYS;
        want.channels = static_cast<Uint8>(format.channels);
        // About 23 ms at 44100 Hz: well inside the quarter second the mixer keeps ahead.
        want.samples = 1024;
        want.callback = &Callback;
        want.userdata = this;
        SDL_AudioSpec have{};
        m_channels = format.channels;
        m_output = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (m_output == 0)
            return false;
        SDL_PauseAudioDevice(m_output, 0);
        return true;
    }

    // A device that mixes every buffer itself, at any rate: what the program may treat as
    // hardware buffers.
    SSoundCaps Caps() const override
    {
        SSoundCaps caps;
        caps.flags = kSoundCapsPrimaryMono | kSoundCapsPrimaryStereo | kSoundCapsPrimary16Bit |
                     kSoundCapsContinuousRate | kSoundCapsSecondaryMono | kSoundCapsSecondaryStereo |
                     kSoundCapsSecondary16Bit;
        caps.minSecondaryRate = 4000;
        caps.maxSecondaryRate = 192000;
        caps.freeHardwareStaticBuffers = 64;
        caps.freeHardwareStreamingBuffers = 64;
        return caps;
    }

private:
    static void Callback(void* userdata, Uint8* stream, int length)
    {
        auto* device = static_cast<CSdlSoundDevice*>(userdata);
        const uint32_t frameBytes = 2u * device->m_channels;
        device->MixOutput(reinterpret_cast<int16_t*>(stream), static_cast<uint32_t>(length) / frameBytes,
                          device->m_channels);
    }

    void CloseOutput()
    {
        if (m_output != 0)
            SDL_CloseAudioDevice(m_output);
        m_output = 0;
    }

    SDL_AudioDeviceID m_output = 0;
    uint16_t m_channels = 2;
};

class CSdlSoundDriver final : public ISoundDriver {
public:
    std::unique_ptr<ISoundDevice> CreateDevice() override
    {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
            return nullptr;
        return std::make_unique<CSdlSoundDevice>();
    }
};

} // namespace

} // namespace sound

std::unique_ptr<ISoundDriver> CreateSdlSoundDriver() { return std::make_unique<sound::CSdlSoundDriver>(); }
