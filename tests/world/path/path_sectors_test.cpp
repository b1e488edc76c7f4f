/*
 * Paints small tile maps, builds the path regions from them and compares ids, boxes, links and
 * search costs with values worked out by hand. A change to the tiles shows in the graph only after
 * a rebuild, so each test paints first, rebuilds next and looks regions up last. A rebuild
 * replaces the region objects of the sectors it covers, so a pointer taken earlier must be looked
 * up again or kept alive by a reference. One test instead compares a partial rebuild with a full
 * one over random terrain.
 */
#include "tests/world/path/path_fixture.h"

#include "core/containers/tables.h"

#include <algorithm>

#include <functional>

namespace pathtest {
namespace {

using Path::RegionId;

TEST_F(PathTest, RegionsOfOneSector)
{
    // An id of 0 means that the tile belongs to no region in that plane.
    struct Expect {
        int x, y, plane, id;
    };
    struct Case {
        const char* name;
        std::function<void()> build;
        int regions;
        std::vector<Expect> ids;
    };
    const Case cases[] = {
        {"all blocked", [] {}, 0, {{0, 0, 0, 0}, {15, 15, 1, 0}, {7, 7, 0, 0}}},
        {"passage field, all moves closed",
         [] {
             Fill({5, 5, 6, 6}, 0);
             SetField(5, 5, 0, 4);
             CloseAllMoves(5, 5, 0);
         },
         0,
         {{5, 5, 0, 0}, {5, 5, 1, 0}}},
        {"passage field, one move open",
         [] {
             // The same tile as in the case before, but a single open move is enough to give it a
             // region in each plane.
             Fill({5, 5, 6, 6}, 0);
             SetField(5, 5, 0, 4);
             CloseAllMoves(5, 5, 0);
             SetMove(5, 5, 0, Path::kSouthWest, true);
         },
         2,
         {{5, 5, 0, 1}, {5, 5, 1, 2}}},
        {"diagonal through a closed corner",
         [] {
             // The two tiles touch only at a corner, so closing that one diagonal move separates
             // them: two regions in each plane, with plane 0 numbered first here.
             Fill({3, 3, 4, 4}, 0);
             Fill({4, 4, 5, 5}, 0);
             SetMove(3, 3, 0, Path::kSouthEast, false);
         },
         4,
         {{3, 3, 0, 1}, {4, 4, 0, 2}, {3, 3, 1, 3}, {4, 4, 1, 4}}},
        {"diagonal through an open corner",
         [] {
             Fill({3, 3, 4, 4}, 0);
             Fill({4, 4, 5, 5}, 0);
         },
         2,
         {{3, 3, 0, 1}, {4, 4, 0, 1}, {4, 4, 1, 2}}},
        {"land and water share plane 0, class 1 has its own",
         [] {
             // Ids follow the order in which regions are made, not the plane: land in plane 0
             // takes 1, the plane 1 region across both halves takes 2, and water, back in plane 0,
             // takes 3.
             Fill({0, 0, 8, 16}, 0);
             Fill({8, 0, 16, 16}, 8);
         },
         3,
         {{0, 0, 0, 1}, {15, 0, 0, 3}, {0, 0, 1, 2}, {15, 15, 1, 2}}},
        {"class 11 crossed by no class",
         [] {
             Fill({0, 0, 16, 16}, 11);
         },
         0,
         {{4, 4, 0, 0}, {4, 4, 1, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one map, so the sector is blocked again to remove what the case before
        // painted.
        Fill({0, 0, 16, 16}, 15);
        c.build();
        RebuildPathSector(0, 0, 0);
        EXPECT_EQ(PathSector(0, 0, 0).GetCount(), c.regions);
        for (const Expect& e : c.ids)
            EXPECT_EQ(RegionId(e.x, e.y, 0, e.plane), e.id) << e.x << "," << e.y << " plane " << e.plane;
        for (int i = 0; i < PathSector(0, 0, 0).GetCount(); ++i) {
            const CPathRegion* r = PathSector(0, 0, 0)[i];
            // Ids start at 1, which leaves 0 free for "no region"; the region with id n sits at
            // index n - 1 of its sector.
            EXPECT_EQ(r->id, i + 1);
            EXPECT_TRUE(r->IsValid());
            // A bent region may not cover the middle of its box, so the representative has to be
            // looked up as a tile of the region itself.
            EXPECT_EQ(RegionId(r->x, r->y, 0, r->Plane()), r->id) << "representative lies in the region";
        }
    }
}

TEST_F(PathTest, RepresentativeAndBox)
{
    Fill({0, 0, 16, 16}, 15);
    // An L of land: column x = 2 from y = 1 to 12, row y = 12 from x = 2 to 10.
    Fill({2, 1, 3, 13}, 0);
    Fill({2, 12, 11, 13}, 0);
    RebuildPathSector(0, 0, 0);
    CPathRegion* r = At(2, 1);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->MovementClass(), 0);
    EXPECT_EQ(r->Layer(), 0);
    // Nearest to (8, 8) are (7, 12), (8, 12) and (9, 12), 4 each; the flood runs down the column
    // and then east along the row, so (7, 12) comes first and keeps the place.
    EXPECT_EQ(r->x, 7);
    EXPECT_EQ(r->y, 12);
    // Right and bottom are exclusive: the last column of the L is 10 and its last row 12, giving
    // 11 and 13.
    EXPECT_EQ((STileRect{r->left, r->top, r->right, r->bottom}), (STileRect{2, 1, 11, 13}));
    EXPECT_EQ(r->Key(), 1);
}

TEST_F(PathTest, CheckerboardSectorRunsOutOfIdsSafely)
{
    Fill({0, 0, 64, 64}, 15);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            if ((x + y) % 2 == 0) {
                Fill({x, y, x + 1, y + 1}, 0);
                // Tiles of one colour touch at their corners, and open diagonals would join them
                // into one region. Unlike a tile with the passage field, a plain tile keeps its
                // region with every move closed.
                CloseAllMoves(x, y, 0);
            }
    RebuildPathSector(0, 0, 0);
    // 128 regions of class 0, then class 1 would need 128 more: only 127 ids are left.
    EXPECT_EQ(PathSector(0, 0, 0).GetCount(), 255);
    EXPECT_EQ(RegionId(15, 15, 0, 0), 128);
    // The last id goes to the 127th tile of class 1: 128 + 127 = 255. The tile at (15, 15) is the
    // 128th and gets none.
    EXPECT_EQ(RegionId(13, 15, 0, 1), 255);
    EXPECT_EQ(RegionId(15, 15, 0, 1), 0);
    CPathRegionArray path;
    // The start tile has no region in this plane, which fails the query just as a missing way
    // does.
    EXPECT_EQ(QueryPath(15, 15, 0, 13, 15, 0, 1, path), -1);
    EXPECT_EQ(QueryPath(15, 15, 0, 13, 15, 0, 0, path), -1) << "isolated tiles reach nothing";
}

TEST_F(PathTest, LinksBetweenSectors)
{
    Fill({0, 0, 64, 64}, 15);
    Fill({0, 0, 32, 16}, 0);
    Rebuild();
    CPathRegion* a = At(8, 8);
    CPathRegion* b = At(24, 8);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->x, 8);
    EXPECT_EQ(b->x, 24);
    // The first link has index 0; "none" is -1.
    ASSERT_EQ(a->FindLink(b), 0);
    EXPECT_EQ(a->FindLink(a), -1);
    EXPECT_EQ(a->LinkCount(), 1);
    // 16 steps onto class-0 tiles at 4 each, the same word both ways.
    EXPECT_EQ(a->LinkWord(0), 64);
    EXPECT_EQ(b->LinkWord(b->FindLink(a)), 64);
    EXPECT_EQ(SearchRegions(a, b), 64);

    // Closing a link sets a flag beside the cost and touches one direction only: a no longer
    // reaches b, while b still reaches a for 64.
    a->SetLinkClosed(0, 1);
    EXPECT_EQ(a->LinkWord(0), 64 | CPathRegion::kClosedLink);
    EXPECT_EQ(SearchRegions(a, b), 0);
    EXPECT_EQ(SearchRegions(b, a), 64);
    a->SetLinkClosed(0, 0);
    a->SetLinkClosed(7, 1); // no such link: ignored
    EXPECT_EQ(a->LinkWord(0), 64);

    // Removal is one-sided too, so b keeps its link to a.
    a->RemoveLink(b);
    EXPECT_EQ(a->FindLink(b), -1);
    EXPECT_EQ(a->LinkCount(), 0);
    a->RemoveLink(b); // nothing left to remove
    EXPECT_EQ(b->LinkCount(), 1);
}

TEST_F(PathTest, RebuildDropsRegionsHeldElsewhere)
{
    Fill({0, 0, 64, 64}, 15);
    Fill({0, 0, 32, 16}, 0);
    Rebuild();
    // The reference keeps the old region alive through the rebuild. Without it the checks below
    // would read a freed object, and a new region could reuse its address and spoil the comparison
    // of pointers.
    TRefPtr<CPathRegion> held(At(8, 8));
    // A plain pointer is enough here, because only sector (0, 0) is rebuilt and this region lies
    // in the next one.
    CPathRegion* neighbour = At(24, 8);
    RebuildPathSector(0, 0, 0);
    EXPECT_FALSE(held->IsValid());
    EXPECT_EQ(held->LinkCount(), 0);
    EXPECT_EQ(neighbour->FindLink(held.Get()), -1);
    EXPECT_NE(At(8, 8), held.Get());
    EXPECT_TRUE(At(8, 8)->IsValid());

    ClearPathSectors(world->rect, 0);
    EXPECT_EQ(PathSector(1, 0, 0).GetCount(), 0);
}

// A summary of the graph that does not depend on the order links were made in.
std::vector<std::string> GraphSummary()
{
    std::vector<std::string> out;
    for (int layer = 0; layer < 2; ++layer)
        for (int sy = 0; sy < 16; ++sy)
            for (int sx = 0; sx < 16; ++sx)
                for (CPathRegion* r : PathSector(sx, sy, layer)) {
                    // Neighbours are written as layer and key rather than as pointers, since every
                    // rebuild makes new objects.
                    std::vector<std::string> links;
                    for (int i = 0; i < r->LinkCount(); ++i)
                        links.push_back(std::to_string(r->LinkAt(i)->Layer()) + ":" +
                                        std::to_string(r->LinkAt(i)->Key()) + "=" + std::to_string(r->LinkWord(i)));
                    std::sort(links.begin(), links.end());
                    std::string s = std::to_string(layer) + ":" + std::to_string(r->Key()) + " f" +
                                    std::to_string(r->flags) + " @" + std::to_string(r->x) + "," +
                                    std::to_string(r->y) + " [" + std::to_string(r->left) + " " +
                                    std::to_string(r->top) + " " + std::to_string(r->right) + " " +
                                    std::to_string(r->bottom) + "]";
                    for (const auto& l : links)
                        s += " " + l;
                    out.push_back(s);
                }
    return out;
}

TEST_F(PathTest, PartialRebuildMatchesFullRebuild)
{
    world->rect = {16, 16, 96, 96};
    // A fixed seed gives the same terrain on each run, so a failure can be repeated.
    uint32_t seed = 99;
    auto draw = [&seed](int n) { return static_cast<int>(DrawRandom(seed) % n); };
    auto randomise = [&](const STileRect& r) {
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) {
                const int roll = draw(100);
                // Of 100 rolls, about 70 give class 0, 10 class 8, 5 class 3 and 15 the blocked
                // class.
                const uint32_t cls = roll < 70 ? 0 : roll < 80 ? 8 : roll < 85 ? 3 : 15;
                uint32_t edges = 0;
                for (int e = 0; e < 4; ++e)
                    if (draw(100) < 85)
                        edges |= 1u << (4 + e);
                Word(x, y) = cls | edges;
            }
    };
    randomise(world->rect);
    Rebuild();
    const STileRect changes[] = {
        {40, 40, 41, 41}, // one tile inside a sector
        {47, 47, 49, 49}, // across a sector corner
        {16, 16, 30, 20}, // at the world's corner
        {70, 20, 96, 45}, // at the right edge
        {33, 60, 60, 61}, // a row across three sectors
    };
    for (const STileRect& r : changes) {
        SCOPED_TRACE(r.left * 1000 + r.top);
        randomise(r);
        // Changed tiles on a sector border also affect the links of sectors outside r, so the
        // partial rebuild has to renew those as well to match.
        RebuildPathSectors(*world, r, 0);
        const auto partial = GraphSummary();
        // Clearing first makes sure that nothing from the partial rebuild survives into the
        // summary it is compared with.
        ClearPathSectors(world->rect, 0);
        Rebuild();
        EXPECT_EQ(partial, GraphSummary());
    }
}

TEST_F(TunnelEntrance, PassageLinks)
{
    CPathRegion* top = At(5, 5, 0, 0);
    CPathRegion* down = At(40, 40, 1, 0);
    ASSERT_TRUE(top && down);
    EXPECT_EQ(top->LinkWord(top->FindLink(down)), 256 | CPathRegion::kPassageLink);
    // The exit holds a link back, but a closed one, which is why the search from it finds nothing.
    EXPECT_EQ(down->LinkWord(down->FindLink(top)), 256 | CPathRegion::kPassageLink | CPathRegion::kClosedLink);
    EXPECT_EQ(SearchRegions(top, down), 256);
    EXPECT_EQ(SearchRegions(down, top), 0) << "one way only";

    CPathRegionArray path;
    // Starts with stray bits to show that the trace overwrites them. The path has one step,
    // through a passage, so only bit 0 is set.
    uint32_t bits = 7;
    // The trace follows what the latest search left in the regions, and that was the failed one
    // from the exit, so the search is run again.
    SearchRegions(top, down);
    TraceRegionPath(top, down, path, bits);
    ASSERT_EQ(path.GetCount(), 2);
    EXPECT_EQ(path[0], top);
    EXPECT_EQ(bits, 1u);

    // Rebuilding the surface again adds the link from the entrance once more, not twice.
    Rebuild(0);
    // Only layer 0 was rebuilt: the entrance region is a new object, while the one at the exit is
    // still the same.
    top = At(5, 5, 0, 0);
    EXPECT_EQ(top->LinkCount(), 1);
    EXPECT_EQ(down->LinkCount(), 1);
}

TEST_F(PathTest, PassagesThatAddNoLink)
{
    struct Case {
        const char* name;
        int ex, ey, el;
    };
    const Case cases[] = {
        {"exit in the same region", 9, 9, 0},
        {"exit without a region", 40, 40, 1},
        {"exit on a blocked tile", 30, 30, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Passages outlive a repaint of the tiles, so the one from the case before must go.
        passages.objects.clear();
        Fill({0, 0, 64, 64}, 15);
        Fill({0, 0, 16, 16}, 0);
        AddPassage(5, 5, 0, c.ex, c.ey, c.el);
        Rebuild(0);
        Rebuild(1);
        EXPECT_EQ(At(5, 5)->LinkCount(), 0);
        EXPECT_EQ(At(5, 5, 0, 1)->LinkCount(), 0);
    }
}

TEST_F(PathTest, PassageEndNeedsThePassageField)
{
    Fill({0, 0, 16, 16}, 0);
    AddPassage(5, 5, 0, 9, 9, 1);
    int x = 5, y = 5, layer = 0;
    EXPECT_EQ(GetPassageEnd(0, x, y, layer), kPassageEndFound);
    EXPECT_EQ((std::tuple{x, y, layer}), (std::tuple{9, 9, 1}));
    // The successful call replaced the tile with the passage's end, so the start is set again.
    x = 5, y = 5, layer = 0;
    EXPECT_EQ(GetPassageEnd(1, x, y, layer), kPassageEndNone);
    // The passage object is still there; changing the tile's field alone is enough to hide it.
    SetField(5, 5, 0, 3);
    EXPECT_EQ(GetPassageEnd(0, x, y, layer), kPassageEndNone);
    // A refused call leaves the caller's tile as it was.
    EXPECT_EQ(x, 5);
    // An end past the two layers is refused.
    SetField(5, 5, 0, 4);
    passages.objects[{5, 5, 0}].ends[0].z = 5 << 13;
    EXPECT_EQ(GetPassageEnd(0, x, y, layer), kPassageEndNone);
}

} // namespace
} // namespace pathtest
