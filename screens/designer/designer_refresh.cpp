// What the designer is told while it is shown: the upgrade strip follows the buildings that come,
// go or change (a current building that left hands the edit over to the next selected one), and
// a completed research rebuilds the edit against the new technology, keeping the player's choices
// where the technology still offers them.

#include "screens/designer/unit_designer_dialog.h"

#include "interface/panels/styled_text.h"
#include "objects/game_object.h"
#include "objects/system/type_mask.h"
#include "players/tech/design_names.h"
#include "players/tech/player_tech.h"
#include "screens/designer/building_upgrade.h"
#include "screens/designer/design_tab_panel.h"
#include "ui/controls/anim_button.h"
#include "ui/controls/button.h"
#include "ui/controls/combo_box.h"
#include "ui/controls/edit_box.h"
#include "ui/controls/list_box.h"

#include <climits>

namespace {

// Stands for "no radio item checked"; CheckAgain returns on it before any lookup, so it is never
// passed to FindRadioItem.
constexpr int32_t kNoRadioCode = INT_MIN;

// A reference keeps its table in the upper 16 bits and the type within it in the lower 16:
// 0x00030005 gives table 3. The cast to unsigned makes the shift bring in zeros, so -1 gives
// 0xFFFF rather than -1.
uint32_t TableOf(int32_t ref) { return static_cast<uint32_t>(ref) >> 16; }

// The first type of the reference's table that the technology lists, or -1.
int32_t Remapped(const CPlayerTech* tech, int32_t ref)
{
    // A missing technology and an empty reference both end as -1, so callers need a single test
    // for "nothing to put back".
    return tech != nullptr && ref != -1 ? tech->FindBuildingTypeOfKind(ref) : -1;
}

// The code of the checked radio item and the reference of the chosen element (none: kNoRadioCode
// and -1).
int32_t CheckedRadioCode(const CUnitDesignerDialog::SEdit& edit)
{
    const int32_t item = edit.currentRadioItem;
    return item >= 0 && item < int32_t(edit.radioCodes.size()) ? edit.radioCodes[size_t(item)] : kNoRadioCode;
}

int32_t ChosenElementRef(const CUnitDesignerDialog::SEdit& edit)
{
    const int32_t chosen = edit.chosenElement;
    return chosen >= 0 && chosen < int32_t(edit.elementRefs.size()) ? edit.elementRefs[size_t(chosen)] : -1;
}

// The entry made again from a design of it: flags and masks follow the chassis and parts.
void Normalise(CUnitDesignEntry& entry) { entry = CUnitDesignEntry(CUnitDesign(entry)); }

} // namespace

// Writes the choices in copy over the freshly loaded edit, where own is that edit as it was
// loaded. With remapAll every filled place of copy is tried, whatever own holds. Places that are
// empty in copy, or whose table the technology no longer lists, keep what was loaded. Returns
// whether anything was put back, so that the caller knows if a refresh is due.
bool CUnitDesignerDialog::PutBackEdit(const CUnitDesignEntry& copy, const CUnitDesignEntry& own, bool remapAll)
{
    CUnitDesignEntry& entry = m_edit.editedEntry;
    const CPlayerTech* tech = Tech();
    // A listed design takes back the parts whose table it lacks; a building the parts it lacks.
    const bool byTable = m_edit.editState == DesignerEdit::ListedDesign;
    // For a listed design, 0x00020001 against 0x00020003 counts as equal, since both are of table
    // 2, and the loaded type stays. For a building the same pair differs, and the place is filled
    // again through Remapped.
    const auto differs = [&](int32_t was, int32_t has) {
        return remapAll || (byTable ? was == -1 || has == -1 || TableOf(was) != TableOf(has) : was != has);
    };
    bool putBack = false;
    // The shield is an index and not a part reference, so it is copied as it is, without Remapped.
    if (copy.shieldIndex != own.shieldIndex) {
        entry.shieldIndex = copy.shieldIndex;
        putBack = true;
    }
    for (int slot = 0; slot < kDesignPlaces; ++slot) {
        const SDesignPlace& was = copy.places[slot];
        SDesignPlace& place = entry.places[slot];
        if (was.part != -1 && differs(was.part, own.places[slot].part))
            if (const int32_t part = Remapped(tech, was.part); part != -1) {
                place.part = part;
                place.flags |= DesignPlace::PartChosen;
                putBack = true;
            }
        if (was.second != -1 && differs(was.second, own.places[slot].second))
            if (const int32_t second = Remapped(tech, was.second); second != -1) {
                place.second = second;
                place.flags |= DesignPlace::SecondChosen;
                putBack = true;
            }
    }
    // Must come after the loop, because the flags and masks are worked out from the parts just
    // written.
    Normalise(entry);
    if (putBack)
        ApplyEditedEntry(entry);
    return putBack;
}

