#pragma once
// The button grid of the tool panel's pages: how many rows and columns of equal cells fit a
// rectangle, the gap between them and where the first cell lies (ComputeButtonGrid), and the
// buttons made in those cells (LayoutButtonGrid). Buttons stack along the longer side first; a
// balanced grid gives up a row (or column) when that evens out the last one.

#include "core/text/ref_string.h"
#include "ui/text/text_measure.h"
#include "ui/ui_rect.h"

#include <cstdint>
#include <vector>

class CDialog;

struct SButtonGrid {
    int32_t rows = 0, columns = 0;
    int32_t gap = 0;
    int32_t firstX = 0, firstY = 0;
    // The size the grid takes; (-1, -1) when the buttons do not fit.
    int32_t usedWidth = -1, usedHeight = -1;
    bool Fits() const { return usedWidth >= 0; }
};

// The grid of count cells of cellWidth x cellHeight in the rectangle. Nothing fits (-1, -1) when
// count, a cell side or a side of the rectangle is not positive, or the cells need more room.
SButtonGrid ComputeButtonGrid(const SUiRect& area, int32_t count, int32_t cellWidth, int32_t cellHeight, bool balance);

struct SGridButton {
    int32_t id;
    uint32_t style;
    // A translation key, or empty for the button's number (1-based).
    const char* key;
};

// Makes the buttons in the grid on the page, cells filled row by row (rowMajor) or column by
// column; the first button starts a group. The cell is the widest and highest of the button
// texts in the button font plus the button margins, at least minWidth x minHeight. Answers the
// size the grid takes, (-1, -1) when it does not fit (then no button is made).
STextSize LayoutButtonGrid(CDialog* page, const SUiRect& area, const std::vector<SGridButton>& buttons, bool rowMajor,
                         bool balance, int32_t minWidth = 0, int32_t minHeight = 0);
