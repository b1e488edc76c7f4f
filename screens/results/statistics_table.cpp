/*
 * Holds the tabs and columns of the mission statistics, works out the number in each cell, and
 * saves or loads the whole table through a stream. A column stores only a value code; GetCellValue
 * turns that code into a word of a player's snapshot record when asked, so building the table
 * needs no records. The tab builders end in AppendColumn, and the indexes they return are what
 * later calls for parents, user values and sorting use. The Write and Read pairs nest from table
 * to tab to column and must keep the same field order, since the stream carries no field names.
 */
#include "screens/results/statistics_table.h"

#include "core/containers/array_stream.h"
#include "core/io/streams/stream.h"
#include "core/text/string_stream.h"
#include "core/text/translation.h"
#include "world/game/game_record.h"
#include "world/missions/player_statistics.h"
#include "world/services/player_objects.h"

#include <iterator>

namespace {

using namespace StatisticsFlag;

// One column of a standard tab: its title key (null for a picture column), code and flags; the
// parent, when set, is the tab's first column.
struct SStandardColumn {
    const char* titleKey;
    int32_t code;
    int32_t flags;
    // Becomes parent index 0 when the column is added, otherwise -1 for no parent.
    bool ofFirst;
};

// Flags 0x07 are a bar that grows with a number that counts up. The position of an entry matters:
// AddStandardTabs sorts by column 4, the last one here.
constexpr SStandardColumn kSummary[] = {
    {"translateStatisticsHarvestedMoney", 0, 0x07, false}, {"translateStatisticsBuildings", 1, 0x07, false},
    {"translateStatisticsUnits", 2, 0x07, false},          {"translateStatisticsResearches", 3, 0x07, false},
    {"translateStatisticsTotalScore", 4, 0x07, false},
};
// The first entry must stay first, as it is the parent of the rest. 0x17 adds kOfParent to 0x07,
// so the bar shows a share of the money spent; 0x97 adds kHideIfZero as well.
constexpr SStandardColumn kMoney[] = {
    {"translateStatisticsMoneySpent", 6, 0x07, false},     {"translateStatisticsBuildingsCost", 7, 0x17, true},
    {"translateStatisticsUnitsCost", 8, 0x17, true},       {"translateStatisticsResearchesCost", 9, 0x17, true},
    {"translateStatisticsAmmoCost", 10, 0x97, true},       {"translateStatisticsMoneyGiven", 11, 0x97, true},
};
constexpr SStandardColumn kUnitsStat[] = {
    {"translateStatisticsUnitsBuild", 2, 0x07, false},
    {"translateStatisticsUnitsDestroyed", 55, 0x07, false},
    {"translateStatisticsUnitsLost", 12, 0x07, false},
};

struct SStandardTab {
    const char* titleKey;
    int32_t widthCap;
};
// Indexed directly by the tab type, so the entries must follow the order of EStatisticsTab; the
// assertion below checks their number but not their order.
constexpr SStandardTab kStandardTabs[] = {
    {"translateStatisticsTabSummary", 0},  {"translateStatisticsTabMoney", 0},
    {"translateStatisticsTabUnitsStat", 0}, {"translateStatisticsTabUnits", 1},
    {"translateStatisticsTabBuildings", 1},
};
static_assert(std::size(kStandardTabs) == eStatisticsBuildings + 1, "one entry per standard tab type");

// The code ranges lie end to end: 13..21 for the experience levels, 22..37 for buildings by
// player, 38 for their total, 39..54 for units by player, 55 for their total and 56 for user
// values. Widening one range would run into the next.
constexpr int32_t kExperienceLevels = 9;
constexpr int32_t kFirstExperienceCode = 13;
constexpr int32_t kFirstBuildingsByPlayerCode = 22;
constexpr int32_t kFirstUnitsByPlayerCode = 39;
constexpr int32_t kUserValueCode = 56;

// The translation of a key; an absent key gives an empty title.
CRefWString TitleOf(const char* key)
{
    CRefWString title;
    if (key != nullptr)
        TranslateLookup(title, key);
    return title;
}

// Guards indexing of the 16 user values and the 16-word blocks counted per player.
bool IsPlayerNumber(int32_t n) { return n >= 0 && n < SStatisticsColumn::kPlayers; }

// The game's test of taking part: the player slot is filled and the player's state in world 0
// has its statistics enabled.
uint16_t GameParticipants()
{
    // Bit n stands for player slot n, so 16 slots just fill the mask; slots 0 and 3 give 0x0009.
    uint16_t mask = 0;
    IPlayerObjects& players = PlayerObjects::Get();
    for (int slot = 0; slot < SStatisticsColumn::kPlayers; ++slot) {
        CPlayer* player = GameRecord().players[slot];
        if (player == nullptr)
            continue;
        CWorldPlayer* worldPlayer = players.GetWorldPlayer(player, 0);
        if (worldPlayer != nullptr && players.IsInResults(worldPlayer))
            mask = static_cast<uint16_t>(mask | (1u << slot));
    }
    return mask;
}

// A stored grow step is only checked: the arrays grow by their own rule.
bool ReadArrayHeader(CStream& stream, uint32_t* count)
{
    int32_t growStep = -1;
    if (!stream.Read(count, sizeof *count).Read(&growStep, sizeof growStep).IsGood())
        return false;
    // The step read goes no further than this check; whether it is accepted decides if the array
    // is read at all.
    return AcceptStoredGrowStep(stream, growStep);
}

bool WriteArrayHeader(CStream& stream, size_t count)
{
    // The grow step is always written as 0, which keeps the two-number header that ReadArrayHeader
    // expects.
    const int32_t header[2] = {static_cast<int32_t>(count), 0};
    return stream.Write(header, sizeof header).IsGood();
}

bool WriteValues(CStream& stream, const std::vector<int32_t>& values)
{
    if (!WriteArrayHeader(stream, values.size()))
        return false;
    // An empty array is complete after its header; data() of an empty vector may be null, so it is
    // not handed to the stream.
    return values.empty() || stream.Write(values.data(), values.size() * sizeof(int32_t)).IsGood();
}

// On failure the values read so far stay in the vector, so the caller has to discard the column.
bool ReadValues(CStream& stream, std::vector<int32_t>& values)
{
    values.clear();
    uint32_t count = 0;
    if (!ReadArrayHeader(stream, &count))
        return false;
    // One value at a time: a damaged count never takes more than the stream holds.
    for (uint32_t i = 0; i < count; ++i) {
        int32_t value = 0;
        if (!stream.Read(&value, sizeof value).IsGood())
            return false;
        values.push_back(value);
    }
    return true;
}

// Marks a failure inside an array of the table.
int Refuse(CStream& stream)
{
    // The 0 returned below lets a caller set the error and report failure in one return statement.
    stream.SetError(kStreamRefused);
    return 0;
}

} // namespace

