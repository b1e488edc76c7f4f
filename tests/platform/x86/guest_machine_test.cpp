#include "platform/x86/guest_machine.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

// Hand-assembled guest functions, placed in a code block and made executable.
class GuestCode {
public:
    explicit GuestCode(CGuestMachine& machine) : m_machine(machine) {}

    GuestCode& Bytes(std::initializer_list<uint8_t> bytes)
    {
        m_bytes.insert(m_bytes.end(), bytes);
        return *this;
    }
    GuestCode& Word(uint32_t w)
    {
        for (int i = 0; i < 4; ++i)
            m_bytes.push_back(uint8_t(w >> (8 * i)));
        return *this;
    }
    // call rel32 to the thunk of a built-in; the displacement is fixed up in Load.
    GuestCode& CallBuiltin(uint32_t index)
    {
        m_bytes.push_back(0xE8);
        m_calls.push_back({m_bytes.size(), m_machine.BuiltinAddress(index)});
        return Word(0);
    }
    GuestCode& Ret(uint16_t bytes) { return Bytes({0xC2, uint8_t(bytes), uint8_t(bytes >> 8)}); }

    uint32_t Load()
    {
        SGuestBlock block = m_machine.Allocate(EGuestBlockKind::eCode, uint32_t(m_bytes.size()));
        EXPECT_TRUE(block);
        for (auto [site, target] : m_calls) {
            const uint32_t rel = target - (block.address + uint32_t(site) + 4);
            std::memcpy(&m_bytes[site], &rel, 4);
        }
        std::memcpy(block.host, m_bytes.data(), m_bytes.size());
        EXPECT_TRUE(m_machine.Protect(block.address, eGuestRead | eGuestExecute));
        return block.address;
    }

private:
    CGuestMachine& m_machine;
    std::vector<uint8_t> m_bytes;
    std::vector<std::pair<size_t, uint32_t>> m_calls;
};

// eax = fold(eax * 3 + word) over the n words from the first, then ret 4n: the result tells
// both which words arrived and in which order.
uint32_t LoadFold(CGuestMachine& machine, int n)
{
    GuestCode code(machine);
    code.Bytes({0x31, 0xC0});
    for (int i = 1; i <= n; ++i)
        code.Bytes({0x6B, 0xC0, 0x03, 0x03, 0x44, 0x24, uint8_t(4 * i)});
    return code.Ret(uint16_t(4 * n)).Load();
}

uint32_t Fold(std::vector<uint32_t> words)
{
    uint32_t r = 0;
    for (uint32_t w : words)
        r = r * 3 + w;
    return r;
}

// Every test runs on both processors.
struct Fixture : ::testing::TestWithParam<EGuestEngine> {
    Fixture()
    {
        machine.SetErrorCallback([this](const SGuestError& e) { errors.push_back(e); });
    }
    CGuestMachine machine{SGuestMachineConfig{
        .builtinCount = 16, .stackSize = 64 * 1024, .workBudget = 200000, .maxDepth = 6, .engine = GetParam()}};
    std::vector<SGuestError> errors;
};

using GuestMachine = Fixture;

INSTANTIATE_TEST_SUITE_P(Engines, GuestMachine, ::testing::Values(EGuestEngine::eEmulated, EGuestEngine::eTranslated),
                         [](const ::testing::TestParamInfo<EGuestEngine>& info) {
                             return std::string(GuestEngineName(info.param));
                         });

TEST_P(GuestMachine, BlocksAreZeroedSeparateAndReused)
{
    ASSERT_TRUE(machine.IsValid());
    SGuestBlock a = machine.Allocate(EGuestBlockKind::eData, 100);
    SGuestBlock b = machine.Allocate(EGuestBlockKind::eVariables, 5000);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a.address % 4096, 0u);
    EXPECT_GE(b.address, a.address + 4096 + 4096) << "a guard page lies between blocks";
    for (uint32_t i = 0; i < 5000; ++i)
        ASSERT_EQ(b.host[i], 0);

    EXPECT_EQ(machine.HostPointer(a.address + 4092, 4), a.host + 4092);
    EXPECT_EQ(machine.HostPointer(a.address + 4093, 4), nullptr) << "range runs into the guard";
    EXPECT_EQ(machine.HostPointer(0x1234, 1), nullptr);

    ASSERT_TRUE(machine.Free(a.address));
    EXPECT_FALSE(machine.Free(a.address));
    EXPECT_EQ(machine.HostPointer(a.address, 1), nullptr);
    SGuestBlock c = machine.Allocate(EGuestBlockKind::eData, 10);
    EXPECT_EQ(c.address, a.address) << "the freed range is used again";
}

