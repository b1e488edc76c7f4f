// Saved games: file names and the quick-save ring, a game saved and loaded back to the same
// state, the summary checks, refused and damaged files, and the world record's rectangle rule.
#include "tests/world/game_fixture.h"
#include "tests/world/terrain_files.h"

#include "core/io/files/file_operations.h"
#include "core/io/streams/file_stream.h"
#include "core/io/streams/memory_stream.h"
#include "core/io/saved/object_stream.h"
#include "support/fuzz.h"
#include "core/console/console.h"
#include "world/game/game_flow_service.h"
#include "world/missions/mission_manager.h"
#include "world/missions/missions.h"
#include "world/game/research_settings.h"
#include "world/save/saved_game.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

using worldtest::CTerrainFiles;
using worldtest::GameTest;

// The saves folder of a test: "Saves" or one that already ends in a backslash.
class CSavesFolder : public worldtest::CLoggingPlayers {
public:
    using CLoggingPlayers::CLoggingPlayers;
    void GetModeSavesFolder(CRefString* out) override { *out = folder.c_str(); }
    std::string folder = "Saves";
};

class SavedGameTest : public GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        GameServices().players = &saves;
        ClearTerrainKey();
        files.WriteSet("Teren1");
        ASSERT_EQ(LoadTerrainSetNamed("Teren1"), 1);
        MissionManager().FinalReset();
    }
    void TearDown() override
    {
        MissionManager().FinalReset();
        GameTest::TearDown();
    }

    // A single-player game on a 64 x 64 land written as "Levels\Land1.lnd", with two players
    // and a changed land.
    CWorld* StartGame()
    {
        CWorld* world = MakeWorld(64, 0, 64, 64);
        const uint8_t zero[16] = {};
        EXPECT_EQ(world->SaveLand("Land1", zero, 0), 1);
        world->levelInfo.name = "translateFirstMission";
        EXPECT_EQ(AddWorld(world, 0, 0), 1);
        EXPECT_EQ(RefreshWorlds(world, 0), 1); // out of its construction state, as a started game is
        EnterPlayer(0)->isLocal = 1;
        EnterPlayer(3)->name = u"Second";
        SWorldPlanes& p = Planes();
        p.groundHeight[TileIndex(70, 5)] = 3000;
        p.resources[TileIndex(71, 6)] = 200;
        p.waterHeight[TileIndex(72, 7)] = 2100;
        world->tickCount = 1234;
        for (uint32_t id : {0x10u, 0x10u + 17 * 16, 0x10u + 34 * 16, 0x45u})
            world->SetMarker(id, 3, 4, 0, static_cast<int>(id & 0xFFF));
        world->ScheduleAction(-1, 10, 11, 0, 5, 1, 40);
        world->signs.AddSign(5, 6, 0, 0, -1, 0, nullptr);
        GameRecord().state = eGameSingle;
        GameRecord().tickCount = 777;
        MissionManager().State().level = 2;
        MissionManager().ResizeMissionList(1);
        MissionManager().State().missions[1].levelName = "Land1";
        MissionManager().QueueMissionStart(0, 1, -1);
        log.clear();
        return world;
    }

    static bool Exists(int number)
    {
        CRefString name;
        MakeSaveFileName(&name, number);
        SFileInfo info;
        return FileSystem().FindFile(name.GetText(), &info) != nullptr;
    }
    static std::string Name(int number)
    {
        CRefString name;
        MakeSaveFileName(&name, number);
        return name.GetText();
    }
    std::vector<uint8_t> DiskBytes(int number)
    {
        FileSystem().SettleWrites();
        std::string path = files.dir.Path().string() + "/" + Name(number);
        for (char& c : path)
            if (c == '\\')
                c = '/';
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    CTerrainFiles files;
    CSavesFolder saves{log};
};

