// The units of the sample level: made from the level's object lines with their default unit
// scripts, they stand on their tiles for both players and come back from a saved game.
#include "build_config.h"
#include "core/io/files/file_system.h"
#include "objects/active/active_services.h"
#include "objects/commands/command.h"
#include "objects/parameters/parameter_files.h"
#include "objects/tick_roster.h"
#include "objects/system/object_services.h"
#include "objects_special/object_class_services.h"
#include "players/world/world_player.h"
#include "scene/mesh/mesh_cache.h"
#include "script/modules/file_system_module_files.h"
#include "script/script_instance.h"
#include "script/modules/script_module_files.h"
#include "script/modules/script_module_map.h"
#include "script/script_runtime.h"
#include "support/temp_dir.h"
#include "units/unit.h"
#include "units/unit_services.h"
#include "world/tiles/cell_lists.h"
#include "world/game/game_services.h"
#include "world/game/game_state.h"
#include "world/game/game_step.h"
#include "world/missions/missions.h"
#include "world/services/object_model_services.h"
#include "world/path/path_sectors.h"
#include "world/save/saved_game.h"
#include "world/tiles/tile_planes.h"
#include "world/world.h"
#include "world/game/world_slots.h"
#include "tests/tools/sample_world_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace {

// The world as the program binds it, with the script runtime that runs the units' scripts.
class SampleUnitsTest : public sampletest::SampleWorldTest {
protected:
    void MountMore() override { FileSystem().SetOutputPath(output.Path().string().c_str()); }
    void BindMore() override
    {
        BindObjectClassServices();
        ProgramContext().Bind<CMeshLibrary>(&SceneMeshLibrary());
        GameServices().objects = &objectModel;
        InitHashTables();
        ProgramContext().Bind<IScriptModuleFiles>(&moduleFiles);
        ASSERT_TRUE(scripts.Start(nullptr));
        BindUnitServices(&scripts.Handles());
    }
    void TearDown() override
    {
        sampletest::SampleWorldTest::TearDown();
        BindUnitServices(nullptr);
        ScriptModuleCache().Free();
        scripts.Stop();
        ProgramContext().Bind<IScriptModuleFiles>(nullptr);
        StopParameterDatabase();
        ProgramContext().Bind<CMeshLibrary>(nullptr);
        ReleaseAllMeshes();
    }
    testsupport::TempDir output;
    CObjectModelServices objectModel;
    CFileSystemModuleFiles moduleFiles;
    CScriptRuntime scripts;
};

// A unit line of the level's source: tile, player and template.
struct SUnitLine {
    int x = 0, y = 0, player = 0;
    std::string name;
};

std::vector<SUnitLine> ReadUnitLines()
{
    std::ifstream source(std::string(TORVANE_SOURCE_DIR) + "/content/levels/First.txt");
    std::vector<SUnitLine> lines;
    std::string text;
    while (std::getline(source, text)) {
        SUnitLine line;
        char name[64] = {};
        int layer = 0, heading = 0;
        if (std::sscanf(text.c_str(), "object %d, %d, %d, %d, %d, %*d, %*d, %*d, %*d %63s", &line.x, &line.y, &layer,
                        &heading, &line.player, name) == 6) {
            line.name = name;
            if (line.name == "ScoutRover" || line.name == "GunTank" || line.name == "Gunship" || line.name == "Builder" ||
                line.name == "SupplyCarrier" || line.name == "Repairer" || line.name == "Minelayer" ||
                line.name == "Lifter")
                lines.push_back(line);
        }
    }
    return lines;
}

// The units of the world by tile: player number, template name, script and tile mark.
std::map<std::pair<int, int>, std::tuple<int, std::string, bool, int>> UnitsByTile(const CWorld& world)
{
    std::map<std::pair<int, int>, std::tuple<int, std::string, bool, int>> units;
    ForEachLiveInRect(world.rect, [&units](CGameObject& object) {
        if (!IsKind(object.GetClassId(), ClassId::Unit))
            return;
        auto& unit = static_cast<CUnit&>(object);
        const int x = unit.GetTileX(), y = unit.GetTileY();
        const int mark = int(TileWord::Occupant(Planes().tileWord[TileIndex(x, y)], unit.GetLayer()));
        const bool script = unit.GetScript() != nullptr && unit.GetScript()->GetOwnerHandle() != 0;
        units[{x, y}] = {ActiveServices::Get().GetPlayerNumber(unit.GetOwner()), unit.GetTemplateRecord()->GetName(),
                         script, mark};
    });
    return units;
}

