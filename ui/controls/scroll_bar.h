#pragma once
// Sliders: a thumb that moves along a track. CSlider holds the mechanism (thumb element, its
// fraction 0..1 of the track, the track's start and travel in pixels, the mouse handling);
// CScrollBar maps an integer position in a range onto the fraction and tells the root dialog's
// procedure about every change (276 while dragging or while an arrow is held, 277 for a press on
// the track and every release; wparam the id, lparam the position; nothing for id -1);
// CTrackBar is the horizontal slider of the same kind with a range that never hides it.
//
// CProgressBar shows a filled share of its track as a separate fill element rebuilt on every
// change; a fill skin of fixed size is cut, not stretched.
//
// A range whose minimum equals its maximum has no fraction: such a bar keeps its thumb at the
// track start and never divides by the empty range.

#include "ui/controls/control.h"

#include <cstdint>

class CSkin;

// State bit of sliders: the track runs top to bottom.
constexpr uint32_t kSliderVertical = 0x10000;
// Skin table entries of the default looks.
constexpr int32_t kVerticalScrollBarSkin = 10;
constexpr int32_t kHorizontalScrollBarSkin = 13;
constexpr int32_t kTrackBarSkin = 15;
constexpr int32_t kProgressBarSkin = 17;
// Tag of the record whose first word names the skin of a control's inner piece (the thumb, the
// progress fill).
constexpr uint16_t kTagPieceSkins = 2;
// Messages of scroll and track bars.
constexpr uint32_t kMessageBarMoving = 276;
constexpr uint32_t kMessageBarFinal = 277;

// The skin table entry named by word `word` of record 2 of part 0 of a skin, or null.
CSkin* PieceSkin(const CSkin* skin, int32_t word);
// Control state bits from resource style bits (visible, disabled, group).
uint32_t ControlStateFromStyle(uint32_t style);

// The moving piece of a slider: drawn with the part of its own skin that matches its owner's look.
class CSliderThumb : public CUIElement {
public:
    explicit CSliderThumb(CUIElement* owner) : m_owner(owner) {}
    int GetState() override { return m_owner != nullptr ? m_owner->GetState() : -1; }
    CUIElement* GetParentDialog() override { return m_owner; }
    void DropOwner() { m_owner = nullptr; }

private:
    CUIElement* m_owner; // not counted: the slider holds the thumb
};

class CSlider : public CControl {
public:
    ~CSlider() override;

    CUIElement* GetChild(int32_t index) override;
    int OnMouseMove(int32_t x, int32_t y, uint32_t buttons) override;
    int OnLeftDown(int32_t x, int32_t y, uint32_t buttons) override;
    int OnLeftUp(int32_t x, int32_t y, uint32_t buttons) override;
    int OnOffset(int32_t dx, int32_t dy) override;

    // The fraction of the integer position nearest to `fraction`, one position toward the leading
    // (step 1) or trailing (step -1) arrow; the slider itself answers the fraction unchanged.
    virtual float Quantize(float fraction, int32_t /*step*/) { return fraction; }
    virtual void SetFraction(float /*fraction*/, int /*final*/) {}

    // 1 before the track (leading arrow), 2 between track start and thumb, 0 on the thumb, -2
    // between thumb and track end, -1 past the track (trailing arrow).
    int32_t HitZone(int32_t x, int32_t y) const;
    // Stores the fraction and moves the thumb there; no message, no redraw.
    void SetThumbFraction(float fraction);

    bool IsVertical() const { return (m_state & kSliderVertical) != 0; }
    float GetFraction() const { return m_fraction; }
    int32_t GetTravel() const { return m_travel; }
    int32_t GetTrackStart() const { return m_trackStart; }
    CSliderThumb* GetThumb() const { return m_thumb; }

protected:
    bool CreateSlider(uint32_t state, const SUiRect& rect, CDialog* parent, int32_t id, CSkin* skin, CSkin* thumbSkin,
                      uint32_t placeFlags);
    int32_t ThumbLength() const;
    int32_t ThumbLeadingEdge() const;
    // The leading edge of a thumb at that fraction of the track.
    int32_t ThumbPlace(float fraction) const;
    // Moves the thumb so that its leading edge is at the coordinate.
    void MoveThumbTo(int32_t edge);
    // The fraction of a thumb whose leading edge is `offset` pixels past the track start.
    float FractionAt(int32_t offset) const;
    bool HasCapture();

