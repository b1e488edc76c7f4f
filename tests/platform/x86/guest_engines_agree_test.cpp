// Random instruction sequences over the forms the translator rewrites (one-byte inc/dec, push and
// pop, absolute and stack-relative memory operands, string stores and copies, short conditional
// branches) and the forms it passes through (arithmetic, moves, set and move on condition), run
// in both processors from the same state: registers, flags and memory must agree.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "platform/x86/guest_machine.h"

namespace guest_engines_agree_test {

constexpr uint32_t kDataBytes = 256;
// Registers a sequence may write: every one but ESP (stack forms move ESP in balanced pairs).
constexpr uint8_t kRegisters[] = {0, 1, 2, 3, 5, 6, 7};
// Flags every instruction of the set defines (AF is undefined after the logical ones), and DF.
constexpr uint32_t kComparedFlags = 0x8C5 | 0x400;

// `code` in a code block of its own, which the guest may read and run.
SGuestBlock PlaceCode(CGuestMachine& machine, std::span<const uint8_t> code)
{
    const SGuestBlock block = machine.Allocate(EGuestBlockKind::eCode, uint32_t(code.size()));
    std::memcpy(block.host, code.data(), code.size());
    machine.Protect(block.address, eGuestRead | eGuestExecute);
    return block;
}

// Appends a 32-bit word, low byte first.
void PushWord(std::vector<uint8_t>& bytes, uint32_t word)
{
    for (int i = 0; i < 4; ++i)
        bytes.push_back(uint8_t(word >> (8 * i)));
}

class CSequence {
public:
    explicit CSequence(uint32_t data) : m_data(data) {}

    void Byte(uint8_t b) { m_bytes.push_back(b); }
    void Bytes(std::initializer_list<uint8_t> bytes) { m_bytes.insert(m_bytes.end(), bytes); }
    void Word(uint32_t w)
    {
        for (int i = 0; i < 4; ++i)
            Byte(uint8_t(w >> (8 * i)));
    }
    // modrm for [disp32] with the reg field
    void Absolute(uint8_t reg, uint32_t offset)
    {
        Byte(uint8_t(0x05 | reg << 3));
        Word(m_data + offset);
    }
    const std::vector<uint8_t>& Code() const { return m_bytes; }

    void Random(std::mt19937& rng, int count)
    {
        auto pick = [&](uint32_t n) { return uint32_t(rng() % n); };
        auto reg = [&] { return kRegisters[pick(7)]; };
        auto offset = [&] { return pick(kDataBytes / 4 - 1) * 4; };
        for (uint8_t r : kRegisters) {
            Byte(uint8_t(0xB8 + r));
            Word(rng());
        }
        for (int i = 0; i < count; ++i) {
            switch (pick(16)) {
            case 0: // add/or/adc/sbb/and/sub/xor/cmp r, r
                Bytes({uint8_t(0x01 + 8 * pick(8)), uint8_t(0xC0 | reg() << 3 | reg())});
                break;
            case 1: // the same with an immediate
                Bytes({0x81, uint8_t(0xC0 | pick(8) << 3 | reg())});
                Word(rng());
                break;
            case 2: // one-byte inc/dec
                Byte(uint8_t(0x40 + 8 * pick(2) + reg()));
                break;
            case 3: // shifts and rotations by one; neg, not
                if (pick(2))
                    Bytes({0xD1, uint8_t(0xC0 | (std::initializer_list<uint8_t>{0, 1, 4, 5, 7}.begin()[pick(5)]) << 3 |
                                         reg())});
                else
                    Bytes({0xF7, uint8_t(0xC0 | (2 + pick(2)) << 3 | reg())});
                break;
            case 4: // load, store, add to memory at an absolute address
                Byte(std::initializer_list<uint8_t>{0x8B, 0x89, 0x01, 0x03, 0x29}.begin()[pick(5)]);
                Absolute(reg(), offset());
                break;
            case 5: // push and pop, through a stack-relative load
                Byte(uint8_t(0x50 + reg()));
                if (pick(2))
                    Bytes({0xFF, 0x34, 0x24}); // push dword [esp]
                else
                    Bytes({0x6A, uint8_t(pick(256))});                 // push imm8
                Bytes({0x8B, uint8_t(0x44 | reg() << 3), 0x24, 0x04}); // mov r, [esp+4]
                Byte(uint8_t(0x58 + reg()));
                Byte(uint8_t(0x58 + reg()));
                break;
            case 6: // setcc r8 (al, cl, dl, bl)
                Bytes({0x0F, uint8_t(0x90 + pick(16)), uint8_t(0xC0 | pick(4))});
                break;
            case 7: // cmovcc r, r
                Bytes({0x0F, uint8_t(0x40 + pick(16)), uint8_t(0xC0 | reg() << 3 | reg())});
                break;
            case 8: // lea r, [r + r*s + disp8]
            {
                uint8_t index = reg();
                Bytes(
                    {0x8D, uint8_t(0x44 | reg() << 3), uint8_t(pick(4) << 6 | index << 3 | reg()), uint8_t(pick(256))});
                break;
            }
            case 9: // a short conditional branch over a two-byte instruction
                Bytes(
                    {uint8_t(0x70 + pick(16)), 0x02, uint8_t(0x01 + 8 * pick(8)), uint8_t(0xC0 | reg() << 3 | reg())});
                break;
            case 10: // string store or copy, forward or backward, within the data
            {
                const uint32_t n = 1 + pick(8);
                const bool back = pick(2);
                Byte(back ? 0xFD : 0xFC);
                Byte(0xBF);
                Word(m_data + (back ? kDataBytes - 4 : 0) - (back ? 0 : 0));
                Byte(0xBE);
                Word(m_data + 64);
                Byte(0xB9);
                Word(n);
                Bytes({0xF3, std::initializer_list<uint8_t>{0xAA, 0xAB, 0xA4, 0xA5}.begin()[pick(4)]});
                Byte(0xFC);
                break;
            }
            case 11: // movzx, movsx from a byte register
                Bytes({0x0F, uint8_t(pick(2) ? 0xB6 : 0xBE), uint8_t(0xC0 | reg() << 3 | pick(4))});
                break;
            case 12: // xchg r, r; bswap r
                if (pick(2))
                    Bytes({0x87, uint8_t(0xC0 | reg() << 3 | reg())});
                else
                    Bytes({0x0F, uint8_t(0xC8 + reg())});
                break;
            case 13: // test r, r; cmp with memory
                if (pick(2)) {
                    Bytes({0x85, uint8_t(0xC0 | reg() << 3 | reg())});
                } else {
                    Byte(0x3B);
                    Absolute(reg(), offset());
                }
                break;
            case 14: // a call to the next instruction, its return address popped
                Bytes({0xE8, 0, 0, 0, 0});
                Byte(uint8_t(0x58 + reg()));
                break;
            default: // byte and word forms on memory
                Bytes({0x66, 0x01});
                Absolute(reg(), offset());
                break;
            }
        }
        // Registers and flags into the last words of the data.
        for (int r = 0; r < 8; ++r) {
            if (r == 4)
                continue;
            Byte(0x89);
            Absolute(uint8_t(r), kDataBytes - 64 + 4 * uint32_t(r));
        }
        Bytes({0x9C, 0x58}); // pushfd; pop eax
        Byte(0x89);
        Absolute(0, kDataBytes - 64 + 16);
        Byte(0xC3);
    }

private:
    uint32_t m_data;
    std::vector<uint8_t> m_bytes;
};

struct SOutcome {
    bool ok = false;
    SGuestError error;
    std::vector<uint8_t> data;
};

// Runs sequence `seed` in a machine of the given processor.
SOutcome RunSequence(EGuestEngine engine, uint32_t seed, int length)
{
    SOutcome out;
    CGuestMachine machine(SGuestMachineConfig{.builtinCount = 4, .stackSize = 64 * 1024, .engine = engine});
    EXPECT_EQ(machine.Engine(), engine);
    machine.SetErrorCallback([&](const SGuestError& e) { out.error = e; });
    const SGuestBlock data = machine.Allocate(EGuestBlockKind::eData, kDataBytes);
    std::mt19937 rng(seed);
    for (uint32_t i = 0; i < kDataBytes; ++i)
        data.host[i] = uint8_t(rng());
    CSequence sequence(data.address);
    sequence.Random(rng, length);
    const SGuestBlock code = PlaceCode(machine, sequence.Code());
    uint32_t result = 0;
    out.ok = machine.Call(code.address, {}, result);
    out.data.assign(data.host, data.host + kDataBytes);
    uint32_t flags = 0;
    std::memcpy(&flags, out.data.data() + kDataBytes - 64 + 16, 4);
    flags &= kComparedFlags;
    std::memcpy(out.data.data() + kDataBytes - 64 + 16, &flags, 4);
    return out;
}

TEST(GuestEnginesAgree, RandomSequencesLeaveTheSameRegistersFlagsAndMemory)
{
    for (uint32_t seed = 1; seed <= 200; ++seed) {
        SCOPED_TRACE(seed);
        const SOutcome emulated = RunSequence(EGuestEngine::eEmulated, seed, 40);
        const SOutcome translated = RunSequence(EGuestEngine::eTranslated, seed, 40);
        ASSERT_TRUE(emulated.ok) << DescribeGuestFault(emulated.error.fault) << " at " << std::hex
                                 << emulated.error.eip;
        ASSERT_TRUE(translated.ok) << DescribeGuestFault(translated.error.fault);
        for (uint32_t i = 0; i < kDataBytes; i += 4) {
            uint32_t a = 0, b = 0;
            std::memcpy(&a, emulated.data.data() + i, 4);
            std::memcpy(&b, translated.data.data() + i, 4);
            ASSERT_EQ(b, a) << "data word at " << i << (i >= kDataBytes - 64 ? " (registers, flags)" : "");
        }
    }
}

} // namespace guest_engines_agree_test

