/*
 * Checks how a list of command entries is merged, sorted and streamed, and how an array of option
 * items is streamed. Update either adds an entry or folds it into one already there, so the tests
 * feed entries in and look at the count and the merged fields. Sort uses the comparison set last,
 * by default ascending command numbers. The stream tests save to a memory block, compare exact
 * sizes and bytes, then load the block back whole, cut short or altered; a failed load may leave
 * the entries read so far in the list.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>
#include <string>

#include "core/io/streams/memory_stream.h"
#include "support/fuzz.h"
#include "support/owned_stream.h"
#include "objects/commands/command_info.h"
#include "objects/commands/command_list.h"
#include "objects/commands/option_item_array.h"

namespace {

// Command 9 passes a value to scripts (argument shape 2); command 7 does not.
constexpr int32_t kValueCommand = 9;
constexpr int32_t kPlainCommand = 7;

CCommandListEntry Entry(int32_t command, const char16_t* caption = u"Move", int32_t value = 0)
{
    CCommandListEntry entry;
    entry.command = command;
    entry.caption = caption;
    entry.value = value;
    return entry;
}

class CommandListTest : public ::testing::Test {
protected:
    // Whether two entries of one command merge depends on its argument shape, which comes from
    // this table, so it is built before each test.
    void SetUp() override { BuildCommandInfoTable(); }
    CCommandList list;
};

} // namespace

// An entry starts with command 2 and with -1 where no option, picture or title data is set. Find
// answers with an index, so -1 stands for a command that is not in the list.
TEST_F(CommandListTest, DefaultEntryAndFindOnEmptyList)
{
    const CCommandListEntry entry;
    EXPECT_EQ(entry.command, 2);
    EXPECT_EQ(entry.optionFlags, -1);
    EXPECT_EQ(entry.valueData, -1);
    EXPECT_EQ(entry.titleData, -1);
    EXPECT_TRUE(entry.caption.IsEmpty());
    EXPECT_EQ(list.Find(7), -1);
}

// Two contributors offer the same plain command, each with a value list. They merge into one entry
// in each case; textsDiffer becomes 1 as soon as either the caption or valueData disagrees.
TEST_F(CommandListTest, DifferentCaptionsOfAValueListMarkTheEntry)
{
    struct Case {
        const char16_t* second;
        int32_t secondData;
        int32_t textsDiffer;
    };
    const Case cases[] = {
        {u"Speed", 3, 0},
        {u"Speeds", 3, 1}, // another caption
        {u"Spee", 3, 1},   // a prefix is another caption too
        {u"Speed", 4, 1},  // another image
    };
    for (const Case& c : cases) {
        CCommandList merged;
        CCommandListEntry first = Entry(kPlainCommand, u"Speed");
        first.hasValueList = 1;
        first.valueData = 3;
        CCommandListEntry second = Entry(kPlainCommand, c.second);
        second.hasValueList = 1;
        second.valueData = c.secondData;
        merged.Update(first);
        merged.Update(second);
        ASSERT_EQ(merged.GetCount(), 1);
        EXPECT_EQ(merged[0].textsDiffer, c.textsDiffer);
        EXPECT_TRUE(merged[0].caption == u"Speed"); // the first contributor's caption stays
    }
}

// The merge must not depend on the order of contributors, so the same pair is fed in both ways
// round. One has A set and B clear, the other A clear and B set; both orders have to end with A at
// 0 and B at 1.
TEST_F(CommandListTest, DisagreeingStatesClearAAndSetBWhicheverCameFirst)
{
    for (const bool onFirst : {true, false}) {
        CCommandList merged;
        CCommandListEntry on = Entry(kPlainCommand);
        on.stateA = 1;
        CCommandListEntry off = Entry(kPlainCommand);
        off.stateB = 1;
        merged.Update(onFirst ? on : off);
        merged.Update(onFirst ? off : on);
        ASSERT_EQ(merged.GetCount(), 1);
        EXPECT_EQ(merged[0].stateA, 0);
        EXPECT_EQ(merged[0].stateB, 1);
    }
    // Agreement keeps both states as they are.
    CCommandListEntry both = Entry(kPlainCommand);
    // With A at 1 and B at 0 in both entries there is no disagreement, so B must not be raised by
    // the merge alone.
    both.stateA = 1;
    list.Update(both);
    list.Update(both);
    EXPECT_EQ(list[0].stateA, 1);
    EXPECT_EQ(list[0].stateB, 0);
}

// For a value command the value is part of the entry's identity. The inputs 1, 2, 2, 1, 3 give
// three entries in the order in which the values first appeared; the second 2 and the second 1
// merge into theirs. Find looks at the command number alone and returns the first match.
TEST_F(CommandListTest, ValueCommandsGetOneButtonPerValue)
{
    for (int32_t value : {1, 2, 2, 1, 3})
        list.Update(Entry(kValueCommand, u"Go", value));
    ASSERT_EQ(list.GetCount(), 3);
    EXPECT_EQ(list[0].value, 1);
    EXPECT_EQ(list[1].value, 2);
    EXPECT_EQ(list[2].value, 3);
    EXPECT_EQ(list.Find(kValueCommand), 0);

    // Commands of other shapes merge whatever their values.
    CCommandList plain;
    plain.Update(Entry(kPlainCommand, u"Move", 1));
    plain.Update(Entry(kPlainCommand, u"Move", 2));
    EXPECT_EQ(plain.GetCount(), 1);
}

// The list's copy of a text shares the block instead of duplicating the characters, so the count
// goes from 1 to 2 on Update. Clear has to give that reference back, for the caption and the title
// hint alike.
TEST_F(CommandListTest, CopiesShareTextsAndClearReleasesThem)
{
    CCommandListEntry entry = Entry(kPlainCommand, u"Attack");
    entry.titleHint = u"hint";
    list.Update(entry);
    EXPECT_TRUE(list[0].caption.SharesBlockWith(entry.caption));
    EXPECT_EQ(entry.caption.GetRefCount(), 2);
    list.Clear();
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(entry.caption.GetRefCount(), 1);
    EXPECT_EQ(entry.titleHint.GetRefCount(), 1);
}

TEST_F(CommandListTest, SortsWithItsComparison)
{
    // Command 7 comes twice and merges, so seven updates leave six entries and the last index is
    // 5.
    for (int32_t command : {40, 7, 99, 13, 7, 1, 64})
        list.Update(Entry(command));
    list.Sort();
    std::string order;
    for (int32_t i = 0; i < list.GetCount(); ++i)
        order += std::to_string(list[i].command) + " ";
    EXPECT_EQ(order, "1 7 13 40 64 99 ");
    // The comparison works by sign: a negative result puts a first. Taking b minus a therefore
    // turns the order round, with 99 at the front and 1 at the back.
    list.SetCompare([](const CCommandListEntry& a, const CCommandListEntry& b) { return b.command - a.command; });
    list.Sort();
    EXPECT_EQ(list[0].command, 99);
    EXPECT_EQ(list[5].command, 1);
}

namespace {

using testsupport::SStreamBlock;

} // namespace

namespace {

// An entry whose every word and text differs from the defaults.
CCommandListEntry FullEntry(int32_t n)
{
    // A different n gives a different command number, so these entries do not merge with each
    // other. Odd n has a caption and no title hint, even n the reverse, which sends both empty and
    // filled texts through the stream. For n = 1 the command is 301, the value -1 and valueData
    // 139.
    CCommandListEntry e;
    e.command = 300 + n;
    e.hasValueList = 1;
    e.contributor = n;
    e.optionBit2 = 4;
    e.textsDiffer = 1;
    e.stateA = 2;
    e.stateB = 1;
    e.caption = n % 2 ? u"Power \u00e9" : u"";
    e.value = -n;
    e.optionCaption = u"Title";
    e.optionFlags = 255;
    e.valueHint = u"Hint";
    e.titleHint = n % 2 ? u"" : u"Title hint";
    e.valueData = 138 + n;
    e.titleData = -7;
    return e;
}

// Returns the saved form as a vector of its own, which outlives the local block, so that callers
// can compare, cut or patch it.
std::vector<uint8_t> SavedListBytes(const CCommandList& list)
{
    SStreamBlock buffer;
    {
        // The block holds what was written once the stream is closed.
        CMemoryStream writer(&buffer.data, &buffer.length, kStreamWrite);
        EXPECT_EQ(list.Save(writer), 1);
    }
    const auto* bytes = static_cast<const uint8_t*>(buffer.data);
    return std::vector<uint8_t>(bytes, bytes + buffer.length);
}

int LoadListFrom(CCommandList& list, const uint8_t* data, size_t size)
{
    // The memory stream takes a writable block and the addresses of its pointer and length. The
    // copy keeps the caller's bytes untouched, and since block and length are declared before the
    // reader they outlive it.
    std::vector<uint8_t> copy(data, data + size);
    void* block = copy.data();
    int length = int(copy.size());
    CMemoryStream reader(&block, &length, kStreamRead);
    return list.Load(reader);
}

} // namespace

TEST_F(CommandListTest, StreamRoundTripKeepsEveryField)
{
    for (int32_t n = 0; n < 3; ++n)
        list.Update(FullEntry(n));
    ASSERT_EQ(list.GetCount(), 3);
    const std::vector<uint8_t> bytes = SavedListBytes(list);
    // count and grow step; per entry seven words, caption, sub-key, mixed caption, order,
    // description, mixed description, picture, mixed picture; texts as a count and UTF-16 units.
    ASSERT_GE(bytes.size(), 8u + 7 * 4);
    // Two header words and the seven words of entry 0 fill the first 36 bytes: words[2] is its
    // command and words[8] its stateB. The length of its caption follows at byte 36.
    uint32_t words[9];
    std::memcpy(words, bytes.data(), sizeof words);
    EXPECT_EQ(words[0], 3u);
    EXPECT_EQ(words[2], 300u);
    EXPECT_EQ(words[8], 1u) << "the seventh word";
    uint32_t emptyCaption = 0xFFFFFFFF;
    std::memcpy(&emptyCaption, bytes.data() + 9 * 4, 4);
    EXPECT_EQ(emptyCaption, 0u) << "entry 0 has an empty caption: a length of 0 and no units";
    // Works out the size by hand to catch a field that is written twice or left out. An even entry
    // takes 98 bytes and an odd one 92, so entries 0, 1 and 2 with the 8 header bytes make 8 + 196
    // + 92 = 296.
    size_t perEntry[2] = {};
    for (int odd = 0; odd < 2; ++odd) {
        // caption "Power \u00e9" (7 units) or empty; title hint empty or "Title hint" (10 units).
        perEntry[odd] = 7 * 4 + (4 + (odd ? 14 : 0)) + 4 + (4 + 10) + 4 + (4 + 8) + (4 + (odd ? 0 : 20)) + 8;
    }
    EXPECT_EQ(bytes.size(), 8 + perEntry[0] * 2 + perEntry[1]);

    CCommandList loaded;
    loaded.Update(FullEntry(9)); // dropped by the load
    ASSERT_EQ(LoadListFrom(loaded, bytes.data(), bytes.size()), 1);
    ASSERT_EQ(loaded.GetCount(), 3);
    for (int32_t i = 0; i < 3; ++i) {
        const CCommandListEntry& a = list[i];
        const CCommandListEntry& b = loaded[i];
        EXPECT_EQ(std::vector<int32_t>({a.command, a.hasValueList, a.contributor, a.optionBit2, a.textsDiffer,
                                        a.stateA, a.stateB, a.value, a.optionFlags, a.valueData, a.titleData}),
                  std::vector<int32_t>({b.command, b.hasValueList, b.contributor, b.optionBit2, b.textsDiffer,
                                        b.stateA, b.stateB, b.value, b.optionFlags, b.valueData, b.titleData}))
            << i;
        // Pointers to members let one loop compare the four texts. View compares the characters,
        // since the loaded texts live in blocks of their own.
        for (auto text : {&CCommandListEntry::caption, &CCommandListEntry::optionCaption,
                          &CCommandListEntry::valueHint, &CCommandListEntry::titleHint})
            EXPECT_TRUE((a.*text).View() == (b.*text).View()) << i;
    }
    // Catches differences that the field checks above do not cover, such as a grow step lost on
    // loading.
    EXPECT_EQ(SavedListBytes(loaded), bytes) << "saved again, the same bytes";
}

TEST_F(CommandListTest, DamagedStreamsFailWithoutCrashing)
{
    list.Update(FullEntry(1));
    const std::vector<uint8_t> bytes = SavedListBytes(list);
    // Cuts at each length from 0 up to one byte short of the whole, so the stream ends once inside
    // each field. A partial list must be reported as a failure.
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        CCommandList loaded;
        EXPECT_EQ(LoadListFrom(loaded, bytes.data(), cut), 0) << cut;
    }
    // A huge count reads no further than the stream holds; a grow step out of range is refused.
    std::vector<uint8_t> huge = bytes;
    // Byte 3 is the high byte of the little-endian count, so 1 becomes 0x7F000001. Loading must
    // stop where the data ends instead of trusting the count; the one entry that is really there
    // stays in the list although the result is 0.
    huge[3] = 0x7F;
    CCommandList loaded;
    EXPECT_EQ(LoadListFrom(loaded, huge.data(), huge.size()), 0);
    EXPECT_EQ(loaded.GetCount(), 1);
    std::vector<uint8_t> step = bytes;
    // The high byte of the second header word, the grow step.
    step[7] = 0x40;
    EXPECT_EQ(LoadListFrom(loaded, step.data(), step.size()), 0);
    std::vector<uint8_t> text = bytes;
    // Turns the caption's length from 7 units into 0x7F000007, far more than the block holds.
    text[9 * 4 + 3] = 0x7F; // the caption's length
    EXPECT_EQ(LoadListFrom(loaded, text.data(), text.size()), 0);
}

TEST_F(CommandListTest, FuzzedStreamsLoadSafely)
{
    CCommandList seed;
    for (int32_t n = 0; n < 4; ++n)
        seed.Update(FullEntry(n));
    const CCommandList empty;
    // The first save is compared with a second one and not with the fuzzed input: what matters is
    // that a list which loaded can be saved and read back unchanged.
    testsupport::FuzzReader({SavedListBytes(seed), SavedListBytes(empty)}, 4000, [](const uint8_t* data, size_t size) {
        CCommandList loaded;
        if (LoadListFrom(loaded, data, size) == 1) {
            // Whatever loads whole saves again to the same bytes.
            const std::vector<uint8_t> again = SavedListBytes(loaded);
            CCommandList twice;
            ASSERT_EQ(LoadListFrom(twice, again.data(), again.size()), 1);
            ASSERT_EQ(SavedListBytes(twice), again);
        }
        // Sorting stands outside the condition on purpose of coverage: lists left half filled by a
        // failed load must also be fit for both comparisons.
        loaded.Sort();
        loaded.SetCompare(&CCommandList::ComparePanelOrder);
        loaded.Sort();
    });
}

// CompareEntries tells whether a goes before b, and ComparePanelOrder turns the same rule into -1,
// 0 or 1. Each pair is asked both ways round, because a sort needs the two answers to agree: at
// most one may be true, and both are false for equal entries.
TEST_F(CommandListTest, PanelOrder)
{
    struct SEntry {
        int32_t command, order, subKey, stateShown, picture;
    };
    struct SCase {
        const char* name;
        SEntry a, b;
        bool aFirst, bFirst;
    };
    const SCase cases[] = {
        {"a picture goes first", {9, 5, 0, 0, 3}, {1, 1, 0, 1, -1}, true, false},
        {"both without picture: by order", {9, 5, 0, 0, -1}, {1, 1, 0, 0, -1}, false, true},
        {"same command and order: by sub-key", {9, 5, 2, 0, 3}, {9, 5, 1, 1, 3}, false, true},
        {"equal sub-keys: neither", {9, 5, 1, 0, 3}, {9, 5, 1, 0, 3}, false, false},
        {"state shown goes first", {9, 7, 0, 1, 3}, {8, 1, 0, 0, 3}, true, false},
        {"same command, other order: by order", {9, 7, 0, 0, 3}, {9, 1, 5, 0, 3}, false, true},
        {"picture 0 counts as a picture", {9, 7, 0, 0, 0}, {8, 1, 0, 1, -1}, true, false},
    };
    // Maps the short names of the table onto the entry's fields: order is optionFlags, sub-key is
    // value, state shown is hasValueList and picture is valueData, where -1 means none.
    const auto make = [](const SEntry& s) {
        CCommandListEntry e;
        e.command = s.command;
        e.optionFlags = s.order;
        e.value = s.subKey;
        e.hasValueList = s.stateShown;
        e.valueData = s.picture;
        return e;
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        const CCommandListEntry a = make(c.a);
        const CCommandListEntry b = make(c.b);
        EXPECT_EQ(CCommandList::CompareEntries(a, b), c.aFirst);
        EXPECT_EQ(CCommandList::CompareEntries(b, a), c.bFirst);
        EXPECT_EQ(CCommandList::ComparePanelOrder(a, b), c.aFirst ? -1 : c.bFirst ? 1 : 0);
    }

    // Sorted: pictures first, state-showing entries first among them, then by order; the
    // fly-to buttons of one command by world.
    const SEntry entries[] = {{300, 12, 0, 1, 138}, {9, 3, 2, 0, 90}, {301, 20, 0, 0, 144},
                              {9, 3, 1, 0, 90},     {5, 1, 0, 0, -1}, {10, 2, 0, 0, 124}};
    for (const SEntry& e : entries)
        list.Update(make(e));
    list.SetCompare(&CCommandList::ComparePanelOrder);
    list.Sort();
    std::string order;
    for (int32_t i = 0; i < list.GetCount(); ++i)
        order += std::to_string(list[i].command) + "/" + std::to_string(list[i].value) + " ";
    // 300 leads as the one entry that shows a state. The other pictures follow by order: 10 with
    // 2, the two entries of 9 with 3, split by their values 1 and 2, and 301 with 20. Command 5
    // has the lowest order, 1, but no picture, so it comes last.
    EXPECT_EQ(order, "300/0 10/0 9/1 9/2 301/0 5/0 ");
}

TEST(OptionItemArrayTest, StreamRoundTrip)
{
    COptionItemArray items;
    // Sets a grow step of 7 while the array is still empty, so that the stream has a recognisable
    // value to carry.
    items.SetSize(0, 7, 1);
    items.Add({u"Slow", 1, u"moves slowly"});
    items.Add({CRefWString(), -5, CRefWString()});
    items.Add({u"Fast \u00e9", 3, u""});
    SStreamBlock buffer;
    {
        CMemoryStream writer(&buffer.data, &buffer.length, kStreamWrite);
        ASSERT_EQ(items.Save(&writer), 1);
    }
    // count, grow step, "Slow" (4 + 8), 1, hint (4 + 24), "" (4), -5, "" (4), ...
    EXPECT_EQ(buffer.length, 8 + (4 + 8 + 4 + 4 + 24) + (4 + 4 + 4) + (4 + 12 + 4 + 4));
    EXPECT_EQ(static_cast<const uint32_t*>(buffer.data)[0], 3u);
    EXPECT_EQ(static_cast<const uint32_t*>(buffer.data)[1], 7u);

    COptionItemArray loaded;
    // This item must be gone after the load, which replaces the contents and does not append to
    // them.
    loaded.Add({u"old", 9, u"old"});
    CMemoryStream reader(&buffer.data, &buffer.length, kStreamRead);
    ASSERT_EQ(loaded.Load(&reader), 1);
    ASSERT_EQ(loaded.GetCount(), 3);
    EXPECT_EQ(loaded.GetGrowStep(), 7);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(loaded[i].text == items[i].text) << i;
        EXPECT_EQ(loaded[i].data, items[i].data) << i;
        EXPECT_TRUE(loaded[i].hint == items[i].hint) << i;
    }
}

TEST(OptionItemArrayTest, DamagedStreamsFailWithoutCrashing)
{
    COptionItemArray items;
    items.Add({u"Slow", 1, u"moves slowly"});
    SStreamBlock buffer;
    {
        CMemoryStream writer(&buffer.data, &buffer.length, kStreamWrite);
        items.Save(&writer);
    }
    // Every cut of the stream fails cleanly.
    for (int cut = 0; cut < buffer.length; ++cut) {
        // The reader is given the address of a length, so each round passes its own shortened copy
        // and leaves the block's real length alone.
        int length = cut;
        CMemoryStream reader(&buffer.data, &length, kStreamRead);
        COptionItemArray loaded;
        EXPECT_EQ(loaded.Load(&reader), 0) << cut;
        EXPECT_FALSE(reader.IsGood());
    }
    // A huge count reads no further than the stream holds.
    static_cast<uint32_t*>(buffer.data)[0] = 0x7FFFFFFF;
    CMemoryStream reader(&buffer.data, &buffer.length, kStreamRead);
    COptionItemArray loaded;
    EXPECT_EQ(loaded.Load(&reader), 0);
    // The item that is present was read before the data ran out, and it stays in the array even
    // though the load failed.
    EXPECT_EQ(loaded.GetCount(), 1);
}
