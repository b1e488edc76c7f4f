// The copula: the payment timeline of a construction (instalments every 21 ticks, the rest at
// the end, waiting while the money is short), levelling, the state machine from the opening to
// the hand-over, the sale refund of a dismantled building, and the ways a copula starts.

#include <algorithm>
#include <map>
#include <vector>

#include "buildings/building.h"
#include "buildings/copula/copula_frames.h"
#include "buildings/copula/copula_orders.h"
#include "objects_passive/passive.h"
#include "tests/buildings/building_fixture.h"
#include "world/tiles/tile_planes.h"

using namespace buildingtest;

namespace {

constexpr int32_t kFrame = 0x80000;  // a copula
constexpr int32_t kHall = 0x90000;   // the building it erects
constexpr int32_t kStored = 0x90001; // a storable building with a pick-up copula
constexpr int32_t kPickUp = 0x80001;
constexpr int32_t kCorner = 0xA0000; // a corner piece of a fence
constexpr int32_t kEdge = 0xA0001;   // an edge piece

class CopulaTest : public BuildingTest {
protected:
    void SetUp() override
    {
        BuildingTest::SetUp();
        objtest::FakeMesh& frame = services.AddMesh("frame");
        frame.lengths[0] = 4;  // opening
        frame.lengths[1] = 11; // building
        frame.lengths[2] = 3;  // working loop
        for (int32_t ref : {kFrame, kPickUp}) {
            objtest::FakeRecord& copula = BuildingRecord(ref, "Frame", eBuildingCopula);
            copula.texts[1] = "frame";
            copula.numbers[BuildingValue::DustEffect] = -1;
        }
        objtest::FakeRecord& hall = BuildingRecord(kHall, "Hall", eBuildingPowerPlant);
        hall.numbers[BuildingValue::CopulaTemplate] = kFrame;
        hall.numbers[BuildingValue::DustEffect] = -1;
        owner = new CWorldPlayer;
    }
    void TearDown() override
    {
        BuildingTest::TearDown();
        delete owner;
    }

    // A copula at tile (10, 10) that has started to erect a new hall of the price and build time
    // at (12, 12), owned by the fixture's world player.
    CBuilding* StartSite(int32_t buildTime, int32_t cost)
    {
        objtest::FakeRecord& hall = services.records[kHall];
        hall.numbers[BuildingValue::BuildTime] = buildTime;
        hall.numbers[BuildingValue::Cost] = cost;
        CBuilding* building = Make(kHall);
        building->SetOwner(owner);
        CBuilding* copula = Place(kFrame, 10, 10);
        copula->SetOwner(owner);
        copula->StartConstruction(building, SMapPosition{12, 12, 0}, 64, 0, 0);
        return copula;
    }
    // Ticks the copula until it leaves the map or `ticks` have passed; the states it went through.
    std::vector<int32_t> Run(CBuilding* copula, int ticks)
    {
        std::vector<int32_t> states{copula->Data().state};
        for (int t = 0; t < ticks && copula->HasFlags(ObjectFlag::Placed); ++t) {
            copula->CopulaTick();
            if (copula->Data().state != states.back())
                states.push_back(copula->Data().state);
        }
        return states;
    }

    int32_t& Spent(int word) { return owner->statistics.words[word]; }

