// The building strip of the upgrade designer (mode 1): a cell for every upgradable object of the
// player with its model, name, state and HP and shield bars, selecting (with Ctrl every building
// of the same equipment), scrolling, loading the chosen building into the edit, its price and
// the upgrade orders.

#include "screens/designer/unit_designer_dialog.h"

#include "core/text/format.h"
#include "core/text/translation.h"
#include "interface/controller/game_interface.h"
#include "interface/layout/input_dispatch.h"
#include "interface/layout/interface_layout.h"
#include "interface/panels/panel_console_variables.h"
#include "interface/panels/panel_skins.h"
#include "interface/panels/preview_meshes.h"
#include "objects/commands/command.h"
#include "objects/game_object.h"
#include "objects/system/object_services.h"
#include "players/player.h"
#include "players/world/world_player.h"
#include "screens/designer/building_upgrade.h"
#include "screens/designer/designer_rules.h"
#include "ui/controls/anim_button.h"
#include "ui/controls/scroll_bar.h"
#include "ui/toolkit.h"

#include <algorithm>

namespace {

constexpr uint32_t kCellStyle = 0x90001003;
constexpr uint32_t kNameStyle = 0x90800001;
constexpr uint32_t kBarStyle = 0x90000000;
constexpr int32_t kHpBarSkin = 69;
constexpr int32_t kShieldBarSkin = 68;
constexpr int32_t kUpgradingClasses = 0x802;
constexpr int32_t kShieldPriceValue = 0;

const CTemplateRecord* RecordOf(int32_t ref) { return ref < 0 ? nullptr : ObjectServices::GetRecord(ref); }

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
    const int32_t table = record->GetValue(CUnitDesign::kShieldTableValue);
    const CTemplateRecord* shield =
        table == -1 ? nullptr : RecordOf(int32_t((uint32_t(table) & 0xFFFF0000u) + uint32_t(index)));
    return shield != nullptr ? shield->GetValue(kShieldPriceValue) : 0;
}


// A building is being upgraded while one of its mounts holds a combined part.
bool IsUpgrading(CGameObject* object)
{
    for (int slot = 0; slot < kDesignPlaces; ++slot)
        if (CGameObject* mounted = object->GetMountedObject(slot, 0);
            mounted != nullptr && (mounted->GetClassId() & kUpgradingClasses) == uint32_t(kUpgradingClasses))
            return true;
    return false;
}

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