TEST_P(GuestMachine, GuestStringsMustEndInsideTheirBlock)
{
    SGuestBlock block = machine.Allocate(EGuestBlockKind::eData, 4096);
    std::memcpy(block.host, "hello", 6);
    std::memset(block.host + 4090, 'x', 6);
    EXPECT_STREQ(machine.GuestString(block.address), "hello");
    EXPECT_EQ(machine.GuestString(block.address + 4090), nullptr);
    EXPECT_EQ(machine.GuestString(0), nullptr);
}

TEST_P(GuestMachine, StoredTextsAreSharedAndReadOnlyForTheGuest)
{
    const uint32_t a = machine.StoreText("Name");
    const uint32_t b = machine.StoreText("Other");
    EXPECT_NE(a, 0u);
    EXPECT_EQ(machine.StoreText("Name"), a);
    EXPECT_STREQ(machine.GuestString(b), "Other");
    EXPECT_NE(machine.StoreText(std::string(20000, 'l')), 0u);

    // mov eax,[esp+4]; mov byte [eax],0; ret 4
    const uint32_t poke = GuestCode(machine).Bytes({0x8B, 0x44, 0x24, 0x04, 0xC6, 0x00, 0x00}).Ret(4).Load();
    uint32_t result = 1;
    EXPECT_FALSE(machine.Call(poke, std::vector<uint32_t>{a}, result));
    EXPECT_EQ(errors.back().fault, EGuestFault::eWriteProtected);
    EXPECT_STREQ(machine.GuestString(a), "Name");

    CGuestMachine small(SGuestMachineConfig{.builtinCount = 1, .textArenaLimit = 8});
    EXPECT_NE(small.StoreText("1234567"), 0u);
    EXPECT_EQ(small.StoreText("x"), 0u) << "a full arena refuses new texts";
}

TEST_P(GuestMachine, EntriesTakeZeroToSixArgumentsAfterTheVariableBlock)
{
    for (int args = 0; args <= 6; ++args) {
        std::vector<uint32_t> words = {0x00400000};
        for (int i = 0; i < args; ++i)
            words.push_back(uint32_t(i * 7 + 1));
        const uint32_t entry = LoadFold(machine, int(words.size()));
        uint32_t result = 0;
        ASSERT_TRUE(machine.Call(entry, words, result)) << args;
        EXPECT_EQ(result, Fold(words)) << args;
    }
    EXPECT_TRUE(errors.empty());
}

uint32_t AddTimesTen(CGuestCallFrame& frame, void* context)
{
    ++*static_cast<int*>(context);
    return frame.Word(0) + frame.Word(1) * 10;
}

TEST_P(GuestMachine, BuiltinReadsItsWordsSetsEaxAndRemovesTheWords)
{
    int calls = 0;
    ASSERT_TRUE(machine.SetBuiltin(3, &AddTimesTen, &calls, 2));
    SGuestBlock vars = machine.Allocate(EGuestBlockKind::eVariables, 16);
    // push esi; mov esi,[esp+8]; push 5; push 0x20; call 3; mov [esi+8],eax;
    // mov eax,esp; pop esi; ret 4   -- esi survives the call and eax tells where esp stood
    const uint32_t entry = GuestCode(machine)
                               .Bytes({0x56, 0x8B, 0x74, 0x24, 0x08, 0x6A, 0x05, 0x6A, 0x20})
                               .CallBuiltin(3)
                               .Bytes({0x89, 0x46, 0x08, 0x89, 0xE0, 0x5E})
                               .Ret(4)
                               .Load();
    uint32_t result = 0;
    ASSERT_TRUE(machine.Call(entry, std::vector<uint32_t>{vars.address}, result));
    uint32_t word2 = 0;
    ASSERT_TRUE(machine.ReadWord(vars.address + 8, word2));
    EXPECT_EQ(word2, 0x20u + 50);
    EXPECT_EQ(calls, 1);
    uint32_t again = 0;
    ASSERT_TRUE(machine.Call(entry, std::vector<uint32_t>{vars.address}, again));
    EXPECT_EQ(again, result) << "the stack pointer after the built-in is the same every call";
}

// A handler whose host code changes the flags and the SSE registers and modes.
uint32_t SpoilHostUnits(CGuestCallFrame& frame, void*)
{
    volatile double x = frame.Word(0);
    for (int i = 0; i < 8; ++i)
        x = x / 3.0 + 1e-300;
    return uint32_t(x) + 5;
}

