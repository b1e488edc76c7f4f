// Hardware mixing: every voice has a device buffer of its own, filled once when it starts; the
// device sums them. The engine sets volume and pan, removes the buffers that have stopped or are
// no longer kept, and feeds the music voice's buffer one half at a time: each half holds one
// decoded block of the music stream and is refilled while the other half plays.
#include "audio/engine/sound_engine.h"

#include "audio/music/music_stream.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

namespace {

SSoundBufferDesc VoiceBufferDesc(int32_t rate, uint32_t bytes)
{
    SSoundBufferDesc desc;
    desc.flags = kSoundBufferCtrlVolume | kSoundBufferCtrlPan;
    desc.bytes = bytes;
    desc.format = {2, static_cast<uint32_t>(rate), 16};
    return desc;
}

// Copies bytes into a locked range, zero-filling whatever the range has beyond them.
void FillParts(const SSoundLockedParts& parts, const uint8_t* bytes, uint32_t count)
{
    const uint32_t first = std::min(count, parts.firstBytes);
    if (first > 0)
        std::memcpy(parts.first, bytes, first);
    std::memset(static_cast<uint8_t*>(parts.first) + first, 0, parts.firstBytes - first);
    if (parts.second != nullptr) {
        const uint32_t second = std::min(count - first, parts.secondBytes);
        if (second > 0)
            std::memcpy(parts.second, bytes + first, second);
        std::memset(static_cast<uint8_t*>(parts.second) + second, 0, parts.secondBytes - second);
    }
}

int32_t Truncated(double value, int32_t low, int32_t high)
{
    return static_cast<int32_t>(std::clamp(std::trunc(value), double(low), double(high)));
}

} // namespace

std::unique_ptr<ISoundBuffer> CSoundEngine::CreateVoiceBuffer(CSoundSample* sample, uint32_t* bufferSize)
{
    SSoundLockedParts parts;
    if (sample->stereo != 0) {
        // Two halves of a whole decoded frame each, whatever the first block holds.
        const uint32_t size = 8 * kMusicBlockFrames;
        std::unique_ptr<ISoundBuffer> buffer = m_device->CreateBuffer(VoiceBufferDesc(m_rate, size));
        if (buffer == nullptr)
            return nullptr;
        if (!buffer->Lock(0, 0, kSoundLockEntireBuffer, &parts)) {
            buffer->Stop();
            return nullptr;
        }
        const uint32_t bytes = std::min(4 * sample->length, size / 2);
        FillParts(parts, reinterpret_cast<const uint8_t*>(sample->GetData(0)), bytes);
        buffer->Unlock(parts);
        buffer->Play(kSoundPlayLooping);
        *bufferSize = size;
        return buffer;
    }
    const uint32_t size = 4 * sample->length;
    std::unique_ptr<ISoundBuffer> buffer = m_device->CreateBuffer(VoiceBufferDesc(m_rate, size));
    if (buffer == nullptr)
        return nullptr;
    if (!buffer->Lock(0, 0, kSoundLockEntireBuffer, &parts)) {
        buffer->Stop();
        return nullptr;
    }
    // Each mono value into both channels.
    const int16_t* source = sample->GetData(0);
    auto* out = static_cast<int16_t*>(parts.first);
    for (uint32_t i = 0; i < parts.firstBytes / 4; ++i) {
        out[2 * i] = source[i];
        out[2 * i + 1] = source[i];
    }
    buffer->Unlock(parts);
    *bufferSize = 0;
    return buffer;
}

SVolumePan GainsToVolumePan(int32_t left, int32_t right)
{
    SVolumePan out;
    const int32_t sum = left + right;
    out.volume = sum == 0 ? kSoundVolumeSilent : Truncated(2000.0 * std::log10(sum / 32768.0), kSoundVolumeSilent, 0);
    if (sum > 0) {
        out.hasPan = true;
        if (right == 0)
            out.pan = kSoundPanLeft;
        else if (left == 0)
            out.pan = kSoundPanRight;
        else
            out.pan = Truncated(2000.0 * std::log10(double(right) / double(left)), kSoundPanLeft, kSoundPanRight);
    }
    return out;
}

// The first gains start the buffer.
void CSoundEngine::ApplyHardwareGains(SSoundVoice& voice, int32_t left, int32_t right)
{
    const SVolumePan vp = GainsToVolumePan(left, right);
    voice.buffer->SetVolume(vp.volume);
    if (vp.hasPan)
        voice.buffer->SetPan(vp.pan);
    if (voice.leftGain == -1)
        voice.buffer->Play(voice.IsLooping() ? kSoundPlayLooping : 0);
}

int CSoundEngine::UpdateHardwareVoices()
{
    const int index = FindMusicVoice(false);
    if (index < 0)
        return 1;
    SSoundVoice& v = m_voices[index];
    uint32_t play = 0, write = 0;
    v.buffer->GetCurrentPosition(&play, &write);
    const uint32_t size = v.bufferSize;
    // A half is refilled while the play cursor is in the middle of the other one.
    const bool due =
        v.nextHalf == 0 ? size / 8 <= play && play < 3 * size / 8 : 5 * size / 8 <= play && play <= 7 * size / 8;
    if (!due)
        return 0;
    if (v.draining != 0) {
        // The half after the track's last block is playing: the last block has been heard.
        RemoveVoice(index);
        return 0;
    }
    const uint32_t target = v.nextHalf == 0 ? size / 2 : 0;
    const int more = v.sample->AtEnd(&v.position);
    const uint32_t bytes = std::min(4 * v.sample->length, size / 2);
    SSoundLockedParts parts;
    if (more == 0 || bytes == 0) {
        // The track has ended: this half stays silent while the other one plays the last block
        // out; the voice goes at the next refill.
        if (v.buffer->Lock(target, size / 2, 0, &parts)) {
            FillParts(parts, nullptr, 0);
            v.buffer->Unlock(parts);
        }
        v.draining = 1;
        v.nextHalf ^= 1;
        return 0;
    }
    if (v.buffer->Lock(target, size / 2, 0, &parts)) {
        FillParts(parts, reinterpret_cast<const uint8_t*>(v.sample->GetData(0)), bytes);
        v.buffer->Unlock(parts);
    }
    v.nextHalf ^= 1;
    return 1;
}

void CSoundEngine::ReapHardwareVoices()
{
    for (int i = 0; i < m_voiceCount;) {
        SSoundVoice& v = m_voices[i];
        if (v.leftGain == -1 || ((v.buffer->GetStatus() & kSoundStatusPlaying) != 0 && v.keep != 0)) {
            ++i;
            continue;
        }
        RemoveVoice(i);
    }
    ApplyVoiceGains();
}

// When the mixer thread ends: every buffer stopped (waiting, up to a second, for the device to
// say so) and released with its voice's sample.
void CSoundEngine::StopHardwareBuffers()
{
    for (SSoundVoice& v : m_voices) {
        if (v.buffer != nullptr) {
            v.buffer->Stop();
            for (int tries = 0; tries < 1000 && v.buffer->GetStatus() == kSoundStatusPlaying; ++tries)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ReleaseVoice(v);
    }
    m_voiceCount = 0;
}

// Every voice but the music ends at once.
void CSoundEngine::StopHardwareSampleVoices()
{
    for (int i = 0; i < m_voiceCount;) {
        if (m_voices[i].IsMusic())
            ++i;
        else
            RemoveVoice(i);
    }
}
