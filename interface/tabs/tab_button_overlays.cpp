// The tab button panel's overlay bars: a progress bar laid over the bottom of an entry's button
// (how far the production of the entry's type has come, for example), with the button's bottom
// texts moved up above it while it is shown. The users set which entries show a bar and with
// which range; a scroll rebinds the slots, so a bar follows its entry.

#include "interface/tabs/tab_button_panel.h"

#include "interface/panels/panel_skins.h"
#include "ui/controls/anim_button.h"
#include "ui/controls/control.h"
#include "ui/controls/scroll_bar.h"
#include "ui/skin.h"
#include "ui/toolkit.h"

#include <cstdlib>

namespace {

constexpr uint32_t kOverlayStyle = 0x90800000;
constexpr uint32_t kDetailStyle = 0x90000000;
constexpr uint32_t kExtraStyle = 0x90000002;

// The product is cut toward zero, so an inset of 2 becomes 3 at a scale of 1.5 but stays 2 at
// 1.25.
int32_t Scaled(int32_t value) { return static_cast<int32_t>(float(value) * Toolkit().GetVerticalScale()); }

} // namespace

// Records the entry's wish only; no control is made or destroyed here. The bar follows when
// ShowOverlayBar or HideOverlayBar is called for the slot, or at the next RefreshOverlayBars.
void CTabButtonPanel::SetOverlayShown(int32_t index, bool shown)
{
    if (SEntry* entry = Entry(index); entry != nullptr && HasOverlayBars())
        entry->overlayShown = shown ? 1 : 0;
}

// Makes the detail and extra texts of a slot again at the bottom of the button, or above its bar.
void CTabButtonPanel::RemakeBottomTexts(int32_t slot, bool aboveBar)
{
    SSlot& s = m_slots[size_t(slot)];
    if (!s.button)
        return;
    const SUiRect inner = InnerRect(s.button.Get());
    const int32_t inset = Scaled(GetOverlayInset());
    const int32_t lineHeight = LineHeight();
    CSkin* overlaySkin = GetOverlaySkin() != nullptr ? GetOverlaySkin() : PanelSkinAt(PanelSkin::Overlay);
    const int32_t barHeight = overlaySkin != nullptr ? std::abs(overlaySkin->m_fixedHeight) : 0;
    // With inner.bottom 100, an inset of 2, a bar 10 high and a line height of 12, the texts span
    // 74 to 88 above the bar and 86 to 100 without it. ShowOverlayBar puts the bar at 88 to 98, so
    // both methods must take the same skin and inset or texts and bar no longer meet.
    const int32_t bottom = aboveBar ? inner.bottom - inset - barHeight : inner.bottom;
    const int32_t top = bottom - inset - lineHeight;
    const int32_t split = inner.left + inner.Width() * 3 / 5;
    // A slot past the last entry gives null here, and its texts are then made empty.
    const SEntry* entry = Entry(m_firstVisible + slot);
    CDialog* over = s.button->GetOverlay();
    CSkin* font = PanelSkinAt(PanelSkin::NameFont);
    const bool tooltips = TooltipsOn();
    // A control that exists is made again in its new place; a missing one is made only if the
    // panel has this text and does not move it into the tooltip. The old control is destroyed
    // first because the new one takes the same id.
    if (s.detail || (HasDetailText() && (!tooltips || !DetailTextInTooltip()))) {
        if (s.detail)
            s.detail->Destroy();
        s.detail = TRefPtr<CStaticText>::Adopt(new CStaticText);
        if (!s.detail->Create(entry != nullptr ? entry->detail : CRefWString(), kDetailStyle,
                              {inner.left + inset, top, split, bottom}, over, TabItem::Detail0 + slot, font))
            s.detail = TRefPtr<CStaticText>();
    }
    if (s.extra || (HasExtraText() && (!tooltips || !ExtraTextInTooltip()))) {
        if (s.extra)
            s.extra->Destroy();
        s.extra = TRefPtr<CStaticText>::Adopt(new CStaticText);
        if (!s.extra->Create(entry != nullptr ? entry->extra : CRefWString(), kExtraStyle,
                             {split, top, inner.right - inset, bottom}, over, TabItem::Extra0 + slot, font))
            s.extra = TRefPtr<CStaticText>();
    }
}

