/*
 * Arranges the qualifying researches as a forest on a grid, with depth as the column, and keeps
 * the cost, time and queue state of its nodes current. Layout builds the nodes through SBuilder,
 * marks their cells, then pulls subtrees up into free rows. Refresh later compares the queue with
 * the stored snapshot and passes changes to UpdateNode, which works from parent to child because a
 * child's figures include its parent's. m_map leads from a research index to its node, so Find and
 * Refresh depend on an earlier Layout. A new Layout destroys the old nodes, and pointers to them
 * become invalid.
 */
#include "screens/research/research_tree.h"

#include "objects/parameters/research_record.h"

#include <algorithm>
#include <cstring>

// The state of one layout: which records qualify, each research's candidate children in their
// order, and the occupied cells.
struct CResearchTree::SBuilder {
    const IResearchTreeSource& source;
    std::span<const SResearchRecord> records;
    std::vector<SResearchNode*>& map;
    // Per research: its race is the player's (or 0) and it is not disabled.
    std::vector<uint8_t> qualifies;
    // Per research: an invented gate.
    std::vector<uint8_t> inventedGate;
    // The researches that name research r among their prerequisites, in category then table
    // order (each once): the only ones that can be r's children.
    std::vector<std::vector<int32_t>> dependants;
    // The largest row given out so far in the whole forest, not just in the current subtree; the
    // next root starts one below it.
    int32_t maxRow = 0;
    int32_t maxDepth = 0;
    int32_t nodes = 0;
    // occupied[column][row]
    std::vector<std::vector<uint8_t>> occupied;

    SBuilder(const IResearchTreeSource& s, std::vector<SResearchNode*>& m)
        : source(s), records(s.Records()), map(m)
    {
        const int32_t count = static_cast<int32_t>(records.size());
        const int32_t race = source.Race();
        qualifies.assign(size_t(count), 0);
        inventedGate.assign(size_t(count), 0);
        dependants.assign(size_t(count), {});
        for (int32_t r = 0; r < count; ++r) {
            const SResearchRecord& record = records[size_t(r)];
            qualifies[size_t(r)] = (record.race == race || record.race == 0) && !source.IsDisabled(r) ? 1 : 0;
            inventedGate[size_t(r)] = record.IsGate(r) && source.IsInvented(r) ? 1 : 0;
        }
        // Each m is handled in a single pass, so repeats of it in a list would be adjacent and
        // comparing with the last entry is enough to drop them. This order becomes the order of
        // the children.
        for (int32_t category = 0; category < kCategories; ++category)
            for (int32_t m = 0; m < count; ++m) {
                const SResearchRecord& record = records[size_t(m)];
                if (record.GetCategory() != category || qualifies[size_t(m)] == 0)
                    continue;
                for (int32_t i = 0; i < record.GetRequiredCount(); ++i) {
                    const int32_t r = record.GetRequiredIndex(i);
                    if (r < 0 || r >= count || r == m)
                        continue;
                    std::vector<int32_t>& list = dependants[size_t(r)];
                    if (list.empty() || list.back() != m)
                        list.push_back(m);
                }
            }
    }

    bool IsInventedGate(int32_t r) const
    {
        return r >= 0 && r < static_cast<int32_t>(records.size()) && inventedGate[size_t(r)] != 0;
    }

    // A research without prerequisites is a root, as is one whose prerequisites are all invented
    // gates; one that names itself is not.
    bool IsRoot(int32_t r) const
    {
        const SResearchRecord& record = records[size_t(r)];
        for (int32_t i = 0; i < record.GetRequiredCount(); ++i) {
            const int32_t p = record.GetRequiredIndex(i);
            if (p == r || !IsInventedGate(p))
                return false;
        }
        return true;
    }

    // m (which names r) is a child of r: its only prerequisite, or needed beside invented gates.
    bool IsChild(int32_t m, int32_t r) const
    {
        // With prerequisites 5 and 9, of which only 9 is an invented gate, m is a child of 5 but
        // not of 9, because 5 fails the gate test there.
        const SResearchRecord& record = records[size_t(m)];
        const int32_t count = record.GetRequiredCount();
        if (count == 1)
            return record.GetRequiredIndex(0) == r;
        bool named = false;
        for (int32_t i = 0; i < count; ++i) {
            const int32_t p = record.GetRequiredIndex(i);
            if (p == r && !named)
                named = true;
            else if (!IsInventedGate(p))
                return false;
        }
        return named;
    }

