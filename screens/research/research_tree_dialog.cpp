// The research tree dialog: opening with its pause, the header, the dialog procedure (orders,
// scrolling, keys, wheel and drag), the per-frame update and the clean-up when it ends. The cells
// of the visible window and their line pieces are research_tree_cells.cpp.

#include "screens/research/research_tree_dialog.h"

#include "core/text/format.h"
#include "core/text/translate_callback.h"
#include "interface/actions/shortcut_dispatch.h"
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
#include "interface/panels/panel_skins.h"
#include "interface/session/order_session.h"
#include "interface/session/pause_notice.h"
#include "players/player.h"
#include "players/world/world_player.h"
#include "screens/research/research_tree_source.h"
#include "ui/controls/anim_button.h"
#include "ui/controls/button.h"
#include "ui/controls/control.h"
#include "ui/input.h"
#include "ui/skin.h"
#include "ui/text/game_font.h"
#include "ui/toolkit.h"
#include "world/game/game_services.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr uint32_t kMessageCommand = 0;
constexpr uint32_t kMessageEnded = 2;
// These four values equal the Windows message numbers for key up, timer, right button up and
// middle button up, and must match what the dialog procedure receives.
constexpr uint32_t kMessageKeyUp = 257;
constexpr uint32_t kMessageTimer = 275;
constexpr uint32_t kMessageRightUp = 517;
constexpr uint32_t kMessageMiddleUp = 520;
constexpr uint32_t kDialogStyle = 0x10000001;
constexpr uint32_t kPlainStyle = 0x90000000;
constexpr uint32_t kRightStyle = 0x90000002;
// Right and middle mouse buttons in the flag word: they drag the grid.
constexpr uint32_t kDragButtons = 0x12;
// Windows virtual-key codes, compared with the low byte of the key message's lparam.
constexpr int32_t kEscape = 27;
constexpr int32_t kPageUp = 33;
constexpr int32_t kPageDown = 34;
constexpr int32_t kEnd = 35;
constexpr int32_t kHome = 36;

namespace Skin {
constexpr int32_t Plain = 2;
constexpr int32_t TextButton = 3;
constexpr int32_t Running = 37;
constexpr int32_t Paused = 39;
constexpr int32_t Right = 41;
constexpr int32_t Left = 42;
constexpr int32_t Down = 43;
constexpr int32_t Up = 44;
constexpr int32_t Close = 45;
constexpr int32_t Title = 61;
} // namespace Skin

CRefWString Translated(const char* key)
{
    CRefWString out;
    TranslateKey(out, key);
    return out;
}

// A skin without a font gives 0, so the rows built from it collapse instead of dereferencing null.
int32_t LineHeight(int32_t skin)
{
    const CGameFont* font = PanelSkinFont(skin);
    return font != nullptr ? font->GetLineHeight() : 0;
}

int32_t TextWidth(const CRefWString& text, int32_t skin) { return PanelTextSize(text, skin, false).width; }

// 0x2A and 0x36 are the keyboard scan codes of the left and right Shift keys. Without an input
// object Shift counts as released.
bool ShiftHeld()
{
    const CInput* input = InterfaceInput();
    return input != nullptr && (input->IsKeyDown(0x2A) || input->IsKeyDown(0x36));
}

bool GamePaused()
{
    IGamePacingService* pacing = GameServices().pacing;
    return pacing != nullptr && pacing->IsGamePaused();
}

// Callers use the result as a temporary, so this reference is gone at the end of their statement.
// The controls are reached later through GetItem by id, not through a kept pointer.
template <class T>
TRefPtr<T> Make()
{
    return TRefPtr<T>::Adopt(new T);
}

} // namespace

