#pragma once
// CSoundSample: the unit of sound a voice of the sound engine plays, a block of signed 16-bit PCM
// frames with a reference count. A plain sample is a mono wave file read whole from the sample
// folder of the output rate ("Wave22KH\" or "Wave44KH\"); the music stream (music_stream.h) is
// the other kind, which decodes its PCM one block at a time.
//
// A plain sample's PCM is resident only while voices play it: the engine unloads it when its
// play count falls to 0 and loads it again when a voice starts. The record itself lives while
// anybody holds a reference; plain samples are shared by name through their cache
// (sample_cache.h), which holds no reference of its own: the last Release takes the record out.
//
// Threads: records are shared between the game side and the mixer thread. Reference counts are
// atomic and the cache's entries change under the cache's lock; Load and Unload of a sample that
// voices may be playing run under the sound engine's lock, and the fields below are read and
// written only there once voices use the sample.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

class CFileSystem;
class CSampleCache;

class CSoundSample {
public:
    // A plain sample of that name, unloaded, with one reference. The cache (may be null) is the
    // one it is listed in once LoadWave inserts it; the file system (null: the program's) and
    // the output rate are where and how its wave file is read.
    CSoundSample(std::string name, CSampleCache* cache, CFileSystem* files, int32_t outputRate);
    CSoundSample(const CSoundSample&) = delete;
    CSoundSample& operator=(const CSoundSample&) = delete;

    void AddRef() { m_refCount.fetch_add(1, std::memory_order_relaxed); }
    // Drops one reference; the count left (0 when the record was destroyed).
    virtual int32_t Release();
    int32_t GetRefCount() const { return m_refCount.load(std::memory_order_relaxed); }

    // Makes the PCM block valid: the sample's own wave file, else (with useDefault) the default
    // wave; the record keeps its own name either way. 1 or 0.
    virtual int Load(int useDefault);
    // A looping voice reached the end of the block (length - loop tail): a plain sample goes back
    // to its loop start. 1 to go on looping, 0 at the end of the sound.
    virtual int AtEnd(uint32_t* position);
    // The frame at that position (two values a frame for a stereo sample).
    virtual const int16_t* GetData(uint32_t position) const;
    // Frees the PCM block; 1.
    int Unload();
    // Reads the wave file of that name into the record (the plain sample's worker of Load). On
    // failure the record keeps the block it had.
    int LoadWaveFile(const char* name);

    const std::string& GetName() const { return m_name; }

    // What the engine reads and keeps of a sample.
    uint32_t dataSize = 0; // bytes of PCM in the current block
    int32_t bitsPerSample = 0;
    int32_t sampleRate = 0;
    uint32_t length = 0;   // frames in the current block
    int32_t loopStart = 0; // frame a looping voice restarts at
    int32_t loopTail = 0;  // frames at the end of the block a looping voice does not play
    int32_t stereo = 0;    // 1: interleaved left and right values
    int32_t loaded = 0;    // 1 while the PCM block is valid
    int32_t playCount = 0; // voices playing the sample

protected:
    virtual ~CSoundSample();
    // The count after dropping one, for the music stream's own Release.
    int32_t DropReference() { return m_refCount.fetch_sub(1, std::memory_order_acq_rel) - 1; }

    std::string m_name;
    CFileSystem* m_files;
    int32_t m_outputRate;

private:
    friend class CSampleCache;

    std::atomic<int32_t> m_refCount{1};
    std::unique_ptr<int16_t[]> m_pcm;
    CSampleCache* m_cache; // cleared when the cache goes first
    bool m_listed = false; // the cache's entry of this name is this record
};

// The sample folder of an output rate ("Wave22KH\" or "Wave44KH\"); null for any other rate.
const char* SampleFolder(int32_t outputRate);

// The wave played where a sample's own file cannot be read.
constexpr const char* kDefaultWaveName = "Default\\Default.wav";
