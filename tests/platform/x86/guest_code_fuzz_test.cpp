// Guest code is outside input (modules come from other players): mutated code run in the
// translated processor must end each call, returning or with a fault, and leave the machine
// working. TORVANE_GUEST_FUZZ_ITERATIONS asks for a longer run.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/x86/guest_machine.h"
#include "support/fuzz.h"

namespace guest_code_fuzz_test {

uint32_t Echo(CGuestCallFrame& frame, void*) { return frame.Word(0); }

TEST(GuestCodeFuzz, MutatedCodeEndsEachCallInTheTranslatedProcessor)
{
    CGuestMachine machine(SGuestMachineConfig{
        .builtinCount = 4, .stackSize = 64 * 1024, .workBudget = 20000, .engine = EGuestEngine::eTranslated});
    ASSERT_EQ(machine.Engine(), EGuestEngine::eTranslated);
    machine.SetBuiltin(1, &Echo, nullptr, 1);
    const SGuestBlock data = machine.Allocate(EGuestBlockKind::eData, 4096);
    ASSERT_TRUE(data);
    auto le = [](uint32_t v) {
        return std::vector<uint8_t>{uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    };
    auto cat = [](std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const uint32_t thunk = machine.BuiltinAddress(1);
    // Seeds: a loop over data with string forms, stack forms and a built-in call.
    const std::vector<testsupport::Bytes> seeds = {
        cat(cat(cat({0xBF}, le(data.address)), {0xB9, 16, 0, 0, 0, 0xF3, 0xAB, 0x60, 0x61, 0x9C, 0x9D, 0x6A, 7, 0xE8}),
            {0, 0, 0, 0, 0x58, 0x49, 0x75, 0xF0, 0xC3}),
        cat(cat(cat({0x6A, 5, 0xB8}, le(thunk)), {0xFF, 0xD0, 0x8B, 0x1D}), cat(le(data.address + 8), {0x43, 0xC3})),
        cat(cat({0xA1}, le(data.address)), {0x0F, 0xAF, 0xC0, 0xC8, 8, 0, 0, 0x89, 0x45, 0xFC, 0xC9, 0xC2, 0, 0}),
    };
    int iterations = 400;
    if (const char* n = std::getenv("TORVANE_GUEST_FUZZ_ITERATIONS"))
        iterations = std::atoi(n);
    int ended = 0;
    testsupport::FuzzReader(seeds, iterations, [&](const uint8_t* bytes, size_t size) {
        if (size == 0 || size > 4096)
            return;
        const SGuestBlock code = machine.Allocate(EGuestBlockKind::eCode, uint32_t(size));
        ASSERT_TRUE(code);
        std::memcpy(code.host, bytes, size);
        machine.Protect(code.address, eGuestRead | eGuestExecute);
        uint32_t result = 0;
        machine.Call(code.address, std::vector<uint32_t>{data.address}, result);
        EXPECT_EQ(machine.Depth(), 0);
        machine.Free(code.address);
        ++ended;
    });
    EXPECT_GT(ended, iterations / 2);
    // The machine still runs good code: mov eax,[esp+4]; ret 4
    const SGuestBlock good = machine.Allocate(EGuestBlockKind::eCode, 8);
    const uint8_t body[] = {0x8B, 0x44, 0x24, 0x04, 0xC2, 0x04, 0x00};
    std::memcpy(good.host, body, sizeof body);
    machine.Protect(good.address, eGuestRead | eGuestExecute);
    uint32_t result = 0;
    EXPECT_TRUE(machine.Call(good.address, std::vector<uint32_t>{77}, result));
    EXPECT_EQ(result, 77u);
}

} // namespace guest_code_fuzz_test
