// A building and the player that owns it: the lists and serial numbers of the owner world player,
// the buildings limits, the built and lost counts of the statistics, the player-wide buildings
// that count while they work, production orders through landing zones and airports, the hook
// point and the part object of an airport's second part, and the small accessors the interface
// and the sale ask of a building (recycle percent, exchange templates, upgrade offers).
#include "buildings/building_services.h"
#include "players/world/building_services.h"
#include "objects/commands/command.h"
#include "players/player.h"
#include "players/player_services.h"
#include "tests/buildings/building_fixture.h"
#include "world/game/game_record.h"
#include "world/game/game_services.h"
#include "world/game/world_slots.h"

namespace buildingtest::building_owner_test {
namespace {

constexpr int32_t kHall = 0x710000;    // no kind of its own, civil limit, cost 300
constexpr int32_t kArmoury = 0x720000; // no kind of its own, military limit, cost 500
constexpr int32_t kStation = 0x730000; // power plant with generators
constexpr int32_t kGenerator = 0x740000;
constexpr int32_t kControl = 0x750000; // ballistic control with silos
constexpr int32_t kSilo = 0x760000;
constexpr int32_t kFrame = 0x770000;   // copula
constexpr int32_t kWall = 0x780000;    // kind 17
constexpr int32_t kAirport = 0x790000; // two records: the airport and its second part
constexpr int32_t kSecond = 0x790001;
constexpr int32_t kAcademy = 0x7A0000; // listed with its player while it works
constexpr int32_t kGate = 0x7B0000;    // landing zone

class BuildingOwnerTest : public BuildingTest {
protected:
    void SetUp() override
    {
        BuildingTest::SetUp();
        BindPlayers(true);
        player = CreatePlayerObject(0, 0, 0, 16, 0, 0, nullptr);
        ASSERT_NE(player, nullptr);
        owner = player->GetWorldPlayer(0);
        ASSERT_NE(owner, nullptr);
        Kind(kHall, eBuildingNone, BuildingFlag::CivilLimit, 300);
        Kind(kArmoury, eBuildingNone, BuildingFlag::MilitaryLimit, 500);
        Kind(kStation, eBuildingPowerPlant, 0, 0).numbers[BuildingValue::ExtensionTemplate] = kGenerator;
        services.records[kStation].numbers[BuildingValue::MaxExtensions] = 2;
        Kind(kGenerator, eBuildingGenerator, BuildingFlag::CivilLimit, 100);
        Kind(kControl, eBuildingBallisticControl, 0, 0).numbers[BuildingValue::ExtensionTemplate] = kSilo;
        services.records[kControl].numbers[BuildingValue::MaxExtensions] = 2;
        Kind(kSilo, eBuildingSilo, 0, 0);
        Kind(kFrame, eBuildingCopula, 0, 0);
        Kind(kWall, eBuildingInert, 0, 0);
        Kind(kAirport, eBuildingAirport, 0, 0);
        Kind(kSecond, eBuildingAirport, 0, 0);
        Kind(kAcademy, eBuildingPlayerWide, 0, 0);
        Kind(kGate, eBuildingLandingZone, 0, 0);
    }
    void TearDown() override
    {
        RemovePlayer(nullptr);
        BindBuildingServices(false);
        BindPlayerServices(false);
        ResetGameServices();
        BuildingTest::TearDown();
    }

    objtest::FakeRecord& Kind(int32_t ref, int32_t kind, int32_t flags, int32_t cost)
    {
        objtest::FakeRecord& r = BuildingRecord(ref, "blob", kind);
        r.numbers[BuildingValue::BuildingFlags] = 0x10 | flags;
        r.numbers[BuildingValue::Cost] = cost;
        r.numbers[BuildingValue::TunnelTexture] = -1;
        r.numbers[BuildingValue::LevelType] = -1;
        r.numbers[BuildingValue::ConversionCopula] = -1;
        return r;
    }
    CBuilding* Owned(int32_t ref)
    {
        CBuilding* building = Make(ref);
        building->SetOwner(owner);
        building->SetFlagBits(ObjectFlag::Initialised | ObjectFlag::Alive);
        return building;
    }
    // A building of the template placed for the owner; extensions get their parent first.
    CBuilding* Stand(int32_t ref, int x, int y, CBuilding* parent = nullptr)
    {
        CBuilding* building = Owned(ref);
        building->SetParent(parent);
        building->SetCellPosition(x, y, 0, 0, 1);
        return building;
    }
    int Listed(int list, CGameObject* object)
    {
        CObjectRefArray* l = owner->lists[list];
        return l != nullptr ? int(l->IndexOf(object) >= 0) : 0;
    }
    int32_t Word(int word) const { return owner->statistics.words[word]; }

