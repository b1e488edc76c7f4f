// The design list of the unit designer: a new design, loading and selecting a listed one, adding
// the edit or putting it in place of the listed design (both through the controller's order
// path), the name box rules, the script choices, the command grid and the reset of the edit.

#include "screens/designer/unit_designer_dialog.h"

#include "core/text/translate_callback.h"
#include "interface/controller/game_interface.h"
#include "interface/layout/input_dispatch.h"
#include "interface/panels/panel_skins.h"
#include "interface/panels/styled_text.h"
#include "objects/system/object_creation.h"
#include "players/tech/design_names.h"
#include "players/tech/player_tech.h"
#include "screens/designer/design_scripts.h"
#include "screens/designer/design_tab_panel.h"
#include "screens/designer/designer_rules.h"
#include "ui/controls/button.h"
#include "ui/controls/combo_box.h"
#include "ui/controls/edit_box.h"
#include "ui/controls/list_box.h"
#include "ui/controls/tab_control.h"
#include "ui/text/attached_text.h"
#include "ui/toolkit.h"

#include <algorithm>
#include <cstring>

namespace {

// Carries the edit through its states: ResetEdit empties it, StartNewDesignRadio opens a new
// design and LoadDesign takes up a listed one. Adding and updating submit a copy of the entry to
// the controller. After an update the awaited id is kept until OnDesignListChanged reports that
// design and it is selected again; any other list change makes the selection follow its design.
// For unit designs RefreshScriptChoices fills the scripts, RebuildCommandList derives the commands
// of the selected one, and ShowCommandPage lays them out as buttons.
constexpr uint32_t kCommandButtonStyle = 0x90000000;
constexpr int32_t kDefaultCommandImage = 37;

CRefWString Plain(const char* key)
{
    CRefWString out;
    TranslateKey(out, key);
    return out;
}

} // namespace

// Adds the chassis row as row 0, so the radio list must be empty; both callers in this file run
// ResetEdit first. The further rows appear when a chassis is chosen and ApplyEditedEntry rebuilds
// the list.
void CUnitDesignerDialog::StartNewDesignRadio()
{
    AddRadioItem(0, Plain("translateConstructorRadioChassis"), RadioCode::Chassis);
    if (CButton* radio = GetRadioButton(m_edit.currentRadioItem))
        radio->SetChecked(0);
    m_edit.currentRadioItem = FindRadioItem(RadioCode::Chassis);
    if (m_edit.currentRadioItem != -1) {
        if (CButton* radio = GetRadioButton(m_edit.currentRadioItem))
            radio->SetChecked(1);
        ShowRadioItem();
    } else {
        ClearElementStrip();
    }
    // ResetEdit left the state at None. ApplyEditedEntry offers the chassis row only in this
    // state, so without it the row would vanish at the first choice.
    m_edit.editState = DesignerEdit::NewDesign;
}

void CUnitDesignerDialog::NewDesign()
{
    ResetEdit();
    // An update still under way is no longer waited for, so its return does not pull the player
    // out of the new design.
    m_edit.awaitingDesign = 0;
    m_edit.awaitedDesignId = -1;
    StartNewDesignRadio();
}

