/*
 * Checks object searches on a small fake map, the shared list they fill, and the tile lines of
 * TraceCellLine. SearchFixture puts a red searcher at tile 33,33 and the tests place enemies,
 * allies and ownerless objects around it. A search fills one list that lies outside the searcher;
 * tests read it through Found() or directly, and the fixture empties it at its end. The searches
 * for a single object return it with a reference that the caller must release. The two tests with
 * random crowds recompute the best object from the unsorted list and expect the direct search to
 * return the same one.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/io/streams/memory_stream.h"
#include "objects/sight/found_objects.h"
#include "objects/sight/object_search.h"
#include "tests/objects/sight/sight_fakes.h"

using namespace sighttest;

namespace {

// Template records of units by movement class (bits 3-5 of value 43) and of artefacts.
class SearchFixture : public SightFixture {
public:
    // Bit 0 of the seen mask stands for red throughout, so 0x0001 makes an object visible to the
    // searcher. The searcher carries that bit too, so where a search leaves it out, being unseen
    // is not the reason.
    SearchFixture()
    {
        // The class sits above three other bits, so class 3 is stored as 3 << 3 = 24.
        services.AddRecord(10, "tank", "m").numbers[43] = 0 << 3;
        services.AddRecord(11, "amphibian", "m").numbers[43] = 1 << 3;
        services.AddRecord(12, "boat", "m").numbers[43] = 2 << 3;
        services.AddRecord(13, "plane", "m").numbers[43] = 3 << 3;
        // Value 29 is the mask that FindNearestArtefact matches its kind against; bit 17 of value
        // 23 is what SearchFilter::OwnerlessA looks for.
        services.AddRecord(20, "crate", "m").numbers[29] = 0x4;
        services.AddRecord(21, "wreck", "m").numbers[23] = 1 << 17;
        searcher = &Put(&red, 33, 33);
        searcher->SetSeenMask(0x0001);
    }
    // The list outlives the fixture and holds a reference to each found object. This body runs
    // before the base class is destroyed, so the references are given back while the fixture's
    // world still exists.
    ~SearchFixture() { ClearFoundObjects(); }

    // An enemy (blue) that red sees.
    TestActive& Enemy(int tileX, int tileY, int layer = 0, int32_t templateRef = 1, uint32_t classId = ClassId::Active)
    {
        // The class is set on the object and not in its record, so one template can serve as a
        // unit, a building or a plain active object.
        TestActive& object = Put(&blue, tileX, tileY, layer, templateRef);
        object.classId = classId;
        object.SetSeenMask(0x0001);
        return object;
    }
    // Returns the list in its present order, which is by distance only after SortFoundObjects. The
    // pointers carry no reference of their own. BeginFoundObjects is false for an empty list, and
    // must come first because a new search leaves the index at the end.
    std::vector<CGameObject*> Found()
    {
        std::vector<CGameObject*> found;
        if (!searcher->BeginFoundObjects())
            return found;
        while (CGameObject* object = searcher->NextFoundObject())
            found.push_back(object);
        return found;
    }

    // Found() reads through this pointer, so a test that searches with another object points it
    // there first.
    TestActive* searcher = nullptr;
};

// Takes the reference a search hands out.
CGameObject* Take(CGameObject* object)
{
    // The pointer stays good for comparing after the release, because the fixture still holds its
    // own reference. Null, for nothing found, passes through.
    if (object != nullptr)
        object->Release();
    return object;
}

// Holds the four low filter bits. The ownerless and NotDisabled filters are not among them, and
// tests add those where they need them.
constexpr uint32_t kAllFilters = 0x0F;

} // namespace

// The radius counts cells, not tiles: tile 34,34 shares the searcher's cell, while 36,33 is only
// three tiles away and already needs radius 1.
TEST(ObjectSearchTest, RadiusZeroLooksOnlyAtTheOwnCell)
{
    SearchFixture f;
    TestActive& sameCell = f.Enemy(34, 34);
    f.Enemy(36, 33); // the next cell
    f.searcher->FindObjectsAround(kAllFilters, SearchPlayers::Enemies, 15, 0);
    EXPECT_EQ(f.Found(), (std::vector<CGameObject*>{&sameCell}));
    f.searcher->FindObjectsAround(kAllFilters, SearchPlayers::Enemies, 15, 1);
    // The count is 2 and not 3, so the second search dropped the first one's entry for sameCell
    // before it filled the list.
    EXPECT_EQ(f.Found().size(), 2u);
}

TEST(ObjectSearchTest, FindsOnlyOnTheSearchersLayer)
{
    SearchFixture f;
    TestActive& below = f.Make(&f.red, 33, 33, 1);
    // From here on the search starts on layer 1, so the enemy at 34,33 on layer 0 is nearer than
    // the one in the tunnel and must still be passed over.
    f.searcher = &below;
    f.Enemy(34, 33, 0);
    TestActive& inTunnel = f.Enemy(35, 33, 1);
    f.searcher->FindObjectsAround(kAllFilters, SearchPlayers::Enemies, 15, 3);
    EXPECT_EQ(f.Found(), (std::vector<CGameObject*>{&inTunnel}));
    EXPECT_EQ(Take(below.FindNearestTarget(3)), &inTunnel);
}

// The enemies are made in an order that is not their order by distance, so the sorted result can't
// come from the order of creation.
TEST(ObjectSearchTest, FoundObjectsAreKeyedByDistanceAndIteratedAfterBegin)
{
    SearchFixture f;
    TestActive& far = f.Enemy(40, 33);
    TestActive& near = f.Enemy(34, 34);
    TestActive& middle = f.Enemy(33, 37);
    f.searcher->FindObjectsAround(kAllFilters, SearchPlayers::Enemies, 15, 3);
    EXPECT_EQ(f.searcher->GetFoundCount(), 3);
    // A new search leaves the index at its end.
    EXPECT_EQ(f.searcher->NextFoundObject(), nullptr);
    f.searcher->SortFoundObjects();
    EXPECT_EQ(f.Found(), (std::vector<CGameObject*>{&near, &middle, &far}));
    // The nearest is one tile off on both axes: 256 for one axis plus half of 256 for the other
    // makes 384. The others lie 4 and 7 tiles away in a straight line and sort behind it.
    EXPECT_EQ(FoundObjectsList()[0].key, 256 + 128);
    EXPECT_EQ(near.GetRefCount(), 2); // the list holds one reference
    // Clearing gives back the list's reference, so only the fixture's own is left, and an emptied
    // list refuses to begin.
    f.searcher->ClearFoundObjects();
    EXPECT_EQ(near.GetRefCount(), 1);
    EXPECT_FALSE(f.searcher->BeginFoundObjects());
}

TEST(ObjectSearchTest, CandidatesMustBeWantedSeenAndNotIgnored)
{
    SearchFixture f;
    TestActive& enemy = f.Enemy(34, 33);
    // Enemy() has already set mask 0x0001; the next call replaces it instead of adding a bit, or
    // red would still see this object.
    TestActive& unseen = f.Enemy(35, 33);
    unseen.SetSeenMask(0x0004); // seen by the ally only
    f.Enemy(36, 33, 0, 3);      // template says searches ignore it
    TestActive& ally = f.Put(&f.green, 33, 35);
    ally.SetSeenMask(0x0001);
    TestActive& own = f.Put(&f.red, 33, 36);
    own.SetSeenMask(0x0001);
    TestActive& wreck = f.Put(nullptr, 32, 33, 0, 21);
    wreck.classId = ClassId::Passive;
    wreck.SetSeenMask(0x0001);

    struct Case {
        uint32_t filters;
        uint32_t players;
        std::vector<CGameObject*> found;
    };
    // Each row names one group of players, and the last two name none, so that only the ownerless
    // filters can let an object in.
    const std::vector<Case> cases = {
        {kAllFilters, SearchPlayers::Enemies, {&enemy}},
        {kAllFilters, SearchPlayers::Allies, {&ally}},
        {kAllFilters, SearchPlayers::Own, {&own}}, // never the searcher itself
        {kAllFilters | SearchFilter::OwnerlessA, 0, {&wreck}},
        {kAllFilters | SearchFilter::OwnerlessB, 0, {}}, // the wreck has value 23 bit 17 only
    };
    for (const Case& c : cases) {
        f.searcher->FindObjectsAround(c.filters, c.players, 15, 2);
        f.searcher->SortFoundObjects();
        EXPECT_EQ(f.Found(), c.found) << "filters " << c.filters << " players " << c.players;
    }
}

// An amphibian counts as ground or water by the tile under it, and an aircraft as ground once it
// has landed. The two amphibians share a template and differ only in their tile.
TEST(ObjectSearchTest, FiltersByMovementClassAircraftAndDisable)
{
    SearchFixture f;
    TestActive& tank = f.Enemy(34, 33, 0, 10, ClassId::Unit);
    TestActive& boat = f.Enemy(35, 33, 0, 12, ClassId::Unit);
    TestActive& amphibianAshore = f.Enemy(36, 33, 0, 11, ClassId::Unit);
    TestActive& amphibianAfloat = f.Enemy(37, 33, 0, 11, ClassId::Unit);
    // Tile words are stored in rows of 256, so this index is x = 37, y = 33, the tile of
    // amphibianAfloat.
    f.world.tileWords[size_t(33 * 256 + 37)] = 9; // a water tile
    TestActive& flying = f.Enemy(33, 34, 0, 13, ClassId::Unit);
    flying.aircraft = 1;
    flying.moving = 1;
    TestActive& parked = f.Enemy(33, 35, 0, 13, ClassId::Unit);
    parked.aircraft = 1;
    parked.landed = 1;
    // This one keeps class Active instead of Unit, and the ground, water and flying filters each
    // let it through. Only NotDisabled drops it, as the last row shows.
    TestActive& disabled = f.Enemy(33, 36, 0, 1);
    disabled.SetFlagBits(ObjectFlag::Disabled);

    using V = std::vector<CGameObject*>;
    struct Case {
        uint32_t filters;
        V found;
    };
    const std::vector<Case> cases = {
        {SearchFilter::GroundUnits, {&tank, &amphibianAshore, &parked, &disabled}},
        {SearchFilter::WaterUnits, {&boat, &amphibianAfloat, &disabled}},
        {SearchFilter::FlyingAircraft, {&flying, &disabled}},
        {SearchFilter::FlyingAircraft | SearchFilter::NotDisabled, {&flying}},
    };
    for (const Case& c : cases) {
        f.searcher->FindObjectsAround(c.filters, SearchPlayers::Enemies, 15, 2);
        V found = f.Found();
        V expected = c.found;
        // Both sides are sorted by address, so a row need not know the order in which the search
        // met its objects.
        std::sort(found.begin(), found.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(found, expected) << "filters " << c.filters;
    }
}

// An object has exactly one armament class: flag 0x1 gives class 0x2, 0x2 gives 0x4, 0x8 gives
// 0x8, and no flag gives 0x1. The rows that expect nothing ask for the other three classes, such
// as 0xD = 15 - 2.
TEST(ObjectSearchTest, ArmamentClassesFollowTheMountFlags)
{
    struct Case {
        uint32_t mountFlags;
        uint32_t classes;
        bool found;
    };
    const Case cases[] = {
        {0x1, 0x2, true},  {0x1, 0xD, false}, {0x2, 0x4, true},  {0x2, 0xB, false}, {0x8, 0x8, true},
        {0x8, 0x7, false}, {0x0, 0x1, true},  {0x0, 0xE, false}, {0x3, 0x2, true}, // bit 0 decides first
    };
    for (const Case& c : cases) {
        // A new fixture for each row keeps the enemies of earlier rows out of the count.
        SearchFixture f;
        f.Enemy(34, 33).mountFlags = c.mountFlags;
        f.searcher->FindObjectsAround(kAllFilters, SearchPlayers::Enemies, c.classes, 1);
        EXPECT_EQ(f.searcher->GetFoundCount(), c.found ? 1 : 0) << c.mountFlags << " / " << c.classes;
    }
}

TEST(ObjectSearchTest, BuildingsNeedTheirFilterBit)
{
    SearchFixture f;
    f.Enemy(34, 33, 0, 1, ClassId::Building);
    f.searcher->FindObjectsAround(SearchFilter::GroundUnits, SearchPlayers::Enemies, 15, 1);
    EXPECT_EQ(f.searcher->GetFoundCount(), 0);
    f.searcher->FindObjectsAround(SearchFilter::Buildings, SearchPlayers::Enemies, 15, 1);
    EXPECT_EQ(f.searcher->GetFoundCount(), 1);
}

// The values are chosen so that the criteria disagree: weak has the fewest hit points (10), yet
// scratched has lost the larger share.
TEST(ObjectSearchTest, BestObjectByCriterion)
{
    SearchFixture f;
    TestActive& near = f.Enemy(34, 33);
    TestActive& healthy = f.Enemy(37, 33);
    TestActive& weak = f.Enemy(33, 37);
    TestActive& scratched = f.Enemy(30, 33);
    TestActive& stunned = f.Enemy(33, 30);
    for (TestActive* o : {&near, &healthy, &weak, &scratched, &stunned})
        o->SetMaxHitPoints(100);
    near.SetHitPoints(100);
    healthy.SetHitPoints(100);
    weak.SetHitPoints(10);
    weak.SetMaxHitPoints(20); // 50 % of its maximum
    scratched.SetHitPoints(40);
    stunned.SetHitPoints(60);
    // All five enemies use record 1, so they share this threshold of 5; only stunned takes
    // electric damage, and its 9 exceeds it.
    f.services.records[1].numbers[19] = 5; // disable threshold
    stunned.TakeElectricDamage(9, nullptr);

    struct Case {
        int criterion;
        CGameObject* best;
    };
    // Criterion 3 must give null although five candidates are in range. Near and healthy tie at
    // 100 hit points for Strongest.
    const Case cases[] = {
        {SearchCriterion::Nearest, &near},
        {SearchCriterion::Weakest, &weak},
        {SearchCriterion::Strongest, &near}, // the first of two equal ones stays
        {SearchCriterion::MostDisabled, &stunned},
        {SearchCriterion::MostDamaged, &scratched}, // 40 % beats 50 %; full health never counts
        {3, nullptr},
    };
    for (const Case& c : cases) {
        CGameObject* best = f.searcher->FindBestObject(kAllFilters, SearchPlayers::Enemies, c.criterion, 15, 3);
        EXPECT_EQ(best, c.best) << "criterion " << c.criterion;
        if (best != nullptr) {
            // One reference is the fixture's and one came with the result. Without the release,
            // the count for near would be 3 when Strongest returns it again.
            EXPECT_EQ(best->GetRefCount(), 2);
            best->Release();
        }
    }
}

// The only candidate is in range and passes the filters, so null shows that full health rules it
// out and not merely ranks it last.
TEST(ObjectSearchTest, MostDamagedIgnoresObjectsAtFullHealth)
{
    SearchFixture f;
    TestActive& full = f.Enemy(34, 33);
    full.SetMaxHitPoints(100);
    full.SetHitPoints(100);
    EXPECT_EQ(f.searcher->FindBestObject(kAllFilters, SearchPlayers::Enemies, SearchCriterion::MostDamaged, 15, 2),
              nullptr);
}

// A building is returned only when no unit is in range. The unit 7 tiles away beats the building
// next to the searcher, and a closer unit beats both, even with a second building nearer than it.
TEST(ObjectSearchTest, NearestEnemyPrefersUnits)
{
    SearchFixture f;
    TestActive& building = f.Enemy(34, 33, 0, 1, ClassId::Building);
    EXPECT_EQ(Take(f.searcher->FindNearestEnemy(kAllFilters, 4)), &building);
    TestActive& farUnit = f.Enemy(40, 33, 0, 10, ClassId::Unit);
    EXPECT_EQ(Take(f.searcher->FindNearestEnemy(kAllFilters, 4)), &farUnit);
    TestActive& nearerUnit = f.Enemy(37, 34, 0, 10, ClassId::Unit);
    f.Enemy(35, 33, 0, 1, ClassId::Building);
    EXPECT_EQ(Take(f.searcher->FindNearestEnemy(kAllFilters, 4)), &nearerUnit);
}

TEST(ObjectSearchTest, NearestArtefactOfAKind)
{
    SearchFixture f;
    auto artefact = [&f](int x, int y, int32_t ref) -> TestActive& {
        TestActive& object = f.Put(nullptr, x, y, 0, ref);
        object.classId = ClassId::Artefact;
        object.SetSeenMask(0x0001);
        return object;
    };
    f.services.AddRecord(22, "ammo", "m").numbers[29] = 0x1;
    artefact(34, 33, 22); // nearest, wrong kind
    // This crate is 3 tiles across and 1 down, a distance of 768 + 128 = 896, against 1280 for the
    // crate 5 tiles away. The two nearer artefacts fail by kind and by sight.
    TestActive& crate = artefact(36, 34, 20);
    artefact(38, 33, 20);                     // farther
    artefact(35, 33, 20).SetSeenMask(0x0002); // nearer, but red does not see it
    EXPECT_EQ(Take(f.searcher->FindNearestArtefact(0x4, 3)), &crate);
    EXPECT_EQ(Take(f.searcher->FindNearestArtefact(0x8, 3)), nullptr);
}

TEST(ObjectSearchTest, InsideWorldAndMountIndexes)
{
    SearchFixture f; // the world covers tiles 0..63
    // Tiles run from 0 to 63 and layers are 0 and 1, so the calls below fail by one coordinate
    // each. Mount indexes run from 0 to 3.
    EXPECT_TRUE(f.searcher->IsInsideWorld(63, 0, 1));
    EXPECT_FALSE(f.searcher->IsInsideWorld(64, 0, 0));
    EXPECT_FALSE(f.searcher->IsInsideWorld(-1, 5, 0));
    EXPECT_FALSE(f.searcher->IsInsideWorld(5, 5, 2));
    EXPECT_TRUE(CActive::IsMountIndex(3));
    EXPECT_FALSE(CActive::IsMountIndex(4));
    EXPECT_FALSE(CActive::IsMountIndex(-1));
}

namespace {

// Traces a line and writes its tiles as text, in the order they were added, so that a test row can
// state the whole path.
std::string Line(int x0, int y0, int x1, int y1, int mode)
{
    SMapPosition a;
    a.x = uint16_t(x0);
    a.y = uint16_t(y0);
    SMapPosition b;
    b.x = uint16_t(x1);
    b.y = uint16_t(y1);
    CDynArray<SMapPosition> out;
    // If TraceCellLine did not empty the array, the start tile would appear twice in the text.
    out.Add(a); // emptied first
    TraceCellLine(a, b, mode, out);
    std::string text;
    for (const SMapPosition& p : out) {
        EXPECT_EQ(p.z, 0);
        // Coordinates are unsigned 16-bit values, so one step before 0 is stored as 65535; the
        // cast prints it as -1.
        text += "(" + std::to_string(int16_t(p.x)) + "," + std::to_string(int16_t(p.y)) + ")";
    }
    return text;
}

} // namespace

TEST(TileLineTest, SingleAndDoubleLines)
{
    struct Case {
        int x0, y0, x1, y1, mode;
        const char* tiles;
    };
    // A single line has no diagonal steps: from 10,10 to 13,13 it takes 3 + 3 steps over 7 tiles,
    // y first. The other modes add a neighbour after each tile, at y - 1 for mode 0 and at x - 1
    // for mode 2.
    const Case cases[] = {
        {10, 10, 13, 10, kSingleLine, "(10,10)(11,10)(12,10)(13,10)"},
        {10, 10, 13, 13, kSingleLine, "(10,10)(10,11)(11,11)(11,12)(12,12)(12,13)(13,13)"},
        {13, 10, 10, 10, kSingleLine, "(13,10)(12,10)(11,10)(10,10)"},
        {10, 10, 10, 10, kSingleLine, "(10,10)"},
        {10, 10, 10, 12, kSingleLine, "(10,10)(10,11)(10,12)"},
        {10, 10, 13, 10, 0, "(10,10)(10,9)(11,10)(11,9)(12,10)(12,9)(13,10)(13,9)"},
        {10, 10, 10, 12, 2, "(10,10)(9,10)(10,11)(9,11)(10,12)(9,12)"},
        {0, 0, 2, 0, 0, "(0,0)(0,-1)(1,0)(1,-1)(2,0)(2,-1)"}, // beside the plane's edge
    };
    for (const Case& c : cases)
        EXPECT_EQ(Line(c.x0, c.y0, c.x1, c.y1, c.mode), c.tiles)
            << c.x0 << "," << c.y0 << " -> " << c.x1 << "," << c.y1 << " mode " << c.mode;
}

TEST(TileLineTest, LongLinesStayConnected)
{
    // Every tile of a single line touches the one before it along one axis.
    for (const auto& [x1, y1] : std::vector<std::pair<int, int>>{{40, 17}, {3, 60}, {255, 255}, {0, 254}, {77, 5}}) {
        SMapPosition a;
        a.x = 20;
        a.y = 30;
        SMapPosition b;
        b.x = uint16_t(x1);
        b.y = uint16_t(y1);
        CDynArray<SMapPosition> out;
        TraceCellLine(a, b, kSingleLine, out);
        // Stops here on an empty line, since the checks below read the first and the last element.
        ASSERT_GT(out.GetCount(), 0);
        EXPECT_EQ(out[0], a);
        EXPECT_EQ(out[out.GetCount() - 1], b);
        for (int i = 1; i < out.GetCount(); ++i) {
            const int dx = std::abs(int(out[i].x) - int(out[i - 1].x));
            const int dy = std::abs(int(out[i].y) - int(out[i - 1].y));
            // A sum of 0 would be a tile listed twice, and 2 a diagonal step or a gap.
            EXPECT_EQ(dx + dy, 1) << "step " << i << " to " << x1 << "," << y1;
        }
    }
}

TEST(ObjectSearchTest, NearestByRingsMatchesTheRowByRowScan)
{
    // Random crowds, with many equal distances (objects on tile centres), against the first
    // nearest object of the row-by-row list that FindObjects fills.
    uint32_t state = 7;
    // Returns 0 to range - 1 from a fixed seed, so a failing round can be run again. The high half
    // is used because the low bits of such a generator repeat quickly. From 7 the state becomes
    // 3429651764, its high half is 52332, and next(24) gives 12.
    auto next = [&state](int range) {
        state = state * 1103515245u + 12345u;
        return int((state >> 16) % uint32_t(range));
    };
    for (int round = 0; round < 40; ++round) {
        SearchFixture f;
        f.searcher->PlaceAt(20 + next(24), 20 + next(24));
        const int count = 1 + next(30);
        for (int i = 0; i < count; ++i)
            f.Enemy(next(64), next(64));
        const int radius = next(12);
        // The list must stay unsorted here: its row-by-row order decides which of several equally
        // near objects is expected.
        f.searcher->FindObjectsAround(kAllFilters, SearchPlayers::Enemies, 15, radius);
        CGameObject* expected = nullptr;
        int32_t best = 0;
        for (int32_t i = 0; i < FoundObjectsList().GetCount(); ++i) {
            // The strict comparison keeps the first of equal keys, and FindNearestTarget has to
            // settle ties the same way.
            if (expected == nullptr || FoundObjectsList()[i].key < best) {
                expected = FoundObjectsList()[i].object;
                best = FoundObjectsList()[i].key;
            }
        }
        EXPECT_EQ(Take(f.searcher->FindNearestTarget(radius)), expected) << "round " << round;
    }
}

TEST(ObjectSearchTest, BestObjectMatchesTheCandidateList)
{
    // Random crowds with scattered hit points and disable counters, where objects that fail the
    // tests (unseen, allied, on the other layer, disabled, not active for MostDisabled) often hold
    // the best values: the best object is the first strictly best one of the row-by-row list that
    // FindObjects fills.
    uint32_t state = 11;
    auto next = [&state](int range) {
        state = state * 1103515245u + 12345u;
        return int((state >> 16) % uint32_t(range));
    };
    // Nearest is left out, as it has its own test above. With 60 rounds each of these four gets
    // 15.
    const int criteria[] = {SearchCriterion::Weakest, SearchCriterion::Strongest, SearchCriterion::MostDisabled,
                            SearchCriterion::MostDamaged};
    for (int round = 0; round < 60; ++round) {
        SearchFixture f;
        f.services.records[1].numbers[19] = 3; // disable threshold
        f.searcher->PlaceAt(20 + next(24), 20 + next(24));
        const int count = 1 + next(40);
        for (int i = 0; i < count; ++i) {
            // About a quarter of the objects are allies on either layer, and about a quarter of
            // the enemies are on layer 1, so many objects near the searcher must be turned down.
            TestActive& object = next(4) == 0 ? f.Put(&f.green, next(64), next(64), next(2))
                                              : f.Enemy(next(64), next(64), next(4) == 0 ? 1 : 0);
            if (next(4) == 0)
                object.SetSeenMask(0x0004);
            if (next(5) == 0)
                object.classId = ClassId::MapEffect; // a map object that is not active
            // Maximum and hit points are drawn separately. A maximum of 0, about one in three,
            // covers objects that have no share of health to compare.
            object.SetMaxHitPoints(next(3) == 0 ? 0 : 1 + next(8));
            object.SetHitPoints(next(10));
            object.TakeElectricDamage(next(7), nullptr);
        }
        const uint32_t filters = next(2) == 0 ? kAllFilters : kAllFilters | SearchFilter::NotDisabled;
        const int radius = next(14);
        const int criterion = criteria[round % 4];
        // This list has already passed the filter, player, sight and layer tests, so the loop
        // below adds only what each criterion asks for.
        f.searcher->FindObjects(filters, SearchPlayers::Enemies, 15, f.searcher->GetPosition(), radius);
        CGameObject* expected = nullptr;
        int bestValue = 0;
        for (int32_t i = 0; i < FoundObjectsList().GetCount(); ++i) {
            CGameObject* object = FoundObjectsList()[i].object;
            const int hitPoints = object->GetHitPoints();
            const int maximum = object->GetMaxHitPoints();
            int value = 0;
            if (criterion == SearchCriterion::Weakest) {
                // Negated, so that one comparison for the largest value serves all criteria: 3 hit
                // points give -3, which beats -7.
                value = -hitPoints;
            } else if (criterion == SearchCriterion::Strongest) {
                value = hitPoints;
            } else if (criterion == SearchCriterion::MostDisabled) {
                value = object->GetDisableCounter() - object->GetDisableThreshold();
                // The first pick must have reached its threshold: with 3, a counter of 2 gives -1
                // and is skipped, while 3 gives 0 and is taken. Later ones must beat that value,
                // so none below the threshold can win.
                if (!IsKind(object->GetClassId(), ClassId::Active) || (expected == nullptr && value <= -1))
                    continue;
            } else {
                // Keeps a maximum of 0 out of the division below, and leaves out undamaged
                // objects.
                if (maximum <= 0 || hitPoints >= maximum)
                    continue;
                // Whole percent, negated: 3 of 8 gives 300 / 8 = 37, so -37 beats the -50 of 4 of
                // 8.
                value = -(hitPoints * 100 / maximum);
            }
            // The null test is needed because most values here can be negative and would never
            // exceed the starting 0. The strict comparison keeps the first of equals.
            if (expected == nullptr || value > bestValue) {
                expected = object;
                bestValue = value;
            }
        }
        EXPECT_EQ(Take(f.searcher->FindBestObject(filters, SearchPlayers::Enemies, criterion, 15, radius)), expected)
            << "round " << round << " criterion " << criterion;
    }
}

TEST(ObjectSearchTest, OwnRaceTemplatesAndOwnBuildings)
{
    SearchFixture f;
    f.red.race = 2;
    // In each pair the first number is the table and the second the race. Only 100 has both the
    // unit table 4 and red's race 2; 101 and 102 miss by one number each.
    f.services.tables = {{100, {4, 2}}, {101, {3, 2}}, {102, {4, 1}}};
    EXPECT_TRUE(f.searcher->IsOwnRaceTemplate(100));
    EXPECT_FALSE(f.searcher->IsOwnRaceTemplate(101)); // not a unit table
    EXPECT_FALSE(f.searcher->IsOwnRaceTemplate(102)); // another race
    EXPECT_FALSE(f.searcher->IsOwnRaceTemplate(103)); // no such record
    EXPECT_FALSE(f.searcher->IsOwnRaceTemplate(-1));
    // Without an owner there is no race to compare, so even the template that fits red is refused.
    TestActive& ownerless = f.Make(nullptr, 10, 10);
    EXPECT_FALSE(ownerless.IsOwnRaceTemplate(100));

    EXPECT_EQ(f.searcher->FindOwnBuilding(6), nullptr);
    EXPECT_EQ(f.searcher->FindOwnBuildingNear(7), nullptr);
    EXPECT_EQ(ownerless.FindOwnBuilding(6), nullptr);
    // Three building searches were made but only two were passed on to the players: the ownerless
    // object got null without asking. The log also shows the searcher's player and tile being
    // handed over.
    EXPECT_EQ(f.players.talk, (std::vector<std::string>{"building 6 for 0 from 33,33", "near 7 for 0 from 33,33"}));
}

TEST(ObjectSearchTest, FoundListLoadNeedsAnObjectStream)
{
    SearchFixture f;
    f.Enemy(34, 33);
    f.searcher->FindObjectsAround(kAllFilters, SearchPlayers::Enemies, 15, 1);
    // The list must hold something before the load, or the count of 0 at the end would not show
    // that it was emptied.
    ASSERT_EQ(FoundObjectsList().GetCount(), 1);
    // One element: an object reference cannot come from a plain stream.
    uint32_t bytes[3] = {1, 0, 0};
    void* block = bytes;
    int length = sizeof bytes;
    CMemoryStream plain(&block, &length, kStreamRead);
    // The first word announces one element, so the load gets as far as reading a reference, which
    // a plain stream can't supply. It returns 0, marks the stream as failed, and the old entry is
    // gone as well.
    EXPECT_EQ(FoundObjectsList().Load(&plain), 0);
    EXPECT_FALSE(plain.IsGood());
    EXPECT_EQ(FoundObjectsList().GetCount(), 0); // emptied first
}