namespace guest_engines_agree_test {

// Hostile snippets: each ends its call, and both processors report the same outcome, fault,
// instruction address, data address and detail.
struct SSnippet {
    const char* name;
    std::vector<uint8_t> code; // the thunk of built-in 1 lies at kThunk1
};

constexpr uint32_t kThunk1Marker = 0xA5A5A5A5; // replaced by the address of built-in 1's thunk

SOutcome RunSnippet(EGuestEngine engine, const SSnippet& snippet)
{
    SOutcome out;
    CGuestMachine machine(
        SGuestMachineConfig{.builtinCount = 4, .stackSize = 64 * 1024, .workBudget = 100000, .engine = engine});
    machine.SetErrorCallback([&](const SGuestError& e) { out.error = e; });
    std::vector<uint8_t> code = snippet.code;
    for (size_t i = 0; i + 4 <= code.size(); ++i) {
        uint32_t w = 0;
        std::memcpy(&w, &code[i], 4);
        if (w == kThunk1Marker) {
            w = machine.BuiltinAddress(1);
            std::memcpy(&code[i], &w, 4);
        }
    }
    const SGuestBlock block = PlaceCode(machine, code);
    uint32_t result = 0;
    out.ok = machine.Call(block.address, {}, result);
    if (out.error.eip >= block.address && out.error.eip < block.address + 4096)
        out.error.eip -= block.address; // the same offset in both machines' blocks
    return out;
}

TEST(GuestEnginesAgree, HostileSnippetsEndAlike)
{
    const SSnippet snippets[] = {
        {"mov ds, 0", {0x31, 0xC0, 0x8E, 0xD8, 0xC3}},
        {"mov ds, the user data selector", {0x66, 0xB8, 0x23, 0x00, 0x8E, 0xD8, 0xC3}},
        {"mov eax, ds", {0x8C, 0xD8, 0xC3}},
        {"push ds", {0x1E, 0x58, 0xC3}},
        {"pop es", {0x6A, 0x23, 0x07, 0xC3}},
        {"in al, dx", {0xEC, 0xC3}},
        {"out dx, al", {0xEE, 0xC3}},
        {"in eax, 0x60", {0xE5, 0x60, 0xC3}},
        {"insb", {0xBF, 0x00, 0x00, 0x00, 0x00, 0x6C, 0xC3}},
        {"outsd", {0x6F, 0xC3}},
        {"int3", {0x90, 0xCC, 0xC3}},
        {"int 0x21", {0xCD, 0x21, 0xC3}},
        {"into after an overflow", {0xB0, 0x7F, 0x04, 0x01, 0xCE, 0xC3}},
        {"ud2", {0x0F, 0x0B}},
        {"cpuid", {0x0F, 0xA2, 0xC3}},
        {"far jump", {0xEA, 0, 0, 0, 0, 0x1B, 0x00}},
        {"write far outside", {0xC7, 0x05, 0x23, 0x01, 0x00, 0x30, 0x01, 0, 0, 0, 0xC3}},
        {"read far outside", {0xA1, 0x57, 0x34, 0x12, 0x30, 0xC3}},
        {"read across the block end", {0x8B, 0x05, 0xFE, 0xFF, 0x0F, 0x00, 0xC3}},
        // Read-modify-write operands: the processor checks them as writes.
        {"add to memory far outside", {0xB8, 0x30, 0x12, 0x00, 0x30, 0x01, 0x10, 0xC3}},
        {"inc of memory far outside", {0xB8, 0x30, 0x12, 0x00, 0x30, 0xFF, 0x00, 0xC3}},
        {"xchg with memory far outside", {0xB8, 0x30, 0x12, 0x00, 0x30, 0x87, 0x10, 0xC3}},
        {"cmpxchg with memory far outside", {0xB8, 0x30, 0x12, 0x00, 0x30, 0x0F, 0xB1, 0x10, 0xC3}},
        {"add across the block end", {0x01, 0x05, 0xFE, 0xFF, 0x0F, 0x00, 0xC3}},
        {"push below the stack", {0xBC, 0x00, 0x10, 0x00, 0x30, 0x50, 0xC3}},
        {"string copy into nothing",
         {0xBE, 0x00, 0x00, 0x01, 0x00, 0xBF, 0x10, 0x20, 0x00, 0x30, 0xB9, 0x08, 0, 0, 0, 0xF3, 0xA5, 0xC3}},
        {"trap flag on, then a fault", {0x9C, 0x81, 0x0C, 0x24, 0x00, 0x01, 0x00, 0x00, 0x9D, 0x90, 0x90, 0x0F, 0x0B}},
        {"alignment check on, then a fault",
         {0x9C, 0x81, 0x0C, 0x24, 0x00, 0x00, 0x04, 0x00, 0x9D, 0x8B, 0x44, 0x24, 0x01, 0x0F, 0x0B}},
        {"jump into nothing", {0xB8, 0x34, 0x12, 0x00, 0x30, 0xFF, 0xE0}},
        {"int3 in a thunk", {0xB8, 0xA5, 0xA5, 0xA5, 0xA5, 0x40, 0xFF, 0xE0}},
        {"a call of an unbound built-in", {0xB8, 0xA5, 0xA5, 0xA5, 0xA5, 0xFF, 0xD0, 0xC3}},
        {"fxsave to an address not 16-byte aligned",
         {0x81, 0xEC, 0x00, 0x04, 0x00, 0x00, 0x0F, 0xAE, 0x44, 0x24, 0x01, 0xC3}},
        // mov eax, esp; and eax, -16; sub eax, 64; then an aligned SSE form at [eax + 1..8]
        {"movaps load not 16-byte aligned",
         {0x89, 0xE0, 0x83, 0xE0, 0xF0, 0x83, 0xE8, 0x40, 0x0F, 0x28, 0x40, 0x04, 0xC3}},
        {"movdqa store not 16-byte aligned",
         {0x89, 0xE0, 0x83, 0xE0, 0xF0, 0x83, 0xE8, 0x40, 0x66, 0x0F, 0x7F, 0x40, 0x08, 0xC3}},
        {"movntps store not 16-byte aligned",
         {0x89, 0xE0, 0x83, 0xE0, 0xF0, 0x83, 0xE8, 0x40, 0x0F, 0x2B, 0x40, 0x01, 0xC3}},
        {"addps not 16-byte aligned", {0x89, 0xE0, 0x83, 0xE0, 0xF0, 0x83, 0xE8, 0x40, 0x0F, 0x58, 0x40, 0x04, 0xC3}},
        {"haddpd not 16-byte aligned",
         {0x89, 0xE0, 0x83, 0xE0, 0xF0, 0x83, 0xE8, 0x40, 0x66, 0x0F, 0x7C, 0x40, 0x04, 0xC3}},
        {"pshufb not 16-byte aligned",
         {0x89, 0xE0, 0x83, 0xE0, 0xF0, 0x83, 0xE8, 0x40, 0x66, 0x0F, 0x38, 0x00, 0x40, 0x04, 0xC3}},
        {"movntdqa not 16-byte aligned",
         {0x89, 0xE0, 0x83, 0xE0, 0xF0, 0x83, 0xE8, 0x40, 0x66, 0x0F, 0x38, 0x2A, 0x40, 0x04, 0xC3}},
        {"movaps not 16-byte aligned and outside every block", {0xB8, 0x31, 0x12, 0x00, 0x30, 0x0F, 0x28, 0x00, 0xC3}},
        // push 0x11F80; ldmxcsr [esp]
        {"ldmxcsr with a reserved bit set", {0x68, 0x80, 0x1F, 0x01, 0x00, 0x0F, 0xAE, 0x14, 0x24, 0xC3}},
        // mov eax, esp; and eax, -16; sub eax, 0x400; mov dword [eax + 24], 0x80001F80; fxrstor [eax]
        {"fxrstor of an image with a reserved MXCSR bit set",
         {0x89, 0xE0, 0x83, 0xE0, 0xF0, 0x2D, 0x00, 0x04, 0x00, 0x00, 0xC7,
          0x40, 0x18, 0x80, 0x1F, 0x00, 0x80, 0x0F, 0xAE, 0x08, 0xC3}},
    };
    for (const SSnippet& s : snippets) {
        SCOPED_TRACE(s.name);
        const SOutcome emulated = RunSnippet(EGuestEngine::eEmulated, s);
        const SOutcome translated = RunSnippet(EGuestEngine::eTranslated, s);
        EXPECT_FALSE(emulated.ok);
        EXPECT_EQ(translated.ok, emulated.ok);
        EXPECT_EQ(translated.error.fault, emulated.error.fault)
            << DescribeGuestFault(translated.error.fault) << " / " << DescribeGuestFault(emulated.error.fault);
        EXPECT_EQ(translated.error.eip, emulated.error.eip)
            << std::hex << translated.error.eip << " / " << emulated.error.eip;
        EXPECT_EQ(translated.error.address, emulated.error.address)
            << std::hex << translated.error.address << " / " << emulated.error.address;
        EXPECT_EQ(translated.error.detail, emulated.error.detail);
    }
}

} // namespace guest_engines_agree_test

