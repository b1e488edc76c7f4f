#pragma once
// Helpers of the stream tests: memory images written through streams, and raw zlib to check
// what the streams produce.

#include "core/io/streams/memory_stream.h"
#include "core/io/streams/raw_file_stream.h"

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace iotest {

using Bytes = std::vector<uint8_t>;

// Runs write on a memory stream opened with mode and returns what the closed stream left.
inline Bytes WriteToMemory(uint32_t mode, const std::function<void(CStream&)>& write, int* closeResult = nullptr)
{
    void* block = nullptr;
    int length = 0;
    int closed;
    {
        CMemoryStream stream(&block, &length, mode);
        write(stream);
        closed = stream.Close();
    }
    Bytes out(static_cast<const uint8_t*>(block), static_cast<const uint8_t*>(block) + length);
    std::free(block);
    if (closeResult != nullptr)
        *closeResult = closed;
    return out;
}

// A read stream over bytes (which must outlive it).
class CBytesReader : public CMemoryStream {
public:
    CBytesReader(const Bytes& bytes, uint32_t mode = kStreamRead)
        : m_block(const_cast<uint8_t*>(bytes.data())), m_length(static_cast<int>(bytes.size()))
    {
        Open(&m_block, &m_length, mode);
    }

private:
    void* m_block;
    int m_length;
};

// Bytes that compress somewhat but not trivially.
inline Bytes Pattern(size_t size, uint32_t seed = 1)
{
    Bytes out(size);
    uint32_t x = seed;
    for (size_t i = 0; i < size; ++i) {
        x = x * 1103515245u + 12345u;
        out[i] = static_cast<uint8_t>((x >> 16) % 16 + 'a');
    }
    return out;
}

// Everything a file stream over path with mode, dataStart and size reads.
inline std::string ReadFileText(const std::string& path, uint32_t mode, int dataStart = 0, int size = -1)
{
    CRawFileStream s(path.c_str(), mode, dataStart, size);
    std::string out;
    char c;
    while (s.GetByte(&c).IsGood())
        out.push_back(c);
    return out;
}

// Inflates one zlib stream from data; *used receives the compressed bytes it took. False when
// the bytes do not hold a complete stream.
bool InflateOne(const uint8_t* data, size_t size, Bytes* out, size_t* used);

} // namespace iotest