// Replaces the edit with a listed design; an unknown id leaves the present edit as it is. The
// selected page and index are not set here but by SelectDesignById before the call.
void CUnitDesignerDialog::LoadDesign(int32_t designId)
{
    CPlayerTech* tech = Tech();
    const CUnitDesign* found = tech != nullptr ? tech->FindDesign(designId) : nullptr;
    if (found == nullptr)
        return;
    // The edit works on its own copy, so it does not depend on the listed object while the dialog
    // is refilled.
    const CUnitDesign design(*found);
    // State and entry are set before the rows are built: ApplyEditedEntry reads the state to leave
    // out the chassis row, and the captions come from the entry.
    m_edit.editState = DesignerEdit::ListedDesign;
    m_edit.editedDesignId = designId;
    m_edit.editedEntry = CUnitDesignEntry(design);
    ApplyEditedEntry(m_edit.editedEntry);
    m_edit.currentRadioItem = -1;
    ShowPreview(m_edit.editedEntry);
    ShowDesignFigures(design);
    if (CEditBox* box = NameBox()) {
        CRefWString shown = m_edit.editedEntry.name;
        CRefWString defaultName;
        GetTypeShortName(defaultName, m_edit.editedEntry);
        // Only a default name loses its markup in the box; a name the player gave is shown as it
        // was stored.
        if (shown == defaultName)
            StripTextMarkup(shown);
        box->SetText(shown);
    }
    // A design just loaded equals the listed one, so there is nothing to add or update yet.
    m_edit.addEnabled = 0;
    m_edit.updateEnabled = 0;
    UpdateActionButtons();
    bool armed = false, flying = false;
    // Must be set before the scripts are refreshed, which are listed by these three values.
    // CheckEditedDesign later compares against them to see whether the script list still fits.
    m_edit.templateClassKinds[0] = static_cast<int32_t>(GetTemplateClassKind(design, &armed, &flying));
    m_edit.templateClassKinds[1] = armed ? 1 : 0;
    m_edit.templateClassKinds[2] = flying ? 1 : 0;
    RefreshScriptChoices(m_edit.editedEntry.identifier);
    ClearElementStrip();
    m_edit.awaitingDesign = 0;
    m_edit.awaitedDesignId = -1;
    if (GetRadioCount() > 0) {
        // The rebuilt list starts at its first row, and ShowRadioItem fills the element strip for
        // it.
        m_edit.currentRadioItem = 0;
        ShowRadioItem();
    }
}

// Removes only the mark in the list. selectedPage and selectedIndex are still needed to find the
// entry, so they may be overwritten only after this call.
void CUnitDesignerDialog::ClearDesignSelection()
{
    if (CDesignTabPanel* page = GetPage(m_edit.selectedPage))
        page->MarkEntry(m_edit.selectedIndex, false);
}

void CUnitDesignerDialog::SwitchToPage(int32_t index)
{
    if (!m_designTabs || index < 0 || index >= GetPageCount())
        return;
    const int32_t current = m_designTabs->GetCurrent();
    if (current == index)
        return;
    // The page being left is told first, then the one being entered, and only then does the tab
    // control change.
    if (CDesignTabPanel* leaving = GetPage(current))
        leaving->OnPageSwitched(1, 0);
    GetPage(index)->OnPageSwitched(0, 1);
    m_designTabs->SelectPage(index);
}

void CUnitDesignerDialog::SelectDesignById(int32_t designId)
{
    int32_t pageIndex = -1, position = -1;
    // The search ends at the first page that holds the design. If none does, the old selection and
    // edit stay untouched.
    for (int32_t i = 0; i < GetPageCount() && pageIndex == -1; ++i)
        if (const int32_t j = GetPage(i)->IndexOfDesign(designId); j != -1) {
            pageIndex = i;
            position = j;
        }
    if (pageIndex == -1)
        return;
    // The old mark goes first, while selectedPage and selectedIndex still point to it.
    ClearDesignSelection();
    m_edit.selectedIndex = position;
    m_edit.selectedPage = pageIndex;
    SwitchToPage(pageIndex);
    CDesignTabPanel* page = GetPage(pageIndex);
    page->MarkEntry(position, true);
    page->ScrollToEntry(position);
    LoadDesign(designId);
}

// Shows the first page that accepts the design's flags, without marking an entry; if no page does,
// the current one stays.
void CUnitDesignerDialog::SelectPageForDesign(const CUnitDesign& design)
{
    const uint32_t flags = design.ComputeFlags();
    for (int32_t i = 0; i < GetPageCount(); ++i)
        if (GetPage(i)->Holds(flags)) {
            SwitchToPage(i);
            return;
        }
}