// The cell is 3/16 of the height, so four rows of 4/3 cell each fill the area. An area of 1000 x
// 768 gives a cell of 144, rows 192 apart (4 x 192 = 768) and 4000 / 720 = 5 columns. The lower
// bound of 1 keeps the divisor above zero when the area is flat or inverted.
SResearchGrid ComputeResearchGrid(const SUiRect& area)
{
    SResearchGrid grid;
    grid.cell = std::max(area.Height() * 3 / 16, 1);
    grid.visibleColumns = std::max(area.Width() * 4 / (grid.cell * 5), 0);
    return grid;
}

// Half of each gap goes before the cell, which centres it in its slot. With a cell of 144, shown
// cell (1, 2) starts 180 + 18 = 198 right of and 2 x 192 + 24 = 408 below the area's corner.
SUiRect ResearchCellRect(const SUiRect& area, int32_t cell, int32_t x, int32_t y)
{
    const int32_t left = area.left + x * (cell + cell / 4) + cell / 8;
    const int32_t top = area.top + y * (cell + cell / 3) + cell / 6;
    return {left, top, left + cell, top + cell};
}

// The upper limit is applied first and 0 last, because total - visible is negative when everything
// fits. Scroll 3 moved by 4 with 10 in total and 4 visible gives min(7, 6) = 6, so callers may
// pass a delta that is far too large.
int32_t ClampResearchScroll(int32_t scroll, int32_t delta, int32_t total, int32_t visible)
{
    return std::max(0, std::min(scroll + delta, total - visible));
}

// The option is read once here, so changing it does not affect a dialog that already exists.
ResearchTreeDialog::ResearchTreeDialog() { m_hideUnusableArrows = PanelOptions().onlyRequiredTooltips; }

// Closed clears the cells too, so ClearCells has to tolerate running twice.
ResearchTreeDialog::~ResearchTreeDialog() { ClearCells(); }

// Looked up afresh on each call instead of being cached. The result is null while the controller,
// its world player or the owner is missing, so callers must test it.
CPlayer* ResearchTreeDialog::Player() const
{
    CGameInterface* controller = InterfaceController();
    CWorldPlayer* worldPlayer = controller != nullptr ? controller->GetWorldPlayer() : nullptr;
    return worldPlayer != nullptr ? worldPlayer->GetOwner() : nullptr;
}

int32_t ResearchTreeDialog::ShownMoney() const
{
    // A race that researches only in research centres has nothing to spend without one.
    const CPlayer* player = Player();
    return player != nullptr && player->MayResearch() != 0 ? player->money : 0;
}

// Sets up the surroundings first (pause, full-screen flag, tooltips), then the window, then its
// contents. The result is 1 on failure as well, so a caller has to ask IsAlive whether the dialog
// opened.
int ResearchTreeDialog::BuildResearchTree()
{
    m_pausedByDialog = 0;
    // The flag is set only for a pause made here. A game that was already paused leaves it 0, and
    // Closed then does not resume it.
    if (!IsSessionOrderMode() && !GamePaused() && GetPauseInResearchDialog() != 0) {
        PauseGame(1);
        m_pausedByDialog = 1;
    }
    InterfaceState().fullScreenDialogOpen = 1;
    ControllerServices().ConstructionPanelTabTooltips(0);

    // The client area is the screen inside the full-screen frame's borders.
    CSkin* frameSkin = GetSkinRecord(kSkinFullScreen);
    const SUiRect border = frameSkin != nullptr ? frameSkin->GetFrame() : SUiRect{};
    IToolkitRenderer& renderer = Toolkit().Renderer();
    const SUiRect rect{border.left, border.top, static_cast<int32_t>(renderer.GetScreenWidth()) - border.right,
                       static_cast<int32_t>(renderer.GetScreenHeight()) - border.bottom};
    // A failed Create or Open goes through Closed, which undoes the pause, the full-screen flag
    // and the tooltip switch made above.
    if (Create(kDialogStyle, rect, nullptr) == 0 || Open(&ResearchTreeProc, 0, 1, 1) != 1) {
        Closed();
        return 1;
    }
    // The order matters from here on: both builders multiply by m_scale, BuildHeader sets m_area,
    // and the arrows and the grid are computed from m_area.
    m_scale = Toolkit().GetVerticalScale();
    BuildHeader();
    CreateArrows();
    m_grid = ComputeResearchGrid(m_area);
    if (CPlayer* player = Player())
        m_tree.Layout(CPlayerResearchSource(*player));
    // One entry per grid position, which must exist before cells are shown. Button ids count up
    // from ResearchItem::Node0 by cell and Progress0 starts 128 later, so the id ranges leave room
    // for 128 cells, or 32 columns of four rows.
    m_cells.assign(size_t(m_grid.visibleColumns * m_grid.visibleRows), SCell());
    // Called directly because Scroll does nothing when the offsets stay the same, and both already
    // start at 0.
    ShowCellWindow(0, 0);
    UpdatePausedLabel();
    return 1;
}

