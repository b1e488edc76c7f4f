// The order marks of the selected units: a unit's current and queued commands shown as marks,
// rebuilt when its queue moves on, dropped when it leaves the selection, and the move and attack
// marks gone while only the build orders are shown; a builder's and a mine layer's job shown as
// far as it is left to do; the state marks of units (target object, patrol point, a carrier's
// points); the player's building orders not placed yet.
#include "interface/placement/placement_cursor.h"
#include "interface/placement/placement_host.h"
#include "interface/placement/placement_objects.h"
#include "interface/placement/tile_marks.h"
#include "objects/active/active.h"
#include "objects/commands/command.h"
#include "objects/commands/command_info.h"
#include "objects/sight/fog_planes.h"
#include "players/world/world_player.h"
#include "world/tiles/cell_lists.h"
#include "world/tiles/tile_planes.h"
#include "world/world.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <vector>

namespace order_marks_test {
namespace {

// The bit of the one world player in these tests. SetUp gives it to the player and fills fog plane
// 0 with its complement, 0xFFFD, so this bit is clear in every fog cell and the others are set.
constexpr uint16_t kLocalBit = 0x2;

// The placement questions answered as for plain ground; only what the order marks ask matters.
class CGroundObjects : public IPlacementObjects {
public:
    CGameObject* CreatePreview(int32_t, CWorldPlayer*) override { return nullptr; }
    int32_t UnitBuildingTemplate(CGameObject*) override { return -1; }
    void GetFootprint(CGameObject*, int32_t, int32_t, int32_t, SPlacementFootprint* out) override { *out = {}; }
    void SetOwner(CGameObject*, CWorldPlayer*) override {}
    bool IsExtension(CGameObject*) override { return false; }
    int32_t CheckExtension(CGameObject*, const STilePosition&) override { return 0; }
    bool IsOrderedWithoutBuilder(CGameObject*) override { return false; }
    int32_t CheckWithBuilder(CGameObject*, const STilePosition&, int32_t, const STilePosition&) override { return 1; }
    int32_t CanPlaceAt(CGameObject*, const STilePosition&, int32_t) override { return 1; }
    int32_t IsTilePassable(CGameObject*, CGameObject*, const STilePosition&) override { return 1; }
    bool OverlapsPendingBuilding(CWorldPlayer*, int32_t, int32_t, int32_t, const SPlacementFootprint&) override
    {
        return false;
    }
    uint32_t FootprintWord(CGameObject*, int32_t) override { return 0; }
    int32_t BuildingKind(CGameObject*) override { return 0; }
    CGameObject* GetOrCreatePart(CGameObject*) override { return nullptr; }
    void GetHookPosition(CGameObject*, int32_t, int32_t, int32_t, int32_t*, int32_t*, int32_t*) override {}
    void GetMeshPointPair(CGameObject*, int32_t, int32_t, int32_t, int32_t out[4]) override
    {
        out[0] = out[1] = out[2] = out[3] = -1;
    }
    void GetFrontTiles(CGameObject*, const STilePosition&, int32_t, std::vector<STilePosition>&) override {}
    int32_t CheckNeighbourJoin(uint8_t, const STilePosition&, int32_t) override { return 0; }
    int32_t FillBridgeRow(uint8_t, const STilePosition&, const STilePosition&, int32_t, CPositionArray&) override
    {
        return 0;
    }
    int32_t CanStartDigging(const STilePosition&) override { return 0; }
    int32_t FillTunnelLine(uint8_t, const STilePosition&, const STilePosition&, CPositionArray&) override { return 0; }
    bool ShowsPowerNetwork(CWorldPlayer*) override { return false; }
    void CollectPowerDiscs(CWorldPlayer*, std::vector<SPowerDisc>& out) override { out.clear(); }
    int32_t MineLayerValue(CGameObject*) override { return -1; }
    bool IsAloft(CGameObject*) override { return false; }

