/*
 * Links the single object file of a compiled script into a module image made of one code block and
 * one data block, in which places are offsets and not addresses. BuildModuleImage clears the image
 * and runs the steps of CLayout, which stop at the first failure and leave the reason in the
 * caller's string. Sections get their places first, because every later step turns symbols into
 * offsets through them. Then the bytes are copied and their references patched in place, and
 * symbol names yield the entry tables, the variable size and the built-in declarations. The
 * finished image is validated last.
 */
#include "module_layout.h"

#include <cctype>
#include <charconv>
#include <cstring>
#include <map>
#include <optional>
#include <string_view>

#include "elf_object.h"
#include "script/builtins/builtin_table.h"
#include "script/modules/script_image.h"
#include "script/modules/script_image_check.h"

namespace {

constexpr uint32_t kCodeLead = 16; // breakpoint bytes first: no entry may lie at offset 0
// Entry tables are as long as their highest number plus one, so this bounds them: a lone
// event_4000 already makes 4001 slots.
constexpr uint32_t kMaxEntry = 4096;
// The parameter lists of SCRIPT_BUILTIN, for the builder only: not part of the module.
constexpr std::string_view kBuiltinParamsSection = ".script_builtin_params";

// Functions the compiler calls for operations a 32-bit processor has no instruction for; a
// script has no C library to supply them.
struct SCompilerHelper {
    const char* name;
    const char* operation;
};
// Used only to word the error. When the source includes script_helpers.h these functions are
// defined in the object, so calls to them never reach UndefinedCallMessage.
constexpr SCompilerHelper kCompilerHelpers[] = {
    {"__udivdi3", "64-bit unsigned division"},
    {"__divdi3", "64-bit division"},
    {"__umoddi3", "64-bit unsigned remainder"},
    {"__moddi3", "64-bit remainder"},
    {"__udivmoddi4", "64-bit unsigned division"},
    {"__divmoddi4", "64-bit division"},
    {"__popcountsi2", "bit counting"},
    {"__popcountdi2", "64-bit bit counting"},
    {"__paritysi2", "parity"},
    {"__paritydi2", "64-bit parity"},
};

// Why a call of an undefined function cannot be linked, in words that say what to do.
std::string UndefinedCallMessage(const std::string& name)
{
    for (const SCompilerHelper& helper : kCompilerHelpers) {
        if (name == helper.name) {
            return "call of " + name + ", the compiler's helper for " + helper.operation +
                   ": a script has no C library; include \"script_helpers.h\" in the source, which "
                   "supplies the helpers for 64-bit division and bit counts, or use 32-bit numbers";
        }
    }
    // The compiler may emit these calls by itself, so the script's author may find no such name in
    // the source.
    if (name == "memcpy" || name == "memset" || name == "memmove" || name == "memcmp") {
        return "call of " + name +
               ", which the compiler makes for a large struct copy or initialiser: "
               "a script has no C library; copy or fill the block in a loop of its own";
    }
    // Searching backwards from position 0 can match only at the start, so this tests a prefix. It
    // comes after the table so that known helpers get their more exact message.
    if (name.rfind("__", 0) == 0) {
        return "call of " + name +
               ", a helper of the compiler's library: a script has no C library; "
               "avoid the operation that needs it (script_helpers.h supplies 64-bit division and bit counts)";
    }
    return "call of " + name + ": a script can call only built-ins and its own functions";
}

// The switch has no default, so a compiler that warns about unhandled enumerators can point out a
// new fault without a text; until then it reads "unknown".
const char* DescribeImageFault(EScriptImageFault fault)
{
    switch (fault) {
    case EScriptImageFault::eNone:
        return "none";
    case EScriptImageFault::eVariableSize:
        return "the variable block is below 8 bytes or too large";
    case EScriptImageFault::eRelocation:
        return "a relocated word lies outside the code";
    case EScriptImageFault::eCallSite:
        return "a built-in call lies outside the code";
    case EScriptImageFault::eBuiltinIndex:
        return "a built-in index lies past the built-in table";
    case EScriptImageFault::eState:
        return "a state entry lies outside the code";
    case EScriptImageFault::eCommand:
        return "a command entry lies outside the code";
    case EScriptImageFault::eEvent:
        return "an event entry lies outside the code";
    case EScriptImageFault::eDescriptor:
        return "an option row (its items, texts or variable) lies outside the data or variable block";
    }
    return "unknown";
}

// Parameter words of a SCRIPT_BUILTIN parameter list such as "(int a, const char* b)": one per
// parameter, two for 64-bit integers and doubles passed by value.
uint32_t ParameterWords(std::string_view list)
{
    // The text comes from #PARAMS in SCRIPT_BUILTIN and so includes the parentheses of the
    // declaration.
    if (list.size() >= 2 && list.front() == '(' && list.back() == ')')
        list = list.substr(1, list.size() - 2);
    auto trim = [](std::string_view t) {
        while (!t.empty() && std::isspace(static_cast<unsigned char>(t.front())))
            t.remove_prefix(1);
        while (!t.empty() && std::isspace(static_cast<unsigned char>(t.back())))
            t.remove_suffix(1);
        return t;
    };
    list = trim(list);
    if (list.empty() || list == "void")
        return 0;
    uint32_t words = 0;
    size_t at = 0;
    // Goes from comma to comma and adds up words: "int a, const char* b, double c" gives 1 + 1 + 2
    // = 4.
    for (;;) {
        const size_t comma = list.find(',', at);
        const std::string_view param = trim(list.substr(at, comma == std::string_view::npos ? list.npos : comma - at));
        // A star makes the parameter a pointer, one word even for "double* p". Stringizing leaves
        // one space between tokens, so "long long" is found however it was spaced in the source.
        const bool wide =
            param.find('*') == std::string_view::npos &&
            (param.find("long long") != std::string_view::npos || param.find("double") != std::string_view::npos);
        words += wide ? 2 : 1;
        if (comma == std::string_view::npos)
            return words;
        at = comma + 1;
    }
}

enum class EBlock { eNone, eCode, eData };

// A place in the module: a block and an offset from its start. The default, eNone, marks what does
// not go into the module.
struct SPlace {
    EBlock block = EBlock::eNone;
    uint32_t base = 0;
};

// The whole rest of the name must be a number that fits 32 bits: "state_12" gives 12, while
// "state_", "state_x" and a compiler's "state_0.cold" give nothing. For the same reason
// "builtin_params_5" is not taken for a "builtin_" name.
std::optional<uint32_t> NumberAfter(std::string_view name, std::string_view prefix)
{
    if (name.substr(0, prefix.size()) != prefix || name.size() == prefix.size())
        return std::nullopt;
    uint32_t n = 0;
    const char* first = name.data() + prefix.size();
    const char* last = name.data() + name.size();
    auto [end, ec] = std::from_chars(first, last, n);
    if (ec != std::errc() || end != last)
        return std::nullopt;
    return n;
}

uint32_t Align(uint32_t value, uint32_t align)
{
    // ELF uses 0 as well as 1 for no alignment, and 0 must not reach the division below. Otherwise
    // the value is rounded up: 18 with 16 gives 33 / 16 * 16 = 32.
    if (align <= 1)
        return value;
    return (value + align - 1) / align * align;
}

int32_t ReadI32(const uint8_t* p)
{
    // Copied bytewise, because a word inside an instruction can lie at any offset and a direct
    // read could be misaligned.
    int32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

void WriteU32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

// Serves one Build: the option ranges and the shared empty row are not reset. It keeps references,
// so the object, the image and the error string must outlive it.
class CLayout {
public:
    CLayout(const CElfObject& object, CScriptImage& image, std::string& error, bool ownBuiltins)
        : m_object(object), m_image(image), m_error(error), m_ownBuiltins(ownBuiltins)
    {
    }

    bool Build()
    {
        // The order is needed. Linking patches copied bytes, Entries may append a row to the data
        // block once LinkData is done with it, and Variables reads its number from the copied
        // data. After a failure the image is left half built.
        return PlaceSections() && CopySections() && LinkCode() && LinkData() && Entries() && Variables() &&
               BuiltinDeclarations() && Check();
    }

private:
    // Returns false so that a step can record its reason and stop in one statement.
    bool Fail(std::string why)
    {
        m_error = std::move(why);
        return false;
    }

    const std::vector<SElfSection>& Sections() const { return m_object.Sections(); }

    bool PlaceSections()
    {
        m_places.resize(Sections().size());
        uint32_t code = kCodeLead, data = 0;
        // Code first, then initialised data, then zero data, each in file order.
        for (int pass = 0; pass < 3; ++pass) {
            for (uint32_t i = 0; i < Sections().size(); ++i) {
                const SElfSection& s = Sections()[i];
                // Symbol tables, comments and debug data lack the alloc flag and keep the place
                // eNone, so the later steps pass over them.
                if (!(s.flags & CElfObject::kAlloc) || s.name == kBuiltinParamsSection)
                    continue;
                const bool exec = s.flags & CElfObject::kExec;
                // These checks stand before the pass filter, so the first pass already tests the
                // sections of every kind. Constructor arrays, for instance, have a section type of
                // their own and end here.
                if (s.type != CElfObject::kProgBits && s.type != CElfObject::kNoBits) {
                    return Fail("section " + s.name + " cannot go into a module (no constructors or tables)");
                }
                if (exec && s.type != CElfObject::kProgBits)
                    return Fail("empty code section " + s.name);
                const int want = exec ? 0 : (s.type == CElfObject::kProgBits ? 1 : 2);
                if (want != pass)
                    continue;
                // A reference, so placing a section moves the end of its own block only. A code
                // section of 100 bytes aligned to 16 goes to 16 and ends at 116; the next one with
                // that alignment starts at 128.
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

    bool CopySections()
    {
        m_image.m_code.SetSize(int32_t(m_codeSize));
        // 0xCC is the one-byte breakpoint instruction. It stays in the lead and in the gaps
        // between sections, so control that strays there stops instead of running on.
        std::memset(m_image.m_code.m_data, 0xCC, m_codeSize);
        m_image.m_data.SetSize(int32_t(m_dataSize));
        for (uint32_t i = 0; i < Sections().size(); ++i) {
            const SElfSection& s = Sections()[i];
            // Zero data has no bytes in the object file, so there is nothing to copy for it.
            if (m_places[i].block == EBlock::eNone || s.type != CElfObject::kProgBits || !s.size)
                continue;
            uint8_t* to = m_places[i].block == EBlock::eCode ? m_image.m_code.m_data : m_image.m_data.m_data;
            std::memcpy(to + m_places[i].base, m_object.Contents(i), s.size);
        }
        return true;
    }

    // Where a symbol lies: its block and offset in it.
    SPlace PlaceOf(const SElfSymbol& sym) const
    {
        // Absolute and common symbols carry reserved section numbers beyond the table; they get
        // the default place, which no caller accepts as code or data.
        if (sym.section >= m_places.size())
            return {};
        const SPlace& p = m_places[sym.section];
        return {p.block, p.base + sym.value};
    }

    bool LinkCode()
    {
        for (uint32_t i = 0; i < Sections().size(); ++i) {
            if (m_places[i].block != EBlock::eCode)
                continue;
            for (const SElfRelocation& r : m_object.RelocationsOf(i)) {
                // Added in 64 bits, since an offset near 4 GB would wrap in 32 bits and pass the
                // test.
                if (uint64_t(r.offset) + 4 > Sections()[i].size)
                    return Fail("relocation outside its section");
                const uint32_t site = m_places[i].base + r.offset;
                uint8_t* word = m_image.m_code.m_data + site;
                // Relocations of 32-bit x86 objects keep the addend in the word to be patched, so
                // it must be read before anything is written there.
                const int32_t addend = ReadI32(word);
                const SElfSymbol& sym = m_object.Symbols()[r.symbol];
                const SPlace target = PlaceOf(sym);
                const bool pcRelative = r.type == CElfObject::kRelPc32 || r.type == CElfObject::kRelPlt32;
                if (sym.section == CElfObject::kUndefined) {
                    const auto index = NumberAfter(sym.name, "builtin_");
                    if (!index)
                        return Fail(UndefinedCallMessage(sym.name));
                    if (!m_ownBuiltins && *index >= uint32_t(kBuiltinCount)) {
                        return Fail("built-in " + sym.name + ": index " + std::to_string(*index) +
                                    " is outside the built-in table (0 to " + std::to_string(kBuiltinCount - 1) + ")");
                    }
                    // 0xE8 is the call instruction with a 32-bit distance. The distance counts
                    // from the end of that word, hence the addend -4 of a plain call. A jump or a
                    // stored address fails here; the builder passes -fno-optimize-sibling-calls so
                    // that a call at the end of a function does not become a jump.
                    if (!pcRelative || addend != -4 || site == 0 || m_image.m_code.m_data[site - 1] != 0xE8) {
                        return Fail("built-in " + sym.name + " may only be called directly");
                    }
                    // The object cannot tell where a built-in lies, so the distance is left 0 and
                    // the call is listed with its built-in index.
                    m_image.m_nativeCalls.push_back({site, *index});
                    WriteU32(word, 0);
                } else if (r.type == CElfObject::kRel32 && target.block == EBlock::eData) {
                    // The word becomes an offset in the data block, and its site is listed because
                    // the block's address is still missing from it. With a section at 32, a symbol
                    // at 8 in it and an addend of 4 it holds 44.
                    WriteU32(word, target.base + uint32_t(addend));
                    m_image.m_relocations.push_back(site);
                } else if (pcRelative && target.block == EBlock::eCode) {
                    // Caller and target lie in the same block, so the distance is final and needs
                    // no entry in the relocation list. A call word at 33 with a target at 64 gets
                    // 64 - 4 - 33 = 27, counted from 37, where the next instruction starts.
                    WriteU32(word, target.base + uint32_t(addend) - site);
                } else if (r.type == CElfObject::kRel32 && target.block == EBlock::eCode) {
                    return Fail("the address of " + FunctionAt(sym, addend) +
                                " is taken: scripts cannot use function addresses");
                } else {
                    return Fail("unsupported reference to " + sym.name + " (type " + std::to_string(r.type) +
                                "; compile without position-independent code)");
                }
            }
        }
        return true;
    }

    // Data may hold addresses only inside option rows, where they become data-block offsets.
    bool LinkData()
    {
        // The ranges of all option rows are gathered before any data is patched, as a row may lie
        // in any data section.
        for (const SElfSymbol& sym : m_object.Symbols()) {
            if (!NumberAfter(sym.name, "option_"))
                continue;
            const SPlace p = PlaceOf(sym);
            if (p.block != EBlock::eData)
                return Fail(sym.name + " must be data");
            // The end is exclusive and comes from the symbol's size, which must include the items:
            // a row of two values takes 16 + 3 * 12 = 52 bytes.
            m_optionRanges[p.base] = p.base + sym.size;
        }
        for (uint32_t i = 0; i < Sections().size(); ++i) {
            if (m_places[i].block != EBlock::eData)
                continue;
            for (const SElfRelocation& r : m_object.RelocationsOf(i)) {
                if (uint64_t(r.offset) + 4 > Sections()[i].size)
                    return Fail("relocation outside its section");
                const uint32_t site = m_places[i].base + r.offset;
                const SElfSymbol& sym = m_object.Symbols()[r.symbol];
                const SPlace target = PlaceOf(sym);
                // Both ends are tested: the target must be data, and the word that holds the
                // address must lie in a row.
                if (r.type != CElfObject::kRel32 || target.block != EBlock::eData || !InOptionRow(site)) {
                    return Fail("data holds the address of " +
                                (sym.name.empty() ? std::string("a section") : sym.name) +
                                ": only option rows may point into the data");
                }
                uint8_t* word = m_image.m_data.m_data + site;
                // Unlike data references in code, these words are not added to m_relocations: they
                // stay plain data-block offsets.
                WriteU32(word, target.base + uint32_t(ReadI32(word)));
            }
        }
        return true;
    }

    bool InOptionRow(uint32_t site) const
    {
        // upper_bound finds the first row that starts after the site, so the one before it is the
        // only candidate; at begin there is none.
        auto it = m_optionRanges.upper_bound(site);
        if (it == m_optionRanges.begin())
            return false;
        --it;
        // All four bytes must lie inside the row. For a row from 64 to 116 a word at 112 passes
        // and one at 114 does not.
        return uint64_t(site) + 4 <= it->second;
    }

    bool Entries()
    {
        // Number to block offset. The maps are sorted, so rbegin gives the highest number, which
        // sets the length of each table.
        std::map<uint32_t, uint32_t> states, events, commands, options;
        for (const SElfSymbol& sym : m_object.Symbols()) {
            struct Kind {
                const char* prefix;
                std::map<uint32_t, uint32_t>* table;
                EBlock block;
            };
            for (const Kind& k :
                 {Kind{"state_", &states, EBlock::eCode}, Kind{"event_", &events, EBlock::eCode},
                  Kind{"command_", &commands, EBlock::eCode}, Kind{"option_", &options, EBlock::eData}}) {
                const auto n = NumberAfter(sym.name, k.prefix);
                if (!n)
                    continue;
                const SPlace p = PlaceOf(sym);
                // Catches an entry that is only declared, and a name of the wrong kind, such as a
                // variable called state_3.
                if (p.block != k.block)
                    return Fail(sym.name + " is not defined where it belongs");
                if (*n >= kMaxEntry)
                    return Fail(sym.name + ": number too large");
                (*k.table)[*n] = p.base;
            }
        }
        // A row needs its command, but not the reverse: a command without a row gets the empty one
        // below.
        for (const auto& [n, offset] : options) {
            if (!commands.count(n))
                return Fail("option_" + std::to_string(n) + " has no command_" + std::to_string(n));
        }
        if (!states.empty()) {
            m_image.m_states.assign(states.rbegin()->first + 1, 0);
            for (uint32_t n = 0; n < m_image.m_states.size(); ++n) {
                // States may have no gaps: with state_0 and state_2 alone the build stops and
                // names state_1.
                if (!states.count(n))
                    return Fail("state_" + std::to_string(n) + " is missing: every state needs code");
                m_image.m_states[n] = states[n];
            }
        }
        if (!events.empty()) {
            // Numbers without an event keep 0, which cannot be a real entry because the code block
            // starts with kCodeLead filler bytes. With event_2 and event_5 the table has six
            // slots, four of them 0.
            m_image.m_events.assign(events.rbegin()->first + 1, 0);
            for (const auto& [n, offset] : events)
                m_image.m_events[n] = offset;
        }
        if (!commands.empty()) {
            m_image.m_commands.assign(commands.rbegin()->first + 1, SScriptCommandEntry{});
            for (const auto& [n, offset] : commands) {
                m_image.m_commands[n].code = offset;
                // The row is made only when the first command without options asks for it, so a
                // module that needs none does not grow.
                m_image.m_commands[n].descriptor = options.count(n) ? options[n] : EmptyDescriptor();
            }
        }
        return true;
    }

    // One shared row without values for the commands that declare none: its title item points
    // at a zero word and an empty text behind it.
    uint32_t EmptyDescriptor()
    {
        if (m_emptyDescriptor)
            return *m_emptyDescriptor;
        // Appended behind all placed data, so offsets already written stay valid. With 50 bytes of
        // data the row starts at 52 and the block grows to 88.
        const uint32_t at = Align(uint32_t(m_image.m_data.m_count), 4);
        m_image.m_data.SetSize(int32_t(at + 36));
        uint8_t* d = m_image.m_data.m_data + at;
        // Zeroes the 16-byte row head, whose count of 0 means no values, the 12-byte title item,
        // the word at 28 and the text at 32.
        std::memset(d, 0, 36);
        // The title's data, text and hint fields, as data-block offsets like those LinkData
        // writes. Text and hint share the same empty string.
        WriteU32(d + 16, at + 28);
        WriteU32(d + 20, at + 32);
        WriteU32(d + 24, at + 32);
        m_emptyDescriptor = at;
        return at;
    }

    bool Variables()
    {
        // Without SCRIPT_VARIABLES the block has just the two words every script needs: the
        // current state and the one set by the game.
        m_image.m_variableSize = 8;
        for (const SElfSymbol& sym : m_object.Symbols()) {
            if (sym.name != "script_variable_size")
                continue;
            const SPlace p = PlaceOf(sym);
            // The number is read as four bytes at build time, so it must be initialised data with
            // bytes in the object.
            if (p.block != EBlock::eData || sym.size != 4 || Sections()[sym.section].type != CElfObject::kProgBits) {
                return Fail("script_variable_size must be a 4-byte constant");
            }
            uint32_t size;
            std::memcpy(&size, m_image.m_data.m_data + p.base, 4);
            // Both limits are allowed values; 0x1000000 is 16 MB.
            if (size < 8 || size > 0x1000000)
                return Fail("the variable block must hold 8 bytes to 16 MB");
            m_image.m_variableSize = int32_t(size);
        }
        return true;
    }

    // A reference through a section symbol (a static function) names the function defined there.
    std::string FunctionAt(const SElfSymbol& sym, int32_t addend) const
    {
        if (!sym.name.empty())
            return sym.name;
        for (const SElfSymbol& s : m_object.Symbols()) {
            // A section symbol stands for the start of its section, so the addend is the
            // function's offset there. If the word holds 0x40, the named symbol with value 0x40 in
            // that section is the one meant.
            if (s.section == sym.section && !s.name.empty() && int64_t(s.value) == addend)
                return s.name;
        }
        return "a function";
    }

    // Every built-in called must be declared with the parameter words the game's table gives it:
    // the built-in removes that many words from the stack, whatever the script pushed.
    bool BuiltinDeclarations()
    {
        // Such a program has a table of its own, so the game's word counts do not apply.
        if (m_ownBuiltins)
            return true;
        for (const SElfSymbol& sym : m_object.Symbols()) {
            const auto index = NumberAfter(sym.name, "builtin_params_");
            if (!index || sym.section >= Sections().size())
                continue;
            if (*index >= uint32_t(kBuiltinCount)) {
                return Fail("built-in " + std::to_string(*index) +
                            " is declared, but the built-in table has indices 0 to " +
                            std::to_string(kBuiltinCount - 1));
            }
            const SElfSection& section = Sections()[sym.section];
            // The declared text is read straight from the section, so its range must lie inside
            // first.
            if (section.type != CElfObject::kProgBits || uint64_t(sym.value) + sym.size > section.size)
                continue;
            const auto* text = reinterpret_cast<const char*>(m_object.Contents(sym.section)) + sym.value;
            // The symbol's size includes the closing zero of the string; strnlen drops it and
            // never reads beyond the size.
            const std::string_view list(text, strnlen(text, sym.size));
            const SBuiltinDescriptor& d = GetBuiltinDescriptor(int(*index));
            const uint32_t declared = ParameterWords(list);
            // A built-in declared as (int unit, long long x) counts 3 words and must have 3 in the
            // table, the receiver included where there is one.
            if (declared != uint32_t(d.WordCount())) {
                return Fail("built-in " + std::to_string(*index) + " (" + d.name + ") is declared with " +
                            std::to_string(declared) + " parameter words " + std::string(list) +
                            ", but the built-in table gives it " + std::to_string(d.WordCount()) +
                            (d.HasReceiver() ? " (its receiver first)" : ""));
            }
        }
        return true;
    }

    bool Check()
    {
        // Runs last, because it judges the image as a whole, with its tables, call sites and any
        // added row.
        const EScriptImageFault fault = ValidateScriptImage(m_image);
        if (fault != EScriptImageFault::eNone) {
            return Fail("the module breaks a module rule: " + std::string(DescribeImageFault(fault)));
        }
        return true;
    }

    const CElfObject& m_object;
    CScriptImage& m_image;
    std::string& m_error;
    bool m_ownBuiltins;
    // One place for each section, under the same index as Sections().
    std::vector<SPlace> m_places;
    uint32_t m_codeSize = 0, m_dataSize = 0;
    // Start offset of each option row in the data block, mapped to the offset just past its end.
    std::map<uint32_t, uint32_t> m_optionRanges;
    // Offset of the shared empty row, unset until a command needs it. An optional is used because
    // 0 is a valid offset when the module has no other data.
    std::optional<uint32_t> m_emptyDescriptor;
};

} // namespace

bool BuildModuleImage(const CElfObject& object, CScriptImage& image, std::string& error, bool ownBuiltins)
{
    // Call sites and relocations are appended during the build, so entries from an earlier use of
    // the image would otherwise stay in the lists.
    image.Clear();
    return CLayout(object, image, error, ownBuiltins).Build();
}
