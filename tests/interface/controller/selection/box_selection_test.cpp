// Box selection over the cell lists, the turned rectangle's rows, and the periodic checks.

#include "interface/cursor/turned_rect_spans.h"
#include "tests/interface/selection_fixture.h"
#include "render/terrain_window.h"
#include "world/tiles/cell_lists.h"
#include "world/world.h"
#include "world/game/world_slots.h"
#include "tests/interface/game_interface_access.h"

#include <cmath>
#include <random>

using namespace selectiontest;

namespace {

// Checks how the controller fills its selections and keeps them valid. The box tests enter objects
// into the cell lists of a world bound to slot 0, select by rectangle and compare the resulting
// selection. The span tests work on numbers alone and compare the row spans of a turned rectangle
// with plain geometry. The tests on the bare SelectionTest fixture set up selections or groups by
// hand, change an object's flags, owner or links, and then run the validation or refresh calls.
// Objects and global state are shared between the cases of a table, so the loops reset marks and
// selections after each one.
class BoxSelectionTest : public SelectionTest {
protected:
    void SetUp() override
    {
        SelectionTest::SetUp();
        // The right and bottom edges are exclusive, so the tiles run from 0 to 63.
        m_world.rect = STileRect{0, 0, 64, 64};
        SetWorldSlot(0, &m_world);
    }
    void TearDown() override
    {
        // The cell lists and the slot refer to this fixture's objects and world, so both are let
        // go before the base class tears down.
        DeleteAllCellLists();
        SetWorldSlot(0, nullptr);
        SelectionTest::TearDown();
    }
    CSelectable* Listed(CTypeMask id, int worldPlayer, int x, int y, int layer = 0)
    {
        CSelectable* o = Make(id, worldPlayer, x, y);
        // Placing comes first: with -1, -1 the AddToCell call names no cell, so the cell has to
        // follow from the object's position.
        o->PlaceAt(x, y, layer);
        m_world.AddToCell(o, -1, -1);
        return o;
    }
    CWorld m_world;
};

} // namespace

