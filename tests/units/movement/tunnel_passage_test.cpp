// Units whose route leads through a tunnel: a unit sent from the surface to a tile of the tunnel
// level walks to the entrance, is taken in, comes out of the end below and goes on to where it was
// sent, and back the other way; a unit whose tunnel loses its far end does not go round in
// circles.
#include "tests/units/route_fixture.h"

#include "objects/commands/command_numbers.h"
#include "objects_special/object_passages.h"
#include "objects_special/tunnel_entrance.h"
#include "tests/objects/object_round_trip.h"
#include "world/path/path_passages.h"
#include "world/path/path_tiles.h"
#include "world/path/unit_route.h"

namespace {

using namespace unittest;

constexpr int32_t kTunnelType = 0x30000; // record 0 only: the ends are placed one by one
constexpr int kEndX = 20, kEndY = 20;

// Orders reach the whole land of 64 x 64 tiles.
class WholeLand : public CSightWorld {
public:
    bool GetWorldCells(CWorldPlayer*, SCellRect* out) override
    {
        *out = {0, 0, 16, 16};
        return true;
    }
};

class TunnelPassageTest : public RouteTest {
protected:
    void SetUp() override
    {
        RouteTest::SetUp();
        m_previousLand = ProgramContext().Bind<CSightWorld>(&m_land);
        m_previousPassages = ProgramContext().Bind<IPathPassages>(&ObjectPassages());
        // The ends: entry on their own tile, exit one tile east (the way the entry lane leads).
        objtest::FakeMesh& mesh = m_services.AddMesh("tunnel");
        mesh.slots[46] = SMapOffset{0, 0, 0};
        mesh.slots[47] = SMapOffset{256, 0, 0};
        m_services.AddRecord(kTunnelType, "entrance", "tunnel", int32_t(CTunnelEntrance::kClassId))
            .numbers[PassiveValue::Flags] = int32_t(CTunnelEntrance::kEntranceFlag);
        // A tunnel running north and south under the entrance.
        for (int y = 8; y < 44; ++y)
            for (int x = 18; x < 23; ++x)
                Tile(x, y) |= 0xF00u | TileWord::kTunnel;
        m_top = PlaceEnd(0);
        m_below = PlaceEnd(1);
        ASSERT_EQ(m_top->GetPartner(), m_below);
        Rebuild();
        RebuildPathSectors(*m_world, {0, 0, kSize, kSize}, 1);
        m_mover = LoadSampleMoveScript();
    }
    void TearDown() override
    {
        for (CTunnelEntrance* end : {m_top, m_below})
            if (end != nullptr && end->HasFlags(ObjectFlag::Placed))
                end->OnStage(0);
        for (CTunnelEntrance* end : {m_top, m_below})
            if (end != nullptr)
                end->Release();
        if (m_mover != nullptr)
            m_mover->Release();
        FileSystem().Unregister("Move.qso");
        ClearPathSectors({0, 0, kPlaneSize, kPlaneSize}, 1);
        ProgramContext().Bind<IPathPassages>(m_previousPassages);
        ProgramContext().Bind<CSightWorld>(m_previousLand);
        RouteTest::TearDown();
    }

    CTunnelEntrance* PlaceEnd(int layer)
    {
        auto* end = new CTunnelEntrance;
        EXPECT_EQ(end->InitFromTemplate(kTunnelType), 1);
        EXPECT_EQ(end->SetCellPosition(kEndX, kEndY, layer, 64, 1), 1);
        return end; // the test keeps its reference, the cells theirs
    }

    // A sample unit script that carries out a move command by moving to its tile (built under a
    // key the fixture's scripts do not take).
    CScriptModule* LoadSampleMoveScript()
    {
        const auto path = std::filesystem::path(TORVANE_BUILD_DIR) / "data/Scripts/Units/ArmedGroundA.qso";
        std::ifstream in(path, std::ios::binary);
        const std::vector<uint8_t> file{std::istreambuf_iterator<char>(in), {}};
        EXPECT_GT(file.size(), 20u) << path;
        m_scriptDir.Write("Move.qso", file);
        FileSystem().RegisterPath(m_scriptDir.Path().string().c_str(), "Move.qso");
        const SKey16 unitKey = MakeUnitScriptKey(0, 0);
        FileKey key{};
        std::copy(std::begin(unitKey.bytes), std::end(unitKey.bytes), key.begin());
        return LoadScriptModuleByKey(key);
    }

