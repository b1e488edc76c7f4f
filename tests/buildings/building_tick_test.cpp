// The building's tick: the end countdowns and what ends them, the collapse into the ground, the
// power retry, the death routine with its dependants and held objects, and the removal stage.

#include <vector>

#include "objects/system/random_streams.h"
#include "objects_passive/passive.h"
#include "objects_special/collapsible_passive.h"
#include "objects_special/targeted_effect.h"
#include "tests/buildings/building_fixture.h"
#include "world/tiles/tile_planes.h"

using namespace buildingtest;

namespace {

// These tests drive buildings through Tick, Hit, OnRemoved and OnStage and watch two separate
// states: whether a building is alive and whether it still stands on the map. The end flags say
// which ending is running and the end countdown how long it takes; Tick answers 1 while the
// building goes on and 0 when that countdown has run out. A fatal hit can remove a building at
// once, let it sink or fall first, and start countdowns on the buildings that depend on it.
// Templates, ground heights and recorded events come from the fixture, so they must be set before
// the call that reads them.
constexpr int32_t kTower = 0x70010;
constexpr int32_t kControl = 0x70011;
constexpr int32_t kGenerator = 0x70012;
constexpr int32_t kCopula = 0x70013;

class BuildingTickTest : public BuildingTest {
protected:
    void SetUp() override
    {
        BuildingTest::SetUp();
        // The tower is the one template here whose death effect is a collapse: it stands for 10
        // ticks, then sinks for 20. The plain plant has no such setting and leaves the map as soon
        // as it dies.
        objtest::FakeRecord& tower = BuildingRecord(kTower, "Tower", eBuildingInert);
        tower.numbers[BuildingValue::DeathEffect] = kCollapse;
        tower.numbers[BuildingValue::Wreck] = kWreck;
        objtest::FakeRecord& collapse = Record(kCollapse, "Collapse", ClassId::SpawnSequence);
        collapse.numbers[CollapseValue::Enabled] = 1;
        collapse.numbers[CollapseValue::StandTime] = 10;
        collapse.numbers[CollapseValue::SinkTime] = 20;
        BuildingRecord(kControl, "Control", eBuildingBallisticControl);
        BuildingRecord(kGenerator, "Generator", eBuildingGenerator);
        BuildingRecord(kCopula, "Copula", eBuildingCopula);
    }
    void TearDown() override
    {
        // The owner goes before the fixture's own clean-up, and only if a test asked for one.
        // Tests that give it to a building must take it away again before they end.
        if (m_owner != nullptr)
            m_owner->Release();
        BuildingTest::TearDown();
    }
    CWorldPlayer* Owner()
    {
        if (m_owner == nullptr)
            m_owner = new CWorldPlayer;
        return m_owner;
    }
    // Not the same as being on the map: a collapsing or falling building is dead but still placed.
    static bool Alive(const CGameObject* object) { return object->HasFlags(ObjectFlag::Alive); }
    static bool OnMap(const CGameObject* object) { return object->HasFlags(ObjectFlag::Placed); }
    // The countdown of the chain destruction that the next draws of the game stream give.
    static std::vector<int> NextChainCountdowns(int n)
    {
        // The draws run on a copy of the stream's state, so looking ahead does not move the real
        // stream. The prediction holds only if nothing else draws from the game stream between
        // this call and the destruction.
        uint32_t state = RandomStates().state[RandomStream::Game];
        std::vector<int> countdowns;
        for (int i = 0; i < n; ++i)
            countdowns.push_back(DrawRandom(state) % 240);
        return countdowns;
    }

private:
    CWorldPlayer* m_owner = nullptr;
};

TEST_F(BuildingTickTest, AutodestructionShowsWholeSecondsAndDestroysAfterItsCountdown)
{
    CBuilding* b = Place(kPlant, 10, 10);
    b->StartEndCountdown(EndFlag::Autodestruction, 100); // game rate 20 x 5
    std::vector<int> refreshed;
    int tick = 0;
    // The tick that destroys the building answers 0 and is not counted. The countdown goes from
    // 100 to 0 in 100 ticks, and the next one finds it at 0.
    while (b->Tick(0) == 1) {
        ++tick;
        if (b->HasFlags(BuildingObjectFlag::Refresh))
            refreshed.push_back(b->Data().endCountdown);
        // Cleared after each tick, so that the flag seen next time was raised by that tick alone.
        b->ClearFlagBits(BuildingObjectFlag::Refresh);
        // Stops the test if the countdown never ends.
        ASSERT_LT(tick, 200);
    }
    EXPECT_EQ(tick, 100);
    // The first tick goes from 100 to 99, and 100 / 20 = 5 against 99 / 20 = 4 asks for a refresh.
    // The next change comes at 80 to 79.
    EXPECT_EQ(refreshed, (std::vector<int>{99, 79, 59, 39, 19})) << "old / 20 differs from new / 20";
    EXPECT_FALSE(Alive(b));
    EXPECT_FALSE(OnMap(b));
}

TEST_F(BuildingTickTest, OnlyCountdownBitsStartTheEndBranch)
{
    struct SCase {
        uint8_t endFlags;
        int result;
        bool alive;
    };
    // Marks alone tick normally (even with the countdown at 0); a countdown that ends with only a
    // mark beside it does nothing but answer 0; a chain destruction takes the hit points and 10.
    const SCase cases[] = {{0, 1, true},
                           {EndFlag::Replaced, 1, true},
                           {EndFlag::Converted | EndFlag::Replaced, 1, true},
                           {EndFlag::ChainDestruction | EndFlag::Replaced, 0, true},
                           {EndFlag::ChainDestruction, 0, false}};
    for (const SCase& c : cases) {
        CBuilding* b = Place(kPlant, 10, 10);
        // The bits are written directly, which allows combinations with a countdown of 0 that
        // starting a countdown in the usual way would not give.
        b->Data().endFlags = c.endFlags;
        b->Data().endCountdown = 0;
        EXPECT_EQ(b->Tick(0), c.result) << int(c.endFlags);
        EXPECT_EQ(Alive(b), c.alive) << int(c.endFlags);
        // The countdown must not run below 0, whichever branch was taken.
        EXPECT_EQ(b->Data().endCountdown, 0) << int(c.endFlags);
    }
}

TEST_F(BuildingTickTest, CollapseLeavesItsWreckThenSinksShakingAndGoes)
{
    // The ground is at 1000 and the building is raised to 1200, which leaves 200 to sink in 20
    // ticks, or 10 a tick.
    Planes().groundHeight[TileIndex(10, 10)] = 1000;
    CBuilding* b = Place(kTower, 10, 10);
    SMapPosition p = b->GetPosition();
    p.z = 1200;
    b->AssignPosition(p);
    b->Data().topPoint = p;
    // A sale is already running with 50 ticks left, so the checks below can tell that the collapse
    // replaces both its flag and its countdown.
    b->Data().endFlags = EndFlag::Selling;
    b->Data().endCountdown = 50;
    // Exactly its hit points: no damage left over for the wreck.
    b->Hit(nullptr, p, -1, 500, 0, 0, nullptr, 0);
    EXPECT_FALSE(Alive(b));
    ASSERT_TRUE(OnMap(b)) << "a collapsing building stays while it sinks";
    EXPECT_EQ(b->Data().endFlags, EndFlag::Collapsing) << "the sale is cancelled";
    EXPECT_TRUE(b->HasFlags(BuildingObjectFlag::RefreshOffer));
    EXPECT_EQ(b->Data().endCountdown, 30) << "delay 10 + sink time 20";
    EXPECT_EQ(b->Data().timer, 20);
    // The building is already dead, so another fatal hit must not start the countdown again or the
    // sinking would be prolonged.
    b->Hit(nullptr, p, -1, 10000, 0, 0, nullptr, 0);
    EXPECT_EQ(b->Data().endCountdown, 30) << "a second death changes nothing";

    std::vector<int> heights;
    int shaken = 0;
    for (int tick = 0; tick < 30; ++tick) {
        const bool wreckBefore = !Listed(ClassId::Passive).empty();
        ASSERT_EQ(b->Tick(0), 1);
        // Ten ticks take the countdown from 30 to 20. The eleventh, with index 10, finds it at 20,
        // leaves the wreck and makes the first step down.
        EXPECT_EQ(!Listed(ClassId::Passive).empty(), tick >= 10) << "the wreck comes when the countdown is 20";
        if (!wreckBefore && tick == 10) {
            ASSERT_EQ(Listed(ClassId::Passive).size(), 1u);
            EXPECT_NE(dynamic_cast<CPassive*>(Listed(ClassId::Passive)[0]), nullptr);
        }
        heights.push_back(b->GetPosition().z);
        // A low byte of 0x80 is the centre of the tile, so any other value means the building was
        // shaken aside on this tick.
        shaken += (b->GetPosition().x & 0xFF) != 0x80 ? 1 : 0;
    }
    for (int tick = 0; tick < 10; ++tick)
        EXPECT_EQ(heights[tick], 1200) << tick;
    // Index 10 gives 1190 and index 29 gives 1000, so the building reaches the ground on the last
    // sinking tick.
    for (int tick = 10; tick < 30; ++tick)
        EXPECT_EQ(heights[tick], 1200 - 10 * (tick - 9)) << "(1200 - 1000) / 20 a tick: " << tick;
    EXPECT_EQ(shaken, 10) << "every second sinking tick off the centre";

    // The countdown is used up after 30 ticks, and this one takes the building off the map. Its
    // position must end at the centre again, not at a shaken one.
    EXPECT_EQ(b->Tick(0), 0);
    EXPECT_FALSE(OnMap(b));
    EXPECT_EQ(b->GetPosition().x & 0xFF, 0x80);
    EXPECT_EQ(TileWord::Occupant(Planes().tileWord[TileIndex(10, 10)], 0), 4u) << "the wreck marks its tile";
}

TEST_F(BuildingTickTest, CarriedBuildingHighAboveItsLandingFallsInsteadOfDying)
{
    // The landing altitude is 100, and the building falls only when it is more than 30 above it:
    // 131 is enough, 130 is not.
    for (auto [z, falls] : {std::pair{131, true}, {130, false}}) {
        CBuilding* b = Place(kPlant, 10, 10);
        b->Data().kind = eBuildingCarried;
        b->Data().levelAltitude = 100;
        SMapPosition p = b->GetPosition();
        p.z = uint16_t(z);
        b->AssignPosition(p);
        b->Hit(nullptr, p, -1, 10000, 0, 0, nullptr, 0);
        // Both buildings are dead; the difference is that the falling one stays on the map and
        // keeps working until it is down.
        EXPECT_FALSE(Alive(b)) << z;
        EXPECT_EQ(OnMap(b), falls) << z;
        EXPECT_EQ(b->Data().state, falls ? BuildingState::Falling : 0) << z;
        EXPECT_EQ(b->Data().working, falls ? 1 : 0) << z;
    }
}

TEST_F(BuildingTickTest, PowerRetryEveryEightyTicksWhileSwitchedOn)
{
    BuildingRecord(0x900000, "Shop", eBuildingNone).numbers[BuildingValue::PowerNeed] = 10;
    CBuilding* b = Place(0x900000, 10, 10);
    b->SetOwner(Owner());
    b->Data().awaitingPower = 1;
    b->Data().working = 0; // a consumer that finds no network to join
    std::vector<int> notices;
    for (int tick = 1; tick <= 82; ++tick) {
        // Comparing the number of events before and after the tick shows whether this very tick
        // reported anything.
        const size_t before = players.events.size();
        ASSERT_EQ(b->Tick(0), 1);
        if (players.events.size() > before && players.events.back().second == TalkEvent::ObjectReport)
            notices.push_back(tick);
    }
    // The first tick tries at once and sets the countdown to 80. Ticks 2 to 81 bring it down to 0,
    // and tick 82 tries again.
    EXPECT_EQ(notices, (std::vector<int>{1, 82}));
    EXPECT_EQ(b->Data().powerRetryCountdown, 80);
    b->Data().switchedOn = 0;
    b->Tick(0);
    // While the building is switched off the countdown itself stands still, so the wait resumes
    // where it stopped.
    EXPECT_EQ(b->Data().powerRetryCountdown, 80) << "switched off: no retry";

    // A building that needs no power joins at its next try.
    CBuilding* hall = Place(kControl, 14, 10);
    // This template has no power need, so the first try succeeds without any network: the waiting
    // ends and the building works.
    hall->SetOwner(Owner());
    hall->Data().awaitingPower = 1;
    hall->Data().working = 0;
    hall->Tick(0);
    EXPECT_EQ(hall->Data().awaitingPower, 0);
    EXPECT_EQ(hall->Data().working, 1);
    // Both buildings must let go of the owner, which the clean-up releases.
    hall->SetOwner(nullptr);
    b->SetOwner(nullptr);
}

TEST_F(BuildingTickTest, DeathStartsTheChainDestructionOfDependants)
{
    struct SCase {
        int32_t ref;
        int32_t extensionTemplate;
        bool chain;
    };
    // A power plant only when it can have extensions; a ballistic control always.
    const SCase cases[] = {{kPlant, kGenerator, true}, {kPlant, -1, false}, {kControl, -1, true}};
    for (const SCase& c : cases) {
        // A template of -1 means the building cannot have extensions. The records are shared by
        // the cases, so the value is set anew each time.
        services.records[c.ref].numbers[BuildingValue::ExtensionTemplate] = c.extensionTemplate;
        CBuilding* parent = Place(c.ref, 10, 10);
        parent->SetOwner(Owner());
        CBuilding* extensions[2] = {Place(kGenerator, 11, 10), Place(kGenerator, 12, 10)};
        for (CBuilding* extension : extensions) {
            parent->Extensions().Add(extension);
            extension->SetParent(parent);
        }
        // A copula building a further extension of this parent, which is not on the map yet.
        CBuilding* copula = Place(kCopula, 13, 10);
        CBuilding* ordered = Make(kGenerator);
        // The ordered building knows its parent but is missing from the parent's extensions. It
        // can be reached only through the owner's list, by way of the copula linked to it.
        ordered->SetParent(parent);
        copula->SetLinkedBuilding(ordered);
        Owner()->AddKind12Building(copula);

        // Predicted before the hit, because the hit itself advances the stream. The draws go to
        // the two extensions in their order and then to the copula.
        const std::vector<int> expected = NextChainCountdowns(3);
        parent->Hit(nullptr, parent->GetPosition(), -1, 10000, 0, 0, nullptr, 0);
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(extensions[i]->Data().endFlags != 0, c.chain) << c.ref << " extension " << i;
            if (c.chain) {
                EXPECT_EQ(extensions[i]->Data().endCountdown, expected[size_t(i)]) << i;
            }
            // The links are cut whether or not a chain destruction follows, so that no extension
            // keeps pointing at a dead parent.
            EXPECT_EQ(extensions[i]->GetParent(), nullptr) << "the parent lets go of its extensions";
        }
        EXPECT_EQ(copula->Data().endFlags != 0, c.chain) << "the copula stands for its unplaced building";
        if (c.chain) {
            EXPECT_EQ(copula->Data().endCountdown, expected[2]);
        }
        // Takes the copula off the map and out of the owner's list; the cases share one owner, and
        // the next one must not find this copula there.
        copula->OnStage(0);
    }
}

