// Train cars and trains: placement on the track, coupling, tile marks and reserved end tiles,
// starting, braking in time, stopping at targets, shuttles, collisions, derailing, leaving the
// map and coming back, the level line, and the saved form (whole or refused when damaged).
#include "objects_special/train.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "core/io/streams/memory_stream.h"
#include "core/io/saved/object_stream.h"
#include "tests/objects_special/effect_fixture.h"
#include "tests/support/fuzz.h"
#include "world/game/game_record.h"

namespace {

constexpr int32_t kRail = 0x10000;
constexpr int32_t kEngine = 0x20000;
constexpr int32_t kWagon = 0x30000;
constexpr int32_t kRock = 0x40000;
constexpr int32_t kSelfMarkingRail = 0x50000;
constexpr int kRow = 30;
constexpr int kCarHitPoints = 1000;

class TrainTest : public effecttest::EffectTest {
protected:
    void SetUp() override
    {
        EffectTest::SetUp();
        GameRecord().state = eGameSingle;
        // A car is two tiles long; its anchor stands on the rear tile of its travel direction.
        objtest::FakeMesh& car = services.AddMesh("car");
        car.footprints[0] = 0x8800u | (1u << 28);
        car.footprints[1] = 0xC000u;
        car.footprints[2] = 0x8800u;
        car.footprints[3] = 0xC000u | (1u << 30);
        car.height = 100;
        auto& rail = Record(kRail, "rail", ClassId::Passive);
        rail.numbers[PassiveValue::Flags] = int32_t(PassiveFlag::TrackPiece | PassiveFlag::Unstamped);
        auto& selfMarking = Record(kSelfMarkingRail, "markedRail", ClassId::Passive);
        selfMarking.numbers[PassiveValue::Flags] = int32_t(PassiveFlag::TrackPiece | PassiveFlag::SelfMarkingTrack);
        const std::pair<int32_t, uint32_t> cars[] = {{kEngine, TrainFlag::Engine}, {kWagon, TrainFlag::Wagon}};
        for (const auto& [ref, flags] : cars) {
            auto& record = services.AddRecord(ref, ref == kEngine ? "engine" : "wagon", "car", CTrain::kClassId);
            record.numbers[PassiveValue::Flags] = int32_t(flags);
            record.numbers[TemplateValue::MaxHitPoints] = kCarHitPoints;
            record.numbers[TrainValue::MaxSpeed] = 10;
            record.numbers[TrainValue::SmokeRef] = -1;
        }
        auto& rock = Record(kRock, "rock", ClassId::Passive);
        rock.numbers[TemplateValue::MaxHitPoints] = 50;
    }
    void TearDown() override
    {
        // Closing the world lets go of the cars in its cells and of the trains waiting off the map.
        SetCurrentWorld(nullptr);
        SetWorldSlot(0, nullptr);
        delete world;
        world = nullptr;
        DeleteAllCellLists();
        EXPECT_EQ(CGameObject::GetLiveObjectCount(), m_before) << "cars hold each other past their removal";
        EffectTest::TearDown();
    }

