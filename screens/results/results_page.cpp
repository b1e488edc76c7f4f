/*
 * Lays out one tab of the results table as text and progress bar controls and animates their
 * values. CreatePage takes the column maxima, fills the cell arrays and only then calls Layout,
 * because the column widths come from the maxima and the first texts from the arrays. From then on
 * the animation changes only the arrays, through the free functions, and ShowCells carries them
 * over to the controls that Layout made. StartAnimation merely arms the count-up; Tick derives
 * each step from the clock.
 */
#include "screens/results/results_page.h"

#include "interface/layout/interface_layout.h"
#include "platform/cpu/clock.h"
#include "screens/results/results_screen.h"
#include "players/race_table.h"
#include "ui/controls/control.h"
#include "ui/controls/picture_controls.h"
#include "ui/controls/scroll_bar.h"
#include "ui/skin.h"
#include "ui/text/game_font.h"
#include "ui/toolkit.h"
#include "world/missions/player_statistics.h"

#include <algorithm>
#include <string>

namespace {

constexpr uint32_t kPageStyle = 0x10000001;
constexpr uint32_t kHeaderStyle = 0x90000001;
constexpr uint32_t kNumberStyle = 0x90000001;
constexpr uint32_t kBarStyle = 0x90800000;
constexpr int32_t kHeaderId = 24656;
// A player's banner as a column header: the whole picture, the banner pictures' id.
constexpr uint32_t kBannerStyle = 0x90000032;
constexpr uint32_t kWholePicture = 0x0000FFFF;
constexpr int32_t kBannerId = 0xFFFF;
// A cell's bar and number add the same running cell index to their bases. The bases lie 128 apart,
// so the two ranges stay distinct for up to 128 cells.
constexpr int32_t kFirstBarId = 0x6C00;
constexpr int32_t kFirstNumberId = 0x6C80;
constexpr int32_t kPageSkin = 29;
constexpr int32_t kHeaderSkin = 2;
constexpr int32_t kNumberSkin = 50;
constexpr int32_t kStripSkin = 57;
constexpr int32_t kBarHeightSkin = 17;
// Unscaled limit for the width of ungrouped columns, applied only in tabs whose widthCap is set.
constexpr int32_t kWidthCap = 100;
// Tick's factor of 50 percent per second reaches 100 at exactly this time; change the two
// together.
constexpr uint64_t kAnimationNs = 2'000'000'000ull;

int32_t Scaled(int32_t length) { return static_cast<int32_t>(static_cast<float>(length) * Toolkit().GetHorizontalScale()); }

// Null when the skin is missing. LineHeight and TextWidth accept that and fall back to 16 per line
// and 8 per character, so the layout still gets usable sizes.
CGameFont* FontOf(int32_t skin)
{
    CSkin* record = GetSkinRecord(skin);
    return record != nullptr ? record->GetPartFont(0) : nullptr;
}

int32_t LineHeight(const CGameFont* font) { return font != nullptr ? font->GetLineHeight() : 16; }

int32_t TextWidth(const CGameFont* font, std::u16string_view text)
{
    if (font == nullptr)
        return static_cast<int32_t>(text.size()) * 8;
    int32_t width = 0;
    for (char16_t c : text)
        width += font->GetAdvance(c);
    return width;
}

// The sign of the fixed height is dropped, and a missing skin takes no room.
int32_t SkinHeight(int32_t skin)
{
    const CSkin* record = GetSkinRecord(skin);
    return record != nullptr ? std::abs(record->m_fixedHeight) : 0;
}

std::u16string Decimal(int32_t value)
{
    // Decimal digits and the minus sign are plain ASCII, so widening character by character is
    // enough.
    const std::string text = std::to_string(value);
    return std::u16string(text.begin(), text.end());
}

TRefPtr<CStaticText> AddText(CDialog* owner, std::u16string_view text, const SUiRect& rect, int32_t id,
                             uint32_t style, int32_t skin)
{
    TRefPtr<CStaticText> label = TRefPtr<CStaticText>::Adopt(new CStaticText);
    // Gives an empty reference when the control cannot be made. Layout keeps the result only for
    // cell numbers, which ShowCells rewrites later.
    if (!label->Create(CRefWString(text), style, rect, owner, id, GetSkinRecord(skin)))
        return {};
    return label;
}

// How many lines a title takes at a width (by words; 1 for a title that fits).
int32_t TitleLines(const CGameFont* font, std::u16string_view title, int32_t width)
{
    int32_t lines = 1, used = 0;
    const int32_t space = TextWidth(font, u" ");
    size_t at = 0;
    while (at < title.size()) {
        size_t end = title.find(u' ', at);
        if (end == std::u16string_view::npos)
            end = title.size();
        const int32_t word = TextWidth(font, title.substr(at, end - at));
        // Only a word that follows another can open a new line, so a single word wider than the
        // column still counts as one line.
        if (used > 0 && used + space + word > width) {
            ++lines;
            used = word;
        } else {
            used += (used > 0 ? space : 0) + word;
        }
        at = end + 1;
    }
    return lines;
}

// The parent is an index into the same tab's columns; a negative or out-of-range one means no
// parent, and callers then use a base of 0.
const SStatisticsColumn* ParentOf(const SStatisticsTab& tab, const SStatisticsColumn& column)
{
    return column.parent >= 0 && size_t(column.parent) < tab.columns.size() ? &tab.columns[size_t(column.parent)]
                                                                             : nullptr;
}

// Rounds down, so 3 of 8 gives 37. The product is formed in 64 bits because value * 100 could
// overflow 32, and a base of 0 or less gives 0 instead of dividing.
int32_t Percent(int32_t value, int32_t base) { return base > 0 ? static_cast<int32_t>(int64_t(value) * 100 / base) : 0; }

} // namespace

