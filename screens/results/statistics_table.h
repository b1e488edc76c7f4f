#pragma once
// CStatisticsTable: the mission's statistics as the results screen shows them, a list of tabs,
// each a list of columns; the rows are the players of the end-of-mission snapshot
// (SPlayerStatistics, world/missions/player_statistics.h), not stored in the table. A column
// shows one value of each row, chosen by its value code (GetCellValue), in a look its flags ask
// for (a bar, a count-up, a banner picture as header, ...). Mission scripts build tabs of their
// own through the table's operations; a mission that ends without any gets the five standard
// tabs (AddStandardTabs). Saved games keep the table (Write / Read).
//
// The program holds one table for the whole run (CStatisticsTableService, the game flow's
// IStatisticsTable); the results screen and its pages work on deep copies of it.
//
// Stream form (little-endian 32-bit numbers; a text is a count of UTF-16 units and the units):
//   tabs: count, grow step; per tab: title, type, columns (count, grow step; per column: title,
//   picture player, code, kind, flags, span, parent, 16 user values, and the raw, shown and
//   percentage arrays, each a count, a grow step and the values), width cap;
//   then the sort tab, sort column and sort order.

#include "core/text/ref_string.h"
#include "world/game/game_services.h"

#include <cstdint>
#include <span>
#include <vector>

class CStream;
struct SPlayerStatistics;

// Column flags.
namespace StatisticsFlag {
constexpr int32_t kBar = 0x01;         // the cell has a progress bar
constexpr int32_t kBarGrows = 0x02;    // the bar grows from empty while the page animates
constexpr int32_t kCountsUp = 0x04;    // the number counts up from 0 while the page animates
constexpr int32_t kPicture = 0x08;     // the header is the banner of the column's picture player
constexpr int32_t kOfParent = 0x10;    // the bar is the value's share of the parent column's
constexpr int32_t kZeroAsDash = 0x20;  // a zero shows as "-"
constexpr int32_t kWideTitle = 0x40;   // a title that would wrap widens its column
constexpr int32_t kHideIfZero = 0x80;  // the results screen drops the column when no row is above 0
} // namespace StatisticsFlag

// Standard tab types.
enum EStatisticsTab : int32_t {
    eStatisticsSummary = 0,
    eStatisticsMoney = 1,
    eStatisticsUnitsStat = 2,
    eStatisticsUnits = 3,
    eStatisticsBuildings = 4,
};

struct SStatisticsColumn {
    static constexpr int32_t kPlayers = 16;
    static constexpr int32_t kGroupHeader = 0;
    static constexpr int32_t kValueColumn = 1;

    CRefWString title;
    int32_t picturePlayer = -1;
    int32_t code = -1;
    int32_t kind = -1;
    int32_t flags = 0;
    int32_t span = 0;
    int32_t parent = -1;
    int32_t userValues[kPlayers] = {};
    // Filled only in a results page's copy, one entry per row.
    std::vector<int32_t> raw;
    std::vector<int32_t> shown;
    std::vector<int32_t> percent;

    bool IsValueColumn() const { return kind == kValueColumn; }
    bool Has(int32_t flag) const { return (flags & flag) != 0; }
    int Write(CStream& stream) const;
    int Read(CStream& stream);
};

struct SStatisticsTab {
    CRefWString title;
    int32_t type = -1;
    std::vector<SStatisticsColumn> columns;
    int32_t widthCap = 1;

    int Write(CStream& stream) const;
    int Read(CStream& stream);
};

// The statistics words of a snapshot record: 0..68 counters, 70..76 the owner's values.
namespace StatisticsWord {
constexpr int32_t kOwnPlayer = 71;
constexpr int32_t kPlayerNumber = 73;
constexpr int32_t kRace = 74;
constexpr int32_t kColour = 75;
// Word `word` of a record (0 for the name word 69, the banner words and anything else).
int32_t Get(const SPlayerStatistics& record, int32_t word);
} // namespace StatisticsWord

class CStatisticsTable {
public:
    // The players that take part in the mission, as a mask of player numbers: the standard
    // tabs of units and buildings get one picture column each.
    using ParticipantsQuery = uint16_t (*)();

    // With no query, the game's own: a filled player slot whose player is in world 0 with its
    // statistics enabled.
    explicit CStatisticsTable(ParticipantsQuery participants = nullptr);

