// Buildings flown in and out by the race's delivery lifter on the sample level, through the
// game's own step: a field radar ordered by the player is paid, brought in under a delivery lifter
// as the site that raises it, set down over its place and built there while the lifter flies out
// and the delivery slot comes free; a building waiting to be lifted away is collected and paid
// for. The errands that cannot start or are cut short: nothing to deliver, a place that does not
// take the building (the computer player drops its planned site only when told), and a lifter
// shot down on its way in, which settles its order as failed and gives the place back.
#include "ai/ai_player.h"
#include "ai/ai_services.h"
#include "app/torvane/program_active_world.h"
#include "buildings/building.h"
#include "core/io/files/file_system.h"
#include "objects/active/active_services.h"
#include "objects/commands/command.h"
#include "objects/commands/command_numbers.h"
#include "objects/system/object_services.h"
#include "players/production/building_order.h"
#include "players/mission/world_mission.h"
#include "players/player.h"
#include "players/race_table.h"
#include "players/world/world_player.h"
#include "support/temp_dir.h"
#include "tests/tools/sample_game_fixture.h"
#include "units/lifter/delivery_lifter.h"
#include "world/game/game_record.h"
#include "world/game/game_step.h"
#include "world/game/world_slots.h"
#include "world/missions/missions.h"
#include "world/save/saved_game.h"
#include "world/tiles/cell_lists.h"
#include "world/world.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace sample_building_delivery_test {
namespace {

// Steps the game through delivery errands and checks what each leaves behind at its turning
// points: the lifter's carried object and markers, the player's waiting placements and its count
// of busy transporters. Start must run first in a test, as it loads the level and looks up the
// radar template that the probes, searches and orders share. A test then takes a tile, starts an
// errand through the player or directly on a lifter, and advances the game until a condition
// holds. Lifters are found in the world by type, and a counted reference keeps them readable after
// they have left it.
class SampleBuildingDeliveryTest : public sampletest::SampleGameTest {
protected:
    void MountMore() override { FileSystem().SetOutputPath(output.Path().string().c_str()); }
    void BindClasses() override
    {
        // The context is given the address of a fixture member, so the active world must live as
        // long as the binding is used.
        ProgramContext().Bind<CActiveWorld>(&activeWorld);
        BindObjectClassServices();
    }
    void Start()
    {
        ASSERT_EQ(StartLevelWithLocalPlayer("First", 1), 1);
        world = GetWorldSlot(0);
        ASSERT_NE(world, nullptr);
        radar = ObjectServices::FindRecordByName("FieldRadar");
        ASSERT_GE(radar, 0);
    }
    // Free places for a field radar of the player near (x0, y0), as its placement test grades
    // them.
    std::vector<std::pair<int, int>> Sites(CPlayer* player, int x0, int y0, size_t count)
    {
        // Comes back shorter than asked, or empty, when the area runs out of free places, so
        // callers check its size before using an entry.
        std::vector<std::pair<int, int>> sites;
        // A throwaway radar that is asked about places but not set down by this function; it is
        // released again before the return.
        CBuilding* probe =
            CBuilding::From(ObjectServices::World().CreateObjectFromTemplate(radar, player->GetWorldPlayer(0), 1));
        EXPECT_NE(probe, nullptr);
        if (probe == nullptr)
            return sites;
        // Tries every fifth tile, row by row: from (20, 20) it asks for x = 20, 25 and so on up to
        // 55 at y = 20, then the same at y = 25. That makes at most 8 * 8 = 64 places, and two
        // results lie at least 5 tiles apart along one axis.
        for (int y = y0; y < y0 + 40 && sites.size() < count; y += 5)
            for (int x = x0; x < x0 + 40 && sites.size() < count; x += 5)
                if (probe->CanPlaceAt(SMapPosition{uint16_t(x), uint16_t(y), 0}, 0, 0) != 0)
                    sites.emplace_back(x, y);
        probe->Release();
        return sites;
    }
    // Makes a new probe for each question, so the answer reflects the reservations of that moment.
    // A probe that cannot be made counts as a place that is not free.
    bool CanPlaceRadar(CPlayer* player, int x, int y)
    {
        CBuilding* probe =
            CBuilding::From(ObjectServices::World().CreateObjectFromTemplate(radar, player->GetWorldPlayer(0), 1));
        const bool free = probe != nullptr && probe->CanPlaceAt(SMapPosition{uint16_t(x), uint16_t(y), 0}, 0, 0) != 0;
        if (probe != nullptr)
            probe->Release();
        return free;
    }
    // Searches the whole world whoever owns the lifter and keeps the last one visited, so a test
    // is meant to have one errand running at a time. The pointer returned carries no reference of
    // its own.
    CDeliveryLifter* FindLifter()
    {
        CDeliveryLifter* found = nullptr;
        ForEachLiveInRect(world->rect, [&](CGameObject& object) {
            if (auto* lifter = dynamic_cast<CDeliveryLifter*>(&object); lifter != nullptr)
                found = lifter;
        });
        return found;
    }
    // The player's field radar standing at the tile, or null.
    CBuilding* RadarAt(int x, int y)
    {
        // Matches by template, tile and the Placed flag, so a radar that exists but is not set
        // down does not count. The owner is not compared; a test that depends on it checks it on
        // the result.
        CBuilding* found = nullptr;
        ForEachLiveInRect(world->rect, [&](CGameObject& object) {
            CBuilding* building = CBuilding::From(&object);
            if (building != nullptr && building->GetTemplateRef() == radar && building->GetTileX() == x &&
                building->GetTileY() == y && building->HasFlags(ObjectFlag::Placed))
                found = building;
        });
        return found;
    }
    // A building transporter of the player's race, made as the player makes it, not yet in the
    // world (the caller's reference).
    CDeliveryLifter* NewLifter(CPlayer* player)
    {
        CGameObject* made = player->CreateTypedObject(RaceTable().GetLink(player->race, ERaceLink::BuildingTransporter),
                                                      player->GetWorldPlayer(0));
        auto* lifter = dynamic_cast<CDeliveryLifter*>(made);
        EXPECT_NE(lifter, nullptr) << "the race's building transporter is a delivery lifter";
        // An object of another type is released here, because the null returned leaves the caller
        // nothing to release.
        if (lifter == nullptr && made != nullptr)
            made->Release();
        return lifter;
    }
    TRefPtr<CCommand> OrderCommand(int x, int y)
    {
        // Adopt takes over the reference that new gives, so the command goes away with its last
        // holder.
        TRefPtr<CCommand> command = TRefPtr<CCommand>::Adopt(new CCommand(CommandNumber::BuildingOrder));
        // Tile coordinates travel as single bytes, so only tiles up to 255 keep their value.
        command->m_bytes[0] = uint8_t(x);
        command->m_bytes[1] = uint8_t(y);
        command->m_templateA = radar;
        return command;
    }
    template <class Done>
    int Run(int limit, Done done)
    {
        // The condition is asked before each step: one that already holds costs no step and gives
        // 0. It is not asked again after the last step, so a result equal to the limit does not
        // prove failure, and the tests check the state themselves. A condition may also store what
        // it finds, as the lifter searches do.
        int tick = 0;
        for (; tick < limit && !done(); ++tick)
            GameStep(0);
        return tick;
    }

