// The compiler's helpers run as native operations: the bodies the module builder's compiler makes,
// laid out in a code block as a module holds them and called through small wrappers, give the
// same results, faults and stops on both processors, served natively or run as code.
#include "platform/x86/guest_helper_routines.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/x86/guest_machine.h"

namespace {

struct SHelperBody {
    EGuestHelper helper;
    std::vector<uint8_t> bytes;
    std::vector<std::pair<uint32_t, EGuestHelper>> calls;
};

const std::vector<SHelperBody> kBodies = {
#include "platform/x86/guest_helper_bodies.inc"
};

constexpr uint32_t kLead = 16;

// Every helper body, each call of another helper linked, then the wrappers; offsets by name.
struct SHelperCode {
    std::vector<uint8_t> bytes = std::vector<uint8_t>(kLead, 0xCC);
    std::map<EGuestHelper, uint32_t> at;

    SHelperCode()
    {
        for (const SHelperBody& body : kBodies) {
            while (bytes.size() % 16)
                bytes.push_back(0x90);
            at[body.helper] = uint32_t(bytes.size());
            bytes.insert(bytes.end(), body.bytes.begin(), body.bytes.end());
        }
        for (const SHelperBody& body : kBodies) {
            for (const auto& [field, callee] : body.calls)
                Link(at[body.helper] + field, at[callee]);
        }
    }
    void Link(uint32_t field, uint32_t target)
    {
        const uint32_t rel = target - (field + 4);
        std::memcpy(&bytes[field], &rel, 4);
    }
    void Call(EGuestHelper helper)
    {
        bytes.push_back(0xE8);
        bytes.resize(bytes.size() + 4);
        Link(uint32_t(bytes.size() - 4), at[helper]);
    }
    void Add(std::initializer_list<uint8_t> b) { bytes.insert(bytes.end(), b); }

