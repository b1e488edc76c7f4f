// Handlers of the root, housekeeping and shared built-ins, called from the host with the
// argument words a module pushes.

#include <climits>
#include <vector>

#include <gtest/gtest.h>

#include "core/containers/tables.h"

#include "script/builtins/root_builtins.h"
#include "tests/script/script_test_fakes.h"

namespace {

uint32_t W(int32_t v) { return static_cast<uint32_t>(v); }

TEST(RootBuiltins, Distance)
{
    const struct {
        // The distance is rounded to the nearest whole number: (4, 4) gives 5.66 and so 6, while
        // (20, 1) gives 20.02 and so 20, which rules out rounding up.
        int32_t x1, y1, x2, y2, expected;
    } cases[] = {
        {0, 0, 3, 4, 5}, {0, 0, 4, 4, 6}, {5, 5, 5, 5, 0}, {3, 4, 0, 0, 5}, {0, 0, 7, 0, 7}, {-10, 0, 10, 1, 20},
    };
    for (const auto& c : cases)
        EXPECT_EQ(W(c.expected), CallFromHost(0, {W(c.x1), W(c.y1), W(c.x2), W(c.y2)}).result)
            << c.x1 << "," << c.y1 << "," << c.x2 << "," << c.y2;
}

TEST(RootBuiltins, ScriptRandomDrawsFromTheGameStream)
{
    RandomStates() = SRandomStates();
    // The state checked next is what a start value of 1 gives: 1 * 214013 + 2531011 = 2745024. Its
    // upper half, 2745024 >> 16, is 41, which is already below 100.
    EXPECT_EQ(CallFromHost(5, {100}).result, 41u);
    EXPECT_EQ(RandomStates().state[0], 2745024u);

    // A bound of zero or less gives 0 without drawing, so the state must stay as it was; an extra
    // draw would shift the numbers that follow.
    for (int32_t n : {0, -3, INT_MIN}) {
        EXPECT_EQ(CallFromHost(5, {W(n)}).result, 0u);
        EXPECT_EQ(RandomStates().state[0], 2745024u) << n;
    }
    // A bound of 1 can give nothing but 0, yet it does draw: the state moves on one step, with
    // 32-bit wraparound.
    EXPECT_EQ(CallFromHost(5, {1}).result, 0u);
    EXPECT_EQ(RandomStates().state[0], 2745024u * 214013u + 2531011u);

    RandomStates() = SRandomStates();
    for (int i = 0; i < 1000; ++i)
        ASSERT_LT(CallFromHost(5, {7}).result, 7u);
    // The other streams are not the scripts'.
    RandomStates() = SRandomStates();
    RandomStates().state[1] = 99;
    EXPECT_EQ(CallFromHost(5, {100}).result, 41u);
    EXPECT_EQ(RandomStates().state[1], 99u);
    RandomStates() = SRandomStates();
}

TEST(RootBuiltins, GetMaxPlayerNum)
{
    CFakeGameServices services;
    // No players gives -1, which sets it apart from the 0 of a lone player number 0. The result is
    // the highest number and not a count: {3, 15} gives 15.
    EXPECT_EQ(CallFromHost(1, {}).result, W(-1));
    services.m_players = {0};
    EXPECT_EQ(CallFromHost(1, {}).result, 0u);
    services.m_players = {3, 15};
    EXPECT_EQ(CallFromHost(1, {}).result, 15u);
}

TEST(RootBuiltins, LocationOfAnObject)
{
    CFakeGameServices services;
    // The cell is the upper byte and the rest is dropped: 0x1280 >> 8 is 18 and 0xff7f >> 8 is
    // 255. The layer is the top three bits of the third value, (5 << 13 | 0x1fff) >> 13 = 5, with
    // the low bits set to show they do not leak in.
    services.m_objects[0x40] = {0x1280, 0xff7f, static_cast<uint16_t>((5 << 13) | 0x1fff), 1, 1};
    EXPECT_EQ(CallFromHost(4, {0x40}).result, 18u);  // GetLocationX
    EXPECT_EQ(CallFromHost(3, {0x40}).result, 255u); // GetLocationY
    EXPECT_EQ(CallFromHost(2, {0x40}).result, 5u);   // GetLocationZ: the layer
    for (int index : {2, 3, 4}) {
        EXPECT_EQ(CallFromHost(index, {0}).result, 0u) << "null object";
        EXPECT_EQ(CallFromHost(index, {0x99}).result, 0u) << "unknown object";
    }
}

TEST(RootBuiltins, MarkRetainAndReleaseObjects)
{
    CFakeGameServices services;
    services.m_objects[0x40] = {};
    CallFromHost(14, {0x40});
    EXPECT_EQ(services.m_objects[0x40].flags, 0x101u);

    // Retain and release of the object type and of several object types share the handlers.
    for (auto [retain, release] : {std::pair{16, 17}, {164, 165}, {194, 195}, {2398, 2399}, {2513, 2514}}) {
        // The object starts with one reference, so each pair goes 1, 2, 1 and leaves the same
        // start for the next pair.
        CallFromHost(retain, {0x40});
        EXPECT_EQ(services.m_objects[0x40].refs, 2) << retain;
        CallFromHost(release, {0x40});
        EXPECT_EQ(services.m_objects[0x40].refs, 1) << release;
    }
    // The player type's retain and release do nothing; null objects are skipped.
    CallFromHost(1252, {0x40});
    CallFromHost(1253, {0x40});
    CallFromHost(16, {0});
    CallFromHost(14, {0});
    EXPECT_EQ(services.m_objects[0x40].refs, 1);
    // The null calls must not have added an entry for handle 0.
    EXPECT_EQ(services.m_objects.size(), 1u);
}

TEST(RootBuiltins, PrintNumbersAndTexts)
{
    CRecordingPrinter printer;
    CFakeGuestMemory memory;
    memory.m_texts[0x2000] = "units: ";
    CallFromHost(12, {0x2000}, &memory);
    // The expected 10 is the length of the text so far, 7 for "units: " and 3 for "-42", not the
    // length of the number alone.
    uint32_t written = CallFromHost(10, {W(-42)}, &memory).result;
    CallFromHost(12, {0}, &memory);
    EXPECT_EQ(printer.m_text, "units: -42(null)");
    EXPECT_EQ(written, 10u);
}

TEST(RootBuiltins, SharedNoOpAndZeroHandlers)
{
    CRecordingPrinter printer;
    for (int index : {6, 7, 9, 11, 13, 352, 1155, 1158, 1160, 1164, 1166, 1167, 1168, 1169, 1252, 1253, 2211, 2251}) {
        // Non-zero words, with no memory or services behind them: a handler that used one as an
        // address or an object would not come back with 0 and the call still running.
        std::vector<uint32_t> words(GetBuiltinDescriptor(index).WordCount(), 0x1234);
        SHostCall out = CallFromHost(index, words);
        EXPECT_EQ(out.result, 0u) << index;
        EXPECT_FALSE(out.ended) << index;
    }
    EXPECT_EQ(printer.m_text, "");
}

// Installs the stream around each test. The registered pointer refers to a member of the fixture,
// so TearDown has to clear it before the fixture goes; it runs even when an assertion has left the
// test body early. 0x3000 is the one variable address set up in the memory.
class SerializeBuiltins : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetScriptSerializeStream(&m_stream);
        m_memory.m_words[0x3000] = 0;
    }
    void TearDown() override { SetScriptSerializeStream(nullptr); }

    CFakeGameServices m_services;
    CFakeSerializeStream m_stream;
    CFakeGuestMemory m_memory;
};

