// The tab button panel's grid: the layout that cuts the page into the scroll arrows and the grid,
// the controls of a slot (button, badge, label, detail and extra texts, two bars) and the rebinding
// of existing slots to other entries after a scroll. Sizes are screen pixels; design sizes are
// multiplied by the interface's vertical scale and truncated.

#include "interface/tabs/tab_button_panel.h"

#include "interface/panels/panel_console_variables.h"
#include "interface/panels/panel_skins.h"
#include "interface/panels/styled_text.h"
#include "ui/controls/anim_button.h"
#include "ui/controls/control.h"
#include "ui/controls/scroll_bar.h"
#include "ui/skin.h"
#include "ui/text/attached_text.h"
#include "ui/toolkit.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr uint32_t kArrowStyle = 0x90000000;
constexpr uint32_t kButtonStyle = 0x90000000;
constexpr uint32_t kCheckButtonStyle = 0x90001003;
// The hidden button styles equal the shown ones without the 0x10000000 bit (0x90001003 becomes
// 0x80001003), so a placeholder is the same kind of button as a filled slot and just has to be
// shown.
constexpr uint32_t kHiddenButtonStyle = 0x80000000;
constexpr uint32_t kHiddenCheckButtonStyle = 0x80001003;
constexpr uint32_t kLeftLabelStyle = 0x9080000C;
constexpr uint32_t kRightLabelStyle = 0x90800002;
constexpr uint32_t kDetailStyle = 0x90000000;
constexpr uint32_t kExtraStyle = 0x90000002;
constexpr uint32_t kBarShownStyle = 0x90800000;
constexpr uint32_t kBarHiddenStyle = 0x80800000;
constexpr uint32_t kBadgeStyle = 0x90000000;
// The record of a skin's first part that gives its border width.
constexpr uint16_t kTagBorder = 3;

float Scale() { return Toolkit().GetVerticalScale(); }
// At a scale of 1.5 a size of 5 becomes 7, and at 0.4 a size of 2 becomes 0, so a small gap or
// margin can vanish.
int32_t Scaled(int32_t value) { return static_cast<int32_t>(float(value) * Scale()); }

// Callers may pass an entry's badge number unchecked; one outside the skin table simply means that
// the entry has no badge.
bool IsValidSkinIndex(int32_t index)
{
    return index >= 0 && index < Toolkit().GetSkinCount() && Toolkit().GetSkin(index) != nullptr;
}

int32_t SkinHeight(const CSkin* skin) { return skin != nullptr ? std::abs(skin->m_fixedHeight) : 0; }

// Ends the control before the reference to it is dropped. An empty reference is left alone, so a
// slot that was built only in part can be passed in as well.
template <class T>
void DestroyControl(TRefPtr<T>& control)
{
    if (control) {
        control->Destroy();
        control = TRefPtr<T>();
    }
}

} // namespace

