// The designer's frames, the inside of its middle frame and the cells of its strips.

#include "screens/designer/designer_layout.h"

#include <cstdlib>

// Truncates each value on its own, so sums of scaled parts can differ from a scaled sum: at scale
// 1.5, 7 twice gives 20 while 14 gives 21. Use the same terms wherever two rectangles must meet.
int32_t DesignerScaled(int32_t k, float scale) { return static_cast<int32_t>(float(k) * scale); }

SDesignerFrames ComputeDesignerFrames(const SUiRect& content, int32_t mode, const SDesignerSkinMeasures& m)
{
    const float s = m.scale;
    const auto S = [s](int32_t k) { return DesignerScaled(k, s); };
    const int32_t frameH = std::abs(m.frameHeight);
    SDesignerFrames f;
    f.inner = {content.left + S(7), content.top + m.titleLine + S(4) + S(7), content.right - S(7),
               content.bottom - S(7)};

    // Five radio lines fill the top band; two rows of cells with 8s between them fill the strip.
    f.topBand = frameH + 5 * (m.radioLine + S(3)) - S(3) + S(14);
    // With scale 1, a frame of 10 and radio lines of 20, the band is 136 and a cell 52. That is
    // below 70, so the cell becomes 70 and the band is recomputed as 172, from which the same
    // formula gives 70 again.
    f.cellSize = (f.topBand - S(14) - S(8) - frameH) / 2;
    if (f.cellSize < S(70)) {
        f.cellSize = S(70);
        f.topBand = frameH + 2 * (S(70) + S(7)) + S(8);
    }

    const int32_t innerWidth = f.inner.Width();
    f.radioFrame = {f.inner.left, f.inner.top, f.inner.left + innerWidth * 2 / 7 + (-S(7)) / 2,
                    f.inner.top + f.topBand};
    f.elementFrame = {f.radioFrame.right + S(7), f.inner.top, f.inner.right, f.radioFrame.bottom};

    if (mode == 1) {
        const int32_t height = f.cellSize + frameH + S(14);
        f.bottomFrame = {f.inner.left, f.inner.bottom - height, f.inner.right, f.inner.bottom};
    } else {
        // The new-design square is as wide as this band is high, and the tabs take the rest of the
        // width. In mode 1 there is no square, and newSquare keeps its initial value.
        const int32_t band = f.cellSize + frameH + std::abs(m.tabHeight) + std::abs(m.tabHeaderHeight) +
                             std::abs(m.tabBodyHeight) - std::abs(m.tabHeaderImage);
        const int32_t top = f.inner.bottom - band;
        f.newSquare = {f.inner.left, top, f.inner.left + band, f.inner.bottom};
        f.bottomFrame = {f.newSquare.right, top, f.inner.right, f.inner.bottom};
    }
    // Comes last because it takes the height left between the top band and the bottom frame.
    f.middleFrame = {f.inner.left, f.radioFrame.bottom + S(7), f.inner.right, f.bottomFrame.top - S(7)};
    return f;
}

SDesignerSubLayout ComputeDesignerSubLayout(const SUiRect& middle, int32_t mode, const SDesignerSkinMeasures& m)
{
    const float s = m.scale;
    const auto S = [s](int32_t k) { return DesignerScaled(k, s); };
    const int32_t h = middle.Height() - S(14);
    const int32_t top = middle.top + S(7), bottom = middle.bottom - S(7);
    SDesignerSubLayout out;
    if (mode == 1) {
        const int32_t left = middle.left + (middle.Width() - h) / 2;
        out.preview = {left, top, left + h, bottom};
        out.actionArea = {middle.left + S(7), top, out.preview.left - S(10), bottom};
    } else {
        int32_t w = h;
        // With a measured cell the command frame is fitted to whole cells: a cell of 30 and gap of
        // 2 make a pitch of 32, so with a frame of 10 and height 110 three cells give a width of
        // 108. Without one the frame stays square.
        if (m.commandCellWidth >= 1) {
            const int32_t frameW = std::abs(m.frameWidth);
            const int32_t pitch = m.commandCellWidth + S(2);
            int32_t rows = (h - S(2) - frameW) / pitch;
            if (pitch * rows + S(2) + frameW - h >= m.commandCellWidth / 3)
                ++rows;
            w = pitch * rows + S(2) + frameW;
        }
        // The command frame, the gap and the preview are centred as one block; the actions get the
        // space to its left and the figures the space to its right.
        const int32_t left = middle.left + (middle.Width() - (w + S(10) + h)) / 2;
        out.commandFrame = {left, top, left + w, bottom};
        out.preview = {out.commandFrame.right + S(10), top, out.commandFrame.right + S(10) + h, bottom};
        out.actionArea = {middle.left + S(7), top, out.commandFrame.left - S(10), bottom};
    }
    out.figuresBox = {out.preview.right + S(10), top, middle.right - S(7), bottom};
    return out;
}

SStripCells FitStripCells(int32_t width, int32_t cellSize, float scale)
{
    const int32_t gap = DesignerScaled(4, scale);
    SStripCells out;
    const int32_t pitch = cellSize + gap;
    out.cells = pitch > 0 ? (width - gap) / pitch : 0;
    if (out.cells <= 0) {
        // A strip too narrow for one cell shows none instead of dividing by zero.
        out.cells = 0;
        return out;
    }
    // The width left over is shared among the cells. For width 500, cell 70 and gap 4, 496 / 74
    // gives 6 cells, each (500 - 20) / 6 = 80 wide; 6 cells and 5 gaps fill the 500 exactly.
    out.cellWidth = (width + (1 - out.cells) * gap) / out.cells;
    return out;
}
