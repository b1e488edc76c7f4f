#include "module_layout.h"

#include <charconv>
#include <cstring>
#include <map>
#include <optional>
#include <string_view>

#include "elf_object.h"
#include "script/script_image.h"
#include "script/script_image_check.h"

namespace {

constexpr uint32_t kCodeLead = 16;  // breakpoint bytes first: no entry may lie at offset 0
constexpr uint32_t kMaxEntry = 4096;

enum class EBlock { eNone, eCode, eData };

struct SPlace {
    EBlock block = EBlock::eNone;
    uint32_t base = 0;
};

std::optional<uint32_t> NumberAfter(std::string_view name, std::string_view prefix) {
    if (name.substr(0, prefix.size()) != prefix || name.size() == prefix.size()) return std::nullopt;
    uint32_t n = 0;
    const char* first = name.data() + prefix.size();
    const char* last = name.data() + name.size();
    auto [end, ec] = std::from_chars(first, last, n);
    if (ec != std::errc() || end != last) return std::nullopt;
    return n;
}

uint32_t Align(uint32_t value, uint32_t align) {
    if (align <= 1) return value;
    return (value + align - 1) / align * align;
}

int32_t ReadI32(const uint8_t* p) {
    int32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

void WriteU32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

class CLayout {
public:
    CLayout(const CElfObject& object, CScriptImage& image, std::string& error)
        : m_object(object), m_image(image), m_error(error) {}

    bool Build() {
        return PlaceSections() && CopySections() && LinkCode() && LinkData() && Entries() &&
               Variables() && Check();
    }

private:
    bool Fail(std::string why) {
        m_error = std::move(why);
        return false;
    }

    const std::vector<SElfSection>& Sections() const { return m_object.Sections(); }

    bool PlaceSections() {
        m_places.resize(Sections().size());
        uint32_t code = kCodeLead, data = 0;
        // Code first, then initialised data, then zero data, each in file order.
        for (int pass = 0; pass < 3; ++pass) {
            for (uint32_t i = 0; i < Sections().size(); ++i) {
                const SElfSection& s = Sections()[i];
                if (!(s.flags & CElfObject::kAlloc)) continue;
                const bool exec = s.flags & CElfObject::kExec;
                if (s.type != CElfObject::kProgBits && s.type != CElfObject::kNoBits) {
                    return Fail("section " + s.name + " cannot go into a module (no constructors or tables)");
                }
                if (exec && s.type != CElfObject::kProgBits) return Fail("empty code section " + s.name);
                const int want = exec ? 0 : (s.type == CElfObject::kProgBits ? 1 : 2);
                if (want != pass) continue;
                uint32_t& end = exec ? code : data;
                end = Align(end, s.align);
                m_places[i] = {exec ? EBlock::eCode : EBlock::eData, end};
                end += s.size;
            }
        }
        m_codeSize = code;
        m_dataSize = data;
        return true;
    }

    bool CopySections() {
        m_image.m_code.SetSize(int32_t(m_codeSize));
        std::memset(m_image.m_code.m_data, 0xCC, m_codeSize);
        m_image.m_data.SetSize(int32_t(m_dataSize));
        for (uint32_t i = 0; i < Sections().size(); ++i) {
            const SElfSection& s = Sections()[i];
            if (m_places[i].block == EBlock::eNone || s.type != CElfObject::kProgBits || !s.size) continue;
            uint8_t* to = m_places[i].block == EBlock::eCode ? m_image.m_code.m_data : m_image.m_data.m_data;
            std::memcpy(to + m_places[i].base, m_object.Contents(i), s.size);
        }
        return true;
    }

    // Where a symbol lies: its block and offset in it.
    SPlace PlaceOf(const SElfSymbol& sym) const {
        if (sym.section >= m_places.size()) return {};
        const SPlace& p = m_places[sym.section];
        return {p.block, p.base + sym.value};
    }

    bool LinkCode() {
        for (uint32_t i = 0; i < Sections().size(); ++i) {
            if (m_places[i].block != EBlock::eCode) continue;
            for (const SElfRelocation& r : m_object.RelocationsOf(i)) {
                if (uint64_t(r.offset) + 4 > Sections()[i].size) return Fail("relocation outside its section");
                const uint32_t site = m_places[i].base + r.offset;
                uint8_t* word = m_image.m_code.m_data + site;
                const int32_t addend = ReadI32(word);
                const SElfSymbol& sym = m_object.Symbols()[r.symbol];
                const SPlace target = PlaceOf(sym);
                const bool pcRelative = r.type == CElfObject::kRelPc32 || r.type == CElfObject::kRelPlt32;
                if (sym.section == CElfObject::kUndefined) {
                    const auto index = NumberAfter(sym.name, "builtin_");
                    if (!index) return Fail("call of " + sym.name + ": a script can call only built-ins and its own functions");
                    if (!pcRelative || addend != -4 || site == 0 || m_image.m_code.m_data[site - 1] != 0xE8) {
                        return Fail("built-in " + sym.name + " may only be called directly");
                    }
                    m_image.m_nativeCalls.push_back({site, *index});
                    WriteU32(word, 0);
                } else if (r.type == CElfObject::kRel32 && target.block == EBlock::eData) {
                    WriteU32(word, target.base + uint32_t(addend));
                    m_image.m_relocations.push_back(site);
                } else if (pcRelative && target.block == EBlock::eCode) {
                    WriteU32(word, target.base + uint32_t(addend) - site);
                } else if (r.type == CElfObject::kRel32 && target.block == EBlock::eCode) {
                    return Fail("the address of " + sym.name + " is taken: scripts cannot use function addresses");
                } else {
                    return Fail("unsupported reference to " + sym.name + " (type " + std::to_string(r.type) +
                                "; compile without position-independent code)");
                }
            }
        }
        return true;
    }

    // Data may hold addresses only inside option rows, where they become data-block offsets.
    bool LinkData() {
        for (const SElfSymbol& sym : m_object.Symbols()) {
            if (!NumberAfter(sym.name, "option_")) continue;
            const SPlace p = PlaceOf(sym);
            if (p.block != EBlock::eData) return Fail(sym.name + " must be data");
            m_optionRanges[p.base] = p.base + sym.size;
        }
        for (uint32_t i = 0; i < Sections().size(); ++i) {
            if (m_places[i].block != EBlock::eData) continue;
            for (const SElfRelocation& r : m_object.RelocationsOf(i)) {
                if (uint64_t(r.offset) + 4 > Sections()[i].size) return Fail("relocation outside its section");
                const uint32_t site = m_places[i].base + r.offset;
                const SElfSymbol& sym = m_object.Symbols()[r.symbol];
                const SPlace target = PlaceOf(sym);
                if (r.type != CElfObject::kRel32 || target.block != EBlock::eData || !InOptionRow(site)) {
                    return Fail("data holds the address of " + (sym.name.empty() ? std::string("a section") : sym.name) +
                                ": only option rows may point into the data");
                }
                uint8_t* word = m_image.m_data.m_data + site;
                WriteU32(word, target.base + uint32_t(ReadI32(word)));
            }
        }
        return true;
    }

    bool InOptionRow(uint32_t site) const {
        auto it = m_optionRanges.upper_bound(site);
        if (it == m_optionRanges.begin()) return false;
        --it;
        return uint64_t(site) + 4 <= it->second;
    }

    bool Entries() {
        std::map<uint32_t, uint32_t> states, events, commands, options;
        for (const SElfSymbol& sym : m_object.Symbols()) {
            struct Kind {
                const char* prefix;
                std::map<uint32_t, uint32_t>* table;
                EBlock block;
            };
            for (const Kind& k : {Kind{"state_", &states, EBlock::eCode}, Kind{"event_", &events, EBlock::eCode},
                                  Kind{"command_", &commands, EBlock::eCode}, Kind{"option_", &options, EBlock::eData}}) {
                const auto n = NumberAfter(sym.name, k.prefix);
                if (!n) continue;
                const SPlace p = PlaceOf(sym);
                if (p.block != k.block) return Fail(sym.name + " is not defined where it belongs");
                if (*n >= kMaxEntry) return Fail(sym.name + ": number too large");
                (*k.table)[*n] = p.base;
            }
        }
        for (const auto& [n, offset] : options) {
            if (!commands.count(n)) return Fail("option_" + std::to_string(n) + " has no command_" + std::to_string(n));
        }
        if (!states.empty()) {
            m_image.m_states.assign(states.rbegin()->first + 1, 0);
            for (uint32_t n = 0; n < m_image.m_states.size(); ++n) {
                if (!states.count(n)) return Fail("state_" + std::to_string(n) + " is missing: every state needs code");
                m_image.m_states[n] = states[n];
            }
        }
        if (!events.empty()) {
            m_image.m_events.assign(events.rbegin()->first + 1, 0);
            for (const auto& [n, offset] : events) m_image.m_events[n] = offset;
        }
        if (!commands.empty()) {
            m_image.m_commands.assign(commands.rbegin()->first + 1, SScriptCommandEntry{});
            for (const auto& [n, offset] : commands) {
                m_image.m_commands[n].code = offset;
                m_image.m_commands[n].descriptor = options.count(n) ? options[n] : EmptyDescriptor();
            }
        }
        return true;
    }

    // One shared row without values for the commands that declare none: its title item points
    // at a zero word and an empty text behind it.
    uint32_t EmptyDescriptor() {
        if (m_emptyDescriptor) return *m_emptyDescriptor;
        const uint32_t at = Align(uint32_t(m_image.m_data.m_count), 4);
        m_image.m_data.SetSize(int32_t(at + 36));
        uint8_t* d = m_image.m_data.m_data + at;
        std::memset(d, 0, 36);
        WriteU32(d + 16, at + 28);
        WriteU32(d + 20, at + 32);
        WriteU32(d + 24, at + 32);
        m_emptyDescriptor = at;
        return at;
    }

    bool Variables() {
        m_image.m_variableSize = 8;
        for (const SElfSymbol& sym : m_object.Symbols()) {
            if (sym.name != "script_variable_size") continue;
            const SPlace p = PlaceOf(sym);
            if (p.block != EBlock::eData || sym.size != 4 || Sections()[sym.section].type != CElfObject::kProgBits) {
                return Fail("script_variable_size must be a 4-byte constant");
            }
            uint32_t size;
            std::memcpy(&size, m_image.m_data.m_data + p.base, 4);
            if (size < 8 || size > 0x1000000) return Fail("the variable block must hold 8 bytes to 16 MB");
            m_image.m_variableSize = int32_t(size);
        }
        return true;
    }

    bool Check() {
        const EScriptImageFault fault = ValidateScriptImage(m_image);
        if (fault != EScriptImageFault::eNone) {
            return Fail("the module breaks a module rule (fault " + std::to_string(int(fault)) +
                        "): check the option rows' variables and texts");
        }
        return true;
    }

    const CElfObject& m_object;
    CScriptImage& m_image;
    std::string& m_error;
    std::vector<SPlace> m_places;
    uint32_t m_codeSize = 0, m_dataSize = 0;
    std::map<uint32_t, uint32_t> m_optionRanges;
    std::optional<uint32_t> m_emptyDescriptor;
};

} // namespace

bool BuildModuleImage(const CElfObject& object, CScriptImage& image, std::string& error) {
    image.Clear();
    return CLayout(object, image, error).Build();
}