// The same objects serve all rows, each with one reason to be taken or left out. Cells are four
// tiles wide, so object a at (10, 10) lies in cell (2, 2) and is listed in (3, 2) as well. A box
// from 8 to 14 touches both cells and meets it twice, yet may select it only once. The passive and
// the unselectable object appear in no expected list.
TEST_F(BoxSelectionTest, TheTileRectangleTakesTheVisibleObjectsOfItsLayerOnce)
{
    CSelectable* a = Listed(ClassId::Unit, kLocal, 10, 10);
    m_world.AddToCell(a, 3, 2); // a large object is listed in a second cell
    CSelectable* b = Listed(ClassId::Unit, kLocal, 12, 11);
    CSelectable* hidden = Listed(ClassId::Unit, kLocal, 11, 11);
    hidden->seen = 0;
    CSelectable* tunnel = Listed(ClassId::Unit, kLocal, 11, 10, 1);
    CSelectable* far = Listed(ClassId::Unit, kLocal, 30, 30);
    Listed(ClassId::Passive, kLocal, 10, 11);
    Listed(ClassId::Unit, kLocal, 11, 12)->recordFlags = CursorRecordFlag::NotSelectable;
    // An enemy inside the box gives way to own units and is taken only when it is alone there.
    CSelectable* enemy = Listed(ClassId::Unit, kForeign, 13, 13);

    struct SCase {
        const char* what;
        std::vector<CSelectable*> before;
        int x1, y1, x2, y2, layer, mode;
        std::vector<CGameObject*> after;
    };
    // Mode 0 replaces, 1 adds and 2 removes. In the remove row the box ends at 11, so b at x = 12
    // stays; the hidden unit is inside but stays too, since only visible objects are touched. The
    // lists are compared in order: when adding, the old entries come first.
    const SCase cases[] = {
        {"replace: own units, the enemy refused beside them", {far}, 8, 8, 14, 14, 0, 0, {a, b}},
        {"corners in any order", {far}, 14, 14, 8, 8, 0, 0, {a, b}},
        {"add keeps the others", {far}, 8, 8, 14, 14, 0, 1, {far, a, b}},
        {"remove takes exactly the visible ones inside", {a, hidden, b, far}, 8, 8, 11, 11, 0, 2, {hidden, b, far}},
        {"one tile", {far}, 10, 10, 10, 10, 0, 0, {a}},
        {"the tunnel level", {}, 8, 8, 14, 14, 1, 0, {tunnel}},
        {"nothing visible keeps the selection", {far}, 11, 11, 11, 11, 0, 0, {far}},
        {"a lone enemy", {}, 13, 13, 13, 13, 0, 0, {enemy}},
        {"corners off the map", {}, -5, -5, 10, 10, 0, 0, {a}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        Preselect(c.before);
        // Reset for each case, so that the limit of one acknowledgement below counts this call
        // alone.
        for (auto& o : m_objects)
            o->acknowledged = 0;
        m_controller->SelectInTileRect(c.x1, c.y1, c.x2, c.y2, c.layer, c.mode);
        EXPECT_EQ(Selection(), c.after);
        EXPECT_LE(a->acknowledged, 1) << "each object is handled once";
        // The object's own mark has to agree with its place in the list, also when a replacing box
        // threw it out.
        EXPECT_EQ(far->Selected(), std::find(c.after.begin(), c.after.end(), far) != c.after.end());
        Preselect({});
        // The marks live on the objects, apart from the list, so they are cleared by hand to keep
        // one case from leaking into the next.
        for (auto& o : m_objects)
            o->ClearFlagBits(ObjectFlag::Selected);
    }
}

// A full turn is 256 steps, so 128 is half a turn and 32 an eighth. The two points stay opposite
// corners whatever the angle. With (10, 15) and (20, 15) at an eighth turn the shape is a diamond
// of radius 5 around (15, 15): the unit at (15, 12) is 3 away and inside, while (19, 11) and (11,
// 11) are 4 + 4 = 8 away and outside. Corners on the diagonal itself leave a rectangle without
// width, which holds only the tiles on that line.
TEST_F(BoxSelectionTest, TheViewRectangleFollowsTheCameraTurn)
{
    CSelectable* onDiagonal = Listed(ClassId::Unit, kLocal, 15, 15);
    CSelectable* corner = Listed(ClassId::Unit, kLocal, 20, 20);
    CSelectable* offDiagonal = Listed(ClassId::Unit, kLocal, 19, 11);
    CSelectable* diamondInside = Listed(ClassId::Unit, kLocal, 15, 12);
    CSelectable* diamondOutside = Listed(ClassId::Unit, kLocal, 11, 11);
    struct SCase {
        const char* what;
        int x1, y1, x2, y2, angle;
        std::vector<CGameObject*> after;
    };
    const SCase cases[] = {
        {"unturned: the tile rectangle",
         10,
         10,
         20,
         20,
         0,
         {diamondOutside, diamondInside, offDiagonal, onDiagonal, corner}},
        {"half a turn is the same rectangle",
         20,
         20,
         10,
         10,
         128,
         {diamondOutside, diamondInside, offDiagonal, onDiagonal, corner}},
        {"an eighth turn along the diagonal leaves the line", 10, 10, 20, 20, 32, {diamondOutside, onDiagonal, corner}},
        {"an eighth turn across a row makes a diamond", 10, 15, 20, 15, 32, {diamondInside, onDiagonal}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        m_controller->SelectInViewRect(c.x1, c.y1, c.x2, c.y2, 0, c.angle, 0);
        std::vector<CGameObject*> got = Selection();
        std::vector<CGameObject*> want = c.after;
        // Sorted by address on both sides, because the order in which the rows are searched is not
        // under test here.
        std::sort(got.begin(), got.end());
        std::sort(want.begin(), want.end());
        EXPECT_EQ(got, want);
        Preselect({});
        for (auto& o : m_objects)
            o->ClearFlagBits(ObjectFlag::Selected);
    }
}

// Every tile whose centre lies well inside the turned rectangle is in its row's span; no tile
// whose centre lies well outside is; all lie in the world.
TEST(TurnedRectSpans, CoverTheInsideAndNothingFarOutside)
{
    // The fixed seed gives the same rectangles on each run, so a failure can be repeated.
    std::mt19937 random(1234);
    // The second world does not start at zero, which brings out mix-ups between world and array
    // coordinates.
    const STileRect worlds[] = {{0, 0, 256, 256}, {16, 32, 144, 160}};
    int insideChecked = 0, outsideChecked = 0;
    for (int round = 0; round < 400; ++round) {
        const STileRect& world = worlds[round % 2];
        // The upper bound is exclusive like the world's edges, whereas the distribution includes
        // both ends, hence hi - 1.
        auto in = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi - 1)(random); };
        const int x1 = in(world.left, world.right), y1 = in(world.top, world.bottom);
        const int x2 = in(world.left, world.right), y2 = in(world.top, world.bottom);
        const int angle = in(0, 256);
        const double a = angle * 3.1415926535 / 128;
        // u and v are the rectangle's two side directions, at right angles and of length 1. At
        // angle 0 u points along y and v against x.
        const double ux = -std::sin(a), uy = std::cos(a), vx = -uy, vy = ux;
        // Positions are tile centres in 256ths of a tile: tile 3 lies at 3 * 256 + 128 = 896.
        const double p1x = x1 * 256 + 128, p1y = y1 * 256 + 128, p3x = x2 * 256 + 128, p3y = y2 * 256 + 128;
        const double cx = (p1x + p3x) / 2, cy = (p1y + p3y) / 2;
        // The two points are opposite corners, so the way from the centre to one of them,
        // projected on each direction, gives half of each side. At angle 0 halfU is half the
        // height and halfV half the width.
        const double halfU = std::abs((p1x - cx) * ux + (p1y - cy) * uy);
        const double halfV = std::abs((p1x - cx) * vx + (p1y - cy) * vy);
        // Keep to rectangles the world holds whole, so that no corner is clamped.
        bool whole = true;
        // Steps of two give only the signs -1 and 1, so the loops visit the four corners.
        for (int su = -1; su <= 1; su += 2)
            for (int sv = -1; sv <= 1; sv += 2) {
                const double x = cx + su * halfU * ux + sv * halfV * vx, y = cy + su * halfU * uy + sv * halfV * vy;
                whole = whole && x >= world.left * 256 && x < world.right * 256 && y >= world.top * 256 &&
                        y < world.bottom * 256;
            }
        // Skipped rounds check nothing; the counters after the loop make sure that enough rounds
        // remain.
        if (!whole)
            continue;
        CTileRowSpans spans;
        ComputeTurnedRectSpans(world, x1, y1, x2, y2, angle, spans);
        CCellRowSpans cells;
        ReduceSpansToCells(spans, cells);
        // Rows outside the world are visited as well, since a span that is not empty there is an
        // error.
        for (int y = 0; y < 256; ++y) {
            const STileSpan s = spans[size_t(y)];
            if (!s.IsEmpty()) {
                ASSERT_TRUE(world.Contains(s.min, y) && world.Contains(s.max, y)) << "row " << y;
                // Four tile rows share one cell row, rows 20 to 23 for instance cell row 5. Its
                // span must enclose each of theirs and may therefore be wider than a single one
                // needs.
                ASSERT_LE(cells[size_t(y / 4)].min, s.min / 4);
                ASSERT_GE(cells[size_t(y / 4)].max, s.max / 4);
            }
            for (int x = world.left; x < world.right && y >= world.top && y < world.bottom; ++x) {
                const double dx = x * 256 + 128 - cx, dy = y * 256 + 128 - cy;
                // Signed distances past the sides: negative inside, positive outside.
                const double du = std::abs(dx * ux + dy * uy) - halfU, dv = std::abs(dx * vx + dy * vy) - halfV;
                const bool covered = !s.IsEmpty() && x >= s.min && x <= s.max;
                // Inside means more than half a tile within both sides, outside more than one and
                // a half tiles beyond one of them. Tiles in between may go either way, which
                // leaves room for the rounding of the spans.
                if (du < -128 && dv < -128) {
                    ++insideChecked;
                    ASSERT_TRUE(covered) << "inside tile " << x << "," << y << " angle " << angle;
                } else if (du > 384 || dv > 384) {
                    ++outsideChecked;
                    ASSERT_FALSE(covered) << "outside tile " << x << "," << y << " angle " << angle;
                }
            }
        }
    }
    EXPECT_GT(insideChecked, 10000) << "the rounds were not vacuous";
    EXPECT_GT(outsideChecked, 10000);
}

