#pragma once
// Reading and writing the binary payloads of the lobby's blocks. The reader checks every count
// against what is left of the payload before it uses it: a count that runs past the end fails
// the read (and every later one), a text longer than its field is cut to the field.

#include "core/text/ref_string.h"

#include <cstdint>
#include <vector>

class CPayloadReader {
public:
    CPayloadReader(const uint8_t* data, uint32_t size) : m_data(data), m_size(size) {}

    bool U8(uint8_t* out);
    bool U32(uint32_t* out);
    bool Skip(uint32_t count);
    // A pointer to the next count bytes.
    bool Bytes(const uint8_t** out, uint32_t count);
    // A text (u32 byte count, bytes in the code page), kept up to maxBytes bytes.
    bool Text(CRefWString* out, int32_t maxBytes);
    bool NarrowText(CRefString* out, int32_t maxBytes);
    bool SkipText();
    bool AtEnd() const { return m_position == m_size; }
    bool IsGood() const { return m_good; }

private:
    bool Take(uint32_t count, const uint8_t** out);

    const uint8_t* m_data;
    uint32_t m_size;
    uint32_t m_position = 0;
    bool m_good = true;
};

class CPayloadWriter {
public:
    CPayloadWriter() : m_bytes(&m_own) {}
    // Appends to a block that already exists.
    explicit CPayloadWriter(std::vector<uint8_t>* block) : m_bytes(block) {}

    void U8(uint8_t value) { m_bytes->push_back(value); }
    void U32(uint32_t value);
    void Raw(const uint8_t* data, size_t size) { m_bytes->insert(m_bytes->end(), data, data + size); }
    // A text converted to the code page, at most maxBytes bytes, with its byte count.
    void Text(const char16_t* text, int32_t maxBytes);
    std::vector<uint8_t>& Bytes() { return *m_bytes; }

private:
    std::vector<uint8_t> m_own;
    std::vector<uint8_t>* m_bytes;
};