// Creates the two arrows and works out the grid, but makes no slots. It also empties the entry
// list, so entries have to be added after it and Rebuild called to create their controls. The
// result is 1 even when an arrow could not be created.
int CTabButtonPanel::Layout(const SUiRect& rect)
{
    const int32_t W = rect.Width(), H = rect.Height();
    const int32_t v = IsVertical();
    // With -1 the shape of the page decides, and a square page counts as vertical. Otherwise 0
    // means horizontal and other values mean vertical.
    m_horizontal = v == -1 ? W > H : v == 0;

    // The arrows, grown by whole steps of their skin's picture to half the page.
    int32_t arrowWidth = 0, arrowHeight = 0;
    if (!m_horizontal) {
        const int32_t aw = std::abs(PanelSkinWidth(PanelSkin::PageBackVertical));
        const int32_t step = PanelSkinPartWidth(PanelSkin::PageBackVertical);
        // With a page 200 wide, an arrow of 40 and a step of 16, three whole steps fit between 40
        // and 100, giving 88. Testing the step first avoids a division by zero.
        arrowWidth = aw + (step > 0 && W / 2 > aw ? step * ((W / 2 - aw) / step) : 0);
        arrowHeight = std::abs(PanelSkinHeight(PanelSkin::PageBackVertical));
    } else {
        const int32_t ah = std::abs(PanelSkinHeight(PanelSkin::PageBackHorizontal));
        const int32_t step = PanelSkinPartHeight(PanelSkin::PageBackHorizontal);
        arrowWidth = std::abs(PanelSkinWidth(PanelSkin::PageBackHorizontal));
        arrowHeight = ah + (step > 0 && H / 2 > ah ? step * ((H / 2 - ah) / step) : 0);
    }
    m_scrollBack = TRefPtr<CButton>::Adopt(new CButton);
    m_scrollForward = TRefPtr<CButton>::Adopt(new CButton);
    SUiRect backRect, forwardRect;
    if (!m_horizontal) {
        // The arrows meet at the middle of the page's edge. On a vertical page the back arrow lies
        // to the right of it and the forward arrow to the left; on a horizontal page back lies
        // below and forward above.
        const int32_t centre = (rect.left + rect.right) / 2;
        backRect = {centre, rect.bottom - arrowHeight, centre + arrowWidth, rect.bottom};
        forwardRect = {centre - arrowWidth, rect.bottom - arrowHeight, centre, rect.bottom};
    } else {
        const int32_t centre = (rect.top + rect.bottom) / 2;
        backRect = {rect.right - arrowWidth, centre, rect.right, centre + arrowHeight};
        forwardRect = {rect.right - arrowWidth, centre - arrowHeight, rect.right, centre};
    }
    // An arrow that cannot be created leaves an empty reference. The grid below gives up the
    // arrow's space all the same, so the slots do not shift.
    if (!m_scrollBack->Create(CRefWString(), kArrowStyle, backRect, this, TabItem::ScrollBack,
                              PanelSkinAt(m_horizontal ? PanelSkin::PageBackHorizontal : PanelSkin::PageBackVertical)))
        m_scrollBack = TRefPtr<CButton>();
    if (!m_scrollForward->Create(
            CRefWString(), kArrowStyle, forwardRect, this, TabItem::ScrollForward,
            PanelSkinAt(m_horizontal ? PanelSkin::PageForwardHorizontal : PanelSkin::PageForwardVertical)))
        m_scrollForward = TRefPtr<CButton>();

    m_gridRect = rect;
    if (!m_horizontal)
        m_gridRect.bottom -= arrowHeight;
    else
        m_gridRect.right -= arrowWidth;
    if (HasGridMargin()) {
        // At scale 1 this leaves 2 pixels at the start of the scroll direction and 4 at the end
        // next to the arrows; the other direction keeps its full size.
        const int32_t margin = Scaled(4);
        if (!m_horizontal) {
            m_gridRect.top += margin / 2;
            m_gridRect.bottom -= margin;
        } else {
            m_gridRect.left += margin / 2;
            m_gridRect.right -= margin;
        }
    }
    AdjustGridRect(m_gridRect);
    // Kept relative to the page and taken after AdjustGridRect, which may still change the grid.
    // SlotRect adds them to the current position, so slots follow a page that has moved.
    m_gridOffsetX = m_gridRect.left - rect.left;
    m_gridOffsetY = m_gridRect.top - rect.top;

    const int32_t r = GetRowCount(), c = GetColumnCount();
    const int32_t cg = Scaled(GetColumnGap()), rg = Scaled(GetRowGap());
    const int32_t gw = m_gridRect.Width(), gh = m_gridRect.Height();
    if (!m_horizontal) {
        // A row count of -1 means as many nearly square buttons as fit. A grid 100 wide and 430
        // high with a gap of 10 gives (430 - 10) / 110 = 3 rows.
        m_rows = r != -1 ? std::max(r, 1) : std::max((gh - rg) / std::max(gw + rg, 1), 1);
        // On a wide enough grid one more row is added if the buttons then stay at least four
        // fifths as high as they are wide. In the example above, 80 <= (430 - 30) / 4 = 100 holds,
        // so there are 4 rows.
        if (r == -1 && float(gw) > 96.0f * Toolkit().GetHorizontalScale() &&
            (gw * 4) / 5 <= (gh - rg * m_rows) / (m_rows + 1))
            ++m_rows;
        if (c == -1 || c < 1) {
            m_columns = 1;
            m_buttonWidth = gw;
        } else {
            m_columns = c;
            m_buttonWidth = (gw - (c - 1) * cg) / c;
        }
        // Buttons are at most a quarter higher than wide: one 100 wide stops at 125, and what is
        // left of the grid's height stays empty.
        m_buttonHeight = std::min((gh - (m_rows - 1) * rg) / m_rows, (m_buttonWidth * 5) / 4);
    } else {
        // The same with the directions swapped, but without the attempt to squeeze in one more
        // column.
        m_columns = c != -1 ? std::max(c, 1) : std::max((gw - cg) / std::max(gh + cg, 1), 1);
        m_buttonWidth = (gw - (m_columns - 1) * cg) / m_columns;
        if (r == -1 || r < 1) {
            m_rows = 1;
            m_buttonHeight = gh;
        } else {
            m_rows = r;
            m_buttonHeight = (gh - (r - 1) * rg) / r;
        }
        // Capped only now because the limit depends on the button height, which has just been
        // settled.
        m_buttonWidth = std::min(m_buttonWidth, (m_buttonHeight * 5) / 4);
    }
    // No more slots than their ids have room for: whole rows (or columns) beyond them are left out.
    if (m_rows * m_columns > kMaxTabSlots) {
        if (!m_horizontal) {
            // The count across the scroll direction is limited first, so the division gives at
            // least 1 and the product stays within the limit. If the limit were 32, a grid of 5
            // columns and 8 rows would keep 6 rows. The button sizes remain those of the larger
            // grid.
            m_columns = std::min(m_columns, kMaxTabSlots);
            m_rows = std::max(kMaxTabSlots / m_columns, 1);
        } else {
            m_rows = std::min(m_rows, kMaxTabSlots);
            m_columns = std::max(kMaxTabSlots / m_rows, 1);
        }
    }
    m_visibleCount = m_rows * m_columns;
    // A first value for wrapping; CreateSlot replaces it with the narrower width inside the
    // button's border.
    m_labelWidth = m_buttonWidth;
    // Entries and scroll position belong to the previous grid and are dropped. The slot controls
    // are not touched here; Rebuild replaces them.
    m_entryCount = 0;
    m_entries.clear();
    m_firstVisible = 0;
    return 1;
}