CRefWString ResultPlayerName(const SPlayerStatistics& row)
{
    CRefWString name;
    row.name.ToWide(name);
    GetPlayerNameText(name, StatisticsWord::Get(row, StatisticsWord::kRace));
    return name;
}

std::vector<int32_t> ResultColumnMaxima(const SStatisticsTab& tab, std::span<const SPlayerStatistics> rows)
{
    // Keeps one entry for every column, group headers included, so that maxima and tab.columns
    // share their index.
    std::vector<int32_t> maxima(tab.columns.size(), 0);
    for (size_t c = 0; c < tab.columns.size(); ++c) {
        if (!tab.columns[c].IsValueColumn())
            continue;
        for (size_t r = 0; r < rows.size(); ++r)
            maxima[c] = std::max(maxima[c], CStatisticsTable::GetCellValue(int32_t(r), int32_t(c), rows, tab));
    }
    return maxima;
}

void FillResultCells(SStatisticsTab& tab, std::span<const SPlayerStatistics> rows, const std::vector<int32_t>& maxima)
{
    // All raw values are read before any percentage is worked out, since a kOfParent column needs
    // its parent's raw values and the parent may stand at a later index. Clearing first lets the
    // function run again without appending to old rows.
    for (size_t c = 0; c < tab.columns.size(); ++c) {
        SStatisticsColumn& column = tab.columns[c];
        column.raw.clear();
        column.shown.clear();
        column.percent.clear();
        if (!column.IsValueColumn())
            continue;
        for (size_t r = 0; r < rows.size(); ++r)
            column.raw.push_back(CStatisticsTable::GetCellValue(int32_t(r), int32_t(c), rows, tab));
    }
    for (size_t c = 0; c < tab.columns.size(); ++c) {
        SStatisticsColumn& column = tab.columns[c];
        const SStatisticsColumn* parent = ParentOf(tab, column);
        for (size_t r = 0; r < column.raw.size(); ++r) {
            const int32_t raw = column.raw[r];
            column.shown.push_back(column.Has(StatisticsFlag::kCountsUp) ? 0 : raw);
            int32_t percent = 0;
            if (!column.Has(StatisticsFlag::kBarGrows)) {
                // The base is the parent's value in the same row or the column's maximum. A raw
                // value of 30 gives 25 percent under a parent of 120, but 50 percent against a
                // maximum of 60.
                const int32_t base = column.Has(StatisticsFlag::kOfParent)
                                         ? (parent != nullptr && r < parent->raw.size() ? parent->raw[r] : 0)
                                         : maxima[c];
                percent = Percent(raw, base);
            }
            column.percent.push_back(percent);
        }
    }
}

void ResetResultCells(SStatisticsTab& tab)
{
    // The raw values stay untouched, so the next run counts up to the same targets without reading
    // the statistics again.
    for (SStatisticsColumn& column : tab.columns) {
        if (column.Has(StatisticsFlag::kCountsUp))
            std::fill(column.shown.begin(), column.shown.end(), 0);
        if (column.Has(StatisticsFlag::kBarGrows))
            std::fill(column.percent.begin(), column.percent.end(), 0);
    }
}

