// Group move orders: one order for a group of units becomes one move order per unit that keeps
// the group's shape, forms a line or a square, or turns the group a quarter turn.
#include "tests/players/players_fixture.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <set>
#include <utility>

namespace playertest {
namespace {

// Runs group orders through a world player and compares the move orders that arrive at each unit
// with expected tiles. Order() queues one command for a selection and ticks the world player,
// which hands every unit taking part its own command 7; FormationUnit stores these in moves
// instead of carrying them out, so its tile changes only when a test changes it. Fixed cases pin
// down exact placement, and a seeded generator checks general rules on larger groups. Tests that
// place several groups in one world clear the Placed flag of the finished units.
constexpr int32_t kGunTemplate = 0x00060001;
constexpr int32_t kCannonTemplate = 0x00060002;
constexpr int32_t kFlyerTemplate = 0x00050002;
// Index into a template record's numbers. The flyer's record has its flying bits there, while the
// two weapon records have 10 and 20, the values that decide which armed unit comes first in a
// square.
constexpr int kClassWord = 43;

struct SMove {
    int x = 0, y = 0, layer = 0, parameter = 0;
    bool operator==(const SMove&) const = default;
};

// GoogleTest prints a mismatching SMove through this operator; it finds it by argument-dependent
// lookup, so it has to stay in the namespace of SMove.
std::ostream& operator<<(std::ostream& out, const SMove& m)
{
    return out << "(" << m.x << "," << m.y << " layer " << m.layer << " mode " << m.parameter << ")";
}

// A mounted weapon: only its class and its template's class word matter here.
class FakeWeapon : public CGameObject {
public:
    uint32_t GetClassId() const override { return ClassId::Weapon; }
};

// A unit on a tile that records the move orders it receives.
class FormationUnit : public CActive {
public:
    uint32_t GetClassId() const override { return classId; }
    int GetTileX() override { return x; }
    int GetTileY() override { return y; }
    int GetLayer() override { return layer; }
    CGameObject* GetMountedObject(int index, int) override { return index == 0 ? weapon : nullptr; }
    // Records without forwarding to CActive, so a unit's real queue and current order stay
    // untouched by the orders under test. The throw comes before the recording, which leaves a
    // failing unit with no entry in moves. Rotations are recorded too, since 129 and 130 reach the
    // units as command 7.
    int ReceiveCommand(CCommand* command) override
    {
        if (throwOnReceive)
            throw std::runtime_error("receive failed");
        if (command->GetNumber() == 7)
            moves.push_back({command->m_bytes[0], command->m_bytes[1], command->m_bytes[2], command->m_parameter});
        return 1;
    }
    // Makes the unit a moving unit whose current order goes to (tx, ty): recorded orders start
    // the queue and become the current order.
    void MoveTowards(int tx, int ty)
    {
        classId = ClassId::Unit;
        CCommand* record = new CCommand(292);
        // The calls name CActive explicitly to get past the recording override: the unit gains a
        // real current order while moves stays empty.
        CActive::ReceiveCommand(record);
        record->Release();
        CCommand* move = new CCommand(7);
        move->m_bytes[0] = uint8_t(tx);
        move->m_bytes[1] = uint8_t(ty);
        CActive::ReceiveCommand(move);
        move->Release();
        ASSERT_NE(GetCurrentCommand(), nullptr);
        SetFlagBits(0x1000);
    }
    uint32_t classId = ClassId::Active;
    int x = 0, y = 0, layer = 0;
    CGameObject* weapon = nullptr;
    bool throwOnReceive = false;
    std::vector<SMove> moves;
};

class GroupMovesTest : public PlayersTest {
protected:
    void SetUp() override
    {
        PlayersTest::SetUp();
        objtest::FakeRecord& flyer = services.AddRecord(kFlyerTemplate, "Flyer", "unit", int32_t(ClassId::Active));
        flyer.numbers[16] = 100;
        flyer.numbers[25] = -1;
        flyer.numbers[27] = -1;
        flyer.numbers[kClassWord] = 3 << 3; // flies
        services.AddRecord(kGunTemplate, "Gun", "unit", int32_t(ClassId::Weapon)).numbers[kClassWord] = 20;
        services.AddRecord(kCannonTemplate, "Cannon", "unit", int32_t(ClassId::Weapon)).numbers[kClassWord] = 10;
        world = EnterWorld(0, 0, 0, 128, 128);
        // The margin has to be set before any order runs, because the border cases and the
        // generated groups expect targets clamped to this rectangle.
        world->margin = 2; // inner rectangle: tiles 3 to 124
        me = EnterPlayer(1);
        worldPlayer = me->GetWorldPlayer(0);
        ASSERT_NE(worldPlayer, nullptr);
        other = EnterPlayer(4);
    }
    void TearDown() override
    {
        // Weapon() keeps the reference that came with new, and units hold a bare pointer, so this
        // is where the test gives up its share.
        for (CGameObject* weapon : weapons)
            weapon->Release();
        PlayersTest::TearDown();
    }