    // A unit at rest on the tile, sent by a move command, or by the enter command into the end
    // of the tunnel that stands on `toLayer` (the interface's order for a click on an entrance).
    CUnit* Send(int x, int y, int layer, int toX, int toY, int toLayer, bool enter = false)
    {
        CUnit* unit = MakeUnit();
        unit->SetScriptModule(m_mover);
        EXPECT_EQ(unit->PlaceOnTile(x, y, layer, 0, 1, 0), 1);
        CCommand* order = Command(enter ? CommandNumber::Enter : CommandNumber::Move,
                                  {uint8_t(toX), uint8_t(toY), uint8_t(toLayer)});
        if (enter)
            order->SetTarget(toLayer == 0 ? m_top : m_below);
        unit->ReceiveCommand(order);
        order->Release();
        return unit;
    }

    // Ticks the unit (while it is on the map) and both ends as the world does, until the unit has
    // stood idle for a while or `limit` ticks pass; the ticks taken.
    template <class FTick>
    int Run(CUnit* unit, int limit, FTick&& onTick)
    {
        int idle = 0;
        int ticks = 0;
        for (; ticks < limit && idle < 40; ++ticks) {
            AdvanceMoveLimiters();
            if (unit->HasFlags(ObjectFlag::Placed))
                unit->Tick(0);
            for (CTunnelEntrance* end : {m_top, m_below})
                if (end->HasFlags(ObjectFlag::Placed))
                    end->Tick(0);
            onTick(ticks);
            const bool resting = unit->HasFlags(ObjectFlag::Placed) && unit->GetState() == CommandableState::Idle;
            idle = resting ? idle + 1 : 0;
        }
        return ticks;
    }
    int Run(CUnit* unit, int limit)
    {
        return Run(unit, limit, [](int) {});
    }

    static void ExpectAt(CUnit* unit, int x, int y, int layer)
    {
        EXPECT_EQ(unit->GetPosition().TileX(), x);
        EXPECT_EQ(unit->GetPosition().TileY(), y);
        EXPECT_EQ(unit->GetPosition().Layer(), layer);
        EXPECT_EQ(unit->GetState(), CommandableState::Idle);
        EXPECT_EQ(Mark(x, y, layer), TileMark::Idle) << "it stands there";
    }

    // At rest on the layer of the tile, at most `distance` tiles from it (a tile the unit was sent
    // to that it may not reach: the exit tile of an end can lie in the rock beside the tunnel).
    static void ExpectNear(CUnit* unit, const int16_t* tile, int distance)
    {
        const SMapPosition& at = unit->GetPosition();
        EXPECT_EQ(at.Layer(), tile[2]);
        EXPECT_LE(std::max(std::abs(at.TileX() - tile[0]), std::abs(at.TileY() - tile[1])), distance)
            << at.TileX() << "," << at.TileY() << " for " << tile[0] << "," << tile[1];
        EXPECT_EQ(unit->GetState(), CommandableState::Idle);
        EXPECT_EQ(Mark(at.TileX(), at.TileY(), at.Layer()), TileMark::Idle) << "it stands there";
    }

