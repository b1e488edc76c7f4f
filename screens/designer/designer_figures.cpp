// The designer's figures (body, weapons, cost, build time) and its turning preview.

#include "screens/designer/unit_designer_dialog.h"

#include "objects/system/object_services.h"
#include "interface/panels/panel_console_variables.h"
#include "interface/panels/preview_meshes.h"
#include "players/tech/player_tech.h"
#include "players/world/world_player.h"
#include "screens/designer/designer_rules.h"
#include "ui/controls/anim_button.h"
#include "ui/controls/control.h"
#include "world/game/game_services.h"

namespace {

constexpr int kShieldStrengthValue = 1;

uint32_t GameRate()
{
    // Without a pacing service a rate of 20 stands in, so that FormatBuildTime still gets a usable
    // rate.
    IGamePacingService* pacing = GameServices().pacing;
    return pacing != nullptr ? pacing->GameRate() : 20;
}

} // namespace

// Fills the given design in place, so callers pass a working copy. All six outputs are written on
// every path and must not be null. In shield and speed, -1 stands apart from 0: it marks a figure
// the chassis does not have.
void CUnitDesignerDialog::GetBodyFigures(CUnitDesign& design, int32_t* cost, int32_t* buildTime, int32_t* hitPoints,
                                         int32_t* shield, int32_t* armour, int32_t* speed)
{
    // Has to run first, as the price and time read below are taken from the filled design.
    design.FillFromTypes();
    *cost = static_cast<int32_t>(design.price);
    *buildTime = static_cast<int32_t>(design.time);
    const CTemplateRecord* chassis =
        design.templateRef == -1 ? nullptr : ObjectServices::GetRecord(design.templateRef);
    if (chassis == nullptr) {
        *hitPoints = 0;
        *shield = -1;
        *armour = 0;
        *speed = IsBuildingMode() ? -1 : 0;
        return;
    }
    *hitPoints = chassis->GetValue(ChassisValue::HitPoints);
    *armour = chassis->GetValue(ChassisValue::Armour);
    const int32_t table = chassis->GetValue(CUnitDesign::kShieldTableValue);
    // Three cases: a chassis without a shield table gives -1, one that could carry a shield but
    // has none chosen gives 0, and otherwise the strength comes from the shield's record.
    if (table == -1) {
        *shield = -1;
    } else if (design.shieldIndex == -1) {
        *shield = 0;
    } else {
        // The table's upper 16 bits are joined with the shield's index: table 0x00050000 and index
        // 3 give 0x00050003.
        const int32_t ref = static_cast<int32_t>(static_cast<uint32_t>(table) & 0xFFFF0000u) + design.shieldIndex;
        const CTemplateRecord* record = ObjectServices::GetRecord(ref);
        *shield = record != nullptr ? record->GetValue(kShieldStrengthValue) : 0;
    }
    // Every bit of the movable class must be present; a class that shares only some of them gets
    // no speed.
    const uint32_t classId = static_cast<uint32_t>(chassis->GetValue(ChassisValue::ClassId));
    *speed = (classId & kMovableUnitClass) == kMovableUnitClass ? GetChassisSpeed(*chassis) : -1;
}

void CUnitDesignerDialog::UpdatePreviewAndFigures(bool reloadMeshes)
{
    if (reloadMeshes) {
        if (m_edit.editedEntry.templateRef == -1)
            ShowEmptyPreview();
        else
            ShowPreview(m_edit.editedEntry);
    }
    // A copy, because GetBodyFigures fills the design it is given and the edited entry must stay
    // as it is. Without a tech the weapon figures keep their initial values.
    CUnitDesign design(m_edit.editedEntry);
    int32_t cost, time, hp, shield, armour, speed;
    GetBodyFigures(design, &cost, &time, &hp, &shield, &armour, &speed);
    SDesignFigures figures;
    if (const CPlayerTech* tech = Tech())
        tech->GetDesignFigures(design, &figures);
    ShowBodyFigures(1, hp, shield, armour, speed);
    ShowWeaponFigures(1, figures);
    // For a building the cost shown is that of the upgrade, not of the whole design, and the build
    // time is hidden; the -1 passed with it is never displayed.
    if (IsBuildingMode()) {
        ShowCost(1, GetUpgradeCost());
        ShowBuildTime(0, -1);
        return;
    }
    ShowCost(1, cost);
    ShowBuildTime(1, time);
}

// Shows the figures of a design from the list without touching the edited entry or the preview.
// Unlike UpdatePreviewAndFigures it has no branch for buildings and shows the full cost and build
// time.
void CUnitDesignerDialog::ShowDesignFigures(const CUnitDesign& listed)
{
    CUnitDesign design(listed);
    int32_t cost, time, hp, shield, armour, speed;
    GetBodyFigures(design, &cost, &time, &hp, &shield, &armour, &speed);
    SDesignFigures figures;
    if (const CPlayerTech* tech = Tech())
        tech->GetDesignFigures(design, &figures);
    ShowBodyFigures(1, hp, shield, armour, speed);
    ShowWeaponFigures(1, figures);
    ShowCost(1, cost);
    ShowBuildTime(1, time);
}

namespace {

void ShowBlock(CStaticText* control, int show, const CRefWString& text)
{
    if (control == nullptr)
        return;
    if (show == 0) {
        control->ShowControl(0);
        return;
    }
    // The text is set only when it differs, so repeated updates with equal figures leave the
    // control's text alone. Hiding returns earlier and keeps the old text.
    if (!(control->GetText() == text))
        control->SetText(text);
    control->ShowControl(1);
}

} // namespace

void CUnitDesignerDialog::ShowBodyFigures(int show, int32_t hitPoints, int32_t shield, int32_t armour, int32_t speed)
{
    // The places in m_statTexts are fixed by BuildUnitDesigner: 0 body, 1 weapons, 2 cost, 3 build
    // time. Its rectangles follow the same order.
    ShowBlock(m_statTexts[0].Get(), show, FormatBodyFigures(hitPoints, shield, armour, speed));
}

void CUnitDesignerDialog::ShowWeaponFigures(int show, const SDesignFigures& figures)
{
    ShowBlock(m_statTexts[1].Get(), show, FormatWeaponFigures(figures));
}

void CUnitDesignerDialog::ShowCost(int show, int32_t cost)
{
    ShowBlock(m_statTexts[2].Get(), show, FormatCostFigure(cost));
}

void CUnitDesignerDialog::ShowBuildTime(int show, int32_t ticks)
{
    ShowBlock(m_statTexts[3].Get(), show, FormatBuildTime(ticks, GameRate()));
}

void CUnitDesignerDialog::ShowPreview(const CUnitDesignEntry& entry)
{
    if (!m_preview)
        return;
    CPreviewMeshes meshes;
    SPreviewSetting setting;
    const bool found = LoadTypePreviewMeshes(CUnitDesign(entry), meshes, 1, &setting);
    const SPreviewSetting view = PreviewView(found ? &setting : nullptr);
    m_preview->SetMeshes(meshes.Slots(), SideColour(), view.z, view.x, view.y, view.alpha, view.beta);
}

void CUnitDesignerDialog::ShowEmptyPreview()
{
    if (!m_preview)
        return;
    // The empty initialiser sets every slot to null, so no mesh of the previous design remains in
    // the array handed over.
    IObjectMesh* none[kPreviewMeshSlots] = {};
    const SPreviewSetting& view = PanelConsoleVariables().animView;
    m_preview->SetMeshes(none, 0, view.z, view.x, view.y, view.alpha, view.beta);
}
