#pragma once
// Capture and playback of the voice chat's speech: 16 kHz mono, 20 ms frames
// (platform/net/voice_codec.h). The SDL implementation opens the default capture and playback
// devices; frames of several talkers are mixed into the playback queue, which is kept short so
// that speech is never far behind.

#include <cstdint>
#include <memory>

class IVoiceAudio {
public:
    virtual ~IVoiceAudio() = default;
    // The check of the audio setup: false when there is no capture or no playback device.
    virtual bool CheckAudioSetup() = 0;
    virtual bool Open() = 0;
    virtual void Close() = 0;
    // Takes one captured frame of kVoiceFrameSamples samples when one is complete.
    virtual bool ReadCapturedFrame(int16_t* frame) = 0;
    // Plays a frame of a talking player.
    virtual void PlayFrame(uint32_t playerId, const int16_t* frame, int samples) = 0;
};

std::unique_ptr<IVoiceAudio> CreateSdlVoiceAudio();
