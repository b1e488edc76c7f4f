// The voice table: starting, refreshing, updating, stopping and removing voices, and their gains.
#include "audio/engine/sound_engine.h"

#include <algorithm>
#include <cstdlib>

namespace {

// The magnitude of a volume, as far as a 16-bit gain can carry it.
int32_t VolumeGain(int32_t volume) { return 255 * std::min(std::abs(volume), 255) / 2; }

} // namespace

// Music is recognised by its stereo sample. With last false the search stops at the lowest match,
// with last true it runs on and the highest match wins; -1 when there is none. The index holds
// only until the table is next rearranged.
int CSoundEngine::FindMusicVoice(bool last) const
{
    int found = -1;
    for (int i = 0; i < m_voiceCount; ++i)
        if (m_voices[i].IsMusic()) {
            found = i;
            if (!last)
                break;
        }
    return found;
}

// The voice gives up its buffer and its sample; the sample's PCM goes when no voice plays it.
void CSoundEngine::ReleaseVoice(SSoundVoice& voice)
{
    if (voice.buffer != nullptr) {
        voice.buffer->Stop();
        voice.buffer.reset();
    }
    if (voice.sample != nullptr) {
        // Two counts are kept apart here: playCount is the number of voices playing the sample,
        // and reaching 0 drops its PCM, while Release gives back the reference StartVoice took.
        // Release comes last because the sample may not outlive it.
        if (--voice.sample->playCount <= 0) {
            voice.sample->playCount = 0;
            voice.sample->Unload();
        }
        voice.sample->Release();
        voice.sample = nullptr;
    }
    voice.draining = 0;
}

// The last voice moves into the freed place, so a loop that removes voices must look at the same
// index again or run downwards. Removing entry 1 of 4 puts voice 3 at index 1 and leaves a count
// of 3.
void CSoundEngine::RemoveVoice(int index)
{
    ReleaseVoice(m_voices[index]);
    const int last = m_voiceCount - 1;
    if (index != last)
        std::swap(m_voices[index], m_voices[last]);
    --m_voiceCount;
}

int CSoundEngine::StartVoice(uintptr_t owner, CSoundSample* sample, int32_t left, int32_t right, int32_t mode)
{
    if (sample == nullptr || !IsReady())
        return 0;
    Lock lock(m_lock);
    int entry = -1;
    if (m_voiceCount < m_voiceLimit) {
        entry = m_voiceCount;
    } else {
        // Steal the last voice clearly quieter on both sides; never the music.
        for (int i = 0; i < m_voiceCount; ++i) {
            const SSoundVoice& v = m_voices[i];
            // Both sides must be more than 5 below the request: for 100/100 a voice at 94/94
            // qualifies and one at 95/20 does not.
            if (!v.IsMusic() && v.rightVolume + 5 < right && v.leftVolume + 5 < left)
                entry = i;
        }
        if (entry < 0)
            return 0;
    }
    if (sample->loaded == 0 && !sample->Load(1))
        return 0;
    std::unique_ptr<ISoundBuffer> buffer;
    uint32_t bufferSize = 0;
    // The buffer is created before the entry is touched, so a failure here leaves the voice that
    // was to be stolen in place.
    if (m_hardware && (buffer = CreateVoiceBuffer(sample, &bufferSize)) == nullptr)
        return 0;

    SSoundVoice& v = m_voices[entry];
    // A stolen voice ends here: its sample is played by one voice fewer.
    ReleaseVoice(v);
    sample->AddRef();
    v.sample = sample;
    v.touched = 1;
    v.keep = 1;
    // A one-shot gets no owner, which lets BeginSoundUpdate mark it as touched without a refresh.
    v.owner = mode == kVoiceLooping ? owner : 0;
    v.leftVolume = left;
    v.rightVolume = right;
    v.position = 0;
    // VolumeGain never yields -1, so the first ApplyVoiceGains sets the gains of a sound voice
    // even when they are 0.
    v.leftGain = -1;
    v.rightGain = -1;
    v.mode = mode == kVoiceLooping ? kVoiceLooping : kVoiceOneShot;
    v.buffer = std::move(buffer);
    v.nextHalf = 0;
    v.bufferSize = bufferSize;
    ++sample->playCount;
    if (entry == m_voiceCount)
        ++m_voiceCount;
    return 1;
}

int CSoundEngine::PlayOwnedSound(uintptr_t owner, CSoundSample* sample, int32_t left, int32_t right)
{
    {
        Lock lock(m_lock);
        for (int i = 0; i < m_voiceCount; ++i) {
            SSoundVoice& v = m_voices[i];
            if (v.sample != sample)
                continue;
            // If the owner asks first for 100/40 and another then asks for 60/80, the voice gets
            // 100/80. The first request of a new pass finds touched at 0 and replaces the volumes,
            // so a loop can also get quieter.
            if (v.owner != owner && v.touched != 0) {
                // The same looping sound asked for by several owners plays once, as loud as the
                // loudest request.
                v.leftVolume = std::max(v.leftVolume, left);
                v.rightVolume = std::max(v.rightVolume, right);
            } else {
                v.leftVolume = left;
                v.rightVolume = right;
            }
            v.touched = 1;
            return 1;
        }
    }
    return StartVoice(owner, sample, left, right, kVoiceLooping);
}

// Opens a pass that EndSoundUpdate closes; owned voices must be refreshed in between or they lose
// keep. A nonzero flag cuts all voices from their owners, and sound loops become one-shots.
void CSoundEngine::BeginSoundUpdate(int flag)
{
    m_soundPasses.fetch_add(1, std::memory_order_relaxed);
    Lock lock(m_lock);
    for (int i = 0; i < m_voiceCount; ++i) {
        SSoundVoice& v = m_voices[i];
        if (flag != 0) {
            v.owner = 0;
            if (v.IsLooping() && !v.IsMusic())
                v.mode = kVoiceOneShot;
        }
        v.touched = v.owner == 0 ? 1 : 0;
    }
    MusicFadeStep();
}

void CSoundEngine::EndSoundUpdate()
{
    Lock lock(m_lock);
    for (int i = 0; i < m_voiceCount; ++i)
        m_voices[i].keep = m_voices[i].touched;
    if (m_hardware)
        ReapHardwareVoices();
}

void CSoundEngine::StopSampleVoices()
{
    Lock lock(m_lock);
    if (m_hardware) {
        StopHardwareSampleVoices();
        return;
    }
    for (int i = 0; i < m_voiceCount; ++i) {
        SSoundVoice& v = m_voices[i];
        if (v.IsMusic())
            continue;
        v.touched = 0;
        v.mode = kVoiceOneShot;
        // With the mode now one-shot, End() no longer subtracts the loop tail, so this position is
        // exactly the voice's end.
        v.position = v.sample->length;
    }
}

void CSoundEngine::ApplyVoiceGains()
{
    for (int i = 0; i < m_voiceCount; ++i) {
        SSoundVoice& v = m_voices[i];
        int32_t left, right;
        if (v.IsMusic()) {
            // Level 255 gives the full 32767, while a sound voice at volume 255 reaches 255 * 255
            // / 2 = 32512.
            left = right = m_music.level * 32767 / 255;
        } else {
            left = VolumeGain(v.leftVolume);
            right = VolumeGain(v.rightVolume);
        }
        if (left == v.leftGain && right == v.rightGain)
            continue;
        if (m_hardware)
            ApplyHardwareGains(v, left, right);
        v.leftGain = left;
        v.rightGain = right;
    }
}
