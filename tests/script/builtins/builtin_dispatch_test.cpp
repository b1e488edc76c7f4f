// Built-ins called from guest code through the emulated processor: the callee-cleans frame,
// the registers a module relies on, results in EAX, and ended calls.

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/containers/tables.h"

#include "platform/x86/guest_machine.h"
#include "script/builtins/builtin_dispatch.h"
#include "script/builtins/root_builtins.h"
#include "tests/script/script_test_fakes.h"

namespace {

class BuiltinsFromGuest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_machine.IsValid());
        ASSERT_TRUE(BindBuiltinsToMachine(m_machine));
        m_machine.SetErrorCallback([this](const SGuestError& e) { m_errors.push_back(e); });
        m_data = m_machine.Allocate(EGuestBlockKind::eData, 64);
        ASSERT_TRUE(m_data);
        m_probe = LoadProbe();
    }

    // Guest routine probe(thunk, count): sets EBX, ESI, EDI and EBP to known values, pushes the
    // words count..1 (so argument word k holds k + 1), calls the thunk, stores EAX at data+4,
    // and returns 1 when ESP is back where it was before the pushes and the four registers
    // hold their values, else 0. It keeps its caller's registers (stdcall, ret 8).
    uint32_t LoadProbe()
    {
        const uint32_t save = m_data.address;
        const uint32_t result = m_data.address + 4;
        std::vector<uint8_t> c;
        auto bytes = [&c](std::initializer_list<uint8_t> b) { c.insert(c.end(), b); };
        auto word = [&c](uint32_t w) {
            for (int i = 0; i < 4; ++i)
                c.push_back(static_cast<uint8_t>(w >> (8 * i)));
        };
        std::vector<size_t> toFail;
        auto jneFail = [&] {
            bytes({0x75, 0x00});
            toFail.push_back(c.size() - 1);
        };
        bytes({0x53, 0x56, 0x57, 0x55}); // push ebx, esi, edi, ebp
        bytes({0x8B, 0x54, 0x24, 0x14}); // mov edx, [esp+20]  thunk
        bytes({0x8B, 0x4C, 0x24, 0x18}); // mov ecx, [esp+24]  count
        bytes({0x89, 0x25});
        word(save); // mov [save], esp
        bytes({0xBB});
        word(kEbx); // mov ebx, ...
        bytes({0xBE});
        word(kEsi);
        bytes({0xBF});
        word(kEdi);
        bytes({0xBD});
        word(kEbp);
        bytes({0x85, 0xC9, 0x74, 0x04, 0x51, 0x49, 0xEB, 0xF8}); // while (ecx) push ecx--
        bytes({0xFF, 0xD2});                                     // call edx
        bytes({0xA3});
        word(result);        // mov [result], eax
        bytes({0x31, 0xC0}); // xor eax, eax
        bytes({0x3B, 0x25});
        word(save);
        jneFail(); // cmp esp, [save]
        bytes({0x81, 0xFB});
        word(kEbx);
        jneFail(); // cmp ebx, ...
        bytes({0x81, 0xFE});
        word(kEsi);
        jneFail();
        bytes({0x81, 0xFF});
        word(kEdi);
        jneFail();
        bytes({0x81, 0xFD});
        word(kEbp);
        jneFail();
        bytes({0x40}); // inc eax
        const size_t fail = c.size();
        bytes({0x8B, 0x25});
        word(save);                                        // fail: mov esp, [save]
        bytes({0x5D, 0x5F, 0x5E, 0x5B, 0xC2, 0x08, 0x00}); // pop ebp, edi, esi, ebx; ret 8
        for (size_t at : toFail)
            c[at] = static_cast<uint8_t>(fail - (at + 1));

        SGuestBlock code = m_machine.Allocate(EGuestBlockKind::eCode, static_cast<uint32_t>(c.size()));
        std::memcpy(code.host, c.data(), c.size());
        m_machine.Protect(code.address, eGuestRead | eGuestExecute);
        return code.address;
    }

    // Runs the probe over built-in `index`; false when the call ended early.
    bool Probe(int index, uint32_t& balanced, uint32_t& eax)
    {
        const uint32_t words[] = {m_machine.BuiltinAddress(index),
                                  static_cast<uint32_t>(GetBuiltinDescriptor(index).WordCount())};
        bool ok = m_machine.Call(m_probe, words, balanced);
        m_machine.ReadWord(m_data.address + 4, eax);
        return ok;
    }

    uint32_t CallDirect(int index, std::vector<uint32_t> words)
    {
        uint32_t result = 0;
        EXPECT_TRUE(m_machine.Call(m_machine.BuiltinAddress(index), words, result)) << index;
        return result;
    }

    static constexpr uint32_t kEbx = 0x11111111, kEsi = 0x22222222, kEdi = 0x33333333, kEbp = 0x44444444;
    CGuestMachine m_machine;
    std::vector<SGuestError> m_errors;
    SGuestBlock m_data;
    uint32_t m_probe = 0;
};

