#pragma once
// A reading memory stream that owns a copy of its bytes, for tests that hand streams to code
// which keeps or drops them (file openers, loaders), and the block a writing memory stream fills.
// Header only: it needs the core library, which the test support library does not link.

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "core/io/streams/memory_stream.h"

namespace testsupport {

class COwnedStream : public CMemoryStream {
public:
    explicit COwnedStream(std::string bytes, uint32_t mode = kStreamRead)
        : m_bytes(std::move(bytes)), m_block(m_bytes.data()), m_length(static_cast<int>(m_bytes.size()))
    {
        Open(&m_block, &m_length, mode);
    }
    ~COwnedStream() override { Close(); }

private:
    std::string m_bytes;
    void* m_block;
    int m_length;
};

inline std::unique_ptr<CStream> MakeOwnedStream(std::string bytes, uint32_t mode = kStreamRead)
{
    return std::make_unique<COwnedStream>(std::move(bytes), mode);
}

// The memory a writing memory stream allocates and grows (`&block.data, &block.length`), freed
// with the block; a reading stream over the same two fields reads it back.
struct SStreamBlock {
    void* data = nullptr;
    int length = 0;
    SStreamBlock() = default;
    SStreamBlock(const SStreamBlock&) = delete;
    SStreamBlock& operator=(const SStreamBlock&) = delete;
    ~SStreamBlock() { std::free(data); }
};

} // namespace testsupport