TEST_F(SavedGameTest, FileNamesAndNumbers)
{
    CRefString name;
    MakeSaveFileName(&name, kAutoSaveNumber);
    EXPECT_STREQ(name.GetText(), "Saves\\099999.sav");
    saves.folder = "Profiles\\One\\Saves\\";
    MakeSaveFileName(&name, 20001);
    EXPECT_STREQ(name.GetText(), "Profiles\\One\\Saves\\020001.sav");

    const struct {
        const char* path;
        int number;
    } cases[] = {
        {"Saves\\020003.sav", 20003}, {"My.Folder\\020003.sav", 20003}, {"020003", 20003}, {"Saves\\game.sav", -1},
        {"Saves\\-12.sav", -1},       {"Saves\\1000000.sav", 1000000},  {"", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseSaveNumber(c.path), c.number) << c.path;
}

TEST_F(SavedGameTest, QuickSaveRingKeepsAGapBeforeItsOldestSave)
{
    StartGame();
    const uint8_t zero[16] = {};
    auto write = [&](int number) {
        CFileStream out;
        ASSERT_EQ(out.Open(Name(number).c_str(), kStreamWrite), 1);
        out.WriteHeader(zero, nullptr, 1, 0);
        ASSERT_EQ(out.Close(), 1);
    };
    write(20000);
    write(20001);
    QuickSave();
    EXPECT_TRUE(Exists(20002));
    EXPECT_TRUE(Exists(20000) && Exists(20001));

    DeleteSave(Name(20002).c_str());
    write(20003);
    write(120003);
    QuickSave();
    EXPECT_TRUE(Exists(20002));
    EXPECT_FALSE(Exists(20003));
    EXPECT_FALSE(Exists(120003));

    // With all four present the ring starts again at 20000.
    write(20003);
    ASSERT_TRUE(Exists(20000) && Exists(20001) && Exists(20002) && Exists(20003));
    QuickSave();
    EXPECT_TRUE(Exists(20000) && Exists(20001) && Exists(20002) && Exists(20003));
}

TEST_F(SavedGameTest, ALoadedGameHasTheStateItWasSavedIn)
{
    CWorld* world = StartGame();
    const uint64_t saved = GameStateHash();
    ASSERT_EQ(SaveGame(Name(1).c_str(), u"First save", 0), 1);

    // Change the running game: the load must bring back what was saved.
    Planes().groundHeight[TileIndex(70, 5)] = 2000;
    world->SetMarker(0x99, 1, 1, 0, 1);
    GameRecord().tickCount = 5;
    MissionManager().State().level = 0;
    ASSERT_NE(GameStateHash(), saved);

    ASSERT_EQ(LoadGame(Name(1).c_str(), 0), 1);
    EXPECT_EQ(GameStateHash(), saved);
    EXPECT_EQ(GameRecord().state, eGameSingle);
    EXPECT_EQ(GameRecord().tickCount, 777u);
    CWorld* loaded = GetWorldSlot(0);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->rect, (STileRect{64, 0, 128, 64}));
    EXPECT_EQ(Planes().groundHeight[TileIndex(70, 5)], 3000);
    EXPECT_EQ(Planes().topHeight[0][TileIndex(70, 5)], 3000);
    EXPECT_EQ(Planes().resources[TileIndex(71, 6)], 200);
    EXPECT_EQ(Planes().waterHeight[TileIndex(72, 7)], 2100);
    EXPECT_EQ(loaded->tickCount, 1234);
    int x = 0, y = 0, layer = 0, value = 0;
    EXPECT_EQ(loaded->FindMarker(0x99, &x, &y, &layer, &value), 0);
    ASSERT_NE(GetPlayerSlot(3), nullptr);
    EXPECT_EQ(GetPlayerSlot(3)->name.View(), u"Second");
    EXPECT_NE(GetPlayerSlot(3)->GetWorldPlayer(0), nullptr);
    EXPECT_EQ(GetPlayerSlot(3)->GetWorldPlayer(0)->GetWorld(), loaded);
    EXPECT_EQ(MissionManager().State().level, 2);
    EXPECT_EQ(MissionManager().State().startQueue.GetCount(), 1);
    // A new interface controls the local player, and the player's banners are put up again.
    EXPECT_NE(GameRecord().interface, nullptr);
    EXPECT_NE(std::find(log.begin(), log.end(), "interface banners"), log.end());

    // Saving the loaded game again writes the same game.
    EXPECT_EQ(GameStateHash(), saved);
}