TEST_F(SerializeBuiltins, IntVariableRoundTrip)
{
    m_memory.m_words[0x3000] = W(-7);
    CallFromHost(8, {0x3000}, &m_memory);
    ASSERT_EQ(m_stream.m_words.size(), 1u);

    // Cleared first, so that a load that did nothing could not pass for a round trip.
    m_memory.m_words[0x3000] = 0;
    m_stream.m_loading = true;
    CallFromHost(8, {0x3000}, &m_memory);
    EXPECT_EQ(m_memory.m_words[0x3000], W(-7));

    // At the end of the data the variable keeps its value.
    CallFromHost(8, {0x3000}, &m_memory);
    EXPECT_EQ(m_memory.m_words[0x3000], W(-7));
}

TEST_F(SerializeBuiltins, ObjectVariableDropsItsOldReferenceOnLoading)
{
    m_services.m_objects[0x40] = {};
    m_services.m_objects[0x50] = {};
    m_memory.m_words[0x3000] = 0x50;
    // Four object types' serialisers, each saving the same variable; a save writes the handle and
    // leaves the variable alone.
    for (int index : {15, 163, 2397, 2512})
        CallFromHost(index, {0x3000}, &m_memory);
    EXPECT_EQ(m_stream.m_words, (std::deque<uint32_t>{0x50, 0x50, 0x50, 0x50}));

    m_stream.m_loading = true;
    m_stream.m_words = {0x40};
    CallFromHost(15, {0x3000}, &m_memory);
    EXPECT_EQ(m_memory.m_words[0x3000], 0x40u);
    // Loading overwrites the variable, so the reference it held on 0x50 is given up, 1 to 0. The
    // count of 0x40 ends at the 1 it started with.
    EXPECT_EQ(m_services.m_objects[0x50].refs, 0);
    EXPECT_EQ(m_services.m_objects[0x40].refs, 1);
}

