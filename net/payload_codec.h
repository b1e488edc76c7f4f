#pragma once
// The compression of turn payloads: a zlib stream at the level the session's stream mode names
// (mode bits 0xF000 >> 12; 0 stores the bytes as they are). One compressor and one decompressor
// are kept and reset for every message rather than made anew, and the output buffers only grow,
// so the steady state allocates nothing.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class CPayloadCodec {
public:
    CPayloadCodec();
    ~CPayloadCodec();
    CPayloadCodec(const CPayloadCodec&) = delete;
    CPayloadCodec& operator=(const CPayloadCodec&) = delete;

    void SetStreamMode(uint32_t mode);
    uint32_t StreamMode() const { return m_mode; }

    // Writes the packed form of the bytes into buffer at offset (growing the buffer, never
    // shrinking it, and leaving at least one byte after the packed form), its byte count in
    // *length; false when the compressor failed.
    bool Pack(const uint8_t* raw, size_t size, std::vector<uint8_t>& buffer, size_t offset, size_t* length);
    // The unpacked bytes are the first *length bytes of buffer (which keeps its larger size, so
    // that it is not cleared again for the next message); false for damaged data or when they
    // would pass limit bytes.
    bool Unpack(const uint8_t* packed, size_t size, size_t limit, std::vector<uint8_t>& buffer, size_t* length);

private:
    struct SStreams;
    std::unique_ptr<SStreams> m_streams;
    uint32_t m_mode = 0x6000;
};