    // Railroad pieces along a row (heading 64) or a column (heading 0) from `from` to `to`.
    void LayRow(int from, int to, int y = kRow, int32_t ref = kRail)
    {
        for (int x = from; x <= to; ++x)
            Piece(ref, x, y, 64);
    }
    CPassive* Piece(int32_t ref, int x, int y, int heading)
    {
        auto* piece = new CPassive;
        EXPECT_EQ(piece->InitFromTemplate(ref), 1);
        piece->PlaceRailroad(x, y, 0, kFlatGround, heading, 0, 0);
        piece->Release();
        return piece;
    }
    CTrain* Car(int32_t ref, int x, int heading = 64, int y = kRow)
    {
        auto* car = new CTrain;
        EXPECT_EQ(car->InitFromTemplate(ref), 1);
        car->SetSeenMask(0xFFFF);
        car->SetFlagBits(ObjectFlag::Alive);
        car->SetHitPoints(kCarHitPoints);
        car->SetMaxHitPoints(kCarHitPoints);
        car->SetCellPosition(x, y, 0, heading, 1);
        car->Release();
        return car;
    }
    void Tick(int ticks)
    {
        for (int i = 0; i < ticks; ++i) {
            ++GameRecord().tickCount;
            world->Tick(0);
        }
    }
    // Ticks until the car is in the state (at most `limit` ticks); the ticks taken, -1 if never.
    int TickUntil(CTrain* car, int32_t state, int limit = 3000)
    {
        for (int i = 0; i < limit; ++i) {
            if (car->GetState() == state)
                return i;
            Tick(1);
        }
        return -1;
    }
    static int Occupant(int x, int y) { return int(TileWord::Occupant(Planes().tileWord[TileIndex(x, y)], 0)); }
    // The tiles of the row that carry a mark.
    static std::vector<int> MarkedOnRow(int y = kRow)
    {
        std::vector<int> out;
        for (int x = 0; x < 64; ++x)
            if (Occupant(x, y) != 0)
                out.push_back(x);
        return out;
    }

private:
    int m_before = CGameObject::GetLiveObjectCount();
};

TEST_F(TrainTest, CarsOnOneAxisCoupleBothWaysAndMarkTheirTiles)
{
    LayRow(5, 40);
    CTrain* a = Car(kEngine, 10);
    CTrain* b = Car(kWagon, 12);
    // Across the axis: a car facing -y whose tiles reach the row.
    CTrain* across = Car(kWagon, 14, 0, kRow + 1);

    EXPECT_EQ(a->GetHighNeighbour(), b);
    EXPECT_EQ(b->GetLowNeighbour(), a);
    EXPECT_EQ(a->GetLowNeighbour(), nullptr);
    EXPECT_EQ(b->GetHighNeighbour(), nullptr);
    EXPECT_EQ(across->GetLowNeighbour(), nullptr);
    EXPECT_EQ(across->GetHighNeighbour(), nullptr);
    EXPECT_EQ(a->GetFrontExtent(), 1);
    EXPECT_EQ(a->CarLength(), 2);
    EXPECT_EQ(a->GetPosition().Height(), kFlatGround) << "the car takes the piece's height";
    EXPECT_EQ(a->IsOnTrack(10, kRow, 0, 64, 0), 1);
    EXPECT_EQ(across->IsOnTrack(14, kRow + 1, 0, 0, 1), 0) << "a piece across the axis does not carry it";
    EXPECT_EQ(MarkedOnRow(), (std::vector<int>{10, 11, 12, 13, 14}));
    EXPECT_EQ(Occupant(10, kRow), 3);

    // A car whose front tile lies in the next 4 x 4 cell still couples with the car there.
    LayRow(20, 30, kRow + 8);
    CTrain* straddling = Car(kWagon, 23, 64, kRow + 8); // tiles 23 and 24
    CTrain* next = Car(kWagon, 25, 64, kRow + 8);
    EXPECT_EQ(next->GetLowNeighbour(), straddling);
    EXPECT_EQ(straddling->GetHighNeighbour(), next);

    // The level line writes the car relative to the origin, without an order as 0, 0, -1, -1.
    std::string line;
    ASSERT_EQ(a->WriteTrainLine(2, 3, &line), 1);
    EXPECT_EQ(line, "train engine 8, 27, 0, 64, 0, 0, -1, -1");
    a->SetStartOrder(2, 600, 30, 31);
    ASSERT_EQ(a->WriteTrainLine(2, 3, &line), 1);
    EXPECT_EQ(line, "train engine 8, 27, 0, 64, 2, 600, 28, 28");

    // A car that leaves for good lets go of its neighbours and clears its tiles.
    a->OnStage(0);
    EXPECT_EQ(b->GetLowNeighbour(), nullptr);
    EXPECT_EQ(MarkedOnRow(), (std::vector<int>{12, 13, 14}));
}

TEST_F(TrainTest, SelfMarkingPiecesAndUndergroundCarsKeepTheTilesAsTheyAre)
{
    LayRow(5, 12, kRow, kSelfMarkingRail);
    const uint32_t before = Planes().tileWord[TileIndex(10, kRow)];
    const uint16_t top = Planes().topHeight[0][TileIndex(10, kRow)];
    CTrain* car = Car(kWagon, 10);
    EXPECT_EQ(Planes().tileWord[TileIndex(10, kRow)], before);
    EXPECT_EQ(Planes().topHeight[0][TileIndex(10, kRow)], top);
    car->OnStage(0);
    EXPECT_EQ(Planes().tileWord[TileIndex(10, kRow)], before);

    // A car deep under the ground marks nothing.
    LayRow(20, 30);
    CTrain* deep = Car(kWagon, 25);
    const SMapPosition low{deep->GetPosition().x, deep->GetPosition().y, uint16_t(kFlatGround - 200)};
    EXPECT_EQ(deep->IsUnderground(low), 1);
    EXPECT_EQ(deep->IsUnderground(deep->GetPosition()), 0);
}

TEST_F(TrainTest, BrakingDistanceAndStartConditions)
{
    LayRow(5, 40);
    CTrain* engine = Car(kEngine, 20);
    const struct {
        int speed;
        int tiles;
    } braking[] = {{0, 0}, {1, 1}, {10, 1}, {15, 1}, {16, 2}, {20, 2}, {40, 7}, {255, 255}};
    for (const auto& c : braking)
        EXPECT_EQ(engine->BrakingTiles(c.speed), c.tiles) << c.speed;
    EXPECT_EQ(engine->BrakingTiles(-1), 1);

    int count = 0, crossing = 0;
    EXPECT_EQ(engine->LookAhead(2, 1, &count, &crossing), CTrain::kTrackClear);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(engine->LookAhead(30, 1, &count, &crossing), CTrain::kTrackEnds);
    EXPECT_EQ(count, 19) << "tiles 22 to 40 lie ahead of the front";

    // A target behind the front, a wagon, and a track too short all refuse the start.
    EXPECT_EQ(engine->Start(20, kRow, 1, 0), 0);
    EXPECT_EQ(engine->GetState(), CTrain::kStopped);
    CTrain* wagon = Car(kWagon, 30);
    EXPECT_EQ(wagon->Start(-1, -1, 0, 0), 0);
    CTrain* shortEngine = Car(kEngine, 38);
    EXPECT_EQ(shortEngine->Start(-1, -1, 0, 0), 0) << "only tile 40 lies ahead, two are needed";

    EXPECT_EQ(engine->Start(25, kRow, 1, 0), 1);
    EXPECT_EQ(engine->GetState(), CTrain::kRunning);
    EXPECT_EQ(engine->GetTravelQuarter(), 1);
    EXPECT_EQ(engine->Start(25, kRow, 1, 0), 0) << "a running engine does not start again";
    EXPECT_EQ(engine->Stop(), 1);
    EXPECT_EQ(engine->GetState(), CTrain::kBraking);
    EXPECT_EQ(engine->Stop(), 0);
}

TEST_F(TrainTest, ATrainStopsAtItsTargetOrAtTheEndOfItsTrack)
{
    LayRow(5, 45);
    CTrain* engine = Car(kEngine, 20);
    CTrain* wagon = Car(kWagon, 18);
    ASSERT_EQ(engine->GetLowNeighbour(), wagon);
    ASSERT_EQ(engine->Start(32, kRow, CTrain::kModeStopAtTarget, 0), 1);
    EXPECT_EQ(wagon->GetState(), CTrain::kPulled);
    Tick(2);
    ASSERT_GT(TickUntil(engine, CTrain::kStopped), 0);
    EXPECT_EQ(wagon->GetState(), CTrain::kStopped);
    // The front stops on the target tile at most, at the centre of its tile.
    const int front = engine->GetPosition().TileX() + engine->GetFrontExtent();
    EXPECT_LE(front, 32);
    EXPECT_GE(front, 30);
    EXPECT_EQ(engine->GetPosition().x & 0xFF, 128);
    EXPECT_EQ(wagon->GetPosition().x + 512, engine->GetPosition().x) << "the cars keep their distance";
    EXPECT_EQ(engine->GetMode(), CTrain::kModeNone);
    EXPECT_EQ(engine->GetTargetX(), -1);
    // Exactly the tiles under the two cars carry marks; the tiles they left are clear.
    const int rear = wagon->GetPosition().TileX();
    std::vector<int> marked = MarkedOnRow();
    EXPECT_EQ(marked.front(), rear);
    EXPECT_LE(marked.back(), front + 1);
    EXPECT_GE(int(marked.size()), 4);
    EXPECT_EQ(Occupant(18, kRow), 0);

    // Without a target the train runs until it must stop before the end of the track.
    ASSERT_EQ(engine->Start(-1, -1, CTrain::kModeNone, 0), 1);
    Tick(2);
    ASSERT_GT(TickUntil(engine, CTrain::kStopped), 0);
    EXPECT_LE(engine->GetPosition().TileX() + engine->GetFrontExtent(), 45);
    EXPECT_GE(engine->GetPosition().TileX() + engine->GetFrontExtent(), 42);
    EXPECT_EQ(engine->IsOnTrack(engine->GetPosition().TileX(), kRow, 0, 64, 0), 1);
}

// Whatever its top speed and the length of its track, a train that may start stops on its
// track before the last piece, without derailing (also when its braking ends past the centre of
// the last tile), and leaves marks only under its cars.
TEST_F(TrainTest, TrainsStopBeforeTheEndOfAnyTrackAtAnySpeed)
{
    uint32_t seed = 99;
    auto next = [&seed](int n) { return int((seed = seed * 1103515245u + 12345u) >> 16) % n; };
    int started = 0;
    for (int round = 0; round < 24; ++round) {
        const int speed = 1 + next(60);
        const int end = 24 + next(36);
        services.records[kEngine].numbers[TrainValue::MaxSpeed] = speed;
        const int row = 2 + 2 * (round % 30);
        LayRow(10, end, row);
        CTrain* engine = Car(kEngine, 20, 64, row);
        CTrain* wagon = Car(kWagon, 18, 64, row);
        SCOPED_TRACE(testing::Message() << "speed " << speed << " track end " << end);
        const int braking = engine->BrakingTiles(-1);
        const int result = engine->Start(-1, -1, CTrain::kModeNone, 0);
        EXPECT_EQ(result != 0, 21 + 2 * braking <= end);
        if (result == 0)
            continue;
        ++started;
        Tick(1);
        ASSERT_GE(TickUntil(engine, CTrain::kStopped, 20000), 0);
        EXPECT_EQ(wagon->GetState(), CTrain::kStopped);
        const int front = engine->GetPosition().TileX() + engine->GetFrontExtent();
        EXPECT_LE(front, end);
        EXPECT_EQ(engine->IsOnTrack(engine->GetPosition().TileX(), row, 0, 64, 0), 1);
        EXPECT_EQ(wagon->IsOnTrack(wagon->GetPosition().TileX(), row, 0, 64, 0), 1);
        EXPECT_EQ(engine->GetLowNeighbour(), wagon);
        std::vector<int> marked = MarkedOnRow(row);
        ASSERT_FALSE(marked.empty());
        EXPECT_EQ(marked.front(), wagon->GetPosition().TileX());
        EXPECT_LE(marked.back(), front + 1);
    }
    EXPECT_GE(started, 8) << "the property was tested on enough trains";
}

TEST_F(TrainTest, AShuttleDrivesBackWhenItHasAnEngineAtTheFarEnd)
{
    LayRow(5, 45);
    CTrain* front = Car(kEngine, 20);
    CTrain* wagon = Car(kWagon, 18);
    CTrain* back = Car(kEngine, 17, 192); // faces -x: its tiles are 16 and 17
    ASSERT_EQ(wagon->GetLowNeighbour(), back);
    ASSERT_EQ(back->GetHighNeighbour(), wagon);
    ASSERT_EQ(front->Start(35, kRow, CTrain::kModeShuttle, 30), 1);
    EXPECT_EQ(front->GetReturnX(), 16) << "the far end's front tile";
    Tick(2);
    ASSERT_GT(TickUntil(front, CTrain::kStopped), 0);
    EXPECT_EQ(back->GetMode(), CTrain::kModeShuttle);
    EXPECT_EQ(back->GetTargetX(), 16);
    // It waits its parameter's ticks (the far end may have ticked once already in the tick the
    // train stopped), then drives back towards the return point.
    EXPECT_GE(back->GetCounter(), 29);
    EXPECT_LE(back->GetCounter(), 30);
    Tick(27);
    EXPECT_EQ(back->GetState(), CTrain::kStopped);
    Tick(3);
    EXPECT_EQ(back->GetState(), CTrain::kRunning);
    EXPECT_EQ(front->GetState(), CTrain::kPulled);
    ASSERT_GT(TickUntil(back, CTrain::kStopped), 0);
    EXPECT_GE(back->GetPosition().TileX() - back->GetFrontExtent(), 16);
    EXPECT_LE(back->GetPosition().TileX() - back->GetFrontExtent(), 18);

    // A shuttle without an engine at the far end stays where it stopped.
    back->OnStage(0);
    ASSERT_EQ(front->Start(35, kRow, CTrain::kModeShuttle, 30), 1);
    Tick(2);
    ASSERT_GT(TickUntil(front, CTrain::kStopped), 0);
    EXPECT_EQ(wagon->GetMode(), CTrain::kModeNone);
    Tick(60);
    EXPECT_EQ(front->GetState(), CTrain::kStopped);
    EXPECT_EQ(wagon->GetState(), CTrain::kStopped);
}

TEST_F(TrainTest, RemovingACarSplitsTheTrainAndThePulledCarBehindBrakes)
{
    LayRow(5, 45);
    CTrain* engine = Car(kEngine, 20);
    CTrain* middle = Car(kWagon, 18);
    CTrain* last = Car(kWagon, 16);
    ASSERT_EQ(engine->Start(-1, -1, 0, 0), 1);
    Tick(5);
    middle->OnStage(0);
    EXPECT_EQ(engine->GetLowNeighbour(), nullptr);
    EXPECT_EQ(last->GetHighNeighbour(), nullptr);
    EXPECT_EQ(last->GetState(), CTrain::kBraking);
    EXPECT_EQ(engine->GetState(), CTrain::kRunning);
    // It creeps on to the centre of the next tile before it stands.
    Tick(200);
    EXPECT_EQ(last->GetState(), CTrain::kStopped);
}

TEST_F(TrainTest, ATrainHitsWhatStandsOnItsTrack)
{
    LayRow(5, 45);
    auto* rock = new CPassive;
    ASSERT_EQ(rock->InitFromTemplate(kRock), 1);
    rock->SetFlagBits(ObjectFlag::Alive);
    rock->SetHitPoints(50);
    rock->SetMaxHitPoints(50);
    rock->SetCellPosition(30, kRow, 0, 0, 1);
    rock->AddRef();
    rock->Release();
    CTrain* engine = Car(kEngine, 20);
    ASSERT_EQ(engine->Start(-1, -1, 0, 0), 1);
    bool hit = false;
    for (int i = 0; i < 400 && !hit; ++i) {
        Tick(1);
        hit = engine->GetHitPoints() < kCarHitPoints;
    }
    ASSERT_TRUE(hit);
    EXPECT_EQ(engine->GetHitPoints(), kCarHitPoints - 50) << "the car takes the obstacle's full hit points";
    EXPECT_FALSE(rock->HasFlags(ObjectFlag::Placed)) << "the obstacle takes the car's and is gone";
    rock->Release();
}

TEST_F(TrainTest, ACarThatLosesItsTrackDerailsAndFalls)
{
    LayRow(5, 45);
    CTrain* engine = Car(kEngine, 20);
    CTrain* wagon = Car(kWagon, 18);
    ASSERT_EQ(engine->Start(-1, -1, 0, 0), 1);
    Tick(3);
    // The pieces under the wagon go.
    for (CGameObject* object : Listed(ClassId::Passive))
        if (!IsKind(object->GetClassId(), CTrain::kClassId) && object->GetPosition().TileX() <= 19)
            static_cast<CMapObject*>(object)->OnStage(0);
    Tick(1);
    EXPECT_EQ(wagon->GetState(), CTrain::kDerailed);
    EXPECT_EQ(engine->GetLowNeighbour(), nullptr);
    wagon->AddRef();
    Tick(200);
    EXPECT_FALSE(wagon->HasFlags(ObjectFlag::Placed)) << "it fell below the ground and destroyed itself";
    wagon->Release();
}

TEST_F(TrainTest, ACirculatingTrainLeavesTheMapAndComesBackFromTheOtherEdge)
{
    LayRow(0, 63);
    CTrain* engine = Car(kEngine, 52);
    CTrain* wagon = Car(kWagon, 50);
    ASSERT_EQ(engine->Start(-1, -1, CTrain::kModeCirculate, 40), 1);
    ASSERT_GT(TickUntil(engine, CTrain::kLeftMap), 0);
    EXPECT_FALSE(engine->HasFlags(ObjectFlag::Placed));
    EXPECT_EQ(wagon->GetState(), CTrain::kLeftMap);
    EXPECT_EQ(engine->GetLowNeighbour(), wagon) << "the cars stay coupled while away";
    ASSERT_EQ(world->trackObjects.GetCount(), 1);
    EXPECT_TRUE(MarkedOnRow().empty());
    Tick(38);
    EXPECT_EQ(engine->GetState(), CTrain::kLeftMap);
    Tick(3);
    EXPECT_EQ(world->trackObjects.GetCount(), 0);
    ASSERT_TRUE(engine->HasFlags(ObjectFlag::Placed));
    EXPECT_EQ(engine->GetState(), CTrain::kRunning);
    EXPECT_EQ(engine->GetSpeed(), 10) << "it comes back at full speed";
    EXPECT_LE(engine->GetPosition().TileX(), 5);
    EXPECT_EQ(wagon->GetPosition().TileX() + 2, engine->GetPosition().TileX());
    EXPECT_EQ(wagon->GetState(), CTrain::kPulled);
}

TEST_F(TrainTest, ATrainWhoseWayBackIsBrokenIsDroppedAndLetGo)
{
    LayRow(0, 63);
    CTrain* engine = Car(kEngine, 52);
    CTrain* wagon = Car(kWagon, 50);
    engine->AddRef();
    wagon->AddRef();
    ASSERT_EQ(engine->Start(-1, -1, CTrain::kModeCirculate, 10), 1);
    ASSERT_GT(TickUntil(engine, CTrain::kLeftMap), 0);
    // The entry track is interrupted after its first tiles.
    for (CGameObject* object : Listed(ClassId::Passive))
        if (object->GetPosition().TileX() == 2)
            static_cast<CMapObject*>(object)->OnStage(0);
    Tick(12);
    EXPECT_EQ(world->trackObjects.GetCount(), 0);
    EXPECT_FALSE(engine->HasFlags(ObjectFlag::Placed));
    EXPECT_EQ(engine->GetLowNeighbour(), nullptr) << "the links are broken";
    EXPECT_EQ(wagon->GetHighNeighbour(), nullptr);
    EXPECT_EQ(engine->GetRefCount(), 1);
    EXPECT_EQ(wagon->GetRefCount(), 1);
    engine->Release();
    wagon->Release();
}

TEST_F(TrainTest, AWaitingTrainIsLetGoWhenItsWorldCloses)
{
    LayRow(0, 63);
    CTrain* engine = Car(kEngine, 52);
    Car(kWagon, 50);
    Car(kWagon, 48);
    ASSERT_EQ(engine->Start(-1, -1, CTrain::kModeLeave, 1000), 1);
    ASSERT_GT(TickUntil(engine, CTrain::kLeftMap), 0);
    ASSERT_EQ(world->trackObjects.GetCount(), 1);
    // The fixture's tear-down checks that every car went with the world's list.
}

TEST_F(TrainTest, SavedCarsLoadWholeOrNotAtAll)
{
    LayRow(5, 40);
    CTrain* engine = Car(kEngine, 20);
    Car(kWagon, 18);
    ASSERT_EQ(engine->Start(30, kRow, CTrain::kModeStopAtTarget, 7), 1);
    Tick(20);
    void* data = nullptr;
    int length = 0;
    {
        CObjectStream writer(std::make_unique<CMemoryStream>(&data, &length, kStreamWrite));
        writer.WriteReference(engine);
        ASSERT_EQ(writer.Detach(), 1);
    }
    const testsupport::Bytes seed(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + length);
    std::free(data);

    const int before = CGameObject::GetLiveObjectCount();
    const auto load = [&](const uint8_t* bytes, size_t size, bool expectGood) {
        const objecttest::SRecordedLoad loaded = objecttest::LoadRecorded(bytes, size, 1);
        EXPECT_TRUE(loaded.good || !expectGood);
        if (expectGood) {
            auto* car = loaded.read.empty() ? nullptr : dynamic_cast<CTrain*>(loaded.read[0]);
            ASSERT_NE(car, nullptr);
            EXPECT_EQ(car->GetState(), engine->GetState());
            EXPECT_EQ(car->GetSpeed(), engine->GetSpeed());
            EXPECT_EQ(car->GetTargetX(), 30);
            EXPECT_EQ(car->GetParameter(), 7);
            EXPECT_EQ(car->GetReservedX(), engine->GetReservedX());
            ASSERT_NE(car->GetLowNeighbour(), nullptr);
            EXPECT_EQ(car->GetLowNeighbour()->GetHighNeighbour(), car);
            EXPECT_EQ(car->GetTravelQuarter(), 1);
            EXPECT_EQ(car->GetPosition(), engine->GetPosition());
        }
        objecttest::ReleaseRecordedLoad(loaded);
        ASSERT_EQ(CGameObject::GetLiveObjectCount(), before);
    };
    load(seed.data(), seed.size(), true);
    testsupport::FuzzReader({seed}, 2000, [&](const uint8_t* bytes, size_t size) { load(bytes, size, false); });
}

} // namespace
