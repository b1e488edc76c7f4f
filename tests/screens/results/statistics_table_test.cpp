// The statistics table: the value codes over a snapshot, the five standard tabs, the operations
// mission scripts call with their refusals, and the saved form (round trip and damaged streams).

#include "screens/results/statistics_table.h"

#include "core/io/streams/memory_stream.h"
#include "support/fuzz.h"
#include "support/owned_stream.h"
#include "world/missions/player_statistics.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace statistics_table_test {
namespace {

// Bit p set means that player p takes part. Tables reach it through the Participants callback, so
// a test that builds the standard tabs sets it first; the value stays behind for whichever test
// runs next.
uint16_t g_participants = 0;
uint16_t Participants() { return g_participants; }

// A snapshot record of a player number whose counter word w holds base + w.
SPlayerStatistics Record(int32_t player, int32_t base)
{
    // Every word gets a different value, so a result tells which word of which record was read:
    // 2013 can only be word 13 of Record(1, 2000).
    SPlayerStatistics r;
    for (int32_t w = 0; w < SPlayerStatistics::kWords; ++w)
        r.words[w] = base + w;
    // kPlayerNumber is a word number while ownerValues starts at word 70, hence the subtraction to
    // get the array index.
    r.ownerValues[StatisticsWord::kPlayerNumber - 70] = player;
    return r;
}

std::string Narrow(const CRefWString& text)
{
    CRefString out;
    text.ToNarrow(out);
    return out.GetText();
}

std::string Bytes(const CStatisticsTable& table)
{
    // The inner scope destroys the stream before the block is read. The string is built with an
    // explicit length because the saved bytes may contain zeros, which would cut a plain C string
    // short.
    testsupport::SStreamBlock block;
    {
        CMemoryStream out(&block.data, &block.length, kStreamWrite);
        EXPECT_EQ(table.Write(out), 1);
    }
    return std::string(static_cast<const char*>(block.data), static_cast<size_t>(block.length));
}

TEST(StatisticsTable, ValueCodesReadTheirWordsOfTheRow)
{
    // Snapshot order: players 4, 1, 9. Row 1 is player 1's record.
    const std::vector<SPlayerStatistics> rows = {Record(4, 1000), Record(1, 2000), Record(9, 3000)};
    CStatisticsTable table(&Participants);
    // Type 7 lies outside the standard types 0 to 4, so the tab begins with no columns and the
    // test adds its own.
    const int32_t tab = table.AddTab("translateMine", 7, 0);
    struct SCase {
        int32_t code;
        int32_t expected;
    };
    // Codes 7 and 8 are sums of several words, here 8027 and 4015. Codes from 39 work like those
    // from 22 but start at word 41: code 39 means record 0, player 4, so word 45 and 2045, and
    // code 41 means player 9, word 50. Codes 25 and 42 ask for a fourth record where the snapshot
    // has three, and give 0, as do the unknown codes 57 and -1.
    const SCase cases[] = {
        {0, 2001},  {1, 2013},  {2, 2019},  {3, 2018}, {4, 2066},  {5, 2000},
        {6, 2003},  {7, 2004 + 2006 + 2008 + 2009},    {8, 2005 + 2010},
        {9, 2007},  {10, 2011}, {11, 2012}, {12, 2022}, {13, 2057}, {21, 2065},
        // Record 0 of the snapshot is player 4: word 25 + 4; record 2 is player 9.
        {22, 2029}, {24, 2034}, {25, 0}, {38, 2067},
        {39, 2045}, {41, 2050}, {42, 0}, {55, 2068}, {57, 0}, {-1, 0},
    };
    for (const SCase& c : cases) {
        const int32_t column = table.AddPlayerColumn(tab, -1, c.code, 0, -1);
        EXPECT_EQ(table.GetCellValue(1, column, rows, tab), c.expected) << "code " << c.code;
    }
    // Code 56: the column's user value of the row's player number.
    const int32_t user = table.AddValueColumn(tab, nullptr, 56, 0, -1);
    // User values are filed under the player number, not the row. Row 1 is player 1 and finds 77,
    // row 2 is player 9 and finds 99, and row 0 is player 4, for whom nothing was set.
    table.SetUserValue(tab, user, 1, 77);
    table.SetUserValue(tab, user, 9, 99);
    EXPECT_EQ(table.GetCellValue(1, user, rows, tab), 77);
    EXPECT_EQ(table.GetCellValue(2, user, rows, tab), 99);
    EXPECT_EQ(table.GetCellValue(0, user, rows, tab), 0);
    EXPECT_EQ(table.GetCellValue(1, 999, rows, tab), 0) << "a column the tab does not have";
    EXPECT_EQ(table.GetCellValue(3, user, rows, tab), 0) << "a row the snapshot does not have";
}

TEST(StatisticsTable, StandardTabsHaveTheirColumnsAndSortByScore)
{
    // Three players take part, which fixes the size of the last two tabs: three picture columns
    // and a total make the 4 in counts.
    g_participants = (1u << 0) | (1u << 2) | (1u << 5);
    CStatisticsTable table(&Participants);
    EXPECT_FALSE(table.HasTabs());
    table.AddStandardTabs();
    ASSERT_EQ(table.GetTabCount(), 5);
    EXPECT_EQ(table.GetSortTab(), 0);
    EXPECT_EQ(table.GetSortColumn(), 4);
    EXPECT_EQ(table.GetSortOrder(), 1);
    const std::vector<std::string> titles = {"translateStatisticsTabSummary", "translateStatisticsTabMoney",
                                             "translateStatisticsTabUnitsStat", "translateStatisticsTabUnits",
                                             "translateStatisticsTabBuildings"};
    const std::vector<size_t> counts = {5, 6, 13, 4, 4};
    const std::vector<int32_t> caps = {0, 0, 0, 1, 1};
    for (int32_t t = 0; t < 5; ++t) {
        // No translation is loaded in this test, so the expected titles are the translation keys
        // themselves.
        EXPECT_EQ(Narrow(table.GetTab(t).title), titles[size_t(t)]);
        EXPECT_EQ(table.GetTab(t).type, t);
        EXPECT_EQ(table.GetTab(t).columns.size(), counts[size_t(t)]) << "tab " << t;
        EXPECT_EQ(table.GetTab(t).widthCap, caps[size_t(t)]);
    }
    const SStatisticsTab& money = table.GetTab(1);
    EXPECT_EQ(money.columns[0].parent, -1);
    for (size_t c = 1; c < 6; ++c)
        EXPECT_EQ(money.columns[c].parent, 0);
    EXPECT_EQ(money.columns[4].flags, 0x97);
    const SStatisticsTab& units = table.GetTab(2);
    EXPECT_EQ(units.columns[3].kind, SStatisticsColumn::kGroupHeader);
    // The header at column 3 spans the nine columns 4 to 12, and column 12 is the last of the
    // tab's 13.
    EXPECT_EQ(units.columns[3].span, 9);
    EXPECT_EQ(Narrow(units.columns[3].title), "translateStatisticsExperience");
    EXPECT_EQ(Narrow(units.columns[12].title), "8");
    EXPECT_EQ(units.columns[12].code, 21);
    EXPECT_EQ(units.columns[12].flags, 0x24);
    // Players 0, 2 and 5 take part: a picture column each, codes counting up, then the total.
    const SStatisticsTab& destroyed = table.GetTab(3);
    EXPECT_EQ(destroyed.columns[1].picturePlayer, 2);
    // Codes follow the position among the participants, not the player number: player 2 is second,
    // so 39 + 1, and player 5 is third, so 41.
    EXPECT_EQ(destroyed.columns[1].code, 40);
    EXPECT_EQ(destroyed.columns[2].code, 41);
    EXPECT_EQ(destroyed.columns[0].flags, 0x2C);
    EXPECT_EQ(destroyed.columns[3].code, 55);
    EXPECT_EQ(destroyed.columns[3].flags, 0x47);
    EXPECT_EQ(table.GetTab(4).columns[0].code, 22);
    EXPECT_EQ(table.GetTab(4).columns[3].code, 38);
    // Row r of the code-40 column: what player r destroyed of player 2's units (snapshot record 1),
    // whatever the order the rows are shown in.
    const std::vector<SPlayerStatistics> rows = {Record(0, 0), Record(2, 100), Record(5, 200)};
    // Code 40 picks record 1, which is player 2, so word 41 + 2 = 43 is read from row 2, whose
    // base is 200: 243.
    EXPECT_EQ(table.GetCellValue(2, 1, rows, 3), 200 + 41 + 2);
}

TEST(StatisticsTable, ScriptOperationsRefuseWhatTheTableDoesNotHold)
{
    CStatisticsTable table(&Participants);
    // Five tabs come first so that the script's own tab gets index 5, leaving 6 as the first index
    // out of range.
    for (int i = 0; i < 5; ++i)
        table.AddTab("translateTab", 7, 0);
    const int32_t own = table.AddTab(nullptr, 7, 0);
    EXPECT_EQ(own, 5);
    EXPECT_TRUE(table.GetTab(own).columns.empty()) << "a script tab starts without columns";
    EXPECT_TRUE(table.GetTab(own).title.IsEmpty()) << "no key, no title";
    EXPECT_EQ(table.AddValueColumn(6, "translateX", 1, 0, -1), -1);
    EXPECT_EQ(table.AddGroupColumn(-1, "translateX", 2), -1);
    EXPECT_EQ(table.AddPlayerColumn(6, 0, 1, 0, -1), -1);
    EXPECT_EQ(table.AddValueColumn(own, "translateX", 1, 0, -1), 0);
    EXPECT_EQ(table.AddGroupColumn(own, "translateY", 2), 1);
    // An empty title of a standard tab takes the default one.
    const int32_t standard = table.AddTab(nullptr, eStatisticsMoney, 1);
    EXPECT_EQ(Narrow(table.GetTab(standard).title), "translateStatisticsTabMoney");
    // The 1 passed as last argument does not become the width cap: a money tab has 0 here, as in
    // the standard set.
    EXPECT_EQ(table.GetTab(standard).widthCap, 0);

    EXPECT_EQ(table.SetSortOrder(own, 1, 0), 0);
    EXPECT_EQ(table.GetSortColumn(), 1);
    EXPECT_EQ(table.SetSortOrder(own, 2, 0), -1) << "a column index equal to the column count";
    // A refused sort does not keep the earlier choice of column 1 and order 0; it falls back to no
    // tab, no column and order 1.
    EXPECT_EQ(table.GetSortTab(), -1);
    EXPECT_EQ(table.GetSortColumn(), -1);
    EXPECT_EQ(table.GetSortOrder(), 1);

    // User values exist for players 0 to 15, so 16 is the first one refused, and 15 must still be
    // stored.
    table.SetUserValue(own, 0, 16, 5);
    table.SetUserValue(own, 0, 15, 6);
    table.SetUserValue(own, 2, 1, 7);
    EXPECT_EQ(table.GetTab(own).columns[0].userValues[15], 6);
    // Summing all user values of the tab also catches a refused value that landed in some other
    // slot or column.
    int32_t sum = 0;
    for (const SStatisticsColumn& c : table.GetTab(own).columns)
        for (int32_t v : c.userValues)
            sum += v;
    EXPECT_EQ(sum, 6) << "player 16 and column 2 change nothing";
    table.Reset();
    EXPECT_FALSE(table.HasTabs());
    EXPECT_EQ(table.GetSortOrder(), 1);
}

CStatisticsTable FilledTable()
{
    // Bits 0 and 2: players 0 and 2 take part.
    g_participants = 0x0005;
    CStatisticsTable table(&Participants);
    table.AddStandardTabs();
    const int32_t tab = table.AddTab("translateOwn", 9, 0);
    const int32_t column = table.AddValueColumn(tab, "translateOwnColumn", 56, 0x25, -1);
    table.SetUserValue(tab, column, 3, -42);
    SStatisticsColumn& filled = table.GetTab(tab).columns[size_t(column)];
    // The three lists have different lengths, 3, 2 and 1, so a reader that mixes up their counts
    // or order does not restore the same table.
    filled.raw = {1, 2, 3};
    filled.shown = {0, 0};
    filled.percent = {100};
    table.SetSortOrder(tab, column, 0);
    return table;
}

TEST(StatisticsTable, SavedTablesComeBackWhole)
{
    const CStatisticsTable table = FilledTable();
    const std::string bytes = Bytes(table);
    CStatisticsTable read(&Participants);
    testsupport::COwnedStream in(bytes);
    ASSERT_EQ(read.Read(in), 1);
    EXPECT_EQ(Bytes(read), bytes);
    // Equal bytes alone would miss a field that is neither written nor read, so some values are
    // also checked directly. Tab 5 is the one added after the five standard tabs.
    EXPECT_EQ(read.GetSortTab(), 5);
    EXPECT_EQ(read.GetSortOrder(), 0);
    EXPECT_EQ(read.GetTab(5).columns[0].userValues[3], -42);
    EXPECT_EQ(read.GetTab(5).columns[0].raw, (std::vector<int32_t>{1, 2, 3}));

    CStatisticsTable empty(&Participants);
    CStatisticsTable emptyRead(&Participants);
    // The target is filled first; otherwise an empty result would not show that reading clears
    // what was there.
    emptyRead.AddStandardTabs();
    testsupport::COwnedStream emptyIn(Bytes(empty));
    ASSERT_EQ(emptyRead.Read(emptyIn), 1);
    EXPECT_FALSE(emptyRead.HasTabs()) << "reading replaces the tabs";
    EXPECT_EQ(emptyRead.GetSortTab(), -1);
}

TEST(StatisticsTable, DamagedSavesAreRefusedOrReadWithinTheStream)
{
    const std::vector<testsupport::Bytes> seeds = [] {
        std::vector<testsupport::Bytes> out;
        for (const std::string& b : {Bytes(FilledTable()), Bytes(CStatisticsTable(&Participants))})
            out.emplace_back(b.begin(), b.end());
        return out;
    }();
    int accepted = 0;
    int refused = 0;
    testsupport::FuzzReader(seeds, 3000, [&](const uint8_t* data, size_t size) {
        testsupport::COwnedStream in(std::string(reinterpret_cast<const char*>(data), size));
        CStatisticsTable table(&Participants);
        if (table.Read(in) == 0) {
            ++refused;
            EXPECT_FALSE(table.HasTabs()) << "a failed read leaves the table empty";
            return;
        }
        ++accepted;
        // Whatever was read is within what the stream held, and it writes back as it was read.
        size_t values = 0;
        for (const SStatisticsTab& tab : table.Tabs())
            for (const SStatisticsColumn& c : tab.columns)
                values += 24 + c.raw.size() + c.shown.size() + c.percent.size();
        // Each column counts as 24 values plus its lists, at four bytes apiece: the own column of
        // FilledTable makes 24 + 3 + 2 + 1 = 30 values, 120 bytes. A damaged list length therefore
        // cannot yield more values than the stream had room for.
        EXPECT_LE(values * 4, size);
        const std::string again = Bytes(table);
        testsupport::COwnedStream reread(again);
        CStatisticsTable second(&Participants);
        EXPECT_EQ(second.Read(reread), 1);
        // Cell values of any code over any snapshot stay in the table's columns.
        const std::vector<SPlayerStatistics> rows = {Record(3, 1), Record(200, 2)};
        for (int32_t t = 0; t < table.GetTabCount(); ++t)
            for (int32_t c = 0; c < static_cast<int32_t>(table.GetTab(t).columns.size()); ++c)
                for (int32_t r = 0; r < 2; ++r)
                    (void)table.GetCellValue(r, c, rows, t);
    });
    // Both outcomes must occur, or the checks in one of the two branches above would pass without
    // having run.
    EXPECT_GT(accepted, 1);
    EXPECT_GT(refused, 1);
}

} // namespace
} // namespace statistics_table_test