// Lays the header out from right to left: the close button, the pause button, the money and its
// label each take their right edge from the one before. m_area is set last, from the title's
// bottom and the arrow sizes.
void ResearchTreeDialog::BuildHeader()
{
    const auto S = [this](int32_t k) { return static_cast<int32_t>(float(k) * m_scale); };
    const SPanelConsoleVariables& console = PanelConsoleVariables();
    const SUiRect client = GetClientRect();
    const int32_t closeW = std::abs(PanelSkinWidth(Skin::Close)), closeH = std::abs(PanelSkinHeight(Skin::Close));
    const SUiRect closeRect{client.right - closeW, client.top, client.right, client.top + closeH};
    Make<CButton>()->Create(CRefWString(), kPlainStyle, closeRect, this, ResearchItem::Close, PanelSkinAt(Skin::Close));

    // The pause-all button left of the close button.
    int32_t buttonsLeft = closeRect.left;
    const CPlayer* player = Player();
    m_researchPausedShown = player != nullptr ? player->researchPaused : 0;
    const bool oldStyle = console.oldPauseResProdButton != 0;
    const bool newStylePause = console.showPauseResearchButton != 0 && !oldStyle;
    if (console.showPauseResearchButton != 0) {
        // The two buttons touch only when both old-style variables are set; otherwise two scaled
        // pixels separate them.
        const int32_t gap = oldStyle && console.oldResearchNextDialogButton != 0 ? 0 : S(2);
        const int32_t right = closeRect.left - gap;
        int32_t width = 0, height = 0;
        if (oldStyle) {
            width = std::abs(PanelSkinWidth(Skin::Running));
            height = std::abs(PanelSkinHeight(Skin::Running));
        } else {
            // Wide enough for the longer of the two captions, since Update swaps the text without
            // resizing the button.
            width = std::max(TextWidth(Translated("translatePauseResearching"), Skin::TextButton),
                             TextWidth(Translated("translateResumeResearching"), Skin::TextButton)) +
                    std::abs(PanelSkinWidth(Skin::TextButton));
            // A text button skin with a height of zero or less takes the close button's height
            // instead.
            height = PanelSkinHeight(Skin::TextButton) > 0 ? PanelSkinHeight(Skin::TextButton) : closeH;
        }
        CreatePauseButton({right - width, closeRect.top, right, closeRect.top + height});
        buttonsLeft = right - width;
    }

    // The title.
    const int32_t titleLine = LineHeight(Skin::Title);
    const CRefWString title = Translated("translateResearchTreeDialogTitle");
    const int32_t titleLeft = client.left + S(10), titleTop = client.top + S(4);
    Make<CStaticText>()->Create(title, kPlainStyle,
                                {titleLeft, titleTop, titleLeft + TextWidth(title, Skin::Title), titleTop + titleLine},
                                this, ResearchItem::Title, PanelSkinAt(Skin::Title));

    // The money research can spend, centred on the close button.
    const int32_t line = LineHeight(Skin::Plain);
    const int32_t rowTop = closeRect.top + (closeRect.Height() - line) / 2;
    // Remembers the amount put in the label, so that Update rewrites the text only after a change.
    m_moneyShown = ShownMoney();
    CRefWString money;
    FormatList(money, u"%d", {m_moneyShown});
    const int32_t moneyRight = buttonsLeft - S(1);
    // The field has the fixed width of a seven-digit sample, so the label to its left stays put
    // when the amount changes. With moneyRight 800, a field of 70 and a label of 100, the amount
    // covers 730 to 800 and the label 630 to 730.
    const int32_t moneyW = TextWidth(CRefWString(u"7654321"), Skin::Plain);
    Make<CStaticText>()->Create(money, kRightStyle, {moneyRight - moneyW, rowTop, moneyRight, rowTop + line}, this,
                                ResearchItem::Money, PanelSkinAt(Skin::Plain));
    const CRefWString label = Translated("translateResearchCenterMoney");
    const int32_t labelLeft = moneyRight - moneyW - TextWidth(label, Skin::Plain);
    Make<CStaticText>()->Create(label, kPlainStyle, {labelLeft, rowTop, moneyRight - moneyW, rowTop + line}, this,
                                ResearchItem::Title, PanelSkinAt(Skin::Plain));

    // The paused note: under the pause button's row, or on the money's line.
    const int32_t pausedW = TextWidth(Translated("translateFullDialogInfoGamePaused"), Skin::Plain);
    SUiRect paused;
    // The note is sized for its full text but created empty; UpdatePausedLabel fills it once the
    // dialog is built.
    if (newStylePause && console.oldResearchNextDialogButton == 0)
        paused = {client.right - pausedW, closeRect.bottom + 2, client.right, closeRect.bottom + 2 + line};
    else
        paused = {labelLeft - S(10) - pausedW, rowTop, labelLeft - S(10), rowTop + line};
    Make<CStaticText>()->Create(CRefWString(), kRightStyle, paused, this, ResearchItem::PausedInfo,
                                PanelSkinAt(Skin::Plain));

    // The tree area between the title and the arrows.
    const int32_t sideW = std::abs(PanelSkinWidth(Skin::Right));
    const int32_t bottomH = std::abs(PanelSkinHeight(Skin::Down));
    // The right and bottom edges leave S(4) outside the arrow, the arrow itself and S(5) between
    // arrow and area. CreateArrows uses the same S(4) from the client edge, so the two must change
    // together.
    m_area = {client.left + S(5), titleTop + titleLine + S(4) + S(5), client.right - S(4) - S(5) - sideW,
              client.bottom - S(4) - S(5) - bottomH};
}

