// The removal of a world as each player runs it: alliances end everywhere, the successor world
// player is chosen, transporters and delayed actions pass to it or are given up, and finished
// units of the removed world are dropped with what they held.

#include "tests/players/players_fixture.h"

#include "players/production/building_order.h"
#include "players/player_object_services.h"
#include "players/production/delayed_action.h"
#include "players/production/ready_unit.h"
#include "players/type_count_limit.h"
#include "players/world/building_services.h"
#include "world/missions/mission_manager.h"
#include "world/world.h"
#include "world/world_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

namespace playertest {
namespace {

class WorldRemovalTest : public PlayersTest {
protected:
    void SetUp() override
    {
        PlayersTest::SetUp();
        for (int slot = 0; slot < 4; ++slot)
            worlds[slot] = EnterWorld(slot, slot * 64, 0, 64, 64);
        for (int i = 0; i < 4; ++i)
            players[i] = EnterPlayer(i);
        MissionManager().State().availableWorlds = kAllWorldsAvailable;
    }
    void TearDown() override
    {
        MissionManager().State().availableWorlds = kAllWorldsAvailable;
        PlayersTest::TearDown();
    }
    static uint16_t Bit(int i) { return uint16_t(1u << i); }
    // Every player runs the removal of the world, as the world layer does.
    void RemoveForAll(int slot)
    {
        for (CPlayer* player : players)
            player->OnWorldRemoved(worlds[slot], 0);
    }
    CActive* Transporter(CWorldPlayer* owner)
    {
        CActive* object = MakeObject(owner);
        object->AddRef(); // the player's reference
        return object;
    }

    CWorld* worlds[4] = {};
    CPlayer* players[4] = {};
};

TEST_F(WorldRemovalTest, EveryAllianceEndsWhateverWorldIsRemoved)
{
    players[0]->FormAlliance(Bit(1));
    players[2]->FormAlliance(Bit(3));
    players[1]->MakeNeutral(Bit(2));
    ASSERT_EQ(players[0]->allyMask, Bit(1));
    ASSERT_EQ(players[3]->allyMask, Bit(2));
    // A mission world closes while the others go on: the alliances of the main world end too.
    RemoveForAll(2);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(players[i]->allyMask, 0);
        EXPECT_EQ(players[i]->enemyMask, uint16_t(~Bit(i)));
        EXPECT_EQ(players[i]->GetWorldPlayer(2), nullptr);
        EXPECT_NE(players[i]->GetWorldPlayer(0), nullptr);
    }
}

TEST_F(WorldRemovalTest, TheSuccessorIsTheFirstShownWorldUnlessALaterOneIsTheMainBase)
{
    struct Case {
        const char* name;
        uint32_t shown;
        int mainBase; // world whose world player has role 2, -1 none
        int successor;
    };
    const Case cases[] = {
        {"first in world order", 0xF, -1, 1},
        {"a later main base wins", 0xF, 3, 3},
        {"a hidden main base does not", 0x7, 3, 1},
        {"only shown worlds count", 0x9, -1, 3},
        {"none left", 0x1, -1, -1},
    };
    int slot = 4;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MissionManager().State().availableWorlds = c.shown;
        // A fresh player for each case, with world players in all four worlds.
        CPlayer& p = *EnterPlayer(slot++);
        if (c.mainBase >= 0)
            p.GetWorldPlayer(c.mainBase)->worldRole = 2;
        CWorldPlayer* removed = p.GetWorldPlayer(0);
        CActive* carrier = Transporter(removed);
        carrier->SetFlagBits(0x80 | 0x04);
        p.worldTransporter = carrier;
        SDelayedPlayerAction step;
        step.kind = SDelayedPlayerAction::kWorldTransporterStep;
        step.worldIndex = 0;
        step.countdown = 50;
        p.delayedActions.push_back(step);

        p.OnWorldRemoved(worlds[0], 0);
        if (c.successor < 0) {
            EXPECT_EQ(p.worldTransporter, nullptr);
            EXPECT_TRUE(p.delayedActions.empty());
            continue;
        }
        ASSERT_EQ(p.worldTransporter, carrier);
        EXPECT_EQ(carrier->GetOwner(), p.GetWorldPlayer(c.successor));
        EXPECT_FALSE(carrier->HasFlags(0x80));
        EXPECT_FALSE(carrier->HasFlags(0x04));
        ASSERT_EQ(p.delayedActions.size(), 1u);
        EXPECT_EQ(p.delayedActions[0].worldIndex, c.successor);
    }
}