namespace guest_engines_agree_test {

// A runaway loop of conditional jumps taken and falling through (to the next instruction too)
// stops at the same instruction with the same work on both processors, whatever the budget: code
// reached by falling through a conditional jump is charged and not checked on both.
TEST(GuestEnginesAgree, RunawaysThroughConditionalJumpsStopAlikeAtEveryBudget)
{
    const std::vector<uint8_t> loop = {
        0x40,             // top: inc eax
        0xA8, 0x01,       // test al, 1
        0x74, 0x01,       // jz over the next
        0x43,             // inc ebx
        0x41,             // inc ecx
        0x83, 0xF9, 0x05, // cmp ecx, 5
        0x75, 0x02,       // jne over the next
        0x31, 0xC9,       // xor ecx, ecx
        0xA8, 0x02,       // test al, 2
        0x74, 0x00,       // jz to the next instruction
        0x4A,             // dec edx
        0xEB, 0xEB,       // jmp top
    };
    for (uint64_t budget = 1000; budget <= 1060; ++budget) {
        SCOPED_TRACE(budget);
        SGuestError stops[2];
        uint64_t work[2] = {};
        uint32_t base[2] = {};
        int i = 0;
        for (EGuestEngine engine : {EGuestEngine::eEmulated, EGuestEngine::eTranslated}) {
            CGuestMachine machine(SGuestMachineConfig{.builtinCount = 4, .stackSize = 64 * 1024,
                                                      .workBudget = budget, .engine = engine});
            machine.SetErrorCallback([&](const SGuestError& e) { stops[i] = e; });
            const SGuestBlock block = PlaceCode(machine, loop);
            uint32_t result = 0;
            EXPECT_FALSE(machine.Call(block.address, {}, result));
            work[i] = machine.WorkUsed();
            base[i] = block.address;
            ++i;
        }
        EXPECT_EQ(stops[0].fault, EGuestFault::eBudgetExceeded);
        EXPECT_EQ(stops[1].fault, stops[0].fault);
        EXPECT_EQ(stops[1].eip - base[1], stops[0].eip - base[0]);
        EXPECT_EQ(work[1], work[0]);
    }
}

} // namespace guest_engines_agree_test

