// Construction sites: the opening, the price taken in instalments, waiting for money, the
// finished object placed in the site's place, the closing, the footprint and the saved form.
#include "objects_passive/construction_site.h"

#include "core/containers/ref_object.h"

#include "objects/active/active_services.h"
#include "world/services/object_world_service.h"
#include "world/world_list.h"
#include "tests/objects/object_fakes.h"
#include "tests/objects/object_round_trip.h"
#include "tests/world/world_fixture.h"

namespace {

using objtest::FakeRecord;

constexpr int32_t kSite = 0x10000;
constexpr int32_t kWall = 0x20000;
constexpr int32_t kDust = 0x30000;

// One payer, whose money the test holds; the talk messages it heard.
class CPayerAccount : public CActiveWorld {
public:
    int32_t GetMoney(CWorldPlayer*) override { return money; }
    void AddMoney(CWorldPlayer*, int32_t amount) override { money += amount; }
    void AddSpending(CWorldPlayer*, bool, int32_t amount) override { spent += amount; }
    void PlayTalk(CWorldPlayer*, int talk, int) override { talks.push_back(talk); }
    int32_t money = 0;
    int32_t spent = 0;
    std::vector<int> talks;
};

class CEffects : public IMapObjectServices {
public:
    void StartAnimatedEffect(int32_t ref, const SMapPosition&, int, uint16_t) override { started.push_back(ref); }
    std::vector<int32_t> started;
};

class ConstructionSiteTest : public worldtest::WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        WorldServices().objects = &effects;
        ProgramContext().Bind<CObjectWorld>(&service);
        ProgramContext().Bind<CActiveWorld>(&account);
        objtest::FakeMesh& mesh = services.AddMesh("site");
        mesh.lengths[0] = 3; // opening and closing
        mesh.lengths[1] = 5; // building
        services.AddMesh("wall");
        services.AddRecord(kSite, "site", "site", CConstructionSite::kClassId).numbers[SiteValue::OpeningEffect] =
            kDust;
        Wall(100, 100);
        world = new CWorld();
        ASSERT_EQ(world->NewLand(64, 64, 0, 0), 1);
        SetWorldSlot(0, world);
    }
    void TearDown() override
    {
        SetWorldSlot(0, nullptr);
        delete world;
        ProgramContext().Bind<CActiveWorld>(nullptr);
        ProgramContext().Bind<CObjectWorld>(nullptr);
        WorldTest::TearDown();
    }
    void Wall(int price, int time)
    {
        FakeRecord& wall = services.AddRecord(kWall, "wall", "wall", ClassId::Passive);
        wall.numbers[SiteValue::Price] = price;
        wall.numbers[SiteValue::BuildTime] = time;
    }
    // A site with its finished wall, started and placed on tile (10, 10); the test holds both.
    CConstructionSite* Open(CPassive** wallOut)
    {
        auto* wall = new CPassive;
        EXPECT_EQ(wall->InitFromTemplate(kWall), 1);
        auto* site = new CConstructionSite;
        EXPECT_EQ(site->InitFromTemplate(kSite), 1);
        site->SetPayer(reinterpret_cast<CWorldPlayer*>(&account));
        site->Start(wall);
        EXPECT_EQ(site->SetCellPosition(10, 10, 0, 0, 1), 1);
        *wallOut = wall;
        return site;
    }
    // Ticks until the site reaches a state (or a limit); the ticks taken.
    static int RunUntil(CConstructionSite* site, int state, int limit = 2000)
    {
        int ticks = 0;
        while (site->GetState() != state && ticks < limit) {
            site->Tick(0);
            ++ticks;
        }
        return ticks;
    }
    uint32_t LayerField(int x, int y) { return TileWord::Occupant(Planes().tileWord[TileIndex(x, y)], 0); }

    objtest::FakeServices services;
    CWorldObjectService service;
    CPayerAccount account;
    CEffects effects;
    CWorld* world = nullptr;
};