    CWorldPlayer* owner = nullptr;
};

// What one progress tick pays, tick by tick, until the copula finishes.
TEST_F(CopulaTest, InstalmentsFollowTheTimelineAndTheMoney)
{
    struct SCase {
        const char* what;
        int32_t buildTime, cost, money;
        int topUpTick, topUp;
        std::map<int, int32_t> payments; // tick: amount, besides the instalments of `regular`
        int32_t regular;                 // an instalment paid every 21 ticks from tick 0 ...
        int regularCount;                // ... this many times
        int finishTick;                  // -1: still working after the run
    };
    const SCase cases[] = {
        {"the last instalment falls at 16 remaining ticks and leaves no rest",
         100,
         1000,
         99999,
         -1,
         0,
         {{84, 196}},
         201,
         4,
         99},
        {"a short build time asks the whole price at once", 20, 500, 99999, -1, 0, {}, 500, 1, 19},
        {"the instalments leave 13 unpaid: the rest is paid on the last tick",
         420,
         333,
         99999,
         -1,
         0,
         {{419, 13}},
         16,
         20,
         419},
        {"without money nothing is taken and the time stands", 100, 1000, 0, -1, 0, {}, 0, 0, -1},
        {"short money is taken as it comes while the time waits",
         100,
         1000,
         300,
         30,
         5000,
         {{21, 99}, {42, 201}, {63, 201}, {84, 201}, {105, 97}},
         201,
         1,
         120},
        {"a rest short at the end is collected every 21 ticks once money comes",
         420,
         333,
         325,
         430,
         100,
         {{419, 5}, {440, 8}},
         16,
         20,
         440},
    };
    for (const SCase& c : cases) {
        players.money = c.money;
        Spent(BuildingStatistic::SpentOnBuildings) = Spent(BuildingStatistic::SpentTotal) = 0;
        CBuilding* copula = StartSite(c.buildTime, c.cost);
        copula->Data().state = copula::State::Working;
        std::map<int, int32_t> expected = c.payments;
        for (int i = 0; i < c.regularCount; ++i)
            expected[21 * i] += c.regular;
        std::map<int, int32_t> paid;
        int finished = -1;
        for (int tick = 0; tick < c.buildTime + 200 && finished < 0; ++tick) {
            if (tick == c.topUpTick)
                players.money += c.topUp;
            const int32_t before = copula->Data().paid;
            if (copula->ProgressConstruction() == 1)
                finished = tick;
            if (copula->Data().paid != before)
                paid[tick] = copula->Data().paid - before;
        }
        EXPECT_EQ(paid, expected) << c.what;
        EXPECT_EQ(finished, c.finishTick) << c.what;
        EXPECT_EQ(Spent(BuildingStatistic::SpentOnBuildings), copula->Data().paid) << c.what;
        EXPECT_EQ(Spent(BuildingStatistic::SpentTotal), copula->Data().paid) << c.what;
        if (c.finishTick >= 0) {
            EXPECT_EQ(copula->Data().paid, c.cost) << c.what;
            EXPECT_EQ(copula->Data().state, copula::State::Closing) << c.what;
            EXPECT_EQ(copula->GetLinkedBuilding()->GetKind(), eBuildingInert) << c.what;
            EXPECT_TRUE(copula->GetLinkedBuilding()->HasFlags(ObjectFlag::Placed)) << c.what;
        } else {
            EXPECT_EQ(copula->Data().timer, c.buildTime) << c.what << ": the time waits";
            EXPECT_EQ(copula->Data().moneyShort, 1) << c.what;
        }
    }
    // Each shortage told the owner (talk 1): the penniless construction once every 21 ticks.
    EXPECT_GE(std::count(players.talks.begin(), players.talks.end(), 1), 300 / 21);
}

TEST_F(CopulaTest, ACopulaThatLostItsBuildingGivesBackWhatItWasPaid)
{
    players.money = 5000;
    CBuilding* copula = StartSite(100, 1000);
    copula->Data().state = copula::State::Working;
    for (int tick = 0; tick < 30; ++tick)
        copula->ProgressConstruction();
    ASSERT_EQ(copula->Data().paid, 402);
    copula->SetLinkedBuilding(nullptr);
    int result = 0;
    for (int tick = 0; tick < 100 && result == 0; ++tick)
        result = copula->ProgressConstruction();
    EXPECT_EQ(result, 1);
    EXPECT_EQ(players.money, 5000) << "the instalments come back";
    EXPECT_EQ(Spent(BuildingStatistic::SpentOnBuildings), 0);
    EXPECT_EQ(Spent(BuildingStatistic::SpentTotal), 0);
    EXPECT_EQ(copula->Data().paid, 0);
    EXPECT_EQ(copula->Data().state, copula::State::Closing);
    // The closing ends with the copula leaving; there is nothing to hand over.
    Run(copula, 20);
    EXPECT_FALSE(copula->HasFlags(ObjectFlag::Placed));
}

// Generators and silos are an owner's spending of their own.
TEST_F(CopulaTest, AnExtensionsConstructionCountsApartFromBuildings)
{
    players.money = 5000;
    services.records[kHall].numbers[BuildingValue::Kind] = eBuildingGenerator;
    CBuilding* copula = StartSite(100, 1000);
    copula->Data().state = copula::State::Working;
    for (int tick = 0; tick < 30; ++tick)
        copula->ProgressConstruction();
    ASSERT_EQ(copula->Data().paid, 402);
    EXPECT_EQ(Spent(BuildingStatistic::SpentOnExtensions), 402);
    EXPECT_EQ(Spent(BuildingStatistic::SpentOnBuildings), 0);
    EXPECT_EQ(Spent(BuildingStatistic::SpentTotal), 402);
    // Its building lost, the copula gives the payments back off the word they went to.
    copula->SetLinkedBuilding(nullptr);
    for (int tick = 0; tick < 100 && copula->Data().state != copula::State::Closing; ++tick)
        copula->ProgressConstruction();
    EXPECT_EQ(players.money, 5000);
    EXPECT_EQ(Spent(BuildingStatistic::SpentOnExtensions), 0);
    EXPECT_EQ(Spent(BuildingStatistic::SpentOnBuildings), 0);
    EXPECT_EQ(Spent(BuildingStatistic::SpentTotal), 0);
}

TEST_F(CopulaTest, LevellingMovesEachCornerByTheStepTowardTheLevel)
{
    players.money = 99999;
    CBuilding* copula = StartSite(100, 0);
    SBuildingData& d = copula->Data();
    d.state = copula::State::Working;
    d.levelGround = 1;
    d.levelAltitude = 100;
    d.levelStep = 8;
    d.levelRect[0] = d.levelRect[2] = 11;
    d.levelRect[1] = 11;
    d.levelRect[3] = 12;
    uint16_t& high = Planes().groundHeight[TileIndex(11, 11)];
    uint16_t& low = Planes().groundHeight[TileIndex(11, 12)];
    high = 130;
    low = 96;
    std::vector<int> highs, lows;
    for (int tick = 0; tick < 5; ++tick) {
        copula->ProgressConstruction();
        highs.push_back(high);
        lows.push_back(low);
    }
    EXPECT_EQ(highs, (std::vector<int>{122, 114, 106, 100, 100}));
    EXPECT_EQ(lows, (std::vector<int>{100, 100, 100, 100, 100})) << "closer than a step: at once";
    EXPECT_EQ(Planes().topHeight[0][TileIndex(11, 11)], 100) << "a free tile's top follows";
}

TEST_F(CopulaTest, AConstructionOpensWorksClosesAndHandsTheBuildingOver)
{
    players.money = 99999;
    services.records[kFrame].numbers[BuildingValue::CopulaLowFrame] = 2;
    CBuilding* copula = StartSite(30, 300);
    CBuilding* building = copula->GetLinkedBuilding();
    building->AddRef();
    copula->SetHighFlag(1, 0);
    // Opening: three ticks to the last frame of four, then to work.
    EXPECT_EQ(Run(copula, 4), (std::vector<int32_t>{16, 17}));
    EXPECT_EQ(copula->GetCounterByte(copula::kOpening), 3);
    EXPECT_TRUE(copula->GetStateByte() & copula::kWorkingMark);
    // Working: the building animation follows the time, the loop wraps at 3.
    for (int tick = 0; tick < 15; ++tick)
        copula->CopulaTick();
    EXPECT_EQ(copula->GetCounterByte(copula::kBuilding), (30 - 15) * 10 / 30);
    EXPECT_EQ(copula->GetCounterByte(copula::kWorking), 15 % 3);
    EXPECT_EQ(Run(copula, 15), (std::vector<int32_t>{17, 21}));
    EXPECT_FALSE(copula->GetStateByte() & copula::kWorkingMark);
    EXPECT_EQ(building->GetKind(), eBuildingInert) << "inert while the copula closes";
    EXPECT_TRUE(building->HasFlags(ObjectFlag::Placed));
    EXPECT_EQ(building->GetTileX(), 12);
    EXPECT_EQ(building->GetHeading(), 64);
    // Closing down to the template's low frame (2), then the hand-over.
    copula->CopulaTick();
    EXPECT_EQ(copula->GetCounterByte(copula::kOpening), 2);
    Run(copula, 5);
    EXPECT_FALSE(copula->HasFlags(ObjectFlag::Placed));
    EXPECT_EQ(building->GetKind(), eBuildingPowerPlant) << "its template's kind back";
    EXPECT_TRUE(building->HasFlags(ObjectFlag::Selected)) << "the selection passes to the building";
    EXPECT_EQ(building->Data().working, 1) << "it operates";
    ASSERT_EQ(players.events.size(), 1u);
    EXPECT_EQ(players.events[0].second, 4) << "placed for the first time";
    building->Release();
}

TEST_F(CopulaTest, ADeploymentWaitsItsDelayAndRunsWithoutCost)
{
    players.money = 0;
    CBuilding* building = Make(kHall);
    building->SetOwner(owner);
    building->CGameObject::SetPosition(SMapPosition{uint16_t(TileCentre(30)), uint16_t(TileCentre(30)), 0},
                                       SDirection{}, 0);
    CBuilding* copula = Make(kFrame);
    copula->SetOwner(owner);
    copula->StartWaitingSite(building, 20, 20, 0, 5);
    EXPECT_TRUE(copula->HasFlags(ObjectFlag::Placed));
    EXPECT_EQ(copula->Data().timer, 45) << "the delay and 40";
    EXPECT_EQ(Run(copula, 45), (std::vector<int32_t>{15}));
    copula->CopulaTick();
    EXPECT_EQ(copula->Data().state, 16);
    EXPECT_EQ(copula->Data().timer, 10) << "the building animation's last frame";
    // 3 ticks to open, 10 to deploy (one frame a tick), 3 to close: the building stands, unpaid.
    Run(copula, 30);
    EXPECT_FALSE(copula->HasFlags(ObjectFlag::Placed));
    EXPECT_TRUE(building->HasFlags(ObjectFlag::Placed));
    EXPECT_EQ(building->GetTileX(), 20);
    EXPECT_EQ(Spent(BuildingStatistic::SpentTotal), 0);
    EXPECT_TRUE(players.events.empty()) << "a building that stood before sends no first-placement notice";
}

// The hand-over of a dismantling: the refund with the building's condition, in 64 bits.
TEST_F(CopulaTest, ADismantledBuildingPaysItsRefundByItsCondition)
{
    struct SCase {
        int32_t cost;
        uint8_t percent;
        int hitPoints, maximum;
        int32_t refund;
    };
    const SCase cases[] = {
        {1000, 50, 300, 600, 250},
        {1000, 50, 600, 600, 500},
        {1999, 33, 1, 3, 219},                     // 65967 / 3 / 100, rounding down twice
        {60000000, 100, 600, 600, 60000000},       // percent x price passes 2^32
        {2000000000, 40, 59999, 60000, 799986666}, // and so does the product with the hit points
    };
    for (const SCase& c : cases) {
        services.records[kHall].numbers[BuildingValue::Cost] = c.cost;
        services.records[kHall].numbers[TemplateValue::MaxHitPoints] = c.maximum;
        CBuilding* building = Place(kHall, 12, 12);
        building->SetHighFlag(1, 0);
        building->SetStatusByte(c.percent);
        building->SetHitPoints(c.hitPoints);
        EXPECT_EQ(copula::SaleRefund(*building), uint64_t(c.refund)) << c.cost;

        CBuilding* copula = Place(kFrame, 12, 12);
        copula->SetOwner(owner);
        copula->SetLinkedBuilding(building);
        SBuildingData& d = copula->Data();
        d.buildTime = copula::kDismantle;
        d.state = copula::State::Opening;
        copula->SetCounterByte(copula::kBuilding, 10);
        players.money = 0;
        const std::vector<int32_t> states = Run(copula, 100);
        EXPECT_EQ(states, (std::vector<int32_t>{16, 18, 21})) << c.cost;
        EXPECT_FALSE(building->HasFlags(ObjectFlag::Placed)) << "taken off the map at the opening";
        EXPECT_TRUE(copula->HasFlags(ObjectFlag::Selected)) << "the building's selection passed to its copula";
        EXPECT_FALSE(copula->HasFlags(ObjectFlag::Placed));
        EXPECT_EQ(players.money, c.refund) << c.cost;
        EXPECT_EQ(copula->GetLinkedBuilding(), nullptr);
    }
    // Without a building the copula leaves without a refund.
    CBuilding* empty = Place(kFrame, 20, 20);
    empty->Data().buildTime = copula::kDismantle;
    empty->Data().state = copula::State::Closing;
    players.money = 0;
    Run(empty, 5);
    EXPECT_FALSE(empty->HasFlags(ObjectFlag::Placed));
    EXPECT_EQ(players.money, 0);
}

TEST_F(CopulaTest, AStorableBuildingWaitsForALifter)
{
    objtest::FakeRecord& stored = BuildingRecord(kStored, "Depot", eBuildingNone);
    stored.numbers[BuildingValue::BuildingFlags] = BuildingFlag::Storable;
    stored.numbers[BuildingValue::CopulaTemplate] = kFrame;
    for (auto [carried, staysItself] : {std::pair{-1, true}, {kPickUp, false}}) {
        stored.numbers[BuildingValue::CarriedTemplate] = carried;
        CBuilding* building = Place(kStored, 12, 12);
        CBuilding* copula = Place(kFrame, 12, 12);
        copula->SetLinkedBuilding(building);
        copula->Data().buildTime = copula::kDismantle;
        copula->Data().state = copula::State::Closing;
        copula->CopulaTick();
        if (staysItself) {
            EXPECT_EQ(copula->Data().state, copula::State::Stored);
            EXPECT_TRUE(copula->HasFlags(ObjectFlag::Placed)) << "the copula itself waits, holding the building";
            EXPECT_EQ(copula->GetLinkedBuilding(), building);
        } else {
            EXPECT_FALSE(copula->HasFlags(ObjectFlag::Placed));
            const std::vector<CGameObject*> waiting = Listed(ClassId::Building);
            CBuilding* pickUp = nullptr;
            for (CGameObject* object : waiting)
                if (object->GetTemplateRef() == kPickUp)
                    pickUp = CBuilding::From(object);
            ASSERT_NE(pickUp, nullptr) << "a pick-up copula stands for the building";
            EXPECT_EQ(pickUp->Data().state, copula::State::Stored);
            EXPECT_EQ(pickUp->GetLinkedBuilding(), building);
            EXPECT_EQ(pickUp->Data().buildTime, copula::kDismantle);
            EXPECT_EQ(pickUp->GetTileX(), 12);
        }
    }
}

// A copula placed over a fence takes away the corner and edge pieces its footprint covers: a
// corner whose four tiles it covers, an edge whose two tiles it covers; a piece it covers only in
// part stays, and so does one on the other layer.
TEST_F(CopulaTest, AFootprintTakesAwayTheFencePiecesItCovers)
{
    services.meshes["frame"]->footprints[0] = 0xCC00; // 2 x 2 tiles, anchored top left
    Record(kCorner, "Post", ClassId::Passive).numbers[PassiveValue::Flags] = int32_t(PassiveFlag::CornerPiece);
    Record(kEdge, "Rail", ClassId::Passive).numbers[PassiveValue::Flags] = int32_t(PassiveFlag::EdgePiece);
    struct SPiece {
        int32_t ref;
        int x, y, layer, state;
        bool taken;
    };
    const SPiece pieces[] = {
        {kCorner, 10, 10, 0, 2, true},  // its tiles (10..11, 10..11) all lie under the copula
        {kCorner, 10, 10, 1, 2, false}, // on the tunnel layer
        {kCorner, 11, 11, 0, 2, false}, // reaches out to (12, 12)
        {kEdge, 11, 10, 0, 3, true},    // (11, 10) and (10, 10)
        {kEdge, 11, 11, 0, 1, false},   // (11, 11) and (12, 11)
        {kEdge, 10, 10, 0, 7, false},   // no piece state of an edge
    };
    std::vector<CGameObject*> made;
    for (const SPiece& p : pieces) {
        auto* piece = static_cast<CPassive*>(ObjectServices::World().CreateObjectFromTemplate(p.ref, nullptr, 1));
        ASSERT_NE(piece, nullptr);
        piece->SetCellPosition(p.x, p.y, p.layer, 0, 1);
        piece->SetPieceState(p.state);
        made.push_back(piece);
    }
    CBuilding* copula = Place(kFrame, 10, 10);
    copula->ClearPiecesUnder(10, 10, 0, 0);
    for (size_t i = 0; i < made.size(); ++i) {
        EXPECT_EQ(!made[i]->HasFlags(ObjectFlag::Placed), pieces[i].taken) << i;
        made[i]->Release();
    }
}

// A mobile unit that turns back into its building: the building stands again on the tile, and
// its copula deploys it without cost on the upper layer when asked.
TEST_F(CopulaTest, AMobileUnitDeploysItsBuildingThroughACopula)
{
    players.money = 0;
    CBuilding* building = Make(kHall);
    building->SetOwner(owner);
    building->Data().endFlags = EndFlag::Converted;
    CBuilding* copula = Make(kFrame);
    copula->SetOwner(owner);
    copula->LinkDeploySite(building);
    EXPECT_EQ(copula->Data().timer, 10);
    copula->StartDeployFromMobile(20, 21, 0, 128);
    EXPECT_EQ(copula->Data().state, copula::State::Opening);
    EXPECT_TRUE(copula->HasFlags(ObjectFlag::Placed));
    EXPECT_EQ(building->Data().endFlags, 0);
    EXPECT_EQ(building->GetPosition().TileX(), 20);
    EXPECT_EQ(building->GetHeading(), 128);
    Run(copula, 40);
    EXPECT_FALSE(copula->HasFlags(ObjectFlag::Placed));
    EXPECT_TRUE(building->HasFlags(ObjectFlag::Placed));
    EXPECT_EQ(building->GetTileY(), 21);
    EXPECT_EQ(building->GetKind(), eBuildingPowerPlant);
    EXPECT_EQ(Spent(BuildingStatistic::SpentTotal), 0);
    EXPECT_TRUE(players.events.empty()) << "it stood on the map before";

    // Placed at once, without a copula.
    CBuilding* direct = Make(kHall);
    direct->PlaceDeployed(30, 31, 1, 64);
    EXPECT_TRUE(direct->HasFlags(ObjectFlag::Placed));
    EXPECT_EQ(direct->GetLayer(), 1);
    EXPECT_EQ(direct->GetTileX(), 30);
    EXPECT_EQ(direct->GetHeading(), 64);
}

// An airport of two parts: its construction starts the second part's construction beside it,
// each part with its own copula, the parts and the copulas partnered.
TEST_F(CopulaTest, AnAirportsConstructionStartsItsSecondPart)
{
    for (int32_t ref : {0xB0000, 0xB0001}) {
        objtest::FakeRecord& part = BuildingRecord(ref, "Airport", eBuildingAirport);
        part.numbers[BuildingValue::CopulaTemplate] = kFrame;
        part.numbers[BuildingValue::Cost] = 400;
        part.numbers[BuildingValue::BuildTime] = 60;
    }
    CBuilding* airport = Make(0xB0000);
    CBuilding* copula = Place(kFrame, 10, 10);
    copula->StartConstruction(airport, SMapPosition{12, 12, 0}, 0, 1, 0);
    CBuilding* second = airport->GetPartner();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetTemplateRef(), 0xB0001);
    EXPECT_EQ(second->GetPartner(), airport);
    CBuilding* secondCopula = copula->GetPartner();
    ASSERT_NE(secondCopula, nullptr);
    EXPECT_EQ(secondCopula->GetPartner(), copula);
    EXPECT_EQ(secondCopula->GetLinkedBuilding(), second);
    EXPECT_EQ(secondCopula->Data().state, copula::State::Opening);
    EXPECT_EQ(secondCopula->Data().paymentTotal, 400);
    EXPECT_EQ(secondCopula->Data().levelGround, 1);
    // The second part builds no third.
    EXPECT_EQ(secondCopula->GetPartner()->GetPartner(), secondCopula);
    EXPECT_EQ(second->GetPartner()->GetPartner(), second);
}