// Takes the state from m_researchPausedShown, which must be up to date before the call. The old
// style shows the state by its skin, the new one by its caption.
void ResearchTreeDialog::CreatePauseButton(const SUiRect& rect)
{
    if (PanelConsoleVariables().oldPauseResProdButton != 0) {
        Make<CButton>()->Create(CRefWString(), kPlainStyle, rect, this, ResearchItem::PauseAll,
                                PanelSkinAt(m_researchPausedShown != 0 ? Skin::Paused : Skin::Running));
        return;
    }
    Make<CButton>()->Create(
        Translated(m_researchPausedShown != 0 ? "translateResumeResearching" : "translatePauseResearching"),
        kPlainStyle, rect, this, ResearchItem::PauseAll, PanelSkinAt(Skin::TextButton));
}

// Needs m_area, as each pair meets at the middle of the area's side. With a centre of 500 and a
// width of 40, down covers 460 to 500 and up 500 to 540. The up and left arrows take their sizes
// from the down and right skins.
void ResearchTreeDialog::CreateArrows()
{
    const auto S = [this](int32_t k) { return static_cast<int32_t>(float(k) * m_scale); };
    const SUiRect client = GetClientRect();
    // Down and up side by side under the area; right above left on the right edge.
    const int32_t w = std::abs(PanelSkinWidth(Skin::Down)), h = std::abs(PanelSkinHeight(Skin::Down));
    const int32_t centreX = (m_area.left + m_area.right) / 2, bottom = client.bottom - S(4);
    Make<CButton>()->Create(CRefWString(), kPlainStyle, {centreX - w, bottom - h, centreX, bottom}, this,
                            ResearchItem::ScrollDown, PanelSkinAt(Skin::Down));
    Make<CButton>()->Create(CRefWString(), kPlainStyle, {centreX, bottom - h, centreX + w, bottom}, this,
                            ResearchItem::ScrollUp, PanelSkinAt(Skin::Up));
    const int32_t sw = std::abs(PanelSkinWidth(Skin::Right)), sh = std::abs(PanelSkinHeight(Skin::Right));
    const int32_t centreY = (m_area.top + m_area.bottom) / 2, right = client.right - S(4);
    Make<CButton>()->Create(CRefWString(), kPlainStyle, {right - sw, centreY - sh, right, centreY}, this,
                            ResearchItem::ScrollRight, PanelSkinAt(Skin::Right));
    Make<CButton>()->Create(CRefWString(), kPlainStyle, {right - sw, centreY, right, centreY + sh}, this,
                            ResearchItem::ScrollLeft, PanelSkinAt(Skin::Left));
}