    FormationUnit* Unit(int x, int y, CWorldPlayer* owner = nullptr, int32_t templateRef = kUnitTemplate)
    {
        auto* unit = MakeObject<FormationUnit>(owner != nullptr ? owner : worldPlayer);
        if (templateRef != kUnitTemplate) {
            EXPECT_EQ(unit->InitFromTemplate(templateRef), 1);
        }
        unit->x = x;
        unit->y = y;
        return unit;
    }
    CGameObject* Weapon(int32_t templateRef)
    {
        auto* weapon = new FakeWeapon();
        EXPECT_EQ(weapon->InitFromTemplate(templateRef), 1);
        weapons.push_back(weapon);
        return weapon;
    }
    // Queues the order for the units the way the interface does and runs the world player's tick.
    void Order(uint16_t number, int tx, int ty, int32_t parameter, const std::vector<FormationUnit*>& units,
               int layer = 0)
    {
        CObjectRefArray selection;
        for (FormationUnit* unit : units)
            selection.Add(unit);
        CObjectRefArray* list = &selection;
        CCommand* command = new CCommand(number);
        command->m_bytes[0] = uint8_t(tx);
        command->m_bytes[1] = uint8_t(ty);
        command->m_bytes[2] = uint8_t(layer);
        command->m_parameter = parameter;
        worldPlayer->QueueOrder(command, &list);
        // The test drops its reference before the tick that carries the order out, so the queue
        // must hold the command by itself. The selection is a local that lives until after the
        // tick.
        command->Release();
        worldPlayer->Tick(1);
    }

