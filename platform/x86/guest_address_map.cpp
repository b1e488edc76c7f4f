/*
 * Hands out address ranges from a map of free ranges and finds blocks in a second map. Reserve and
 * Release change only the free map, Add and Remove only the block map, so a caller has to keep the
 * two in step.
 */
#include "platform/x86/guest_address_map.h"

CGuestAddressMap::CGuestAddressMap(uint32_t begin, uint32_t end)
{
    if (end > begin)
        m_free[begin] = end - begin;
}

// Size 0 still takes one page and 4097 gives 8192; above 0xFFFFF000 the rounded size no longer
// fits 32 bits and becomes 0, which Reserve refuses.
uint32_t CGuestAddressMap::RoundToPages(uint32_t size)
{
    uint64_t pages = (uint64_t(size) + kPageSize - 1) / kPageSize;
    if (pages == 0)
        pages = 1;
    uint64_t bytes = pages * kPageSize;
    return bytes > 0xFFFFFFFFull ? 0 : static_cast<uint32_t>(bytes);
}

uint32_t CGuestAddressMap::Reserve(uint32_t mapped)
{
    if (mapped == 0)
        return 0;
    const uint64_t need = uint64_t(mapped) + kPageSize;
    // The lowest range that fits is taken from its front; the remainder goes back under its new
    // start.
    for (auto it = m_free.begin(); it != m_free.end(); ++it) {
        if (it->second < need)
            continue;
        const uint32_t address = it->first;
        const uint32_t rest = static_cast<uint32_t>(it->second - need);
        m_free.erase(it);
        if (rest)
            m_free[static_cast<uint32_t>(address + need)] = rest;
        return address;
    }
    return 0;
}

void CGuestAddressMap::Release(uint32_t address, uint32_t mapped)
{
    uint32_t start = address;
    uint64_t length = uint64_t(mapped) + kPageSize;
    // After a join, next is the range behind the erased one, so std::prev still finds the one
    // before start.
    auto next = m_free.lower_bound(start);
    if (next != m_free.end() && uint64_t(start) + length == next->first) {
        length += next->second;
        next = m_free.erase(next);
    }
    if (next != m_free.begin()) {
        auto prev = std::prev(next);
        if (uint64_t(prev->first) + prev->second == start) {
            start = prev->first;
            length += prev->second;
            m_free.erase(prev);
        }
    }
    m_free[start] = static_cast<uint32_t>(length);
}

CGuestAddressMap::SBlock* CGuestAddressMap::Find(uint32_t address)
{
    auto it = m_blocks.find(address);
    return it == m_blocks.end() ? nullptr : &it->second;
}

const CGuestAddressMap::SBlock* CGuestAddressMap::Containing(uint32_t address, uint32_t size, uint32_t* start) const
{
    auto it = m_blocks.upper_bound(address);
    if (it == m_blocks.begin())
        return nullptr;
    --it;
    const uint64_t offset = uint64_t(address) - it->first;
    // The 64-bit sum cannot wrap, and the guard page is outside mapped.
    if (offset + size > it->second.mapped)
        return nullptr;
    if (start)
        *start = it->first;
    return &it->second;
}