int32_t StatisticsWord::Get(const SPlayerStatistics& record, int32_t word)
{
    if (word >= 0 && word < SPlayerStatistics::kWords)
        return record.words[word];
    // The owner's values start one word after the counters end, because word 69 between them is
    // the name. Word 73, the player number, is thus ownerValues[3], and word 69 gives -1 and falls
    // through to 0.
    const int32_t owner = word - (SPlayerStatistics::kWords + 1);
    if (owner >= 0 && owner < SPlayerStatistics::kOwnerValues)
        return record.ownerValues[owner];
    return 0;
}

// --- columns and tabs ----------------------------------------------------------------------------

int SStatisticsColumn::Write(CStream& stream) const
{
    // A failure here only returns 0; the tab that holds the column then marks the stream as
    // refused.
    if (WriteWString(stream, title) == 0)
        return 0;
    // The order of these six numbers is the saved form; Read takes them back by position.
    const int32_t fields[6] = {picturePlayer, code, kind, flags, span, parent};
    if (!stream.Write(fields, sizeof fields).Write(userValues, sizeof userValues).IsGood())
        return 0;
    return WriteValues(stream, raw) && WriteValues(stream, shown) && WriteValues(stream, percent) ? 1 : 0;
}

int SStatisticsColumn::Read(CStream& stream)
{
    if (ReadWString(stream, title) == 0)
        return 0;
    // Read into a local block first, so the members change only when the numbers and the user
    // values have arrived.
    int32_t fields[6] = {};
    if (!stream.Read(fields, sizeof fields).Read(userValues, sizeof userValues).IsGood())
        return 0;
    picturePlayer = fields[0];
    code = fields[1];
    kind = fields[2];
    flags = fields[3];
    span = fields[4];
    parent = fields[5];
    return ReadValues(stream, raw) && ReadValues(stream, shown) && ReadValues(stream, percent) ? 1 : 0;
}