// The guest's flags, x87 stack and SSE registers are what they were before a built-in call,
// whatever the handler's host code did with them: with the x87 stack in use, with only SSE in
// use, and with neither (then the guest sees the start state after the call).
TEST_P(GuestMachine, BuiltinCallsKeepTheGuestsFlagsAndUnits)
{
    ASSERT_TRUE(machine.SetBuiltin(1, &SpoilHostUnits, nullptr, 1));
    SGuestBlock data = machine.Allocate(EGuestBlockKind::eData, 16);
    // mov eax,[esp+4]; [fld1]; [mov ecx,0x12345678; movd xmm1,ecx]; push eax; push 7; stc; std;
    // call 1; pushfd; pop ecx; cld; pop edx; mov [edx],ecx; mov [edx+12],eax;
    // movd [edx+4],xmm1; [fstp dword [edx+8]]; ret 4
    const struct {
        const char* name;
        bool x87, sse;
        uint32_t xmm1;
    } cases[] = {
        {"x87 and SSE", true, true, 0x12345678}, {"SSE", false, true, 0x12345678}, {"neither", false, false, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GuestCode code(machine);
        code.Bytes({0x8B, 0x44, 0x24, 0x04});
        if (c.x87)
            code.Bytes({0xD9, 0xE8});
        if (c.sse)
            code.Bytes({0xB9, 0x78, 0x56, 0x34, 0x12, 0x66, 0x0F, 0x6E, 0xC9});
        code.Bytes({0x50, 0x6A, 0x07, 0xF9, 0xFD}).CallBuiltin(1);
        code.Bytes({0x9C, 0x59, 0xFC, 0x5A, 0x89, 0x0A, 0x89, 0x42, 0x0C, 0x66, 0x0F, 0x7E, 0x4A, 0x04});
        if (c.x87)
            code.Bytes({0xD9, 0x5A, 0x08});
        const uint32_t entry = code.Ret(4).Load();
        std::memset(data.host, 0xAA, 16);
        uint32_t result = 0;
        ASSERT_TRUE(machine.Call(entry, std::vector<uint32_t>{data.address}, result));
        uint32_t words[4];
        std::memcpy(words, data.host, 16);
        EXPECT_EQ(words[0] & 0x401, 0x401u) << "carry and direction flags";
        EXPECT_EQ(words[1], c.xmm1) << "XMM1";
        EXPECT_EQ(words[2], c.x87 ? 0x3F800000u : 0xAAAAAAAAu) << "the x87 stack's top";
        EXPECT_EQ(words[3], 5u) << "the handler's result";
    }
}

uint32_t WriteGuestWord(CGuestCallFrame& frame, void*)
{
    return frame.Machine().WriteWord(frame.Word(0), frame.Word(1)) ? 1 : 0;
}

// A built-in that writes over its own return address sends the guest there.
TEST_P(GuestMachine, ABuiltinMayChangeWhereItsCallReturns)
{
    ASSERT_TRUE(machine.SetBuiltin(2, &WriteGuestWord, nullptr, 2));
    // call next; next: pop ebx; lea ecx,[ebx+21] (alt); push ecx; lea edx,[esp-8] (the return
    // address's word); push edx; call 2; mov eax,1; ret; alt: mov eax,77; ret
    const uint32_t entry = GuestCode(machine)
                               .Bytes({0xE8, 0, 0, 0, 0, 0x5B, 0x8D, 0x4B, 0x15, 0x51, 0x8D, 0x54, 0x24, 0xF8, 0x52})
                               .CallBuiltin(2)
                               .Bytes({0xB8, 0x01, 0, 0, 0, 0xC3, 0xB8, 0x4D, 0, 0, 0, 0xC3})
                               .Load();
    for (int round = 0; round < 2; ++round) {
        uint32_t result = 0;
        ASSERT_TRUE(machine.Call(entry, {}, result));
        EXPECT_EQ(result, 77u);
    }
}

uint32_t ProtectAgain(CGuestCallFrame& frame, void* context)
{
    const uint32_t block = *static_cast<uint32_t*>(context);
    return frame.Machine().Protect(block, eGuestRead | eGuestExecute) ? 1 : 0;
}

// A handler that sets the rights of the code that called it again (which drops what was
// translated of it) returns into that code as it was.
TEST_P(GuestMachine, CodeProtectedAgainByAHandlerGoesOn)
{
    uint32_t block = 0;
    ASSERT_TRUE(machine.SetBuiltin(2, &ProtectAgain, &block, 0));
    // call 2; add eax,8; ret
    block = GuestCode(machine).CallBuiltin(2).Bytes({0x83, 0xC0, 0x08, 0xC3}).Load();
    uint32_t result = 0;
    ASSERT_TRUE(machine.Call(block, {}, result));
    EXPECT_EQ(result, 9u);
}

struct Nest {
    CGuestMachine* machine;
    uint32_t entry;
    int deepest;
};

// Runs the entry again with word - 1 until it reaches 0; each level adds 100.
uint32_t NestAgain(CGuestCallFrame& frame, void* context)
{
    auto& nest = *static_cast<Nest*>(context);
    if (nest.machine->Depth() > nest.deepest)
        nest.deepest = nest.machine->Depth();
    if (frame.Word(0) == 0)
        return 0;
    uint32_t inner = 0;
    if (!nest.machine->Call(nest.entry, std::vector<uint32_t>{frame.Word(0) - 1}, inner))
        return 7;
    return inner + 100;
}

TEST_P(GuestMachine, CallsNestThroughBuiltinsAndKeepTheOuterRegisters)
{
    // push ebx; mov ebx,[esp+8]; push ebx; call 1; add eax,ebx; pop ebx; ret 4
    Nest nest{&machine, 0, 0};
    nest.entry = GuestCode(machine)
                     .Bytes({0x53, 0x8B, 0x5C, 0x24, 0x08, 0x53})
                     .CallBuiltin(1)
                     .Bytes({0x01, 0xD8, 0x5B})
                     .Ret(4)
                     .Load();
    machine.SetBuiltin(1, &NestAgain, &nest, 1);
    uint32_t result = 0;
    ASSERT_TRUE(machine.Call(nest.entry, std::vector<uint32_t>{3}, result));
    // Levels get 3, 2, 1, 0: each adds its own word after the inner call returns.
    EXPECT_EQ(result, 300u + 3 + 2 + 1);
    EXPECT_EQ(nest.deepest, 4);
    EXPECT_EQ(machine.Depth(), 0);

    // Past the limit the innermost call is refused; the handler above it goes on (with 7).
    ASSERT_TRUE(machine.Call(nest.entry, std::vector<uint32_t>{10}, result));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].fault, EGuestFault::eTooDeep);
    EXPECT_EQ(errors[0].depth, 7);
    EXPECT_EQ(result, 7u + 5 * 100 + 10 + 9 + 8 + 7 + 6 + 5);
}

