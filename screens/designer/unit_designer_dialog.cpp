// The designer dialog: construction, opening with its pause, the dialog procedure, drag and wheel
// scrolling of the strips, the per-frame refresh and the clean-up when the dialog ends.

#include "screens/designer/unit_designer_dialog.h"

#include "screens/designer/designer_rules.h"

#include "core/text/format.h"
#include "core/text/translate_callback.h"
#include "interface/controller/controller_services.h"
#include "interface/controller/game_interface.h"
#include "interface/controller/options/interface_options.h"
#include "interface/controller/options/shortcut_keys.h"
#include "interface/interface_host.h"
#include "interface/interface_state.h"
#include "interface/layout/input_dispatch.h"
#include "interface/layout/interface_layout.h"
#include "interface/layout/viewport_placement.h"
#include "interface/panels/panel_console_variables.h"
#include "interface/session/order_session.h"
#include "interface/session/pause_notice.h"
#include "interface/tabs/tab_button_panel.h"
#include "players/player.h"
#include "players/tech/player_tech.h"
#include "players/world/world_player.h"
#include "screens/designer/design_tab_panel.h"
#include "ui/controls/anim_button.h"
#include "ui/controls/button.h"
#include "ui/controls/combo_box.h"
#include "ui/controls/edit_box.h"
#include "ui/controls/tab_control.h"
#include "ui/input.h"
#include "ui/text/attached_text.h"
#include "ui/toolkit.h"
#include "world/game/game_services.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr uint32_t kMessageCommand = 0;
constexpr uint32_t kMessageEnded = 2;
constexpr uint32_t kMessageComboChanged = kMessageComboChange;
constexpr uint32_t kMessageKeyUp = 257;
constexpr uint32_t kMessageTimer = 275;
constexpr uint32_t kMessageDoubleClick = 515;
constexpr uint32_t kMessageRightUp = 517;
constexpr uint32_t kMessageNameChanged = kMessageEditChanged;
constexpr int32_t kEscape = 27;
constexpr uint32_t kDialogStyle = 0x10000001;
// Mouse button bits of the flag word: right and middle drag the strips.
constexpr uint32_t kDragButtons = 0x12;
// The command numbers of the shortcut actions the designer's keys are compared with.
constexpr int32_t kActionScrollHorzPrev = 238;
constexpr int32_t kActionScrollHorzNext = 239;

// Either of the two key codes is enough, so the left and right keys act alike. Without an input
// object no key counts as held.
bool KeyHeld(uint8_t left, uint8_t right)
{
    const CInput* input = InterfaceInput();
    return input != nullptr && (input->IsKeyDown(left) || input->IsKeyDown(right));
}
bool ShiftHeld() { return KeyHeld(0x2A, 0x36); }
bool CtrlKeyHeld() { return KeyHeld(0x1D, 0x9D); }

// A missing pacing service counts as a running game.
bool GamePaused()
{
    IGamePacingService* pacing = GameServices().pacing;
    return pacing != nullptr && pacing->IsGamePaused();
}

CRefWString Plain(const char* key)
{
    CRefWString out;
    TranslateKey(out, key);
    return out;
}

// The position is packed as two signed 16-bit halves, x in the low one. The cast keeps the sign:
// 0x0005FFFE is x -2, y 5, where a plain mask would give x 65534.
int32_t PointX(int32_t lparam) { return static_cast<int16_t>(lparam & 0xFFFF); }
int32_t PointY(int32_t lparam) { return static_cast<int16_t>((lparam >> 16) & 0xFFFF); }

} // namespace

// These accessors return references into the one interface state, so an assignment through them is
// seen by everything else that reads that state, and the values outlast the dialog unless CleanUp
// resets them.
CObjectRefArray& UpgradableObjects() { return InterfaceState().upgradableObjects; }
TRefPtr<CGameObject>& DesignerBuilding() { return InterfaceState().designerBuilding; }
CObjectRefArray& DesignerMultiSelection() { return InterfaceState().designerMultiSelection; }
int32_t& FullScreenDialogOpen() { return InterfaceState().fullScreenDialogOpen; }