    // Places r and then its children, depth first. The first child shares the parent's row and
    // later ones start below everything placed so far: if the first child of a node in row 0 has
    // two children of its own, these take rows 0 and 1, and the second child goes to row 2.
    std::unique_ptr<SResearchNode> Build(int32_t r, int32_t depth, int32_t row, SResearchNode* parent)
    {
        // This limit also ends the recursion when prerequisites form a cycle; the caller then
        // skips the child and keeps its childRow.
        if (depth >= kMaxDepth)
            return nullptr;
        auto node = std::make_unique<SResearchNode>();
        node->research = r;
        node->parent = parent;
        map[size_t(r)] = node.get();
        ++nodes;
        node->figures = ComputeFigures(source, r, parent);
        node->column = depth;
        node->row = row;
        maxRow = std::max(maxRow, row);
        maxDepth = std::max(maxDepth, depth);
        int32_t childRow = row;
        for (int32_t m : dependants[size_t(r)]) {
            if (!IsChild(m, r))
                continue;
            if (std::unique_ptr<SResearchNode> child = Build(m, depth + 1, childRow, node.get())) {
                node->children.push_back(std::move(child));
                childRow = maxRow + 1;
            }
        }
        return node;
    }

    uint8_t& Cell(int32_t column, int32_t row) { return occupied[size_t(column)][size_t(row)]; }
    bool IsFree(int32_t column, int32_t row) { return row >= 0 && Cell(column, row) == 0; }

    void Occupy(const SResearchNode& node)
    {
        Cell(node.column, node.row) = 1;
        for (const auto& child : node.children)
            Occupy(*child);
    }

    // The target cell must be free: a cell holds a plain mark, not a count, so two nodes in one
    // cell could not be told apart.
    void MoveBy(SResearchNode& node, int32_t rows)
    {
        Cell(node.column, node.row) = 0;
        node.row += rows;
        Cell(node.column, node.row) = 1;
    }

    // Moves a subtree down by k after a successful shift up by k.
    void ShiftBack(SResearchNode& node, int32_t k)
    {
        // Undoes ShiftUp in reverse order. When siblings in rows 1 and 2 go back down by 1, the
        // lower must leave first; otherwise the upper would mark row 2 and the lower would then
        // clear that mark.
        for (auto it = node.children.rbegin(); it != node.children.rend(); ++it)
            ShiftBack(**it, k);
        MoveBy(node, k);
    }

    // Moves the whole subtree or nothing. Every cell on the way must be free, not just the target,
    // so a node cannot jump over another. A child that fails has already restored itself, which
    // leaves only its earlier siblings and this node to put back.
    bool ShiftUp(SResearchNode& node, int32_t k)
    {
        for (int32_t i = 1; i <= k; ++i)
            if (!IsFree(node.column, node.row - i))
                return false;
        MoveBy(node, -k);
        for (size_t c = 0; c < node.children.size(); ++c) {
            if (ShiftUp(*node.children[c], k))
                continue;
            for (size_t back = c; back-- > 0;)
                ShiftBack(*node.children[back], k);
            MoveBy(node, k);
            return false;
        }
        return true;
    }

    // A first child is not moved on its own, which keeps it in its parent's row. The free cells
    // above a node give only the upper limit, since descendants may be blocked: with 3 free,
    // shifts of 3, 2 and 1 are tried and the first that fits the subtree is kept.
    void Compact(SResearchNode& node, int32_t minRow)
    {
        if (node.parent == nullptr || !node.IsFirstChild()) {
            int32_t free = 0;
            while (node.row - free - 1 >= minRow && IsFree(node.column, node.row - free - 1))
                ++free;
            for (int32_t k = free; k >= 1; --k)
                if (ShiftUp(node, k))
                    break;
        }
        for (const auto& child : node.children)
            Compact(*child, minRow);
    }
};

namespace {

int32_t LargestRow(const SResearchNode& node)
{
    int32_t row = node.row;
    for (const auto& child : node.children)
        row = std::max(row, LargestRow(*child));
    return row;
}

const SResearchEntry* QueueEntryOf(std::span<const SResearchEntry> queue, int32_t research)
{
    for (const SResearchEntry& entry : queue)
        if (entry.research == research)
            return &entry;
    return nullptr;
}

bool SameEntry(const SResearchEntry& a, const SResearchEntry& b)
{
    return a.research == b.research && a.state == b.state && a.paid == b.paid && a.price == b.price &&
           a.ticksLeft == b.ticksLeft && a.totalTicks == b.totalTicks && a.number == b.number;
}

} // namespace

// A total of 1200 with 300 left gives 900 * 100 / 1200 = 75. The product is formed in 64 bits so
// that large tick counts do not overflow.
int32_t ResearchProgressPercent(const SResearchFigures& figures)
{
    if (figures.totalTime <= 0)
        return 100;
    const int64_t passed = int64_t(figures.totalTime) - figures.timeLeft;
    return static_cast<int32_t>(std::clamp<int64_t>(passed * 100 / figures.totalTime, 0, 100));
}

