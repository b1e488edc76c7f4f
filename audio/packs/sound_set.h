#pragma once
// CSoundSet: the wave packs of one sound-pack record of the parameter database, one pack per
// sound slot (a game object's slots 0 to 7, a race's talk messages). Slot k is null where the
// record names no pack, or where neither that pack nor "SND_DEFAULT" can be read.
//
// CSoundSetCache shares the sets by the record's template reference (id) without holding a
// reference of its own; a set leaves it with its last reference. The record's pack names come
// from the sound-pack records the program binds (ISoundPackRecords), the packs from the wave-pack
// cache. Sets are acquired and released on the game side (main or game thread).

#include "audio/packs/record_cache.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

class CSoundSetCache;
class CWavePack;
class CWavePackCache;

// The pack names of the sound-pack records.
class ISoundPackRecords {
public:
    virtual ~ISoundPackRecords() = default;
    // The names of the record of a template reference, slot by slot (an empty name for a slot
    // without a pack); false when there is no such record.
    virtual bool GetPackNames(uint32_t id, std::vector<std::string>* names) = 0;
};

class CSoundSet {
public:
    void AddRef() { m_refCount.fetch_add(1, std::memory_order_relaxed); }
    // Drops one reference; the count left (0 when the set was destroyed).
    virtual int32_t Release();

    // Fills the slots from the record of the id: a named slot gets its pack, an unnamed one keeps
    // what it held. 1.
    int Build(uint32_t id);

    uint32_t GetId() const { return m_id; }
    int32_t GetPackCount() const { return static_cast<int32_t>(m_packs.size()); }
    // The pack of a slot; null for an empty slot or one past the set's end.
    CWavePack* GetPack(int32_t slot) const;
    int32_t GetRefCount() const { return m_refCount.load(std::memory_order_relaxed); }

protected:
    // A set outside any cache, without packs (test doubles).
    CSoundSet() = default;
    virtual ~CSoundSet();

private:
    friend class CSoundSetCache;
    template <class, class, class>
    friend class TRecordCache;
    explicit CSoundSet(CSoundSetCache* cache) : m_cache(cache) {}
    // What the cache keeps of a set.
    int32_t DropReference() { return m_refCount.fetch_sub(1, std::memory_order_acq_rel) - 1; }
    bool Listed() const { return m_listed; }
    void SetListed(bool listed) { m_listed = listed; }
    void ForgetCache() { m_cache = nullptr; }

    std::vector<CWavePack*> m_packs; // counted, null where empty
    std::atomic<int32_t> m_refCount{1};
    uint32_t m_id = 0;
    CSoundSetCache* m_cache = nullptr; // cleared when the cache goes first
    bool m_listed = false;
};

class CSoundSetCache {
public:
    static constexpr int32_t kStartBuckets = 101;

    // records may be null (every set is then empty).
    // Sets still referenced when the cache goes live on, unlisted.
    CSoundSetCache(CWavePackCache& packs, ISoundPackRecords* records) : m_packs(packs), m_records(records) {}
    CSoundSetCache(const CSoundSetCache&) = delete;
    CSoundSetCache& operator=(const CSoundSetCache&) = delete;

    void SetRecords(ISoundPackRecords* records) { m_records = records; }
    // Only while the cache is empty.
    void SetBucketCount(int32_t buckets) { m_sets.SetBucketCount(buckets); }
    // The cached set of the id with one more reference, or a newly built one; never null.
    CSoundSet* AcquireSoundSet(uint32_t id);
    int32_t GetCount() const { return m_sets.GetCount(); }

private:
    friend class CSoundSet;
    // Sets are filed by id / 16.
    struct SIdKey {
        static uint32_t Hash(uint32_t id) { return id >> 4; }
        static bool Equals(uint32_t a, uint32_t b) { return a == b; }
    };

    CWavePackCache& m_packs;
    ISoundPackRecords* m_records;
    TRecordCache<uint32_t, CSoundSet, SIdKey> m_sets;
};
