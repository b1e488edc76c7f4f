#pragma once
// A growable list of 32-bit signed keys kept in ascending order, duplicates allowed. The
// technology lists of a player are all of this kind: research indices and type keys
// ((record type << 16) | version), searched by binary search.

#include <algorithm>
#include <cstdint>
#include <vector>

class CSortedIntList {
public:
    // Inserts the key before the first element not less than it; its index.
    int Insert(int32_t key)
    {
        const auto at = std::lower_bound(m_keys.begin(), m_keys.end(), key);
        const int index = int(at - m_keys.begin());
        m_keys.insert(at, key);
        return index;
    }
    // The index of the first element not less than the key (the count when there is none).
    int LowerBound(int32_t key) const
    {
        return int(std::lower_bound(m_keys.begin(), m_keys.end(), key) - m_keys.begin());
    }
    // The index of the first element equal to the key, or -1.
    int BinarySearchSorted(int32_t key) const
    {
        const int index = LowerBound(key);
        return index < GetCount() && m_keys[size_t(index)] == key ? index : -1;
    }
    bool Contains(int32_t key) const { return BinarySearchSorted(key) != -1; }
    // Removes the first element equal to the key; whether there was one.
    bool Remove(int32_t key)
    {
        const int index = BinarySearchSorted(key);
        if (index == -1)
            return false;
        m_keys.erase(m_keys.begin() + index);
        return true;
    }
    // Appends without keeping the order: saved lists come back in their stored order.
    void Append(int32_t key) { m_keys.push_back(key); }
    // Overwrites one element; the caller keeps the order (a new version of the same type).
    void Set(int index, int32_t key) { m_keys[size_t(index)] = key; }
    // Empties the list and frees its storage.
    void Clear() { std::vector<int32_t>().swap(m_keys); }

    int GetCount() const { return int(m_keys.size()); }
    int32_t operator[](int index) const { return m_keys[size_t(index)]; }
    auto begin() const { return m_keys.begin(); }
    auto end() const { return m_keys.end(); }
    bool operator==(const CSortedIntList&) const = default;

private:
    std::vector<int32_t> m_keys;
};