struct FaultCase {
    const char* name;
    std::vector<uint8_t> code;
    EGuestFault fault;
    uint32_t detail;
};

TEST_P(GuestMachine, FaultsEndOnlyTheCallThatMadeThem)
{
    SGuestBlock data = machine.Allocate(EGuestBlockKind::eData, 16);
    const uint32_t d = data.address;
    auto le = [](uint32_t v) {
        return std::vector<uint8_t>{uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    };
    auto cat = [](std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const uint32_t thunk5 = machine.BuiltinAddress(5);
    const std::vector<FaultCase> cases = {
        {"read of a wild address", cat({0xA1}, le(0x12345678)), EGuestFault::eReadUnmapped, 0},
        {"read of the null page", {0x31, 0xC0, 0x8B, 0x00}, EGuestFault::eReadUnmapped, 0},
        {"write into the guard page", cat({0xA3}, le(d + 4096)), EGuestFault::eWriteUnmapped, 0},
        {"jump to an unmapped address", cat(cat({0xB8}, le(0x50000000)), {0xFF, 0xE0}), EGuestFault::eFetchUnmapped, 0},
        {"jump into the data block", cat(cat({0xB8}, le(d)), {0xFF, 0xE0}), EGuestFault::eFetchProtected, 0},
        // Above the arena, under the top of the 4 GB: the access they are, not a bad instruction.
        {"write at the top of the space", cat({0xA3}, le(0xFFFFF000)), EGuestFault::eWriteUnmapped, 0},
        {"read at the top of the space", cat({0xA1}, le(0xFFF00010)), EGuestFault::eReadUnmapped, 0},
        {"call to the top of the space", cat(cat({0xB8}, le(0xFFFFFFF0)), {0xFF, 0xD0}), EGuestFault::eFetchUnmapped,
         0},
        {"return to the top of the space", cat({0x68}, le(0xFFF80000)), EGuestFault::eFetchUnmapped, 0},
        {"undefined instruction", {0x0F, 0x0B}, EGuestFault::eInvalidInstruction, 0},
        {"breakpoint", {0xCC}, EGuestFault::eInterrupt, 3},
        {"division by zero", {0x31, 0xC9, 0xF7, 0xF1}, EGuestFault::eInterrupt, 0},
        {"jump into a thunk's padding", cat(cat({0xB8}, le(thunk5 + 1)), {0xFF, 0xE0}), EGuestFault::eInterrupt, 3},
        {"endless loop", {0xEB, 0xFE}, EGuestFault::eBudgetExceeded, 0},
        // Scripts run unprivileged: system calls, I/O, the interrupt flag and every instruction
        // of the system end the call.
        {"halt", {0xF4}, EGuestFault::ePrivilegedInstruction, 13},
        {"system call", {0x0F, 0x05}, EGuestFault::ePrivilegedInstruction, 0x0F05},
        {"sysenter", {0x0F, 0x34}, EGuestFault::ePrivilegedInstruction, 0x0F34},
        {"software interrupt", {0xCD, 0x80}, EGuestFault::eInterrupt, 0x80},
        {"port input", {0xEC}, EGuestFault::ePrivilegedInstruction, 13},
        {"port output", {0xE6, 0x80}, EGuestFault::ePrivilegedInstruction, 13},
        {"interrupts off", {0xFA}, EGuestFault::ePrivilegedInstruction, 13},
        {"interrupts on", {0xFB}, EGuestFault::ePrivilegedInstruction, 13},
        {"control register write", {0x0F, 0x22, 0xC0}, EGuestFault::ePrivilegedInstruction, 13},
        {"descriptor table load", cat({0x0F, 0x01, 0x15}, le(d)), EGuestFault::ePrivilegedInstruction, 13},
        {"model-specific register write", {0x0F, 0x30}, EGuestFault::ePrivilegedInstruction, 13},
        {"time stamp", {0x0F, 0x31}, EGuestFault::ePrivilegedInstruction, 13},
        {"cache invalidation", {0x0F, 0x08}, EGuestFault::ePrivilegedInstruction, 13},
        {"built-in without handler", cat(cat({0xB8}, le(thunk5)), {0xFF, 0xD0}), EGuestFault::eUnboundBuiltin, 5},
        {"built-in words past the stack", cat(cat({0xB8}, le(machine.BuiltinAddress(6))), {0xFF, 0xD0}),
         EGuestFault::eBadStack, 6},
    };
    machine.SetBuiltin(6, &AddTimesTen, nullptr, 60);
    const uint32_t good = LoadFold(machine, 2);
    for (const FaultCase& c : cases) {
        GuestCode code(machine);
        for (uint8_t b : c.code)
            code.Bytes({b});
        const uint32_t entry = code.Bytes({0xC3}).Load();
        errors.clear();
        uint32_t result = 99;
        EXPECT_FALSE(machine.Call(entry, std::vector<uint32_t>{}, result)) << c.name;
        EXPECT_EQ(result, 0u) << c.name;
        ASSERT_EQ(errors.size(), 1u) << c.name;
        EXPECT_EQ(errors[0].fault, c.fault) << c.name << ": " << DescribeGuestFault(errors[0].fault);
        EXPECT_EQ(errors[0].detail, c.detail) << c.name;
        EXPECT_EQ(errors[0].depth, 1) << c.name;
        ASSERT_TRUE(machine.Call(good, std::vector<uint32_t>{1, 2}, result)) << "after " << c.name;
        EXPECT_EQ(result, 5u);
    }
}

struct Inner {
    CGuestMachine* machine;
    uint32_t entry;
    bool innerOk = true;
};

uint32_t CallFaultyInner(CGuestCallFrame&, void* context)
{
    auto& inner = *static_cast<Inner*>(context);
    uint32_t r = 0;
    inner.innerOk = inner.machine->Call(inner.entry, {}, r);
    return 40;
}

TEST_P(GuestMachine, AFaultInANestedCallLeavesTheOuterCallRunning)
{
    Inner inner{&machine, GuestCode(machine).Bytes({0xA1, 0, 0, 0, 0x60, 0xC3}).Load()};
    machine.SetBuiltin(2, &CallFaultyInner, &inner, 0);
    // call 2; add eax,2; ret
    const uint32_t outer = GuestCode(machine).CallBuiltin(2).Bytes({0x83, 0xC0, 0x02, 0xC3}).Load();
    uint32_t result = 0;
    ASSERT_TRUE(machine.Call(outer, {}, result));
    EXPECT_EQ(result, 42u);
    EXPECT_FALSE(inner.innerOk);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].fault, EGuestFault::eReadUnmapped);
    EXPECT_EQ(errors[0].address, 0x60000000u);
    EXPECT_EQ(errors[0].depth, 2);
}