SResearchFigures CResearchTree::ComputeFigures(const IResearchTreeSource& source, int32_t research,
                                               const SResearchNode* parent)
{
    SResearchFigures f;
    if (source.IsInvented(research)) {
        f.done = true;
        return f;
    }
    if (const SResearchEntry* entry = QueueEntryOf(source.Queue(), research)) {
        f.state = entry->state;
        f.queueNumber = entry->number;
        f.cost = entry->price - entry->paid;
        f.timeLeft = entry->ticksLeft;
        f.totalTime = entry->totalTicks;
        f.started = entry->ticksLeft < entry->totalTicks || entry->state == SResearchEntry::kResearching;
    } else {
        const std::span<const SResearchRecord> records = source.Records();
        if (research >= 0 && research < static_cast<int32_t>(records.size())) {
            const SResearchRecord& record = records[size_t(research)];
            f.cost = record.GetCost();
            f.timeLeft = f.totalTime = source.ScaleResearchTime(record.GetTimeTicks());
        }
    }
    // The parent's figures already include its own open ancestors, so one addition covers the
    // chain: a cost of 500 under an open parent showing 300 becomes 800. An invented parent adds
    // nothing.
    if (parent != nullptr && !parent->figures.done) {
        f.cost += parent->figures.cost;
        f.timeLeft += parent->figures.timeLeft;
        f.totalTime += parent->figures.totalTime;
    }
    return f;
}

void CResearchTree::Layout(const IResearchTreeSource& source)
{
    m_roots.clear();
    const std::span<const SResearchRecord> records = source.Records();
    m_map.assign(records.size(), nullptr);
    // The builder keeps a reference to m_map and writes into it by index, so the map must have its
    // full size first.
    SBuilder b(source, m_map);
    int32_t nextRow = 0;
    for (int32_t category = 0; category < kCategories; ++category)
        for (int32_t r = 0; r < static_cast<int32_t>(records.size()); ++r) {
            if (records[size_t(r)].GetCategory() != category || b.qualifies[size_t(r)] == 0 || !b.IsRoot(r))
                continue;
            if (std::unique_ptr<SResearchNode> root = b.Build(r, 0, nextRow, nullptr)) {
                m_roots.push_back(std::move(root));
                nextRow = b.maxRow + 1;
            }
        }
    m_nodeCount = b.nodes;
    m_totalColumns = b.maxDepth + 1;
    // Compaction only moves nodes up, so the rows counted while building are enough.
    b.occupied.assign(size_t(m_totalColumns), std::vector<uint8_t>(size_t(b.maxRow) + 1, 0));
    for (const auto& root : m_roots)
        b.Occupy(*root);
    int32_t minRow = 0;
    // Without minRow a root could slide up column 0 beside the deeper rows of the tree before it;
    // each tree starts below the final last row of the previous one.
    for (const auto& root : m_roots) {
        b.Compact(*root, minRow);
        minRow = LargestRow(*root) + 1;
    }
    m_totalRows = minRow;
    const std::span<const SResearchEntry> queue = source.Queue();
    m_snapshot.assign(queue.begin(), queue.end());
}

void CResearchTree::UpdateNode(const IResearchTreeSource& source, SResearchNode& node, IResearchNodeView* view)
{
    const SResearchFigures fresh = ComputeFigures(source, node.research, node.parent);
    const SResearchFigures& old = node.figures;
    if (fresh.done != old.done || fresh.timeLeft != old.timeLeft || fresh.cost != old.cost ||
        fresh.state != old.state || fresh.queueNumber != old.queueNumber)
        node.dirty = 1;
    // The view is called while the node still holds its old figures, so it can compare them with
    // the fresh ones.
    if (view != nullptr && node.IsShown())
        view->AdjustShownNode(node, fresh);
    node.figures = fresh;
    for (const auto& child : node.children)
        UpdateNode(source, *child, view);
}

void CResearchTree::Refresh(const IResearchTreeSource& source, IResearchNodeView* view)
{
    const std::span<const SResearchEntry> queue = source.Queue();
    if (queue.size() == m_snapshot.size()) {
        for (size_t i = 0; i < queue.size(); ++i) {
            const SResearchEntry& now = queue[i];
            SResearchEntry& before = m_snapshot[i];
            if (SameEntry(now, before))
                continue;
            const bool changed = now.state != before.state || now.paid != before.paid ||
                                 now.ticksLeft != before.ticksLeft || now.number != before.number;
            if (!changed)
                continue;
            before = now;
            // Null for a queued research that has no node in this layout.
            if (SResearchNode* node = Find(now.research))
                UpdateNode(source, *node, view);
        }
        return;
    }
    // The queue's length changed, so its slots no longer line up with the snapshot and every tree
    // is recomputed.
    for (const auto& root : m_roots)
        UpdateNode(source, *root, view);
    m_snapshot.assign(queue.begin(), queue.end());
}

// Changes only this node; its descendants keep their figures until UpdateNode reaches them.
// Returns null when the research has no node.
SResearchNode* CResearchTree::OnResearchCompleted(int32_t research)
{
    SResearchNode* node = Find(research);
    if (node != nullptr) {
        node->figures.done = true;
        node->dirty = 1;
    }
    return node;
}

SResearchNode* CResearchTree::Find(int32_t research) const
{
    return research >= 0 && research < static_cast<int32_t>(m_map.size()) ? m_map[size_t(research)] : nullptr;
}
