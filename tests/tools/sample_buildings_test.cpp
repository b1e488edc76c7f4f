// The buildings of the sample level: each player's base stands as buildings of that player from
// the level's object lines and comes back from a saved game; a building ordered on the level
// rises from its copula through the game's own step, paid from the player's money.
#include "build_config.h"
#include "buildings/building.h"
#include "buildings/building_services.h"
#include "buildings/copula/copula_orders.h"
#include "core/console/console.h"
#include "core/io/files/file_system.h"
#include "objects/active/active_services.h"
#include "objects/parameters/parameter_files.h"
#include "objects/system/object_creation.h"
#include "objects/system/object_services.h"
#include "objects_special/object_class_services.h"
#include "players/player.h"
#include "players/world/world_player.h"
#include "scene/mesh/mesh_cache.h"
#include "script/modules/file_system_module_files.h"
#include "script/modules/script_module_files.h"
#include "script/modules/script_module_map.h"
#include "script/script_runtime.h"
#include "support/fuzz.h"
#include "support/temp_dir.h"
#include "units/unit.h"
#include "units/unit_services.h"
#include "world/game/game_record.h"
#include "world/game/game_services.h"
#include "world/game/hidden_commands.h"
#include "world/game/game_state.h"
#include "world/game/game_step.h"
#include "world/game/world_slots.h"
#include "world/missions/missions.h"
#include "world/save/saved_game.h"
#include "world/services/object_model_services.h"
#include "world/tiles/cell_lists.h"
#include "world/tiles/tile_planes.h"
#include "world/world.h"
#include "tests/tools/sample_game_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

// The world as the program binds it, with the units' script runtime and the buildings.
class SampleBuildingsTest : public sampletest::SampleGameTest {
protected:
    void MountMore() override { FileSystem().SetOutputPath(output.Path().string().c_str()); }
    testsupport::TempDir output;
};

using SBuildingAt = std::tuple<int, std::string, int>; // player, template, kind

// The buildings listed on the world's map by tile.
std::map<std::pair<int, int>, SBuildingAt> BuildingsByTile(const CWorld& world)
{
    std::map<std::pair<int, int>, SBuildingAt> buildings;
    ForEachLiveInRect(world.rect, [&buildings](CGameObject& object) {
        CBuilding* building = CBuilding::From(&object);
        if (building == nullptr || !building->HasFlags(ObjectFlag::Placed))
            return;
        buildings[{building->GetTileX(), building->GetTileY()}] = {
            ActiveServices::Get().GetPlayerNumber(building->GetOwner()), building->GetTemplateRecord()->GetName(),
            building->GetKind()};
    });
    return buildings;
}

TEST_F(SampleBuildingsTest, EachPlayersBaseStandsAsItsBuildingsAndSurvivesASave)
{
    // The building lines of the level's source.
    std::map<std::pair<int, int>, SBuildingAt> expected;
    std::ifstream source(std::string(TORVANE_SOURCE_DIR) + "/content/levels/First.txt");
    std::string text;
    while (std::getline(source, text)) {
        int x = 0, y = 0, layer = 0, heading = 0, player = 0;
        char name[64] = {};
        if (std::sscanf(text.c_str(), "object %d, %d, %d, %d, %d, %*d, %*d, %*d, %*d %63s", &x, &y, &layer, &heading,
                        &player, name) == 6 &&
            (std::string(name) == "Headquarters" || std::string(name) == "PowerPlant" || std::string(name) == "Gate" ||
             std::string(name) == "Extractor" || std::string(name) == "SupplyCenter" || std::string(name) == "GunTower" ||
             std::string(name) == "LandingZone" || std::string(name) == "Airport"))
            expected[{x, y}] = {player, name,
                                std::string(name) == "Headquarters"   ? eBuildingPlayerWide
                                : std::string(name) == "Gate"         ? eBuildingGate
                                : std::string(name) == "Extractor"    ? eBuildingMine
                                : std::string(name) == "SupplyCenter" ? eBuildingSupplyCenter
                                : std::string(name) == "GunTower"     ? eBuildingNone
                                : std::string(name) == "LandingZone"  ? eBuildingLandingZone
                                : std::string(name) == "Airport"      ? eBuildingAirport
                                                                      : eBuildingPowerPlant};
    }
    ASSERT_EQ(expected.size(), 15u)
        << "a headquarters and a power plant for each player, the first player's gate and "
           "gun tower, each player's extractor with its power plant, its landing zone and its "
           "airport, and the second player's supply center";

    ASSERT_EQ(StartLevelWithLocalPlayer("First", 1), 1);
    CWorld* world = GetWorldSlot(0);
    ASSERT_NE(world, nullptr);
    EXPECT_EQ(BuildingsByTile(*world), expected);

    for (int i = 0; i < 12; ++i)
        GameStep(0);
    ASSERT_EQ(SaveGame("Saves\\000004.sav", u"Bases", 0), 1);
    ASSERT_EQ(LoadGame("Saves\\000004.sav", 0), 1);
    world = GetWorldSlot(0);
    ASSERT_NE(world, nullptr);
    EXPECT_EQ(BuildingsByTile(*world), expected);
}

