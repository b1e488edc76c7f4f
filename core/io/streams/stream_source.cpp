#include "core/io/streams/stream_source.h"

#include "core/io/streams/memory_stream.h"
#include "core/io/streams/raw_file_stream.h"

std::unique_ptr<CStream> CFileStreamSource::OpenRead(uint32_t mode, int dataStart, int size)
{
    auto stream = std::make_unique<CRawFileStream>();
    if (stream->Open(m_path.c_str(), mode, dataStart, size) == 0)
        return nullptr;
    return stream;
}

CMemoryStreamSource::CMemoryStreamSource(const void* data, int length)
    // Read streams never write through the block pointer.
    : m_data(const_cast<void*>(data)), m_length(data != nullptr && length > 0 ? length : 0)
{
}

namespace {

// A memory stream over [dataStart, dataStart + size) of a block: the stream sees a block of its
// own that begins at the data start.
class CMemoryRangeStream : public CMemoryStream {
public:
    CMemoryRangeStream(uint8_t* data, int length) : m_data(data), m_length(length) {}
    int Open(uint32_t mode, int size) { return CMemoryStream::Open(&m_data, &m_length, mode, size, 0); }

private:
    void* m_data;
    int m_length;
};

} // namespace

std::unique_ptr<CStream> CMemoryStreamSource::OpenRead(uint32_t mode, int dataStart, int size)
{
    if ((mode & kStreamRead) == 0 || dataStart < 0 || dataStart > m_length)
        return nullptr;
    const int available = m_length - dataStart;
    if (size < 0 || size > available)
        size = available;
    auto stream = std::make_unique<CMemoryRangeStream>(static_cast<uint8_t*>(m_data) + dataStart, available);
    if (stream->Open(mode, size) == 0)
        return nullptr;
    return stream;
}
