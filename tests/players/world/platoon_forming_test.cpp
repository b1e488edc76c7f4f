// Platoon forming: which selections form a platoon, the identity (template and number) a new
// platoon takes, merging selected platoons and the start command the platoon gets.

#include "tests/players/players_fixture.h"

#include "objects/parameters/parameter_database.h"
#include "players/player_object_services.h"
#include "players/race_table.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace platoon_forming_test {
namespace {

using namespace playertest;

// Forms platoons from selections through a world player and checks who joins, which template and
// number the platoon gets and which start command it runs. The world player reaches platoons
// through FakePlatoonServices, bound in SetUp, which creates FakePlatoon objects and counts
// members by scanning the shared list everything. Membership is just the platoon link of each
// object, so an object missing from that list is neither counted nor handed over. UseRace()
// supplies the race record that names the platoon templates, and Form() tells success from failure
// by whether the services created a platoon.
constexpr int32_t kTemplateA = 0x00090000;
// UseRace() links only kTemplateA, yet the identity test expects this template as a choice too, so
// its reference has to stay the one directly after it.
constexpr int32_t kTemplateB = 0x00090001;

// A stand-in platoon: its members are the objects whose platoon link points to it; it records the
// commands it runs and hands its standing members over when it joins another platoon.
class FakePlatoon : public CActive {
public:
    static constexpr CTypeMask kClassId = ClassId::Platoon;
    uint32_t GetClassId() const override { return kClassId; }
    int ExecuteCommand(CCommand* command) override
    {
        commands.push_back({command->GetNumber(), command->m_bytes[0]});
        return 1;
    }
    int SetPlatoon(CActive* other, int) override;
    std::vector<std::pair<int, int>> commands;
    int32_t number = -1;
    std::vector<CActive*>* everything = nullptr;
};

// Moves the link of every standing member to the other platoon. Busy members keep their link, so
// this platoon may still have members afterwards and then does not count as emptied.
int FakePlatoon::SetPlatoon(CActive* other, int)
{
    for (CActive* object : *everything)
        if (object->GetPlatoon() == this && object->IsBusy() == 0)
            object->SetPlatoonRaw(other);
    return 1;
}

class BusyUnit : public CActive {
public:
    int IsBusy() override { return 1; }
};

class Building : public CActive {
public:
    uint32_t GetClassId() const override { return ClassId::Building; }
};

class FakePlatoonServices : public CPlayerObjectServices {
public:
    CGameObject* CreatePlatoon(int32_t templateRef, int32_t number) override
    {
        auto* platoon = new FakePlatoon;
        platoon->InitFromTemplate(templateRef);
        platoon->number = number;
        platoon->everything = &everything;
        platoon->SetFlagBits(ObjectFlag::Alive);
        created.push_back(platoon);
        // The reference from new goes to the caller, and this second one stays with created until
        // TearDown, so tests can inspect a platoon whatever the world player does with it.
        platoon->AddRef(); // the test keeps one
        return platoon;
    }
    // Changes the identity of a platoon that already exists. Member links point to the object, not
    // to its template or number, so they stay valid.
    void SetPlatoonIdentity(CGameObject* platoon, int32_t templateRef, int32_t number) override
    {
        auto* p = static_cast<FakePlatoon*>(platoon);
        p->InitFromTemplate(templateRef);
        p->number = number;
    }
    int32_t GetPlatoonNumber(CGameObject* platoon) override { return static_cast<FakePlatoon*>(platoon)->number; }
    int32_t GetPlatoonMemberCount(CGameObject* platoon) override
    {
        int32_t n = 0;
        for (CActive* object : everything)
            n += object->GetPlatoon() == platoon ? 1 : 0;
        return n;
    }
    std::vector<FakePlatoon*> created;
    std::vector<CActive*> everything;
};

// Each of the 14 links takes two values, 12 + 2 * link and 13 + 2 * link, so the last pair is 38
// and 39 of the 45. A number of -1 means no link; only the platoon templates link is then filled
// in.
SParameterRecord RaceRecord(int32_t platoons)
{
    SParameterRecord record;
    record.name = "RaceTst";
    record.values.resize(45);
    record.values[0].kind = 1;
    record.values[0].text = "Tst";
    for (int link = 0; link < 14; ++link) {
        record.values[size_t(12 + 2 * link)].kind = 1;
        record.values[size_t(13 + 2 * link)].number = -1;
    }
    record.values[13 + 2 * int(ERaceLink::PlatoonTemplates)].number = platoons;
    return record;
}

class PlatoonFormingTest : public PlayersTest {
protected:
    void SetUp() override
    {
        PlayersTest::SetUp();
        services.AddRecord(kTemplateA, "PlatoonA", "unit");
        services.AddRecord(kTemplateB, "PlatoonB", "unit");
        UseRace(kTemplateA);
        EnterWorld(0, 0, 0, 64, 64);
        me = EnterPlayer(1);
        // Has to match the race number of the table that UseRace() builds, or the player would not
        // find its platoon templates.
        me->race = 0;
        wp = me->GetWorldPlayer(0);
        other = EnterPlayer(2)->GetWorldPlayer(0);
        ProgramContext().Bind<CPlayerObjectServices>(&platoons);
    }
    void TearDown() override
    {
        ProgramContext().Bind<CPlayerObjectServices>(nullptr);
        // The links are cleared while the platoons still exist, so no unit is left pointing to one
        // that the loop below releases.
        for (CActive* object : platoons.everything)
            object->SetPlatoonRaw(nullptr);
        for (FakePlatoon* p : platoons.created) {
            wp->RemovePlatoon(p);
            p->Release();
        }
        RaceTable().Clear();
        PlayersTest::TearDown();
    }
    void UseRace(int32_t platoonTemplates)
    {
        CParameterDatabase database;
        SParameterTable table;
        table.race = 0;
        table.category = 10;
        table.records.push_back(RaceRecord(platoonTemplates));
        database.GetTables().push_back(table);
        RaceTable().Build(database);
    }
    template <class T = CActive>
    T* Unit(CWorldPlayer* owner, int activeFlag = 1)
    {
        T* unit = MakeObject<T>(owner);
        unit->SetActiveFlag(activeFlag);
        platoons.everything.push_back(unit);
        return unit;
    }
    FakePlatoon* Existing(int32_t templateRef, int32_t number)
    {
        auto* p = static_cast<FakePlatoon*>(platoons.CreatePlatoon(templateRef, number));
        // Gives up the caller's reference at once; the one kept in created holds the platoon alive
        // for the lines that follow.
        p->Release();
        p->SetOwner(wp);
        wp->AddPlatoon(p);
        return p;
    }
    FakePlatoon* Form(std::initializer_list<CActive*> objects)
    {
        CObjectRefArray list;
        for (CActive* object : objects)
            list.Add(object);
        // Compares the count before and after, so a platoon from an earlier call is not mistaken
        // for a new one.
        const size_t before = platoons.created.size();
        wp->FormPlatoon(list);
        return platoons.created.size() > before ? platoons.created.back() : nullptr;
    }