void StepResultCells(SStatisticsTab& tab, const std::vector<int32_t>& maxima, int32_t percent)
{
    for (size_t c = 0; c < tab.columns.size(); ++c) {
        SStatisticsColumn& column = tab.columns[c];
        if (!column.Has(StatisticsFlag::kBarGrows) && !column.Has(StatisticsFlag::kCountsUp))
            continue;
        const int32_t maximum = maxima[c];
        const SStatisticsColumn* parent = ParentOf(tab, column);
        for (size_t r = 0; r < column.raw.size(); ++r) {
            const int32_t raw = column.raw[r];
            if (column.shown[r] >= raw)
                continue;
            // All rows climb at the pace of the column's maximum and stop at their own value. With
            // a maximum of 200 at 50 percent, a cell of 80 has already arrived at 80 while one of
            // 150 shows 100.
            const int32_t v = std::min(static_cast<int32_t>(int64_t(percent) * maximum / 100), raw);
            column.shown[r] = v;
            const int32_t base = column.Has(StatisticsFlag::kOfParent)
                                     ? (parent != nullptr && r < parent->raw.size() ? parent->raw[r] : 0)
                                     : maximum;
            // The share is weighted by how far the cell has come, so the bar trails the number and
            // meets it at the end. For raw 150 and base 200, v = 100 gives 100 * 66 / 200 = 33,
            // and v = 150 gives 150 * 100 / 200 = 75.
            column.percent[r] = base <= 0 || raw < 1 ? 0 : static_cast<int32_t>(int64_t(v) * Percent(v, raw) / base);
        }
    }
}

std::u16string ResultCellText(const SStatisticsColumn& column, size_t row)
{
    if (row >= column.raw.size())
        return {};
    // The dash depends on the final value, not the shown one, so a cell that is still counting up
    // from 0 reads "0" and does not flash a dash.
    if (column.Has(StatisticsFlag::kZeroAsDash) && column.raw[row] == 0)
        return u"-";
    return Decimal(column.shown[row]);
}

int CResultsPage::CreatePage(CTabControl& tabs, int32_t index, const SStatisticsTab& tab,
                             std::span<const SPlayerStatistics> rows)
{
    m_rows = rows;
    m_tab = tab;
    const SUiRect body = tabs.GetClientRect();
    if (Create(kPageStyle, {0, 0, body.Width(), body.Height()}, GetSkinRecord(kPageSkin)) == 0)
        return 0;
    if (tabs.InsertPage(index, this, &m_tab.title, nullptr) == 0)
        return 0;
    m_maxima = ResultColumnMaxima(m_tab, m_rows);
    FillResultCells(m_tab, m_rows, m_maxima);
    Layout();
    return 1;
}

void CResultsPage::GetRowGeometry(int32_t* top, int32_t* height) const
{
    const SUiRect r = const_cast<CResultsPage*>(this)->GetClientRect();
    const int32_t line = LineHeight(FontOf(kHeaderSkin));
    const int32_t first = r.top + 2 * (line + Scaled(2)) + SkinHeight(kStripSkin) + Scaled(4);
    int32_t room = r.bottom - Scaled(2) - first - Scaled(3);
    if (!m_rows.empty())
        room /= static_cast<int32_t>(m_rows.size());
    const int32_t tallest = std::max({line, Scaled(32), SkinHeight(kBarHeightSkin)});
    *top = first;
    *height = std::min(tallest + Scaled(3), room) - Scaled(3);
}

