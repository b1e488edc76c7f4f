// The research tree dialog's window of cells: which nodes the scrolls show, each shown node's
// button, progress bar, labels and tooltip, the line pieces that join parents and children, and
// the controls that follow a node's figures while the dialog is open.

#include "screens/research/research_tree_dialog.h"

#include "core/text/format.h"
#include "core/text/translate_callback.h"
#include "interface/panels/panel_console_variables.h"
#include "interface/panels/panel_skins.h"
#include "interface/panels/preview_meshes.h"
#include "objects/parameters/parameter_files.h"
#include "objects/parameters/parameter_database.h"
#include "objects/parameters/parameter_record.h"
#include "objects/system/object_services.h"
#include "players/player.h"
#include "ui/controls/anim_button.h"
#include "ui/controls/control.h"
#include "ui/controls/scroll_bar.h"
#include "ui/text/game_font.h"
#include "ui/toolkit.h"
#include "world/game/game_services.h"

#include <algorithm>
#include <bit>
#include <cstdlib>

namespace {

constexpr uint32_t kNodeStyle = 0x90001002;
constexpr uint32_t kPlainStyle = 0x90000000;
constexpr uint32_t kRightStyle = 0x90000002;
constexpr int32_t kLabelSkin = PanelSkin::NameFont;
constexpr int32_t kProgressSkin = 17;
constexpr int32_t kVerticalLineSkin = 84;
constexpr int32_t kHorizontalLineSkin = 98;
// Stands in for either line skin when PanelSkinExists does not find it, so parents and children
// stay joined whatever skins are loaded.
constexpr int32_t kLineFallbackSkin = 2;
// A record with fewer values than this is rejected before its values are read.
constexpr int kMeshButtonValues = 5;

CRefWString Translated(const char* key)
{
    CRefWString out;
    TranslateKey(out, key);
    return out;
}

// The number is shown as it stands, and -1 gives an empty text. The label still exists then, so
// AdjustShownNode can fill it once the research gets a number.
CRefWString QueueNumberText(int32_t number)
{
    CRefWString text;
    if (number != -1)
        FormatList(text, u"%d", {number});
    return text;
}

// State 1 reads as paused whether or not the research has started; state 0 reads as waiting only
// once it has started. So a queued research in state 0 that never ran shows no status, and neither
// does one that is not queued (-1). Null means no text and is never passed to the translation.
const char* StatusKey(const SResearchFigures& f)
{
    if (f.state == 1)
        return "translateResearchStatusLabelPaused";
    if (f.state == 0 && f.started)
        return "translateResearchStatusLabelWaiting";
    return nullptr;
}

CRefWString StatusText(const SResearchFigures& f)
{
    const char* key = StatusKey(f);
    return key != nullptr ? Translated(key) : CRefWString();
}

// The skin's height may come back negative, so its size is taken without the sign. A height of 0
// falls back to 4 pixels times the scale, cut to whole pixels: 6 at scale 1.5. LabelRect and
// MakeProgressBar both use this value, which keeps the labels clear of the bar.
int32_t ProgressHeight(float scale)
{
    const int32_t h = std::abs(PanelSkinHeight(kProgressSkin));
    return h > 0 ? h : static_cast<int32_t>(4.0f * scale);
}

// Null for a negative index or one past the table, so callers must check. The pointer leads into
// the database's own table; the caller does not own it.
const SResearchRecord* RecordOf(int32_t research)
{
    const std::vector<SResearchRecord>& records = ParameterDatabase().GetResearch();
    return research >= 0 && size_t(research) < records.size() ? &records[size_t(research)] : nullptr;
}

// The look of a mesh button record (its five values as floats: x, y, distance, two angles).
bool MeshButtonLook(const char* recordName, SPreviewSetting* out)
{
    if (recordName == nullptr || *recordName == 0)
        return false;
    const int32_t ref = ObjectServices::FindRecordByName(recordName);
    const CTemplateRecord* record = ref >= 0 ? ObjectServices::GetRecord(ref) : nullptr;
    // The values hold the bits of floats, so they are reinterpreted rather than converted:
    // 0x3F800000 becomes 1.0, where a numeric conversion would give 1065353216.0. On each false
    // return *out is left untouched, and MakeCell then passes null to PreviewView instead.
    if (record == nullptr || record->GetValueCount() < kMeshButtonValues)
        return false;
    *out = {std::bit_cast<float>(record->GetValue(0)), std::bit_cast<float>(record->GetValue(1)),
            std::bit_cast<float>(record->GetValue(2)), std::bit_cast<float>(record->GetValue(3)),
            std::bit_cast<float>(record->GetValue(4))};
    return true;
}

// Makes only the object, held by a counted pointer. The control itself comes from a separate
// Create call, which can fail, so users that must know whether it exists check that result.
template <class T>
TRefPtr<T> Make()
{
    return TRefPtr<T>::Adopt(new T);
}

// The control is destroyed before the reference is let go, and the pointer ends up null, so a
// second call does nothing.
void Remove(TRefPtr<CStaticText>& control)
{
    if (control)
        control->Destroy();
    control = TRefPtr<CStaticText>();
}

} // namespace

