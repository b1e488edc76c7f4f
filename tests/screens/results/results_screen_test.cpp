// The results screen and its pages: the players sorted by the table's sort column, the columns
// that no player has a value in removed, the cells' bars and count-up, the background chosen by
// the mission's result, the front-end screen that follows, and the screen itself made from a
// mission's snapshot (pages, the show delay, the animation, Esc, the kept background).

#include "screens/results/results_page.h"
#include "screens/results/results_screen.h"

#include "core/io/files/file_system.h"
#include "platform/cpu/fake_clock.h"
#include "support/temp_dir.h"
#include "ui/ui_fakes.h"
#include "interface/interface_state.h"
#include "world/game/game_session.h"
#include "world/missions/player_statistics.h"
#include "world/missions/results_data.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace results_screen_test {
namespace {

// A snapshot record of a player number with the given counter words.
SPlayerStatistics Row(int32_t player, std::map<int, int32_t> words = {})
{
    SPlayerStatistics r;
    for (const auto& [w, v] : words)
        r.words[w] = v;
    r.ownerValues[StatisticsWord::kPlayerNumber - 70] = player;
    return r;
}

int32_t PlayerOf(const SPlayerStatistics& r) { return StatisticsWord::Get(r, StatisticsWord::kPlayerNumber); }

std::vector<int32_t> Players(const std::vector<SPlayerStatistics>& rows)
{
    std::vector<int32_t> out;
    for (const SPlayerStatistics& r : rows)
        out.push_back(PlayerOf(r));
    return out;
}

uint16_t NoParticipants() { return 0; }

TEST(ResultsRows, TheSortColumnOrdersThePlayersAndEqualValuesKeepTheirOrder)
{
    struct SCase {
        const char* what;
        int32_t order; // the table's sort order; -2: no sort set
        std::vector<int32_t> scores;
        std::vector<int32_t> expected; // player numbers
    } const cases[] = {
        {"largest first", 1, {100, 300, 200}, {1, 2, 0}},
        {"smallest first", 0, {100, 300, 200}, {0, 2, 1}},
        {"equal values keep the snapshot order", 1, {50, 50, 50}, {0, 1, 2}},
        // A selection sort that swaps: the best of the rest changes places with the record there.
        {"the first of equal values wins each place", 1, {10, 70, 10, 70}, {1, 3, 2, 0}},
        {"no sort", -2, {100, 300, 200}, {0, 1, 2}},
    };
    for (const SCase& c : cases) {
        CStatisticsTable table(&NoParticipants);
        table.AddStandardTabs(); // sorted by the summary's total score, largest first
        if (c.order == -2)
            table.SetSortOrder(9, 0, 1);
        else
            table.SetSortOrder(0, 4, c.order);
        std::vector<SPlayerStatistics> rows;
        for (size_t i = 0; i < c.scores.size(); ++i)
            rows.push_back(Row(int32_t(i), {{66, c.scores[i]}}));
        SortResultRows(rows, table);
        EXPECT_EQ(Players(rows), c.expected) << c.what;
    }
}

TEST(ResultsRows, ColumnsFlaggedToHideGoWhenNoPlayerHasAValue)
{
    CStatisticsTable table(&NoParticipants);
    table.AddStandardTabs();
    // Money spent, buildings, units and researches cost; nobody bought ammunition or gave money.
    std::vector<SPlayerStatistics> rows = {Row(0, {{3, 1200}, {4, 300}}), Row(1, {{3, 500}})};
    RemoveHiddenColumns(table, rows);
    EXPECT_EQ(table.GetTab(eStatisticsMoney).columns.size(), 4u);
    // Money given by one player keeps its column.
    CStatisticsTable given(&NoParticipants);
    given.AddStandardTabs();
    rows[1].words[12] = 40;
    RemoveHiddenColumns(given, rows);
    EXPECT_EQ(given.GetTab(eStatisticsMoney).columns.size(), 5u);
    EXPECT_EQ(given.GetTab(eStatisticsSummary).columns.size(), 5u) << "other tabs keep every column";
}

TEST(ResultsCells, BarsAndNumbersGrowToTheirValuesOverTheAnimation)
{
    CStatisticsTable table(&NoParticipants);
    table.AddStandardTabs();
    // Row 0: money spent 1200, buildings cost 300, total score 800; row 1: nothing spent, score
    // 1000; row 2: one unit at experience 0 of nothing else.
    const std::vector<SPlayerStatistics> rows = {Row(0, {{3, 1200}, {4, 300}, {66, 800}}), Row(1, {{66, 1000}}),
                                                 Row(2, {{57, 0}})};

    SStatisticsTab money = table.GetTab(eStatisticsMoney);
    const std::vector<int32_t> moneyMax = ResultColumnMaxima(money, rows);
    FillResultCells(money, rows, moneyMax);
    const SStatisticsColumn& buildings = money.columns[1];
    EXPECT_EQ(buildings.percent, (std::vector<int32_t>{0, 0, 0})) << "growing bars start empty";
    StepResultCells(money, moneyMax, 100);
    EXPECT_EQ(money.columns[1].percent[0], 25) << "300 of the row's 1200 spent";
    EXPECT_EQ(money.columns[1].percent[1], 0) << "nothing spent: an empty bar";
    EXPECT_EQ(money.columns[0].percent[0], 100);

    SStatisticsTab summary = table.GetTab(eStatisticsSummary);
    const std::vector<int32_t> summaryMax = ResultColumnMaxima(summary, rows);
    FillResultCells(summary, rows, summaryMax);
    const size_t score = 4;
    EXPECT_EQ(summary.columns[score].shown[0], 0) << "counting columns start at 0";
    StepResultCells(summary, summaryMax, 25); // half a second
    EXPECT_EQ(summary.columns[score].shown[0], 250) << "25 % of the column's maximum 1000";
    EXPECT_EQ(summary.columns[score].shown[1], 250);
    EXPECT_EQ(ResultCellText(summary.columns[score], 0), u"250");
    StepResultCells(summary, summaryMax, 100);
    EXPECT_EQ(summary.columns[score].shown[0], 800) << "never past its own value";
    EXPECT_EQ(summary.columns[score].shown[1], 1000);
    ResetResultCells(summary);
    EXPECT_EQ(summary.columns[score].shown[0], 0);
    EXPECT_EQ(summary.columns[score].percent[0], 0);

    // The experience columns (flags 0x24): a zero is "-" and does not count.
    SStatisticsTab units = table.GetTab(eStatisticsUnitsStat);
    const std::vector<int32_t> unitsMax = ResultColumnMaxima(units, rows);
    FillResultCells(units, rows, unitsMax);
    const SStatisticsColumn& level0 = units.columns[4];
    ASSERT_EQ(level0.code, 13);
    EXPECT_EQ(ResultCellText(level0, 2), u"-");
    StepResultCells(units, unitsMax, 100);
    EXPECT_EQ(units.columns[4].shown[2], 0);
    EXPECT_EQ(ResultCellText(units.columns[4], 2), u"-");
}

TEST(ResultsBackground, TheMissionsPictureOrTheScreenCodesPictureOrTheDefault)
{
    testsupport::TempDir dir;
    CFileSystem& files = FileSystem();
    files.Reset();
    for (const char* name : {"Interface\\Bkg0220.tex", "Interface\\Bkg0300.tex", "Interface\\Own.tex"}) {
        std::string file = name;
        file[9] = '/';
        dir.Write(file, std::vector<uint8_t>(64, 7));
        files.RegisterPath(dir.Path().string().c_str(), name);
    }
    struct SCase {
        const char* picture;
        int32_t race, result;
        const char* expected;
    } const cases[] = {
        {"", 2, 1, "Interface\\Bkg0220.tex"},
        {"", 2, 0, "Interface\\Bkg0000.tex"}, // 0x0221 and 0x0200 missing: the default
        {"", 3, 0, "Interface\\Bkg0300.tex"}, // the code with its low byte cleared
        {"Interface\\Own.tex", 2, 1, "Interface\\Own.tex"},
        {"Interface\\Gone.tex", 2, 1, "Interface\\Bkg0220.tex"},
    };
    for (const SCase& c : cases)
        EXPECT_STREQ(ResultsBackgroundName(CRefString(c.picture), c.race, c.result).GetText(), c.expected)
            << c.picture << " " << c.race << " " << c.result;
    files.Reset();
}

TEST(ResultsNextScreen, TheScreenTheGameCameFrom)
{
    const struct {
        uint32_t code;
        bool lobby;
        int32_t expected;
    } cases[] = {
        {0x0009, false, 3},        // a skirmish: the game settings
        {0x0209, false, 0x0201},   // campaign index 2
        {0xFF09, false, 0xFF04},   // a network game without the lobby
        {0xFF09, true, -1},        // the lobby took the player back
        {0x120009, false, 3},      // the upper bits do not count
    };
    for (const auto& c : cases)
        EXPECT_EQ(NextScreenAfterResults(c.code, c.lobby), c.expected) << std::hex << c.code;
}

// The screen made from a mission's snapshot: the table's tabs as pages, the copies taken and the
// mission's emptied, a show delay, the count-up of the front page, a tab change, and Esc.
struct SResultsRig : SToolkitFixture {
    CGameSession session;
    CGameSessionScope current{session};
    CStatisticsTableService table;
    CFakeClock clock{1'000'000'000ull};

    // The sample data's interface style.
    SResultsRig()
    {
        FileSystem().Reset();
        FileSystem().MountPattern((std::string(TORVANE_BUILD_DIR) + "/data").c_str(), ">");
        EXPECT_EQ(toolkit.ReloadInterfaceSkins("Interface\\Default.dat"), 1);
        GameServices().statisticsTable = &table;
        ResultsData().rows.Add(Row(0, {{66, 400}}));
        ResultsData().rows.Add(Row(1, {{66, 900}}));
        table.Table().AddStandardTabs();
    }
    ~SResultsRig()
    {
        ResetGameServices();
        toolkit.FreeInterfaceStyle();
        FileSystem().Reset();
    }
};

TEST(ResultsScreen, ShowsTheMissionsTablesAndCountsThePageInFront)
{
    SResultsRig rig;
    ResultsData().showDelay = 40; // 2 seconds at 20 ticks a second
    auto screen = TRefPtr<CResultsScreen>::Adopt(new CResultsScreen(false, rig.clock));
    ASSERT_EQ(screen->IsAlive(), 1);
    EXPECT_EQ(screen->PageCount(), 5);
    EXPECT_EQ(Players(screen->Rows()), (std::vector<int32_t>{1, 0})) << "by total score";
    EXPECT_EQ(ResultsData().rows.GetCount(), 0) << "the screen holds the only copy";
    EXPECT_FALSE(rig.table.HasTabs());
    EXPECT_EQ(ResultsData().showDelay, 0);

    CDialog* dialog = screen->Dialog();
    EXPECT_EQ(screen->IsShown(), 0) << "hidden while the delay runs";
    rig.clock.AdvanceNs(1'900'000'000ull);
    screen->HandleMessage(dialog, 275, 0, 0);
    EXPECT_EQ(screen->IsShown(), 0);
    rig.clock.AdvanceNs(200'000'000ull);
    screen->HandleMessage(dialog, 275, 0, 0);
    EXPECT_EQ(screen->IsShown(), 1) << "a little over 2000 ms";

    CResultsPage* summary = screen->Page(0);
    ASSERT_NE(summary, nullptr);
    ASSERT_TRUE(summary->IsAnimating());
    screen->HandleMessage(dialog, 275, 0, 0); // the count-up starts now
    rig.clock.AdvanceNs(500'000'000ull);
    screen->HandleMessage(dialog, 275, 0, 0);
    EXPECT_EQ(summary->Tab().columns[4].shown[1], 225) << "a quarter of the way to 900";
    rig.clock.AdvanceNs(2'000'000'000ull);
    screen->HandleMessage(dialog, 275, 0, 0);
    EXPECT_FALSE(summary->IsAnimating());
    EXPECT_EQ(summary->Tab().columns[4].shown[0], 900);
    EXPECT_EQ(summary->Tab().columns[4].shown[1], 400);

    // Another tab: the old page goes back to zero, the new one starts.
    screen->HandleMessage(dialog, kMessageTabChanging, CResultsScreen::kTabs, 2);
    EXPECT_EQ(summary->Tab().columns[4].shown[0], 0);
    EXPECT_TRUE(screen->Page(2)->IsAnimating());

    screen->HandleMessage(dialog, 257, 0, 27);
    EXPECT_EQ(screen->IsAlive(), 0) << "Esc closes it";
}

TEST(ResultsScreen, ATableWithoutTabsGivesAScreenWithoutPages)
{
    SResultsRig rig;
    rig.table.Reset();
    ResultsData().rows.RemoveAll();
    auto screen = TRefPtr<CResultsScreen>::Adopt(new CResultsScreen(false, rig.clock));
    EXPECT_EQ(screen->PageCount(), 0);
    screen->HandleMessage(screen->Dialog(), 275, 0, 0);
    screen->HandleMessage(screen->Dialog(), 0, CResultsScreen::kCloseButton, 0);
    EXPECT_EQ(screen->IsAlive(), 0) << "the close button closes it";
}

TEST(ResultsScreen, AKeptBackgroundStaysUpUntilTheGameFlowEndsIt)
{
    for (const int keep : {0, 1}) {
        SCOPED_TRACE(keep);
        SResultsRig rig;
        ResultsData().keepBackground = keep;
        auto screen = TRefPtr<CResultsScreen>::Adopt(new CResultsScreen(false, rig.clock));
        ASSERT_EQ(screen->IsAlive(), 1);
        EXPECT_EQ(InterfaceState().fullScreenDialogOpen, 1);
        screen->HandleMessage(screen->Dialog(), 257, 0, 27);
        EXPECT_EQ(screen->IsAlive(), 0);
        const TRefPtr<CDialog> kept = InterfaceState().keptResultsBackground;
        EXPECT_EQ(static_cast<bool>(kept), keep != 0);
        if (kept) {
            EXPECT_EQ(kept->IsAlive(), 1) << "the background is still up";
        }
        CloseResultsScreen();
        EXPECT_FALSE(InterfaceState().keptResultsBackground);
        if (kept) {
            EXPECT_EQ(kept->IsAlive(), 0);
        }
        EXPECT_EQ(ResultsData().keepBackground, 0);
        EXPECT_EQ(InterfaceState().fullScreenDialogOpen, 0);
    }
}

} // namespace
} // namespace results_screen_test