TEST_F(SerializeBuiltins, PlayerVariableKeepsNoReference)
{
    m_services.m_objects[0x50] = {};
    m_memory.m_words[0x3000] = 0x50;
    m_stream.m_loading = true;
    m_stream.m_words = {0};
    CallFromHost(1251, {0x3000}, &m_memory);
    EXPECT_EQ(m_memory.m_words[0x3000], 0u);
    // Unlike the object case above, overwriting a player variable releases nothing, so the count
    // stays at 1.
    EXPECT_EQ(m_services.m_objects[0x50].refs, 1);
}

TEST_F(SerializeBuiltins, BadVariableAddressEndsTheScriptCall)
{
    CRecordingPrinter printer;
    SHostCall out = CallFromHost(8, {0x9999}, &m_memory);
    EXPECT_TRUE(out.ended);
    EXPECT_EQ(printer.m_text, "\nError in script -> (00000000)->SerializeScriptInt(00009999)");
    // A failed call must leave the stream empty, or later reads would be out of step with the
    // writes.
    EXPECT_TRUE(m_stream.m_words.empty());
}

// Without the service a built-in needs, or without its subsystem's handler, the call ends with
// a report naming the built-in and nothing else happens.
TEST(UnavailableBuiltins, EndTheScriptCallWithAReport)
{
    // The report's first number is the word of the receiver, if the row has one: MarkObject shows
    // 00000040, but GetLocationX has no receiver and shows 00000000 although it was given the same
    // 0x40.
    const struct {
        int index;
        std::vector<uint32_t> words;
        const char* expected;
    } cases[] = {
        {1, {}, "\nError in script -> (00000000)->GetMaxPlayerNum() is not available"},
        {4, {0x40}, "\nError in script -> (00000000)->GetLocationX() is not available"},
        {14, {0x40}, "\nError in script -> (00000040)->MarkObject() is not available"},
        {8, {0x3000}, "\nError in script -> (00003000)->SerializeScriptInt() is not available"},
        {1172, {0x80, 50}, "\nError in script -> (00000080)->SetDefaultUnitsRecyclePercent() is not available"},
        {2230, {1, 2}, "\nError in script -> (00000000)->StartMission() is not available"},
    };
    for (const auto& c : cases) {
        CRecordingPrinter printer;
        CFakeGuestMemory memory;
        // Makes 0x3000 a readable variable, so that SerializeScriptInt fails for want of a stream
        // and not because of its address.
        memory.m_words[0x3000] = 5;
        SHostCall out = CallFromHost(c.index, c.words, &memory);
        EXPECT_TRUE(out.ended) << c.index;
        EXPECT_EQ(out.result, 0u) << c.index;
        EXPECT_EQ(printer.m_text, c.expected) << c.index;
    }
}

