#pragma once
// CMemoryStream: a stream over a memory block that the caller owns. The stream reads and writes
// the block through the caller's own pointer and length variables; a writing stream that needs
// more room allocates a larger block, copies the contents, frees the old block and stores the
// new one in the caller's pointer. Blocks are allocated with std::malloc; the caller frees the
// final block with std::free.

#include "core/io/streams/stream.h"

class CMemoryStream : public CStream {
public:
    static constexpr int kDefaultGrowStep = 2048;

    CMemoryStream() = default;
    CMemoryStream(void** block, int* length, uint32_t mode, int initialLength = -1, int growStep = 0);
    // Closes the stream, so that a written block and its final length are in the caller's
    // variables afterwards.
    ~CMemoryStream() override;

    // Both pointers must be given (else kStreamFailed). A null block sets *length to 0; an
    // initialLength of -1 means *length. A writing stream's capacity is initialLength; an empty
    // block with grow step 0 grows in steps of kDefaultGrowStep, a nonempty block with grow step
    // 0 never grows.
    int Open(void** block, int* length, uint32_t mode, int initialLength = -1, int growStep = 0);

    int RawRead(void* buffer, int* count, int position) override;
    int RawWrite(const void* buffer, int* count, int position) override;
    int Sync() override { return kStreamGood; }

private:
    void** m_block = nullptr;
    int* m_length = nullptr;
    int m_cursor = 0;   // reading: next byte
    int m_capacity = 0; // writing: bytes allocated
    int m_growStep = 0;
};
