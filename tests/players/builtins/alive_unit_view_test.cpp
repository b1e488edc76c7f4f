// The alive-unit view against an independent reading of the unit list over random deaths,
// revivals, uninitialisations, hand-overs and new units, with the view kept warm between the
// changes so that every kind of change has to be noticed; and the built-ins that use it.
#include "tests/players/builtins/player_builtins_fixture.h"

#include "players/builtins/alive_unit_view.h"
#include "world/tiles/cell_lists.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace playerbuiltinstest {
namespace {

class AliveUnitViewTest : public PlayerBuiltinsTest {
protected:
    void SetUp() override
    {
        PlayerBuiltinsTest::SetUp();
        CWorld* world = EnterWorld(0, 0, 0, 64, 64);
        me = EnterWorldPlayer(0, world);
        other = EnterWorldPlayer(1, world);
    }
    FakeUnit* Unit(CWorldPlayer* owner)
    {
        FakeUnit* unit = MakeObject<FakeUnit>(owner);
        owner->AddUnit(unit, 0, nullptr);
        return unit;
    }
    // From its owner's unit list to the end of the new owner's, as a hand-over moves it.
    static void MoveUnit(FakeUnit* unit, CWorldPlayer* to)
    {
        unit->GetOwner()->RemoveUnit(unit, 0);
        unit->SetOwner(to);
        to->AddUnit(unit, 0, nullptr);
    }
    // What the list says without walking it the built-ins' way (nothing is dropped).
    static std::vector<CGameObject*> AliveInList(CWorldPlayer& worldPlayer)
    {
        std::vector<CGameObject*> alive;
        if (CObjectRefArray* list = *worldPlayer.GetUnitList())
            for (CGameObject* entry : *list)
                if (entry != nullptr && entry->HasFlags(ObjectFlag::Initialised | ObjectFlag::Alive))
                    alive.push_back(entry);
        return alive;
    }
    CWorldPlayer* me = nullptr;
    CWorldPlayer* other = nullptr;
};

TEST_F(AliveUnitViewTest, AgreesWithTheListOverRandomChanges)
{
    std::mt19937 random(20261218);
    CAliveUnitView view;
    std::vector<FakeUnit*> units;
    for (int i = 0; i < 40; ++i)
        units.push_back(Unit(i % 3 == 0 ? other : me));
    int deaths = 0, handOvers = 0, largest = 0, smallest = 1 << 30;
    uint64_t queries = 0;
    for (int step = 0; step < 600; ++step) {
        FakeUnit* unit = units[random() % units.size()];
        switch (random() % 6) {
        case 0:
            if (unit->HasFlags(ObjectFlag::Alive))
                ++deaths;
            unit->ClearFlagBits(ObjectFlag::Alive);
            break;
        case 1:
            unit->SetFlagBits(ObjectFlag::Alive);
            break;
        case 2:
            // Dead for good: the next walk drops the entry.
            if (random() % 4 == 0)
                unit->ClearFlagBits(ObjectFlag::Initialised);
            break;
        case 3:
            // Two units swap owners: no flag changes and both lists keep their lengths, only
            // their entries tell.
            if (unit->HasFlags(ObjectFlag::Initialised)) {
                CWorldPlayer* from = unit->GetOwner();
                CWorldPlayer* to = from == me ? other : me;
                FakeUnit* back = units[random() % units.size()];
                MoveUnit(unit, to);
                if (back != unit && back->GetOwner() == to && back->HasFlags(ObjectFlag::Initialised))
                    MoveUnit(back, from);
                ++handOvers;
            }
            break;
        case 4:
            units.push_back(Unit(random() % 2 == 0 ? me : other));
            break;
        default:
            break; // no change: the view must be reused as it stands
        }
        for (CWorldPlayer* owner : {me, other}) {
            const std::vector<CGameObject*> expected = AliveInList(*owner);
            ASSERT_EQ(view.Count(*owner), int(expected.size())) << "step " << step;
            // Half of the steps read the whole list, the others a few entries, so that views
            // built at different moments are checked against later changes.
            const int reads = step % 2 == 0 ? int(expected.size()) + 2 : 3;
            for (int k = 0; k < reads; ++k) {
                const int n = step % 2 == 0 ? k - 1 : int(random() % (expected.size() + 2)) - 1;
                CGameObject* want = n >= 0 && size_t(n) < expected.size() ? expected[size_t(n)] : nullptr;
                ASSERT_EQ(view.At(*owner, n), want) << "step " << step << " n " << n;
                ++queries;
            }
            largest = std::max(largest, int(expected.size()));
            smallest = std::min(smallest, int(expected.size()));
        }
        // Every walk of the view dropped the dead entries, as the plain walk does.
        for (CWorldPlayer* owner : {me, other}) {
            if (CObjectRefArray* list = *owner->GetUnitList()) {
                for (CGameObject* entry : *list) {
                    ASSERT_TRUE(entry->HasFlags(ObjectFlag::Initialised)) << "step " << step;
                }
            }
        }
    }
    // Not vacuous: the lists changed in every way, and most answers came from a kept view.
    EXPECT_GT(deaths, 50);
    EXPECT_GT(handOvers, 50);
    EXPECT_GT(largest - smallest, 5);
    EXPECT_LT(view.GetBuildCount() * 4, queries);
}

TEST_F(AliveUnitViewTest, ALoopOverEveryUnitBuildsTheViewOnceAndGetUnitKeepsItsDeadEntrySemantics)
{
    std::vector<FakeUnit*> units;
    for (int i = 0; i < 200; ++i)
        units.push_back(Unit(me));
    units[5]->ClearFlagBits(ObjectFlag::Alive);
    units[7]->ClearFlagBits(ObjectFlag::Initialised);
    CAliveUnitView& view = AliveUnitView();
    const int count = int(Call(1223, me, {}));
    ASSERT_EQ(count, 198);
    const uint64_t builds = view.GetBuildCount();
    std::vector<uint32_t> seen;
    for (int i = 0; i <= count; ++i)
        seen.push_back(Call(1217, me, {uint32_t(i)}));
    EXPECT_EQ(view.GetBuildCount(), builds) << "the loop reads the view built by the count";
    EXPECT_EQ(seen[5], Handle(units[6]));
    EXPECT_EQ(seen[6], Handle(units[8]));
    EXPECT_EQ(seen[197], Handle(units[199]));
    EXPECT_EQ(seen[198], 0u);
    EXPECT_EQ((*me->GetUnitList())->GetCount(), 199) << "the uninitialised unit's entry is gone";
    // A unit handed over from another player joins at the end, and the next count sees it.
    FakeUnit* joining = Unit(other);
    Call(1223, me, {});
    MoveUnit(joining, me);
    EXPECT_EQ(Call(1223, me, {}), 199u);
    EXPECT_EQ(Call(1217, me, {198}), Handle(joining));
}

} // namespace
} // namespace playerbuiltinstest
