// The building strip of the upgrade designer (mode 1): a cell for every upgradable object of the
// player with its model, name, state and HP and shield bars, selecting (with Ctrl every building
// of the same equipment), scrolling, loading the chosen building into the edit, its price and
// the upgrade orders.

#include "screens/designer/unit_designer_dialog.h"

#include "core/text/format.h"
#include "core/text/translate_callback.h"
#include "core/text/translation.h"
#include "interface/controller/game_interface.h"
#include "interface/layout/input_dispatch.h"
#include "interface/layout/interface_layout.h"
#include "interface/panels/panel_console_variables.h"
#include "interface/panels/panel_skins.h"
#include "interface/panels/preview_meshes.h"
#include "interface/panels/styled_text.h"
#include "objects/commands/command.h"
#include "objects/game_object.h"
#include "objects/system/object_services.h"
#include "players/player.h"
#include "players/world/world_player.h"
#include "screens/designer/building_upgrade.h"
#include "screens/designer/designer_rules.h"
#include "ui/controls/anim_button.h"
#include "ui/text/attached_text.h"
#include "ui/controls/scroll_bar.h"
#include "ui/toolkit.h"

#include <algorithm>

namespace {

constexpr uint32_t kCellStyle = 0x90001003;
constexpr uint32_t kNameStyle = 0x90800001;
constexpr uint32_t kBarStyle = 0x90000000;
constexpr int32_t kHpBarSkin = 69;
constexpr int32_t kShieldBarSkin = 68;
// A cell's name takes at most three lines.
constexpr int32_t kNameLines = 3;
constexpr int32_t kShieldPriceValue = 0;

// A negative reference means no record, so callers must expect null as well as a record.
const CTemplateRecord* RecordOf(int32_t ref) { return ref < 0 ? nullptr : ObjectServices::GetRecord(ref); }

// A missing record costs 0, so the reference of an empty place can be priced without a check by
// the caller.
int32_t PriceOf(int32_t ref)
{
    const CTemplateRecord* record = RecordOf(ref);
    return record != nullptr ? record->GetValue(CUnitDesign::kPriceValue) : 0;
}

// The price of shield `index` of a chassis' shield table (its record's first value); 0 when the
// chassis has no such shield.
int32_t ShieldPriceOf(int32_t chassis, int32_t index)
{
    const CTemplateRecord* record = RecordOf(chassis);
    if (record == nullptr || index < 0)
        return 0;
    // The table value names a group in its upper 16 bits, and the index replaces the lower 16:
    // table 0x00050000 with index 2 gives 0x00050002. The value -1 means the chassis has no table
    // and is tested before the bits are combined.
    const int32_t table = record->GetValue(CUnitDesign::kShieldTableValue);
    const CTemplateRecord* shield =
        table == -1 ? nullptr : RecordOf(int32_t((uint32_t(table) & 0xFFFF0000u) + uint32_t(index)));
    return shield != nullptr ? shield->GetValue(kShieldPriceValue) : 0;
}


CRefWString TranslatedKey(const char* key)
{
    CRefWString text;
    TranslateKey(text, key);
    return text;
}

// Both the placing of the bars and the shift of the upgrading caption take their heights from
// here, so the two agree. A skin without a positive fixed height falls back to 6 scaled units.
int32_t BarHeight(int32_t skin, float s)
{
    CSkin* bar = GetSkinRecord(skin);
    return bar != nullptr && bar->m_fixedHeight > 0 ? bar->m_fixedHeight : DesignerScaled(6, s);
}

} // namespace

int32_t CUnitDesignerDialog::GetBuildingButtonCount() const { return int32_t(m_buildingStrip.buttons.size()); }

CAnimButton* CUnitDesignerDialog::GetBuildingButton(int32_t cell) const
{
    return cell >= 0 && cell < GetBuildingButtonCount() ? m_buildingStrip.buttons[size_t(cell)].Get() : nullptr;
}