    // stdcall (vars, nlo, nhi, dlo, dhi): vars[0..1] = the helper's EDX:EAX, vars[2..3] = the
    // remainder it stores when it takes a pointer.
    uint32_t Wrapper(EGuestHelper helper)
    {
        const uint32_t start = uint32_t(bytes.size());
        const SGuestHelperShape shape = GuestHelperShape(helper);
        if (shape.remainder) {
            Add({0x83, 0xEC, 0x08, 0x8D, 0x04, 0x24, 0x50}); // sub esp,8; lea eax,[esp]; push eax
            for (int i = 0; i < 4; ++i)
                Add({0xFF, 0x74, 0x24, 0x20}); // push dword [esp+32]
            Call(helper);
            Add({0x83, 0xC4, 0x14, 0x8B, 0x4C, 0x24, 0x0C}); // add esp,20; mov ecx,[esp+12]
            Add({0x89, 0x01, 0x89, 0x51, 0x04});             // mov [ecx],eax; mov [ecx+4],edx
            Add({0x8B, 0x04, 0x24, 0x89, 0x41, 0x08});       // mov eax,[esp]; mov [ecx+8],eax
            Add({0x8B, 0x44, 0x24, 0x04, 0x89, 0x41, 0x0C}); // mov eax,[esp+4]; mov [ecx+12],eax
            Add({0x83, 0xC4, 0x08});                         // add esp,8
        } else {
            for (int i = 0; i < 4; ++i)
                Add({0xFF, 0x74, 0x24, 0x14}); // push dword [esp+20]
            Call(helper);
            Add({0x83, 0xC4, 0x10, 0x8B, 0x4C, 0x24, 0x04}); // add esp,16; mov ecx,[esp+4]
            Add({0x89, 0x01, 0x89, 0x51, 0x04});             // mov [ecx],eax; mov [ecx+4],edx
        }
        Add({0xC2, 0x14, 0x00}); // ret 20
        return start;
    }
    // stdcall (vars, nlo, nhi, dlo, dhi) of a helper without a remainder, with ECX and the flags
    // set before the call and `after` run after it: vars[0] = ECX then, vars[1] = the flags then.
    uint32_t KeepWrapper(EGuestHelper helper, const std::vector<uint8_t>& after = {})
    {
        const uint32_t start = uint32_t(bytes.size());
        for (int i = 0; i < 4; ++i)
            Add({0xFF, 0x74, 0x24, 0x14});                     // push dword [esp+20]
        Add({0xB9, 0x11, 0xEE, 0xFF, 0xC0, 0x09, 0xC9, 0xF9}); // mov ecx,0xC0FFEE11; or ecx,ecx; stc
        Call(helper);
        bytes.insert(bytes.end(), after.begin(), after.end());
        Add({0x9C, 0x5B, 0x83, 0xC4, 0x10});                         // pushfd; pop ebx; add esp,16
        Add({0x8B, 0x74, 0x24, 0x04, 0x89, 0x0E, 0x89, 0x5E, 0x04}); // mov esi,[esp+4]; mov [esi],ecx; mov [esi+4],ebx
        Add({0xC2, 0x14, 0x00});                                     // ret 20
        return start;
    }
    // stdcall (vars, nlo, nhi, dlo, dhi) of a helper with a remainder, the pointer made from ESP
    // at the wrapper's entry plus `k` (lea eax,[esp+k]; push eax), in a way the translator can
    // follow or, `hidden`, not: vars[0..1] = EDX:EAX.
    uint32_t PointerWrapper(EGuestHelper helper, int8_t k, bool hidden)
    {
        const uint32_t start = uint32_t(bytes.size());
        Add({0x8D, 0x44, 0x24, uint8_t(k)}); // lea eax,[esp+k]
        if (hidden)
            Add({0x83, 0xC0, 0x00}); // add eax,0
        Add({0x50}); // push eax
        for (int i = 0; i < 4; ++i)
            Add({0xFF, 0x74, 0x24, 0x18}); // push dword [esp+24]
        Call(helper);
        Add({0x83, 0xC4, 0x14, 0x8B, 0x4C, 0x24, 0x04}); // add esp,20; mov ecx,[esp+4]
        Add({0x89, 0x01, 0x89, 0x51, 0x04});             // mov [ecx],eax; mov [ecx+4],edx
        Add({0xC2, 0x14, 0x00});                         // ret 20
        return start;
    }
    // stdcall (vars, nlo, nhi, dlo, dhi) of two calls of a helper without a remainder in one run
    // of code, the second with ESP `up` bytes above its frame at the first: vars[0..1] = the
    // second's EDX:EAX.
    uint32_t TwoCallWrapper(EGuestHelper helper, uint8_t up)
    {
        const uint32_t start = uint32_t(bytes.size());
        for (int i = 0; i < 4; ++i)
            Add({0xFF, 0x74, 0x24, 0x14}); // push dword [esp+20]
        Call(helper);
        Add({0x83, 0xC4, uint8_t(16 + up)}); // add esp,16+up
        Call(helper);
        Add({0x83, 0xEC, up, 0x8B, 0x4C, 0x24, 0x04}); // sub esp,up; mov ecx,[esp+4]
        Add({0x89, 0x01, 0x89, 0x51, 0x04});           // mov [ecx],eax; mov [ecx+4],edx
        Add({0xC2, 0x14, 0x00});                       // ret 20
        return start;
    }
    // stdcall (vars, nlo, nhi, dlo, dhi) whose call of a helper without a remainder is the last
    // instruction of the code's last page: the guest goes on past its end. Laid out last.
    uint32_t CallAtPageEnd(EGuestHelper helper)
    {
        constexpr size_t kPage = 4096, kLength = 4 * 4 + 5;
        bytes.resize((bytes.size() + kLength + kPage - 1) / kPage * kPage - kLength, 0xCC);
        const uint32_t start = uint32_t(bytes.size());
        for (int i = 0; i < 4; ++i)
            Add({0xFF, 0x74, 0x24, 0x14}); // push dword [esp+20]
        Call(helper);
        return start;
    }
    // A runaway: divides 100 by 3 again and again.
    uint32_t Runaway()
    {
        const uint32_t start = uint32_t(bytes.size());
        Add({0x6A, 0x00, 0x6A, 0x03, 0x6A, 0x00, 0x6A, 0x64}); // push 0; push 3; push 0; push 100
        Call(EGuestHelper::eUdivdi3);
        Add({0x83, 0xC4, 0x10}); // add esp,16
        const int8_t back = int8_t(start - (bytes.size() + 2));
        Add({0xEB, uint8_t(back)});
        return start;
    }
};

struct SMachineUnderTest {
    explicit SMachineUnderTest(EGuestEngine engine, bool native, const std::vector<uint8_t>& code,
                               uint32_t protection = eGuestRead | eGuestExecute, uint64_t budget = 200000)
        : machine(SGuestMachineConfig{.workBudget = budget, .nativeHelpers = native, .engine = engine})
    {
        machine.SetErrorCallback([this](const SGuestError& e) { errors.push_back(e); });
        const SGuestBlock block = machine.Allocate(EGuestBlockKind::eCode, uint32_t(code.size()));
        std::memcpy(block.host, code.data(), code.size());
        machine.Protect(block.address, protection);
        base = block.address;
        vars = machine.Allocate(EGuestBlockKind::eVariables, 16);
    }
    CGuestMachine machine;
    uint32_t base = 0;
    SGuestBlock vars;
    std::vector<SGuestError> errors;