CUnitDesignerDialog::CUnitDesignerDialog()
{
    const SPanelOptions& options = PanelOptions();
    m_options.hideUnusable = options.onlyRequiredTooltips;
    m_options.descriptionsAsTooltips = options.showDescriptionsAsTooltips;
    m_options.showHpBars = options.showHPProgress;
    m_options.showShieldBars = options.showShieldProgress;
    // Each designer starts without the shared state of an earlier one.
    UpgradableObjects().SetSize(0);
    DesignerBuilding() = TRefPtr<CGameObject>();
    DesignerMultiSelection().SetSize(0);
}

// Covers a dialog that is destroyed without having passed through CleanUp. After CleanUp the lists
// are already empty and these calls do nothing.
CUnitDesignerDialog::~CUnitDesignerDialog()
{
    ReleaseTooltips(m_fixedTooltips);
    ReleaseTooltips(m_elementTooltips);
    ReleaseTooltips(m_commandTooltips);
}

// Dropping the reference alone might leave a tooltip on screen while others hold it, so each is
// hidden and destroyed first. Empty references are skipped, and the cleared list makes a second
// call harmless.
void CUnitDesignerDialog::ReleaseTooltips(std::vector<TRefPtr<CAttachedText>>& tooltips)
{
    for (TRefPtr<CAttachedText>& tooltip : tooltips)
        if (tooltip) {
            tooltip->SetVisible(0);
            tooltip->Destroy();
        }
    tooltips.clear();
}

// Follows the chain from controller to world player to owning player. Any missing link gives null,
// so callers have to check the result.
CPlayerTech* CUnitDesignerDialog::Tech() const
{
    CWorldPlayer* worldPlayer = WorldPlayer();
    CPlayer* player = worldPlayer != nullptr ? worldPlayer->GetOwner() : nullptr;
    return player != nullptr ? player->tech.get() : nullptr;
}

CWorldPlayer* CUnitDesignerDialog::WorldPlayer() const
{
    CGameInterface* controller = InterfaceController();
    return controller != nullptr ? controller->GetWorldPlayer() : nullptr;
}

int32_t CUnitDesignerDialog::SideColour() const
{
    CWorldPlayer* worldPlayer = WorldPlayer();
    const CPlayer* player = worldPlayer != nullptr ? worldPlayer->GetOwner() : nullptr;
    return player != nullptr ? player->GetSideColor() : 0;
}

// Mode 0 asks for the construction dialog's pause option, any other mode for the upgrade dialog's.
// The pause and the shared state are set before the window is created, so a failed creation has to
// go through CleanUp to undo them. The answer is 1 in both cases and does not tell whether the
// dialog opened.
int CUnitDesignerDialog::Open(int32_t mode, CGameObject* building)
{
    // A local game that runs pauses while the options ask for it; a session never does.
    const int32_t option = mode == 0 ? GetPauseInConstructionDialog() : GetPauseInUpgradeDialog();
    m_edit.pausedGame = 0;
    // A game that is already paused is left alone and pausedGame stays 0, so that closing the
    // dialog does not resume a game that something else paused.
    if (!IsSessionOrderMode() && !GamePaused() && option != 0) {
        PauseGame(1);
        m_edit.pausedGame = 1;
    }
    m_edit.mode = mode;
    DesignerBuilding() = TRefPtr<CGameObject>(building);
    DesignerMultiSelection().SetSize(0);

    // The client area covers the screen: the rectangle grows by the full-screen frame's borders.
    CSkin* frameSkin = GetSkinRecord(kSkinFullScreen);
    const SUiRect border = frameSkin != nullptr ? frameSkin->GetFrame() : SUiRect{};
    IToolkitRenderer& renderer = Toolkit().Renderer();
    // With borders of 4 on a screen 1024 wide the rectangle runs from -4 to 1028, which puts the
    // frame just outside the screen. Without a skin the borders are 0 and it is exactly the
    // screen.
    const SUiRect rect{-border.left, -border.top, static_cast<int32_t>(renderer.GetScreenWidth()) + border.right,
                       static_cast<int32_t>(renderer.GetScreenHeight()) + border.bottom};
    FullScreenDialogOpen() = 1;
    ControllerServices().ConstructionPanelTabTooltips(0);
    // The order matters: the dialog is opened after a successful Create, and its controls are
    // built once both steps have worked.
    if (Create(kDialogStyle, rect, frameSkin) != 0 && CDialog::Open(&UnitDesignerProc, 0, 1, 1) == 1)
        BuildUnitDesigner();
    else
        CleanUp(); // a dialog that never opened ends at once: its pause and flags go again
    return 1;
}