struct FreeDuringCall {
    CGuestMachine* machine;
    uint32_t block;
    bool visibleInside = false;
};

uint32_t FreeBlock(CGuestCallFrame&, void* context)
{
    auto& f = *static_cast<FreeDuringCall*>(context);
    f.machine->Free(f.block);
    f.visibleInside = f.machine->HostPointer(f.block, 4) != nullptr;
    return 0;
}

TEST_P(GuestMachine, BlocksFreedDuringACallGoWhenTheOutermostCallEnds)
{
    FreeDuringCall f{&machine, machine.Allocate(EGuestBlockKind::eData, 8).address};
    machine.SetBuiltin(4, &FreeBlock, &f, 0);
    const uint32_t entry = GuestCode(machine).CallBuiltin(4).Bytes({0xC3}).Load();
    uint32_t result = 0;
    ASSERT_TRUE(machine.Call(entry, {}, result));
    EXPECT_TRUE(f.visibleInside);
    EXPECT_EQ(machine.HostPointer(f.block, 4), nullptr);
}

TEST_P(GuestMachine, CodeFreedAndReplacedAtTheSameAddressRunsTheNewCode)
{
    const uint32_t first = GuestCode(machine).Bytes({0xB8}).Word(1).Bytes({0xC3}).Load();
    uint32_t result = 0;
    ASSERT_TRUE(machine.Call(first, {}, result));
    EXPECT_EQ(result, 1u);
    ASSERT_TRUE(machine.Free(first));
    const uint32_t second = GuestCode(machine).Bytes({0xB8}).Word(2).Bytes({0xC3}).Load();
    ASSERT_EQ(second, first);
    ASSERT_TRUE(machine.Call(second, {}, result));
    EXPECT_EQ(result, 2u);
}