    CPlayer* player = nullptr;
    CWorldPlayer* owner = nullptr;
};

// Where each kind stands among the owner's lists once it operates, and that it leaves them when
// it is taken off the map.
TEST_F(BuildingOwnerTest, EachKindJoinsTheOwnersListsOfItsKindAndLeavesThem)
{
    enum { kNowhere = -1, kBuildings = 1, kExtensions = 2 };
    CBuilding* station = Stand(kStation, 10, 10);
    CBuilding* control = Stand(kControl, 20, 10);
    struct SCase {
        const char* what;
        int32_t ref;
        CBuilding* parent;
        int list;
    } cases[] = {
        {"a plain building", kHall, nullptr, kBuildings},
        {"a generator, with its plant", kGenerator, station, kExtensions},
        {"a silo, with its control", kSilo, control, kExtensions},
        {"an airport", kAirport, nullptr, kBuildings},
        {"an airport's second part", kSecond, nullptr, kNowhere},
    };
    int x = 30;
    for (const SCase& c : cases) {
        CBuilding* b = Stand(c.ref, x, 30, c.parent);
        x += 4;
        EXPECT_EQ(Listed(kBuildings, b), c.list == kBuildings) << c.what;
        EXPECT_EQ(Listed(kExtensions, b), c.list == kExtensions) << c.what;
        EXPECT_EQ(b->Data().serialNumber, c.list == kBuildings ? 1 : -1) << c.what;
        b->OnStage(0);
        EXPECT_EQ(Listed(kBuildings, b) + Listed(kExtensions, b), 0) << c.what << " leaves";
        EXPECT_EQ(b->Data().serialNumber, -1) << c.what;
    }
    // Copulas (in their own list), kind 17 and carried buildings are in no building list.
    for (int32_t ref : {kFrame, kWall}) {
        CBuilding* b = Stand(ref, x, 40);
        x += 4;
        b->RegisterWithOwner(0, 0);
        EXPECT_EQ(Listed(kBuildings, b) + Listed(kExtensions, b), 0) << std::hex << ref;
    }
    CBuilding* carried = Owned(kHall);
    carried->Data().kind = eBuildingCarried;
    carried->RegisterWithOwner(0, 0);
    EXPECT_EQ(Listed(kBuildings, carried), 0);
    // A building the world player counts can be found by its kind.
    EXPECT_EQ(owner->CountBuildingsOfKind(eBuildingPowerPlant), 1);
    EXPECT_EQ(owner->FindBuildingOfKind(eBuildingBallisticControl, -1, -1), control);
}

TEST_F(BuildingOwnerTest, SerialNumbersAreTheLowestFreeOfTheType)
{
    CBuilding* a1 = Stand(kHall, 10, 10);
    CBuilding* a2 = Stand(kHall, 14, 10);
    CBuilding* b1 = Stand(kArmoury, 18, 10);
    CBuilding* a3 = Stand(kHall, 22, 10);
    EXPECT_EQ(a1->Data().serialNumber, 1);
    EXPECT_EQ(a2->Data().serialNumber, 2);
    EXPECT_EQ(b1->Data().serialNumber, 1) << "numbered by type";
    EXPECT_EQ(a3->Data().serialNumber, 3);
    a2->OnStage(0);
    EXPECT_EQ(Stand(kHall, 26, 10)->Data().serialNumber, 2) << "a freed number is taken again";
    EXPECT_EQ(Stand(kHall, 30, 10)->Data().serialNumber, 4);
}

// The owner's buildings limits count the template's cost of what stands while the limit is
// enabled, once, and give it back when it goes.
TEST_F(BuildingOwnerTest, BuildingsLimitsCountWhatStands)
{
    player->civilBuildingsLimit.enabled = 1;
    player->militaryBuildingsLimit.enabled = 1;
    CBuilding* hall = Stand(kHall, 10, 10);
    CBuilding* armoury = Stand(kArmoury, 14, 10);
    EXPECT_EQ(player->civilBuildingsLimit.count, 300);
    EXPECT_EQ(player->militaryBuildingsLimit.count, 500);
    EXPECT_EQ(hall->Data().reservedLimit, 300);

    CBuilding* ordered = Owned(kHall); // reserved when it was ordered: not counted again
    ordered->Data().reservedLimit = 300;
    player->civilBuildingsLimit.count += 300;
    ordered->SetCellPosition(18, 10, 0, 0, 1);
    EXPECT_EQ(player->civilBuildingsLimit.count, 600);

    hall->OnStage(0);
    armoury->OnStage(0);
    EXPECT_EQ(player->civilBuildingsLimit.count, 300);
    EXPECT_EQ(player->militaryBuildingsLimit.count, 0);
    EXPECT_EQ(hall->Data().reservedLimit, 0);
    hall->OnStage(0);
    EXPECT_EQ(player->civilBuildingsLimit.count, 300) << "given back once";

    // A disabled limit counts nothing; a copula counts for the building it erects until it stands.
    player->civilBuildingsLimit.enabled = 0;
    EXPECT_EQ(Stand(kHall, 22, 10)->Data().reservedLimit, 0);
    player->civilBuildingsLimit.enabled = 1;
    CBuilding* copula = Owned(kFrame);
    CBuilding* rising = Owned(kHall);
    copula->SetLinkedBuilding(rising);
    copula->ReserveLimitCount();
    EXPECT_EQ(rising->Data().reservedLimit, 300);
    EXPECT_EQ(player->civilBuildingsLimit.count, 600);
    copula->ReleaseLimitCount();
    EXPECT_EQ(player->civilBuildingsLimit.count, 300);
    EXPECT_EQ(rising->Data().reservedLimit, 0);
}

// Built and lost buildings, extensions apart; a building its owner lost to an end countdown
// counts as destroyed under the owner's own number.
TEST_F(BuildingOwnerTest, StatisticsCountBuiltAndLostBuildingsAndExtensionsApart)
{
    CBuilding* station = Stand(kStation, 10, 10);
    CBuilding* generator = Stand(kGenerator, 12, 10, station);
    Stand(kSecond, 20, 10);
    EXPECT_EQ(Word(BuildingStatistic::Built), 1) << "an airport's second part is not counted";
    EXPECT_EQ(Word(BuildingStatistic::ExtensionsBuilt), 1);

    generator->OnRemoved(1);
    EXPECT_EQ(Word(BuildingStatistic::Lost), 0);
    EXPECT_EQ(Word(BuildingStatistic::ExtensionsLost), 1);

    owner->playerIndex = 3;
    CBuilding* hall = Stand(kHall, 30, 10);
    CCommand autodestruction(301);
    ASSERT_EQ(hall->ExecuteCommand(&autodestruction), 1);
    for (int tick = 0; tick < 200 && hall->HasFlags(ObjectFlag::Placed); ++tick)
        hall->Tick(0);
    EXPECT_FALSE(hall->HasFlags(ObjectFlag::Placed));
    EXPECT_EQ(Word(BuildingStatistic::FirstKill + 3), 1);
    EXPECT_EQ(Word(BuildingStatistic::Lost), 1);
}

// A player-wide building is one of its player's research buildings while it works.
TEST_F(BuildingOwnerTest, APlayerWideBuildingCountsWithItsPlayerWhileItWorks)
{
    CBuilding* academy = Stand(kAcademy, 10, 10);
    EXPECT_EQ(academy->Data().working, 1);
    EXPECT_EQ(player->researchCentreCount, 1);
    academy->SwitchOff();
    EXPECT_EQ(player->researchCentreCount, 0);
    academy->SwitchOn();
    EXPECT_EQ(academy->Data().working, 1) << "it needs no power";
    EXPECT_EQ(player->researchCentreCount, 1);
}

// Landing zones and airports put a design into (and take it out of) the production of their
// world; other buildings take the commands and do nothing.
TEST_F(BuildingOwnerTest, LandingZonesAndAirportsOrderProduction)
{
    player->productionQueues.emplace_back();
    player->productionQueues.back().worldIndex = owner->GetWorldIndex();
    const auto queued = [&] { return player->CountQueued(77, owner); };
    CBuilding* hall = Stand(kHall, 10, 10);
    CBuilding* gate = Stand(kGate, 14, 10);
    CBuilding* airport = Stand(kAirport, 18, 10);
    for (CBuilding* b : {hall, gate, airport}) {
        CCommand add(303);
        add.m_parameter = 77;
        EXPECT_EQ(b->ExecuteCommand(&add), 1);
    }
    EXPECT_EQ(queued(), 2);
    CCommand remove(304);
    remove.m_parameter = 77;
    EXPECT_EQ(gate->ExecuteCommand(&remove), 1);
    EXPECT_EQ(queued(), 1);
}

TEST_F(BuildingOwnerTest, TheHookPointTakesTheSlotAndTheQuarterNearestItsTurn)
{
    objtest::FakeMesh& mesh = services.AddMesh("hooked");
    services.records[kAirport].texts[1] = "hooked";
    CBuilding* airport = Owned(kAirport);
    struct SCase {
        const char* what;
        bool slot;
        SMapOffset offset;
        int turn, heading;
        int x, y, outHeading;
    } cases[] = {
        {"no slot: the tile and the heading's quarter", false, {}, 0, 70, 10, 10, 64},
        {"offsets round to the nearest tile", true, {3 * 256 + 127, -2 * 256 - 128, 0}, 0, 0, 13, 8, 0},
        {"half a tile and more goes on", true, {128, 0, 0}, 0, 0, 11, 10, 0},
        {"a turn below half a quarter rounds down", true, {0, 0, 0}, 31, 64, 10, 10, 64},
        {"half a quarter rounds up", true, {0, 0, 0}, 32, 64, 10, 10, 128},
        {"the turn wraps past north", true, {0, 0, 0}, 40, 192, 10, 10, 0},
    };
    for (const SCase& c : cases) {
        mesh.slots.clear();
        mesh.turns.clear();
        if (c.slot) {
            mesh.slots[BuildingSlot::Hook] = c.offset;
            mesh.turns[BuildingSlot::Hook] = c.turn;
        }
        int x = 0, y = 0, heading = 0;
        airport->GetHookPosition(10, 10, c.heading, &x, &y, &heading);
        EXPECT_EQ(x, c.x) << c.what;
        EXPECT_EQ(y, c.y) << c.what;
        EXPECT_EQ(heading, c.outHeading) << c.what;
    }
}

// A captured power plant takes its generators along; every limit weight moves to the new owner
// and is given back once, by the owner holding it.
TEST_F(BuildingOwnerTest, ACapturedPowerPlantTakesItsGeneratorsAndLimitWeights)
{
    CPlayer* other = CreatePlayerObject(1, 1, 0, 16, 0, 0, nullptr);
    ASSERT_NE(other, nullptr);
    CWorldPlayer* captor = other->GetWorldPlayer(0);
    ASSERT_NE(captor, nullptr);
    player->civilBuildingsLimit.enabled = 1;
    other->civilBuildingsLimit.enabled = 1;
    services.records[kStation].numbers[BuildingValue::BuildingFlags] = 0x10 | BuildingFlag::CivilLimit;
    services.records[kStation].numbers[BuildingValue::Cost] = 700;
    CBuilding* station = Stand(kStation, 10, 10);
    CBuilding* generators[] = {Stand(kGenerator, 14, 10, station), Stand(kGenerator, 18, 10, station)};
    for (CBuilding* generator : generators)
        station->AddExtension(generator);
    ASSERT_EQ(player->civilBuildingsLimit.count, 900);

    station->ChangeOwner(captor);
    EXPECT_EQ(station->GetOwner(), captor);
    EXPECT_EQ(player->civilBuildingsLimit.count, 0);
    EXPECT_EQ(other->civilBuildingsLimit.count, 900);
    EXPECT_EQ(station->Extensions().GetCount(), 2);
    for (CBuilding* generator : generators) {
        EXPECT_EQ(generator->GetOwner(), captor);
        EXPECT_EQ(generator->GetParent(), station);
    }
    // A generator captured on its own leaves its plant and rejoins it once both are one owner's.
    generators[0]->ChangeOwner(owner);
    EXPECT_EQ(station->Extensions().IndexOf(generators[0]), -1);
    EXPECT_EQ(player->civilBuildingsLimit.count, 100);
    generators[0]->ChangeOwner(captor);
    EXPECT_GE(station->Extensions().IndexOf(generators[0]), 0);

    station->OnStage(0);
    for (CBuilding* generator : generators)
        generator->OnStage(0);
    EXPECT_EQ(other->civilBuildingsLimit.count, 0);
    EXPECT_EQ(player->civilBuildingsLimit.count, 0);
    RemovePlayer(other);
}

TEST_F(BuildingOwnerTest, ACarriedBuildingThatChangesOwnerIsDestroyedToTheCaptorsCredit)
{
    CPlayer* other = CreatePlayerObject(1, 1, 0, 16, 0, 0, nullptr);
    CWorldPlayer* captor = other->GetWorldPlayer(0);
    CBuilding* carried = Stand(kHall, 10, 10);
    carried->Data().kind = eBuildingCarried;
    carried->SetLevelAltitude(carried->GetPosition().z); // at rest: it does not fall
    const int number = owner->playerIndex;
    ASSERT_GE(number, 0);
    carried->ChangeOwner(captor);
    EXPECT_FALSE(carried->HasFlags(ObjectFlag::Alive));
    EXPECT_FALSE(carried->HasFlags(ObjectFlag::Placed));
    EXPECT_EQ(carried->GetOwner(), owner);
    EXPECT_EQ(captor->statistics.words[BuildingStatistic::FirstKill + number], 1);
    RemovePlayer(other);
}

// A disabled silo leaves its ballistic control; enabled again it rejoins it only while the control
// has room.
TEST_F(BuildingOwnerTest, ADisabledSiloLeavesItsControlAndRejoinsWhereThereIsRoom)
{
    CBuilding* control = Stand(kControl, 10, 10);
    CBuilding* silo = Stand(kSilo, 14, 10, control);
    control->AddExtension(silo);
    silo->Disable();
    EXPECT_EQ(control->Extensions().IndexOf(silo), -1);
    EXPECT_EQ(silo->GetParent(), control);
    control->AddExtension(Stand(kSilo, 18, 10, control));
    control->AddExtension(Stand(kSilo, 22, 10, control));
    silo->Enable();
    EXPECT_EQ(control->Extensions().IndexOf(silo), -1) << "the control is full";
    control->Extensions().RemoveAt(0);
    silo->Enable();
    EXPECT_GE(control->Extensions().IndexOf(silo), 0);
}

// A cancelled delivery frees its reservation and gives the limit weight back once.
TEST_F(BuildingOwnerTest, ACancelledDeliveryGivesTheLimitWeightBackOnce)
{
    player->civilBuildingsLimit.enabled = 1;
    CBuilding* hall = Owned(kHall);
    hall->ReserveLimitCount();
    ASSERT_EQ(player->civilBuildingsLimit.count, 300);
    hall->BeginCarriage(20, 20, 64, 0);
    EXPECT_EQ(hall->GetKind(), eBuildingCarried);
    EXPECT_TRUE(hall->HasFlags(BuildingObjectFlag::FootprintReserved));
    EXPECT_EQ(hall->Data().reservedTile.x, 20);
    hall->CancelCarriage();
    EXPECT_FALSE(hall->HasFlags(BuildingObjectFlag::FootprintReserved));
    EXPECT_EQ(player->civilBuildingsLimit.count, 0);
    hall->CancelCarriage();
    hall->OnStage(0);
    EXPECT_EQ(player->civilBuildingsLimit.count, 0);
}

// An airport's type of two records has a second part; a type of one record has none. The second
// part's object for placement tests is made once, for the owner, and kept.
TEST_F(BuildingOwnerTest, TheSecondPartOfAnAirportAndItsPartObject)
{
    CBuilding* airport = Owned(kAirport);
    CBuilding* second = Owned(kSecond);
    CBuilding* hall = Owned(kHall);
    EXPECT_TRUE(airport->HasTemplateVariants());
    EXPECT_TRUE(airport->IsFirstTemplateOfType());
    EXPECT_FALSE(second->IsFirstTemplateOfType());
    EXPECT_FALSE(hall->HasTemplateVariants()) << "a type of one record";

    airport->SetPart(second);
    EXPECT_EQ(airport->GetAttachedObject(), second);
    const int before = CGameObject::GetLiveObjectCount();
    CBuilding* part = airport->GetOrCreatePart(kSecond);
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->GetTemplateRef(), kSecond);
    EXPECT_EQ(part->GetOwner(), owner);
    EXPECT_EQ(airport->GetOrCreatePart(kSecond), part) << "the same object the second time";
    EXPECT_EQ(CGameObject::GetLiveObjectCount(), before + 1) << "made once";
    EXPECT_FALSE(part->HasFlags(ObjectFlag::Placed)) << "never placed";
}

// The sale refund's percent: the building's own status byte, or for 255 the owner's percent for
// the building's kind; asked through the active object's table like any recycle percent.
TEST_F(BuildingOwnerTest, TheRecyclePercentIsTheBuildingsOwnOrItsOwnersForTheKind)
{
    CBuilding* station = Owned(kStation);
    owner->SetBuildingTypeRecyclePercent(eBuildingPowerPlant, 40);
    owner->SetBuildingTypeRecyclePercent(eBuildingNone, 10);
    CActive* asActive = station;
    EXPECT_EQ(asActive->GetRecyclePercent(), 40);
    station->SetStatusByte(70);
    EXPECT_EQ(asActive->GetRecyclePercent(), 70);
    station->SetStatusByte(255);
    station->SetOwner(nullptr);
    EXPECT_EQ(station->GetRecyclePercent(), 0) << "no owner to ask";
}

// Bit 4 of a mount slot's word chooses the first exchange template, else the second.
TEST_F(BuildingOwnerTest, TheSlotWordChoosesTheExchangeTemplate)
{
    services.records[kHall].numbers[BuildingValue::ExchangeTemplateA] = 0x123;
    services.records[kHall].numbers[BuildingValue::ExchangeTemplateB] = 0x456;
    CBuilding* hall = Owned(kHall);
    CActive* asActive = hall;
    EXPECT_EQ(asActive->GetExchangeTemplate(0x11), 0x123);
    EXPECT_EQ(asActive->GetExchangeTemplate(0x10), 0x123);
    EXPECT_EQ(asActive->GetExchangeTemplate(0x01), 0x456);
    EXPECT_EQ(asActive->GetExchangeTemplate(0x4000000F), 0x456);
}

// Whether a building offers upgrades of its own, and the interface refresh a completed research
// asks of every building of the world player (through the buildings' service, as the research
// code reaches them).
TEST_F(BuildingOwnerTest, UpgradeOptionsAndTheRefreshAfterAResearch)
{
    constexpr uint32_t kNoUpgrade = 1u << 30;
    struct SCase {
        const char* what;
        int32_t ref;
        uint32_t words[4];
        bool options;
    } cases[] = {
        {"a slot that can be re-equipped", kHall, {0, 0x11, 0, 0}, true},
        {"slots without an upgrade option", kHall, {kNoUpgrade | 0x11, kNoUpgrade | 1, 0, 0}, false},
        {"no slots", kHall, {0, 0, 0, 0}, false},
        {"a copula never offers its own", kFrame, {0x11, 0, 0, 0}, false},
    };
    int x = 10;
    for (const SCase& c : cases) {
        for (int slot = 0; slot < 4; ++slot)
            services.records[c.ref].numbers[BuildingValue::MountSlotWord0 + slot] = int32_t(c.words[slot]);
        CBuilding* b = Stand(c.ref, x, 20);
        x += 4;
        EXPECT_EQ(b->HasUpgradeOptions(), c.options) << c.what;
        b->ClearFlagBits(BuildingObjectFlag::RefreshOffer);
        b->OnTechnologyChanged();
        EXPECT_EQ(b->HasFlags(BuildingObjectFlag::RefreshOffer), c.options) << c.what;
        b->ClearFlagBits(BuildingObjectFlag::RefreshOffer);
        PlayerBuildingServices::Get().OnResearchCompleted(b, 0);
        EXPECT_EQ(b->HasFlags(BuildingObjectFlag::RefreshOffer), c.options) << c.what << ", after a research";
    }
    // A building that holds a level (a shield) offers it, without any slot to re-equip.
    CBuilding* shielded = Stand(kHall, x, 20);
    EXPECT_FALSE(shielded->HasUpgradeOptions());
    shielded->SetShieldState(true, 50, 100, 0);
    EXPECT_TRUE(shielded->HasUpgradeOptions());
    // A carried building offers nothing of its own either.
    services.records[kHall].numbers[BuildingValue::MountSlotWord0] = 0x11;
    CBuilding* carried = Owned(kHall);
    carried->Data().kind = eBuildingCarried;
    EXPECT_FALSE(carried->HasUpgradeOptions());
}

} // namespace
} // namespace buildingtest::building_owner_test
