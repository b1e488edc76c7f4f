/*
 * Runs a strip of buttons above the bottom panel, one for each unit group, with the group's number
 * and unit count. The window procedure turns commands, clicks and timer messages into calls on the
 * list, which reads and changes the groups through the IGroupShortcutHost slot; the default host
 * passes these on to the running game interface. Create opens the window before it builds the
 * rows, and Refresh then carries counts and selection over to them. While Ctrl is held, empty
 * groups appear as well, so that a click can assign them.
 */
#include "interface/panels/group_shortcut_list.h"

#include "core/text/ref_string.h"
#include "core/text/translation.h"
#include "interface/controller/game_interface.h"
#include "interface/interface_host.h"
#include "interface/interface_state.h"
#include "interface/layout/input_dispatch.h"
#include "interface/panels/latch_button.h"
#include "interface/panels/panel_skins.h"
#include "objects/system/type_mask.h"
#include "ui/controls/control.h"
#include "ui/input.h"
#include "ui/skin.h"
#include "ui/toolkit.h"
#include "units/platoon/platoon.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr uint32_t kMessageCommand = 0;
constexpr uint32_t kMessageTimer = 275;
constexpr uint32_t kMessageLeftClick = 528;
constexpr uint32_t kMessageRightClick = 529;
constexpr uint32_t kShownStyle = 0x10400001;
constexpr uint32_t kHiddenStyle = 0x400001;
constexpr uint32_t kButtonStyle = 0x80001003;
constexpr uint32_t kLabelStyle = 0x8080000C;
constexpr uint32_t kCountStyle = 0x80800002;
constexpr int32_t kRowSkin = 186;
constexpr int32_t kWindowSkin = 185;
constexpr int32_t kLabelFont = 187;
constexpr int32_t kFrameSkin = 166;
constexpr uint8_t kScanLeftCtrl = 0x1D, kScanRightCtrl = 0x9D, kScanLeftAlt = 0x38, kScanRightAlt = 0xB8;

// An index is valid only if the skin count exceeds it, so skin 186 needs at least 187 skins. With
// a smaller set the three functions fall back to low indices.
int32_t RowSkin() { return Toolkit().GetSkinCount() < kRowSkin + 1 ? 3 : kRowSkin; }
int32_t WindowSkin() { return Toolkit().GetSkinCount() < kWindowSkin + 1 ? 0 : kWindowSkin; }
int32_t LabelFont() { return Toolkit().GetSkinCount() < kLabelFont + 1 ? 2 : kLabelFont; }

// The default is the real host, which reaches the running game itself; tests bind fakes.
IGroupShortcutHost g_defaultHost;
const TServiceSlot<IGroupShortcutHost> g_hostSlot{"IGroupShortcutHost", &g_defaultHost, TServiceSlot<IGroupShortcutHost>::Default::IsTheService};

CGameInterface* Controller() { return InterfaceController(); }

// How far the strip reaches down over the bottom panel: the top edge of the panel's frame.
int32_t PanelOverlap()
{
    // Without the frame skin or its first part there is no overlap, and the strip ends exactly at
    // the panel's top edge.
    const CSkin* skin = PanelSkinAt(kFrameSkin);
    return skin != nullptr && skin->GetPart(0) != nullptr ? skin->GetFrame().top : 0;
}

// Takes the two scan codes of a left and right key pair; without an input object no key counts as
// held.
bool KeyHeld(uint8_t a, uint8_t b)
{
    const CInput* input = InterfaceInput();
    return input != nullptr && (input->IsKeyDown(a) || input->IsKeyDown(b));
}

CRefWString FormatNumber(const char* key, int32_t value)
{
    CRefWString text;
    // The translation itself serves as the format string, so each language's text must take
    // exactly one integer.
    text.Format(Translate(key), value);
    return text;
}

} // namespace

bool IGroupShortcutHost::Exists() { return Controller() != nullptr; }

int32_t IGroupShortcutHost::GroupCount()
{
    CGameInterface* c = Controller();
    return c != nullptr ? c->GetUnitGroups().GetCount() : 0;
}