int SStatisticsTab::Write(CStream& stream) const
{
    if (WriteWString(stream, title) == 0 || !stream.Write(&type, sizeof type).IsGood())
        return 0;
    if (!WriteArrayHeader(stream, columns.size()))
        return 0;
    // The columns sit between the type and the width cap, so the cap can only be found after each
    // column has been read in full.
    for (const SStatisticsColumn& column : columns)
        if (column.Write(stream) == 0)
            return Refuse(stream);
    return stream.Write(&widthCap, sizeof widthCap).IsGood() ? 1 : 0;
}

int SStatisticsTab::Read(CStream& stream)
{
    columns.clear();
    if (ReadWString(stream, title) == 0 || !stream.Read(&type, sizeof type).IsGood())
        return 0;
    uint32_t count = 0;
    if (!ReadArrayHeader(stream, &count))
        return Refuse(stream);
    for (uint32_t i = 0; i < count; ++i) {
        // A fresh column per round: one that fails halfway is dropped and never joins the tab.
        SStatisticsColumn column;
        if (column.Read(stream) == 0)
            return Refuse(stream);
        columns.push_back(std::move(column));
    }
    return stream.Read(&widthCap, sizeof widthCap).IsGood() ? 1 : 0;
}

// --- the table -----------------------------------------------------------------------------------

CStatisticsTable::CStatisticsTable(ParticipantsQuery participants)
    : m_participants(participants != nullptr ? participants : &GameParticipants)
{
}

// Returns to the state of a new table but keeps the participants query. A sort tab and column of
// -1 mean that there is no sort.
void CStatisticsTable::Reset()
{
    m_tabs.clear();
    m_sortTab = -1;
    m_sortColumn = -1;
    m_sortOrder = 1;
}

void CStatisticsTable::AddStandardTabs()
{
    for (int32_t type = eStatisticsSummary; type <= eStatisticsBuildings; ++type)
        AddTab(kStandardTabs[type].titleKey, type, kStandardTabs[type].widthCap);
    // Sorts by the total score, column 4 of the summary tab, largest first. Tabs are appended, so
    // tab 0 is the summary only if the table was empty before.
    m_sortTab = 0;
    m_sortColumn = 4;
    m_sortOrder = 1;
}

int32_t CStatisticsTable::AddTab(const char* titleKey, int32_t type, int32_t widthCap)
{
    SStatisticsTab tab;
    tab.title = TitleOf(titleKey);
    tab.type = type;
    tab.widthCap = widthCap;
    m_tabs.push_back(std::move(tab));
    const int32_t index = GetTabCount() - 1;
    // A standard type brings its own columns whoever asks for it. Its width cap replaces the one
    // passed in, while a title that was given and translated is kept.
    if (type >= eStatisticsSummary && type <= eStatisticsBuildings) {
        AddStandardColumns(index, type);
        SStatisticsTab& added = m_tabs.back();
        added.widthCap = kStandardTabs[type].widthCap;
        if (added.title.IsEmpty())
            added.title = TitleOf(kStandardTabs[type].titleKey);
    }
    return index;
}

void CStatisticsTable::AddStandardColumns(int32_t tab, int32_t type)
{
    const auto addAll = [&](std::span<const SStandardColumn> columns) {
        // Parents are indexes within the same tab, so 0 names the first column of the list only
        // because the tab is still empty here.
        for (const SStandardColumn& c : columns)
            AddValueColumn(tab, c.titleKey, c.code, c.flags, c.ofFirst ? 0 : -1);
    };
    switch (type) {
    case eStatisticsSummary:
        addAll(kSummary);
        break;
    case eStatisticsMoney:
        addAll(kMoney);
        break;
    case eStatisticsUnitsStat: {
        addAll(kUnitsStat);
        // The header is a column of its own without a value; its span of 9 covers the level
        // columns added right after it, so nothing may be inserted between them.
        AddGroupColumn(tab, "translateStatisticsExperience", kExperienceLevels);
        for (int32_t level = 0; level < kExperienceLevels; ++level) {
            SStatisticsColumn column;
            // The titles are the digits 0 to 8, not translation keys, which is why these columns
            // skip AddValueColumn and its lookup.
            const char16_t digit[2] = {static_cast<char16_t>(u'0' + level), 0};
            column.title = CRefWString(digit);
            column.kind = SStatisticsColumn::kValueColumn;
            column.code = kFirstExperienceCode + level;
            column.flags = kZeroAsDash | kCountsUp;
            AppendColumn(tab, column);
        }
        break;
    }
    case eStatisticsUnits:
    case eStatisticsBuildings: {
        // Asked once, when the tab is made; players who change later do not alter its columns.
        const uint16_t taking = m_participants();
        int32_t code = type == eStatisticsUnits ? kFirstUnitsByPlayerCode : kFirstBuildingsByPlayerCode;
        for (int32_t player = 0; player < SStatisticsColumn::kPlayers; ++player)
            if ((taking & (1u << player)) != 0)
                AddPlayerColumn(tab, player, code++, kZeroAsDash | kPicture | kCountsUp, -1);
        AddValueColumn(tab, "translateStatisticsDestroyedTotal", type == eStatisticsUnits ? 55 : 38,
                       kWideTitle | kCountsUp | kBarGrows | kBar, -1);
        break;
    }
    default:
        break;
    }
}