TEST(TurnedRectSpans, CornersAreClampedIntoTheWorld)
{
    const STileRect world{16, 16, 48, 48};
    CTileRowSpans spans;
    ComputeTurnedRectSpans(world, 0, 0, 100, 30, 20, spans);
    // Both given corners lie outside this world. Counting rows shows that they were moved to its
    // edge and the rectangle was not simply dropped.
    int rows = 0;
    for (int y = 0; y < 256; ++y) {
        if (spans[size_t(y)].IsEmpty())
            continue;
        ++rows;
        EXPECT_TRUE(world.Contains(spans[size_t(y)].min, y) && world.Contains(spans[size_t(y)].max, y));
    }
    EXPECT_GT(rows, 0);
    CCellRowSpans cells;
    // Equal corners leave a rectangle without extent, so the angle must not matter: tile 20 alone
    // remains, in cell 20 / 4 = 5. The spans still hold the rectangle from above, whose rows could
    // show up in cell rows 4 or 6 if they were not reset.
    ComputeTurnedRectSpans(world, 20, 20, 20, 20, 77, spans);
    ReduceSpansToCells(spans, cells);
    EXPECT_EQ(spans[20].min, 20);
    EXPECT_EQ(spans[20].max, 20);
    EXPECT_EQ(cells[5].min, 5);
    EXPECT_TRUE(cells[4].IsEmpty() && cells[6].IsEmpty()) << "one tile, one cell";
}

