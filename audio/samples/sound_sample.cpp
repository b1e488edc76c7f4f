/*
 * Reads a plain sample's wave file into memory and hands out pointers into its PCM, while the
 * reference count decides when the record is destroyed. The PCM can be dropped with Unload and
 * read again with Load without the record losing its name or references.
 */
#include "audio/samples/sound_sample.h"

#include "audio/samples/sample_cache.h"
#include "audio/samples/wave_file.h"
#include "core/io/streams/file_stream.h"

CSoundSample::CSoundSample(std::string name, CSampleCache* cache, CFileSystem* files, int32_t outputRate)
    : m_name(std::move(name)), m_files(files), m_outputRate(outputRate), m_cache(cache)
{
}

CSoundSample::~CSoundSample() = default;

const char* SampleFolder(int32_t outputRate)
{
    switch (outputRate) {
    case 22050:
        return "Wave22KH\\";
    case 44100:
        return "Wave44KH\\";
    default:
        return nullptr;
    }
}

int32_t CSoundSample::Release()
{
    // The count left comes from the drop itself: once this reference is gone another thread may
    // destroy the sample, so it is not read again.
    const int32_t left = m_cache != nullptr ? m_cache->DropReference(this) : DropReference();
    if (left > 0)
        return left;
    delete this;
    return 0;
}

int CSoundSample::Load(int useDefault)
{
    if (LoadWaveFile(m_name.c_str()))
        return 1;
    if (useDefault == 0)
        return 0;
    return LoadWaveFile(kDefaultWaveName);
}

int CSoundSample::AtEnd(uint32_t* position)
{
    *position = static_cast<uint32_t>(loopStart);
    return 1;
}

// The position is not checked and the PCM must be loaded. The pointer is valid until the next
// Unload or successful load.
const int16_t* CSoundSample::GetData(uint32_t position) const { return m_pcm.get() + position; }

int CSoundSample::Unload()
{
    // Length and data size keep their values; only loaded tells that the block is gone.
    m_pcm.reset();
    loaded = 0;
    return 1;
}

int CSoundSample::LoadWaveFile(const char* name)
{
    const char* folder = SampleFolder(m_outputRate);
    if (folder == nullptr)
        return 0;
    const std::string path = std::string(folder) + name;
    CFileStream file(m_files);
    if (!file.Open(path.c_str(), kStreamRead))
        return 0;
    // Read into a local first, so a failure leaves the current block and its fields as they were.
    SWaveData wave;
    if (!ReadWaveFile(file, m_outputRate, &wave))
        return 0;
    m_pcm = std::move(wave.pcm);
    bitsPerSample = wave.bitsPerSample;
    sampleRate = wave.sampleRate;
    dataSize = wave.dataSize;
    length = wave.length;
    loaded = 1;
    return 1;
}