// Works in passes: sort value columns into grouped and ungrouped, settle the widths, then create
// the controls from left to right. It only adds controls and m_cells entries and removes none, so
// it must run once per page.
void CResultsPage::Layout()
{
    const SUiRect r = GetClientRect();
    CGameFont* header = FontOf(kHeaderSkin);
    CGameFont* numbers = FontOf(kNumberSkin);
    const int32_t line = LineHeight(header);
    // Counting: a group header groups the next `span` value columns.
    int32_t grouped = 0, ungrouped = 0, groupedMax = 0, ungroupedMax = 0, groupLeft = 0;
    std::vector<bool> inGroup(m_tab.columns.size(), false);
    for (size_t c = 0; c < m_tab.columns.size(); ++c) {
        const SStatisticsColumn& column = m_tab.columns[c];
        if (!column.IsValueColumn()) {
            // A header claims the next span value columns. With a span of 2 followed by A, B and
            // C, columns A and B are grouped and C is not.
            groupLeft = column.span;
            continue;
        }
        if (groupLeft > 0) {
            --groupLeft;
            inGroup[c] = true;
            ++grouped;
            groupedMax = std::max(groupedMax, m_maxima[c]);
        } else {
            ++ungrouped;
            ungroupedMax = std::max(ungroupedMax, m_maxima[c]);
        }
    }
    const int32_t gap = Scaled(3);
    const int32_t width = r.right - r.left - Scaled(4);
    // Grouped columns all share one width, just enough for the largest number among them; their
    // titles have no say in it. Ungrouped columns divide what is left.
    const int32_t groupWidth = grouped > 0 ? TextWidth(numbers, Decimal(groupedMax)) + Scaled(6) : 0;
    const bool capped = m_tab.widthCap != 0;
    const auto cap = [&](int32_t w) { return capped && w > Scaled(kWidthCap) ? Scaled(kWidthCap) : w; };
    // For example, width 600, gap 3, two grouped columns of 40 and four ungrouped ones give (600 -
    // 15 - 80) / 4 = 126, or 100 at scale 1 in a capped tab.
    int32_t columnWidth =
        ungrouped > 0 ? cap((width - (grouped + ungrouped - 1) * gap - grouped * groupWidth) / ungrouped) : 0;
    const int32_t numberWidth = TextWidth(numbers, Decimal(ungroupedMax)) + Scaled(6);
    // Titles that must not wrap take their own width.
    int32_t wide = 0, wideCount = 0;
    for (size_t c = 0; c < m_tab.columns.size(); ++c) {
        const SStatisticsColumn& column = m_tab.columns[c];
        if (!column.IsValueColumn() || inGroup[c] || !column.Has(StatisticsFlag::kWideTitle))
            continue;
        const int32_t w = TextWidth(header, column.title.View());
        // A title counts as wide only if it would really wrap at the even width. One long word
        // takes a single line by TitleLines and so keeps the normal width.
        if (TitleLines(header, column.title.View(), columnWidth) > 1 && w > columnWidth) {
            wide += w;
            ++wideCount;
        }
    }
    // The remaining ungrouped columns share what the wide titles leave. When every ungrouped
    // column is wide the shared width is 0, and the creation pass below sets each one's width from
    // its title.
    if (wideCount > 0)
        columnWidth = ungrouped > 0 && wideCount < ungrouped
                          ? cap((width - (grouped + ungrouped - 2) * gap - grouped * groupWidth - wide) /
                                (ungrouped - wideCount))
                          : 0;

    const int32_t line1 = r.top + Scaled(2);
    const int32_t line2 = line1 + line;
    // Half a line below the first line, so a one-line title or a picture sits centred in the
    // two-line band.
    const int32_t middle = line1 + line / 2;
    int32_t rowTop = 0, rowHeight = 0;
    GetRowGeometry(&rowTop, &rowHeight);
    int32_t x = r.left + Scaled(2);
    // Runs on across all value columns, so it is both the id offset of a cell and its index in
    // m_cells.
    int32_t cell = 0;
    for (size_t c = 0; c < m_tab.columns.size(); ++c) {
        const SStatisticsColumn& column = m_tab.columns[c];
        if (!column.IsValueColumn()) {
            // The title spans its columns and the gaps between them: span 3 with width 40 and gap
            // 3 gives 3 * 43 - 3 = 126. x is not advanced, because the grouped columns stand
            // beneath the title from the same left edge.
            AddText(this, column.title.View(), {x, line1, x + column.span * (groupWidth + gap) - gap, line1 + line},
                    kHeaderId, kHeaderStyle, kHeaderSkin);
            continue;
        }
        int32_t w = inGroup[c] ? groupWidth : columnWidth;
        if (inGroup[c]) {
            AddText(this, column.title.View(), {x, line2, x + w, line2 + line}, kHeaderId, kHeaderStyle, kHeaderSkin);
        } else if (column.Has(StatisticsFlag::kPicture)) {
            // The header is the banner of the column's player, as in the screen's player list; a
            // player without one is named instead.
            for (const SPlayerStatistics& row : m_rows)
                if (StatisticsWord::Get(row, StatisticsWord::kPlayerNumber) == column.picturePlayer) {
                    const CRefString banner = ResultBannerPicture(row);
                    // The picture is square and never taller than the two header lines together.
                    const int32_t side = std::min(Scaled(32), 2 * line);
                    const int32_t left = x + (w - side) / 2, top = middle + (line - side) / 2;
                    // The test stops at an empty path, so no picture is attempted then; an empty
                    // path and a failed creation both lead to the player's name.
                    if (banner.IsEmpty() ||
                        !TRefPtr<CTextureImage>::Adopt(new CTextureImage)
                             ->CreateA(banner.GetText(), kBannerStyle, kWholePicture,
                                       {left, top, left + side, top + side}, this, kBannerId))
                        AddText(this, ResultPlayerName(row).View(), {x, middle, x + w, middle + line}, kHeaderId,
                                kHeaderStyle, kHeaderSkin);
                    break;
                }
        } else if (TitleLines(header, column.title.View(), w) < 2) {
            AddText(this, column.title.View(), {x, middle, x + w, middle + line}, kHeaderId, kHeaderStyle, kHeaderSkin);
        } else {
            // Widening w here also moves the cells of this column and the start of the next one,
            // which keeps header and numbers together.
            if (column.Has(StatisticsFlag::kWideTitle))
                w = std::max(w, TextWidth(header, column.title.View()));
            AddText(this, column.title.View(), {x, line1, x + w, line2 + line}, kHeaderId, kHeaderStyle, kHeaderSkin);
        }
        // The cells of the column.
        const int32_t textWidth = inGroup[c] ? groupWidth : std::min(numberWidth, w);
        for (size_t row = 0; row < m_rows.size(); ++row, ++cell) {
            const int32_t y = rowTop + static_cast<int32_t>(row) * (rowHeight + gap);
            SCell entry{static_cast<int32_t>(c), static_cast<int32_t>(row), {}, {}};
            if (column.Has(StatisticsFlag::kBar)) {
                const int32_t barHeight = std::max(SkinHeight(kBarHeightSkin), Scaled(6));
                const int32_t top = y + (rowHeight - barHeight) / 2;
                entry.bar = TRefPtr<CProgressBar>::Adopt(new CProgressBar);
                // The toolkit's progress bar look (the sample style's record 23 is the interface bar).
                if (entry.bar->Create(kBarStyle, {x, top, x + w, top + barHeight}, this, kFirstBarId + cell, nullptr)) {
                    // Matches the 0 to 100 scale of the percent array, which goes to SetPos
                    // unchanged.
                    entry.bar->SetRange(0, 100);
                    entry.bar->SetPos(column.percent[row]);
                } else {
                    // Dropping a bar that could not be made lets ShowCells skip it; the cell still
                    // has its number.
                    entry.bar = {};
                }
            }
            const int32_t left = x + (w - textWidth) / 2;
            const int32_t top = y + (rowHeight - LineHeight(numbers)) / 2;
            entry.number = AddText(this, ResultCellText(column, row), {left, top, left + textWidth, top + LineHeight(numbers)},
                                   kFirstNumberId + cell, kNumberStyle, kNumberSkin);
            m_cells.push_back(std::move(entry));
        }
        x += w + gap;
    }
}