// A factory ordered beside the first base: its copula opens, takes the price in instalments
// while the game steps, and closes over the finished factory, which then stands for the player.
TEST_F(SampleBuildingsTest, AnOrderedFactoryRisesFromItsCopula)
{
    ASSERT_EQ(StartLevelWithLocalPlayer("First", 1), 1);
    CWorld* world = GetWorldSlot(0);
    ASSERT_NE(world, nullptr);
    CPlayer* player = GetPlayerSlot(0);
    ASSERT_NE(player, nullptr);
    CWorldPlayer* owner = player->GetWorldPlayer(0);
    ASSERT_NE(owner, nullptr);
    player->money = 5000;
    // The player's extractor pays it while the factory rises: statistics word 0 is its income.
    const int32_t income = owner->statistics.words[0];
    const int32_t factory = ObjectServices::FindRecordByName("Factory");
    EXPECT_EQ(OrderConstruction(owner, ObjectServices::FindRecordByName("Copula3"), 36, 30, 0), nullptr)
        << "a copula is not ordered";

    CBuilding* copula = OrderConstruction(owner, factory, 36, 30, 1);
    ASSERT_NE(copula, nullptr);
    copula->AddRef();
    CBuilding* building = copula->GetLinkedBuilding();
    ASSERT_NE(building, nullptr);
    building->AddRef();
    EXPECT_TRUE(copula->HasFlags(ObjectFlag::Placed));
    EXPECT_FALSE(building->HasFlags(ObjectFlag::Placed)) << "not on the map while it rises";

    const int32_t cost = building->GetTemplateValue(BuildingValue::Cost);
    const int32_t buildTime = building->GetTemplateValue(BuildingValue::BuildTime);
    bool rose = false;
    for (int tick = 0; tick < buildTime + 200 && copula->HasFlags(ObjectFlag::Placed); ++tick) {
        GameStep(0);
        rose = rose || copula->GetCounterByte(1) > 0;
    }
    EXPECT_TRUE(rose) << "the building animation ran";
    EXPECT_FALSE(copula->HasFlags(ObjectFlag::Placed)) << "the copula has gone";
    EXPECT_EQ(player->money - (owner->statistics.words[0] - income), 5000 - cost);
    ASSERT_TRUE(building->HasFlags(ObjectFlag::Placed));
    EXPECT_EQ(building->GetTileX(), 36);
    EXPECT_EQ(building->GetHeading(), 64);
    EXPECT_EQ(building->GetKind(), eBuildingNone) << "its template's kind";
    EXPECT_EQ(building->GetOwner(), owner);
    building->Release();
    copula->Release();
}

