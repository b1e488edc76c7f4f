// The gate and airports a world player uses (their choice when buildings are switched on, set by
// orders or lost, and the cancelled deliveries when none is left), the arrival point of delivered
// objects, the test whether a unit may fly to another world, and the allowed-transport table.

#include "tests/players/players_fixture.h"

#include "players/player_object_services.h"
#include "players/world/building_services.h"
#include "world/missions/mission_manager.h"
#include "world/world.h"

#include <array>

#include <map>

namespace playertest {
namespace {

// Drives a world player and its player through slot changes, transfers and delayed actions, then
// checks the slots, tiles and queued records that result. Building state comes from a fake service
// bound to ProgramContext, so a test changes a building by editing a map entry and then makes the
// world player choose again. In the checks GetTransportSlot1 is the gate, GetTransportSlot2 the
// production airport and GetTransportSlot the transport airport. A second fixture adds world 1 and
// a recorder in place of the object services, so trips are judged by the calls they make and not
// by real movement.
constexpr int kGate = 13;
constexpr int kAirport = 15;
// An airport template that is the first record of its table (record index 0).
constexpr int32_t kFirstRecordTemplate = 0x00060000;

// The defaults describe a gate that is switched on and has no marks.
struct TransportBuilding {
    int kind = kGate;
    int active = 1;
    int marks = 0;
};

// Binds itself on construction and unbinds on destruction. As a fixture member it is therefore in
// place before SetUp runs and stays so until after TearDown.
class TransportBuildings : public CPlayerBuildingServices {
public:
    TransportBuildings() { ProgramContext().Bind<CPlayerBuildingServices>(this); }
    ~TransportBuildings() override { ProgramContext().Bind<CPlayerBuildingServices>(nullptr); }
    // The count check matters: data[b] alone would insert a default entry for an unknown object,
    // and that entry is an active gate. An unknown object must answer -1 here, and 0 in the two
    // methods below.
    int GetBuildingKind(CGameObject* b) override { return data.count(b) ? data[b].kind : -1; }
    int IsActive(CGameObject* b) override { return data.count(b) ? data[b].active : 0; }
    int GetTransportMarks(CGameObject* b) override { return data.count(b) ? data[b].marks : 0; }
    std::map<CGameObject*, TransportBuilding> data;
};

class WorldPlayerTransportTest : public PlayersTest {
protected:
    void SetUp() override
    {
        PlayersTest::SetUp();
        // The record has to exist before Building makes an airport, because InitFromTemplate is
        // expected to return 1 for this template.
        objtest::FakeRecord& airport =
            services.AddRecord(kFirstRecordTemplate, "Airport", "unit", int32_t(ClassId::Active));
        airport.numbers[16] = 100;
        airport.numbers[25] = -1;
        airport.numbers[27] = -1;
        // World 0 covers tiles 0 to 63 both ways, so its centre is (32, 32), the last fallback of
        // the arrival point.
        EnterWorld(0, 0, 0, 64, 64);
        me = EnterPlayer(1);
        wp = me->GetWorldPlayer(0);
        ASSERT_NE(wp, nullptr);
    }
    void TearDown() override
    {
        wp->ReleaseLists();
        PlayersTest::TearDown();
    }
    // A listed building of the kind at tile (x, y); airports by default take the first record.
    CGameObject* Building(int kind, int active, int x = 10, int y = 12, bool firstRecord = true, int marks = 0)
    {
        RecordingActive* building = MakeObject(wp);
        // An airport made with firstRecord false skips this and keeps the template MakeObject gave
        // it. The table of switched-on buildings uses that as the airport that takes no slot.
        if (kind == kAirport && firstRecord) {
            EXPECT_EQ(building->InitFromTemplate(kFirstRecordTemplate), 1);
        }
        // The tile sits in the high byte of a map coordinate: tile 10 becomes 10 << 8 = 2560. A
        // 16-bit coordinate thus holds tiles up to 255.
        building->SetPosition(SMapPosition{uint16_t(x << 8), uint16_t(y << 8), 0}, SDirection{}, 0);
        // Entered before AddBuilding, so that any question asked while the building is being
        // listed finds its state instead of kind -1.
        buildings.data[building] = TransportBuilding{kind, active, marks};
        wp->AddBuilding(building, 0);
        return building;
    }
    // A finished unit waiting for a delivery that needs the gate (kind flag 1) or an airport (2).
    void WaitingUnit(int32_t kindFlags)
    {
        // The record goes straight into the player's list, without any production, and world index
        // 0 ties it to the world of wp.
        SReadyUnit record;
        record.kindFlags = kindFlags;
        record.worldIndex = 0;
        me->readyUnits.push_back(record);
    }
    int Waiting(int32_t kindFlags) const
    {
        int n = 0;
        for (const SReadyUnit& record : me->readyUnits)
            n += (record.kindFlags & kindFlags) != 0 ? 1 : 0;
        return n;
    }

