/*
 * Moves through a payload with a single position that only goes forward, and passes every read
 * through one bounds check. A failure is remembered, so a caller can chain reads and test the
 * result once. The writer produces the same layout by appending to a byte vector.
 */
#include "lobby/payload_reader.h"

#include "core/text/code_page.h"

#include <algorithm>
#include <string_view>

bool CPayloadReader::Take(uint32_t count, const uint8_t** out)
{
    // Compares with what is left because a sum could wrap: at position 8 of 10, a count of
    // 0xFFFFFFFF would add up to 7 and pass, but 10 - 8 = 2 refuses it.
    if (!m_good || count > m_size - m_position) {
        m_good = false;
        return false;
    }
    *out = m_data + m_position;
    m_position += count;
    return true;
}

bool CPayloadReader::U8(uint8_t* out)
{
    const uint8_t* p = nullptr;
    if (!Take(1, &p))
        return false;
    *out = p[0];
    return true;
}

bool CPayloadReader::U32(uint32_t* out)
{
    const uint8_t* p = nullptr;
    if (!Take(4, &p))
        return false;
    *out = p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24;
    return true;
}

bool CPayloadReader::Skip(uint32_t count)
{
    const uint8_t* p = nullptr;
    return Take(count, &p);
}

bool CPayloadReader::Bytes(const uint8_t** out, uint32_t count) { return Take(count, out); }

bool CPayloadReader::NarrowText(CRefString* out, int32_t maxBytes)
{
    uint32_t count = 0;
    const uint8_t* p = nullptr;
    if (!U32(&count) || !Take(count, &p))
        return false;
    // Take has already passed the whole text, so cutting it does not disturb the next field.
    const uint32_t kept = std::min(count, uint32_t(maxBytes));
    // A NUL inside the text ends it, as it would end the text of a C string.
    const std::string_view text(reinterpret_cast<const char*>(p), kept);
    // Without a NUL, find gives npos, the largest value, and the size wins.
    out->Assign(text.data(), int32_t(std::min(text.size(), text.find('\0'))));
    return true;
}

bool CPayloadReader::Text(CRefWString* out, int32_t maxBytes)
{
    CRefString narrow;
    if (!NarrowText(&narrow, maxBytes))
        return false;
    narrow.ToWide(*out);
    return true;
}

bool CPayloadReader::SkipText()
{
    uint32_t count = 0;
    return U32(&count) && Skip(count);
}

void CPayloadWriter::U32(uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        m_bytes->push_back(uint8_t(value >> (8 * i)));
}

void CPayloadWriter::Text(const char16_t* text, int32_t maxBytes)
{
    const std::u16string_view view = text != nullptr ? std::u16string_view(text) : std::u16string_view();
    // Each unit becomes one byte, so this is also the byte count; a null text writes just a zero
    // count.
    const size_t count = std::min(view.size(), size_t(maxBytes));
    U32(uint32_t(count));
    for (size_t i = 0; i < count; ++i)
        m_bytes->push_back(WideCharToCodePage(view[i]));
}