// Code reached by a jump from another block runs as it is now after its block is written again
// (the translator copies the code a jump reaches into the jumping block).
TEST_P(GuestMachine, CodeJumpedToFromAnotherBlockRunsAsWrittenAgain)
{
    const uint32_t target = GuestCode(machine).Bytes({0x83, 0xC0, 10, 0xC3}).Load(); // add eax, 10; ret
    GuestCode jumper(machine);
    jumper.Bytes({0xB8}).Word(1).Bytes({0xE9}); // mov eax, 1; jmp target
    const SGuestBlock probe = machine.Allocate(EGuestBlockKind::eCode, 16);
    ASSERT_TRUE(machine.Free(probe.address)); // where the jumping block goes next
    const uint32_t from = jumper.Word(target - (probe.address + 10)).Load();
    ASSERT_EQ(from, probe.address);
    uint32_t result = 0;
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(machine.Call(from, {}, result));
        EXPECT_EQ(result, 11u);
    }
    ASSERT_TRUE(machine.Protect(target, eGuestRead | eGuestWrite));
    machine.HostPointer(target, 4)[2] = 20; // add eax, 20
    ASSERT_TRUE(machine.Protect(target, eGuestRead | eGuestExecute));
    ASSERT_TRUE(machine.Call(from, {}, result));
    EXPECT_EQ(result, 21u);
}

TEST_P(GuestMachine, PrivilegedChangesDoNotOutliveTheCall)
{
    SGuestBlock data = machine.Allocate(EGuestBlockKind::eData, 16);
    data.host[0] = 9;
    // mov eax,[data]; ret -- the probe that needs sound segments and no paging
    const uint32_t probe = GuestCode(machine).Bytes({0xA1}).Word(data.address).Bytes({0xC3}).Load();
    uint32_t before = 0;
    ASSERT_TRUE(machine.Call(probe, {}, before));
    ASSERT_EQ(before, 9u);
    const std::vector<std::pair<const char*, std::vector<uint8_t>>> spoilers = {
        {"null data segment", {0x31, 0xC0, 0x8E, 0xD8, 0xC3}}, // xor eax,eax; mov ds,ax
        {"paging switched on", {0x0F, 0x20, 0xC0, 0x0D, 0, 0, 0, 0x80, 0x0F, 0x22, 0xC0, 0xC3}},
        {"stack segment reloaded",
         {0x8C, 0xD0, 0x31, 0xDB, 0x8E, 0xD3, 0x8E, 0xD0, 0xC3}}, // mov eax,ss; xor ebx,ebx; mov ss,bx; mov ss,ax
        {"descriptor table moved", {0x0F, 0x01, 0x15, 0, 0, 0, 0, 0xC3}}, // lgdt [0]
    };
    for (const auto& [name, bytes] : spoilers) {
        GuestCode code(machine);
        for (uint8_t b : bytes)
            code.Bytes({b});
        uint32_t result = 0;
        machine.Call(code.Load(), {}, result);
        ASSERT_TRUE(machine.Call(probe, {}, result)) << name << ": " << DescribeGuestFault(errors.back().fault);
        EXPECT_EQ(result, 9u) << name;
    }
}

