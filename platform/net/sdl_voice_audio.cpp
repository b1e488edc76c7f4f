// The voice chat's audio through SDL2: a capture device whose samples SDL queues for us, and a
// playback device fed from a queue of mixed frames.
#include "platform/net/voice_audio.h"

#include "platform/net/voice_codec.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

namespace {

// What the playback queue may hold before frames are dropped: a fifth of a second.
constexpr Uint32 kMaxQueuedBytes = kVoiceSampleRate / 5 * 2;

class CSdlVoiceAudio final : public IVoiceAudio {
public:
    ~CSdlVoiceAudio() override
    {
        Close();
        if (m_subsystem)
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    bool CheckAudioSetup() override
    {
        if (!m_subsystem)
            m_subsystem = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
        return m_subsystem && SDL_GetNumAudioDevices(1) > 0 && SDL_GetNumAudioDevices(0) > 0;
    }

    bool Open() override
    {
        Close();
        if (!CheckAudioSetup())
            return false;
        SDL_AudioSpec want{};
        want.freq = kVoiceSampleRate;
        want.format = AUDIO_S16SYS;
        want.channels = 1;
        want.samples = kVoiceFrameSamples;
        SDL_AudioSpec have{};
        m_capture = SDL_OpenAudioDevice(nullptr, 1, &want, &have, 0);
        m_playback = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (m_capture == 0 || m_playback == 0) {
            Close();
            return false;
        }
        SDL_PauseAudioDevice(m_capture, 0);
        SDL_PauseAudioDevice(m_playback, 0);
        return true;
    }

    void Close() override
    {
        if (m_capture != 0)
            SDL_CloseAudioDevice(m_capture);
        if (m_playback != 0)
            SDL_CloseAudioDevice(m_playback);
        m_capture = m_playback = 0;
        m_mix.clear();
    }

    bool ReadCapturedFrame(int16_t* frame) override
    {
        constexpr Uint32 kFrameBytes = kVoiceFrameSamples * 2;
        if (m_capture == 0 || SDL_GetQueuedAudioSize(m_capture) < kFrameBytes)
            return false;
        return SDL_DequeueAudio(m_capture, frame, kFrameBytes) == kFrameBytes;
    }

    void PlayFrame(uint32_t playerId, const int16_t* frame, int samples) override
    {
        if (m_playback == 0 || samples <= 0)
            return;
        // A second frame of a talker flushes what was mixed so far; frames of different talkers
        // that come together are summed.
        if (m_talkers.count(playerId) != 0)
            Flush();
        m_talkers[playerId] = true;
        if (m_mix.size() < static_cast<size_t>(samples))
            m_mix.resize(static_cast<size_t>(samples), 0);
        for (int i = 0; i < samples; ++i)
            m_mix[static_cast<size_t>(i)] += frame[i];
        if (m_talkers.size() == 1)
            return;
        Flush();
    }

private:
    void Flush()
    {
        if (m_mix.empty())
            return;
        std::vector<int16_t> out(m_mix.size());
        for (size_t i = 0; i < m_mix.size(); ++i)
            out[i] = static_cast<int16_t>(std::clamp(m_mix[i], -32768, 32767));
        if (SDL_GetQueuedAudioSize(m_playback) < kMaxQueuedBytes)
            SDL_QueueAudio(m_playback, out.data(), static_cast<Uint32>(out.size() * 2));
        m_mix.clear();
        m_talkers.clear();
    }

    bool m_subsystem = false;
    SDL_AudioDeviceID m_capture = 0;
    SDL_AudioDeviceID m_playback = 0;
    std::vector<int> m_mix;
    std::map<uint32_t, bool> m_talkers;
};

} // namespace

std::unique_ptr<IVoiceAudio> CreateSdlVoiceAudio() { return std::make_unique<CSdlVoiceAudio>(); }