// The cell getters take a row by row index, as CellOf computes it, and return null outside the
// window. Null is also normal inside it: a cell may hold no node, and a node's cell may have no
// bar, button or tooltip.
SResearchNode* ResearchTreeDialog::CellNode(int32_t i) const
{
    return i >= 0 && size_t(i) < m_cells.size() ? m_cells[size_t(i)].node : nullptr;
}
CAnimButton* ResearchTreeDialog::CellButton(int32_t i) const
{
    return i >= 0 && size_t(i) < m_cells.size() ? m_cells[size_t(i)].button.Get() : nullptr;
}
CProgressBar* ResearchTreeDialog::CellProgress(int32_t i) const
{
    return i >= 0 && size_t(i) < m_cells.size() ? m_cells[size_t(i)].progress.Get() : nullptr;
}
CStaticText* ResearchTreeDialog::CellQueueLabel(int32_t i) const
{
    return i >= 0 && size_t(i) < m_cells.size() ? m_cells[size_t(i)].queueLabel.Get() : nullptr;
}
CStaticText* ResearchTreeDialog::CellStatusLabel(int32_t i) const
{
    return i >= 0 && size_t(i) < m_cells.size() ? m_cells[size_t(i)].statusLabel.Get() : nullptr;
}
CResearchTooltip* ResearchTreeDialog::CellTooltip(int32_t i) const
{
    return i >= 0 && size_t(i) < m_cells.size() ? m_cells[size_t(i)].tooltip.Get() : nullptr;
}

// Cells are numbered row by row: with 5 visible columns, shown row 2 and shown column 3 give 13.
// MakeCell computes the same index, and the two must agree, or AdjustShownNode would not find the
// node's controls.
int32_t ResearchTreeDialog::CellOf(const SResearchNode& node) const
{
    if (!node.IsShown())
        return -1;
    return node.shownRow * m_grid.visibleColumns + node.shownColumn;
}

// Writes to each cell's node, so the nodes must still be alive: a new layout of the tree, which
// replaces them, has to come after this call. The cells are emptied but their number stays the
// same.
void ResearchTreeDialog::ClearCells()
{
    for (SCell& cell : m_cells) {
        if (cell.tooltip) {
            // The tooltip lets go of its node and is hidden and destroyed before the button it is
            // attached to goes.
            cell.tooltip->DropNode();
            cell.tooltip->SetVisible(0);
            cell.tooltip->Destroy();
        }
        if (cell.button)
            cell.button->Destroy();
        if (cell.progress)
            cell.progress->Destroy();
        Remove(cell.queueLabel);
        Remove(cell.statusLabel);
        if (cell.node != nullptr) {
            cell.node->shownColumn = -1;
            cell.node->shownRow = -1;
        }
        cell = SCell();
    }
    for (TRefPtr<CStaticText>& piece : m_connectors)
        Remove(piece);
    m_connectors.clear();
}