TEST_F(WorldRemovalTest, WithoutASuccessorTheWorldsTransportersAndArrivalsAreGivenUp)
{
    MissionManager().State().availableWorlds = 0x1;
    CPlayer& p = *players[0];
    CWorldPlayer* removed = p.GetWorldPlayer(0);
    p.unitTransporter = Transporter(removed);
    CActive* elsewhere = Transporter(p.GetWorldPlayer(1));
    p.worldTransporter = elsewhere;
    CActive* arriving = MakeObject(removed);
    SDelayedPlayerAction arrival;
    arrival.kind = SDelayedPlayerAction::kUnitArrives;
    arrival.worldIndex = 0;
    arrival.object = TRefPtr<CGameObject>(arriving);
    p.delayedActions.push_back(arrival);
    SDelayedPlayerAction release;
    release.kind = SDelayedPlayerAction::kReleaseUnitTransporter;
    p.delayedActions.push_back(release);
    SDelayedPlayerAction slots;
    slots.kind = SDelayedPlayerAction::kReleaseUnitSlots;
    slots.amount = 1;
    p.delayedActions.push_back(slots);

    p.OnWorldRemoved(worlds[0], 0);
    EXPECT_EQ(p.unitTransporter, nullptr);
    // A transporter of another world is only told.
    EXPECT_EQ(p.worldTransporter, elsewhere);
    EXPECT_FALSE(arriving->HasFlags(ObjectFlag::Alive));
    // The arrival and the release of the gone transporter go; the slot release stays.
    ASSERT_EQ(p.delayedActions.size(), 1u);
    EXPECT_EQ(p.delayedActions[0].kind, SDelayedPlayerAction::kReleaseUnitSlots);
}

TEST_F(WorldRemovalTest, FinishedUnitsOfTheWorldGiveBackTheirSlotAndLimitWeight)
{
    MissionManager().State().availableWorlds = 0x1;
    CPlayer& p = *players[0];
    p.EnableCivilUnitsLimit(1);
    p.SetCivilUnitsLimit(1000);
    CWorldPlayer* removed = p.GetWorldPlayer(0);
    ASSERT_NE(removed->ReserveCivilUnits(300), 0);
    ASSERT_EQ(p.civilUnitsLimit.count, 300);
    for (int world : {0, 1}) {
        SReadyUnit unit;
        unit.design.price = 300;
        unit.worldIndex = world;
        unit.gateClaimed = 1;
        p.readyUnits.push_back(unit);
    }
    p.unitTransportersBusy = 2;

    p.OnWorldRemoved(worlds[0], 0);
    ASSERT_EQ(p.readyUnits.size(), 1u);
    EXPECT_EQ(p.readyUnits[0].worldIndex, 1);
    EXPECT_EQ(p.unitTransportersBusy, 1);
    EXPECT_EQ(p.civilUnitsLimit.count, 0);
}

template <uint32_t Class>
class WorldObject : public RecordingActive {
public:
    uint32_t GetClassId() const override { return Class; }
};
using TestUnit = WorldObject<ClassId::Unit>;
using TestBuilding = WorldObject<ClassId::Building>;
using TestCarrier = WorldObject<0x4300101>;
using TestDeliveryCarrier = WorldObject<0x24300101>;
using TestLinkedUnit = WorldObject<ClassId::LinkedUnit>;

// The buildings' and carriers' side of a world's removal, as the tests set it up: which objects
// gave back their reserved limit weight (and in which current world), which carriers let their
// load go, and the carrier modes of delivery carriers.
class RecordingNeighbours : public CPlayerBuildingServices, public CPlayerObjectServices {
public:
    RecordingNeighbours()
    {
        ProgramContext().Bind<CPlayerBuildingServices>(this);
        ProgramContext().Bind<CPlayerObjectServices>(this);
    }
    ~RecordingNeighbours() override
    {
        ProgramContext().Bind<CPlayerBuildingServices>(nullptr);
        ProgramContext().Bind<CPlayerObjectServices>(nullptr);
    }
    int GetBuildingKind(CGameObject* b) override { return kinds.count(b) ? kinds[b] : -1; }
    CGameObject* GetHeldUnit(CGameObject* b) override { return held.count(b) ? held[b] : nullptr; }
    CGameObject* GetCarriedObject(CGameObject* c) override { return carried.count(c) ? carried[c] : nullptr; }
    void RefundPendingCost(CGameObject* b) override
    {
        refunded.push_back(b);
        refundWorlds.push_back(CurrentWorld());
    }
    void ReleaseCarriedObject(CGameObject* c) override { released.push_back(c); }
    void TransporterDropCargo(CGameObject* t) override { dropped.push_back(t); }
    int32_t SettleCarrierLoad(CGameObject* c) override
    {
        settled.push_back(c);
        return modes.count(c) ? modes[c] : -1;
    }

