/*
 * Runs a small command window that opens at the cursor for one object, or for the whole selection
 * when that object is selected. OpenPropertiesWindow makes the frame, Open fixes the mode and
 * places the window, and PanelFrameProc turns its messages into calls. On timer messages a frame
 * with its own target checks it again and rebuilds or closes itself. A chosen command, an outside
 * press or a key other than a modifier ends the window before it acts, so what the action needs is
 * kept beforehand.
 */
#include "interface/panels/panel_frame.h"

#include "interface/controller/game_interface.h"
#include "interface/interface_state.h"
#include "interface/layout/input_dispatch.h"
#include "interface/panels/panel_controller.h"
#include "interface/panels/panel_skins.h"
#include "interface/session/pause_notice.h"
#include "objects/commands/command_info.h"
#include "objects/system/type_mask.h"
#include "players/world/world_player.h"
#include "ui/controls/button.h"
#include "ui/input.h"
#include "ui/skin.h"
#include "ui/toolkit.h"

#include <cstdlib>

namespace {

constexpr uint32_t kMessageCommand = 0;
constexpr uint32_t kMessageInit = 1;
constexpr uint32_t kMessageEnded = 2;
constexpr uint32_t kMessageKeyDown = 256;
constexpr uint32_t kMessageTimer = 275;
constexpr uint32_t kFrameStyle = 0x10000001;
constexpr int32_t kEscape = 27;
constexpr uint32_t kStateAlive = ObjectFlag::Alive;
constexpr uint32_t kStatePlaced = ObjectFlag::Placed;
// Either bit makes UpdateSelectionPanel build the target's commands again; 0x200 also forces a new
// view.
constexpr uint32_t kChangeBits = 0x300;

CWorldPlayer* ControllerWorldPlayer()
{
    CGameInterface* c = InterfaceController();
    return c != nullptr ? c->GetWorldPlayer() : nullptr;
}

bool IsMouseDown(uint32_t message) { return message == 513 || message == 516 || message == 519; }
bool IsMouseUp(uint32_t message) { return message == 514 || message == 517 || message == 520; }

} // namespace

SUiRect GetFreeScreenRect()
{
    SInterfaceState& state = InterfaceState();
    SUiRect free{0, 0, state.screenWidth, state.screenHeight};
    if (CDialog* bar = state.bar.Get()) {
        if (state.Has(kInterfaceBarAtBottom))
            free.bottom = bar->GetRect().top;
        else
            free.top = bar->GetRect().bottom;
    }
    // The bar sets an edge outright, but the panel can only shrink what is left: with a bottom bar
    // whose top is 600, a panel top of 700 leaves 600.
    if (CDialog* panel = state.infoPanel.Get(); panel != nullptr && state.Has(kInterfacePanelShown)) {
        if ((state.flags & kInterfaceLayoutVariant) != 0)
            free.bottom = std::min(free.bottom, panel->GetRect().top);
        else
            free.top = std::max(free.top, panel->GetRect().bottom);
    }
    return free;
}

// Each axis is settled alone: the window starts at the cursor, flips to its other side when it
// would not fit, and is then pushed into the free area. With 0 to 1024 free, width 400 and no
// margins, a cursor at 200 keeps x = 200, while one at 700 would reach 1100 and flips to 300.
SUiRect PlacePanelFrame(const SUiRect& free, int32_t cx, int32_t cy, int32_t width, int32_t height,
                        const int32_t margins[4])
{
    const int32_t left = margins[0], top = margins[1], right = margins[2], bottom = margins[3];
    int32_t x = cx;
    // In a room narrower than the window neither side fits, so the half that holds the cursor
    // decides.
    if (free.Width() < width) {
        if (cx >= free.Width() / 2)
            x = cx - width;
    } else if (cx + width + right + left > free.right) {
        x = cx - width;
    }
    if (x < free.left + left)
        x = free.left + left;
    if (x + width >= free.right - right)
        x = free.right - width - left;
    int32_t y = cy;
    if (free.Height() < height) {
        if (cy >= free.Height() / 2)
            y = cy - height;
    } else if (cy + height + bottom + top > free.bottom) {
        y = cy - height;
    }
    if (y < free.top + top)
        y = free.top + top;
    if (y + height >= free.bottom - bottom)
        y = free.bottom - height - top;
    return {x, y, x + width, y + height};
}