void ResearchTreeDialog::ShowCellWindow(int32_t a, int32_t b)
{
    ClearCells();
    // Every node forgets its cell, also those that were outside the window.
    const auto forget = [](auto& self, SResearchNode& node) -> void {
        node.shownColumn = node.shownRow = -1;
        for (auto& child : node.children)
            self(self, *child);
    };
    for (auto& root : m_tree.Roots())
        forget(forget, *root);
    // The scrolls must be stored before any node is placed: PlaceNode gets them as arguments, but
    // RowMiddle and MakeConnectors read the members, and old values would draw the lines for the
    // previous window.
    m_columnScroll = a;
    m_rowScroll = b;
    for (auto& root : m_tree.Roots())
        PlaceNode(*root, a, b);
    SetArrow(ResearchItem::ScrollLeft, a > 0);
    // An arrow is on only while something lies beyond that edge. With 5 visible columns of 8,
    // scroll 2 shows columns 2 to 6 and 7 < 8 keeps the right arrow on; at scroll 3 it goes off.
    SetArrow(ResearchItem::ScrollRight, a + m_grid.visibleColumns < m_tree.TotalColumns());
    SetArrow(ResearchItem::ScrollUp, b > 0);
    SetArrow(ResearchItem::ScrollDown, b + m_grid.visibleRows < m_tree.TotalRows());
}

// Goes parent first, then children in order. MakeConnectors relies on this: when a node's lines
// are made, its parent and earlier siblings already know whether they are shown. A node left of or
// above the window gets no cell, but its children are still visited because they may be inside.
void ResearchTreeDialog::PlaceNode(SResearchNode& node, int32_t a, int32_t b)
{
    if (node.column >= a + m_grid.visibleColumns || node.row >= b + m_grid.visibleRows)
        return; // neither it nor its subtree (further right and down) is in the window
    if (node.column >= a && node.row >= b) {
        node.shownColumn = node.column - a;
        node.shownRow = node.row - b;
        MakeCell(node, node.shownColumn, node.shownRow);
    }
    for (auto& child : node.children)
        PlaceNode(*child, a, b);
}

SResearchTooltipContext ResearchTreeDialog::TooltipContext(const SResearchNode& node) const
{
    SResearchTooltipContext context;
    context.record = RecordOf(node.research);
    // Without a pacing service the tooltip reckons with 20 as the game rate. The record may be
    // null when the research is not in the table.
    context.gameRate = GameServices().pacing != nullptr ? GameServices().pacing->GameRate() : 20;
    context.screenWidth = static_cast<int32_t>(Toolkit().Renderer().GetScreenWidth());
    return context;
}

// Both labels share one text line at the button's foot, the status on the left three quarters and
// the queue number on the rest. For a button from 0 to 64 at scale 1, with a 4 pixel bar and a 12
// pixel line, the bottom rises from 64 to 58, giving a status of 0 to 48 and a number of 48 to 64,
// both from 46 to 58.
SUiRect ResearchTreeDialog::LabelRect(const SUiRect& button, bool withBar, bool queueLabel) const
{
    const int32_t s = static_cast<int32_t>(m_scale);
    const CGameFont* font = PanelSkinFont(kLabelSkin);
    const int32_t line = font != nullptr ? font->GetLineHeight() : 12;
    const int32_t bottom = withBar ? button.bottom - (2 * s + ProgressHeight(m_scale)) : button.bottom;
    const int32_t split = button.left + button.Width() * 3 / 4;
    return queueLabel ? SUiRect{split, bottom - line, button.right, bottom}
                      : SUiRect{button.left, bottom - line, split, bottom};
}

CDialog* ResearchTreeDialog::OverlayOf(const SCell& cell)
{
    // Over the button's model; without a button, on the dialog.
    CDialog* overlay = cell.button ? cell.button->GetOverlay() : nullptr;
    return overlay != nullptr ? overlay : this;
}

