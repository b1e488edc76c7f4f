// The selection panel's layout, views, per-frame update and the messages of its children.

#include "interface/panels/command_panel.h"

#include "core/text/translate_callback.h"
#include "interface/interface_state.h"
#include "interface/panels/panel_console_variables.h"
#include "interface/panels/panel_controller.h"
#include "interface/panels/panel_object_queries.h"
#include "interface/controller/options/interface_options.h"
#include "interface/panels/panel_skins.h"
#include "interface/panels/preview_meshes.h"
#include "objects/commands/command_info.h"
#include "objects/commands/command_list.h"
#include "objects/game_object.h"
#include "objects/system/type_mask.h"
#include "players/world/world_player.h"
#include "ui/controls/anim_button.h"
#include "ui/controls/button.h"
#include "ui/controls/list_box.h"
#include "ui/controls/scroll_bar.h"
#include "ui/dialog.h"
#include "ui/text/attached_text.h"
#include "ui/toolkit.h"
#include "world/tiles/cell_lists.h"

#include <algorithm>
#include <iterator>
#include <cstdlib>

namespace {

// Child styles: every child starts hidden and is shown by the views; pixel rectangles.
constexpr uint32_t kPreviewStyle = 0x80000000;
constexpr uint32_t kTitleStyle = 0x8080000C;
constexpr uint32_t kCornerStyle = 0x80000002;
constexpr uint32_t kInfoLineStyle = 0x8000000C;
constexpr uint32_t kBarStyle = 0x80800000;
constexpr uint32_t kGroupListStyle = 0x80800400;
constexpr uint32_t kPageButtonStyle = 0x80000000;
// The frames the panel waits after a pick in the group list before a preview click counts.
constexpr uint32_t kGroupListClickFrames = 5;
// The bit of the interface flags that chooses the second set of area proportions.
constexpr uint32_t kWideAreas = 0x10000;
// Messages of the children.
constexpr uint32_t kMessageCommand = 0;
constexpr uint32_t kMessageInit = 1;
constexpr uint32_t kMessageEnded = 2;
constexpr uint32_t kMessageRightUp = 517;
// A list busy filling or scrolling reports selection changes that are not the player's.
constexpr uint32_t kListBusy = 0x300000;

// The cast drops the fraction toward zero and does not round, so a scaled size of 5.9 pixels
// becomes 5. The arithmetic in Layout relies on this to keep scaled gaps from growing past their
// nominal size.
int32_t Trunc(float v) { return static_cast<int32_t>(v); }

} // namespace

// Returns a reference into the interface state, so TogglePreviewMode changes the mode for the
// whole interface by assigning through it. The choice therefore outlives a new layout and a change
// of selection.
EPreviewMode& PanelPreviewMode() { return InterfaceState().panelPreview; }

// Walks from the last index down, because taking a child out shifts the ones behind it; a forward
// walk would skip children. With three children the loop visits 2, 1, 0, and with none it does not
// run.
void DestroyDialogChildren(CDialog* dialog)
{
    if (dialog == nullptr)
        return;
    for (int32_t i = dialog->GetChildCount(); i-- > 0;) {
        CUIElement* child = dialog->GetChild(i);
        // Controls are torn down through their own Destroy, while an element that is no control is
        // merely unlinked from the dialog. A null child matches neither branch and is passed over.
        if (auto* control = dynamic_cast<CControl*>(child))
            control->Destroy();
        else if (child != nullptr)
            dialog->RemoveChild(child);
    }
}

// The slot for the held object belongs to the caller and must outlive the panel. It may be null:
// Hold then does nothing and GetHeldObject returns null, so SelectPanelView finds no held object
// to match and refills the view on each call.
CCommandPanel::CCommandPanel(TRefPtr<CGameObject>* heldSlot) : m_held(heldSlot)
{
    if (m_held != nullptr)
        *m_held = TRefPtr<CGameObject>();
}

// The tooltips are destroyed in the body, while m_preview and the other members still exist,
// because ReleasePreviewTooltip has to detach its tooltip from the preview.
CCommandPanel::~CCommandPanel()
{
    ReleasePreviewTooltip();
    for (TRefPtr<CAttachedText>& tooltip : m_buttonTooltips)
        if (tooltip)
            tooltip->Destroy();
}

CGameObject* CCommandPanel::GetHeldObject() const { return m_held != nullptr ? m_held->Get() : nullptr; }

void CCommandPanel::Hold(CGameObject* object)
{
    if (m_held != nullptr)
        *m_held = TRefPtr<CGameObject>(object);
}

// One index addresses the button, its list row, its skin, its tooltip text and its tooltip, so
// these have to be filled in step with GetButtonCount. An index outside that count yields null
// here, and -1 or an empty text in the sibling getters.
CButton* CCommandPanel::GetButton(int32_t n) const
{
    return n >= 0 && n < GetButtonCount() ? m_buttons[size_t(n)].Get() : nullptr;
}

int32_t CCommandPanel::GetButtonRow(int32_t n) const
{
    return n >= 0 && n < GetButtonCount() ? m_buttonRows[size_t(n)] : -1;
}

int32_t CCommandPanel::GetButtonSkin(int32_t n) const
{
    return n >= 0 && n < GetButtonCount() ? m_buttonSkins[size_t(n)] : -1;
}

const CRefWString& CCommandPanel::GetButtonTooltipText(int32_t n) const
{
    // The method returns a reference, so the fallback for a bad index has to be an object that
    // outlives the call; a temporary would dangle.
    static const CRefWString empty;
    return n >= 0 && n < GetButtonCount() ? m_tooltipTexts[size_t(n)] : empty;
}

CAttachedText* CCommandPanel::GetButtonTooltip(int32_t n) const
{
    return n >= 0 && n < GetButtonCount() ? m_buttonTooltips[size_t(n)].Get() : nullptr;
}

// A negative local player number means there is no local player. It is rejected before the
// comparison, so an owner whose index is also negative cannot pass as the local one.
bool CCommandPanel::Own(CGameObject& object) const
{
    const CWorldPlayer* owner = object.GetOwner();
    const int32_t local = PanelController().LocalPlayerNumber();
    return owner != nullptr && local >= 0 && owner->playerIndex == local;
}

