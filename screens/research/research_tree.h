#pragma once
// CResearchTree: the local player's research as a forest laid out on a grid, the model of the
// research tree dialog (research_tree_dialog.h). Every research the player could ever reach is a
// node; its children are the researches it unlocks. A node's column is its depth; siblings stack
// downwards so that subtrees do not overlap, and a compaction then pulls subtrees up into free
// rows. Each node carries its figures: what is still to pay and how long it still takes to reach
// it from what is invented now (the figures of every parent that is not invented add up down a
// chain), and its place in the player's research queue.
//
// What the tree reads of the game comes through IResearchTreeSource (the research table and the
// player's technology and queue); the program's source reads the interface's world player
// (research_tree_source.h), tests give their own.
//
// Rules the layout keeps:
// - a research qualifies for the player when its race is the player's or 0 and it is not
//   disabled; a gate research (whose only prerequisite is itself) is never a node, only a
//   condition met once invented;
// - roots are the qualifying researches without prerequisites, or whose prerequisites are all
//   invented gates; a node's children are the qualifying researches whose only prerequisite is
//   the node, or that need the node and otherwise only invented gates;
// - roots and children come in category order (0 to 3), then in table order; depths 0 to 49.
//
// Main thread only.

#include "players/production/research_entry.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

struct SResearchRecord;

// What the tree reads of the game.
class IResearchTreeSource {
public:
    virtual ~IResearchTreeSource() = default;
    virtual int32_t Race() const = 0;
    virtual std::span<const SResearchRecord> Records() const = 0;
    virtual bool IsInvented(int32_t research) const = 0;
    virtual bool IsDisabled(int32_t research) const = 0;
    virtual std::span<const SResearchEntry> Queue() const = 0;
    // The player's research time of a record's time in ticks.
    virtual int32_t ScaleResearchTime(int32_t ticks) const = 0;
};

// What a node shows, recomputed from the game.
struct SResearchFigures {
    bool done = false;
    bool started = false; // queued and run for some time, or being researched
    int32_t cost = 0;
    int32_t timeLeft = 0;
    int32_t totalTime = 0;
    int32_t state = -1;       // -1 not queued, else the queue entry's state
    int32_t queueNumber = -1; // -1 none

    bool operator==(const SResearchFigures&) const = default;
};

// The progress bar's position of a started research, 0 to 100: the share of its total time that
// has passed; a research whose total time is 0 is complete (100), never a division by zero.
int32_t ResearchProgressPercent(const SResearchFigures& figures);

struct SResearchNode {
    int32_t research = -1;
    SResearchFigures figures;
    SResearchNode* parent = nullptr;
    std::vector<std::unique_ptr<SResearchNode>> children;
    int32_t column = -1;
    int32_t row = -1;
    // The node's cell in the dialog's visible window, -1 when it is not shown.
    int32_t shownColumn = -1;
    int32_t shownRow = -1;
    // Set whenever the figures change; the node's tooltip rebuilds its text and clears it.
    int32_t dirty = 0;

    bool IsShown() const { return shownColumn >= 0; }
    bool IsFirstChild() const { return parent != nullptr && parent->children.front().get() == this; }
};

// Told of every shown node whose figures are about to change (the dialog moves its controls).
class IResearchNodeView {
public:
    virtual ~IResearchNodeView() = default;
    virtual void AdjustShownNode(SResearchNode& node, const SResearchFigures& fresh) = 0;
};

class CResearchTree {
public:
    static constexpr int32_t kMaxDepth = 50;
    static constexpr int32_t kCategories = 4;

    // Builds the forest, the research map, the grid size and the queue snapshot.
    void Layout(const IResearchTreeSource& source);
    // Brings the figures in line with the player's queue (every frame while the dialog is open).
    void Refresh(const IResearchTreeSource& source, IResearchNodeView* view);
    // Recomputes one node and its subtree.
    void UpdateNode(const IResearchTreeSource& source, SResearchNode& node, IResearchNodeView* view);
    // Marks the research done; its node, or null when it has none.
    SResearchNode* OnResearchCompleted(int32_t research);

    const std::vector<std::unique_ptr<SResearchNode>>& Roots() const { return m_roots; }
    SResearchNode* Find(int32_t research) const;
    int32_t TotalColumns() const { return m_totalColumns; }
    int32_t TotalRows() const { return m_totalRows; }
    int32_t NodeCount() const { return m_nodeCount; }
    const std::vector<SResearchEntry>& QueueSnapshot() const { return m_snapshot; }

    // The figures of a research under a parent (null for a root).
    static SResearchFigures ComputeFigures(const IResearchTreeSource& source, int32_t research,
                                           const SResearchNode* parent);

private:
    struct SBuilder;

    std::vector<std::unique_ptr<SResearchNode>> m_roots;
    std::vector<SResearchNode*> m_map; // by research index
    std::vector<SResearchEntry> m_snapshot;
    int32_t m_totalColumns = 1;
    int32_t m_totalRows = 0;
    int32_t m_nodeCount = 0;
};
