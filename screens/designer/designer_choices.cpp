// The designer's choices: the radio list of the edited design, the elements each radio item
// offers with their prices, choosing and clearing an element, and what follows every change
// (captions, the name box, figures, completeness and the action buttons).

#include "screens/designer/unit_designer_dialog.h"

#include "core/text/format.h"
#include "core/text/translate_callback.h"
#include "core/text/translate_format.h"
#include "interface/panels/panel_skins.h"
#include "interface/panels/styled_text.h"
#include "objects/system/object_creation.h"
#include "objects/system/object_services.h"
#include "players/tech/design_names.h"
#include "players/tech/player_tech.h"
#include "screens/designer/designer_rules.h"
#include "ui/controls/anim_button.h"
#include "ui/controls/button.h"
#include "ui/controls/combo_box.h"
#include "ui/controls/edit_box.h"
#include "ui/toolkit.h"
#include "world/world.h"
#include "world/world_list.h"

#include <cstring>
#include <string>

namespace {

// Keeps the edited design and its radio list in step. m_edit.radioCodes runs parallel to
// m_radioButtons and says what each row stands for: the chassis, the shield, a slot or a sub-slot.
// ShowRadioItem fills the parallel lists elementRefs and elementPrices for the current row, and
// ChooseElement reads its element index against them, so the row must be shown before an element
// is chosen. Choosing and clearing write into m_edit.editedEntry and then go through
// OnEntryChanged, which refreshes rows, name and figures and ends in CheckEditedDesign, where the
// action buttons and script choices are settled.
constexpr uint32_t kRadioStyle = 0x90000C09;
// Slot mask bits: the slot is not offered in the radio list; its weapon cannot be removed.
constexpr uint32_t kSlotHidden = 0x40000000;
constexpr uint32_t kSlotFixed = 0x80000000;
constexpr int kShieldPriceValue = 0;

// Negative references stand for "nothing chosen" and give null without asking the object services.
const CTemplateRecord* RecordOf(int32_t ref) { return ref < 0 ? nullptr : ObjectServices::GetRecord(ref); }

// A missing record reads as 0, so callers may pass -1 and get price 0 or an empty mask instead of
// testing first.
int32_t ValueOf(int32_t ref, int index)
{
    const CTemplateRecord* record = RecordOf(ref);
    return record != nullptr ? record->GetValue(index) : 0;
}

// The shield table of a chassis as a template reference of its record 0, -1 for none.
int32_t ShieldTableOf(int32_t chassis)
{
    const CTemplateRecord* record = RecordOf(chassis);
    if (record == nullptr)
        return -1;
    const int32_t ref = record->GetValue(CUnitDesign::kShieldTableValue);
    // The high 16 bits name the table and the low 16 the record, so masking gives record 0:
    // 0x00120003 becomes 0x00120000. Callers add a shield index to that to reach a particular
    // shield.
    return ref == -1 ? -1 : static_cast<int32_t>(static_cast<uint32_t>(ref) & 0xFFFF0000u);
}

// The number goes into the translated text as it is; callers turn zero-based slots into one-based
// numbers themselves.
CRefWString FormatKey(const char* key, int32_t number)
{
    CRefWString out;
    FormatTranslatedText(out, key, {number});
    return out;
}

} // namespace

// "translate" + the record's name; empty for a reference beyond its table or a missing text.
CRefWString RecordNameCaption(int32_t ref)
{
    CRefWString out;
    // The record index is checked against the table size before the record is fetched: in a table
    // of 7 records, index 7 already gives an empty caption.
    if (ref < 0 || (ref & 0xFFFF) >= ObjectServices::GetTableRecordCount(ref))
        return out;
    const CTemplateRecord* record = RecordOf(ref);
    if (record == nullptr || record->GetName() == nullptr)
        return out;
    const std::string key = std::string("translate") + record->GetName();
    if (TranslateKey(out, key.c_str()) == 0)
        out.Empty();
    return out;
}

// Whether one of the open worlds admits chassis of the second movement kind.
bool OpenWorldsAdmitSecondKind()
{
    // Empty world slots are skipped, and a single admitting world is enough. ListElementChoices
    // uses the answer to filter the chassis.
    for (int slot = 0; slot < 4; ++slot)
        if (const CWorld* world = GetWorldSlot(slot); world != nullptr && world->secondKindChassis == 1)
            return true;
    return false;
}