// Each unit but the first breaks one condition: alive, placed, visible, or owned by a player of
// this world. A platoon is judged by its members instead, so the one with members stays although
// it is neither alive, placed nor visible, and the one without is dropped.
TEST_F(SelectionTest, ValidationDropsWhatMayNoLongerBeSelected)
{
    CSelectable* fine = Make(ClassId::Unit, kLocal);
    CSelectable* dying = Make(ClassId::Unit, kLocal);
    dying->ClearFlagBits(ObjectFlag::Alive);
    CSelectable* lifted = Make(ClassId::Unit, kLocal);
    lifted->ClearFlagBits(ObjectFlag::Placed);
    CSelectable* hidden = Make(ClassId::Unit, kLocal);
    hidden->seen = 0;
    CSelectable* platoon = Make(ClassId::Platoon, kLocal);
    platoon->ClearFlagBits(ObjectFlag::Alive | ObjectFlag::Placed);
    platoon->seen = 0;
    platoon->members = true;
    CSelectable* emptyPlatoon = Make(ClassId::Platoon, kLocal);
    emptyPlatoon->ClearFlagBits(ObjectFlag::Alive);
    CSelectable* moved = Make(ClassId::Unit, kOwnElsewhere);
    CSelectable* dead = Make(ClassId::Unit, kLocal);
    Preselect({fine, dying, lifted, dead, hidden, platoon, emptyPlatoon, moved});
    // Killed only after it was selected, so that the validation meets a dead entry in the list.
    dead->Kill();
    CSelectable* elsewhere = Make(ClassId::Unit, kOwnElsewhere);
    Preselect({elsewhere}, 1);

    EXPECT_EQ(m_controller->ValidateSelections(), 1) << "the current selection changed";
    EXPECT_EQ(Selection(), (std::vector<CGameObject*>{fine, platoon}));
    EXPECT_EQ(Selection(1), std::vector<CGameObject*>{elsewhere}) << "world 1's own object stays there";
    for (CSelectable* o : {dying, lifted, hidden, emptyPlatoon, moved})
        EXPECT_FALSE(o->Selected());
    EXPECT_TRUE(dead->Selected()) << "dead entries are only released";
    EXPECT_EQ(m_controller->ValidateSelections(), 0) << "nothing more to drop";

    // The unit now belongs to the player of world 0 but is selected in world 1, so it is dropped
    // there. The result stays 0 because it reports only the current world's selection.
    moved->owner = &m_worldPlayers[kLocal];
    Preselect({moved}, 1);
    EXPECT_EQ(m_controller->ValidateSelections(), 0) << "another world's change needs no refresh";
    EXPECT_EQ(TestAccess::Selection(*m_controller).selections[1], nullptr) << "the emptied array is deleted";
}

