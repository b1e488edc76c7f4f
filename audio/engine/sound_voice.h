#pragma once
// One voice of the sound engine's table. The voices in use are entries 0 to count - 1; the
// table is only rearranged by swapping entries (removal swaps with the last voice in use) and by
// the software mixer's sort, so the order is that of the latest sort.

#include "audio/samples/sound_sample.h"
#include "platform/sound/sound_device.h"

#include <cstdint>
#include <memory>

// Voice modes.
constexpr int32_t kVoiceOneShot = 0;
constexpr int32_t kVoiceLooping = 1; // an owned voice that goes on while it is refreshed

struct SSoundVoice {
    int32_t rightVolume = 0; // 0 to 255 in practice; only the magnitude is used
    int32_t leftVolume = 0;
    int32_t leftGain = -1; // the gain last applied, 0 to 32767; -1 until the first
    int32_t rightGain = -1;
    int32_t mode = kVoiceOneShot;
    CSoundSample* sample = nullptr;       // counted; null in a free entry
    uint32_t position = 0;                // the next frame to mix (software mixing)
    std::unique_ptr<ISoundBuffer> buffer; // the voice's own buffer (hardware mixing)
    uintptr_t owner = 0;
    int32_t keep = 0;    // 1 while the voice is to go on
    int32_t touched = 0; // started or refreshed in the current sound update
    // The hardware music voice: the half of its buffer filled next (0: the second), its size in
    // bytes, and whether the track has ended and its last block is playing out.
    int32_t nextHalf = 0;
    uint32_t bufferSize = 0;
    int32_t draining = 0;

    bool IsMusic() const { return sample != nullptr && sample->stereo != 0; }
    bool IsLooping() const { return mode == kVoiceLooping; }
    // The frame at which the voice ends or loops.
    uint32_t End() const { return sample->length - (IsLooping() ? static_cast<uint32_t>(sample->loopTail) : 0u); }
};

// What a test may see of a voice.
struct SVoiceView {
    int32_t leftVolume = 0;
    int32_t rightVolume = 0;
    int32_t leftGain = -1;
    int32_t rightGain = -1;
    int32_t mode = 0;
    CSoundSample* sample = nullptr; // not counted
    uint32_t position = 0;
    uintptr_t owner = 0;
    int32_t keep = 0;
    int32_t touched = 0;
    bool hasBuffer = false;
};

// A device buffer's attenuation and pan (hundredths of a decibel) for a voice's gains; with both
// gains 0 the pan is left as it was (hasPan false).
struct SVolumePan {
    int32_t volume = 0;
    int32_t pan = 0;
    bool hasPan = false;
};
SVolumePan GainsToVolumePan(int32_t leftGain, int32_t rightGain);