// Overwrites the cached values with marks, repeated by i modulo their number, so that the next
// comparison in UpdateShownStatistics finds a difference and writes the lines or bars again. With
// two marks the slots would get marks 0, 1, 0, 1 and so on.
void CCommandPanel::StaleStatCache()
{
    for (size_t i = 0; i < std::size(m_statCache); ++i)
        m_statCache[i] = kStaleMarks[i % std::size(kStaleMarks)];
}

void CCommandPanel::StaleStatusCache()
{
    for (size_t i = 0; i < std::size(m_statusCache); ++i)
        m_statusCache[i] = kStaleMarks[i % std::size(kStaleMarks)];
}

// Null is accepted because Layout leaves a reference empty when a child was not wanted or its
// Create failed. The view methods can then name children without knowing which ones exist.
void CCommandPanel::ShowChild(CControl* child, bool show)
{
    if (child != nullptr)
        child->ShowControl(show ? 5 : 0);
}

void CCommandPanel::EnableChild(CControl* child, bool enable)
{
    if (child != nullptr)
        child->Enable(enable ? 1 : 0);
}

// --- layout ------------------------------------------------------------------------------------

void CCommandPanel::Layout()
{
    DestroyCommandButtons();
    // Has to come before m_preview is cleared below, since the tooltip is detached through that
    // reference.
    ReleasePreviewTooltip();
    Hold(nullptr);
    m_gridRows = m_gridColumns = m_columnGap = -1;
    // From here on the panel merely drops its references; the child controls themselves are not
    // destroyed. A second layout of the same dialog therefore needs DestroyDialogChildren first,
    // as UpdateSelectionPanel does, or the old children would stay beside the new ones.
    m_preview = TRefPtr<CAnimButton>();
    m_title = m_corner = TRefPtr<CStaticText>();
    for (TRefPtr<CStaticText>& line : m_infoLines)
        line = TRefPtr<CStaticText>();
    m_hpBar = m_hpBarWithShield = m_shieldBar = TRefPtr<CProgressBar>();
    m_groupList = TRefPtr<CListBox>();
    m_pageBack = m_pageForward = TRefPtr<CButton>();
    m_statusText = TRefPtr<CStaticText>();
    m_view = ePanelNone;
    if (m_parent == nullptr)
        return;

    CToolkit& kit = Toolkit();
    const float S = kit.GetHorizontalScale();
    const float T = kit.GetVerticalScale();
    // The scaled gaps used throughout. At S = 1.3, four is 5, g is 5 / 2 = 2 and h is 2.
    const int32_t g = Trunc(4.0f * S) / 2;
    const int32_t h = Trunc(2.0f * S);
    const int32_t four = Trunc(4.0f * S);
    const SUiRect C = m_parent->GetContentRect();
    // The comparison is strict, so a square panel is laid out as a vertical one.
    m_horizontal = C.Width() > C.Height();
    const bool preview = HasPreview() != 0;
    const bool status = HasStatusArea() != 0;
    const bool wide = (InterfaceState().flags & kWideAreas) != 0;

    // Frame margins and the page buttons' size.
    const int32_t mx = std::abs(PanelSkinWidth(PanelSkin::FrameMargins)) / 2;
    const int32_t my = std::abs(PanelSkinHeight(PanelSkin::FrameMargins)) / 2;
    int32_t pageW = 0, pageH = 0;
    if (m_horizontal) {
        pageW = PanelSkinWidth(PanelSkin::PageBackHorizontal);
        pageH = std::abs(PanelSkinHeight(PanelSkin::PageBackHorizontal));
        const int32_t step = PanelSkinPartHeight(PanelSkin::PageBackHorizontal);
        const int32_t room = (C.Height() - 2 * my) / 2;
        // The page buttons stand in a pair, so room is half the inner height. They grow toward it
        // in whole skin parts, which keeps a part from being cut: with pageH 40, step 16 and room
        // 100, 60 / 16 = 3 parts are added and the height becomes 88. The test of step also
        // prevents a division by zero.
        if (step > 0 && room > pageH)
            pageH += step * ((room - pageH) / step);
    } else {
        pageH = PanelSkinHeight(PanelSkin::PageBackVertical);
        pageW = std::abs(PanelSkinWidth(PanelSkin::PageBackVertical));
        const int32_t step = PanelSkinPartWidth(PanelSkin::PageBackVertical);
        const int32_t room = (C.Width() - 2 * mx) / 2;
        if (step > 0 && room > pageW)
            pageW += step * ((room - pageW) / step);
    }

    CRefWString buttonWidthText;
    TranslateKey(buttonWidthText, "translateInterfaceButtonWidth");
    // The width is measured from a translated text, so it follows the language. A vertical panel
    // then caps it so that a text button fits between the frame margins.
    m_textButtonWidth = PanelTextSize(buttonWidthText, PanelSkin::TextButton, true).width;
    if (!m_horizontal)
        m_textButtonWidth = std::min(m_textButtonWidth, C.Width() - 2 * mx - four);

    // The preview's square (or, in a vertical panel, the top of the panel).
    SUiRect P;
    if (preview) {
        if (m_horizontal) {
            P = {C.left, C.top, C.left + C.Height(), C.bottom};
        } else {
            // A narrow vertical panel gets a square preview, a wider one a flatter preview. At T =
            // 1 a width of 90 gives height 90, while 120 exceeds 96 and gives max(80, 120 * 5 / 6)
            // = 100.
            int32_t height = C.Width();
            if (float(C.Width()) > 96.0f * T)
                height = std::max(Trunc(80.0f * T), C.Width() * 5 / 6);
            P = {C.left, C.top, C.right, C.top + height};
        }
    } else {
        // Without a preview P still lies at the panel's start, with no width or no height, so the
        // area formulas below can use P.right and P.bottom in both cases.
        P = m_horizontal ? SUiRect{C.left, C.top, C.left, C.bottom} : SUiRect{C.left, C.top, C.right, C.top};
    }

    // The command areas.
    int32_t buildingEnd = 0;
    if (m_horizontal) {
        // The unit area takes the rest of the panel, whereas the building area overlaps it and
        // stops early when a status area has to follow.
        m_unitArea = {P.right + (preview ? g : 0), C.top, C.right, C.bottom};
        const int32_t start = P.right + (preview ? four : 0);
        // For a 600 by 100 panel with a status area the building span is (600 - 100) / 2 = 250, or
        // 500 * 3 / 5 = 300 with the wide flag. The vertical case below has these proportions the
        // other way round.
        const int32_t span =
            status ? (wide ? (C.Width() - C.Height()) * 3 / 5 : (C.Width() - C.Height()) / 2) : C.right - start;
        m_buildingArea = {start, C.top, start + span, C.bottom};
    } else {
        m_unitArea = {C.left, P.bottom + (preview ? four : 0), C.right, C.bottom};
        const int32_t start = P.bottom + (preview ? four : 0);
        const int32_t span =
            status ? (wide ? (C.Height() - C.Width()) / 2 : (C.Height() - C.Width()) * 3 / 5) : C.bottom - start;
        m_buildingArea = {C.left, start, C.right, start + span};
    }
    if (status && PanelSkinExists(PanelSkin::GridCell)) {
        // The building area is now resized to hold a whole number of grid cells plus the fixed
        // parts: a gap, the page buttons and, if its skin exists, a separator.
        const int32_t cellSize =
            std::abs(m_horizontal ? PanelSkinWidth(PanelSkin::GridCell) : PanelSkinHeight(PanelSkin::GridCell));
        const int32_t cell = cellSize + g;
        const int32_t separatorSkin = m_horizontal ? PanelSkin::SeparatorHorizontal : PanelSkin::SeparatorVertical;
        const int32_t separator =
            PanelSkinExists(separatorSkin)
                ? std::abs(m_horizontal ? PanelSkinWidth(separatorSkin) : PanelSkinHeight(separatorSkin)) + g
                : 0;
        const int32_t fixedParts = g + (m_horizontal ? pageW : pageH) + separator;
        // This is a reference, so the assignment to end below moves the edge of m_buildingArea
        // itself.
        int32_t& end = m_horizontal ? m_buildingArea.right : m_buildingArea.bottom;
        const int32_t begin = m_horizontal ? m_buildingArea.left : m_buildingArea.top;
        if (cell > 0) {
            const int32_t room = end - begin - fixedParts;
            int32_t count = room / cell;
            // A remainder larger than half a cell earns one more cell unless the wide flag is set.
            // With cellSize 40, g 2 and room 200, the cell step is 42: four cells fit, 32 pixels
            // remain, and 32 > 20 makes it five. The area thus may end a little past its first
            // estimate. The minimum of one cell keeps it from collapsing when room is tiny or
            // negative.
            if (room % cell > cellSize / 2 && !wide)
                ++count;
            count = std::max(count, 1);
            end = begin + count * cell + fixedParts;
        }
    }
    // Saved before the page button strip is cut off the building area further down, so that the
    // status area begins beyond the page buttons and not beneath them.
    buildingEnd = m_horizontal ? m_buildingArea.right : m_buildingArea.bottom;

    // The preview and what lies over it.
    const int32_t L = PanelTextSize(CRefWString(u" "), PanelSkin::NameFont, false).height;
    if (preview) {
        m_preview = TRefPtr<CAnimButton>::Adopt(new CAnimButton);
        // If the preview cannot be created, the title, corner text, bars and statistics lines are
        // not created either, because they are children of its overlay. Their references stay
        // empty and ShowChild ignores them.
        if (!m_preview->Create(kPreviewStyle, P, m_parent, PanelItem::Preview, nullptr)) {
            m_preview = TRefPtr<CAnimButton>();
        } else {
            m_preview->SetRotation(0.125f, 0.0f, 0.0f);
            CDialog* over = m_preview->GetOverlay();
            CSkin* nameFont = PanelSkinAt(PanelSkin::NameFont);
            const SUiRect titleRect{P.left + h, P.top + h, P.right - h, P.top + h + 3 * L};
            m_title = TRefPtr<CStaticText>::Adopt(new CStaticText);
            m_title->Create(CRefWString(), kTitleStyle, titleRect, over, PanelItem::Title, nameFont);
            m_titleWidth = m_title->GetRect().Width();
            // The corner text takes the right third of the inner width and the bars the left two
            // thirds, so they do not collide at the bottom edge. An inner width of 90 gives 30 for
            // the text and 60 for a bar.
            const int32_t third = (P.Width() - 2 * h) / 3;
            m_corner = TRefPtr<CStaticText>::Adopt(new CStaticText);
            m_corner->Create(CRefWString(), kCornerStyle,
                             {P.right - h - third, P.bottom - h - L, P.right - h, P.bottom - h}, over,
                             PanelItem::Corner, nameFont);

            const bool hpOption = PanelOptions().showHPProgress != 0;
            const bool shieldOption = PanelOptions().showShieldProgress != 0;
            const bool hpSkin = PanelSkinExists(PanelSkin::HealthBar);
            const bool shieldSkin = PanelSkinExists(PanelSkin::ShieldBar);
            const bool hpBars = hpOption && hpSkin;
            // The shield bar is also dropped when health bars are wanted but their skin is
            // missing, so that it does not appear without the health bar it belongs with.
            const bool shieldBar = shieldOption && shieldSkin && (!hpOption || hpSkin);
            const int32_t barWidth = (P.Width() - 2 * h) * 2 / 3;
            const int32_t hpHeight = std::abs(PanelSkinHeight(PanelSkin::HealthBar));
            const int32_t shieldHeight = std::abs(PanelSkinHeight(PanelSkin::ShieldBar));
            const int32_t x = P.left + h;
            SUiRect hpRect, pairedRect, shieldRect;
            if (PanelOptions().showDescriptionsAsTooltips != 0) {
                // With descriptions as tooltips the bars sit at the top edge, the shield bar
                // first. If that edge is at 10, the shield bar is 6 high and the health bar 8, the
                // shield runs from 10 to 16 and the paired health bar from 16 to 24, while the
                // health bar for objects without a shield takes 10 to 18. This is why there are
                // two health bars.
                shieldRect = {x, P.top + h, x + barWidth, P.top + h + shieldHeight};
                hpRect = {x, P.top + h, x + barWidth, P.top + h + hpHeight};
                pairedRect =
                    shieldBar ? SUiRect{x, shieldRect.bottom, x + barWidth, shieldRect.bottom + hpHeight} : hpRect;
            } else {
                hpRect = {x, P.bottom - h - hpHeight, x + barWidth, P.bottom - h};
                pairedRect = hpRect;
                // At the bottom edge the shield bar stands on the health bar, or on the edge
                // itself when there are no health bars. Both health bars share one rectangle here,
                // so showing both at once would draw them over each other.
                const int32_t shieldBottom = hpBars ? hpRect.top : P.bottom - h;
                shieldRect = {x, shieldBottom - shieldHeight, x + barWidth, shieldBottom};
            }
            const auto makeBar = [&](TRefPtr<CProgressBar>& bar, const SUiRect& rect, int32_t id, int32_t skin) {
                bar = TRefPtr<CProgressBar>::Adopt(new CProgressBar);
                if (!bar->Create(kBarStyle, rect, over, id, PanelSkinAt(skin))) {
                    bar = TRefPtr<CProgressBar>();
                    return;
                }
                bar->SetRange(0, 100);
            };
            if (hpBars) {
                makeBar(m_hpBar, hpRect, PanelItem::HealthBar, PanelSkin::HealthBar);
                makeBar(m_hpBarWithShield, pairedRect, PanelItem::HealthBarWithShield, PanelSkin::HealthBar);
            }
            if (shieldBar)
                makeBar(m_shieldBar, shieldRect, PanelItem::ShieldBar, PanelSkin::ShieldBar);

            // The six statistics lines, spread evenly over the preview.
            int32_t gap = (P.Height() - 6 * L) / 5;
            // Integer division turns a small shortage into a gap of 0, which would let the lines
            // run past the preview. With height 100 and L = 17 the shortage is -2 and -2 / 5 is 0;
            // a gap of -1 overlaps the lines by a pixel and the total becomes 97.
            if (gap == 0 && P.Height() - 6 * L < 0)
                gap = -1;
            for (int i = 0; i < 6; ++i) {
                const int32_t top = P.top + i * (L + gap);
                m_infoLines[i] = TRefPtr<CStaticText>::Adopt(new CStaticText);
                m_infoLines[i]->Create(CRefWString(), kInfoLineStyle, {P.left + h, top, P.right - h, top + L}, over,
                                       PanelItem::InfoLine0 + i, nameFont);
            }
        }
        // The group list covers the same rectangle as the preview, and ShowGroupView shows one or
        // the other. It is a child of the panel and not of the preview's overlay, so it does not
        // depend on the preview being created or shown.
        m_groupList = TRefPtr<CListBox>::Adopt(new CListBox);
        if (!m_groupList->Create(kGroupListStyle, P, m_parent, PanelItem::GroupList, nullptr))
            m_groupList = TRefPtr<CListBox>();
        const int32_t margin = Trunc(float(PanelTooltipMargin()) * S);
        m_tooltipWidth = 2 * (PanelStandardTooltipWidth() - 2 * margin);
    } else {
        m_tooltipWidth = Trunc(50.0f * S);
    }

    // The page buttons at the far end of the unit area.
    m_pageBack = TRefPtr<CButton>::Adopt(new CButton);
    m_pageForward = TRefPtr<CButton>::Adopt(new CButton);
    SUiRect backRect, forwardRect;
    if (m_horizontal) {
        // The two buttons meet at the middle of the panel's short side: forward above back in a
        // horizontal panel, forward to the left of back in a vertical one.
        const int32_t mid = (m_unitArea.top + m_unitArea.bottom) / 2;
        const int32_t x = m_unitArea.right - pageW;
        forwardRect = {x, mid - pageH, m_unitArea.right, mid};
        backRect = {x, mid, m_unitArea.right, mid + pageH};
    } else {
        const int32_t mid = (m_unitArea.left + m_unitArea.right) / 2;
        forwardRect = {mid - pageW, m_unitArea.bottom - pageH, mid, m_unitArea.bottom};
        backRect = {mid, m_unitArea.bottom - pageH, mid + pageW, m_unitArea.bottom};
    }
    const int32_t forwardSkin = m_horizontal ? PanelSkin::PageForwardHorizontal : PanelSkin::PageForwardVertical;
    const int32_t backSkin = m_horizontal ? PanelSkin::PageBackHorizontal : PanelSkin::PageBackVertical;
    if (!m_pageForward->Create(CRefWString(), kPageButtonStyle, forwardRect, m_parent, PanelItem::PageForward,
                               PanelSkinAt(forwardSkin)))
        m_pageForward = TRefPtr<CButton>();
    if (!m_pageBack->Create(CRefWString(), kPageButtonStyle, backRect, m_parent, PanelItem::PageBack,
                            PanelSkinAt(backSkin)))
        m_pageBack = TRefPtr<CButton>();
    if (m_horizontal) {
        m_unitArea.right -= pageW;
        m_buildingArea.right -= pageW;
        // Both areas have just lost the strip for the page buttons, so the difference of their
        // ends is the distance the buttons travel between them. With ends at 580 and 330 the shift
        // is -250, which moves the buttons back to the end of the building area.
        m_pageButtonShiftX = m_buildingArea.right - m_unitArea.right;
        m_pageButtonShiftY = 0;
    } else {
        m_unitArea.bottom -= pageH;
        m_buildingArea.bottom -= pageH;
        m_pageButtonShiftX = 0;
        m_pageButtonShiftY = m_buildingArea.bottom - m_unitArea.bottom;
    }
    m_pageButtonsMoved = false;

    // The status area after the building area (and the page buttons that move there).
    if (!status)
        m_statusArea = {};
    else if (m_horizontal)
        m_statusArea = {buildingEnd + four, C.top, C.right, C.bottom};
    else
        m_statusArea = {C.left, buildingEnd + four, C.right, C.bottom};

    // The indices must match the order of the array in UpdateSelectionPanel, which compares the
    // two slot by slot every frame.
    m_optionCopies[0] = PanelOptions().showCommandTooltips;
    m_optionCopies[1] = PanelOptions().showDescriptionsAsTooltips;
    m_optionCopies[2] = PanelOptions().onlyRequiredTooltips;
    m_optionCopies[3] = PanelOptions().showHPProgress;
    m_optionCopies[4] = PanelOptions().showShieldProgress;
    m_view = ePanelNone;
    m_limitsFit = m_limitsTooWide = -1;
    if (PanelController().LocalPlayerNumber() >= 0) {
        m_commandList = PanelController().CommandList();
        // Nothing is held at this point, so even an unchanged selection is filled in again and the
        // new children get their contents.
        SelectPanelView(0);
    }
}

