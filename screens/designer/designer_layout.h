#pragma once
// How the designer divides the screen: the frames of the radio list (A), the element strip (B),
// the middle (C), the new-design square (D) and the design pages or the building strip (E), the
// size of a strip cell, and inside C the action area, the command frame, the preview and the
// figures box. Everything follows the skin's measures and the interface scale s, where "k s" is
// k times the scale truncated toward zero, each term on its own.
//
// The arithmetic is free of windows so that the rules can be checked on their own; the dialog
// (designer_layout.cpp) takes the measures from the skin and creates the controls in these
// rectangles.

#include "ui/ui_rect.h"

#include <cstdint>

// The skin values the layout reads (W, H: width and height words; LH: a font's line height).
struct SDesignerSkinMeasures {
    float scale = 1.0f;
    int32_t frameWidth = 0;     // W(7)
    int32_t frameHeight = 0;    // H(7)
    int32_t radioLine = 0;      // LH of the radio item style
    int32_t titleLine = 0;      // LH(61)
    int32_t tabHeight = 0;      // H(8)
    int32_t tabHeaderHeight = 0; // H(t), t the header style entry 8 names
    int32_t tabHeaderImage = 0; // the height of t's first image
    int32_t tabBodyHeight = 0;  // H(21)
    int32_t commandCellWidth = 0; // W(100) when the skin has more than 100 entries, else 0
};

struct SDesignerFrames {
    SUiRect inner;
    SUiRect radioFrame;    // A
    SUiRect elementFrame;  // B
    SUiRect middleFrame;   // C
    SUiRect newSquare;     // D (mode 0)
    SUiRect bottomFrame;   // E: design pages (mode 0) or building strip (mode 1)
    int32_t topBand = 0;   // I
    int32_t cellSize = 0;
};

struct SDesignerSubLayout {
    SUiRect actionArea;
    SUiRect commandFrame; // empty in mode 1
    SUiRect preview;
    SUiRect figuresBox;
};

// The measures of the interface skin in use and the toolkit's scale.
SDesignerSkinMeasures MeasureDesignerSkin();

// Scaled measure: k s truncated toward zero.
int32_t DesignerScaled(int32_t k, float scale);

SDesignerFrames ComputeDesignerFrames(const SUiRect& content, int32_t mode, const SDesignerSkinMeasures& m);
SDesignerSubLayout ComputeDesignerSubLayout(const SUiRect& middle, int32_t mode, const SDesignerSkinMeasures& m);

// The cells a strip of that width holds and their width: (width - 4s) / (cellSize + 4s) cells
// of (width + (1 - cells) x 4s) / cells pixels. A strip too narrow for one cell has none, and
// its cell width is 0.
struct SStripCells {
    int32_t cells = 0;
    int32_t cellWidth = 0;
};
SStripCells FitStripCells(int32_t width, int32_t cellSize, float scale);

// The rectangles and counts the dialog keeps after the layout.
struct SDesignerGeometry {
    int32_t cellSize = 0;
    int32_t buildingCellWidth = 0;
    int32_t elementCellWidth = 0;
    int32_t visibleBuildings = 0;
    int32_t visibleElements = 0;
    int32_t firstBuilding = 0;
    int32_t firstElement = 0;
    SUiRect radioArea;
    SUiRect elementStripRect;
    SUiRect buildingStripRect;
    int32_t commandColumns = 0;
    int32_t commandRows = 0;
    int32_t commandRowsPaged = 0;
    SUiRect commandArea;
};
