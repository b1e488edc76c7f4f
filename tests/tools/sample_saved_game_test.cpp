// The sample level saved and loaded as the running game does it, with its scenery made from the
// parameter file's templates and the mesh cache's meshes as the program binds them, and its
// world-map picture drawn with the sample data's palettes (saved as a PNG beside the test build to
// look at).
#include "build_config.h"
#include "core/io/files/file_system.h"
#include "editor/editor_terrain.h"
#include "interface/controller/game_interface.h"
#include "interface/interface_services.h"
#include "interface/interface_state.h"
#include "interface/layout/viewports.h"
#include "objects/lines/object_lines.h"
#include "objects/parameters/parameter_files.h"
#include "objects/sight/fog_planes.h"
#include "objects_passive/passive.h"
#include "objects_special/object_class_services.h"
#include "scene/mesh/mesh.h"
#include "scene/mesh/mesh_cache.h"
#include "platform/png/png_codec.h"
#include "support/temp_dir.h"
#include "world/tiles/cell_lists.h"
#include "world/game/game_record.h"
#include "world/game/game_state.h"
#include "world/game/game_step.h"
#include "world/tiles/map_object_tiles.h"
#include "world/missions/missions.h"
#include "world/services/object_model_services.h"
#include "players/player.h"
#include "players/world/world_player.h"
#include "world/save/saved_game.h"
#include "world/tiles/tile_planes.h"
#include "world/world.h"
#include "world/world_list.h"
#include "world/world_map.h"
#include "world/game/world_slots.h"
#include "ui/toolkit.h"
#include "tests/tools/sample_world_fixture.h"
#include "tests/interface/game_interface_access.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The world as the program binds it: the object classes, the parameter database with the
// standard parameter file, and the mesh cache as the objects' meshes.
class SampleSavedGameTest : public sampletest::SampleWorldTest {
protected:
    void MountMore() override { FileSystem().SetOutputPath(output.Path().string().c_str()); }
    void BindMore() override
    {
        BindObjectClassServices();
        ProgramContext().Bind<CMeshLibrary>(&SceneMeshLibrary());
        GameServices().objects = &objectModel;
        InitHashTables();
    }
    void TearDown() override
    {
        sampletest::SampleWorldTest::TearDown();
        StopParameterDatabase();
        ProgramContext().Bind<CMeshLibrary>(nullptr);
        ReleaseAllMeshes();
    }
    testsupport::TempDir output;
    CObjectModelServices objectModel;
};

// The hash of the game with the corners' split flags cleared: the terrain pass that runs after
// every load chooses the tiles' textures again from the editor's random stream, which no saved
// game holds, and each choice decides its tile's split flag.
uint64_t HashWithoutSplitFlags()
{
    std::vector<uint8_t> kinds(std::begin(Planes().terrainKind), std::end(Planes().terrainKind));
    for (uint8_t& kind : Planes().terrainKind)
        kind &= 0x7F;
    const uint64_t hash = GameStateHash();
    std::copy(kinds.begin(), kinds.end(), Planes().terrainKind);
    return hash;
}

TEST_F(SampleSavedGameTest, TheSampleLevelLoadsBackToTheStateItWasSavedIn)
{
    ASSERT_EQ(StartLevelWithLocalPlayer("First", 1), 1);
    for (int i = 0; i < 30; ++i)
        GameStep(0);
    // The players' own state and their explored cells travel with them.
    GetPlayerSlot(0)->money = 4321;
    GetPlayerSlot(1)->scriptData.Add(77);
    FogPlane(0)[kFogCellCount - 1] &= uint16_t(~GetPlayerSlot(1)->playerBit);
    const std::vector<uint16_t> fog(FogPlane(0), FogPlane(0) + kFogCellCount);
    const uint64_t saved = HashWithoutSplitFlags();
    SSaveSummary summary;
    ASSERT_EQ(SaveGame("Saves\\000001.sav", u"Sample", 0), 1);
    EXPECT_EQ(ReadSaveInfo("Saves\\000001.sav", &summary), eSaveReady);
    for (int i = 0; i < 30; ++i)
        GameStep(0);
    Planes().groundHeight[TileIndex(40, 40)] ^= 0x55;
    ASSERT_NE(HashWithoutSplitFlags(), saved);
    GetPlayerSlot(0)->money = 0;
    std::fill_n(FogPlane(0), kFogCellCount, uint16_t(0));

    ASSERT_EQ(LoadGame("Saves\\000001.sav", 0), 1);
    EXPECT_EQ(HashWithoutSplitFlags(), saved);
    EXPECT_EQ(GameRecord().state, eGameSingle);
    ASSERT_NE(GetWorldSlot(0), nullptr);
    ASSERT_NE(GetPlayerSlot(0), nullptr);
    ASSERT_NE(GetPlayerSlot(1), nullptr);
    EXPECT_EQ(GetPlayerSlot(0)->money, 4321);
    ASSERT_EQ(GetPlayerSlot(1)->scriptData.GetCount(), 1);
    const uint16_t players = GetPlayerSlot(0)->playerBit | GetPlayerSlot(1)->playerBit;
    int differ = 0;
    for (int cell = 0; cell < kFogCellCount; ++cell)
        differ += ((FogPlane(0)[cell] ^ fog[size_t(cell)]) & players) != 0 ? 1 : 0;
    EXPECT_EQ(differ, 0);
}

