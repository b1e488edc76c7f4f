// The element strip: two rows of element buttons with name and price captions and description
// tooltips, its two arrows, scrolling by a column or a page, and picking an element.

#include "screens/designer/unit_designer_dialog.h"

#include "core/text/format.h"
#include "core/text/translate_callback.h"
#include "core/text/translation.h"
#include "interface/controller/game_interface.h"
#include "interface/layout/input_dispatch.h"
#include "interface/panels/panel_console_variables.h"
#include "interface/panels/panel_skins.h"
#include "interface/panels/preview_meshes.h"
#include "interface/panels/styled_text.h"
#include "objects/system/object_services.h"
#include "screens/designer/designer_rules.h"
#include "ui/controls/anim_button.h"
#include "ui/text/attached_text.h"
#include "ui/toolkit.h"

#include <algorithm>
#include <string>

namespace {

constexpr uint32_t kElementStyle = 0x90001003;
constexpr uint32_t kNameStyle = 0x90800001;
constexpr uint32_t kPriceStyle = 0x90800002;

// The description of a record: its own, that of its table's first record, or its name caption.
CRefWString ElementDescription(int32_t ref)
{
    CRefWString out;
    const CTemplateRecord* record = ref < 0 ? nullptr : ObjectServices::GetRecord(ref);
    if (record != nullptr && record->GetName() != nullptr) {
        std::string key = std::string("translateDescription") + record->GetName();
        // A record without its own text borrows that of its table's first record, found by
        // clearing the low 16 bits of the reference: 0x00030005 becomes 0x00030000.
        if (!HasTranslation(key.c_str())) {
            const CTemplateRecord* first = ObjectServices::GetRecord(ref & ~0xFFFF);
            key = std::string("translateDescription") + (first != nullptr && first->GetName() ? first->GetName() : "");
        }
        // This test covers whichever key was settled on above. A missing text, or a translation
        // that reports 0, falls through to the name caption, which AddElementButton later compares
        // with the name.
        if (HasTranslation(key.c_str()) && TranslateKey(out, key.c_str()) != 0)
            return out;
    }
    return RecordNameCaption(ref);
}

} // namespace

// Rebuilds the whole strip from the given first column. The value is stored as it comes, so
// callers bound it beforehand. ClearElementStrip leaves both arrows unusable, which is why the
// scrolling methods and ShowElement follow up with UpdateElementArrows.
void CUnitDesignerDialog::FillElementStrip(int32_t first)
{
    m_geometry.firstElement = first;
    ClearElementStrip();
    const int32_t visible = m_geometry.visibleElements;
    // The arrays get their full size before any button exists, because AddElementButton writes by
    // index. A place without an element, or whose button could not be created, keeps a null
    // pointer. A negative column count is treated as 0.
    m_elementButtons.assign(size_t(2 * std::max(visible, 0)), TRefPtr<CAnimButton>());
    m_elementNameTexts.assign(m_elementButtons.size(), TRefPtr<CStaticText>());
    m_elementPriceTexts.assign(m_elementButtons.size(), TRefPtr<CStaticText>());
    m_elementTooltips.assign(m_elementButtons.size(), TRefPtr<CAttachedText>());
    for (int32_t button = 0; button < 2 * visible; ++button) {
        const int32_t element = StripElementOfButton(button, OfferedCount(), visible, first);
        // Buttons are numbered row by row: with 6 visible columns, button 8 is column 2 of row 1.
        // With no visible column the loop body never runs, so nothing is divided by zero.
        if (element != -1)
            AddElementButton(button % visible, button / visible, element);
    }
}

