/*
 * Keeps one owned heap block and resizes it in place while spare capacity lasts, otherwise by
 * moving the bytes to a larger zeroed block.
 */
#include "script/byte_array.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

CByteArray::~CByteArray() { std::free(m_data); }

void CByteArray::SetSize(int32_t n, int32_t growStep, int freeIfEmpty)
{
    if (growStep != -1)
        m_growStep = growStep;
    if (n < 0)
        n = 0;
    if (n == 0 && freeIfEmpty != 0) {
        std::free(m_data);
        m_data = nullptr;
        m_count = m_capacity = 0;
        return;
    }
    if (m_data == nullptr) {
        m_data = static_cast<uint8_t*>(std::calloc(n > 0 ? n : 1, 1));
        m_count = m_capacity = n;
        return;
    }
    if (n <= m_capacity) {
        // An earlier, larger count may have left bytes here, so they are cleared before they count
        // again.
        if (n > m_count)
            std::memset(m_data + m_count, 0, n - m_count);
        m_count = n;
        return;
    }
    int32_t step = m_growStep;
    // A count of 100 gives a step of 12, and a count of 8 gives 1, raised to 4.
    if (step == 0)
        step = std::clamp(m_count / 8, 4, 1024);
    int64_t wanted = static_cast<int64_t>(m_capacity) + step;
    int32_t capacity = wanted > n ? static_cast<int32_t>(std::min<int64_t>(wanted, INT32_MAX)) : n;
    auto* block = static_cast<uint8_t*>(std::calloc(capacity, 1));
    std::memcpy(block, m_data, m_count);
    std::free(m_data);
    m_data = block;
    m_capacity = capacity;
    m_count = n;
}