    std::map<CGameObject*, int> kinds;
    std::map<CGameObject*, CGameObject*> held;
    std::map<CGameObject*, CGameObject*> carried;
    std::map<CGameObject*, int32_t> modes;
    std::vector<CGameObject*> refunded;
    std::vector<CWorld*> refundWorlds;
    std::vector<CGameObject*> released;
    std::vector<CGameObject*> settled;
    std::vector<CGameObject*> dropped;
};

class WorldObjectsRemovalTest : public WorldRemovalTest {
protected:
    // An object of the world player standing on tile (x, y) of its world, listed in its cell.
    template <class T>
    T* At(CWorldPlayer* owner, int x, int y)
    {
        T* object = MakeObject<T>(owner);
        const STileRect& r = owner->GetWorld()->rect;
        x += r.left;
        y += r.top;
        object->SetPosition(SMapPosition{uint16_t(x << 8 | 0x80), uint16_t(y << 8 | 0x80), 0}, SDirection{}, 0);
        CWorld::AddToCell(object, x >> 2, y >> 2);
        return object;
    }
    static int Count(const std::vector<CGameObject*>& list, CGameObject* object)
    {
        return int(std::count(list.begin(), list.end(), object));
    }

    RecordingNeighbours neighbours;
};

TEST_F(WorldObjectsRemovalTest, TheObjectsOfTheRemovedWorldGiveBackWhatTheyHold)
{
    MissionManager().State().availableWorlds = 0x1;
    CPlayer& p = *players[0];
    CWorldPlayer* removed = p.GetWorldPlayer(1);
    CWorldPlayer* stays = p.GetWorldPlayer(0);
    CWorldPlayer* other = players[1]->GetWorldPlayer(1);

    TestBuilding* building = At<TestBuilding>(removed, 4, 4);
    TestBuilding* foreign = At<TestBuilding>(other, 5, 4);
    TestBuilding* mounted = At<TestBuilding>(removed, 6, 4);
    mounted->SetCarrier(foreign);
    TestBuilding* elsewhere = At<TestBuilding>(stays, 4, 4);
    TestCarrier* lifter = At<TestCarrier>(removed, 10, 10);
    TestBuilding* lifted = MakeObject<TestBuilding>(removed);
    neighbours.carried[lifter] = lifted;
    TestLinkedUnit* packer = At<TestLinkedUnit>(removed, 20, 20);
    TestBuilding* packed = MakeObject<TestBuilding>(removed);
    neighbours.carried[packer] = packed;
    TestCarrier* carriesPacker = At<TestCarrier>(removed, 30, 12);
    TestLinkedUnit* carriedPacker = MakeObject<TestLinkedUnit>(removed);
    TestBuilding* packedInside = MakeObject<TestBuilding>(removed);
    neighbours.carried[carriesPacker] = carriedPacker;
    neighbours.carried[carriedPacker] = packedInside;

    // Delivery carriers in every carrier mode: unit errands free a unit slot, building errands
    // a building slot, a carrier without an errand (or whose errand ended) nothing.
    const struct {
        int32_t mode;
        int unitSlots, buildingSlots;
    } modes[] = {{0, 1, 0}, {1, 1, 0}, {2, 0, 1}, {3, 0, 1}, {4, 0, 1}, {-1, 0, 0}};
    std::vector<TestDeliveryCarrier*> deliverers;
    int unitSlots = 0, buildingSlots = 0;
    for (const auto& m : modes) {
        TestDeliveryCarrier* d = At<TestDeliveryCarrier>(removed, 40 + 2 * int(deliverers.size()), 40);
        neighbours.modes[d] = m.mode;
        deliverers.push_back(d);
        unitSlots += m.unitSlots;
        buildingSlots += m.buildingSlots;
    }
    p.unitTransportersBusy = 10;
    p.buildingTransportersBusy = 10;

    CWorld* current = CurrentWorld();
    p.OnWorldRemoved(worlds[1], 0);

    EXPECT_EQ(Count(neighbours.refunded, building), 1);
    EXPECT_EQ(Count(neighbours.refunded, foreign), 0) << "another player's";
    EXPECT_EQ(Count(neighbours.refunded, mounted), 0) << "mounted on another object";
    EXPECT_EQ(Count(neighbours.refunded, elsewhere), 0) << "in a world that stays";
    EXPECT_EQ(Count(neighbours.refunded, lifted), 1) << "a carrier's load";
    EXPECT_EQ(Count(neighbours.refunded, packed), 1) << "a packed building";
    EXPECT_EQ(Count(neighbours.refunded, packedInside), 1) << "packed in a carried unit";
    for (CWorld* world : neighbours.refundWorlds)
        EXPECT_EQ(world, worlds[1]) << "the walk runs in the removed world";
    EXPECT_EQ(CurrentWorld(), current) << "and the current world is restored";
    EXPECT_EQ(Count(neighbours.released, lifter), 1);
    EXPECT_EQ(Count(neighbours.released, carriesPacker), 1);
    EXPECT_EQ(Count(neighbours.released, packer), 0) << "not a carrier of that class";
    for (TestDeliveryCarrier* d : deliverers) {
        EXPECT_EQ(Count(neighbours.released, d), 1);
        EXPECT_EQ(Count(neighbours.settled, d), 1);
    }
    EXPECT_EQ(Count(neighbours.settled, lifter), 0) << "only delivery carriers settle";
    EXPECT_EQ(p.unitTransportersBusy, 10 - unitSlots);
    EXPECT_EQ(p.buildingTransportersBusy, 10 - buildingSlots);
    mounted->SetCarrier(nullptr); // the fixture's objects go in any order
}

