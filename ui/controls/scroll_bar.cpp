/*
 * Builds the sliding and filling bars of the toolkit. A slider keeps its thumb as a child element
 * and works in fractions from 0 to 1: mouse positions become offsets along the track, Quantize
 * snaps them to a whole position, and SetFraction stores that position and reports it to the root
 * dialog. Scroll bars and track bars put an integer range on top of this, and moving the thumb
 * from code sends no message. A progress bar has no input; it replaces its fill element whenever
 * its range or position changes. Sliders and progress bars must be created first, since creation
 * measures the track from the skin's border pieces.
 */
#include "ui/controls/scroll_bar.h"

#include "ui/dialog.h"
#include "ui/skin.h"
#include "ui/toolkit.h"

#include <algorithm>
#include <cmath>

// Looks up the skin of a bar's inner piece. The skin's part 0 carries a record of skin numbers,
// and word picks one; both the thumb and the progress fill use word 0. A missing skin, a missing
// record or a word outside the record gives null, so callers must accept a bar without a piece
// skin.
CSkin* PieceSkin(const CSkin* skin, int32_t word)
{
    if (skin == nullptr)
        return nullptr;
    int32_t length = 0;
    const int32_t* record = skin->FindPartRecord(0, kTagPieceSkins, &length);
    if (record == nullptr || word < 0 || word >= length)
        return nullptr;
    return Toolkit().GetSkin(record[word]);
}

// Visibility is inverted on the way: the style says when a control is visible, the state says when
// it is hidden, so a style of 0 gives a hidden control.
uint32_t ControlStateFromStyle(uint32_t style)
{
    uint32_t state = (style & kStyleVisible) != 0 ? 0 : kControlHidden;
    if ((style & kStyleDisabled) != 0)
        state |= kControlDisabled;
    if ((style & kStyleGroup) != 0)
        state |= kControlGroupStart;
    return state;
}

namespace {

// Truncation of a float toward zero, kept inside 32 bits.
int32_t TruncToInt(double value)
{
    // NaN is the one value unequal to itself. It has to be caught here because clamp would pass it
    // on, and casting it to an integer is undefined, as is casting a value outside 32 bits.
    if (!(value == value))
        return 0;
    return static_cast<int32_t>(std::clamp(std::trunc(value), double(INT32_MIN), double(INT32_MAX)));
}

int32_t RectWidth(const CSkin* skin, int index)
{
    const CSkinPart* part = skin != nullptr ? skin->GetPart(0) : nullptr;
    return part != nullptr ? part->m_rects[index].rect.Width() : 0;
}

int32_t RectHeight(const CSkin* skin, int index)
{
    const CSkinPart* part = skin != nullptr ? skin->GetPart(0) : nullptr;
    return part != nullptr ? part->m_rects[index].rect.Height() : 0;
}

} // namespace

// ---- CSlider ----

CSlider::~CSlider()
{
    // The thumb is counted and others may still hold it after the slider has gone, so its link
    // back is cut before this reference is released.
    if (m_thumb != nullptr)
        m_thumb->DropOwner();
    ReleaseRef(&m_thumb);
}

CUIElement* CSlider::GetChild(int32_t index) { return index == 0 ? m_thumb : nullptr; }