// Both results are cleared first, so that a missing controller or a group number out of range
// reads as an empty, unselected group.
void IGroupShortcutHost::GroupState(int32_t group, int32_t* units, bool* selected)
{
    *units = 0;
    *selected = false;
    CGameInterface* c = Controller();
    if (c == nullptr || group < 0 || group >= c->GetUnitGroups().GetCount())
        return;
    SSelectionGroup& g = c->GetUnitGroups()[group];
    const CWorldPlayer* worldPlayer = c->GetWorldPlayer();
    // A group of another world, or one without a world player, starts as not selected and stays
    // so, whatever its members' flags say; its units are still counted.
    bool all = worldPlayer != nullptr && g.world == c->CurrentWorld();
    // Runs until LiveAt gives null. A platoon counts with its members, so a group of one platoon
    // of 8 and two single units has 10.
    for (int32_t i = 0;; ++i) {
        CGameObject* member = g.members.LiveAt(i);
        if (member == nullptr)
            break;
        *units += IsKind(member->GetClassId(), ClassId::Platoon) ? PlatoonMemberCount(static_cast<CActive*>(member)) : 1;
        // One unselected member is enough to make the group unselected; an empty group is not
        // selected either, because the result also requires units.
        if (!member->HasFlags(ObjectFlag::Selected))
            all = false;
    }
    *selected = *units > 0 && all;
}

void IGroupShortcutHost::SelectGroup(int32_t group, bool add)
{
    if (CGameInterface* c = Controller())
        c->RecallGroup(group, add ? 1 : 0, 1);
}
void IGroupShortcutHost::DeselectGroup(int32_t group)
{
    if (CGameInterface* c = Controller())
        c->DeselectGroup(group);
}
void IGroupShortcutHost::CentreOnGroup(int32_t group)
{
    if (CGameInterface* c = Controller())
        c->CentreOnGroup(group);
}
void IGroupShortcutHost::DissolveGroup(int32_t group)
{
    if (CGameInterface* c = Controller())
        c->DissolveGroup(group);
}
void IGroupShortcutHost::AssignGroup(int32_t group)
{
    if (CGameInterface* c = Controller())
        c->CreateGroup(group);
}
bool IGroupShortcutHost::CtrlHeld() { return KeyHeld(kScanLeftCtrl, kScanRightCtrl); }
bool IGroupShortcutHost::AltHeld() { return KeyHeld(kScanLeftAlt, kScanRightAlt); }

IGroupShortcutHost& GroupShortcutHost() { return g_hostSlot.Get(); }

// How many whole rows fit beside the frame, at most kMaxRows. A room of 300 with rows of 40 and a
// frame of 10 gives 290 / 40 = 7, if kMaxRows allows that many.
int32_t GroupShortcutRows(int32_t room, int32_t rowWidth, int32_t frameWidth)
{
    rowWidth = std::abs(rowWidth);
    frameWidth = std::abs(frameWidth);
    // Guards the division below; a row without width sets no bound.
    if (rowWidth == 0)
        return CGroupShortcutList::kMaxRows;
    if (CGroupShortcutList::kMaxRows * rowWidth + frameWidth <= room)
        return CGroupShortcutList::kMaxRows;
    const int32_t rows = (room - frameWidth) / rowWidth;
    // A room narrower than the frame would give a negative count, hence the lower bound of 0.
    return std::clamp(rows, 0, int32_t(CGroupShortcutList::kMaxRows));
}

CGroupShortcutList::CGroupShortcutList() = default;
CGroupShortcutList::~CGroupShortcutList() = default;

// Null for a row out of range, and also for a row whose button could not be created.
CLatchButton* CGroupShortcutList::GetRowButton(int32_t row) const
{
    return row >= 0 && row < m_rowCount ? m_rows[row].button.Get() : nullptr;
}

CStaticText* CGroupShortcutList::GetRowCountText(int32_t row) const
{
    return row >= 0 && row < m_rowCount ? m_rows[row].countText.Get() : nullptr;
}