// The cell's node must be set and have its shown column and row, since the control's number comes
// from CellOf. On a 64 pixel button at scale 1 a 4 pixel bar spans 59 to 63.
void ResearchTreeDialog::MakeProgressBar(SCell& cell, const SUiRect& button, const SResearchFigures& figures)
{
    const int32_t s = std::max(static_cast<int32_t>(m_scale), 1);
    const int32_t h = ProgressHeight(m_scale);
    const int32_t i = CellOf(*cell.node);
    cell.progress = Make<CProgressBar>();
    if (!cell.progress->Create(kPlainStyle, {button.left + s, button.bottom - s - h, button.right - s, button.bottom - s},
                               OverlayOf(cell), ResearchItem::Progress0 + i, PanelSkinAt(kProgressSkin))) {
        // A bar that could not be created is dropped, so a null pointer tells AdjustShownNode that
        // there is none and it tries again at the node's next change.
        cell.progress = TRefPtr<CProgressBar>();
        return;
    }
    cell.progress->SetRange(0, 100);
    cell.progress->SetPos(ResearchProgressPercent(figures));
}

void ResearchTreeDialog::MakeCell(SResearchNode& node, int32_t x, int32_t y)
{
    const int32_t i = y * m_grid.visibleColumns + x;
    if (i < 0 || size_t(i) >= m_cells.size())
        return;
    SCell& cell = m_cells[size_t(i)];
    cell.node = &node;
    const SUiRect rect = ResearchCellRect(m_area, m_grid.cell, x, y);
    const SResearchFigures& f = node.figures;

    // The button with the research's model.
    cell.button = Make<CAnimButton>();
    if (cell.button->Create(kNodeStyle, rect, this, ResearchItem::Node0 + i, nullptr)) {
        // The checked state marks a finished research; AdjustShownNode keeps it up to date.
        cell.button->SetChecked(f.done ? 1 : 0);
        const SResearchRecord* record = RecordOf(node.research);
        const char* meshName = record != nullptr ? record->GetMeshName() : nullptr;
        if (meshName != nullptr && *meshName != 0) {
            CPreviewMeshes meshes;
            meshes.Adopt(0, ObjectServices::GetMesh(meshName, -1));
            SPreviewSetting look;
            const bool found = MeshButtonLook(record->GetMeshButtonName(), &look);
            const SPreviewSetting view = PreviewView(found ? &look : nullptr);
            const CPlayer* player = Player();
            cell.button->SetMeshes(meshes.Slots(), player != nullptr ? player->GetSideColor() : 0, view.z, view.x,
                                   view.y, view.alpha, view.beta);
            const SPanelConsoleVariables& console = PanelConsoleVariables();
            if (console.animUseConsole != 0)
                cell.button->SetRotation(console.animSpeedAlpha, console.animSpeedBeta, console.animSpeedPhi);
            else
                cell.button->SetRotation(0.125f, 0.0f, 0.0f);
        }
    } else {
        cell.button = TRefPtr<CAnimButton>();
    }

    const bool bar = f.state >= 0 && f.started;
    if (bar)
        MakeProgressBar(cell, rect, f);
    cell.queueLabel = Make<CStaticText>();
    cell.queueLabel->Create(QueueNumberText(f.queueNumber), kRightStyle, LabelRect(rect, bar, true), OverlayOf(cell),
                            ResearchItem::Progress0 + i, PanelSkinAt(kLabelSkin));
    cell.statusLabel = Make<CStaticText>();
    cell.statusLabel->Create(StatusText(f), kPlainStyle, LabelRect(rect, bar, false), OverlayOf(cell),
                             ResearchItem::Status0 + i, PanelSkinAt(kLabelSkin));

    // The tooltip hangs on the button, so without one there is none. It keeps the node's address,
    // which is why ClearCells detaches it, and it is stored only if attaching succeeded.
    if (PanelConsoleVariables().showResearchTreeToolTips != 0 && cell.button) {
        TRefPtr<CResearchTooltip> tooltip =
            TRefPtr<CResearchTooltip>::Adopt(new CResearchTooltip(Toolkit(), &node, TooltipContext(node)));
        if (tooltip->Attach(tooltip->GetText(), cell.button.Get(), CAttachedText::kPlaceMarkup) != 0)
            cell.tooltip = tooltip;
    }
    MakeConnectors(node, rect);
    // The controls and the tooltip were just made from the current figures, so no earlier change
    // is left to show.
    node.dirty = 0;
}