// Captions are taken from m_edit.editedEntry, not from a parameter, so the entry must already hold
// the new state when a row is captioned.
CRefWString CUnitDesignerDialog::RadioCaption(int32_t code) const
{
    const CUnitDesignEntry& entry = m_edit.editedEntry;
    CRefWString text;
    if (code == RadioCode::Chassis) {
        text = RecordNameCaption(entry.templateRef);
        // Without a chassis the name caption came back empty, and the prompt text takes its place.
        if (entry.templateRef == -1)
            TranslateKey(text, "translateConstructorRadioChassis");
    } else if (code == RadioCode::Shield) {
        if (entry.shieldIndex == -1)
            TranslateKey(text, "translateConstructorRadioShield");
        else
            text = RecordNameCaption(ShieldTableOf(entry.templateRef) + entry.shieldIndex);
    } else if (code >= 0 && code < RadioCode::FirstSubSlot) {
        const SDesignPlace& place = entry.places[code];
        // Slot codes count from 0 but are shown from 1: an empty slot with code 2 is captioned
        // with the number 3.
        text = place.part == -1 ? FormatKey("translateConstructorEmptySlot", code + 1) : RecordNameCaption(place.part);
    } else if (code >= RadioCode::FirstSubSlot && code < RadioCode::FirstSubSlot + kDesignPlaces) {
        const SDesignPlace& place = entry.places[code - RadioCode::FirstSubSlot];
        text = place.second == -1 ? FormatKey("translateConstructorEmptySubSlot", code - RadioCode::FirstSubSlot + 1)
                                  : RecordNameCaption(place.second);
    }
    return text;
}

// Destroys all rows and builds them again, so row indices held from before may point at a
// different row. It leaves currentRadioItem alone; the caller has to set it again. The rows are
// picked from the parameter while their captions come from m_edit.editedEntry, so both must
// describe the same design.
void CUnitDesignerDialog::ApplyEditedEntry(const CUnitDesignEntry& entry)
{
    for (TRefPtr<CButton>& button : m_radioButtons)
        if (button)
            button->Destroy();
    m_radioButtons.clear();
    m_edit.radioCodes.clear();
    int32_t index = 0;
    // Only a new design may change its chassis; for any other edit state the row is left out,
    // which is why editState must be set before this call.
    if (m_edit.editState == DesignerEdit::NewDesign)
        AddRadioItem(index++, RadioCaption(RadioCode::Chassis), RadioCode::Chassis);
    if (entry.templateRef != -1) {
        const int32_t table = ShieldTableOf(entry.templateRef);
        const CPlayerTech* tech = Tech();
        // The shield row needs a chassis with a shield table, and then either a shield type the
        // player has or a shield already in the design, so an existing shield stays visible
        // without the technology.
        if (table != -1 && ((tech != nullptr && tech->FindUnitTypeOfKind(table) != -1) || entry.shieldIndex != -1))
            AddRadioItem(index++, RadioCaption(RadioCode::Shield), RadioCode::Shield);
    }
    for (int32_t slot = 0; slot < kDesignPlaces; ++slot) {
        const SDesignPlace& place = entry.places[slot];
        // The mask is compared as unsigned because its flag bits sit at the very top, one of them
        // in the sign bit.
        if ((place.flags & DesignPlace::Permitted) == 0 || (static_cast<uint32_t>(place.permission) & kSlotHidden) != 0)
            continue;
        AddRadioItem(index++, RadioCaption(slot), slot);
        // A sub-slot row comes directly after the row of its slot. OnEntryChanged relies on this
        // when it captions the row at currentRadioItem + 1.
        if ((place.flags & DesignPlace::TakesSecond) != 0)
            AddRadioItem(index++, RadioCaption(RadioCode::FirstSubSlot + slot), RadioCode::FirstSubSlot + slot);
    }
}

