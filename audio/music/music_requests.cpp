// Music requests: the rest of the program posts a track (PlayMusic) or a stop (StopMusic); the
// mixer thread carries the request out at the start of each pass. A playing track fades out by
// one level a pass (and a sound update) and is dropped at level 0; the requested track starts in
// the first pass that finds no music voice, so two tracks never play over each other.
#include "audio/engine/sound_engine.h"

#include "audio/music/music_stream.h"
#include "audio/samples/sample_cache.h"
#include "core/io/streams/file_stream.h"

#include <algorithm>
#include <vector>

namespace {

// The loop of "Sound.test": it plays from the start, then over and over from this frame to as
// many frames before the end.
constexpr int32_t kTestLoopFrames = 110248;

// The largest track read whole into memory.
constexpr size_t kMaxWholeTrackBytes = 64u << 20;

// The file read whole, or false when it cannot be opened, has an error, is empty or too long.
bool ReadWholeFile(const char* name, CFileSystem* files, std::vector<uint8_t>* out)
{
    CFileStream file(files);
    if (name == nullptr || !file.Open(name, kStreamRead))
        return false;
    uint8_t piece[512];
    for (;;) {
        int got = 0;
        file.ReadCounted(piece, sizeof piece, &got);
        out->insert(out->end(), piece, piece + got);
        if (got < static_cast<int>(sizeof piece) || out->size() > kMaxWholeTrackBytes)
            break;
    }
    const bool error = file.GetError() != kStreamGood && file.GetError() != kStreamEnd;
    return !error && !out->empty() && out->size() <= kMaxWholeTrackBytes;
}

} // namespace

int32_t CSoundEngine::MusicLevelOf(int32_t volumeClass) const
{
    int32_t level;
    switch (volumeClass) {
    case eMusicVideoTrack:
        level = m_vars.movieVolume * 128 / 510;
        break;
    case eMusicInterface:
        level = m_vars.interfaceVolume * 128 / 510;
        break;
    default:
        level = m_vars.generalVolume * m_vars.trackVolume / 510;
        break;
    }
    return std::clamp(level, 0, 127);
}

int CSoundEngine::PlayMusic(const char* file, int readWhole, int movie, int interfaceMusic)
{
    if (!IsReady())
        return 0;
    {
        Lock lock(m_lock);
        m_music.volumeClass = movie != 0 ? eMusicVideoTrack : interfaceMusic != 0 ? eMusicInterface : eMusicGameTrack;
    }
    std::unique_ptr<COwnedMemoryStream> memory;
    if (readWhole != 0) {
        // Read without the lock: the mixer must not wait for the file.
        std::vector<uint8_t> bytes;
        if (!ReadWholeFile(file, m_setup.files, &bytes))
            return 1;
        memory = std::make_unique<COwnedMemoryStream>(static_cast<int>(bytes.size()));
        std::copy(bytes.begin(), bytes.end(), memory->Data());
    }
    Lock lock(m_lock);
    m_music.pendingName = readWhole != 0 || file == nullptr ? std::string() : std::string(file);
    m_music.pendingMemory = std::move(memory);
    m_music.newRequest = 1;
    m_music.stopRequested = 1;
    return 1;
}

void CSoundEngine::StopMusic()
{
    Lock lock(m_lock);
    m_music.stopRequested = 1;
    m_music.stopAtOnce = 1;
    m_music.newRequest = 0;
}

int32_t CSoundEngine::GetMusicLevel()
{
    Lock lock(m_lock);
    return m_music.level;
}

bool CSoundEngine::IsMusicPlaying()
{
    Lock lock(m_lock);
    return m_music.playing != 0;
}

SMusicStatus CSoundEngine::GetMusicStatus()
{
    Lock lock(m_lock);
    SMusicStatus status;
    status.volumeClass = m_music.volumeClass;
    status.playing = m_music.playing != 0;
    status.stopRequested = m_music.stopRequested != 0;
    status.newRequest = m_music.newRequest != 0;
    status.hasPending = !m_music.pendingName.empty() || m_music.pendingMemory != nullptr;
    return status;
}

void CSoundEngine::RefreshMusicLevel(int32_t volumeClass)
{
    Lock lock(m_lock);
    if (m_music.volumeClass == volumeClass)
        m_music.level = MusicLevelOf(volumeClass);
}

void CSoundEngine::MusicFadeStep()
{
    const int index = FindMusicVoice(true);
    if (index < 0 || m_music.stopRequested == 0)
        return;
    if (m_music.level > 0 && m_music.stopAtOnce == 0) {
        --m_music.level;
    } else {
        // The mixer or the next sound update removes it.
        m_voices[index].touched = 0;
        m_voices[index].keep = 0;
    }
}

void CSoundEngine::ServiceMusicRequest(Lock& lock)
{
    if (FindMusicVoice(true) >= 0) {
        MusicFadeStep();
        return;
    }
    m_music.playing = 0;
    m_music.stopRequested = 0;
    m_music.stopAtOnce = 0;
    if (m_vars.trackLoop == 0 && m_music.newRequest == 0)
        return;
    if (m_music.pendingName.empty() && m_music.pendingMemory == nullptr)
        return;
    m_music.newRequest = 0;
    m_music.level = MusicLevelOf(m_music.volumeClass);
    CMusicStream* stream = !m_music.pendingName.empty()
                               ? CMusicStream::Create(m_music.pendingName.c_str(), m_setup.files)
                               : CMusicStream::CreateFromMemory(std::move(m_music.pendingMemory));
    m_music.pendingMemory.reset();
    m_music.playing = 1;
    lock.unlock();
    PlayOwnedSound(0, stream, 64, 64);
    lock.lock();
    stream->Release();
}

int CSoundEngine::SoundTestCommand(const char* wave)
{
    if (!IsReady())
        return 0;
    // A record of its own: the loop points must not reach the shared sample of that name.
    CSoundSample* sample = m_setup.samples->LoadPrivateWave(wave, 1);
    if (sample == nullptr)
        return 0;
    int result = 0;
    if (sample->length > 2u * kTestLoopFrames) {
        sample->loopStart = kTestLoopFrames;
        sample->loopTail = kTestLoopFrames;
        result = StartVoice(0, sample, 127, 127, kVoiceLooping);
    }
    sample->Release();
    return result;
}
