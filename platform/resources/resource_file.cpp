/*
 * Splits a compiled resource blob into an index of records and answers lookups from that index.
 * Load walks the records with one bounds-checked cursor for the two sizes and another confined to
 * the header; the entries it keeps point into the blob instead of copying the data. The finders
 * scan those entries in file order, so the first match wins, and FindString goes on to decode the
 * string block that Find returns. Nothing can be found before a Load has succeeded.
 */
#include "platform/resources/resource_file.h"

#include <cstring>

namespace platform {

namespace {

// Reads little-endian fields from a byte range; every read checks what is left.
class CReader {
public:
    CReader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

    bool U16(uint16_t* out)
    {
        if (m_size - m_pos < 2)
            return false;
        *out = static_cast<uint16_t>(m_data[m_pos] | (m_data[m_pos + 1] << 8));
        m_pos += 2;
        return true;
    }
    bool U32(uint32_t* out)
    {
        uint16_t lo, hi;
        if (!U16(&lo) || !U16(&hi))
            return false;
        *out = lo | (static_cast<uint32_t>(hi) << 16);
        return true;
    }
    // An ordinal (0xFFFF + number) or a NUL-terminated UTF-16 name.
    bool Id(bool* isOrdinal, uint16_t* ordinal, std::u16string* name)
    {
        uint16_t c;
        if (!U16(&c))
            return false;
        // 0xFFFF in the first unit marks an ordinal; any other value is already the first
        // character of a name, and 0 is the empty name.
        if (c == 0xFFFF) {
            *isOrdinal = true;
            return U16(ordinal);
        }
        *isOrdinal = false;
        name->clear();
        while (c != 0) {
            name->push_back(static_cast<char16_t>(c));
            if (!U16(&c))
                return false;
        }
        return true;
    }
    bool Skip(size_t n)
    {
        if (m_size - m_pos < n)
            return false;
        m_pos += n;
        return true;
    }
    size_t Position() const { return m_pos; }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
};

// Rounds up to a multiple of 4: 33 gives 36 and stays there, while 32 gives 35, which drops back
// to 32.
size_t Align4(size_t n) { return (n + 3) & ~static_cast<size_t>(3); }

} // namespace

bool CResourceFile::Load(const void* blob, size_t size)
{
    m_entries.clear();
    const auto* bytes = static_cast<const uint8_t*>(blob);
    std::vector<SResourceEntry> entries;
    size_t pos = 0;
    while (pos < size) {
        // The smallest header, with ordinals for type and name, takes 8 + 4 + 4 + 16 = 32 bytes.
        // Having that many left also means that the two size reads below cannot fail.
        if (size - pos < 32)
            return pos == size;
        CReader r(bytes + pos, size - pos);
        uint32_t dataSize, headerSize;
        r.U32(&dataSize);
        r.U32(&headerSize);
        // The order matters: headerSize is known to fit before it is subtracted, so the last
        // comparison cannot wrap.
        if (headerSize < 16 || headerSize > size - pos || dataSize > size - pos - headerSize)
            return false;
        CReader h(bytes + pos, headerSize);
        SResourceEntry e;
        uint16_t memoryFlags;
        uint32_t skip32;
        if (!h.Skip(8) || !h.Id(&e.typeIsOrdinal, &e.typeOrdinal, &e.typeName) ||
            !h.Id(&e.nameIsOrdinal, &e.nameOrdinal, &e.nameText) || !h.Skip(Align4(h.Position()) - h.Position()) ||
            !h.U32(&skip32) || !h.U16(&memoryFlags) || !h.U16(&e.language))
            return false;
        e.data = bytes + pos + headerSize;
        e.size = dataSize;
        // The first record of a blob is an empty marker (type and name 0).
        if (!(dataSize == 0 && e.typeIsOrdinal && e.typeOrdinal == 0))
            entries.push_back(std::move(e));
        // This may step past the end when the last record lacks its padding; the loop then ends
        // normally.
        pos += Align4(static_cast<size_t>(headerSize) + dataSize);
    }
    m_entries = std::move(entries);
    return true;
}

const SResourceEntry* CResourceFile::Find(uint16_t type, uint16_t name) const
{
    for (const SResourceEntry& e : m_entries)
        if (e.typeIsOrdinal && e.typeOrdinal == type && e.nameIsOrdinal && e.nameOrdinal == name)
            return &e;
    return nullptr;
}

const SResourceEntry* CResourceFile::FindNamed(uint16_t type, const std::string& name) const
{
    auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c; };
    for (const SResourceEntry& e : m_entries) {
        if (!e.typeIsOrdinal || e.typeOrdinal != type || e.nameIsOrdinal || e.nameText.size() != name.size())
            continue;
        bool same = true;
        for (size_t i = 0; i < name.size() && same; ++i)
            same = lower(e.nameText[i]) == lower(static_cast<unsigned char>(name[i]));
        if (same)
            return &e;
    }
    return nullptr;
}

bool CResourceFile::FindString(uint32_t id, std::u16string* out) const
{
    if (id > 0xFFFF)
        return false;
    // Id 100 gives block (100 >> 4) + 1 = 7 and slot 100 & 15 = 4; slots 0 to 3 have to be skipped
    // by their lengths to reach it.
    const SResourceEntry* block = Find(kResourceTypeString, static_cast<uint16_t>((id >> 4) + 1));
    if (block == nullptr)
        return false;
    CReader r(block->data, block->size);
    for (uint32_t slot = 0; slot <= (id & 15); ++slot) {
        uint16_t length;
        if (!r.U16(&length))
            return false;
        if (slot == (id & 15)) {
            if (length == 0)
                return false;
            if (out != nullptr)
                out->clear();
            // The characters are read even when out is null, so HasString also says no to a string
            // that is cut short.
            for (uint16_t i = 0; i < length; ++i) {
                uint16_t c;
                if (!r.U16(&c))
                    return false;
                if (out != nullptr)
                    out->push_back(static_cast<char16_t>(c));
            }
            return true;
        }
        if (!r.Skip(static_cast<size_t>(length) * 2))
            return false;
    }
    return false;
}

} // namespace platform