// The index sets the row's position, its control id and its place in both lists at once, so rows
// must be added in order, starting at 0 with empty lists.
void CUnitDesignerDialog::AddRadioItem(int32_t index, const CRefWString& text, int32_t code)
{
    const float s = Toolkit().GetVerticalScale();
    const int32_t line = MeasureDesignerSkin().radioLine;
    const SUiRect& area = m_geometry.radioArea;
    SUiRect rect;
    rect.left = area.left + (code >= RadioCode::FirstSubSlot ? DesignerScaled(10, s) : 0);
    // Rows are spaced by line height plus a scaled gap: with a line of 14 and a gap of 3, row 2
    // starts 34 below the top of the area.
    rect.top = area.top + index * (line + DesignerScaled(3, s));
    rect.bottom = rect.top + line;
    rect.right = area.right - std::abs(PanelSkinWidth(PanelSkin::FrameMargins)) / 2;
    TRefPtr<CButton> button = TRefPtr<CButton>::Adopt(new CButton);
    // The toolkit's radio look (skin 5) with its caption skin beside the box.
    button->Create(text, kRadioStyle, rect, this, DesignerItem::Radio0 + index, nullptr);
    // Both lists grow together; a button without its code would shift the meaning of the rows
    // after it.
    m_radioButtons.push_back(button);
    m_edit.radioCodes.push_back(code);
}

// Turns a code back into a row index, which is needed after a rebuild because rows may have been
// inserted or dropped. Gives -1 when the code has no row.
int32_t CUnitDesignerDialog::FindRadioItem(int32_t code) const
{
    for (size_t i = 0; i < m_edit.radioCodes.size(); ++i)
        if (m_edit.radioCodes[i] == code)
            return static_cast<int32_t>(i);
    return -1;
}

// Fills elementRefs and elementPrices pairwise for one row. A price of -1 marks an element that
// costs nothing, such as the one a building already carries. Without player technology both lists
// stay empty.
void CUnitDesignerDialog::ListElementChoices(int32_t code)
{
    m_edit.elementRefs.clear();
    m_edit.elementPrices.clear();
    const CPlayerTech* tech = Tech();
    if (tech == nullptr)
        return;
    const CUnitDesignEntry& entry = m_edit.editedEntry;
    const bool building = IsBuildingMode();
    if (code == RadioCode::Chassis) {
        const bool secondKind = OpenWorldsAdmitSecondKind();
        for (int32_t chassis : tech->chassisTypes) {
            // A chassis that has only the second kind of movement is left out when no open world
            // admits it; one with both kinds is kept.
            if (!secondKind && ValueOf(chassis, ChassisValue::SecondMovement) != 0 &&
                ValueOf(chassis, ChassisValue::FirstMovement) == 0)
                continue;
            m_edit.elementRefs.push_back(chassis);
            m_edit.elementPrices.push_back(ValueOf(chassis, CUnitDesign::kPriceValue));
        }
        return;
    }
    if (code == RadioCode::Shield) {
        const int32_t table = ShieldTableOf(entry.templateRef);
        if (table == -1)
            return;
        const int32_t available = tech->FindUnitTypeOfKind(table);
        int32_t highest = -1;
        if (available != -1) {
            highest = available & 0xFFFF;
            // The best shield is the lower of what the player has and what the chassis bears:
            // available index 4 with a chassis limit of 2 gives 2. The unsigned comparison makes a
            // negative limit count as no limit.
            const uint32_t level = static_cast<uint32_t>(ValueOf(entry.templateRef, CUnitDesign::kMaxShieldValue));
            if (level < static_cast<uint32_t>(highest))
                highest = static_cast<int32_t>(level);
        }
        int32_t start = 0;
        int32_t currentPrice = 0;
        // A building starts at its present shield, so weaker ones are not offered, and the present
        // one stays in the list even when it lies above what the player could otherwise choose.
        if (building) {
            const int32_t current = m_edit.originalDesign.shieldIndex;
            if (current > highest)
                highest = current;
            start = current != -1 ? current : 0;
            if (current != -1)
                currentPrice = ValueOf(table + current, kShieldPriceValue);
        }
        for (int32_t i = start; i <= highest; ++i) {
            // For a building only the difference is charged: with a present shield of 100, one of
            // 150 costs 50, and the present one comes to 0 and is listed as -1.
            const int32_t price = ValueOf(table + i, kShieldPriceValue) - currentPrice;
            m_edit.elementRefs.push_back(table + i);
            m_edit.elementPrices.push_back(price == 0 ? -1 : price);
        }
        return;
    }
    const bool sub = code >= RadioCode::FirstSubSlot;
    const int32_t slot = sub ? code - RadioCode::FirstSubSlot : code;
    if (slot < 0 || slot >= kDesignPlaces)
        return;
    const SDesignPlace& place = entry.places[slot];
    std::vector<int32_t> offered;
    // A sub-slot is matched against the mask its part brought along in secondWord, a slot against
    // its own permission mask.
    tech->ListEquipmentForMount(sub ? place.secondWord : place.permission, &offered);
    // Only a building has carried equipment that lowers prices; for unit designs the full price
    // stands.
    const int32_t carried = building ? m_edit.originalDesign.parts[slot][sub ? 1 : 0] : -1;
    for (int32_t ref : offered) {
        int32_t price = ValueOf(ref, CUnitDesign::kPriceValue);
        if (carried != -1 && ref == carried)
            price = -1;
        else if (carried != -1 && (ref >> 16) == (carried >> 16))
            price /= 2;
        m_edit.elementRefs.push_back(ref);
        m_edit.elementPrices.push_back(price);
    }
}

