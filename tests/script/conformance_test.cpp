// Compiled C of real size run in the guest machine: each conformance program must compute the
// same words as the same source compiled natively, for several generated inputs.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/x86/guest_machine.h"
#include "script/modules/script_image.h"
#include "support/conformance_programs.h"
#include "support/guest_module.h"

namespace {

using testsupport::kConformancePrograms;
using testsupport::kConformanceWords;

bool LoadProgram(CGuestMachine& machine, const char* name, testsupport::SGuestModule& module)
{
    std::ifstream in(testsupport::ConformanceModulePath(TORVANE_BUILD_DIR, name), std::ios::binary);
    const std::vector<uint8_t> file(std::istreambuf_iterator<char>(in), {});
    CScriptImage image;
    // The body after a plain header that carries only a key.
    if (file.size() < 20 || !testsupport::ReadImageBytes(file.data() + 20, file.size() - 20, image))
        return false;
    module = testsupport::LoadGuestModule(machine, image);
    return !module.events.empty() && module.events[0] != 0;
}

TEST(Conformance, GuestAndNativeComputeTheSameWords)
{
    for (EGuestEngine engine : {EGuestEngine::eEmulated, EGuestEngine::eTranslated}) {
        SCOPED_TRACE(GuestEngineName(engine));
        CGuestMachine machine(SGuestMachineConfig{.engine = engine});
        ASSERT_EQ(machine.Engine(), engine);
        std::vector<SGuestError> errors;
        machine.SetErrorCallback([&](const SGuestError& e) { errors.push_back(e); });
        const SGuestBlock vars = machine.Allocate(EGuestBlockKind::eVariables, 8 + 4 * kConformanceWords);
        ASSERT_TRUE(vars);
        for (const auto& program : kConformancePrograms) {
            SCOPED_TRACE(program.name);
            testsupport::SGuestModule module;
            ASSERT_TRUE(LoadProgram(machine, program.name, module));
            for (uint32_t seed : {1u, 20240611u, 0xDEADBEEFu}) {
                std::array<uint32_t, kConformanceWords> native{};
                program.native(seed, native.data());
                std::memset(vars.host, 0, vars.size);
                uint32_t result = 0;
                ASSERT_TRUE(machine.Call(module.events[0], std::vector<uint32_t>{vars.address, seed}, result))
                    << "seed " << seed << ": " << (errors.empty() ? "" : DescribeGuestFault(errors.back().fault));
                EXPECT_EQ(result, 1u);
                std::array<uint32_t, kConformanceWords> guest{};
                std::memcpy(guest.data(), vars.host + 8, sizeof guest);
                for (int i = 0; i < kConformanceWords; ++i)
                    EXPECT_EQ(guest[size_t(i)], native[size_t(i)]) << "seed " << seed << ", word " << i;
            }
        }
        EXPECT_TRUE(errors.empty());
    }
}

// The compiler's helpers for 64-bit division and bit counts run as native operations where the
// module holds them as the builder makes them: the same words as their bodies give, on both
// processors, charged less work than the bodies run (so they were served: a served call is charged
// a fixed work, below what this program's helper bodies run), and the same work on both processors
// (so a runaway stops at the same instruction).
TEST(Conformance, NativeHelpersComputeWhatTheirBodiesDo)
{
    uint64_t work[2][2] = {};
    for (int native = 0; native < 2; ++native) {
        for (EGuestEngine engine : {EGuestEngine::eEmulated, EGuestEngine::eTranslated}) {
            SCOPED_TRACE(std::string(GuestEngineName(engine)) + (native ? ", native helpers" : ", helper bodies"));
            CGuestMachine machine(SGuestMachineConfig{.nativeHelpers = native != 0, .engine = engine});
            std::vector<SGuestError> errors;
            machine.SetErrorCallback([&](const SGuestError& e) { errors.push_back(e); });
            const SGuestBlock vars = machine.Allocate(EGuestBlockKind::eVariables, 8 + 4 * kConformanceWords);
            testsupport::SGuestModule module;
            ASSERT_TRUE(LoadProgram(machine, "int64", module));
            for (uint32_t seed : {1u, 77u, 0x80000000u}) {
                std::array<uint32_t, kConformanceWords> expected{};
                conformance_int64(seed, expected.data());
                std::memset(vars.host, 0, vars.size);
                uint32_t result = 0;
                ASSERT_TRUE(machine.Call(module.events[0], std::vector<uint32_t>{vars.address, seed}, result))
                    << (errors.empty() ? "" : DescribeGuestFault(errors.back().fault)) << " at 0x" << std::hex
                    << (errors.empty() ? 0 : errors.back().eip);
                std::array<uint32_t, kConformanceWords> guest{};
                std::memcpy(guest.data(), vars.host + 8, sizeof guest);
                EXPECT_EQ(guest, expected) << "seed " << seed;
            }
            work[native][engine == EGuestEngine::eTranslated] = machine.WorkUsed();
        }
    }
    EXPECT_EQ(work[0][0], work[0][1]);
    EXPECT_EQ(work[1][0], work[1][1]);
    EXPECT_LT(work[1][1], work[0][1]) << "the helpers were not recognised";
}

// Results the native run must give too, so that guest and native cannot agree on a wrong answer.
TEST(Conformance, ProgramsComputeKnownValues)
{
    std::array<uint32_t, kConformanceWords> out{};
    conformance_sha256(1, out.data());
    EXPECT_EQ(out[56], 0xBA7816BFu) << "SHA-256 of \"abc\"";
    EXPECT_EQ(out[57], 0xF20015ADu);
    conformance_tables(1, out.data());
    EXPECT_EQ(out[1], 0xCBF43926u) << "CRC-32 of \"123456789\"";
    conformance_float(1, out.data());
    EXPECT_EQ(out[1], 0x3FD55555u) << "1/3 in double";
    EXPECT_EQ(out[0], 0x55555555u);
    conformance_sort(7, out.data());
    EXPECT_EQ(out[1], 3000u) << "quicksort and heapsort agree";
    EXPECT_EQ(out[2], 3000u) << "the result is ordered";
    conformance_recursion(1, out.data());
    EXPECT_EQ(out[0], 403u) << "A(2, 200)";
    EXPECT_EQ(out[1], 509u) << "A(3, 6)";
    EXPECT_EQ(out[9], 46368u) << "fib(24)";
}

} // namespace