// A dialog of another type falls back to the default handling, since the cast then gives null.
int32_t UnitDesignerProc(CDialog* dialog, uint32_t message, int32_t wparam, int32_t lparam)
{
    auto* designer = dynamic_cast<CUnitDesignerDialog*>(dialog);
    if (designer == nullptr)
        return DefaultDialogProc(dialog, message, wparam, lparam);
    return designer->HandleMessage(message, wparam, lparam);
}

// Routes the dialog's messages: commands by control id, then combo, name, key, mouse, tab and
// timer messages. An answer of 1 means the message was dealt with, which includes input swallowed
// because the pause blocks it; what is not handled here goes to DefaultDialogProc.
int32_t CUnitDesignerDialog::HandleMessage(uint32_t message, int32_t wparam, int32_t lparam)
{
    // Holds a reference for the whole call, so the dialog survives until the return even if a
    // handler such as EndDialog drops the other references.
    TRefPtr<CUIElement> held(this);
    const bool blocked = IsInputBlockedByPause() != 0;
    CDesignTabPanel* page = CurrentPage();
    CGameInterface* controller = InterfaceController();
    switch (message) {
    case kMessageCommand: {
        const int32_t id = wparam;
        // Comes before the test for blocked input, so that the player can leave the dialog during
        // a pause. Escape is treated the same way below.
        if (id == DesignerItem::Close) {
            EndDialog(-1);
            return 1;
        }
        if (blocked)
            return 1;
        // Shift changes the argument of the arrow buttons' scroll calls from 0 to 1; the wheel and
        // dragging pass 0.
        const int page1 = ShiftHeld() ? 1 : 0;
        switch (id) {
        case DesignerItem::ElementBack:
            ScrollElementsBack(page1);
            return 1;
        case DesignerItem::ElementForward:
            ScrollElementsForward(page1);
            return 1;
        case DesignerItem::BuildingBack:
            ScrollBuildingsBack(page1);
            return 1;
        case DesignerItem::BuildingForward:
            ScrollBuildingsForward(page1);
            return 1;
        case DesignerItem::SecondaryAction:
            // Needs both flags: when just one action is possible, the primary button already
            // offers it.
            if (m_edit.addEnabled != 0 && m_edit.updateEnabled != 0)
                AddDesignToList();
            return 1;
        case DesignerItem::PrimaryAction:
            // With both flags set this button updates and the secondary one adds. With add alone
            // it adds. With update alone it updates the design in unit mode and applies the
            // upgrade otherwise. With neither flag it does nothing.
            if (m_edit.addEnabled != 0) {
                if (m_edit.updateEnabled != 0)
                    UpdateDesign();
                else
                    AddDesignToList();
            } else if (m_edit.updateEnabled != 0 && IsUnitMode()) {
                UpdateDesign();
            } else if (m_edit.updateEnabled != 0) {
                ApplyUpgrade();
            }
            return 1;
        case DesignerItem::Preview:
            OnPreviewClicked();
            return 1;
        case DesignerItem::NewDesign:
            NewDesign();
            return 1;
        case DesignerItem::MoveRight:
        case DesignerItem::MoveLeft:
        case DesignerItem::Delete: {
            // Uses the page on which the edited design is listed, which need not be the page in
            // front.
            CDesignTabPanel* selected = GetPage(m_edit.selectedPage);
            if (selected == nullptr || controller == nullptr || m_edit.selectedIndex < 0)
                return 1;
            const int32_t j = m_edit.selectedIndex;
            // The order needs the id of the edited design, so it is sent before the edit is reset.
            if (id == DesignerItem::Delete) {
                controller->OrderDeleteDesign(m_edit.editedDesignId);
                ResetEdit();
            } else if (id == DesignerItem::MoveRight && j + 1 < selected->GetDesignCount()) {
                // Both moves name two neighbours in list order. In a list A, B, C with B selected,
                // moving right sends (B, C) and moving left sends (A, B). The index tests stop a
                // move past either end.
                controller->OrderMoveDesign(m_edit.editedDesignId, selected->GetDesignId(j + 1));
            } else if (id == DesignerItem::MoveLeft && j >= 1) {
                controller->OrderMoveDesign(selected->GetDesignId(j - 1), m_edit.editedDesignId);
            }
            return 1;
        }
        case DesignerItem::Store:
            SaveDesignToProfile();
            return 1;
        case DesignerItem::PauseProduction:
            if (controller != nullptr) {
                CWorldPlayer* worldPlayer = WorldPlayer();
                const CPlayer* player = worldPlayer != nullptr ? worldPlayer->GetOwner() : nullptr;
                // The wanted state is derived from the player's current one. The shown state is
                // not touched here; UpdateDesigner refreshes the button once the player's value
                // has changed.
                if (player != nullptr)
                    controller->OrderSetProductionPaused(player->productionPaused == 0 ? 1 : 0);
            }
            return 1;
        case DesignerItem::UpgradeAllShields:
            if (controller != nullptr)
                controller->OrderUpgradeAllShields();
            return 1;
        case DesignerItem::CommandForward:
            // Goes on while commands remain behind the visible page, one row at a time. With 4
            // columns, 2 rows and 10 commands, the first step is allowed (8 < 10) and leads to
            // command 4; from there 12 < 10 fails.
            if (m_geometry.commandColumns * m_geometry.commandRowsPaged + m_edit.firstCommand <
                static_cast<int32_t>(m_edit.commands.size()))
                ShowCommandPage(m_edit.firstCommand + m_geometry.commandColumns);
            return 1;
        case DesignerItem::CommandBack:
            if (m_edit.firstCommand >= 1)
                ShowCommandPage(std::max(0, m_edit.firstCommand - m_geometry.commandColumns));
            return 1;
        default:
            break;
        }
        // Groups of controls use consecutive ids, and subtracting the first id gives the index in
        // the group. The upper bounds follow the current counts, so an id beyond them is ignored.
        // The page's own buttons are passed on to the page.
        if (id == DesignerItem::PageScrollBack || id == DesignerItem::PageScrollForward ||
            (id >= DesignerItem::PageEntry0 && id < DesignerItem::PageEntryEnd)) {
            if (page != nullptr)
                page->OnPanelMessage(kMessageCommand, id, lparam);
        } else if (id >= DesignerItem::Radio0 && id < DesignerItem::Radio0 + GetRadioCount()) {
            m_edit.currentRadioItem = id - DesignerItem::Radio0;
            ShowRadioItem();
        } else if (id >= DesignerItem::Building0 && id < DesignerItem::Building0 + GetBuildingButtonCount()) {
            SelectBuilding(id - DesignerItem::Building0, CtrlKeyHeld(), false);
        } else if (id >= DesignerItem::Element0 && id < DesignerItem::Element0 + GetElementButtonCount()) {
            PickElementButton(id - DesignerItem::Element0, false);
        } else if (id >= DesignerItem::Command0 &&
                   id < DesignerItem::Command0 + static_cast<int32_t>(m_edit.commands.size())) {
            const SDesignerCommand& command = m_edit.commands[size_t(id - DesignerItem::Command0)];
            // The step changes the pairs stored in the edited entry, so the same command page is
            // drawn again and the design is checked again afterwards.
            CycleCommandOption(m_edit.editedEntry.extraPairs, command.number, int32_t(command.options.size()));
            ShowCommandPage(m_edit.firstCommand);
            CheckEditedDesign();
        }
        return 1;
    }
    case kMessageComboChanged:
        // The command list follows the combo box even while input is blocked; the check of the
        // design is what gets skipped then.
        RebuildCommandList(1);
        if (!blocked)
            CheckEditedDesign();
        return 1;
    case kMessageNameChanged:
        if (!blocked)
            CheckEditedDesign();
        return 1;
    // Keys are tried in a fixed order: Escape, the controller's shortcuts, the designer's two
    // scroll keys, then the default handling. A shortcut taken by the controller therefore never
    // reaches the scroll keys.
    case kMessageKeyUp: {
        const int32_t key = lparam & 0xFF;
        if (key == kEscape) {
            EndDialog(-1);
            return 1;
        }
        if (blocked)
            return 1;
        const CInput* input = InterfaceInput();
        // A scan code of 0 stands for no usable key; both the controller's shortcuts and the
        // scroll keys are then skipped.
        const uint32_t scan = input != nullptr ? input->ScanCodeOfKey(static_cast<uint32_t>(lparam)) : 0;
        if (controller != nullptr && scan != 0) {
            int pauseChanged = 0;
            if (controller->HandleDialogShortcut(scan, &pauseChanged) != 0) {
                // The shortcut may have switched the pause, and UpdateDesigner does not follow the
                // pause state, so the notice has to be refreshed here.
                if (pauseChanged != 0)
                    UpdatePausedInfo();
                return 1;
            }
        }
        IShortcutKeys& keys = ShortcutKeys();
        // Looks up the action bound to a command and compares its shortcut with the key. A
        // negative action means there is nothing to compare with.
        const auto fires = [&](int32_t command) {
            const int32_t action = keys.CommandAction(command);
            return scan != 0 && action >= 0 && keys.ShortcutMatchesKey(action, scan);
        };
        if (fires(kActionScrollHorzPrev)) {
            // In building mode there is no design page to scroll, yet the key still counts as
            // handled.
            if (page != nullptr && IsUnitMode())
                page->ScrollBack(0);
            return 1;
        }
        if (fires(kActionScrollHorzNext)) {
            if (page != nullptr && IsUnitMode())
                page->ScrollForward(0);
            return 1;
        }
        return DefaultDialogProc(this, message, wparam, lparam);
    }
    case kMessageDoubleClick:
        if (blocked)
            return 1;
        // This message carries a point instead of a control id, so the element button is found by
        // its rectangle. The true passed on tells a double click from the single click handled
        // among the commands.
        for (int32_t i = 0; i < GetElementButtonCount(); ++i) {
            CAnimButton* button = GetElementButton(i);
            if (button != nullptr && button->GetRect().Contains(PointX(lparam), PointY(lparam))) {
                PickElementButton(i, true);
                break;
            }
        }
        return 1;
    case kMessageRightUp: {
        if (blocked)
            return 1;
        const int32_t x = PointX(lparam), y = PointY(lparam);
        if (m_drag.dragging != 0) {
            // The release that ends a drag only ends it.
            m_drag = SDrag();
            return 1;
        }
        // A right click on the strip takes back one step: it clears the element and returns to the
        // previous radio item, for example from item 2 to item 1. At item 0 the element is cleared
        // and the item stays.
        if (m_geometry.elementStripRect.Contains(x, y) && m_edit.editState != DesignerEdit::None) {
            ClearElement();
            if (m_edit.currentRadioItem > 0) {
                // The old button has to be unchecked before the index is lowered, since the index
                // is what finds it.
                if (CButton* radio = GetRadioButton(m_edit.currentRadioItem))
                    radio->SetChecked(0);
                --m_edit.currentRadioItem;
                if (CButton* radio = GetRadioButton(m_edit.currentRadioItem))
                    radio->SetChecked(1);
                ShowRadioItem();
            }
        } else if (IsUnitMode() && page != nullptr && page->GetRect().Contains(x, y)) {
            page->OnPanelMessage(message, wparam, lparam);
        }
        return 1;
    }
    case kMessageTabChanging: {
        // Each page gets two flags: whether it is the tab control's current page and whether it is
        // the page numbered in lparam. Without a tab control the current index is -1 and matches
        // no page.
        const int32_t current = m_designTabs ? m_designTabs->GetCurrent() : -1;
        for (int32_t i = 0; i < GetPageCount(); ++i)
            if (CDesignTabPanel* p = GetPage(i))
                p->OnPageSwitched(i == current ? 1 : 0, i == lparam ? 1 : 0);
        return 1;
    }
    case kMessageTimer:
        UpdateDesigner();
        return DefaultDialogProc(this, message, wparam, lparam);
    case kMessageEnded:
        CleanUp();
        return 1;
    default:
        return DefaultDialogProc(this, message, wparam, lparam);
    }
}