CPanelFrame::CPanelFrame() : CCommandPanel(&m_held)
{
    SetParent(this);
    m_commands.SetCompare(&CCommandList::ComparePanelOrder);
}

CPanelFrame::~CPanelFrame() = default;

CCommandList* CPanelFrame::ShownList()
{
    if (!m_selectionMode)
        return &m_commands;
    return PanelController().CommandList();
}

int CPanelFrame::Open(CGameObject* object)
{
    if (object == nullptr)
        return 0;
    // Decided once: the mode stays even if the object is selected or deselected later. In
    // selection mode m_target is empty.
    m_selectionMode = object->HasFlags(ObjectFlag::Selected);
    m_target = m_selectionMode ? TRefPtr<CGameObject>() : TRefPtr<CGameObject>(object);

    int32_t margins[4] = {0, 0, 0, 0};
    if (CSkin* skin = PanelSkinAt(0); skin != nullptr && skin->GetPart(0) != nullptr) {
        const SUiRect frame = skin->GetFrame();
        margins[0] = frame.left;
        margins[1] = frame.top;
        margins[2] = frame.right;
        margins[3] = frame.bottom;
    }
    const float vScale = Toolkit().GetVerticalScale();
    const float hScale = Toolkit().GetHorizontalScale();
    const int32_t cell = std::abs(PanelSkinHeight(PanelSkin::GridCell));
    // Two rows of cells with three gaps. The gap is cut to a whole number before it is multiplied:
    // at scale 1.25 it is 2, so cells of 32 give 64 + 6 = 70.
    const int32_t height = PanelSkinExists(PanelSkin::GridCell) ? 2 * cell + 3 * int32_t(2.0f * vScale)
                                                               : int32_t(80.0f * hScale);
    int32_t width = 4 * height;
    // With cells of 32, a separator of 4, a page button of 12 and a gap of 2 this is 4 + 160 + 12
    // + 14 = 190. If either tested skin is missing, four times the height stays.
    if (PanelSkinExists(PanelSkin::SeparatorHorizontal) && PanelSkinExists(PanelSkin::GridCell))
        width = std::abs(PanelSkinWidth(PanelSkin::SeparatorHorizontal)) + 5 * cell +
                std::abs(PanelSkinWidth(PanelSkin::PageBackHorizontal)) + 7 * int32_t(2.0f * vScale);
    int32_t x8 = 0, y8 = 0;
    Toolkit().Host().GetInterfaceCursor(&x8, &y8);
    // The cursor comes in eighths of the unit the rectangles use, so 4000 becomes 500.
    const SUiRect rect = PlacePanelFrame(GetFreeScreenRect(), x8 / 8, y8 / 8, width, height, margins);
    if (CDialog::Create(kFrameStyle, rect, nullptr) == 0)
        return 0;
    return CDialog::Open(&PanelFrameProc, 0, 1, 0) == 1 ? 1 : 0;
}

bool CPanelFrame::TargetQualifies() const
{
    CGameObject* target = m_target.Get();
    if (target == nullptr || !target->HasFlags(ObjectFlag::Initialised) || !target->HasFlags(kStateAlive))
        return false;
    // A platoon is let through without the placed flag; other kinds need it.
    if (!target->HasFlags(kStatePlaced) && !IsKind(target->GetClassId(), ClassId::Platoon))
        return false;
    CWorldPlayer* worldPlayer = ControllerWorldPlayer();
    return worldPlayer != nullptr && target->GetOwner() == worldPlayer;
}

void CPanelFrame::BuildTargetList()
{
    CGameInterface* c = InterfaceController();
    if (c == nullptr)
        return;
    // Needs a held target, since m_target is used without a test; both callers run TargetQualifies
    // first. The list of one object exists just for this call.
    CObjectRefArray* one = new CObjectRefArray;
    one->Add(m_target.Get());
    c->BuildCommandList(m_commands, &one, m_target->HasFlags(ObjectFlag::Selected) ? 0 : 1);
    delete one;
}