// Without a name box the name is left as it was. Callers pass the entry's own name as the target,
// so the default name is worked out in full before the target is written.
void CUnitDesignerDialog::ReadNameBox(CRefWString& name, const CUnitDesignEntry& entry)
{
    CEditBox* box = NameBox();
    if (box == nullptr)
        return;
    const CRefWString typed = box->GetText();
    CRefWString defaultName;
    GetTypeShortName(defaultName, entry);
    CRefWString stripped = defaultName;
    StripTextMarkup(stripped);
    // A name typed to read like the default name is the default name, markup included.
    name = typed == stripped ? defaultName : typed;
}

// Brings name and script from the controls into the entry before it is submitted. For a listed
// design it also replaces a name that is still the automatic one of the old equipment.
void CUnitDesignerDialog::NameFollowsEquipment(CUnitDesignEntry& entry)
{
    ReadNameBox(entry.name, entry);
    ReadScriptChoice(entry);
    if (m_edit.editState != DesignerEdit::ListedDesign || m_edit.editedDesignId == -1)
        return;
    CPlayerTech* tech = Tech();
    const CUnitDesign* listed = tech != nullptr ? tech->FindDesign(m_edit.editedDesignId) : nullptr;
    if (listed == nullptr)
        return;
    // An automatic name that the player never changed follows the new equipment.
    CRefWString listedDefault;
    // The comparison uses the listed design's equipment, not the edited one: it asks whether the
    // name is the default of what was there before.
    GetTypeName(listedDefault, *listed);
    if (entry.name == listedDefault)
        GetTypeShortName(entry.name, entry);
}

void CUnitDesignerDialog::AddDesignToList()
{
    CUnitDesignEntry& entry = m_edit.editedEntry;
    NameFollowsEquipment(entry);
    CPlayerTech* tech = Tech();
    CGameInterface* controller = InterfaceController();
    // Looked up after name and script have been read, so the search sees the entry as it would be
    // submitted.
    const CUnitDesign* equal = tech != nullptr ? tech->FindDesignLike(entry) : nullptr;
    // A separate copy, still needed for choosing the page and not affected when the entry is reset
    // below.
    CUnitDesign design(entry);
    if (controller != nullptr) {
        // The order goes out under the listed design's number. With the same name as well, nothing
        // is sent.
        if (equal != nullptr) {
            // The same design is never listed twice: at most the listed one takes the new name.
            design.designNumber = equal->designNumber;
            if (!(equal->name == design.name))
                controller->SubmitChangedUnitDesign(design);
        } else {
            controller->SubmitUnitDesign(design);
        }
    }
    SelectPageForDesign(design);
    // The edit is emptied and a new design begun at once, so the player can go on without pressing
    // anything else.
    ResetEdit();
    StartNewDesignRadio();
}

// Submits the edit under the number of the listed design, so that design is changed rather than a
// second one added.
void CUnitDesignerDialog::UpdateDesign()
{
    CUnitDesignEntry& entry = m_edit.editedEntry;
    NameFollowsEquipment(entry);
    CUnitDesign design(entry);
    design.designNumber = m_edit.editedDesignId;
    if (CGameInterface* controller = InterfaceController())
        controller->SubmitChangedUnitDesign(design);
    // The edit stays on screen until OnDesignListChanged reports this id; then the flag is cleared
    // and the design is loaded as it is listed now.
    m_edit.awaitingDesign = 1;
    m_edit.awaitedDesignId = m_edit.editedDesignId;
}