// The selection is empty throughout, so a result of 1 can only come from the commanding object. It
// is let go once it is no longer visible, and also when it belongs to another player.
TEST_F(SelectionTest, TheCommandingObjectIsDroppedWhenItMayNotAct)
{
    m_controller->SetWorldPlayer(&m_worldPlayers[kLocal]);
    CSelectable* commander = Make(ClassId::Building, kLocal);
    TestAccess::Order(*m_controller).commandingObject = TRefPtr<CGameObject>(commander);
    EXPECT_EQ(m_controller->ValidateSelections(), 0);
    EXPECT_EQ(TestAccess::Order(*m_controller).commandingObject.Get(), commander);
    commander->seen = 0;
    EXPECT_EQ(m_controller->ValidateSelections(), 1);
    EXPECT_EQ(TestAccess::Order(*m_controller).commandingObject.Get(), nullptr);
    TestAccess::Order(*m_controller).commandingObject = TRefPtr<CGameObject>(Make(ClassId::Building, kForeign));
    EXPECT_EQ(m_controller->ValidateSelections(), 1) << "another player's";
    EXPECT_EQ(TestAccess::Order(*m_controller).commandingObject.Get(), nullptr);
}

TEST_F(SelectionTest, ARemovedObjectsSuccessorOnItsTileBecomesTheSelection)
{
    struct SCase {
        const char* what;
        CTypeMask removedClass;
        int32_t removedKind, removedType;
        CTypeMask occupantClass; // 0: none
        int32_t occupantKind, occupantType;
        int occupantLink; // 0 none, 1 the removed object, 2 an object of type 7, 3 an object of type 8
        bool linkedUnitCarries;
        int expected; // 0 none, 1 the occupant, 2 the unit on the tile
    };
    // The class of the removed object decides what may follow. A kind-12 building accepts the
    // building on its tile. Another building needs a kind-12 building linked to it, or else the
    // linked unit on the tile that carries it. A linked unit needs a building of its own type,
    // where a kind-12 building counts with the type of the unit it links to: its own type 1 with a
    // linked type 7 matches, its own type 7 with an empty link does not.
    const SCase cases[] = {
        {"a building of kind 12 is followed by the building on its tile", ClassId::Building, 12, -1, ClassId::Building,
         0, -1, 0, false, 1},
        {"another building by a kind-12 building holding it", ClassId::Building, 3, -1, ClassId::Building, 12, -1, 1,
         false, 1},
        {"a kind-12 building holding another object is no successor", ClassId::Building, 3, -1, ClassId::Building, 12,
         -1, 3, false, 0},
        {"then the linked unit that carries it", ClassId::Building, 3, -1, ClassId::Building, 12, -1, 3, true, 2},
        {"a linked unit by a building of its type", ClassId::LinkedUnit, 0, 7, ClassId::Building, 0, 7, 0, false, 1},
        {"of another type: none", ClassId::LinkedUnit, 0, 7, ClassId::Building, 0, 8, 0, false, 0},
        {"a kind-12 building counts with its unit's type", ClassId::LinkedUnit, 0, 7, ClassId::Building, 12, 1, 2,
         false, 1},
        {"... and with an empty link not at all", ClassId::LinkedUnit, 0, 7, ClassId::Building, 12, 7, 0, false, 0},
        {"a linked unit over a unit: none", ClassId::LinkedUnit, 0, 7, ClassId::Unit, 0, 7, 0, false, 0},
        {"a plain unit has none", ClassId::Unit, 0, 7, ClassId::Building, 0, 7, 0, false, 0},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        CSelectable* removed = Make(c.removedClass, kLocal, 20, 21);
        removed->templateKind = c.removedKind;
        removed->typeWord = c.removedType;
        // No longer being alive is what makes the validation drop the object and look for a
        // successor.
        removed->ClearFlagBits(ObjectFlag::Alive);
        CSelectable* other = Make(ClassId::Unit, kLocal);
        CSelectable* occupant = c.occupantClass != 0 ? Make(c.occupantClass, kLocal, 20, 21) : nullptr;
        CSelectable* held = Make(ClassId::Unit, kLocal);
        held->typeWord = c.occupantLink == 2 ? 7 : 8;
        if (occupant != nullptr) {
            occupant->templateKind = c.occupantKind;
            occupant->typeWord = c.occupantType;
            occupant->unitLink = c.occupantLink == 1 ? removed : c.occupantLink >= 2 ? held : nullptr;
            occupant->SetFlagBits(ObjectFlag::Selected); // marked, though in no selection
            m_queries.occupants[{20, 21}] = occupant;
        }
        // A linked unit stands on the tile in every case, so the rows that expect nobody also show
        // that one carrying nothing is refused.
        CSelectable* carrier = Make(ClassId::LinkedUnit, kLocal, 20, 21);
        carrier->carried = c.linkedUnitCarries ? removed : nullptr;
        m_queries.units[{20, 21}] = carrier;
        Preselect({other, removed});

        m_controller->ValidateSelections();
        CSelectable* successor = c.expected == 1 ? occupant : c.expected == 2 ? carrier : nullptr;
        if (successor != nullptr) {
            EXPECT_EQ(Selection(), std::vector<CGameObject*>{successor});
            EXPECT_TRUE(successor->Selected());
            EXPECT_FALSE(other->Selected()) << "the rest of the selection went";
            // The successor takes over silently, without the acknowledgement a selected unit
            // gives.
            EXPECT_EQ(successor->acknowledged, 0);
        } else {
            EXPECT_EQ(Selection(), std::vector<CGameObject*>{other});
        }
        EXPECT_FALSE(removed->Selected());
        // The selection and both lookup maps are emptied before the objects they refer to are
        // dropped.
        Preselect({});
        m_queries.occupants.clear();
        m_queries.units.clear();
        m_objects.clear();
    }
}