TEST_F(BuildingTickTest, HeldUnitIsDestroyedWithTheBuildingOrTakenAwayQuietly)
{
    for (int killed : {1, 0}) {
        CBuilding* b = Place(kPlant, 10, 10);
        auto* unit = new CActive;
        ASSERT_EQ(unit->InitFromTemplate(kTank), 1);
        unit->SetCellPosition(10, 11, 0, 0, 1);
        ASSERT_TRUE(OnMap(unit));
        b->SetDockedUnit(unit);
        // Called directly, without a hit, so the damage to the unit can come only from the killed
        // argument.
        b->OnRemoved(killed);
        EXPECT_FALSE(OnMap(unit)) << killed;
        EXPECT_EQ(unit->GetHitPoints() < 50, killed == 1) << "only a killed building's unit takes damage";
        // The building gives up its reference first, then the test gives up its own.
        b->SetDockedUnit(nullptr);
        unit->Release();
    }
}

TEST_F(BuildingTickTest, RemovalLeavesTheParentTheOwnerAndTheSlotEffects)
{
    CBuilding* plant = Place(kPlant, 10, 10);
    CBuilding* generator = Place(kGenerator, 11, 10);
    // The link is made in both directions, as removal has to clear both: the entry in the parent's
    // array and the extension's pointer to its parent.
    plant->Extensions().Add(generator);
    generator->SetParent(plant);
    Record(0x70020, "Smoke", ClassId::TargetedEffect);
    auto* effect = new CTargetedEffect;
    ASSERT_EQ(effect->InitFromTemplate(0x70020), 1);
    generator->SetSlotEffect(0, effect);
    CBuilding* copula = Place(kCopula, 13, 10);
    copula->SetOwner(Owner());
    Owner()->AddKind12Building(copula);

    generator->OnStage(0);
    EXPECT_FALSE(OnMap(generator));
    EXPECT_EQ(plant->Extensions().GetCount(), 0);
    EXPECT_EQ(generator->GetParent(), nullptr);
    EXPECT_TRUE(plant->HasFlags(BuildingObjectFlag::RefreshOffer));
    EXPECT_EQ(generator->GetSlotEffect(0), nullptr);
    EXPECT_EQ(effect->GetState(), 3) << "the effect was set idle";
    // The one reference left is the test's own from creating the effect, released just below.
    EXPECT_EQ(effect->GetRefCount(), 1) << "and let go";
    effect->Release();

    copula->OnStage(0);
    const CObjectRefArray* copulas = *Owner()->GetKind12BuildingList();
    // A missing list passes as well as one without the copula, so the test does not depend on
    // whether an emptied list is kept.
    EXPECT_TRUE(copulas == nullptr || copulas->IndexOf(copula) < 0) << "the copula left its owner's list";
}

} // namespace
