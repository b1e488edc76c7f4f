/*
 * Holds the bytes of a connection between the socket and the protocol code, either as one block
 * with a position or as a queue of NUL-terminated lines. The line buffer keeps consumed bytes in
 * front of a start offset and moves the rest down only when appending. Its scan and tail offsets
 * must be adjusted together with that start.
 */
#include "lobby/lobby_buffers.h"

#include <algorithm>
#include <cstring>

bool CLobbyBlockBuffer::SetFrom(const uint8_t* data, uint32_t size)
{
    if (!IsFinished())
        return false;
    m_data.assign(data, data + size);
    m_position = 0;
    // An empty block is held as well, and counts as finished at once because position and size are
    // both 0.
    m_held = true;
    return size != 0;
}

bool CLobbyBlockBuffer::Allocate(uint32_t size)
{
    if (!IsFinished())
        return false;
    m_data.assign(size, 0);
    m_position = 0;
    m_held = true;
    return true;
}

void CLobbyBlockBuffer::Reset()
{
    m_data.clear();
    m_position = 0;
    m_held = false;
}

bool CLobbyBlockBuffer::Advance(uint32_t n)
{
    // Clamping keeps the position from passing the size, which RemainingSize needs for its
    // unsigned subtraction.
    m_position += std::min(n, RemainingSize());
    return m_position == m_data.size();
}

CLobbyLineBuffer::CLobbyLineBuffer(size_t maxLine) : m_maxLine(maxLine) { m_bytes.reserve(4096); }

void CLobbyLineBuffer::Compact()
{
    if (m_start == 0)
        return;
    if (m_start >= m_bytes.size()) {
        m_bytes.clear();
        m_tailStart = 0;
    } else if (m_start >= m_bytes.size() / 2) {
        // With 4096 bytes stored and a start of 3000, the last 1096 move to the front and a tail
        // start of 4000 becomes 1000. m_scanned counts from the start, so it stays valid.
        m_bytes.erase(m_bytes.begin(), m_bytes.begin() + ptrdiff_t(m_start));
        m_tailStart = m_tailStart > m_start ? m_tailStart - m_start : 0;
    } else {
        return;
    }
    m_start = 0;
}

void CLobbyLineBuffer::AppendLine(std::string_view text)
{
    Compact();
    m_bytes.insert(m_bytes.end(), text.begin(), text.end());
    m_bytes.push_back(0);
    m_tailStart = m_bytes.size();
}

void CLobbyLineBuffer::AppendBytes(const uint8_t* data, size_t size)
{
    if (size == 0)
        return;
    // While an oversized line is being skipped, bytes are thrown away up to and including its NUL.
    // The line is counted there, once, however many chunks it took.
    if (m_skipping) {
        const void* end = std::memchr(data, 0, size);
        if (end == nullptr)
            return;
        const size_t used = size_t(static_cast<const uint8_t*>(end) - data) + 1;
        data += used;
        size -= used;
        m_skipping = false;
        ++m_dropped;
    }
    Compact();
    const size_t at = m_bytes.size();
    m_bytes.insert(m_bytes.end(), data, data + size);
    const void* last = size != 0 ? memrchr(data, 0, size) : nullptr;
    // Everything after the last NUL in the new bytes is the partial line; without a NUL the
    // earlier tail start still holds.
    if (last != nullptr)
        m_tailStart = at + size_t(static_cast<const uint8_t*>(last) - data) + 1;
    // A partial line that is already too long will never be popped: drop what there is now.
    if (m_bytes.size() - std::max(m_tailStart, m_start) > m_maxLine) {
        // Only the partial line is cut off, and complete lines before it stay. A partial line of
        // exactly m_maxLine bytes is kept, since its NUL may come next.
        m_bytes.resize(std::max(m_tailStart, m_start));
        m_scanned = std::min(m_scanned, m_bytes.size() - m_start);
        m_skipping = true;
    }
}

bool CLobbyLineBuffer::HasLine()
{
    const size_t from = m_start + m_scanned;
    if (from >= m_bytes.size())
        return false;
    if (std::memchr(m_bytes.data() + from, 0, m_bytes.size() - from) != nullptr)
        return true;
    // No NUL was found, so the next search starts at the bytes added later.
    m_scanned = m_bytes.size() - m_start;
    return false;
}

bool CLobbyLineBuffer::PopLine(std::string_view* line)
{
    for (;;) {
        const size_t from = m_start + m_scanned;
        const void* end =
            from < m_bytes.size() ? std::memchr(m_bytes.data() + from, 0, m_bytes.size() - from) : nullptr;
        if (end == nullptr) {
            m_scanned = m_bytes.size() - m_start;
            return false;
        }
        const size_t nul = size_t(static_cast<const uint8_t*>(end) - m_bytes.data());
        const size_t length = nul - m_start;
        const char* text = reinterpret_cast<const char*>(m_bytes.data() + m_start);
        // Moving the offset leaves the bytes in place, so the returned view stays readable until
        // the next append.
        m_start = nul + 1;
        m_scanned = 0;
        // Catches oversized lines that arrived together with their NUL and so never stood as a
        // partial line.
        if (length > m_maxLine) {
            ++m_dropped;
            continue;
        }
        *line = std::string_view(text, length);
        return true;
    }
}

bool CLobbyLineBuffer::Drop(size_t n)
{
    n = std::min(n, Length());
    m_start += n;
    // The scanned count shrinks with the front: 100 scanned and 30 dropped leaves 70.
    m_scanned = m_scanned > n ? m_scanned - n : 0;
    if (m_start < m_bytes.size())
        return false;
    m_bytes.clear();
    m_start = 0;
    m_scanned = 0;
    m_tailStart = 0;
    return true;
}

void CLobbyLineBuffer::Clear()
{
    m_bytes.clear();
    m_start = 0;
    m_scanned = 0;
    m_tailStart = 0;
    m_skipping = false;
}