int CPanelFrame::SelectPanelView(int force)
{
    if (m_selectionMode) {
        CCommandPanel::SelectPanelView(force);
        CCommandList* list = PanelController().CommandList();
        if (GetView() != ePanelNone && list != nullptr && list->GetCount() > 0)
            return 1;
        End();
        return 0;
    }
    if (!TargetQualifies()) {
        if (GetView() == ePanelNone)
            return 0;
        End();
        return 0;
    }
    const bool shown = GetView() != ePanelNone;
    if (shown && force == 0)
        return 1;
    BuildTargetList();
    UseCommandList(&m_commands);
    // An empty list closes only a window that already shows a view; on the first call the view is
    // still made.
    if (shown && m_commands.GetCount() == 0) {
        End();
        return 0;
    }
    CGameObject* target = m_target.Get();
    const uint32_t id = target->GetClassId();
    if (IsKind(id, ClassId::Building)) {
        ShowBuildingView(true);
        UseCommandList(&m_commands);
        ShowBuilding(target);
    } else if (IsKind(id, ClassId::Transporter)) {
        ShowTransporterView(true);
        UseCommandList(&m_commands);
        ShowTransporter(target);
    } else {
        ShowUnitView(true, target);
        UseCommandList(&m_commands);
        ShowUnit(target);
    }
    UseCommandList(&m_commands);
    CreateCommandButtons(0);
    return 1;
}

void CPanelFrame::UpdateSelectionPanel()
{
    if (!m_selectionMode) {
        if (!TargetQualifies()) {
            End();
            return;
        }
        if ((m_target->GetFlags() & kChangeBits) != 0) {
            const int32_t before = m_commands.GetCount();
            BuildTargetList();
            UseCommandList(&m_commands);
            // The buttons are refreshed in place only if the count is equal and bit 0x200 is
            // clear. Six commands before and seven after rebuild the view; a 0 from that means the
            // window has ended, so the update stops.
            if (before == m_commands.GetCount() && (m_target->GetFlags() & 0x200) == 0)
                RefreshCommandButtons();
            else if (SelectPanelView(1) == 0)
                return;
        }
    }
    CCommandPanel::UpdateSelectionPanel();
}

void CPanelFrame::End()
{
    if (IsAlive() != 0)
        EndDialog(-1);
    m_target = TRefPtr<CGameObject>();
    ForgetHeldObject();
}

void CPanelFrame::RunCommand(int32_t row)
{
    CCommandList* list = ShownList();
    if (list == nullptr || row < 0 || row >= list->GetCount())
        return;
    // A copy, because End runs before the command and the list may change with the selection.
    const CCommandListEntry entry = (*list)[row];
    // A negative number is stopped before the cast, which would turn -1 into 4294967295.
    const SCommandInfo* info = entry.command >= 0 ? FindCommandInfo(uint32_t(entry.command)) : nullptr;
    if (info == nullptr)
        return;
    CGameInterface* c = InterfaceController();
    if (m_selectionMode) {
        End();
        if (c != nullptr)
            c->ExecuteCommand(&entry, row, nullptr);
        return;
    }
    // End clears m_target, so this reference keeps the object for the command.
    const TRefPtr<CGameObject> target = m_target;
    End();
    if (c == nullptr || !target)
        return;
    // A command with an input mode works through the selection: the object is selected first and
    // no target is passed. Other commands get the object directly.
    if (info->inputMode != 0) {
        c->SelectObject(target.Get());
        c->ExecuteCommand(&entry, row, nullptr);
    } else {
        c->ExecuteCommand(&entry, row, target.Get());
    }
}