bool CSlider::CreateSlider(uint32_t state, const SUiRect& rect, CDialog* parent, int32_t id, CSkin* skin,
                           CSkin* thumbSkin, uint32_t placeFlags)
{
    if (m_thumb != nullptr)
        m_thumb->DropOwner();
    ReleaseRef(&m_thumb);
    // The thumb exists before CreateControl runs, so GetChild(0) already returns it during that
    // call, though it has no place yet.
    m_thumb = new CSliderThumb(this);
    if (CreateControl(state, rect, skin, parent, id, placeFlags) == 0)
        return false;
    SUiRect thumb;
    // The track is measured from m_rect, which CreateControl has set, and not from the rect passed
    // in. m_trackStart is the lowest leading edge of the thumb and m_travel how far that edge can
    // move. A horizontal bar from 100 to 300 with 16-pixel ends and a 20-pixel thumb gets a start
    // of 116 and a travel of 284 - 20 - 116 = 148.
    if (IsVertical()) {
        const int32_t length = RectHeight(thumbSkin, kRectCentre);
        m_trackStart = m_rect.top + RectHeight(skin, kRectTop);
        m_travel = (m_rect.bottom - RectHeight(skin, kRectBottom)) - length - m_trackStart;
        thumb = {m_rect.left, m_trackStart, m_rect.right, m_trackStart + length};
    } else {
        const int32_t length = RectWidth(thumbSkin, kRectCentre);
        m_trackStart = m_rect.left + RectWidth(skin, kRectLeft);
        m_travel = (m_rect.right - RectWidth(skin, kRectRight)) - length - m_trackStart;
        thumb = {m_trackStart, m_rect.top, m_trackStart + length, m_rect.bottom};
    }
    FitRectToSkin(&thumb, thumbSkin, 0);
    m_thumb->Place(thumb, thumbSkin);
    m_thumb->Refresh();
    // Must agree with the thumb's place at the track start, because SetThumbFraction does nothing
    // when the fraction is unchanged.
    m_fraction = 0.0f;
    return true;
}

int32_t CSlider::ThumbLength() const
{
    if (m_thumb == nullptr)
        return 0;
    return IsVertical() ? m_thumb->GetRect().Height() : m_thumb->GetRect().Width();
}

int32_t CSlider::ThumbLeadingEdge() const
{
    if (m_thumb == nullptr)
        return m_trackStart;
    return IsVertical() ? m_thumb->GetRect().top : m_thumb->GetRect().left;
}

void CSlider::MoveThumbTo(int32_t edge)
{
    if (m_thumb == nullptr)
        return;
    const int32_t d = edge - ThumbLeadingEdge();
    if (d == 0)
        return;
    if (IsVertical())
        m_thumb->OffsetBy(0, d);
    else
        m_thumb->OffsetBy(d, 0);
}

// With a start of 116 and a travel of 148, fraction 0.3 gives floor(44.4 + 0.5) + 116 = 160.
// Reading that back gives 44 / 148 = 0.297, which a range of 0 to 10 rounds to position 3 again.
int32_t CSlider::ThumbPlace(float fraction) const
{
    // The nearest pixel: a truncated place would read back as the position below on release.
    return TruncToInt(std::floor(double(fraction) * m_travel + 0.5) + m_trackStart);
}

float CSlider::FractionAt(int32_t offset) const
{
    // A thumb as long as its track or longer leaves no travel, and dividing by it would fail.
    if (m_travel <= 0)
        return 0.0f;
    return float(offset) / float(m_travel);
}

void CSlider::SetThumbFraction(float fraction)
{
    if (fraction == m_fraction)
        return;
    m_fraction = fraction;
    MoveThumbTo(ThumbPlace(fraction));
}

// m_trackStart is a screen coordinate and has to follow the control when it moves; m_travel is a
// length and stays.
int CSlider::OnOffset(int32_t dx, int32_t dy)
{
    m_trackStart += IsVertical() ? dy : dx;
    return 0;
}

// Tells which zone a point falls in along the bar's axis: 1 before the track, 2 between track
// start and thumb, 0 on the thumb, -2 behind the thumb, -1 past the track's end. The values 1 and
// -1 are also passed to Quantize as its step, so their signs must match the directions there.
int32_t CSlider::HitZone(int32_t x, int32_t y) const
{
    const int32_t c = IsVertical() ? y : x;
    const int32_t lead = ThumbLeadingEdge();
    if (c < m_trackStart)
        return 1;
    if (c < lead)
        return 2;
    if (c >= lead + ThumbLength())
        return c >= m_trackStart + m_travel + ThumbLength() ? -1 : -2;
    return 0;
}

bool CSlider::HasCapture()
{
    CUIElement* owner = GetParentDialog();
    if (owner == nullptr)
        return false;
    int capture = 0;
    return owner->GetFocusedChild(&capture) == this && capture != 0;
}