namespace guest_engines_agree_test {

// Indirect jumps to two blocks whose addresses share their low 16 bits (one slot of the
// translator's look-up table), in the order T2 T1 T1 T2 T2 T1: each lands where it was sent, a
// slot holding the other block included, and arrives with the ECX and flags it left with.
TEST(GuestEnginesAgree, IndirectJumpsKeepEcxAndFlagsWhereLookUpsCollide)
{
    constexpr uint32_t kTarget = 0x100, kApart = 0x10000, kLoop = 5;
    std::vector<uint32_t> words[2];
    int i = 0;
    for (EGuestEngine engine : {EGuestEngine::eEmulated, EGuestEngine::eTranslated}) {
        CGuestMachine machine(SGuestMachineConfig{.builtinCount = 4, .stackSize = 64 * 1024, .engine = engine});
        const SGuestBlock data = machine.Allocate(EGuestBlockKind::eData, 64);
        const SGuestBlock code = machine.Allocate(EGuestBlockKind::eCode, kTarget + kApart + 64);
        uint8_t* const c = code.host;
        std::memset(c, 0x90, kTarget + kApart + 64);
        const auto put = [&](uint32_t at, std::initializer_list<uint8_t> bytes) {
            std::memcpy(c + at, bytes.begin(), bytes.size());
        };
        const auto word = [&](uint32_t at, uint32_t w) { std::memcpy(c + at, &w, 4); };
        put(0, {0xBE, 6, 0, 0, 0}); // mov esi, 6
        // loop: eax = T1 + ((esi >> 1) & 1) * 64 KB; ecx = esi; flags of cmp esi, 3; jmp eax
        put(kLoop, {0x89, 0xF0, 0xD1, 0xE8, 0x83, 0xE0, 0x01, 0xC1, 0xE0, 0x10, 0x05});
        word(kLoop + 11, code.address + kTarget);
        put(kLoop + 15, {0x89, 0xF1, 0x83, 0xFE, 0x03, 0xFF, 0xE0});
        for (uint32_t t : {kTarget, kTarget + kApart}) {
            // pushfd; pop edx; mov [data + esi*8], ecx; mov [data + esi*8 + 4], edx
            put(t, {0x9C, 0x5A, 0x89, 0x0C, 0xF5});
            word(t + 5, data.address);
            put(t + 9, {0x89, 0x14, 0xF5});
            word(t + 12, data.address + 4);
            put(t + 16, {0x4E, 0x0F, 0x85}); // dec esi; jnz loop
            word(t + 19, kLoop - (t + 23));
            put(t + 23, {0xC3});
        }
        machine.Protect(code.address, eGuestRead | eGuestExecute);
        uint32_t result = 0;
        ASSERT_TRUE(machine.Call(code.address, {}, result));
        words[i].resize(14);
        std::memcpy(words[i].data(), data.host, 14 * 4);
        ++i;
    }
    for (uint32_t n = 1; n <= 6; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(words[0][2 * n], n); // ECX as the jump left it
        EXPECT_EQ(words[1][2 * n], n);
        EXPECT_EQ(words[1][2 * n + 1] & 0x8D5, words[0][2 * n + 1] & 0x8D5); // CF PF AF ZF SF OF
        EXPECT_EQ((words[1][2 * n + 1] & 0x41) != 0, n <= 3);                // ZF or CF: esi <= 3
    }
}

} // namespace guest_engines_agree_test

namespace guest_engines_agree_test {

// 64-bit arithmetic as 32-bit code makes it, on the pairs EDX:EAX (a) and EDI:ESI (b) and on
// words of the data: loads and stores of two adjacent words, add/adc and sub/sbb, adds into
// memory, shifts of a pair by CL (shrd/shr, shld/shl, shrd/sar, with the jump or the moves on
// condition that handle counts of 32 and up) or by a constant, and compares of two pairs made
// with cmp/sbb. The 64-bit model of each step gives the results the pairs and the data must hold.
// A pair access can fault at either half.
class CPairCode {
public:
    static constexpr uint32_t kSlots = 16;                    // 64-bit words of data the code works on
    static constexpr uint32_t kOut = kSlots * 8;              // a, b and the flags are stored here
    static constexpr uint32_t kFirstHalfFaults = 0x000EFFFC;  // unmapped, as the page after it
    static constexpr uint32_t kSecondHalfFaults = 0x000F0FFC; // the readable system page's last word

    CPairCode(uint32_t data, std::mt19937& rng) : m_data(data)
    {
        for (uint64_t& w : m_mem)
            w = uint64_t(rng()) << 32 | rng();
        m_a = uint64_t(rng()) << 32 | rng();
        m_b = uint64_t(rng()) << 32 | rng();
        Op({0xB8}, uint32_t(m_a));
        Op({0xBA}, uint32_t(m_a >> 32));
        Op({0xBE}, uint32_t(m_b));
        Op({0xBF}, uint32_t(m_b >> 32));
        Op({0x31, 0xED}); // xor ebp, ebp
    }

    // Appends `count` random steps; false when one of them faults (the code after it never runs).
    bool Random(std::mt19937& rng, int count)
    {
        auto pick = [&](uint32_t n) { return uint32_t(rng() % n); };
        for (int i = 0; i < count; ++i) {
            const uint32_t s = pick(kSlots) * 8;
            uint64_t& m = m_mem[s / 8];
            const uint32_t n = pick(3) == 0 ? 32 + pick(2) * 31 : pick(256); // counts of 32 and 63 often
            switch (pick(12)) {
            case 0: // mov eax, [s]; mov edx, [s + 4]
                Op({0x8B, 0x05}, m_data + s);
                Op({0x8B, 0x15}, m_data + s + 4);
                m_a = m;
                break;
            case 1: // mov esi, [s]; mov edi, [s + 4]
                Op({0x8B, 0x35}, m_data + s);
                Op({0x8B, 0x3D}, m_data + s + 4);
                m_b = m;
                break;
            case 2: // mov [s], eax; mov [s + 4], edx
                Op({0x89, 0x05}, m_data + s);
                Op({0x89, 0x15}, m_data + s + 4);
                m = m_a;
                break;
            case 3: // add eax, esi; adc edx, edi  or  sub eax, esi; sbb edx, edi
                if (pick(2)) {
                    Op({0x01, 0xF0});
                    Op({0x11, 0xFA});
                    m_a += m_b;
                } else {
                    Op({0x29, 0xF0});
                    Op({0x19, 0xFA});
                    m_a -= m_b;
                }
                break;
            case 4: // add [s], eax; adc [s + 4], edx
                Op({0x01, 0x05}, m_data + s);
                Op({0x11, 0x15}, m_data + s + 4);
                m += m_a;
                break;
            case 5: // mov ecx, n; shrd eax, edx, cl; shr edx, cl; test cl, 32; je +4; mov eax, edx; xor edx, edx
                Op({0xB9}, n);
                Op({0x0F, 0xAD, 0xD0});
                Op({0xD3, 0xEA});
                Op({0xF6, 0xC1, 0x20});
                Op({0x74, 0x04});
                Op({0x89, 0xD0});
                Op({0x31, 0xD2});
                m_a >>= n & 63;
                break;
            case 6: // mov ecx, n; shld edx, eax, cl; shl eax, cl; test cl, 32; je +4; mov edx, eax; xor eax, eax
                Op({0xB9}, n);
                Op({0x0F, 0xA5, 0xC2});
                Op({0xD3, 0xE0});
                Op({0xF6, 0xC1, 0x20});
                Op({0x74, 0x04});
                Op({0x89, 0xC2});
                Op({0x31, 0xC0});
                m_a <<= n & 63;
                break;
            case 7: // mov ecx, n; shrd eax, edx, cl; sar edx, cl; mov ebx, edx; sar ebx, 31; test cl, 32;
                    // cmovne eax, edx; cmovne edx, ebx
                Op({0xB9}, n);
                Op({0x0F, 0xAD, 0xD0});
                Op({0xD3, 0xFA});
                Op({0x89, 0xD3});
                Op({0xC1, 0xFB, 0x1F});
                Op({0xF6, 0xC1, 0x20});
                Op({0x0F, 0x45, 0xC2});
                Op({0x0F, 0x45, 0xD3});
                m_a = uint64_t(int64_t(m_a) >> (n & 63));
                break;
            case 8: // shrd eax, edx, k; shr edx, k  or  shld edx, eax, k; shl eax, k
            {
                const uint8_t k = uint8_t(1 + pick(31));
                if (pick(2)) {
                    Op({0x0F, 0xAC, 0xD0, k});
                    Op({0xC1, 0xEA, k});
                    m_a >>= k;
                } else {
                    Op({0x0F, 0xA4, 0xC2, k});
                    Op({0xC1, 0xE0, k});
                    m_a <<= k;
                }
                break;
            }
            case 9: // cmp eax, esi; mov ecx, edx; sbb ecx, edi; setl or setb cl; movzx ecx, cl;
                    // add eax, ecx; adc edx, 0
            {
                const bool isSigned = pick(2);
                Op({0x39, 0xF0});
                Op({0x89, 0xD1});
                Op({0x19, 0xF9});
                Op({0x0F, uint8_t(isSigned ? 0x9C : 0x92), 0xC1});
                Op({0x0F, 0xB6, 0xC9});
                Op({0x01, 0xC8});
                Op({0x83, 0xD2, 0x00});
                m_a += isSigned ? int64_t(m_a) < int64_t(m_b) : m_a < m_b;
                break;
            }
            case 10: // imul edx, eax, K: the high half becomes the low half times K, a step of a product
                Op({0x69, 0xD0}, 0x5851F42D);
                m_a = (m_a & 0xFFFFFFFFu) | uint64_t(uint32_t(uint32_t(m_a) * 0x5851F42Du)) << 32;
                break;
            default: // a pair access with a half that faults, now and then
                if (pick(4) != 0) {
                    --i;
                    break;
                }
                switch (pick(3)) {
                case 0:
                    Op({0x8B, 0x05}, kFirstHalfFaults);
                    Op({0x8B, 0x15}, kFirstHalfFaults + 4);
                    break;
                case 1:
                    Op({0x8B, 0x05}, kSecondHalfFaults);
                    Op({0x8B, 0x15}, kSecondHalfFaults + 4);
                    break;
                default:
                    Op({0x89, 0x05}, kFirstHalfFaults);
                    Op({0x89, 0x15}, kFirstHalfFaults + 4);
                    break;
                }
                Finish();
                return false;
            }
        }
        Finish();
        return true;
    }

