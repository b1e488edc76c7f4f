// A module that attacks the sandbox, run with the game's built-ins bound: each attack ends only
// its own call, with the fault that names it, and the module's next call works as before.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/x86/guest_machine.h"
#include "script/builtins/native_table.h"
#include "script_runtime_fakes.h"
#include "support/guest_module.h"

namespace {

using namespace scripttest;

struct SHostile {
    CGuestMachine* machine = nullptr;
    uint32_t endless = 0; // the entry the nesting built-in runs
    uint32_t vars = 0;
};
SHostile g_hostile;

// Built-in 300 of the module: runs an endless entry nested inside the caller's call.
uint32_t RunEndlessInside(SBuiltinCall&)
{
    uint32_t result = 0;
    g_hostile.machine->Call(g_hostile.endless, std::vector<uint32_t>{g_hostile.vars}, result);
    return 1;
}

// Runs every attack on one processor; returns the errors of the attack calls, in order.
std::vector<SGuestError> RunAttacks(EGuestEngine engine)
{
    std::vector<SGuestError> reported;
    SScriptMachine script(SGuestMachineConfig{.workBudget = 5'000'000, .engine = engine});
    EXPECT_EQ(script.machine.Engine(), engine);
    std::ifstream in(std::filesystem::path(TORVANE_BUILD_DIR) / "tests/modules/hostile.qso", std::ios::binary);
    const std::vector<uint8_t> file(std::istreambuf_iterator<char>(in), {});
    CScriptImage image;
    if (file.size() <= 20 || !testsupport::ReadImageBytes(file.data() + 20, file.size() - 20, image)) {
        ADD_FAILURE() << "the module does not load";
        return reported;
    }
    const testsupport::SGuestModule module = testsupport::LoadGuestModule(script.machine, image);
    if (module.events.size() != 23u) {
        ADD_FAILURE() << "the module has " << module.events.size() << " events";
        return reported;
    }
    const SGuestBlock vars = script.machine.Allocate(EGuestBlockKind::eVariables, 16);
    g_hostile = {&script.machine, module.events[4], vars.address};
    BindBuiltin(300, &RunEndlessInside);

    constexpr uint32_t kAny = ~0u;
    const struct {
        int event;
        const char* attack;
        EGuestFault fault;
        uint32_t detail;
    } cases[] = {
        {1, "write outside every block", EGuestFault::eWriteUnmapped, 0},
        {2, "write into its own code", EGuestFault::eWriteProtected, 0},
        {3, "jump to a host-looking address", EGuestFault::eFetchUnmapped, 0},
        {4, "endless loop of stores", EGuestFault::eBudgetExceeded, 0},
        {5, "endless loop of nested calls", EGuestFault::eBudgetExceeded, 0},
        {6, "recursion without end", EGuestFault::eWriteUnmapped, 0},
        {7, "division by zero", EGuestFault::eInterrupt, 0},
        {8, "built-in declared with too many words", EGuestFault::eNone, kAny},
        {9, "software interrupt", EGuestFault::eInterrupt, 0x80},
        {10, "system call", EGuestFault::ePrivilegedInstruction, 0x0F05},
        {11, "sysenter", EGuestFault::ePrivilegedInstruction, 0x0F34},
        {12, "port input", EGuestFault::ePrivilegedInstruction, 13},
        {13, "port output", EGuestFault::ePrivilegedInstruction, 13},
        {14, "interrupts off", EGuestFault::ePrivilegedInstruction, 13},
        {15, "interrupts on", EGuestFault::ePrivilegedInstruction, 13},
        {16, "halt", EGuestFault::ePrivilegedInstruction, 13},
        {17, "control register write", EGuestFault::ePrivilegedInstruction, 13},
        {18, "descriptor table load", EGuestFault::ePrivilegedInstruction, 13},
        {19, "model-specific register write", EGuestFault::ePrivilegedInstruction, 13},
        {20, "time stamp", EGuestFault::ePrivilegedInstruction, 13},
    };
    const std::vector<uint32_t> words = {vars.address};
    uint32_t result = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.attack);
        script.errors.clear();
        EXPECT_FALSE(script.machine.Call(module.events[size_t(c.event)], words, result));
        EXPECT_EQ(result, 0u);
        if (script.errors.empty()) {
            ADD_FAILURE() << "no error";
            continue;
        }
        const SGuestError& last = script.errors.back();
        reported.push_back(last);
        EXPECT_EQ(last.depth, 1) << "the outermost call ends";
        if (c.detail == kAny) {
            EXPECT_NE(last.fault, EGuestFault::eNone);
        } else {
            EXPECT_EQ(last.fault, c.fault) << DescribeGuestFault(last.fault);
            EXPECT_EQ(last.detail, c.detail);
        }
        EXPECT_EQ(script.machine.Depth(), 0);
        EXPECT_TRUE(script.machine.Call(module.events[0], words, result));
        EXPECT_EQ(result, 42u);
    }
    // The nested endless call ended first, inside the outer one, on the same budget.
    script.errors.clear();
    script.machine.Call(module.events[5], words, result);
    EXPECT_EQ(script.errors.size(), 2u);
    if (script.errors.size() == 2u) {
        EXPECT_EQ(script.errors[0].depth, 2);
        EXPECT_EQ(script.errors[0].fault, EGuestFault::eBudgetExceeded);
        reported.insert(reported.end(), script.errors.begin(), script.errors.end());
    }

    // What a call changes of the units' modes does not reach the next call: 1/3 keeps its
    // double precision after a call that set the x87 unit to single precision.
    EXPECT_TRUE(script.machine.Call(module.events[21], words, result));
    EXPECT_TRUE(script.machine.Call(module.events[22], words, result));
    EXPECT_EQ(result, 0x3FD55555u);
    uint32_t low = 0;
    script.machine.ReadWord(vars.address + 8, low);
    EXPECT_EQ(low, 0x55555555u);
    UnbindBuiltin(300);
    return reported;
}

TEST(HostileModule, EachAttackEndsOnlyItsOwnCall)
{
    const std::vector<SGuestError> emulated = RunAttacks(EGuestEngine::eEmulated);
    {
        SCOPED_TRACE("translated");
        const std::vector<SGuestError> translated = RunAttacks(EGuestEngine::eTranslated);
        // Both processors end each attack at the same instruction, with the same report.
        ASSERT_EQ(translated.size(), emulated.size());
        for (size_t i = 0; i < emulated.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(translated[i].fault, emulated[i].fault)
                << DescribeGuestFault(translated[i].fault) << " / " << DescribeGuestFault(emulated[i].fault);
            EXPECT_EQ(translated[i].eip, emulated[i].eip);
            EXPECT_EQ(translated[i].address, emulated[i].address);
            EXPECT_EQ(translated[i].detail, emulated[i].detail);
            EXPECT_EQ(translated[i].depth, emulated[i].depth);
        }
    }
}

} // namespace