// --- views -------------------------------------------------------------------------------------

int CCommandPanel::SelectPanelView(int force)
{
    IPanelController& controller = PanelController();
    CObjectRefArray* selection = controller.Selection();
    CGameObject* first = selection != nullptr ? selection->LiveAt(0) : nullptr;
    // A selection in which no object is alive any more is deleted here, and the panel then falls
    // through to the empty view just as it does with no selection.
    if (selection != nullptr && first == nullptr)
        controller.DeleteSelection();
    if (first == nullptr) {
        Hold(nullptr);
        ShowEmptyView();
        return 1;
    }
    // Fetched anew before a view is filled, since m_buttonRows are indices into this list.
    m_commandList = controller.CommandList();
    const bool own = Own(*first);
    const bool several = selection->LiveAt(1) != nullptr;
    // The view step comes first in each branch: it sets m_view and the visible children, and the
    // filling step that follows depends on both.
    if (several) {
        ShowGroupView(own);
        ShowGroup();
        return 1;
    }
    // Reselecting the object already shown costs nothing unless force is set. The group view is
    // excluded because ShowGroup holds the group's first member: reducing a group to that member
    // would otherwise match here and leave the group view standing.
    if (first == GetHeldObject() && m_view != ePanelGroup && force == 0)
        return 1;
    const CTypeMask id = first->GetClassId();
    if (IsKind(id, ClassId::Building)) {
        ShowBuildingView(own);
        ShowBuilding(first);
    } else if (IsKind(id, ClassId::Transporter)) {
        ShowTransporterView(own);
        ShowTransporter(first);
    } else {
        ShowUnitView(own, first);
        ShowUnit(first);
    }
    return 1;
}