TEST_F(SavedGameTest, SummaryChecksFilesBeforeTheGameIsTouched)
{
    StartGame();
    ASSERT_EQ(SaveGame(Name(2).c_str(), u"Checked", 0), 1);
    SSaveSummary summary;
    EXPECT_EQ(ReadSaveInfo(Name(2).c_str(), &summary), eSaveReady);
    EXPECT_STREQ(ToNarrowString(summary.description.GetText()).GetText(), "Checked");
    EXPECT_EQ(summary.ticks, 1234);
    EXPECT_EQ(summary.playerCount, 2);
    ASSERT_EQ(summary.worldRects.size(), 1u);

    EXPECT_EQ(ReadSaveInfo("Saves\\missing.sav", &summary), eSaveLevelMissing);
    EXPECT_STREQ(summary.missingName.GetText(), "Saves\\missing.sav");

    // A changed level loads anyway; a missing one is refused with the game untouched.
    const uint8_t zero[16] = {};
    ASSERT_EQ(GetWorldSlot(0)->SaveLand("Land1", zero, 0), 1); // a new key for the same name
    EXPECT_EQ(ReadSaveInfo(Name(2).c_str(), &summary), eSaveLevelChanged);
    EXPECT_STREQ(summary.missingName.GetText(), "Land1");
    ASSERT_EQ(LoadGame(Name(2).c_str(), 0), 1);

    ASSERT_EQ(DeleteRegisteredFile("Levels\\Land1.lnd"), 1);
    CWorld* before = GetWorldSlot(0);
    EXPECT_EQ(ReadSaveInfo(Name(2).c_str(), &summary), eSaveLevelMissing);
    EXPECT_EQ(LoadGame(Name(2).c_str(), 0), 0);
    EXPECT_EQ(GetWorldSlot(0), before);
    EXPECT_EQ(GameRecord().state, eGameSingle);
}

TEST_F(SavedGameTest, AFailedPartKeepsTheEarlierSave)
{
    StartGame();
    ASSERT_EQ(SaveGame(Name(3).c_str(), u"Good", 0), 1);
    const std::vector<uint8_t> good = DiskBytes(3);
    ASSERT_FALSE(good.empty());
    // Broken world bounds are a failed part: the file is not replaced and the save reports it.
    GameRecord().worldBounds = STileRect{};
    EXPECT_EQ(SaveGame(Name(3).c_str(), u"Bad", 0), 0);
    EXPECT_EQ(DiskBytes(3), good);
    EXPECT_EQ(SaveGame(nullptr, u"x", 0), 0);
    EXPECT_EQ(SaveGame(Name(3).c_str(), nullptr, 0), 0);
}

TEST_F(SavedGameTest, TheResearchDivisorsTravelWithTheSave)
{
    int32_t* tuning = GameTuningValues();
    const std::vector<int32_t> kept(tuning, tuning + 5);
    StartGame();
    struct Case {
        int32_t cost, time; // divisors when saved (0 as a damaged or foreign save may hold)
        int32_t loadedCost, loadedTime;
    };
    for (Case c : {Case{3, 7, 3, 7}, Case{0, -2, 1, 1}}) {
        tuning[TuningValue::ResearchCostDivisor] = c.cost;
        tuning[TuningValue::ResearchTimeDivisor] = c.time;
        ASSERT_EQ(SaveGame(Name(8).c_str(), u"Divisors", 0), 1);
        GameResearchRules().SetCostDivisor(10);
        GameResearchRules().SetTimeDivisor(10);
        ASSERT_EQ(LoadGame(Name(8).c_str(), 0), 1);
        EXPECT_EQ(tuning[TuningValue::ResearchCostDivisor], c.loadedCost) << c.cost;
        EXPECT_EQ(tuning[TuningValue::ResearchTimeDivisor], c.loadedTime) << c.time;
        EXPECT_EQ(GameResearchRules().GetCostDivisor(), c.loadedCost);
    }
    std::copy(kept.begin(), kept.end(), tuning);
}

TEST_F(SavedGameTest, RestartCompanionsTravelWithTheirSaves)
{
    StartGame();
    SaveRestartPoint();
    ASSERT_TRUE(Exists(kRestartPointNumber));
    ASSERT_EQ(SaveGame(Name(7).c_str(), u"Kept", 1), 1);
    EXPECT_TRUE(Exists(7 + kCompanionOffset));
    DeleteRegisteredFile(Name(kRestartPointNumber).c_str());
    ASSERT_EQ(LoadGame(Name(7).c_str(), 1), 1);
    EXPECT_TRUE(Exists(kRestartPointNumber));
    EXPECT_EQ(DeleteSave(Name(7).c_str()), 1);
    EXPECT_FALSE(Exists(7) || Exists(7 + kCompanionOffset));
}