int CSlider::OnLeftDown(int32_t x, int32_t y, uint32_t)
{
    if ((m_state & kControlDisabled) != 0)
        return 0;
    m_dragMode = HitZone(x, y);
    // The thumb and the two ends take the capture and do their work in OnMouseMove and OnLeftUp;
    // nothing moves or is reported yet.
    if (m_dragMode == 0 || m_dragMode == 1 || m_dragMode == -1) {
        if (CUIElement* owner = GetParentDialog())
            owner->SetFocusedChild(this, 1);
        return 1;
    }
    // A click on the track centres the thumb on the pointer and reports a final position at once.
    // No capture is taken, so OnLeftUp won't report it again. With start 116, travel 148 and a
    // 20-pixel thumb, a click at 200 gives offset 200 - 10 - 116 = 74, fraction 0.5.
    const int32_t c = IsVertical() ? y : x;
    const int32_t p = std::clamp(c - ThumbLength() / 2 - m_trackStart, 0, std::max(m_travel, 0));
    const float f = Quantize(FractionAt(p), 0);
    SetThumbFraction(f);
    SetFraction(f, 1);
    return 1;
}

int CSlider::OnMouseMove(int32_t x, int32_t y, uint32_t)
{
    if (!HasCapture())
        return -1;
    // SetFraction can send a message whose handler drops the last reference to this slider; the
    // held reference keeps it alive until the method returns.
    TRefPtr<CUIElement> held(this);
    // Dragging moves the thumb without touching m_fraction, which OnLeftUp later recovers from the
    // thumb's place. Beyond either end the fraction is set to exactly 0 or 1, however far the
    // pointer goes.
    if (m_dragMode == 0) {
        const int32_t p = (IsVertical() ? y : x) - ThumbLength() / 2;
        if (p < m_trackStart) {
            MoveThumbTo(m_trackStart);
            SetFraction(0.0f, 0);
        } else if (p > m_trackStart + m_travel) {
            MoveThumbTo(m_trackStart + m_travel);
            SetFraction(1.0f, 0);
        } else {
            const float f = Quantize(FractionAt(p - m_trackStart), 0);
            MoveThumbTo(ThumbPlace(f));
            SetFraction(f, 0);
        }
    } else if ((m_dragMode == 1 || m_dragMode == -1) && HitZone(x, y) == m_dragMode) {
        // Each mouse move over the end that was pressed steps one position; sliding off that end
        // pauses the stepping, and coming back resumes it.
        const float f = Quantize(m_fraction, m_dragMode);
        if (f != m_fraction)
            SetThumbFraction(f);
        SetFraction(m_fraction, 0);
    }
    return -1;
}

int CSlider::OnLeftUp(int32_t, int32_t, uint32_t)
{
    if (!HasCapture())
        return 0;
    TRefPtr<CUIElement> held(this);
    // After a drag m_fraction is still the value from before it, so it is derived from the thumb's
    // leading edge and the thumb is settled on the snapped place.
    if (m_dragMode == 0) {
        const float f = Quantize(FractionAt(ThumbLeadingEdge() - m_trackStart), 0);
        m_fraction = f;
        MoveThumbTo(ThumbPlace(f));
    }
    // The final report goes out while the capture is still held; the parent is asked for again
    // afterwards because the handler may have changed it.
    SetFraction(m_fraction, 1);
    if (CUIElement* owner = GetParentDialog())
        owner->SetFocusedChild(nullptr, 0);
    return 1;
}

// ---- CScrollBar ----

