#pragma once
// CIdList: a plain list of 32-bit entity ids (the ids by which the peers of a session name map
// objects). The order path keeps several of them (the last unit list sent, the one being packed,
// every sender's list as the peers know it) and reuses them for every order, so a list only ever
// grows: adding one id to a full list grows it by 10, assigning n ids reallocates to exactly n
// when the capacity is short, appending n ids grows it to exactly count + n when short.

#include <cstdint>

class CIdList {
public:
    static constexpr int32_t kGrowStep = 10;

    CIdList() = default;
    ~CIdList() { delete[] m_data; }
    CIdList(const CIdList&) = delete;
    CIdList& operator=(const CIdList&) = delete;

    int32_t GetCount() const { return m_count; }
    int32_t GetCapacity() const { return m_capacity; }
    uint32_t* GetData() { return m_data; }
    const uint32_t* GetData() const { return m_data; }
    uint32_t operator[](int32_t i) const { return m_data[i]; }

    // Empties the list; the buffer stays for the next use.
    void Clear() { m_count = 0; }
    void Add(uint32_t id);
    void Assign(const uint32_t* ids, int32_t n);
    void Assign(const CIdList& other) { Assign(other.m_data, other.m_count); }
    void Append(const uint32_t* ids, int32_t n);
    // Removes each given id at most once (its first occurrence not yet removed), keeping the order
    // of the ids that remain; nothing when either list is empty.
    void RemoveEach(const uint32_t* ids, int32_t n);
    // The same ids in the same order.
    bool SameIds(const CIdList& other) const;
    // Exchanges the contents (and buffers) of two lists.
    void Swap(CIdList& other);

private:
    // Makes room for `capacity` ids, keeping the first `keep` ones.
    void Reserve(int32_t capacity, int32_t keep);

    uint32_t* m_data = nullptr;
    int32_t m_count = 0;
    int32_t m_capacity = 0;
};