// The buttons are moved by an offset and not to a fixed place, so m_pageButtonsMoved has to record
// where they are. Without the early return, showing two buildings in a row would shift them twice.
void CCommandPanel::MovePageButtons(bool intoBuildingArea)
{
    if (intoBuildingArea == m_pageButtonsMoved)
        return;
    const int32_t sign = intoBuildingArea ? 1 : -1;
    for (CButton* button : {m_pageBack.Get(), m_pageForward.Get()})
        if (button != nullptr)
            button->OffsetBy(sign * m_pageButtonShiftX, sign * m_pageButtonShiftY);
    m_pageButtonsMoved = intoBuildingArea;
}

void CCommandPanel::ReleasePreviewTooltip()
{
    if (!m_previewTooltip)
        return;
    m_previewTooltip->Destroy();
    // The preview is detached only if it still points at this tooltip, so a text attached by
    // someone else in the meantime is left alone. Calling the method with no tooltip does nothing.
    if (m_preview && m_preview->GetAttached() == m_previewTooltip.Get())
        m_preview->AttachText(nullptr);
    m_previewTooltip = TRefPtr<CAttachedText>();
}

void CCommandPanel::AttachPreviewTooltip(const CRefWString& text)
{
    ReleasePreviewTooltip();
    if (!m_preview)
        return;
    TRefPtr<CAttachedText> tooltip = TRefPtr<CAttachedText>::Adopt(new CAttachedText(Toolkit()));
    // A result of zero means the text could not be attached. The member then stays empty and the
    // local reference lets the new tooltip go.
    if (tooltip->Attach(text, m_preview.Get(), CAttachedText::kPlaceMarkup) != 0)
        m_previewTooltip = tooltip;
}