bool CScrollBar::Create(uint32_t style, const SUiRect& rect, CDialog* parent, int32_t id, CSkin* skin)
{
    uint32_t state = ControlStateFromStyle(style);
    uint32_t placeFlags = (style & kStylePopup) != 0 ? kPlacePixels : 0;
    // Bit 1 makes the bar vertical. Bits 2 and 4 keep it at the near or far edge across its axis's
    // counterpart flags, and 2 wins when both are set.
    if ((style & 1) != 0) {
        state |= kSliderVertical;
        if (skin == nullptr)
            skin = Toolkit().GetSkin(kVerticalScrollBarSkin);
        if ((style & 2) != 0)
            placeFlags |= kPlaceKeepTop;
        else if ((style & 4) != 0)
            placeFlags |= kPlaceKeepBottom;
    } else {
        if (skin == nullptr)
            skin = Toolkit().GetSkin(kHorizontalScrollBarSkin);
        if ((style & 2) != 0)
            placeFlags |= kPlaceKeepLeft;
        else if ((style & 4) != 0)
            placeFlags |= kPlaceKeepRight;
    }
    return CreateSlider(state, rect, parent, id, skin, PieceSkin(skin, 0), placeFlags);
}

// The subtraction is done in 64 bits, since a range from a large negative to a large positive
// number would overflow 32. An empty or reversed range gives 0.
float CScrollBar::FractionOf(int64_t position) const
{
    if (m_maximum <= m_minimum)
        return 0.0f;
    return float(double(position - m_minimum) / double(int64_t(m_maximum) - m_minimum));
}

int32_t CScrollBar::PositionOf(float fraction) const
{
    // The nearest position, counted from the minimum so that negative ranges round alike.
    const double span = double(int64_t(m_maximum) - m_minimum);
    return static_cast<int32_t>(
        std::clamp<int64_t>(int64_t(m_minimum) + TruncToInt(span * fraction + 0.5), INT32_MIN, INT32_MAX));
}

// Snaps a fraction to a whole position and optionally steps it. Step 1 goes toward the minimum and
// -1 toward the maximum, stopping at the ends. In a range of 0 to 10, fraction 0.52 is position 5;
// step -1 makes it 6 and returns 0.6.
float CScrollBar::Quantize(float fraction, int32_t step)
{
    if (m_maximum <= m_minimum)
        return 0.0f;
    int32_t v = PositionOf(fraction);
    if (step == 1 && v > m_minimum)
        --v;
    else if (step == -1 && v < m_maximum)
        ++v;
    return FractionOf(v);
}

void CScrollBar::SetFraction(float fraction, int final)
{
    // Stored before the message is sent, so a handler that asks for the position gets the new one.
    m_position = PositionOf(fraction);
    NotifyPosition(m_position, final);
}

int CScrollBar::NotifyPosition(int32_t position, int final)
{
    if (m_id == -1)
        return 0;
    return SendToRoot(final != 0 ? kMessageBarFinal : kMessageBarMoving, position);
}

bool CScrollBar::SetPos(int32_t position, int redraw)
{
    // A position outside the range is refused, not clamped, and the bar stays as it was.
    if (position < m_minimum || position > m_maximum)
        return false;
    if (position == m_position)
        return true;
    m_position = position;
    SetThumbFraction(FractionOf(position));
    if (redraw != 0)
        Refresh();
    return true;
}

void CScrollBar::SetRange(int32_t minimum, int32_t maximum, int redraw)
{
    m_minimum = minimum;
    m_maximum = maximum;
    // With nothing to scroll the bar hides itself, and position and thumb stay untouched. A bar
    // already hidden or disabled keeps its state.
    if (minimum >= maximum) {
        if ((m_state & (kControlDisabled | kControlHidden)) == 0) {
            m_state |= kControlHidden;
            Refresh();
        }
        return;
    }
    m_position = std::clamp(m_position, minimum, maximum);
    SetThumbFraction(FractionOf(m_position));
    if (redraw != 0)
        Refresh();
}

// ---- CTrackBar ----

bool CTrackBar::Create(uint32_t style, const SUiRect& rect, CDialog* parent, int32_t id, CSkin* skin)
{
    if (skin == nullptr)
        skin = Toolkit().GetSkin(kTrackBarSkin);
    const uint32_t placeFlags = (style & kStylePopup) != 0 ? kPlacePixels : 0;
    return CreateSlider(ControlStateFromStyle(style), rect, parent, id, skin, PieceSkin(skin, 0), placeFlags);
}