// A construction saved half way goes on after loading: the copula keeps its state, its payments
// and its building, and finishes with the whole price paid once.
TEST_F(SampleBuildingsTest, AConstructionSavedHalfWayFinishesAfterLoading)
{
    ASSERT_EQ(StartLevelWithLocalPlayer("First", 1), 1);
    CPlayer* player = GetPlayerSlot(0);
    ASSERT_NE(player, nullptr);
    player->money = 5000;
    const int32_t plant = ObjectServices::FindRecordByName("PowerPlant");
    ASSERT_NE(OrderConstruction(player->GetWorldPlayer(0), plant, 36, 30, 0), nullptr);
    for (int tick = 0; tick < 100; ++tick)
        GameStep(0);
    ASSERT_EQ(SaveGame("Saves\000005.sav", u"Half way", 0), 1);
    ASSERT_EQ(LoadGame("Saves\000005.sav", 0), 1);
    CWorld* world = GetWorldSlot(0);
    ASSERT_NE(world, nullptr);
    player = GetPlayerSlot(0);
    ASSERT_NE(player, nullptr);
    // The player's extractor pays it while the plant rises: statistics word 0 is its income.
    CWorldPlayer* owner = player->GetWorldPlayer(0);
    ASSERT_NE(owner, nullptr);
    const int32_t incomeAtSave = owner->statistics.words[0];
    const int32_t moneyAtSave = player->money;
    EXPECT_LT(moneyAtSave, 5000 + incomeAtSave);

    // The loaded copula, still at work on its plant.
    const auto copulaOnMap = [&]() -> CBuilding* {
        CBuilding* found = nullptr;
        ForEachLiveInRect(world->rect, [&found](CGameObject& object) {
            if (CBuilding* b = CBuilding::From(&object); b != nullptr && b->GetKind() == eBuildingCopula)
                found = b;
        });
        return found;
    };
    CBuilding* copula = copulaOnMap();
    ASSERT_NE(copula, nullptr);
    EXPECT_EQ(copula->Data().state, 17);
    ASSERT_NE(copula->GetLinkedBuilding(), nullptr);
    EXPECT_EQ(copula->GetLinkedBuilding()->GetTemplateRef(), plant);
    const int32_t cost = copula->Data().paymentTotal;
    const int32_t paid = copula->Data().paid;
    EXPECT_GT(paid, 0);
    for (int tick = 0; tick < 400 && copulaOnMap() != nullptr; ++tick)
        GameStep(0);
    EXPECT_EQ(copulaOnMap(), nullptr) << "the copula finished and left";
    EXPECT_EQ(player->money - (owner->statistics.words[0] - incomeAtSave), moneyAtSave - (cost - paid))
        << "the rest paid once";
    const auto buildings = BuildingsByTile(*world);
    const auto it = buildings.find({36, 30});
    ASSERT_NE(it, buildings.end());
    EXPECT_EQ(std::get<1>(it->second), "PowerPlant");
    EXPECT_EQ(std::get<2>(it->second), eBuildingPowerPlant);
}

// What a game's buildings and their owners hold, for comparing two games tick for tick.
std::string BuildingsDigest(const CWorld& world)
{
    std::string digest;
    char line[256];
    std::map<std::pair<int, int>, std::string> byTile;
    ForEachLiveInRect(world.rect, [&](CGameObject& object) {
        CBuilding* b = CBuilding::From(&object);
        if (b == nullptr)
            return;
        const SBuildingData& d = b->Data();
        std::snprintf(line, sizeof line, "%s kind %d state %d on %d/%d paid %d timer %d serial %d limit %d z %d\n",
                      b->GetTemplateRecord()->GetName(), d.kind, d.state, d.switchedOn, d.working, d.paid, d.timer,
                      d.serialNumber, d.reservedLimit, b->GetPosition().z);
        byTile[{b->GetTileX(), b->GetTileY()}] += line;
    });
    for (const auto& [tile, text] : byTile)
        digest += std::to_string(tile.first) + "," + std::to_string(tile.second) + " " + text;
    for (int slot = 0; slot < 2; ++slot) {
        CPlayer* player = GetPlayerSlot(slot);
        if (player == nullptr)
            continue;
        CWorldPlayer* owner = player->GetWorldPlayer(0);
        int listed = 0;
        for (int32_t i = -1; owner != nullptr && NextLiveObject(owner->GetBuildingList(), &i);)
            ++listed;
        std::snprintf(line, sizeof line, "player %d money %d listed %d research %d civil %d spent %d built %d\n", slot,
                      player->money, listed, player->researchCentreCount, player->civilBuildingsLimit.count,
                      owner ? owner->statistics.words[BuildingStatistic::SpentOnBuildings] : -1,
                      owner ? owner->statistics.words[BuildingStatistic::Built] : -1);
        digest += line;
    }
    return digest;
}