    const std::vector<uint8_t>& Code() const { return m_code; }
    uint32_t Instructions() const { return m_instructions; }
    const std::array<uint64_t, kSlots>& Memory() const { return m_mem; }
    uint64_t A() const { return m_a; }
    uint64_t B() const { return m_b; }

private:
    void Op(std::initializer_list<uint8_t> bytes, std::optional<uint32_t> word = std::nullopt)
    {
        m_code.insert(m_code.end(), bytes);
        if (word) {
            for (int i = 0; i < 4; ++i)
                m_code.push_back(uint8_t(*word >> (8 * i)));
        }
        ++m_instructions;
    }
    // cmp eax, esi (every status flag defined); a, b and the flags into the data; ret
    void Finish()
    {
        Op({0x39, 0xF0});
        const uint8_t regs[] = {0x05, 0x15, 0x35, 0x3D}; // modrm [disp32] of eax, edx, esi, edi
        for (uint32_t i = 0; i < 4; ++i)
            Op({0x89, regs[i]}, m_data + kOut + 4 * i);
        Op({0x9C});
        Op({0x8F, 0x05}, m_data + kOut + 16); // pop dword [out + 16]
        Op({0xC3});
    }

    uint32_t m_data;
    std::array<uint64_t, kSlots> m_mem{};
    uint64_t m_a = 0, m_b = 0;
    std::vector<uint8_t> m_code;
    uint32_t m_instructions = 0;
};

struct SPairRun {
    bool ok = false;
    SGuestError error;
    uint64_t work = 0;
    std::vector<uint8_t> data;
};

SPairRun RunPairCode(EGuestEngine engine, uint32_t seed, int steps, uint64_t budget,
                     std::optional<CPairCode>* model = nullptr)
{
    SPairRun out;
    CGuestMachine machine(
        SGuestMachineConfig{.builtinCount = 4, .stackSize = 64 * 1024, .workBudget = budget, .engine = engine});
    EXPECT_EQ(machine.Engine(), engine);
    machine.SetErrorCallback([&](const SGuestError& e) { out.error = e; });
    const SGuestBlock data = machine.Allocate(EGuestBlockKind::eData, CPairCode::kOut + 32);
    std::mt19937 rng(seed);
    CPairCode code(data.address, rng);
    std::memcpy(data.host, code.Memory().data(), CPairCode::kSlots * 8);
    code.Random(rng, steps);
    const SGuestBlock block = PlaceCode(machine, code.Code());
    uint32_t result = 0;
    out.ok = machine.Call(block.address, {}, result);
    out.work = machine.WorkUsed();
    if (out.error.eip >= block.address && out.error.eip < block.address + code.Code().size())
        out.error.eip -= block.address;
    out.data.assign(data.host, data.host + CPairCode::kOut + 32);
    uint32_t flags = 0;
    std::memcpy(&flags, out.data.data() + CPairCode::kOut + 16, 4);
    flags &= kComparedFlags;
    std::memcpy(out.data.data() + CPairCode::kOut + 16, &flags, 4);
    if (model)
        *model = code;
    return out;
}

void ExpectRunsAlike(const SPairRun& emulated, const SPairRun& translated)
{
    EXPECT_EQ(translated.ok, emulated.ok)
        << DescribeGuestFault(emulated.error.fault) << " / " << DescribeGuestFault(translated.error.fault);
    EXPECT_EQ(translated.error.fault, emulated.error.fault);
    EXPECT_EQ(translated.error.eip, emulated.error.eip);
    EXPECT_EQ(translated.error.address, emulated.error.address);
    EXPECT_EQ(translated.work, emulated.work);
    EXPECT_EQ(translated.data, emulated.data);
}

TEST(GuestEnginesAgree, SixtyFourBitPairCodeGivesTheWideResultsOnBoth)
{
    int finished = 0, faulted = 0;
    for (uint32_t seed = 1; seed <= 150; ++seed) {
        SCOPED_TRACE(seed);
        std::optional<CPairCode> model;
        const SPairRun emulated = RunPairCode(EGuestEngine::eEmulated, seed, 24, 100000);
        const SPairRun translated = RunPairCode(EGuestEngine::eTranslated, seed, 24, 100000, &model);
        ExpectRunsAlike(emulated, translated);
        if (!translated.ok) {
            // Only the pair accesses at the faulting words end a call early, at one of their halves.
            EXPECT_TRUE(translated.error.address == CPairCode::kFirstHalfFaults ||
                        translated.error.address == CPairCode::kSecondHalfFaults + 4)
                << std::hex << translated.error.address;
            ++faulted;
            continue;
        }
        ++finished;
        uint64_t mem[CPairCode::kSlots], a = 0, b = 0;
        std::memcpy(mem, translated.data.data(), sizeof mem);
        std::memcpy(&a, translated.data.data() + CPairCode::kOut, 8);
        std::memcpy(&b, translated.data.data() + CPairCode::kOut + 8, 8);
        EXPECT_EQ(a, model->A());
        EXPECT_EQ(b, model->B());
        for (uint32_t i = 0; i < CPairCode::kSlots; ++i)
            EXPECT_EQ(mem[i], model->Memory()[i]) << "slot " << i;
    }
    EXPECT_GT(finished, 20);
    EXPECT_GT(faulted, 20);
}

// A budget that runs out at any instruction of the pair code stops both processors at the same
// instruction with the same work used and the same memory written; a call whose last parts ran
// past the budget unchecked (after conditional jumps) returns on both.
TEST(GuestEnginesAgree, SixtyFourBitPairCodeStopsAlikeAtEveryBudget)
{
    for (uint32_t seed = 1; seed <= 4; ++seed) {
        std::mt19937 rng(seed);
        CPairCode code(0, rng);
        code.Random(rng, 12);
        for (uint64_t budget = 1; budget <= code.Instructions() + 8; ++budget) {
            SCOPED_TRACE("seed " + std::to_string(seed) + " budget " + std::to_string(budget));
            ExpectRunsAlike(RunPairCode(EGuestEngine::eEmulated, seed, 12, budget),
                            RunPairCode(EGuestEngine::eTranslated, seed, 12, budget));
        }
    }
}

} // namespace guest_engines_agree_test