// Collects the objects anew, rebuilds the cells from the same first index, then brings the
// multi-selection into line with the new list. With `keep` the selection only loses buildings that
// left the list; otherwise it is gathered again from those equipped like the loaded building.
void CUnitDesignerDialog::RefreshUpgradableList(bool keep)
{
    CObjectRefArray& objects = UpgradableObjects();
    objects.RemoveAll();
    if (CWorldPlayer* player = WorldPlayer())
        CollectUpgradableObjects(*player, Tech(), objects);
    // The two lists run parallel to the object list and cover buildings out of view as well. They
    // must be filled before FillBuildingStrip, because AddBuildingCell reads a new cell's bar
    // positions from them by object index.
    m_buildingStrip.lastHp.clear();
    m_buildingStrip.lastShield.clear();
    for (CGameObject* object : objects) {
        // Only the low 16 bits are kept. UpdateBuildingBars masks its readings in the same way, so
        // its comparison with these values is like for like.
        m_buildingStrip.lastHp.push_back(object->GetHitPoints() & 0xFFFF);
        m_buildingStrip.lastShield.push_back(object->GetShieldPoints() & 0xFFFF);
    }
    FillBuildingStrip(m_geometry.firstBuilding);
    CObjectRefArray& multi = DesignerMultiSelection();
    if (multi.GetCount() > 0) {
        // The multi-selection only accompanies a loaded building, so without one it is dropped.
        if (!DesignerBuilding()) {
            multi.RemoveAll();
        } else if (keep) {
            // Runs from the end so that a removal does not shift entries still to be looked at.
            for (int32_t i = multi.GetCount() - 1; i >= 0; --i)
                if (objects.IndexOf(multi[i]) < 0)
                    multi.RemoveAt(i);
        } else {
            SelectSameBuildings(DesignerBuilding().Get());
        }
    }
    CheckVisibleSelection();
    UpdateBuildingArrows();
}

// A cell is checked when it shows the selected index or a building of the multi-selection. Cells
// hold no selection of their own, so this has to run after each refill and each change of
// selection.
void CUnitDesignerDialog::CheckVisibleSelection()
{
    const CObjectRefArray& objects = UpgradableObjects();
    for (int32_t cell = 0; cell < GetBuildingButtonCount(); ++cell) {
        const int32_t index = m_geometry.firstBuilding + cell;
        CGameObject* object = index < objects.GetCount() ? objects[index] : nullptr;
        const bool selected = object != nullptr && (index == m_edit.selectedIndex ||
                                                    DesignerMultiSelection().IndexOf(object) >= 0);
        if (CAnimButton* button = GetBuildingButton(cell))
            button->SetChecked(selected ? 1 : 0);
    }
}

void CUnitDesignerDialog::ClearBuildingStrip()
{
    // The lists may hold empty references, because AddBuildingCell stores one for a control it did
    // not make; hence the test before each Destroy.
    for (auto* list : {&m_buildingStrip.names, &m_buildingStrip.states, &m_buildingStrip.upgrades})
        for (TRefPtr<CStaticText>& text : *list)
            if (text)
                text->Destroy();
    for (auto* list : {&m_buildingStrip.hpBars, &m_buildingStrip.hpBarsLow, &m_buildingStrip.shieldBars})
        for (TRefPtr<CProgressBar>& bar : *list)
            if (bar)
                bar->Destroy();
    // The tooltips are attached to the cell buttons, so they are released while those buttons
    // still exist.
    ReleaseTooltips(m_buildingStrip.tooltips);
    for (TRefPtr<CAnimButton>& button : m_buildingStrip.buttons)
        if (button) {
            button->AttachText(nullptr);
            button->Destroy();
        }
    m_buildingStrip.names.clear();
    m_buildingStrip.states.clear();
    m_buildingStrip.upgrades.clear();
    m_buildingStrip.hpBars.clear();
    m_buildingStrip.hpBarsLow.clear();
    m_buildingStrip.shieldBars.clear();
    m_buildingStrip.buttons.clear();
    // With no cells there is nothing to scroll. The functions here that refill the strip call
    // UpdateBuildingArrows afterwards to turn the arrows on again where they apply.
    SetArrowUsable(DesignerItem::BuildingBack, false);
    SetArrowUsable(DesignerItem::BuildingForward, false);
}

void CUnitDesignerDialog::FillBuildingStrip(int32_t first)
{
    // The first index is stored before the cells are made, since AddBuildingCell works out its
    // object index from it. With first 4, three visible cells and six objects, cells 0 and 1 show
    // objects 4 and 5.
    m_geometry.firstBuilding = first;
    ClearBuildingStrip();
    const CObjectRefArray& objects = UpgradableObjects();
    for (int32_t i = first; i < objects.GetCount() && i < first + m_geometry.visibleBuildings; ++i)
        AddBuildingCell(i - first, objects[i]);
}