// An arrow that cannot scroll is either hidden or shown disabled, as m_hideUnusableArrows decides.
// The usable case sets both properties again because either may have been switched off earlier.
void ResearchTreeDialog::SetArrow(int32_t id, bool usable)
{
    auto* arrow = dynamic_cast<CControl*>(GetItem(id));
    if (arrow == nullptr)
        return;
    if (usable) {
        arrow->ShowControl(1);
        arrow->Enable(1);
    } else if (m_hideUnusableArrows != 0) {
        arrow->ShowControl(0);
    } else {
        arrow->ShowControl(1);
        arrow->Enable(0);
    }
}

// Takes relative steps and passes on absolute offsets. At an edge the clamped offsets equal the
// current ones, and the cells are not shown anew.
void ResearchTreeDialog::Scroll(int32_t columns, int32_t rows)
{
    const int32_t a = ClampResearchScroll(m_columnScroll, columns, m_tree.TotalColumns(), m_grid.visibleColumns);
    const int32_t b = ClampResearchScroll(m_rowScroll, rows, m_tree.TotalRows(), m_grid.visibleRows);
    if (a != m_columnScroll || b != m_rowScroll)
        ShowCellWindow(a, b);
}

void ResearchTreeDialog::UpdatePausedLabel()
{
    if (auto* label = dynamic_cast<CControl*>(GetItem(ResearchItem::PausedInfo)))
        label->SetText(GamePaused() ? Translated("translateFullDialogInfoGamePaused") : CRefWString());
}

// Runs on the dialog's timer message. Money and research pause are compared with the values last
// shown, so their controls are touched only on a change, while the nodes are refreshed on each
// call.
void ResearchTreeDialog::Update()
{
    const int32_t money = ShownMoney();
    if (money != m_moneyShown) {
        m_moneyShown = money;
        if (auto* label = dynamic_cast<CControl*>(GetItem(ResearchItem::Money))) {
            CRefWString text;
            FormatList(text, u"%d", {money});
            label->SetText(text);
        }
    }
    const CPlayer* player = Player();
    const int32_t paused = player != nullptr ? player->researchPaused : 0;
    if (paused != m_researchPausedShown) {
        m_researchPausedShown = paused;
        if (auto* button = dynamic_cast<CButton*>(GetItem(ResearchItem::PauseAll))) {
            if (PanelConsoleVariables().oldPauseResProdButton != 0) {
                // The skin is given at creation, so the old-style button is replaced at the same
                // place. Its rectangle must be read before Destroy, and m_researchPausedShown is
                // already updated, so the new button gets the right skin.
                const SUiRect rect = button->GetRect();
                button->Destroy();
                CreatePauseButton(rect);
            } else {
                button->SetText(Translated(paused != 0 ? "translateResumeResearching" : "translatePauseResearching"));
            }
        }
    }
    RefreshResearchNodes();
}