// What a new 32-bit process has: x87 control word 0x037F and an empty tag word, MXCSR 0x1F80,
// the direction flag clear. Every call starts so, whatever the call before left behind.
TEST_P(GuestMachine, EveryCallStartsFromTheStateOfANewProcess)
{
    SGuestBlock data = machine.Allocate(EGuestBlockKind::eData, 128);
    // mov eax,[esp+4]; fnstcw [eax]; fnstenv [eax+4]; stmxcsr [eax+32]; pushfd; pop ecx;
    // mov [eax+36],ecx; movups [eax+40],xmm0; movq [eax+56],mm0; emms; ret 4
    const uint32_t probe = GuestCode(machine)
                               .Bytes({0x8B, 0x44, 0x24, 0x04, 0xD9, 0x38, 0xD9, 0x70, 0x04, 0x0F, 0xAE, 0x58, 0x20})
                               .Bytes({0x9C, 0x59, 0x89, 0x48, 0x24, 0x0F, 0x11, 0x40, 0x28, 0x0F, 0x7F, 0x40, 0x38})
                               .Bytes({0x0F, 0x77})
                               .Ret(4)
                               .Load();
    // push 0x7F; fldcw [esp]; std; push 0; ldmxcsr [esp]; fld1; fldpi; pcmpeqb xmm0,xmm0;
    // pcmpeqb mm0,mm0 (then no emms); add esp,8; ret
    const uint32_t spoiler = GuestCode(machine)
                                 .Bytes({0x6A, 0x7F, 0xD9, 0x2C, 0x24, 0xFD, 0x6A, 0x00, 0x0F, 0xAE, 0x14, 0x24})
                                 .Bytes({0xD9, 0xE8, 0xD9, 0xEB, 0x66, 0x0F, 0x74, 0xC0, 0x0F, 0x74, 0xC0})
                                 .Bytes({0x83, 0xC4, 0x08, 0xC3})
                                 .Load();
    const uint32_t fault = GuestCode(machine).Bytes({0xD9, 0xEB, 0x0F, 0x0B}).Load(); // fldpi; ud2
    auto word = [&](int offset) {
        uint32_t w = 0;
        std::memcpy(&w, data.host + offset, 4);
        return w;
    };
    std::vector<uint8_t> first;
    uint32_t result = 0;
    const char* const rounds[] = {"first call", "after a call that changed them", "after a call that faulted"};
    for (const char* round : rounds) {
        SCOPED_TRACE(round);
        std::memset(data.host, 0xAA, 128);
        ASSERT_TRUE(machine.Call(probe, std::vector<uint32_t>{data.address}, result))
            << DescribeGuestFault(errors.empty() ? EGuestFault::eNone : errors.back().fault);
        EXPECT_EQ(word(0) & 0xFFFF, 0x037Fu) << "x87 control word";
        EXPECT_EQ(word(12) & 0xFFFF, 0xFFFFu) << "x87 tag word";
        EXPECT_EQ(word(32), 0x1F80u) << "MXCSR";
        EXPECT_EQ(word(36) & 0x400, 0u) << "direction flag";
        for (int offset = 40; offset < 64; offset += 4)
            EXPECT_EQ(word(offset), 0u) << "register byte " << offset;
        // The whole x87 environment (status, last instruction and operand) as in the first call.
        if (first.empty())
            first.assign(data.host, data.host + 64);
        EXPECT_EQ(std::vector<uint8_t>(data.host, data.host + 64), first);
        ASSERT_TRUE(machine.Call(spoiler, {}, result));
        if (round == rounds[1]) {
            EXPECT_FALSE(machine.Call(fault, {}, result));
        }
    }
}

// A loop of one block of two instructions: inc dword [counter]; jmp back.
uint32_t LoadCountingLoop(CGuestMachine& machine, uint32_t counter)
{
    return GuestCode(machine).Bytes({0xFF, 0x05}).Word(counter).Bytes({0xEB, 0xF8}).Load();
}

TEST_P(GuestMachine, TheBudgetChargesTheCodeRunAndStopsAtTheSamePointEveryTime)
{
    SGuestBlock data = machine.Allocate(EGuestBlockKind::eData, 4);
    const uint32_t loop = LoadCountingLoop(machine, data.address);
    uint32_t counts[2] = {};
    for (uint32_t& count : counts) {
        std::memset(data.host, 0, 4);
        uint32_t result = 0;
        EXPECT_FALSE(machine.Call(loop, {}, result));
        ASSERT_FALSE(errors.empty());
        EXPECT_EQ(errors.back().fault, EGuestFault::eBudgetExceeded);
        std::memcpy(&count, data.host, 4);
    }
    EXPECT_EQ(counts[0], counts[1]);
    const uint32_t rounds = uint32_t(machine.Config().workBudget / 2);
    EXPECT_LE(counts[0], rounds);
    EXPECT_GE(counts[0], rounds - 1) << "nothing but the loop's two instructions is charged";
}

uint32_t CountAndDeclare(CGuestCallFrame& frame, void* context)
{
    auto* state = static_cast<uint32_t*>(context); // {calls, declared work}
    ++state[0];
    frame.ChargeWork(state[1]);
    return 0;
}