void CUnitDesignerDialog::LoadCellPreview(CAnimButton& button, CGameObject& object)
{
    CPreviewMeshes meshes;
    SPreviewSetting setting;
    const bool found = LoadObjectPreviewMeshes(object, meshes, 1, &setting);
    // A setting is handed on only when the object's meshes were found; otherwise PreviewView gets
    // null in its place.
    const SPreviewSetting view = PreviewView(found ? &setting : nullptr);
    button.SetMeshes(meshes.Slots(), SideColour(), view.z, view.x, view.y, view.alpha, view.beta);
    const SPanelConsoleVariables& console = PanelConsoleVariables();
    // The console variables replace the fixed spin only while their switch is on.
    if (console.animUseConsole != 0)
        button.SetRotation(console.animSpeedAlpha, console.animSpeedBeta, console.animSpeedPhi);
    else
        button.SetRotation(0.1f, 0.0f, 0.0f);
}

void CUnitDesignerDialog::AddBuildingCell(int32_t cell, CGameObject* object)
{
    const float s = Toolkit().GetVerticalScale();
    const SUiRect& strip = m_geometry.buildingStripRect;
    // Cells are spaced by their width plus a scaled gap: with width 100 and a gap of 4, cell 2
    // starts 208 to the right of the strip's left edge.
    const int32_t left = strip.left + cell * (m_geometry.buildingCellWidth + DesignerScaled(4, s));
    const SUiRect rect{left, strip.top, left + m_geometry.buildingCellWidth, strip.bottom};
    TRefPtr<CAnimButton> button = TRefPtr<CAnimButton>::Adopt(new CAnimButton);
    // Leaves before any list is touched, so a failed button adds nothing to the parallel lists.
    if (!button->Create(kCellStyle, rect, this, DesignerItem::Building0 + cell, nullptr))
        return;
    LoadCellPreview(*button, *object);
    m_buildingStrip.buttons.push_back(button);

    const int32_t index = m_geometry.firstBuilding + cell;
    const SBuildingCellState state = BuildingCellStateOf(*object);
    const int32_t maxShield = object->GetMaxShieldPoints() & 0xFFFF;
    const bool hasShield = maxShield != 0;
    const bool tooltips = m_options.descriptionsAsTooltips != 0;
    const bool hpSkin = GetSkinRecord(kHpBarSkin) != nullptr, shieldSkin = GetSkinRecord(kShieldBarSkin) != nullptr;
    const bool showHp = m_options.showHpBars != 0 && hpSkin;
    // The shield bar is placed relative to the HP bar when HP bars are on, so in that case it
    // needs the HP skin too. With HP bars off its own skin is enough.
    const bool showShield = m_options.showShieldBars != 0 && shieldSkin && (m_options.showHpBars == 0 || hpSkin);
    const int32_t gap = DesignerScaled(2, s);
    const int32_t hpHeight = BarHeight(kHpBarSkin, s), shieldHeight = BarHeight(kShieldBarSkin, s);

    // Texts and bars are made as children of the button's overlay when it has one, else of the
    // dialog itself.
    CDialog* over = button->GetOverlay() != nullptr ? button->GetOverlay() : this;
    const SUiRect q = button->GetRect();
    // The height of one text line, measured on a single space; the name, state and upgrading texts
    // are laid out in multiples of it.
    const int32_t line = PanelTextSize(CRefWString(u" "), PanelSkin::NameFont, false).height;
    const CRefWString name = RecordNameCaption(object->GetTemplateRef());
    const char* stateKey = BuildingCellStateKey(state);
    TRefPtr<CAttachedText> tooltip;
    TRefPtr<CStaticText> nameText, stateText;
    // The name and state go either into a tooltip, wrapped at twice the cell's width, or into two
    // texts on the cell. The references of the way not taken stay empty.
    if (tooltips) {
        CRefWString tip = name;
        StripTextMarkup(tip);
        WrapStyledText(tip, 2 * q.Width(), PanelSkinAt(PanelSkin::Tooltip), -1, false, false);
        if (stateKey != nullptr) {
            tip += u'\n';
            tip += TranslatedKey(stateKey);
        }
        tooltip = TRefPtr<CAttachedText>::Adopt(new CAttachedText(Toolkit()));
        // An empty or unattached tooltip is dropped, and the cell then stores an empty reference.
        if (tip.IsEmpty() || tooltip->Attach(tip, button.Get(), CAttachedText::kPlaceMarkup) == 0)
            tooltip = TRefPtr<CAttachedText>();
    } else {
        CRefWString wrapped = name;
        const int32_t lines = std::clamp(
            WrapStyledText(wrapped, q.Width(), PanelSkinAt(PanelSkin::NameFont), kNameLines, true, false), 1,
            kNameLines);
        nameText = TRefPtr<CStaticText>::Adopt(new CStaticText);
        nameText->Create(wrapped, kNameStyle, {q.left, q.top, q.right, q.top + lines * line}, over,
                         DesignerItem::Building0 + 0x80 + cell, PanelSkinAt(PanelSkin::NameFont));
        stateText = TRefPtr<CStaticText>::Adopt(new CStaticText);
        stateText->Create(stateKey != nullptr ? TranslatedKey(stateKey) : CRefWString(), kNameStyle,
                          {q.left, q.top + lines * line, q.right, q.top + (lines + 1) * line}, over,
                          DesignerItem::Building0 + 0x180 + cell, PanelSkinAt(PanelSkin::NameFont));
    }
    // Stored even when empty, so that one cell number finds its entry in each of the strip's
    // lists.
    m_buildingStrip.tooltips.push_back(tooltip);
    m_buildingStrip.names.push_back(nameText);
    m_buildingStrip.states.push_back(stateText);

    // The upgrading caption rests at the bottom, above the bars that are shown.
    int32_t raise = 0;
    // With bars 6 high and a gap of 2, the caption is raised by 8 for the HP bar alone and by 16
    // when the building also has a shield.
    if (!tooltips) {
        if (m_options.showHpBars != 0 && hpSkin)
            raise += hpHeight + gap;
        if (m_options.showShieldBars != 0 && shieldSkin && hasShield)
            raise += shieldHeight + gap;
    }
    TRefPtr<CStaticText> upgrading = TRefPtr<CStaticText>::Adopt(new CStaticText);
    upgrading->Create(state.upgrading ? TranslatedKey("translateBuildingStateUpgrading") : CRefWString(),
                      kNameStyle, {q.left, q.bottom - raise - line, q.left + q.Width() * 3 / 4, q.bottom - raise},
                      over, DesignerItem::Building0 + 0x200 + cell, PanelSkinAt(PanelSkin::NameFont));
    m_buildingStrip.upgrades.push_back(upgrading);

    // Two thirds of the cell wide. With tooltips the bars stand at the top, else at the bottom,
    // the shield bar above the HP bar that is shown with it.
    const int32_t width = q.Width() * 2 / 3;
    const int32_t hpPercent = PercentOf(m_buildingStrip.lastHp[size_t(index)], object->GetMaxHitPoints() & 0xFFFF);
    TRefPtr<CProgressBar> hp, hpLow, shield;
    // Bars run from 0 to 100 and take percentages. A bar that cannot be created becomes an empty
    // reference, which later users of the lists test for.
    const auto makeBar = [&](TRefPtr<CProgressBar>& bar, int32_t id, int32_t skin, int32_t top, int32_t height,
                             int32_t position, bool shown) {
        bar = TRefPtr<CProgressBar>::Adopt(new CProgressBar);
        if (!bar->Create(kBarStyle, {q.left + gap, top, q.left + gap + width, top + height}, over, id,
                         GetSkinRecord(skin))) {
            bar = TRefPtr<CProgressBar>();
            return;
        }
        bar->SetRange(0, 100);
        bar->SetPos(position);
        bar->ShowControl(shown ? 1 : 0);
    };
    // Two HP bars are made with the same position, one for a cell without a shield and one for a
    // cell with it, and only one is visible at a time. In the tooltip layout the second stands
    // below the shield bar: with gap 2 and shield height 6 the tops are 2 and 10. Otherwise both
    // share one place.
    if (showHp) {
        const int32_t top = tooltips ? q.top + gap : q.bottom - gap - hpHeight;
        const int32_t lowTop = tooltips && m_options.showShieldBars != 0 ? q.top + shieldHeight + gap + gap : top;
        makeBar(hp, DesignerItem::Building0 + 0x280 + cell, kHpBarSkin, top, hpHeight, hpPercent, !hasShield);
        // The second set of ids starts after as many ids as there are visible cells, which keeps
        // it apart from the first set.
        makeBar(hpLow, DesignerItem::Building0 + 0x280 + m_geometry.visibleBuildings + cell, kHpBarSkin, lowTop,
                hpHeight, hpPercent, hasShield);
    }
    if (showShield) {
        // In the bottom layout, with the cell ending at 100, a gap of 2 and bars 6 high, the HP
        // bar spans 92 to 98 and the shield bar 84 to 90.
        const int32_t bottom = q.bottom - gap - (m_options.showHpBars != 0 ? hpHeight + gap : 0);
        const int32_t top = tooltips ? q.top + gap : bottom - shieldHeight;
        makeBar(shield, DesignerItem::Building0 + 0x300 + cell, kShieldBarSkin, top, shieldHeight,
                PercentOf(m_buildingStrip.lastShield[size_t(index)], maxShield), hasShield);
    }
    m_buildingStrip.hpBars.push_back(hp);
    m_buildingStrip.hpBarsLow.push_back(hpLow);
    m_buildingStrip.shieldBars.push_back(shield);
}

