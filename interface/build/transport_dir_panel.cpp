/*
 * Sizes the window from its skins, builds its buttons and moves it step by step on timer ticks.
 * Clicks arrive in TransportDirPanelProc; one on the strip goes to OnDockToggled, which stores the
 * docking flag, sets the slide's end points and calls Activate, after which OnTimerTick carries
 * the slide on until EndSlide. Progress is a phase kept in the dialog's state word, 0 meaning at
 * rest. Create, ComputePosition and GetHeight repeat the same placement arithmetic, so a change to
 * one must be made in the others.
 */
#include "interface/build/transport_dir_panel.h"

#include "interface/interface_state.h"
#include "interface/panels/latch_button.h"
#include "interface/panels/panel_controller.h"
#include "interface/panels/panel_skins.h"
#include "players/world/world_player.h"
#include "ui/skin.h"
#include "ui/toolkit.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr uint32_t kShownStyle = 0x10400001;
constexpr uint32_t kHiddenStyle = 0x400001;
constexpr uint32_t kButtonStyle = 0x90001003;
constexpr uint32_t kCentreStyle = 0x90000000;
// Turns a skin number into a button id: 87 + 24509 = 24596 (kFirstDirectionId) and 95 + 24509 =
// 24604 (kCentreId). Skins and ids must be renumbered together.
constexpr int32_t kSkinToId = 24509;
constexpr uint32_t kMessageCommand = 0;
constexpr uint32_t kMessageSlideFinished = 20;
constexpr uint32_t kPhaseMask = 0xFF000000u;

// The 3 x 3 grid row by row from the top: the skins of the cells (87 + d for direction d).
constexpr int32_t kGrid[9] = {94, 87, 88, 93, 95, 89, 92, 91, 90};

int32_t AbsWidth(int32_t skin) { return std::abs(PanelSkinWidth(skin)); }
int32_t AbsHeight(int32_t skin) { return std::abs(PanelSkinHeight(skin)); }

CSkin* FrameSkin()
{
    CSkin* skin = PanelSkinAt(CTransportDirPanel::kFrameSkin);
    return skin != nullptr ? skin : PanelSkinAt(0);
}

bool PanelsOnLeft() { return InterfaceState().Has(kInterfaceMirrored); }

int32_t PhaseOf(const CDialog& dialog) { return static_cast<int32_t>(dialog.GetStateWord() >> kDialogPhaseShift); }

// Replaces the top byte only; the other bits of the state word are carried over.
void SetPhaseOf(CDialog& dialog, int32_t phase)
{
    dialog.SetStateWord((dialog.GetStateWord() & ~kPhaseMask) | (static_cast<uint32_t>(phase) << kDialogPhaseShift));
}

} // namespace

CTransportDirPanel::CTransportDirPanel() = default;

CTransportDirPanel::~CTransportDirPanel() = default;

bool CTransportDirPanel::IsDocked() const
{
    // Without a controller the panel keeps the flag itself.
    return PanelController().Exists() ? PanelController().IsTransportPanelDocked() : m_docked;
}

int32_t CTransportDirPanel::FrameTop() const
{
    const CSkin* skin = GetSkin();
    return skin != nullptr ? skin->GetFrame().top : 0;
}

int32_t CTransportDirPanel::FrameBottom() const
{
    const CSkin* skin = GetSkin();
    return skin != nullptr ? skin->GetFrame().bottom : 0;
}

