#pragma once
// CSampleCache: the plain samples (sound_sample.h) shared by name, names compared without
// regard to case. LoadWave hands out the cached record with one more reference, or reads a new
// one; the cache holds no reference of its own, and a record leaves it with its last reference.
// The cache knows the engine's output rate, which picks the sample folder: until the engine runs
// (rate 0) nothing can be read.
//
// Lookups, insertions and removals run under the cache's lock: the mixer thread releases the
// samples of the voices that end.

#include "core/containers/hash_map.h"
#include "core/text/ref_string.h"

#include <cstdint>
#include <functional>
#include <mutex>

class CFileSystem;
class CSoundSample;

class CSampleCache {
public:
    // The bucket count start-up gives the cache before any sound is loaded.
    static constexpr int32_t kStartBuckets = 1009;

    // Samples are read through the file system (null: the program's).
    explicit CSampleCache(CFileSystem* files = nullptr);
    // Forgets the entries; records still referenced live on, unlisted.
    ~CSampleCache();
    CSampleCache(const CSampleCache&) = delete;
    CSampleCache& operator=(const CSampleCache&) = delete;

    // Only while the cache is empty.
    void SetBucketCount(int32_t buckets);
    // 22050 or 44100 while the engine runs; 0 before.
    void SetOutputRate(int32_t rate);
    int32_t GetOutputRate() const;
    CFileSystem* GetFiles() const { return m_files; }

    // The cached sample of that name with one more reference (its PCM is not read again, even
    // when unloaded), or a new one read with Load (useDefault): null when that fails.
    CSoundSample* LoadWave(const char* name, int useDefault);
    // A sample of that name that is not shared (its loop points are its own), read as LoadWave
    // reads one; null when that fails.
    CSoundSample* LoadPrivateWave(const char* name, int useDefault);

    // Calls fn on every cached sample, bucket by bucket, each with a reference held for the call
    // and the cache's lock free, so that fn may load or release samples.
    void ForEachSample(const std::function<void(CSoundSample*)>& fn);
    int32_t GetCount() const;

private:
    friend class CSoundSample;

    // Drops one reference of a sample of this cache: the count left, read under the lock; 0 when
    // it was the last (the record is then out of the cache, for the caller to destroy).
    int32_t DropReference(CSoundSample* sample);

    mutable std::mutex m_mutex;
    CHashMap<CRefString, CSoundSample*> m_map;
    CFileSystem* m_files;
    int32_t m_rate = 0;
};