// Switches a cell between its layouts with and without a shield. Call it only when the state
// really changes: the caption is moved by a relative step, so a repeated call would move it again.
// The cell must be on the strip, as the lists are indexed without a check.
void CUnitDesignerDialog::ShowCellShield(int32_t cell, bool shield)
{
    if (TRefPtr<CProgressBar>& bar = m_buildingStrip.shieldBars[size_t(cell)])
        bar->ShowControl(shield ? 1 : 0);
    if (TRefPtr<CProgressBar>& bar = m_buildingStrip.hpBarsLow[size_t(cell)])
        bar->ShowControl(shield ? 1 : 0);
    if (TRefPtr<CProgressBar>& bar = m_buildingStrip.hpBars[size_t(cell)])
        bar->ShowControl(shield ? 0 : 1);
    if (m_options.descriptionsAsTooltips == 0)
        if (TRefPtr<CStaticText>& upgrading = m_buildingStrip.upgrades[size_t(cell)]) {
            // The same shield height plus gap that AddBuildingCell adds to the caption's raise, so
            // the caption ends where a newly built cell would have it.
            const int32_t step = BarHeight(kShieldBarSkin, Toolkit().GetVerticalScale()) +
                                 DesignerScaled(2, Toolkit().GetVerticalScale());
            upgrading->OffsetBy(0, shield ? -step : step);
        }
}