// The strip's lower edge lies PanelOverlap below the panel's top: with the top at 700, an overlap
// of 6 and a height of 50, y is 656 and the strip ends at 706. Without a panel the bottom of the
// screen takes the place of its top. Create computes the same position on its own, so the two must
// agree.
void CGroupShortcutList::ComputePosition(CDialog* bottomPanel, int32_t* x, int32_t* y) const
{
    const int32_t height = GetRect().Height();
    if (bottomPanel == nullptr) {
        *x = 0;
        *y = InterfaceState().screenHeight + PanelOverlap() - height;
        return;
    }
    *x = bottomPanel->GetRect().left;
    *y = bottomPanel->GetRect().top + PanelOverlap() - height;
}

int CGroupShortcutList::Create(CDialog* bottomPanel)
{
    const int32_t rowWidth = std::abs(PanelSkinWidth(RowSkin()));
    const int32_t rowHeight = std::abs(PanelSkinHeight(RowSkin()));
    const int32_t frameWidth = std::abs(PanelSkinWidth(WindowSkin()));
    const int32_t frameHeight = std::abs(PanelSkinHeight(WindowSkin()));
    m_rowCount = kMaxRows;
    if (bottomPanel != nullptr)
        m_rowCount = GroupShortcutRows(bottomPanel->GetRect().Width(), rowWidth, frameWidth);
    const int32_t width = m_rowCount * rowWidth + frameWidth;
    const int32_t height = rowHeight + frameHeight;
    const int32_t h = PanelOverlap();
    int32_t left = 0;
    int32_t bottom = InterfaceState().screenHeight + h;
    if (bottomPanel != nullptr) {
        left = bottomPanel->GetRect().left;
        bottom = bottomPanel->GetRect().top + h;
    }
    IGroupShortcutHost& host = GroupShortcutHost();
    // Decides only whether the window starts out shown; later Refresh switches it.
    bool anyUnits = false;
    for (int32_t g = 0; g < host.GroupCount(); ++g) {
        int32_t units = 0;
        bool selected = false;
        host.GroupState(g, &units, &selected);
        anyUnits = anyUnits || units > 0;
    }
    const SUiRect rect{left, bottom - height, left + width, bottom};
    if (CDialog::Create(anyUnits ? kShownStyle : kHiddenStyle, rect, PanelSkinAt(WindowSkin())) == 0)
        return 0;
    if (Open(&GroupShortcutListProc, 0, 0, 0) != 1)
        return 0;
    CreateRows(m_rowCount);
    Toolkit().InsertWindowAtBottom(this);
    if (host.Exists())
        Refresh(0);
    return 1;
}

// Replaces all rows by fresh ones; a negative count gives none. A control whose creation fails is
// left as a null reference, which is why the other methods test each control before using it.
void CGroupShortcutList::CreateRows(int32_t count)
{
    m_rows.assign(std::max(count, 0), SRow{});
    m_rowCount = static_cast<int32_t>(m_rows.size());
    const SUiRect content = GetContentRect();
    const int32_t rowWidth = std::abs(PanelSkinWidth(RowSkin()));
    const int32_t rowHeight = std::abs(PanelSkinHeight(RowSkin()));
    for (int32_t i = 0; i < m_rowCount; ++i) {
        // The cells stand side by side without gaps: with a content edge at 5 and a row width of
        // 40, row 2 reaches from 85 to 125.
        const SUiRect cell{content.left + i * rowWidth, content.top, content.left + (i + 1) * rowWidth,
                           content.top + rowHeight};
        SRow& row = m_rows[i];
        row.button = TRefPtr<CLatchButton>::Adopt(new CLatchButton);
        if (!row.button->Create(CRefWString(), kButtonStyle, cell, this, kButtonId + i, PanelSkinAt(RowSkin())))
            row.button = TRefPtr<CLatchButton>();
        // The number in the upper half of the button, the count in the lower half.
        const SUiRect upper{cell.left, cell.top, cell.right, cell.top + cell.Height() / 2};
        // Starts where the upper half ends, so that an odd height loses no pixel: 41 splits into
        // 20 and 21.
        const SUiRect lower{cell.left, upper.bottom, cell.right, cell.bottom};
        row.label = TRefPtr<CStaticText>::Adopt(new CStaticText);
        // Players see the numbers from 1, while control ids and group indices count from 0.
        if (!row.label->Create(FormatNumber("translateGroupShortcutGroupFormat", i + 1), kLabelStyle, upper, this,
                               kLabelId + i, PanelSkinAt(LabelFont())))
            row.label = TRefPtr<CStaticText>();
        row.countText = TRefPtr<CStaticText>::Adopt(new CStaticText);
        if (!row.countText->Create(CRefWString(), kCountStyle, lower, this, kCountId + i, PanelSkinAt(LabelFont())))
            row.countText = TRefPtr<CStaticText>();
    }
}

