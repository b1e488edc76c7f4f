// The world player's object lists: the live-object walk, unit accounting by way with limit
// weights and type counts, the kind-pattern count limits, platoon order, building numbers,
// research notices and the statistics snapshot.

#include "tests/players/players_fixture.h"

#include "players/player_object_services.h"
#include "players/type_count_limit.h"
#include "players/world/building_services.h"
#include "world/missions/results_data.h"

#include <algorithm>
#include <map>
#include <random>

namespace playertest {
namespace {

// The upper 16 bits of a reference name the table and the lower 16 the record, so the two part
// templates are records 1 and 2 of table 6.
constexpr int32_t kPartTemplate = 0x00060001;
constexpr int32_t kInnerTemplate = 0x00060002;
constexpr int32_t kShieldTable = 0x00070000;

// Only the reported class id differs between these types, so differences in how the lists treat
// them come from the id alone.
template <uint32_t Class>
class Classed : public RecordingActive {
public:
    uint32_t GetClassId() const override { return Class; }
};
using CivilUnit = Classed<ClassId::Unit>;
using MilitaryUnit = Classed<0x1300101>;
using DoubleListedUnit = Classed<0x700101 | ClassId::Unit>;
using CarryingUnit = Classed<ClassId::LinkedUnit>;
using Platoon = Classed<ClassId::Platoon>;

// Kinds, platoon numbers, carried objects and held units as the tests set them.
class FakeNeighbours : public CPlayerBuildingServices, public CPlayerObjectServices {
public:
    FakeNeighbours()
    {
        ProgramContext().Bind<CPlayerBuildingServices>(this);
        ProgramContext().Bind<CPlayerObjectServices>(this);
    }
    ~FakeNeighbours() override
    {
        ProgramContext().Bind<CPlayerBuildingServices>(nullptr);
        ProgramContext().Bind<CPlayerObjectServices>(nullptr);
    }
    // Asks count() first because operator[] would insert an entry for an unknown building; -1
    // stands for no kind.
    int GetBuildingKind(CGameObject* b) override { return kinds.count(b) ? kinds[b] : -1; }
    CGameObject* GetHeldUnit(CGameObject* b) override { return held.count(b) ? held[b] : nullptr; }
    void OnResearchCompleted(CGameObject* b, int32_t id) override { told.push_back({b, id}); }
    // A platoon without a number set by the test gets 0 here, since operator[] inserts a zero.
    int32_t GetPlatoonNumber(CGameObject* p) override { return numbers[p]; }
    CGameObject* GetCarriedObject(CGameObject* c) override { return carried.count(c) ? carried[c] : nullptr; }

