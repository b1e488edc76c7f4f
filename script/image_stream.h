#pragma once
// CImageStream: the least byte stream that reading and writing compiled script images need:
// blocks in and out, and how much input is left. CImageMemoryStream serves tests, the module
// builder and images held in memory.

#include <cstddef>
#include <cstdint>
#include <vector>

class CImageStream {
public:
    virtual ~CImageStream() = default;
    // Reads exactly `count` bytes; false (and nothing promised about `buffer`) when fewer are left.
    virtual bool Read(void* buffer, uint32_t count) = 0;
    virtual bool Write(const void* buffer, uint32_t count) = 0;
    // Bytes left to read, or -1 when the stream cannot tell.
    virtual int64_t Remaining() const { return -1; }
};

// Reads from a caller's byte range, or appends to an owned byte vector.
class CImageMemoryStream final : public CImageStream {
public:
    CImageMemoryStream() = default;
    CImageMemoryStream(const uint8_t* data, size_t size) : m_in(data), m_size(size) {}

    bool Read(void* buffer, uint32_t count) override;
    bool Write(const void* buffer, uint32_t count) override;
    int64_t Remaining() const override { return int64_t(m_size - m_position); }

    size_t Position() const { return m_position; }
    const std::vector<uint8_t>& Bytes() const { return m_out; }

private:
    const uint8_t* m_in = nullptr;
    size_t m_size = 0;
    size_t m_position = 0;
    std::vector<uint8_t> m_out;
};