// An opening of one frame opens the copula on its first tick, which also raises the dust of a
// construction over each footprint tile; a deployment raises none.
TEST_F(CopulaTest, AOneFrameOpeningOpensAtOnceWithTheSiteDust)
{
    objtest::FakeMesh& frame = *services.meshes["frame"];
    frame.lengths[0] = 1;
    frame.footprints[0] = 0xCC00; // 2 x 2 tiles
    Record(0xC0000, "Dust", ClassId::AnimatedEffect).numbers[23] = 10;
    services.records[kFrame].numbers[BuildingValue::DustEffect] = 0xC0000;
    players.money = 99999;
    CBuilding* copula = StartSite(100, 100);
    copula->CopulaTick();
    EXPECT_EQ(copula->Data().state, copula::State::Working);
    std::vector<std::pair<int, int>> dust;
    for (CGameObject* effect : Listed(ClassId::AnimatedEffect))
        dust.emplace_back(effect->GetTileX(), effect->GetTileY());
    std::sort(dust.begin(), dust.end());
    EXPECT_EQ(dust, (std::vector<std::pair<int, int>>{{10, 10}, {10, 11}, {11, 10}, {11, 11}}));

    CBuilding* deployment = Place(kFrame, 20, 20);
    deployment->StartDeploySite(Make(kHall), SMapPosition{20, 20, 0}, 0);
    deployment->Data().state = copula::State::Opening;
    deployment->CopulaTick();
    EXPECT_EQ(Listed(ClassId::AnimatedEffect).size(), 4u) << "no dust without a paid construction";
}

