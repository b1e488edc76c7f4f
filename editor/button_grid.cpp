/*
 * Lays out a set of equally sized buttons in a rectangle and creates them on a dialog page.
 * LayoutButtonGrid measures the button texts to find one cell size, lets ComputeButtonGrid choose
 * rows, columns and gap, and then places each button by its index. ComputeButtonGrid is plain
 * arithmetic on its arguments; a grid it returns unchanged from its defaults means that nothing
 * fits, and the layout stops before creating a button.
 */
#include "editor/button_grid.h"

#include "core/text/translation.h"
#include "ui/controls/button.h"
#include "ui/skin.h"
#include "ui/toolkit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr uint32_t kVisibleChild = 0x90000000;
constexpr uint32_t kGroupFlag = 0x20000;

// Rounds up, so 7 buttons in rows of 3 need 3 rows. The divisor must not be 0; the callers test
// for that first.
int32_t CeilDiv(int32_t count, int32_t by) { return static_cast<int32_t>(std::ceil(double(count) / double(by))); }

CRefWString ButtonText(const SGridButton& button, size_t index)
{
    if (button.key != nullptr && button.key[0] != '\0')
        return CRefWString(Translate(button.key));
    char number[24];
    std::snprintf(number, sizeof number, "%zu", index + 1);
    return ToWideString(number);
}

} // namespace

SButtonGrid ComputeButtonGrid(const SUiRect& area, int32_t count, int32_t cw, int32_t ch, bool balance)
{
    SButtonGrid g;
    const int32_t aw = area.Width(), ah = area.Height();
    if (count <= 0 || cw <= 0 || ch <= 0 || aw <= 0 || ah <= 0)
        return g;
    if (aw >= ah) {
        int32_t rows = ah / ch;
        // Each of the rows + 1 gaps needs at least one pixel. Height 100 with cells of 33 leaves 1
        // pixel for 4 gaps, so one row is given up and two rows get gaps of 11.
        if (rows > 1 && ah - rows * ch < rows + 1)
            --rows;
        if (rows <= 0)
            return g;
        int32_t cols = CeilDiv(count, rows);
        if (balance && rows > 1) {
            const double fraction = double(count) / rows - count / rows;
            // A row is dropped only if the column count stays the same. Nine buttons in 4 rows
            // need 3 columns, as they do in 3 rows, so the grid becomes an even 3 x 3.
            if (fraction < 0.5 && CeilDiv(count, rows - 1) == cols)
                --rows;
        }
        cols = CeilDiv(count, rows);
        const int32_t gap = (ah - rows * ch) / (rows + 1);
        if (cols * (gap + cw) > aw)
            return g;
        // With fewer buttons than rows, only the filled rows count towards the height used.
        const int32_t r = std::min(rows, count);
        g = {rows, cols, gap, area.left + gap, area.top + (ah - (rows - 1) * gap - rows * ch) / 2,
             (cols + 1) * gap + cols * cw, r * ch + (r + 1) * gap};
        return g;
    }
    int32_t cols = aw / cw;
    if (cols > 1 && aw - cols * cw < cols + 1)
        --cols;
    if (cols <= 0)
        return g;
    int32_t rows = CeilDiv(count, cols);
    if (balance && cols > 1) {
        const double fraction = double(count) / cols - count / cols;
        if (fraction < 0.5 && CeilDiv(count, cols - 1) == rows)
            --cols;
    }
    rows = CeilDiv(count, cols);
    const int32_t gap = (aw - cols * cw) / (cols + 1);
    if (rows * (gap + ch) > ah)
        return g;
    g = {rows, cols, gap, area.left + (aw - (cols - 1) * gap - cols * cw) / 2, area.top + gap,
         (cols + 1) * gap + cols * cw, rows * ch + (rows + 1) * gap};
    return g;
}

STextSize LayoutButtonGrid(CDialog* page, const SUiRect& area, const std::vector<SGridButton>& buttons, bool rowMajor,
                           bool balance, int32_t minWidth, int32_t minHeight)
{
    CSkin* skin = Toolkit().GetSkin(kPushButtonSkin);
    CGameFont* font = skin != nullptr ? skin->GetPartFont(0) : nullptr;
    std::vector<CRefWString> texts;
    int32_t cw = 0, ch = 0;
    for (size_t i = 0; i < buttons.size(); ++i) {
        texts.push_back(ButtonText(buttons[i], i));
        const STextSize size = MeasureMarkupText(std::u16string_view(texts.back().GetText()), 0, font, 0);
        cw = std::max(cw, size.width);
        ch = std::max(ch, size.height);
    }
    // The button look's size values: a negative one is the frame round the text, a positive one
    // the button's fixed size.
    const int32_t sx = skin != nullptr ? skin->m_fixedWidth : 0, sy = skin != nullptr ? skin->m_fixedHeight : 0;
    // Subtracting a negative size adds the frame: a text 60 wide with -8 gives a cell of 68.
    cw = std::max(sx > 0 ? sx : cw - sx, minWidth);
    ch = std::max(sy > 0 ? sy : ch - sy, minHeight);
    const int32_t count = static_cast<int32_t>(buttons.size());
    const SButtonGrid g = ComputeButtonGrid(area, count, cw, ch, balance);
    if (!g.Fits())
        return {-1, -1};
    for (int32_t i = 0; i < count; ++i) {
        // In a grid of 2 rows and 3 columns, button 3 goes to row 1, column 0 row by row, and to
        // row 1, column 1 column by column.
        const int32_t row = rowMajor ? i / g.columns : i % g.rows;
        const int32_t column = rowMajor ? i % g.columns : i / g.rows;
        const int32_t x = g.firstX + column * (cw + g.gap), y = g.firstY + row * (ch + g.gap);
        const uint32_t style = buttons[i].style | kVisibleChild | (i == 0 ? kGroupFlag : 0);
        TRefPtr<CButton> button = TRefPtr<CButton>::Adopt(new CButton);
        button->Create(texts[i], style, {x, y, x + cw, y + ch}, page, buttons[i].id, nullptr);
    }
    return {g.usedWidth, g.usedHeight};
}
