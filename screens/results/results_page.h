#pragma once
// CResultsPage: one tab of the statistics table as a page of the results screen's tab control.
// A two-line header band holds the column titles, the group titles and the player pictures; one
// row per player follows, aligned with the screen's player list, with a number and optionally a
// bar in every cell. When the page comes to the front its numbers count up and its bars grow over
// two seconds (columns flagged kCountsUp and kBarGrows).
//
// The page holds its own copy of the tab, whose columns' raw, shown and percentage arrays it
// fills (one entry per row); the rows are the screen's sorted copy of the snapshot, which
// outlives its pages. The cell arithmetic is in free functions so that it can be checked apart
// from the controls.

#include "screens/results/statistics_table.h"
#include "ui/controls/control.h"
#include "ui/controls/scroll_bar.h"
#include "ui/controls/tab_control.h"

#include <cstdint>
#include <span>
#include <vector>

class IClock;

// A row's player name; an empty one is the default name of the row's race.
CRefWString ResultPlayerName(const SPlayerStatistics& row);
// The largest value of each column over the rows (never below 0); 0 for a group header.
std::vector<int32_t> ResultColumnMaxima(const SStatisticsTab& tab, std::span<const SPlayerStatistics> rows);
// Fills the raw, shown and percentage arrays of every value column of the tab: shown starts at 0
// in a counting column, the percentage at 0 in a growing one; otherwise the percentage is the
// value's share of its parent column's value in the row (kOfParent) or of the column's maximum.
void FillResultCells(SStatisticsTab& tab, std::span<const SPlayerStatistics> rows, const std::vector<int32_t>& maxima);
// Counting columns back to 0, growing bars back to empty.
void ResetResultCells(SStatisticsTab& tab);
// One animation step at percent (0 to 100) of the way: every animated cell still below its value
// shows percent x maximum / 100 (at most its value), its bar grows with it.
void StepResultCells(SStatisticsTab& tab, const std::vector<int32_t>& maxima, int32_t percent);
// The text of a cell: "-" for 0 in a kZeroAsDash column, else the shown value.
std::u16string ResultCellText(const SStatisticsColumn& column, size_t row);

class CResultsPage final : public CTabPage {
public:
    // Makes the page in the tab control, inserts it at the index under the tab's title and lays
    // it out; 0 when it cannot be inserted.
    int CreatePage(CTabControl& tabs, int32_t index, const SStatisticsTab& tab, std::span<const SPlayerStatistics> rows);

    // The top of the first row and the row height; rows follow every height + 3s.
    void GetRowGeometry(int32_t* top, int32_t* height) const;
    void ResetAnimation();
    void StepAnimation(int32_t percent);
    // Starts the count-up from now (the next tick).
    void StartAnimation();
    // Back to zero, not animating.
    void StopAnimation();
    // The timer step while the page is in front: the elapsed share of two seconds.
    void Tick(IClock& clock);
    bool IsAnimating() const { return m_animating; }

    const SStatisticsTab& Tab() const { return m_tab; }
    const std::vector<int32_t>& Maxima() const { return m_maxima; }

private:
    void Layout();
    // Brings the cells' texts and bars in line with the tab's arrays.
    void ShowCells();

    std::span<const SPlayerStatistics> m_rows;
    SStatisticsTab m_tab;
    std::vector<int32_t> m_maxima;
    // One entry per cell, value columns in order and rows within a column.
    struct SCell {
        int32_t column;
        int32_t row;
        TRefPtr<CStaticText> number;
        TRefPtr<CProgressBar> bar; // null without a bar
    };
    std::vector<SCell> m_cells;
    bool m_animating = false;
    uint64_t m_startNs = 0;
};
