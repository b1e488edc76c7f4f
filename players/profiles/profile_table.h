#pragma once
// CProfileTable: the keyed tables of a player profile, from unsigned 32-bit keys (a race, a
// campaign index) to values of one saveable kind (a design list, a string list). 17 buckets made
// on first use, bucket = (key / 16) mod 17; nodes come from blocks of 10 that are freed only with
// the table, and a new node goes to the front of its bucket's chain. The walk order (buckets 0 to
// 16, each chain from its front) is the order of the saved form, so a table saved, loaded and
// saved again gives the same bytes.
//
// Saved form: entry count (u32), then per entry the key (u32) and the value in its own form.
// Loading reads entry after entry while the stream stays good: a damaged count ends with the
// stream, never with an allocation the data does not back.

#include "core/containers/array_stream.h"
#include "core/containers/string_array.h"
#include "core/io/streams/stream.h"
#include "core/io/streams/stream_values.h"
#include "players/tech/player_tech.h"

#include <cstdint>
#include <memory>
#include <vector>

// The stream forms of the two value kinds; 1 when the stream is still good.
inline int SaveProfileValue(CStream& stream, CUnitDesignList& value)
{
    value.Save(&stream);
    return stream.IsGood() ? 1 : 0;
}
inline int LoadProfileValue(CStream& stream, CUnitDesignList& value)
{
    value.Load(&stream);
    return stream.IsGood() ? 1 : 0;
}
inline int SaveProfileValue(CStream& stream, CStringArray& value) { return SaveArray(stream, value); }
inline int LoadProfileValue(CStream& stream, CStringArray& value) { return LoadArray(stream, value); }

template <class T>
class CProfileTable {
public:
    static constexpr uint32_t kBuckets = 17;
    static constexpr int kBlockNodes = 10;

    CProfileTable() = default;
    CProfileTable(const CProfileTable&) = delete;
    CProfileTable& operator=(const CProfileTable&) = delete;
    CProfileTable(CProfileTable&&) noexcept = default;
    CProfileTable& operator=(CProfileTable&&) noexcept = default;

    static uint32_t BucketOf(uint32_t key) { return (key / 16) % kBuckets; }

    int32_t GetCount() const { return m_count; }

    T* Find(uint32_t key)
    {
        if (!m_buckets)
            return nullptr;
        for (SNode* node = m_buckets[BucketOf(key)]; node != nullptr; node = node->next)
            if (node->key == key)
                return &node->value;
        return nullptr;
    }

    const T* Find(uint32_t key) const { return const_cast<CProfileTable*>(this)->Find(key); }

    // The value of the key; a new key gets an empty value at the front of its chain.
    T& FindOrInsert(uint32_t key)
    {
        if (T* found = Find(key))
            return *found;
        if (!m_buckets)
            m_buckets = std::make_unique<SNode*[]>(kBuckets);
        if (m_blocks.empty() || m_usedInBlock == kBlockNodes) {
            m_blocks.push_back(std::make_unique<SNode[]>(kBlockNodes));
            m_usedInBlock = 0;
        }
        SNode* node = &m_blocks.back()[m_usedInBlock++];
        node->bucket = BucketOf(key);
        node->key = key;
        node->next = m_buckets[node->bucket];
        m_buckets[node->bucket] = node;
        ++m_count;
        return node->value;
    }

    // Destroys every value and frees the buckets and the node blocks.
    void Clear()
    {
        m_buckets.reset();
        m_blocks.clear();
        m_usedInBlock = 0;
        m_count = 0;
    }

    // Calls f(key, value) in the walk order.
    template <class F>
    void ForEach(F&& f)
    {
        if (!m_buckets)
            return;
        for (uint32_t b = 0; b < kBuckets; ++b)
            for (SNode* node = m_buckets[b]; node != nullptr; node = node->next)
                f(node->key, node->value);
    }

    // 1 when the stream is still good; a value that fails marks the stream (kStreamRefused).
    int Save(CStream& stream)
    {
        WriteValue(stream, uint32_t(m_count));
        ForEach([&](uint32_t key, T& value) {
            WriteValue(stream, key);
            if (stream.IsGood() && SaveProfileValue(stream, value) == 0 && stream.IsGood())
                stream.SetError(kStreamRefused);
        });
        return stream.IsGood() ? 1 : 0;
    }

    // Adds the stored entries to the table (callers empty it first).
    int Load(CStream& stream)
    {
        uint32_t count = 0;
        if (ReadValue(stream, count) == 0)
            return 0;
        for (uint32_t i = 0; i < count && stream.IsGood(); ++i) {
            uint32_t key = 0;
            if (ReadValue(stream, key) == 0)
                break;
            LoadProfileValue(stream, FindOrInsert(key));
        }
        return stream.IsGood() ? 1 : 0;
    }

private:
    struct SNode {
        SNode* next = nullptr;
        uint32_t bucket = 0;
        uint32_t key = 0;
        T value;
    };

    std::unique_ptr<SNode*[]> m_buckets;
    std::vector<std::unique_ptr<SNode[]>> m_blocks;
    int m_usedInBlock = 0;
    int32_t m_count = 0;
};
