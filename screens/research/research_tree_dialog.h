#pragma once
// ResearchTreeDialog: the full-screen dialog in which the local player chooses, queues, pauses and
// cancels research. It shows the tree of research_tree.h on a grid of four rows of cells, as many
// columns as fit, one 3-D button a research, joined to the researches it unlocks by line pieces.
// A header carries the title, the money research can spend, the pause-all button and the close
// button; arrows, keys, the wheel and dragging with the right or middle button scroll the grid.
//
// Clicks become the interface controller's research orders (so they work alike in network
// games): a node not in the queue is queued (its missing prerequisites first), a queued one is
// paused or resumed, a right click cancels it. While the game's input is blocked by the pause
// only closing works.
//
// The controller makes it (research_tree_screen.h) and keeps it as its open dialog; each frame
// the dialog follows the player's money, research pause and queue. Opening pauses a local game
// when the "PauseInResearchDialog" option asks for it; closing resumes what it paused.
//
// Main thread only.

#include "screens/research/research_tree.h"
#include "screens/research/research_tooltip.h"
#include "ui/controls/anim_button.h"
#include "ui/controls/control.h"
#include "ui/controls/scroll_bar.h"
#include "ui/dialog.h"
#include "ui/ui_rect.h"

#include <cstdint>
#include <vector>

class CPlayer;

// The grid of a tree area: a cell of C pixels, columns C + C/4 and rows C + C/3 apart.
struct SResearchGrid {
    static constexpr int32_t kVisibleRows = 4;
    int32_t cell = 0;
    int32_t visibleColumns = 0;
    int32_t visibleRows = kVisibleRows;
};
SResearchGrid ComputeResearchGrid(const SUiRect& area);
// The button rectangle of the shown cell (x, y).
SUiRect ResearchCellRect(const SUiRect& area, int32_t cell, int32_t x, int32_t y);
// A scroll moved by delta, kept within 0 .. total - visible (0 when everything fits).
int32_t ClampResearchScroll(int32_t scroll, int32_t delta, int32_t total, int32_t visible);

namespace ResearchItem {
constexpr int32_t Title = 24659;
constexpr int32_t Close = 24660;
constexpr int32_t Money = 24661;
constexpr int32_t PausedInfo = 24662;
constexpr int32_t ScrollLeft = 24663;
constexpr int32_t ScrollRight = 24664;
constexpr int32_t ScrollUp = 24665;
constexpr int32_t ScrollDown = 24666;
constexpr int32_t PauseAll = 24667;
constexpr int32_t Node0 = 27904;
constexpr int32_t Progress0 = 28032; // the queue-number labels share these ids
constexpr int32_t Connector0 = 28160;
constexpr int32_t Status0 = 28288;
} // namespace ResearchItem

class ResearchTreeDialog final : public CDialog, private IResearchNodeView {
public:
    static constexpr int32_t kKind = 10;

    ResearchTreeDialog();
    ~ResearchTreeDialog() override;

    // Opens and builds the dialog; 1.
    int BuildResearchTree();
    // The per-frame update: money, the pause-all button, the nodes' figures.
    void Update();
    void UpdatePausedLabel();
    void OnResearchCompleted(int32_t research);
    void RefreshResearchNodes();
    int32_t HandleMessage(uint32_t message, int32_t wparam, int32_t lparam);

    int OnMouseMove(int32_t x, int32_t y, uint32_t buttons) override;
    int OnMouseWheel(int32_t x, int32_t y, int32_t delta, uint32_t buttons) override;

    // What it shows.
    const CResearchTree& Tree() const { return m_tree; }
    const SUiRect& TreeArea() const { return m_area; }
    const SResearchGrid& Grid() const { return m_grid; }
    int32_t ColumnScroll() const { return m_columnScroll; }
    int32_t RowScroll() const { return m_rowScroll; }
    int32_t PausedByDialog() const { return m_pausedByDialog; }
    int32_t ConnectorCount() const { return static_cast<int32_t>(m_connectors.size()); }
    // The controls of shown cell i (null when the cell is empty or has none).
    SResearchNode* CellNode(int32_t i) const;
    CAnimButton* CellButton(int32_t i) const;
    CProgressBar* CellProgress(int32_t i) const;
    CStaticText* CellQueueLabel(int32_t i) const;
    CStaticText* CellStatusLabel(int32_t i) const;
    CResearchTooltip* CellTooltip(int32_t i) const;
    // The cell of a shown node, -1 when it is not shown.
    int32_t CellOf(const SResearchNode& node) const;

    // Shows the window of cells from column a and row b.
    void ShowCellWindow(int32_t a, int32_t b);

private:
    struct SCell {
        TRefPtr<CAnimButton> button;
        TRefPtr<CProgressBar> progress;
        SResearchNode* node = nullptr;
        TRefPtr<CStaticText> queueLabel;
        TRefPtr<CStaticText> statusLabel;
        TRefPtr<CResearchTooltip> tooltip;
    };
    struct SDrag {
        int32_t pressed = 0;
        int32_t dragging = 0;
        int32_t startX = 0, startY = 0;
        int32_t accumulatedX = 0, accumulatedY = 0;
    };

    CPlayer* Player() const;
    int32_t ShownMoney() const;
    void BuildHeader();
    void CreatePauseButton(const SUiRect& rect);
    void CreateArrows();
    void ClearCells();
    void PlaceNode(SResearchNode& node, int32_t a, int32_t b);
    void MakeCell(SResearchNode& node, int32_t x, int32_t y);
    CDialog* OverlayOf(const SCell& cell);
    void MakeProgressBar(SCell& cell, const SUiRect& button, const SResearchFigures& figures);
    SUiRect LabelRect(const SUiRect& button, bool withBar, bool queueLabel) const;
    void MakeConnectors(const SResearchNode& node, const SUiRect& button);
    void AddPiece(bool horizontal, int32_t from, int32_t to, int32_t at);
    int32_t RowMiddle(int32_t row) const;
    int32_t ClipRight(int32_t x, int32_t right) const;
    void SetArrow(int32_t id, bool usable);
    void Scroll(int32_t columns, int32_t rows);
    void ClickNode(int32_t cell);
    void RightClickAt(int32_t x, int32_t y);
    int32_t KeyReleased(int32_t wparam, int32_t lparam);
    void Closed();
    void AdjustShownNode(SResearchNode& node, const SResearchFigures& fresh) override;
    SResearchTooltipContext TooltipContext(const SResearchNode& node) const;

    CResearchTree m_tree;
    int32_t m_pausedByDialog = 0;
    int32_t m_moneyShown = 0;
    SUiRect m_area;
    SResearchGrid m_grid;
    int32_t m_columnScroll = 0;
    int32_t m_rowScroll = 0;
    int32_t m_hideUnusableArrows = 0;
    std::vector<SCell> m_cells;
    std::vector<TRefPtr<CStaticText>> m_connectors;
    SDrag m_drag;
    int32_t m_researchPausedShown = 0;
    float m_scale = 1.0f;
};

int32_t ResearchTreeProc(CDialog* dialog, uint32_t message, int32_t wparam, int32_t lparam);