// One object line of the sample level's source: its tile, template and, for corner and edge
// pieces, the quarter; for bridge pieces the deck height.
struct SSceneryLine {
    int x = 0, y = 0;
    std::string name;
    int quarter = -1;
    int deck = -1;
    std::string text; // the line after "object "
};

std::vector<SSceneryLine> ReadSceneryLines()
{
    std::ifstream source(std::string(TORVANE_SOURCE_DIR) + "/content/levels/First.txt");
    std::vector<SSceneryLine> lines;
    std::string text;
    while (std::getline(source, text)) {
        if (text.rfind("object ", 0) != 0)
            continue;
        SSceneryLine line;
        line.text = text.substr(7);
        char name[64] = {};
        int layer = 0, heading = 0;
        if (std::sscanf(text.c_str(), "object CornerOrEdge %63s %d, %d, %d, %d, %d", name, &line.x, &line.y, &layer,
                        &heading, &line.quarter) == 6) {
            line.name = name;
        } else if (int state = 0; std::sscanf(text.c_str(), "object bridge %63s %d, %d, %d, %d, %d", name, &line.x,
                                              &line.y, &heading, &line.deck, &state) == 6) {
            line.name = name;
        } else {
            std::istringstream words(text.substr(7));
            std::string word;
            std::sscanf(text.c_str(), "object %d, %d", &line.x, &line.y);
            while (words >> word)
                line.name = word;
        }
        lines.push_back(line);
    }
    return lines;
}

// The passive object of a template whose own tile is (x, y), or null. A joinable piece may have
// changed to another shape of its table by the pieces it joins.
CPassive* PassiveAt(int x, int y, const std::string& name)
{
    const int32_t named = ObjectServices::FindRecordByName(name.c_str());
    const CTemplateRecord* record = ObjectServices::GetRecord(named);
    const bool joinable = record && (uint32_t(record->GetValue(PassiveValue::Flags)) & PassiveFlag::Joinable);
    CPassive* found = nullptr;
    ForEachLiveInRect({x, y, x + 1, y + 1}, [&](CGameObject& object) {
        if (!IsKind(object.GetClassId(), ClassId::Passive) || object.GetPosition().TileX() != x ||
            object.GetPosition().TileY() != y || object.GetTemplateRecord() == nullptr)
            return;
        if (joinable ? (uint32_t(object.GetTemplateRef()) >> 16) == (uint32_t(named) >> 16)
                     : name == object.GetTemplateRecord()->GetName())
            found = static_cast<CPassive*>(&object);
    });
    return found;
}

int CountPassives(const CWorld& world)
{
    int count = 0;
    ForEachLiveInRect(world.rect, [&count](CGameObject& object) {
        if (IsKind(object.GetClassId(), ClassId::Passive))
            ++count;
    });
    return count;
}