TEST_F(WorldObjectsRemovalTest, UnitsAndTheUnitsAnAirportHoldsLeaveTheCounts)
{
    MissionManager().State().availableWorlds = 0x1;
    services.records[kUnitTemplate].numbers[6] = 300; // price: the limit weight
    CPlayer& p = *players[0];
    p.civilUnitsLimit = {1, 50000, 0};
    p.SetTypeCountLimit(CUnitDesign(), 100); // every design
    CWorldPlayer* removed = p.GetWorldPlayer(1);
    CWorldPlayer* stays = p.GetWorldPlayer(0);
    // Two listed units, one of them dead; one listed in the world that stays.
    TestUnit* listed = MakeObject<TestUnit>(removed);
    TestUnit* dead = MakeObject<TestUnit>(removed);
    removed->AddUnit(listed, 1, nullptr);
    removed->AddUnit(dead, 1, nullptr);
    stays->AddUnit(MakeObject<TestUnit>(stays), 1, nullptr);
    dead->ClearFlagBits(ObjectFlag::Alive);
    // Airports holding a counted unit, a unit whose counts went already, and another kind.
    const struct {
        int kind;
        uint32_t flags;
        bool counts;
    } airports[] = {{15, 0, true}, {15, 0x10000000, false}, {13, 0, false}};
    int32_t expected = 3 * 300; // the listed units, the dead one still counted
    for (const auto& a : airports) {
        TestBuilding* airport = MakeObject<TestBuilding>(removed);
        TestUnit* unit = MakeObject<TestUnit>(removed);
        unit->SetFlagBits(a.flags);
        neighbours.kinds[airport] = a.kind;
        neighbours.held[airport] = unit;
        removed->AddBuilding(airport, 0);
        if (a.counts) {
            p.civilUnitsLimit.count += 300;
            ++p.typeCountLimits[0].count;
            expected += 300;
        }
    }
    ASSERT_EQ(p.civilUnitsLimit.count, expected);
    const int32_t typeCount = p.typeCountLimits[0].count;

    RemoveForAll(1);
    // The live listed unit and the counted airport unit went; the dead one (it gave its counts
    // back when it died) and the unit of the world that stays are left.
    EXPECT_EQ(p.civilUnitsLimit.count, expected - 2 * 300);
    EXPECT_EQ(p.typeCountLimits[0].count, typeCount - 2);
}