    FakePlatoonServices platoons;
    CPlayer* me = nullptr;
    CWorldPlayer* wp = nullptr;
    CWorldPlayer* other = nullptr;
};

TEST_F(PlatoonFormingTest, SelectionsThatFormNothing)
{
    CActive* unit = Unit(wp);
    EXPECT_EQ(Form({}), nullptr);
    EXPECT_EQ(Form({Unit<Building>(wp), unit}), nullptr) << "a selection that starts with a building";
    EXPECT_EQ(Form({Unit<BusyUnit>(wp), Unit<BusyUnit>(wp)}), nullptr) << "every object busy";
    // Replaces the race table for the rest of the test, so the selections that must fail for other
    // reasons come first.
    UseRace(-1);
    EXPECT_EQ(Form({unit, Unit(wp)}), nullptr) << "a race without platoon templates";
    EXPECT_EQ(unit->GetPlatoon(), nullptr);
}

TEST_F(PlatoonFormingTest, OnlyThePlayersOwnUnitsJoinAndThePlatoonIsListedAndStarted)
{
    CActive* a = Unit(wp);
    CActive* foreign = Unit(other);
    CActive* b = Unit(wp);
    FakePlatoon* p = Form({a, foreign, b});
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(a->GetPlatoon(), p);
    EXPECT_EQ(b->GetPlatoon(), p);
    EXPECT_EQ(foreign->GetPlatoon(), nullptr) << "another player's unit stays out";
    EXPECT_EQ(p->GetOwner(), wp);
    ASSERT_NE(*wp->GetPlatoonList(), nullptr);
    EXPECT_EQ((*wp->GetPlatoonList())->IndexOf(p), 0);
    ASSERT_EQ(p->commands.size(), 1u);
    EXPECT_EQ(p->commands[0].first, 51);
}

TEST_F(PlatoonFormingTest, StartCommandSaysWhetherAnyUnitIsActive)
{
    // The byte is 1 as soon as one unit has its active flag set: 0 and 1 give 1, only 0 and 0 give
    // 0.
    const struct {
        int first, second, byte;
    } cases[] = {{0, 0, 0}, {0, 1, 1}, {1, 1, 1}};
    for (const auto& c : cases) {
        FakePlatoon* p = Form({Unit(wp, c.first), Unit(wp, c.second)});
        ASSERT_NE(p, nullptr);
        ASSERT_EQ(p->commands.size(), 1u);
        EXPECT_EQ(p->commands[0].second, c.byte) << c.first << " " << c.second;
    }
}

TEST_F(PlatoonFormingTest, NewIdentityTakesTheLeastUsedTemplateAndTheLowestFreeNumber)
{
    int32_t ref = 0, number = 0;
    ASSERT_TRUE(wp->ChooseNewPlatoonIdentity(&ref, &number));
    EXPECT_EQ(ref, kTemplateA);
    EXPECT_EQ(number, 0);
    Existing(kTemplateA, 0);
    // Template A now has two platoons and B none, so B is the least used and its numbers start at
    // 0. Once B has one and a1 has left the walk, the count is one each, and A wins with 1 as its
    // lowest free number.
    FakePlatoon* a1 = Existing(kTemplateA, 1);
    wp->ChooseNewPlatoonIdentity(&ref, &number);
    EXPECT_EQ(ref, kTemplateB);
    EXPECT_EQ(number, 0);
    Existing(kTemplateB, 0);
    a1->ClearFlagBits(ObjectFlag::Initialised); // a dead platoon leaves the walk
    wp->ChooseNewPlatoonIdentity(&ref, &number);
    EXPECT_EQ(ref, kTemplateA) << "one each: the lowest index";
    EXPECT_EQ(number, 1);
    // Empty platoons count only for a new platoon, not for the identity it keeps.
    wp->ChoosePlatoonIdentity(&ref, &number);
    EXPECT_EQ(ref, kTemplateA);
    EXPECT_EQ(number, 0);
}

TEST_F(PlatoonFormingTest, MergedPlatoonsHandOverTheirFreeMembersAndTheFirstEmptiedOnesIdentity)
{
    FakePlatoon* first = Existing(kTemplateB, 4);
    FakePlatoon* second = Existing(kTemplateA, 2);
    CActive* a = Unit(wp);
    a->SetPlatoonRaw(first);
    CActive* b = Unit<BusyUnit>(wp);
    b->SetPlatoonRaw(second);
    CActive* c = Unit(wp);
    c->SetPlatoonRaw(second);
    // The platoon first loses its only member and is emptied; second keeps the busy b and is not.
    // The new platoon therefore takes template B and number 4. A fresh choice would have given
    // number 0, which is free for both templates, so the 4 proves that the identity was inherited.
    FakePlatoon* p = Form({first, second});
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(a->GetPlatoon(), p);
    EXPECT_EQ(c->GetPlatoon(), p);
    EXPECT_EQ(b->GetPlatoon(), second) << "a busy member stays";
    EXPECT_EQ(p->GetTemplateRef(), kTemplateB);
    EXPECT_EQ(p->number, 4);
}

} // namespace
} // namespace platoon_forming_test
