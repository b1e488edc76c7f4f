// The unit built-ins that unit scripts call: receivers, pending orders, result registers, tile
// and heading queries, weapons and abilities.
#include "tests/units/unit_fixture.h"

#include <cmath>
#include <random>

#include "objects/active/active_services.h"
#include "objects/equipment.h"
#include "players/player.h"
#include "players/world/world_player.h"
#include "script/builtins/builtin_table.h"
#include "script/builtins/native_table.h"
#include "units/movement/point_heading.h"

namespace {

using namespace unittest;

// Indices of the unit built-ins.
std::vector<int> UnitBuiltinIndices()
{
    // Both ranges include their ends: 91 indices from 18 to 108, 21 from 172 to 192, and two
    // single ones make 114.
    std::vector<int> indices;
    for (int i = 18; i <= 108; ++i)
        indices.push_back(i);
    for (int i = 172; i <= 192; ++i)
        indices.push_back(i);
    indices.push_back(323);
    indices.push_back(324);
    return indices;
}

// Mounted objects of a given class (weapons 0x102, ability equipment 0x402).
class ClassedEquipment : public CEquipment {
public:
    explicit ClassedEquipment(CTypeMask id) : m_id(id) {}
    // The class comes from the constructor and not from a template record, so a test can mount a
    // weapon that was never initialised from one.
    uint32_t GetClassId() const override { return m_id; }

private:
    CTypeMask m_id;
};

// A building of a kind (template value 33) standing on a tile.
class KindBuilding : public CActive {
public:
    uint32_t GetClassId() const override { return ClassId::Building; }
};

// A unit whose searches find one given object and hand it back counted, as the real searches do.
class FindingUnit : public CUnit {
public:
    // Borrowed: the test sets it and keeps the object alive. Null makes each search come back
    // empty.
    CGameObject* found = nullptr;
    // Each successful search adds one reference that its caller must release, otherwise the
    // object's count grows with every call.
    CGameObject* Found()
    {
        if (found != nullptr)
            found->AddRef();
        return found;
    }
    // The search arguments are ignored, so these tests cover what a built-in does with the result,
    // not which filter or range it passes on.
    CGameObject* FindBestObject(uint32_t, uint32_t, int, uint32_t, int) override { return Found(); }
    CGameObject* FindNearestTarget(int) override { return Found(); }
    CGameObject* FindNearestTargetFiltered(uint32_t, int) override { return Found(); }
    CGameObject* FindNearestEnemy(uint32_t, int) override { return Found(); }
};

class UnitBuiltinsTest : public UnitTest {
protected:
    // Calls built-in `index` with the receiver and the argument words.
    uint32_t Call(int index, CGameObject* receiver, std::vector<uint32_t> args = {}, bool* ended = nullptr)
    {
        // A null receiver becomes word 0. The cast picks the CRefPersistent base, the type under
        // which the tests make and compare handles.
        std::vector<uint32_t> words{receiver != nullptr ? handles.HandleOf(static_cast<CRefPersistent*>(receiver)) : 0};
        words.insert(words.end(), args.begin(), args.end());
        // Missing arguments become 0 and surplus ones are cut off, which lets one test pass eight
        // words to built-ins of any length.
        words.resize(size_t(GetBuiltinDescriptor(index).WordCount()), 0);
        SBuiltinCall call{index, words};
        const uint32_t result = CallBuiltin(call);
        // Copied after the call, since the built-in reports through the call record whether the
        // script has to stop.
        if (ended != nullptr)
            *ended = call.endScriptCall;
        return result;
    }
    static uint32_t I(int value) { return uint32_t(value); }