// Every scenery line of the level stands on its tile as an object of its template, with the
// cached mesh's shape: stamped objects block each tile of their footprint (the boulder four),
// corner and edge pieces stamp nothing and sit on their corner or edge. A saved game brings the
// same state back.
TEST_F(SampleSavedGameTest, TheSampleLevelsSceneryStandsOnItsTilesAndSurvivesASave)
{
    ASSERT_EQ(StartLevelWithLocalPlayer("First", 1), 1);
    // The scenery lines are those of passive templates (the level's units have lines too).
    std::vector<SSceneryLine> lines = ReadSceneryLines();
    std::erase_if(lines, [](const SSceneryLine& line) {
        const CTemplateRecord* record = ObjectServices::GetRecord(ObjectServices::FindRecordByName(line.name.c_str()));
        return record == nullptr || !IsKind(uint32_t(record->GetValue(0)), ClassId::Passive);
    });
    ASSERT_GE(lines.size(), 10u);
    CWorld* world = GetWorldSlot(0);
    ASSERT_NE(world, nullptr);
    std::map<std::string, int> footprintTiles;
    for (const SSceneryLine& line : lines) {
        CPassive* piece = PassiveAt(line.x, line.y, line.name);
        ASSERT_NE(piece, nullptr) << line.name << " at " << line.x << "," << line.y;
        const auto* mesh = dynamic_cast<const CMeshBase*>(piece->GetMesh());
        ASSERT_NE(mesh, nullptr) << line.name;
        EXPECT_GT(mesh->GetHeight(), 0) << line.name;
        const bool stamped = !(piece->PassiveFlags() & PassiveFlag::Unstamped);
        if (line.deck >= 0) {
            // A bridge piece makes its tile a bridge tile with the deck as the surface.
            const uint32_t word = Planes().tileWord[TileIndex(line.x, line.y)];
            EXPECT_EQ(word & TileWord::kClassMask, TileWord::kClassBridge) << line.name << " " << line.y;
            EXPECT_EQ(Planes().topHeight[0][TileIndex(line.x, line.y)], line.deck) << line.name;
            EXPECT_EQ(piece->GetPosition().z, line.deck) << line.name;
            continue;
        }
        int covered = 0;
        for (int dy = -3; dy <= 3; ++dy) {
            for (int dx = -3; dx <= 3; ++dx) {
                if (!FootprintCovers(*piece, dx, dy))
                    continue;
                ++covered;
                const uint32_t word = Planes().tileWord[TileIndex(line.x + dx, line.y + dy)];
                EXPECT_EQ(TileWord::Occupant(word, 0), stamped ? 4u : 0u) << line.name << " " << dx << "," << dy;
            }
        }
        footprintTiles[line.name] = covered;
        if (line.quarter >= 0) {
            EXPECT_EQ(piece->GetPieceState(), line.quarter) << line.name;
            const int subX = piece->GetPosition().x & 0xFF, subY = piece->GetPosition().y & 0xFF;
            EXPECT_TRUE(subX == 0 || subX == 128 || subX == 255) << line.name << " " << subX;
            EXPECT_TRUE(subY == 0 || subY == 128 || subY == 255) << line.name << " " << subY;
        }
    }
    EXPECT_EQ(footprintTiles["Pine"], 1);
    EXPECT_EQ(footprintTiles["Boulder"], 4);
    // The wall on the broad hill joined into its shapes: an end, two straight pieces, a bend and,
    // going south, a straight piece and an end.
    struct SWallShape {
        int x, y;
        const char* shape;
        int heading;
    };
    for (const SWallShape wall : {SWallShape{86, 40, "WallEnd", 192},
                                  {87, 40, "WallStraight", 64},
                                  {88, 40, "WallStraight", 64},
                                  {89, 40, "WallBend", 0},
                                  {89, 41, "WallStraight", 0},
                                  {89, 42, "WallEnd", 128}}) {
        CPassive* piece = PassiveAt(wall.x, wall.y, wall.shape);
        ASSERT_NE(piece, nullptr) << wall.x << "," << wall.y;
        EXPECT_STREQ(piece->GetTemplateRecord()->GetName(), wall.shape) << wall.x << "," << wall.y;
        EXPECT_EQ(piece->GetDirection().heading, wall.heading) << wall.x << "," << wall.y;
    }

    const int passives = CountPassives(*world);
    EXPECT_GE(passives, static_cast<int>(lines.size()));
    for (int i = 0; i < 12; ++i)
        GameStep(0);
    const uint64_t saved = HashWithoutSplitFlags();
    ASSERT_EQ(SaveGame("Saves\\000002.sav", u"Scenery", 0), 1);
    ASSERT_EQ(LoadGame("Saves\\000002.sav", 0), 1);
    EXPECT_EQ(HashWithoutSplitFlags(), saved);
    world = GetWorldSlot(0);
    ASSERT_NE(world, nullptr);
    EXPECT_EQ(CountPassives(*world), passives);
    for (const SSceneryLine& line : lines) {
        CPassive* piece = PassiveAt(line.x, line.y, line.name);
        ASSERT_NE(piece, nullptr) << line.name << " after the load";
        // Bridge, corner and edge pieces write the line they were read from.
        if (line.deck >= 0 || line.quarter >= 0) {
            std::string written;
            EXPECT_EQ(WriteMissionObjectLine(piece, world->rect.left, world->rect.top, &written), 1);
            EXPECT_EQ(written, line.text);
        }
    }
}

