// Built-ins called from guest code through the emulated processor: the callee-cleans frame,
// the registers a module relies on, results in EAX, and ended calls.

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/containers/tables.h"

#include "platform/x86/guest_machine.h"
#include "script/builtins/builtin_dispatch.h"
#include "script/builtins/root_builtins.h"
#include "tests/script/builtin_frame_probe.h"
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
        m_probe = std::make_unique<testsupport::CBuiltinFrameProbe>(m_machine);
        ASSERT_TRUE(m_probe->IsValid());
    }

    // Runs the frame probe over built-in `index`; false when the call ended early.
    bool Probe(int index, uint32_t& balanced, uint32_t& eax) { return m_probe->Probe(index, balanced, eax); }

    uint32_t CallDirect(int index, std::vector<uint32_t> words)
    {
        uint32_t result = 0;
        EXPECT_TRUE(m_machine.Call(m_machine.BuiltinAddress(index), words, result)) << index;
        return result;
    }

    CGuestMachine m_machine;
    std::vector<SGuestError> m_errors;
    SGuestBlock m_data;
    std::unique_ptr<testsupport::CBuiltinFrameProbe> m_probe;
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

// What a handler reads of a UTF-16 text through the machine's memory, per argument word.
struct SWideRead {
    bool ok = false;
    std::u16string text;
};
std::vector<SWideRead> g_wideReads;
size_t g_wideCapacity = 0;

uint32_t ReadWideHandler(SBuiltinCall& call)
{
    char16_t buffer[64] = {};
    for (uint32_t word : call.words) {
        size_t length = 0;
        SWideRead read;
        read.ok = call.memory->ReadWideText(word, buffer, g_wideCapacity, length);
        read.text.assign(buffer, read.ok ? length : 0);
        g_wideReads.push_back(read);
    }
    return 0;
}

TEST_F(BuiltinsFromGuest, HandlersReadUtf16TextsWithABound)
{
    // A built-in of one word besides its receiver: (receiver, text).
    const int index = 2160;
    const char16_t text[] = u"N\u00E4me\u4E2D";
    // Each word written clears the unit after it, which the next write fills.
    for (size_t i = 0; i < std::size(text); ++i)
        m_machine.WriteWord(m_data.address + uint32_t(2 * i), text[i]);
    BindBuiltin(index, ReadWideHandler);
    const struct {
        size_t capacity;
        uint32_t address;
        bool ok;
        const char16_t* read;
    } cases[] = {
        {64, m_data.address, true, u"N\u00E4me\u4E2D"},
        {64, m_data.address + 2, true, u"\u00E4me\u4E2D"},
        {3, m_data.address, true, u"N\u00E4"}, // cut at capacity - 1 units
        {64, 0, false, u""},
        {64, 0xDEAD0000u, false, u""},
    };
    for (const auto& c : cases) {
        g_wideReads.clear();
        g_wideCapacity = c.capacity;
        CallDirect(index, {c.address, c.address});
        ASSERT_EQ(g_wideReads.size(), 2u);
        EXPECT_EQ(g_wideReads[1].ok, c.ok) << c.address;
        EXPECT_EQ(g_wideReads[1].text, c.read) << c.address;
    }
    UnbindBuiltin(index);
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