// Every index answers a call with its word count: handlers of missing subsystems end the call,
// the others return; none crashes without services.
TEST(NativeTable, EveryIndexIsCallable)
{
    CRecordingPrinter printer;
    CFakeGuestMemory memory;
    int ended = 0;
    for (int index = 0; index < kBuiltinCount; ++index) {
        std::vector<uint32_t> words(GetBuiltinDescriptor(index).WordCount(), 0);
        SHostCall out = CallFromHost(index, words, &memory);
        // One direction only: an unbound index must end the call, but a bound one may also end it
        // when its service is absent.
        if (!IsBuiltinBound(index)) {
            EXPECT_TRUE(out.ended) << index;
            ++ended;
        }
        if (out.ended) {
            EXPECT_EQ(out.result, 0u) << index;
        }
    }
    EXPECT_GT(ended, 2000);
}

uint32_t ReturnSeven(SBuiltinCall&) { return 7; }

TEST(NativeTable, BindingReachesEveryIndexSharingTheHandler)
{
    // 2509 and 2361 are the two CommandMove rows, 148 apart, in one group. Binding through one
    // serves both, and unbinding through the other clears both.
    BindBuiltin(2509, ReturnSeven);
    EXPECT_EQ(NativeTableEntry(2361), ReturnSeven);
    EXPECT_EQ(CallFromHost(2361, {1, 2, 3, 4}).result, 7u);
    EXPECT_FALSE(IsBuiltinBound(2360));
    UnbindBuiltin(2361);
    EXPECT_FALSE(IsBuiltinBound(2509));

    BindBuiltin(1172, ReturnSeven);
    EXPECT_TRUE(IsBuiltinBound(1172));
    EXPECT_FALSE(IsBuiltinBound(1171));
    UnbindBuiltin(1172);
    EXPECT_NE(NativeTableEntry(0), NativeTableEntry(1172));
}

uint32_t ReturnEight(SBuiltinCall&) { return 8; }

// The commandable's ability test 36 and the platoon's 387 share a handler group: each receiver
// type binds its own handler, and neither binding nor unbinding one takes the other's, in
// whichever order they come.
TEST(NativeTable, EachReceiverTypeOfAGroupKeepsTheHandlerItBinds)
{
    // Both orders matter: in the first, the platoon's binding replaces a handler it had merely
    // taken over; in the second, the commandable's binding must not overwrite the platoon's own.
    for (bool commandableFirst : {true, false}) {
        SCOPED_TRACE(commandableFirst ? "commandable first" : "platoon first");
        if (commandableFirst) {
            BindBuiltin(36, ReturnSeven);
            EXPECT_EQ(NativeTableEntry(387), ReturnSeven) << "an unbound sibling takes the handler";
            BindBuiltin(387, ReturnEight);
        } else {
            BindBuiltin(387, ReturnEight);
            BindBuiltin(36, ReturnSeven);
        }
        EXPECT_EQ(NativeTableEntry(36), ReturnSeven);
        EXPECT_EQ(NativeTableEntry(387), ReturnEight);
        UnbindBuiltin(387);
        EXPECT_EQ(NativeTableEntry(36), ReturnSeven) << "the platoon's unbinding leaves the commandable's";
        // Once its own handler is unbound, the platoon row counts as unbound even though 36 is
        // still bound; it does not go back to borrowing.
        EXPECT_FALSE(IsBuiltinBound(387));
        // Leaves both rows unbound, so the second pass starts from the same state as the first.
        UnbindBuiltin(36);
        EXPECT_FALSE(IsBuiltinBound(36));
    }
}

} // namespace
