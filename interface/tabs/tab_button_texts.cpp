// The tab button panel's tooltips and entry texts: how a slot's tooltip is composed from the
// entry's name, description, detail and extra texts, which element shows it (a plain attached text
// or a two-stage tooltip whose second stage is the description), how the tooltips follow the tab
// pages, and how one entry's label and extra text change while the panel is shown.

#include "interface/tabs/tab_button_panel.h"

#include "interface/controller/options/interface_options.h"
#include "interface/panels/panel_skins.h"
#include "interface/panels/styled_text.h"
#include "ui/controls/anim_button.h"
#include "ui/controls/control.h"
#include "ui/text/attached_text.h"
#include "ui/toolkit.h"
#include "ui/tooltips/two_stage_tooltip.h"

namespace {

// The line break goes in only when the text already holds something, so a tooltip without a name
// starts directly with its first piece.
void AppendPiece(CRefWString& text, const CRefWString& piece)
{
    if (!text.IsEmpty())
        text += u'\n';
    text += piece;
}

} // namespace

bool CTabButtonPanel::TooltipsOn() { return PanelOptions().showDescriptionsAsTooltips != 0 || WantsTooltips(); }

// Builds the tooltip of entry `index` on the button of `slot`. The result is an empty reference
// when the entry or the button is missing or the attachment fails, and AddSlotTooltip stores that
// empty reference too.
TRefPtr<CAttachedText> CTabButtonPanel::ComposeTooltip(int32_t index, int32_t slot)
{
    const SEntry* entry = Entry(index);
    CAnimButton* button = GetSlotButton(slot);
    if (entry == nullptr || button == nullptr)
        return {};
    const bool second = HasSecondTooltipText();
    const bool keepMarkup = KeepTooltipMarkup();
    // The texts are built in scratch members shared by all calls, so both must be emptied first:
    // when the name is not part of the tooltip, nothing below assigns them before the pieces are
    // appended.
    CRefWString& first = m_scratchFirst;
    CRefWString& secondText = m_scratchSecond;
    first.Empty();
    secondText.Empty();
    if (NameInTooltip()) {
        first = entry->name;
        if (second)
            secondText = entry->description;
        // Markup is stripped before wrapping, so the lines are broken in the text that will really
        // be shown.
        if (!keepMarkup) {
            StripTextMarkup(first);
            if (second)
                StripTextMarkup(secondText);
        }
        if (WrapTooltipText()) {
            CSkin* skin = PanelSkinAt(PanelSkin::Tooltip);
            // The wrap width is twice the label width: a label width of 90 passes 180.
            WrapStyledText(first, 2 * m_labelWidth, skin, -1, keepMarkup, false);
            if (second)
                WrapStyledText(secondText, 2 * m_labelWidth, skin, -1, keepMarkup, false);
        }
    }
    // Appends one formatted text to the first stage and, if there is one, to the second stage as
    // well. Empty stored texts add no blank line.
    const auto addPiece = [&](bool has, bool inTooltip, const CRefWString& stored, bool detail) {
        if (!has || !inTooltip || stored.IsEmpty())
            return;
        CRefWString& piece = m_scratchPiece;
        piece.Empty();
        if (detail)
            FormatDetailText(stored, piece);
        else
            FormatExtraText(stored, piece);
        AppendPiece(first, piece);
        if (second)
            AppendPiece(secondText, piece);
    };
    // The order of these two calls fixes the order of the lines: name A, detail B and extra C give
    // A, B and C on three lines.
    addPiece(HasDetailText(), DetailTextInTooltip(), entry->detail, true);
    addPiece(HasExtraText(), ExtraTextInTooltip(), entry->extra, false);

    TRefPtr<CAttachedText> element =
        second ? TRefPtr<CAttachedText>::Adopt(new CTwoStageTooltip(Toolkit(), first, secondText, 0))
               : TRefPtr<CAttachedText>::Adopt(new CAttachedText(Toolkit()));
    if (element->Attach(first, button, keepMarkup ? CAttachedText::kPlaceMarkup : 0) == 0)
        return {};
    // A tooltip made while another page is in front starts hidden.
    if (!IsCurrentPage())
        element->SetVisible(0);
    return element;
}

// An empty reference is pushed as well, because the position in m_tooltips must stay equal to the
// slot number.
void CTabButtonPanel::AddSlotTooltip(int32_t slot, int32_t index) { m_tooltips.push_back(ComposeTooltip(index, slot)); }

void CTabButtonPanel::DestroyTooltips()
{
    for (size_t i = 0; i < m_tooltips.size(); ++i) {
        TRefPtr<CAttachedText>& tooltip = m_tooltips[i];
        if (!tooltip)
            continue;
        tooltip->SetVisible(0);
        tooltip->Destroy();
        // The button is detached only if it still points at this tooltip, so a text attached to it
        // by someone else survives.
        if (CAnimButton* button = GetSlotButton(int32_t(i));
            button != nullptr && button->GetAttached() == tooltip.Get())
            button->AttachText(nullptr);
    }
    m_tooltips.clear();
}

void CTabButtonPanel::ReleaseSlotTooltips() { DestroyTooltips(); }

void CTabButtonPanel::CreateSlotTooltips()
{
    DestroyTooltips();
    if (!TooltipsOn())
        return;
    // Stops at the first of three limits: the visible count, the end of the entries and the number
    // of slots. With first visible 4, visible count 5 and 7 entries, slots 0 to 2 get the tooltips
    // of entries 4 to 6.
    for (int32_t k = 0; k < m_visibleCount && m_firstVisible + k < m_entryCount && k < GetSlotCount(); ++k)
        AddSlotTooltip(k, m_firstVisible + k);
}

void CTabButtonPanel::SetEntryLabel(int32_t index, const CRefWString& text)
{
    SEntry* entry = Entry(index);
    if (entry == nullptr || !HasLabel())
        return;
    // Stored before the visibility test, so an entry outside the shown range keeps its new label
    // too.
    entry->label = text;
    const int32_t slot = index - m_firstVisible;
    if (index < m_firstVisible || index >= m_firstVisible + m_visibleCount || slot >= GetSlotCount())
        return;
    CStaticText* label = GetSlotLabel(slot);
    if (label == nullptr)
        return;
    // An empty label is left blank only when the tooltip already gives the name; otherwise
    // FillLabel decides what the element shows.
    if (!text.IsEmpty() || !TooltipsOn() || !NameInTooltip()) {
        FillLabel(label, *entry);
    } else if (!label->GetText().IsEmpty()) {
        label->SetText(CRefWString());
    }
}

void CTabButtonPanel::SetEntryExtraText(int32_t index, const CRefWString& text)
{
    SEntry* entry = Entry(index);
    if (entry == nullptr || !HasExtraText())
        return;
    entry->extra = text;
    const int32_t slot = index - m_firstVisible;
    if (index < m_firstVisible || index >= m_firstVisible + m_visibleCount || slot >= GetSlotCount())
        return;
    if (TooltipsOn() && ExtraTextInTooltip()) {
        if (slot >= GetTooltipCount())
            return;
        TRefPtr<CAttachedText>& old = m_tooltips[size_t(slot)];
        // The old tooltip is hidden and destroyed before ComposeTooltip attaches its successor to
        // the same button.
        if (old) {
            old->SetVisible(0);
            old->Destroy();
        }
        old = ComposeTooltip(index, slot);
        return;
    }
    if (CStaticText* extra = GetSlotExtra(slot))
        extra->SetText(text);
}