    // What the test sets of the objects' jobs, targets and points, and of the player's orders.
    int32_t jobCommand = 0;
    // The job's tiles in working order. The entries hold tile numbers, such as {20, 20, 1}, not
    // the 256 units to a tile that CQueueUnit passes to AssignPosition. An empty list makes
    // GetJobTiles answer that there is no job.
    std::vector<SMapPosition> jobTiles;
    bool hasJobTile = false;
    STilePosition jobTile;
    bool hasArea = false;
    STilePosition areaProgress;
    int32_t areaShape = 0;
    // Keyed by the unit that asks; a unit without an entry has no target, and GetTargetObject
    // returns null for it.
    std::map<CGameObject*, CGameObject*> targets;
    std::map<CGameObject*, STilePosition> targetPoints;
    // The key is the carrier together with the number of its point. The tests use the numbers 0
    // and 1, and erasing an entry is how a test gives that point up.
    std::map<std::pair<CGameObject*, int>, STilePosition> carrierPoints;
    std::vector<SPendingBuilding> pending;
    bool showsPending = false;
    // CheckReach returns this for any object and tile. In the test of the pending buildings a mark
    // has the result 1 while this is 3, and 2 once this is 2 and the network is refreshed.
    int32_t reach = 3;
    std::vector<TRefPtr<CGameObject>> previews;