// Group 0 loses the dead and the foreign unit. Group 1 holds a transporter that is now in world 1,
// and the group follows it there, while the dead transporter is dropped. Group 2 holds a plain
// unit that changed worlds, which leaves its group instead of moving it.
TEST_F(SelectionTest, GroupsLoseMembersThatLeftTheirWorldOrPlayer)
{
    CSelectable* stays = Make(ClassId::Unit, kLocal);
    CSelectable* dying = Make(ClassId::Unit, kLocal);
    dying->ClearFlagBits(ObjectFlag::Alive);
    CSelectable* foreign = Make(ClassId::Unit, kForeign);
    CSelectable* moved = Make(ClassId::Unit, kOwnElsewhere);
    CSelectable* ferry = Make(ClassId::Transporter, kOwnElsewhere);
    CSelectable* sunk = Make(ClassId::Transporter, kLocal);
    sunk->ClearFlagBits(ObjectFlag::Alive);
    TestAccess::Groups(*m_controller).groups.SetSize(3);
    TestAccess::Groups(*m_controller).groups[0].members.Add(stays);
    TestAccess::Groups(*m_controller).groups[0].members.Add(dying);
    TestAccess::Groups(*m_controller).groups[0].members.Add(foreign);
    TestAccess::Groups(*m_controller).groups[1].members.Add(ferry);
    TestAccess::Groups(*m_controller).groups[1].members.Add(sunk);
    TestAccess::Groups(*m_controller).groups[2].members.Add(moved);
    // The mark is an index from zero, so it points at the third group, the one that ends up empty.
    TestAccess::Groups(*m_controller).lastMark = 2;
    // The byte on an object is the group's index plus one, so group 0 is stored as 1. The value
    // 255 stands for no group.
    for (int32_t n = 0; n < 3; ++n)
        for (int32_t i = 0; i < TestAccess::Groups(*m_controller).groups[n].members.GetCount(); ++i)
            static_cast<CSelectable*>(TestAccess::Groups(*m_controller).groups[n].members[i])
                ->SetGroupByte(uint8_t(n + 1));

    m_controller->ValidateGroups();
    EXPECT_EQ(TestAccess::Groups(*m_controller).groups[0].members.GetCount(), 1);
    EXPECT_EQ(TestAccess::Groups(*m_controller).groups[0].members[0], stays);
    EXPECT_EQ(TestAccess::Groups(*m_controller).groups[1].world, 1) << "the transporter took its group to its world";
    EXPECT_EQ(TestAccess::Groups(*m_controller).groups[1].members.GetCount(), 1);
    EXPECT_EQ(TestAccess::Groups(*m_controller).groups[2].members.GetCount(), 0);
    EXPECT_EQ(TestAccess::Groups(*m_controller).lastMark, -1) << "the marked group became empty";
    // Those that left are in no group any more; the others keep their group's number.
    for (CSelectable* left : {dying, foreign, sunk, moved})
        EXPECT_EQ(left->GetGroupByte(), 255);
    EXPECT_EQ(stays->GetGroupByte(), 1);
    EXPECT_EQ(ferry->GetGroupByte(), 2);
}