// Undoes what Open and the running dialog set up. It runs on the end message and also when opening
// failed, so it has to cope with a dialog whose controls were never built.
void CUnitDesignerDialog::CleanUp()
{
    // The pages are told first, while the shared building and lists are still set.
    for (TRefPtr<CDesignTabPanel>& page : m_pages)
        if (page)
            page->OnPanelMessage(kMessageEnded, 0, 0);
    UpgradableObjects().SetSize(0);
    DesignerBuilding() = TRefPtr<CGameObject>();
    DesignerMultiSelection().SetSize(0);
    // Resumes the game if this dialog paused it; clearing the flag keeps a second call from
    // resuming it again.
    if (m_edit.pausedGame != 0) {
        PauseGame(0);
        m_edit.pausedGame = 0;
    }
    ReleaseTooltips(m_fixedTooltips);
    ReleaseTooltips(m_elementTooltips);
    ReleaseTooltips(m_commandTooltips);
    FullScreenDialogOpen() = 0;
    ControllerServices().ConstructionPanelTabTooltips(1);
}

// The strips are tested before the design page, and whatever lies under neither gets the default
// handling.
int CUnitDesignerDialog::OnMouseMove(int32_t x, int32_t y, uint32_t buttons)
{
    if (m_geometry.elementStripRect.Contains(x, y))
        return DragScroll(x, y, buttons, EStrip::Elements);
    if (IsBuildingMode() && m_geometry.buildingStripRect.Contains(x, y))
        return DragScroll(x, y, buttons, EStrip::Buildings);
    if (IsUnitMode())
        if (CDesignTabPanel* page = CurrentPage(); page != nullptr && page->GetRect().Contains(x, y))
            return page->OnMouseMove(x, y, buttons);
    return CDialog::OnMouseMove(x, y, buttons);
}