    bool GetJobTiles(CGameObject*, CPositionArray& cells) override
    {
        // The array is emptied first, because the same one may be passed in again and the tiles of
        // an earlier call would otherwise stay in front of the new ones.
        cells.SetSize(0, -1, 1);
        for (const SMapPosition& p : jobTiles)
            cells.Add(p);
        return !jobTiles.empty();
    }
    int32_t JobCommand(CGameObject*) override { return jobCommand; }
    bool GetCurrentJobTile(CGameObject*, STilePosition* tile) override
    {
        *tile = jobTile;
        // The tile is written in both cases, so only the result tells whether it means anything;
        // with hasJobTile false it is the value left from before.
        return hasJobTile;
    }
    bool GetMineAreaProgress(CGameObject*, STilePosition* point, int32_t* shape) override
    {
        *point = areaProgress;
        *shape = areaShape;
        // As with the job tile, the point and the shape are filled in even when the answer is that
        // no area is in work.
        return hasArea;
    }
    CGameObject* GetTargetObject(CGameObject* unit) override
    {
        auto it = targets.find(unit);
        return it != targets.end() ? it->second : nullptr;
    }
    // Unlike the two methods above, this one leaves the caller's point untouched when the unit has
    // no entry.
    bool GetTargetPoint(CGameObject* unit, STilePosition* point) override
    {
        auto it = targetPoints.find(unit);
        if (it == targetPoints.end())
            return false;
        *point = it->second;
        return true;
    }
    bool GetCarrierPoint(CGameObject* unit, int which, STilePosition* point) override
    {
        auto it = carrierPoints.find({unit, which});
        if (it == carrierPoints.end())
            return false;
        *point = it->second;
        return true;
    }
    bool ShowsPendingBuildings(CWorldPlayer*) override { return showsPending; }
    // The assignment replaces whatever the caller's vector held and also passes on entries without
    // an order, which the cursor has to skip by itself.
    void CollectPendingBuildings(CWorldPlayer*, std::vector<SPendingBuilding>& out) override { out = pending; }
    int32_t CheckReach(CGameObject*, const STilePosition&) override { return reach; }
};

// A building order's preview: only its existence matters here.
class CPreview : public CActive {
public:
    uint32_t GetClassId() const override { return ClassId::Building; }
};

// The fixture uses this class and not its base, whose CreatePreview returns null, so a building
// order gets a preview object of its own at each call, whatever the template number is.
class CPreviewObjects : public CGroundObjects {
public:
    CGameObject* CreatePreview(int32_t, CWorldPlayer*) override { return new CPreview; }
};

class CSelectionHost : public IPlacementHost {
public:
    CObjectRefArray selection;
    // An empty selection is reported as null, not as an array of length 0.
    CObjectRefArray* Selection() override { return selection.GetCount() > 0 ? &selection : nullptr; }
};

// A unit of the local world player standing at a tile.
class CQueueUnit : public CActive {
public:
    // A plain pointer that MakeUnit sets to the fixture's player; it stays null for a unit made in
    // another way.
    CWorldPlayer* owner = nullptr;
    explicit CQueueUnit(int x, int y)
    {
        SetFlagBits(ObjectFlag::Initialised | ObjectFlag::Alive | ObjectFlag::Placed);
        // A tile is 256 units wide and the added 128 puts the unit at its middle: tile 10 gives 10
        // * 256 + 128 = 2688. The 16-bit coordinates hold tiles up to 255.
        AssignPosition(SMapPosition{uint16_t(x * 256 + 128), uint16_t(y * 256 + 128), 0});
    }
    // A plain field, so that a test can turn the unit into a builder or a carrier. The tests set
    // it before they select the unit, so the cursor meets the final class when it builds the
    // group.
    uint32_t classId = ClassId::Unit;
    uint32_t GetClassId() const override { return classId; }
    CWorldPlayer* GetOwner() override { return owner; }
};

class OrderMarks : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The command table outlives a single test, so it is built only when command 7 cannot be
        // found in it yet.
        if (FindCommandInfo(7) == nullptr)
            BuildCommandInfoTable();
        // The fog plane is shared by the whole process. Its contents are kept here and TearDown
        // copies them back, so tests that run later find what was there before.
        m_savedFog.assign(FogPlane(0), FogPlane(0) + kFogCellCount);
        std::fill(FogPlane(0), FogPlane(0) + kFogCellCount, uint16_t(~kLocalBit));
        std::fill(std::begin(Planes().tileWord), std::end(Planes().tileWord), 0u);
        // The world is 64 by 64 tiles; the orders, targets and points in these tests lie between
        // tiles 10 and 52, well inside it even with the margin of 2.
        m_world.rect = STileRect{0, 0, 64, 64};
        m_world.margin = 2;
        m_worldPlayer.world = &m_world;
        m_worldPlayer.playerBit = kLocalBit;
        // The player is handed over last, when its world and its bit are already filled in.
        m_cursor.SetWorldPlayer(&m_worldPlayer);
    }
    void TearDown() override
    {
        // The cursor lets go of the player first, while the world, the units and the tile words it
        // may still touch are in place; only then are the selection and the planes reset.
        m_cursor.SetWorldPlayer(nullptr);
        m_host.selection.RemoveAll();
        std::copy(m_savedFog.begin(), m_savedFog.end(), FogPlane(0));
        std::fill(std::begin(Planes().tileWord), std::end(Planes().tileWord), 0u);
    }
    CQueueUnit* MakeUnit(int x, int y)
    {
        // m_units keeps a reference to the unit for the rest of the test, so the plain pointer
        // returned stays good even when a later call makes the vector grow: that moves the
        // references, not the units.
        m_units.push_back(TRefPtr<CQueueUnit>::Adopt(new CQueueUnit(x, y)));
        m_units.back()->owner = &m_worldPlayer;
        return m_units.back().Get();
    }
    static void Give(CActive& unit, uint16_t number, int x, int y, CGameObject* target = nullptr)
    {
        TRefPtr<CCommand> command = TRefPtr<CCommand>::Adopt(new CCommand(number));
        // The first two parameter bytes are the tile, so a coordinate must lie between 0 and 255.
        // The other bytes are left as the constructor made them.
        command->m_bytes[0] = uint8_t(x);
        command->m_bytes[1] = uint8_t(y);
        command->SetTarget(target);
        unit.ReceiveCommand(command.Get());
    }
    // Records the commands and runs the queue from its first.
    static void Queue(CActive& unit, std::initializer_list<std::pair<int, int>> moves)
    {
        Give(unit, 289, 0, 0); // begin recording
        for (auto [x, y] : moves)
            Give(unit, 7, x, y);
        // Afterwards the queue stands at position 0, its first recorded order, which the first
        // test asserts before it counts marks.
        Give(unit, 291, 0, 0); // run the record
    }
    // Records commands (number and the six parameter bytes) and runs the queue from its first.
    static void QueueCommands(CActive& unit, std::initializer_list<std::array<int, 7>> commands)
    {
        Give(unit, 289, 0, 0);
        for (const auto& c : commands) {
            TRefPtr<CCommand> command = TRefPtr<CCommand>::Adopt(new CCommand(uint16_t(c[0])));
            // Element 0 is the command number, so parameter byte i comes from element i + 1. In
            // {31, 20, 20, 0, 24, 20, 0} the bytes 0 and 1 are the start tile (20, 20) and the
            // bytes 3 and 4 the end tile (24, 20).
            for (int i = 0; i < 6; ++i)
                command->m_bytes[i] = uint8_t(c[1 + i]);
            unit.ReceiveCommand(command.Get());
        }
        Give(unit, 291, 0, 0);
    }
    // Runs enough updates for the marks to catch up with a change. The tests rely on the marks
    // being right after twenty updates, not on the one in which it happens.
    void Sync()
    {
        for (int i = 0; i < 20; ++i)
            m_cursor.Update();
    }
    void Select(CGameObject* o)
    {
        // The flag on the object and the entry in the host's array belong together, and both must
        // be in place before the cursor is told. Deselecting undoes them in the same way, with the
        // call to the cursor last.
        o->SetFlagBits(ObjectFlag::Selected);
        m_host.selection.Add(o);
        m_cursor.OnSelectionChanged();
    }
    // Reads the mark on layer 0; the tests take 0 to mean that the tile has no mark.
    static uint32_t Mark(int x, int y) { return ReadTileMark(x, y, 0); }

