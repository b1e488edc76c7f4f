// The order marks of the selected units: a unit's current and queued commands shown as marks,
// rebuilt when its queue moves on, dropped when it leaves the selection, and the move and attack
// marks gone while only the build orders are shown.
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
#include <vector>

namespace order_marks_test {
namespace {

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
};

class CSelectionHost : public IPlacementHost {
public:
    CObjectRefArray selection;
    CObjectRefArray* Selection() override { return selection.GetCount() > 0 ? &selection : nullptr; }
};

// A unit of the local world player standing at a tile.
class CQueueUnit : public CActive {
public:
    CWorldPlayer* owner = nullptr;
    explicit CQueueUnit(int x, int y)
    {
        SetFlagBits(ObjectFlag::Initialised | ObjectFlag::Alive | ObjectFlag::Placed);
        AssignPosition(SMapPosition{uint16_t(x * 256 + 128), uint16_t(y * 256 + 128), 0});
    }
    uint32_t GetClassId() const override { return ClassId::Unit; }
    CWorldPlayer* GetOwner() override { return owner; }
};

class OrderMarks : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (FindCommandInfo(7) == nullptr)
            BuildCommandInfoTable();
        m_savedFog.assign(FogPlane(0), FogPlane(0) + kFogCellCount);
        std::fill(FogPlane(0), FogPlane(0) + kFogCellCount, uint16_t(~kLocalBit));
        std::fill(std::begin(Planes().tileWord), std::end(Planes().tileWord), 0u);
        m_world.rect = STileRect{0, 0, 64, 64};
        m_world.margin = 2;
        m_worldPlayer.world = &m_world;
        m_worldPlayer.playerBit = kLocalBit;
        m_cursor.SetWorldPlayer(&m_worldPlayer);
    }
    void TearDown() override
    {
        m_cursor.SetWorldPlayer(nullptr);
        m_host.selection.RemoveAll();
        std::copy(m_savedFog.begin(), m_savedFog.end(), FogPlane(0));
        std::fill(std::begin(Planes().tileWord), std::end(Planes().tileWord), 0u);
    }
    CQueueUnit* MakeUnit(int x, int y)
    {
        m_units.push_back(TRefPtr<CQueueUnit>::Adopt(new CQueueUnit(x, y)));
        m_units.back()->owner = &m_worldPlayer;
        return m_units.back().Get();
    }
    static void Give(CActive& unit, uint16_t number, int x, int y, CGameObject* target = nullptr)
    {
        TRefPtr<CCommand> command = TRefPtr<CCommand>::Adopt(new CCommand(number));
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
        Give(unit, 291, 0, 0); // run the record
    }
    void Select(CGameObject* o)
    {
        o->SetFlagBits(ObjectFlag::Selected);
        m_host.selection.Add(o);
        m_cursor.OnSelectionChanged();
    }
    static uint32_t Mark(int x, int y) { return ReadTileMark(x, y, 0); }

    std::vector<uint16_t> m_savedFog;
    CWorld m_world;
    CWorldPlayer m_worldPlayer;
    CGroundObjects m_objects;
    CSelectionHost m_host;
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
    EXPECT_EQ(Mark(20, 21), 0u);
    EXPECT_EQ(Mark(24, 22), 10u);

    // A queued attack on a target marks the target's tile and follows it when it moves.
    CQueueUnit* attacker = MakeUnit(12, 12);
    Give(*attacker, 289, 0, 0);
    Give(*attacker, 7, 30, 30);
    Give(*attacker, 10, 0, 0, target);
    Give(*attacker, 291, 0, 0);
    Select(attacker);
    EXPECT_EQ(Mark(40, 41), 30u);
    target->AssignPosition(SMapPosition{uint16_t(44 * 256 + 128), uint16_t(41 * 256 + 128), 0});
    for (int i = 0; i < 20; ++i)
        m_cursor.Update();
    EXPECT_EQ(Mark(40, 41), 0u);
    EXPECT_EQ(Mark(44, 41), 30u);
}

TEST_F(OrderMarks, SwitchedOffThereAreNoGroups)
{
    CQueueUnit* unit = MakeUnit(10, 10);
    Queue(*unit, {{20, 21}});
    Select(unit);
    m_cursor.ToggleOrderMarks();
    EXPECT_TRUE(m_cursor.OrderGroups().empty());
    EXPECT_EQ(Mark(20, 21), 0u);
    m_cursor.ToggleOrderMarks();
    EXPECT_EQ(Mark(20, 21), 10u);
}

} // namespace
} // namespace order_marks_test