int CTransportDirPanel::Create(CDialog* buildPanel, bool shown)
{
    m_buildPanel = buildPanel;
    CSkin* frame = FrameSkin();
    int32_t contentWidth = 0, contentHeight = 0;
    m_stripHeight = 0;
    // Without the first direction skin the content size and strip height stay 0: the window is
    // just its frame, and no buttons are made below.
    if (PanelSkinExists(kFirstDirectionSkin)) {
        m_stripHeight = AbsHeight(kStripSkin);
        // The top row gives the width and the left column the height, so the cells of the grid
        // must line up in size.
        contentWidth = AbsWidth(87) + AbsWidth(88) + AbsWidth(94);
        contentHeight = AbsHeight(92) + AbsHeight(93) + AbsHeight(94) + AbsHeight(kStripSkin);
    }
    const SUiRect frameSize = frame != nullptr ? frame->GetFrame() : SUiRect{};
    const int32_t width = contentWidth + (frame != nullptr ? std::abs(frame->m_fixedWidth) : 0);
    const int32_t height = contentHeight + (frame != nullptr ? std::abs(frame->m_fixedHeight) : 0);
    // The window overlaps the building panel by the frame's bottom piece, so the two frames meet.
    const SInterfaceState& s = InterfaceState();
    int32_t right = PanelsOnLeft() ? width : s.screenWidth;
    int32_t bottom = s.screenHeight + frameSize.bottom;
    if (buildPanel != nullptr) {
        const SUiRect& panel = buildPanel->GetRect();
        right = PanelsOnLeft() ? panel.left + width : panel.right;
        bottom = panel.top + frameSize.bottom;
    }
    // With height 120, strip 16 and frame pieces of 4 and 4, the docked top is 116 above the
    // building panel. Undocked, the window moves down by 120 - 16 - 4 - 4 = 96, which leaves 20
    // showing: the strip and the frame's top piece.
    SUiRect rect{right - width, bottom - height, right, bottom};
    // Undocked, only the strip stands above the building panel.
    if (!IsDocked())
        rect.Offset(0, height - m_stripHeight - frameSize.top - frameSize.bottom);
    if (CDialog::Create(shown ? kShownStyle : kHiddenStyle, rect, frame) == 0)
        return 0;
    if (Open(&TransportDirPanelProc, 0, 0, 0) != 1)
        return 0;
    if (shown)
        CDialog::ShowWindow(5);
    if (buildPanel != nullptr)
        Toolkit().InsertWindowAtBottom(this);

    if (m_stripHeight > 0) {
        const SUiRect content = GetContentRect();
        int32_t x = content.left, y = content.top + m_stripHeight;
        for (int32_t cell = 0; cell < 9; ++cell) {
            const int32_t skin = kGrid[cell];
            const int32_t w = AbsWidth(skin), h = AbsHeight(skin);
            TRefPtr<CLatchButton> button = TRefPtr<CLatchButton>::Adopt(new CLatchButton);
            const bool centre = skin == kCentreSkin;
            // A button that cannot be made leaves its pointer null, yet its cell keeps its place
            // in the grid. Later code must therefore test each pointer.
            if (button->Create(CRefWString(), centre ? kCentreStyle : kButtonStyle, {x, y, x + w, y + h}, this,
                               skin + kSkinToId, PanelSkinAt(skin))) {
                if (centre)
                    m_centreButton = button;
                else
                    m_directionButtons[skin - kFirstDirectionSkin] = button;
            }
            x += w;
            if (cell % 3 == 2) {
                x = content.left;
                y += h;
            }
        }
        m_dockButton = TRefPtr<CButton>::Adopt(new CButton);
        if (m_dockButton->Create(CRefWString(), kButtonStyle, {content.left, content.top, content.right,
                                                              content.top + m_stripHeight},
                                 this, kDockId, PanelSkinAt(kStripSkin)))
            m_dockButton->SetChecked(IsDocked() ? 1 : 0);
        else
            m_dockButton = TRefPtr<CButton>();
    }
    // The first check mark comes from the player's stored direction; without a world player no
    // button is checked.
    if (PanelController().WorldPlayer() != nullptr)
        SetDirection(-1);
    Refresh();
    return 1;
}

CLatchButton* CTransportDirPanel::GetDirectionButton(int32_t direction) const
{
    return direction >= 0 && direction < 8 ? m_directionButtons[direction].Get() : nullptr;
}