TEST_F(SavedGameTest, AnEditorSaveLoadsBackIntoTheEditor)
{
    StartGame();
    GameRecord().state = eGameEditor;
    ASSERT_EQ(SaveGame(Name(4).c_str(), u"Editor", 0), 1);
    GameRecord().state = eGameSingle;
    ASSERT_EQ(LoadGame(Name(4).c_str(), 0), 1);
    EXPECT_EQ(GameRecord().state, eGameEditor);
}

// The console names its files inside the output folder: separators and "." parts are tidied,
// while ".." parts, absolute names and drive letters are refused, and a file of the data
// folders is never loaded in place of a save.
TEST_F(SavedGameTest, ConsoleNamesStayInTheOutputFolder)
{
    StartGame();
    if (Console().FindEntry("Game.SaveGame") < 0) {
        ASSERT_EQ(RegisterGameConsoleCommands(), 1);
    }
    std::string output;
    Console().SetOutput([&](const char16_t* text) { output += ToNarrowString(text).GetText(); });
    const auto run = [&](const std::string& line) {
        output.clear();
        Console().ExecuteLine(line.c_str(), 0);
        const size_t arrow = output.rfind("-> ");
        return arrow == std::string::npos ? -1 : std::atoi(output.c_str() + arrow + 3);
    };
    EXPECT_EQ(run("Game.SaveGame Saves//./Console.sav Mine"), 1);
    SFileInfo info;
    EXPECT_NE(FileSystem().FindFile("Saves\\Console.sav", &info), nullptr);
    for (const char* name : {"../Escape.sav", "Saves\\..\\..\\Escape.sav", "/tmp/Escape.sav", "\\Escape.sav",
                             "C:Escape.sav", "c:\\Escape.sav", "./..", "."}) {
        EXPECT_EQ(run(std::string("Game.SaveGame ") + name + " Bad"), 0) << name;
        EXPECT_EQ(run(std::string("Game.LoadGame ") + name), 0) << name;
    }
    EXPECT_FALSE(std::filesystem::exists(files.dir.Path().parent_path() / "Escape.sav"));

    // The save copied into a data folder under another name is found there but not loaded.
    testsupport::TempDir data;
    data.Write("Other.sav", files.dir.Read("Saves/Console.sav"));
    FileSystem().MountDataPath((data.Path().string() + "/>").c_str());
    ASSERT_NE(FileSystem().FindFile("Other.sav", &info), nullptr);
    EXPECT_EQ(run("Game.LoadGame Other.sav"), 0);
    EXPECT_EQ(run("Game.LoadGame Saves/Console.sav"), 1);
    Console().ClearOutput();
}

// A console save named without a folder is a save of the game mode's saves folder as the save
// list names them: a number is that save, with the restart point's copy as its companion; any
// other word a file of that name. Numbers of companions are refused.
TEST_F(SavedGameTest, ConsoleSavesWithoutAFolderAreSavesOfTheSaveList)
{
    StartGame();
    if (Console().FindEntry("Game.SaveGame") < 0) {
        ASSERT_EQ(RegisterGameConsoleCommands(), 1);
    }
    std::string output;
    Console().SetOutput([&](const char16_t* text) { output += ToNarrowString(text).GetText(); });
    const auto run = [&](const std::string& line) {
        output.clear();
        Console().ExecuteLine(line.c_str(), 0);
        const size_t arrow = output.rfind("-> ");
        return arrow == std::string::npos ? -1 : std::atoi(output.c_str() + arrow + 3);
    };
    saves.folder = "Profiles\\One\\Saves";
    SaveRestartPoint();
    ASSERT_TRUE(Exists(kRestartPointNumber));
    EXPECT_EQ(run("Game.SaveGame 1 First"), 1);
    EXPECT_TRUE(Exists(1));
    EXPECT_TRUE(Exists(1 + kCompanionOffset));
    EXPECT_FALSE(std::filesystem::exists(files.dir.Path() / "1"));
    EXPECT_EQ(run("Game.SaveGame Base Second"), 1);
    FileSystem().SettleWrites(); // the disk itself is looked at, not the file system
    EXPECT_TRUE(std::filesystem::exists(files.dir.Path() / "Profiles" / "One" / "Saves" / "Base.sav"));
    EXPECT_EQ(run("Game.SaveGame Base.sav Third"), 1);
    FileSystem().SettleWrites();
    EXPECT_FALSE(std::filesystem::exists(files.dir.Path() / "Profiles" / "One" / "Saves" / "Base.sav.sav"));
    EXPECT_EQ(run("Game.SaveGame 100001 Bad"), 0);
    EXPECT_EQ(run("Game.SaveGame 0000001 Bad"), 0);
    EXPECT_EQ(run("Game.LoadGame 1"), 1);
    EXPECT_EQ(run("Game.LoadGame 000001"), 1);
    EXPECT_EQ(run("Game.LoadGame Base"), 1);
    Console().ClearOutput();
}