// Both buttons are hidden first and then shown as the two flags require. A button's meaning is not
// fixed: the primary one carries the update when both actions are open, and otherwise the single
// open action, which may be adding.
void CUnitDesignerDialog::UpdateActionButtons()
{
    for (CButton* button : {m_secondaryActionButton.Get(), m_primaryActionButton.Get()})
        if (button != nullptr)
            button->ShowControl(0);
    const bool add = m_edit.addEnabled != 0, update = m_edit.updateEnabled != 0;
    if (add && update) {
        if (m_secondaryActionButton) {
            m_secondaryActionButton->SetText(Plain("translateConstructorAddToList"));
            m_secondaryActionButton->ShowControl(1);
        }
        if (m_primaryActionButton) {
            m_primaryActionButton->SetText(Plain("translateConstructorUpdate"));
            m_primaryActionButton->ShowControl(1);
        }
    } else if (add || update) {
        // A single action is always placed on the primary button, and the secondary one stays
        // hidden.
        if (m_primaryActionButton) {
            m_primaryActionButton->SetText(Plain(add ? "translateConstructorAddToList" : "translateConstructorUpdate"));
            m_primaryActionButton->ShowControl(1);
        }
    }
}

// Lists the scripts that fit templateClassKinds and selects the one with the given key. The class
// values must therefore be current before the call.
void CUnitDesignerDialog::RefreshScriptChoices(const uint8_t key[16])
{
    if (!IsUnitMode())
        return;
    CComboBox* box = ScriptBox();
    if (box != nullptr) {
        if (box->GetList() != nullptr)
            box->GetList()->ResetContent();
        box->SetText(CRefWString());
    }
    // Cleared together with the list box, because its selected row serves as an index into this
    // vector.
    m_edit.scriptChoices.clear();
    RebuildCommandList(1);
    std::vector<CRefWString> names;
    // Fills choices and names side by side; the names go into the list box in the same order, so
    // that a row number leads to its script.
    DesignScripts().ListDesignScripts(m_edit.templateClassKinds[0], m_edit.templateClassKinds[1],
                                      m_edit.templateClassKinds[2], &m_edit.scriptChoices, &names);
    if (box != nullptr && box->GetList() != nullptr)
        for (size_t i = 0; i < names.size(); ++i)
            box->GetList()->InsertString(static_cast<int32_t>(i), names[i]);
    if (!m_edit.scriptChoices.empty() && box != nullptr) {
        static const uint8_t zero[16] = {};
        int32_t selected = -1;
        if (std::memcmp(key, zero, sizeof zero) == 0)
            selected = 0;
        else
            for (size_t i = 0; i < m_edit.scriptChoices.size() && selected == -1; ++i)
                if (std::memcmp(m_edit.scriptChoices[i].words, key, 16) == 0)
                    selected = static_cast<int32_t>(i);
        // If no script has the key, the selection is -1, and RebuildCommandList then finds no
        // commands.
        box->SetCurSel(selected);
        RebuildCommandList(1);
    }
    // With a single script there is nothing to choose, so box and label are hidden, but the script
    // stays selected and its commands are still shown.
    const bool shown = m_edit.scriptChoices.size() >= 2;
    if (box != nullptr)
        box->ShowControl(shown ? 1 : 0);
    ShowItem(DesignerItem::ScriptLabel, shown);
    RebuildCommandList(1);
}