// A lifter sets a carried copula down: when it only carried the building (the building's
// pick-up copula), the building's own copula takes over the site and waits its delay; else the
// carried copula itself stands on the site and waits.
TEST_F(CopulaTest, ACopulaSetDownByALifterWaitsOnTheSite)
{
    objtest::FakeRecord& stored = BuildingRecord(kStored, "Depot", eBuildingNone);
    stored.numbers[BuildingValue::BuildingFlags] = BuildingFlag::Storable;
    stored.numbers[BuildingValue::CarriedTemplate] = kPickUp;
    for (int32_t own : {int32_t(kFrame), -1}) {
        stored.numbers[BuildingValue::CopulaTemplate] = own;
        CBuilding* building = Make(kStored);
        CBuilding* carried = Make(kPickUp);
        carried->Data().kind = eBuildingCarried;
        carried->SetLinkedBuilding(building);
        carried->CGameObject::SetPosition(SMapPosition{uint16_t(TileCentre(15)), uint16_t(TileCentre(16)), 0},
                                          SDirection{}, 0);
        carried->SetDownSite(15, 16, 64, 7);
        EXPECT_EQ(carried->GetKind(), eBuildingCopula) << "its template's kind again";
        if (own != -1) {
            EXPECT_EQ(carried->GetLinkedBuilding(), nullptr);
            CBuilding* site = nullptr;
            for (CGameObject* object : Listed(ClassId::Building))
                if (object->GetTemplateRef() == kFrame && CBuilding::From(object)->GetLinkedBuilding() == building)
                    site = CBuilding::From(object);
            ASSERT_NE(site, nullptr) << "the building's own copula";
            EXPECT_EQ(site->Data().state, copula::State::Waiting);
            EXPECT_EQ(site->Data().timer, 47);
            EXPECT_EQ(site->GetTileX(), 15);
            EXPECT_EQ(site->GetHeading(), 64);
        } else {
            EXPECT_EQ(carried->GetLinkedBuilding(), building);
            EXPECT_TRUE(carried->HasFlags(ObjectFlag::Placed));
            EXPECT_EQ(carried->Data().state, copula::State::Waiting);
            EXPECT_EQ(carried->Data().timer, 47);
            EXPECT_EQ(carried->GetTileY(), 16);
        }
    }
}