// Searches elementRefs, so ListElementChoices must have run for the same code. The result is -1
// both when nothing is chosen and when the chosen element is not among those offered.
int32_t CUnitDesignerDialog::CurrentElementIndex(int32_t code) const
{
    const CUnitDesignEntry& entry = m_edit.editedEntry;
    int32_t wanted = -1;
    if (code == RadioCode::Chassis)
        wanted = entry.templateRef;
    else if (code == RadioCode::Shield)
        wanted = entry.shieldIndex == -1 || ShieldTableOf(entry.templateRef) == -1
                     ? -1
                     : ShieldTableOf(entry.templateRef) + entry.shieldIndex;
    else if (code >= 0 && code < RadioCode::FirstSubSlot)
        wanted = entry.places[code].part;
    else if (code >= RadioCode::FirstSubSlot && code < RadioCode::FirstSubSlot + kDesignPlaces)
        wanted = entry.places[code - RadioCode::FirstSubSlot].second;
    if (wanted == -1)
        return -1;
    for (size_t i = 0; i < m_edit.elementRefs.size(); ++i)
        if (m_edit.elementRefs[i] == wanted)
            return static_cast<int32_t>(i);
    return -1;
}

void CUnitDesignerDialog::ShowRadioItem()
{
    m_edit.elementRefs.clear();
    m_edit.elementPrices.clear();
    const int32_t item = m_edit.currentRadioItem;
    // With no valid row the strip is emptied and no element counts as chosen.
    if (item < 0 || item >= static_cast<int32_t>(m_edit.radioCodes.size())) {
        m_edit.chosenElement = -1;
        FillElementStrip(0);
    } else {
        const int32_t code = m_edit.radioCodes[size_t(item)];
        if (CButton* radio = GetRadioButton(item))
            radio->SetChecked(1);
        // The order matters: the choices must be listed before the current one can be looked up,
        // and its index decides which part of the strip is shown.
        ListElementChoices(code);
        m_edit.chosenElement = CurrentElementIndex(code);
        m_geometry.firstElement = 0;
        if (m_edit.chosenElement != -1 && ElementButtonIndex(m_edit.chosenElement) == -1)
            ShowElement(m_edit.chosenElement);
        else
            FillElementStrip(0);
    }
    UpdateElementArrows();
}

// Writes one offered element into the entry for the current row; indices outside the offer or the
// rows are ignored. The slot branch also settles what becomes of the sub-slot.
void CUnitDesignerDialog::ChooseElement(int32_t element)
{
    const int32_t item = m_edit.currentRadioItem;
    if (element < 0 || element >= OfferedCount() || item < 0 || item >= static_cast<int32_t>(m_edit.radioCodes.size()))
        return;
    const int32_t value = m_edit.elementRefs[size_t(element)];
    const int32_t code = m_edit.radioCodes[size_t(item)];
    CUnitDesignEntry& entry = m_edit.editedEntry;
    bool rebuild = false;
    bool removed = false;
    if (code == RadioCode::Chassis) {
        // A new chassis starts a fresh design: the parts, shield and name chosen for the old one
        // are dropped, and the rows are rebuilt for the new slots.
        CUnitDesign fresh;
        fresh.templateRef = value;
        entry = CUnitDesignEntry(fresh);
        rebuild = true;
    } else if (code == RadioCode::Shield) {
        // Only the record index is stored: reference 0x00090003 becomes shield 3.
        entry.shieldIndex = value & 0xFFFF;
    } else if (code >= RadioCode::FirstSubSlot) {
        SDesignPlace& place = entry.places[code - RadioCode::FirstSubSlot];
        place.second = value;
        place.flags |= DesignPlace::SecondChosen;
    } else {
        SDesignPlace& place = entry.places[code];
        // Read before the flags change, so that the old and the new need for a sub-slot can be
        // compared below.
        const bool tookSecond = (place.flags & DesignPlace::TakesSecond) != 0;
        place.part = value;
        place.flags |= DesignPlace::PartChosen;
        const int32_t mask = ValueOf(value, CUnitDesign::kSecondWordValue);
        place.secondWord = mask;
        // The new part's mask decides the sub-slot. It gains a row when the mask is nonzero and
        // there was none, keeps it when there was one, and loses it when the mask is 0.
        if (mask != 0 && !tookSecond) {
            place.flags |= DesignPlace::TakesSecond;
            rebuild = true;
        } else if (mask != 0 && (place.flags & DesignPlace::SecondChosen) != 0) {
            // The sub-slot's element survives the change of part only if its mount mask belongs to
            // the same type family as the new mask.
            if (!SameTypeFamily(ValueOf(place.second, CUnitDesign::kMountMaskValue), mask)) {
                place.second = -1;
                place.flags &= ~DesignPlace::SecondChosen;
                removed = true;
            }
        } else if (mask == 0 && tookSecond) {
            place.second = -1;
            place.flags &= ~(DesignPlace::TakesSecond | DesignPlace::SecondChosen);
            rebuild = true;
        }
    }
    OnEntryChanged(code, rebuild, removed);
}

