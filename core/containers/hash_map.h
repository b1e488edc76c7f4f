#pragma once
// CHashMap: a chained hash map whose nodes come from blocks (no allocation per insertion; nodes
// go back to a free list and are only returned to the system when the map is destroyed). The
// key kind decides hash and comparison (SHashKey below):
//   CRefString  - HashNameNoCase / EqualsNoCase (names, case ignored for A-Z);
//   CRefWString - HashNameNoCaseWide / EqualsNoCaseWide;
//   SKey16      - HashKey16 over the 16 bytes;
//   integers    - the value itself.
// Walks visit the buckets in order and each chain from its head, so the order depends only on
// the keys inserted and the order of insertion, never on addresses (which is why there are no
// pointer keys).

#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

#include "core/app/memory.h"
#include "core/containers/block_chain.h"
#include "core/text/ref_string.h"

// A 16-byte identity key.
struct SKey16 {
    uint8_t bytes[16];
    bool operator==(const SKey16& other) const { return std::memcmp(bytes, other.bytes, 16) == 0; }
};

template <class K, class Enable = void>
struct SHashKey;

template <class K>
struct SHashKey<K, std::enable_if_t<std::is_integral_v<K> || std::is_enum_v<K>>> {
    static uint32_t Hash(K key) { return static_cast<uint32_t>(key); }
    static bool Equals(K a, K b) { return a == b; }
};

template <>
struct SHashKey<CRefString> {
    static uint32_t Hash(const CRefString& key) { return HashNameNoCase(key.GetText()); }
    static uint32_t Hash(const char* key) { return HashNameNoCase(key); }
    static bool Equals(const CRefString& a, const CRefString& b) { return EqualsNoCase(a, b.GetText()) != 0; }
    static bool Equals(const CRefString& a, const char* b) { return EqualsNoCase(a, b) != 0; }
};

template <>
struct SHashKey<CRefWString> {
    static uint32_t Hash(const CRefWString& key) { return HashNameNoCaseWide(key.GetText()); }
    static uint32_t Hash(const char16_t* key) { return HashNameNoCaseWide(key); }
    static bool Equals(const CRefWString& a, const CRefWString& b) { return EqualsNoCaseWide(a, b.GetText()) != 0; }
    static bool Equals(const CRefWString& a, const char16_t* b) { return EqualsNoCaseWide(a, b) != 0; }
};

template <>
struct SHashKey<SKey16> {
    static uint32_t Hash(const SKey16& key) { return HashKey16(key.bytes); }
    static bool Equals(const SKey16& a, const SKey16& b) { return a == b; }
};

template <class K, class V, class KeyTraits = SHashKey<K>>
class CHashMap {
public:
    struct SNode {
        SNode* next;
        K key;
        V value;
    };

    // bucketCount buckets (made on the first insertion); nodes come in blocks of nodesPerBlock.
    explicit CHashMap(int32_t bucketCount = 17, int32_t nodesPerBlock = 10)
        : m_bucketCount(bucketCount > 0 ? bucketCount : 17), m_nodesPerBlock(nodesPerBlock > 0 ? nodesPerBlock : 10)
    {
    }
    CHashMap(const CHashMap&) = delete;
    CHashMap& operator=(const CHashMap&) = delete;
    virtual ~CHashMap() { RemoveAll(); }

    // Sets the bucket count; only allowed while the map is empty (otherwise ignored).
    void InitHashTable(int32_t bucketCount)
    {
        if (m_count != 0 || bucketCount <= 0)
            return;
        FreeMemory(m_buckets);
        m_buckets = nullptr;
        m_bucketCount = bucketCount;
    }

    int32_t GetCount() const { return m_count; }
    int32_t GetBucketCount() const { return m_bucketCount; }
    bool IsEmpty() const { return m_count == 0; }

