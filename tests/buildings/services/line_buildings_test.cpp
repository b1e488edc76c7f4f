// Buildings of object lines read through the world's line service with the buildings' answers
// bound as the program binds them: an accumulator starts fully charged, an extension attaches to
// the base beside it, a two-part airport gets its second part at its hook point or finds it again
// from its lines, walls typed at the console join at once, and a level saved and loaded keeps
// all of it.
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "tests/buildings/building_fixture.h"

#include "buildings/building_services.h"
#include "core/io/streams/memory_stream.h"
#include "objects/lines/object_line_services.h"
#include "objects/lines/object_lines.h"
#include "players/player.h"
#include "players/player_services.h"
#include "world/game/game_record.h"
#include "world/game/game_services.h"
#include "world/game/world_slots.h"
#include "world/save/level_info.h"
#include "world/services/object_line_world_service.h"
#include "world/world.h"

#include <gtest/gtest.h>

namespace line_buildings_test {
namespace {

using namespace buildingtest;

constexpr int32_t kStore = 0x70000;
constexpr int32_t kGenerator = 0x80000;
constexpr int32_t kAirport = 0x90000; // record 1 of its table is the second part
constexpr int32_t kWall = 0xA0000;

class LineBuildingsTest : public BuildingTest {
protected:
    void SetUp() override
    {
        BuildingTest::SetUp();
        BindPlayers(true);
        ProgramContext().Bind<CObjectLineServices>(&lines);
        player = CreatePlayerObject(0, 0, 0, 16, 0, 0, nullptr);
        ASSERT_NE(player, nullptr);
        owner = player->GetWorldPlayer(0);
        ASSERT_NE(owner, nullptr);

        BuildingRecord(kStore, "Store", eBuildingAccumulator).numbers[BuildingValue::StorageSize] = 40;
        objtest::FakeRecord& plant = services.records[kPlant];
        plant.numbers[BuildingValue::ExtensionTemplate] = kGenerator;
        plant.numbers[BuildingValue::MaxExtensions] = 2;
        BuildingRecord(kGenerator, "Generator", eBuildingGenerator).numbers[BuildingValue::PowerOutput] = 5;
        // The second part stands one tile north of the first, facing the same way.
        objtest::FakeMesh& hooked = services.AddMesh("hooked");
        hooked.slots[BuildingSlot::Hook] = SMapOffset{0, -256, 0};
        for (int32_t ref : {kAirport, kAirport | 1}) {
            objtest::FakeRecord& part = BuildingRecord(ref, ref == kAirport ? "Airport" : "AirportWing",
                                                       eBuildingAirport);
            part.texts[1] = "hooked";
        }
        // Walls whose end pieces (animations B and C) take four frames to join.
        BuildingRecord(kWall, "Wall", eBuildingInert).numbers[BuildingValue::WallGroup] = 1;
        Blob().lengths[1] = Blob().lengths[2] = 4;
    }
    void TearDown() override
    {
        Clear();
        ProgramContext().Bind<CObjectLineServices>(nullptr);
        for (CPlayer* slot : GameRecord().players)
            if (slot != nullptr && slot->GetWorldPlayer(0) != nullptr)
                slot->GetWorldPlayer(0)->ReleaseLists();
        RemovePlayer(nullptr);
        BindBuildingServices(false);
        BindPlayerServices(false);
        ResetGameServices();
        BuildingTest::TearDown();
    }