// The dialog passes itself as the node view, through which the tree can call AdjustShownNode on
// it.
void ResearchTreeDialog::RefreshResearchNodes()
{
    if (CPlayer* player = Player())
        m_tree.Refresh(CPlayerResearchSource(*player), this);
}

// The tree is updated even when the node is scrolled out of view. CellOf then returns -1, and this
// relies on CellButton giving null for that index.
void ResearchTreeDialog::OnResearchCompleted(int32_t research)
{
    SResearchNode* node = m_tree.OnResearchCompleted(research);
    if (node == nullptr)
        return;
    if (CAnimButton* button = CellButton(CellOf(*node)))
        button->SetChecked(1);
}

// Sends an order and changes nothing in the dialog itself; the result appears when a later Update
// refreshes the nodes. A finished research is ignored, and an index of 0 or more from FindResearch
// means it is already queued.
void ResearchTreeDialog::ClickNode(int32_t cell)
{
    SResearchNode* node = CellNode(cell);
    CGameInterface* controller = InterfaceController();
    const CPlayer* player = Player();
    if (node == nullptr || controller == nullptr || player == nullptr || node->figures.done)
        return;
    if (player->FindResearch(node->research) >= 0)
        controller->OrderToggleResearchPause(node->research);
    else
        controller->OrderResearch(node->research);
}

void ResearchTreeDialog::RightClickAt(int32_t x, int32_t y)
{
    CGameInterface* controller = InterfaceController();
    const CPlayer* player = Player();
    if (controller == nullptr || player == nullptr)
        return;
    // The message carries only a position, so the buttons are searched for it. The first one
    // containing the point ends the search, even if its research is finished or not queued and
    // nothing is cancelled.
    for (int32_t i = 0; i < static_cast<int32_t>(m_cells.size()); ++i) {
        CAnimButton* button = CellButton(i);
        SResearchNode* node = CellNode(i);
        if (button == nullptr || node == nullptr || !button->GetRect().Contains(x, y))
            continue;
        if (!node->figures.done && player->FindResearch(node->research) >= 0)
            controller->OrderCancelResearch(node->research);
        return;
    }
}

// Tries the controller's dialog shortcuts first, then the configured scroll shortcuts, then the
// fixed paging keys, so a configured key wins over its fixed meaning. With scan code 0 both
// shortcut stages are skipped and the paging keys still work.
int32_t ResearchTreeDialog::KeyReleased(int32_t wparam, int32_t lparam)
{
    const int32_t key = lparam & 0xFF;
    const CInput* input = InterfaceInput();
    const uint32_t scan = input != nullptr ? input->ScanCodeOfKey(static_cast<uint32_t>(lparam)) : 0;
    if (CGameInterface* controller = InterfaceController(); controller != nullptr && scan != 0) {
        int pauseChanged = 0;
        if (controller->HandleDialogShortcut(scan, &pauseChanged) != 0) {
            if (pauseChanged != 0)
                UpdatePausedLabel();
            return 1;
        }
    }
    IShortcutKeys& keys = ShortcutKeys();
    const auto fires = [&](int32_t command) {
        const int32_t action = keys.CommandAction(command);
        return scan != 0 && action >= 0 && keys.ShortcutMatchesKey(action, scan);
    };
    if (fires(InterfaceAction::ScrollHorzPrev)) {
        Scroll(-1, 0);
        return 1;
    }
    if (fires(InterfaceAction::ScrollHorzNext)) {
        Scroll(1, 0);
        return 1;
    }
    if (fires(InterfaceAction::ScrollVertPrev)) {
        Scroll(0, -1);
        return 1;
    }
    if (fires(InterfaceAction::ScrollVertNext)) {
        Scroll(0, 1);
        return 1;
    }
    // Home subtracts the current offset to land on 0. End adds the whole row count and leaves the
    // limit to the clamp: with 12 rows and 4 visible it stops at 8.
    switch (key) {
    case kPageUp:
        Scroll(0, -m_grid.visibleRows);
        return 1;
    case kPageDown:
        Scroll(0, m_grid.visibleRows);
        return 1;
    case kHome:
        Scroll(0, -m_rowScroll);
        return 1;
    case kEnd:
        Scroll(0, m_tree.TotalRows());
        return 1;
    default:
        return DefaultDialogProc(this, kMessageKeyUp, wparam, lparam);
    }
}