TEST_F(SelectionTest, ACommandChangeRefreshesTheSelectionsOfItsWorld)
{
    CSelectable* a = Make(ClassId::Unit, kLocal);
    CSelectable* b = Make(ClassId::Unit, kLocal);
    CSelectable* given = Make(ClassId::Unit, kLocal);
    m_controller->MarkCommandChanged(a);
    m_controller->MarkCommandChanged(Make(ClassId::Unit, kOwnElsewhere));
    EXPECT_EQ(TestAccess::Selection(*m_controller).selectionRefresh, 1);
    // One bit for each world: the unit in world 0 sets 1 and the one in world 1 sets 2, together
    // 3.
    EXPECT_EQ(TestAccess::Selection(*m_controller).refreshWorlds, 3);

    Preselect({a, given, b});
    given->owner = &m_worldPlayers[kForeign]; // handed to another player
    m_controller->RefreshSelectionsAfterCommand();
    EXPECT_EQ(Selection(), (std::vector<CGameObject*>{a, b}));
    EXPECT_FALSE(given->Selected());

    Preselect({a});
    // Set to zero so that the acknowledgement counted below can only come from the refresh, which
    // selects the lone object anew.
    a->acknowledged = 0;
    m_controller->RefreshSelectionsAfterCommand();
    EXPECT_EQ(Selection(), std::vector<CGameObject*>{a}) << "a lone object is put back";
    EXPECT_TRUE(a->Selected());
    EXPECT_EQ(a->acknowledged, 1);
}

// Adding appends to the list, while selecting clears the marks of the former entries and leaves
// the new object alone, even an enemy. A slot past the end reads as null, and selecting null
// deletes the array instead of leaving it empty.
TEST_F(SelectionTest, SelectingOneObjectReplacesTheSelection)
{
    CSelectable* a = Make(ClassId::Unit, kLocal);
    CSelectable* b = Make(ClassId::Unit, kLocal);
    CSelectable* enemy = Make(ClassId::Unit, kForeign);
    Preselect({a});
    m_controller->AddObjectToSelection(b);
    EXPECT_EQ(Selection(), (std::vector<CGameObject*>{a, b}));
    m_controller->SelectObject(enemy);
    EXPECT_EQ(Selection(), std::vector<CGameObject*>{enemy});
    EXPECT_FALSE(a->Selected() || b->Selected());
    EXPECT_EQ(m_controller->SelectionCount(), 1);
    EXPECT_EQ(m_controller->GetSelectionSlot(0), enemy);
    EXPECT_EQ(m_controller->GetSelectionSlot(1), nullptr);
    m_controller->SelectObject(nullptr);
    EXPECT_EQ(TestAccess::Selection(*m_controller).selections[0], nullptr);
}

// The world's far edges are exclusive and the result is inclusive, so a right edge of 64 clamps to
// 63 and a bottom edge of 96 to 95. In the second row 0 becomes 16, 20 becomes 32 and 90 becomes
// 63, while 50 is kept. A window of negative corners collapses onto the world's first tile.
TEST_F(BoxSelectionTest, TheViewIsClampedToTheWorldWithItsCornersOrdered)
{
    // The window is global, so it is put back after the table for the tests that follow.
    const STerrainWindow saved = TerrainWindow();
    m_world.rect = STileRect{16, 32, 64, 96};
    struct SCase {
        const char* what;
        int32_t x0, y0, x1, y1;
        STileRect clamped; // inclusive
    };
    const SCase cases[] = {
        {"inside", 20, 40, 30, 50, {20, 40, 30, 50}},
        {"partly outside", 0, 20, 90, 50, {16, 32, 63, 50}},
        {"beyond the far edges", 60, 90, 200, 200, {60, 90, 63, 95}},
        {"the empty window of a view", -1, -1, -2, -2, {16, 32, 16, 32}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        TerrainWindow().Set(c.x0, c.y0, c.x1, c.y1);
        EXPECT_EQ(m_controller->ClampViewToWorld(), c.clamped);
    }
    TerrainWindow() = saved;
    // With the slot empty there is nothing to clamp to, and the result is a rectangle of zeros.
    SetWorldSlot(0, nullptr);
    EXPECT_EQ(m_controller->ClampViewToWorld(), STileRect{}) << "no world";
}