// Checks the radio item with this code again, then the element that answers to ref. True means an
// element was chosen; false can still mean that the radio item was switched, only without an
// element.
bool CUnitDesignerDialog::CheckAgain(int32_t code, int32_t ref)
{
    if (code == kNoRadioCode)
        return false;
    const int32_t item = FindRadioItem(code);
    if (item == -1)
        return false;
    // The old button is found through currentRadioItem, so it has to be unchecked before that
    // index moves on.
    if (CButton* radio = GetRadioButton(m_edit.currentRadioItem))
        radio->SetChecked(0);
    m_edit.currentRadioItem = item;
    ShowRadioItem();
    if (ref == -1)
        return false;
    for (size_t i = 0; i < m_edit.elementRefs.size(); ++i) {
        const int32_t offered = m_edit.elementRefs[i];
        // A shield has to be the very same reference, while other elements match by table: a ref
        // of 0x00040002 finds an offered 0x00040005. The first match wins.
        if (code == RadioCode::Shield ? offered != ref : TableOf(offered) != TableOf(ref))
            continue;
        ShowElement(int32_t(i));
        // chosenElement still names the previous choice here; it is overwritten only after that
        // button is unchecked.
        if (CAnimButton* previous = GetElementButton(ElementButtonIndex(m_edit.chosenElement)))
            previous->SetChecked(0);
        ChooseElement(int32_t(i));
        m_edit.chosenElement = int32_t(i);
        if (CAnimButton* button = GetElementButton(ElementButtonIndex(int32_t(i))))
            button->SetChecked(1);
        return true;
    }
    return false;
}

// Runs reload, which replaces the edit, and then puts the player's changes back on top. The radio
// code, the element and the entry are taken first because reload overwrites them.
template <class Reload>
void CUnitDesignerDialog::CarryEditOver(Reload reload)
{
    const int32_t code = CheckedRadioCode(m_edit), ref = ChosenElementRef(m_edit);
    const CUnitDesignEntry copy = m_edit.editedEntry;
    reload();
    // This has to be a copy: PutBackEdit changes editedEntry while it compares against own.
    const CUnitDesignEntry own = m_edit.editedEntry;
    const bool putBack = PutBackEdit(copy, own, false);
    const bool choseAgain = CheckAgain(code, ref);
    if (putBack && !choseAgain)
        UpdatePreviewAndFigures(false);
}

void CUnitDesignerDialog::OnObjectListChanged(CGameObject* object, bool added)
{
    if (!IsBuildingMode())
        return;
    // Taken before the list is refreshed, while selectedIndex and the list still agree. With
    // firstBuilding 4 and 6 visible cells, indices 4 to 9 count as visible.
    const int32_t f = m_geometry.firstBuilding;
    const bool wasVisible = m_edit.selectedIndex != -1 && m_edit.selectedIndex >= f &&
                            m_edit.selectedIndex < f + m_geometry.visibleBuildings;
    RefreshUpgradableList(true);
    CGameObject* current = DesignerBuilding().Get();
    if (m_edit.editState != DesignerEdit::Building || current == nullptr)
        return;
    CObjectRefArray& objects = UpgradableObjects();
    // Buildings that came or went may have shifted the positions, so the index is looked up anew
    // from the object.
    m_edit.selectedIndex = objects.IndexOf(current);
    if (m_edit.selectedIndex != -1) {
        // The strip follows the selection only if it was in view before; a player who had scrolled
        // away is not pulled back.
        if (wasVisible)
            ShowBuilding(m_edit.selectedIndex);
        CheckVisibleSelection();
        if (!added && object != nullptr && HaveSameEquipment(object, current))
            UpdatePreviewAndFigures(false);
        return;
    }
    // A building that is off the list but still alive stays in the edit with selectedIndex -1, a
    // state OnTechnologyChanged also handles.
    if (current->HasFlags(ObjectFlag::Alive))
        return;
    CObjectRefArray& multi = DesignerMultiSelection();
    if (multi.GetCount() == 0) {
        m_edit.selectedPage = -1;
        ResetEdit();
        return;
    }
    // The first building selected with it takes over, with the change the player had made.
    TRefPtr<CGameObject> next(multi[0]);
    // The new current building leaves the multiple selection, so that it is not held in both; next
    // keeps its own reference across the removal.
    multi.RemoveAt(0);
    m_edit.selectedIndex = objects.IndexOf(next.Get());
    CarryEditOver([&] { LoadFromBuilding(next.Get()); });
    CheckVisibleSelection();
}

void CUnitDesignerDialog::OnBuildingAdded(CGameObject* object)
{
    if (IsBuildingMode())
        OnObjectListChanged(object, true);
}

void CUnitDesignerDialog::OnUpgradableAdded(CGameObject* object)
{
    const CPlayerTech* tech = Tech();
    if (IsBuildingMode() && tech != nullptr && tech->shieldTypes.GetCount() > 0)
        OnObjectListChanged(object, true);
}

void CUnitDesignerDialog::OnUpgradableRemoved(CGameObject* object)
{
    const CPlayerTech* tech = Tech();
    if (IsBuildingMode() && tech != nullptr && tech->shieldTypes.GetCount() > 0)
        OnObjectListChanged(object, false);
}

