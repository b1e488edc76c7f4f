// The research tree model: which researches become nodes and where, the compaction, the figures
// that add up down a chain, and the refresh from the player's queue.

#include "tests/screens/research/research_tree_fixture.h"

#include <gtest/gtest.h>

#include <map>
#include <utility>

namespace research_tree_test {
namespace {

using researchtest::CTechSource;

// research -> (column, row) of every node.
std::map<int32_t, std::pair<int32_t, int32_t>> Cells(const CResearchTree& tree)
{
    std::map<int32_t, std::pair<int32_t, int32_t>> cells;
    // The order of the walk does not matter, since the map sorts by research. A research found
    // twice would overwrite its first cell unnoticed; the generated forests check for that
    // separately.
    std::vector<const SResearchNode*> stack;
    for (const auto& root : tree.Roots())
        stack.push_back(root.get());
    while (!stack.empty()) {
        const SResearchNode* node = stack.back();
        stack.pop_back();
        cells[node->research] = {node->column, node->row};
        for (const auto& child : node->children)
            stack.push_back(child.get());
    }
    return cells;
}

TEST(ResearchTree, AnEmptyTableHasOneColumnAndNoRows)
{
    CTechSource source;
    CResearchTree tree;
    tree.Layout(source);
    EXPECT_TRUE(tree.Roots().empty());
    EXPECT_EQ(tree.TotalColumns(), 1);
    EXPECT_EQ(tree.TotalRows(), 0);
    // A gate needs only itself. It does not become a node, so a table with nothing else stays as
    // empty as before.
    source.AddGate("OnlyAGate");
    tree.Layout(source);
    EXPECT_TRUE(tree.Roots().empty());
    EXPECT_EQ(tree.TotalRows(), 0);
}

// A research may need any invented gates but at most one ordinary research, which becomes its
// parent. A gate still shut, a second ordinary prerequisite, a disabled parent or another race
// keeps it out of the tree.
TEST(ResearchTree, OnlyReachableResearchesOfThePlayersRaceAreNodes)
{
    CTechSource source;
    // Add answers the index of the new record, so prerequisites have to be added before the
    // researches that name them.
    const int32_t open = source.AddGate("OpenGate");
    const int32_t shut = source.AddGate("ShutGate");
    source.invented.insert(open);
    const int32_t base = source.Add("Base");
    const int32_t behindOpen = source.Add("BehindOpen", {open});
    const int32_t behindShut = source.Add("BehindShut", {shut});
    const int32_t twoParents = source.Add("TwoParents", {base, behindOpen});
    const int32_t childAndGate = source.Add("ChildAndGate", {base, open});
    const int32_t disabled = source.Add("Disabled", {base});
    const int32_t underDisabled = source.Add("UnderDisabled", {disabled});
    // The last argument is the race. The player is race 1, so race 2 is left out, while Base with
    // the default race 0 is open to the player as well.
    const int32_t otherRace = source.Add("OtherRace", {}, 0, 100, 1, 2);
    const int32_t ownRace = source.Add("OwnRace", {}, 0, 100, 1, 1);
    source.disabled.insert(disabled);
    CResearchTree tree;
    tree.Layout(source);
    const auto cells = Cells(tree);
    for (int32_t r : {open, shut, behindShut, twoParents, disabled, underDisabled, otherRace})
        EXPECT_EQ(cells.count(r), 0u) << source.records[size_t(r)].GetName();
    for (int32_t r : {base, behindOpen, childAndGate, ownRace})
        EXPECT_EQ(cells.count(r), 1u) << source.records[size_t(r)].GetName();
    EXPECT_EQ(cells.at(behindOpen).first, 0) << "a research behind invented gates is a root";
    EXPECT_EQ(cells.at(childAndGate).first, 1);
    EXPECT_EQ(tree.Find(disabled), nullptr);
}

TEST(ResearchTree, AChainStopsAtFiftyLevels)
{
    CTechSource source;
    int32_t previous = source.Add("Chain0");
    for (int32_t i = 1; i < 60; ++i)
        previous = source.Add("Chain" + std::to_string(i), {previous});
    CResearchTree tree;
    tree.Layout(source);
    // The nodes are researches 0 to 49, one to a column, and research 50 is the first one cut off.
    // Each is a first child and stays on its parent's row, so one row is enough.
    EXPECT_EQ(tree.NodeCount(), 50);
    EXPECT_EQ(tree.TotalColumns(), 50);
    EXPECT_EQ(tree.TotalRows(), 1);
    EXPECT_EQ(tree.Find(50), nullptr);
}

TEST(ResearchTree, CategoriesComeFirstThenTableOrder)
{
    CTechSource source;
    // Added before the root of category 0, so table order alone would put it first. The children
    // are added with category 3 ahead of 1 for the same reason.
    const int32_t late = source.Add("RootCategory2", {}, 2);
    const int32_t early = source.Add("RootCategory0", {}, 0);
    const int32_t c3 = source.Add("ChildCategory3", {early}, 3);
    const int32_t c1 = source.Add("ChildCategory1", {early}, 1);
    // Shares its category with the child before it, so here the table order decides.
    const int32_t c1b = source.Add("ChildCategory1b", {early}, 1);
    CResearchTree tree;
    tree.Layout(source);
    ASSERT_EQ(tree.Roots().size(), 2u);
    EXPECT_EQ(tree.Roots()[0]->research, early);
    EXPECT_EQ(tree.Roots()[1]->research, late);
    const auto& children = tree.Roots()[0]->children;
    ASSERT_EQ(children.size(), 3u);
    EXPECT_EQ(children[0]->research, c1);
    EXPECT_EQ(children[1]->research, c1b);
    EXPECT_EQ(children[2]->research, c3);
}

TEST(ResearchTree, SubtreesStackAndCompactionPullsThemUp)
{
    // A - B - D - F      A second child is placed on the first free row below its elder
    //     |   \- E       sibling's subtree (C on row 2, below E), then rises through the free
    //     \- C           cells above it in its column (to row 1; B holds row 0).
    CTechSource source;
    // All are of the same category, so the order of these calls is the order of the siblings: B
    // before C and D before E.
    const int32_t a = source.Add("A");
    const int32_t b = source.Add("B", {a});
    const int32_t c = source.Add("C", {a});
    const int32_t d = source.Add("D", {b});
    const int32_t e = source.Add("E", {b});
    const int32_t f = source.Add("F", {d});
    const int32_t root2 = source.Add("Root2");
    const int32_t root2child = source.Add("Root2Child", {root2});
    CResearchTree tree;
    tree.Layout(source);
    const auto cells = Cells(tree);
    EXPECT_EQ(cells.at(a), std::make_pair(0, 0));
    EXPECT_EQ(cells.at(b), std::make_pair(1, 0)) << "a first child stands on its parent's row";
    EXPECT_EQ(cells.at(d), std::make_pair(2, 0));
    EXPECT_EQ(cells.at(f), std::make_pair(3, 0));
    // D's subtree takes only row 0, so the first free row for its sibling E is row 1.
    EXPECT_EQ(cells.at(e), std::make_pair(2, 1));
    // C was placed on row 2 (below E) and its column holds B only above it: it rises to row 1.
    EXPECT_EQ(cells.at(c), std::make_pair(1, 1));
    // The second root was placed at row 3 and rises no higher than the row after A's subtree.
    EXPECT_EQ(cells.at(root2), std::make_pair(0, 2));
    // The child follows its root upwards; a first child has to share its parent's row after the
    // compaction too.
    EXPECT_EQ(cells.at(root2child), std::make_pair(1, 2));
    // Counted after the compaction: rows 0 and 1 belong to A's subtree and row 2 to the second
    // root. Columns 0 to 3 are the levels from A to F.
    EXPECT_EQ(tree.TotalRows(), 3);
    EXPECT_EQ(tree.TotalColumns(), 4);
}

TEST(ResearchTree, GeneratedForestsKeepTheirInvariants)
{
    // Fixed seeds build the same forests on each run, so a failure can be repeated.
    for (uint32_t seed : {1u, 7u, 42u, 1234u}) {
        CTechSource source;
        researchtest::GenerateTable(source, 300, seed);
        CResearchTree tree;
        tree.Layout(source);
        // Without enough nodes the checks in the loops below would pass without testing anything.
        ASSERT_GT(tree.NodeCount(), 100);
        // Both sets live across all roots, so a cell or a research shared by two different
        // subtrees is found as well.
        std::set<std::pair<int32_t, int32_t>> taken;
        std::set<int32_t> seen;
        // The first row the next root may use: one past the lowest row of the subtrees before it.
        int32_t minRow = 0;
        for (const auto& root : tree.Roots()) {
            int32_t largest = root->row;
            std::vector<const SResearchNode*> stack{root.get()};
            ASSERT_GE(root->row, minRow) << "a root never rises above the previous root's subtree";
            while (!stack.empty()) {
                const SResearchNode* n = stack.back();
                stack.pop_back();
                // insert answers false in second when the value was already there.
                EXPECT_TRUE(seen.insert(n->research).second) << "research " << n->research << " twice";
                EXPECT_TRUE(taken.insert({n->column, n->row}).second) << "two nodes in one cell";
                EXPECT_GE(n->row, minRow);
                EXPECT_LT(n->row, tree.TotalRows());
                EXPECT_LT(n->column, tree.TotalColumns());
                largest = std::max(largest, n->row);
                if (n->parent != nullptr) {
                    EXPECT_EQ(n->column, n->parent->column + 1);
                    // A first child continues its parent's row, and later siblings lie strictly
                    // below it.
                    if (n->IsFirstChild())
                        EXPECT_EQ(n->row, n->parent->row);
                    else
                        EXPECT_GT(n->row, n->parent->row);
                }
                for (const auto& child : n->children)
                    stack.push_back(child.get());
            }
            minRow = largest + 1;
        }
        // After the last root this is one past the lowest row in use, so the total has no empty
        // rows at the end.
        EXPECT_EQ(minRow, tree.TotalRows());
        // Each node counted by the tree must have been reached from a root.
        EXPECT_EQ(static_cast<int32_t>(seen.size()), tree.NodeCount());
    }
}

// A node's cost and times include those of its parents that are not yet invented. For a queued
// research the unpaid rest of the price and the ticks of its entry count; for others, the record's
// cost and its scaled time.
TEST(ResearchTree, FiguresAddUpAlongChainsThatAreNotInvented)
{
    CTechSource source;
    const int32_t a = source.Add("A", {}, 0, 100, 1);
    const int32_t b = source.Add("B", {a}, 0, 200, 2);
    const int32_t c = source.Add("C", {b}, 0, 300, 1);
    const int32_t d = source.Add("D", {b}, 0, 50, 1);
    // Halves the time of a research that is not queued: A's 1200 ticks become 600. The entries
    // below already hold their ticks and are taken as they are.
    source.timeFactor = 0.5f;
    // B is queued and half done; C waits in the queue unstarted; D is paused.
    source.Queue(b, SResearchEntry::kResearching, 80, 200, 600, 1200);
    source.Queue(c, SResearchEntry::kWaiting, 0, 300, 600, 600);
    source.Queue(d, SResearchEntry::kHeld, 0, 50, 600, 600);
    CResearchTree tree;
    tree.Layout(source);
    const SResearchFigures fa = tree.Find(a)->figures;
    EXPECT_EQ(fa.cost, 100);
    EXPECT_EQ(fa.totalTime, 600) << "1 minute of 1200 ticks at the player's factor";
    EXPECT_FALSE(fa.started);
    const SResearchFigures fb = tree.Find(b)->figures;
    // 200 less the 80 already paid leaves 120, and A adds its full 100.
    EXPECT_EQ(fb.cost, 120 + 100);
    EXPECT_EQ(fb.timeLeft, 600 + 600);
    EXPECT_EQ(fb.totalTime, 1200 + 600);
    EXPECT_TRUE(fb.started);
    EXPECT_EQ(fb.queueNumber, 1);
    const SResearchFigures fc = tree.Find(c)->figures;
    // All of its ticks are still left, which tells it from B, where 600 of 1200 have passed.
    EXPECT_FALSE(fc.started) << "queued, not started";
    EXPECT_EQ(fc.queueNumber, 2);
    EXPECT_EQ(fc.state, 0);
    // B's sum of 220 already contains A's 100, so each parent is counted once.
    EXPECT_EQ(fc.cost, 300 + 220);
    const SResearchFigures fd = tree.Find(d)->figures;
    EXPECT_EQ(fd.state, 1);
    EXPECT_EQ(fd.queueNumber, -1) << "a paused entry has no number";

    // Once A is invented it adds nothing to B, and a done node has no figures at all.
    source.invented.insert(a);
    // The figures are computed in the layout, so a changed set of invented researches needs a new
    // one.
    tree.Layout(source);
    EXPECT_EQ(tree.Find(b)->figures.cost, 120);
    // An invented research keeps its node, unlike a gate. Only the done flag is set, the sums are
    // zero and the last two fields are -1.
    EXPECT_EQ(tree.Find(a)->figures, (SResearchFigures{true, false, 0, 0, 0, -1, -1}));
}

// Records what the dialog would be told.
class CRecordingView final : public IResearchNodeView {
public:
    // Keeps a copy of the fresh figures and leaves the node alone. The tree itself brings the node
    // up to date, as the checks on its figures after a refresh show.
    void AdjustShownNode(SResearchNode& node, const SResearchFigures& fresh) override
    {
        told.push_back({node.research, fresh});
    }
    std::vector<std::pair<int32_t, SResearchFigures>> told;
};

TEST(ResearchTree, RefreshUpdatesTheNodesWhoseQueueEntriesChanged)
{
    CTechSource source;
    const int32_t a = source.Add("A");
    const int32_t b = source.Add("B", {a});
    const int32_t c = source.Add("C");
    source.Queue(a, SResearchEntry::kResearching, 0, 100, 1200, 1200);
    CResearchTree tree;
    tree.Layout(source);
    // Puts the nodes in the state of having been drawn where they stand, so a dirty mark found
    // later can only come from a refresh.
    for (SResearchNode* n : {tree.Find(a), tree.Find(b), tree.Find(c)}) {
        n->dirty = 0;
        n->shownColumn = n->column;
        n->shownRow = n->row;
    }
    CRecordingView view;
    // The tree compares the queue with the snapshot it took before, and with no difference the
    // view is not called.
    tree.Refresh(source, &view);
    EXPECT_TRUE(view.told.empty()) << "an unchanged queue changes nothing";

    // The entry changes in place: the same research at the same position, so only its node and
    // what hangs below it need new figures.
    source.queue[0].ticksLeft = 1000;
    source.queue[0].paid = 10;
    tree.Refresh(source, &view);
    ASSERT_EQ(view.told.size(), 2u) << "the changed entry's node and its subtree";
    // The parent is told before its child, whose figures build on the parent's.
    EXPECT_EQ(view.told[0].first, a);
    EXPECT_EQ(view.told[1].first, b);
    // 100 less the 10 now paid. B is not queued itself, but its time left is A's 1000 plus its own
    // 1200.
    EXPECT_EQ(tree.Find(a)->figures.cost, 90);
    EXPECT_EQ(tree.Find(b)->figures.timeLeft, 1000 + 1200);
    EXPECT_EQ(tree.Find(a)->dirty, 1);
    EXPECT_EQ(tree.Find(c)->dirty, 0);

    // Another entry: every root is updated.
    view.told.clear();
    source.Queue(c, SResearchEntry::kWaiting, 0, 100, 1200, 1200);
    tree.Refresh(source, &view);
    // All three nodes are told, including A and B, whose own entry is the same as before.
    EXPECT_EQ(view.told.size(), 3u);
    EXPECT_EQ(tree.Find(c)->figures.queueNumber, 2);
    // The refresh also replaced the snapshot, so the next one compares against two entries.
    EXPECT_EQ(tree.QueueSnapshot().size(), 2u);

    // A completed research is marked done at once; its figures follow with the next change.
    EXPECT_EQ(tree.OnResearchCompleted(c), tree.Find(c));
    EXPECT_TRUE(tree.Find(c)->figures.done);
    // An index without a node gives null, so a caller has to check the answer.
    EXPECT_EQ(tree.OnResearchCompleted(99), nullptr);
}

TEST(ResearchTree, TheProgressIsTheShareOfTheTotalTimePassedAndAZeroTotalIsComplete)
{
    struct SCase {
        // The share is cut to a whole number, not rounded: with 1 of 3 left, 200 / 3 gives 66.
        int32_t timeLeft, totalTime, expected;
    } const cases[] = {
        {1200, 1200, 0}, {600, 1200, 50}, {0, 1200, 100}, {1, 3, 66},
        {0, 0, 100}, {5, 0, 100}, // no time at all: complete, not a division by zero
        {1500, 1200, 0},          // more left than the total (figures of a parent added): not below 0
    };
    for (const SCase& c : cases) {
        SResearchFigures f;
        f.timeLeft = c.timeLeft;
        f.totalTime = c.totalTime;
        EXPECT_EQ(ResearchProgressPercent(f), c.expected) << c.timeLeft << " of " << c.totalTime;
    }
}

} // namespace
} // namespace research_tree_test