// Rows are a cell and a third apart, the first starting a sixth of a cell below the area's top.
// With a cell of 60, a top of 100 and scroll 2, row 3 gives 100 + 80 + 10 + 30 = 220. A row below
// the window gives the area's bottom, so a line to it runs to the edge.
int32_t ResearchTreeDialog::RowMiddle(int32_t row) const
{
    if (row >= m_rowScroll + m_grid.visibleRows)
        return m_area.bottom;
    const int32_t c = m_grid.cell;
    return m_area.top + (row - m_rowScroll) * (c + c / 3) + c / 6 + c / 2;
}

int32_t ResearchTreeDialog::ClipRight(int32_t x, int32_t right) const
{
    // A piece from the last visible column may reach a little past the area when the area ends
    // just beyond the button.
    const int32_t s5 = static_cast<int32_t>(5.0f * m_scale);
    // With a cell of 64 at scale 1 the allowance is 8 + 5 = 13. A button ending at 790 in an area
    // ending at 800 may draw to 805, so an end at 806 is cut to 805; a button ending at 700 keeps
    // the limit of 800.
    const int32_t limit = m_area.right - right <= m_grid.cell / 8 + s5 ? m_area.right + s5 : m_area.right;
    return std::min(x, limit);
}

// An empty or reversed span draws nothing, so callers need not check their ends after clipping.
void ResearchTreeDialog::AddPiece(bool horizontal, int32_t from, int32_t to, int32_t at)
{
    if (to <= from)
        return;
    const int32_t skin = PanelSkinExists(horizontal ? kHorizontalLineSkin : kVerticalLineSkin)
                             ? (horizontal ? kHorizontalLineSkin : kVerticalLineSkin)
                             : kLineFallbackSkin;
    int32_t thickness = horizontal ? PanelSkinPartHeight(skin) : PanelSkinPartWidth(skin);
    if (thickness == 0)
        thickness = std::max(static_cast<int32_t>(2.0f * m_scale), 1);
    // Half a piece longer at both ends, so that the corners close.
    const int32_t half = thickness / 2;
    // Thickness 4 at 50, from 100 to 116 horizontally, gives the rectangle 98, 48, 118, 52. An odd
    // thickness puts the extra pixel on the far side.
    const int32_t low = at - half, high = low + thickness;
    const SUiRect rect = horizontal ? SUiRect{from - half, low, to + half, high} : SUiRect{low, from - half, high, to + half};
    TRefPtr<CStaticText> piece = Make<CStaticText>();
    if (piece->Create(CRefWString(), kPlainStyle, rect, this,
                      ResearchItem::Connector0 + static_cast<int32_t>(m_connectors.size()), PanelSkinAt(skin)))
        m_connectors.push_back(piece);
}

