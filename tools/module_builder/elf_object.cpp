/*
 * Turns the bytes of an object file into section, symbol and relocation lists. Parse works in
 * dependent steps: section headers, section names, symbols, then relocations, each relying on what
 * the earlier ones checked. U32 and U16 do no bounds check, so a range has to be established
 * before they are called. The first failure ends the parse and leaves its text in Error().
 */
#include "elf_object.h"

#include <cstring>

// Built byte by byte, so host byte order and the alignment of o do not matter: 34 12 00 00 gives
// 0x1234.
uint32_t CElfObject::U32(uint64_t o) const
{
    return uint32_t(m_bytes[o]) | uint32_t(m_bytes[o + 1]) << 8 | uint32_t(m_bytes[o + 2]) << 16 |
           uint32_t(m_bytes[o + 3]) << 24;
}

uint16_t CElfObject::U16(uint64_t o) const { return uint16_t(m_bytes[o] | m_bytes[o + 1] << 8); }

bool CElfObject::Fail(const std::string& why)
{
    m_error = why;
    return false;
}

bool CElfObject::Text(uint32_t table, uint32_t offset, std::string& out) const
{
    if (table >= m_sections.size() || m_sections[table].type != kStrTab)
        return false;
    const SElfSection& s = m_sections[table];
    if (offset >= s.size)
        return false;
    const char* start = reinterpret_cast<const char*>(m_bytes.data() + s.offset + offset);
    // The search stops at the table's end, so a name without a NUL there fails instead of running
    // into the bytes behind it.
    const void* end = std::memchr(start, 0, s.size - offset);
    if (!end)
        return false;
    out.assign(start, static_cast<const char*>(end));
    return true;
}

bool CElfObject::Parse(std::vector<uint8_t> bytes)
{
    m_bytes = std::move(bytes);
    static const uint8_t ident[] = {0x7F, 'E', 'L', 'F', 1, 1};
    if (!Range(0, 52) || std::memcmp(m_bytes.data(), ident, sizeof ident) != 0) {
        return Fail("not a 32-bit little-endian ELF object");
    }
    if (U16(16) != 1 || U16(18) != 3)
        return Fail("not a relocatable x86 object");
    const uint32_t shoff = U32(32);
    const uint16_t shentsize = U16(46), shnum = U16(48), shstrndx = U16(50);
    // The last test also refuses a file with no sections, since 0 >= 0.
    if (shentsize != 40 || !Range(shoff, uint64_t(shnum) * 40) || shstrndx >= shnum) {
        return Fail("damaged section table");
    }
    m_sections.resize(shnum);
    for (uint32_t i = 0; i < shnum; ++i) {
        const uint64_t h = shoff + uint64_t(i) * 40;
        SElfSection& s = m_sections[i];
        s.type = U32(h + 4);
        s.flags = U32(h + 8);
        s.offset = U32(h + 16);
        s.size = U32(h + 20);
        s.link = U32(h + 24);
        s.info = U32(h + 28);
        s.align = U32(h + 32);
        // NOBITS sections occupy no file bytes. For other types this check is what lets the later
        // loops read their contents directly.
        if (s.type != kNoBits && !Range(s.offset, s.size))
            return Fail("section outside the file");
    }
    // A separate pass, because Text needs the header of the name table, which may sit at any
    // index.
    for (uint32_t i = 0; i < shnum; ++i) {
        if (!Text(shstrndx, U32(shoff + uint64_t(i) * 40), m_sections[i].name)) {
            return Fail("damaged section name");
        }
    }
    // Indexed by the section being patched, not by the one holding the relocations.
    m_relocations.assign(shnum, {});
    for (const SElfSection& s : m_sections) {
        if (s.type == kSymTab) {
            if (!m_symbols.empty())
                return Fail("two symbol tables");
            for (uint64_t o = s.offset; o + 16 <= uint64_t(s.offset) + s.size; o += 16) {
                SElfSymbol& sym = m_symbols.emplace_back();
                if (!Text(s.link, U32(o), sym.name))
                    return Fail("damaged symbol name");
                sym.value = U32(o + 4);
                sym.size = U32(o + 8);
                // An info byte of 0x12 gives type 2 (kFunc) and bind 1.
                sym.type = m_bytes[o + 12] & 0xF;
                sym.bind = m_bytes[o + 12] >> 4;
                sym.section = U16(o + 14);
            }
        }
    }
    // Runs after all symbols are read, as a relocation section may precede the symbol table.
    for (const SElfSection& s : m_sections) {
        if (s.type == kRela)
            return Fail("relocations with addends are not expected in x86 objects");
        if (s.type != kRel)
            continue;
        if (s.info >= shnum)
            return Fail("relocations for a missing section");
        for (uint64_t o = s.offset; o + 8 <= uint64_t(s.offset) + s.size; o += 8) {
            // An info word of 0x502 gives symbol 5 and type 2 (kRelPc32).
            SElfRelocation r{U32(o), U32(o + 4) >> 8, uint8_t(U32(o + 4) & 0xFF)};
            if (r.symbol >= m_symbols.size())
                return Fail("relocation of a missing symbol");
            m_relocations[s.info].push_back(r);
        }
    }
    return true;
}