// Vertical pages are filled row by row, horizontal ones column by column: slot 4 is column 1, row
// 1 with three columns on a vertical page, but column 2, row 0 with two rows on a horizontal one.
// Layout must have run, since it is what makes the divisors at least 1.
SUiRect CTabButtonPanel::SlotRect(int32_t k)
{
    CUIElement* owner = GetParentDialog();
    const SUiRect base = owner != nullptr ? owner->GetContentRect() : GetRect();
    const int32_t x0 = base.left + m_gridOffsetX, y0 = base.top + m_gridOffsetY;
    const int32_t cg = Scaled(GetColumnGap());
    const int32_t rg = Scaled(GetRowGap());
    int32_t x, y;
    if (m_horizontal) {
        x = x0 + (k / m_rows) * (m_buttonWidth + cg);
        y = y0 + (k % m_rows) * (m_buttonHeight + rg);
    } else {
        x = x0 + (k % m_columns) * (m_buttonWidth + cg);
        y = y0 + (k / m_columns) * (m_buttonHeight + rg);
    }
    return {x, y, x + m_buttonWidth, y + m_buttonHeight};
}

// Shrinks the button's content by the border width from its skin. Without a skin, a first part or
// a border record the content rectangle is returned unchanged. The border uses the vertical scale
// on all four sides.
SUiRect CTabButtonPanel::InnerRect(CAnimButton* button) const
{
    SUiRect inner = button->GetContentRect();
    const CSkin* skin = button->GetSkin();
    int32_t length = 0;
    const int32_t* record =
        skin != nullptr && skin->GetPart(0) != nullptr ? skin->FindPartRecord(0, kTagBorder, &length) : nullptr;
    if (record != nullptr && length >= 1) {
        const int32_t border = Scaled(record[0]);
        inner = {inner.left + border, inner.top + border, inner.right - border, inner.bottom - border};
    }
    return inner;
}