TEST_F(ConstructionSiteTest, OpensBuildsPaysAndPlacesTheFinishedObject)
{
    account.money = 1000;
    CPassive* wall = nullptr;
    CConstructionSite* site = Open(&wall);
    EXPECT_EQ(site->GetInstalment(), 100 / (100 / 20) + 1);
    EXPECT_EQ(site->GetLights(), 0);
    EXPECT_EQ(LayerField(10, 10), 4u) << "the site holds its footprint";
    EXPECT_EQ(RunUntil(site, CConstructionSite::eBuilding), 3) << "three opening frames";
    EXPECT_EQ(effects.started, (std::vector<int32_t>{kDust}));
    EXPECT_TRUE(site->GetStateByte() & CConstructionSite::kBuildingState);

    std::vector<int> paidAt;
    for (int tick = 0; site->GetState() == CConstructionSite::eBuilding && tick < 200; ++tick) {
        const int before = site->GetPaid();
        site->Tick(0);
        if (site->GetPaid() != before)
            paidAt.push_back(site->GetPaid());
    }
    // 21 at ticks 1, 21, 41, 61; the rest once fewer than 19 ticks are left.
    EXPECT_EQ(paidAt, (std::vector<int>{21, 42, 63, 84, 100}));
    EXPECT_EQ(account.money, 900);
    EXPECT_EQ(account.spent, 100);
    EXPECT_EQ(site->GetState(), CConstructionSite::eClosing);
    EXPECT_TRUE(wall->HasFlags(ObjectFlag::Placed));
    EXPECT_EQ(wall->GetPosition().TileX(), 10);
    EXPECT_EQ(wall->GetSeenMask(), site->GetSeenMask());

    // Closing runs the opening frames back, then the site goes and leaves the tile to the wall.
    site->AddRef();
    for (int i = 0; i < 3; ++i)
        site->Tick(0);
    EXPECT_FALSE(site->HasFlags(ObjectFlag::Placed));
    EXPECT_EQ(LayerField(10, 10), 4u);
    site->Release();
    site->Release();
    wall->OnStage(0);
    wall->Release();
}

TEST_F(ConstructionSiteTest, PriceDueByBuildTimeAndMoney)
{
    struct Case {
        int price, time, money;
        int instalment;
        int ticksToFinish; // building ticks; -1 still waiting after 300
        int moneyLeft;
    };
    const Case cases[] = {
        {60, 15, 100, 0, 15, 40},  // under 20 ticks: no instalments, all at the first payment tick
        {0, 40, 0, 1, 40, 0},      // nothing to pay
        {100, 100, 0, 21, -1, 0},  // no money: no progress at all
        {100, 100, 50, 21, -1, 0}, // money for part of it: everything is taken, then it waits
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.price << " " << c.time << " " << c.money);
        Wall(c.price, c.time);
        account = CPayerAccount{};
        account.money = c.money;
        CPassive* wall = nullptr;
        CConstructionSite* site = Open(&wall);
        EXPECT_EQ(site->GetInstalment(), c.instalment);
        RunUntil(site, CConstructionSite::eBuilding);
        const int ticks = RunUntil(site, CConstructionSite::eClosing, 300);
        EXPECT_EQ(ticks == 300 ? -1 : ticks, c.ticksToFinish);
        EXPECT_EQ(account.money, c.moneyLeft);
        if (c.ticksToFinish == -1) {
            EXPECT_TRUE(site->IsWaitingForMoney());
            EXPECT_FALSE(account.talks.empty());
            EXPECT_EQ(account.talks[0], 1);
        }
        site->OnStage(0);
        site->Release();
        wall->OnStage(0);
        wall->Release();
    }
}

TEST_F(ConstructionSiteTest, WaitingSiteContinuesWhereItStoppedWhenMoneyArrives)
{
    account.money = 30;
    CPassive* wall = nullptr;
    CConstructionSite* site = Open(&wall);
    RunUntil(site, CConstructionSite::eBuilding);
    for (int i = 0; i < 70; ++i)
        site->Tick(0);
    // Payment ticks every 21 ticks: 21 at the first, then 9 of 21 at the 22nd, where it stopped.
    EXPECT_EQ(site->GetPaid(), 30);
    EXPECT_EQ(site->GetRemainingTime(), 79);
    EXPECT_EQ(account.talks, (std::vector<int>{1, 1, 1})) << "told at every payment tick that fell short";
    account.money = 500;
    const int ticks = RunUntil(site, CConstructionSite::eClosing, 300);
    // Waiting until the next payment tick (the 85th), then the 79 building ticks that were left.
    EXPECT_EQ(ticks, 85 - 70 + 78);
    EXPECT_EQ(account.money, 430);
    site->OnStage(0);
    site->Release();
    wall->OnStage(0);
    wall->Release();
}

TEST_F(ConstructionSiteTest, RemovedBeforeItsEndFreesItsFootprintOnlyWhenTheObjectIsNotThere)
{
    account.money = 1000;
    CPassive* wall = nullptr;
    CConstructionSite* site = Open(&wall);
    RunUntil(site, CConstructionSite::eBuilding);
    site->Tick(0);
    site->OnStage(0);
    EXPECT_EQ(LayerField(10, 10), 0u) << "an unfinished site leaves a free tile";
    site->Release();
    wall->Release();
}