// Palettes from the sample data's sources, as the renderer would hand them over.
class CPngMapHost : public IWorldMapHost {
public:
    bool LoadImages(const char* name, std::vector<SMapImage>* images) override
    {
        std::string file = name;
        file = file.substr(file.find('\\') + 1);
        file = file.substr(0, file.find('.'));
        SPngPicture picture;
        if (!ReadPngFile(std::string(TORVANE_SOURCE_DIR) + "/content/textures/Interface/" + file + ".png", &picture))
            return false;
        SMapImage image;
        image.width = picture.width;
        image.height = picture.height;
        for (size_t i = 0; i + 3 < picture.rgba.size(); i += 4)
            image.pixels.push_back(uint32_t(picture.rgba[i + 3]) << 24 | uint32_t(picture.rgba[i]) << 16 |
                                   uint32_t(picture.rgba[i + 1]) << 8 | picture.rgba[i + 2]);
        images->push_back(image);
        return true;
    }
    int ElementWidth() override { return 128; }
    int ElementHeight() override { return 128; }
};

TEST_F(SampleSavedGameTest, TheSampleLevelsMapShowsLandWaterAndResources)
{
    CPngMapHost host;
    CWorldMap& map = WorldMap();
    map.SetHost(&host);
    ASSERT_EQ(map.LoadWorldMapPalettes(), 1);
    ASSERT_EQ(StartLevelWithLocalPlayer("First", 1), 1);
    CWorld* world = GetWorldSlot(0);
    world->SetFlags((1u << 21) | (1u << 5) | 2 | 8); // height view, surface, resources
    map.ShowWorldOnMap(world);
    map.SetWorldMapPlayer(GetPlayerSlot(0));
    map.AttachWorldMap();
    ASSERT_EQ(map.Scale(), 1);

    SPngPicture picture;
    picture.width = picture.height = 128;
    std::set<uint32_t> colours;
    for (int y = 0; y < 128; ++y) {
        for (int x = 0; x < 128; ++x) {
            const uint32_t c = map.PixelAt(0, x, y);
            colours.insert(c);
            picture.rgba.insert(picture.rgba.end(), {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c), 255});
        }
    }
    ASSERT_TRUE(WritePngFile(std::string(TORVANE_BUILD_DIR) + "/tests/sample_world_map.png", picture));
    EXPECT_GT(colours.size(), 10u);
    map.HideWorldMap(nullptr);
    map.ClearWorldMapPlayer();
    map.FreeWorldMap();
    map.DetachWorldMap();
    map.SetHost(nullptr);
}

} // namespace

// With the interface's own services the saved game carries the local player's controller: a
// loaded game resumes with the controller's state, attached to the local player, in a view.
TEST_F(SampleSavedGameTest, TheInterfaceControllerTravelsWithTheSave)
{
    SInterfaceState state;
    CToolkit toolkit;
    CInterfaceStateScope stateScope(state);
    CToolkitScope toolkitScope(toolkit);
    CInterfaceServices interfaceServices;
    GameServices().interface = &interfaceServices;
    ASSERT_EQ(StartLevelWithLocalPlayer("First", 1), 1);
    auto* controller = dynamic_cast<CGameInterface*>(GameRecord().interface);
    ASSERT_NE(controller, nullptr);
    ASSERT_NE(controller->GetWorldPlayer(), nullptr);
    EXPECT_EQ(controller->GetWorldPlayer()->GetInterface(), controller);
    ASSERT_NE(GetViewport(0), nullptr);
    GameStep(0);
    EXPECT_EQ(TestAccess::Countdowns(*controller).firstFrame, 0) << "the game step runs the controller's tick";
    TestAccess::Toolbar(*controller).texts[0][1] = CRefWString(u"Ore");
    // (not the last group mark: the view placed again after the load switches the world player
    // anew, which forgets the group last recalled)
    TestAccess::Groups(*controller).talkIndex = 2;
    ASSERT_EQ(SaveGame("Saves\\000002.sav", u"Controller", 0), 1);
    TestAccess::Groups(*controller).talkIndex = -1;

    ASSERT_EQ(LoadGame("Saves\\000002.sav", 0), 1);
    auto* loaded = dynamic_cast<CGameInterface*>(GameRecord().interface);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(TestAccess::Toolbar(*loaded).texts[0][1].View(), u"Ore");
    EXPECT_EQ(TestAccess::Groups(*loaded).talkIndex, 2);
    ASSERT_NE(loaded->GetWorldPlayer(), nullptr);
    EXPECT_EQ(loaded->GetWorldPlayer()->GetWorld(), GetWorldSlot(0));
    EXPECT_EQ(loaded->GetWorldPlayer()->GetInterface(), loaded) << "the loaded world player reports to it";
    ASSERT_NE(GetViewport(0), nullptr);
    EXPECT_EQ(GetViewport(0)->CurrentWorldIndex(), 0);
    EnterGameState(eGameFrontEnd);
}