// The maximum and value go to the control and not into the entry, so the next RefreshOverlayBars
// replaces them with the entry's stored numbers, or drops the bar if overlayShown is 0.
void CTabButtonPanel::ShowOverlayBar(int32_t slot, int32_t maximum, int32_t value)
{
    if (slot < 0 || slot >= m_visibleCount || slot >= GetSlotCount())
        return;
    // Removes a bar already in the slot, whose id the new one takes, and returns the texts to the
    // bottom, where they stay if Create fails below.
    HideOverlayBar(slot);
    SSlot& s = m_slots[size_t(slot)];
    if (!s.button)
        return;
    const SUiRect inner = InnerRect(s.button.Get());
    const int32_t inset = Scaled(GetOverlayInset());
    CSkin* skin = GetOverlaySkin() != nullptr ? GetOverlaySkin() : PanelSkinAt(PanelSkin::Overlay);
    const int32_t barHeight = skin != nullptr ? std::abs(skin->m_fixedHeight) : 0;
    s.overlay = TRefPtr<CProgressBar>::Adopt(new CProgressBar);
    if (!s.overlay->Create(
            kOverlayStyle,
            {inner.left + inset, inner.bottom - inset - barHeight, inner.right - inset, inner.bottom - inset},
            s.button->GetOverlay(), TabItem::Overlay0 + slot, skin)) {
        s.overlay = TRefPtr<CProgressBar>();
        return;
    }
    s.overlay->SetRange(0, maximum);
    s.overlay->SetPos(value);
    RemakeBottomTexts(slot, true);
}

// Leaves the entry's overlayShown alone, so RefreshOverlayBars brings the bar back unless
// SetOverlayShown has cleared it.
void CTabButtonPanel::HideOverlayBar(int32_t slot)
{
    if (slot < 0 || slot >= m_visibleCount || slot >= GetSlotCount() || !m_slots[size_t(slot)].overlay)
        return;
    SSlot& s = m_slots[size_t(slot)];
    s.overlay->Destroy();
    s.overlay = TRefPtr<CProgressBar>();
    RemakeBottomTexts(slot, false);
}

void CTabButtonPanel::RefreshOverlayBars()
{
    // The old bars all go first, because after a scroll a slot stands for another entry. With
    // m_firstVisible at 6, slot 2 then takes its bar from entry 8.
    for (int32_t i = 0; i < GetSlotCount(); ++i)
        if (m_slots[size_t(i)].overlay)
            HideOverlayBar(i);
    for (int32_t i = 0; i < GetSlotCount() && m_firstVisible + i < m_entryCount; ++i) {
        const SEntry& entry = m_entries[size_t(m_firstVisible + i)];
        if (entry.overlayShown != 0)
            ShowOverlayBar(i, entry.overlayMax, entry.overlayValue);
    }
}

void CTabButtonPanel::SetOverlayValue(int32_t index, int32_t value)
{
    SEntry* entry = Entry(index);
    if (entry == nullptr || !HasOverlayBars())
        return;
    // Stored before the slot is looked at, so an entry scrolled out of view keeps its progress for
    // when its bar is next made.
    entry->overlayValue = value;
    const int32_t slot = index - m_firstVisible;
    if (index >= m_firstVisible && index < m_firstVisible + m_visibleCount && slot < GetSlotCount())
        if (CProgressBar* bar = m_slots[size_t(slot)].overlay.Get())
            bar->SetPos(value);
}

void CTabButtonPanel::SetOverlayRange(int32_t index, int32_t maximum, int32_t value)
{
    SEntry* entry = Entry(index);
    if (entry == nullptr || !HasOverlayBars())
        return;
    entry->overlayValue = value;
    entry->overlayMax = maximum;
    const int32_t slot = index - m_firstVisible;
    if (index >= m_firstVisible && index < m_firstVisible + m_visibleCount && slot < GetSlotCount())
        if (CProgressBar* bar = m_slots[size_t(slot)].overlay.Get()) {
            bar->SetRange(0, maximum);
            bar->SetPos(value);
        }
}