// The bases stand in their owners' lists, numbered, counted against the civil buildings limit,
// the headquarters among the research buildings; a construction saved half way and loaded
// through the game's loader goes on tick for tick as the game that was not saved.
TEST_F(SampleBuildingsTest, ALoadedGameTicksLikeTheContinuedOne)
{
    ASSERT_EQ(StartLevelWithLocalPlayer("First", 1), 1);
    CPlayer* player = GetPlayerSlot(0);
    ASSERT_NE(player, nullptr);
    player->civilBuildingsLimit.enabled = 1;
    player->money = 5000;
    CWorldPlayer* owner = player->GetWorldPlayer(0);
    ASSERT_NE(owner, nullptr);
    int listed = 0;
    std::map<std::string, int> ofType;
    for (int32_t i = -1; NextLiveObject(owner->GetBuildingList(), &i);) {
        CBuilding* b = CBuilding::From((*owner->lists[1])[i]);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->Data().serialNumber, ++ofType[b->GetTemplateRecord()->GetName()])
            << b->GetTemplateRecord()->GetName() << ": numbered in its type";
        ++listed;
    }
    EXPECT_EQ(listed, 8) << "the headquarters, two power plants, the gate, the gun tower, the extractor, the landing "
                            "zone and the airport";
    EXPECT_EQ(ofType["PowerPlant"], 2);
    EXPECT_EQ(player->researchCentreCount, 1) << "the headquarters";

    ASSERT_NE(OrderConstruction(owner, ObjectServices::FindRecordByName("Factory"), 36, 30, 1), nullptr);
    for (int tick = 0; tick < 150; ++tick)
        GameStep(0);
    ASSERT_EQ(SaveGame("Saves\\000006.sav", u"Ticks", 0), 1);
    std::vector<std::string> continued;
    for (int tick = 0; tick < 500; ++tick) {
        GameStep(0);
        if (tick % 50 == 49)
            continued.push_back(BuildingsDigest(*GetWorldSlot(0)));
    }
    EXPECT_NE(continued.front(), continued.back()) << "the construction went on";
    EXPECT_EQ(continued.back().find("Copula"), std::string::npos) << "the factory stands: " << continued.back();
    EXPECT_NE(continued.back().find("Factory kind 0"), std::string::npos) << continued.back();

    ASSERT_EQ(LoadGame("Saves\\000006.sav", 0), 1);
    std::vector<std::string> loaded;
    for (int tick = 0; tick < 500; ++tick) {
        GameStep(0);
        if (tick % 50 == 49)
            loaded.push_back(BuildingsDigest(*GetWorldSlot(0)));
    }
    for (size_t i = 0; i < continued.size(); ++i)
        EXPECT_EQ(loaded[i], continued[i]) << "after " << (i + 1) * 50 << " ticks";
}

// A console front for the local player's world player.
class CControllingInterface final : public IGameInterface {
public:
    explicit CControllingInterface(CWorldPlayer* worldPlayer) : m_worldPlayer(worldPlayer) {}
    CWorldPlayer* ControlledWorldPlayer() override { return m_worldPlayer; }

private:
    CWorldPlayer* m_worldPlayer;
};