// Turns mouse movement with a drag button held into single scroll steps. The first move sets the
// anchor, a minimum distance starts the drag, and later moves add up until a step is due. The
// answer is -1 while the distance is still too short and 2 during a drag.
int CUnitDesignerDialog::DragScroll(int32_t x, int32_t y, uint32_t buttons, EStrip strip)
{
    // Without a drag button the drag state is dropped, so the next press starts from a new anchor.
    if ((buttons & kDragButtons) == 0) {
        m_drag.dragPressed = 0;
        m_drag.dragging = 0;
        m_drag.dragAccum = 0;
        return CDialog::OnMouseMove(x, y, buttons);
    }
    if (m_drag.dragPressed == 0) {
        m_drag.dragPressed = 1;
        m_drag.dragAnchorX = x;
        m_drag.dragAnchorY = y;
        m_drag.dragAccum = 0;
    }
    if (m_drag.dragging == 0) {
        const int32_t dx = std::abs(x - m_drag.dragAnchorX), dy = std::abs(y - m_drag.dragAnchorY);
        // Estimates the length without a square root: 6 across and 4 down give 6 + 2 = 8, where
        // the exact value is about 7.2.
        const int32_t distance = std::max(dx, dy) + std::min(dx, dy) / 2;
        // The limit grows with the screen scale and is 5 at scale 1. Below it the drag has not
        // begun, so a right click with a slightly unsteady hand still works as a click.
        if (distance < static_cast<int32_t>(5.0f * Toolkit().GetVerticalScale()))
            return -1;
        m_drag.dragging = 1;
        // The anchor moves to where the drag began, so the distance spent on passing the limit
        // does not scroll the strip.
        m_drag.dragAnchorX = x;
        m_drag.dragAnchorY = y;
    } else {
        // The pointer is put back on the anchor after each move, so this difference is the
        // movement since the last one and not the total.
        m_drag.dragAccum += x - m_drag.dragAnchorX;
        // One step is due per third of a cell. With a cell of 60, moves of -8, -7 and -6 add up to
        // -21 and give one step forward. The remaining -1 is dropped when the sum is reset.
        if (std::abs(m_drag.dragAccum) >= m_geometry.cellSize / 3) {
            // Pulling to the left brings the later elements into view, as if the strip itself were
            // being held.
            const bool forward = m_drag.dragAccum < 0;
            if (strip == EStrip::Elements) {
                if (forward)
                    ScrollElementsForward(0);
                else
                    ScrollElementsBack(0);
            }
            m_drag.dragAccum = 0;
        }
    }
    // Sends the pointer back to the anchor; without this the same distance would be added again on
    // the next move. It also lets a drag go on without reaching the screen's edge.
    InterfaceHost().PlaceMouse(m_drag.dragAnchorX * 8, m_drag.dragAnchorY * 8, 0.0f);
    return 2;
}