// An order makes the building and its copula, which stands on the site and works; what has no
// copula to rise from is refused, and so is a copula itself.
TEST_F(CopulaTest, AnOrderRaisesTheBuildingFromItsCopulaOrIsRefused)
{
    BuildingRecord(0xD0000, "Shed", eBuildingNone); // no copula
    for (int32_t refused : {int32_t(kFrame), 0xD0000, kTank, -1, 0x7FFF0000})
        EXPECT_EQ(OrderConstruction(owner, refused, 20, 20, 0), nullptr) << std::hex << refused;
    EXPECT_TRUE(Listed(ClassId::Building).empty());

    players.money = 99999;
    services.records[kHall].numbers[BuildingValue::BuildTime] = 30;
    services.records[kHall].numbers[BuildingValue::Cost] = 300;
    CBuilding* copula = OrderConstruction(owner, kHall, 20, 21, 3);
    ASSERT_NE(copula, nullptr);
    EXPECT_TRUE(copula->HasFlags(ObjectFlag::Placed));
    EXPECT_EQ(copula->GetOwner(), owner);
    EXPECT_EQ(copula->Data().siteHeading, 192);
    EXPECT_EQ(copula->Data().levelGround, 1);
    CBuilding* building = copula->GetLinkedBuilding();
    ASSERT_NE(building, nullptr);
    building->AddRef();
    copula->AddRef();
    for (int tick = 0; tick < 60 && copula->HasFlags(ObjectFlag::Placed); ++tick)
        copula->Tick(0);
    EXPECT_FALSE(copula->HasFlags(ObjectFlag::Placed));
    EXPECT_TRUE(building->HasFlags(ObjectFlag::Placed));
    EXPECT_EQ(building->GetTileY(), 21);
    EXPECT_EQ(players.money, 99999 - 300);
    copula->Release();
    building->Release();
}

} // namespace