void CTransportDirPanel::SetDirection(int32_t direction)
{
    if (direction == -1) {
        CWorldPlayer* worldPlayer = PanelController().WorldPlayer();
        if (worldPlayer == nullptr)
            return;
        direction = worldPlayer->GetBuildingsTransportDir() & 7;
    }
    // Buttons already in the right state are left alone. A direction outside 0 to 7, other than
    // -1, unchecks them all.
    for (int32_t i = 0; i < 8; ++i) {
        CLatchButton* button = m_directionButtons[i].Get();
        if (button == nullptr)
            continue;
        const bool checked = button->IsChecked() != 0;
        if (checked && i != direction)
            button->SetChecked(0);
        else if (!checked && i == direction)
            button->SetChecked(1);
    }
}

void CTransportDirPanel::ComputePosition(int32_t* x, int32_t* y) const
{
    const SInterfaceState& s = InterfaceState();
    const int32_t width = GetRect().Width(), height = GetRect().Height();
    if (m_buildPanel != nullptr) {
        const SUiRect& panel = m_buildPanel->GetRect();
        *x = PanelsOnLeft() ? panel.left : panel.right - width;
        *y = panel.top + FrameBottom() - height;
    } else {
        *x = PanelsOnLeft() ? 0 : s.screenWidth - width;
        *y = s.screenHeight + FrameBottom() - height;
    }
    // IsDocked is read at the time of the call, so the flag must be set before asking for the new
    // place.
    if (!IsDocked())
        *y += height - m_stripHeight - FrameTop() - FrameBottom();
}

// Docked, the frame's bottom piece is left out because it overlaps the building panel.
int32_t CTransportDirPanel::GetHeight() const
{
    if (IsDocked())
        return GetRect().Height() - FrameBottom();
    return m_stripHeight + FrameTop();
}

const int32_t* CTransportDirPanel::SlideTable(int32_t* count) const
{
    *count = 0;
    const CSkin* skin = GetSkin();
    if (skin == nullptr || skin->GetPart(0) == nullptr)
        return nullptr;
    int32_t length = 0;
    // A count of 10 needs 12 entries: the count itself and 11 percentages, for steps 0 to 10. The
    // sum is made in 64 bits so that a huge count cannot overflow.
    const int32_t* record = skin->FindPartRecord(0, kTagSlide, &length);
    // A table shorter than its own count is not used.
    if (record == nullptr || length < 1 || record[0] < 0 || int64_t(record[0]) + 2 > length)
        return nullptr;
    *count = record[0];
    return record;
}

int CTransportDirPanel::Activate(bool docked)
{
    if (GetPlacementFlags() == kPlacementRefused)
        return 0;
    const int answer = docked ? 0 : 1;
    if ((GetStateWord() & kDialogSlides) == 0) {
        Refresh();
        return answer;
    }
    // Without a usable table count stays 0. The phase is then set to 3 or 1 and merely marks the
    // slide as running, while OnTimerTick eases the window by distance.
    int32_t count = 0;
    SlideTable(&count);
    const int32_t phase = PhaseOf(*this);
    if (phase >= 2 && phase != count + 3) {
        // A slide is running: it turns round by itself, since its steps follow the docking flag.
        Refresh();
        return answer;
    }
    // With 10 steps, docking starts at phase 3 (step 1) and ends at 13; undocking starts at 11
    // (step 9) and ends at 1. Step 0 and step 10 are the places at rest.
    SetPhaseOf(*this, docked ? 3 : count + 1);
    SetStateWord(GetStateWord() & ~kDialogHidden);
    if (const CSkin* skin = GetSkin())
        if (const CSkinPart* part = skin->GetPart(docked ? 0 : 1); part != nullptr && part->GetHandle() >= 0)
            Toolkit().Host().PlayInterfaceSound(part->GetHandle());
    Refresh();
    return answer;
}

void CTransportDirPanel::MoveToStep(int32_t step)
{
    int32_t count = 0;
    const int32_t* table = SlideTable(&count);
    if (table == nullptr || step < 0 || step > count)
        return;
    // The percentage runs from the hidden to the shown position: from 500 to 404, 25 percent gives
    // 500 - 24 = 476. The move is taken from the current top, so rounding does not add up over the
    // steps.
    const int64_t from = GetHiddenPosition(), to = GetShownPosition();
    const int64_t target = from + int64_t(table[1 + step]) * (to - from) / 100;
    // Percentages come from the style file: a wild one must not carry the window off the map.
    OffsetBy(0, static_cast<int32_t>(std::clamp<int64_t>(target - GetRect().top, -65536, 65536)));
}