// The testing order runs the placement test: a site the building may not take is graded 0 and
// nothing is ordered; a site it may take is ordered with its grade (a factory that no power
// network reaches: 1).
TEST_F(SampleBuildingsTest, TheTestingOrderRefusesWhatThePlacementTestRefuses)
{
    ASSERT_EQ(StartLevelWithLocalPlayer("First", 1), 1);
    CPlayer* player = GetPlayerSlot(0);
    ASSERT_NE(player, nullptr);
    player->money = 50000;
    CControllingInterface controller(player->GetWorldPlayer(0));
    SGameRecord& record = GameRecord();
    IGameInterface* kept = record.interface;
    record.interface = &controller;
    HiddenCommandState().enabled = 1;
    const auto copulas = [] {
        int n = 0;
        ForEachLiveInRect(GetWorldSlot(0)->rect, [&n](CGameObject& object) {
            CBuilding* b = CBuilding::From(&object);
            n += b != nullptr && b->IsCopula();
        });
        return n;
    };
    const int32_t factory = ObjectServices::FindRecordByName("Factory");
    int grade = -1;
    EXPECT_EQ(OrderConstruction(player->GetWorldPlayer(0), factory, 28, 36, 0, &grade), nullptr);
    EXPECT_EQ(grade, 0) << "on the headquarters";
    EXPECT_EQ(OrderConstruction(player->GetWorldPlayer(0), factory, 64, 64, 0, &grade), nullptr);
    EXPECT_EQ(grade, 0) << "on the resource field";
    Console().ExecuteLine("Test.Build 28, 36, 0 Factory", 0);
    Console().ExecuteLine("Test.Build 64, 64, 0 Factory", 0);
    EXPECT_EQ(copulas(), 0);
    // Sites near the start the factory may take, as the placement test grades them.
    std::vector<std::pair<int, int>> sites;
    CBuilding* probe = CBuilding::From(CreateObjectFromTemplate(factory, player->GetWorldPlayer(0), 1));
    ASSERT_NE(probe, nullptr);
    for (int y = 20; y < 60 && sites.size() < 2; y += 4)
        for (int x = 20; x < 60 && sites.size() < 2; x += 4)
            if (probe->CanPlaceAt(SMapPosition{uint16_t(x), uint16_t(y), 0}, 1, 0) != 0)
                sites.emplace_back(x, y);
    probe->Release();
    ASSERT_EQ(sites.size(), 2u);
    const std::string order =
        "Test.Build " + std::to_string(sites[0].first) + ", " + std::to_string(sites[0].second) + ", 64 Factory";
    Console().ExecuteLine(order.c_str(), 0);
    EXPECT_EQ(copulas(), 1) << order;
    EXPECT_NE(OrderConstruction(player->GetWorldPlayer(0), factory, sites[1].first, sites[1].second, 1, &grade),
              nullptr);
    EXPECT_EQ(grade, 1) << "no power network reaches it";

    // Damaged order lines are refused or answered with a grade; whatever they order stands on
    // the map.
    const std::vector<testsupport::Bytes> seeds = {
        testsupport::Bytes{'4', '0', ',', ' ', '3', '0', ',', ' ', '6', '4', ' ', 'F', 'a', 'c', 't', 'o', 'r', 'y'},
        testsupport::Bytes{'-', '1', ',', '9', '9', '9', '9', '9', ',', '0', ' ',
                           'P', 'o', 'w', 'e', 'r', 'P', 'l', 'a', 'n', 't'},
    };
    testsupport::FuzzReader(seeds, 300, [&](const uint8_t* data, size_t size) {
        const std::string text(reinterpret_cast<const char*>(data), size);
        const std::string line = "Test.Build " + text.substr(0, text.find('\0'));
        Console().ExecuteLine(line.c_str(), 0);
    });
    ForEachLiveInRect(STileRect{0, 0, kPlaneSize, kPlaneSize}, [](CGameObject& object) {
        if (CBuilding* b = CBuilding::From(&object); b != nullptr && b->IsCopula()) {
            EXPECT_TRUE(GetWorldSlot(0)->rect.Contains(b->GetTileX(), b->GetTileY()));
        }
    });
    record.interface = kept;
}