    CTunnelEntrance* m_top = nullptr;
    CTunnelEntrance* m_below = nullptr;
    CScriptModule* m_mover = nullptr;
    testsupport::TempDir m_scriptDir;
    IPathPassages* m_previousPassages = nullptr;
    WholeLand m_land;
    CSightWorld* m_previousLand = nullptr;
};

// Down and back up: each way the unit is taken off the map once and put down at the other end,
// goes on to the tile it was sent to, and leaves the passage tiles to the entrances. Sent to the
// entrance itself, by a move onto its tile or by the enter command the sample unit script carries
// out, it passes through and stays at the other end's exit.
TEST_F(TunnelPassageTest, AUnitSentThroughTheTunnelEndsWhereItWasSent)
{
    struct SCase {
        const char* name;
        int fromX, fromY, fromLayer, toX, toY, toLayer;
        int endX, endY, endLayer;
        bool enter = false;
    };
    const SCase cases[] = {
        {"down", 6, 26, 0, 20, 38, 1, 20, 38, 1},
        {"up", 20, 12, 1, 9, 30, 0, 9, 30, 0},
        // Sent into the entrance itself: it ends at the exit of the other end.
        {"into the entrance", 6, 26, 0, kEndX, kEndY, 0, kEndX + 1, kEndY, 1},
        // Sent in by the enter command: it is sent on from the exit to the free tile in front.
        {"entering from above", 6, 26, 0, kEndX, kEndY, 0, -1, -1, 1, true},
        {"entering from below", 20, 12, 1, kEndX, kEndY, 1, -1, -1, 0, true},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CUnit* unit = Send(c.fromX, c.fromY, c.fromLayer, c.toX, c.toY, c.toLayer, c.enter);
        int passages = 0;
        int layerBefore = c.fromLayer;
        const int ticks = Run(unit, 3000, [&](int) {
            passages += unit->GetPosition().Layer() != layerBefore;
            layerBefore = unit->GetPosition().Layer();
        });
        EXPECT_LT(ticks, 3000);
        EXPECT_EQ(passages, 1) << "taken through once";
        if (c.endX >= 0)
            ExpectAt(unit, c.endX, c.endY, c.endLayer);
        else
            ExpectNear(unit, (c.endLayer == 1 ? m_below : m_top)->GetExitTile(), 1);
        EXPECT_EQ(unit->GetDock(), nullptr);
        EXPECT_FALSE(unit->HasFlags(UnitFlag::Guided));
        for (CTunnelEntrance* end : {m_top, m_below}) {
            EXPECT_EQ(end->GetTunnelState(), CTunnelEntrance::kIdle);
            EXPECT_EQ(end->GetCarried(), nullptr);
            EXPECT_EQ(Mark(kEndX, kEndY, end->GetPosition().Layer()), TileMark::Guide) << "the passage tile stays held";
        }
        unit->OnStage(0);
    }
}

// Two units sent down at once pass one after the other: the second waits while the entrance is
// busy with the first and then follows it.
TEST_F(TunnelPassageTest, UnitsPassOneAtATime)
{
    CUnit* first = Send(6, 20, 0, 19, 36, 1);
    CUnit* second = Send(6, 22, 0, 21, 36, 1);
    int carriedAtOnce = 0;
    for (int ticks = 0; ticks < 4000; ++ticks) {
        AdvanceMoveLimiters();
        for (CUnit* unit : {first, second})
            if (unit->HasFlags(ObjectFlag::Placed))
                unit->Tick(0);
        for (CTunnelEntrance* end : {m_top, m_below})
            end->Tick(0);
        carriedAtOnce = std::max(carriedAtOnce, int(m_top->GetCarried() != nullptr) + int(m_below->GetCarried() != nullptr));
        const bool done = first->GetPosition().Layer() == 1 && second->GetPosition().Layer() == 1 &&
                          first->GetState() == CommandableState::Idle && second->GetState() == CommandableState::Idle;
        if (done)
            break;
    }
    EXPECT_EQ(carriedAtOnce, 1);
    ExpectAt(first, 19, 36, 1);
    ExpectAt(second, 21, 36, 1);
}

// Two units sent into the entrance by the enter command: each comes out of the end below and is
// sent on from its exit to the free tile in front of it, so the second finds the exit clear.
TEST_F(TunnelPassageTest, UnitsSentIntoTheEntranceMakeRoomAtTheExit)
{
    CUnit* first = Send(6, 20, 0, kEndX, kEndY, 0, true);
    CUnit* second = Send(6, 22, 0, kEndX, kEndY, 0, true);
    int ticks = 0;
    const auto through = [](CUnit* unit) {
        return unit->GetPosition().Layer() == 1 && unit->HasFlags(ObjectFlag::Placed) &&
               unit->GetState() == CommandableState::Idle && unit->GetDock() == nullptr;
    };
    for (; ticks < 4000 && !(through(first) && through(second)); ++ticks) {
        AdvanceMoveLimiters();
        for (CUnit* unit : {first, second})
            if (unit->HasFlags(ObjectFlag::Placed))
                unit->Tick(0);
        for (CTunnelEntrance* end : {m_top, m_below})
            end->Tick(0);
    }
    EXPECT_LT(ticks, 4000) << "both come out and come to rest";
    // Both went on toward the tile in front of the exit and stand near it, each on a tile of its
    // own (before, the first stayed on the exit point and the second waited behind it for good).
    ExpectNear(first, m_below->GetExitTile(), 2);
    ExpectNear(second, m_below->GetExitTile(), 2);
    EXPECT_NE(first->GetPosition().TileX() * 256 + first->GetPosition().TileY(),
              second->GetPosition().TileX() * 256 + second->GetPosition().TileY());
    for (CTunnelEntrance* end : {m_top, m_below})
        EXPECT_EQ(end->GetTunnelState(), CTunnelEntrance::kIdle);
}

// A game saved while the unit is inside the tunnel, off the map, and loaded: the far end puts the
// unit down and leads it out, and it goes on to where it was sent (it stopped at the exit before).
TEST_F(TunnelPassageTest, AUnitSavedInsideTheTunnelGoesOnToItsGoalAfterLoading)
{
    // Sent up: the end below hands the unit to the end above, which puts it down a tick later.
    CUnit* unit = Send(20, 12, 1, 9, 30, 0);
    const auto tick = [](CUnit* u, CTunnelEntrance* top, CTunnelEntrance* below) {
        AdvanceMoveLimiters();
        if (u->HasFlags(ObjectFlag::Placed))
            u->Tick(0);
        top->Tick(0);
        below->Tick(0);
    };
    int ticks = 0;
    while (ticks++ < 3000 && !(m_top->GetCarried() == unit && !unit->HasFlags(ObjectFlag::Placed)))
        tick(unit, m_top, m_below);
    ASSERT_LT(ticks, 3000) << "the unit is inside";

    // The ends and the unit they hold, saved and read back as a game load reads them, each end
    // then given its after-load step.
    const std::vector<uint8_t> bytes = objecttest::SaveObject(m_top);
    const objecttest::SRecordedLoad load = objecttest::LoadRecorded(bytes.data(), bytes.size(), 1);
    ASSERT_TRUE(load.good);
    auto* top = dynamic_cast<CTunnelEntrance*>(load.read[0]);
    ASSERT_NE(top, nullptr);
    CTunnelEntrance* below = top->GetPartner();
    ASSERT_NE(below, nullptr);
    auto* loaded = dynamic_cast<CUnit*>(top->GetCarried());
    ASSERT_NE(loaded, nullptr);
    ASSERT_FALSE(loaded->HasFlags(ObjectFlag::Placed));
    EXPECT_EQ(loaded->GetDock(), nullptr) << "the unit's saved form does not hold its dock";
    top->AfterLoad();
    below->AfterLoad();

    int idle = 0;
    for (ticks = 0; ticks < 3000 && idle < 40; ++ticks) {
        tick(loaded, top, below);
        idle = loaded->HasFlags(ObjectFlag::Placed) && loaded->GetState() == CommandableState::Idle ? idle + 1 : 0;
    }
    ExpectAt(loaded, 9, 30, 0);
    EXPECT_EQ(top->GetCarried(), nullptr);
    // The map holds the unit, and the unit what it read: all held until the load lets go.
    for (CRefPersistent* object : load.made)
        object->AddRef();
    loaded->OnStage(0);
    objecttest::ReleaseRecordedLoad(load);
    for (CRefPersistent* object : load.made)
        object->Release();
}

// The far end goes before the unit gets there, or once the entrance has taken the unit: the unit
// does not keep heading for the passage. Before, the route no longer leads down and the unit stops
// on the surface; once taken, it comes back out where it went in and stops on the surface.
TEST_F(TunnelPassageTest, AUnitWhoseFarEndIsGoneComesToRest)
{
    for (bool inside : {false, true}) {
        SCOPED_TRACE(inside ? "gone while inside" : "gone before");
        if (inside) {
            // A fresh pair in place of what the last case left.
            m_top->OnStage(0);
            m_top->Release();
            m_below->Release();
            m_top = PlaceEnd(0);
            m_below = PlaceEnd(1);
            ASSERT_EQ(m_top->GetPartner(), m_below);
            Rebuild();
            RebuildPathSectors(*m_world, {0, 0, kSize, kSize}, 1);
        } else {
            m_below->OnStage(0);
            RebuildPathSectors(*m_world, {0, 0, kSize, kSize}, 1);
        }
        CUnit* unit = Send(6, 26, 0, 20, 38, 1);
        bool removed = !inside;
        const int ticks = Run(unit, 3000, [&](int) {
            if (!removed && m_top->GetCarried() == unit) {
                m_below->OnStage(0);
                RebuildPathSectors(*m_world, {0, 0, kSize, kSize}, 1);
                removed = true;
            }
        });
        EXPECT_TRUE(removed);
        EXPECT_LT(ticks, 3000) << "it comes to rest";
        EXPECT_EQ(unit->GetPosition().Layer(), 0);
        EXPECT_TRUE(unit->HasFlags(ObjectFlag::Placed));
        EXPECT_EQ(unit->GetState(), CommandableState::Idle);
        EXPECT_EQ(m_top->GetCarried(), nullptr);
        // At rest it stays at rest: no search every tick.
        const int searchedBefore = int(TilesSearched());
        Run(unit, 200);
        EXPECT_EQ(int(TilesSearched()), searchedBefore);
        unit->OnStage(0);
    }
}

} // namespace
