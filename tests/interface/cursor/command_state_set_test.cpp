// The command state set: defaults, merge order, filling, and its saved form.
#include "interface/cursor/command_state_set.h"

#include "core/io/streams/memory_stream.h"
#include "support/fuzz.h"
#include "support/owned_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace command_state_set_test {

// Checks the table that maps each of the 55 cursor situations to a command state: its starting
// values, how two tables merge, and its saved form. A merge compares the states position by
// position through CommandStateOrder, so the ranking is tested on its own before the merge relies
// on it. States outside the known range can come from a loaded stream; they are kept as they are,
// and ranked lowest.
TEST(CommandStateSet, DefaultsAndTheOwnSelectionStart)
{
    const CCommandStateSet defaults;
    const CCommandStateSet& own = CCommandStateSet::OwnSelectionStates();
    for (int i = 0; i < kCursorSituations; ++i) {
        SCOPED_TRACE(i);
        // Situations 0 to 5 start as 0, 6 to 48 as 2 and 49 to 54 as 1. The own selection's row
        // differs in the first six, which start as 1, the lowest rank, so that any other known
        // state wins there.
        EXPECT_EQ(defaults[i], i <= 5 ? 0 : i <= 48 ? 2 : 1);
        EXPECT_EQ(own[i], i <= 5 || i >= 49 ? 1 : 2);
    }
}

TEST(CommandStateSet, MergeOrderRisesFromOneAndSkipsThreeValues)
{
    std::vector<int32_t> byOrder(kCommandStates);
    for (int32_t s = 0; s < kCommandStates; ++s)
        byOrder[size_t(s)] = s;
    std::sort(byOrder.begin(), byOrder.end(),
              [](int32_t a, int32_t b) { return CommandStateOrder(a) < CommandStateOrder(b); });
    EXPECT_EQ(byOrder[0], 1);
    EXPECT_EQ(byOrder[1], 0);
    for (int32_t s = 2; s < kCommandStates; ++s)
        EXPECT_EQ(byOrder[size_t(s)], s) << "above 0 and 1 the states rank as their numbers";
    std::set<int32_t> orders;
    for (int32_t s = 0; s < kCommandStates; ++s)
        orders.insert(CommandStateOrder(s));
    // The 38 states have distinct orders up to 40. With none below 0 and three numbers skipped,
    // the rest are used once each: state 25 gets order 26 and state 37 gets 40.
    EXPECT_EQ(orders.size(), size_t(kCommandStates));
    for (int32_t skipped : {25, 29, 33})
        EXPECT_EQ(orders.count(skipped), 0u) << skipped;
    EXPECT_EQ(*orders.rbegin(), 40);
    for (int32_t outside : {-1, 38, 1000})
        EXPECT_EQ(CommandStateOrder(outside), CommandStateOrder(1)) << "a state a damaged save holds ranks lowest";
}

TEST(CommandStateSet, MergeKeepsTheHigherOrderAndThisSetsOnATie)
{
    struct SCase {
        const char* what;
        int32_t mine, other, merged;
    };
    const SCase cases[] = {
        {"1 does not beat 0", 0, 1, 0},
        {"2 beats 0", 0, 2, 2},
        {"2 beats 1", 1, 2, 2},
        {"3 beats 2", 2, 3, 3},
        {"the greater of two above 2", 12, 7, 12},
        {"27 beats 26", 25, 26, 26},
        {"the highest", 36, 37, 37},
        {"an unknown state never wins", 1, 99, 1},
        {"a known state beats an unknown", 99, 0, 0},
        {"equal states stay", 5, 5, 5},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Both sets hold one value throughout, so a row tests its pair at all positions. An
        // unknown 99 ranks like state 1: against 1 it is a tie and this set's value stays, while 0
        // ranks higher and replaces it.
        CCommandStateSet a, b;
        a.SetAll(c.mine);
        b.SetAll(c.other);
        a.Merge(b);
        EXPECT_TRUE(std::all_of(a.begin(), a.end(), [&](int32_t s) { return s == c.merged; }));
    }
    // Positions merge one by one.
    CCommandStateSet a, b;
    EXPECT_EQ(a.SetAll(1), 1);
    b.SetAll(0);
    // Position 3 takes 12 over 1, position 5 keeps its 37 over 36, and the others go from 1 to 0,
    // because 0 outranks 1.
    b[3] = 12;
    a[5] = 37;
    b[5] = 36;
    a.Merge(b);
    EXPECT_EQ(a[0], 0);
    EXPECT_EQ(a[3], 12);
    EXPECT_EQ(a[5], 37);
}

TEST(CommandStateSet, SavedAndReloadedSetEqualsTheSavedOne)
{
    CCommandStateSet saved;
    for (int i = 0; i < kCursorSituations; ++i)
        saved[i] = (i * 7) % kCommandStates;
    saved[54] = -5; // a value outside the states is kept as it is
    testsupport::SStreamBlock block;
    {
        CMemoryStream out;
        out.Open(&block.data, &block.length, kStreamWrite);
        EXPECT_EQ(saved.Save(&out), 1);
        out.Close();
    }
    // 55 times 4 is 220 bytes. The assertion stops the test before the bytes are read from a block
    // of another size.
    ASSERT_EQ(block.length, kCursorSituations * 4) << "55 words, nothing else";
    const uint8_t* bytes = static_cast<const uint8_t*>(block.data);
    EXPECT_EQ(bytes[4], 7) << "position 1 in the second word, little-endian";
    testsupport::COwnedStream in(std::string(static_cast<const char*>(block.data), size_t(block.length)));
    CCommandStateSet loaded;
    EXPECT_EQ(loaded.Load(&in), 1);
    EXPECT_EQ(loaded, saved);
}

TEST(CommandStateSet, AnyLoadedBytesMergeAndLookUpSafely)
{
    std::string seed(kCursorSituations * 4, '\0');
    for (int i = 0; i < kCursorSituations; ++i)
        seed[size_t(i) * 4] = char(i % kCommandStates);
    testsupport::FuzzReader({testsupport::Bytes(seed.begin(), seed.end())}, 300, [](const uint8_t* data, size_t size) {
        testsupport::COwnedStream in(std::string(reinterpret_cast<const char*>(data), size));
        CCommandStateSet loaded;
        // The result is ignored: after a failed or short load the set must still merge and rank.
        loaded.Load(&in);
        CCommandStateSet merged = CCommandStateSet::OwnSelectionStates();
        // Merged in both directions, so a loaded value is met once as the other set's state and
        // once as this set's own.
        merged.Merge(loaded);
        loaded.Merge(merged);
        for (int32_t s : loaded)
            EXPECT_GE(CommandStateOrder(s), 0);
    });
}

} // namespace command_state_set_test
