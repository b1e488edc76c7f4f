// The minelayer: laying a mine with the arm (and what the last mine sets off), the probe that
// clears enemy mines ahead, interruptions, the refill, the mine plans (area patterns and tile
// lists) with the tile test, the built-ins and the saved form.

#include "tests/units/repairer/repairer_fixture.h"

#include <set>
#include <utility>
#include <vector>

#include "core/io/streams/memory_stream.h"
#include "objects/system/random_streams.h"
#include "platform/x86/guest_handles.h"
#include "script/builtins/native_table.h"
#include "support/fuzz.h"
#include "tests/objects/object_round_trip.h"
#include "units/minelayer/minelayer.h"
#include "units/unit_services.h"
#include "units/builtins/unit_weapon_world.h"
#include "weapons/mine.h"
#include "weapons/weapon_object_services.h"
#include "world/tiles/tile_planes.h"

#include <gtest/gtest.h>

namespace minelayer_test {
namespace {

using namespace repairertest;
namespace V = MineLayerValue;

constexpr int32_t kLayerRef = 0xA0000;
constexpr int32_t kFlyingLayerRef = 0xA0001;
constexpr int32_t kMineRef = 0xB0000;

// Adds minelayer and mine templates to the fixture with two sides. Mines and units stay on the map
// for the whole test, so cases that need an empty tile use a new position.
class MineLayerTest : public SidesTest {
protected:
    void SetUp() override
    {
        SidesTest::SetUp();
        BindWeaponClassServices();
        // Ten frames are enough for the arm frames set below, the highest of which is 6.
        Blob().frames = 10;
        Blob().lengths[0] = 10;
        for (int32_t ref : {kLayerRef, kFlyingLayerRef}) {
            objtest::FakeRecord& r = UnitRecord(ref, "Layer", CMineLayer::kClassId, ref == kLayerRef ? 0x01 : 0x1B);
            r.numbers[V::DetectionRadius] = 2;
            r.numbers[V::MineTemplate] = kMineRef;
            // A stock of two is the smallest that shows both cases: after the first mine one is
            // left, and after the second a refill is due.
            r.numbers[V::MineCapacity] = 2;
            // The arm's frames rise through one cycle, 0, 3, 4 and 6, and it finishes on the rest
            // frame 0 again.
            r.numbers[V::RestFrame] = 0;
            r.numbers[V::LoweredFrame] = 3;
            r.numbers[V::LayingFrame] = 4;
            r.numbers[V::RaisedFrame] = 6;
            r.numbers[V::LayingEffect] = -1;
        }
        Record(kMineRef, "Mine", ClassId::Mine).numbers[TemplateValue::MaxHitPoints] = 10;
    }
    CMineLayer* Layer(int x, int y, CWorldPlayer* owner = nullptr)
    {
        return Place<CMineLayer>(kLayerRef, owner != nullptr ? owner : own, x, y);
    }
    // The mask picks the sides whose mines count, and by default all of its bits are set.
    // FindMineOnTileOf hands over a reference, which is given back here; after that the pointer is
    // compared with null and no longer followed.
    static bool HasMine(int x, int y, uint16_t mask = 0xFFFF)
    {
        CMine* mine = FindMineOnTileOf(x, y, 0, mask);
        if (mine != nullptr)
            mine->Release();
        return mine != nullptr;
    }
    // Runs the minelayer's state handler until it is idle; the states it went through.
    static std::vector<int32_t> RunToIdle(CMineLayer* m, int limit = 50)
    {
        std::vector<int32_t> states;
        // The limit ends the loop if the handler never gets to Idle. The list then lacks the
        // closing Idle, and a comparison with the expected states fails instead of hanging.
        for (int tick = 0; tick < limit && m->GetState() != CommandableState::Idle; ++tick) {
            m->UpdateState();
            // Noted after the update, and repeats are joined, so several ticks in one state give
            // one entry. The state before the first call appears only if it lasts beyond that
            // call.
            if (states.empty() || states.back() != m->GetState())
                states.push_back(m->GetState());
        }
        return states;
    }
    // The tiles an area plan visits, from its first to the end.
    static std::vector<std::pair<int, int>> Walk(CMineLayer* m)
    {
        std::vector<std::pair<int, int>> tiles;
        // Walking uses the plan up. The tile has to be read before NextPlanTile, which moves the
        // cursor or, after the last tile, sets the mode to None. Without a plan the result is
        // empty.
        for (int guard = 0; guard < 200 && m->GetPlanMode() != MinePlan::None; ++guard) {
            tiles.emplace_back(m->CurrentPlanTile().x, m->CurrentPlanTile().y);
            m->NextPlanTile();
        }
        return tiles;
    }
};

// --- laying ----------------------------------------------------------------------------------------------

TEST_F(MineLayerTest, LayingLowersTheArmLaysOneMineAndRaisesIt)
{
    CMineLayer* m = Layer(10, 10);
    EXPECT_EQ(m->GetMinesLeft(), 2) << "a full stock from the template";
    // The order takes effect at once: the state and the arm-down flag change before any tick has
    // run.
    m->SetOrder(MineLayerOrder::LayMine);
    EXPECT_EQ(m->GetState(), MineLayerState::Lower);
    EXPECT_NE(m->GetStateByte() & kArmDownStateFlag, 0);
    const std::vector<int32_t> states = RunToIdle(m);
    EXPECT_EQ(states, (std::vector<int32_t>{MineLayerState::Lower, MineLayerState::Lay, MineLayerState::Raise, CommandableState::Idle}));
    EXPECT_EQ(m->GetMinesLeft(), 1);
    // The mask of the own side proves that the new mine belongs to the minelayer's owner and not
    // just that some mine lies there.
    EXPECT_TRUE(HasMine(10, 10, sides.bits[own]));
    EXPECT_EQ(m->GetArmFrame(), 0) << "back at rest";
    EXPECT_EQ(m->GetStateByte() & kArmDownStateFlag, 0);
    EXPECT_TRUE(sides.assigned.empty()) << "mines are left";
}

TEST_F(MineLayerTest, AnOrderOnAMinedTileIsTakenAndDoesNothing)
{
    CMineLayer* m = Layer(10, 10);
    // An enemy mine is enough to stop the laying, although IsMineTile would accept such a tile for
    // a plan. The order is cleared and costs no mine.
    ASSERT_EQ(CreateMine(kMineRef, foe, 10, 10, 0), 1);
    m->SetOrder(MineLayerOrder::LayMine);
    EXPECT_EQ(m->GetState(), CommandableState::Idle);
    EXPECT_EQ(m->GetOrder().command, 0);
    EXPECT_EQ(m->GetMinesLeft(), 2);
}

TEST_F(MineLayerTest, TheLastMineSendsAGroundMinelayerForARefill)
{
    CMineLayer* m = Layer(10, 10);
    for (int x : {10, 11}) {
        // The first mine goes where the unit stands. For the second it has to move to x 11,
        // because a mined tile takes no other mine.
        if (x != 10) {
            ASSERT_EQ(m->SetCellPosition(x, 10, 0, 0, 3), 1);
        }
        m->SetOrder(MineLayerOrder::LayMine);
        RunToIdle(m);
    }
    EXPECT_EQ(m->GetMinesLeft(), 0);
    // One request after two mines: the first left a stock of 1 and asked for nothing.
    EXPECT_EQ(sides.assigned, std::vector<int>{0});
    CUnitWeaponWorld weapons;
    EXPECT_EQ(weapons.StoreNeedsRefill(m), 1);
    m->AddMines(kMineRef, m->GetCapacity() - m->GetMinesLeft());
    EXPECT_EQ(m->GetMinesLeft(), 2);
    EXPECT_EQ(weapons.StoreNeedsRefill(m), 0);
    // The stock is full again, so the refusal comes from the mine laid on (11, 10) in the second
    // round.
    m->SetOrder(MineLayerOrder::LayMine);
    EXPECT_EQ(m->GetState(), CommandableState::Idle) << "a mine lies here already";
}

TEST_F(MineLayerTest, AHostileOwnerChangeRaisesTheArmAndDropsThePlan)
{
    CMineLayer* m = Layer(10, 10);
    ASSERT_TRUE(m->AddMineTile(12, 12, 0));
    m->SetOrder(MineLayerOrder::LayMine);
    // One tick leaves the arm on its way down. The change of owner must then skip Lay and go
    // straight to Raise, so the arm still returns to rest but the stock stays at 2.
    m->UpdateState();
    m->ChangeOwner(foe);
    EXPECT_EQ(m->GetState(), MineLayerState::Raise);
    EXPECT_EQ(m->GetPlanMode(), MinePlan::None);
    EXPECT_EQ(m->GetTileList().GetCount(), 0);
    RunToIdle(m);
    EXPECT_EQ(m->GetMinesLeft(), 2) << "no mine was laid";
}

TEST_F(MineLayerTest, TheProbeDestroysEnemyMinesAheadOnlyEveryTwelveTicks)
{
    CMineLayer* m = Layer(10, 10); // heading 0: ahead is towards smaller y
    ASSERT_EQ(CreateMine(kMineRef, foe, 10, 9, 0), 1);
    ASSERT_EQ(CreateMine(kMineRef, foe, 11, 9, 0), 1);
    ASSERT_EQ(CreateMine(kMineRef, own, 9, 9, 0), 1);
    ASSERT_EQ(CreateMine(kMineRef, foe, 10, 7, 0), 1);
    // A new minelayer probes on its very first tick. It takes the enemy mines one tile ahead,
    // including the one to the side, while the mine three tiles ahead is out of reach.
    m->BeforeTick();
    EXPECT_FALSE(HasMine(10, 9)) << "straight ahead";
    EXPECT_FALSE(HasMine(11, 9)) << "ahead to the right";
    EXPECT_TRUE(HasMine(9, 9)) << "its own side's mine";
    EXPECT_TRUE(HasMine(10, 7)) << "too far";
    EXPECT_EQ(m->GetProbeCountdown(), kProbeRestart);
    ASSERT_EQ(CreateMine(kMineRef, foe, 10, 9, 0), 1);
    // These ticks merely run the countdown and the probe comes on the next one, so two probes are
    // kProbeRestart + 1 ticks apart.
    for (int tick = 0; tick < kProbeRestart; ++tick)
        m->BeforeTick();
    EXPECT_TRUE(HasMine(10, 9)) << "no probe in between";
    m->BeforeTick();
    EXPECT_FALSE(HasMine(10, 9));
}

// --- plans -----------------------------------------------------------------------------------------------

TEST_F(MineLayerTest, AreaPatternsVisitTheirTiles)
{
    using Tiles = std::vector<std::pair<int, int>>;
    struct Case {
        const char* name;
        int pattern;
        int x1, y1, x2, y2;
        Tiles expected;
    };
    // The walk goes back and forth: at the end of a row it steps to the next and returns along it,
    // so the unit has no empty way back. In the checkered case x + y stays even, so row 20 has x
    // 20, 22, 24 and row 21 has 23, 21.
    const Case cases[] = {
        {"full, rows from the nearest corner", MinePlan::FullArea, 20, 20, 22, 21,
         {{20, 20}, {21, 20}, {22, 20}, {22, 21}, {21, 21}, {20, 21}}},
        {"full, from the larger corner", MinePlan::FullArea, 1, 0, 3, 1,
         {{3, 1}, {2, 1}, {1, 1}, {1, 0}, {2, 0}, {3, 0}}},
        {"checkered rows offset by one", MinePlan::CheckeredArea, 20, 20, 24, 21, {{20, 20}, {22, 20}, {24, 20}, {23, 21}, {21, 21}}},
        {"a tall area goes by columns", MinePlan::FullArea, 20, 20, 20, 22, {{20, 20}, {20, 21}, {20, 22}}},
    };
    int row = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The unit stands at x 10 above or beside the areas, so those beginning at 20 are entered
        // at their low corner and the one from 1 to 3 at its high corner (3, 1).
        CMineLayer* m = Layer(10, 2 + row++);
        ASSERT_EQ(m->StartAreaPlan(c.x1, c.y1, 0, c.x2, c.y2, 0, c.pattern), 1);
        EXPECT_EQ(m->GetPlanMode(), c.pattern);
        EXPECT_EQ(Walk(m), c.expected);
        EXPECT_EQ(m->GetPlanMode(), MinePlan::None) << "the walk ended";
    }
}

TEST_F(MineLayerTest, ARandomPlanNeverPassesOverMoreThanThreeTiles)
{
    for (uint32_t seed = 1; seed < 40; ++seed) {
        // Fixing the stream's state makes every round repeatable, and a failure can be traced by
        // the seed in its message.
        RandomStates().state[RandomStream::Game] = seed * 7919u;
        CMineLayer* m = Layer(int(seed), 2);
        ASSERT_EQ(m->StartAreaPlan(20, 20, 0, 39, 20, 0, MinePlan::RandomArea), 1);
        // Minus one stands for no tile yet, so there is no comparison for the first tile.
        int previous = -1;
        for (int guard = 0; guard < 40 && m->GetPlanMode() != MinePlan::None; ++guard) {
            const int x = m->CurrentPlanTile().x;
            if (previous >= 0) {
                // A step of 4, as from 20 to 24, passes over 21, 22 and 23, which is the permitted
                // maximum of three.
                EXPECT_LE(x - previous, 4) << "seed " << seed;
            }
            previous = x;
            m->NextPlanTile();
        }
    }
}

TEST_F(MineLayerTest, AnAcceptableStartCornerNeedsNoWalk)
{
    CMineLayer* m = Layer(30, 30);
    // Chooses the start corner and direction but does not put a plan under way, since
    // StartAreaPlan still succeeds after it. The unit on (30, 30) is nearest to (25, 25).
    EXPECT_TRUE(m->PlanMinefield(20, 20, 0, 25, 25, 0, MinePlan::FullArea));
    EXPECT_EQ(m->GetCursor(), (SPlanTile{25, 25, 0})) << "the corner nearest the unit";
    EXPECT_EQ(m->GetPlanDirection(), 3);
    EXPECT_EQ(m->StartAreaPlan(20, 20, 0, 25, 25, 0, MinePlan::FullArea), 1);
    EXPECT_EQ(m->StartAreaPlan(20, 20, 0, 25, 25, 0, MinePlan::FullArea), 0) << "a plan is under way";
    EXPECT_EQ(m->StartAreaPlan(20, 20, 0, 70, 25, 0, MinePlan::FullArea), 0);
}

TEST_F(MineLayerTest, LinesAndTilesBuildAListThatAreaPlansExclude)
{
    CMineLayer* m = Layer(10, 10);
    EXPECT_TRUE(m->AddMineLine(20, 20, 0, 22, 20, 0));
    EXPECT_EQ(m->GetPlanMode(), MinePlan::TileList);
    EXPECT_TRUE(m->AddMineLine(20, 22, 0, 20, 23, 0)) << "a list takes more lines";
    EXPECT_TRUE(m->AddMineTile(25, 25, 0));
    EXPECT_FALSE(m->AddMineTile(80, 25, 0)) << "outside the world";
    CPlanTileArray tiles;
    ASSERT_TRUE(m->GetPlanTiles(&tiles));
    // Both ends of a line are included: 20 to 22 gives three tiles, 22 to 23 gives two, and the
    // single tile makes six. The refused one outside the world adds nothing.
    EXPECT_EQ(tiles.GetCount(), 6);
    SPlanTile first;
    ASSERT_TRUE(m->GetFirstPlanTile(&first));
    EXPECT_EQ(first, (SPlanTile{20, 20, 0}));
    ASSERT_EQ(CreateMine(kMineRef, own, 21, 20, 0), 1);
    // The mine was laid after the list was built, so the tile test must run when the cursor moves
    // on and not just when tiles are added.
    EXPECT_TRUE(m->NextPlanTile());
    EXPECT_EQ(m->CurrentPlanTile(), (SPlanTile{22, 20, 0})) << "a tile with a friendly mine is passed over";
    // The list has to go first, because a plan under way keeps a new area plan from starting.
    m->ClearMinePlan();
    ASSERT_EQ(m->StartAreaPlan(20, 20, 0, 21, 21, 0, MinePlan::FullArea), 1);
    EXPECT_FALSE(m->AddMineLine(20, 20, 0, 22, 20, 0));
    EXPECT_FALSE(m->AddMineTile(20, 20, 0));
    // The refused calls must not have disturbed the area plan's cursor.
    EXPECT_EQ(m->CurrentPlanTile(), (SPlanTile{20, 20, 0}));
}

TEST_F(MineLayerTest, TileTestFollowsMovementClassGroundMinesAndOccupants)
{
    // The terrain kind sits in the low four bits of the tile word. The other bits are kept, so
    // just the kind changes.
    auto setTerrain = [](int x, int y, uint32_t kind) {
        uint32_t& word = Planes().tileWord[TileIndex(x, y)];
        word = (word & ~15u) | kind;
    };
    struct Case {
        int movement;
        uint32_t terrain;
        bool fits;
    };
    // The same terrain can suit one movement value and not another: 9 is refused for 0x01 and
    // accepted for 0x11, and 3 the other way round. Tile (30, 30) is used throughout, so a row
    // differs only in these two values.
    const Case cases[] = {{0x01, 3, true},  {0x01, 9, false}, {0x11, 9, true}, {0x11, 3, false},
                          {0x09, 10, true}, {0x09, 11, false}, {0x31, 0, false}};
    int column = 0;
    for (const Case& c : cases) {
        // Written to the shared template, so it holds for minelayers placed earlier too and has to
        // be put back to 0x01 before the checks that follow the loop.
        services.records[kLayerRef].numbers[UnitValue::Movement] = c.movement;
        CMineLayer* m = Layer(2 + column++, 2);
        setTerrain(30, 30, c.terrain);
        EXPECT_EQ(m->IsMineTile(30, 30, 0), c.fits) << "movement " << c.movement << " terrain " << c.terrain;
        setTerrain(30, 30, 0);
    }
    services.records[kLayerRef].numbers[UnitValue::Movement] = 0x01;
    CMineLayer* m = Layer(10, 10);
    ASSERT_EQ(CreateMine(kMineRef, foe, 31, 30, 0), 1);
    ASSERT_EQ(CreateMine(kMineRef, own, 32, 30, 0), 1);
    EXPECT_TRUE(m->IsMineTile(31, 30, 0)) << "only an enemy mine lies there";
    EXPECT_FALSE(m->IsMineTile(32, 30, 0));
    // Placed just to occupy the tile. The last check shows that the asking unit does not count as
    // an occupant of its own tile.
    Layer(33, 30);
    EXPECT_FALSE(m->IsMineTile(33, 30, 0)) << "a unit stands there";
    EXPECT_TRUE(m->IsMineTile(10, 10, 0)) << "its own tile";
}

// --- the saved form ---------------------------------------------------------------------------------------

TEST_F(MineLayerTest, SavedMinelayerKeepsStockArmAndPlan)
{
    CMineLayer* m = Layer(10, 10);
    ASSERT_TRUE(m->AddMineLine(20, 20, 0, 24, 22, 0));
    m->SetOrder(MineLayerOrder::LayMine);
    // One tick into the laying, so the arm's state and countdown are saved in mid-movement
    // together with the tile list.
    m->UpdateState();
    const std::vector<uint8_t> bytes = objecttest::SaveObject(m);
    CRefPersistent* loaded = objecttest::LoadObject(bytes);
    auto* copy = dynamic_cast<CMineLayer*>(loaded);
    ASSERT_NE(copy, nullptr);
    // Only the sizes are compared; the values that matter are checked one by one below.
    EXPECT_EQ(objecttest::SaveObject(copy).size(), bytes.size());
    EXPECT_EQ(copy->GetMinesLeft(), m->GetMinesLeft());
    EXPECT_EQ(copy->GetPlanMode(), MinePlan::TileList);
    EXPECT_EQ(copy->GetArmCountdown(), m->GetArmCountdown());
    ASSERT_EQ(copy->GetTileList().GetCount(), m->GetTileList().GetCount());
    for (int32_t i = 0; i < copy->GetTileList().GetCount(); ++i)
        EXPECT_EQ(copy->GetTileList()[i], m->GetTileList()[i]);
    copy->DropObjectLinks();
    loaded->Release();
}

TEST_F(MineLayerTest, DamagedSavedMinelayersLoadWholeOrNotAtAll)
{
    CMineLayer* area = Layer(10, 10);
    ASSERT_EQ(area->StartAreaPlan(20, 20, 0, 24, 22, 0, MinePlan::CheckeredArea), 1);
    CMineLayer* list = Layer(12, 10);
    ASSERT_TRUE(list->AddMineLine(20, 20, 0, 24, 22, 0));
    // An area plan and a tile list are both used as seeds, because a minelayer can be saved with
    // either kind of plan.
    const std::vector<testsupport::Bytes> seeds = {objecttest::SaveObject(area), objecttest::SaveObject(list)};
    int goodLoads = 0;
    testsupport::FuzzReader(seeds, 1500, [&](const uint8_t* data, size_t size) {
        const objecttest::SRecordedLoad load = objecttest::LoadRecorded(data, size, 1);
        goodLoads += load.good;
        objecttest::ReleaseRecordedLoad(load);
    });
    // Guards against a run in which nothing loads, which would leave the loading of whole objects
    // untested.
    EXPECT_GT(goodLoads, 0);
}

TEST_F(MineLayerTest, TileListsRefuseCountsBeyondTheLimit)
{
    CPlanTileArray tiles;
    tiles.Add(SPlanTile{1, 2, 0});
    tiles.Add(SPlanTile{3, 4, 1});
    std::vector<uint8_t> bytes;
    void* written = nullptr;
    int writtenLength = 0;
    {
        // The writer lives in its own block, so it is finished before its buffer and length are
        // read. The buffer then belongs to the test, which copies it and frees it.
        CMemoryStream out(&written, &writtenLength, kStreamWrite);
        ASSERT_EQ(SavePlanTiles(out, tiles), 1);
    }
    bytes.assign(static_cast<uint8_t*>(written), static_cast<uint8_t*>(written) + writtenLength);
    std::free(written);
    for (uint32_t limit : {2u, 1u}) {
        void* block = bytes.data();
        int length = int(bytes.size());
        CMemoryStream in(&block, &length, kStreamRead);
        CPlanTileArray read;
        // The limit itself is still allowed: two saved tiles load with limit 2. With limit 1 the
        // load fails and leaves the array empty, not cut down to one tile.
        EXPECT_EQ(LoadPlanTiles(in, read, limit), limit >= 2 ? 1 : 0);
        EXPECT_EQ(read.GetCount(), limit >= 2 ? 2 : 0);
    }
}

// --- built-ins --------------------------------------------------------------------------------------------

class MineLayerBuiltinTest : public MineLayerTest {
protected:
    void SetUp() override
    {
        MineLayerTest::SetUp();
        BindUnitServices(&handles);
    }
    void TearDown() override
    {
        // The services hold the address of a fixture member, so they are unbound before the base
        // fixture is taken down.
        BindUnitServices(nullptr);
        MineLayerTest::TearDown();
    }
    uint32_t Call(int index, std::initializer_list<uint32_t> words)
    {
        std::vector<uint32_t> w(words);
        SBuiltinCall call;
        call.index = index;
        call.words = w;
        return CallBuiltin(call);
    }
    uint32_t H(CRefPersistent* object) { return handles.HandleOf(object); }
    CGuestHandles handles;
};

TEST_F(MineLayerBuiltinTest, ScriptsPlanReadAndLayThroughTheMinelayer)
{
    CMineLayer* m = Layer(10, 10);
    const uint32_t h = H(m);
    EXPECT_EQ(Call(208, {h}), 0u);
    EXPECT_EQ(Call(207, {h}), 10u) << "without a plan: the unit's own tile";
    // Starts a checkered plan: one step on, built-in 204 has moved the cursor from x 20 to x 22
    // and left y at 20.
    EXPECT_EQ(Call(213, {h, 20, 20, 0, 24, 21, 0}), 1u);
    EXPECT_EQ(Call(201, {h}), 1u);
    EXPECT_EQ(Call(203, {h}), 1u);
    EXPECT_EQ(Call(199, {h}), 0u);
    EXPECT_EQ(Call(211, {h, 1, 1, 0, 3, 3, 0}), 0u) << "no lines during an area plan";
    EXPECT_EQ(Call(204, {h}), 1u);
    EXPECT_EQ(Call(207, {h}), 22u);
    EXPECT_EQ(Call(206, {h}), 20u);
    Call(209, {h});
    EXPECT_EQ(Call(208, {h}), 0u);
    EXPECT_EQ(Call(215, {h, 20, 20, 0}), 1u);
    EXPECT_EQ(Call(215, {h, 20, 20, 2}), 0u) << "no such layer in the world";
    EXPECT_EQ(Call(216, {h}), 2u);
    EXPECT_EQ(Call(217, {h}), 1u);
    // The order is acted on at once, so 218 already answers 1 without a tick in between.
    Call(219, {h});
    EXPECT_EQ(Call(218, {h}), 1u);
    // Uses the minelayer's template but is a plain CUnit, so the answer 0 depends on the object's
    // class and not on its record.
    CUnit* other = Place<CUnit>(kLayerRef, own, 5, 5);
    EXPECT_EQ(Call(216, {H(other)}), 0u) << "other units answer nothing";
}

} // namespace
} // namespace minelayer_test