    testsupport::TempDir output;
    CProgramActiveWorld activeWorld;
    CWorld* world = nullptr;
    int32_t radar = -1;
};

TEST_F(SampleBuildingDeliveryTest, AnOrderedBuildingIsFlownInSetDownAndBuiltWhileTheLifterLeaves)
{
    Start();
    CPlayer* player = GetPlayerSlot(0);
    ASSERT_NE(player, nullptr);
    player->money = 50000;
    const auto sites = Sites(player, 20, 20, 1);
    ASSERT_EQ(sites.size(), 1u);
    const int x = sites[0].first, y = sites[0].second;
    // Later checks compare with this reading and not with zero, so transporters that are already
    // busy do not disturb them.
    const int busy = player->buildingTransportersBusy;
    TRefPtr<CCommand> order = OrderCommand(x, y);
    // Given as a command, the order first waits in the player's order list; the lifter appears
    // only in later steps.
    player->OnWorldPlayerCommand(*order, player->GetWorldPlayer(0));
    ASSERT_EQ(player->buildingOrders.size(), 1u);

    // Paid, then handed to a delivery lifter that enters the world with the radar's site.
    CDeliveryLifter* lifter = nullptr;
    int tick = Run(3000, [&] { return (lifter = FindLifter()) != nullptr; });
    ASSERT_NE(lifter, nullptr) << "after " << tick << " ticks";
    // Checks further down read the lifter after its Alive flag is gone, when the world need no
    // longer hold it.
    TRefPtr<CGameObject> keep(lifter);
    EXPECT_TRUE(player->buildingOrders.empty()) << "the order is handed over";
    ASSERT_EQ(player->buildingPlacements.size(), 1u) << "and waits for the lifter's report";
    EXPECT_EQ(lifter->GetDeliveryMode(), DeliveryMode::DeliverBuilding);
    CBuilding* site = CBuilding::From(lifter->GetCarriedObject());
    ASSERT_NE(site, nullptr);
    EXPECT_TRUE(site->IsCopula() || site->GetKind() == eBuildingCarried);
    EXPECT_EQ(site->GetKind(), eBuildingCarried);
    // The carried site is a building of its own, so the ordered template is looked for on the
    // building linked to it.
    ASSERT_NE(site->GetLinkedBuilding(), nullptr);
    EXPECT_EQ(site->GetLinkedBuilding()->GetTemplateRef(), radar) << "the site raises the ordered radar";
    EXPECT_EQ(lifter->AreMarkersPresent(), 1) << "the lifter stands for the radar in the cells of its place";
    EXPECT_EQ(lifter->GetDropTileX(), x);
    EXPECT_EQ(lifter->GetDropTileY(), y);
    // The same tile passed this test when the site was chosen, so the refusal now comes from the
    // delivery under way.
    EXPECT_FALSE(CanPlaceRadar(player, x, y)) << "the place is reserved for the radar";
    EXPECT_EQ(player->buildingTransportersBusy, busy + 1);
    const STilePlace entry = lifter->GetEntryTile();

    // Over its place it lowers the site and sets it down, well before its stuck watch gives up.
    tick = Run(4000, [&] { return lifter->GetCarriedObject() == nullptr || !lifter->HasFlags(ObjectFlag::Alive); });
    EXPECT_EQ(lifter->GetCarriedObject(), nullptr) << "set down after " << tick << " ticks";
    EXPECT_TRUE(lifter->HasFlags(ObjectFlag::Alive));
    EXPECT_EQ(lifter->AreMarkersPresent(), 0);
    EXPECT_TRUE(player->buildingPlacements.empty()) << "the order is settled";

    // The site raises the radar, which stands and works, while the lifter leaves the world over
    // the tile where it entered and the slot comes free after its way out.
    CBuilding* built = nullptr;
    // Both halves are needed, as the radar and the lifter's exit finish independently. The search
    // runs on each pass and leaves null in built while no radar stands there.
    tick = Run(3000, [&] { return (built = RadarAt(x, y)) != nullptr && !lifter->HasFlags(ObjectFlag::Alive); });
    ASSERT_NE(built, nullptr) << "after " << tick << " ticks";
    EXPECT_EQ(built->GetKind(), built->GetTemplateKind()) << "it takes its own kind";
    EXPECT_EQ(built->GetOwner(), player->GetWorldPlayer(0));
    EXPECT_EQ(built->Data().switchedOn, 1);
    EXPECT_FALSE(lifter->HasFlags(ObjectFlag::Alive)) << "the errand ends";
    EXPECT_EQ(lifter->GetTileX(), entry.x);
    EXPECT_EQ(lifter->GetTileY(), entry.y);
    // The busy count gets a wait of its own, since it need not have dropped by the time the lifter
    // is gone.
    tick = Run(2000, [&] { return player->buildingTransportersBusy == busy; });
    EXPECT_EQ(player->buildingTransportersBusy, busy) << "the slot is free again after " << tick << " ticks";
}

TEST_F(SampleBuildingDeliveryTest, ADeliverySavedOnItsWayInGoesOnAfterLoading)
{
    Start();
    CPlayer* player = GetPlayerSlot(0);
    ASSERT_NE(player, nullptr);
    const auto sites = Sites(player, 20, 20, 1);
    ASSERT_EQ(sites.size(), 1u);
    const int x = sites[0].first, y = sites[0].second;
    // Called directly, this brings the lifter into the world before it returns: the search below
    // finds it with no step in between.
    ASSERT_EQ(player->OrderBuilding(radar, x, y, 0, 0, 64, player->GetWorldPlayer(0)), 1);
    ASSERT_NE(FindLifter(), nullptr);
    // A condition that never holds gives exactly 30 steps, enough to have the errand running but
    // not yet set down when it is saved.
    Run(30, [] { return false; });
    ASSERT_EQ(SaveGame("Saves\\000007.sav", u"On the way", 0), 1);
    ASSERT_EQ(LoadGame("Saves\\000007.sav", 0), 1);
    // Whatever was held by pointer is fetched again after loading; only plain numbers, the tile
    // and the radar's template index, carry over.
    world = GetWorldSlot(0);
    ASSERT_NE(world, nullptr);
    player = GetPlayerSlot(0);
    ASSERT_NE(player, nullptr);

    CDeliveryLifter* lifter = FindLifter();
    ASSERT_NE(lifter, nullptr);
    TRefPtr<CGameObject> keep(lifter);
    EXPECT_EQ(lifter->GetDeliveryMode(), DeliveryMode::DeliverBuilding);
    ASSERT_NE(lifter->GetCarriedObject(), nullptr);
    EXPECT_EQ(lifter->AreMarkersPresent(), 1);
    ASSERT_NE(lifter->GetMarker(0), nullptr);
    EXPECT_EQ(lifter->GetMarker(0)->GetCarrier(), lifter) << "the markers stand for the loaded lifter";
    EXPECT_FALSE(CanPlaceRadar(player, x, y)) << "the place is still reserved";
    int tick = Run(6000, [&] { return RadarAt(x, y) != nullptr && !lifter->HasFlags(ObjectFlag::Alive); });
    EXPECT_NE(RadarAt(x, y), nullptr) << "after " << tick << " ticks";
    EXPECT_FALSE(lifter->HasFlags(ObjectFlag::Alive));
}

TEST_F(SampleBuildingDeliveryTest, ABuildingWaitingToBeLiftedIsCollectedAndPaidFor)
{
    Start();
    CPlayer* player = GetPlayerSlot(0);
    ASSERT_NE(player, nullptr);
    CWorldPlayer* owner = player->GetWorldPlayer(0);
    const auto sites = Sites(player, 20, 20, 1);
    ASSERT_EQ(sites.size(), 1u);
    const int x = sites[0].first, y = sites[0].second;
    CBuilding* building = CBuilding::From(ObjectServices::World().CreateObjectFromTemplate(radar, owner, 1));
    ASSERT_NE(building, nullptr);
    // Takes over the creation reference, so the building can still be read at the end, after it
    // has left the world.
    TRefPtr<CGameObject> held = TRefPtr<CGameObject>::Adopt(building);
    building->SetCellPosition(x, y, 0, 0, 1);
    ASSERT_EQ(RadarAt(x, y), building);
    building->Data().endFlags |= EndFlag::Replaced; // it waits for a lifter
    const int percent = owner->GetRecyclePercentOf(building);
    ASSERT_GT(percent, 0);
    // Multiplying before dividing keeps the percentage from becoming 0 in whole numbers, and the
    // fraction is dropped: 1250 at 45 percent is 56250 / 100 = 562.
    const int32_t value = building->GetTemplateValue(6) * percent / 100;
    // With a value of 0 the payment check at the end would pass without any payment.
    ASSERT_GT(value, 0);

    player->OrderBuildingMove(building);
    CDeliveryLifter* lifter = nullptr;
    int tick = Run(3000, [&] { return (lifter = FindLifter()) != nullptr; });
    ASSERT_NE(lifter, nullptr) << "after " << tick << " ticks";
    TRefPtr<CGameObject> keep(lifter);
    EXPECT_EQ(lifter->GetDeliveryMode(), DeliveryMode::CollectBuilding);
    EXPECT_EQ(lifter->GetTargetObject(), building);
    ASSERT_EQ(player->buildingPlacements.size(), 1u);
    // Pick-up is tied to the building's exact tile: the neighbour one column on is refused.
    EXPECT_EQ(lifter->CanPickUpAt(x, y, 0), 1);
    EXPECT_EQ(lifter->CanPickUpAt(x + 1, y, 0), 0);

    tick = Run(4000, [&] { return lifter->GetCarriedObject() == building || !lifter->HasFlags(ObjectFlag::Alive); });
    ASSERT_EQ(lifter->GetCarriedObject(), building) << "picked up after " << tick << " ticks";
    EXPECT_FALSE(building->HasFlags(ObjectFlag::Placed));
    // The player's money less what its extractor has paid it (income word 1, mining) shows the
    // recycling payment alone.
    const auto moneyLessMining = [&] { return player->money - owner->statistics.words[1]; };
    // Read after the pick-up, so the difference covers the way out alone. With 1000 money and 200
    // mined this is 800; another 50 mined gives 1050 - 250, still 800, while a payment of 562
    // raises it to 1362.
    const int32_t money = moneyLessMining();
    tick = Run(4000, [&] { return !lifter->HasFlags(ObjectFlag::Alive); });
    EXPECT_FALSE(lifter->HasFlags(ObjectFlag::Alive)) << "after " << tick << " ticks";
    EXPECT_EQ(moneyLessMining(), money + value) << "the recycling value is paid on the way out";
    EXPECT_TRUE(player->buildingPlacements.empty()) << "the order is settled";
    EXPECT_FALSE(building->HasFlags(ObjectFlag::Alive)) << "the building left the world with the lifter";
}

// With the computer players bound as the program binds them.
class SampleBuildingDeliveryAITest : public SampleBuildingDeliveryTest {
protected:
    void BindMore() override
    {
        SampleBuildingDeliveryTest::BindMore();
        BindMissionScripts(true);
        BindComputerPlayers(true);
    }
    void TearDown() override
    {
        // The base class tears the level down while the bindings are still in place; then they are
        // undone in the reverse of the order in which they were made.
        SampleBuildingDeliveryTest::TearDown();
        BindComputerPlayers(false);
        BindMissionScripts(false);
    }
};

TEST_F(SampleBuildingDeliveryAITest, AnErrandWithoutABuildingOrAPlaceThatTakesItDoesNotStart)
{
    Start();
    CPlayer* player = GetPlayerSlot(1); // the computer player
    ASSERT_NE(player, nullptr);
    CWorldPlayer* owner = player->GetWorldPlayer(0);
    CAIPlayer* ai = AIPlayerOf(owner);
    ASSERT_NE(ai, nullptr);

    TRefPtr<CDeliveryLifter> nothing = TRefPtr<CDeliveryLifter>::Adopt(NewLifter(player));
    ASSERT_TRUE(nothing);
    // The -1 stands where the call further down passes the radar's template, and the object is
    // null too, so the lifter has nothing to carry.
    EXPECT_EQ(nothing->StartBuildingDelivery(90, 100, 0, 0, -1, 0, nullptr, 64, 1), 0) << "nothing to deliver";
    EXPECT_EQ(nothing->GetDeliveryMode(), DeliveryMode::Unset);
    EXPECT_FALSE(nothing->HasFlags(ObjectFlag::Placed)) << "it never enters the world";
    EXPECT_EQ(nothing->GetQueue().GetCount(), 0);
    EXPECT_EQ(nothing->GetCarriedObject(), nullptr);

    // A place that does not take the radar: the computer player's own headquarters.
    CBuilding* headquarters = nullptr;
    ForEachLiveInRect(world->rect, [&](CGameObject& object) {
        CBuilding* building = CBuilding::From(&object);
        if (building != nullptr && building->GetOwner() == owner && building->HasFlags(ObjectFlag::Placed) &&
            std::string(building->GetTemplateRecord()->GetName()) == "Headquarters")
            headquarters = building;
    });
    ASSERT_NE(headquarters, nullptr);
    const int x = headquarters->GetTileX(), y = headquarters->GetTileY();
    // Planned at the tile and with the type that the refused delivery asks for, so the computer
    // player has a matching entry to drop.
    SAISite planned;
    planned.tile.x = x;
    planned.tile.y = y;
    planned.type = radar;
    ai->plannedBuildings.Append(planned);
    const int32_t count = ai->plannedBuildings.Count();
    const int busy = player->buildingTransportersBusy;
    // The order of the two passes matters: with 3 planned sites the pass with 0 must leave 3 and
    // the pass with 1 then leaves 2. Turned round, the pass with 0 would already find one site
    // fewer than count.
    for (int report : {0, 1}) {
        SCOPED_TRACE(report);
        TRefPtr<CDeliveryLifter> lifter = TRefPtr<CDeliveryLifter>::Adopt(NewLifter(player));
        ASSERT_TRUE(lifter);
        EXPECT_EQ(lifter->StartBuildingDelivery(x, y, 0, 0, radar, 0, nullptr, 64, report), 0);
        EXPECT_FALSE(lifter->HasFlags(ObjectFlag::Placed));
        EXPECT_EQ(lifter->GetQueue().GetCount(), 0) << "no errand";
        EXPECT_EQ(lifter->GetCarriedObject(), nullptr);
        EXPECT_EQ(ai->plannedBuildings.Count(), report != 0 ? count - 1 : count)
            << "the computer player drops the site only when told";
    }
    EXPECT_EQ(player->buildingTransportersBusy, busy);
}

TEST_F(SampleBuildingDeliveryTest, ALifterShotDownOnItsWayInSettlesItsOrderAsFailedAndGivesThePlaceBack)
{
    Start();
    CPlayer* player = GetPlayerSlot(0);
    ASSERT_NE(player, nullptr);
    CWorldPlayer* owner = player->GetWorldPlayer(0);
    const auto sites = Sites(player, 20, 20, 1);
    ASSERT_EQ(sites.size(), 1u);
    const int x = sites[0].first, y = sites[0].second;
    const int busy = player->buildingTransportersBusy;
    TRefPtr<CCommand> order = OrderCommand(x, y);
    // Goes past the waiting list: the placement, the busy slot and the lifter are all there when
    // the call returns, before any step.
    ASSERT_EQ(player->PlaceOrderedBuilding(order.Get(), 0, owner, nullptr, 64, 0, 1), 1);
    ASSERT_EQ(player->buildingPlacements.size(), 1u);
    EXPECT_EQ(player->buildingTransportersBusy, busy + 1);
    CDeliveryLifter* lifter = FindLifter();
    ASSERT_NE(lifter, nullptr);
    TRefPtr<CGameObject> keep(lifter);
    // Held apart from the lifter, which lets go of its load when it is shot down, because a later
    // check still reads the site.
    TRefPtr<CGameObject> site(lifter->GetCarriedObject());
    ASSERT_TRUE(site);
    EXPECT_FALSE(CanPlaceRadar(player, x, y));
    GameStep(0);

    // This one hit has to bring the lifter down. No step runs before the checks that follow, so
    // the load, the markers, the order and the reservation must all be settled within the call.
    lifter->HitNoSource(lifter->GetPosition(), 0, 0x7FFF, 0, 1);
    EXPECT_FALSE(lifter->HasFlags(ObjectFlag::Alive));
    EXPECT_EQ(lifter->GetCarriedObject(), nullptr);
    EXPECT_EQ(lifter->AreMarkersPresent(), 0);
    EXPECT_TRUE(player->buildingPlacements.empty()) << "settled as failed";
    EXPECT_TRUE(CanPlaceRadar(player, x, y)) << "the reservation is given up";
    EXPECT_FALSE(site->HasFlags(ObjectFlag::Placed));
    // Unlike the order, the slot is given time to come back: up to 2000 steps may pass before the
    // count must match the first reading.
    const int tick = Run(2000, [&] { return player->buildingTransportersBusy == busy; });
    EXPECT_EQ(player->buildingTransportersBusy, busy) << "the slot comes free after " << tick << " ticks";
}

} // namespace
} // namespace sample_building_delivery_test
