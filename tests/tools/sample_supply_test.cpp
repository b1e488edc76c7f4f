// Mining, recycling and supply on the sample level, played through the game's own step: the
// second player's extractor finds the resource field and pays its player in batches, and what it
// takes leaves the resources a mission script reads; its supply center stands as a supply center
// and the supply carrier beside it is listed with its player and tells the center through its
// script that it is free; a supply center ordered on the level gets its first carrier; a gunship
// sent to a recycler is taken in and paid back.
#include "app/torvane/program_active_world.h"
#include "buildings/building.h"
#include "buildings/copula/copula_orders.h"
#include "core/console/console.h"
#include "objects/active/active_services.h"
#include "objects/system/object_creation.h"
#include "objects/system/object_services.h"
#include "players/mission/mission_script.h"
#include "players/mission/world_mission.h"
#include "players/player.h"
#include "players/tech/player_tech.h"
#include "players/world/world_player.h"
#include "script/builtins/builtin_table.h"
#include "script/builtins/native_table.h"
#include "tests/tools/sample_game_fixture.h"
#include "units/minelayer/minelayer.h"
#include "units/supply/supply_carrier.h"
#include "units/unit.h"
#include "weapons/weapon_object_services.h"
#include "world/game/game_record.h"
#include "world/game/game_services.h"
#include "world/game/game_step.h"
#include "world/game/hidden_commands.h"
#include "world/game/world_slots.h"
#include "world/missions/mission_manager.h"
#include "world/missions/missions.h"
#include "world/tiles/cell_lists.h"
#include "world/world.h"
#include "world/world_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sample_supply_test {
namespace {

// The fixture adds to the sample game what these tests need: an active world, the weapon class
// services and the script handles. Each test starts the level itself, looks up objects by template
// name and player number, then steps the game in bounded loops, so an event that fails to come
// ends in a failed check and not in a hang.
class SampleSupplyTest : public sampletest::SampleGameTest {
protected:
    // The handles bound here are the same ones the mission script test uses to turn its mission
    // into a script argument.
    void BindClasses() override
    {
        ProgramContext().Bind<CActiveWorld>(&activeWorld);
        BindWeaponClassServices();
        ProgramContext().Bind<CGuestHandles>(&scripts.Handles());
    }
    // Searches the live objects in the world's rectangle and returns the last match, or null when
    // there is none. The cast comes first in the condition, so template name and owner are read
    // only for objects that are a T. The returned pointer carries no added reference.
    template <class T>
    static T* Find(CWorld& world, const char* templateName, int playerNumber)
    {
        T* found = nullptr;
        ForEachLiveInRect(world.rect, [&](CGameObject& object) {
            auto* typed = dynamic_cast<T*>(&object);
            if (typed != nullptr && std::string(object.GetTemplateRecord()->GetName()) == templateName &&
                ActiveServices::Get().GetPlayerNumber(object.GetOwner()) == playerNumber)
                found = typed;
        });
        return found;
    }
    // Mission scripts are bound here because the tests start their level after SetUp, and the
    // level's mission must find them bound.
    void SetUp() override
    {
        SampleGameTest::SetUp();
        BindMissionScripts(true);
    }
    // The base teardown runs first, so whatever it still does happens with the mission scripts
    // bound.
    void TearDown() override
    {
        SampleGameTest::TearDown();
        BindMissionScripts(false);
    }
    // Index of the builtin, used both to look up its descriptor and to call it; the two must agree
    // for the argument words to have the right length.
    static constexpr int kResourcesLeftInMoney = 2170;
    CProgramActiveWorld activeWorld;
};

// Checks the extractor before any step, then compares the player's money before and after a run
// long enough for one batch.
TEST_F(SampleSupplyTest, TheExtractorEarnsMoneyFromTheResourceField)
{
    ASSERT_EQ(StartLevelWithLocalPlayer("First", 1), 1);
    CWorld* world = GetWorldSlot(0);
    ASSERT_NE(world, nullptr);
    CBuilding* mine = Find<CBuilding>(*world, "Extractor", 1);
    ASSERT_NE(mine, nullptr) << "the level puts up the second player's extractor";
    EXPECT_EQ(mine->GetKind(), eBuildingMine);
    EXPECT_EQ(mine->GetBuildingState(), BuildingState::MineWorking) << "it found the field";
    EXPECT_GT(mine->GetMoneyLeft(), 0);
    CPlayer* player = GetPlayerSlot(1);
    ASSERT_NE(player, nullptr);
    CWorldPlayer* owner = player->GetWorldPlayer(0);
    const int32_t before = player->money;
    const int32_t workPeriod = mine->GetTemplateValue(BuildingValue::WorkPeriod);
    const int32_t deliveryTime = mine->GetTemplateValue(BuildingValue::DeliveryTime);
    // One work period and one delivery time make a batch; the 30 extra ticks are slack for the
    // steps between them.
    for (int tick = 0; tick < workPeriod + deliveryTime + 30; ++tick)
        GameStep(0);
    EXPECT_EQ(mine->Data().working, 1) << "powered by the plant beside it";
    EXPECT_GE(player->money - before, 250) << "a whole batch paid";
    // The total is compared with the change in money, so this holds only while the statistic
    // starts at zero and nothing else earns or spends money during the run.
    EXPECT_EQ(owner->statistics.words[1], player->money - before) << "counted as mining income";
}

// The resources left in money that a mission script reads fall as the extractors work.
TEST_F(SampleSupplyTest, MiningLowersTheResourcesLeftThatAMissionScriptReads)
{
    ASSERT_EQ(StartLevelWithLocalPlayer("First", 1), 1);
    CWorld* world = GetWorldSlot(0);
    ASSERT_NE(world, nullptr);
    ASSERT_NE(world->missionScript, nullptr);
    CMissionScript& mission = static_cast<CWorldMission&>(*world->missionScript).Mission();
    auto resourcesLeft = [&] {
        // The first argument word is the mission's handle; the rest are filled with zeros up to
        // the word count the descriptor gives. The cast picks the base class pointer for which the
        // handle is made.
        std::vector<uint32_t> words{scripts.Handles().HandleOf(static_cast<CRefPersistent*>(&mission))};
        words.resize(size_t(GetBuiltinDescriptor(kResourcesLeftInMoney).WordCount()), 0);
        SBuiltinCall call;
        call.index = kResourcesLeftInMoney;
        call.words = words;
        return int32_t(CallBuiltin(call));
    };
    const int32_t before = resourcesLeft();
    ASSERT_GT(before, 0) << "the level's resource fields";
    CBuilding* mine = Find<CBuilding>(*world, "Extractor", 1);
    ASSERT_NE(mine, nullptr);
    int tick = 0;
    // The value is read again before every step, so the loop ends at the first fall, or after 2000
    // ticks without one.
    for (; tick < 2000 && resourcesLeft() == before; ++tick)
        GameStep(0);
    const int32_t* tuning = GameTuningValues();
    // An eighth of a step's money is allowed as tolerance. With a MoneyPerStep of 80, the value
    // must have fallen by at least 80 - 10 = 70; a larger fall also passes.
    EXPECT_LE(resourcesLeft(), before - tuning[TuningValue::MoneyPerStep] + tuning[TuningValue::MoneyPerStep] / 8)
        << "one extraction's worth less after " << tick << " ticks";
}

// A console front for the local player's world player.
class CControllingInterface final : public IGameInterface {
public:
    explicit CControllingInterface(CWorldPlayer* worldPlayer) : m_worldPlayer(worldPlayer) {}
    CWorldPlayer* ControlledWorldPlayer() override { return m_worldPlayer; }

private:
    // Borrowed: the interface does not release it, so the world player must outlive it.
    CWorldPlayer* m_worldPlayer;
};

// A supply center ordered for the first player, once it stands, gets a supply carrier from its
// player, which is brought in and offers itself to the center.
TEST_F(SampleSupplyTest, ASupplyCenterBuiltOnTheLevelGetsItsFirstCarrier)
{
    ASSERT_EQ(StartLevelWithLocalPlayer("First", 1), 1);
    CWorld* world = GetWorldSlot(0);
    CPlayer* player = GetPlayerSlot(0);
    ASSERT_NE(player, nullptr);
    // A large sum keeps the construction order and what follows from depending on the level's
    // starting money.
    player->money = 50000;
    CWorldPlayer* owner = player->GetWorldPlayer(0);
    // The carriers come with the first research, which the testing commands have done at once.
    if (Console().FindEntry("Test.Enable") < 0) {
        // Reached only when the console has no such entry yet, so the commands are not registered
        // twice in one process.
        ASSERT_EQ(RegisterHiddenCommands(), 1);
    }
    CControllingInterface controller(owner);
    SGameRecord& record = GameRecord();
    IGameInterface* kept = record.interface;
    // The controller lives on this test's stack, so the former interface must be back before the
    // test returns. No assertion stands between the swap and the restoring line, since a failing
    // one would return early and leave the record pointing at a dead object.
    record.interface = &controller;
    for (const char* line : {"Test.Enable", "Test.ResearchAll 1", "Test.Research Engineering"})
        Console().ExecuteLine(line, 0);
    record.interface = kept;
    const int32_t carrierRef = ObjectServices::FindRecordByName("SupplyCarrier");
    // The research may need some steps to reach the player's chassis list, so up to 100 are
    // allowed.
    for (int tick = 0; tick < 100 && !player->tech->chassisTypes.Contains(carrierRef); ++tick)
        GameStep(0);
    ASSERT_TRUE(player->tech->chassisTypes.Contains(carrierRef)) << "researched";
    const int32_t centerRef = ObjectServices::FindRecordByName("SupplyCenter");
    // This building is never placed; it exists only to be asked where a supply center would fit.
    CBuilding* probe = CBuilding::From(CreateObjectFromTemplate(centerRef, owner, 1));
    ASSERT_NE(probe, nullptr);
    int siteX = -1, siteY = -1;
    // Tries every second tile from 20 to 58 on both axes, row by row. Setting siteX ends both
    // loops at the first fit; it stays -1 if nothing fits.
    for (int y = 20; y < 60 && siteX < 0; y += 2)
        for (int x = 20; x < 60 && siteX < 0; x += 2)
            if (probe->CanPlaceAt(SMapPosition{uint16_t(x), uint16_t(y), 0}, 0, 0) != 0) {
                siteX = x;
                siteY = y;
            }
    // Released before the assertion, which would otherwise return with the reference still held.
    probe->Release();
    ASSERT_GE(siteX, 0);
    int grade = 0;
    ASSERT_NE(OrderConstruction(owner, centerRef, siteX, siteY, 0, &grade), nullptr);
    CBuilding* center = nullptr;
    int tick = 0;
    for (; tick < 8000 && center == nullptr; ++tick) {
        GameStep(0);
        // The template name alone is not enough: the building counts only once its kind is that of
        // a supply center.
        CBuilding* found = Find<CBuilding>(*world, "SupplyCenter", 0);
        if (found != nullptr && found->GetKind() == eBuildingSupplyCenter)
            center = found;
    }
    ASSERT_NE(center, nullptr) << "the center stands after " << tick << " ticks";
    CSupplyCarrier* carrier = nullptr;
    for (tick = 0; tick < 6000 && carrier == nullptr; ++tick) {
        GameStep(0);
        carrier = Find<CSupplyCarrier>(*world, "SupplyCarrier", 0);
    }
    ASSERT_NE(carrier, nullptr) << "its carrier was brought in";
    // Gives the carrier's script time to run before it is asked for its answer.
    for (int i = 0; i < 60; ++i)
        GameStep(0);
    EXPECT_EQ(carrier->FindNearestSupplyCenter(), center);
    EXPECT_EQ(carrier->AskScript(center), 1) << "free for the new center";

    // The minelayer near the start runs out of mines: it is listed with the new center, whose
    // carrier brings it a full load.
    auto* minelayer = Find<CMineLayer>(*world, "Minelayer", 0);
    ASSERT_NE(minelayer, nullptr);
    // The load it starts with serves as the full load, so it must be read before the mines are
    // taken away.
    const int32_t full = minelayer->GetMinesLeft();
    ASSERT_GT(full, 0);
    minelayer->SetMineCount(0);
    // Asked without a step in between, so the listing must already be in place when the mine count
    // has been set.
    ASSERT_TRUE(center->IsAssignedUnit(minelayer)) << "listed with the new center";
    for (tick = 0; tick < 6000 && minelayer->GetMinesLeft() < full; ++tick)
        GameStep(0);
    EXPECT_EQ(minelayer->GetMinesLeft(), full) << "supplied after " << tick << " ticks";
}

// A gunship sent to a recycler of its player lands on the recycler's entry, is taken in and its
// value is paid back to the player.
TEST_F(SampleSupplyTest, AGunshipSentToARecyclerIsTakenInAndPaidBack)
{
    ASSERT_EQ(StartLevelWithLocalPlayer("First", 1), 1);
    CWorld* world = GetWorldSlot(0);
    CPlayer* player = GetPlayerSlot(0);
    CWorldPlayer* owner = player->GetWorldPlayer(0);
    CUnit* gunship = Find<CUnit>(*world, "Gunship", 0);
    ASSERT_NE(gunship, nullptr);
    CBuilding* recycler =
        CBuilding::From(CreateObjectFromTemplate(ObjectServices::FindRecordByName("Recycler"), owner, 1));
    ASSERT_NE(recycler, nullptr);
    // The search keeps one row and moves east. For a gunship at tile 30,30 it tries row 34,
    // columns 34 to 49, and stops at the first fit.
    int x = gunship->GetTileX() + 4, y = gunship->GetTileY() + 4;
    for (; x < gunship->GetTileX() + 20; ++x)
        if (recycler->CanPlaceAt(SMapPosition{uint16_t(x), uint16_t(y), 0}, 0, 0) != 0)
            break;
    recycler->SetCellPosition(x, y, 0, 0, 1);
    // The creation reference is given up once the building is placed; the pointer used below
    // relies on the placed building staying alive.
    recycler->Release();
    ASSERT_EQ(recycler->GetKind(), eBuildingRecycler);
    ASSERT_TRUE(recycler->IsOn()) << "it needs no power";
    // Keeps the gunship readable after the recycler has taken it in; the release at the end of the
    // test matches it.
    gunship->AddRef();
    gunship->MoveToObject(recycler);
    ASSERT_TRUE(gunship->HasFlags(UnitFlag::ApproachingEntry)) << "it flies to the recycler's entry";
    // Mining income is subtracted so that the extractors cannot pass for a payback. With 1000
    // money and 200 mined the base is 800; 100 more mined and 300 paid back give 1400 - 300 =
    // 1100.
    const int32_t money = player->money - owner->statistics.words[1];
    int tick = 0;
    for (; tick < 4000 && gunship->HasFlags(ObjectFlag::Alive) && gunship->HasFlags(ObjectFlag::Placed); ++tick)
        GameStep(0);
    EXPECT_FALSE(gunship->HasFlags(ObjectFlag::Placed))
        << "taken in after " << tick << " ticks; the gunship at " << gunship->GetTileX() << "," << gunship->GetTileY();
    // The payout comes after the gunship is gone, so the money is compared only when the recycler
    // is back in state 0.
    for (tick = 0; tick < 400 && recycler->GetBuildingState() != 0; ++tick)
        GameStep(0);
    EXPECT_EQ(recycler->GetBuildingState(), 0) << "paid out and waiting again";
    EXPECT_GT(player->money - owner->statistics.words[1], money) << "its value came back";
    EXPECT_GT(owner->statistics.words[2], 0) << "as returned income";
    gunship->Release();
}

// Here the level itself supplies both the center and the carrier, so the pair is tested without
// research or construction.
TEST_F(SampleSupplyTest, TheSupplyCarrierIsListedAndFreeForItsPlayersSupplyCenter)
{
    ASSERT_EQ(StartLevelWithLocalPlayer("First", 1), 1);
    CWorld* world = GetWorldSlot(0);
    ASSERT_NE(world, nullptr);
    CBuilding* center = Find<CBuilding>(*world, "SupplyCenter", 1);
    ASSERT_NE(center, nullptr);
    EXPECT_EQ(center->GetKind(), eBuildingSupplyCenter);
    auto* carrier = Find<CSupplyCarrier>(*world, "SupplyCarrier", 1);
    ASSERT_NE(carrier, nullptr);
    EXPECT_EQ(carrier->FindNearestSupplyCenter(), center);
    for (int tick = 0; tick < 60; ++tick)
        GameStep(0);
    CObjectRefArray** carriers = center->GetOwner()->GetClass700101UnitList();
    // The owner hands out the address of its list pointer, and the list itself may be null, so
    // this is checked before the search.
    ASSERT_NE(*carriers, nullptr);
    EXPECT_GE((*carriers)->IndexOf(carrier), 0) << "listed with its owner's supply carriers";
    EXPECT_EQ(carrier->AskScript(center), 1) << "its script answers that it is free";
}

} // namespace
} // namespace sample_supply_test