int CUnitDesignerDialog::OnMouseWheel(int32_t x, int32_t y, int32_t delta, uint32_t buttons)
{
    if (m_geometry.elementStripRect.Contains(x, y)) {
        // A delta of 0 or less scrolls forward, a positive one back.
        if (delta < 1)
            ScrollElementsForward(0);
        else
            ScrollElementsBack(0);
        return 1;
    }
    if (IsBuildingMode() && m_geometry.buildingStripRect.Contains(x, y))
        return 1;
    if (IsUnitMode())
        if (CDesignTabPanel* page = CurrentPage(); page != nullptr && page->GetRect().Contains(x, y))
            return page->OnMouseWheel(x, y, delta, buttons);
    return CDialog::OnMouseWheel(x, y, delta, buttons);
}

// Runs on each timer message. It compares the player's values with the ones last shown, so that
// controls change when a value does and not on every tick. Unit mode follows the production pause;
// building mode follows the money, the bars and the shield button.
void CUnitDesignerDialog::UpdateDesigner()
{
    CWorldPlayer* worldPlayer = WorldPlayer();
    const CPlayer* player = worldPlayer != nullptr ? worldPlayer->GetOwner() : nullptr;
    if (player == nullptr)
        return;
    if (IsUnitMode()) {
        if (player->productionPaused != m_edit.shownProductionPaused) {
            m_edit.shownProductionPaused = player->productionPaused;
            RefreshProductionButton();
        }
        return;
    }
    if (player->money != m_edit.shownMoney) {
        m_edit.shownMoney = player->money;
        if (m_moneyText) {
            CRefWString text;
            FormatList(text, u"%d", {m_edit.shownMoney});
            m_moneyText->SetText(text);
        }
    }
    UpdateBuildingBars();
    // The first shield the player can buy brings the button that buys it for every building; the
    // buildings that can take it join the strip.
    const CPlayerTech* tech = Tech();
    CUIElement* close = GetItem(DesignerItem::Close);
    // An existing button ends the work here, so the button is added and the texts are moved once.
    // The close button is required because its rectangle places the new one.
    if (PanelConsoleVariables().showUpgradeAllShieldsButton == 0 || GetItem(DesignerItem::UpgradeAllShields) != nullptr ||
        tech == nullptr || tech->shieldTypes.GetCount() == 0 || close == nullptr)
        return;
    OnObjectListChanged(nullptr, true);
    const int32_t width = CreateUpgradeAllShieldsButton(close->GetRect());
    // The texts move left by the new button's width to make room for it: a width of 40 shifts them
    // by -40.
    for (int32_t id : {DesignerItem::Money, DesignerItem::MoneyLabel, DesignerItem::PausedInfo})
        if (CUIElement* text = GetItem(id))
            text->OffsetBy(-width, 0);
}