    // A unit placed on a tile of the patch and kept busy, so that orders stay pending.
    CUnit* PlacedUnit(int x, int y, int32_t templateRef = kRover)
    {
        CUnit* unit = MakeUnit(templateRef);
        EXPECT_EQ(unit->PlaceOnTile(x, y, 0, 0, 1, 0), 1);
        unit->SetStateWord(CommandableState::Waiting);
        return unit;
    }
};

TEST_F(UnitBuiltinsTest, EveryEntryIsBoundAndAnswersZeroForANullReceiver)
{
    CUnit* unit = PlacedUnit(5, 6);
    // This query also fills the result registers from tile (5, 6). Built-in 42 reads the 6 back
    // after the loop, which shows that no null-receiver call overwrote them.
    ASSERT_EQ(Call(43, unit), 5u) << "home tile: the unit's own without a building";
    for (int index : UnitBuiltinIndices()) {
        EXPECT_TRUE(IsBuiltinBound(index)) << index;
        // Starts as true, so the check below passes only if the call's own flag was copied over
        // it.
        bool ended = true;
        // The arguments are all nonzero, so an answer of 0 comes from the missing receiver and not
        // from empty arguments.
        EXPECT_EQ(Call(index, nullptr, std::vector<uint32_t>(8, 3), &ended), 0u) << index;
        EXPECT_FALSE(ended) << index << " writes no error and lets the script go on";
    }
    EXPECT_EQ(Call(42, unit), 6u) << "the registers were left alone";
    EXPECT_EQ(unit->GetOrder().command, OrderNumber::None);
}

TEST_F(UnitBuiltinsTest, OrdersArePendingWithTheirArgumentsAndOnlyInsideTheWorld)
{
    struct Case {
        int index;
        std::vector<uint32_t> args;
        uint16_t order;
        // value4 is compared in every case. It takes the single argument of 95 (96) and the fourth
        // of 99 (7), while 100 has no fourth argument and yields 1, and 105 and 106 yield 255.
        int16_t v1, v2, v3, v4;
    } cases[] = {
        {94, {}, 14, 0, 0, 0, 0},
        {95, {96}, 11, 0, 0, 0, 96},
        {96, {}, 13, 0, 0, 0, 0},
        {97, {}, 12, 0, 0, 0, 0},
        {99, {3, 4, 0, 7}, 10, 3, 4, 0, 7},
        {100, {3, 4, 1}, 10, 3, 4, 1, 1},
        {101, {3, 4, 0}, 9, 3, 4, 0, 0},
        {102, {3, 4, 0}, 8, 3, 4, 0, 0},
        {103, {3, 4, 0}, 7, 3, 4, 0, 0},
        {104, {3, 4, 0}, 6, 3, 4, 0, 0},
        {105, {3, 4, 0}, 5, 3, 4, 0, 255},
        {106, {3, 4, 1}, 4, 3, 4, 1, 255},
        {107, {15, 15, 0}, 3, 15, 15, 0, 0},
        {108, {0, 0, 1}, 2, 0, 0, 1, 0},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Each case gets its own tile, because a tile holding another unit cannot be entered. The
        // 14 cases fill x 1 to 14 of row 10, and the next unit, with n at 14, starts at (1, 11).
        CUnit* unit = PlacedUnit(1 + n % 14, 10 + n / 14);
        ++n;
        // Set beforehand so that the check at the end of the loop proves the new order cleared it.
        unit->SetFlagBits(UnitFlag::ApproachingEntry);
        Call(c.index, unit, c.args);
        const SUnitOrder& order = unit->GetOrder();
        EXPECT_EQ(order.command, c.order) << c.index;
        // Shorter argument lists carry no tile, so value1 to value3 are left unchecked for them.
        if (c.args.size() >= 3) {
            EXPECT_EQ(order.value1, c.v1) << c.index;
            EXPECT_EQ(order.value2, c.v2) << c.index;
            EXPECT_EQ(order.value3, c.v3) << c.index;
        }
        EXPECT_EQ(order.value4, c.v4) << c.index;
        EXPECT_FALSE(unit->HasFlags(UnitFlag::ApproachingEntry)) << c.index;
    }
    // Each entry breaks one bound: x 16, y 16, x -1 and layer 2. Tile (15, 15) and layer 1 are
    // accepted in the cases above.
    for (std::vector<uint32_t> outside : {std::vector<uint32_t>{16, 3, 0}, {3, 16, 0}, {I(-1), 3, 0}, {3, 3, 2}}) {
        CUnit* unit = PlacedUnit(1 + n % 14, 10 + n / 14);
        ++n;
        // Two different order built-ins go to the same unit, so a command of None means that both
        // refused the tile.
        Call(108, unit, outside);
        Call(105, unit, outside);
        EXPECT_EQ(unit->GetOrder().command, OrderNumber::None) << outside[0] << " " << outside[1] << " " << outside[2];
    }
}

TEST_F(UnitBuiltinsTest, StateQueries)
{
    m_services.records[kRover].numbers[UnitValue::Kind] = UnitKind::Deployable;
    CUnit* unit = PlacedUnit(4, 4);
    unit->SetStateWord(CommandableState::Idle);
    EXPECT_EQ(Call(48, unit), 1u) << "free";
    EXPECT_EQ(Call(88, unit), 1u) << "may deploy";
    EXPECT_EQ(Call(89, unit), 0u);
    EXPECT_EQ(Call(74, unit), 1u) << "a ground unit is always on the ground";
    unit->SetFlagBits(UnitFlag::HoldPosition);
    EXPECT_EQ(Call(48, unit), 0u) << "holding its position";
    unit->SetFlagBits(UnitFlag::Moving);
    EXPECT_EQ(Call(88, unit), 0u) << "not while moving";
    unit->ClearFlagBits(UnitFlag::Moving);
    unit->SetStateWord(2);
    EXPECT_EQ(Call(88, unit), 0u) << "not out of state 0";
    EXPECT_EQ(Call(89, unit), 1u) << "state 2 is deployed";
    // The record changes under a living unit, so the answer has to follow the template as it
    // stands now and not a value kept from creation.
    m_services.records[kRover].numbers[UnitValue::Kind] = 0;
    unit->SetStateWord(CommandableState::Idle);
    EXPECT_EQ(Call(88, unit), 0u) << "not deployable";
    // The argument runs against the flag: 0 makes the unit hold its position and 1 releases it.
    Call(49, unit, {0});
    EXPECT_TRUE(unit->HasFlags(UnitFlag::HoldPosition));
    Call(49, unit, {1});
    EXPECT_FALSE(unit->HasFlags(UnitFlag::HoldPosition)) << "released";
    // The unit stands on (4, 4) in layer 0, and the three queries return those coordinates and
    // that layer.
    EXPECT_EQ(Call(80, unit), 4u) << "a unit at rest stops on its own tile";
    EXPECT_EQ(Call(79, unit), 4u);
    EXPECT_EQ(Call(78, unit), 0u);

    CUnit* flyer = MakeUnit(kFlyer);
    EXPECT_EQ(Call(74, flyer), 0u) << "an air unit off its tile layer";
    // For an air unit the answer follows this flag. The flyer was never placed on a tile.
    flyer->SetFlagBits(UnitFlag::StandsOnLayer);
    EXPECT_EQ(Call(74, flyer), 1u);
}

TEST_F(UnitBuiltinsTest, QueueForStoreAsksTheScriptAndQueuesOnce)
{
    CWorldPlayer owner;
    CUnit* unit = PlacedUnit(4, 4);
    unit->SetOwner(&owner);
    // A nonzero answer from the script keeps the unit out of the queue, so the variable must be 0
    // whenever built-in 19 is meant to add it.
    unit->GetScript()->SetVariableWord(Var::Leave, 1);
    Call(19, unit);
    EXPECT_EQ(owner.unitsAwaitingStore.GetCount(), 0) << "the script answers event 8: it stays";
    unit->GetScript()->SetVariableWord(Var::Leave, 0);
    Call(19, unit);
    Call(19, unit);
    ASSERT_EQ(owner.unitsAwaitingStore.GetCount(), 1) << "queued once";
    EXPECT_EQ(owner.unitsAwaitingStore[0], unit);

    CWorldPlayer other;
    // The record is shared by every rover, the first unit included. It is set back to 0 below
    // before more rovers are queued.
    m_services.records[kRover].numbers[UnitValue::Kind] = UnitKind::NotStorable;
    CUnit* kept = PlacedUnit(5, 4);
    kept->SetOwner(&other);
    CUnit* flyer = MakeUnit(kFlyer);
    flyer->SetOwner(&other);
    Call(19, kept);
    Call(19, flyer);
    EXPECT_EQ(other.unitsAwaitingStore.GetCount(), 0) << "never stored, and no air units";

    // The world player's tick offers a queued unit to the owner once its script asks to be
    // stored: refused, it waits; taken, it leaves the list. A unit whose script no longer asks,
    // or that went into a tunnel or to another owner, leaves without being offered.
    struct CStore : CPlayer {
        // Notes each offer, refused or not, and answers with take: 0 leaves the unit waiting and 1
        // accepts it.
        int StoreUnit(CGameObject* offeredUnit, CWorldPlayer*) override
        {
            offered.push_back(offeredUnit);
            return take;
        }
        std::vector<CGameObject*> offered;
        int take = 0;
    } store;
    owner.owner = &store;
    // The unit queued above still has Leave at 0, so this pass drops it without an offer and the
    // list starts empty for the next part.
    owner.ProcessStoreQueue();
    EXPECT_EQ(owner.unitsAwaitingStore.GetCount(), 0) << "its script does not ask yet";
    EXPECT_TRUE(store.offered.empty());
    m_services.records[kRover].numbers[UnitValue::Kind] = 0;
    CUnit* tunnel = PlacedUnit(6, 4);
    CUnit* given = PlacedUnit(7, 4);
    for (CUnit* u : {unit, tunnel, given}) {
        u->SetOwner(&owner);
        // Queue first, then set Leave. The other way round, built-in 19 would see the nonzero
        // answer and add nothing.
        Call(19, u);
        u->GetScript()->SetVariableWord(Var::Leave, 1);
    }
    ASSERT_EQ(owner.unitsAwaitingStore.GetCount(), 3);
    SMapPosition below = tunnel->GetPosition();
    // One layer is 1 << kLayerShift in z, so this moves the unit one layer down and leaves x and y
    // alone.
    below.z = uint16_t(below.z + (1 << kLayerShift));
    tunnel->SetPosition(below, tunnel->GetDirection(), 0);
    // The unit changes owner while it is still listed with the old one, which is the case the
    // queue has to notice.
    given->SetOwner(&other);
    owner.ProcessStoreQueue();
    EXPECT_EQ(store.offered, std::vector<CGameObject*>{unit});
    ASSERT_EQ(owner.unitsAwaitingStore.GetCount(), 1) << "refused, it waits";
    store.take = 1;
    owner.ProcessStoreQueue();
    // The same unit was offered a second time. The list keeps the earlier refused offer, so the
    // size goes from 1 to 2.
    EXPECT_EQ(store.offered.size(), 2u);
    EXPECT_EQ(owner.unitsAwaitingStore.GetCount(), 0) << "taken";
    // store is declared after owner and is destroyed first, so the link is cut before it would
    // dangle.
    owner.owner = nullptr;
}

// The search built-ins keep a tile or a handle of what they found, never a reference: a script
// that searches every tick must not keep its enemies alive.
TEST_F(UnitBuiltinsTest, SearchesGiveTheFoundObjectsReferenceBack)
{
    CUnit* enemy = PlacedUnit(7, 9);
    auto* searcher = new FindingUnit;
    ASSERT_EQ(searcher->InitFromTemplate(kRover), 1);
    searcher->found = enemy;
    // The baseline is taken before any search. Every search below adds a reference, so an equal
    // count afterwards means each one was given back.
    const int32_t before = enemy->GetRefCount();
    const uint32_t enemyHandle = handles.HandleOf(static_cast<CRefPersistent*>(enemy));
    // These two answer 1 for a find, while the next group answers with the handle of the found
    // object.
    for (const int index : {53, 54})
        EXPECT_EQ(Call(index, searcher, {15, 8}), 1u) << index;
    for (const int index : {55, 56, 57, 65})
        EXPECT_EQ(Call(index, searcher, {15, 1, 0, 15}), enemyHandle) << index;
    EXPECT_EQ(enemy->GetRefCount(), before);
    searcher->found = nullptr;
    EXPECT_EQ(Call(55, searcher, {15}), 0u);
    searcher->Release();
}

TEST_F(UnitBuiltinsTest, MoveToObjectGoesToTheObjectsTileOrABuildingsExit)
{
    CUnit* unit = PlacedUnit(2, 2);
    CUnit* other = PlacedUnit(7, 9);
    Call(98, unit, {0});
    EXPECT_EQ(unit->GetOrder().command, OrderNumber::None) << "no target, no order";
    Call(98, unit, {handles.HandleOf(static_cast<CRefPersistent*>(other))});
    EXPECT_EQ(unit->GetOrder().command, 2);
    EXPECT_EQ(unit->GetOrder().value1, 7);
    EXPECT_EQ(unit->GetOrder().value2, 9);

    objtest::FakeRecord& airport = m_services.AddRecord(0x40000, "Airport", "m", int32_t(ClassId::Building));
    airport.numbers[33] = 15;
    auto* building = new KindBuilding;
    ASSERT_EQ(building->InitFromTemplate(0x40000), 1);
    // The tile is the position divided by 256, cut down and not rounded: x 2856 gives 11 and y 968
    // gives 3, although 200 is past the middle of the tile.
    building->SetPosition(SMapPosition{uint16_t(11 * 256 + 40), uint16_t(3 * 256 + 200), 0}, SDirection{}, 0);
    Call(98, unit, {handles.HandleOf(static_cast<CRefPersistent*>(building))});
    EXPECT_EQ(unit->GetOrder().command, 3) << "an airport is approached at its exit, pushing";
    EXPECT_EQ(unit->GetOrder().value1, 11);
    EXPECT_EQ(unit->GetOrder().value2, 3);
    building->Release();

    // A passage (class 0x80201) is approached at its exit when its passive flag word (value 23)
    // has 0x40; the general template flags (value 21) do not count.
    struct SPassiveCase {
        const char* name;
        int32_t flags21, flags23;
        uint16_t order;
    };
    const SPassiveCase passives[] = {
        {"passage flag", 0, 0x40, 3},
        {"0x40 only in the general flags", 0x40, 0, 2},
    };
    int32_t ref = 0x40100;
    for (const SPassiveCase& c : passives) {
        SCOPED_TRACE(c.name);
        objtest::FakeRecord& record = m_services.AddRecord(ref, "Passage", "m", 0x80201);
        record.numbers[21] = c.flags21;
        record.numbers[23] = c.flags23;
        auto* passage = new ClassedEquipment(0x80201);
        // The increment comes after the use, so the object is made from the record just added and
        // the next case gets a new template, 0x40101.
        ASSERT_EQ(passage->InitFromTemplate(ref++), 1);
        passage->SetPosition(SMapPosition{uint16_t(5 * 256 + 40), uint16_t(12 * 256 + 200), 0}, SDirection{}, 0);
        // The unit keeps its order from the step before. Each case expects another command or
        // another tile, so a call that did nothing would fail.
        Call(98, unit, {handles.HandleOf(static_cast<CRefPersistent*>(passage))});
        EXPECT_EQ(unit->GetOrder().command, c.order);
        EXPECT_EQ(unit->GetOrder().value1, 5);
        EXPECT_EQ(unit->GetOrder().value2, 12);
        passage->Release();
    }
}

TEST_F(UnitBuiltinsTest, HeadingsTowardsTilesAndObjects)
{
    CUnit* unit = PlacedUnit(8, 8); // at (8 x 256 + 128, 8 x 256 + 128)
    // Headings count 256 to a turn and are cut down to steps of 32. For tile (8, 2) the corner
    // lies 128 left and 1664 up of the unit, an exact heading of about 253, which falls into the
    // sector that starts at 224.
    struct Case {
        int x, y, layer;
        uint32_t heading;
    } cases[] = {
        // Towards the tile's corner, half a tile up and left of its centre: straight to the left
        // is still 192, straight up slips into the sector before 0.
        {3, 8, 0, 192},  {8, 2, 0, 224}, {14, 8, 0, 32},  {8, 14, 0, 128}, {14, 2, 0, 0},
        {2, 14, 0, 160}, {2, 2, 0, 224}, {14, 14, 0, 96}, {20, 8, 0, 0}, // outside the world
        {3, 8, 2, 0},                                                    // no such layer
    };
    for (const Case& c : cases)
        EXPECT_EQ(Call(66, unit, {I(c.x), I(c.y), I(c.layer)}), c.heading) << c.x << "," << c.y;
    CUnit* other = PlacedUnit(8, 3);
    // Here the aim is the object's own position and not its tile's corner. Both units stand in
    // mid-tile of column 8, so dx is 0 and the heading is exactly 0; the corner would give 224.
    EXPECT_EQ(Call(67, unit, {handles.HandleOf(static_cast<CRefPersistent*>(other))}), 0u);
    EXPECT_EQ(Call(67, unit, {0}), 0u);
}

TEST(PointHeading, TableAndSectorsFollowTheAngle)
{
    // The table has 257 entries because a ratio of 1 is included: r = 256 is 45 degrees, which is
    // 32 of 256.
    for (int r = 0; r <= 256; ++r)
        EXPECT_EQ(kArctanTable[size_t(r)], int(std::lround(std::atan(r / 256.0) * 128 / M_PI))) << r;
    // The fixed seed makes a failing point come up again on the next run.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> coordinate(-70000, 70000);
    int checked = 0;
    for (int i = 0; i < 20000; ++i) {
        // The divisors, 1 to 300 for dx and 1 to 7 for dy, change at different rates, so the
        // points cover near and far distances and both steep and flat slopes.
        const int dx = coordinate(random) / (1 + i % 300);
        const int dy = coordinate(random) / (1 + i % 7);
        const int heading = HeadingTowardsPoint(dx, dy);
        ASSERT_EQ(heading % 32, 0);
        // The origin has no true angle to compare with. Its fixed answer, 64, is checked after the
        // loop.
        if (dx == 0 && dy == 0)
            continue;
        // The true heading in 256ths (0 towards -y, 64 towards +x) lies in the sector the result
        // starts, give or take the table's rounding.
        double exact = std::atan2(double(dx), -double(dy)) * 128 / M_PI;
        // atan2 gives -128 to 128, so the left half is shifted up: -64 becomes 192.
        if (exact < 0)
            exact += 256;
        double offset = exact - heading;
        // The difference is taken the short way round the circle. For heading 224 and an exact
        // angle of 0.3, -223.7 becomes 32.3, just past the end of the sector.
        if (offset < -128)
            offset += 256;
        if (offset > 128)
            offset -= 256;
        // Give or take the table's rounding and the truncated ratio.
        EXPECT_GE(offset, -1.0) << dx << "," << dy;
        // A sector is 32 wide, and one unit is allowed beyond either end.
        EXPECT_LT(offset, 33.0) << dx << "," << dy;
        ++checked;
    }
    // Guards against a loop that skips its points and so passes without checking anything.
    EXPECT_GT(checked, 19000);
    EXPECT_EQ(HeadingTowardsPoint(0, 0), 64);
    EXPECT_EQ(HeadingTowardsPoint(-5, 0), 192);
    EXPECT_EQ(HeadingTowardsPoint(0, -5), 0);
    // The exact angle is about 255.84, which belongs to the sector at 224, but the small ratio is
    // lost in the table and the result is 0. The tolerance of one unit above covers this case.
    EXPECT_EQ(HeadingTowardsPoint(-1, -256), 0) << "just short of a full turn rounds to 0";
}

TEST_F(UnitBuiltinsTest, CanEnterTileByLayerMarkAndTerrainKind)
{
    CUnit* rover = PlacedUnit(4, 4); // movement class 0
    // Only the terrain bits are replaced, so the other bits of the tile word stay as the fixture
    // set them.
    Tile(6, 4) = (Tile(6, 4) & ~TileWord::kClassMask) | 3;
    Tile(7, 4) = (Tile(7, 4) & ~TileWord::kClassMask) | 9;
    struct Case {
        int x, y, layer;
        // The answer is a bit mask, 1 shifted by the terrain kind, and 0 means no entry. Kind 0
        // therefore answers 1, not 0, and kind 3 answers 8.
        uint32_t answer;
    } cases[] = {
        {5, 4, 0, 1},      // free, kind 0
        {6, 4, 0, 1 << 3}, // the kind's bit
        {7, 4, 0, 0},      // water is not for class 0
        {4, 4, 0, 1},      // its own tile, although marked
        {5, 4, 1, 1},      // the tunnel layer exists: kind 0
        {300, 4, 0, 0},    // off the planes
    };
    for (const Case& c : cases)
        EXPECT_EQ(Call(75, rover, {I(c.x), I(c.y), I(c.layer)}), c.answer) << c.x << "," << c.y << "," << c.layer;
    // Placing the unit marks the tile. The rover's own marked tile was accepted above, so the
    // refusal here depends on who holds the mark.
    PlacedUnit(5, 5);
    EXPECT_EQ(Call(75, rover, {5, 5, 0}), 0u) << "another unit's tile";
}

TEST_F(UnitBuiltinsTest, WeaponsAndAbilitiesOfTheMounts)
{
    objtest::FakeRecord& rover = m_services.records[kRover];
    for (int slot = 0; slot < 4; ++slot)
        rover.numbers[ActiveValue::MountPoint0 + slot] = 1;
    CUnit* unit = PlacedUnit(3, 3);
    auto* gun = new ClassedEquipment(ClassId::Weapon);
    auto* cannon = new ClassedEquipment(ClassId::Weapon);
    auto* aura = new ClassedEquipment(ClassId::AbilityEquipment);
    // Value 22 holds the ability bits, here 8 and 2, and value 23 at -1 keeps the aura to its
    // carrier. Built-in 35 needs both bit 8 and the -1.
    m_services.AddRecord(0x50000, "Aura", "m", int32_t(ClassId::AbilityEquipment)).numbers[22] = 8 | 2;
    m_services.records[0x50000].numbers[23] = -1;
    ASSERT_EQ(aura->InitFromTemplate(0x50000), 1);
    // The aura takes the first mount on purpose: weapons are numbered among themselves, so the gun
    // on mount 1 is weapon 0 and the cannon on mount 2 is weapon 1.
    ASSERT_EQ(unit->MountObject(aura, 0, 0), 1);
    ASSERT_EQ(unit->MountObject(gun, 1, 0), 1);
    ASSERT_EQ(unit->MountSubObject(cannon, 2), 1);
    // This flag makes weapon 1 answer 1 to built-in 179 below, while the gun stays at 0.
    cannon->SetFlagBits(0x80);

    EXPECT_EQ(Call(192, unit), 2u);
    EXPECT_EQ(unit->GetWeapon(0), gun);
    EXPECT_EQ(unit->GetWeapon(1), cannon);
    EXPECT_EQ(unit->IndexOfWeapon(cannon), 1);
    // An object that is no weapon also gives 0, the index of the gun, so the result alone does not
    // tell the two apart.
    EXPECT_EQ(unit->IndexOfWeapon(aura), 0);
    // Weapon -1 asks about all weapons together and gives 1 because the cannon is flagged. Index 2
    // is past the last weapon and gives 0.
    struct Case {
        int index;
        int weapon;
        uint32_t answer;
    } busy[] = {{179, 0, 0}, {179, 1, 1}, {179, -1, 1}, {179, 2, 0}, {181, -1, 0}};
    for (const Case& c : busy)
        EXPECT_EQ(Call(c.index, unit, {I(c.weapon)}), c.answer) << c.index << " weapon " << c.weapon;

    EXPECT_EQ(Call(35, unit), 1u) << "ability 8 on the carrier only";
    EXPECT_EQ(Call(36, unit), 1u);
    EXPECT_EQ(Call(37, unit), 0u) << "no ability 4";
    EXPECT_EQ(Call(38, unit), 1u);
    EXPECT_EQ(Call(39, unit), 0u);
    m_services.records[0x50000].numbers[23] = 2;
    EXPECT_EQ(Call(35, unit), 0u) << "an aura that reaches others is not fixed";
    // The unit answers its own tests, not the platoon's tests of its members that share their
    // handler group.
    EXPECT_EQ(Call(38, unit), 1u) << "ability 2, fixed or not";
    for (CGameObject* object :
         {static_cast<CGameObject*>(gun), static_cast<CGameObject*>(cannon), static_cast<CGameObject*>(aura)})
        object->Release();
}

// A unit of the class that carries a store of its own (besides any weapons).
class StoreUnit : public CUnit {
public:
    uint32_t GetClassId() const override { return 0x1300101; }
};

// Resupply is needed for a weapon short of rounds, and, for a unit of the store-carrying class
// only, for a store that is not full.
TEST_F(UnitBuiltinsTest, NeedsResupplyAsksTheWeaponsAndTheStoreOfStoreCarriers)
{
    struct StoreWorld : CUnitScriptWorld {
        // Answers the same for any object, so a plain unit that still reports 0 was kept from the
        // store question by its class.
        int StoreNeedsRefill(CGameObject*) override { return storeShort; }
        int storeShort = 0;
    } storeWorld;
    struct AmmoWorld : CActiveWorld {
        bool WeaponNeedsAmmo(CGameObject*) override { return weaponShort; }
        bool weaponShort = false;
    } ammoWorld;
    m_services.records[kRover].numbers[ActiveValue::MountPoint0] = 1;
    CUnit* plain = PlacedUnit(3, 3);
    auto* carrier = new StoreUnit;
    // The carrier uses the same template as the plain unit, so the class id is what sets them
    // apart.
    ASSERT_EQ(carrier->InitFromTemplate(kRover), 1);
    auto* gun = new ClassedEquipment(ClassId::Weapon);
    auto* carrierGun = new ClassedEquipment(ClassId::Weapon);
    ASSERT_EQ(plain->MountObject(gun, 0, 0), 1);
    ASSERT_EQ(carrier->MountObject(carrierGun, 0, 0), 1);
    ProgramContext().Bind<CUnitScriptWorld>(&storeWorld);
    ProgramContext().Bind<CActiveWorld>(&ammoWorld);
    struct Case {
        bool weaponShort;
        int storeShort;
        // The plain unit follows the weapon alone, and the carrier answers 1 if either the weapon
        // or the store is short.
        uint32_t plain, carrier;
    } cases[] = {
        {false, 0, 0, 0},
        {false, 1, 0, 1}, // only the carrier has a store to refill
        {true, 0, 1, 1},
        {true, 1, 1, 1},
    };
    for (const Case& c : cases) {
        ammoWorld.weaponShort = c.weaponShort;
        storeWorld.storeShort = c.storeShort;
        EXPECT_EQ(Call(173, plain), c.plain) << "weapon short " << c.weaponShort << ", store short " << c.storeShort;
        EXPECT_EQ(Call(173, carrier), c.carrier)
            << "weapon short " << c.weaponShort << ", store short " << c.storeShort;
    }
    // Both worlds are locals of this test, so they are unbound before they go out of scope.
    ProgramContext().Bind<CActiveWorld>(nullptr);
    ProgramContext().Bind<CUnitScriptWorld>(nullptr);
    for (CGameObject* object :
         {static_cast<CGameObject*>(gun), static_cast<CGameObject*>(carrierGun), static_cast<CGameObject*>(carrier)})
        object->Release();
}

} // namespace