    std::map<CGameObject*, int> kinds;
    std::map<CGameObject*, CGameObject*> held;
    std::map<CGameObject*, int32_t> numbers;
    std::map<CGameObject*, CGameObject*> carried;
    // Pairs of building and research in call order, so a test sees who was told as well as how
    // often.
    std::vector<std::pair<CGameObject*, int32_t>> told;
};

class RecordingInterface : public IGameInterface {
public:
    void OnUnitAdded(CGameObject*, int way, CGameObject*) override { log.push_back("added " + std::to_string(way)); }
    void OnUnitRemoved(CGameObject*) override { log.push_back("removed"); }
    void OnResearchCompleted(int32_t id, int silent) override
    {
        log.push_back("research " + std::to_string(id) + " " + std::to_string(silent));
    }
    // All three notices share one log, which lets a test check their order and not just their
    // number.
    std::vector<std::string> log;
};

class ListsTest : public PlayersTest {
protected:
    void SetUp() override
    {
        PlayersTest::SetUp();
        objtest::FakeRecord& unit = services.records[kUnitTemplate];
        // Every object made from kUnitTemplate weighs at least this 300 in the unit limits; the
        // expected counts below are built on it.
        unit.numbers[6] = 300; // price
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
    // Tells a list that does not exist (-1) from one that exists but is empty (0). The walk can
    // leave the second, while a removal that empties the list leaves the first.
    int Listed(CObjectRefArray** list) const { return *list == nullptr ? -1 : (*list)->GetCount(); }

    FakeNeighbours neighbours;
    CPlayer* me = nullptr;
    CWorldPlayer* wp = nullptr;
};

TEST_F(ListsTest, TheLiveWalkDropsDeadEntriesAndKeepsTheList)
{
    CObjectRefArray* none = nullptr;
    int32_t index = -1;
    // A list that was never created is a valid argument and ends the walk at once.
    EXPECT_EQ(NextLiveObject(&none, &index), 0);

    CivilUnit* a = MakeObject<CivilUnit>(wp);
    CivilUnit* dead = MakeObject<CivilUnit>(wp);
    CivilUnit* b = MakeObject<CivilUnit>(wp);
    for (CGameObject* unit :
         {static_cast<CGameObject*>(a), static_cast<CGameObject*>(dead), static_cast<CGameObject*>(b)})
        wp->AddUnit(unit, 0, nullptr);
    // Clearing Initialised is how these tests make a unit dead while the list still holds it.
    dead->ClearFlagBits(ObjectFlag::Initialised);
    std::vector<CGameObject*> seen;
    // The index starts at -1 because the call itself moves it to the next live entry; an increment
    // in the loop header would skip entries.
    for (int32_t i = -1; NextLiveObject(wp->GetUnitList(), &i);)
        seen.push_back((**wp->GetUnitList())[i]);
    EXPECT_EQ(seen, (std::vector<CGameObject*>{a, b}));
    // The walk removed the dead entry from the list and did not just step over it: three were
    // added and two remain.
    EXPECT_EQ(Listed(wp->GetUnitList()), 2);

    // All dead: the walk ends at once and leaves an empty list behind.
    a->ClearFlagBits(ObjectFlag::Initialised);
    b->ClearFlagBits(ObjectFlag::Initialised);
    index = -1;
    EXPECT_EQ(NextLiveObject(wp->GetUnitList(), &index), 0);
    EXPECT_EQ(Listed(wp->GetUnitList()), 0);
}

// Random removals among live and dead entries: the live walk keeps the order of what is left,
// every removed entry gives back its reference, and the list goes when its last entry does.
TEST_F(ListsTest, RemovalsTakeTheirEntryAndKeepTheOrderOfTheRest)
{
    // The fixed seed gives the same generator output on every run, so a failing round can be
    // repeated.
    std::mt19937 random(36);
    for (int round = 0; round < 20; ++round) {
        const int count = 1 + static_cast<int>(random() % 40);
        std::vector<CGameObject*> listed;
        for (int i = 0; i < count; ++i) {
            CivilUnit* unit = MakeObject<CivilUnit>(wp);
            wp->AddUnit(unit, 0, nullptr);
            listed.push_back(unit);
            // About one unit in four is dead before the first walk.
            if (random() % 4 == 0)
                unit->ClearFlagBits(ObjectFlag::Initialised);
        }
        // Removal follows the shuffled copy, while listed keeps the order of adding that the walk
        // has to show.
        std::vector<CGameObject*> order = listed;
        std::shuffle(order.begin(), order.end(), random);
        bool walked = false;
        for (CGameObject* gone : order) {
            // Taken anew for each unit, after earlier walks may already have dropped its entry and
            // the reference with it.
            const int32_t refs = gone->GetRefCount();
            wp->RemoveUnit(gone, 0);
            wp->RemoveUnit(gone, 0); // a second removal finds nothing
            listed.erase(std::find(listed.begin(), listed.end(), gone));
            // The list's reference goes, unless a walk has dropped the dead entry already.
            const bool stillListed = gone->HasFlags(ObjectFlag::Initialised) || !walked;
            // Example: a dead unit that is removed first still has its entry, so its count falls
            // by 1. One removed later lost its entry in the walk after the first removal, so its
            // count stays. A live unit always loses exactly 1, even though RemoveUnit was called
            // twice.
            EXPECT_EQ(gone->GetRefCount(), stillListed ? refs - 1 : refs);
            walked = true;

            std::vector<CGameObject*> live, seen;
            for (CGameObject* unit : listed)
                if (unit->HasFlags(ObjectFlag::Initialised))
                    live.push_back(unit);
            // This walk also changes the list: it drops the remaining dead entries, which is why
            // walked matters for the next removal.
            for (int32_t i = -1; NextLiveObject(wp->GetUnitList(), &i);)
                seen.push_back((**wp->GetUnitList())[i]);
            ASSERT_EQ(seen, live) << "round " << round;
        }
        // Holds even when the units removed last were dead. The walk has then left an empty list
        // behind, and a removal that finds no entry must still delete it.
        EXPECT_EQ(*wp->GetUnitList(), nullptr) << "the last removal deletes the list";
    }
}

TEST_F(ListsTest, UnitsAreCountedByTheWayTheyComeAndGo)
{
    // The way passed to AddUnit and RemoveUnit picks the statistics word and decides whether the
    // limits move. Adding and removing are listed apart because they differ: way 2 gives back on
    // removal what it never took on adding.
    struct Case {
        int way;
        int addWord;    // statistics word raised by AddUnit, -1 none
        bool counted;   // weights and type counts taken by AddUnit
        int removeWord; // raised by RemoveUnit, -1 none
        bool released;  // weights and type counts given back by RemoveUnit
    } cases[] = {
        {1, 19, true, 22, true},  {2, 19, false, 23, true},  {3, 20, true, 24, true},
        {4, 21, true, -1, false}, {5, -1, false, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.way);
        // The members are the switch that turns the group on, the limit and the current count; the
        // count starts at 0 for each case.
        me->militaryUnitsLimit = {1, 50000, 0};
        me->civilUnitsLimit = {1, 50000, 0};
        me->typeCountLimits.clear();
        // The new record starts with a count of 0, since the units of the previous case have been
        // taken off the list.
        me->SetTypeCountLimit(CUnitDesign(), 100); // every design
        wp->statistics.Reset();
        CivilUnit* civil = MakeObject<CivilUnit>(wp);
        MilitaryUnit* military = MakeObject<MilitaryUnit>(wp);

        wp->AddUnit(civil, c.way, nullptr);
        wp->AddUnit(military, c.way, nullptr);
        EXPECT_EQ(Listed(wp->GetUnitList()), 2);
        // One unit of each group at a price of 300. The class id decides the group, so neither
        // unit may show up in the other's count.
        EXPECT_EQ(me->civilUnitsLimit.count, c.counted ? 300 : 0);
        EXPECT_EQ(me->militaryUnitsLimit.count, c.counted ? 300 : 0);
        EXPECT_EQ(me->typeCountLimits[0].count, c.counted ? 2 : 0);
        if (c.addWord >= 0) {
            EXPECT_EQ(wp->statistics.words[c.addWord], 2);
        }

        wp->RemoveUnit(civil, c.way);
        wp->RemoveUnit(military, c.way);
        EXPECT_EQ(Listed(wp->GetUnitList()), -1) << "the emptied list is deleted";
        // Way 1 gives 300 - 300 = 0, way 4 keeps 300 because its removal releases nothing, and way
        // 2 ends at 0 - 300 = -300: the counts are not held at zero.
        const int32_t left = (c.counted ? 300 : 0) - (c.released ? 300 : 0);
        EXPECT_EQ(me->civilUnitsLimit.count, left);
        EXPECT_EQ(me->militaryUnitsLimit.count, left);
        // Two units stand behind each 300 of weight per group, so 300 / 150 = 2 and -300 / 150 =
        // -2 give the expected type count.
        EXPECT_EQ(me->typeCountLimits[0].count, left / 150);
        if (c.removeWord >= 0) {
            EXPECT_EQ(wp->statistics.words[c.removeWord], 2);
        }
        // Checked after both removals: way 1 raised the word by one per unit, and removing the
        // units does not take it back.
        EXPECT_EQ(wp->statistics.words[SPlayerStatistics::kFirstLevelWord], c.way == 1 ? 2 : 0);
    }

    // With both unit groups off only the statistics and the type counts move.
    me->militaryUnitsLimit = {0, 50000, 7};
    // Starting from 7 and not 0 makes any change to a switched-off group visible, downwards as
    // well.
    me->civilUnitsLimit = {0, 50000, 7};
    me->typeCountLimits[0].count = 0;
    CivilUnit* unit = MakeObject<CivilUnit>(wp);
    wp->AddUnit(unit, 1, nullptr);
    EXPECT_EQ(me->civilUnitsLimit.count, 7);
    EXPECT_EQ(me->typeCountLimits[0].count, 1);
    wp->RemoveUnit(unit, 1);
    EXPECT_EQ(me->civilUnitsLimit.count, 7);
    EXPECT_EQ(me->typeCountLimits[0].count, 0);
}

TEST_F(ListsTest, UnitsOfClass700101AreListedTwiceAndTheInterfaceHears)
{
    RecordingInterface gi;
    wp->SetInterface(&gi);
    DoubleListedUnit* unit = MakeObject<DoubleListedUnit>(wp);
    wp->AddUnit(unit, 1, nullptr);
    EXPECT_EQ(Listed(wp->GetUnitList()), 1);
    EXPECT_EQ(Listed(wp->GetClass700101UnitList()), 1);
    wp->RemoveUnit(unit, 1);
    EXPECT_EQ(Listed(wp->GetUnitList()), -1);
    // Both lists held only this unit, so one removal must empty and delete the two of them.
    EXPECT_EQ(Listed(wp->GetClass700101UnitList()), -1);
    // Removing what is not listed still counts.
    wp->RemoveUnit(unit, 2);
    // Way 2 raises word 23 although the unit is in no list any more, and the interface hears of it
    // a second time.
    EXPECT_EQ(wp->statistics.words[23], 1);
    EXPECT_EQ(gi.log, (std::vector<std::string>{"added 1", "removed", "removed"}));
    // The interface is a local of this test and the world player outlives it, so the pointer must
    // be cleared before the test returns.
    wp->SetInterface(nullptr);
}

TEST_F(ListsTest, TheLimitWeightIsThePriceWithShieldAndMounts)
{
    // Value 29 opens a mount point, 27 names the shield table and 28 the highest shield level. The
    // parts below set 27 to -1 and so have no shield to add.
    services.records[kUnitTemplate].numbers[29] = 1; // a mount point in place 0
    services.records[kUnitTemplate].numbers[27] = kShieldTable;
    services.records[kUnitTemplate].numbers[28] = 2;
    // Level 1 is record 1 of the shield table, and a shield's price is read from value 0, not from
    // value 6 as for units and parts.
    services.AddRecord(kShieldTable | 1, "Shield1", "", 0).numbers[0] = 250;
    objtest::FakeRecord& part = services.AddRecord(kPartTemplate, "Gun", "unit", int32_t(ClassId::Active));
    part.numbers[6] = 50;
    part.numbers[29] = 1;
    part.numbers[27] = -1;
    part.numbers[25] = -1;
    objtest::FakeRecord& inner = services.AddRecord(kInnerTemplate, "Ammo", "unit", int32_t(ClassId::Active));
    inner.numbers[6] = 7;
    inner.numbers[27] = -1;
    inner.numbers[25] = -1;

    MilitaryUnit* unit = MakeObject<MilitaryUnit>(wp);
    EXPECT_EQ(wp->GetUnitLimitWeight(unit), 300);
    unit->SetShield(1);
    // 300 for the unit and 250 for the level 1 shield.
    EXPECT_EQ(wp->GetUnitLimitWeight(unit), 550);
    auto* gun = new RecordingActive();
    ASSERT_EQ(gun->InitFromTemplate(kPartTemplate), 1);
    auto* ammo = new RecordingActive();
    ASSERT_EQ(ammo->InitFromTemplate(kInnerTemplate), 1);
    ASSERT_EQ(gun->MountObject(ammo, 0, 0), 1);
    ASSERT_EQ(unit->MountObject(gun, 0, 0), 1);
    // The test gives up its own references once the parts are mounted; from here on the mounts
    // keep them alive.
    ammo->Release();
    gun->Release();
    // The mounts are followed to any depth used here: 300 + 250 + 50 for the gun + 7 for the ammo
    // mounted on the gun = 607.
    EXPECT_EQ(wp->GetUnitLimitWeight(unit), 607);
    EXPECT_EQ(wp->GetMilitaryWeight(unit), 607);
    // The same unit weighs in one group only, so a military unit has no civil weight.
    EXPECT_EQ(wp->GetCivilWeight(unit), 0);

    // What does not count in the unit limits weighs nothing.
    EXPECT_EQ(wp->GetUnitLimitWeight(MakeObject<CarryingUnit>(wp)), 0);
    EXPECT_EQ(wp->GetUnitLimitWeight(MakeObject<RecordingActive>(wp)), 0);

    me->militaryUnitsLimit = {1, 5000, 1000};
    wp->ReleaseUnitLimitCount(unit);
    // 1000 - 607 = 393: the release takes off the full weight with shield and mounts, not the bare
    // price.
    EXPECT_EQ(me->militaryUnitsLimit.count, 393);
}

TEST_F(ListsTest, CountLimitsMatchTablesAndTheStricterRecordDecides)
{
    // Patterns name tables: a reference's record index does not matter.
    CUnitDesign pattern;
    pattern.templateRef = kUnitTemplate; // reduced to its table
    CivilUnit* a = MakeObject<CivilUnit>(wp);
    CivilUnit* b = MakeObject<CivilUnit>(wp);
    CivilUnit* dead = MakeObject<CivilUnit>(wp);
    CivilUnit* carried = MakeObject<CivilUnit>(wp);
    CivilUnit* heldUnit = MakeObject<CivilUnit>(wp);
    CarryingUnit* carrier = MakeObject<CarryingUnit>(wp);
    RecordingActive* hangar = MakeObject(wp);
    for (CGameObject* unit :
         {static_cast<CGameObject*>(a), static_cast<CGameObject*>(b), static_cast<CGameObject*>(dead)})
        wp->AddUnit(unit, 0, nullptr);
    dead->ClearFlagBits(ObjectFlag::Initialised);
    // The carrier goes into its own list; the unit it carries is in none and can be found only
    // through GetCarriedObject.
    wp->AddCarrierUnit(carrier);
    neighbours.carried[carrier] = carried;
    wp->AddBuilding(hangar, 0);
    neighbours.kinds[hangar] = 15;
    // The held unit is not listed either: it is reached through its building, which reports kind
    // 15.
    neighbours.held[hangar] = heldUnit;
    // Units whose counts were given back are not counted again.
    CivilUnit* released = MakeObject<CivilUnit>(wp);
    released->SetFlagBits(0x10000000);
    neighbours.carried[MakeObject<CarryingUnit>(wp)] = released;

    // The empty pattern matches every design. The dead unit is left out although the list still
    // holds it.
    EXPECT_EQ(me->CountObjectsOfKind(CUnitDesign()), 4); // a, b, the carried and the held unit
    me->SetTypeCountLimit(pattern, 5);
    // A second record with the same pattern is added beside the first and does not replace it.
    me->SetTypeCountLimit(pattern, 4);
    ASSERT_EQ(me->typeCountLimits.size(), 2u);
    EXPECT_EQ(me->typeCountLimits[0].pattern.templateRef, kUnitTemplate & int32_t(0xFFFF0000));
    // A new record counts the objects that exist already, so it starts at 4 and not at 0.
    EXPECT_EQ(me->typeCountLimits[0].count, 4);
    // With 4 objects the record of 5 still has room, but every matching record must agree, and 4
    // of 4 is full.
    EXPECT_EQ(me->CanAddObjectOfKind(a), 0) << "the record of 4 is full";
    // A limit of -1 deletes one matching record, the earliest, and leaves the other in force.
    me->SetTypeCountLimit(pattern, -1); // removes the first record (limit 5)
    ASSERT_EQ(me->typeCountLimits.size(), 1u);
    EXPECT_EQ(me->typeCountLimits[0].limit, 4);
    me->typeCountLimits[0].limit = 5;
    // Raising the limit to 5 with a count of 4 leaves room for exactly one more.
    EXPECT_EQ(me->CanAddObjectOfKind(a), 1);

    // A part wanted by the pattern must be there and of the wanted table.
    const struct {
        // A pattern part of -1 asks for nothing, so it accepts both a missing part and a present
        // one. 0x00060000 accepts 0x00060003 because the table halves are equal, and refuses
        // 0x00080001.
        int32_t patternPart, designPart;
        int matches;
    } parts[] = {{-1, -1, 1},
                 {-1, 0x00060003, 1},
                 {0x00060000, 0x00060003, 1},
                 {0x00060000, -1, 0},
                 {0x00060000, 0x00080001, 0}};
    for (const auto& c : parts) {
        STypeCountLimit record;
        record.pattern.parts[2][1] = c.patternPart;
        CUnitDesign design;
        design.templateRef = kUnitTemplate;
        design.parts[2][1] = c.designPart;
        EXPECT_EQ(CPlayer::MatchesTypeCountLimit(design, record), c.matches)
            << std::hex << c.patternPart << " " << c.designPart;
    }
}

TEST_F(ListsTest, PlatoonsStayInNumberOrderAndBuildingsGetTheLowestFreeNumber)
{
    std::vector<CGameObject*> platoons;
    // By index: platoon 0 has number 2, platoon 1 has 0, and platoons 2 and 3 share number 1.
    for (int32_t number : {2, 0, 1, 1}) {
        Platoon* platoon = MakeObject<Platoon>(wp);
        neighbours.numbers[platoon] = number;
        platoons.push_back(platoon);
    }
    services.AddRecord(kUnitTemplate + 1, "Unit2", "unit", int32_t(ClassId::Active));
    // The higher template must be in place before the platoon is added, because the position in
    // the list is chosen on adding.
    ASSERT_TRUE(platoons[3]->SwitchTemplate(kUnitTemplate + 1));
    // Platoon 3 goes in before platoon 2, its equal in number. Order of adding alone would leave 3
    // ahead of 2; the template has to decide.
    for (CGameObject* platoon : {platoons[3], platoons[0], platoons[1], platoons[2]})
        wp->AddPlatoon(platoon);
    std::vector<CGameObject*> order;
    for (int32_t i = -1; NextLiveObject(wp->GetPlatoonList(), &i);)
        order.push_back((**wp->GetPlatoonList())[i]);
    // The number-1 platoon of the higher template stays after the other number-1 one.
    EXPECT_EQ(order, (std::vector<CGameObject*>{platoons[1], platoons[2], platoons[3], platoons[0]}));

    RecordingActive* building = MakeObject(wp);
    auto* otherType = new RecordingActive();
    services.AddRecord(0x00090000, "Depot", "unit", int32_t(ClassId::Active));
    ASSERT_EQ(otherType->InitFromTemplate(0x00090000), 1);
    EXPECT_EQ(wp->AllocateBuildingNumber(building), 1);
    EXPECT_EQ(wp->AllocateBuildingNumber(building), 2);
    EXPECT_EQ(wp->AllocateBuildingNumber(building), 3);
    wp->ReleaseBuildingNumber(building, 2);
    // Release opened a gap at 2 between 1 and 3. The gap is filled first, and only then does the
    // next call go on to 4.
    EXPECT_EQ(wp->AllocateBuildingNumber(building), 2);
    EXPECT_EQ(wp->AllocateBuildingNumber(building), 4);
    // Numbers are kept per building type: the depot starts at 1 although the other type already
    // uses 1 to 4.
    EXPECT_EQ(wp->AllocateBuildingNumber(otherType), 1);
    wp->ReleaseBuildingNumber(otherType, 7); // not in use: nothing
    // Releasing the unused 7 left 1 taken and made no new gap, so 2 comes next.
    EXPECT_EQ(wp->AllocateBuildingNumber(otherType), 2);
    // This building was made with new and not through MakeObject, so the test has to drop the
    // reference itself.
    otherType->Release();
}

TEST_F(ListsTest, RemovingTheGateChoosesAnotherAndResearchIsAnnounced)
{
    // Overrides the two calls with outside effects, so the log shows when the world player makes
    // them.
    class Recording : public CWorldPlayer {
    public:
        int PlayTalk(int talk, int) override
        {
            log.push_back("talk " + std::to_string(talk));
            return 1;
        }
        void RefreshActiveGate() override { log.push_back("gate"); }
        std::vector<std::string> log;
    };
    Recording player;
    player.SetOwner(me);
    RecordingActive* gate = MakeObject(&player);
    RecordingActive* extension = MakeObject(&player);
    player.AddBuilding(gate, 0);
    player.AddSecondaryBuilding(nullptr, extension, 0, 0);
    // activeGate is set by hand here, so the reference that goes with it is taken by hand too.
    gate->AddRef();
    player.activeGate = gate;
    player.RemoveBuilding(gate);
    // Removal clears the field before or while it asks for a new gate. The override only logs and
    // chooses none, so the field stays null.
    EXPECT_EQ(player.activeGate, nullptr);
    EXPECT_EQ(player.log, std::vector<std::string>{"gate"});

    RecordingInterface gi;
    player.SetInterface(&gi);
    // The second argument is the silent flag. The silent research skips the statistics word and
    // the talk, yet the interface and the building are still told.
    player.OnResearchCompleted(2, 1);
    player.OnResearchCompleted(1, 0);
    EXPECT_EQ(player.statistics.words[18], 1) << "only a research that is not silent counts";
    EXPECT_EQ(player.log, (std::vector<std::string>{"gate", "talk 3"}));
    EXPECT_EQ(gi.log, (std::vector<std::string>{"research 2 1", "research 1 0"}));
    // Only the extension hears of the research: the gate has left the list by then.
    EXPECT_EQ(neighbours.told, (std::vector<std::pair<CGameObject*, int32_t>>{{extension, 2}, {extension, 1}}));
    player.SetInterface(nullptr); // the interface goes before the world player
    // The extension is still listed, so its reference is given back while the player and the
    // fixture both exist.
    player.ReleaseLists();
}

TEST_F(ListsTest, TheResultsTakeTheStatisticsOnceWithTheLiveUnits)
{
    // Fresh statistics score 0, so the values below come only from the words set here.
    EXPECT_EQ(wp->ComputeScore(), 0);
    me->SetName(u"Ann");
    me->money = 777;
    CivilUnit* onMap = MakeObject<CivilUnit>(wp);
    CivilUnit* offMap = MakeObject<CivilUnit>(wp);
    offMap->ClearFlagBits(ObjectFlag::Placed);
    wp->AddUnit(onMap, 0, nullptr);
    wp->AddUnit(offMap, 0, nullptr);
    // Points into the live statistics: each assignment changes what the next ComputeScore reads.
    int32_t* s = wp->statistics.words;
    s[19] = 10; // units added
    s[13] = 3;
    s[25 + 1] = 2; // own buildings destroyed (this is player 1)
    s[25 + 4] = 5;
    s[41 + 6] = 4;
    // ComputeScore reads these sums and does not build them, so they are set by hand: 2 + 5 = 7
    // from the words after 25, and 4 from those after 41.
    s[67] = 7; // the kill sums, as the snapshot fills them
    s[68] = 4;
    s[18] = 1;
    s[1] = 9000;
    s[20] = 6;
    // x = 5, y = 4: 2 * (10 + 6 + 4) - 3 * 2 + 5 * (5 + 2) + 4 + 6 = 79; x + y = 9 < 13.
    EXPECT_EQ(wp->ComputeScore(), 79);
    // Lowering words 19 and 13 from 10 and 3 to 1 and 0 brings their sum from 13 to 1, below x + y
    // = 9. The first term falls from 40 to 10, but 4 * 8 = 32 is added, so the score rises by 2.
    s[19] = 1;
    s[13] = 0;
    // 2 * (1 + 4) - 6 + 35 + 4 + 6 + 4 * (9 - 1) = 81.
    EXPECT_EQ(wp->ComputeScore(), 81);

    SnapshotResults(1, -1);
    ASSERT_GE(ResultsData().rows.GetCount(), 1);
    const SPlayerStatistics* row = nullptr;
    // The table may hold rows of other players; ownerValues[3] is compared with the player's index
    // to find the right one.
    for (const SPlayerStatistics& r : ResultsData().rows)
        if (r.ownerValues[3] == 1)
            row = &r;
    ASSERT_NE(row, nullptr);
    // offMap is listed and alive but not placed, so it does not count.
    EXPECT_EQ(row->words[SPlayerStatistics::kFirstLevelWord], 1) << "the unit on the map, counted once";
    EXPECT_EQ(row->words[67], 7);
    EXPECT_EQ(row->words[68], 4);
    // The snapshot stores the score in word 66, and it agrees with the last ComputeScore.
    EXPECT_EQ(row->words[66], 81);
    EXPECT_STREQ(row->name.GetText(), "Ann");
    EXPECT_EQ(row->ownerValues[6], 777);
    // The player's bit: index 1 gives 1 << 1 = 2.
    EXPECT_EQ(row->ownerValues[2], 1 << 1);
    // The results live outside the fixture, so they are cleared here to keep this row from
    // reaching a later test.
    ResetResultsData(1);
}

} // namespace
} // namespace playertest