// Returns the dialog to an empty edit with state None: rows, strip, selection, entry, figures,
// name and scripts. Anyone starting a new design must set up its first row and state afterwards.
void CUnitDesignerDialog::ResetEdit()
{
    for (TRefPtr<CButton>& button : m_radioButtons)
        if (button)
            button->Destroy();
    m_radioButtons.clear();
    m_edit.radioCodes.clear();
    m_edit.currentRadioItem = -1;
    ClearElementStrip();
    m_edit.chosenElement = -1;
    m_geometry.firstElement = 0;
    // The mark is removed before the index and page are reset, since both are needed to find it.
    if (m_edit.selectedIndex != -1 && IsUnitMode())
        ClearDesignSelection();
    m_edit.selectedIndex = -1;
    m_edit.selectedPage = -1;
    m_edit.editedEntry = CUnitDesignEntry();
    m_edit.editedDesignId = -1;
    // The same values CheckEditedDesign sets for an incomplete design, so the next complete one
    // finds a difference and lists its scripts.
    m_edit.templateClassKinds[0] = -1;
    m_edit.templateClassKinds[1] = 13;
    m_edit.templateClassKinds[2] = 13;
    ShowBodyFigures(1, 0, 0, 0, IsUnitMode() ? 0 : -1);
    SDesignFigures none;
    ShowWeaponFigures(0, none);
    ShowCost(1, 0);
    ShowBuildTime(1, -1);
    m_edit.addEnabled = 0;
    m_edit.updateEnabled = 0;
    UpdateActionButtons();
    ShowItem(DesignerItem::BuildingName, false);
    if (CEditBox* box = NameBox())
        box->SetText(CRefWString());
    if (IsUnitMode()) {
        if (CComboBox* box = ScriptBox()) {
            if (box->GetList() != nullptr)
                box->GetList()->ResetContent();
            box->SetText(CRefWString());
            box->ShowControl(0);
        }
        ShowItem(DesignerItem::ScriptLabel, false);
        m_edit.scriptChoices.clear();
        RebuildCommandList(1);
    }
    ShowEmptyPreview();
    // Lets go of the edited building and its original design, against which changes and prices are
    // worked out in building mode.
    DesignerBuilding() = TRefPtr<CGameObject>();
    DesignerMultiSelection().SetSize(0);
    m_edit.originalDesign = CUnitDesign();
    m_edit.editState = DesignerEdit::None;
    m_edit.awaitingDesign = 0;
    m_edit.awaitedDesignId = -1;
}

// Refills the pages after a change in the design list and restores the selection. Either the
// awaited design is taken up again, or the current selection follows its design, or the edit is
// reset because the design is gone.
void CUnitDesignerDialog::OnDesignListChanged(int32_t designId, int32_t otherId, int32_t /*flag*/)
{
    if (!IsUnitMode())
        return;
    const bool selected = m_edit.editState == DesignerEdit::ListedDesign && m_edit.selectedIndex != -1;
    bool keepVisible = false;
    if (selected) {
        const CDesignTabPanel* page = GetPage(m_edit.selectedPage);
        // Worked out before the pages are refilled, while the positions still hold. With first
        // visible entry 10 and 8 visible, selected entry 14 is in view at slot 4, while entry 19
        // at slot 9 is not, and the list is then not scrolled to it.
        const int32_t slot = page != nullptr ? m_edit.selectedIndex - page->GetFirstVisible() : -1;
        keepVisible = (page != nullptr && slot >= 0 && slot < page->GetVisibleCount()) ||
                      designId == m_edit.editedDesignId || otherId == m_edit.editedDesignId;
    }
    // After this the stored page and index may no longer point to the selected design, so they are
    // looked up again below.
    for (int32_t i = 0; i < GetPageCount(); ++i)
        GetPage(i)->Refill();
    // While a change is awaited, reports about other designs refill the pages but leave the edit
    // alone.
    if (m_edit.awaitingDesign != 0) {
        // The change the designer sent comes back: the design is taken up again as it is listed now.
        if (designId == m_edit.awaitedDesignId) {
            m_edit.awaitingDesign = 0;
            if (designId != -1)
                SelectDesignById(designId);
        }
    } else if (selected) {
        // The selection follows its design to its new place, or goes with it.
        const bool wasCurrent = m_designTabs && m_edit.selectedPage == m_designTabs->GetCurrent();
        int32_t pageIndex = -1, position = -1;
        for (int32_t i = 0; i < GetPageCount() && pageIndex == -1; ++i)
            if (const int32_t j = GetPage(i)->IndexOfDesign(m_edit.editedDesignId); j != -1) {
                pageIndex = i;
                position = j;
            }
        m_edit.selectedIndex = position;
        m_edit.selectedPage = pageIndex;
        // No page holds the edited design any more, so the whole edit is dropped, and there is
        // nothing left to scroll to.
        if (pageIndex == -1) {
            ResetEdit();
            return;
        }
        GetPage(pageIndex)->MarkEntry(position, true);
        if (wasCurrent)
            SwitchToPage(pageIndex);
    }
    // The page is fetched anew because the selection may have moved above, and its index is
    // checked against the refilled list.
    CDesignTabPanel* page = GetPage(m_edit.selectedPage);
    if (keepVisible && page != nullptr && m_edit.selectedIndex >= 0 && m_edit.selectedIndex < page->GetDesignCount())
        page->ScrollToEntry(m_edit.selectedIndex);
}

