// The software mixer: each pass removes the voices that have ended, applies the gains and mixes
// the newly due part of the looping mix buffer, a fixed distance ahead of its play cursor. A
// region is mixed in segments: the voices sorted by the frames they have left, each segment runs
// until the next voice ends or loops, so that one routine mixes a fixed set of voices for a
// whole segment without testing for ends.
#include "audio/engine/sound_engine.h"

#include <algorithm>

namespace {

constexpr int64_t RoundUp16(int64_t bytes) { return (bytes + 15) & ~int64_t(15); }

// The frames a voice has left before its end or loop end; a free entry has none.
int32_t Remaining(const SSoundVoice& v)
{
    return static_cast<int32_t>(v.sample->length - v.position -
                                (v.IsLooping() ? static_cast<uint32_t>(v.sample->loopTail) : 0u));
}

// The sort order: voices with a sample first, the one with most frames left first.
bool SortsBefore(const SSoundVoice& a, const SSoundVoice& b)
{
    if (a.sample == nullptr || b.sample == nullptr)
        return a.sample != nullptr && b.sample == nullptr;
    return Remaining(a) > Remaining(b);
}

} // namespace

uint32_t CSoundEngine::EffectiveMixAhead() const
{
    // Ahead plus gap must stay a gap short of the buffer: the writer may never reach the part
    // still to be heard.
    const uint64_t limit = m_mixBufferSize > 2 * m_mixGap ? m_mixBufferSize - 2 * m_mixGap : 0;
    return static_cast<uint32_t>(std::min<uint64_t>(m_vars.calcAhead, limit) & ~uint64_t(15));
}

int CSoundEngine::MixSoftware()
{
    const int64_t size = m_mixBufferSize;
    m_previousPlayCursor = m_playCursor;
    uint32_t play = m_playCursor, write = 0;
    if (m_mixBuffer->GetCurrentPosition(&play, &write))
        m_playCursor = play;
    int64_t played = m_playCursor >= m_previousPlayCursor ? int64_t(m_playCursor) - m_previousPlayCursor
                                                          : size - m_previousPlayCursor + m_playCursor;
    const int64_t ahead = EffectiveMixAhead();
    int64_t amount;
    if (m_writePosition < 0) {
        amount = RoundUp16(ahead);
        m_writePosition = RoundUp16(int64_t(m_playCursor) + m_mixGap);
        played = 0;
    } else {
        int64_t target = RoundUp16(int64_t(m_playCursor) + ahead + m_mixGap);
        if (target >= size)
            target -= size;
        amount = RoundUp16(target - m_writePosition);
        if (amount >= size)
            amount -= size;
        if (amount < 0)
            amount += size;
    }
    ReapSoftwareVoices(static_cast<uint32_t>(played / 4));
    if (m_writePosition >= size)
        m_writePosition -= size;
    if (amount == 0)
        return 1;
    SSoundLockedParts parts;
    if (!m_mixBuffer->Lock(static_cast<uint32_t>(m_writePosition), static_cast<uint32_t>(amount), 0, &parts))
        return 0;
    if (parts.firstBytes > 0)
        MixRegion(static_cast<int16_t*>(parts.first), parts.firstBytes / 4);
    if (parts.second != nullptr && parts.secondBytes > 0)
        MixRegion(static_cast<int16_t*>(parts.second), parts.secondBytes / 4);
    m_mixBuffer->Unlock(parts);
    m_writePosition += amount;
    if (m_writePosition >= size)
        m_writePosition -= size;
    return 1;
}

void CSoundEngine::ReapSoftwareVoices(uint32_t framesPlayed)
{
    for (int i = 0; i < m_voiceCount;) {
        const SSoundVoice& v = m_voices[i];
        if (v.End() > v.position + framesPlayed || (v.IsLooping() && v.keep != 0)) {
            ++i;
            continue;
        }
        RemoveVoice(i);
    }
    ApplyVoiceGains();
}

// Insertion sort: at most 32 records, no allocation, and equal voices keep their order.
void CSoundEngine::SortVoices()
{
    for (int i = 1; i < m_voiceCount; ++i)
        for (int j = i; j > 0 && SortsBefore(m_voices[j], m_voices[j - 1]); --j)
            std::swap(m_voices[j], m_voices[j - 1]);
}

void CSoundEngine::MixRegion(int16_t* output, uint32_t frames)
{
    m_inputs.stereoSource = nullptr;
    SortVoices();
    uint32_t done = 0;
    int k = m_voiceCount - 1;
    while (k >= 0) {
        const SSoundVoice& last = m_voices[k];
        const uint32_t end = last.End();
        if (end <= last.position) {
            --k;
            continue;
        }
        const uint32_t n = std::min(end - last.position, frames - done);
        m_inputs.stereoSource = nullptr;
        int mono = 0;
        for (int i = 0; i <= k; ++i) {
            const SSoundVoice& v = m_voices[i];
            if (v.IsMusic()) {
                m_inputs.stereoSource = v.sample->GetData(v.position);
                m_inputs.stereoLeftGain = static_cast<int16_t>(v.leftGain);
                m_inputs.stereoRightGain = static_cast<int16_t>(v.rightGain);
            } else {
                m_inputs.sources[mono] = v.sample->GetData(v.position);
                m_inputs.leftGains[mono] = static_cast<int16_t>(v.leftGain);
                m_inputs.rightGains[mono] = static_cast<int16_t>(v.rightGain);
                ++mono;
            }
        }
        m_inputs.frames = n;
        m_inputs.output = output + 2 * static_cast<size_t>(done);
        m_inputs.monoCount = mono;
        m_routines.Get(MixEntry(mono, m_inputs.stereoSource != nullptr))(m_inputs);
        done += n;

        const int mixed = k;
        for (int i = 0; i < m_voiceCount; ++i) {
            SSoundVoice& v = m_voices[i];
            v.position += n;
            if (v.IsLooping() && static_cast<int32_t>(v.position) >= static_cast<int32_t>(v.End())) {
                // A plain sample goes back to its loop start, a music stream decodes its next
                // block; at the end of the music the voice plays out to its length.
                if (v.sample->AtEnd(&v.position) == 0)
                    v.mode = kVoiceOneShot;
                else if (i == mixed)
                    ++k;
            }
        }
        if (done == frames)
            break;
        SortVoices();
        --k;
    }
    if (done < frames) {
        m_inputs.frames = frames - done;
        m_inputs.output = output + 2 * static_cast<size_t>(done);
        m_inputs.monoCount = 0;
        m_inputs.stereoSource = nullptr;
        m_routines.Get(0)(m_inputs);
    }
}
