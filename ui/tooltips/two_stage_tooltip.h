#pragma once
// CTwoStageTooltip: the tooltip of the production, construction and unit-designer buttons. Once
// the mouse pointer rests on its button it shows the short text next to the pointer; when the
// pointer stays 40 frames more it switches to the long text (when there is one). A tooltip with
// the rest delay waits 40 frames before it shows at all, and a move of the pointer during that
// wait starts it again. Leaving the button, a window that covers it at the pointer, or the
// tooltip being switched off hides it again; the next rest shows the short text.
//
// OnTimer runs once per drawn frame (the toolkit's timer pass over the top-level windows) with
// the frame counter; frames compare as unsigned 32-bit numbers. The pointer and the interface
// screen's size come from the toolkit's host, the scale from the interface style.

#include "ui/text/attached_text.h"

class CTwoStageTooltip : public CAttachedText {
public:
    static constexpr uint32_t kExpandFrames = 40;
    static constexpr uint32_t kRestDelayFrames = 40;

    // Attach it with the short text (CAttachedText::Attach) to make it work.
    CTwoStageTooltip(CToolkit& toolkit, const CRefWString& shortText, const CRefWString& longText, int delay);

    int OnTimer(uint32_t frame) override;

    int IsExpanded() const { return m_expanded; }
    uint32_t GetShownFrame() const { return m_shownFrame; }

protected:
    // Sizes the box to the current text: a text larger than the box, or more than 10 pixels
    // smaller, sets the box to the text's size plus the skin's frame, kept on the screen.
    void FitToText(int32_t screenWidth, int32_t screenHeight);

private:
    void PlaceAtPointer(int32_t x, int32_t y, int32_t screenWidth, int32_t screenHeight);

    CRefWString m_short;
    CRefWString m_long;
    int32_t m_delay = 0;
    int32_t m_expanded = 0;
    uint32_t m_shownFrame = kNoHover;
};
