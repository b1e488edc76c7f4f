/*
 * Streams over a memory block that belongs to the caller. The stream keeps pointers to the
 * caller's block pointer and length and updates both as it writes, so those variables must outlive
 * it. Reads stop at the current length; writes past the capacity reallocate, which can move the
 * block, so callers must fetch its address again afterwards.
 */
#include "core/io/streams/memory_stream.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

CMemoryStream::CMemoryStream(void** block, int* length, uint32_t mode, int initialLength, int growStep)
{
    Open(block, length, mode, initialLength, growStep);
}

CMemoryStream::~CMemoryStream() { Close(); }

int CMemoryStream::Open(void** block, int* length, uint32_t mode, int initialLength, int growStep)
{
    if (block == nullptr || length == nullptr || initialLength < -1 || growStep < 0) {
        m_error = kStreamFailed;
        return 0;
    }
    if (*block == nullptr || *length < 0)
        *length = 0;
    if (initialLength == -1)
        initialLength = *length;
    // A grow step of 0 means a fixed block, except when there is nothing in it yet: then the
    // default step applies.
    if ((*block == nullptr || *length == 0) && growStep == 0)
        growStep = kDefaultGrowStep;
    if (CStream::Open(mode, 0, initialLength) == 0)
        return 0;
    m_block = block;
    m_length = length;
    m_cursor = 0;
    m_capacity = (mode & kStreamWrite) != 0 ? initialLength : 0;
    m_growStep = growStep;
    return 1;
}

int CMemoryStream::RawRead(void* buffer, int* count, int position)
{
    // A negative position continues after the last read; in RawWrite it appends at the end
    // instead.
    const int from = position >= 0 ? position : m_cursor;
    const int left = *m_length - from;
    if (*count <= 0 || left <= 0 || *m_block == nullptr) {
        *count = 0;
        return kStreamEnd;
    }
    const int n = std::min(*count, left);
    std::memcpy(buffer, static_cast<const uint8_t*>(*m_block) + from, static_cast<size_t>(n));
    m_cursor = from + n;
    *count = n;
    return kStreamGood;
}

int CMemoryStream::RawWrite(const void* buffer, int* count, int position)
{
    const int64_t at = position >= 0 ? position : *m_length;
    const int64_t end = at + std::max(*count, 0);
    // Never below the present length, so overwriting bytes in the middle does not shorten the
    // data.
    const int64_t needed = std::max<int64_t>(end, *m_length);
    if (needed > m_capacity || *m_block == nullptr) {
        if (m_growStep == 0 || needed > INT_MAX) {
            *count = 0;
            return kStreamFailed;
        }
        // Whole grow steps, and at least half the present capacity more: a block written a
        // buffer at a time is copied a bounded number of times per byte, not once per step.
        int64_t capacity = m_capacity;
        if (capacity < needed) {
            // With capacity 100, needed 101 and step 64, wanted is 150; the 50 missing bytes round
            // up to one step, giving 164.
            const int64_t wanted = std::max<int64_t>(needed, capacity + capacity / 2);
            capacity += (wanted - capacity + m_growStep - 1) / m_growStep * m_growStep;
        }
        capacity = std::min<int64_t>(std::max<int64_t>(capacity, 1), INT_MAX);
        // Kept apart from *m_block because a failed realloc leaves the old block valid and still
        // the caller's.
        auto* grown = static_cast<uint8_t*>(std::realloc(*m_block, static_cast<size_t>(capacity)));
        if (grown == nullptr) {
            *count = 0;
            return kStreamFailed;
        }
        *m_block = grown;
        m_capacity = static_cast<int>(capacity);
    }
    auto* data = static_cast<uint8_t*>(*m_block);
    // A write beyond the end zeroes the gap: length 10 and position 14 clear bytes 10 to 13.
    if (at > *m_length)
        std::memset(data + *m_length, 0, static_cast<size_t>(at - *m_length));
    std::memcpy(data + at, buffer, static_cast<size_t>(end - at));
    *m_length = static_cast<int>(needed);
    *count = static_cast<int>(end - at);
    return kStreamGood;
}