void CUnitDesignerDialog::AddElementButton(int32_t column, int32_t row, int32_t element)
{
    const float s = Toolkit().GetVerticalScale();
    const int32_t index = m_geometry.visibleElements * row + column;
    const SUiRect& strip = m_geometry.elementStripRect;
    // The scaled gap of 4 must agree with the one in FitStripCells, and the row gap of 8 with the
    // one ComputeDesignerFrames leaves between two rows; otherwise the cells run out of the strip.
    const int32_t left = strip.left + column * (m_geometry.elementCellWidth + DesignerScaled(4, s));
    const int32_t top = strip.top + row * (m_geometry.cellSize + DesignerScaled(8, s));
    const SUiRect rect{left, top, left + m_geometry.elementCellWidth, top + m_geometry.cellSize};
    const int32_t ref = m_edit.elementRefs[size_t(element)];

    TRefPtr<CAnimButton> button = TRefPtr<CAnimButton>::Adopt(new CAnimButton);
    if (!button->Create(kElementStyle, rect, this, DesignerItem::Element0 + index, nullptr))
        return;
    CPreviewMeshes meshes;
    SPreviewSetting setting;
    // With no current radio item the index is negative, so it is tested before radioCodes is read.
    // Only shield items load their model through the plain type loader.
    const bool shield = m_edit.currentRadioItem >= 0 &&
                        m_edit.radioCodes[size_t(m_edit.currentRadioItem)] == RadioCode::Shield;
    const bool found = shield ? LoadPlainTypePreviewMeshes(ref, meshes, 1, &setting)
                              : LoadTemplatePreviewMeshes(ref, meshes, 1, &setting);
    const SPreviewSetting view = PreviewView(found ? &setting : nullptr);
    button->SetMeshes(meshes.Slots(), SideColour(), view.z, view.x, view.y, view.alpha, view.beta);
    const SPanelConsoleVariables& console = PanelConsoleVariables();
    if (console.animUseConsole != 0)
        button->SetRotation(console.animSpeedAlpha, console.animSpeedBeta, console.animSpeedPhi);
    else
        button->SetRotation(0.125f, 0.0f, 0.0f);
    // Scrolling replaces the buttons, so the mark of the chosen element has to be set again on
    // each new one.
    button->SetChecked(element == m_edit.chosenElement ? 1 : 0);
    m_elementButtons[size_t(index)] = button;

    // The name at the top and the price at the bottom of the button, over its model.
    CDialog* over = button->GetOverlay() != nullptr ? button->GetOverlay() : this;
    const SUiRect inner = button->GetRect();
    const int32_t line = PanelTextSize(CRefWString(u" "), PanelSkin::NameFont, false).height;
    const CRefWString name = RecordNameCaption(ref);
    CRefWString tip = ElementDescription(ref);
    // The option decides where the name goes: into a caption on the button, or as the first line
    // of the tooltip. In the second case a description that merely fell back to the name is left
    // alone, so the name does not appear twice.
    if (m_options.descriptionsAsTooltips == 0) {
        TRefPtr<CStaticText> caption = TRefPtr<CStaticText>::Adopt(new CStaticText);
        caption->Create(name, kNameStyle, {inner.left, inner.top, inner.right, inner.top + line}, over,
                        DesignerItem::ElementName0 + index, PanelSkinAt(PanelSkin::NameFont));
        m_elementNameTexts[size_t(index)] = caption;
    } else if (!(tip == name)) {
        CRefWString joined = name;
        joined += u'\n';
        joined += tip;
        tip = joined;
    }
    const int32_t price = m_edit.elementPrices[size_t(element)];
    CRefWString priceText;
    // A price of 0 or less leaves the caption empty, but the control is still created.
    if (price > 0)
        FormatList(priceText, u"%d", {price});
    TRefPtr<CStaticText> priceCaption = TRefPtr<CStaticText>::Adopt(new CStaticText);
    priceCaption->Create(priceText, kPriceStyle, {inner.left, inner.bottom - line, inner.right, inner.bottom}, over,
                         DesignerItem::ElementPrice0 + index, PanelSkinAt(PanelSkin::NameFont));
    m_elementPriceTexts[size_t(index)] = priceCaption;

    // A description wider than three quarters of the screen is wrapped to two thirds of it.
    const int32_t screen = static_cast<int32_t>(Toolkit().Renderer().GetScreenWidth());
    // On a screen 1024 wide, a text of more than 768 is wrapped to 682.
    if (PanelTextSize(tip, PanelSkin::Tooltip, true).width > screen * 3 / 4)
        WrapStyledText(tip, screen * 2 / 3, PanelSkinAt(PanelSkin::Tooltip), -1, true, true);
    if (!tip.IsEmpty()) {
        TRefPtr<CAttachedText> tooltip = TRefPtr<CAttachedText>::Adopt(new CAttachedText(Toolkit()));
        if (tooltip->Attach(tip, button.Get(), CAttachedText::kPlaceMarkup) != 0)
            m_elementTooltips[size_t(index)] = tooltip;
    }
}

int32_t CUnitDesignerDialog::ElementButtonIndex(int32_t element) const
{
    return StripButtonOfElement(element, OfferedCount(), m_geometry.visibleElements, m_geometry.firstElement);
}