// A node draws the lines to its children, and a child other than the first also draws the last bit
// into its own button. Only shown nodes come here, so when the parent is outside the window its
// children draw its share. With a cell of 64 the stub is 16 long and the vertical trunk stands 8
// from the button.
void ResearchTreeDialog::MakeConnectors(const SResearchNode& node, const SUiRect& b)
{
    const int32_t c = m_grid.cell;
    const int32_t mid = b.top + c / 2;
    const auto rowVisible = [this](int32_t row) { return row >= m_rowScroll && row < m_rowScroll + m_grid.visibleRows; };

    if (!node.children.empty())
        AddPiece(true, b.right, ClipRight(b.right + c / 4, b.right), mid);
    if (node.children.size() > 1) {
        const SResearchNode& last = *node.children.back();
        AddPiece(false, mid, RowMiddle(last.row), b.right + c / 8);
        // Starts at the second child, as the stub at the node's own middle serves the first.
        // Children outside the visible rows get no branch, though the trunk still runs towards
        // them.
        for (size_t k = 1; k < node.children.size(); ++k)
            if (rowVisible(node.children[k]->row))
                AddPiece(true, b.right + c / 8, ClipRight(b.right + c / 4, b.right), RowMiddle(node.children[k]->row));
    }

    const SResearchNode* parent = node.parent;
    if (parent == nullptr)
        return;
    const bool first = node.IsFirstChild();
    if (!parent->IsShown()) {
        // The line begins at the dialog's left edge at the earliest.
        if (first)
            AddPiece(true, std::max(b.left - c / 4, GetClientRect().left), b.left, mid);
        if (parent->children.size() > 1) {
            const auto me = std::find_if(parent->children.begin(), parent->children.end(),
                                         [&](const auto& child) { return child.get() == &node; });
            // Only the topmost shown sibling draws the trunk, so it is drawn once. If that is the
            // first child the trunk starts at its middle; otherwise the earlier siblings are
            // scrolled off and it comes down from the area's top.
            const bool previousHidden = me != parent->children.begin() && !(*(me - 1))->IsShown();
            if (first || previousHidden)
                AddPiece(false, first ? mid : m_area.top, RowMiddle(parent->children.back()->row), b.left - c / 8);
        }
    }
    if (!first)
        AddPiece(true, b.left - c / 8, b.left, mid);
}

// Must run while the node still holds its old figures: each control is touched only where old and
// fresh differ, and nothing here stores the fresh ones.
void ResearchTreeDialog::AdjustShownNode(SResearchNode& node, const SResearchFigures& fresh)
{
    const int32_t i = CellOf(node);
    if (i < 0 || size_t(i) >= m_cells.size() || m_cells[size_t(i)].node != &node)
        return;
    SCell& cell = m_cells[size_t(i)];
    const SResearchFigures& old = node.figures;
    const SUiRect rect = cell.button ? cell.button->GetRect() : ResearchCellRect(m_area, m_grid.cell, node.shownColumn,
                                                                                 node.shownRow);
    // A start seen in either set of figures keeps the bar for this update; leaving the queue
    // removes it at once.
    const bool queuedAndStarted = fresh.state >= 0 && (old.started || fresh.started);
    if (!queuedAndStarted) {
        if (cell.progress) {
            cell.progress->Destroy();
            cell.progress = TRefPtr<CProgressBar>();
        }
    } else if (!cell.progress) {
        MakeProgressBar(cell, rect, fresh);
    } else if (fresh.timeLeft != old.timeLeft || fresh.totalTime != old.totalTime) {
        cell.progress->SetPos(ResearchProgressPercent(fresh));
    }
    // The labels stand above the bar while there is one.
    const bool bar = static_cast<bool>(cell.progress);
    const auto place = [](CStaticText* label, const SUiRect& to) {
        if (label != nullptr && (label->GetRect().left != to.left || label->GetRect().top != to.top))
            label->OffsetBy(to.left - label->GetRect().left, to.top - label->GetRect().top);
    };
    place(cell.queueLabel.Get(), LabelRect(rect, bar, true));
    place(cell.statusLabel.Get(), LabelRect(rect, bar, false));
    if ((fresh.state != old.state || fresh.started != old.started) && cell.statusLabel) {
        // The status uses the same joined start flag as the bar, so the two agree within one
        // update.
        SResearchFigures shown = fresh;
        shown.started = old.started || fresh.started;
        const CRefWString text = StatusText(shown);
        if (!(cell.statusLabel->GetText() == text))
            cell.statusLabel->SetText(text);
    }
    if (fresh.queueNumber != old.queueNumber && cell.queueLabel)
        cell.queueLabel->SetText(QueueNumberText(fresh.queueNumber));
    if (cell.button && fresh.done != old.done)
        cell.button->SetChecked(fresh.done ? 1 : 0);
}