int32_t PanelFrameProc(CDialog* window, uint32_t message, int32_t wparam, int32_t lparam)
{
    auto* frame = dynamic_cast<CPanelFrame*>(window);
    if (frame == nullptr)
        return DefaultDialogProc(window, message, wparam, lparam);
    // The handlers can end the frame and open other windows, which may drop the last other
    // reference; this one keeps it until the message is done.
    const TRefPtr<CPanelFrame> hold(frame);
    switch (message) {
    case kMessageCommand: {
        const int32_t n = wparam - PanelItem::CommandButton0;
        if (frame->ShownList() != nullptr && n >= 0 && n < frame->GetButtonCount()) {
            frame->RunCommand(frame->GetButtonRow(n));
            return 1;
        }
        frame->SelectionPanelCommand(message, wparam, lparam);
        return 1;
    }
    case kMessageInit:
        frame->Layout();
        return 1;
    case kMessageEnded:
        frame->ForgetHeldObject();
        return DefaultDialogProc(window, message, wparam, lparam);
    case kMessageTimer:
        frame->UpdateSelectionPanel();
        return DefaultDialogProc(window, message, wparam, lparam);
    case kMessageKeyDown: {
        const int32_t key = lparam & 0xFF;
        if (key == kEscape) {
            frame->End();
            return 1;
        }
        // The modifier keys alone do nothing (Shift is held while the window opens); any other
        // key closes the window and goes on to the controller's shortcuts.
        if (key == 16 || key == 17 || key == 18 || (key >= 160 && key <= 165))
            return 1;
        frame->End();
        if (CGameInterface* c = InterfaceController())
            c->DispatchShortcut(uint32_t(wparam), 1);
        return 1;
    }
    default:
        break;
    }
    if (IsMouseDown(message) || IsMouseUp(message)) {
        // The signed 16-bit cast keeps points left of or above the origin: 0xFFFF becomes -1, not
        // 65535.
        const int32_t x = static_cast<int16_t>(lparam & 0xFFFF);
        const int32_t y = static_cast<int16_t>(uint32_t(lparam) >> 16);
        const bool inside = frame->GetRect().Contains(x, y);
        if (inside) {
            CButton* back = frame->GetPageButton(false);
            CButton* forward = frame->GetPageButton(true);
            const bool overPage = (back != nullptr && back->GetRect().Contains(x, y)) ||
                                  (forward != nullptr && forward->GetRect().Contains(x, y));
            // A release inside closes the window, except one of the left button (514) over a page
            // button, so that paging leaves it open.
            if (IsMouseUp(message) && !(message == 514 && overPage))
                frame->End();
            return 1;
        }
        if (IsMouseDown(message)) {
            // An outside press closes the window and is then routed on, so one click does both; an
            // outside release is just taken.
            frame->End();
            SInputMessage routed;
            routed.message = message;
            routed.x = x;
            routed.y = y;
            DispatchInterfaceInput(routed);
        }
        return 1;
    }
    frame->SelectionPanelCommand(message, wparam, lparam);
    return 1;
}

void CPanelFrameDialog::Close(int /*result*/)
{
    if (m_frame)
        m_frame->End();
}

int CPanelFrameDialog::HasCommandContent()
{
    CCommandList* list = m_frame ? m_frame->ShownList() : nullptr;
    return list != nullptr && list->GetCount() > 0 ? 1 : 0;
}

CPanelFrame* CurrentPanelFrame()
{
    CGameInterface* c = InterfaceController();
    auto* dialog = c != nullptr ? dynamic_cast<CPanelFrameDialog*>(c->OpenDialog()) : nullptr;
    CPanelFrame* frame = dialog != nullptr ? dialog->Frame() : nullptr;
    // The dialog can outlast its window, so a frame that has ended counts as none.
    return frame != nullptr && frame->IsAlive() != 0 ? frame : nullptr;
}

void OpenPropertiesWindow(CGameObject* object)
{
    CGameInterface* c = InterfaceController();
    if (c == nullptr || object == nullptr)
        return;
    TRefPtr<CPanelFrame> frame = TRefPtr<CPanelFrame>::Adopt(new CPanelFrame);
    const int opened = frame->Open(object);
    if (opened == 0) {
        c->ReplaceOpenDialog(nullptr);
        return;
    }
    // The local references end with this function; the dialog handed to the controller is what
    // keeps the frame afterwards.
    TRefPtr<CPanelFrameDialog> dialog = TRefPtr<CPanelFrameDialog>::Adopt(new CPanelFrameDialog(frame.Get()));
    c->ReplaceOpenDialog(dialog.Get());
}