    std::vector<uint16_t> m_savedFog;
    CWorld m_world;
    CWorldPlayer m_worldPlayer;
    CPreviewObjects m_objects;
    CSelectionHost m_host;
    // Declared after the host and the objects because it keeps pointers to them: members are
    // destroyed in reverse order, so the cursor goes before both.
    CPlacementCursor m_cursor{&m_host, &m_objects};
    std::vector<TRefPtr<CQueueUnit>> m_units;
};

TEST_F(OrderMarks, ASelectedUnitShowsItsCurrentAndQueuedOrders)
{
    CQueueUnit* unit = MakeUnit(10, 10);
    CQueueUnit* enemy = MakeUnit(30, 31);
    Queue(*unit, {{20, 21}, {24, 22}, {26, 28}});
    ASSERT_EQ(unit->GetQueuePosition(), 0);
    Select(unit);
    ASSERT_EQ(m_cursor.OrderGroups().size(), 1u);
    // The queue is still at its first order, so the current move and the two behind it give one
    // mark each.
    EXPECT_EQ(m_cursor.OrderGroups()[0]->marks.size(), 3u);
    EXPECT_EQ(Mark(20, 21), 10u) << "the current move";
    EXPECT_EQ(Mark(24, 22), 10u);
    EXPECT_EQ(Mark(26, 28), 10u);
    (void)enemy;

    // Nothing changed: a sync keeps the marks.
    for (int i = 0; i < 20; ++i)
        m_cursor.Update();
    EXPECT_EQ(Mark(20, 21), 10u);

    // Only the build orders: the moves go; all orders again: they come back.
    m_cursor.ToggleAllOrders();
    // The switch works at once, without any update in between.
    EXPECT_EQ(Mark(20, 21), 0u);
    EXPECT_EQ(Mark(26, 28), 0u);
    m_cursor.ToggleAllOrders();
    EXPECT_EQ(Mark(24, 22), 10u);

    // Deselected: the group and its marks go.
    unit->ClearFlagBits(ObjectFlag::Selected);
    m_host.selection.RemoveAll();
    m_cursor.OnSelectionChanged();
    EXPECT_TRUE(m_cursor.OrderGroups().empty());
    EXPECT_EQ(Mark(24, 22), 0u);
}

TEST_F(OrderMarks, TheMarksFollowTheQueueAndTheTarget)
{
    CQueueUnit* unit = MakeUnit(10, 10);
    CQueueUnit* target = MakeUnit(40, 41);
    Queue(*unit, {{20, 21}, {24, 22}});
    Select(unit);
    EXPECT_EQ(Mark(20, 21), 10u);

    // The unit moves on to its second order: the first one's mark goes at the next sync.
    unit->NextQueuedCommand(unit->GetCurrentCommand(), 0);
    for (int i = 0; i < 20; ++i)
        m_cursor.Update();
    // The order that was left behind loses its mark, while the second, now the current one, keeps
    // the same mark 10 it had when it was queued.
    EXPECT_EQ(Mark(20, 21), 0u);
    EXPECT_EQ(Mark(24, 22), 10u);

    // A queued attack on a target marks the target's tile and follows it when it moves.
    CQueueUnit* attacker = MakeUnit(12, 12);
    Give(*attacker, 289, 0, 0);
    Give(*attacker, 7, 30, 30);
    // The order's own tile is (0, 0), so a mark at (40, 41) can only come from the target's
    // position. Queue cannot record this one because it gives no target.
    Give(*attacker, 10, 0, 0, target);
    Give(*attacker, 291, 0, 0);
    Select(attacker);
    EXPECT_EQ(Mark(40, 41), 30u);
    target->AssignPosition(SMapPosition{uint16_t(44 * 256 + 128), uint16_t(41 * 256 + 128), 0});
    for (int i = 0; i < 20; ++i)
        m_cursor.Update();
    // Following the target has two halves, both checked: the tile it left must be cleared and the
    // one it went to must be marked.
    EXPECT_EQ(Mark(40, 41), 0u);
    EXPECT_EQ(Mark(44, 41), 30u);
}