int32_t CTabButtonPanel::LineHeight() const
{
    return PanelTextSize(CRefWString(u" "), PanelSkin::NameFont, false).height;
}

// Asks for an entry's model once and keeps the answer. The flag is set even when there is no
// model, so a failed request is not repeated at each scroll.
void CTabButtonPanel::FetchModel(int32_t index)
{
    SEntry* entry = Entry(index);
    if (entry == nullptr || entry->modelFetched)
        return;
    SPreviewSetting view;
    if (GetEntryModel(index, entry->models, &view))
        entry->view = view;
    else
        entry->view.reset();
    entry->modelFetched = true;
}

// Spin is true when a button is created and false when Refresh gives it another entry, so
// scrolling does not set the rotation again.
void CTabButtonPanel::ApplyModel(CAnimButton* button, int32_t index, bool spin)
{
    const SEntry* entry = Entry(index);
    if (button == nullptr || entry == nullptr)
        return;
    const SPreviewSetting view = PreviewView(entry->view ? &*entry->view : nullptr);
    button->SetMeshes(entry->models.Slots(), GetEntryColour(index), view.z, view.x, view.y, view.alpha, view.beta);
    if (!spin)
        return;
    const SPanelConsoleVariables& console = PanelConsoleVariables();
    // The console's speeds, when switched on, replace the entry's own spin for newly created
    // buttons.
    if (console.animUseConsole != 0)
        button->SetRotation(console.animSpeedAlpha, console.animSpeedBeta, console.animSpeedPhi);
    else
        button->SetRotation(GetEntrySpin(index), 0.0f, 0.0f);
}

// Without a tooltip to hold the name, the control is needed for the name even on a panel that has
// no labels.
bool CTabButtonPanel::WantsLabelControl() { return HasLabel() || !TooltipsOn() || !NameInTooltip(); }

// Picks the text in order: the entry's own label, then its name if no tooltip shows it, then
// nothing. A panel without labels whose names are in tooltips leaves the control as it is.
void CTabButtonPanel::FillLabel(CStaticText* label, const SEntry& entry)
{
    if (label == nullptr)
        return;
    // A scratch string shared by the panel: wrapping changes it in place and so leaves the entry's
    // stored text unwrapped. Its content lasts only until the next use.
    CRefWString& text = m_scratchPiece;
    if (HasLabel() && !entry.label.IsEmpty())
        text = entry.label;
    else if (!TooltipsOn() || !NameInTooltip())
        text = entry.name;
    else if (HasLabel())
        text.Empty();
    else
        return;
    // Wraps to m_labelWidth, which must be set by then. The comparison comes after the wrapping
    // because the control holds wrapped text.
    WrapStyledText(text, m_labelWidth, PanelSkinAt(PanelSkin::NameFont), -1, true, false);
    if (!(label->GetText() == text))
        label->SetText(text);
}