void CGroupShortcutList::ShowRow(int32_t row, bool show)
{
    if (row < 0 || row >= m_rowCount)
        return;
    SRow& r = m_rows[row];
    // Refresh, RowAt and the window procedure go by this flag, so rows should be shown and hidden
    // only through here.
    r.shown = show;
    for (CControl* control :
         {static_cast<CControl*>(r.button.Get()), static_cast<CControl*>(r.label.Get()),
          static_cast<CControl*>(r.countText.Get())})
        if (control != nullptr)
            control->ShowControl(show ? 5 : 0);
}

// Brings the rows in line with the groups and touches only what changed. A nonzero force rewrites
// all rows, which is needed after a change of Ctrl mode, since the look of empty rows then changes
// while their counts do not.
int CGroupShortcutList::Refresh(int force)
{
    IGroupShortcutHost& host = GroupShortcutHost();
    if (!host.Exists())
        return 0;
    const int32_t groups = host.GroupCount();
    bool anyUnits = false;
    for (int32_t j = 0; j < m_rowCount; ++j) {
        int32_t sum = 0;
        bool selected = false;
        // Rows beyond the existing groups keep the zero and false set above and so are treated as
        // empty.
        if (j < groups)
            host.GroupState(j, &sum, &selected);
        SRow& row = m_rows[j];
        anyUnits = anyUnits || sum > 0;
        if (sum != row.count || force != 0) {
            row.count = sum;
            if (row.countText) {
                CRefWString text;
                if (sum > 0) {
                    if (!row.shown)
                        ShowRow(j, true);
                    // The button may still be disabled from a time when the group was empty in
                    // Ctrl mode.
                    if (row.button && (row.button->GetStateBits() & kControlDisabled) != 0)
                        row.button->Enable(1);
                    text = FormatNumber("translateGroupShortcutCountFormat", sum);
                } else if (m_ctrlMode) {
                    // In Ctrl mode an empty group is shown but disabled, without a count. A click
                    // on it is still taken up by the window procedure.
                    if (!row.shown)
                        ShowRow(j, true);
                    if (row.button && (row.button->GetStateBits() & kControlDisabled) == 0)
                        row.button->Enable(0);
                } else {
                    ShowRow(j, false);
                }
                row.countText->SetText(text);
            }
        }
        if (selected != row.selected || force != 0) {
            row.selected = selected;
            if (row.button)
                row.button->SetChecked(selected ? 1 : 0);
        }
    }
    // The window itself stays open in Ctrl mode even if no group has units, since the empty rows
    // have to be reachable.
    const bool show = anyUnits || m_ctrlMode;
    const bool shown = (GetStyle() & kDialogVisible) != 0 && (GetStateWord() & kDialogHidden) == 0;
    if (show != shown) {
        ShowWindow(show ? 5 : 0);
        CUIElement::Refresh();
    }
    return 1;
}

