/*
 * Copies bytes out of a borrowed input range and appends written bytes to a separate owned vector,
 * so output is not read back.
 */
#include "script/image_stream.h"

#include <cstring>

bool CImageMemoryStream::Read(void* buffer, uint32_t count) {
    if (count > m_size - m_position) {
        // A short read uses up the rest of the input.
        m_position = m_size;
        return false;
    }
    if (count) std::memcpy(buffer, m_in + m_position, count);
    m_position += count;
    return true;
}

bool CImageMemoryStream::Write(const void* buffer, uint32_t count) {
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    m_out.insert(m_out.end(), bytes, bytes + count);
    return true;
}
