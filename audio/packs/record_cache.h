#pragma once
// TRecordCache: the shared part of the wave-pack and sound-set caches. It lists counted records
// by key without holding a reference of its own: a record leaves the list with its last
// reference, and the map's storage goes with its last entry (the next insertion makes it again).
// Records that outlive the cache are unlisted when it goes. All of it under the cache's lock.
//
// A record gives the cache: AddRef(), DropReference() (the count left), and the flags Listed()
// and SetListed(bool) with ForgetCache() (the cache is going).

#include "core/containers/hash_map.h"

#include <cstdint>
#include <mutex>
#include <vector>

template <class Key, class Record, class KeyTraits = SHashKey<Key>>
class TRecordCache {
public:
    TRecordCache() : m_map(17, 10) {}
    ~TRecordCache()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_map.ForEach([](const Key&, Record* record) {
            record->SetListed(false);
            record->ForgetCache();
        });
        m_map.RemoveAll();
    }
    TRecordCache(const TRecordCache&) = delete;
    TRecordCache& operator=(const TRecordCache&) = delete;

    // Only while the cache is empty.
    void SetBucketCount(int32_t buckets)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_map.InitHashTable(buckets);
    }
    int32_t GetCount() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_map.GetCount();
    }
    // The record listed under the key with one more reference, or null.
    template <class L>
    Record* Find(const L& key)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return FindLocked(key);
    }
    // Lists a new record, unless another thread listed one under the key meanwhile: that one is
    // returned with one more reference, and the new one stays the caller's.
    Record* Insert(const Key& key, Record* record)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (Record* listed = FindLocked(key))
            return listed;
        m_map[key] = record;
        record->SetListed(true);
        return record;
    }
    // Drops one reference of a record of this cache: the count left, read under the lock (another
    // thread may destroy the record as soon as it is released); 0 when it was the last (the record
    // is then unlisted, for the caller to destroy).
    template <class L>
    int32_t Drop(Record* record, const L& key)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (const int32_t left = record->DropReference(); left > 0)
            return left;
        if (record->Listed()) {
            m_map.RemoveKey(key);
            if (m_map.IsEmpty())
                m_map.RemoveAll();
        }
        record->SetListed(false);
        record->ForgetCache();
        return 0;
    }
    // Every listed record, each with one more reference for the caller to release.
    std::vector<Record*> Snapshot()
    {
        std::vector<Record*> records;
        std::lock_guard<std::mutex> lock(m_mutex);
        m_map.ForEach([&](const Key&, Record* record) {
            record->AddRef();
            records.push_back(record);
        });
        return records;
    }

private:
    template <class L>
    Record* FindLocked(const L& key)
    {
        Record* const* found = m_map.Find(key);
        if (found == nullptr)
            return nullptr;
        (*found)->AddRef();
        return *found;
    }

    mutable std::mutex m_mutex;
    CHashMap<Key, Record*, KeyTraits> m_map;
};