    // The value stored under key, or null.
    template <class L>
    V* Find(const L& key) const
    {
        SNode* node = FindNode(key);
        return node != nullptr ? &node->value : nullptr;
    }
    template <class L>
    bool Lookup(const L& key, V& out) const
    {
        const V* v = Find(key);
        if (v == nullptr)
            return false;
        out = *v;
        return true;
    }

    // The value under key, inserted empty when missing.
    V& operator[](const K& key)
    {
        if (SNode* node = FindNode(key))
            return node->value;
        return Insert(key)->value;
    }
    void SetAt(const K& key, const V& value) { (*this)[key] = value; }

    // Removes key; returns whether it was there. The node goes back to the free list.
    template <class L>
    bool RemoveKey(const L& key)
    {
        if (m_buckets == nullptr)
            return false;
        SNode** link = &m_buckets[KeyTraits::Hash(key) % static_cast<uint32_t>(m_bucketCount)];
        for (SNode* node = *link; node != nullptr; link = &node->next, node = node->next) {
            if (KeyTraits::Equals(node->key, key)) {
                *link = node->next;
                FreeNode(node);
                return true;
            }
        }
        return false;
    }

    // Releases every entry, the buckets and the node blocks.
    void RemoveAll()
    {
        if (m_buckets != nullptr)
            for (int32_t b = 0; b < m_bucketCount; ++b)
                for (SNode* node = m_buckets[b]; node != nullptr; node = node->next) {
                    node->key.~K();
                    node->value.~V();
                }
        FreeMemory(m_buckets);
        m_buckets = nullptr;
        m_count = 0;
        m_freeList = nullptr;
        FreeBlockChain(&m_blocks);
    }

    // Calls fn(key, value) for every entry, bucket by bucket.
    template <class F>
    void ForEach(F&& fn) const
    {
        if (m_buckets == nullptr)
            return;
        for (int32_t b = 0; b < m_bucketCount; ++b)
            for (SNode* node = m_buckets[b]; node != nullptr; node = node->next)
                fn(static_cast<const K&>(node->key), node->value);
    }

protected:
    template <class L>
    SNode* FindNode(const L& key) const
    {
        if (m_buckets == nullptr)
            return nullptr;
        for (SNode* node = m_buckets[KeyTraits::Hash(key) % static_cast<uint32_t>(m_bucketCount)]; node != nullptr;
             node = node->next)
            if (KeyTraits::Equals(node->key, key))
                return node;
        return nullptr;
    }

    SNode* Insert(const K& key)
    {
        K copy(key); // key may live in a node of this map
        if (m_buckets == nullptr)
            m_buckets = static_cast<SNode**>(AllocateZeroed(sizeof(SNode*) * static_cast<size_t>(m_bucketCount)));
        SNode* node = NewNode();
        new (&node->key) K(std::move(copy));
        uint32_t b = KeyTraits::Hash(node->key) % static_cast<uint32_t>(m_bucketCount);
        node->next = m_buckets[b];
        m_buckets[b] = node;
        return node;
    }

    // A node from the free list with an empty value; the count grows by 1. When the free list
    // is empty a block of nodes is allocated and its nodes are handed out first to last.
    SNode* NewNode()
    {
        if (m_freeList == nullptr) {
            auto* nodes = static_cast<SNode*>(AllocChainBlock(&m_blocks, m_nodesPerBlock, sizeof(SNode)));
            for (int32_t i = m_nodesPerBlock - 1; i >= 0; --i) {
                nodes[i].next = m_freeList;
                m_freeList = &nodes[i];
            }
        }
        SNode* node = m_freeList;
        m_freeList = node->next;
        ++m_count;
        new (&node->value) V();
        return node;
    }

    void FreeNode(SNode* node)
    {
        node->key.~K();
        node->value.~V();
        node->next = m_freeList;
        m_freeList = node;
        --m_count;
    }

    SNode** m_buckets = nullptr;
    int32_t m_bucketCount;
    int32_t m_count = 0;
    SNode* m_freeList = nullptr;
    void* m_blocks = nullptr;
    int32_t m_nodesPerBlock;
};