    // Takes every building off the map and breaks the links between them.
    void Clear()
    {
        const std::vector<CGameObject*> listed = Listed(ClassId::Building);
        for (CGameObject* object : listed)
            object->AddRef();
        for (CGameObject* object : listed)
            object->OnStage(0);
        for (CGameObject* object : listed)
            object->DropObjectLinks();
        for (CGameObject* object : listed)
            object->Release();
    }
    static CBuilding* Mission(const std::string& line)
    {
        return CBuilding::From(ReadMissionObjectLine(line.c_str(), 0, nullptr, nullptr, nullptr));
    }
    // The building standing on the tile.
    CBuilding* At(int x, int y)
    {
        return CBuilding::From(lines.FindBuildingAt(x, y, 0));
    }
    // The lines of the buildings on the map, sorted.
    std::vector<std::string> Written()
    {
        std::vector<std::string> written;
        for (CGameObject* object : Listed(ClassId::Building)) {
            std::string text;
            if (WriteMissionObjectLine(object, 0, 0, &text))
                written.push_back(text);
        }
        std::sort(written.begin(), written.end());
        return written;
    }
    // The world's level body written and read back into the same world, its objects taken off the
    // map in between.
    void SaveAndLoadLevel()
    {
        void* block = nullptr;
        int length = 0;
        world->landModified = 0;
        {
            CMemoryStream out(&block, &length, kStreamWrite);
            ASSERT_EQ(world->SaveMission(out), 1);
        }
        Clear();
        ASSERT_TRUE(Listed(ClassId::Building).empty());
        {
            CMemoryStream in(&block, &length, kStreamRead);
            CLevelInfo info;
            ASSERT_EQ(info.Load(in, kMissionValue), 1);
            ASSERT_EQ(world->LoadMissionBody(in, 15), 1);
        }
        std::free(block);
    }

    // The world's line service with a view of the surface, where editor and console lines place.
    class CSurfaceLines final : public CWorldObjectLineService {
    public:
        int GetViewportLayer() override { return 0; }
    };

