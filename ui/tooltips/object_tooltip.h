#pragma once
// CObjectTooltip: the box that names the unit or building the mouse pointer rests on in a world
// view. The game interface makes one for the pointer's position once the pointer has rested long
// enough and gives it its text; the box then stands centred over the pointer, its bottom 18
// pixels above it, moved inside the interface screen, and stays until the interface hides it
// (the pointer moved away, another object, a cell). Drawn as a top-level window of the toolkit
// in its text style while it is shown.

#include "ui/text/attached_text.h"

class CObjectTooltip : public CAttachedText {
public:
    // Pixels between the box's bottom and the pointer.
    static constexpr int32_t kPointerGap = 18;

    // At the pointer (pixels), in a text style (a skin with a font); hidden until Show.
    CObjectTooltip(CToolkit& toolkit, CSkin* style, int32_t x, int32_t y);

    // Sizes the box to the text (plus the style's frame) and shows it at the pointer. 1 shown;
    // 0 when the style has no font to measure the text with: nothing is shown.
    int Show(const CRefWString& text);
    // Takes the box off the screen and out of the top-level windows.
    void Hide();

private:
    int32_t m_x;
    int32_t m_y;
};