// Empties the current row's choice. chosenElement is reset last because it is still needed to find
// the button to uncheck.
void CUnitDesignerDialog::ClearElement()
{
    const int32_t item = m_edit.currentRadioItem;
    if (m_edit.chosenElement == -1 || item < 0 || item >= static_cast<int32_t>(m_edit.radioCodes.size()))
        return;
    const int32_t code = m_edit.radioCodes[size_t(item)];
    CUnitDesignEntry& entry = m_edit.editedEntry;
    bool rebuild = false;
    if (code == RadioCode::Chassis) {
        entry = CUnitDesignEntry();
        rebuild = true;
    } else if (code == RadioCode::Shield) {
        entry.shieldIndex = -1;
    } else if (code >= RadioCode::FirstSubSlot) {
        SDesignPlace& place = entry.places[code - RadioCode::FirstSubSlot];
        place.second = -1;
        place.flags &= ~DesignPlace::SecondChosen;
    } else {
        SDesignPlace& place = entry.places[code];
        // Leaves before anything is changed, so the element stays chosen and its button is not
        // touched.
        if ((static_cast<uint32_t>(place.permission) & kSlotFixed) != 0)
            return;
        place.part = -1;
        // The mask goes with the part that brought it; ListElementChoices would otherwise still
        // use it for the sub-slot.
        place.secondWord = 0;
        place.flags &= ~DesignPlace::PartChosen;
        if ((place.flags & DesignPlace::TakesSecond) != 0) {
            place.second = -1;
            place.flags &= ~(DesignPlace::TakesSecond | DesignPlace::SecondChosen);
            rebuild = true;
        }
    }
    OnEntryChanged(code, rebuild, false);
    if (CAnimButton* button = GetElementButton(ElementButtonIndex(m_edit.chosenElement)))
        button->SetChecked(0);
    m_edit.chosenElement = -1;
}

// Runs after the entry has been changed completely, since captions, name, figures and completeness
// are all derived from it.
void CUnitDesignerDialog::OnEntryChanged(int32_t code, bool rebuild, bool subSlotCleared)
{
    CUnitDesignEntry& entry = m_edit.editedEntry;
    if (rebuild) {
        ApplyEditedEntry(entry);
        // The rebuild destroyed the old buttons and may have moved the row, so it is found again
        // by its code.
        m_edit.currentRadioItem = FindRadioItem(code);
        if (CButton* radio = GetRadioButton(m_edit.currentRadioItem))
            radio->SetChecked(1);
    } else {
        if (CButton* radio = GetRadioButton(m_edit.currentRadioItem))
            radio->SetText(RadioCaption(code));
        if (subSlotCleared && code >= 0 && code < RadioCode::FirstSubSlot)
            if (CButton* next = GetRadioButton(m_edit.currentRadioItem + 1))
                next->SetText(FormatKey("translateConstructorEmptySubSlot", code + 1));
    }

    if (CEditBox* box = NameBox()) {
        CRefWString defaultName;
        GetTypeShortName(defaultName, entry);
        if (code == RadioCode::Chassis) {
            // After a chassis change the box shows the chassis name, and its markup is removed
            // only when it equals the default name. entry.name is not written here.
            CRefWString shown = RecordNameCaption(entry.templateRef);
            if (defaultName == shown)
                StripTextMarkup(shown);
            box->SetText(shown);
        } else if (code >= 0 && IsUnitMode()) {
            // The entry keeps the default name with its markup while the box shows it without. A
            // name typed earlier is replaced whenever a slot or sub-slot changes.
            entry.name = defaultName;
            StripTextMarkup(defaultName);
            box->SetText(defaultName);
        }
    } else if (code >= 0 && IsUnitMode()) {
        GetTypeShortName(entry.name, entry);
    }

    UpdatePreviewAndFigures(code != RadioCode::Shield);
    // Comes last because it compares the entry, name included, with the listed or original design.
    CheckEditedDesign();
}

