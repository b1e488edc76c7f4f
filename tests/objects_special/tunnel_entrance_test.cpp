// Tunnel entrances: placing one end links it with the other end on the other layer, made from
// the other record of its type when none stands there; one entrance per tile and layer; the
// links survive a save and load and are let go when the ends leave the world; damaged saved
// forms load whole or not at all.
#include "objects_special/tunnel_entrance.h"

#include "core/io/streams/memory_stream.h"
#include "objects/active/active.h"
#include "objects/commands/command.h"
#include "objects/commands/command_numbers.h"
#include "core/io/saved/object_stream.h"
#include "objects/system/class_registry.h"
#include "tests/objects/object_round_trip.h"
#include "tests/objects_special/effect_fixture.h"
#include "tests/support/fuzz.h"
#include "world/tiles/tile_planes.h"
#include "world/path/path_passages.h"
#include "world/path/path_sectors.h"
#include "world/path/path_tiles.h"
#include "world/path/unit_route.h"

#include <string>

#include <array>

namespace {

constexpr int32_t kSurfaceEnd = 0x10000; // record 0 of the type
constexpr int32_t kTunnelEnd = 0x10001;  // record 1
constexpr int32_t kLoneEnd = 0x20000;    // a type without a tunnel record
constexpr int32_t kPlainPiece = 0x30000; // the class without the entrance flag

class TunnelEntranceTest : public effecttest::EffectTest {
protected:
    void SetUp() override
    {
        EffectTest::SetUp();
        const std::pair<int32_t, const char*> ends[] = {
            {kSurfaceEnd, "entrance"}, {kTunnelEnd, "entranceBelow"}, {kLoneEnd, "loneEntrance"}};
        for (const auto& [ref, name] : ends)
            Record(ref, name, CTunnelEntrance::kClassId).numbers[PassiveValue::Flags] =
                int32_t(CTunnelEntrance::kEntranceFlag);
        Record(kPlainPiece, "piece", CTunnelEntrance::kClassId);
    }
    void TearDown() override
    {
        for (CGameObject* object : Listed(CTunnelEntrance::kClassId))
            static_cast<CMapObject*>(object)->OnStage(0);
        DeleteAllCellLists();
        EXPECT_EQ(CGameObject::GetLiveObjectCount(), m_before) << "the ends hold each other past their removal";
        EffectTest::TearDown();
    }
    // An entrance of the template placed on the tile; the world holds it.
    CTunnelEntrance* Place(int32_t ref, int tileX, int tileY, int layer, int* placed = nullptr)
    {
        auto* entrance = new CTunnelEntrance;
        EXPECT_EQ(entrance->InitFromTemplate(ref), 1);
        entrance->SetSeenMask(0xFFFF);
        const int result = entrance->SetCellPosition(tileX, tileY, layer, 64, 1);
        if (placed != nullptr)
            *placed = result;
        entrance->Release();
        return result != 0 ? entrance : nullptr;
    }
    std::vector<CTunnelEntrance*> Entrances()
    {
        std::vector<CTunnelEntrance*> out;
        for (CGameObject* object : Listed(CTunnelEntrance::kClassId))
            out.push_back(static_cast<CTunnelEntrance*>(object));
        return out;
    }

private:
    int m_before = CGameObject::GetLiveObjectCount();
};

TEST_F(TunnelEntranceTest, PlacingAnEndLinksItWithTheOtherEndMadeOrFound)
{
    // The surface end makes the tunnel end below it from record 1.
    CTunnelEntrance* surface = Place(kSurfaceEnd, 10, 12, 0);
    ASSERT_NE(surface, nullptr);
    ASSERT_EQ(Entrances().size(), 2u);
    CTunnelEntrance* below = surface->GetPartner();
    ASSERT_NE(below, nullptr);
    EXPECT_EQ(below->GetTemplateRef(), kTunnelEnd);
    EXPECT_EQ(below->GetPartner(), surface);
    EXPECT_EQ(below->GetPosition().TileX(), 10);
    EXPECT_EQ(below->GetPosition().TileY(), 12);
    EXPECT_EQ(below->GetPosition().Layer(), 1);
    EXPECT_EQ(below->GetDirection().heading, 64);
    EXPECT_EQ(below->GetSeenMask(), 0xFFFF);
    EXPECT_EQ(surface->GetTunnelState(), 0);

    // A second entrance on a taken tile and layer is refused and changes nothing.
    for (int layer : {0, 1}) {
        int placed = -1;
        EXPECT_EQ(Place(kSurfaceEnd, 10, 12, layer, &placed), nullptr);
        EXPECT_EQ(placed, 0);
        EXPECT_EQ(Entrances().size(), 2u);
        EXPECT_EQ(surface->GetPartner(), below);
    }

    // Two ends placed one after the other on their layers link without a third.
    CTunnelEntrance* tunnelFirst = Place(kTunnelEnd, 20, 20, 1);
    ASSERT_NE(tunnelFirst, nullptr);
    ASSERT_NE(tunnelFirst->GetPartner(), nullptr) << "record 0 is made above it";
    EXPECT_EQ(tunnelFirst->GetPartner()->GetTemplateRef(), kSurfaceEnd);
    EXPECT_EQ(tunnelFirst->GetPartner()->GetPosition().Layer(), 0);
    EXPECT_EQ(Entrances().size(), 4u);

    // Without a record for the other end, or without the entrance flag, an end stands alone.
    CTunnelEntrance* lone = Place(kLoneEnd, 30, 30, 0);
    ASSERT_NE(lone, nullptr);
    EXPECT_EQ(lone->GetPartner(), nullptr);
    CTunnelEntrance* piece = Place(kPlainPiece, 40, 40, 0);
    ASSERT_NE(piece, nullptr);
    EXPECT_EQ(piece->GetPartner(), nullptr);
    EXPECT_FALSE(piece->IsEntrance());
    EXPECT_EQ(Entrances().size(), 6u);

    // On the tunnel layer the other end is record 0 of the type, which every type has.
    CTunnelEntrance* low = Place(kLoneEnd, 34, 30, 1);
    ASSERT_NE(low, nullptr);
    ASSERT_NE(low->GetPartner(), nullptr);
    EXPECT_EQ(low->GetPartner()->GetTemplateRef(), kLoneEnd);
    EXPECT_EQ(low->GetPartner()->GetPosition().Layer(), 0);
    EXPECT_EQ(Entrances().size(), 8u);
}

// A unit that passes through: it records where it is put, where it is sent, the docks it
// left, the move orders it gets, and when it is taken off the map.
class PassingUnit : public CActive {
public:
    int IsInMotion() override { return moving; }
    void PutOnMap(const SMapPosition& position, const SDirection&, int, int) override
    {
        AssignPosition(position);
        putAt.push_back(position);
    }
    void LeaveToward(CGameObject* dock, const SMapPosition& point) override
    {
        leavingFor = dock;
        toward = point;
    }
    void OnLeftDock(CGameObject* dock, int) override { left.push_back(dock); }
    void OnStage(int stage) override { stages.push_back(stage); }
    int ExecuteCommand(CCommand* command) override
    {
        if (command->GetNumber() == 7)
            moves.push_back({command->m_bytes[0], command->m_bytes[1], command->m_bytes[2]});
        return 1;
    }
    void StandOn(const SMapPosition& p) { AssignPosition(p); }
    int Hit(CGameObject* source, const SMapPosition& at, int point, int damage, int electric, uint32_t flags,
            int* shieldHit, int report) override
    {
        hits.push_back(damage);
        return CActive::Hit(source, at, point, damage, electric, flags, shieldHit, report);
    }