// Stores a copy and returns its index in the tab, or -1 for an unknown tab. The index is what
// SetUserValue, SetSortOrder and the parent field expect.
int32_t CStatisticsTable::AppendColumn(int32_t tab, const SStatisticsColumn& column)
{
    if (!IsTab(tab))
        return -1;
    std::vector<SStatisticsColumn>& columns = m_tabs[static_cast<size_t>(tab)].columns;
    columns.push_back(column);
    return static_cast<int32_t>(columns.size()) - 1;
}

int32_t CStatisticsTable::AddGroupColumn(int32_t tab, const char* titleKey, int32_t span)
{
    if (!IsTab(tab))
        return -1;
    SStatisticsColumn column;
    column.title = TitleOf(titleKey);
    // The code stays at -1, for which GetCellValue returns 0.
    column.kind = SStatisticsColumn::kGroupHeader;
    column.span = span;
    return AppendColumn(tab, column);
}

// The title stays empty, as the header is a banner when the flags include kPicture. An unknown tab
// is caught in AppendColumn.
int32_t CStatisticsTable::AddPlayerColumn(int32_t tab, int32_t picturePlayer, int32_t code, int32_t flags,
                                          int32_t parent)
{
    SStatisticsColumn column;
    column.picturePlayer = picturePlayer;
    column.code = code;
    column.kind = SStatisticsColumn::kValueColumn;
    column.flags = flags;
    column.parent = parent;
    return AppendColumn(tab, column);
}

int32_t CStatisticsTable::AddValueColumn(int32_t tab, const char* titleKey, int32_t code, int32_t flags,
                                         int32_t parent)
{
    if (!IsTab(tab))
        return -1;
    SStatisticsColumn column;
    column.title = TitleOf(titleKey);
    column.code = code;
    column.kind = SStatisticsColumn::kValueColumn;
    column.flags = flags;
    column.parent = parent;
    return AppendColumn(tab, column);
}

// The value is filed under the player number, not the row, so sorting the rows does not disturb
// it. It shows only in a column with code 56; bad indexes are ignored.
void CStatisticsTable::SetUserValue(int32_t tab, int32_t column, int32_t player, int32_t value)
{
    if (!IsTab(tab) || !IsPlayerNumber(player))
        return;
    std::vector<SStatisticsColumn>& columns = m_tabs[static_cast<size_t>(tab)].columns;
    if (column < 0 || column >= static_cast<int32_t>(columns.size()))
        return;
    columns[static_cast<size_t>(column)].userValues[player] = value;
}

// A tab or column that does not exist also clears the sort set before, and the answer is then -1.
int32_t CStatisticsTable::SetSortOrder(int32_t tab, int32_t column, int32_t order)
{
    if (!IsTab(tab) || column < 0 || column >= static_cast<int32_t>(m_tabs[static_cast<size_t>(tab)].columns.size())) {
        m_sortTab = -1;
        m_sortColumn = -1;
        m_sortOrder = 1;
        return -1;
    }
    m_sortTab = tab;
    m_sortColumn = column;
    m_sortOrder = order;
    return order;
}