// The console's placement line makes what it names for the world player the interface controls
// (a unit or a building of a race's table) or without an owner (scenery), on the surface the view
// shows.
TEST_F(SampleBuildingsTest, TheConsolesPlacementLineMakesItsObjectForTheControlledPlayer)
{
    ASSERT_EQ(StartLevelWithLocalPlayer("First", 1), 1);
    CWorldPlayer* first = GetPlayerSlot(0)->GetWorldPlayer(0);
    CWorldPlayer* second = GetPlayerSlot(1)->GetWorldPlayer(0);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    CControllingInterface controlsFirst(first), controlsSecond(second);
    SGameRecord& record = GameRecord();
    IGameInterface* kept = record.interface;
    if (Console().FindEntry("Test.Place") < 0) {
        ASSERT_EQ(RegisterHiddenCommands(), 1);
    }
    HiddenCommandState().enabled = 1;
    const auto placeFor = [&](IGameInterface& face, const char* line) {
        record.interface = &face;
        return Console().ExecuteLine(line, 0);
    };
    placeFor(controlsFirst, "Test.Place 36, 34, 64 GunTank");
    placeFor(controlsSecond, "Test.Place 38, 38 PowerPlant");
    placeFor(controlsSecond, "Test.Place 40, 26 Pine");
    record.interface = kept;
    struct SPlaced {
        std::string name;
        CWorldPlayer* owner;
        int layer;
    };
    std::map<std::pair<int, int>, SPlaced> placed;
    ForEachLiveInRect(GetWorldSlot(0)->rect, [&](CGameObject& object) {
        auto* map = dynamic_cast<CMapObject*>(&object);
        if (map != nullptr && map->HasFlags(ObjectFlag::Placed))
            placed[{map->GetTileX(), map->GetTileY()}] = {object.GetTemplateRecord()->GetName(), object.GetOwner(),
                                                           map->GetLayer()};
    });
    const std::tuple<int, int, const char*, CWorldPlayer*> expected[] = {
        {36, 34, "GunTank", first}, {38, 38, "PowerPlant", second}, {40, 26, "Pine", nullptr}};
    for (const auto& [x, y, name, owner] : expected) {
        SCOPED_TRACE(name);
        const auto at = placed.find({x, y});
        ASSERT_NE(at, placed.end()) << "placed at " << x << ", " << y;
        EXPECT_EQ(at->second.name, name);
        EXPECT_EQ(at->second.owner, owner);
        EXPECT_EQ(at->second.layer, 0) << "on the surface";
    }
}

} // namespace

namespace sample_buildings_dock {

// The tiles a unit stands on, each once, in the order it reaches them.
void NoteTile(std::vector<std::pair<int, int>>& path, const CGameObject& unit)
{
    const std::pair<int, int> tile{unit.GetPosition().TileX(), unit.GetPosition().TileY()};
    if (path.empty() || path.back() != tile)
        path.push_back(tile);
}

} // namespace sample_buildings_dock

// A unit made in a factory of the sample level: it appears inside the factory's gate, is guided
// out through the exit by the game's own step and walks on to the factory's destination; the
// factory is free for the next unit.
TEST_F(SampleBuildingsTest, AUnitMadeInTheFactoryLeavesThroughItsExitAndWalksToItsDestination)
{
    ASSERT_EQ(StartLevelWithLocalPlayer("First", 1), 1);
    CWorldPlayer* owner = GetPlayerSlot(0)->GetWorldPlayer(0);
    auto* factory = CBuilding::From(CreateObjectFromTemplate(ObjectServices::FindRecordByName("Factory"), owner, 1));
    ASSERT_NE(factory, nullptr);
    factory->SetCellPosition(37, 28, 0, 0, 1);
    ASSERT_TRUE(factory->IsOn()) << "powered by the base's plant";
    SMapPosition entry, exit;
    int heading = 0;
    factory->GetEntryPoint(&entry, &heading);
    factory->GetExitPoint(&exit, &heading);
    const SMapPosition destination{32, 24, 0};
    factory->SetDestination(destination);
    // The level's scout (with its unit script) stands in for a unit the factory made.
    CGameObject* unit = nullptr;
    ForEachLiveInRect(GetWorldSlot(0)->rect, [&unit, owner](CGameObject& object) {
        if (IsKind(object.GetClassId(), ClassId::Unit) && object.GetOwner() == owner &&
            std::string(object.GetTemplateRecord()->GetName()) == "ScoutRover")
            unit = &object;
    });
    ASSERT_NE(unit, nullptr);
    unit->AddRef();
    unit->OnStage(2);
    factory->ReceiveUnit(unit, 0);
    std::vector<std::pair<int, int>> path;
    for (int tick = 0; tick < 600; ++tick) {
        sample_buildings_dock::NoteTile(path, *unit);
        GameStep(0);
    }
    sample_buildings_dock::NoteTile(path, *unit);
    std::string route;
    for (const auto& [x, y] : path)
        route += " " + std::to_string(x) + "," + std::to_string(y);
    ASSERT_GE(path.size(), 3u) << route;
    EXPECT_EQ(path[0], std::make_pair(int(entry.TileX()), int(entry.TileY()))) << route;
    EXPECT_EQ(path[1], std::make_pair(int(exit.TileX()), int(exit.TileY()))) << "straight out" << route;
    EXPECT_EQ(path.back(), std::make_pair(32, 24)) << route;
    EXPECT_TRUE(factory->IsDockFree());
    EXPECT_EQ(static_cast<CMapObject*>(unit)->IsInMotion(), 0);
    unit->Release();
    factory->Release();
}