TEST_F(OrderMarks, SwitchedOffThereAreNoGroups)
{
    CQueueUnit* unit = MakeUnit(10, 10);
    Queue(*unit, {{20, 21}});
    Select(unit);
    m_cursor.ToggleOrderMarks();
    // The groups themselves go, not just their marks. Switching on again below has to build them
    // anew from the unit's queue, without a change of the selection.
    EXPECT_TRUE(m_cursor.OrderGroups().empty());
    EXPECT_EQ(Mark(20, 21), 0u);
    m_cursor.ToggleOrderMarks();
    EXPECT_EQ(Mark(20, 21), 10u);
}

TEST_F(OrderMarks, ABuildersLineInWorkLosesTheTilesItHasDone)
{
    CQueueUnit* builder = MakeUnit(10, 10);
    builder->classId = ClassId::BuilderUnit;
    // Two lines are queued: tiles 20 to 24 in row 20, then tiles 20 to 23 in row 30. The first is
    // current and is shown from the job's tiles, the second from its two end tiles.
    QueueCommands(*builder, {{31, 20, 20, 0, 24, 20, 0}, {31, 20, 30, 0, 23, 30, 0}});
    for (int x = 20; x <= 24; ++x)
        m_objects.jobTiles.push_back(SMapPosition{uint16_t(x), 20, 1});
    m_objects.hasJobTile = true;
    m_objects.jobTile = STilePosition{20, 20, 0};
    Select(builder);
    const uint32_t wall = uint32_t(m_cursor.GetCommandMarks(31, nullptr).validMark);
    // The mark's number is asked of the cursor, not written down here. It must not be 0, or the
    // comparisons below would also hold on tiles without a mark.
    ASSERT_NE(wall, 0u);
    for (int x = 20; x <= 24; ++x)
        EXPECT_EQ(Mark(x, 20), wall) << x;
    EXPECT_EQ(Mark(23, 30), wall) << "the queued line, whole";

    // The builder reached the third tile: the two before it lose their marks.
    m_objects.jobTile = STilePosition{22, 20, 0};
    Sync();
    EXPECT_EQ(Mark(20, 20), 0u);
    EXPECT_EQ(Mark(21, 20), 0u);
    // The tile being worked on still counts as left to do, so the marks begin at tile 22 itself.
    EXPECT_EQ(Mark(22, 20), wall);
    EXPECT_EQ(Mark(24, 20), wall);

    // The job is done and the builder moves on to its second line: the first one's marks go.
    m_objects.hasJobTile = false;
    m_objects.jobTiles.clear();
    builder->NextQueuedCommand(builder->GetCurrentCommand(), 0);
    Sync();
    for (int x = 22; x <= 24; ++x)
        EXPECT_EQ(Mark(x, 20), 0u) << x;
    // While it was queued this line was drawn from its command. Now that it is current it is drawn
    // from the job, which has no tiles yet, so it shows nothing until the job is filled in below.
    EXPECT_EQ(Mark(20, 30), 0u) << "a current line shows the job, which has not begun";
    for (int x = 20; x <= 23; ++x)
        m_objects.jobTiles.push_back(SMapPosition{uint16_t(x), 30, 1});
    m_objects.hasJobTile = true;
    m_objects.jobTile = STilePosition{20, 30, 0};
    Sync();
    EXPECT_EQ(Mark(20, 30), wall);
    EXPECT_EQ(Mark(23, 30), wall);
}

TEST_F(OrderMarks, AJobTheScriptTookShowsWithoutACurrentOrder)
{
    CQueueUnit* builder = MakeUnit(10, 10);
    builder->classId = ClassId::BuilderUnit;
    Select(builder);
    // A selected unit without orders still has a group, an empty one, and the job's marks can
    // appear in it later without a new selection.
    EXPECT_TRUE(m_cursor.OrderGroups().at(0)->marks.empty());
    // The script took the road order and set the job up; the order itself has ended.
    m_objects.jobCommand = 32;
    for (int x = 30; x <= 33; ++x)
        m_objects.jobTiles.push_back(SMapPosition{uint16_t(x), 12, 1});
    m_objects.hasJobTile = true;
    m_objects.jobTile = STilePosition{30, 12, 0};
    Sync();
    // With no order in the queue, the job's command number, 32, is what selects the kind of mark
    // to draw.
    const uint32_t road = uint32_t(m_cursor.GetCommandMarks(32, nullptr).validMark);
    EXPECT_EQ(Mark(30, 12), road);
    EXPECT_EQ(Mark(33, 12), road);
    m_objects.jobTile = STilePosition{32, 12, 0};
    Sync();
    EXPECT_EQ(Mark(31, 12), 0u);
    EXPECT_EQ(Mark(32, 12), road);
}