    int moving = 0;
    std::vector<int> hits;
    std::vector<SMapPosition> putAt;
    CGameObject* leavingFor = nullptr;
    SMapPosition toward;
    std::vector<CGameObject*> left;
    std::vector<int> stages;
    std::vector<std::array<int, 3>> moves;
};

SMapPosition EntryOf(CTunnelEntrance* end)
{
    SMapPosition p;
    end->GetEntryPoint(&p, nullptr);
    return p;
}

SMapPosition ExitOf(CTunnelEntrance* end)
{
    SMapPosition p;
    end->GetExitPoint(&p, nullptr);
    return p;
}

// The whole passage, with doors (opening, closing) and without, tick by tick: the unit walks in at
// the surface end, comes out of the tunnel end and, sent in as its last order, goes on to the
// free tile in front of the exit.
TEST_F(TunnelEntranceTest, AUnitPassesFromOneEndToTheOther)
{
    Blob().slots[46] = SMapOffset{0, 256, 0};
    Blob().slots[47] = SMapOffset{0, -256, 0};
    // The passage effect: record 0 where the unit goes in, record 1 where it comes out (ends
    // without a door only).
    constexpr int32_t kPassageIn = 0x50000, kPassageOut = 0x50001;
    Record(kPassageIn, "passIn", 0x20401);
    Record(kPassageOut, "passOut", 0x20401);
    for (int32_t end : {kSurfaceEnd, kTunnelEnd})
        services.records[end].numbers[CTunnelEntrance::kPassageEffectValue] = kPassageIn;
    for (int doorFrames : {0, 3}) {
        SCOPED_TRACE(doorFrames);
        Blob().lengths[1] = doorFrames;
        const int x = doorFrames == 0 ? 10 : 30;
        CTunnelEntrance* top = Place(kSurfaceEnd, x, 12, 0);
        ASSERT_NE(top, nullptr);
        CTunnelEntrance* below = top->GetPartner();
        ASSERT_NE(below, nullptr);
        auto* unit = new PassingUnit;
        unit->SetFlagBits(ObjectFlag::Initialised | ObjectFlag::Alive);
        unit->StandOn(SMapPosition{uint16_t(x * 256 + 128), uint16_t(20 * 256 + 128), 0});
        // Its one queued command: into this entrance.
        for (uint16_t number :
             {CommandNumber::BeginRecord, uint16_t(24), CommandNumber::EndRecord, CommandNumber::ExecuteRecord}) {
            auto* command = new CCommand(number);
            if (number == 24)
                command->SetTarget(top);
            unit->ReceiveCommand(command);
            command->Release();
        }
        ASSERT_NE(unit->GetCurrentCommand(), nullptr);

        const auto tickBoth = [&] {
            top->Tick(0);
            below->Tick(0);
        };
        if (doorFrames > 1) {
            EXPECT_EQ(top->DockStep(unit, 0, 0), int(0x80000003)) << "the door opens first";
            EXPECT_EQ(below->GetTunnelState(), CTunnelEntrance::kReserved);
            for (int i = 0; i < 2; ++i)
                tickBoth();
            EXPECT_EQ(top->GetTunnelState(), CTunnelEntrance::kOpening) << "open, waiting for the unit";
        }
        EXPECT_EQ(top->DockStep(unit, 0, 0), 0) << "north to the entry";
        EXPECT_EQ(below->GetTunnelState(), CTunnelEntrance::kReserved);
        unit->StandOn(EntryOf(top));
        EXPECT_EQ(top->DockStep(unit, 0, 0), -1) << "taken in";
        for (int i = 0; i < 12 && unit->leavingFor == nullptr; ++i)
            tickBoth();
        EXPECT_EQ(unit->stages, (std::vector<int>{1})) << "off the map in between";
        ASSERT_EQ(unit->putAt.size(), 1u);
        EXPECT_EQ(unit->putAt[0], EntryOf(below));
        EXPECT_EQ(unit->leavingFor, below);
        EXPECT_EQ(unit->toward, ExitOf(below));
        EXPECT_EQ(top->GetTunnelState(), CTunnelEntrance::kIdle);
        EXPECT_EQ(top->GetCarried(), nullptr);
        EXPECT_EQ(below->GetCarried(), unit);
        std::vector<std::pair<int32_t, SMapPosition>> effects;
        for (CGameObject* effect : Listed(0x20401))
            if (effect->GetPosition().TileX() == x)
                effects.emplace_back(effect->GetTemplateRef(), effect->GetPosition());
        if (doorFrames == 0) {
            ASSERT_EQ(effects.size(), 2u);
            EXPECT_EQ(effects[0].first + effects[1].first, kPassageIn + kPassageOut);
            for (const auto& [ref, at] : effects)
                EXPECT_EQ(at, ref == kPassageIn ? EntryOf(top) : EntryOf(below)) << ref;
        } else {
            EXPECT_TRUE(effects.empty()) << "ends with a door show none";
        }
        // A game loaded now: the end leads its unit on toward the exit again, the other does not.
        unit->leavingFor = nullptr;
        top->AfterLoad();
        EXPECT_EQ(unit->leavingFor, nullptr);
        below->AfterLoad();
        EXPECT_EQ(unit->leavingFor, below);
        EXPECT_EQ(unit->toward, ExitOf(below));
        unit->StandOn(ExitOf(below));
        EXPECT_EQ(below->DockStep(unit, 0, 0), int(0x80000002));
        EXPECT_EQ(unit->left, (std::vector<CGameObject*>{below}));
        const int16_t* exitTile = below->GetExitTile();
        EXPECT_EQ(unit->moves, (std::vector<std::array<int, 3>>{{exitTile[0], exitTile[1], exitTile[2]}}));
        EXPECT_EQ(below->GetCarried(), nullptr);
        for (int i = 0; i < 4; ++i)
            tickBoth();
        EXPECT_EQ(below->GetTunnelState(), CTunnelEntrance::kIdle) << "closed again";
        unit->Release();
    }
}

// The far end goes while the unit passes: it comes back out of the end it went in.
TEST_F(TunnelEntranceTest, AUnitWhosePassageLosesItsFarEndComesOutWhereItWentIn)
{
    Blob().slots[46] = SMapOffset{0, 256, 0};
    Blob().slots[47] = SMapOffset{0, -256, 0};
    CTunnelEntrance* top = Place(kSurfaceEnd, 10, 12, 0);
    ASSERT_NE(top, nullptr);
    auto* unit = new PassingUnit;
    unit->SetFlagBits(ObjectFlag::Initialised | ObjectFlag::Alive);
    unit->StandOn(EntryOf(top));
    ASSERT_EQ(top->DockStep(unit, 0, 0), -1);
    ASSERT_EQ(top->GetTunnelState(), CTunnelEntrance::kPassing);
    top->GetPartner()->OnStage(0);
    top->Tick(0);
    top->Tick(0);
    EXPECT_EQ(top->GetPartner(), nullptr);
    EXPECT_EQ(unit->leavingFor, top);
    EXPECT_EQ(unit->toward, ExitOf(top));
    EXPECT_TRUE(unit->stages.empty()) << "never off the map";
    unit->Release();
}

// An end that is destroyed kills the unit passing through it (sent toward the exit first, as it
// is off the map) and takes the other end with it.
TEST_F(TunnelEntranceTest, ADestroyedEndKillsTheUnitInsideAndTakesTheOtherEndWithIt)
{
    Blob().slots[46] = SMapOffset{0, 256, 0};
    Blob().slots[47] = SMapOffset{0, -256, 0};
    CTunnelEntrance* top = Place(kSurfaceEnd, 10, 12, 0);
    ASSERT_NE(top, nullptr);
    CTunnelEntrance* below = top->GetPartner();
    ASSERT_NE(below, nullptr);
    auto* unit = new PassingUnit;
    unit->SetFlagBits(ObjectFlag::Initialised | ObjectFlag::Alive);
    unit->StandOn(EntryOf(top));
    ASSERT_EQ(top->DockStep(unit, 0, 0), -1);
    ASSERT_EQ(top->GetCarried(), unit);
    EXPECT_EQ(below->GetTunnelState(), CTunnelEntrance::kReserved);
    const SMapPosition exit = ExitOf(top);
    top->AddRef();
    below->AddRef();
    top->Kill(0, 0);
    EXPECT_EQ(unit->leavingFor, top) << "sent toward the exit first";
    EXPECT_EQ(unit->toward, exit);
    EXPECT_EQ(unit->hits, std::vector<int>{0x7FFF}) << "then destroyed";
    EXPECT_EQ(below->GetTunnelState(), CTunnelEntrance::kIdle) << "no longer waiting for this end";
    EXPECT_EQ(below->GetPartner(), nullptr) << "it forgot this end";
    EXPECT_FALSE(below->HasFlags(ObjectFlag::Alive)) << "and went with it";
    below->Release();
    top->Release();
    unit->Release();
}

// The end placed in the tunnel layer digs the floor around it once (rock stays), each end marks
// its entry tile while it stands, and the passage from the entry tile is opened along the entry
// heading.
TEST_F(TunnelEntranceTest, EndsDigTheirFloorMarkTheirEntryAndOpenTheirPassage)
{
    services.records[kTunnelEnd].numbers[CTunnelEntrance::kFloorTextureValue] = 8;
    services.records[kSurfaceEnd].numbers[CTunnelEntrance::kFloorTextureValue] = -1;
    Blob().slots[46] = SMapOffset{0, 256, 0};
    Blob().slots[47] = SMapOffset{0, -256, 0};
    SWorldPlanes& planes = Planes();
    planes.tunnelCode[TileIndex(11, 13)] = 65; // rock no tunnel goes through
    const uint16_t floor = planes.topHeight[1][TileIndex(10, 12)];
    CTunnelEntrance* surface = Place(kSurfaceEnd, 10, 12, 0);
    ASSERT_NE(surface, nullptr);
    CTunnelEntrance* below = surface->GetPartner();
    ASSERT_NE(below, nullptr);
    // Rows 11-13, columns 9-11: the corners take the base, the others base + 1, 2, 3, 1, ...
    const int expected[3][3] = {{8, 9, 8}, {10, 11, 9}, {8, 10, 65}};
    for (int y = 11; y <= 13; ++y)
        for (int x = 9; x <= 11; ++x) {
            SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
            const int i = TileIndex(x, y);
            const bool rock = x == 11 && y == 13;
            EXPECT_EQ((planes.tileWord[i] & TileWord::kTunnel) != 0, !rock);
            EXPECT_EQ(planes.tunnelCode[i], expected[y - 11][x - 9]);
            if (x != 10 || y != 12) { // the end's own tile carries its stamp
                EXPECT_EQ(planes.topHeight[1][i], rock ? floor : floor - 512);
            }
        }
    EXPECT_EQ(planes.tileWord[TileIndex(12, 12)] & TileWord::kTunnel, 0u) << "outside the ring";
    // A second tunnel end beside it digs only what is not open yet.
    CTunnelEntrance* next = Place(kTunnelEnd, 12, 12, 1);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(planes.topHeight[1][TileIndex(11, 12)], floor - 512);
    EXPECT_EQ(planes.topHeight[1][TileIndex(13, 12)], floor - 512);
    EXPECT_EQ(planes.tunnelCode[TileIndex(11, 12)], 9) << "dug once, by the first end";

    // Entry one tile south of each end: marked while the end stands.
    const uint32_t mark = TileWord::LayerBit(0);
    EXPECT_NE(planes.tileWord[TileIndex(10, 13)] & mark, 0u);
    // The entry heading (64) leads east: the passage is opened on the entry's layer.
    for (int x = 11; x <= 14; ++x) {
        planes.tileWord[TileIndex(x, 13)] &= ~(TileWord::kJoinLeft | TileWord::kTunnelJoinLeft);
    }
    surface->CloseFootprintEdges();
    below->CloseFootprintEdges();
    for (int x = 11; x <= 14; ++x) {
        EXPECT_NE(planes.tileWord[TileIndex(x, 13)] & TileWord::kJoinLeft, 0u) << x;
        EXPECT_NE(planes.tileWord[TileIndex(x, 13)] & TileWord::kTunnelJoinLeft, 0u) << x;
    }
    EXPECT_EQ(planes.tileWord[TileIndex(15, 13)] & TileWord::kJoinLeft, 0u) << "four steps at most";
    for (CTunnelEntrance* end : {surface, below, next, next->GetPartner()})
        end->OnStage(0);
    EXPECT_EQ(planes.tileWord[TileIndex(10, 13)] & mark, 0u) << "cleared when the ends go";
}

// Path finding sees a linked pair as a passage each way: the end on a tile leads to its partner,
// which is also the one object that leads to it; a lone end leads nowhere.
TEST_F(TunnelEntranceTest, RoutesGoThroughAPairOfEnds)
{
    Blob().slots[46] = SMapOffset{0, 0, 0}; // entry and exit on the end's own tile
    Blob().slots[47] = SMapOffset{0, 0, 0};
    CTunnelEntrance* surface = Place(kSurfaceEnd, 5, 5, 0);
    ASSERT_NE(surface, nullptr);
    ASSERT_NE(surface->GetPartner(), nullptr);
    CTunnelEntrance* lone = Place(kLoneEnd, 9, 9, 0);
    ASSERT_NE(lone, nullptr);
    for (int layer : {0, 1})
        ASSERT_EQ(TileWord::Occupant(Planes().tileWord[TileIndex(5, 5)], layer), TileWord::kOccupantPassage) << layer;
    ASSERT_NE(Planes().tileWord[TileIndex(5, 5)] & Path::kPassageTile, 0u);

    struct SCase {
        int index, x, y, layer;
        int result, endLayer;
    };
    const SCase cases[] = {
        {0, 5, 5, 0, kPassageEndFound, 1}, // the surface end leads down
        {1, 5, 5, 0, kPassageEndFound, 1}, // and the end below leads to it
        {2, 5, 5, 0, kPassageEndNone, 0},  // it has one entrance only
        {0, 5, 5, 1, kPassageEndFound, 0}, // the end below leads up
        {1, 5, 5, 1, kPassageEndFound, 0},
        {0, 9, 9, 0, kPassageEndNone, 0},  // a lone end leads nowhere
        {1, 9, 9, 0, kPassageEndNone, 0},
        {0, 6, 5, 0, kPassageEndNone, 0},  // no passage beside it
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.index) + " at " + std::to_string(c.x) + "," + std::to_string(c.y) + "," +
                     std::to_string(c.layer));
        int x = c.x, y = c.y, layer = c.layer;
        EXPECT_EQ(GetPassageEnd(c.index, x, y, layer), c.result);
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
        EXPECT_EQ(layer, c.result == kPassageEndFound ? c.endLayer : c.layer);
    }

    // Land in the top-left sector and a tunnel under it: the route to a tunnel tile leads to the
    // surface end, and stands there once it is reached.
    constexpr uint16_t kCosts[16] = {4, 5, 3, 3, 3, 3, 5, 5, 0, 0, 0, 0, 0, 0, 0, 0};
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            uint32_t& word = Planes().tileWord[TileIndex(x, y)];
            const bool inside = x < 16 && y < 16;
            word = (word & ~0xFFFu & ~TileWord::kTunnel) | (inside ? 0xFF0u | TileWord::kTunnel : 15u);
        }
    for (int layer : {0, 1})
        RebuildPathSectors(*world, world->rect, layer);
    CPathRegionArray path;
    const SRouteWord route = BuildRoute(2, 2, 0, 12, 12, 1, 0, kCosts, kStandardOccupancyCosts, path);
    ASSERT_EQ(path.GetCount(), 2);
    EXPECT_TRUE(route.IsFinal());
    int x = 2, y = 2;
    for (int k = 0; k < route.Count(); ++k) {
        x += Path::kDirX[route.Move(k)];
        y += Path::kDirY[route.Move(k)];
    }
    EXPECT_EQ(x, 5);
    EXPECT_EQ(y, 5);
    EXPECT_EQ(BuildRoute(5, 5, 0, 12, 12, 1, 0, kCosts, kStandardOccupancyCosts, path), SRouteWord::Arrival());
    path.RemoveAll();
    for (int layer : {0, 1})
        ClearPathSectors(world->rect, layer);

    // Once the end below is gone the surface end leads nowhere.
    surface->GetPartner()->OnStage(0);
    int gx = 5, gy = 5, glayer = 0;
    EXPECT_EQ(GetPassageEnd(0, gx, gy, glayer), kPassageEndNone);
}