void CCommandPanel::ShowPageButtons(bool own)
{
    ShowChild(m_pageBack.Get(), own);
    ShowChild(m_pageForward.Get(), own);
}

// Title, corner and bars belong to the model mode, the statistics lines to the other mode, so the
// two sets are never shown together. Of the two health bars at most one appears, chosen by
// hasShield, and a platoon gets no bars.
void CCommandPanel::ShowModelChildren(bool platoon, bool hasShield)
{
    const bool model = PanelPreviewMode() == EPreviewMode::Model;
    ShowChild(m_title.Get(), model);
    ShowChild(m_corner.Get(), model);
    const bool bars = model && !platoon;
    ShowChild(m_hpBar.Get(), bars && !hasShield);
    ShowChild(m_hpBarWithShield.Get(), bars && hasShield);
    ShowChild(m_shieldBar.Get(), bars && hasShield);
    for (TRefPtr<CStaticText>& line : m_infoLines)
        ShowChild(line.Get(), !model);
}

void CCommandPanel::ShowObjectView(EPanelView view, bool own, CGameObject* object)
{
    m_view = view;
    ReleasePreviewTooltip();
    // The buttons of an own object are left for LayoutCommandButtons, which FillObjectView calls
    // afterwards. For a foreign object that call is not reached, so its predecessor's buttons have
    // to go here.
    if (!own)
        DestroyCommandButtons();
    if (m_statusText) {
        m_statusText->Destroy();
        m_statusText = TRefPtr<CStaticText>();
    }
    ShowChild(m_preview.Get(), true);
    const bool platoon = object != nullptr && IsKind(object->GetClassId(), ClassId::Platoon);
    // Tests the maximum and not the current shield, so an object whose shield has been shot down
    // to zero keeps its shield bar.
    const bool hasShield = object != nullptr && PanelObjectQueries().Bars(*object).shieldMax > 0;
    ShowModelChildren(platoon, hasShield);
    ShowChild(m_groupList.Get(), false);
    // Buildings and transporters use the shorter building area, so their page buttons move to its
    // end and leave the space behind it to the status area.
    MovePageButtons(view == ePanelBuilding || view == ePanelTransporter);
    ShowPageButtons(own);
}