TEST_F(OrderMarks, AMineAreaInWorkShowsWhatIsLeftAndFollowsTheProgress)
{
    CQueueUnit* layer = MakeUnit(10, 10);
    layer->classId = 0x1300101;
    m_objects.hasArea = true;
    m_objects.areaProgress = STilePosition{22, 21, 0};
    m_objects.areaShape = 0; // along +x, rows going +y
    // The corners are given as (24, 22) and (20, 20), the larger first. The mark holds them in
    // order, areaA.x 20 and areaB.x 24.
    QueueCommands(*layer, {{35, 24, 22, 0, 20, 20, 0}});
    Select(layer);
    ASSERT_EQ(m_cursor.OrderGroups().size(), 1u);
    const SOrderMark& mark = m_cursor.OrderGroups()[0]->marks.at(0);
    EXPECT_EQ(mark.kind, eOrderMarkMineArea);
    EXPECT_EQ(mark.areaA.x, 20);
    EXPECT_EQ(mark.areaB.x, 24);
    EXPECT_EQ(mark.shape, 0);
    EXPECT_EQ(Mark(20, 20), 0u) << "the first row is done";
    EXPECT_EQ(Mark(21, 21), 0u) << "so is the start of the second";
    // The area is 5 tiles wide and 3 rows high. With the progress at (22, 21), row 20 and two
    // tiles of row 21 are done, 7 of 15, and the 8 from (22, 21) on are left.
    EXPECT_NE(Mark(22, 21), 0u);
    EXPECT_NE(Mark(20, 22), 0u);

    m_objects.areaProgress = STilePosition{21, 22, 0};
    Sync();
    EXPECT_EQ(Mark(24, 21), 0u);
    EXPECT_NE(Mark(21, 22), 0u);
    m_objects.hasArea = false;
    Sync();
    // The order is still the unit's current one, yet nothing is shown: a current mine area depends
    // on the progress reported for it, not on the command.
    EXPECT_TRUE(m_cursor.OrderGroups()[0]->marks.empty());
    EXPECT_EQ(Mark(24, 22), 0u);
}

TEST_F(OrderMarks, StateMarksShowTargetsPatrolPointsAndCarrierPoints)
{
    CQueueUnit* tank = MakeUnit(10, 10);
    CQueueUnit* repairer = MakeUnit(11, 10);
    repairer->classId = 0x2300101;
    CQueueUnit* patrol = MakeUnit(12, 10);
    CQueueUnit* carrier = MakeUnit(13, 10);
    carrier->classId = 0x4300101;
    CQueueUnit* enemy = MakeUnit(30, 31);
    CQueueUnit* wreck = MakeUnit(33, 31);
    m_objects.targets[tank] = enemy;
    m_objects.targets[repairer] = wreck;
    QueueCommands(*patrol, {{14, 40, 40, 0, 0, 0, 0}});
    // The patrol order names tile (40, 40), but the mark is expected at this point, (45, 44),
    // which shows that it comes from the unit's state.
    m_objects.targetPoints[patrol] = STilePosition{45, 44, 0};
    m_objects.carrierPoints[{carrier, 0}] = STilePosition{50, 50, 0};
    m_objects.carrierPoints[{carrier, 1}] = STilePosition{52, 51, 0};
    for (CGameObject* o : {static_cast<CGameObject*>(tank), static_cast<CGameObject*>(repairer),
                           static_cast<CGameObject*>(patrol), static_cast<CGameObject*>(carrier)})
        Select(o);
    EXPECT_EQ(Mark(30, 31), 30u) << "an attack target";
    EXPECT_EQ(Mark(33, 31), 31u) << "a repairer's target";
    EXPECT_EQ(Mark(45, 44), 32u) << "the patrol point";
    EXPECT_EQ(Mark(50, 50), 33u);
    EXPECT_EQ(Mark(52, 51), 34u);

    // The points move, a carrier point is given up, the target dies: the marks follow.
    m_objects.targetPoints[patrol] = STilePosition{46, 44, 0};
    m_objects.carrierPoints.erase({carrier, 0});
    // The map still returns the dead enemy as the tank's target, so the mark can only go if the
    // cursor checks the target's flags itself.
    enemy->ClearFlagBits(ObjectFlag::Alive);
    Sync();
    EXPECT_EQ(Mark(45, 44), 0u);
    EXPECT_EQ(Mark(46, 44), 32u);
    EXPECT_EQ(Mark(50, 50), 0u);
    EXPECT_EQ(Mark(52, 51), 34u);
    EXPECT_EQ(Mark(30, 31), 0u);

    // A new target: its mark comes at the next sync; only build orders shown: the state marks go.
    m_objects.targets[tank] = wreck;
    // Both the tank and the repairer now target the wreck, so their marks 30 and 31 fall on the
    // same tile. The repairer was selected after the tank, and its mark is the one that stays
    // visible.
    wreck->AssignPosition(SMapPosition{uint16_t(35 * 256 + 128), uint16_t(36 * 256 + 128), 0});
    Sync();
    EXPECT_EQ(Mark(35, 36), 31u) << "the repairer's mark drawn last";
    m_cursor.ToggleAllOrders();
    EXPECT_EQ(Mark(35, 36), 0u);
    EXPECT_EQ(Mark(46, 44), 0u);
    EXPECT_EQ(Mark(52, 51), 0u);
}