TEST_F(SampleUnitsTest, BothPlayersUnitsStandOnTheirTilesAndSurviveASave)
{
    const std::vector<SUnitLine> lines = ReadUnitLines();
    ASSERT_GE(lines.size(), 2u);
    ASSERT_EQ(StartLevelWithLocalPlayer("First", 1), 1);
    CWorld* world = GetWorldSlot(0);
    ASSERT_NE(world, nullptr);
    const auto units = UnitsByTile(*world);
    ASSERT_EQ(units.size(), lines.size());
    std::map<int, int> perPlayer;
    for (const SUnitLine& line : lines) {
        auto it = units.find({line.x, line.y});
        ASSERT_NE(it, units.end()) << line.name << " at " << line.x << "," << line.y;
        const auto& [player, name, script, mark] = it->second;
        EXPECT_EQ(player, line.player) << line.name;
        EXPECT_EQ(name, line.name);
        EXPECT_TRUE(script) << line.name << " runs its default script, which knows its unit";
        EXPECT_EQ(mark, TileMark::Idle) << line.name << " marks its tile";
        ++perPlayer[line.player];
    }
    EXPECT_EQ(perPlayer.size(), 2u) << "units of both players";

    for (int i = 0; i < 12; ++i)
        GameStep(0);
    ASSERT_EQ(SaveGame("Saves\\000003.sav", u"Units", 0), 1);
    for (int i = 0; i < 5; ++i)
        GameStep(0);
    ASSERT_EQ(LoadGame("Saves\\000003.sav", 0), 1);
    world = GetWorldSlot(0);
    ASSERT_NE(world, nullptr);
    EXPECT_EQ(UnitsByTile(*world), units) << "the same units of the same players on the same tiles, marked again";
}

// The objects of a loaded game tick in the order of the game that was saved, not in the order
// their cell lists come back in (cell by cell): the units, sent off in the reverse of the order
// they were made in, keep their places in the tick order across a save.
TEST_F(SampleUnitsTest, ALoadedGameTicksItsObjectsInTheOrderOfTheSavedGame)
{
    ASSERT_EQ(StartLevelWithLocalPlayer("First", 1), 1);
    std::vector<CUnit*> units;
    ForEachLiveInRect(GetWorldSlot(0)->rect, [&units](CGameObject& object) {
        if (IsKind(object.GetClassId(), ClassId::Unit))
            units.push_back(static_cast<CUnit*>(&object));
    });
    ASSERT_GE(units.size(), 4u);
    for (size_t i = 0; i < units.size(); ++i) {
        auto* move = new CCommand(7);
        move->m_bytes[0] = uint8_t(units[units.size() - 1 - i]->GetTileX());
        move->m_bytes[1] = uint8_t(units[units.size() - 1 - i]->GetTileY());
        units[i]->ReceiveCommand(move);
        move->Release();
    }
    for (int i = 0; i < 40; ++i)
        GameStep(0);
    // Each object of the roster by its class, template and position.
    const auto tickOrder = [] {
        std::vector<std::tuple<uint32_t, std::string, int32_t, int32_t>> order;
        const CTickRoster& roster = TickRoster();
        for (int32_t i = 0; i < roster.GetCount(); ++i)
            if (const CGameObject* object = roster[i].object; object != nullptr && roster[i].lists > 0)
                order.emplace_back(object->GetClassId(),
                                   object->GetTemplateRecord() ? object->GetTemplateRecord()->GetName() : "",
                                   object->GetPosition().x, object->GetPosition().y);
        return order;
    };
    const auto saved = tickOrder();
    ASSERT_EQ(SaveGame("Saves\\000004.sav", u"Order", 0), 1);
    for (int i = 0; i < 5; ++i)
        GameStep(0);
    ASSERT_EQ(LoadGame("Saves\\000004.sav", 0), 1);
    EXPECT_EQ(tickOrder(), saved);
}