// Builds all the controls of a slot for one entry. The index must name an existing entry, as
// Rebuild ensures; the slot number is checked here.
void CTabButtonPanel::CreateSlot(int32_t slot, int32_t index)
{
    if (slot < 0 || slot >= kMaxTabSlots)
        return;
    if (GetSlotCount() <= slot)
        m_slots.resize(size_t(slot) + 1);
    // Taken after the resize, which may move the slots in memory.
    SSlot& s = m_slots[size_t(slot)];
    FetchModel(index);
    SEntry& entry = m_entries[size_t(index)];

    s.button = TRefPtr<CAnimButton>::Adopt(new CAnimButton);
    if (!s.button->Create(HasCheckMarks() ? kCheckButtonStyle : kButtonStyle, SlotRect(slot), this,
                          TabItem::Button0 + slot, GetButtonSkin())) {
        s.button = TRefPtr<CAnimButton>();
        // The other controls are created on the button's overlay, so without a button the slot
        // stays empty; Refresh skips it.
        return;
    }
    if (HasCheckMarks())
        s.button->SetChecked(entry.checkMark);
    ApplyModel(s.button.Get(), index, true);
    CDialog* over = s.button->GetOverlay();
    const SUiRect inner = InnerRect(s.button.Get());
    const int32_t lineHeight = LineHeight();
    const int32_t inset = Scaled(GetOverlayInset());
    const bool tooltips = TooltipsOn();

    if (HasBadges() && IsValidSkinIndex(entry.badgeSkin)) {
        CSkin* skin = Toolkit().GetSkin(entry.badgeSkin);
        // The skin gives the badge its size, and a negative size counts by its amount. Unlike the
        // text insets it is not scaled.
        const int32_t w = std::abs(skin->m_fixedWidth), h = std::abs(skin->m_fixedHeight);
        const int32_t x = BadgeOnLeft() ? inner.left : inner.right - w;
        s.badge = TRefPtr<CBadgeButton>::Adopt(new CBadgeButton);
        if (s.badge->Create(CRefWString(), kBadgeStyle, {x, inner.top, x + w, inner.top + h}, over,
                            TabItem::Badge0 + slot, skin))
            s.badge->Enable(entry.badgeEnabled);
        else
            s.badge = TRefPtr<CBadgeButton>();
    }
    if (tooltips)
        AddSlotTooltip(slot, index);
    if (WantsLabelControl()) {
        s.label = TRefPtr<CStaticText>::Adopt(new CStaticText);
        // Four text lines high, to leave room for a wrapped label.
        if (s.label->Create(CRefWString(), LabelLeftAligned() ? kLeftLabelStyle : kRightLabelStyle,
                            {inner.left, inner.top, inner.right, inner.top + 4 * lineHeight}, over,
                            TabItem::Label0 + slot, PanelSkinAt(PanelSkin::NameFont))) {
            // Must come before FillLabel, which wraps to this width.
            m_labelWidth = inner.Width();
            FillLabel(s.label.Get(), entry);
        } else {
            s.label = TRefPtr<CStaticText>();
        }
    }
    // The detail text gets the left three fifths and the extra text the rest: from 10 with a width
    // of 100 the split is at 70. Both rectangles reach down to the bottom edge, with the inset
    // added above the line height.
    const int32_t split = inner.left + inner.Width() * 3 / 5;
    const SUiRect detailRect{inner.left + inset, inner.bottom - inset - lineHeight, split, inner.bottom};
    const SUiRect extraRect{split, inner.bottom - inset - lineHeight, inner.right - inset, inner.bottom};
    if (HasDetailText() && (!tooltips || !DetailTextInTooltip())) {
        s.detail = TRefPtr<CStaticText>::Adopt(new CStaticText);
        if (!s.detail->Create(entry.detail, kDetailStyle, detailRect, over, TabItem::Detail0 + slot,
                              PanelSkinAt(PanelSkin::NameFont)))
            s.detail = TRefPtr<CStaticText>();
    }
    if (HasExtraText() && (!tooltips || !ExtraTextInTooltip())) {
        s.extra = TRefPtr<CStaticText>::Adopt(new CStaticText);
        if (!s.extra->Create(entry.extra, kExtraStyle, extraRect, over, TabItem::Extra0 + slot,
                             PanelSkinAt(PanelSkin::NameFont)))
            s.extra = TRefPtr<CStaticText>();
    }
    const bool nameInTooltip = tooltips && NameInTooltip();
    const int32_t two = Scaled(2);
    CSkin* firstSkin = HasFirstBar() ? GetFirstBarSkin() : nullptr;
    const int32_t h1 = SkinHeight(firstSkin);
    const int32_t barWidth = inner.Width() * 2 / 3;
    // A negative value means that the entry has no such bar. The control is still created, hidden,
    // so that Refresh can show it when an entry that has a value scrolls into the slot.
    const auto makeBar = [&](TRefPtr<CProgressBar>& bar, CSkin* skin, int32_t top, int32_t height, int32_t id,
                             int32_t value) {
        bar = TRefPtr<CProgressBar>::Adopt(new CProgressBar);
        if (!bar->Create(value < 0 ? kBarHiddenStyle : kBarShownStyle,
                         {inner.left + two, top, inner.left + two + barWidth, top + height}, over, id, skin)) {
            bar = TRefPtr<CProgressBar>();
            return;
        }
        bar->SetRange(0, 100);
        if (value >= 0)
            bar->SetPos(value);
    };
    if (firstSkin != nullptr) {
        // Bars go to the top when the name is in the tooltip and leaves that space free, otherwise
        // to the bottom.
        const int32_t top = nameInTooltip ? inner.top + two : inner.bottom - two - h1;
        makeBar(s.firstBar, firstSkin, top, h1, TabItem::FirstBar0 + slot, entry.firstBar);
    }
    CSkin* secondSkin = HasSecondBar() ? GetSecondBarSkin() : nullptr;
    if (secondSkin != nullptr && (!HasFirstBar() || firstSkin != nullptr)) {
        const int32_t h2 = SkinHeight(secondSkin);
        // Moves the second bar past the first. With bars 8 high, a gap of 2 and an inner bottom of
        // 100, the first covers 90 to 98 and the second 80 to 88.
        const int32_t beside = HasFirstBar() ? h1 + two : 0;
        const int32_t top = nameInTooltip ? inner.top + two + beside : inner.bottom - two - h2 - beside;
        makeBar(s.secondBar, secondSkin, top, h2, TabItem::SecondBar0 + slot, entry.secondBar);
    }
}

