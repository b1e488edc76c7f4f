/*
 * Forwards script image reads and writes to a stream and takes success from the stream's state
 * after each transfer.
 */
#include "script/stream_image_adapter.h"

#include <climits>

#include "core/io/stream.h"

bool CStreamImageAdapter::Read(void* buffer, uint32_t count)
{
    // A count above INT_MAX would not fit the int passed below.
    if (count > uint32_t(INT_MAX) || !m_stream.IsGood())
        return false;
    m_stream.Read(buffer, int(count));
    return m_stream.IsGood();
}

bool CStreamImageAdapter::Write(const void* buffer, uint32_t count)
{
    if (count > uint32_t(INT_MAX) || !m_stream.IsGood())
        return false;
    m_stream.Write(buffer, int(count));
    return m_stream.IsGood();
}
