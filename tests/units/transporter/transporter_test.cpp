// Transporters: the cargo's room, the lift that loads units handed over by the base and the
// command that waits for it, unloading with and without a base, the command list, the route
// flight from the world's edge to the dock and out again, holding while the landing is taken,
// the tangent points of the approach, loss with the cargo, and the saved form.

#include "units/transporter/transporter.h"

#include "core/containers/tables.h"
#include "core/text/ref_string.h"
#include "core/text/translate_callback.h"
#include "objects/commands/command.h"
#include "players/player.h"
#include "players/production/delayed_action.h"
#include "players/production/production_values.h"
#include "players/world/world_player.h"
#include "tests/objects/object_round_trip.h"
#include "tests/players/players_fixture.h"
#include "tests/support/determinism.h"
#include "tests/support/fuzz.h"
#include "units/transporter/transporter_base_link.h"
#include "world/services/object_world_service.h"
#include "world/tiles/cell_lists.h"
#include "world/world.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace transporter_test {
namespace {

// Record keys under which SetUp registers the two templates; the Make helpers initialise their
// objects from the same keys.
constexpr int32_t kTransporterRecord = 0x00070002;
constexpr int32_t kCargoRecord = 0x00050003;
// The turning circle follows from this speed: 64 units a tick over 256 heading steps is a
// circumference of 16384, and 16384 / 2 pi gives the radius 2607, about 10.2 tiles of 256 units.
// Changing the speed changes the radii the tests expect.
constexpr int kSpeed = 64;

// Coordinates count 1/256 tile, so 64 * 256 + 128 is the centre of tile 64. The casts keep 16
// bits: a negative value or one above 65535 wraps round.
SMapPosition At(int x, int y, int z = 0) { return {uint16_t(x), uint16_t(y), uint16_t(z)}; }

// A base building as the transporter sees it: a runway, a landing reservation, the stationed
// transporter and a dock that hands units over and takes them.
class FakeBase final : public CTransporterBaseLink {
public:
    // The null test comes first because the flag is read through the pointer. A base counts as
    // live when it is this fixture's building and still carries Alive; another building or a dead
    // one gives 0.
    int IsLiveBase(CGameObject* object) override
    {
        return object != nullptr && object == building && building->HasFlags(ObjectFlag::Alive) ? 1 : 0;
    }
    // The answer is the same whichever object is asked about, so a test moves the runway by
    // changing the fields. All four outputs are written before the 1 is returned.
    int GetRunwayPoints(CGameObject*, SMapPosition* a, SMapPosition* b, int* heading, int* turn) override
    {
        *a = landing;
        *b = approach;
        *heading = runwayHeading;
        *turn = landingTurn;
        return 1;
    }
    // Hands out a borrowed pointer; the reference stays with the stationed field until
    // SetTransporter replaces it.
    CGameObject* GetTransporter(CGameObject*) override { return stationed.Get(); }
    void SetTransporter(CGameObject*, CGameObject* t) override { stationed = TRefPtr<CGameObject>(t); }
    int IsLandingReserved(CGameObject*) override { return reserved ? 1 : 0; }
    // The reservation is a plain flag without a holder: whoever clears it frees the landing, and a
    // test can set it to play the part of another transporter.
    void ReserveLanding(CGameObject*) override { reserved = true; }
    void ClearLandingReservation(CGameObject*) override { reserved = false; }
    int HasUnitForTransporter(CGameObject*) override { return waiting ? 1 : 0; }
    CGameObject* HandUnitToTransporter(CGameObject*) override
    {
        // The extra reference is taken before the waiting slot is emptied, since the slot may hold
        // the last one and the unit would be gone before it is returned. The caller receives that
        // reference along with the pointer.
        CGameObject* unit = waiting.Get();
        if (unit != nullptr)
            unit->AddRef();
        waiting = TRefPtr<CGameObject>();
        return unit;
    }
    int IsDockFree(CGameObject*) override { return dockFree ? 1 : 0; }
    void ReceiveUnit(CGameObject*, CGameObject* unit, int report) override
    {
        // The two lists grow together, so reports[i] is the report argument that came with
        // received[i]. The list of units also keeps them alive for the checks that follow the
        // unloading.
        received.emplace_back(unit);
        reports.push_back(report);
    }