// Prepares a slot beyond the last entry: a hidden button with empty texts and hidden bars, without
// a badge or tooltip. Refresh can then fill and show it after a scroll without building the slot
// anew.
void CTabButtonPanel::CreatePlaceholder(int32_t slot)
{
    if (slot < 0 || slot >= kMaxTabSlots)
        return;
    if (GetSlotCount() <= slot)
        m_slots.resize(size_t(slot) + 1);
    SSlot& s = m_slots[size_t(slot)];
    s.button = TRefPtr<CAnimButton>::Adopt(new CAnimButton);
    if (!s.button->Create(HasCheckMarks() ? kHiddenCheckButtonStyle : kHiddenButtonStyle, SlotRect(slot), this,
                          TabItem::Button0 + slot, GetButtonSkin())) {
        s.button = TRefPtr<CAnimButton>();
        return;
    }
    const SPanelConsoleVariables& console = PanelConsoleVariables();
    // Set here because Refresh does not set the rotation. The slot has no entry yet, so the spin
    // of entry 0 is used.
    if (console.animUseConsole != 0)
        s.button->SetRotation(console.animSpeedAlpha, console.animSpeedBeta, console.animSpeedPhi);
    else
        s.button->SetRotation(GetEntrySpin(0), 0.0f, 0.0f);
    CDialog* over = s.button->GetOverlay();
    const SUiRect inner = InnerRect(s.button.Get());
    const int32_t lineHeight = LineHeight();
    const int32_t inset = Scaled(GetOverlayInset());
    const bool tooltips = TooltipsOn();
    CSkin* font = PanelSkinAt(PanelSkin::NameFont);
    const auto text = [&](TRefPtr<CStaticText>& control, uint32_t style, const SUiRect& rect, int32_t id) {
        control = TRefPtr<CStaticText>::Adopt(new CStaticText);
        if (!control->Create(CRefWString(), style, rect, over, id, font))
            control = TRefPtr<CStaticText>();
    };
    if (WantsLabelControl())
        text(s.label, LabelLeftAligned() ? kLeftLabelStyle : kRightLabelStyle,
             {inner.left, inner.top, inner.right, inner.top + 4 * lineHeight}, TabItem::Label0 + slot);
    const int32_t split = inner.left + inner.Width() * 3 / 5;
    if (HasDetailText() && (!tooltips || !DetailTextInTooltip()))
        text(s.detail, kDetailStyle, {inner.left + inset, inner.bottom - inset - lineHeight, split, inner.bottom},
             TabItem::Detail0 + slot);
    if (HasExtraText() && (!tooltips || !ExtraTextInTooltip()))
        text(s.extra, kExtraStyle, {split, inner.bottom - inset - lineHeight, inner.right - inset, inner.bottom},
             TabItem::Extra0 + slot);
    const int32_t two = Scaled(2);
    const int32_t barWidth = inner.Width() * 2 / 3;
    CSkin* firstSkin = HasFirstBar() ? GetFirstBarSkin() : nullptr;
    const auto hiddenBar = [&](TRefPtr<CProgressBar>& bar, CSkin* skin, int32_t id) {
        bar = TRefPtr<CProgressBar>::Adopt(new CProgressBar);
        const int32_t h = SkinHeight(skin);
        if (!bar->Create(kBarHiddenStyle,
                         {inner.left + two, inner.bottom - two - h, inner.left + two + barWidth, inner.bottom - two},
                         over, id, skin))
            bar = TRefPtr<CProgressBar>();
        else
            bar->SetRange(0, 100);
    };
    if (firstSkin != nullptr)
        hiddenBar(s.firstBar, firstSkin, TabItem::FirstBar0 + slot);
    CSkin* secondSkin = HasSecondBar() ? GetSecondBarSkin() : nullptr;
    if (secondSkin != nullptr && (!HasFirstBar() || firstSkin != nullptr))
        hiddenBar(s.secondBar, secondSkin, TabItem::SecondBar0 + slot);
}