void CTrackBar::SetRange(int32_t minimum, int32_t maximum, int redraw)
{
    // std::clamp needs its low bound not to exceed the high one, so a reversed range leaves the
    // position alone.
    if (minimum <= maximum)
        m_position = std::clamp(m_position, minimum, maximum);
    m_minimum = minimum;
    m_maximum = maximum;
    if (redraw != 0)
        SetThumbFraction(FractionOf(m_position));
}

void CTrackBar::SetPos(int32_t position)
{
    m_position = position;
    SetThumbFraction(FractionOf(position));
}

// ---- CProgressBar ----

CUIElement* CProgressFill::GetParentDialog() { return m_owner; }

// The fill takes its look from the bar's state; once detached from the bar it has none and answers
// -1.
int CProgressFill::GetState() { return m_owner != nullptr ? m_owner->GetState() : -1; }

int CProgressFill::Init(const SUiRect& rect, CSkin* skin, CProgressBar* owner, bool horizontal, float fraction)
{
    m_owner = owner;
    m_fraction = fraction;
    m_horizontal = horizontal;
    // A skin without a fixed size is placed like an ordinary element. A fixed-size skin takes the
    // rectangle exactly as given, because BuildFrame then draws it as a single quad cropped to the
    // fraction.
    if (skin == nullptr || skin->m_fixedWidth <= 0 || skin->m_fixedHeight <= 0) {
        SUiRect fitted = rect;
        FitRectToSkin(&fitted, skin, 0);
        if (Place(fitted, skin) == 0) {
            // Unplaced and invisible; the next fill still starts from this rectangle.
            m_rect = fitted;
            return 0;
        }
    } else {
        SetRectangle(rect);
        m_skin = skin;
    }
    Refresh();
    return 1;
}

void CProgressFill::BuildFrame(CDrawBlock* block, CDrawBlock* donor)
{
    if (m_skin == nullptr || m_skin->m_fixedWidth < 1 || m_skin->m_fixedHeight < 1) {
        CUIElement::BuildFrame(block, donor);
        return;
    }
    const int state = GetState();
    block->m_partId = state;
    // A donor's quads are copied, not shared. The block keeps its own reference to each copy, so
    // the one from new is released.
    if (donor != nullptr) {
        for (CDrawPart* quad : donor->m_frameQuads) {
            CDrawPart* copy = new CDrawPart(*quad);
            block->m_frameQuads.Add(copy);
            copy->Release();
        }
        return;
    }
    const CSkinPart* part = GetStatePart(state, nullptr);
    if (part == nullptr || part->m_rects[kRectCentre].picture < 0)
        return;
    const SSkinRect& piece = part->m_rects[kRectCentre];
    // The picture number packs two indexes: the low 8 bits choose the texture, the rest the image
    // in it. 0x203 is image 2 of texture 3.
    CToolkitTexture* texture = Toolkit().GetTexture(piece.picture & 0xFF);
    const int32_t image = piece.picture >> 8;
    if (texture == nullptr || image < 0 || image >= texture->GetImageCount())
        return;
    SUiRect source = piece.rect;
    // The source is cut to the filled share, so the picture is uncovered rather than squeezed: 128
    // texels at 0.25 leave 32. A fraction that isn't finite counts as empty.
    const float f = std::isfinite(m_fraction) ? m_fraction : 0.0f;
    if (m_horizontal)
        source.right = TruncToInt(source.left + double(source.right - source.left) * f);
    else
        source.bottom = TruncToInt(source.top + double(source.bottom - source.top) * f);
    const SUiRect& screen = m_rect;
    const CToolkitTexture::SImage& picture = texture->GetImage(image);
    const float w = float(std::max(picture.width, 1)), h = float(std::max(picture.height, 1));
    IToolkitRenderer& renderer = Toolkit().Renderer();
    const float nearBias = 32.0f * renderer.GetNearTexelBias(), farBias = 32.0f * renderer.GetFarTexelBias();
    // Whole-number division, so the correction stays 0 until the sizes differ by at least the
    // screen size less one: 64 pixels showing 32 texels give 32 / 63 = 0, showing 1 texel 63 / 63
    // = 1. Sizes below 2 would divide by zero or less.
    const int32_t cx = screen.Width() < 2 ? 0 : (screen.Width() - source.Width()) / (screen.Width() - 1);
    const int32_t cy = screen.Height() < 2 ? 0 : (screen.Height() - source.Height()) / (screen.Height() - 1);
    const float uv[4] = {(nearBias + float(source.left)) / w, (farBias + float(source.right + cx)) / w,
                         (nearBias + float(source.top)) / h, (farBias + float(source.bottom + cy)) / h};
    CDrawPart* quad = new CDrawPart(screen);
    quad->Set(uv, texture, image, 0xFFFFFFFF, 0, true, false, 0, 0);
    block->m_frameQuads.Add(quad);
    quad->Release();
}

