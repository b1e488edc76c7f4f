#pragma once
// The program's resources (string tables, dialog and menu templates, the version) come from
// resources/*.rc, compiled at build time into one ".res" blob that is linked into the program.
// CResourceFile reads such a blob: a sequence of records, each a header (data size, header size,
// type, name, data version, memory flags, language, version, characteristics) followed by its
// data, both padded to 4 bytes. Type and name are either a 16-bit ordinal (0xFFFF, then the
// number) or a NUL-terminated UTF-16 name. All values are little-endian.
//
// A string table is stored in blocks of 16 strings: block number (id >> 4) + 1, each string a
// 16-bit length and that many UTF-16 characters; an empty slot has length 0.

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

constexpr uint16_t kResourceTypeString = 6;

struct SResourceEntry {
    bool typeIsOrdinal = true;
    uint16_t typeOrdinal = 0;
    std::u16string typeName;
    bool nameIsOrdinal = true;
    uint16_t nameOrdinal = 0;
    std::u16string nameText;
    uint16_t language = 0;
    const uint8_t* data = nullptr; // points into the blob
    uint32_t size = 0;
};

class CResourceFile {
public:
    CResourceFile() = default;
    // Reads the records of a blob that outlives the object. False, with no records kept, when a
    // record runs past the end or is malformed.
    bool Load(const void* blob, size_t size);

    const std::vector<SResourceEntry>& Entries() const { return m_entries; }
    // The entry of an ordinal type and ordinal name (the first language found), or null.
    const SResourceEntry* Find(uint16_t type, uint16_t name) const;
    // The entry of an ordinal type and a name given as text (ASCII letters compared without
    // regard to case; resource compilers store such names in capitals), or null.
    const SResourceEntry* FindNamed(uint16_t type, const std::string& name) const;

    // String id: true with the text in *out when the table holds a non-empty string of that id.
    bool FindString(uint32_t id, std::u16string* out) const;
    bool HasString(uint32_t id) const { return FindString(id, nullptr); }

private:
    std::vector<SResourceEntry> m_entries;
};

// The resources linked into this program.
const CResourceFile& ProgramResources();

} // namespace platform