// The plain function that Open takes; it hands the message to the object. Any other kind of dialog
// gets the default handling.
int32_t ResearchTreeProc(CDialog* dialog, uint32_t message, int32_t wparam, int32_t lparam)
{
    auto* tree = dynamic_cast<ResearchTreeDialog*>(dialog);
    if (tree == nullptr)
        return DefaultDialogProc(dialog, message, wparam, lparam);
    return tree->HandleMessage(message, wparam, lparam);
}

int32_t ResearchTreeDialog::HandleMessage(uint32_t message, int32_t wparam, int32_t lparam)
{
    // Holds a reference until the function returns, so ending the dialog cannot destroy the object
    // while its own method is still running.
    TRefPtr<CUIElement> held(this);
    const bool blocked = IsInputBlockedByPause() != 0;
    switch (message) {
    case kMessageCommand: {
        const int32_t id = wparam;
        // Tested before the blocked check so that the dialog can be closed while the pause blocks
        // input; Escape below is placed the same way.
        if (id == ResearchItem::Close) {
            EndDialog(-1);
            return 1;
        }
        if (blocked)
            return 1;
        const int32_t page = ShiftHeld();
        switch (id) {
        case ResearchItem::ScrollLeft:
            Scroll(page ? -m_grid.visibleColumns : -1, 0);
            return 1;
        case ResearchItem::ScrollRight:
            Scroll(page ? m_grid.visibleColumns : 1, 0);
            return 1;
        case ResearchItem::ScrollUp:
            Scroll(0, page ? -m_grid.visibleRows : -1);
            return 1;
        case ResearchItem::ScrollDown:
            Scroll(0, page ? m_grid.visibleRows : 1);
            return 1;
        case ResearchItem::PauseAll:
            // The wanted state comes from the player's current value, not from
            // m_researchPausedShown, which can lag behind until the next Update.
            if (CGameInterface* controller = InterfaceController())
                if (const CPlayer* player = Player())
                    controller->OrderSetResearchPaused(player->researchPaused == 0 ? 1 : 0);
            return 1;
        default:
            break;
        }
        // Turns a button id into a cell index: with 20 cells the ids 27904 to 27923 are accepted,
        // and 27907 is cell 3. The upper limit follows the number of cells, which keeps the
        // neighbouring id ranges out.
        if (id >= ResearchItem::Node0 && id < ResearchItem::Node0 + static_cast<int32_t>(m_cells.size()))
            ClickNode(id - ResearchItem::Node0);
        return 1;
    }
    case kMessageKeyUp:
        if ((lparam & 0xFF) == kEscape) {
            EndDialog(-1);
            return 1;
        }
        if (blocked)
            return 1;
        return KeyReleased(wparam, lparam);
    case kMessageRightUp: {
        // The release that ends a drag only ends it.
        const bool dragged = m_drag.dragging != 0;
        m_drag = SDrag();
        // x is in the low and y in the high 16 bits. The signed casts keep positions left of or
        // above the origin negative: 0xFFFF becomes -1, not 65535.
        if (!dragged && !blocked)
            RightClickAt(static_cast<int16_t>(lparam & 0xFFFF), static_cast<int16_t>((lparam >> 16) & 0xFFFF));
        return 1;
    }
    case kMessageMiddleUp:
        m_drag = SDrag();
        return 1;
    case kMessageTimer:
        // Not subject to the blocked check, so the figures stay current during a pause.
        Update();
        return DefaultDialogProc(this, message, wparam, lparam);
    case kMessageEnded:
        Closed();
        return 1;
    default:
        // Keyboard and mouse messages start at 256 in Windows numbering. While blocked they are
        // swallowed from there up, and lower ones still get the default handling.
        if (blocked && message >= 256)
            return 1;
        return DefaultDialogProc(this, message, wparam, lparam);
    }
}