// Does the most useful thing for the current state. Unlike the primary button, it adds the design
// when both adding and updating are possible. With neither possible it shows the selected
// building, or the place of the listed design.
void CUnitDesignerDialog::OnPreviewClicked()
{
    if (m_edit.addEnabled != 0) {
        AddDesignToList();
        return;
    }
    if (m_edit.updateEnabled != 0) {
        if (IsBuildingMode())
            ApplyUpgrade();
        else
            UpdateDesign();
        return;
    }
    if (IsBuildingMode()) {
        if (m_edit.selectedIndex != -1)
            ShowBuilding(m_edit.selectedIndex);
        return;
    }
    // A listed design: its page comes forward with the design in view.
    if (m_edit.editState != DesignerEdit::ListedDesign)
        return;
    CDesignTabPanel* page = GetPage(m_edit.selectedPage);
    if (page == nullptr)
        return;
    // The page must be in front before it scrolls, or the design would be brought into view on a
    // hidden page.
    if (page != CurrentPage())
        SwitchToPage(m_edit.selectedPage);
    page->ScrollToEntry(m_edit.selectedIndex);
}

// An empty text removes the notice once the game runs again. A dialog without this item is left as
// it is.
void CUnitDesignerDialog::UpdatePausedInfo()
{
    if (GetItem(DesignerItem::PausedInfo) == nullptr)
        return;
    SetControlText(DesignerItem::PausedInfo,
                   GamePaused() ? Plain("translateFullDialogInfoGamePaused") : CRefWString());
}