void CUnitDesignerDialog::OnObjectStateChanged(CGameObject* object, int32_t /*argument*/)
{
    if (!IsBuildingMode() || object == nullptr || !IsKind(object->GetClassId(), ClassId::Building))
        return;
    // The cell is redrawn whatever is being edited; only the steps below depend on the edit state.
    RefreshBuildingCell(object);
    if (m_edit.editState != DesignerEdit::Building)
        return;
    if (object == DesignerBuilding().Get()) {
        const int32_t index = UpgradableObjects().IndexOf(object);
        if (index != -1) {
            ShowBuilding(index);
            // SelectBuilding takes a position in the visible strip, not in the list: index 7 with
            // firstBuilding 5 is cell 2. It is worked out after ShowBuilding so that it uses the
            // strip's position as that call leaves it.
            SelectBuilding(index - m_geometry.firstBuilding, false, true);
        } else {
            m_edit.selectedIndex = -1;
            LoadFromBuilding(object);
        }
    } else if (DesignerMultiSelection().IndexOf(object) >= 0) {
        // For another building of the selection the edit itself stays, and only the upgrade cost
        // is worked out again.
        ShowCost(1, GetUpgradeCost());
    }
}

void CUnitDesignerDialog::OnTechnologyChanged()
{
    if (IsBuildingMode()) {
        CGameObject* current = DesignerBuilding().Get();
        if (current == nullptr && m_edit.selectedIndex == -1)
            return;
        // Without a list index there is no cell to select, so the building is loaded directly.
        if (m_edit.selectedIndex == -1)
            CarryEditOver([&] { LoadFromBuilding(current); });
        else
            CarryEditOver([&] { SelectBuilding(m_edit.selectedIndex - m_geometry.firstBuilding, false, true); });
        return;
    }
    for (int32_t i = 0; i < GetPageCount(); ++i)
        GetPage(i)->Refill();
    if (m_edit.editState != DesignerEdit::NewDesign && m_edit.editState != DesignerEdit::ListedDesign)
        return;
    const bool listed = m_edit.editState == DesignerEdit::ListedDesign;
    // The mark is set after the refill above, on the page's new entries.
    if (listed)
        if (CDesignTabPanel* page = GetPage(m_edit.selectedPage))
            page->MarkEntry(m_edit.selectedIndex, true);

    // What the player chose: the radio item and element, the entry, the name and the script.
    const int32_t code = CheckedRadioCode(m_edit), ref = ChosenElementRef(m_edit);
    CUnitDesignEntry copy = m_edit.editedEntry;
    CEditBox* box = NameBox();
    const CRefWString typed = box != nullptr ? box->GetText() : CRefWString();
    CRefWString oldDefault;
    GetTypeShortName(oldDefault, copy);
    StripTextMarkup(oldDefault);
    // An untouched default name follows the design to its new short name, while a name the player
    // typed is kept. The comparison needs the old entry's name, so it is made before the reload.
    const bool defaultName = typed == oldDefault;
    CComboBox* scripts = ScriptBox();
    const int32_t script = scripts != nullptr && scripts->GetList() != nullptr ? scripts->GetList()->GetCurSel() : -1;

    CPlayerTech* tech = Tech();
    bool putBack = false;
    if (!listed) {
        NewDesign();
        const int32_t chassis = tech != nullptr && copy.templateRef != -1
                                    ? tech->FindEquipmentTypeOfKind(copy.templateRef)
                                    : -1;
        if (chassis != -1) {
            CUnitDesign fresh;
            fresh.templateRef = chassis;
            // Starting from the chassis alone leaves the places to be filled by PutBackEdit below.
            m_edit.editedEntry = CUnitDesignEntry(fresh);
            putBack = true;
        }
        // With remapAll set the parts are not compared with own, so an empty entry serves; only
        // the shield index is measured against its default.
        const bool parts = PutBackEdit(copy, CUnitDesignEntry(), true);
        // PutBackEdit applies the entry only when it put something back, so a chassis without
        // parts is applied here.
        if (chassis != -1 && !parts)
            ApplyEditedEntry(m_edit.editedEntry);
        putBack = putBack || parts;
    } else {
        const int32_t id = m_edit.editedDesignId;
        const CUnitDesign* found = tech != nullptr ? tech->FindDesign(id) : nullptr;
        if (found == nullptr)
            return;
        LoadDesign(id);
        const CUnitDesignEntry own = m_edit.editedEntry;
        putBack = PutBackEdit(copy, own, false);
    }
    const bool choseAgain = CheckAgain(code, ref);
    // The script box is filled again once the design is complete: the player's script stays.
    if (!choseAgain)
        CheckEditedDesign();
    // The choices may be fewer than before: a script at index 3 is dropped when only 3 choices are
    // left.
    if (scripts != nullptr && script >= 0 && script < int32_t(m_edit.scriptChoices.size())) {
        scripts->SetCurSel(script);
        RebuildCommandList(0);
    }
    if (box != nullptr) {
        CRefWString name;
        if (defaultName) {
            GetTypeShortName(name, m_edit.editedEntry);
            StripTextMarkup(name);
        } else {
            name = typed;
        }
        box->SetText(name);
    }
    // Skipped when CheckAgain chose an element, as in CarryEditOver.
    if (putBack && !choseAgain)
        UpdatePreviewAndFigures(false);
}