namespace guest_engines_agree_test {

// Long straight code, ended only where the emulator ends a block by its own rules (after 512
// instructions, or after the one that makes it 4064 bytes long, after a popf, a pause or a repeated
// string instruction): both processors charge the same work and stop at the same instruction, whatever
// the budget.
TEST(GuestEnginesAgree, LongStraightCodeStopsAlikeAtEveryBudget)
{
    const auto repeat = [](int times, std::initializer_list<uint8_t> insn) {
        std::vector<uint8_t> code;
        for (int i = 0; i < times; ++i)
            code.insert(code.end(), insn);
        code.push_back(0xC3); // ret
        return code;
    };
    struct SCase {
        const char* name;
        std::vector<uint8_t> code;
    };
    const SCase cases[] = {
        {"300 incs", repeat(300, {0x40})},
        {"1100 incs", repeat(1100, {0x40})},
        // mov dword [esp-0x100], imm32: 11 bytes
        {"400 long stores", repeat(400, {0xC7, 0x84, 0x24, 0x00, 0xFF, 0xFF, 0xFF, 0x78, 0x56, 0x34, 0x12})},
        {"pushfd popfd inc", repeat(12, {0x9C, 0x9D, 0x40})},
        {"pause inc", repeat(12, {0xF3, 0x90, 0x40})},
        // movaps xmm0, [esp-28]; addps xmm0, [esp-44]; movaps [esp-60], xmm0: 16-byte aligned below the
        // stack's top (ESP is 4 below it), forms whose operands the emulator checks as they run
        {"aligned SSE forms",
         repeat(14, {0x0F, 0x28, 0x44, 0x24, 0xE4, 0x0F, 0x58, 0x44, 0x24, 0xD4, 0x0F, 0x29, 0x44, 0x24, 0xC4})},
        // sub esp,64; mov edi,esp; mov esi,esp; mov ecx,8; cld; rep movsd; mov ecx,3; rep stosb;
        // xor ecx,ecx; rep stosd (no round); mov ecx,5; repe cmpsb (ends at once or not); inc eax x3;
        // add esp,64; ret
        {"repeated strings", {0x83, 0xEC, 0x40, 0x89, 0xE7, 0x89, 0xE6, 0xB9, 8,    0,    0,    0,    0xFC, 0xF3,
                              0xA5, 0xB9, 3,    0,    0,    0,    0xF3, 0xAA, 0x31, 0xC9, 0xF3, 0xAB, 0xB9, 5,
                              0,    0,    0,    0xF3, 0xA6, 0x40, 0x40, 0x40, 0x83, 0xC4, 0x40, 0xC3}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint64_t> budgets;
        for (uint64_t b = 1; b <= 40; ++b)
            budgets.push_back(b);
        for (uint64_t b : {199, 200, 201, 202, 369, 370, 371, 372, 511, 512, 513, 514, 1023, 1024, 1025, 1101, 1102})
            budgets.push_back(b);
        for (uint64_t budget : budgets) {
            SCOPED_TRACE("budget " + std::to_string(budget));
            SGuestError stops[2];
            uint64_t work[2] = {};
            uint32_t base[2] = {}, results[2] = {};
            bool ok[2] = {};
            int i = 0;
            for (EGuestEngine engine : {EGuestEngine::eEmulated, EGuestEngine::eTranslated}) {
                CGuestMachine machine(SGuestMachineConfig{
                    .builtinCount = 4, .stackSize = 64 * 1024, .workBudget = budget, .engine = engine});
                machine.SetErrorCallback([&](const SGuestError& e) { stops[i] = e; });
                const SGuestBlock block = PlaceCode(machine, c.code);
                ok[i] = machine.Call(block.address, {}, results[i]);
                work[i] = machine.WorkUsed();
                base[i] = block.address;
                ++i;
            }
            ASSERT_EQ(ok[1], ok[0]);
            EXPECT_EQ(work[1], work[0]);
            EXPECT_EQ(results[1], results[0]);
            if (!ok[0]) {
                EXPECT_EQ(stops[0].fault, EGuestFault::eBudgetExceeded);
                EXPECT_EQ(stops[1].fault, stops[0].fault);
                EXPECT_EQ(stops[1].eip - base[1], stops[0].eip - base[0]);
            }
        }
    }
}

// A repeated string instruction costs a unit for each round it comes back for: a runaway loop
// round a long repeated store is stopped within a few of its rounds, and every form (counts of 0,
// compares that end the repeat early or run out, a store that runs into a page it may not write)
// is charged the same on both engines.
TEST(GuestEnginesAgree, RepeatedStringsAreChargedTheirRoundsAlike)
{
    constexpr uint32_t kRounds = 0x300; // dwords a loop round stores (3 KB, short of the counter)
    constexpr uint64_t kBudget = 20'000;
    struct SRun {
        bool ok = false;
        uint64_t work = 0;
        SGuestError stop;
        uint32_t base = 0, data = 0, result = 0, loops = 0;
    };
    // `code(data)` is run on each engine with a 4 KB data block, zeroed except `fill`.
    const auto run = [](EGuestEngine engine, uint64_t budget, auto&& code, std::span<const uint8_t> fill) {
        SRun r;
        CGuestMachine machine(
            SGuestMachineConfig{.builtinCount = 4, .stackSize = 64 * 1024, .workBudget = budget, .engine = engine});
        machine.SetErrorCallback([&](const SGuestError& e) { r.stop = e; });
        const SGuestBlock data = machine.Allocate(EGuestBlockKind::eData, 4096);
        machine.Allocate(EGuestBlockKind::eText, 4096); // what follows the data may not be written
        std::copy(fill.begin(), fill.end(), data.host);
        const std::vector<uint8_t> bytes = code(data.address);
        const SGuestBlock block = PlaceCode(machine, bytes);
        r.ok = machine.Call(block.address, {}, r.result);
        r.work = machine.WorkUsed();
        r.base = block.address;
        r.data = data.address;
        std::memcpy(&r.loops, data.host + 4092, 4);
        return r;
    };

    // L: mov edi, data; mov ecx, kRounds; xor eax, eax; cld; rep stosd; inc dword [data + 4092]; jmp L
    const auto runaway = [&](uint32_t data) {
        std::vector<uint8_t> c = {0xBF};
        PushWord(c, data);
        c.push_back(0xB9);
        PushWord(c, kRounds);
        c.insert(c.end(), {0x31, 0xC0, 0xFC, 0xF3, 0xAB, 0xFF, 0x05});
        PushWord(c, data + 4092);
        c.insert(c.end(), {0xEB, uint8_t(-int(c.size() + 2))});
        return c;
    };
    SRun loops[2];
    for (int i = 0; i < 2; ++i)
        loops[i] = run(i == 0 ? EGuestEngine::eEmulated : EGuestEngine::eTranslated, kBudget, runaway,
                       std::span<const uint8_t>{});
    for (const SRun& r : loops) {
        ASSERT_FALSE(r.ok);
        EXPECT_EQ(r.stop.fault, EGuestFault::eBudgetExceeded);
        EXPECT_LE(r.loops, kBudget / kRounds + 1);
    }
    EXPECT_EQ(loops[1].work, loops[0].work);
    EXPECT_EQ(loops[1].loops, loops[0].loops);
    EXPECT_EQ(loops[1].stop.eip - loops[1].base, loops[0].stop.eip - loops[0].base);

    // mov esi, data; mov edi, data + 16; mov ecx, count; cld; <form>; mov eax, ecx; ret
    // The data holds 1..16 twice over, with one byte changed at 16 + 5.
    struct SForm {
        const char* name;
        uint32_t count;
        std::initializer_list<uint8_t> insn;
        uint32_t edi = 16; // offset of EDI in the data
    };
    const SForm forms[] = {
        {"rep movsb", 12, {0xF3, 0xA4}},
        {"rep stosd, no round", 0, {0xF3, 0xAB}},
        {"rep lodsb", 7, {0xF3, 0xAC}},
        {"repe cmpsb ending at the changed byte", 12, {0xF3, 0xA6}},
        {"repe cmpsb running out on equal bytes", 5, {0xF3, 0xA6}},
        {"repe cmpsb running out on the changed byte", 6, {0xF3, 0xA6}},
        {"repne cmpsb ending at once", 9, {0xF2, 0xA6}},
        {"repne scasb finding the byte", 16, {0xF2, 0xAE}},
        {"repe scasb ending at once", 16, {0xF3, 0xAE}},
        {"rep stosd into a page it may not write", 9, {0xF3, 0xAB}, 4096 - 16},
    };
    std::vector<uint8_t> fill;
    for (int half = 0; half < 2; ++half)
        for (uint8_t b = 1; b <= 16; ++b)
            fill.push_back(b);
    fill[16 + 5] = 0x55;
    for (const SForm& f : forms) {
        SCOPED_TRACE(f.name);
        const auto code = [&](uint32_t data) {
            std::vector<uint8_t> c = {0xBE};
            PushWord(c, data);
            c.push_back(0xBF);
            PushWord(c, data + f.edi);
            c.push_back(0xB9);
            PushWord(c, f.count);
            c.push_back(0xB0); // mov al, 4 (the byte scas looks for)
            c.push_back(4);
            c.push_back(0xFC);
            c.insert(c.end(), f.insn);
            c.insert(c.end(), {0x89, 0xC8, 0xC3});
            return c;
        };
        for (uint64_t budget : {uint64_t(100'000), uint64_t(7), uint64_t(8), uint64_t(9), uint64_t(12), uint64_t(16)}) {
            SCOPED_TRACE("budget " + std::to_string(budget));
            SRun runs[2];
            for (int i = 0; i < 2; ++i)
                runs[i] = run(i == 0 ? EGuestEngine::eEmulated : EGuestEngine::eTranslated, budget, code, fill);
            ASSERT_EQ(runs[1].ok, runs[0].ok);
            EXPECT_EQ(runs[1].work, runs[0].work);
            EXPECT_EQ(runs[1].result, runs[0].result);
            if (budget > 1000) {
                EXPECT_EQ(runs[0].ok, f.edi == 16); // the store across the page's end faults
            }
            if (!runs[0].ok) {
                EXPECT_EQ(runs[1].stop.fault, runs[0].stop.fault);
                EXPECT_EQ(runs[1].stop.eip - runs[1].base, runs[0].stop.eip - runs[0].base);
            }
        }
    }
}

} // namespace guest_engines_agree_test

namespace guest_engines_agree_test {

// The SSE forms whose operand the processor checks: a 128-bit memory operand must be 16-byte
// aligned (but for the unaligned forms), and a value loaded into MXCSR may set no reserved bit.
// Both processors end the call at the instruction with the processor's general-protection fault,
// before it changes anything.
class CCheckedForms : public ::testing::Test {
protected:
    struct SRun {
        bool ok = false;
        uint32_t result = 0;
        SGuestError error;
        std::vector<uint8_t> data;
    };
    static constexpr uint32_t kDataBytes = 1024;

    // `code(data)` run on a fresh machine with a zeroed data block of its own, given `fill` first.
    template <typename Code>
    static SRun Run(EGuestEngine engine, Code&& code, std::span<const uint8_t> fill = {})
    {
        SRun r;
        CGuestMachine machine(
            SGuestMachineConfig{.builtinCount = 4, .stackSize = 64 * 1024, .workBudget = 100000, .engine = engine});
        machine.SetErrorCallback([&](const SGuestError& e) { r.error = e; });
        const SGuestBlock data = machine.Allocate(EGuestBlockKind::eData, kDataBytes);
        std::copy(fill.begin(), fill.end(), data.host);
        const std::vector<uint8_t> bytes = code(data.address);
        const SGuestBlock block = PlaceCode(machine, bytes);
        r.ok = machine.Call(block.address, {}, r.result);
        if (!r.ok)
            r.error.eip -= block.address;
        r.data.assign(data.host, data.host + kDataBytes);
        return r;
    }

    static bool Alike(const SRun& a, const SRun& b)
    {
        return a.ok == b.ok && a.result == b.result && a.error.fault == b.error.fault && a.error.eip == b.error.eip &&
               a.error.address == b.error.address && a.error.detail == b.error.detail && a.data == b.data;
    }
    static std::string Describe(const SRun& r)
    {
        char text[160];
        std::snprintf(text, sizeof text, "%s, %s at +%x, address %x, detail %u", r.ok ? "returned" : "ended",
                      DescribeGuestFault(r.error.fault), r.error.eip, r.error.address, r.error.detail);
        return text;
    }
};

// Every encoding of the two- and three-byte opcode maps, with no prefix, 66, F2 or F3, its ModRM
// naming [esi + disp8], run at a 16-byte aligned address and at one that is not. Wherever the two
// processors agree at the aligned address, they agree at the other, and the translated processor is
// the processor itself: the misaligned address decides nothing else.
TEST_F(CCheckedForms, SseMemoryFormsEndAlikeAtAddressesNotAligned)
{
    // mov esi, data; mov dword [data + 60], marker; <prefix> <map> <opcode> 46 <disp>; 04 90 C3:
    // an imm8 of 4 and a nop, or "add al, 0x90", before the ret.
    const auto encoding = [](int prefix, std::initializer_list<uint8_t> map, uint8_t opcode, uint8_t disp) {
        return [=](uint32_t data) {
            std::vector<uint8_t> c = {0xBE};
            PushWord(c, data);
            c.insert(c.end(), {0xC7, 0x46, 60});
            PushWord(c, 0x11223344);
            if (prefix >= 0)
                c.push_back(uint8_t(prefix));
            c.insert(c.end(), map);
            c.insert(c.end(), {opcode, 0x46, disp, 0x04, 0x90, 0xC3});
            return c;
        };
    };
    int faultsOnMisalignment = 0, runsMisaligned = 0;
    const std::initializer_list<uint8_t> maps[] = {{0x0F}, {0x0F, 0x38}, {0x0F, 0x3A}};
    for (const auto& map : maps) {
        for (int prefix : {-1, 0x66, 0xF2, 0xF3}) {
            for (int opcode = 0; opcode < 256; ++opcode) {
                const uint8_t disp = uint8_t(1 + opcode % 15); // never a multiple of 16
                SCOPED_TRACE(::testing::Message() << "map " << map.size() << " prefix " << prefix << " opcode "
                                                  << std::hex << opcode << " disp " << int(disp));
                const SRun aligned[2] = {Run(EGuestEngine::eEmulated, encoding(prefix, map, uint8_t(opcode), 16)),
                                         Run(EGuestEngine::eTranslated, encoding(prefix, map, uint8_t(opcode), 16))};
                if (!Alike(aligned[0], aligned[1]))
                    continue;
                const SRun emulated = Run(EGuestEngine::eEmulated, encoding(prefix, map, uint8_t(opcode), disp));
                const SRun translated = Run(EGuestEngine::eTranslated, encoding(prefix, map, uint8_t(opcode), disp));
                EXPECT_TRUE(Alike(emulated, translated)) << Describe(emulated) << " / " << Describe(translated);
                if (!translated.ok && translated.error.fault == EGuestFault::ePrivilegedInstruction &&
                    translated.error.eip == 12)
                    ++faultsOnMisalignment;
                else if (aligned[1].ok && translated.ok)
                    ++runsMisaligned;
            }
        }
    }
    // The aligned forms of SSE to SSE4 and the unaligned ones are both there.
    EXPECT_GT(faultsOnMisalignment, 150);
    EXPECT_GT(runsMisaligned, 150);
}

// MXCSR loaded by ldmxcsr, or by fxrstor from its image: a reserved bit faults on both processors,
// every other value is what stmxcsr stores afterwards.
TEST_F(CCheckedForms, MxcsrLoadsFaultAlikeOnReservedBits)
{
    for (const bool image : {false, true}) {
        for (const uint32_t mxcsr : {0x1F80u, 0x1FC0u, 0xFFFFu, 0x0u, 0x10000u, 0x11F80u, 0x80001F80u, 0xFFFFFFFFu}) {
            SCOPED_TRACE(::testing::Message() << (image ? "fxrstor " : "ldmxcsr ") << std::hex << mxcsr);
            // The image at data + 512 (16-byte aligned), MXCSR at its offset 24, the rest zero.
            std::vector<uint8_t> fill(kDataBytes, 0);
            std::memcpy(&fill[512 + 24], &mxcsr, 4);
            std::memcpy(&fill[0], &mxcsr, 4);
            // ldmxcsr [data] or fxrstor [data + 512]; stmxcsr [data + 4]; mov eax, [data + 4]; ret
            const auto code = [&](uint32_t data) {
                std::vector<uint8_t> c = {0x0F, 0xAE, uint8_t(image ? 0x0D : 0x15)};
                PushWord(c, image ? data + 512 : data);
                c.insert(c.end(), {0x0F, 0xAE, 0x1D});
                PushWord(c, data + 4);
                c.push_back(0xA1);
                PushWord(c, data + 4);
                c.push_back(0xC3);
                return c;
            };
            const SRun emulated = Run(EGuestEngine::eEmulated, code, fill);
            const SRun translated = Run(EGuestEngine::eTranslated, code, fill);
            EXPECT_TRUE(Alike(emulated, translated)) << Describe(emulated) << " / " << Describe(translated);
            if (mxcsr > 0xFFFF) {
                EXPECT_FALSE(emulated.ok);
                EXPECT_EQ(emulated.error.fault, EGuestFault::ePrivilegedInstruction);
                EXPECT_EQ(emulated.error.detail, 13u);
                EXPECT_EQ(emulated.error.eip, 0u);
            } else {
                EXPECT_TRUE(emulated.ok) << Describe(emulated);
                EXPECT_EQ(emulated.result, mxcsr);
            }
        }
    }
}

} // namespace guest_engines_agree_test

namespace guest_engines_agree_test {

// The checks hold in every nesting level, each of which the emulator runs on an engine of its
// own, and for code protected again after it ran: a function that loads its argument with movaps
// runs with an aligned one and faults with one that is not, from the outer call, from a built-in's
// nested call, and after its code was made writable and executable again.
TEST(GuestEnginesAgree, OperandChecksHoldInNestedCallsAndReprotectedCode)
{
    struct SNested {
        uint32_t function = 0, argument = 0;
        bool ok = true;
        SGuestError error;
    };
    const auto nested = [](CGuestCallFrame& frame, void* context) -> uint32_t {
        auto& n = *static_cast<SNested*>(context);
        uint32_t result = 0;
        const uint32_t words[] = {n.argument};
        n.ok = frame.Machine().Call(n.function, words, result);
        n.error = frame.Machine().LastError();
        return 0;
    };
    for (EGuestEngine engine : {EGuestEngine::eEmulated, EGuestEngine::eTranslated}) {
        SCOPED_TRACE(GuestEngineName(engine));
        CGuestMachine machine(SGuestMachineConfig{.builtinCount = 4, .stackSize = 64 * 1024, .engine = engine});
        const SGuestBlock data = machine.Allocate(EGuestBlockKind::eData, 64);
        // function: mov eax, [esp+4]; movaps xmm0, [eax]; ret 4
        // outer: push data; call function; call [thunk 1]; mov eax, 7; ret
        std::vector<uint8_t> code = {0x8B, 0x44, 0x24, 0x04, 0x0F, 0x28, 0x00, 0xC2, 0x04, 0x00, 0x68};
        const SGuestBlock block = machine.Allocate(EGuestBlockKind::eCode, 64);
        PushWord(code, data.address);
        code.push_back(0xE8);
        PushWord(code, uint32_t(0 - (code.size() + 4)));
        code.insert(code.end(), {0xFF, 0x15});
        const uint32_t thunk = data.address + 32;
        PushWord(code, thunk);
        code.push_back(0xB8);
        PushWord(code, 7);
        code.push_back(0xC3);
        std::memcpy(block.host, code.data(), code.size());
        const uint32_t thunkAddress = machine.BuiltinAddress(1);
        std::memcpy(data.host + 32, &thunkAddress, 4);
        machine.Protect(block.address, eGuestRead | eGuestExecute);
        SNested n;
        n.function = block.address;
        n.argument = data.address + 8;
        machine.SetBuiltin(1, nested, &n, 0);

        uint32_t result = 0;
        ASSERT_TRUE(machine.Call(block.address + 10, {}, result)) << DescribeGuestFault(machine.LastError().fault);
        EXPECT_EQ(result, 7u);
        EXPECT_FALSE(n.ok);
        EXPECT_EQ(n.error.fault, EGuestFault::ePrivilegedInstruction);
        EXPECT_EQ(n.error.eip, block.address + 4);
        EXPECT_EQ(n.error.depth, 2);

        machine.Protect(block.address, eGuestRead | eGuestWrite);
        machine.Protect(block.address, eGuestRead | eGuestExecute);
        for (const uint32_t offset : {0u, 4u, 16u}) {
            SCOPED_TRACE(offset);
            const uint32_t words[] = {data.address + offset};
            EXPECT_EQ(machine.Call(block.address, words, result), offset % 16 == 0);
        }
        EXPECT_EQ(machine.LastError().eip, block.address + 4);
    }
}

} // namespace guest_engines_agree_test
