#pragma once
// CElfObject: the parts of a 32-bit little-endian x86 ELF relocatable object (what
// "gcc -m32 -c" writes) that the module builder needs: sections, symbols and REL relocations.
// Every offset and size is checked against the file; a damaged object gives an error text.

#include <cstdint>
#include <string>
#include <vector>

struct SElfSection {
    std::string name;
    uint32_t type = 0, flags = 0, offset = 0, size = 0, link = 0, info = 0, align = 0;
};

struct SElfSymbol {
    std::string name;
    uint32_t value = 0, size = 0;
    uint8_t type = 0, bind = 0;
    uint16_t section = 0;
};

struct SElfRelocation {
    uint32_t offset = 0; // inside the target section
    uint32_t symbol = 0;
    uint8_t type = 0;
};

class CElfObject {
public:
    static constexpr uint32_t kProgBits = 1, kSymTab = 2, kStrTab = 3, kRela = 4, kNoBits = 8, kRel = 9;
    static constexpr uint32_t kWrite = 1, kAlloc = 2, kExec = 4;
    static constexpr uint16_t kUndefined = 0, kAbsolute = 0xFFF1, kCommon = 0xFFF2;
    static constexpr uint8_t kFunc = 2, kSection = 3;
    static constexpr uint8_t kRel32 = 1, kRelPc32 = 2, kRelPlt32 = 4;

    // Parses the object; false with Error() set when it is not a usable object.
    bool Parse(std::vector<uint8_t> bytes);
    const std::string& Error() const { return m_error; }

    const std::vector<SElfSection>& Sections() const { return m_sections; }
    const std::vector<SElfSymbol>& Symbols() const { return m_symbols; }
    // Relocations that apply to section i (empty when none).
    const std::vector<SElfRelocation>& RelocationsOf(uint32_t section) const { return m_relocations[section]; }
    // The bytes of a PROGBITS section.
    const uint8_t* Contents(uint32_t section) const { return m_bytes.data() + m_sections[section].offset; }

private:
    bool Fail(const std::string& why);
    bool Range(uint64_t offset, uint64_t size) const { return offset + size <= m_bytes.size(); }
    uint32_t U32(uint64_t offset) const;
    uint16_t U16(uint64_t offset) const;
    bool Text(uint32_t table, uint32_t offset, std::string& out) const;

    std::vector<uint8_t> m_bytes;
    std::vector<SElfSection> m_sections;
    std::vector<SElfSymbol> m_symbols;
    std::vector<std::vector<SElfRelocation>> m_relocations;
    std::string m_error;
};