    CWorld* world = nullptr;
    CPlayer* me = nullptr;
    CPlayer* other = nullptr;
    CWorldPlayer* worldPlayer = nullptr;
    std::vector<CGameObject*> weapons;
};

TEST_F(GroupMovesTest, TheFormationsPlaceEachUnitAsTheRulesSay)
{
    struct SCase {
        const char* what;
        uint16_t number;
        int32_t mode;
        int tx, ty;
        std::vector<std::pair<int, int>> tiles;
        // targets[i] is the tile expected for the unit that starts on tiles[i], so both lists need
        // the same length and order.
        std::vector<std::pair<int, int>> targets;
        int32_t parameter; // of the orders the units receive
    };
    // In the far-unit case the unit at (11,11) lands on the target (30,50), a shift of (19,39)
    // that its three neighbours share; the unit at (17,11) would land on (36,50) but is sent to
    // (30,50) instead. A clockwise turn maps an offset (dx,dy) from the pivot to (-dy,dx): with
    // pivot (4,4), the unit at (4,6) has offset (0,2), turns to (2,4) and is clamped to (3,4).
    // Clamping may put several units on one tile, as both (1,1) and (3,1) become (3,3).
    const SCase cases[] = {
        {"one unit takes the order as it is", 7, 2, 20, 20, {{10, 10}}, {{20, 20}}, 2},
        {"no formation: every unit to the target", 7, 0, 20, 20, {{10, 10}, {12, 10}}, {{20, 20}, {20, 20}}, 0},
        {"an unknown mode is no formation", 7, 9, 20, 20, {{10, 10}, {12, 10}}, {{20, 20}, {20, 20}}, 9},
        {"keep: a target inside the group gathers it there",
         7,
         1,
         12,
         11,
         {{10, 10}, {14, 10}, {12, 13}},
         {{12, 11}, {12, 11}, {12, 11}},
         1},
        {"keep: the group moves with its shape",
         7,
         1,
         30,
         30,
         {{10, 10}, {12, 10}, {11, 12}},
         {{30, 30}, {32, 30}, {31, 32}},
         1},
        {"keep: a far unit comes to the reference's place",
         7,
         1,
         30,
         50,
         {{10, 10}, {11, 10}, {10, 11}, {11, 11}, {17, 11}},
         {{29, 49}, {30, 49}, {29, 50}, {30, 50}, {30, 50}},
         1},
        {"line of five around x 100",
         7,
         3,
         100,
         60,
         {{20, 20}, {21, 20}, {22, 20}, {23, 20}, {24, 20}},
         {{98, 60}, {99, 60}, {100, 60}, {101, 60}, {102, 60}},
         0},
        {"line along y for a tall group",
         7,
         3,
         50,
         50,
         {{20, 20}, {20, 21}, {20, 22}},
         {{50, 49}, {50, 50}, {50, 51}},
         0},
        {"square of eight: four wide, two deep",
         7,
         2,
         60,
         60,
         {{10, 10}, {11, 10}, {12, 10}, {13, 10}, {14, 10}, {15, 10}, {16, 10}, {17, 10}},
         {{62, 60}, {61, 60}, {60, 60}, {59, 60}, {62, 59}, {61, 59}, {60, 59}, {59, 59}},
         0},
        {"square of nine: three by three",
         7,
         2,
         60,
         60,
         {{10, 10}, {11, 10}, {12, 10}, {13, 10}, {14, 10}, {15, 10}, {16, 10}, {17, 10}, {18, 10}},
         {{61, 60}, {60, 60}, {59, 60}, {61, 59}, {60, 59}, {59, 59}, {61, 58}, {60, 58}, {59, 58}},
         0},
        {"square of a tall group builds columns",
         7,
         2,
         60,
         60,
         {{10, 10}, {10, 11}, {10, 12}, {10, 13}},
         {{60, 59}, {60, 60}, {59, 59}, {59, 60}},
         0},
        {"rotate clockwise: east becomes south", 129, 0, 0, 0, {{20, 20}, {22, 20}}, {{20, 20}, {20, 22}}, 0},
        {"rotate anticlockwise: east becomes north", 130, 0, 0, 0, {{20, 20}, {22, 20}}, {{20, 20}, {20, 18}}, 0},
        {"keep near the border stays inside", 7, 1, 1, 1, {{10, 10}, {12, 10}}, {{3, 3}, {3, 3}}, 1},
        {"line near the border stays inside",
         7,
         3,
         126,
         126,
         {{20, 20}, {21, 20}, {22, 20}},
         {{124, 124}, {124, 124}, {124, 124}},
         0},
        {"rotation near the border stays inside", 129, 0, 0, 0, {{4, 4}, {6, 4}, {4, 6}}, {{4, 4}, {4, 6}, {3, 4}}, 0},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<FormationUnit*> units;
        for (auto [x, y] : c.tiles)
            units.push_back(Unit(x, y));
        Order(c.number, c.tx, c.ty, c.mode, units);
        // Comparing the whole vector also proves that the unit received exactly one order, not
        // just a correct last one.
        for (size_t i = 0; i < units.size(); ++i)
            EXPECT_EQ(units[i]->moves, (std::vector<SMove>{{c.targets[i].first, c.targets[i].second, 0, c.parameter}}))
                << "unit " << i;
        for (FormationUnit* unit : units)
            unit->ClearFlagBits(ObjectFlag::Placed); // out of the next case's way
    }
}

TEST_F(GroupMovesTest, OnlyPlacedUnitsOfThePlayerTakePartAndOneFailureStopsNoOne)
{
    FormationUnit* unplaced = Unit(50, 50);
    unplaced->ClearFlagBits(ObjectFlag::Placed);
    FormationUnit* foreign = Unit(11, 10, other->GetWorldPlayer(0));
    // Each mode gets new units because the failing one loses its Alive flag. It sits between a and
    // b in the selection, so the order for b shows that the distribution goes on after the
    // exception.
    for (int32_t mode : {0, 1, 2, 3}) {
        SCOPED_TRACE(mode);
        FormationUnit* a = Unit(10, 10);
        FormationUnit* failing = Unit(12, 10);
        failing->throwOnReceive = true;
        FormationUnit* b = Unit(13, 10);
        Order(7, 40, 40, mode, {a, unplaced, foreign, failing, b});
        EXPECT_EQ(a->moves.size(), 1u);
        EXPECT_EQ(b->moves.size(), 1u);
        EXPECT_FALSE(failing->HasFlags(ObjectFlag::Alive)) << "a unit that fails is taken out of play";
        for (FormationUnit* unit : {a, failing, b})
            unit->ClearFlagBits(ObjectFlag::Placed);
    }
    EXPECT_TRUE(unplaced->moves.empty());
    EXPECT_TRUE(foreign->moves.empty());

    // The foreign unit still holds its place in the line; the group's reference is the foreign
    // unit, nearest the middle, so the others take x 39, 41 and 38.
    FormationUnit* a = Unit(10, 10);
    FormationUnit* c = Unit(12, 10);
    FormationUnit* b = Unit(13, 10);
    // Places alternate around the reference at x 40, nearer units first: a is one tile from the
    // foreign unit and takes 39, c is also one away and takes 41, b is two away and takes 38
    // although it stood furthest right.
    Order(7, 40, 40, 3, {a, unplaced, foreign, c, b});
    EXPECT_EQ(a->moves, (std::vector<SMove>{{39, 40, 0, 0}}));
    EXPECT_EQ(c->moves, (std::vector<SMove>{{41, 40, 0, 0}}));
    EXPECT_EQ(b->moves, (std::vector<SMove>{{38, 40, 0, 0}}));
    EXPECT_TRUE(foreign->moves.empty());

    // A selection without a single usable unit makes the four formation methods return 0, while
    // DistributeMoveOrder still returns 1. They are called directly here, as Order() discards
    // results.
    CObjectRefArray none;
    none.Add(unplaced);
    CCommand rotate(129);
    EXPECT_EQ(worldPlayer->RotateFormation(rotate, none, 1), 0);
    EXPECT_EQ(worldPlayer->KeepFormation(rotate, none), 0);
    EXPECT_EQ(worldPlayer->FormLine(rotate, none), 0);
    EXPECT_EQ(worldPlayer->FormSquare(rotate, none), 0);
    EXPECT_EQ(worldPlayer->DistributeMoveOrder(rotate, none), 1);
}

TEST_F(GroupMovesTest, AMovingUnitCountsAtItsTargetAndLayersCarryThrough)
{
    FormationUnit* standing = Unit(10, 10);
    FormationUnit* moving = Unit(11, 10);
    // Its tile stays (11,10), but its current order leads to (30,10), and the two may differ in
    // every sum or box below. Since recorded orders are not forwarded, it keeps this destination
    // through both Order() calls.
    moving->MoveTowards(30, 10);
    std::vector<SGroupPosition> positions;
    std::vector<CGameObject*> units;
    int32_t sums[2];
    SGroupBox box;
    CObjectRefArray list;
    list.Add(standing);
    list.Add(moving);
    // The second argument selects what the box covers. With 1 it spans the gathered positions, x
    // 10 to 30; with 0 it spans the tiles the units stand on, x 10 to 11. The sum 40 is 10 plus
    // the destination 30.
    ASSERT_EQ(worldPlayer->GatherGroupPositions(list, 1, &positions, &units, sums, &box), 1);
    ASSERT_EQ(positions.size(), 2u);
    EXPECT_EQ(positions[1].x, 30);
    EXPECT_EQ(sums[0], 40);
    EXPECT_EQ(std::make_pair(box.minX, box.maxX), std::make_pair(10, 30)) << "over the list positions";
    ASSERT_EQ(worldPlayer->GatherGroupPositions(list, 0, &positions, &units, sums, &box), 1);
    EXPECT_EQ(std::make_pair(box.minX, box.maxX), std::make_pair(10, 11)) << "over the units' own tiles";

    // A rotated unit keeps its own layer; formations take the order's layer.
    standing->layer = 1;
    Order(129, 0, 0, 0, {standing, moving});
    EXPECT_EQ(standing->moves.back().layer, 1);
    EXPECT_EQ(moving->moves.back().layer, 0);
    Order(7, 60, 60, 3, {standing, moving}, 1);
    EXPECT_EQ(standing->moves.back().layer, 1);
    EXPECT_EQ(moving->moves.back().layer, 1);
}

TEST_F(GroupMovesTest, ASquareGroupsUnitsByWeaponWithFlyersLast)
{
    FormationUnit* gun = Unit(10, 40);
    gun->weapon = Weapon(kGunTemplate);
    FormationUnit* unarmed = Unit(11, 40);
    FormationUnit* cannon = Unit(12, 40);
    cannon->weapon = Weapon(kCannonTemplate);
    FormationUnit* flyer = Unit(13, 40, nullptr, kFlyerTemplate);
    flyer->classId = ClassId::Unit;
    // The flyer carries the weapon with the lowest class word, 10, so only its flying template can
    // explain why it ends up behind even the unarmed unit.
    flyer->weapon = Weapon(kCannonTemplate);
    // The target lies above the group: rows grow downwards from the target's left.
    Order(7, 30, 30, 2, {gun, unarmed, cannon, flyer});
    // Four units make two rows of two, filled from left to right: cannon (10), gun (20), then
    // unarmed and flyer. The selection lists them in another order, so list order cannot produce
    // this result.
    EXPECT_EQ(cannon->moves, (std::vector<SMove>{{29, 30, 0, 0}}));
    EXPECT_EQ(gun->moves, (std::vector<SMove>{{30, 30, 0, 0}}));
    EXPECT_EQ(unarmed->moves, (std::vector<SMove>{{29, 31, 0, 0}}));
    EXPECT_EQ(flyer->moves, (std::vector<SMove>{{30, 31, 0, 0}}));
}

// Generated groups of every size and shape, anywhere on the map, in every mode.
TEST_F(GroupMovesTest, GeneratedGroupsGetOneOrderEachInsideTheInnerRectangle)
{
    // The fixed seed makes every run generate the same groups, so the round number in a failure
    // trace is enough to find the case again.
    std::mt19937 random(34);
    std::vector<FormationUnit*> pool;
    for (int i = 0; i < 48; ++i)
        pool.push_back(Unit(0, 0));
    // Tiles on the edge itself, 3 and 124, count as possibly clamped. This also skips some turns
    // that ended there without clamping, but never checks distances on a clamped one.
    const auto strictlyInside = [](int x, int y) { return x > 3 && x < 124 && y > 3 && y < 124; };
    for (int round = 0; round < 500; ++round) {
        // Gives 2 to 47 units, within the pool of 48. A single unit is left out because it takes
        // its order unchanged. Several units may share a start tile.
        const int count = 2 + int(random() % 46);
        const int spread = 1 + int(random() % 30);
        const int cx = int(random() % 128), cy = int(random() % 128);
        std::vector<FormationUnit*> units(pool.begin(), pool.begin() + count);
        for (FormationUnit* unit : units) {
            unit->x = std::clamp(cx + int(random() % (2 * spread + 1)) - spread, 0, 127);
            unit->y = std::clamp(cy + int(random() % (2 * spread + 1)) - spread, 0, 127);
            unit->moves.clear();
        }
        const int tx = int(random() % 128), ty = int(random() % 128);
        // The order of the first three names matters: kind + 1 must give the modes 1 keep, 2
        // square and 3 line.
        enum { Keep, Square, Line, RotateRight, RotateLeft } kind = decltype(kind)(random() % 5);
        const uint16_t number = kind == RotateRight ? 129 : kind == RotateLeft ? 130 : 7;
        const int32_t parameter = kind <= Line ? int32_t(kind) + 1 : int32_t(random() % 2);
        SCOPED_TRACE("round " + std::to_string(round) + " kind " + std::to_string(kind) + " count " +
                     std::to_string(count));
        Order(number, tx, ty, parameter, units);

        std::set<std::pair<int, int>> targets;
        bool clamped = false;
        for (FormationUnit* unit : units) {
            ASSERT_EQ(unit->moves.size(), 1u);
            const SMove& m = unit->moves[0];
            targets.insert({m.x, m.y});
            if (kind == Keep && m.x == tx && m.y == ty)
                continue; // the group gathers on a target inside it, unclamped
            EXPECT_TRUE(m.x >= 3 && m.x <= 124 && m.y >= 3 && m.y <= 124) << m;
            clamped = clamped || !strictlyInside(m.x, m.y);
        }
        // Leaves 40 tiles between the target and the edge of the inner rectangle (43 - 40 = 3, 84
        // + 40 = 124). The longest line, 47 units, reaches 23 tiles to either side, so no clamping
        // can push two units onto one tile.
        const bool farFromBorder = tx >= 43 && tx <= 84 && ty >= 43 && ty <= 84;
        if (kind == Line && farFromBorder) {
            // One unbroken run of tiles through the target, one unit to a tile.
            std::set<int> xs, ys;
            for (auto [x, y] : targets) {
                xs.insert(x);
                ys.insert(y);
            }
            EXPECT_EQ(targets.size(), units.size());
            // Distinct tiles equal in number to the units, on one axis with a span of count - 1,
            // leave no room for a gap.
            EXPECT_TRUE((xs.size() == 1 && *xs.begin() == tx && *ys.rbegin() - *ys.begin() == count - 1) ||
                        (ys.size() == 1 && *ys.begin() == ty && *xs.rbegin() - *xs.begin() == count - 1));
        }
        if (kind == Square && farFromBorder) {
            // A block n wide (2 for four units, 3 for nine, else the rounded root of twice the
            // count), as many rows deep as it takes, one unit to a tile, the target in it.
            const int n = count == 4 ? 2 : count == 9 ? 3 : int(std::lround(std::sqrt(2.0 * count)));
            const int rows = (count + n - 1) / n;
            SGroupBox box;
            for (auto [x, y] : targets)
                box.Add(x, y);
            const std::pair<int, int> size{box.maxX - box.minX + 1, box.maxY - box.minY + 1};
            EXPECT_EQ(targets.size(), units.size());
            // Both orientations are accepted because a tall group builds columns instead of rows.
            EXPECT_TRUE(size == std::make_pair(n, rows) || size == std::make_pair(rows, n))
                << size.first << " x " << size.second << " for " << count;
            EXPECT_EQ(targets.count({tx, ty}), 1u);
        }
        if ((kind == RotateRight || kind == RotateLeft) && parameter == 0 && !clamped) {
            // A quarter turn keeps every distance between two units, x and y swapped.
            for (size_t i = 0; i < units.size(); ++i)
                for (size_t j = i + 1; j < units.size(); ++j) {
                    const SMove &mi = units[i]->moves[0], &mj = units[j]->moves[0];
                    // Units keep their start tiles, so old and new distances can be compared
                    // directly: two units 2 apart in x and 0 in y must end 0 apart in x and 2 in
                    // y.
                    ASSERT_EQ(std::abs(mi.x - mj.x), std::abs(units[i]->y - units[j]->y));
                    ASSERT_EQ(std::abs(mi.y - mj.y), std::abs(units[i]->x - units[j]->x));
                }
        }
    }
}

} // namespace
} // namespace playertest