uint32_t ProbeHandler(SBuiltinCall& call)
{
    const SBuiltinDescriptor& d = GetBuiltinDescriptor(call.index);
    bool wordsAsPushed = static_cast<int>(call.words.size()) == d.WordCount();
    for (size_t k = 0; k < call.words.size(); ++k)
        wordsAsPushed = wordsAsPushed && call.words[k] == k + 1;
    return wordsAsPushed ? 0xC0DE0000u + static_cast<uint32_t>(call.index) : 0xBAD;
}

// Every index, with a handler that checks its words: the module's stack is balanced after the
// call, EBX, ESI, EDI and EBP are kept, the words arrive in order and EAX carries the result.
TEST_F(BuiltinsFromGuest, EveryIndexKeepsTheFrame)
{
    for (int i = 0; i < kBuiltinCount; ++i)
        BindBuiltin(i, ProbeHandler);
    for (int i = 0; i < kBuiltinCount; ++i) {
        uint32_t balanced = 0, eax = 0;
        ASSERT_TRUE(Probe(i, balanced, eax)) << i;
        EXPECT_EQ(balanced, 1u) << i;
        EXPECT_EQ(eax, 0xC0DE0000u + static_cast<uint32_t>(i)) << i;
    }
    for (int i = 0; i < kBuiltinCount; ++i)
        UnbindBuiltin(i);
    EXPECT_TRUE(m_errors.empty());
}

// The handlers the table starts with: each either returns with the frame kept or ends the
// call with a report naming the built-in, and the machine runs the next call.
TEST_F(BuiltinsFromGuest, EveryIndexWithItsOwnHandlerReturnsOrEndsCleanly)
{
    CRecordingPrinter printer;
    int ended = 0;
    for (int i = 0; i < kBuiltinCount; ++i) {
        printer.m_text.clear();
        size_t errorsBefore = m_errors.size();
        uint32_t balanced = 0, eax = 0;
        if (Probe(i, balanced, eax)) {
            EXPECT_EQ(balanced, 1u) << i;
            continue;
        }
        ++ended;
        ASSERT_EQ(m_errors.size(), errorsBefore + 1) << i;
        EXPECT_EQ(m_errors.back().fault, EGuestFault::eHandlerFailed) << i;
        EXPECT_EQ(m_errors.back().detail, static_cast<uint32_t>(i));
        EXPECT_NE(printer.m_text.find(std::string("->") + GetBuiltinDescriptor(i).name + "("), std::string::npos)
            << i << ": " << printer.m_text;
    }
    EXPECT_GT(ended, 2000);
    EXPECT_EQ(m_machine.Depth(), 0);
}

TEST_F(BuiltinsFromGuest, RootBuiltinsComputeFromGuestWords)
{
    EXPECT_EQ(CallDirect(0, {0, 0, 3, 4}), 5u);
    EXPECT_EQ(CallDirect(0, {0, 0, 4, 4}), 6u);
    RandomStates() = SRandomStates();
    EXPECT_EQ(CallDirect(5, {100}), 41u);
    EXPECT_EQ(RandomStates().state[0], 2745024u);
    EXPECT_EQ(CallDirect(5, {0}), 0u);
    EXPECT_EQ(RandomStates().state[0], 2745024u);
    RandomStates() = SRandomStates();

    CRecordingPrinter printer;
    uint32_t text = m_machine.StoreText("hello ");
    CallDirect(12, {text});
    CallDirect(10, {static_cast<uint32_t>(-3)});
    CallDirect(12, {0});
    CallDirect(12, {0xDEAD0000});
    EXPECT_EQ(printer.m_text, "hello -3(null)(null)");
}

TEST_F(BuiltinsFromGuest, SerializeIntThroughGuestVariable)
{
    SGuestBlock vars = m_machine.Allocate(EGuestBlockKind::eVariables, 16);
    CFakeSerializeStream stream;
    SetScriptSerializeStream(&stream);
    m_machine.WriteWord(vars.address + 8, 1234);
    CallDirect(8, {vars.address + 8});
    m_machine.WriteWord(vars.address + 8, 0);
    stream.m_loading = true;
    CallDirect(8, {vars.address + 8});
    uint32_t value = 0;
    m_machine.ReadWord(vars.address + 8, value);
    EXPECT_EQ(value, 1234u);
    SetScriptSerializeStream(nullptr);
}

} // namespace