int ResearchTreeDialog::OnMouseWheel(int32_t /*x*/, int32_t /*y*/, int32_t delta, uint32_t /*buttons*/)
{
    // Anywhere over the dialog: down shows the next row, up the previous one.
    if (IsInputBlockedByPause() == 0)
        Scroll(0, delta < 0 ? 1 : -1);
    return 1;
}

int ResearchTreeDialog::OnMouseMove(int32_t x, int32_t y, uint32_t buttons)
{
    // A drag in progress keeps its state here, so that the right button's release can still tell
    // it from a click. A press that has not become a drag is forgotten.
    if ((buttons & kDragButtons) == 0 || IsInputBlockedByPause() != 0) {
        if (m_drag.dragging == 0)
            m_drag = SDrag();
        return CDialog::OnMouseMove(x, y, buttons);
    }
    // The anchor is the first move seen with the button down.
    if (m_drag.pressed == 0) {
        m_drag = SDrag();
        m_drag.pressed = 1;
        m_drag.startX = x;
        m_drag.startY = y;
    }
    const int32_t dx = x - m_drag.startX, dy = y - m_drag.startY;
    if (m_drag.dragging == 0) {
        const int32_t ax = std::abs(dx), ay = std::abs(dy);
        // Estimates the distance as the longer side plus half the shorter, without a square root.
        // At scale 1 a move of 4 by 3 gives 4 + 1 = 5 and starts the drag; a smaller one still
        // counts as a click.
        if (std::max(ax, ay) + std::min(ax, ay) / 2 < static_cast<int32_t>(5.0f * m_scale))
            return CDialog::OnMouseMove(x, y, buttons);
        m_drag.dragging = 1;
    } else {
        // Dragging left shows the columns further right, dragging up the rows further down.
        m_drag.accumulatedX += dx;
        m_drag.accumulatedY += dy;
        // A third of a cell per step. With a cell of 144 that is 48 pixels: moves of -30 and -20
        // add up to -50, which scrolls one column to the right and drops the remaining 2. One move
        // scrolls at most one column and one row.
        const int32_t step = std::max(m_grid.cell / 3, 1);
        if (std::abs(m_drag.accumulatedX) >= step) {
            Scroll(m_drag.accumulatedX < 0 ? 1 : -1, 0);
            m_drag.accumulatedX = 0;
        }
        if (std::abs(m_drag.accumulatedY) >= step) {
            Scroll(0, m_drag.accumulatedY < 0 ? 1 : -1);
            m_drag.accumulatedY = 0;
        }
    }
    // Puts the pointer back on the anchor, so the next dx and dy hold only the new movement.
    // Without this, distance already counted would be added again on each move.
    InterfaceHost().PlaceMouse(m_drag.startX * 8, m_drag.startY * 8, 0.0f);
    return 2;
}

// Undoes what BuildResearchTree set up, both when the dialog ends and when it fails to open.
// Clearing m_pausedByDialog keeps a second call from resuming a pause made by someone else.
void ResearchTreeDialog::Closed()
{
    if (m_pausedByDialog != 0) {
        PauseGame(0);
        m_pausedByDialog = 0;
    }
    ClearCells();
    InterfaceState().fullScreenDialogOpen = 0;
    ControllerServices().ConstructionPanelTabTooltips(1);
}