TEST_F(TunnelEntranceTest, ExistingEndsOnBothLayersLink)
{
    // The lone type has no record 1: its first end stands alone until another end of the
    // family is placed on the other layer of its tile.
    CTunnelEntrance* up = Place(kLoneEnd, 8, 8, 0);
    ASSERT_NE(up, nullptr);
    ASSERT_EQ(up->GetPartner(), nullptr);
    CTunnelEntrance* down = Place(kTunnelEnd, 8, 8, 1);
    ASSERT_NE(down, nullptr);
    EXPECT_EQ(down->GetPartner(), up);
    EXPECT_EQ(up->GetPartner(), down);
    EXPECT_EQ(Entrances().size(), 2u);
}

TEST_F(TunnelEntranceTest, LinksSurviveASaveAndDamagedSavesLoadWholeOrNotAtAll)
{
    CTunnelEntrance* surface = Place(kSurfaceEnd, 10, 12, 0);
    ASSERT_NE(surface, nullptr);
    void* data = nullptr;
    int length = 0;
    {
        CObjectStream writer(std::make_unique<CMemoryStream>(&data, &length, kStreamWrite));
        writer.WriteReference(surface);
        ASSERT_EQ(writer.Detach(), 1);
    }
    const testsupport::Bytes seed(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + length);
    std::free(data);

    const int before = CGameObject::GetLiveObjectCount();
    const auto load = [&](const uint8_t* bytes, size_t size, bool expectGood) {
        const objecttest::SRecordedLoad load = objecttest::LoadRecorded(bytes, size, 1);
        EXPECT_TRUE(load.good || !expectGood);
        if (expectGood) {
            auto* loaded = load.read.empty() ? nullptr : dynamic_cast<CTunnelEntrance*>(load.read[0]);
            EXPECT_NE(loaded, nullptr);
            CTunnelEntrance* partner = loaded ? loaded->GetPartner() : nullptr;
            EXPECT_NE(partner, nullptr);
            if (partner != nullptr) {
                EXPECT_EQ(partner->GetPartner(), loaded);
                EXPECT_EQ(partner->GetTemplateRef(), kTunnelEnd);
                EXPECT_EQ(partner->GetPosition().Layer(), 1);
            }
        }
        // A loaded pair holds itself: its links go as the world lets go of its objects.
        objecttest::ReleaseRecordedLoad(load);
        ASSERT_EQ(CGameObject::GetLiveObjectCount(), before);
    };
    load(seed.data(), seed.size(), true);
    testsupport::FuzzReader({seed}, 2000, [&](const uint8_t* bytes, size_t size) { load(bytes, size, false); });
}

} // namespace