// Renews only the model and the upgrading caption of a building in view; hit points and shield are
// followed by UpdateBuildingBars. A building that is not listed or is scrolled away is ignored,
// since a new cell reads the current state anyway.
void CUnitDesignerDialog::RefreshBuildingCell(CGameObject* building)
{
    const int32_t index = UpgradableObjects().IndexOf(building);
    const int32_t cell = index - m_geometry.firstBuilding;
    if (building == nullptr || index < 0 || cell < 0 || cell >= GetBuildingButtonCount())
        return;
    if (CAnimButton* button = GetBuildingButton(cell))
        LoadCellPreview(*button, *building);
    if (size_t(cell) < m_buildingStrip.upgrades.size() && m_buildingStrip.upgrades[size_t(cell)])
        m_buildingStrip.upgrades[size_t(cell)]->SetText(
            BuildingCellStateOf(*building).upgrading ? TranslatedKey("translateBuildingStateUpgrading")
                                                     : CRefWString());
}

void CUnitDesignerDialog::UpdateBuildingArrows()
{
    const int32_t n = UpgradableObjects().GetCount(), v = m_geometry.visibleBuildings, f = m_geometry.firstBuilding;
    // Neither arrow works when the whole list fits. With 8 buildings and 5 visible, forward works
    // at first index 2, where 6 remain, and stops at 3, where 5 remain and fill the strip.
    SetArrowUsable(DesignerItem::BuildingBack, v < n && f >= 1);
    SetArrowUsable(DesignerItem::BuildingForward, v < n && v < n - f);
}

void CUnitDesignerDialog::ScrollBuildingsBack(int page)
{
    int32_t f = m_geometry.firstBuilding;
    // A page goes back by the visible count and stops at 0: from 3 with 5 visible it lands on 0.
    if (f != 0)
        f = page != 0 ? std::max(0, f - m_geometry.visibleBuildings) : f - 1;
    if (f != m_geometry.firstBuilding) {
        FillBuildingStrip(f);
        CheckVisibleSelection();
    }
    UpdateBuildingArrows();
}