TEST_F(SavedGameTest, DamagedSavesAreRefusedWithoutHarm)
{
    StartGame();
    ASSERT_EQ(SaveGame(Name(5).c_str(), u"Seed", 0), 1);
    const std::vector<uint8_t> seed = DiskBytes(5);
    int loaded = 0, tried = 0;
    testsupport::FuzzReader({seed}, 60, [&](const uint8_t* data, size_t size) {
        ++tried;
        {
            CFileStream out;
            ASSERT_EQ(out.Open(Name(6).c_str(), kStreamWrite), 1);
            out.Write(data, static_cast<int>(size));
            out.Close();
        }
        loaded += LoadGame(Name(6).c_str(), 0);
        // Whatever happened, the program is in a state it can leave.
        EXPECT_TRUE(GameRecord().state == eGameFrontEnd || GameRecord().state == eGameSingle);
    });
    EXPECT_LT(loaded, tried);
}

// A world record read over cells that hold objects takes each list out of its cell before the
// list goes: an object it held last sees its cell empty while it is destroyed, so nothing it
// drops then can reach the list being destroyed.
TEST_F(SavedGameTest, AWorldReadOverHeldCellsTakesEachListOutBeforeItGoes)
{
    class CProbe : public CMapObject {
    public:
        ~CProbe() override { *seen = CellList(17, 1); }
        CObjectRefArray** seen = nullptr;
    };
    CWorld* world = StartGame();
    void* block = nullptr;
    int length = 0;
    {
        CObjectStream out(std::make_unique<CMemoryStream>(&block, &length, kStreamWrite));
        ASSERT_EQ(world->Save(&out), 1);
        out.Detach();
    }
    CObjectRefArray* seen = reinterpret_cast<CObjectRefArray*>(1);
    auto* probe = new CProbe;
    probe->seen = &seen;
    ASSERT_EQ(world->AddToCell(probe, 17, 1), 1);
    probe->Release(); // the cell list holds it now
    ASSERT_EQ(seen, reinterpret_cast<CObjectRefArray*>(1));
    {
        CObjectStream in(std::make_unique<CMemoryStream>(&block, &length, kStreamRead));
        CWorld loaded;
        EXPECT_EQ(loaded.Load(&in), 1);
        EXPECT_EQ(seen, nullptr) << "the probe went while its cell still pointed at its list";
        in.Detach();
    }
    std::free(block);
}

TEST_F(SavedGameTest, AWorldRecordWithABadRectangleTouchesNoPlane)
{
    CWorld* world = StartGame();
    void* block = nullptr;
    int length = 0;
    {
        CObjectStream out(std::make_unique<CMemoryStream>(&block, &length, kStreamWrite));
        ASSERT_EQ(world->Save(&out), 1);
        out.Detach();
    }
    // The rectangle leaves the planes.
    int32_t bad = 300;
    std::memcpy(static_cast<uint8_t*>(block) + 8, &bad, 4);
    const uint16_t before = Planes().groundHeight[TileIndex(70, 5)];
    CObjectStream in(std::make_unique<CMemoryStream>(&block, &length, kStreamRead));
    CWorld loaded;
    EXPECT_EQ(loaded.Load(&in), 0);
    EXPECT_EQ(in.GetError(), kStreamRefused);
    EXPECT_EQ(Planes().groundHeight[TileIndex(70, 5)], before);
    in.Detach();
    std::free(block);
}

} // namespace