    // A plain pointer to the building that SetUp makes; the fake holds no reference to it.
    CGameObject* building = nullptr;
    SMapPosition landing{};
    SMapPosition approach{};
    int runwayHeading = 0;
    int landingTurn = 0;
    TRefPtr<CGameObject> stationed;
    bool reserved = false;
    TRefPtr<CGameObject> waiting;
    // Stays true throughout these tests, so unloading does not have to wait for the dock.
    bool dockFree = true;
    std::vector<TRefPtr<CGameObject>> received;
    std::vector<int> reports;
};

// Fixture with one world of 128 x 128 tiles, one player and the fake base bound as the
// transporters' link to their base. Transporters and cargo come from MakeTransporter and
// MakeCargo, which enter them in the made list; TearDown releases them from there. The members are
// public, so the simulation class inside the determinism test can reach them through a fixture
// pointer.
class TransporterTest : public playertest::PlayersTest {
public:
    void SetUp() override
    {
        PlayersTest::SetUp();
        // The object world is bound before the world and the player are entered, and TearDown
        // unbinds it after the units have been taken off the map, so placing and removing units
        // both find it.
        ProgramContext().Bind<CObjectWorld>(&cells);
        world = EnterWorld(0, 0, 0, 128, 128);
        player = EnterPlayer(0);
        owner = player->GetWorldPlayer(0);
        ASSERT_NE(owner, nullptr);
        owner->unitsTransportDir = 0; // transporters come from the north
        objtest::FakeRecord& t =
            services.AddRecord(kTransporterRecord, "Transporter", "unit", int32_t(CTransporter::kClassId));
        t.numbers[16] = 500;
        t.numbers[25] = t.numbers[27] = -1;
        t.numbers[TransporterValue::Speed] = kSpeed;
        t.numbers[TransporterValue::AircraftFlags] = CAircraft::kRotorFlag;
        // Room for two units of the default size 4 with 2 left over: 4 + 4 + 2 = 10. The cargo
        // tests depend on that remainder.
        t.numbers[TransporterValue::Capacity] = 10;
        // Lift pairs: lower 0 -> 3, raise 3 -> 0, for loading and unloading.
        const int32_t frames[8] = {0, 3, 3, 0, 0, 3, 3, 0};
        for (int i = 0; i < 8; ++i)
            t.numbers[TransporterValue::LiftFrames + i] = frames[i];
        objtest::FakeRecord& cargo = services.AddRecord(kCargoRecord, "Cargo", "unit", int32_t(ClassId::Active));
        cargo.numbers[16] = 100;
        cargo.numbers[25] = cargo.numbers[27] = -1;
        // The size sits in a field of a packed word, hence the encoding. MakeCargo writes this
        // word again with the size it is asked for.
        cargo.numbers[ProductionValue::ProductionWord] = ProductionValue::TransportSize.Encode(4);

        base.building = MakeObject(owner);
        // Landing on the centre of tile (64, 64), that is (16512, 16512). The approach point below
        // has the same x and a y three tiles smaller, 15744, so the final leg runs straight along
        // y.
        base.landing = At(64 * 256 + 128, 64 * 256 + 128);
        base.approach = At(64 * 256 + 128, 61 * 256 + 128);
        base.runwayHeading = 0;
        base.landingTurn = 64;
        ProgramContext().Bind<CTransporterBaseLink>(&base);
    }
    void TearDown() override
    {
        // The link is unbound first, so nothing released below can call back into the fake base.
        // Then the fake drops its own references, and after that the objects themselves go.
        ProgramContext().Bind<CTransporterBaseLink>(nullptr);
        base.stationed = TRefPtr<CGameObject>();
        base.waiting = TRefPtr<CGameObject>();
        base.received.clear();
        for (CActive* object : made) {
            // An object still on the map is staged off it before its reference is dropped; this
            // has to happen while the object world is still bound.
            if (object->HasFlags(ObjectFlag::Placed))
                object->OnStage(0);
            object->Release();
        }
        // Queued actions can refer to a transporter, so the queue is emptied here, before the
        // player is taken down by the base fixture.
        player->delayedActions.clear();
        owner->ReleaseLists();
        ProgramContext().Bind<CObjectWorld>(nullptr);
        PlayersTest::TearDown();
    }
    CTransporter* MakeTransporter(int32_t role = CTransporter::kRoleAirport)
    {
        // The creation reference belongs to the made list and is released in TearDown. The
        // returned pointer is borrowed: a test that releases it would leave the list with a dead
        // object.
        auto* t = new CTransporter;
        EXPECT_EQ(t->InitFromTemplate(kTransporterRecord), 1);
        t->SetFlagBits(ObjectFlag::Alive);
        t->SetOwner(owner);
        t->SetRole(role);
        made.push_back(t);
        return t;
    }
    // A live cargo unit on the map.
    CActive* MakeCargo(int size = 4)
    {
        // All cargo shares this one record, so the size of the latest call stays in it: after
        // MakeCargo(4) and MakeCargo(3) the record says 3. Whatever reads the record later sees
        // that value, not the size of an older unit.
        services.records[kCargoRecord].numbers[ProductionValue::ProductionWord] =
            ProductionValue::TransportSize.Encode(uint32_t(size));
        auto* unit = new CActive;
        EXPECT_EQ(unit->InitFromTemplate(kCargoRecord), 1);
        unit->SetFlagBits(ObjectFlag::Initialised | ObjectFlag::Alive);
        unit->SetOwner(owner);
        // Tile 40 on both axes, well away from the landing at tile 64.
        unit->SetPosition(At(40 * 256, 40 * 256), {}, 1);
        made.push_back(unit);
        return unit;
    }
    // Ticks until the state is reached (or the limit); the ticks taken.
    static int TickUntil(CTransporter* t, int state, int limit = 4000)
    {
        // Returns 0 without a tick if the state already holds. A result equal to the limit
        // normally means the state was not reached, so callers either compare the result with the
        // limit or check the state afterwards.
        int ticks = 0;
        while (t->GetState() != state && ticks < limit) {
            t->Tick(0);
            ++ticks;
        }
        return ticks;
    }