void CUnitDesignerDialog::ScrollBuildingsForward(int page)
{
    const int32_t n = UpgradableObjects().GetCount(), v = m_geometry.visibleBuildings;
    int32_t f = m_geometry.firstBuilding;
    if (v < n - f) {
        if (page == 0)
            ++f;
        else
            f = v < n - f - v ? f + v : std::max(0, n - v);
    }
    if (f != m_geometry.firstBuilding) {
        FillBuildingStrip(f);
        CheckVisibleSelection();
    }
    UpdateBuildingArrows();
}

void CUnitDesignerDialog::ShowBuilding(int32_t index)
{
    const int32_t v = m_geometry.visibleBuildings, f = m_geometry.firstBuilding;
    // Scrolls no further than needed: an earlier building becomes the first cell, a later one the
    // last. With 5 visible from 0, index 7 makes 3 the first. A negative index scrolls nothing.
    if (index >= 0 && (index < f || index >= f + v)) {
        FillBuildingStrip(index < f ? index : std::max(0, index - v + 1));
        CheckVisibleSelection();
    }
    UpdateBuildingArrows();
}

void CUnitDesignerDialog::SelectBuilding(int32_t cell, bool sameEquipment, bool keep)
{
    const CObjectRefArray& objects = UpgradableObjects();
    const int32_t index = m_geometry.firstBuilding + cell;
    if (index < 0 || index >= objects.GetCount())
        return;
    m_edit.selectedIndex = index;
    CGameObject* building = objects[index];
    // `sameEquipment` takes precedence over `keep`, and with neither set the multi-selection is
    // emptied. The checks are redrawn after this, as they depend on both the index and the
    // multi-selection.
    if (sameEquipment)
        SelectSameBuildings(building);
    else if (!keep)
        DesignerMultiSelection().RemoveAll();
    CheckVisibleSelection();
    LoadFromBuilding(building);
}

void CUnitDesignerDialog::SelectSameBuildings(CGameObject* building)
{
    if (building == nullptr)
        return;
    CObjectRefArray& multi = DesignerMultiSelection();
    multi.RemoveAll();
    // The given building is left out because GetUpgradeCost and ApplyUpgrade handle the loaded
    // building separately; if it were listed too, it would be priced and ordered twice.
    for (CGameObject* object : UpgradableObjects())
        if (object != building && HaveSameEquipment(object, building))
            multi.Add(object);
}

void CUnitDesignerDialog::LoadFromBuilding(CGameObject* building)
{
    if (building == nullptr)
        return;
    m_edit.editState = DesignerEdit::Building;
    DesignerBuilding() = TRefPtr<CGameObject>(building);
    // The original design records what the building has now, and the edited entry starts from it.
    // Price and orders are later worked out from these two, so the original has to stay as it was
    // while the entry is edited.
    m_edit.originalDesign = CUnitDesign(building);
    m_edit.editedEntry = CUnitDesignEntry(m_edit.originalDesign);
    ApplyEditedEntry(m_edit.editedEntry);
    m_edit.currentRadioItem = -1;
    ShowPreview(m_edit.editedEntry);
    ShowDesignFigures(m_edit.originalDesign);
    ShowCost(1, 0);
    ShowBuildTime(0, -1);
    SetControlText(DesignerItem::BuildingName, RecordNameCaption(building->GetTemplateRef()));
    ShowItem(DesignerItem::BuildingName, true);
    // Adding and updating a design do not apply to a freshly loaded building, so both are off
    // before the action buttons are refreshed.
    m_edit.addEnabled = 0;
    m_edit.updateEnabled = 0;
    UpdateActionButtons();
    ClearElementStrip();
    m_edit.awaitingDesign = 0;
    m_edit.awaitedDesignId = -1;
    if (GetRadioCount() > 0) {
        if (CButton* radio = GetRadioButton(0))
            radio->SetChecked(1);
        // The current item is set before ShowRadioItem is called; it was -1 until here, and stays
        // so when there are no radio buttons.
        m_edit.currentRadioItem = 0;
        ShowRadioItem();
    }
}