// Right clicks centre on a group, or dissolve it with Alt. Left clicks select it, add it with Ctrl
// or deselect it with Alt; Ctrl wins if both are held. An empty group reacts only to a left click
// in Ctrl mode, which assigns it.
void CGroupShortcutList::OnRowClicked(int32_t row, bool right)
{
    IGroupShortcutHost& host = GroupShortcutHost();
    if (row < 0 || row >= m_rowCount || !host.Exists())
        return;
    SRow& r = m_rows[row];
    if (r.count > 0) {
        if (right) {
            if (host.AltHeld())
                host.DissolveGroup(row);
            else
                host.CentreOnGroup(row);
            Refresh(0);
            return;
        }
        if (host.CtrlHeld())
            host.SelectGroup(row, true);
        else if (host.AltHeld())
            host.DeselectGroup(row);
        else
            host.SelectGroup(row, false);
        Refresh(0);
    } else if (m_ctrlMode && !right) {
        host.AssignGroup(row);
        Refresh(0);
    }
    // Sets the latch back to the recorded selection, because the click may have changed it and
    // Refresh touches it only when the selection differs from the one recorded.
    if (r.button)
        r.button->SetChecked(r.selected ? 1 : 0);
}

// Returns -1 if no shown row with a button lies under the point.
int32_t CGroupShortcutList::RowAt(int32_t x, int32_t y) const
{
    for (int32_t i = 0; i < m_rowCount; ++i)
        if (m_rows[i].shown && m_rows[i].button && m_rows[i].button->GetRect().Contains(x, y))
            return i;
    return -1;
}

// The strip counts as hit only over its shown buttons, not over hidden rows or the frame.
bool CGroupShortcutList::HitTest(int32_t x, int32_t y) { return RowAt(x, y) >= 0 && CDialog::HitTest(x, y); }

int CGroupShortcutList::OnMouseMove(int32_t x, int32_t y, uint32_t buttons)
{
    if (RowAt(x, y) >= 0)
        return CDialog::OnMouseMove(x, y, buttons);
    return 271;
}

int32_t GroupShortcutListProc(CDialog* window, uint32_t message, int32_t wparam, int32_t lparam)
{
    auto* list = dynamic_cast<CGroupShortcutList*>(window);
    if (list == nullptr)
        return DefaultDialogProc(window, message, wparam, lparam);
    switch (message) {
    case kMessageCommand:
        // The button ids run on from kButtonId, so the difference is the row; OnRowClicked rejects
        // values out of range.
        list->OnRowClicked(wparam - CGroupShortcutList::kButtonId, false);
        return 1;
    case kMessageTimer: {
        // Ctrl is polled with the timer, and a change forces a full refresh because the counts
        // alone would not reveal it.
        const bool ctrl = GroupShortcutHost().CtrlHeld();
        if (ctrl != list->IsCtrlMode()) {
            list->SetCtrlMode(ctrl);
            list->Refresh(1);
        }
        return DefaultDialogProc(window, message, wparam, lparam);
    }
    case kMessageLeftClick:
    case kMessageRightClick: {
        // The two coordinates are packed as signed 16-bit halves; the cast keeps negative ones, so
        // 0xFFFB becomes -5.
        const int32_t x = static_cast<int16_t>(lparam & 0xFFFF);
        const int32_t y = static_cast<int16_t>(uint32_t(lparam) >> 16);
        for (int32_t row = 0; row < list->GetRowCount(); ++row) {
            CLatchButton* button = list->GetRowButton(row);
            if (button == nullptr || !list->IsRowShown(row) || !button->GetRect().Contains(x, y))
                continue;
            // Right clicks and clicks on disabled buttons are handled here, the latter so that
            // empty groups can be assigned in Ctrl mode. A left click on an enabled button leaves
            // the loop for the default handling; acting on it here as well could run the command
            // twice.
            if (message == kMessageRightClick || (button->GetStateBits() & kControlDisabled) != 0) {
                list->OnRowClicked(row, message == kMessageRightClick);
                return 1;
            }
            break;
        }
        return DefaultDialogProc(window, message, wparam, lparam);
    }
    default:
        return DefaultDialogProc(window, message, wparam, lparam);
    }
}