// The whole road of a move order on the sample level with the game's own step: the move command
// goes into the unit's script, which sets order 2; the unit builds
// a route, walks from tile to neighbouring tile, arrives, and marks its target tile as an idle
// unit's, leaving no mark behind.
TEST_F(SampleUnitsTest, AGroundUnitOrderedToATileWalksThereTileByTile)
{
    ASSERT_EQ(StartLevelWithLocalPlayer("First", 1), 1);
    CWorld* world = GetWorldSlot(0);
    ASSERT_NE(world, nullptr);
    CUnit* unit = nullptr;
    ForEachLiveInRect(world->rect, [&unit](CGameObject& object) {
        if (unit == nullptr && IsKind(object.GetClassId(), ClassId::Unit) && !static_cast<CUnit&>(object).IsAirUnit())
            unit = static_cast<CUnit*>(&object);
    });
    ASSERT_NE(unit, nullptr);
    unit->AddRef();
    const int sx = unit->GetTileX();
    const int sy = unit->GetTileY();
    const auto field = [](int x, int y) { return int(TileWord::Occupant(Planes().tileWord[TileIndex(x, y)], 0)); };

    // A free tile six to nine tiles away that the unit may stand on, in a region of its kind.
    int tx = -1;
    int ty = -1;
    for (int distance = 9; distance >= 6 && tx < 0; --distance)
        for (int dy = -distance; dy <= distance && tx < 0; ++dy)
            for (int dx = -distance; dx <= distance && tx < 0; ++dx) {
                const int x = sx + dx;
                const int y = sy + dy;
                if (std::max(std::abs(dx), std::abs(dy)) != distance || x <= world->rect.left + 2 ||
                    y <= world->rect.top + 2 || x >= world->rect.right - 2 || y >= world->rect.bottom - 2)
                    continue;
                if (field(x, y) == TileMark::Free && unit->MayStandOn(x, y, 0) &&
                    PathRegionAt(x, y, 0, unit->GetMovementClass() & 1) ==
                        PathRegionAt(sx, sy, 0, unit->GetMovementClass() & 1)) {
                    tx = x;
                    ty = y;
                }
            }
    ASSERT_GE(tx, 0) << "no free tile near the unit";

    auto* move = new CCommand(7);
    move->m_bytes[0] = uint8_t(tx);
    move->m_bytes[1] = uint8_t(ty);
    unit->ReceiveCommand(move);
    move->Release();

    std::vector<std::pair<int, int>> walked{{sx, sy}};
    bool routed = false;
    bool moved = false;
    int ticks = 0;
    for (; ticks < 3000; ++ticks) {
        GameStep(0);
        routed = routed || unit->RouteRegions().GetCount() > 0;
        const std::pair<int, int> at{unit->GetTileX(), unit->GetTileY()};
        if (at != walked.back()) {
            ASSERT_LE(std::abs(at.first - walked.back().first), 1) << "one tile at a time";
            ASSERT_LE(std::abs(at.second - walked.back().second), 1) << "one tile at a time";
            walked.push_back(at);
        }
        if (unit->IsMoving()) {
            moved = true;
            EXPECT_EQ(field(at.first, at.second), TileMark::Entering) << "a moving unit holds its tile";
        } else if (moved && unit->GetState() == CommandableState::Idle) {
            break;
        }
    }
    EXPECT_EQ(unit->Motion().targetTileX, tx) << "the order reached the unit";
    EXPECT_EQ(unit->Motion().targetTileY, ty);
    EXPECT_TRUE(routed) << "the unit built a route";
    ASSERT_TRUE(moved);
    EXPECT_EQ(unit->GetTileX(), tx) << "after " << ticks << " ticks";
    EXPECT_EQ(unit->GetTileY(), ty);
    EXPECT_EQ(unit->GetPosition().x, TileCentre(tx)) << "at rest on the tile's centre";
    EXPECT_EQ(unit->GetPosition().y, TileCentre(ty));
    EXPECT_GE(walked.size(), 7u);
    EXPECT_EQ(field(tx, ty), TileMark::Idle) << "an idle unit marks its tile";
    for (const auto& [x, y] : walked) {
        if (x != tx || y != ty) {
            EXPECT_EQ(field(x, y), TileMark::Free) << "no mark left behind at " << x << "," << y;
        }
    }
    unit->Release();
}