// The world transporter in flight to the removed world, with no successor to send it to, drops
// its cargo, which leaves the limit counts, and frees the player's transporter; one that flies
// to a world that stays flies on.
TEST_F(WorldObjectsRemovalTest, TheWorldTransporterInFlightToTheRemovedWorldDropsItsCargo)
{
    MissionManager().State().availableWorlds = 0x2; // only the removed world: no successor
    CPlayer& p = *players[0];
    CActive* transporter = Transporter(p.GetWorldPlayer(0)); // it left world 0, off the map
    transporter->ClearFlagBits(ObjectFlag::Placed);
    p.worldTransporter = transporter;
    SDelayedPlayerAction step;
    step.kind = SDelayedPlayerAction::kWorldTransporterStep;
    step.worldIndex = 1;
    step.countdown = 50;
    p.delayedActions.push_back(step);

    p.OnWorldRemoved(worlds[2], 0);
    EXPECT_EQ(p.worldTransporter, transporter) << "on its way to a world that stays";
    EXPECT_EQ(Count(neighbours.dropped, transporter), 0);

    p.OnWorldRemoved(worlds[1], 0);
    EXPECT_TRUE(p.delayedActions.empty());
    EXPECT_EQ(Count(neighbours.dropped, transporter), 1) << "its units leave the counts";
    EXPECT_EQ(p.worldTransporter, nullptr);
}

TEST_F(WorldObjectsRemovalTest, ACarrierArrivingInTheRemovedWorldLetsItsLoadGoOnce)
{
    MissionManager().State().availableWorlds = 0x2; // only the removed world: no successor
    CPlayer& p = *players[0];
    p.SetTypeCountLimit(CUnitDesign(), 100); // every design
    p.typeCountLimits[0].count = 10;
    CWorldPlayer* removed = p.GetWorldPlayer(1);
    TestCarrier* carrier = MakeObject<TestCarrier>(removed);
    TestUnit* load = MakeObject<TestUnit>(removed);
    neighbours.carried[carrier] = load;
    SDelayedPlayerAction arrival;
    arrival.kind = SDelayedPlayerAction::kUnitArrives;
    arrival.worldIndex = 1;
    arrival.object = TRefPtr<CGameObject>(carrier);
    p.delayedActions.push_back(arrival);

    p.OnWorldRemoved(worlds[1], 0);
    EXPECT_TRUE(p.delayedActions.empty());
    EXPECT_FALSE(carrier->HasFlags(ObjectFlag::Alive));
    EXPECT_FALSE(load->HasFlags(ObjectFlag::Alive)) << "the load goes with its carrier";
    EXPECT_EQ(Count(neighbours.released, carrier), 1) << "the load's counts are given back by the carrier";
    EXPECT_EQ(p.typeCountLimits[0].count, 9) << "the carrier's own count; the load's went with the release";
}

TEST_F(WorldRemovalTest, RemovingAllWorldsHandsNothingOver)
{
    CPlayer& p = *players[0];
    CWorldPlayer* removed = p.GetWorldPlayer(0);
    CActive* carrier = Transporter(removed);
    p.worldTransporter = carrier;
    players[0]->FormAlliance(Bit(1));
    // What the removal of one world would give back or hand over: finished units, limit weights,
    // orders.
    p.EnableCivilUnitsLimit(1);
    p.SetCivilUnitsLimit(1000);
    ASSERT_NE(removed->ReserveCivilUnits(300), 0);
    SReadyUnit ready;
    ready.design.price = 300;
    ready.worldIndex = 0;
    ready.gateClaimed = 1;
    p.readyUnits.push_back(ready);
    p.unitTransportersBusy = 1;
    SBuildingOrder order;
    order.worldPlayer = removed;
    order.paid = 100;
    order.factoryIndex = -1;
    p.buildingOrders.push_back(order);
    p.money = 0;

    p.OnWorldRemoved(worlds[0], 1);
    // The transporter stays as it is until the game ends; alliances end all the same.
    EXPECT_EQ(p.worldTransporter, carrier);
    EXPECT_EQ(p.allyMask, 0);
    EXPECT_EQ(p.GetWorldPlayer(0), nullptr);
    EXPECT_EQ(p.readyUnits.size(), 1u) << "nothing is dropped or handed over";
    EXPECT_EQ(p.unitTransportersBusy, 1);
    EXPECT_EQ(p.civilUnitsLimit.count, 300);
    EXPECT_EQ(p.money, 0) << "nothing is given back";
    EXPECT_TRUE(p.buildingOrders.empty()) << "no order names the world player that went";
}

} // namespace
} // namespace playertest
