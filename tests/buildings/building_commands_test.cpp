// Commands of a building: only a live building on the map takes them; switching on and off by
// parameter, autodestruction and sale cancelling each other, the gate mode cycle, destinations,
// the extensions a power plant orders, counts and adds, and the gate and airports in use that
// orders and switching on choose.
#include "buildings/building_services.h"
#include "objects/active/active_services.h"
#include "objects/commands/command.h"
#include "objects_special/targeted_effect.h"
#include "players/world/world_player.h"
#include "tests/buildings/building_fixture.h"
#include "world/game/game_record.h"
#include "world/game/game_services.h"

namespace buildingtest {
namespace {

constexpr int32_t kStation = 0x70010;
constexpr int32_t kGenerator = 0x70011;

class BuildingCommandsTest : public BuildingTest {
protected:
    void SetUp() override
    {
        BuildingTest::SetUp();
        objtest::FakeRecord& station = BuildingRecord(kStation, "Station", eBuildingPowerPlant);
        station.numbers[BuildingValue::ExtensionTemplate] = kGenerator;
        station.numbers[BuildingValue::MaxExtensions] = 2;
        station.numbers[BuildingValue::BuildingFlags] = 0x10;
        BuildingRecord(kGenerator, "Generator", eBuildingGenerator).numbers[BuildingValue::PowerOutput] = 7;
        services.records[kGenerator].numbers[BuildingValue::BuildingFlags] = 0x10;
        services.records[kGenerator].numbers[BuildingValue::TunnelTexture] = -1;
        services.records[kStation].numbers[BuildingValue::TunnelTexture] = -1;
        services.records[kPlant].numbers[BuildingValue::TunnelTexture] = -1;
    }
    // Runs a command with parameter byte 0; the result.
    static int Run(CBuilding* b, uint16_t number, uint8_t byte0 = 0)
    {
        CCommand command(number);
        command.m_bytes[0] = byte0;
        return b->ExecuteCommand(&command);
    }
    CBuilding* Live(int32_t ref, int x = 20, int y = 20)
    {
        CBuilding* b = Place(ref, x, y);
        b->SetFlagBits(ObjectFlag::Initialised | ObjectFlag::Alive);
        return b;
    }
};

TEST_F(BuildingCommandsTest, OnlyLiveBuildingsOnTheMapTakeCommands)
{
    CBuilding* unplaced = Make(kPlant);
    unplaced->SetFlagBits(ObjectFlag::Alive);
    EXPECT_EQ(Run(unplaced, 300, 255), 0);
    CBuilding* b = Live(kPlant);
    EXPECT_EQ(Run(b, 300, 255), 1);
    EXPECT_EQ(Run(b, 178), 0); // a number buildings do not know
}

TEST_F(BuildingCommandsTest, TurnOnOffByParameter)
{
    struct SCase {
        int switchedOn;
        uint8_t parameter;
        int expected;
    } cases[] = {{1, 255, 0}, {0, 255, 1}, {1, 0, 0}, {0, 0, 0}, {1, 1, 1}, {0, 1, 1}, {1, 2, 1}, {0, 2, 0}};
    for (const SCase& c : cases) {
        CBuilding* b = Live(kPlant);
        b->Data().switchedOn = c.switchedOn;
        b->ClearFlagBits(BuildingObjectFlag::Refresh);
        EXPECT_EQ(Run(b, 300, c.parameter), 1);
        EXPECT_EQ(b->Data().switchedOn, c.expected) << c.switchedOn << " " << int(c.parameter);
        EXPECT_TRUE(b->HasFlags(BuildingObjectFlag::Refresh));
    }
    // Switched off, a building stops working.
    CBuilding* b = Live(kPlant);
    b->SetWorking(1);
    Run(b, 300, 0);
    EXPECT_EQ(b->Data().working, 0);
    EXPECT_EQ(b->GetStateByte() & 16, 0);
}

TEST_F(BuildingCommandsTest, AutodestructionAndSaleCancelEachOtherAndThemselves)
{
    const uint16_t countdown = uint16_t(GameServices().pacing->GameRate() * 5);
    CBuilding* b = Live(kPlant);
    Run(b, 302);
    EXPECT_EQ(b->Data().endFlags, EndFlag::Selling);
    EXPECT_EQ(b->Data().endCountdown, countdown);
    Run(b, 301);
    EXPECT_EQ(b->Data().endFlags, EndFlag::Autodestruction);
    EXPECT_EQ(b->Data().endCountdown, countdown);
    Run(b, 301);
    EXPECT_EQ(b->Data().endFlags, 0);
    EXPECT_EQ(b->Data().endCountdown, 0x7FFF);
    Run(b, 302);
    Run(b, 302);
    EXPECT_EQ(b->Data().endFlags, 0);
    EXPECT_EQ(b->Data().endCountdown, 0x7FFF);

    // Collapsing, or a template that cannot be sold: nothing, not even the refresh mark.
    CBuilding* unsold = Live(kPlant, 30, 30);
    services.records[kPlant].numbers[BuildingValue::BuildingFlags] |= BuildingFlag::NotForSale;
    unsold->ClearFlagBits(BuildingObjectFlag::Refresh);
    EXPECT_EQ(Run(unsold, 302), 1);
    EXPECT_EQ(unsold->Data().endFlags, 0);
    EXPECT_FALSE(unsold->HasFlags(BuildingObjectFlag::Refresh));
    unsold->Data().endFlags = EndFlag::Collapsing;
    Run(unsold, 301);
    EXPECT_EQ(unsold->Data().endFlags, EndFlag::Collapsing);
}

TEST_F(BuildingCommandsTest, GateModeCyclesAndDestinationsBelongToThreeKinds)
{
    CBuilding* b = Live(kPlant);
    const int cycle[] = {1, 2, 0, 1};
    for (int expected : cycle) {
        Run(b, 309, 255);
        EXPECT_EQ(b->Data().gateMode, expected);
    }
    Run(b, 309, 2);
    EXPECT_EQ(b->Data().gateMode, 2);
    for (int ignored : {3, 7, 254}) {
        Run(b, 309, ignored);
        EXPECT_EQ(b->Data().gateMode, 2) << ignored << " is no gate mode";
    }
    Run(b, 309, 255);
    EXPECT_EQ(b->Data().gateMode, 0) << "255 after mode 2";

    CCommand destination(298);
    destination.m_bytes[0] = 5;
    destination.m_bytes[1] = 6;
    destination.m_bytes[2] = 1;
    EXPECT_EQ(b->ExecuteCommand(&destination), 1);
    EXPECT_EQ(b->Data().destination.x, 0);
    CBuilding* center = Live(kCenter, 30, 30);
    center->ExecuteCommand(&destination);
    EXPECT_EQ(center->Data().destination.x, 5);
    EXPECT_EQ(center->Data().destination.y, 6);
    EXPECT_EQ(center->Data().destination.z, 1);
}

TEST_F(BuildingCommandsTest, ExtensionsAreCountedOrderedAndAdded)
{
    CBuilding* station = Live(kStation, 20, 20); // the blob mesh: one tile
    struct SCase {
        int extensions, onOrder;
        bool expected;
    } cases[] = {{0, 0, true}, {1, 0, true}, {0, 1, true}, {1, 1, false}, {0, 2, false}, {2, 0, false}};
    for (const SCase& c : cases) {
        CBuilding* s = Live(kStation, 40, 40);
        for (int i = 0; i < c.extensions; ++i)
            s->AddExtension(Make(kGenerator));
        s->Data().extensionsOnOrder = uint8_t(c.onOrder);
        EXPECT_EQ(s->CanAddExtension(), c.expected) << c.extensions << " " << c.onOrder;
    }

    // An order places a generator beside the station; once it operates it joins the station,
    // which adds its output.
    CCommand order(297);
    order.m_bytes[0] = 21;
    order.m_bytes[1] = 20;
    EXPECT_EQ(station->ExecuteCommand(&order), 1);
    ASSERT_EQ(station->Extensions().GetCount(), 1);
    auto* generator = static_cast<CBuilding*>(station->Extensions()[0]);
    EXPECT_EQ(generator->GetTileX(), 21);
    EXPECT_EQ(generator->GetParent(), station);
    EXPECT_EQ(station->GetPendingExtension(), nullptr);
    EXPECT_EQ(station->AddExtension(generator), 0); // already there
    EXPECT_EQ(station->Extensions().GetCount(), 1);
    EXPECT_EQ(station->Data().output, 7);
    EXPECT_EQ(generator->Data().working, 1);
    // Not beside the station: nothing is placed.
    order.m_bytes[0] = 25;
    station->ExecuteCommand(&order);
    EXPECT_EQ(station->GetPendingExtension(), nullptr);
    EXPECT_EQ(station->Extensions().GetCount(), 1);
    // Switched off, the generator leaves its parent and takes its output along.
    generator->SwitchOff();
    EXPECT_EQ(station->Extensions().GetCount(), 0);
    EXPECT_EQ(station->Data().output, 0);
}

// Placed for an owner, a building takes the shield level its owner's technology offers for the
// template's level type, up to the template's highest level.
TEST_F(BuildingCommandsTest, APlacedBuildingTakesTheShieldLevelItsOwnerOffers)
{
    constexpr int32_t kShields = 0x7E0000;
    struct CShieldOffer : effecttest::CFakePlayers {
        int32_t offered = -1;
        int32_t FindTypeOfKind(CWorldPlayer*, int32_t ref) override { return ref == kShields ? offered : -1; }
    } offer;
    ProgramContext().Bind<CActiveWorld>(&offer);
    auto* owner = new CWorldPlayer;
    objtest::FakeRecord& plant = services.records[kPlant];
    plant.numbers[BuildingValue::LevelType] = kShields;
    plant.numbers[BuildingValue::MaxLevel] = 2;
    struct SCase {
        const char* what;
        int32_t offered;
        int32_t expected;
    } cases[] = {{"nothing offered", -1, -1},
                 {"the offered level", kShields | 1, 1},
                 {"capped at the template's highest", kShields | 3, 2},
                 {"another type counts not", 0x7F0001, -1}};
    int x = 10;
    for (const SCase& c : cases) {
        offer.offered = c.offered;
        CBuilding* b = Make(kPlant);
        b->SetOwner(owner);
        b->SetCellPosition(x, 10, 0, 0, 1);
        x += 4;
        EXPECT_EQ(b->GetShieldType(), c.expected) << c.what;
        b->OnStage(0);
        b->SetOwner(nullptr);
    }
    delete owner;
    ProgramContext().Bind<CActiveWorld>(&players);
}

// The template's slot effects stand at the mesh's slots 36 and 37 (where the mesh has them) and
// run only while the building does not work; the editor makes none.
TEST_F(BuildingCommandsTest, SlotEffectsRunWhileTheBuildingStandsIdle)
{
    constexpr int32_t kSmoke = 0x70012;
    Record(kSmoke, "Smoke", ClassId::TargetedEffect);
    objtest::FakeMesh& mesh = services.AddMesh("chimney");
    mesh.slots[BuildingSlot::SlotEffect0 + 1] = SMapOffset{64, -32, 300};
    objtest::FakeRecord& plant = services.records[kPlant];
    plant.texts[1] = "chimney";
    plant.numbers[BuildingValue::SlotEffect] = kSmoke;

    CBuilding* b = Live(kPlant, 20, 20);
    EXPECT_EQ(b->Data().slotEffectsMade, 1);
    EXPECT_EQ(b->GetSlotEffect(0), nullptr) << "the mesh has no slot 36";
    auto* smoke = static_cast<CTargetedEffect*>(b->GetSlotEffect(1));
    ASSERT_NE(smoke, nullptr);
    EXPECT_EQ(smoke->GetPosition().x, b->GetPosition().x + 64);
    EXPECT_EQ(smoke->GetPosition().y, b->GetPosition().y - 32);
    EXPECT_EQ(smoke->GetPosition().z, b->GetPosition().z + 300);
    EXPECT_TRUE(smoke->HasFlags(ObjectFlag::Placed));
    EXPECT_EQ(b->Data().working, 1);
    EXPECT_EQ(smoke->GetEmitterFlags() & CTargetedEffect::kEmitting, 0) << "stopped while it works";
    b->SwitchOff();
    EXPECT_NE(smoke->GetEmitterFlags() & CTargetedEffect::kEmitting, 0) << "running while idle";
    b->OnStage(0);
    EXPECT_EQ(b->GetSlotEffect(1), nullptr);

    const EGameState state = GameRecord().state;
    GameRecord().state = eGameEditor;
    CBuilding* edited = Live(kPlant, 30, 20);
    EXPECT_EQ(edited->Data().slotEffectsMade, 0);
    EXPECT_EQ(edited->GetSlotEffect(1), nullptr);
    GameRecord().state = state;
}


// Orders 306-308 make a switched-on landing zone the owner's gate and a switched-on airport its
// production or transport airport; a building that is off, or of another kind, changes nothing.
// Switching an airport on fills the owner's empty airport slots.
TEST_F(BuildingCommandsTest, GatesAndAirportsBecomeTheOnesInUse)
{
    constexpr int32_t kZone = 0x00720000;
    constexpr int32_t kAirport = 0x00730000;
    BuildingRecord(kZone, "Zone", eBuildingLandingZone).numbers[BuildingValue::TunnelTexture] = -1;
    BuildingRecord(kAirport, "Airport", eBuildingAirport).numbers[BuildingValue::TunnelTexture] = -1;
    // The world player asks the buildings' own answers (kind, switched on, marks).
    BindBuildingServices(true);
    CWorldPlayer owner;
    CBuilding* zone = Live(kZone, 20, 20);
    CBuilding* airport = Live(kAirport, 30, 30);
    CBuilding* other = Live(kAirport, 40, 40);
    for (CBuilding* b : {zone, airport, other})
        b->SetOwner(&owner);

    zone->Data().switchedOn = 0;
    EXPECT_EQ(Run(zone, 306), 1);
    EXPECT_EQ(owner.GetTransportSlot1(), nullptr) << "switched off";
    zone->Data().switchedOn = 1;
    Run(airport, 306);
    EXPECT_EQ(owner.GetTransportSlot1(), nullptr) << "an airport is no gate";
    Run(zone, 306);
    EXPECT_EQ(owner.GetTransportSlot1(), zone);
    EXPECT_EQ(owner.gateTile, (SMarkPosition{20, 20, 0}));

    airport->Data().switchedOn = 0;
    Run(airport, 300, 1);
    EXPECT_EQ(owner.GetTransportSlot2(), airport) << "switched on: the first airport";
    EXPECT_EQ(owner.GetTransportSlot(), airport);
    other->Data().switchedOn = 1;
    Run(other, 308);
    EXPECT_EQ(owner.GetTransportSlot(), other);
    EXPECT_EQ(owner.GetTransportSlot2(), airport);
    Run(zone, 307);
    EXPECT_EQ(owner.GetTransportSlot2(), airport) << "a landing zone is no airport";
    Run(other, 307);
    EXPECT_EQ(owner.GetTransportSlot2(), other);

    owner.ReleaseLists();
    for (CBuilding* b : {zone, airport, other})
        b->SetOwner(nullptr);
    BindBuildingServices(false);
}

} // namespace
} // namespace buildingtest