void CTabButtonPanel::DestroySlots()
{
    // Controls on the overlay go before the button that owns the overlay.
    for (SSlot& s : m_slots) {
        DestroyControl(s.overlay);
        DestroyControl(s.firstBar);
        DestroyControl(s.secondBar);
        DestroyControl(s.label);
        DestroyControl(s.detail);
        DestroyControl(s.extra);
        DestroyControl(s.badge);
        DestroyControl(s.button);
    }
    m_slots.clear();
}

void CTabButtonPanel::Rebuild()
{
    DestroyTooltips();
    DestroySlots();
    // With 10 entries, 6 visible slots and the first visible entry 8, the end is 10: slots 0 and 1
    // get entries and slots 2 to 5 become placeholders.
    const int32_t end = std::min(m_firstVisible + m_visibleCount, m_entryCount);
    for (int32_t e = m_firstVisible; e < end; ++e)
        CreateSlot(e - m_firstVisible, e);
    // Placeholders are made only when there are more entries than slots, that is, when scrolling
    // can bring entries into them. With 4 entries for 6 slots just 4 slots exist.
    if (m_visibleCount < m_entryCount)
        for (int32_t k = end - m_firstVisible; k < m_visibleCount; ++k)
            CreatePlaceholder(k);
    if (HasOverlayBars())
        RefreshOverlayBars();
}