// A removal takes the same path as a change; if the pages no longer hold the edited design, its
// edit is reset there.
void CUnitDesignerDialog::OnDesignRemoved(int32_t designId) { OnDesignListChanged(designId, -1, 0); }

// Passes on the design as it is listed, not the unsubmitted edit, and does nothing without a
// selection.
void CUnitDesignerDialog::SaveDesignToProfile()
{
    CGameInterface* controller = InterfaceController();
    CPlayerTech* tech = Tech();
    const CUnitDesign* design =
        tech != nullptr && m_edit.selectedIndex != -1 ? tech->FindDesign(m_edit.editedDesignId) : nullptr;
    if (controller == nullptr || design == nullptr)
        return;
    controller->ToggleProfileDesign(*design);
    for (int32_t i = 0; i < GetPageCount(); ++i)
        GetPage(i)->Refill();
    CDesignTabPanel* page = GetPage(m_edit.selectedPage);
    if (page == nullptr)
        return;
    // The entry is marked again after the refill, and its page and position are brought back into
    // view.
    page->MarkEntry(m_edit.selectedIndex, true);
    SwitchToPage(m_edit.selectedPage);
    page->ScrollToEntry(m_edit.selectedIndex);
}

// Works out the commands of the selected script for the edited design. Without a valid selection
// the list and script key stay empty, and the page is drawn without buttons. A resetScroll of 0
// keeps the present first command.
void CUnitDesignerDialog::RebuildCommandList(int resetScroll)
{
    m_edit.commands.clear();
    std::memset(m_edit.scriptKey, 0, sizeof m_edit.scriptKey);
    CComboBox* box = ScriptBox();
    const int32_t selected = box != nullptr && box->GetList() != nullptr ? box->GetList()->GetCurSel() : -1;
    if (selected >= 0 && selected < static_cast<int32_t>(m_edit.scriptChoices.size())) {
        DesignScripts().ListDesignCommands(m_edit.scriptChoices[size_t(selected)], m_edit.editedEntry,
                                           m_edit.scriptKey, &m_edit.commands);
        // Done before the page is shown, because the buttons are numbered by position in the
        // shortened list.
        DropUnservedCommands(m_edit.editedEntry, &m_edit.commands);
    }
    ShowCommandPage(resetScroll != 0 ? 0 : m_edit.firstCommand);
}

void CUnitDesignerDialog::ClearCommandTooltips()
{
    // The tooltips hang on the buttons, so they are released and detached before the buttons are
    // destroyed.
    ReleaseTooltips(m_commandTooltips);
    for (TRefPtr<CButton>& button : m_commandButtons)
        if (button) {
            button->AttachText(nullptr);
            button->Destroy();
        }
    m_commandButtons.clear();
}