    CWorldObjectService cells;
    CWorld* world = nullptr;
    CPlayer* player = nullptr;
    CWorldPlayer* owner = nullptr;
    FakeBase base;
    std::vector<CActive*> made;
};

// Walks the load up to 8 of 10 and probes both sides of the remaining room: size 2 fits exactly,
// size 3 does not. The table then keeps the room constant and varies the state alone.
TEST_F(TransporterTest, RoomOfTheCargoAndWhenAUnitMayComeAboard)
{
    CTransporter* t = MakeTransporter();
    EXPECT_EQ(t->GetTurnRadius(), 2607) << "speed 64 turns one step a tick on about ten tiles";
    t->AddCargo(MakeCargo(4));
    t->AddCargo(MakeCargo(4));
    EXPECT_EQ(t->GetLoad(), 8);
    EXPECT_EQ(t->HasRoomFor(2), 1);
    EXPECT_EQ(t->HasRoomFor(3), 0);
    EXPECT_EQ(t->HasFreeSpace(), 1);
    EXPECT_EQ(t->CanCarry(MakeCargo(2)), 1);
    EXPECT_EQ(t->CanCarry(MakeCargo(3)), 0);
    EXPECT_EQ(t->CanCarry(nullptr), 0);

    // While loading, a unit may board in sub-states 0, 1 and 5 but not in 2 or 4, when the lift is
    // under way. Waiting accepts it too; unloading and the approach refuse it.
    struct SCase {
        int32_t state, subState, aboard;
    } cases[] = {{CTransporter::kLoading, 0, 1}, {CTransporter::kLoading, 1, 1}, {CTransporter::kLoading, 2, 0},
                 {CTransporter::kLoading, 4, 0}, {CTransporter::kLoading, 5, 1}, {CTransporter::kWaiting, 0, 1},
                 {CTransporter::kUnloading, 5, 0}, {CTransporter::kApproach, 0, 0}};
    // Size 2 just fills the free room, so a refusal in the loop comes from the state and not from
    // the load.
    CActive* small = MakeCargo(2);
    for (const SCase& c : cases) {
        t->SetState(c.state);
        // Set after the state, so that the sub-state under test is the one that stands when the
        // question is asked.
        t->SetSubState(c.subState);
        EXPECT_EQ(t->CanTakeAboardNow(small), c.aboard) << c.state << "/" << c.subState;
    }
    EXPECT_EQ(t->CanTakeAboardNow(MakeCargo(3)), 0) << "no room";
    // Emptying the cargo has to bring the load back to 0 along with the list; a load left behind
    // would take room from later units.
    t->ClearCargo();
    EXPECT_EQ(t->GetLoad(), 0);
    EXPECT_EQ(t->GetCargo().GetCount(), 0);
}

// One full turn of the lift: sub-state 2 on the way down, 4 on the way up with the unit attached,
// then the waiting command runs and the unit goes out again to the base.
TEST_F(TransporterTest, TheLiftLoadsAUnitAndACommandWaitsUntilItIsUp)
{
    CTransporter* t = MakeTransporter();
    // The second argument asks to dock at once: with 1 and a free landing the transporter starts
    // settling with the landing reserved; with 0, or with the landing taken, it starts on the
    // approach instead.
    ASSERT_EQ(t->AssignToBase(base.building, 1, CTransporter::kRoleAirport), 1);
    EXPECT_EQ(t->GetState(), CTransporter::kSettling) << "docks at once";
    EXPECT_TRUE(base.reserved);
    t->Tick(0);
    EXPECT_EQ(t->GetState(), CTransporter::kLoading);
    EXPECT_EQ(base.stationed.Get(), t);

    CActive* unit = MakeCargo(4);
    // The transporter finds the unit by asking the base on its next tick, so putting it here is
    // enough to start the lift.
    base.waiting = TRefPtr<CGameObject>(unit);
    t->Tick(0);
    EXPECT_EQ(t->GetSubState(), 2) << "the lift goes down";
    auto* unload = new CCommand(CTransporter::kUnload);
    // The result 1 means accepted, not carried out: the state changes some ticks later. The
    // transporter keeps the command pending beyond the release below, so the test may give up its
    // own reference at once.
    EXPECT_EQ(t->ExecuteCommand(unload), 1);
    unload->Release();
    EXPECT_NE(t->GetPendingCommand(), nullptr) << "the lift works: the command waits";
    // Lowering covers frames 0 to 3, so four ticks are enough. The bound also ends the loop if the
    // lift sticks, and the check below then reports it.
    for (int i = 0; i < 4 && t->GetSubState() != 4; ++i)
        t->Tick(0);
    EXPECT_EQ(t->GetSubState(), 4);
    EXPECT_EQ(t->GetCargo().GetCount(), 1);
    EXPECT_EQ(t->GetLoad(), 4);
    EXPECT_FALSE(unit->HasFlags(ObjectFlag::Placed)) << "carried units are off the map";
    EXPECT_EQ(t->GetCarrySlot(0), unit) << "it hangs under the transporter while the lift comes up";
    for (int i = 0; i < 4 && t->GetState() == CTransporter::kLoading; ++i)
        t->Tick(0);
    EXPECT_EQ(t->GetState(), CTransporter::kUnloading) << "the waiting command ran when the lift was up";
    EXPECT_EQ(t->GetPendingCommand(), nullptr);
    // The carry slot is for the lift's journey; once the lift is up the unit remains in the cargo
    // list alone.
    EXPECT_EQ(t->GetCarrySlot(0), nullptr);

    // Unloading hands the unit to the base, then the transporter waits and loads again.
    TickUntil(t, CTransporter::kWaiting, 40);
    ASSERT_EQ(base.received.size(), 1u);
    EXPECT_EQ(base.received[0].Get(), unit);
    // An airport transporter hands its units over with report 0, where a delivery passes 1.
    EXPECT_EQ(base.reports[0], 0);
    EXPECT_EQ(t->GetLoad(), 0);
    // The wait has just begun, so the whole count of 100 is still there; the limit of 200 below
    // leaves ample time for it to run out.
    EXPECT_EQ(t->GetWaitTicks(), 100);
    TickUntil(t, CTransporter::kLoading, 200);
    EXPECT_EQ(t->GetSubState(), 1);

    // Commands outside the transporter's range are refused.
    auto* other = new CCommand(7);
    // A refused command returns 0, unlike one that is accepted and then ignored, which returns 1.
    EXPECT_EQ(t->ExecuteCommand(other), 0);
    other->Release();
}

// The interface's pointer table: the aircraft's, with the transporter itself offering loading.
// The player's other transporter of each role is the other one the player keeps.
TEST_F(TransporterTest, PointerTableAndThePlayersOtherTransporter)
{
    CTransporter* airport = MakeTransporter(CTransporter::kRoleAirport);
    int32_t table[CAircraft::kPointerEntries];
    airport->FillPointerTable(table);
    EXPECT_EQ(table[47], 32);
    EXPECT_EQ(table[46], 2);
    EXPECT_EQ(table[0], 0);
    EXPECT_EQ(table[54], 1);

    CTransporter* delivery = MakeTransporter(CTransporter::kRoleDelivery);
    // Both transporters already have the same owner, yet none is found: the other one is looked up
    // through the player's two fields, which are still empty.
    EXPECT_EQ(delivery->OtherTransporter(), nullptr);
    // As the player keeps them: the group transporter of finished units delivers, the world
    // transporter serves the airport.
    player->unitTransporter = delivery;
    player->worldTransporter = airport;
    EXPECT_EQ(delivery->OtherTransporter(), airport);
    EXPECT_EQ(airport->OtherTransporter(), delivery);
    // The fields are emptied here because TearDown releases both transporters, and the player must
    // not go on pointing at them.
    player->unitTransporter = nullptr;
    player->worldTransporter = nullptr;
}

TEST_F(TransporterTest, CommandListAndADeliveryTransporterThatOffersNothing)
{
    CTransporter* t = MakeTransporter();
    ASSERT_EQ(t->AssignToBase(base.building, 1, CTransporter::kRoleAirport), 1);
    // One tick takes it from settling to loading, the state the commands below start from.
    t->Tick(0);
    CCommandList list;
    t->BuildCommandList(list);
    EXPECT_EQ(list.GetCount(), 0) << "nothing carried and no other world to go to";
    t->AddCargo(MakeCargo(4));
    t->BuildCommandList(list);
    // Find gives a negative number for a missing command. These checks stop the test in that case,
    // because the results are used as indices right below.
    ASSERT_GE(list.Find(CTransporter::kUnload), 0);
    ASSERT_GE(list.Find(CTransporter::kUnloadTargeted), 0);
    EXPECT_EQ(list[list.Find(CTransporter::kUnloadTargeted)].stateA, 1) << "hidden";
    EXPECT_EQ(list[list.Find(CTransporter::kUnload)].valueData, 183);
    EXPECT_EQ(t->IsCommandAvailable(CTransporter::kUnload), 1);

    // Command 327 acts only when it names this transporter.
    auto* targeted = new CCommand(CTransporter::kUnloadTargeted);
    // Aimed at the base instead of the transporter, the command has no effect and loading goes on;
    // aimed at the transporter it starts the unloading.
    targeted->SetTarget(base.building);
    t->ExecuteCommand(targeted);
    EXPECT_EQ(t->GetState(), CTransporter::kLoading);
    targeted->SetTarget(t);
    t->ExecuteCommand(targeted);
    EXPECT_EQ(t->GetState(), CTransporter::kUnloading);
    // Cuts the link to the transporter before the command itself is released.
    targeted->SetTarget(nullptr);
    targeted->Release();

    // The role decides, not the cargo: this one carries a unit just like the one above but offers
    // no command and shows no status text.
    CTransporter* delivery = MakeTransporter(CTransporter::kRoleDelivery);
    delivery->AddCargo(MakeCargo(4));
    CCommandList none;
    delivery->BuildCommandList(none);
    EXPECT_EQ(none.GetCount(), 0);
    auto* unload = new CCommand(CTransporter::kUnload);
    EXPECT_EQ(delivery->ExecuteCommand(unload), 1) << "taken and ignored";
    unload->Release();
    EXPECT_EQ(delivery->GetState(), CTransporter::kLoading);
    CRefWString status, counts;
    delivery->GetStatusText(&status, &counts);
    EXPECT_TRUE(status.IsEmpty());
    EXPECT_TRUE(counts.IsEmpty());
}

// Follows a delivery from its edge point to the dock and off the map again, recording the states
// and the phases of the approach in order. The landing is free throughout, so phase 6, the holding
// circle, does not appear.
TEST_F(TransporterTest, ADeliveryFliesInUnloadsAndLeavesTheWorld)
{
    CTransporter* t = MakeTransporter(CTransporter::kRoleDelivery);
    CActive* first = MakeCargo(4);
    CActive* second = MakeCargo(4);
    first->OnStage(2);
    second->OnStage(2);
    t->AddCargo(first);
    t->AddCargo(second);
    // With 0 it does not dock at once: it is put on the map at the edge point and flies the whole
    // route.
    ASSERT_EQ(t->AssignToBase(base.building, 0, CTransporter::kRoleDelivery), 1);
    EXPECT_EQ(t->GetState(), CTransporter::kApproach);
    EXPECT_EQ(t->GetRoutePhase(), 2);
    const SMapPosition edge = t->GetEdgePoint();
    EXPECT_EQ(t->GetPosition().x, edge.x);
    EXPECT_EQ(t->GetPosition().y, edge.y);
    EXPECT_GE(edge.y, 640) << "the edge point stays 2.5 tiles inside the world";
    // 0x700 is 1792 units, seven tiles' worth of height, measured from the ground under the edge
    // point rather than from zero.
    EXPECT_EQ(edge.z, CTransporter::GroundUnder(edge.x, edge.y) + 0x700) << "a delivery's cruise clearance";

    // Both logs begin with the value at the start and grow on a change seen after a tick. A state
    // entered and left within a single tick would therefore not show up.
    std::vector<int> states{t->GetState()};
    std::vector<int> phases{t->GetRoutePhase()};
    for (int tick = 0; tick < 6000 && t->GetState() != CTransporter::kOffMap; ++tick) {
        t->Tick(0);
        if (t->GetState() != states.back())
            states.push_back(t->GetState());
        if (t->GetState() == CTransporter::kApproach && (phases.empty() || phases.back() != t->GetRoutePhase()))
            phases.push_back(t->GetRoutePhase());
        // The flight stays inside the world and above the ground.
        ASSERT_LT(t->GetPosition().x, 128 * 256);
        // The coordinates are unsigned 16-bit values, so a flight past the zero edge wraps to a
        // number near 65535 and fails the same test against 32768.
        ASSERT_LT(t->GetPosition().y, 128 * 256);
    }
    // A delivery goes from waiting to closing its hatch and leaving, whereas an airport
    // transporter goes from waiting back to loading.
    const std::vector<int> expected{CTransporter::kApproach,     CTransporter::kRunIn,      CTransporter::kTurnToDock,
                                    CTransporter::kSettling,     CTransporter::kUnloading,  CTransporter::kWaiting,
                                    CTransporter::kClosingHatch, CTransporter::kTurnToExit, CTransporter::kRunOut,
                                    CTransporter::kLeaving,      CTransporter::kOffMap};
    EXPECT_EQ(states, expected);
    EXPECT_EQ(phases, (std::vector<int>{2, 3, 4, 5}));
    ASSERT_EQ(base.received.size(), 2u);
    EXPECT_EQ(base.received[0].Get(), second) << "the last loaded comes out first";
    EXPECT_EQ(base.reports, (std::vector<int>{1, 1})) << "delivered units report their arrival";
    EXPECT_FALSE(t->HasFlags(ObjectFlag::Placed));
    EXPECT_FALSE(base.reserved);
    EXPECT_EQ(base.stationed.Get(), nullptr);
    ASSERT_EQ(player->delayedActions.size(), 1u) << "the delivery ended";
    EXPECT_EQ(player->delayedActions[0].kind, SDelayedPlayerAction::kReleaseUnitTransporter);
    // A delivery that ended normally waits 80 here; one lost with its cargo waits 160.
    EXPECT_EQ(player->delayedActions[0].countdown, 80);
}

// The world a move order leads to: its entry names the world through the program's own
// placeholders, whatever the translation holds, and the order takes the transporter out of the
// world and hands it to its player for the trip.
const char16_t* g_description = u"";
// Replaces the text of one key and passes the others on. It reads the global at the time of the
// call, so a test case can change the text without binding the translator again.
int TranslateForTest(CRefWString& out, const char* key)
{
    if (std::string(key) == "translateCommandMoveToBase_sDescription")
        out = CRefWString(g_description);
    else
        TranslateKeyAsText(out, key);
    return 1;
}

TEST_F(TransporterTest, AMoveOrderToAnotherWorldTakesTheTransporterOut)
{
    // World 0 is 128 tiles high, so the second world starts at y 128, directly beyond it, and the
    // two do not overlap.
    CWorld* second = EnterWorld(1, 0, 128, 64, 64);
    second->terrainNameWide = u"Outpost";
    if (player->GetWorldPlayer(1) == nullptr)
        player->CreateWorldPlayer(second, 2);
    CWorldPlayer* there = player->GetWorldPlayer(1);
    ASSERT_NE(there, nullptr);
    // This role is what makes the entry below come out as the move to the main base.
    there->worldRole = 2; // the main base
    CTransporter* t = MakeTransporter(CTransporter::kRoleAirport);
    ASSERT_EQ(t->AssignToBase(base.building, 1, CTransporter::kRoleAirport), 1);
    t->Tick(0);
    CCommandListEntry entry;
    EXPECT_FALSE(t->MakeWorldCommand(&entry, 1)) << "the world has no landing building yet";
    EXPECT_FALSE(t->MakeWorldCommand(&entry, 0)) << "its own world is no target";
    CActive* airport = MakeObject(there);
    // Held by the test because the world player's field is set directly; the release at the end of
    // the test gives it back.
    airport->AddRef();
    there->activeTransportAirport = airport;

    CTranslateFunction translator(&TranslateForTest);
    // The translator is a local object, so the previous one is bound again as soon as the cases
    // are done.
    ITranslator* const previous = ProgramContext().Bind<ITranslator>(&translator);
    struct SCase {
        const char16_t* translation;
        const char16_t* shown;
    } cases[] = {
        {u"Fly to %s.", u"Fly to Outpost."},
        {u"Fly to <%0>.", u"Fly to Outpost."},
        // A translation with conversions of its own is no format: it stays as written.
        {u"Fly to %s with %d and %n.", u"Fly to %s with %d and %n."},
    };
    // Both spellings of the placeholder, %s and <%0>, receive the world's name. In the third case
    // even the %s stays, because the text as a whole is not accepted as a format.
    for (const SCase& c : cases) {
        g_description = c.translation;
        ASSERT_TRUE(t->MakeWorldCommand(&entry, 1));
        EXPECT_EQ(std::u16string(entry.valueHint.GetText()), std::u16string(c.shown));
    }
    ProgramContext().Bind<ITranslator>(previous);
    EXPECT_EQ(entry.command, CTransporter::kMoveToMainBase);
    EXPECT_EQ(entry.value, 1);
    EXPECT_EQ(entry.valueData, 134);

    auto* move = new CCommand(CTransporter::kMoveToMainBase);
    // The first byte of the command carries the index of the target world, the same number the
    // list entry holds in its value.
    move->m_bytes[0] = 1;
    EXPECT_EQ(t->ExecuteCommand(move), 1);
    move->Release();
    EXPECT_EQ(t->GetState(), CTransporter::kClosingHatch);
    // The target is remembered while the transporter flies out and goes back to -1 once it is off
    // the map; from then on the queued action names the world.
    EXPECT_EQ(t->GetTargetWorld(), 1);
    TickUntil(t, CTransporter::kOffMap, 4000);
    EXPECT_EQ(t->GetState(), CTransporter::kOffMap);
    EXPECT_EQ(t->GetTargetWorld(), -1);
    EXPECT_FALSE(t->HasFlags(ObjectFlag::Placed));
    EXPECT_FALSE(base.reserved);
    ASSERT_EQ(player->delayedActions.size(), 1u) << "the player carries it on";
    EXPECT_EQ(player->delayedActions[0].kind, SDelayedPlayerAction::kWorldTransporterStep);
    EXPECT_EQ(player->delayedActions[0].worldIndex, 1);
    EXPECT_EQ(player->delayedActions[0].object.Get(), t);
    // The queued action refers to the transporter, so it is dropped here, and the airport is
    // unlinked from the world player before its reference is released.
    player->delayedActions.clear();
    there->activeTransportAirport = nullptr;
    airport->Release();
}

TEST_F(TransporterTest, ATransporterHoldsWhileTheLandingIsTakenThenApproachesAgain)
{
    base.reserved = true; // another transporter holds the landing
    CTransporter* t = MakeTransporter(CTransporter::kRoleAirport);
    ASSERT_EQ(t->AssignToBase(base.building, 1, CTransporter::kRoleAirport), 1);
    EXPECT_EQ(t->GetState(), CTransporter::kApproach) << "cannot dock at once";
    int ticks = 0;
    // Bounded at 3000 ticks, so a transporter that fails to start circling fails the check below
    // instead of hanging the test.
    while (t->GetRoutePhase() != 6 && ticks++ < 3000)
        t->Tick(0);
    ASSERT_EQ(t->GetRoutePhase(), 6) << "no reservation at the end of the straight leg: it circles";
    const SMapPosition circling = t->GetPosition();
    for (int i = 0; i < 200; ++i)
        t->Tick(0);
    EXPECT_EQ(t->GetRoutePhase(), 6);
    // A full circle is two radii wide, 5214 units or about 20 tiles, so 40 tiles leaves room for
    // any point of it.
    EXPECT_LT(std::abs(int(t->GetPosition().x) - int(circling.x)), 40 * 256) << "it stays near";
    base.reserved = false;
    // Two ticks with separate jobs: the first takes the landing that has become free, the second
    // leaves the circle and goes back to phase 2 with the reservation in hand.
    t->Tick(0);
    EXPECT_EQ(t->HoldsLanding(), 1);
    t->Tick(0);
    EXPECT_EQ(t->GetRoutePhase(), 2) << "the approach starts again";
    EXPECT_EQ(TickUntil(t, CTransporter::kLoading, 4000) < 4000, true);
}

// Two runs of two transporters competing for one landing, from one seed and one list of changes
// of the landing reservation, agree on every tick.
TEST_F(TransporterTest, TwoRunsOfTheRouteFlightAgreeOnEveryTick)
{
    // Drives two transporters through the fixture's one base. Start builds them, Apply changes the
    // reservation, Step ticks both and StateHash sums up their flight; Stop clears the shared base
    // again, since both simulations use the same fixture.
    class CSimulation : public determinism::ISimulation {
    public:
        explicit CSimulation(TransporterTest* test) : m_test(test) {}
        void Start(uint32_t seed) override
        {
            // The seed decides the side they come from: seed 5 gives 5 * 37 = 185. The cast keeps
            // the value within a byte for larger seeds.
            m_test->owner->unitsTransportDir = uint8_t(seed * 37u);
            m_test->base.reserved = false;
            for (int i = 0; i < 2; ++i) {
                CTransporter* t = m_test->MakeTransporter(i == 0 ? CTransporter::kRoleDelivery : CTransporter::kRoleAirport);
                t->AssignToBase(m_test->base.building, 0, t->GetRole());
                m_flying.push_back(t);
            }
        }
        void Apply(const determinism::SCommand& c) override { m_test->base.reserved = c.b != 0; }
        void Step() override
        {
            // The order is fixed, delivery first, so when both want the landing in the same tick
            // the same one gets it in each run. Those off the map are skipped.
            for (CTransporter* t : m_flying)
                if (t->GetState() != CTransporter::kOffMap)
                    t->Tick(0);
        }
        uint64_t StateHash() override
        {
            uint64_t hash = determinism::kHashStart;
            for (CTransporter* t : m_flying) {
                const SMapPosition p = t->GetPosition();
                const SDirection d = t->GetDirection();
                // The values are copied into plain 32-bit words, so the hash covers no padding
                // bytes, whose contents could differ between equal states.
                const int32_t words[] = {p.x,          p.y,          p.z,
                                         d.heading,    d.tilt,       d.roll,
                                         t->GetState(), t->GetRoutePhase(), t->GetLiftCounter(),
                                         t->GetRouteFlags(), t->GetTurnSide(), t->HoldsLanding()};
                hash = determinism::HashBytes(words, sizeof words, hash);
            }
            return hash;
        }
        void Stop() override
        {
            // Takes them off the map and forgets them here; the objects live on in the made list
            // until TearDown.
            for (CTransporter* t : m_flying)
                if (t->HasFlags(ObjectFlag::Placed))
                    t->OnStage(0);
            m_flying.clear();
            m_test->base.reserved = false;
            m_test->base.stationed = TRefPtr<CGameObject>();
        }

    private:
        TransporterTest* m_test;
        std::vector<CTransporter*> m_flying;
    };
    // The reservation is taken at 40, freed at 300 and taken again at 700, which forces holding
    // and a fresh approach within the 900 ticks.
    const std::vector<determinism::SCommand> commands = {{40, 0, 0, 1, 0}, {300, 0, 0, 0, 0}, {700, 0, 0, 1, 0}};
    CSimulation first(this);
    CSimulation second(this);
    // -1 means that no tick was found on which the two runs differ.
    EXPECT_EQ(determinism::FindDivergence(first, second, 5, commands, 900), -1);
    // The hash sees the flight: without the changes of the reservation the runs part.
    const std::vector<uint64_t> with = determinism::Run(first, 5, commands, 900);
    const std::vector<uint64_t> without = determinism::Run(second, 5, {}, 900);
    // A hash that did not notice movement would make the agreement above worthless, so
    // neighbouring ticks must differ too.
    EXPECT_NE(with[1], with[2]);
    EXPECT_NE(with.back(), without.back());
}

TEST_F(TransporterTest, TangentPointsTouchTheirCircles)
{
    // The fixed seed gives the same 400 cases in each run, so a failing index can be looked up
    // again.
    std::mt19937 random(7);
    const int r = CTransporter::TurnRadiusFor(kSpeed);
    int checked = 0;
    for (int i = 0; i < 400; ++i) {
        // Start points within 40 tiles: the headings are whole steps of 1/256 turn, so the
        // points stray from the exact tangent in proportion to the distance.
        const SMapPosition e = At(30000 + int(random() % 8000), 30000 + int(random() % 8000));
        // With e between 30000 and 37999 and offsets of up to 10240, p stays between 19760 and
        // 48238 and does not wrap in 16 bits.
        const SMapPosition p = At(e.x - 10240 + int(random() % 20480), e.y - 10240 + int(random() % 20480));
        const int heading = int(random() % 256);
        SMapPosition t[2];
        bool valid[2];
        CTransporter::TangentPoints(p, e, heading, r, &t[0], &valid[0], &t[1], &valid[1]);
        static constexpr int kRight[4][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
        // The heading is cut to its quarter turn: 200 >> 6 is 3, which picks (0, -1) as the
        // right-hand direction. The circles are therefore placed along the axes.
        const int q = heading >> 6;
        for (int side = 0; side < 2; ++side) {
            // Side 0 is the circle to the right of the heading at e and side 1 the one to the
            // left, each with its centre one radius away from e.
            const int sign = side == 0 ? 1 : -1;
            const double mx = e.x + sign * kRight[q][0] * r, my = e.y + sign * kRight[q][1] * r;
            const double d = std::hypot(mx - p.x, my - p.y);
            // A tangent exists when the start lies outside the circle. Within 2 units of the rim,
            // rounding may settle it either way, so that band is not judged.
            if (std::abs(d - r) > 2) {
                EXPECT_EQ(valid[side], d > r) << i;
            }
            if (!valid[side])
                continue;
            // On the circle, and the line from P touches it there (right angle at T).
            const double l = std::hypot(t[side].x - double(p.x), t[side].y - double(p.y));
            // The tolerance grows with the distance because the heading is a whole step: at a
            // length of 10000 it is 0.05 * 10000 + 60 = 560 units.
            EXPECT_NEAR(std::hypot(t[side].x - mx, t[side].y - my), r, 0.05 * l + 60) << i;
            const double dot = (t[side].x - double(p.x)) * (t[side].x - mx) + (t[side].y - double(p.y)) * (t[side].y - my);
            // Dividing the dot product by both lengths gives the cosine of the angle at T, which
            // is 0 for a right angle; 0.06 allows about 3.4 degrees. A zero length is skipped, as
            // it would divide by zero.
            const double scale = l * r;
            if (scale > 0) {
                EXPECT_LT(std::abs(dot) / scale, 0.06) << i;
            }
            ++checked;
        }
    }
    // Up to 800 points can be checked, two for each case. The lower bound makes sure the skips
    // above have not emptied the test.
    EXPECT_GT(checked, 300);
    // A start inside both circles has no tangent point: the first heading points away from the world.
    CTransporter* t = MakeTransporter();
    EXPECT_EQ(t->InitialHeading(At(64 * 256, 56 * 256), At(64 * 256, 61 * 256), 128, 0), 128);
}

TEST_F(TransporterTest, LossTakesTheCargoAndAStrandedUnloadDestroysTheUnit)
{
    CTransporter* t = MakeTransporter(CTransporter::kRoleDelivery);
    CActive* unit = MakeCargo(4);
    unit->OnStage(2);
    t->AddCargo(unit);
    ASSERT_EQ(t->AssignToBase(base.building, 1, CTransporter::kRoleDelivery), 1);
    EXPECT_TRUE(base.reserved);
    // Removal as a loss: the cargo dies with the transporter, the load is emptied and the
    // reservation is given up, so the base can take the next transporter.
    t->OnRemoved(1);
    EXPECT_FALSE(unit->HasFlags(ObjectFlag::Alive));
    EXPECT_EQ(t->GetLoad(), 0);
    EXPECT_EQ(t->GetCargo().GetCount(), 0);
    EXPECT_FALSE(base.reserved) << "the landing is free again";
    ASSERT_EQ(player->delayedActions.size(), 1u);
    EXPECT_EQ(player->delayedActions[0].countdown, 160);

    // Without its base the unloading sets the unit down and it does not survive.
    CTransporter* stranded = MakeTransporter(CTransporter::kRoleAirport);
    CActive* passenger = MakeCargo(4);
    passenger->SetFlagBits(ObjectFlag::Initialised);
    passenger->OnStage(2);
    stranded->AddCargo(passenger);
    // Put on the map directly, without AssignToBase, so there is no base to hand the passenger to.
    stranded->Enter(At(50 * 256, 50 * 256), {});
    stranded->UnloadUnit(passenger);
    EXPECT_TRUE(passenger->HasFlags(ObjectFlag::Placed) || passenger->GetHitPoints() <= 0);
    EXPECT_LE(passenger->GetHitPoints(), 0);
}

TEST_F(TransporterTest, SavedFormRoundTripsAndDamagedSavesAreRefused)
{
    CTransporter* t = MakeTransporter(CTransporter::kRoleDelivery);
    CActive* unit = MakeCargo(4);
    unit->OnStage(2);
    t->AddCargo(unit);
    ASSERT_EQ(t->AssignToBase(base.building, 0, CTransporter::kRoleDelivery), 1);
    // Enough ticks to leave the starting point, so the save holds a flight under way rather than a
    // fresh one.
    for (int i = 0; i < 30; ++i)
        t->Tick(0);
    const int phase = t->GetRoutePhase();
    // The owners are cut off so that the saved bytes cover the transporter and its cargo without
    // the player behind them.
    t->SetOwner(nullptr);
    unit->SetOwner(nullptr);
    // The base is left out: the fake building's own form is not what is tested here.
    CGameObject* keptBase = t->GetBase();
    // Keeps the building alive while the transporter lets go of it; the matching release comes
    // after the loaded copy is gone.
    keptBase->AddRef();
    t->ReleaseLinks(1);
    const std::vector<uint8_t> bytes = objecttest::SaveObject(t);
    auto* loaded = dynamic_cast<CTransporter*>(objecttest::LoadObject(bytes));
    ASSERT_NE(loaded, nullptr);
    std::vector<uint8_t> again = objecttest::SaveObject(loaded);
    // The second save is compared by its length; the contents are covered by the single values
    // checked below.
    ASSERT_EQ(again.size(), bytes.size());
    EXPECT_EQ(loaded->GetRoutePhase(), phase);
    EXPECT_EQ(loaded->GetCargo().GetCount(), 1);
    EXPECT_EQ(loaded->GetLoad(), 4);
    EXPECT_EQ(loaded->GetRole(), CTransporter::kRoleDelivery);
    EXPECT_EQ(loaded->GetEdgePoint().y, t->GetEdgePoint().y);
    EXPECT_EQ(loaded->GetTurnRadius(), 2607);
    CGameObject* loadedUnit = loaded->GetCargo()[0];
    // The unit is held through the dropping of the links, which would otherwise leave nothing to
    // release it by, and is let go after the transporter.
    loadedUnit->AddRef();
    loaded->DropObjectLinks();
    loaded->Release();
    loadedUnit->Release();
    keptBase->Release();

    // Counted after the loaded copies are gone, so it is the baseline to which each damaged load
    // must return.
    const int before = CGameObject::GetLiveObjectCount();
    int good = 0;
    testsupport::FuzzReader({bytes}, 1000, [&](const uint8_t* data, size_t size) {
        const objecttest::SRecordedLoad load = objecttest::LoadRecorded(data, size, 2);
        good += load.good;
        // Whatever a load created, complete or broken off, is released before counting; a higher
        // number afterwards would mean that a failed load left objects behind.
        objecttest::ReleaseRecordedLoad(load);
        ASSERT_EQ(CGameObject::GetLiveObjectCount(), before);
    });
    // At least one input must load fully, otherwise the loop would have exercised nothing but
    // early refusals.
    EXPECT_GT(good, 0);
}

} // namespace
} // namespace transporter_test