void CTabButtonPanel::Refresh()
{
    // The name is the toolkit's refresh as well: the page's own draw blocks are made first, or
    // the page (and with it every slot) would never be drawn.
    CTabPage::Refresh();
    const bool tooltips = TooltipsOn();
    // Tooltips describe entries and not slots, so they are removed here and added again below for
    // the entries now shown.
    if (tooltips)
        DestroyTooltips();
    int32_t k = 0;
    // Stops at the end of the grid, of the entries or of the built slots, whichever comes first; k
    // is kept for the loop that hides the rest.
    for (; k < m_visibleCount && m_firstVisible + k < m_entryCount && k < GetSlotCount(); ++k) {
        const int32_t e = m_firstVisible + k;
        SSlot& s = m_slots[size_t(k)];
        if (!s.button)
            continue;
        // The button may have been hidden as a placeholder or by an earlier Refresh near the end
        // of the list.
        s.button->ShowControl(5);
        SEntry& entry = m_entries[size_t(e)];
        if (HasCheckMarks())
            s.button->SetChecked(entry.checkMark);
        FetchModel(e);
        ApplyModel(s.button.Get(), e, false);
        if (HasBadges()) {
            // A badge is kept only if its skin is the same, because its size and position come
            // from the skin; otherwise it is destroyed and built again as in CreateSlot.
            const bool keep = s.badge && IsValidSkinIndex(entry.badgeSkin) &&
                              s.badge->GetSkin() == Toolkit().GetSkin(entry.badgeSkin);
            if (keep) {
                s.badge->Enable(entry.badgeEnabled);
            } else {
                DestroyControl(s.badge);
                if (IsValidSkinIndex(entry.badgeSkin)) {
                    CSkin* skin = Toolkit().GetSkin(entry.badgeSkin);
                    const SUiRect inner = InnerRect(s.button.Get());
                    const int32_t w = std::abs(skin->m_fixedWidth), h = std::abs(skin->m_fixedHeight);
                    const int32_t x = BadgeOnLeft() ? inner.left : inner.right - w;
                    s.badge = TRefPtr<CBadgeButton>::Adopt(new CBadgeButton);
                    if (s.badge->Create(CRefWString(), kBadgeStyle, {x, inner.top, x + w, inner.top + h},
                                        s.button->GetOverlay(), TabItem::Badge0 + k, skin))
                        s.badge->Enable(entry.badgeEnabled);
                    else
                        s.badge = TRefPtr<CBadgeButton>();
                }
            }
        }
        if (tooltips)
            AddSlotTooltip(k, e);
        // The last branch clears a label left by the slot's previous entry when the new entry has
        // none and its name is in the tooltip.
        if (s.label) {
            if (HasLabel() && !entry.label.IsEmpty())
                FillLabel(s.label.Get(), entry);
            else if (!tooltips || !NameInTooltip())
                FillLabel(s.label.Get(), entry);
            else if (HasLabel() && !s.label->GetText().IsEmpty())
                s.label->SetText(CRefWString());
        }
        if (s.detail && !(s.detail->GetText() == entry.detail))
            s.detail->SetText(entry.detail);
        if (s.extra && !(s.extra->GetText() == entry.extra))
            s.extra->SetText(entry.extra);
        for (auto [bar, value] :
             {std::pair{s.firstBar.Get(), entry.firstBar}, std::pair{s.secondBar.Get(), entry.secondBar}}) {
            if (bar == nullptr)
                continue;
            // A negative value hides the bar without destroying it, so a later entry with a value
            // can show it again.
            if (value < 0) {
                bar->ShowControl(0);
            } else {
                bar->ShowControl(5);
                bar->SetPos(value);
            }
        }
    }
    // Slots past the last entry lose only their visible button; their controls stay for the next
    // scroll back.
    for (; k < GetSlotCount(); ++k)
        if (m_slots[size_t(k)].button)
            m_slots[size_t(k)].button->ShowControl(0);
    if (HasOverlayBars())
        RefreshOverlayBars();
}