    CSliderThumb* m_thumb = nullptr; // counted
    float m_fraction = 0.0f;
    int32_t m_travel = 0;
    int32_t m_trackStart = 0;
    int32_t m_dragMode = 0;
};

class CScrollBar : public CSlider {
public:
    // Style bit 1 makes the bar vertical (default skin 10, else 13); bits 2 and 4 keep the top or
    // bottom (vertical bar) or left or right (horizontal bar) edge when the skin fixes the size.
    bool Create(uint32_t style, const SUiRect& rect, CDialog* parent, int32_t id, CSkin* skin);

    float Quantize(float fraction, int32_t step) override;
    void SetFraction(float fraction, int final) override;
    // Sends 276 (final 0) or 277 to the root dialog's procedure; 0 for id -1.
    virtual int NotifyPosition(int32_t position, int final);

    // 0 outside the range; 1 when stored (the thumb follows, redrawn when asked).
    bool SetPos(int32_t position, int redraw);
    // An empty range (minimum >= maximum) hides the bar; else the position is clamped into it.
    void SetRange(int32_t minimum, int32_t maximum, int redraw);
    int32_t GetPos() const { return m_position; }
    int32_t GetMinimum() const { return m_minimum; }
    int32_t GetMaximum() const { return m_maximum; }

protected:
    // The fraction of a position; 0 for an empty range.
    float FractionOf(int64_t position) const;
    int32_t PositionOf(float fraction) const;

    int32_t m_position = 0;
    int32_t m_minimum = 0;
    int32_t m_maximum = 100;
};

class CTrackBar : public CScrollBar {
public:
    // Always horizontal; default skin 15.
    bool Create(uint32_t style, const SUiRect& rect, CDialog* parent, int32_t id, CSkin* skin);
    // Clamps the position into the new range and stores it; the thumb follows only when redraw.
    void SetRange(int32_t minimum, int32_t maximum, int redraw);
    // Stores the position without clamping (a position past the range puts the thumb past the
    // track) and moves the thumb.
    void SetPos(int32_t position);
};

class CProgressBar;

// The filled share of a progress bar.
class CProgressFill : public CUIElement {
public:
    int GetState() override;
    CUIElement* GetParentDialog() override;
    void BuildFrame(CDrawBlock* block, CDrawBlock* donor) override;
    // Stores owner, fraction and axis and places the fill: a skin of fixed size is taken as it
    // is (its picture is cut by the fraction when drawn), any other is fitted and placed.
    int Init(const SUiRect& rect, CSkin* skin, CProgressBar* owner, bool horizontal, float fraction);
    float GetFraction() const { return m_fraction; }
    void DropOwner() { m_owner = nullptr; }

private:
    CProgressBar* m_owner = nullptr; // not counted
    float m_fraction = 0.0f;
    bool m_horizontal = true;
};

class CProgressBar : public CControl {
public:
    ~CProgressBar() override;
    // A null skin means entry 17; the fill's skin is named by record 2 of the bar's skin.
    bool Create(uint32_t style, const SUiRect& rect, CDialog* parent, int32_t id, CSkin* skin);
    int SetRange(int32_t minimum, int32_t maximum);
    // Positions are not clamped; the same position again changes nothing.
    int32_t SetPos(int32_t position);
    CUIElement* GetChild(int32_t index) override { return index == 0 ? m_fill : nullptr; }

    int32_t GetPos() const { return m_position; }
    int32_t GetLength() const { return m_length; }
    bool IsHorizontal() const { return m_rect.Height() < m_rect.Width(); }
    CProgressFill* GetFill() const { return m_fill; }

private:
    int RebuildFill(float fraction);
    float Fraction() const;

    CProgressFill* m_fill = nullptr; // counted
    int32_t m_minimum = 0;
    int32_t m_maximum = 100;
    int32_t m_position = 0;
    int32_t m_length = 0;
};