void CTransportDirPanel::EndSlide()
{
    // The phase is cleared before the message goes out, so whoever handles it finds the slide
    // already ended.
    SetPhaseOf(*this, 0);
    if ((GetStateWord() & kDialogAlive) != 0)
        SendMessage(kMessageSlideFinished, GetUserWord(), 0);
}

void CTransportDirPanel::OnTimerTick(CUIElement* /*anchor*/, int /*jump*/, int32_t /*extraX*/, int32_t /*extraY*/)
{
    const int32_t phase = PhaseOf(*this);
    if (phase == 0)
        return;
    const bool docked = IsDocked();
    int32_t count = 0;
    if (SlideTable(&count) == nullptr) {
        // A tenth of the way left each frame, toward the docked or the undocked place.
        const int32_t target = docked ? GetShownPosition() : GetHiddenPosition();
        const int32_t d = target - GetRect().top;
        if (d == 0) {
            EndSlide();
            return;
        }
        // The extra pixel keeps short distances moving, since d / 10 is 0 below 10: 25 moves 3, 5
        // moves 1. The step never exceeds the distance, so d reaches exactly 0.
        OffsetBy(0, d / 10 + (d > 0 ? 1 : -1));
        return;
    }
    if ((docked && phase >= count + 3) || (!docked && phase <= 1)) {
        EndSlide();
        return;
    }
    // Phase 2 stands for step 0. The flag is read anew on each tick, so a change halfway makes the
    // phase count the other way from where it is.
    MoveToStep(phase - 2);
    SetPhaseOf(*this, docked ? phase + 1 : phase - 1);
}

void CTransportDirPanel::FollowVisibility(bool shown)
{
    // The window's own show operation would start a slide; this only shows or hides it.
    const uint32_t state = GetStateWord();
    // The slide bit is off only during ShowWindow and is then restored from the saved state; the
    // remaining bits stay as ShowWindow left them.
    SetStateWord(state & ~kDialogSlides);
    CDialog::ShowWindow(shown ? 5 : 0);
    SetStateWord((GetStateWord() & ~kDialogSlides) | (state & kDialogSlides) | (shown ? 0 : kDialogHidden));
    Refresh();
}

void CTransportDirPanel::OnDockToggled()
{
    const bool docked = m_dockButton && m_dockButton->IsChecked() != 0;
    m_docked = docked;
    if (PanelController().Exists())
        PanelController().SetTransportPanelDocked(docked);
    // The flag is already stored, so y is the new resting place. The slide runs from the current
    // top to y, and the end points must be set before Activate starts it.
    int32_t x = 0, y = 0;
    ComputePosition(&x, &y);
    const int32_t top = GetRect().top;
    if (docked)
        SetSlide(1, y, top);
    else
        SetSlide(1, top, y);
    Activate(docked);
}

int32_t TransportDirPanelProc(CDialog* window, uint32_t message, int32_t wparam, int32_t lparam)
{
    auto* panel = dynamic_cast<CTransportDirPanel*>(window);
    if (panel != nullptr && message == kMessageCommand) {
        // Only the eight direction ids match; the centre button's id, 24604, falls through to the
        // default procedure.
        if (wparam >= CTransportDirPanel::kFirstDirectionId && wparam < CTransportDirPanel::kFirstDirectionId + 8) {
            const int32_t direction = wparam - CTransportDirPanel::kFirstDirectionId;
            PanelController().OrderSetTransportDirection(direction);
            panel->SetDirection(direction);
            return 1;
        }
        if (wparam == CTransportDirPanel::kDockId) {
            panel->OnDockToggled();
            return 1;
        }
    }
    return DefaultDialogProc(window, message, wparam, lparam);
}
