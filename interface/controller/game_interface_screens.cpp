// The screens the controller opens from its shortcuts: the unit designer and the building
// upgrade designer, the shortcuts those screens let through, and the design notices they take.

#include "interface/controller/game_interface.h"

#include "interface/controller/controller_services.h"
#include "interface/controller/options/shortcut_keys.h"
#include "interface/controller/unit_designer_factory.h"
#include "interface/interface_host.h"
#include "interface/layout/viewport_placement.h"
#include "interface/session/order_session.h"
#include "objects/game_object.h"
#include "objects/designs/unit_design.h"
#include "objects/system/object_services.h"
#include "players/world/world_player.h"
#include "world/game/game_services.h"

namespace {

// The command numbers of the shortcut actions.
constexpr int32_t kActionConstruction = 148;
// Both designer commands are tried before the pause command, so if one key were bound to several
// of them the designer would win.
constexpr int32_t kActionDesignerForSelection = 150;
constexpr int32_t kActionPause = 163;
// Mission hide-mask bits of the two toggles.
constexpr uint32_t kHideUnitDesigner = 0x02;
constexpr uint32_t kHideUpgradeDesigner = 0x04;

} // namespace

// Reads kDesignPlaces consecutive values of the template record, starting at kPermissionValue, and
// one nonzero value is enough. A template without a record counts as carrying nothing. The
// building itself must not be null.
bool CarriesEquipment(CGameObject* building)
{
    const CTemplateRecord* record = ObjectServices::GetRecord(building->GetTemplateRef());
    if (record == nullptr)
        return false;
    for (int i = 0; i < kDesignPlaces; ++i)
        if (record->GetValue(CUnitDesign::kPermissionValue + i) != 0)
            return true;
    return false;
}

namespace {

// Whether the key fires the shortcut action of a command number.
bool KeyFires(IShortcutKeys& keys, int32_t command, uint32_t scanCode)
{
    // A negative action means the command has no shortcut, so it is never passed on for matching.
    const int32_t action = keys.CommandAction(command);
    return action >= 0 && keys.ShortcutMatchesKey(action, scanCode);
}

} // namespace

// The held reference may outlive the dialog's visible life, so a dead or hidden dialog counts as
// none here although openDialog still refers to it.
IScreenDialog* CGameInterface::ShownScreenDialog() const
{
    IScreenDialog* dialog = m_panels.openDialog.Get();
    return dialog != nullptr && dialog->IsAlive() != 0 && dialog->IsShown() != 0 ? dialog : nullptr;
}

// Mode 0 comes from OpenUnitDesigner and mode 1 from OpenDesignerForSelection; building may be
// null. A dialog that is still shown blocks the opening, so callers must first close and release
// the ones they mean to replace.
void CGameInterface::OpenDesignerScreen(int32_t mode, CGameObject* building)
{
    if (ShownScreenDialog() != nullptr)
        return;
    CloseHoverTooltip();
    // Drops a dead or hidden dialog before the factory builds the new one, so the two are not held
    // at once.
    m_panels.openDialog = TRefPtr<IScreenDialog>();
    m_panels.openDialog = TRefPtr<IScreenDialog>::Adopt(UnitDesignerFactory().CreateUnitDesigner(mode, building));
}

void CGameInterface::OpenUnitDesigner()
{
    if ((InterfaceHost().HideMask() & kHideUnitDesigner) != 0)
        return;
    // In session order mode the screen stays shut until the information of all players is in.
    if (IsSessionOrderMode() && !HasAllPlayerInformation())
        return;
    // The research tree and a mode 1 designer give way. A mode 0 designer is left alone, and
    // OpenDesignerScreen then returns early, so a second press keeps the open screen.
    if (IScreenDialog* shown = ShownScreenDialog())
        if (shown->Kind() == DialogKind::ResearchTree ||
            (shown->Kind() == DialogKind::UnitDesigner && shown->DesignerMode() == 1)) {
            shown->Close(-1);
            m_panels.openDialog = TRefPtr<IScreenDialog>();
        }
    OpenDesignerScreen(0, nullptr);
}