void CCommandPanel::ShowUnitView(bool own, CGameObject* object) { ShowObjectView(ePanelUnit, own, object); }

void CCommandPanel::ShowBuildingView(bool own)
{
    CObjectRefArray* selection = PanelController().Selection();
    ShowObjectView(ePanelBuilding, own, selection != nullptr ? selection->LiveAt(0) : nullptr);
}

void CCommandPanel::ShowTransporterView(bool own)
{
    CObjectRefArray* selection = PanelController().Selection();
    ShowObjectView(ePanelTransporter, own, selection != nullptr ? selection->LiveAt(0) : nullptr);
}

void CCommandPanel::ShowGroupView(bool own)
{
    m_view = ePanelGroup;
    ReleasePreviewTooltip();
    if (!own)
        DestroyCommandButtons();
    if (m_statusText) {
        m_statusText->Destroy();
        m_statusText = TRefPtr<CStaticText>();
    }
    const bool list = PanelConsoleVariables().showSelGroupList != 0;
    ShowChild(m_preview.Get(), !list);
    ShowChild(m_title.Get(), false);
    ShowChild(m_corner.Get(), false);
    for (CProgressBar* bar : {m_hpBar.Get(), m_hpBarWithShield.Get(), m_shieldBar.Get()})
        ShowChild(bar, false);
    // Without the list the statistics lines are shown whatever the preview mode is. This goes with
    // TogglePreviewMode, which refuses to switch while a group is shown.
    for (TRefPtr<CStaticText>& line : m_infoLines)
        ShowChild(line.Get(), !list);
    ShowChild(m_groupList.Get(), list);
    MovePageButtons(false);
    ShowPageButtons(own);
}

void CCommandPanel::ShowEmptyView()
{
    // m_own keeps its last value in the empty view, so code that runs later has to test m_view
    // before trusting it, as UpdateSelectionPanel does. The page buttons are hidden where they
    // stand, and m_pageButtonsMoved still remembers that place.
    m_view = ePanelNone;
    ReleasePreviewTooltip();
    DestroyCommandButtons();
    if (m_statusText) {
        m_statusText->Destroy();
        m_statusText = TRefPtr<CStaticText>();
    }
    ShowChild(m_preview.Get(), false);
    ShowChild(m_title.Get(), false);
    ShowChild(m_corner.Get(), false);
    for (CProgressBar* bar : {m_hpBar.Get(), m_hpBarWithShield.Get(), m_shieldBar.Get()})
        ShowChild(bar, false);
    for (TRefPtr<CStaticText>& line : m_infoLines)
        ShowChild(line.Get(), false);
    ShowChild(m_groupList.Get(), false);
    ShowPageButtons(false);
}

void CCommandPanel::FillObjectView(CGameObject* object, bool building)
{
    // A null object stands for the first live object of the selection. If there is none either,
    // the panel is left as it is.
    if (object == nullptr) {
        CObjectRefArray* selection = PanelController().Selection();
        object = selection != nullptr ? selection->LiveAt(0) : nullptr;
    }
    if (object == nullptr)
        return;
    m_own = Own(*object);
    m_platoon = !building && IsKind(object->GetClassId(), ClassId::Platoon);
    Hold(object);
    LoadPreview(*object);
    ShowObjectInfo(*object);
    // Preview and information are shown for foreign objects too, but status and commands are
    // reserved for the local player's own.
    if (!m_own)
        return;
    if (building) {
        // The cache may still hold the numbers of the previous building. Marking it stale keeps
        // equal values from being taken as already displayed for the new one.
        StaleStatusCache();
        if (m_statusText) {
            m_statusText->Destroy();
            m_statusText = TRefPtr<CStaticText>();
        }
        // The caller has set m_view through ShowBuildingView or ShowTransporterView, and this is
        // what tells the two apart, since both arrive with building set to true.
        if (m_view == ePanelTransporter)
            ShowTransporterStatus();
        else
            ShowBuildingStatus();
    }
    LayoutCommandButtons();
}

void CCommandPanel::ShowUnit(CGameObject* object) { FillObjectView(object, false); }
void CCommandPanel::ShowBuilding(CGameObject* object) { FillObjectView(object, true); }
void CCommandPanel::ShowTransporter(CGameObject* object) { FillObjectView(object, true); }

void CCommandPanel::ShowGroup()
{
    CObjectRefArray* selection = PanelController().Selection();
    if (selection == nullptr)
        return;
    CGameObject* first = selection->LiveAt(0);
    if (first == nullptr)
        return;
    // Ownership of the whole group is judged by its first live member.
    m_own = Own(*first);
    m_platoon = false;
    if (PanelConsoleVariables().showSelGroupList != 0) {
        if (m_groupList) {
            m_groupList->ResetContent();
            // Names are appended in selection order, so row i stands for LiveAt(i). The message
            // handler passes list rows on as member numbers and depends on this match. LiveAt
            // returning null ends the loop.
            for (int32_t i = 0; CGameObject* object = selection->LiveAt(i); ++i)
                m_groupList->InsertString(m_groupList->GetCount(), GetObjectDisplayName(object));
        }
        Hold(first);
    } else {
        if (m_preview)
            m_preview->SetMeshes(nullptr, 0, 2.0f, 0.0f, 0.0f, 0.0f, 1.0f);
        int32_t count = 0;
        while (selection->LiveAt(count) != nullptr)
            ++count;
        Hold(first);
        ShowGroupDescription(count);
    }
    if (m_own)
        LayoutCommandButtons();
}

