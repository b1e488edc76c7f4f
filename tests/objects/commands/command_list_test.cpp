#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "core/io/memory_stream.h"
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
    void SetUp() override { BuildCommandInfoTable(); }
    CCommandList list;
};

} // namespace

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
    both.stateA = 1;
    list.Update(both);
    list.Update(both);
    EXPECT_EQ(list[0].stateA, 1);
    EXPECT_EQ(list[0].stateB, 0);
}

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
    for (int32_t command : {40, 7, 99, 13, 7, 1, 64})
        list.Update(Entry(command));
    list.Sort();
    std::string order;
    for (int32_t i = 0; i < list.GetCount(); ++i)
        order += std::to_string(list[i].command) + " ";
    EXPECT_EQ(order, "1 7 13 40 64 99 ");
    list.SetCompare([](const CCommandListEntry& a, const CCommandListEntry& b) { return b.command - a.command; });
    list.Sort();
    EXPECT_EQ(list[0].command, 99);
    EXPECT_EQ(list[5].command, 1);
}

namespace {

using testsupport::SStreamBlock;

} // namespace

TEST(OptionItemArrayTest, StreamRoundTrip)
{
    COptionItemArray items;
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
    EXPECT_EQ(loaded.GetCount(), 1);
}