void CGameInterface::OpenDesignerForSelection()
{
    if ((InterfaceHost().HideMask() & kHideUpgradeDesigner) != 0)
        return;
    if (IScreenDialog* shown = ShownScreenDialog())
        if (shown->Kind() == DialogKind::ResearchTree ||
            (shown->Kind() == DialogKind::UnitDesigner && shown->DesignerMode() == 0)) {
            shown->Close(-1);
            m_panels.openDialog = TRefPtr<IScreenDialog>();
        }
    CGameObject* building = nullptr;
    // The first initialised object decides alone, because the loop breaks after it. With the slots
    // null, tank, factory, the tank is examined and building stays null.
    for (int i = 0; i < SelectionCount() && building == nullptr; ++i) {
        CGameObject* object = GetSelectionSlot(i);
        if (object == nullptr || !object->HasFlags(ObjectFlag::Initialised))
            continue;
        // Only the player's own building with equipment is passed on; otherwise the designer still
        // opens, with no building.
        if (IsKind(object->GetClassId(), ClassId::Building) && object->GetOwner() == m_player.worldPlayer &&
            CarriesEquipment(object))
            building = object;
        break;
    }
    OpenDesignerScreen(1, building);
}

// Returns 1 when the key is used up, even if the opener declined because of the hide mask or
// another dialog. pauseChanged must point to a valid int and becomes 1 only on the pause path.
int CGameInterface::HandleDialogShortcut(uint32_t scanCode, int* pauseChanged)
{
    *pauseChanged = 0;
    IShortcutKeys& keys = ShortcutKeys();
    if (KeyFires(keys, kActionConstruction, scanCode)) {
        OpenUnitDesigner();
        return 1;
    }
    if (KeyFires(keys, kActionDesignerForSelection, scanCode)) {
        OpenDesignerForSelection();
        return 1;
    }
    if (KeyFires(keys, kActionPause, scanCode)) {
        // In session order mode the pause key is reported as unhandled and the pause state is left
        // alone here.
        if (IsSessionOrderMode())
            return 0;
        IGamePacingService* pacing = GameServices().pacing;
        // Without a pacing service the game counts as running, so the key asks for a pause.
        const bool paused = pacing != nullptr && pacing->IsGamePaused();
        PauseGame(paused ? 0 : 1);
        // On resuming, a pending pause countdown is cancelled with -1; otherwise Update would run
        // it down and pause the game again.
        if (paused)
            m_countdowns.pauseCountdown = -1;
        *pauseChanged = 1;
        return 1;
    }
    return 0;
}

// Offers only the two designer shortcuts of HandleDialogShortcut; the pause key falls through with
// 0.
int CGameInterface::RunScreenShortcut(uint32_t scanCode)
{
    IShortcutKeys& keys = ShortcutKeys();
    if (KeyFires(keys, kActionConstruction, scanCode)) {
        OpenUnitDesigner();
        return 1;
    }
    if (KeyFires(keys, kActionDesignerForSelection, scanCode)) {
        OpenDesignerForSelection();
        return 1;
    }
    return 0;
}

void CGameInterface::RefreshOpenDialogPausedInfo()
{
    if (IScreenDialog* shown = ShownScreenDialog())
        shown->UpdatePausedInfo();
}

void CGameInterface::OnDesignAdded(int32_t designId)
{
    // An added design is reported without a place (-1) and with change kind 1.
    if (IScreenDialog* designer = m_panels.ShownDialog(DialogKind::UnitDesigner))
        designer->OnDesignListChanged(designId, -1, 1);
}

// Change kind 0 is a removal; the others carry the design's new place (number) or its new content.
void CGameInterface::OnDesignChanged(int32_t designId, int32_t number, int32_t how)
{
    IScreenDialog* designer = m_panels.ShownDialog(DialogKind::UnitDesigner);
    if (designer == nullptr)
        return;
    // Only the low byte decides about removal, while the designer receives how whole for the other
    // kinds.
    if ((how & 0xFF) == 0)
        designer->OnDesignRemoved(designId);
    else
        designer->OnDesignListChanged(designId, number, how);
}