// Works from the attached things towards their holders: tooltips, then the captions that may lie
// in a button's overlay, then the buttons. Null places are skipped.
void CUnitDesignerDialog::ClearElementStrip()
{
    ReleaseTooltips(m_elementTooltips);
    for (auto* list : {&m_elementNameTexts, &m_elementPriceTexts})
        for (TRefPtr<CStaticText>& text : *list)
            if (text)
                text->Destroy();
    for (TRefPtr<CAnimButton>& button : m_elementButtons)
        if (button) {
            button->AttachText(nullptr);
            button->Destroy();
        }
    m_elementButtons.clear();
    m_elementNameTexts.clear();
    m_elementPriceTexts.clear();
    SetElementBackArrow(false);
    SetElementForwardArrow(false);
}

// An unusable arrow is hidden or greyed, depending on the options. Making it usable therefore both
// shows and enables it, since either state may have come before. An id without a control is
// ignored.
void CUnitDesignerDialog::SetArrowUsable(int32_t id, bool usable)
{
    auto* arrow = dynamic_cast<CControl*>(GetItem(id));
    if (arrow == nullptr)
        return;
    if (usable) {
        arrow->ShowControl(1);
        arrow->Enable(1);
    } else if (m_options.hideUnusable != 0) {
        arrow->ShowControl(0);
    } else {
        arrow->ShowControl(1);
        arrow->Enable(0);
    }
}

void CUnitDesignerDialog::SetElementBackArrow(bool usable) { SetArrowUsable(DesignerItem::ElementBack, usable); }
void CUnitDesignerDialog::SetElementForwardArrow(bool usable)
{
    SetArrowUsable(DesignerItem::ElementForward, usable);
}

void CUnitDesignerDialog::UpdateElementArrows()
{
    const int32_t count = OfferedCount(), visible = m_geometry.visibleElements, first = m_geometry.firstElement;
    SetElementBackArrow(StripBackUsable(count, visible, first));
    SetElementForwardArrow(StripForwardUsable(count, visible, first));
}

void CUnitDesignerDialog::ScrollElementsBack(int page)
{
    // A page is the number of visible columns, but at least 1, so the step never becomes 0 when no
    // cell fits. From first column 4 with 6 visible, a page back would reach -2 and is held at 0.
    const int32_t step = page != 0 ? std::max(m_geometry.visibleElements, 1) : 1;
    const int32_t first = std::max(0, m_geometry.firstElement - step);
    if (first != m_geometry.firstElement)
        FillElementStrip(first);
    UpdateElementArrows();
}

void CUnitDesignerDialog::ScrollElementsForward(int page)
{
    const int32_t step = page != 0 ? std::max(m_geometry.visibleElements, 1) : 1;
    const int32_t last = StripLastFirst(OfferedCount(), m_geometry.visibleElements);
    const int32_t first = std::min(last, m_geometry.firstElement + step);
    // Tested with greater-than, not inequality: if the first column already lies beyond the last
    // allowed one, the minimum is smaller and a forward step must not move the strip back.
    if (first > m_geometry.firstElement)
        FillElementStrip(first);
    UpdateElementArrows();
}

void CUnitDesignerDialog::ShowElement(int32_t element)
{
    const int32_t count = OfferedCount(), visible = m_geometry.visibleElements;
    int32_t column = element;
    // In a scrolling strip the second half of the elements forms the lower row, so such an element
    // is folded onto its column. If the half is 6, element 8 stands in column 2.
    if (StripScrolls(count, visible) && element >= StripHalf(count))
        column = element - StripHalf(count);
    FillElementStrip(std::clamp(column, 0, StripLastFirst(count, visible)));
    UpdateElementArrows();
}

void CUnitDesignerDialog::PickElementButton(int32_t button, bool advance)
{
    const int32_t element =
        StripElementOfButton(button, OfferedCount(), m_geometry.visibleElements, m_geometry.firstElement);
    if (element == -1 || m_edit.currentRadioItem < 0)
        return;
    // The old mark is removed while chosenElement still names the previous element; after the
    // assignment below, its button could no longer be found.
    if (CAnimButton* previous = GetElementButton(ElementButtonIndex(m_edit.chosenElement)))
        previous->SetChecked(0);
    ChooseElement(element);
    m_edit.chosenElement = element;
    // The button is looked up by number after ChooseElement has run, so no pointer is held across
    // that call.
    if (CAnimButton* chosen = GetElementButton(button))
        chosen->SetChecked(1);
    // Advancing stops at the last radio item: with 5 items and item 4 current, 5 >= 5 ends it
    // here. Otherwise the old radio button is unchecked before the index moves on.
    if (!advance || m_edit.currentRadioItem + 1 >= GetRadioCount())
        return;
    if (CButton* radio = GetRadioButton(m_edit.currentRadioItem))
        radio->SetChecked(0);
    ++m_edit.currentRadioItem;
    ShowRadioItem();
}