    TransportBuildings buildings;
    CPlayer* me = nullptr;
    CWorldPlayer* wp = nullptr;
};

TEST_F(WorldPlayerTransportTest, ClearingASlotTakesTheFirstQualifyingBuildingOrCancelsWhenThereIsNone)
{
    WaitingUnit(1);
    WaitingUnit(2);
    // Passing null means clear and choose again. With no gate listed the slot stays empty and the
    // deliveries that need a gate go, while the one that needs an airport stays.
    wp->SetActiveGate(nullptr);
    EXPECT_EQ(wp->GetTransportSlot1(), nullptr);
    EXPECT_EQ(Waiting(1), 0) << "no gate at all: its deliveries are cancelled";
    EXPECT_EQ(Waiting(2), 1);
    wp->SetActiveTransportAirport(nullptr);
    EXPECT_EQ(Waiting(2), 1) << "the transport airport cancels nothing";
    // Deliveries with flag 2 depend on the production airport, so clearing this slot cancels them
    // although clearing the transport airport did not.
    wp->SetActiveProductionAirport(nullptr);
    EXPECT_EQ(Waiting(2), 0);

    // The first gate delivery was cancelled above, so a new one is needed to show that a listed
    // gate keeps it even when switched off.
    WaitingUnit(1);
    CGameObject* off = Building(kGate, 0);
    wp->SetActiveGate(nullptr);
    EXPECT_EQ(wp->GetTransportSlot1(), nullptr) << "a gate that is switched off does not qualify";
    EXPECT_EQ(Waiting(1), 1) << "but it keeps the deliveries";
    buildings.data[off].active = 1;
    // Editing the map entry does not touch the slot; the choice has to be run again before the
    // gate is taken and gateTile is set from its position.
    wp->SetActiveGate(nullptr);
    EXPECT_EQ(wp->GetTransportSlot1(), off);
    EXPECT_EQ(wp->gateTile, (SMarkPosition{10, 12, 0}));
}

TEST_F(WorldPlayerTransportTest, RefreshKeepsTheSlotWhenTheFirstBuildingDoesNotQualify)
{
    CGameObject* gate = Building(kGate, 1, 20, 22);
    wp->SetActiveGate(gate);
    buildings.data[gate].active = 0;
    Building(kGate, 0, 30, 32);
    // Both gates are off by now. SetActiveGate(nullptr) would leave the slot empty in this state,
    // but a refresh that finds no replacement leaves the slot and its tile alone.
    wp->RefreshActiveGate();
    EXPECT_EQ(wp->GetTransportSlot1(), gate);
    EXPECT_EQ(wp->gateTile, (SMarkPosition{20, 22, 0}));

    // Losing the gate in use: the list maintenance clears the slot and chooses again.
    CGameObject* second = Building(kGate, 1, 40, 42);
    // The gate at (30, 32) is still listed but switched off, so the new choice passes over it and
    // takes the one at (40, 42).
    wp->RemoveBuilding(gate);
    EXPECT_EQ(wp->GetTransportSlot1(), second);
    EXPECT_EQ(wp->gateTile, (SMarkPosition{40, 42, 0}));
}

// Which switched-on buildings take which empty slots.
TEST_F(WorldPlayerTransportTest, SwitchedOnBuildingsFillTheEmptySlots)
{
    struct Case {
        const char* what;
        int kind;
        bool firstRecord;
        // Either mark, 0x10 or 0x20, is enough to keep an otherwise suitable airport out of both
        // airport slots.
        int marks;
        bool gate, production, transport;
    };
    const Case cases[] = {
        {"a gate", kGate, true, 0, true, false, false},
        {"an airport", kAirport, true, 0, false, true, true},
        {"an airport of a later record", kAirport, false, 0, false, false, false},
        {"an airport being replaced", kAirport, true, 0x10, false, false, false},
        {"an airport being converted", kAirport, true, 0x20, false, false, false},
        {"a building of another kind", 3, true, 0, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Releases the lists, so the building of the previous case is no longer listed when the
        // next one is added.
        wp->ReleaseLists();
        CGameObject* building = Building(c.kind, 1, 10, 12, c.firstRecord, c.marks);
        wp->OnBuildingSwitchedOn(building);
        // Each comparison is about this case's building: false says that it did not take the slot,
        // not that the slot is empty.
        EXPECT_EQ(wp->GetTransportSlot1() == building, c.gate);
        EXPECT_EQ(wp->GetTransportSlot2() == building, c.production);
        EXPECT_EQ(wp->GetTransportSlot() == building, c.transport);
    }
}

// The first airport fills both airport slots. The second takes transport because that slot still
// shares the production airport. The third finds two different airports in the slots and changes
// nothing.
TEST_F(WorldPlayerTransportTest, ASecondAirportTakesOverTransportFromTheProductionAirport)
{
    CGameObject* first = Building(kAirport, 1);
    wp->OnBuildingSwitchedOn(first);
    CGameObject* second = Building(kAirport, 1, 30, 30);
    wp->OnBuildingSwitchedOn(second);
    EXPECT_EQ(wp->GetTransportSlot2(), first);
    EXPECT_EQ(wp->GetTransportSlot(), second);
    CGameObject* third = Building(kAirport, 1, 40, 40);
    wp->OnBuildingSwitchedOn(third);
    EXPECT_EQ(wp->GetTransportSlot(), second) << "a transport airport of its own stays";

    // An explicit building replaces the one in the slot even though the slot is filled, unlike
    // switching a building on.
    wp->SetActiveProductionAirport(third);
    EXPECT_EQ(wp->GetTransportSlot2(), third);
    EXPECT_EQ(wp->HasAirport(), 1);
    EXPECT_EQ(wp->HasGate(), 0);
}

// Each step adds a stronger source without removing the weaker ones, so the order of preference is
// gate, airport, another building, start point, centre of the world.
TEST_F(WorldPlayerTransportTest, ArrivalPointFollowsTheBuildingsAndFallsBackToTheWorld)
{
    SMarkPosition at;
    wp->GetArrivalPoint(&at);
    EXPECT_EQ(at, (SMarkPosition{32, 32, 0})) << "no building, no start point: the centre";

    // Slot 1 belongs to the player entered with EnterPlayer(1). Its start point counts once
    // kSlotUsed is set.
    wp->GetWorld()->levelInfo.slots[1].slotFlags |= CLevelInfo::kSlotUsed;
    wp->GetWorld()->levelInfo.slots[1].startX = 7;
    wp->GetWorld()->levelInfo.slots[1].startY = 9;
    wp->GetArrivalPoint(&at);
    EXPECT_EQ(at, (SMarkPosition{7, 9, 0})) << "the start point";

    Building(3, 1, 20, 21);
    wp->GetArrivalPoint(&at);
    EXPECT_EQ(at, (SMarkPosition{24, 25, 0})) << "another kind: four tiles in";

    // The airport is switched off and still gives the arrival point, so this choice does not ask
    // for an active building as the slots do.
    CGameObject* airport = Building(kAirport, 0, 40, 41);
    wp->GetArrivalPoint(&at);
    EXPECT_EQ(at, (SMarkPosition{40, 41, 0}));

    CGameObject* gate = Building(kGate, 1, 50, 51);
    // Building places objects at height 0, so the gate is moved again with bit 13 of the height
    // set, which is layer 1. The arrival point must still report layer 0. The gate is listed last
    // and yet wins, so kind decides, not list order.
    gate->SetPosition(SMapPosition{uint16_t(50 << 8), uint16_t(51 << 8), uint16_t(1 << 13)}, SDirection{}, 0);
    wp->GetArrivalPoint(&at);
    EXPECT_EQ(at, (SMarkPosition{50, 51, 0})) << "the tunnel layer comes up to the ground";
    (void)airport;
}

TEST_F(WorldPlayerTransportTest, TransferNeedsAnotherAvailableWorldWithAWorldPlayerAndTransportAllowed)
{
    EXPECT_EQ(wp->CanTransferToWorld(nullptr, 1), 0) << "an empty world slot";
    EnterWorld(1, 64, 0, 64, 64);
    ASSERT_NE(me->GetWorldPlayer(1), nullptr);
    EXPECT_EQ(wp->CanTransferToWorld(nullptr, 0), 0) << "its own world";
    // No call has set the permission, so transport between two worlds in play is allowed by
    // default.
    EXPECT_EQ(wp->CanTransferToWorld(nullptr, 1), 1);
    EXPECT_EQ(wp->CanTransferToWorld(nullptr, 4), 0);
    // Permissions belong to a direction: this blocks 0 to 1 and leaves 1 to 0 as it was.
    me->SetTransportAllowed(0, 1, 0);
    EXPECT_EQ(wp->CanTransferToWorld(nullptr, 1), 0);
    EXPECT_EQ(me->GetWorldPlayer(1)->CanTransferToWorld(nullptr, 0), 1) << "the way back stays allowed";
}

TEST_F(WorldPlayerTransportTest, TransportTableAnswersOnlyForWorldsInPlay)
{
    me->SetTransportAllowed(0, 2, 1);
    EXPECT_EQ(me->IsTransportAllowed(0, 2), 0) << "world 2 is not in play";
    EXPECT_EQ(me->IsTransportAllowed(0, 0), 1);
    me->SetTransportAllowed(0, 0, 0);
    EXPECT_EQ(me->IsTransportAllowed(0, 0), 0);
    // The value 5 is a marker that no valid call in this test writes, so a write through a bad
    // index would show up in the table.
    me->SetTransportAllowed(-1, 0, 5);
    me->SetTransportAllowed(0, 4, 5);
    for (int32_t value : me->transportAllowed)
        EXPECT_NE(value, 5) << "worlds outside 0..3 change nothing";
    EXPECT_EQ(me->IsTransportAllowed(4, 0), 0);
}

TEST_F(WorldPlayerTransportTest, FindsTheFirstMissionWorldPlayer)
{
    EnterWorld(1, 64, 0, 64, 64);
    // Role 0 is what the search looks for. With roles 1 and 0 it passes world 0 and finds world 1;
    // with roles 1 and 2 it finds none.
    wp->worldRole = 1;
    me->GetWorldPlayer(1)->worldRole = 0;
    EXPECT_EQ(me->FindMissionWorldPlayer(), me->GetWorldPlayer(1));
    me->GetWorldPlayer(1)->worldRole = 2;
    EXPECT_EQ(me->FindMissionWorldPlayer(), nullptr);
}


// What the player asks of units and transporters when units and the world transporter move
// between worlds.
class TransferRecorder : public CPlayerObjectServices {
public:
    // Ignores the direction and the map edges and just adds the distance to y, which makes the
    // expected place easy to compute: 18 tiles from (96, 32) is (96, 50).
    void OffsetInsideMap(int x, int y, int, int distance, CWorld*, int* outX, int* outY) override
    {
        *outX = x;
        *outY = y + distance;
    }
    int PlaceUnitNear(CGameObject*, int x, int y, int heading, int, int, int how, CGameObject*) override
    {
        placed.push_back({x, y, heading, how});
        return 1;
    }
    void SendUnitTo(CGameObject*, int x, int y, int layer) override { moves.push_back({x, y, layer}); }
    int TransporterAssign(CGameObject*, CGameObject* airport, int dockAtOnce, int role) override
    {
        assigned.push_back({airport, dockAtOnce, role});
        return 1;
    }
    void TransporterSetOwnerWithCargo(CGameObject*, CWorldPlayer* owner) override { owners.push_back(owner); }

    std::vector<std::array<int, 4>> placed;
    std::vector<std::array<int, 3>> moves;
    struct SAssigned {
        CGameObject* airport;
        int dockAtOnce;
        int role;
    };
    std::vector<SAssigned> assigned;
    std::vector<CWorldPlayer*> owners;
};

class PlayerWorldTransportTest : public WorldPlayerTransportTest {
protected:
    void SetUp() override
    {
        WorldPlayerTransportTest::SetUp();
        // World 1 lies east of world 0 on tiles 64 to 127, so its centre is (96, 32).
        EnterWorld(1, 64, 0, 64, 64);
        there = me->GetWorldPlayer(1);
        ASSERT_NE(there, nullptr);
        // Unlike the building fake, the recorder does not bind itself, so TearDown has to unbind
        // it before the member is destroyed.
        ProgramContext().Bind<CPlayerObjectServices>(&recorder);
    }
    void TearDown() override
    {
        ProgramContext().Bind<CPlayerObjectServices>(nullptr);
        // The mission state is reached through a global accessor, so missions set up by one test
        // would otherwise still be there for the next.
        MissionManager().Reset();
        there->ReleaseLists();
        WorldPlayerTransportTest::TearDown();
    }
    // An airport of the world player in world 1, its transport airport.
    CGameObject* TransportAirport()
    {
        // Building() lists objects with the world player of world 0, so the same steps are
        // repeated here for world 1; tile (80, 20) lies inside it.
        RecordingActive* airport = MakeObject(there);
        EXPECT_EQ(airport->InitFromTemplate(kFirstRecordTemplate), 1);
        airport->SetPosition(SMapPosition{uint16_t(80 << 8), uint16_t(20 << 8), 0}, SDirection{}, 0);
        buildings.data[airport] = TransportBuilding{kAirport, 1, 0};
        there->AddBuilding(airport, 0);
        there->OnBuildingSwitchedOn(airport);
        EXPECT_EQ(there->GetTransportSlot(), airport);
        return airport;
    }

    TransferRecorder recorder;
    CWorldPlayer* there = nullptr;
};

TEST_F(PlayerWorldTransportTest, TravelTimesComeFromTheMissionRecordsOfTheWorlds)
{
    SMissionState& missions = MissionManager().State();
    ASSERT_TRUE(MissionManager().ResizeMissionList(1));
    // Record words 5 to 14 are the values 0 to 9: word 8 + j of world 0's mission, 7 + j of the
    // others'.
    for (uint32_t i = 0; i < 7; ++i) {
        // The hundreds tell which mission a time was read from and the last digit tells which
        // value.
        missions.missions[0].values[i] = 100 + i;
        missions.missions[1].values[i] = 200 + i;
    }
    EXPECT_EQ(CPlayer::GetWorldTravelTime(0, 1), 0) << "no mission runs in the worlds";
    missions.missionPerWorld[0] = 0;
    missions.missionPerWorld[2] = 1;
    struct Case {
        int from, to;
        int32_t ticks;
    };
    // With world 0 at either end its mission is used, at value 3 + the other world: 2 to 0 reads
    // value 5, so 105. Otherwise the starting world's mission is used, at value 2 + the target: 2
    // to 3 reads value 5, so 205. From 1 to 2 gives 0 because world 1 runs no mission, although 2
    // to 1 has a time. The same world twice, or world 4, also gives 0.
    for (const Case& c : {Case{0, 1, 104}, Case{0, 3, 106}, Case{2, 0, 105}, Case{1, 0, 104}, Case{2, 3, 205},
                          Case{2, 1, 203}, Case{1, 2, 0}, Case{2, 2, 0}, Case{0, 4, 0}}) {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
        EXPECT_EQ(CPlayer::GetWorldTravelTime(c.from, c.to), c.ticks);
    }
}

TEST_F(PlayerWorldTransportTest, AFlyingUnitLeavesItsMapAndArrivesNearTheArrivalPointAfterTheTrip)
{
    SMissionState& missions = MissionManager().State();
    ASSERT_TRUE(MissionManager().ResizeMissionList(0));
    missions.missions[0].values[4] = 3; // world 0 to world 1: 3 ticks
    missions.missionPerWorld[0] = 0;
    RecordingActive* unit = MakeObject(wp);
    me->TransportUnitToWorld(unit, 1);
    ASSERT_EQ(me->delayedActions.size(), 1u);
    EXPECT_EQ(me->delayedActions[0].kind, SDelayedPlayerAction::kUnitArrives);
    EXPECT_EQ(me->delayedActions[0].countdown, 3);
    EXPECT_FALSE(unit->HasFlags(ObjectFlag::Placed)) << "it left its map";
    // Three runs bring the countdown from 3 to 0 without an arrival; the unit arrives in the
    // fourth run, which finds it at 0.
    for (int tick = 0; tick < 3; ++tick)
        me->RunDelayedActions();
    EXPECT_TRUE(recorder.placed.empty()) << "still on its way";
    // Set while the unit is already on its way, which shows that the direction is read on arrival
    // and not at departure.
    there->SetUnitsTransportDir(2); // east: the unit is put 18 tiles out and turns back west
    me->RunDelayedActions();
    EXPECT_TRUE(me->delayedActions.empty());
    EXPECT_EQ(unit->GetOwner(), there);
    // No building there and no start point: the centre of the world (96, 32).
    ASSERT_EQ(recorder.placed.size(), 1u);
    // The heading is turned by half a circle of 256: 64 - 128 = -64, which the mask makes 192. The
    // unit is then sent to the arrival point itself.
    EXPECT_EQ(recorder.placed[0], (std::array<int, 4>{96, 32 + 18, (64 - 128) & 0xFF, 5}));
    ASSERT_EQ(recorder.moves.size(), 1u);
    EXPECT_EQ(recorder.moves[0], (std::array<int, 3>{96, 32, 0}));
}

TEST_F(PlayerWorldTransportTest, AUnitThatDiedOnTheWayDoesNotArrive)
{
    RecordingActive* unit = MakeObject(wp);
    // No mission is set up here, so the travel time is 0 and a single run is enough to end the
    // trip.
    me->TransportUnitToWorld(unit, 1);
    unit->ClearFlagBits(ObjectFlag::Alive);
    me->RunDelayedActions();
    EXPECT_TRUE(me->delayedActions.empty());
    EXPECT_TRUE(recorder.placed.empty());
    EXPECT_EQ(unit->GetOwner(), wp);
}

TEST_F(PlayerWorldTransportTest, TheWorldTransporterOffTheMapIsSentToTheFirstWorldWithATransportAirport)
{
    RecordingActive* transporter = MakeObject(wp);
    // This reference stands for the one the player holds through worldTransporter.
    transporter->AddRef();
    me->worldTransporter = transporter;
    me->KeepWorldTransporter();
    EXPECT_TRUE(recorder.assigned.empty()) << "it is on a map";
    transporter->ClearFlagBits(ObjectFlag::Placed);
    me->KeepWorldTransporter();
    EXPECT_TRUE(recorder.assigned.empty()) << "no world has a transport airport";

    CGameObject* airport = TransportAirport();
    SDelayedPlayerAction holding;
    holding.kind = SDelayedPlayerAction::kWorldTransporterStep;
    // The action names the transporter and still has 50 ticks to wait. While it is queued the
    // transporter counts as busy, although a transport airport now exists.
    holding.object = TRefPtr<CGameObject>(transporter);
    holding.countdown = 50;
    me->delayedActions.push_back(holding);
    me->KeepWorldTransporter();
    EXPECT_TRUE(recorder.assigned.empty()) << "a delayed action holds it";

    me->delayedActions.clear();
    me->KeepWorldTransporter();
    ASSERT_EQ(recorder.assigned.size(), 1u);
    EXPECT_EQ(recorder.assigned[0].airport, airport);
    EXPECT_EQ(recorder.assigned[0].dockAtOnce, 0);
    // World 0 has no transport airport, so the search ends at world 1. Its world player also
    // becomes the owner of the transporter and cargo.
    EXPECT_EQ(recorder.assigned[0].role, 2);
    EXPECT_EQ(recorder.owners, (std::vector<CWorldPlayer*>{there}));

    // The trip's end sends it on to the world of the action; a release lets go of it.
    SDelayedPlayerAction onward;
    // The same kind of action serves two ends: with flag left alone it sends the transporter to
    // worldIndex, with flag 1 it releases it. Neither sets a countdown, and one run carries each
    // out.
    onward.kind = SDelayedPlayerAction::kWorldTransporterStep;
    onward.worldIndex = 1;
    me->delayedActions.push_back(onward);
    me->RunDelayedActions();
    EXPECT_EQ(recorder.assigned.size(), 2u);
    SDelayedPlayerAction release;
    release.kind = SDelayedPlayerAction::kWorldTransporterStep;
    release.flag = 1;
    me->delayedActions.push_back(release);
    me->RunDelayedActions();
    EXPECT_EQ(me->worldTransporter, nullptr);
}

TEST_F(PlayerWorldTransportTest, OnlyAnAirportOfAFurtherWorldAsksForTheWorldTransporter)
{
    RecordingActive* airport = MakeObject(wp);
    // Neither call may create a transporter or assign one, so the player's field stays null.
    me->RequestWorldTransporter(airport);
    me->RequestWorldTransporter(nullptr);
    EXPECT_TRUE(recorder.assigned.empty()) << "the main world's airport, or none";
    EXPECT_EQ(me->worldTransporter, nullptr);
}

} // namespace
} // namespace playertest
