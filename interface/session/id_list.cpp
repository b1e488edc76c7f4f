/*
 * Manages a reusable id buffer in which count and capacity are separate. Adding, assigning and
 * appending all enlarge it through one reallocation step, while removal closes gaps in place and
 * leaves the capacity alone.
 */
#include "interface/session/id_list.h"

#include <cstring>
#include <utility>

void CIdList::Reserve(int32_t capacity, int32_t keep)
{
    uint32_t* data = new uint32_t[static_cast<size_t>(capacity)];
    // A new list has no buffer, so nothing is copied for it; keep must not exceed either buffer's
    // size.
    if (keep > 0)
        std::memcpy(data, m_data, sizeof(uint32_t) * static_cast<size_t>(keep));
    delete[] m_data;
    m_data = data;
    m_capacity = capacity;
}

void CIdList::Add(uint32_t id)
{
    if (m_count == m_capacity)
        Reserve(m_capacity + kGrowStep, m_count);
    m_data[m_count++] = id;
}

void CIdList::Assign(const uint32_t* ids, int32_t n)
{
    if (n < 0)
        n = 0;
    // Keeps 0 ids because the copy below overwrites them all.
    if (n > m_capacity)
        Reserve(n, 0);
    // The move tolerates ids that lie in this list's own buffer, as when a list is assigned to
    // itself.
    if (n > 0)
        std::memmove(m_data, ids, sizeof(uint32_t) * static_cast<size_t>(n));
    m_count = n;
}

void CIdList::Append(const uint32_t* ids, int32_t n)
{
    if (n <= 0)
        return;
    if (m_count + n > m_capacity)
        Reserve(m_count + n, m_count);
    std::memcpy(m_data + m_count, ids, sizeof(uint32_t) * static_cast<size_t>(n));
    m_count += n;
}

void CIdList::RemoveEach(const uint32_t* ids, int32_t n)
{
    if (n <= 0 || m_count == 0)
        return;
    // The removed ids usually come in list order: each search starts where the last one ended
    // and wraps around, so such a removal walks the list about once.
    int32_t cursor = 0;
    for (int32_t k = 0; k < n && m_count > 0; ++k) {
        if (cursor >= m_count)
            cursor = 0;
        int32_t found = -1;
        for (int32_t i = cursor; i < m_count; ++i)
            if (m_data[i] == ids[k]) {
                found = i;
                break;
            }
        // Second half of the search, run only if nothing was found from the cursor to the end.
        for (int32_t i = 0; found < 0 && i < cursor; ++i)
            if (m_data[i] == ids[k])
                found = i;
        if (found < 0)
            continue;
        std::memmove(m_data + found, m_data + found + 1, sizeof(uint32_t) * static_cast<size_t>(m_count - found - 1));
        --m_count;
        // The next id has slid into this slot: removing 6 and 8 from 5 6 7 8 finds 6 at 1, then
        // resumes at 1 on 7 and finds 8 at 2.
        cursor = found;
    }
}

bool CIdList::SameIds(const CIdList& other) const
{
    // The zero test keeps null buffers of empty lists out of memcmp.
    return m_count == other.m_count &&
           (m_count == 0 || std::memcmp(m_data, other.m_data, sizeof(uint32_t) * static_cast<size_t>(m_count)) == 0);
}

void CIdList::Swap(CIdList& other)
{
    std::swap(m_data, other.m_data);
    std::swap(m_count, other.m_count);
    std::swap(m_capacity, other.m_capacity);
}