// Draws the commands from the given index on, after removing the former buttons. Buttons and
// tooltips are kept in parallel lists.
void CUnitDesignerDialog::ShowCommandPage(int32_t first)
{
    if (!IsUnitMode())
        return;
    ClearCommandTooltips();
    m_edit.firstCommand = first;
    const float s = Toolkit().GetVerticalScale();
    const int32_t count = static_cast<int32_t>(m_edit.commands.size());
    // At least 1, because column and row are found by dividing by it.
    const int32_t columns = std::max(m_geometry.commandColumns, 1);
    // If the full grid cannot hold all commands, fewer rows are used: with 4 columns, 3 rows and
    // 14 commands, 12 is too few, and with 2 paged rows a page shows 8.
    const bool paged = m_geometry.commandColumns * m_geometry.commandRows < count;
    const CPairArray& options = m_edit.editedEntry.extraPairs;
    for (int32_t n = first; n < count; ++n) {
        const int32_t column = (n - first) % columns, row = (n - first) / columns;
        if (row >= m_geometry.commandRows || (paged && row >= m_geometry.commandRowsPaged))
            break;
        const SDesignerCommand& command = m_edit.commands[size_t(n)];
        int32_t option = 0;
        // extraPairs keeps the chosen option by command number, and the first match counts. An
        // option outside the command's range, or no pair at all, falls back to option 0.
        for (const SDesignPair& pair : options)
            if (pair.first == command.number) {
                option = pair.second >= 0 && pair.second < static_cast<int32_t>(command.options.size()) ? pair.second : 0;
                break;
            }
        // A command without options has nothing chosen; it gets the default image and no tooltip.
        const SDesignerCommandOption* chosen =
            command.options.empty() ? nullptr : &command.options[size_t(option)];
        int32_t image = chosen != nullptr ? chosen->icon : -1;
        if (image < 0 || !PanelSkinExists(image))
            image = kDefaultCommandImage;
        const int32_t w = PanelSkinWidth(image), h = PanelSkinHeight(image);
        const SUiRect& area = m_geometry.commandArea;
        const int32_t left = area.left + column * (w + DesignerScaled(2, s));
        const int32_t top = area.top + row * (h + DesignerScaled(2, s));
        TRefPtr<CButton> button = TRefPtr<CButton>::Adopt(new CButton);
        // The id is built from the index in the whole command list, not the position on the page,
        // so a command keeps its id when the page is moved.
        button->Create(CRefWString(), kCommandButtonStyle, {left, top, left + w, top + h}, this,
                       DesignerItem::Command0 + n, PanelSkinAt(image));
        m_commandButtons.push_back(button);
        TRefPtr<CAttachedText> tooltip;
        if (chosen != nullptr && !chosen->text.IsEmpty()) {
            tooltip = TRefPtr<CAttachedText>::Adopt(new CAttachedText(Toolkit()));
            if (tooltip->Attach(chosen->text, button.Get(), CAttachedText::kPlaceMarkup) == 0)
                tooltip = TRefPtr<CAttachedText>();
        }
        // An empty reference is stored too, so that each tooltip has the same index as its button.
        m_commandTooltips.push_back(tooltip);
    }
    UpdateCommandArrows();
}

void CUnitDesignerDialog::UpdateCommandArrows()
{
    const int32_t count = static_cast<int32_t>(m_edit.commands.size());
    auto* back = dynamic_cast<CControl*>(GetItem(DesignerItem::CommandBack));
    auto* forward = dynamic_cast<CControl*>(GetItem(DesignerItem::CommandForward));
    // The same test as in ShowCommandPage, so the arrows appear exactly when the shortened grid is
    // in use.
    const bool paged = m_geometry.commandRows * m_geometry.commandColumns < count;
    for (CControl* arrow : {back, forward})
        if (arrow != nullptr)
            arrow->ShowControl(paged ? 1 : 0);
    if (!paged)
        return;
    if (back != nullptr)
        back->Enable(m_edit.firstCommand > 0 ? 1 : 0);
    // Enabled while commands remain after this page: with 14 commands and 8 per page it is on at
    // first command 0, since 8 < 14, and off at 8, since 16 is not.
    if (forward != nullptr)
        forward->Enable(m_edit.firstCommand + m_geometry.commandRowsPaged * m_geometry.commandColumns < count ? 1 : 0);
}