    CSurfaceLines lines;
    CPlayer* player = nullptr;
    CWorldPlayer* owner = nullptr;
};

TEST_F(LineBuildingsTest, AccumulatorsOfLevelAndEditorLinesStartFullyCharged)
{
    struct Case {
        const char* line;
        bool editor;
        bool full;
    };
    const Case cases[] = {
        {"10, 10, 0, 0, 0, 100, 0, 0, -1 Store", false, true},
        {"12, 10, 0, 0, 0, 100, 0, 0 Store", true, true},
        // A building of another kind keeps its state.
        {"14, 10, 0, 0, 0, 100, 0, 0, -1 Plant", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        CBuilding* building = CBuilding::From(c.editor ? ReadEditorObjectLine(c.line)
                                                       : ReadMissionObjectLine(c.line, 0, nullptr, nullptr, nullptr));
        ASSERT_NE(building, nullptr);
        EXPECT_EQ(building->GetOwner(), owner);
        const SBuildingData& d = building->Data();
        if (c.full) {
            EXPECT_GT(d.storageCapacity, 0u);
            EXPECT_EQ(d.storageCharge, d.storageCapacity);
        } else {
            EXPECT_EQ(d.storageCharge, 0u);
        }
    }
}

TEST_F(LineBuildingsTest, AnExtensionAttachesToItsBaseAndKeepsItThroughALevel)
{
    CBuilding* plant = Mission("20, 21, 0, 0, 0, 100, 0, 0, -1 Plant");
    ASSERT_NE(plant, nullptr);
    // A stranger's plant above the tile is passed over; the own plant on its left is taken.
    CPlayer* rival = CreatePlayerObject(1, 1, 0, 16, 0, 0, nullptr);
    ASSERT_NE(rival, nullptr);
    ASSERT_NE(Mission("21, 20, 0, 0, 1, 100, 0, 0, -1 Plant"), nullptr);
    CBuilding* generator = CBuilding::From(ReadEditorObjectLine("21, 21, 0, 0, 100, 0, 0, -1 Generator"));
    ASSERT_NE(generator, nullptr);
    EXPECT_EQ(generator->GetParent(), plant);
    ASSERT_EQ(plant->GetExtensionCount(), 1);
    EXPECT_EQ(plant->Extensions()[0], generator);
    EXPECT_EQ(plant->Data().output, 5) << "the generator adds its output to its plant";
    // Without a base beside it an extension stands alone.
    CBuilding* lone = CBuilding::From(ReadEditorObjectLine("40, 40, 0, 0, 100, 0, 0, -1 Generator"));
    ASSERT_NE(lone, nullptr);
    EXPECT_EQ(lone->GetParent(), nullptr);

    // Its line names its base's tile; a saved and loaded level attaches it again.
    std::string text;
    ASSERT_EQ(WriteMissionObjectLine(generator, 0, 0, &text), 1);
    EXPECT_EQ(text, "21, 21, 0, 0, 0, 100, 0, 0, -1, 20, 21, -1, -1 Generator");
    const std::vector<std::string> before = Written();
    SaveAndLoadLevel();
    EXPECT_EQ(Written(), before);
    CBuilding* loadedPlant = At(20, 21);
    CBuilding* loadedGenerator = At(21, 21);
    ASSERT_NE(loadedPlant, nullptr);
    ASSERT_NE(loadedGenerator, nullptr);
    EXPECT_EQ(loadedGenerator->GetParent(), loadedPlant);
    ASSERT_EQ(loadedPlant->GetExtensionCount(), 1);
    EXPECT_EQ(loadedPlant->Extensions()[0], loadedGenerator);
    EXPECT_EQ(At(40, 40)->GetParent(), nullptr);
}

TEST_F(LineBuildingsTest, ATwoPartAirportGetsItsSecondPartAndFindsItAgainFromItsLines)
{
    CBuilding* airport = CBuilding::From(ReadEditorObjectLine("30, 30, 0, 0, 100, 0, 0, -1 Airport"));
    ASSERT_NE(airport, nullptr);
    CBuilding* wing = airport->GetPartner();
    ASSERT_NE(wing, nullptr);
    EXPECT_EQ(wing->GetTemplateRef(), kAirport | 1);
    EXPECT_EQ(wing->GetPartner(), airport);
    EXPECT_EQ(wing->GetOwner(), owner);
    EXPECT_TRUE(wing->HasFlags(ObjectFlag::Placed));
    EXPECT_EQ(wing->GetTileX(), 30);
    EXPECT_EQ(wing->GetTileY(), 29) << "at the hook point";
    EXPECT_EQ(wing->Data().levelAltitude, airport->GetPosition().z & 0x1FFF);
    EXPECT_EQ(At(30, 29), wing);
    EXPECT_EQ(wing->GetPartner()->GetPartner(), wing) << "the second part makes no third";

    // Both parts write a line; read back in either order the two find each other again.
    const std::vector<std::string> written = Written();
    ASSERT_EQ(written.size(), 2u);
    for (bool reversed : {false, true}) {
        SCOPED_TRACE(reversed);
        Clear();
        std::vector<std::string> level = written;
        if (reversed)
            std::reverse(level.begin(), level.end());
        for (const std::string& line : level)
            ASSERT_NE(Mission(line), nullptr) << line;
        EXPECT_EQ(Written(), written);
        CBuilding* first = At(30, 30);
        CBuilding* second = At(30, 29);
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(first->GetPartner(), second);
        EXPECT_EQ(second->GetPartner(), first);
    }
    SaveAndLoadLevel();
    ASSERT_NE(At(30, 30), nullptr);
    EXPECT_EQ(At(30, 30)->GetPartner(), At(30, 29));
    EXPECT_EQ(At(30, 29)->GetPartner(), At(30, 30));
}

TEST_F(LineBuildingsTest, WallsTypedAtTheConsoleJoinAtOnce)
{
    ASSERT_EQ(ParseObjectLine("10, 12 Wall"), 1);
    ASSERT_EQ(ParseObjectLine("11, 12 Wall"), 1);
    CBuilding* west = At(10, 12);
    CBuilding* east = At(11, 12);
    ASSERT_NE(west, nullptr);
    ASSERT_NE(east, nullptr);
    // The ends that meet are joined already (their last frame), no animation is left to run.
    EXPECT_EQ(west->GetCounterByte(2), 3);
    EXPECT_EQ(east->GetCounterByte(1), 3);
    EXPECT_EQ(west->Data().animationRequests, 0);
    EXPECT_EQ(east->Data().animationRequests, 0);
}

} // namespace
} // namespace line_buildings_test