// Joinable pieces of one type table (records 0-5 the variants, 6 a site of the table): a site
// placed between two pieces joins them to itself; a piece turns to its neighbours' bend.
TEST_F(ConstructionSiteTest, AJoinableSiteJoinsThePiecesAroundIt)
{
    constexpr int32_t kPieces = 0x50000;
    constexpr int32_t kOtherPieces = 0x60000;
    for (int32_t table : {kPieces, kOtherPieces})
        for (int variant = 0; variant < 6; ++variant)
            services.AddRecord(table + variant, "piece", "wall", ClassId::Passive).numbers[PassiveValue::Flags] =
                PassiveFlag::Joinable;
    services.AddRecord(kPieces + 6, "site", "site", CConstructionSite::kClassId).numbers[PassiveValue::Flags] =
        PassiveFlag::Joinable;
    const auto place = [](int32_t ref, int x, int y) {
        auto* piece = new CPassive;
        EXPECT_EQ(piece->InitFromTemplate(ref), 1);
        EXPECT_EQ(piece->SetCellPosition(x, y, 0, 0, 1), 1);
        return TRefPtr<CPassive>::Adopt(piece);
    };
    const TRefPtr<CPassive> above = place(kPieces, 10, 9);
    const TRefPtr<CPassive> right = place(kPieces, 11, 10);
    const TRefPtr<CPassive> stranger = place(kOtherPieces, 9, 10);

    auto* wall = new CPassive;
    ASSERT_EQ(wall->InitFromTemplate(kWall), 1);
    auto* site = new CConstructionSite;
    ASSERT_EQ(site->InitFromTemplate(kPieces + 6), 1);
    site->SetPayer(reinterpret_cast<CWorldPlayer*>(&account));
    site->Start(wall);
    ASSERT_EQ(site->SetCellPosition(10, 10, 0, 0, 1), 1);

    // Each piece now ends toward the site: the one above points down (quarter 0), the one to the
    // right points left (quarter 1). The piece of another table and the site stay as they were.
    const struct {
        const CPassive* piece;
        int32_t ref;
        int heading;
    } expected[] = {{above.Get(), kPieces + 1, 0}, {right.Get(), kPieces + 1, 64}, {stranger.Get(), kOtherPieces, 0}};
    for (const auto& e : expected) {
        EXPECT_EQ(e.piece->GetTemplateRef(), e.ref);
        EXPECT_EQ(e.piece->GetDirection().heading, e.heading);
    }
    EXPECT_EQ(site->GetTemplateRef(), kPieces + 6);

    // A lone piece with neighbours above and to the right becomes the bend, heading 128, and
    // then no longer changes.
    const TRefPtr<CPassive> corner = place(kPieces, 30, 30);
    const TRefPtr<CPassive> up = place(kPieces, 30, 29);
    const TRefPtr<CPassive> side = place(kPieces, 31, 30);
    EXPECT_EQ(JoinNeighbourMask(kPieces, 30, 30, 0), 3u);
    EXPECT_EQ(JoinNeighbourMask(kPieces, 30, 30, 1), 0u) << "another layer";
    corner->Rejoin();
    EXPECT_EQ(corner->GetTemplateRef(), kPieces + 3);
    EXPECT_EQ(corner->GetDirection().heading, 128);
    corner->Rejoin();
    EXPECT_EQ(corner->GetTemplateRef(), kPieces + 3);

    // A variant whose record is missing leaves the template (the heading may have turned).
    const TRefPtr<CPassive> lone = place(kOtherPieces + 5, 40, 40);
    services.records.erase(kOtherPieces + 1);
    const TRefPtr<CPassive> next = place(kOtherPieces, 40, 41);
    next->Rejoin();
    EXPECT_EQ(next->GetTemplateRef(), kOtherPieces);

    for (CPassive* piece :
         {above.Get(), right.Get(), stranger.Get(), corner.Get(), up.Get(), side.Get(), lone.Get(), next.Get()})
        piece->OnStage(0);
    site->OnStage(0);
    site->Release();
    wall->Release();
}

TEST_F(ConstructionSiteTest, SavedFormRoundTrips)
{
    account.money = 50;
    CPassive* wall = nullptr;
    CConstructionSite* site = Open(&wall);
    RunUntil(site, CConstructionSite::eBuilding);
    for (int i = 0; i < 30; ++i)
        site->Tick(0);
    const std::vector<uint8_t> first = objecttest::SaveObject(site);
    CRefPersistent* loaded = objecttest::LoadObject(first);
    ASSERT_NE(loaded, nullptr);
    auto* copy = static_cast<CConstructionSite*>(loaded);
    EXPECT_EQ(copy->GetState(), site->GetState());
    EXPECT_EQ(copy->GetPaid(), site->GetPaid());
    EXPECT_EQ(copy->GetRemainingTime(), site->GetRemainingTime());
    EXPECT_EQ(copy->IsWaitingForMoney(), site->IsWaitingForMoney());
    ASSERT_NE(copy->GetFinishedObject(), nullptr);
    EXPECT_EQ(copy->GetFinishedObject()->GetTemplateRef(), kWall);
    EXPECT_EQ(objecttest::SaveObject(loaded).size(), first.size());
    loaded->Release();
    site->OnStage(0);
    site->Release();
    wall->Release();
}

} // namespace