// Needs the complete list of rows, not just the one shown, because the codes by player look up
// another record's player number.
int32_t CStatisticsTable::GetCellValue(int32_t row, int32_t column, std::span<const SPlayerStatistics> rows,
                                       const SStatisticsTab& tab)
{
    if (column < 0 || column >= static_cast<int32_t>(tab.columns.size()) || row < 0 ||
        row >= static_cast<int32_t>(rows.size()))
        return 0;
    const SStatisticsColumn& c = tab.columns[static_cast<size_t>(column)];
    const SPlayerStatistics& r = rows[static_cast<size_t>(row)];
    const auto w = [&](int32_t word) { return StatisticsWord::Get(r, word); };
    // The player number of snapshot record k (in the order the snapshot was taken), -1 without one.
    const auto numberOfRecord = [&](int32_t k) {
        return k >= 0 && k < static_cast<int32_t>(rows.size())
                   ? StatisticsWord::Get(rows[static_cast<size_t>(k)], StatisticsWord::kPlayerNumber)
                   : -1;
    };
    const int32_t code = c.code;
    switch (code) {
    case 0:
        return w(1);
    case 1:
        return w(13);
    case 2:
        return w(19);
    case 3:
        return w(18);
    case 4:
        return w(66);
    case 5:
        return w(0);
    case 6:
        return w(3);
    case 7:
        // The cost of buildings is spread over four words, which are added up here; units below
        // use two.
        return w(4) + w(6) + w(8) + w(9);
    case 8:
        return w(5) + w(10);
    case 9:
        return w(7);
    case 10:
        return w(11);
    case 11:
        return w(12);
    case 12:
        return w(22);
    case 38:
        return w(67);
    case 55:
        return w(68);
    case kUserValueCode: {
        const int32_t n = w(StatisticsWord::kPlayerNumber);
        // A record whose player number is outside 0..15 reads as 0 instead of reaching past the
        // array.
        return IsPlayerNumber(n) ? c.userValues[n] : 0;
    }
    default:
        break;
    }
    if (code >= kFirstExperienceCode && code < kFirstExperienceCode + kExperienceLevels)
        return w(44 + code);
    if (code >= kFirstBuildingsByPlayerCode && code < kFirstBuildingsByPlayerCode + SStatisticsColumn::kPlayers) {
        // Two steps: the code gives a position in rows, and the record there gives the player
        // number that picks this row's word. If rows[1] is player 3, code 23 reads word 25 + 3 =
        // 28 of the current row. A position past the last row gives 0.
        const int32_t n = numberOfRecord(code - kFirstBuildingsByPlayerCode);
        return IsPlayerNumber(n) ? w(25 + n) : 0;
    }
    if (code >= kFirstUnitsByPlayerCode && code < kFirstUnitsByPlayerCode + SStatisticsColumn::kPlayers) {
        const int32_t n = numberOfRecord(code - kFirstUnitsByPlayerCode);
        // The same lookup over words 41..56; with rows[1] as player 3, code 40 reads word 44.
        return IsPlayerNumber(n) ? w(41 + n) : 0;
    }
    return 0;
}

int32_t CStatisticsTable::GetCellValue(int32_t row, int32_t column, std::span<const SPlayerStatistics> rows,
                                       int32_t tab) const
{
    return IsTab(tab) ? GetCellValue(row, column, rows, m_tabs[static_cast<size_t>(tab)]) : 0;
}

int CStatisticsTable::Write(CStream& stream) const
{
    if (!WriteArrayHeader(stream, m_tabs.size()))
        return 0;
    for (const SStatisticsTab& tab : m_tabs)
        if (tab.Write(stream) == 0)
            return Refuse(stream);
    const int32_t sort[3] = {m_sortTab, m_sortColumn, m_sortOrder};
    return stream.Write(sort, sizeof sort).IsGood() ? 1 : 0;
}

int CStatisticsTable::Read(CStream& stream)
{
    // Empties the table before anything is read, so a failure in the header below already leaves
    // it empty.
    Reset();
    uint32_t count = 0;
    if (!ReadArrayHeader(stream, &count))
        return Refuse(stream);
    for (uint32_t i = 0; i < count; ++i) {
        SStatisticsTab tab;
        if (tab.Read(stream) == 0) {
            // Tabs read before the failing one are dropped too, so a half-loaded table is never
            // kept.
            Reset();
            return Refuse(stream);
        }
        m_tabs.push_back(std::move(tab));
    }
    int32_t sort[3] = {-1, -1, 1};
    if (!stream.Read(sort, sizeof sort).IsGood()) {
        // Tabs without their sort numbers count as a failed load as well.
        Reset();
        return 0;
    }
    m_sortTab = sort[0];
    m_sortColumn = sort[1];
    m_sortOrder = sort[2];
    return 1;
}

CStatisticsTable* ProgramStatisticsTable()
{
    // The cast gives null both when no service is bound and when the bound one is of another
    // class, so callers have to check the result.
    auto* service = dynamic_cast<CStatisticsTableService*>(GameServices().statisticsTable);
    return service != nullptr ? &service->Table() : nullptr;
}