    void Reset();
    bool HasTabs() const { return !m_tabs.empty(); }
    void AddStandardTabs();
    int32_t AddTab(const char* titleKey, int32_t type, int32_t widthCap);
    int32_t AddGroupColumn(int32_t tab, const char* titleKey, int32_t span);
    int32_t AddPlayerColumn(int32_t tab, int32_t picturePlayer, int32_t code, int32_t flags, int32_t parent);
    int32_t AddValueColumn(int32_t tab, const char* titleKey, int32_t code, int32_t flags, int32_t parent);
    void SetUserValue(int32_t tab, int32_t column, int32_t player, int32_t value);
    int32_t SetSortOrder(int32_t tab, int32_t column, int32_t order);

    // The value of row `row` in a column of a tab; 0 for a column the tab does not have.
    static int32_t GetCellValue(int32_t row, int32_t column, std::span<const SPlayerStatistics> rows,
                                const SStatisticsTab& tab);
    int32_t GetCellValue(int32_t row, int32_t column, std::span<const SPlayerStatistics> rows, int32_t tab) const;

    // 1 when the stream is still good; a failure inside an array refuses the stream
    // (kStreamRefused). Reading replaces the tabs and the sort; a stream that fails leaves the
    // table empty.
    int Write(CStream& stream) const;
    int Read(CStream& stream);

    int32_t GetTabCount() const { return static_cast<int32_t>(m_tabs.size()); }
    const SStatisticsTab& GetTab(int32_t index) const { return m_tabs[static_cast<size_t>(index)]; }
    SStatisticsTab& GetTab(int32_t index) { return m_tabs[static_cast<size_t>(index)]; }
    std::vector<SStatisticsTab>& Tabs() { return m_tabs; }
    const std::vector<SStatisticsTab>& Tabs() const { return m_tabs; }
    int32_t GetSortTab() const { return m_sortTab; }
    int32_t GetSortColumn() const { return m_sortColumn; }
    int32_t GetSortOrder() const { return m_sortOrder; }

private:
    bool IsTab(int32_t tab) const { return tab >= 0 && tab < GetTabCount(); }
    int32_t AppendColumn(int32_t tab, const SStatisticsColumn& column);
    void AddStandardColumns(int32_t tab, int32_t type);

    ParticipantsQuery m_participants;
    std::vector<SStatisticsTab> m_tabs;
    int32_t m_sortTab = -1;
    int32_t m_sortColumn = -1;
    int32_t m_sortOrder = 1;
};

// The program's table as the game flow and the mission scripts reach it.
class CStatisticsTableService final : public IStatisticsTable {
public:
    CStatisticsTable& Table() { return m_table; }

    void Reset() override { m_table.Reset(); }
    bool HasTabs() override { return m_table.HasTabs(); }
    void AddStandardTabs() override { m_table.AddStandardTabs(); }
    int32_t AddTab(const char* titleKey, int32_t type, int32_t widthCap) override
    {
        return m_table.AddTab(titleKey, type, widthCap);
    }
    int32_t AddGroupColumn(int32_t tab, const char* titleKey, int32_t span) override
    {
        return m_table.AddGroupColumn(tab, titleKey, span);
    }
    int32_t AddPlayerColumn(int32_t tab, int32_t picturePlayer, int32_t code, int32_t flags, int32_t parent) override
    {
        return m_table.AddPlayerColumn(tab, picturePlayer, code, flags, parent);
    }
    int32_t AddValueColumn(int32_t tab, const char* titleKey, int32_t code, int32_t flags, int32_t parent) override
    {
        return m_table.AddValueColumn(tab, titleKey, code, flags, parent);
    }
    void SetUserValue(int32_t tab, int32_t column, int32_t player, int32_t value) override
    {
        m_table.SetUserValue(tab, column, player, value);
    }
    int32_t SetSortOrder(int32_t tab, int32_t column, int32_t order) override
    {
        return m_table.SetSortOrder(tab, column, order);
    }
    int Save(CStream& stream) override { return m_table.Write(stream); }
    int Load(CStream& stream) override { return m_table.Read(stream); }

private:
    CStatisticsTable m_table;
};

// The table the program binds (GameServices().statisticsTable), or null while the stand-in is in
// place.
CStatisticsTable* ProgramStatisticsTable();