// A group order through the player: one move command for two ground units, queued on their
// world player as the interface queues a click on the ground, keeps the group's shape. The world
// player's tick gives each unit its own target and both drive there.
TEST_F(SampleUnitsTest, AGroupOrderThroughThePlayerSendsEachUnitToItsPlaceInTheFormation)
{
    ASSERT_EQ(StartLevelWithLocalPlayer("First", 1), 1);
    CWorld* world = GetWorldSlot(0);
    ASSERT_NE(world, nullptr);
    std::vector<CUnit*> units;
    ForEachLiveInRect(world->rect, [&units](CGameObject& object) {
        if (!IsKind(object.GetClassId(), ClassId::Unit) || static_cast<CUnit&>(object).IsAirUnit())
            return;
        if (units.empty() || object.GetOwner() == units[0]->GetOwner())
            units.push_back(static_cast<CUnit*>(&object));
    });
    ASSERT_GE(units.size(), 2u);
    units.resize(2);
    CWorldPlayer* worldPlayer = units[0]->GetOwner();
    ASSERT_NE(worldPlayer, nullptr);
    const auto field = [](int x, int y) { return int(TileWord::Occupant(Planes().tileWord[TileIndex(x, y)], 0)); };
    const int sx = units[0]->GetTileX(), sy = units[0]->GetTileY();
    const int ox = units[1]->GetTileX() - sx, oy = units[1]->GetTileY() - sy;
    const int movement = units[0]->GetMovementClass() & 1;
    const auto usable = [&](CUnit* unit, int x, int y) {
        return x > world->rect.left + world->margin + 2 && y > world->rect.top + world->margin + 2 &&
               x < world->rect.right - world->margin - 3 && y < world->rect.bottom - world->margin - 3 &&
               field(x, y) == TileMark::Free && unit->MayStandOn(x, y, 0) &&
               PathRegionAt(x, y, 0, movement) == PathRegionAt(sx, sy, 0, movement);
    };
    // A target eight tiles or more away where both units find a free tile in the same shape.
    int tx = -1, ty = -1;
    for (int distance = 8; distance <= 12 && tx < 0; ++distance)
        for (int dy = -distance; dy <= distance && tx < 0; ++dy)
            for (int dx = -distance; dx <= distance && tx < 0; ++dx)
                if (std::max(std::abs(dx), std::abs(dy)) == distance && usable(units[0], sx + dx, sy + dy) &&
                    usable(units[1], sx + dx + ox, sy + dy + oy)) {
                    tx = sx + dx;
                    ty = sy + dy;
                }
    ASSERT_GE(tx, 0) << "no free place for the group";

    for (CUnit* unit : units)
        unit->AddRef();
    CObjectRefArray selection;
    for (CUnit* unit : units)
        selection.Add(unit);
    CObjectRefArray* list = &selection;
    auto* move = new CCommand(7);
    move->m_bytes[0] = uint8_t(tx);
    move->m_bytes[1] = uint8_t(ty);
    move->m_parameter = CWorldPlayer::kFormationKeep;
    worldPlayer->QueueOrder(move, &list);
    move->Release();

    // Both of the same distance from the group's middle: the first unit is the reference and
    // goes to the target itself, the second keeps its offset.
    const std::pair<int, int> targets[2] = {{tx, ty}, {tx + ox, ty + oy}};
    int ticks = 0;
    for (; ticks < 4000; ++ticks) {
        GameStep(0);
        bool done = ticks > 2;
        for (int i = 0; i < 2; ++i)
            done = done && !units[size_t(i)]->IsMoving() &&
                   std::make_pair(units[size_t(i)]->GetTileX(), units[size_t(i)]->GetTileY()) == targets[i];
        if (done)
            break;
    }
    for (int i = 0; i < 2; ++i) {
        CUnit* unit = units[size_t(i)];
        EXPECT_EQ(unit->Motion().targetTileX, targets[i].first) << "unit " << i;
        EXPECT_EQ(unit->Motion().targetTileY, targets[i].second) << "unit " << i;
        EXPECT_EQ(std::make_pair(unit->GetTileX(), unit->GetTileY()), targets[i]) << "unit " << i << " after " << ticks;
        EXPECT_EQ(field(targets[i].first, targets[i].second), TileMark::Idle);
        unit->Release();
    }
}

} // namespace