void CCommandPanel::LoadPreview(CGameObject& object)
{
    if (!m_preview || PanelPreviewMode() != EPreviewMode::Model)
        return;
    CPreviewMeshes meshes;
    SPreviewSetting setting;
    bool found = false;
    IPanelObjectQueries& queries = PanelObjectQueries();
    // An object that tests as both building and platoon is treated as a platoon, so no product is
    // looked up for it.
    const bool building =
        IsKind(object.GetClassId(), ClassId::Building) && !IsKind(object.GetClassId(), ClassId::Platoon);
    const int32_t product =
        building && queries.BuildingTypeKind(object) == 12 ? queries.CurrentProductType(object) : -1;
    // A building of type kind 12 shows what it is producing. The value -1 stands for no product,
    // and the object's own meshes are loaded instead.
    if (product != -1)
        found = LoadTemplatePreviewMeshes(product, meshes, 1, &setting);
    else
        found = LoadObjectPreviewMeshes(object, meshes, 1, &setting);
    const SPreviewSetting view = PreviewView(found ? &setting : nullptr);
    m_preview->SetMeshes(meshes.Slots(), queries.ColourIndex(object), view.z, view.x, view.y, view.alpha, view.beta);
    // The console setting overrides the rotation of every kind of object. Otherwise platoons stand
    // still and other objects turn at the same speed that Layout gives the preview.
    const SPanelConsoleVariables& console = PanelConsoleVariables();
    if (console.animUseConsole != 0)
        m_preview->SetRotation(console.animSpeedAlpha, console.animSpeedBeta, console.animSpeedPhi);
    else if (IsKind(object.GetClassId(), ClassId::Platoon))
        m_preview->SetRotation(0.0f, 0.0f, 0.0f);
    else
        m_preview->SetRotation(0.125f, 0.0f, 0.0f);
}

void CCommandPanel::TogglePreviewMode()
{
    if (m_view == ePanelGroup)
        return;
    EPreviewMode& mode = PanelPreviewMode();
    // The shared mode is flipped before anything is redrawn, because ShowModelChildren and
    // LoadPreview read it again. In the empty view the flip still happens and takes effect with
    // the next object.
    mode = mode == EPreviewMode::Model ? EPreviewMode::Statistics : EPreviewMode::Model;
    CGameObject* held = GetHeldObject();
    if (HasPreview() != 0 && (m_view == ePanelUnit || m_view == ePanelBuilding || m_view == ePanelTransporter)) {
        const bool platoon = held != nullptr && IsKind(held->GetClassId(), ClassId::Platoon);
        const bool hasShield = held != nullptr && PanelObjectQueries().Bars(*held).shieldMax > 0;
        ShowModelChildren(platoon, hasShield);
        ReleasePreviewTooltip();
    }
    if (held != nullptr) {
        // LoadPreview returns at once in statistics mode, so the model has to be removed here or
        // it would stay behind the lines. Switching back to the model mode skips this and
        // LoadPreview brings the meshes back.
        if (mode == EPreviewMode::Statistics && m_preview)
            m_preview->SetMeshes(nullptr, 0, 2.0f, 0.0f, 0.0f, 0.0f, 1.0f);
        LoadPreview(*held);
        ShowObjectInfo(*held);
    }
}

// Refreshes the picture and the information of the held object in place; the view, the command
// buttons and the status area are not rebuilt. Other objects, and kinds besides 1 and 2, are
// ignored.
void CCommandPanel::OnObjectChanged(CGameObject* object, int kind)
{
    if (object == nullptr || object != GetHeldObject() || (kind != 1 && kind != 2))
        return;
    if (m_view != ePanelUnit && m_view != ePanelBuilding && m_view != ePanelTransporter)
        return;
    LoadPreview(*object);
    ShowObjectInfo(*object);
}

void CCommandPanel::ForgetHeldObject()
{
    // The children stay visible as they are, but the frame update stops at this view. With nothing
    // held, the next SelectPanelView fills the panel again even for the same object.
    m_view = ePanelNone;
    Hold(nullptr);
}

void CCommandPanel::ExecuteCommandEntry(int32_t row)
{
    if (m_commandList == nullptr || row < 0 || row >= m_commandList->GetCount())
        return;
    const CCommandListEntry& entry = (*m_commandList)[row];
    if (entry.command >= 0 && FindCommandInfo(static_cast<uint32_t>(entry.command)) != nullptr)
        PanelController().ExecuteCommand(entry, row, nullptr);
}

// --- every frame -------------------------------------------------------------------------------

void CCommandPanel::UpdateSelectionPanel()
{
    const SPanelOptions& options = PanelOptions();
    const int32_t now[5] = {options.showCommandTooltips, options.showDescriptionsAsTooltips,
                            options.onlyRequiredTooltips, options.showHPProgress, options.showShieldProgress};
    // A change in one of these four options needs a full new layout, for example because the
    // health and shield options decide which bars exist and the description option where they sit.
    // Index 2 is left out, as it affects just the page buttons and is handled below.
    if (now[0] != m_optionCopies[0] || now[1] != m_optionCopies[1] || now[3] != m_optionCopies[3] ||
        now[4] != m_optionCopies[4]) {
        DestroyDialogChildren(m_parent);
        // Layout copies the options itself, but not when it returns early for want of a parent.
        // Copying them here first keeps such a panel from being laid out again every frame.
        std::copy(std::begin(now), std::end(now), m_optionCopies);
        Layout();
        return;
    }
    if (now[2] != m_optionCopies[2]) {
        m_optionCopies[2] = now[2];
        if (m_view != ePanelNone && m_own) {
            // Both buttons are set back to enabled, and shown if the option is off, so that
            // UpdatePageButtons starts from a known state and not from what the old option value
            // left behind.
            EnableChild(m_pageBack.Get(), true);
            EnableChild(m_pageForward.Get(), true);
            if (now[2] == 0) {
                ShowChild(m_pageBack.Get(), true);
                ShowChild(m_pageForward.Get(), true);
            }
            UpdatePageButtons();
        }
    }
    if (m_view == ePanelNone)
        return;
    // A group has no single object whose values could be followed from frame to frame, so its
    // contents change only with the selection.
    if (m_view != ePanelGroup)
        UpdateShownStatistics();
    if (m_own && m_view == ePanelBuilding)
        ShowBuildingStatus();
    else if (m_own && m_view == ePanelTransporter)
        ShowTransporterStatus();
}