// Sets the text when it differs, which spares the control needless updates on repeated calls. An
// id that is missing or belongs to something other than a CControl is ignored.
void CUnitDesignerDialog::SetControlText(int32_t id, const CRefWString& text)
{
    if (auto* control = dynamic_cast<CControl*>(GetItem(id)))
        if (!(control->GetText() == text))
            control->SetText(text);
}

void CUnitDesignerDialog::ShowItem(int32_t id, bool show)
{
    if (auto* control = dynamic_cast<CControl*>(GetItem(id)))
        control->ShowControl(show ? 1 : 0);
}

CEditBox* CUnitDesignerDialog::NameBox() const
{
    // GetItem is not const, hence the cast; the lookup itself is all that is needed here. A
    // missing item or one of another type gives null.
    return dynamic_cast<CEditBox*>(const_cast<CUnitDesignerDialog*>(this)->GetItem(DesignerItem::NameBox));
}

CComboBox* CUnitDesignerDialog::ScriptBox() const
{
    return dynamic_cast<CComboBox*>(const_cast<CUnitDesignerDialog*>(this)->GetItem(DesignerItem::ScriptBox));
}

// Any index may be passed: one outside the list, such as -1 for no page, gives null. Callers rely
// on this and test the pointer instead of the index.
CDesignTabPanel* CUnitDesignerDialog::GetPage(int32_t index) const
{
    return index >= 0 && index < GetPageCount() ? m_pages[size_t(index)].Get() : nullptr;
}

CDesignTabPanel* CUnitDesignerDialog::CurrentPage() const
{
    // Null as long as the tab control does not exist, so messages that arrive early find no page.
    return m_designTabs ? GetPage(m_designTabs->GetCurrent()) : nullptr;
}

CButton* CUnitDesignerDialog::GetRadioButton(int32_t index) const
{
    return index >= 0 && index < GetRadioCount() ? m_radioButtons[size_t(index)].Get() : nullptr;
}

CAnimButton* CUnitDesignerDialog::GetElementButton(int32_t index) const
{
    return index >= 0 && index < GetElementButtonCount() ? m_elementButtons[size_t(index)].Get() : nullptr;
}

// Checked against the size of its own list and not the number of element buttons, so a button
// without a price text gives null.
CStaticText* CUnitDesignerDialog::GetElementPriceText(int32_t index) const
{
    return index >= 0 && index < static_cast<int32_t>(m_elementPriceTexts.size())
               ? m_elementPriceTexts[size_t(index)].Get()
               : nullptr;
}