bool CUnitDesignerDialog::IsEditComplete() const { return IsDesignEntryComplete(m_edit.editedEntry); }

// Copies the selected script's key into the entry. The old key is cleared first, so it does not
// linger when nothing valid is selected.
void CUnitDesignerDialog::ReadScriptChoice(CUnitDesignEntry& entry)
{
    std::memset(entry.identifier, 0, sizeof entry.identifier);
    const CComboBox* box = ScriptBox();
    const int32_t selected = box != nullptr && box->GetList() != nullptr ? box->GetList()->GetCurSel() : -1;
    // The list box row is used as an index into scriptChoices, so both must be filled in the same
    // order.
    if (selected >= 0 && selected < static_cast<int32_t>(m_edit.scriptChoices.size()))
        std::memcpy(entry.identifier, m_edit.scriptChoices[size_t(selected)].words, sizeof entry.identifier);
}

// Decides which actions are open. A building can only be updated, and only if it differs from its
// original; a complete new design can only be added; a listed design offers both once its
// equipment or name differs from the listed one.
void CUnitDesignerDialog::CheckEditedDesign()
{
    CUnitDesignEntry& entry = m_edit.editedEntry;
    m_edit.addEnabled = 0;
    m_edit.updateEnabled = 0;
    if (IsBuildingMode()) {
        if (m_edit.originalDesign.EqualsEntry(entry) == 0 || !(m_edit.originalDesign.name == entry.name))
            m_edit.updateEnabled = 1;
        UpdateActionButtons();
        return;
    }
    const bool complete = IsEditComplete();
    if (complete && m_edit.editState == DesignerEdit::NewDesign) {
        m_edit.addEnabled = 1;
    } else if (complete) {
        // Name and script are read from the controls before the comparison, so changing only one
        // of them can also count as a change.
        ReadNameBox(entry.name, entry);
        ReadScriptChoice(entry);
        CPlayerTech* tech = Tech();
        const CUnitDesign* listed = tech != nullptr ? tech->FindDesign(m_edit.editedDesignId) : nullptr;
        if (listed != nullptr && (listed->EqualsEntry(entry) == 0 || !(listed->name == entry.name))) {
            m_edit.addEnabled = 1;
            m_edit.updateEnabled = 1;
        }
    }
    UpdateActionButtons();

    if (complete) {
        bool armed = false, flying = false;
        const int32_t classId = static_cast<int32_t>(GetTemplateClassKind(CUnitDesign(entry), &armed, &flying));
        const int32_t kinds[3] = {classId, armed ? 1 : 0, flying ? 1 : 0};
        // The scripts are listed anew only when the class, armed or flying value changes.
        // Refreshing on each change would throw away the script the player has selected.
        if (std::memcmp(kinds, m_edit.templateClassKinds, sizeof kinds) != 0) {
            std::memcpy(m_edit.templateClassKinds, kinds, sizeof kinds);
            const uint8_t zero[16] = {};
            RefreshScriptChoices(zero);
        }
        return;
    }
    m_edit.templateClassKinds[0] = -1;
    // Armed and flying are otherwise 0 or 1, so 13 matches neither, and the scripts are listed
    // again as soon as the design is complete.
    m_edit.templateClassKinds[1] = 13;
    m_edit.templateClassKinds[2] = 13;
    if (CComboBox* box = ScriptBox()) {
        if (box->GetList() != nullptr)
            box->GetList()->ResetContent();
        box->SetText(CRefWString());
        box->ShowControl(0);
    }
    ShowItem(DesignerItem::ScriptLabel, false);
    // Must be empty before the command list is rebuilt, so that no commands of the former script
    // are left.
    m_edit.scriptChoices.clear();
    RebuildCommandList(1);
}