// A game saved while a unit is on its way out of the factory: after loading, the factory still
// guides the same unit out through its exit, sends it on to its destination and is free again.
TEST_F(SampleBuildingsTest, AUnitLeavingTheFactoryWhenTheGameIsSavedLeavesAfterLoading)
{
    ASSERT_EQ(StartLevelWithLocalPlayer("First", 1), 1);
    CWorldPlayer* owner = GetPlayerSlot(0)->GetWorldPlayer(0);
    auto* factory = CBuilding::From(CreateObjectFromTemplate(ObjectServices::FindRecordByName("Factory"), owner, 1));
    ASSERT_NE(factory, nullptr);
    factory->SetCellPosition(37, 28, 0, 0, 1);
    ASSERT_TRUE(factory->IsOn());
    factory->SetDestination(SMapPosition{32, 24, 0});
    CGameObject* unit = nullptr;
    ForEachLiveInRect(GetWorldSlot(0)->rect, [&unit, owner](CGameObject& object) {
        if (IsKind(object.GetClassId(), ClassId::Unit) && object.GetOwner() == owner &&
            std::string(object.GetTemplateRecord()->GetName()) == "ScoutRover")
            unit = &object;
    });
    ASSERT_NE(unit, nullptr);
    unit->AddRef();
    unit->OnStage(2);
    factory->ReceiveUnit(unit, 0);
    GameStep(0);
    GameStep(0);
    ASSERT_EQ(factory->GetDockedUnit(), unit) << "still on its way out when saved";
    unit->Release();
    factory->Release();
    ASSERT_EQ(SaveGame("Saves\\000003.sav", u"Dock", 0), 1);
    ASSERT_EQ(LoadGame("Saves\\000003.sav", 0), 1);

    CBuilding* loaded = nullptr;
    ForEachLiveInRect(STileRect{37, 28, 38, 29}, [&loaded](CGameObject& object) {
        if (CBuilding* b = CBuilding::From(&object); b != nullptr && b->GetTileX() == 37 && b->GetTileY() == 28)
            loaded = b;
    });
    ASSERT_NE(loaded, nullptr);
    CGameObject* leaving = loaded->GetDockedUnit();
    ASSERT_NE(leaving, nullptr) << "the factory holds its unit after loading";
    ASSERT_TRUE(IsKind(leaving->GetClassId(), ClassId::Unit));
    EXPECT_EQ(static_cast<CUnit*>(leaving)->GetDock(), loaded) << "and the unit follows the factory again";
    leaving->AddRef();
    for (int tick = 0; tick < 600 && !loaded->IsDockFree(); ++tick)
        GameStep(0);
    EXPECT_TRUE(loaded->IsDockFree());
    for (int tick = 0; tick < 600 && static_cast<CMapObject*>(leaving)->IsInMotion(); ++tick)
        GameStep(0);
    for (int tick = 0; tick < 600; ++tick)
        GameStep(0);
    EXPECT_EQ(leaving->GetPosition().TileX(), 32);
    EXPECT_EQ(leaving->GetPosition().TileY(), 24);
    EXPECT_EQ(static_cast<CUnit*>(leaving)->GetDock(), nullptr);
    leaving->Release();
}
