/*
 * Keeps one record per wave name, so that callers asking for the same name share its PCM. LoadWave
 * finds a record or reads a new one, and CSoundSample::Release comes back through DropReference,
 * which unlists the record with its last reference. One mutex guards the map and the output rate;
 * files are read, and callbacks run, without it.
 */
#include "audio/samples/sample_cache.h"

#include "audio/samples/mixer_thread.h"
#include "audio/samples/sound_sample.h"

#include <cassert>
#include <vector>

CSampleCache::CSampleCache(CFileSystem* files) : m_map(17, 10), m_files(files) {}

CSampleCache::~CSampleCache()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_map.ForEach([](const CRefString&, CSoundSample* sample) {
        // With m_cache null, a later Release counts down on the record itself and does not reach
        // the destroyed cache.
        sample->m_cache = nullptr;
        sample->m_listed = false;
    });
    m_map.RemoveAll();
}

void CSampleCache::SetBucketCount(int32_t buckets)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_map.InitHashTable(buckets);
}

void CSampleCache::SetOutputRate(int32_t rate)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_rate = rate;
}

int32_t CSampleCache::GetOutputRate() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_rate;
}

int32_t CSampleCache::GetCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_map.GetCount();
}

CSoundSample* CSampleCache::LoadWave(const char* name, int useDefault)
{
    assert(!MixerThread::IsCurrent() && "the mixer never waits for a wave file");
    if (name == nullptr)
        return nullptr;
    int32_t rate = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The reference is taken under the lock that DropReference counts down under, so a record
        // found here cannot reach 0 before AddRef.
        if (CSoundSample* const* found = m_map.Find(name)) {
            (*found)->AddRef();
            return *found;
        }
        rate = m_rate;
    }
    // Read outside the lock: the mixer thread must not wait for a file.
    auto* sample = new CSoundSample(name, this, m_files, rate);
    if (!sample->Load(useDefault)) {
        // Never listed, so Release may count down without the cache and its lock.
        sample->m_cache = nullptr;
        sample->Release();
        return nullptr;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    if (CSoundSample* const* found = m_map.Find(name)) {
        // Another thread read the same name meanwhile: its record is the shared one.
        (*found)->AddRef();
        CSoundSample* shared = *found;
        sample->m_cache = nullptr;
        // The duplicate was never handed out; its only reference is ours, so it is deleted
        // directly.
        delete sample;
        return shared;
    }
    // No AddRef: the reference the record was constructed with becomes the caller's.
    m_map[CRefString(name)] = sample;
    sample->m_listed = true;
    return sample;
}

CSoundSample* CSampleCache::LoadPrivateWave(const char* name, int useDefault)
{
    if (name == nullptr)
        return nullptr;
    auto* sample = new CSoundSample(name, nullptr, m_files, GetOutputRate());
    if (!sample->Load(useDefault)) {
        sample->Release();
        return nullptr;
    }
    return sample;
}

int32_t CSampleCache::DropReference(CSoundSample* sample)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (const int32_t left = sample->m_refCount.fetch_sub(1, std::memory_order_acq_rel) - 1; left > 0)
        return left;
    if (sample->m_listed) {
        // Removal goes by name, so only a listed record may do it; another could take out a
        // namesake's entry.
        m_map.RemoveKey(sample->m_name.c_str());
        // The storage goes with the last entry; the next insertion makes it again.
        if (m_map.IsEmpty())
            m_map.RemoveAll();
    }
    sample->m_listed = false;
    sample->m_cache = nullptr;
    return 0;
}

void CSampleCache::ForEachSample(const std::function<void(CSoundSample*)>& fn)
{
    // The references taken with this copy keep the samples alive after the lock is released, even
    // if fn drops others.
    std::vector<CSoundSample*> samples;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_map.ForEach([&](const CRefString&, CSoundSample* sample) {
            sample->AddRef();
            samples.push_back(sample);
        });
    }
    for (CSoundSample* sample : samples) {
        fn(sample);
        sample->Release();
    }
}