// Polls the held object each frame but writes to the controls just when a number has changed. The
// cache holds four bar values, three platoon values or nine unit values with no note of which, so
// it has to be made stale when object or mode changes; otherwise equal leading values would count
// as unchanged.
void CCommandPanel::UpdateShownStatistics()
{
    CGameObject* held = GetHeldObject();
    if (held == nullptr || HasPreview() == 0)
        return;
    IPanelObjectQueries& queries = PanelObjectQueries();
    const bool platoon = IsKind(held->GetClassId(), ClassId::Platoon);
    if (PanelPreviewMode() == EPreviewMode::Model) {
        if (platoon)
            return;
        const SBarValues bars = queries.Bars(*held);
        const uint32_t values[4] = {uint32_t(bars.health), uint32_t(bars.healthMax), uint32_t(bars.shield),
                                    uint32_t(bars.shieldMax)};
        if (std::equal(std::begin(values), std::end(values), m_statCache))
            return;
        std::copy(std::begin(values), std::end(values), m_statCache);
        SetBars(bars.health, bars.healthMax, bars.shield, bars.shieldMax);
        return;
    }
    if (platoon) {
        int32_t members = 0, health = 0, damage = -1;
        queries.PlatoonTotals(*held, &members, &health, &damage);
        // The values are compared as unsigned bit patterns. A damage of -1 becomes 0xFFFFFFFF and
        // still compares equal to itself in the next frame.
        const uint32_t values[3] = {uint32_t(members), uint32_t(health), uint32_t(damage)};
        if (std::equal(std::begin(values), std::end(values), m_statCache))
            return;
        std::copy(std::begin(values), std::end(values), m_statCache);
        SetPlatoonStatLines(members, health, damage);
        return;
    }
    const SUnitStatistics s = queries.UnitStatistics(*held);
    const uint32_t values[9] = {uint32_t(s.disabledKind), uint32_t(s.health),     uint32_t(s.shield),
                                uint32_t(s.shieldMax),    uint32_t(s.armour),     uint32_t(s.damage),
                                uint32_t(s.range),        uint32_t(s.ammunition), uint32_t(s.mined)};
    if (std::equal(std::begin(values), std::end(values), m_statCache))
        return;
    std::copy(std::begin(values), std::end(values), m_statCache);
    SetUnitStatLines(s.disabledKind, s.health, s.shield, s.shieldMax, s.armour, s.damage, s.range, s.ammunition,
                     s.mined);
}

// --- messages ----------------------------------------------------------------------------------

int CCommandPanel::SelectionPanelCommand(uint32_t message, int32_t wparam, int32_t lparam)
{
    // The result tells the caller whether the message was dealt with: 1 for handled, 0 for not
    // meant for this panel.
    switch (message) {
    case kMessageCommand: {
        if (wparam == PanelItem::Preview) {
            const uint32_t frame = Toolkit().GetFrameCounter();
            // Picking a group member may replace the list by the preview under the same mouse
            // position, and the rest of a double click would then toggle the mode. The unsigned
            // difference survives a wrap of the counter: a pick at 0xFFFFFFFE and a click at 2 are
            // 4 frames apart, so the click is swallowed.
            if (m_groupListClicked && frame - m_groupListClickFrame <= kGroupListClickFrames)
                return 1;
            TogglePreviewMode();
            return 1;
        }
        if (wparam == PanelItem::PageBack) {
            PageBack();
            return 1;
        }
        if (wparam == PanelItem::PageForward) {
            PageForward();
            return 1;
        }
        // Command buttons have consecutive ids, so CommandButton0 + 3 is button 3. Its position
        // says nothing about the command; the list row comes from m_buttonRows.
        const int32_t n = wparam - PanelItem::CommandButton0;
        if (n >= 0 && n < GetButtonCount()) {
            const int32_t row = m_buttonRows[size_t(n)];
            if (m_commandList != nullptr && row >= 0 && row < m_commandList->GetCount()) {
                // Taken as a copy, so the entry stays intact should carrying out the command
                // change the list.
                const CCommandListEntry entry = (*m_commandList)[row];
                if (entry.command >= 0 && FindCommandInfo(static_cast<uint32_t>(entry.command)) != nullptr)
                    PanelController().ExecuteCommand(entry, row, nullptr);
            }
            // The click counts as handled even if the row or command was no longer valid, since
            // the id did belong to a command button.
            return 1;
        }
        return 0;
    }
    case kMessageEnded:
        Hold(nullptr);
        return 1;
    case kMessageListSelection:
        if (m_groupList && wparam == PanelItem::GroupList) {
            // ShowGroup refills this list itself, and acting on the reports that causes would
            // change the selection while it is being displayed. A negative current row means
            // nothing is picked.
            if ((m_groupList->GetStateBits() & kListBusy) == 0 && m_groupList->GetCurSel() >= 0) {
                m_groupListClickFrame = Toolkit().GetFrameCounter();
                m_groupListClicked = true;
                PanelController().SelectGroupMember(m_groupList->GetCurSel());
            }
            return 1;
        }
        return 0;
    case kMessageInit:
        return 1;
    case kMessageRightUp: {
        // The position is packed with x in the low and y in the high 16 bits: 0x00640032 gives x =
        // 50 and y = 100.
        const int32_t x = lparam & 0xFFFF;
        const int32_t y = (lparam >> 16) & 0xFFFF;
        const bool list = PanelConsoleVariables().showSelGroupList != 0;
        if (m_preview && m_preview->GetRect().Contains(x, y) &&
            (m_view == ePanelUnit || m_view == ePanelBuilding || m_view == ePanelTransporter ||
             (m_view == ePanelGroup && !list))) {
            PanelController().CentreOnSelection();
            return 1;
        }
        if (m_view == ePanelGroup && list && m_groupList && m_groupList->GetRect().Contains(x, y)) {
            const int32_t count = m_groupList->GetCount();
            // An empty list has to be caught first, because the fallback below would otherwise
            // produce row -1.
            if (count == 0)
                return 1;
            int32_t row = m_groupList->ItemFromPoint(x, y);
            // A click in the list's free space counts as one on the last entry: with three rows, a
            // point below them leads to row 2.
            if (row < 0 || row >= count)
                row = count - 1;
            PanelController().CentreOnGroupMember(row);
            return 1;
        }
        return 0;
    }
    default:
        return 0;
    }
}