// A loop around a built-in is stopped as soon as its calls' fixed cost and the work their
// handler declares use up the budget, whatever the handler's time.
TEST_P(GuestMachine, BuiltinCallsChargeTheirFixedCostAndTheWorkTheirHandlerDeclares)
{
    const uint64_t budget = machine.Config().workBudget;
    const uint64_t perCall = machine.Config().builtinCallWork;
    ASSERT_GT(perCall, 0u);
    for (const uint32_t declared : {0u, 9000u, 1u << 31}) {
        uint32_t state[2] = {0, declared};
        ASSERT_TRUE(machine.SetBuiltin(5, &CountAndDeclare, state, 0));
        // l: call 5; jmp l -- the call, the thunk's ret and the jump: three instructions a round
        const uint32_t loop = GuestCode(machine).CallBuiltin(5).Bytes({0xEB, 0xF9}).Load();
        uint32_t result = 0;
        errors.clear();
        EXPECT_FALSE(machine.Call(loop, {}, result));
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].fault, EGuestFault::eBudgetExceeded);
        EXPECT_EQ(errors[0].eip, machine.BuiltinAddress(5)) << "ended at the built-in's thunk";
        const uint64_t rounds = budget / (3 + perCall + declared);
        EXPECT_GE(state[0], std::max<uint64_t>(rounds, 1)) << declared;
        EXPECT_LE(state[0], rounds + 1) << declared;
        EXPECT_GT(machine.WorkUsed(), budget);
    }
}

struct Spender {
    CGuestMachine* machine;
    uint32_t entry;
    std::vector<bool> results;
};

uint32_t SpendInner(CGuestCallFrame&, void* context)
{
    auto& s = *static_cast<Spender*>(context);
    uint32_t r = 0;
    s.results.push_back(s.machine->Call(s.entry, std::vector<uint32_t>{40000}, r));
    return 0;
}

TEST_P(GuestMachine, NestedCallsDrawFromTheOutermostCallsBudget)
{
    SGuestBlock data = machine.Allocate(EGuestBlockKind::eData, 4);
    // mov ecx,[esp+4]; l: inc dword [data]; dec ecx; jnz l; ret 4 -- 3 instructions a round
    Spender spender{&machine,
                    GuestCode(machine)
                        .Bytes({0x8B, 0x4C, 0x24, 0x04, 0xFF, 0x05})
                        .Word(data.address)
                        .Bytes({0x49, 0x75, 0xF7})
                        .Ret(4)
                        .Load(),
                    {}};
    machine.SetBuiltin(9, &SpendInner, &spender, 0);
    uint32_t result = 0;
    ASSERT_TRUE(machine.Call(spender.entry, std::vector<uint32_t>{40000}, result)) << "one round fits";
    // Two nested rounds of 120000 instructions each do not fit in the outer call's 200000.
    const uint32_t outer = GuestCode(machine).CallBuiltin(9).CallBuiltin(9).Bytes({0xC3}).Load();
    EXPECT_FALSE(machine.Call(outer, {}, result));
    EXPECT_EQ(spender.results, (std::vector<bool>{true, false}));
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0].fault, EGuestFault::eBudgetExceeded);
    EXPECT_EQ(errors[0].depth, 2);
    EXPECT_EQ(errors[1].fault, EGuestFault::eBudgetExceeded);
    EXPECT_EQ(errors[1].depth, 1);
    // The next outermost call has its budget again.
    ASSERT_TRUE(machine.Call(spender.entry, std::vector<uint32_t>{40000}, result));
}

uint32_t SecondWord(CGuestCallFrame& frame, void*) { return frame.Word(1); }

TEST_P(GuestMachine, BuiltinsWorkOnAnUnalignedStack)
{
    machine.SetBuiltin(8, &SecondWord, nullptr, 2);
    // dec esp; push 7; push 6; call 8; inc esp; ret
    const uint32_t entry =
        GuestCode(machine).Bytes({0x4C, 0x6A, 0x07, 0x6A, 0x06}).CallBuiltin(8).Bytes({0x44, 0xC3}).Load();
    uint32_t result = 0;
    ASSERT_TRUE(machine.Call(entry, {}, result));
    EXPECT_EQ(result, 7u);
}

TEST_P(GuestMachine, RefusesBadHostRequests)
{
    uint32_t result = 5;
    EXPECT_FALSE(machine.Call(LoadFold(machine, 1), std::vector<uint32_t>(17, 1), result));
    EXPECT_EQ(errors.back().fault, EGuestFault::eBadCall);
    EXPECT_EQ(machine.BuiltinAddress(16), 0u);
    EXPECT_FALSE(machine.SetBuiltin(16, &AddTimesTen, nullptr, 0));
    EXPECT_FALSE(machine.Protect(0x1000, eGuestRead));
    EXPECT_FALSE(machine.WriteWord(0x1000, 1));
}

} // namespace