int32_t CUnitDesignerDialog::GetUpgradeCost()
{
    if (!DesignerBuilding())
        return 0;
    // The old designs of the loaded building and of the multi-selection are priced together
    // against the one edited entry. The two price functions give 0 for a missing record.
    std::vector<CUnitDesign> olds{m_edit.originalDesign};
    for (CGameObject* object : DesignerMultiSelection())
        if (object != nullptr)
            olds.emplace_back(object);
    return UpgradeCostOf(m_edit.editedEntry, olds, {&PriceOf, &ShieldPriceOf});
}

void CUnitDesignerDialog::ApplyUpgrade()
{
    CGameInterface* controller = InterfaceController();
    if (!DesignerBuilding() || controller == nullptr)
        return;
    std::vector<TRefPtr<CCommand>> orders;
    // Turns the differences between the edited entry and one building's old design into commands
    // aimed at that building. Each building is compared with its own design, so differently
    // equipped buildings can get different orders.
    const auto add = [&](CGameObject* building, const CUnitDesign& old) {
        for (const SUpgradeOrder& o : UpgradeOrdersOf(m_edit.editedEntry, old)) {
            TRefPtr<CCommand> command = TRefPtr<CCommand>::Adopt(new CCommand(o.number));
            command->m_parameter = o.parameter;
            command->m_bytes[0] = o.kind;
            command->m_bytes[1] = o.slot;
            command->m_templateA = o.first;
            command->m_templateB = o.second;
            command->SetTarget(building);
            orders.push_back(command);
        }
    };
    add(DesignerBuilding().Get(), m_edit.originalDesign);
    for (CGameObject* object : DesignerMultiSelection())
        if (object != nullptr)
            add(object, CUnitDesign(object));
    if (orders.empty())
        return;
    // The batch holds plain pointers, while `orders` keeps the references that hold the commands
    // until the call has returned.
    std::vector<CCommand*> batch;
    for (TRefPtr<CCommand>& command : orders)
        batch.push_back(command.Get());
    controller->IssueCommandBatch(batch.data(), int32_t(batch.size()));
}

// Compares each building's points with the last seen values and touches the controls only on a
// change.
void CUnitDesignerDialog::UpdateBuildingBars()
{
    const CObjectRefArray& objects = UpgradableObjects();
    for (int32_t i = 0; i < objects.GetCount() && size_t(i) < m_buildingStrip.lastHp.size(); ++i) {
        CGameObject* object = objects[i];
        const int32_t cell = i - m_geometry.firstBuilding;
        const bool visible = cell >= 0 && cell < GetBuildingButtonCount();
        if (m_options.showHpBars != 0) {
            const int32_t hp = object->GetHitPoints() & 0xFFFF;
            if (hp != m_buildingStrip.lastHp[size_t(i)]) {
                // Stored for buildings out of view too, because AddBuildingCell sets a new cell's
                // bar from this value when it is scrolled in.
                m_buildingStrip.lastHp[size_t(i)] = hp;
                const int32_t percent = PercentOf(hp, object->GetMaxHitPoints() & 0xFFFF);
                if (visible)
                    for (auto* bars : {&m_buildingStrip.hpBars, &m_buildingStrip.hpBarsLow})
                        if (TRefPtr<CProgressBar>& bar = (*bars)[size_t(cell)])
                            bar->SetPos(percent);
            }
        }
        if (m_options.showShieldBars != 0) {
            const int32_t shield = object->GetShieldPoints() & 0xFFFF;
            if (shield != m_buildingStrip.lastShield[size_t(i)]) {
                m_buildingStrip.lastShield[size_t(i)] = shield;
                const int32_t maximum = object->GetMaxShieldPoints() & 0xFFFF;
                TRefPtr<CProgressBar>* bar = visible ? &m_buildingStrip.shieldBars[size_t(cell)] : nullptr;
                if (bar != nullptr && *bar) {
                    // The bar's hidden bit tells which layout the cell is in, so ShowCellShield
                    // runs only on a real switch and the caption moves once.
                    const bool shown = ((*bar)->GetStateBits() & kControlHidden) == 0;
                    if (maximum > 0 && !shown)
                        ShowCellShield(cell, true);
                    else if (maximum == 0 && shown)
                        ShowCellShield(cell, false);
                    // With a maximum of 0 there is no percentage to show, so the hidden bar keeps
                    // its position.
                    if (maximum > 0)
                        (*bar)->SetPos(PercentOf(shield, maximum));
                }
            }
        }
    }
}