void CUnitDesignerDialog::RefreshUpgradableList(bool keep)
{
    CObjectRefArray& objects = UpgradableObjects();
    objects.RemoveAll();
    if (CWorldPlayer* player = WorldPlayer())
        CollectUpgradableObjects(*player, Tech(), objects);
    m_buildingStrip.lastHp.clear();
    m_buildingStrip.lastShield.clear();
    for (CGameObject* object : objects) {
        m_buildingStrip.lastHp.push_back(object->GetHitPoints() & 0xFFFF);
        m_buildingStrip.lastShield.push_back(object->GetShieldPoints() & 0xFFFF);
    }
    FillBuildingStrip(m_geometry.firstBuilding);
    CObjectRefArray& multi = DesignerMultiSelection();
    if (multi.GetCount() > 0) {
        if (!DesignerBuilding()) {
            multi.RemoveAll();
        } else if (keep) {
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
    for (auto* list : {&m_buildingStrip.names, &m_buildingStrip.states})
        for (TRefPtr<CStaticText>& text : *list)
            if (text)
                text->Destroy();
    for (auto* list : {&m_buildingStrip.hpBars, &m_buildingStrip.shieldBars})
        for (TRefPtr<CProgressBar>& bar : *list)
            if (bar)
                bar->Destroy();
    for (TRefPtr<CAnimButton>& button : m_buildingStrip.buttons)
        if (button)
            button->Destroy();
    m_buildingStrip.names.clear();
    m_buildingStrip.states.clear();
    m_buildingStrip.hpBars.clear();
    m_buildingStrip.shieldBars.clear();
    m_buildingStrip.buttons.clear();
    SetArrowUsable(DesignerItem::BuildingBack, false);
    SetArrowUsable(DesignerItem::BuildingForward, false);
}

void CUnitDesignerDialog::FillBuildingStrip(int32_t first)
{
    m_geometry.firstBuilding = first;
    ClearBuildingStrip();
    const CObjectRefArray& objects = UpgradableObjects();
    for (int32_t i = first; i < objects.GetCount() && i < first + m_geometry.visibleBuildings; ++i)
        AddBuildingCell(i - first, objects[i]);
}

void CUnitDesignerDialog::AddBuildingCell(int32_t cell, CGameObject* object)
{
    const float s = Toolkit().GetVerticalScale();
    const SUiRect& strip = m_geometry.buildingStripRect;
    const int32_t left = strip.left + cell * (m_geometry.buildingCellWidth + DesignerScaled(4, s));
    const SUiRect rect{left, strip.top, left + m_geometry.buildingCellWidth, strip.bottom};
    TRefPtr<CAnimButton> button = TRefPtr<CAnimButton>::Adopt(new CAnimButton);
    if (!button->Create(kCellStyle, rect, this, DesignerItem::Building0 + cell, nullptr))
        return;
    CPreviewMeshes meshes;
    SPreviewSetting setting;
    const bool found = LoadObjectPreviewMeshes(*object, meshes, 1, &setting);
    const SPreviewSetting view = PreviewView(found ? &setting : nullptr);
    CWorldPlayer* worldPlayer = WorldPlayer();
    const CPlayer* player = worldPlayer != nullptr ? worldPlayer->GetOwner() : nullptr;
    button->SetMeshes(meshes.Slots(), player != nullptr ? player->GetSideColor() : 0, view.z, view.x, view.y,
                      view.alpha, view.beta);
    button->SetRotation(0.1f, 0.0f, 0.0f);
    m_buildingStrip.buttons.push_back(button);

    CDialog* over = button->GetOverlay() != nullptr ? button->GetOverlay() : this;
    const SUiRect q = button->GetRect();
    const int32_t line = PanelTextSize(CRefWString(u" "), PanelSkin::NameFont, false).height;
    TRefPtr<CStaticText> name = TRefPtr<CStaticText>::Adopt(new CStaticText);
    name->Create(RecordNameCaption(object->GetTemplateRef()), kNameStyle, {q.left, q.top, q.right, q.top + line}, over,
                 DesignerItem::Building0 + 0x80 + cell, PanelSkinAt(PanelSkin::NameFont));
    m_buildingStrip.names.push_back(name);
    TRefPtr<CStaticText> state = TRefPtr<CStaticText>::Adopt(new CStaticText);
    state->Create(IsUpgrading(object) ? CRefWString(Translate("translateBuildingStateUpgrading")) : CRefWString(),
                  kNameStyle, {q.left, q.top + line, q.right, q.top + 2 * line}, over,
                  DesignerItem::Building0 + 0x200 + cell, PanelSkinAt(PanelSkin::NameFont));
    m_buildingStrip.states.push_back(state);

    // The bars stand at the bottom, the shield above the hit points, two thirds of the cell wide.
    const int32_t index = m_geometry.firstBuilding + cell;
    const int32_t width = q.Width() * 2 / 3;
    const int32_t hpHeight = BarHeight(kHpBarSkin, s);
    const int32_t gap = DesignerScaled(2, s);
    TRefPtr<CProgressBar> hp = TRefPtr<CProgressBar>::Adopt(new CProgressBar);
    TRefPtr<CProgressBar> shield = TRefPtr<CProgressBar>::Adopt(new CProgressBar);
    if (m_options.showHpBars != 0 &&
        hp->Create(kBarStyle, {q.left + gap, q.bottom - gap - hpHeight, q.left + gap + width, q.bottom - gap}, over,
                   DesignerItem::Building0 + 0x280 + cell, GetSkinRecord(kHpBarSkin))) {
        hp->SetRange(0, 100);
        hp->SetPos(PercentOf(m_buildingStrip.lastHp[size_t(index)], object->GetMaxHitPoints() & 0xFFFF));
    }
    m_buildingStrip.hpBars.push_back(hp);
    const int32_t shieldHeight = BarHeight(kShieldBarSkin, s);
    const int32_t shieldBottom = q.bottom - gap - (m_options.showHpBars != 0 ? hpHeight + gap : 0);
    if (m_options.showShieldBars != 0 &&
        shield->Create(kBarStyle, {q.left + gap, shieldBottom - shieldHeight, q.left + gap + width, shieldBottom},
                       over, DesignerItem::Building0 + 0x300 + cell, GetSkinRecord(kShieldBarSkin))) {
        shield->SetRange(0, 100);
        const int32_t maximum = object->GetMaxShieldPoints() & 0xFFFF;
        shield->SetPos(PercentOf(m_buildingStrip.lastShield[size_t(index)], maximum));
        shield->ShowControl(maximum > 0 ? 1 : 0);
    }
    m_buildingStrip.shieldBars.push_back(shield);
}

void CUnitDesignerDialog::UpdateBuildingArrows()
{
    const int32_t n = UpgradableObjects().GetCount(), v = m_geometry.visibleBuildings, f = m_geometry.firstBuilding;
    SetArrowUsable(DesignerItem::BuildingBack, v < n && f >= 1);
    SetArrowUsable(DesignerItem::BuildingForward, v < n && v < n - f);
}

void CUnitDesignerDialog::ScrollBuildingsBack(int page)
{
    int32_t f = m_geometry.firstBuilding;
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
    m_edit.addEnabled = 0;
    m_edit.updateEnabled = 0;
    UpdateActionButtons();
    ClearElementStrip();
    m_edit.awaitingDesign = 0;
    m_edit.awaitedDesignId = -1;
    if (GetRadioCount() > 0) {
        if (CButton* radio = GetRadioButton(0))
            radio->SetChecked(1);
        m_edit.currentRadioItem = 0;
        ShowRadioItem();
    }
}

int32_t CUnitDesignerDialog::GetUpgradeCost()
{
    if (!DesignerBuilding())
        return 0;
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
    std::vector<CCommand*> batch;
    for (TRefPtr<CCommand>& command : orders)
        batch.push_back(command.Get());
    controller->IssueCommandBatch(batch.data(), int32_t(batch.size()));
}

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
                m_buildingStrip.lastHp[size_t(i)] = hp;
                if (visible && m_buildingStrip.hpBars[size_t(cell)])
                    m_buildingStrip.hpBars[size_t(cell)]->SetPos(PercentOf(hp, object->GetMaxHitPoints() & 0xFFFF));
            }
        }
        if (m_options.showShieldBars != 0) {
            const int32_t shield = object->GetShieldPoints() & 0xFFFF;
            if (shield != m_buildingStrip.lastShield[size_t(i)]) {
                m_buildingStrip.lastShield[size_t(i)] = shield;
                const int32_t maximum = object->GetMaxShieldPoints() & 0xFFFF;
                if (visible && m_buildingStrip.shieldBars[size_t(cell)]) {
                    m_buildingStrip.shieldBars[size_t(cell)]->ShowControl(maximum > 0 ? 1 : 0);
                    m_buildingStrip.shieldBars[size_t(cell)]->SetPos(PercentOf(shield, maximum));
                }
            }
        }
    }
}