    // The wrapper's words (EDX:EAX, remainder), or the error that ended the call.
    bool Run(uint32_t wrapper, uint64_t n, uint64_t d, std::array<uint32_t, 4>& out)
    {
        std::memset(vars.host, 0, 16);
        uint32_t result = 0;
        const std::vector<uint32_t> words = {vars.address, uint32_t(n), uint32_t(n >> 32), uint32_t(d),
                                             uint32_t(d >> 32)};
        const bool ok = machine.Call(base + wrapper, words, result);
        std::memcpy(out.data(), vars.host, 16);
        return ok;
    }
};

// Runs the wrapper on both processors and checks they end alike: the same words, the same work and,
// when the call failed, the same fault at the same instruction and address. True when it returned.
bool RunsAlike(SMachineUnderTest& emulated, SMachineUnderTest& translated, uint32_t wrapper)
{
    std::array<uint32_t, 4> e{}, t{};
    const bool eOk = emulated.Run(wrapper, 1000000000007ull, 1000003, e);
    const bool tOk = translated.Run(wrapper, 1000000000007ull, 1000003, t);
    EXPECT_EQ(tOk, eOk);
    EXPECT_EQ(t, e);
    EXPECT_EQ(translated.machine.WorkUsed(), emulated.machine.WorkUsed());
    if (!eOk && !tOk) {
        EXPECT_EQ(translated.errors.back().fault, emulated.errors.back().fault);
        EXPECT_EQ(translated.errors.back().eip, emulated.errors.back().eip);
        EXPECT_EQ(translated.errors.back().address, emulated.errors.back().address);
    }
    return eOk;
}

struct SExpected {
    uint64_t result;
    uint64_t remainder;
};

SExpected Expected(EGuestHelper helper, uint64_t n, uint64_t d)
{
    const auto magnitude = [](uint64_t v) { return int64_t(v) < 0 ? 0 - v : v; };
    const uint64_t q = magnitude(n) / magnitude(d), r = magnitude(n) % magnitude(d);
    const uint64_t sq = (int64_t(n) < 0) != (int64_t(d) < 0) ? 0 - q : q, sr = int64_t(n) < 0 ? 0 - r : r;
    switch (helper) {
    case EGuestHelper::eUdivmoddi4:
        return {n / d, n % d};
    case EGuestHelper::eUdivdi3:
        return {n / d, 0};
    case EGuestHelper::eUmoddi3:
        return {n % d, 0};
    case EGuestHelper::eDivdi3:
        return {sq, 0};
    case EGuestHelper::eModdi3:
        return {sr, 0};
    case EGuestHelper::eDivmoddi4:
        return {sq, sr};
    default:
        return {};
    }
}

const EGuestHelper kDivisions[] = {EGuestHelper::eUdivmoddi4, EGuestHelper::eUdivdi3, EGuestHelper::eUmoddi3,
                                   EGuestHelper::eDivdi3,     EGuestHelper::eModdi3,  EGuestHelper::eDivmoddi4};

std::vector<std::pair<uint64_t, uint64_t>> DivisionCases()
{
    const uint64_t least = 1ull << 63;
    std::vector<std::pair<uint64_t, uint64_t>> cases = {
        {100, 3},
        {0, 5},
        {~0ull, 1},
        {~0ull, ~0ull},
        {least, ~0ull}, // the least signed number over -1 wraps
        {least, 1},
        {uint64_t(-7), 2},
        {7, uint64_t(-2)},
        {uint64_t(-7), uint64_t(-2)},
        {1000000000007ull, 1000003},
        {0x123456789ABCDEF0ull, 0x100000000ull},
        {0xFFFFFFFF00000000ull, 0xFFFFFFFFull},
        {least + 5, (1ull << 62) + 1},
        {3, 0x8000000000000001ull},
    };
    uint64_t s = 0x9E3779B97F4A7C15ull;
    for (int i = 0; i < 60; ++i) {
        s = s * 6364136223846793005ull + 1442695040888963407ull;
        const uint64_t n = s;
        s = s * 6364136223846793005ull + 1442695040888963407ull;
        const uint64_t d = (s >> (i % 64)) | 1;
        cases.emplace_back(n, d);
    }
    return cases;
}

TEST(GuestHelpers, BodiesAreRecognisedOnlyWhole)
{
    SHelperCode code;
    for (const SHelperBody& body : kBodies) {
        EXPECT_EQ(RecogniseGuestHelper(code.bytes.data(), uint32_t(code.bytes.size()), code.at[body.helper]),
                  body.helper);
    }
    EXPECT_EQ(RecogniseGuestHelper(code.bytes.data(), uint32_t(code.bytes.size()), 0), EGuestHelper::eNone);
    // A body cut by the end of its block, a changed byte, a call that reaches elsewhere.
    const uint32_t udiv = code.at[EGuestHelper::eUdivmoddi4];
    EXPECT_EQ(RecogniseGuestHelper(code.bytes.data(), udiv + 40, udiv), EGuestHelper::eNone);
    SHelperCode changed;
    changed.bytes[udiv + kBodies[0].bytes.size() - 1] ^= 1;
    EXPECT_EQ(RecogniseGuestHelper(changed.bytes.data(), uint32_t(changed.bytes.size()), udiv), EGuestHelper::eNone);
    EXPECT_EQ(
        RecogniseGuestHelper(changed.bytes.data(), uint32_t(changed.bytes.size()), changed.at[EGuestHelper::eUdivdi3]),
        EGuestHelper::eNone)
        << "it calls a body that is not the helper's";
}

TEST(GuestHelpers, DivisionsGiveTheBodiesResultsOnBothProcessors)
{
    SHelperCode code;
    std::map<EGuestHelper, uint32_t> wrappers;
    for (EGuestHelper helper : kDivisions)
        wrappers[helper] = code.Wrapper(helper);
    const auto cases = DivisionCases();
    uint64_t work[2][2] = {};
    for (int native = 0; native < 2; ++native) {
        for (EGuestEngine engine : {EGuestEngine::eEmulated, EGuestEngine::eTranslated}) {
            SCOPED_TRACE(std::string(GuestEngineName(engine)) + (native ? ", native" : ", bodies"));
            SMachineUnderTest m(engine, native != 0, code.bytes);
            for (EGuestHelper helper : kDivisions) {
                for (const auto& [n, d] : cases) {
                    std::array<uint32_t, 4> out{};
                    ASSERT_TRUE(m.Run(wrappers[helper], n, d, out)) << int(helper);
                    const SExpected e = Expected(helper, n, d);
                    EXPECT_EQ(uint64_t(out[1]) << 32 | out[0], e.result) << int(helper) << ": " << n << " / " << d;
                    if (GuestHelperShape(helper).remainder) {
                        EXPECT_EQ(uint64_t(out[3]) << 32 | out[2], e.remainder)
                            << int(helper) << ": " << n << " % " << d;
                    }
                    work[native][engine == EGuestEngine::eTranslated] += m.machine.WorkUsed();
                }
            }
        }
    }
    EXPECT_EQ(work[0][0], work[0][1]);
    EXPECT_EQ(work[1][0], work[1][1]);
    EXPECT_LT(work[1][0], work[0][0]) << "the helpers were served";
}

TEST(GuestHelpers, BitCountsGiveTheBodiesResults)
{
    SHelperCode code;
    const EGuestHelper counts[] = {EGuestHelper::ePopcountsi2, EGuestHelper::ePopcountdi2, EGuestHelper::eParitysi2,
                                   EGuestHelper::eParitydi2};
    std::map<EGuestHelper, uint32_t> wrappers;
    for (EGuestHelper helper : counts)
        wrappers[helper] = code.Wrapper(helper);
    for (int native = 0; native < 2; ++native) {
        for (EGuestEngine engine : {EGuestEngine::eEmulated, EGuestEngine::eTranslated}) {
            SCOPED_TRACE(std::string(GuestEngineName(engine)) + (native ? ", native" : ", bodies"));
            SMachineUnderTest m(engine, native != 0, code.bytes);
            for (uint64_t x :
                 {0ull, 1ull, ~0ull, 0x8000000000000000ull, 0x00000001FFFFFFFFull, 0x0123456789ABCDEFull}) {
                for (EGuestHelper helper : counts) {
                    std::array<uint32_t, 4> out{};
                    // The wrapper pushes four words; the helper reads the first one or two.
                    ASSERT_TRUE(m.Run(wrappers[helper], x, 0x5555, out));
                    const bool wide = helper == EGuestHelper::ePopcountdi2 || helper == EGuestHelper::eParitydi2;
                    const int count = __builtin_popcountll(wide ? x : uint32_t(x));
                    const bool parity = helper == EGuestHelper::eParitysi2 || helper == EGuestHelper::eParitydi2;
                    EXPECT_EQ(out[0], uint32_t(parity ? count & 1 : count)) << int(helper) << ": " << x;
                }
            }
        }
    }
}

// A zero divisor runs the body, which faults where it divides; a runaway through helpers stops at
// the same instruction, with the same work, on both processors.
TEST(GuestHelpers, FaultsAndRunawaysEndAlike)
{
    SHelperCode code;
    std::map<EGuestHelper, uint32_t> wrappers;
    for (EGuestHelper helper : kDivisions)
        wrappers[helper] = code.Wrapper(helper);
    const uint32_t runaway = code.Runaway();
    for (int native = 0; native < 2; ++native) {
        SCOPED_TRACE(native ? "native" : "bodies");
        SMachineUnderTest emulated(EGuestEngine::eEmulated, native != 0, code.bytes);
        SMachineUnderTest translated(EGuestEngine::eTranslated, native != 0, code.bytes);
        for (EGuestHelper helper : kDivisions) {
            std::array<uint32_t, 4> out{};
            EXPECT_FALSE(emulated.Run(wrappers[helper], 12345, 0, out));
            EXPECT_FALSE(translated.Run(wrappers[helper], 12345, 0, out));
            ASSERT_FALSE(emulated.errors.empty());
            ASSERT_FALSE(translated.errors.empty());
            EXPECT_EQ(emulated.errors.back().fault, EGuestFault::eInterrupt) << int(helper);
            EXPECT_EQ(emulated.errors.back().detail, 0u) << "a divide error";
            EXPECT_EQ(translated.errors.back().fault, emulated.errors.back().fault);
            EXPECT_EQ(translated.errors.back().detail, emulated.errors.back().detail);
            EXPECT_EQ(translated.errors.back().eip, emulated.errors.back().eip);
            EXPECT_GE(emulated.errors.back().eip, emulated.base + code.at[EGuestHelper::eUdivmoddi4]);
            EXPECT_LT(emulated.errors.back().eip, emulated.base + code.at[EGuestHelper::eUdivdi3])
                << "in the division's body";
        }
        std::array<uint32_t, 4> out{};
        EXPECT_FALSE(emulated.Run(runaway, 0, 0, out));
        EXPECT_FALSE(translated.Run(runaway, 0, 0, out));
        EXPECT_EQ(emulated.errors.back().fault, EGuestFault::eBudgetExceeded);
        EXPECT_EQ(translated.errors.back().fault, EGuestFault::eBudgetExceeded);
        EXPECT_EQ(translated.errors.back().eip, emulated.errors.back().eip);
        EXPECT_EQ(translated.machine.WorkUsed(), emulated.machine.WorkUsed());
    }
}

// A remainder pointer the code makes from ESP, at every distance from below the call's frame up to
// past the top of the stack (the wrapper's frame is the stack's last 24 bytes): served where it
// fits, else run as the body, which may then fault; the same results, faults and work either way.
TEST(GuestHelpers, RemainderPointersUpToTheStackTopEndAlike)
{
    SHelperCode code;
    std::vector<std::pair<uint32_t, std::string>> wrappers;
    for (EGuestHelper helper : {EGuestHelper::eUdivmoddi4, EGuestHelper::eDivmoddi4}) {
        for (bool hidden : {false, true}) {
            for (int8_t k = -28; k <= 40; ++k) {
                wrappers.emplace_back(code.PointerWrapper(helper, k, hidden), std::to_string(int(helper)) + " at " +
                                                                                  std::to_string(k) +
                                                                                  (hidden ? ", hidden" : ""));
            }
        }
    }
    SMachineUnderTest emulated(EGuestEngine::eEmulated, true, code.bytes);
    SMachineUnderTest translated(EGuestEngine::eTranslated, true, code.bytes);
    int returned = 0, failed = 0;
    for (const auto& [wrapper, name] : wrappers) {
        SCOPED_TRACE(name);
        if (RunsAlike(emulated, translated, wrapper))
            ++returned;
        else
            ++failed;
    }
    EXPECT_GT(returned, 0);
    EXPECT_GT(failed, 0);
}

// A second call in the same run of code as a served one, with ESP moved up towards the top of the
// stack: served, refused or faulting alike on both processors (its own frame decides).
TEST(GuestHelpers, CallsWithEspNearTheStackTopEndAlike)
{
    SHelperCode code;
    std::vector<std::pair<uint32_t, std::string>> wrappers;
    for (EGuestHelper helper : {EGuestHelper::eUdivdi3, EGuestHelper::ePopcountdi2}) {
        for (uint8_t up = 0; up <= 24; up += 4)
            wrappers.emplace_back(code.TwoCallWrapper(helper, up), std::to_string(int(helper)) + " up " + std::to_string(up));
    }
    SMachineUnderTest emulated(EGuestEngine::eEmulated, true, code.bytes);
    SMachineUnderTest translated(EGuestEngine::eTranslated, true, code.bytes);
    for (const auto& [wrapper, name] : wrappers) {
        SCOPED_TRACE(name);
        RunsAlike(emulated, translated, wrapper);
    }
}

// Every budget, whether it runs out before a served call, in the code after it or not at all: both
// processors stop at the same instruction with the same work and the same words in memory. A
// served call whose code after it lies past the end of the code faults there alike.
TEST(GuestHelpers, BudgetsRunningOutAroundServedCallsEndAlike)
{
    SHelperCode code;
    std::vector<std::pair<uint32_t, std::string>> wrappers;
    for (EGuestHelper helper : kDivisions)
        wrappers.emplace_back(code.Wrapper(helper), "helper " + std::to_string(int(helper)));
    wrappers.emplace_back(code.TwoCallWrapper(EGuestHelper::ePopcountdi2, 0), "two calls");
    wrappers.emplace_back(code.KeepWrapper(EGuestHelper::eUdivdi3, {0x19, 0xC9}), "flags kept");
    const uint32_t pageEnd = code.CallAtPageEnd(EGuestHelper::eUdivdi3);
    wrappers.emplace_back(pageEnd, "call at the page's end");
    constexpr uint32_t kCode = eGuestRead | eGuestExecute;
    bool servedAtEnd = false;
    for (uint64_t budget = 1; budget < 150; ++budget) {
        SCOPED_TRACE("budget " + std::to_string(budget));
        SMachineUnderTest emulated(EGuestEngine::eEmulated, true, code.bytes, kCode, budget);
        SMachineUnderTest translated(EGuestEngine::eTranslated, true, code.bytes, kCode, budget);
        for (const auto& [wrapper, name] : wrappers) {
            SCOPED_TRACE(name);
            const bool returned = RunsAlike(emulated, translated, wrapper);
            if (wrapper == pageEnd) {
                ASSERT_FALSE(returned);
                const bool served = emulated.machine.WorkUsed() > kGuestHelperWork;
                servedAtEnd = servedAtEnd || served;
                if (served) {
                    EXPECT_EQ(emulated.errors.back().eip, emulated.base + uint32_t(code.bytes.size()));
                    EXPECT_NE(emulated.errors.back().fault, EGuestFault::eBudgetExceeded);
                }
            }
        }
    }
    EXPECT_TRUE(servedAtEnd);
}

// A served helper leaves every register but its result, and the flags, as they were.
TEST(GuestHelpers, ServedHelpersKeepTheOtherRegistersAndFlags)
{
    SHelperCode code;
    const EGuestHelper helpers[] = {EGuestHelper::eUdivdi3, EGuestHelper::eModdi3, EGuestHelper::ePopcountdi2};
    std::map<EGuestHelper, uint32_t> wrappers;
    for (EGuestHelper helper : helpers)
        wrappers[helper] = code.KeepWrapper(helper);
    constexpr uint32_t kCarry = 1, kParity = 4, kZero = 0x40, kSign = 0x80, kOverflow = 0x800;
    for (EGuestEngine engine : {EGuestEngine::eEmulated, EGuestEngine::eTranslated}) {
        SMachineUnderTest m(engine, true, code.bytes);
        for (EGuestHelper helper : helpers) {
            std::array<uint32_t, 4> out{};
            ASSERT_TRUE(m.Run(wrappers[helper], uint64_t(-1000), 7, out));
            EXPECT_EQ(out[0], 0xC0FFEE11u) << GuestEngineName(engine) << ' ' << int(helper);
            EXPECT_EQ(out[1] & (kCarry | kParity | kZero | kSign | kOverflow), kCarry | kParity | kSign)
                << GuestEngineName(engine) << ' ' << int(helper);
        }
    }
}

// The flags a served helper keeps reach the code after the call whichever instruction reads them
// first, and the code that writes them all first sees its own; with every budget, served or not,
// both processors end alike.
TEST(GuestHelpers, CodeAfterAServedHelperSeesTheFlagsOnBothProcessors)
{
    SHelperCode code;
    const std::vector<std::vector<uint8_t>> afters = {
        {0x41},                                           // inc ecx: the carry stays
        {0xC1, 0xE1, 0x00},                               // shl ecx,0: no flag changes
        {0x19, 0xC9},                                     // sbb ecx,ecx: reads the carry
        {0xF5},                                           // cmc
        {0x8B, 0x0C, 0x24, 0xF8},                         // mov ecx,[esp]; clc: the rest stays
        {0x72, 0x00},                                     // jc to the next instruction
        {0xB9, 0, 0, 0, 0, 0xF3, 0xA6},                   // mov ecx,0; repe cmpsb: compares nothing
        {0x83, 0xC1, 0x01},                               // add ecx,1: writes them all
        {0x8B, 0x0C, 0x24, 0x29, 0xC1, 0x0F, 0x44, 0xC8}, // mov ecx,[esp]; sub ecx,eax; cmovz ecx,eax
    };
    struct SCase {
        EGuestHelper helper;
        size_t after;
        uint32_t wrapper;
    };
    std::vector<SCase> cases;
    for (size_t i = 0; i < afters.size(); ++i) {
        for (EGuestHelper helper : {EGuestHelper::eUdivdi3, EGuestHelper::eModdi3, EGuestHelper::ePopcountdi2})
            cases.push_back({helper, i, code.KeepWrapper(helper, afters[i])});
    }
    constexpr uint32_t kStatus = 0x8C5; // carry, parity, zero, sign, overflow
    // What each case ends with: its words, or the error's fault and instruction.
    const auto outcome = [&](SMachineUnderTest& m, const SCase& c) {
        std::array<uint32_t, 4> out{};
        if (!m.Run(c.wrapper, uint64_t(-1000), 7, out))
            return std::array<uint32_t, 4>{0xDEAD, uint32_t(m.errors.back().fault), m.errors.back().eip, 0};
        return std::array<uint32_t, 4>{out[0], out[1] & kStatus, 0, 0};
    };
    {
        SMachineUnderTest emulated(EGuestEngine::eEmulated, true, code.bytes);
        SMachineUnderTest translated(EGuestEngine::eTranslated, true, code.bytes);
        for (const SCase& c : cases) {
            const auto expected = outcome(emulated, c);
            EXPECT_EQ(outcome(translated, c), expected) << "case " << c.after << ", helper " << int(c.helper);
            EXPECT_EQ(translated.machine.WorkUsed(), emulated.machine.WorkUsed());
            if (c.after == 2) {
                EXPECT_EQ(expected[0], 0xFFFFFFFFu) << "the carry set before the call";
            }
        }
    }
    // Budgets too short for the service run the bodies, or stop in them or after them.
    constexpr uint32_t kCode = eGuestRead | eGuestExecute;
    for (uint64_t budget = 1; budget < 160; ++budget) {
        SCOPED_TRACE("budget " + std::to_string(budget));
        SMachineUnderTest emulated(EGuestEngine::eEmulated, true, code.bytes, kCode, budget);
        SMachineUnderTest translated(EGuestEngine::eTranslated, true, code.bytes, kCode, budget);
        for (const SCase& c : cases) {
            if (c.after == 2 || c.after == 7) {
                EXPECT_EQ(outcome(translated, c), outcome(emulated, c))
                    << "case " << c.after << ", helper " << int(c.helper);
                EXPECT_EQ(translated.machine.WorkUsed(), emulated.machine.WorkUsed());
            }
        }
    }
}

// Code the guest may write is never served natively: it could change under the recognition.
TEST(GuestHelpers, WritableCodeRunsAsCode)
{
    SHelperCode code;
    const uint32_t wrapper = code.Wrapper(EGuestHelper::eUdivdi3);
    for (EGuestEngine engine : {EGuestEngine::eEmulated, EGuestEngine::eTranslated}) {
        SMachineUnderTest bodies(engine, false, code.bytes);
        SMachineUnderTest writable(engine, true, code.bytes, eGuestRead | eGuestWrite | eGuestExecute);
        std::array<uint32_t, 4> out{};
        ASSERT_TRUE(bodies.Run(wrapper, 1000, 7, out));
        ASSERT_TRUE(writable.Run(wrapper, 1000, 7, out));
        EXPECT_EQ(out[0], 142u);
        EXPECT_EQ(writable.machine.WorkUsed(), bodies.machine.WorkUsed()) << GuestEngineName(engine);
    }
}

} // namespace