CProgressBar::~CProgressBar()
{
    if (m_fill != nullptr)
        m_fill->DropOwner();
    ReleaseRef(&m_fill);
}

bool CProgressBar::Create(uint32_t style, const SUiRect& rect, CDialog* parent, int32_t id, CSkin* skin)
{
    if (skin == nullptr)
        skin = Toolkit().GetSkin(kProgressBarSkin);
    CSkin* fillSkin = PieceSkin(skin, 0);
    if (CreateControl(ControlStateFromStyle(style), rect, skin, parent, id,
                      (style & kStylePopup) != 0 ? kPlacePixels : 0) == 0)
        return false;
    // The fill starts with no extent at the left or bottom inner edge, and m_length is its full
    // extent. A vertical bar from 100 to 300 with 10-pixel borders starts at 290 with a length of
    // 180.
    SUiRect fill = m_rect;
    if (IsHorizontal()) {
        fill.left = m_rect.left + RectWidth(skin, kRectLeft);
        fill.right = fill.left;
        m_length = (m_rect.right - RectWidth(skin, kRectRight)) - fill.left;
    } else {
        fill.bottom = m_rect.bottom - RectHeight(skin, kRectBottom);
        fill.top = fill.bottom;
        m_length = fill.bottom - (m_rect.top + RectHeight(skin, kRectTop));
    }
    if (m_fill != nullptr)
        m_fill->DropOwner();
    ReleaseRef(&m_fill);
    m_fill = new CProgressFill;
    return m_fill->Init(fill, fillSkin, this, IsHorizontal(), 0.0f) != 0;
}

float CProgressBar::Fraction() const
{
    if (m_maximum == m_minimum)
        return 0.0f;
    return float(double(m_position) / (double(m_maximum) - double(m_minimum)));
}

// Replaces the fill with a new element, taking skin and fixed edge from the old one: left for a
// horizontal bar, bottom for a vertical one. With bottom 290, length 180 and fraction 0.5 the top
// becomes 200. The old rectangle must be read before the old fill is released.
int CProgressBar::RebuildFill(float fraction)
{
    if (m_fill == nullptr)
        return 0;
    SUiRect rect = m_fill->GetRect();
    CSkin* skin = m_fill->GetSkin();
    if (IsHorizontal())
        rect.right = TruncToInt(double(fraction) * m_length + rect.left);
    else
        rect.top = TruncToInt(double(rect.bottom) - double(fraction) * m_length);
    CProgressFill* fill = new CProgressFill;
    m_fill->DropOwner();
    ReleaseRef(&m_fill);
    m_fill = fill;
    return m_fill->Init(rect, skin, this, IsHorizontal(), fraction);
}

int CProgressBar::SetRange(int32_t minimum, int32_t maximum)
{
    m_minimum = minimum;
    m_maximum = maximum;
    return RebuildFill(Fraction());
}

int32_t CProgressBar::SetPos(int32_t position)
{
    if (position == m_position)
        return position;
    m_position = position;
    RebuildFill(Fraction());
    return position;
}