TEST_F(OrderMarks, ThePlayersBuildingOrdersShowUntilTheyArePlaced)
{
    // The player is taken away while the orders are set up and given back afterwards, so that the
    // cursor meets them when it receives its player.
    m_cursor.SetWorldPlayer(nullptr);
    m_objects.showsPending = true;
    // Keeps the commands alive for the whole test, since the pending entries are filled with plain
    // pointers to them.
    std::vector<TRefPtr<CCommand>> orders;
    auto order = [&](int x, int y, int rotation) {
        orders.push_back(TRefPtr<CCommand>::Adopt(new CCommand(347)));
        orders.back()->m_bytes[0] = uint8_t(x);
        orders.back()->m_bytes[1] = uint8_t(y);
        orders.back()->m_bytes[3] = uint8_t(rotation);
        return SPendingBuilding{orders.back().Get(), nullptr, false};
    };
    m_objects.pending = {order(20, 20, 1), SPendingBuilding{}, order(30, 30, 0)};
    m_cursor.SetWorldPlayer(&m_worldPlayer);
    CQueueUnit* unit = MakeUnit(10, 10);
    Select(unit);
    // Looks the group up afresh at each use, because a refresh or a sync may have replaced it;
    // null when there is none.
    auto pendingGroup = [&]() -> SOrderMarkGroup* {
        for (auto& g : m_cursor.OrderGroups())
            if (g->kind == eOrderGroupPending)
                return g.get();
        return nullptr;
    };
    ASSERT_NE(pendingGroup(), nullptr);
    EXPECT_EQ(m_cursor.OrderGroups().front()->kind, eOrderGroupPending) << "before the selection's groups";
    ASSERT_EQ(pendingGroup()->marks.size(), 2u) << "an entry without an order shows nothing";
    EXPECT_EQ(pendingGroup()->marks[0].x, 20);
    EXPECT_EQ(pendingGroup()->marks[0].rotation, 1);
    EXPECT_EQ(pendingGroup()->marks[0].result, 1);

    // The power reach is rated again when the network changes.
    m_objects.reach = 2;
    m_cursor.RefreshPowerNetwork(1);
    // The refresh alone brings the new rating into the existing marks; no sync is needed.
    EXPECT_EQ(pendingGroup()->marks[0].result, 2);

    // One order placed, another one made: only the difference changes.
    m_objects.pending = {order(30, 30, 0), order(40, 41, 2)};
    Sync();
    // The order at (30, 30) is a new command object with the same contents as before. The mark of
    // (20, 20) is gone, so (30, 30) moves up to index 0 and (40, 41) follows it.
    ASSERT_EQ(pendingGroup()->marks.size(), 2u);
    EXPECT_EQ(pendingGroup()->marks[0].x, 30);
    EXPECT_EQ(pendingGroup()->marks[1].x, 40);
    EXPECT_EQ(pendingGroup()->marks[1].y, 41);
}

} // namespace
} // namespace order_marks_test