void CResultsPage::ShowCells()
{
    for (SCell& cell : m_cells) {
        const SStatisticsColumn& column = m_tab.columns[size_t(cell.column)];
        if (cell.bar && column.Has(StatisticsFlag::kBar))
            cell.bar->SetPos(column.percent[size_t(cell.row)]);
        if (cell.number)
            cell.number->SetText(CRefWString(std::u16string_view(ResultCellText(column, size_t(cell.row)))));
    }
}

void CResultsPage::ResetAnimation()
{
    // Leaves the animating flag and the start time alone; a caller that wants a new run calls
    // StartAnimation afterwards.
    ResetResultCells(m_tab);
    ShowCells();
}

void CResultsPage::StepAnimation(int32_t percent)
{
    StepResultCells(m_tab, m_maxima, percent);
    ShowCells();
}

void CResultsPage::StartAnimation()
{
    m_animating = true;
    // 0 means that the start has not been taken yet. The first Tick sets it, so time spent between
    // arming and that tick does not shorten the count-up.
    m_startNs = 0;
}

void CResultsPage::StopAnimation()
{
    ResetAnimation();
    // The reset empties only kBarGrows bars. A step at 0 percent also brings the bar of a counting
    // column without that flag to 0 for values above 0.
    StepAnimation(0);
    m_animating = false;
    m_startNs = 0;
}

void CResultsPage::Tick(IClock& clock)
{
    if (!m_animating)
        return;
    const uint64_t now = clock.NowNs();
    if (m_startNs == 0)
        m_startNs = now;
    const uint64_t elapsed = now - m_startNs;
    // The last step is always made at exactly 100 percent, so counting cells end on their true
    // values however unevenly the ticks arrive.
    if (elapsed >= kAnimationNs) {
        m_animating = false;
        StepAnimation(100);
        return;
    }
    // 50 percent per second: half a second gives 25, and just under two seconds gives 99.
    StepAnimation(static_cast<int32_t>(elapsed * 50 / 1'000'000'000ull));
}
