// The game program as a whole, run headless on the sample data of the build.
#include "core/app/game_app.h"
#include "core/app/splash_image.h"
#include "platform/process/process.h"
#include "support/temp_dir.h"
#include "build_config.h"
#include "core/io/files/file_system.h"
#include "editor/editor_terrain.h"
#include "interface/interface_services.h"
#include "screens/results/statistics_table.h"
#include "world/tiles/cell_lists.h"
#include "world/game/game_state.h"
#include "world/game/game_step.h"
#include "world/missions/missions.h"
#include "world/save/saved_game.h"
#include "world/tiles/tile_planes.h"
#include "world/world.h"
#include "world/world_list.h"
#include "players/player_services.h"
#include "world/game/game_services.h"
#include "units/unit.h"
#include "units/supply/supply_carrier.h"
#include "buildings/building.h"
#include "weapons/weapon.h"
#include "saved_game_reader.h"
#include "x_program.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <vector>

namespace {

using namespace std::chrono_literals;

// The runs that play a game start it from the front end under an X server.
#define SKIP_WITHOUT_X() REQUIRE_PROGRAMS("Xvfb", "xdotool", "xwd")

std::string ReadText(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class ProgramTest : public ::testing::Test {
protected:
    // The user settings of a run: its own output folder (so that runs do not share the instance
    // lock), and the sample data plus that folder as the data path.
    void SetUp() override
    {
        std::filesystem::create_directories(Output());
        UseDataFolder(std::string(TORVANE_BUILD_DIR) + "/data");
    }

    std::string Output() const { return dir.File("output"); }

    void UseDataFolder(const std::string& data)
    {
        dir.Write("config/torvane/user.reg",
                  "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Kestrune\\Torvane\\BaseGame\\FileSystem]\n"
                  "\"DataPath\"=\"" +
                      data + "/>;" + Output() +
                      "/>\"\n"
                      "\"OutputDir\"=\"" +
                      Output() +
                      "\"\n"
                      "[HKEY_CURRENT_USER\\Software\\Kestrune\\Torvane\\BaseGame\\Intro]\n"
                      "\"ShowOnStart\"=dword:00000000\n");
    }

    // Runs the program headless; its exit code, with its output in out and err. An empty video
    // driver asks for none, as on a machine without a display. SDL's dummy video driver needs no
    // display server and loads no graphics libraries (whose own allocations left at exit the leak
    // checker of the sanitizer build would report).
    // With the offscreen driver the program draws through Mesa, whose allocations left at exit
    // (some in driver modules unloaded by then) the leak checker cannot be told about: leak
    // checking is off for such a run, the other sanitizer checks stay on.
    // The time limit only ends a program that hangs: a level played for 600 ticks takes about 45 s
    // of a loaded machine's time, several times that under the sanitizers on two loaded cores.
    int RunProgram(const std::string& arguments = std::string(), const char* video = "dummy")
    {
        const std::string leaks = std::string(video) == "dummy" ? "" : " ASAN_OPTIONS=detect_leaks=0:abort_on_error=1";
        const std::string command = "XDG_CONFIG_HOME='" + dir.File("config") + "' SDL_VIDEODRIVER=" + video + leaks +
                                    " SDL_AUDIODRIVER=dummy exec env -u DISPLAY -u WAYLAND_DISPLAY timeout 1200 '" +
                                    std::string(TORVANE_BUILD_DIR) + "/app/torvane' " + arguments + " >'" +
                                    dir.File("out.txt") + "' 2>'" + dir.File("err.txt") + "'";
        CChildProcess child;
        if (!child.Start("/bin/sh", {"-c", command}))
            return -1;
        const int code = child.Wait();
        out = ReadText(dir.File("out.txt"));
        err = ReadText(dir.File("err.txt"));
        return code;
    }

    // Runs the program under an X server of its own, as the player "Ann" (so the front end opens
    // on its main menu), and plays the sample skirmish, started from the main menu through the
    // game settings screen as a player starts it; the start script's timed lines run with the
    // game (they count the game's ticks). The exit code, with the output in out and err; -1 when
    // the menu did not lead into the game.
    int PlaySkirmish(const std::string& script)
    {
        dir.Write("output/autoexec.con", script);
        apptest::CXProgram program(dir);
        if (!program.StartServer() || !program.Start("-player Ann") || !program.FindWindow() ||
            !program.StartSkirmish()) {
            err = program.Err();
            return -1;
        }
        const int code = program.Wait();
        out = program.Out();
        err = program.Err();
        return code;
    }

    // The first screenshot of the run, a 24-bit BMP of 640 x 480 (empty when there is none).
    std::vector<uint8_t> ReadScreenshot() const
    {
        std::ifstream in(dir.File("output/SShot000.bmp"), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // Pixel (x, y from the top) of such a screenshot: blue, green, red.
    static const uint8_t* Pixel(const std::vector<uint8_t>& bmp, int x, int y)
    {
        return &bmp[54 + size_t(479 - y) * 640 * 3 + size_t(x) * 3];
    }

    // The tiles of player 0's ground units in a game the program saved, read back into a world
    // bound the way the program binds it, and the number of units of player 1.
    void ReadGroundUnitsOfPlayer0(const char* save, std::vector<std::pair<int, int>>* ground,
                                  int* secondPlayers = nullptr)
    {
        const auto visit = [&](CUnit& unit, int owner) {
            if (owner == 0 && unit.IsAirUnit() == 0)
                ground->emplace_back(unit.GetTileX(), unit.GetTileY());
            if (owner == 1 && secondPlayers != nullptr)
                ++*secondPlayers;
        };
        ASSERT_TRUE(apptest::ReadSavedGame(Output(), save, visit)) << out << err;
    }

    testsupport::TempDir dir;
    std::string out;
    std::string err;
};

TEST_F(ProgramTest, TheSampleDataChoosesTheDisplayAdapter)
{
    // The machine settings name the OpenGL renderer's hardware device at 640 x 480 x 32: the
    // device is found, so the program does not hand over to the setup program, and it opens.
    dir.Write("output/autoexec.con", "Quit\n");
    EXPECT_EQ(RunProgram("-player Ann", "offscreen"), 0) << err;
    EXPECT_EQ(err.find("cannot open a display device"), std::string::npos) << err;
    EXPECT_EQ(err.find("cannot open its renderer"), std::string::npos) << err;
    EXPECT_EQ(err.find("installed"), std::string::npos) << err;
    // The settings it read were written back into the user's file; the chosen device stays in
    // the machine settings.
    const std::string user = ReadText(dir.File("config/torvane/user.reg"));
    EXPECT_NE(user.find("\"CheckMMX\"=dword:00000001"), std::string::npos) << user;
    EXPECT_EQ(user.find("\"Renderer\""), std::string::npos) << user;

    // The Direct3D renderer stays selectable: its adapter is found on the dummy driver too, which
    // has no OpenGL for it, so the start hands over to the setup program there, with code 1 and
    // the line that says so.
    dir.Write("config/torvane/user.reg",
              user + "[HKEY_CURRENT_USER\\Software\\Kestrune\\Torvane\\BaseGame\\Graphics\\Default]\n"
                     "\"Renderer\"=\"Torvane Display Adapter\"\n"
                     "\"RendererType\"=dword:00000003\n");
    EXPECT_EQ(RunProgram("-player Ann"), 1) << err;
    EXPECT_NE(err.find("Torvane cannot open its renderer on the chosen display device (640 x 480); the setup program " +
                       std::string(TORVANE_BUILD_DIR) + "/app/setup was started to choose one.\n"),
              std::string::npos)
        << err;
    EXPECT_EQ(err.find("cannot open a display device"), std::string::npos) << err;
}

TEST_F(ProgramTest, WithoutTheChosenDeviceTheProgramSaysSoAndEnds)
{
    dir.Write("config/torvane/user.reg",
              ReadText(dir.File("config/torvane/user.reg")) +
                  "[HKEY_CURRENT_USER\\Software\\Kestrune\\Torvane\\BaseGame\\Graphics\\Default]\n"
                  "\"Renderer\"=\"No Such Card\"\n");
    EXPECT_EQ(RunProgram(), 1) << err;
    // The game hands over to the setup program beside it, which chooses a device (without a
    // display it cannot show its dialog and ends on its own).
    EXPECT_NE(err.find("Torvane has no usable display device; the setup program " + std::string(TORVANE_BUILD_DIR) +
                       "/app/setup was started to choose one."),
              std::string::npos)
        << err;
}

// A refused start ends with exit code 1 and one line on the terminal that says why.
TEST_F(ProgramTest, SecondInstanceEndsWithOneLine)
{
    CSingleInstanceLock running;
    ASSERT_TRUE(running.Acquire(CGameApp::kInstanceLockName, Output()));
    EXPECT_EQ(RunProgram(), 1);
    EXPECT_EQ(err, "Torvane is already running: another instance holds its lock in " + Output() + ".\n");
    EXPECT_EQ(out, "");
}

// Starts that cannot lead to a game are refused in the same way: without a display, without the
// parameter file that every game's templates come from.
TEST_F(ProgramTest, StartsWithoutADisplayOrTheirGameDataEndWithOneLine)
{
    EXPECT_EQ(RunProgram("", ""), 1);
    EXPECT_EQ(err,
              "Torvane cannot open its window: there is no display (neither DISPLAY nor WAYLAND_DISPLAY is set).\n");
    EXPECT_EQ(out, "");

    // The sample data but one file, through links to the rest.
    const std::filesystem::path sample = std::string(TORVANE_BUILD_DIR) + "/data";
    const auto dataWithout = [&](const std::string& folder, const std::string& file) {
        const std::filesystem::path data = dir.Path() / ("without-" + file);
        std::filesystem::create_directories(data / folder);
        for (const auto& entry : std::filesystem::directory_iterator(sample))
            if (entry.path().filename() != folder)
                std::filesystem::create_symlink(entry.path(), data / entry.path().filename());
        for (const auto& entry : std::filesystem::directory_iterator(sample / folder))
            if (entry.path().filename() != file)
                std::filesystem::create_symlink(entry.path(), data / folder / entry.path().filename());
        UseDataFolder(data.string());
    };
    dataWithout("Parameters", "Torvane.par");
    EXPECT_EQ(RunProgram("", "offscreen"), 1);
    EXPECT_EQ(err, "Error: Torvane isn't properly installed. Please reinstall program. The parameter file "
                   "Parameters\\Torvane.par is missing or damaged.\n");
    EXPECT_EQ(out, "");
}

// Without the levels' land files the front end still opens: the game settings screen has no
// level to offer, so the skirmish button leaves the main menu where it is, and the program quits
// as usual.
TEST_F(ProgramTest, WithoutTheLevelsLandsTheSkirmishStaysInTheMainMenu)
{
    SKIP_WITHOUT_X();
    const std::filesystem::path sample = std::string(TORVANE_BUILD_DIR) + "/data";
    const std::filesystem::path data = dir.Path() / "without-lands";
    std::filesystem::create_directories(data / "Levels");
    for (const auto& entry : std::filesystem::directory_iterator(sample))
        if (entry.path().filename() != "Levels")
            std::filesystem::create_symlink(entry.path(), data / entry.path().filename());
    for (const auto& entry : std::filesystem::directory_iterator(sample / "Levels"))
        if (entry.path().extension() != ".lnd")
            std::filesystem::create_symlink(entry.path(), data / "Levels" / entry.path().filename());
    UseDataFolder(data.string());
    apptest::CXProgram program(dir);
    ASSERT_TRUE(program.StartServer());
    ASSERT_TRUE(program.Start("-player Ann"));
    ASSERT_TRUE(program.FindWindow()) << program.Err();
    ASSERT_TRUE(program.PressOn(apptest::FrontEnd::kPlayers, apptest::FrontEnd::kSkirmish)) << program.Err();
    // The main menu comes back (or never leaves): its buttons are drawn, the settings' are not.
    EXPECT_TRUE(apptest::WaitFor(120s, [&] {
        return program.Shows(apptest::FrontEnd::kPlayers) && !program.Shows(apptest::FrontEnd::kStartTheGame);
    })) << program.Err();
    EXPECT_EQ(program.Terminate(), 0) << program.Err();
}

TEST_F(ProgramTest, MissingArchivesGiveTheInstallationMessage)
{
    std::filesystem::create_directories(dir.File("empty"));
    UseDataFolder(dir.File("empty"));
    EXPECT_EQ(RunProgram(), 1);
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_EQ(
        err.rfind("Error: Torvane isn't properly installed. Please reinstall program. The game archive WDFiles\\", 0),
        0u)
        << err;
    EXPECT_NE(err.find(" is missing."), std::string::npos) << err;
}

// The first picture: the sample skirmish, started from the main menu, draws the level's terrain
// in the day cycle, and a screenshot is taken of it (a 24-bit BMP, rows bottom-up).
TEST_F(ProgramTest, DrawsTheSampleLevelsTerrain)
{
    SKIP_WITHOUT_X();
    ASSERT_EQ(PlaySkirmish("+30: Graph.ScreenShot\n+40: Quit\n"), 0) << err;
    const std::vector<uint8_t> bmp = ReadScreenshot();
    ASSERT_EQ(bmp.size(), 54u + 640u * 480u * 3u) << out << err;
    const auto word = [&](size_t at) {
        return uint32_t(bmp[at]) | uint32_t(bmp[at + 1]) << 8 | uint32_t(bmp[at + 2]) << 16 |
               uint32_t(bmp[at + 3]) << 24;
    };
    EXPECT_EQ(word(18), 640u);
    EXPECT_EQ(word(22), 480u);
    const auto pixel = [&](int x, int y) { return Pixel(bmp, x, y); };
    size_t distinct = 0;
    const uint8_t* first = pixel(0, 0);
    for (int y = 0; y < 480; y += 7)
        for (int x = 0; x < 640; x += 7)
            distinct += std::memcmp(pixel(x, y), first, 3) != 0 ? 1 : 0;
    EXPECT_GT(distinct, 100u) << "not all one colour";
    // The ground in front of the camera, above the interface bar at the bottom, is grass: more
    // green than red or blue.
    const uint8_t* ground = pixel(320, 400);
    EXPECT_GT(ground[1], ground[2]);
    EXPECT_GT(ground[1], ground[0]);
}

// The terminal is for the player too: translated texts (no "translate..." keys), no markup tags,
// each message and each console answer a line of its own.
TEST_F(ProgramTest, TheTerminalShowsPlainTranslatedLines)
{
    SKIP_WITHOUT_X();
    ASSERT_EQ(PlaySkirmish("+30: Game.SetTime 128\n+40: Quit\n"), 0) << err;
    // A key is "translate" and a capital letter.
    const auto hasKey = [](const std::string& text) {
        for (size_t at = text.find("translate"); at != std::string::npos; at = text.find("translate", at + 1))
            if (at + 9 < text.size() && std::isupper(static_cast<unsigned char>(text[at + 9])))
                return true;
        return false;
    };
    for (const std::string* text : {&out, &err}) {
        EXPECT_FALSE(hasKey(*text)) << *text;
        EXPECT_EQ(text->find("<0x"), std::string::npos) << *text;
        EXPECT_EQ(text->find("<*>"), std::string::npos) << *text;
    }
    EXPECT_NE(err.find("\nThe outpost is open.\n"), std::string::npos) << err;
    EXPECT_NE(out.find("\nGame.SetTime(128) -> \nQuit() -> \n"), std::string::npos) << out;
}

// The README's example of a building order: on the sample level as it starts, the factory's site
// east of the power plant is free and powered (grade 3).
TEST_F(ProgramTest, TheReadmesBuildingOrderFindsItsSiteFreeAndPowered)
{
    SKIP_WITHOUT_X();
    ASSERT_EQ(PlaySkirmish("+15: Test.Enable\n+20: Test.Build 38, 38, 0 Factory\n+22: Quit\n"), 0) << err;
    EXPECT_NE(out.find("Test.Build(\"38, 38, 0 Factory\") -> 3\n"), std::string::npos) << out;
}

// Snow loaded through the console: a game of the sample level saved with snow falling at the
// player's start, loaded by a console line, shows white flakes over the green land.
TEST_F(ProgramTest, SnowOfALoadedGameFallsOverTheSampleLevel)
{
    SKIP_WITHOUT_X();
    {
        DeleteAllCellLists();
        std::memset(static_cast<void*>(&Planes()), 0, sizeof(SWorldPlanes));
        FileSystem().Reset();
        FileSystem().MountPattern((std::string(TORVANE_BUILD_DIR) + "/data").c_str(), ">");
        FileSystem().SetOutputPath(Output().c_str());
        ResetWorldServices();
        ResetGameServices();
        BindEditorServices();
        BindPlayerServices(true);
        InitWorld();
        EnterGameState(eGameFrontEnd);
        ASSERT_EQ(StartLevelWithLocalPlayer("First", 1), 1);
        CWorld* world = GetWorldSlot(0);
        ASSERT_NE(world, nullptr);
        const SLevelPlayerSlot& start = world->levelInfo.slots[0];
        world->AddSnow(world->rect.left + start.startX, world->rect.top + start.startY, 60, 1, 100000, 1, 10);
        for (int i = 0; i < 70; ++i)
            GameStep(0);
        // The interface's part of the save and the statistics table as the program writes them.
        CInterfaceServices interfaceServices;
        GameServices().interface = &interfaceServices;
        CStatisticsTableService statisticsTable;
        GameServices().statisticsTable = &statisticsTable;
        const bool saved = SaveGame("Saves\\Snow.sav", u"Snow", 0) == 1;
        ShutdownWorld();
        BindPlayerServices(false);
        DeleteAllCellLists();
        ResetWorldServices();
        ResetGameServices();
        FileSystem().Reset();
        ASSERT_TRUE(saved);
    }
    ASSERT_EQ(PlaySkirmish("+5: Game.LoadGame Saves/Snow.sav\n+60: Graph.ScreenShot\n+70: Quit\n"), 0) << err;
    const std::vector<uint8_t> bmp = ReadScreenshot();
    ASSERT_EQ(bmp.size(), 54u + 640u * 480u * 3u) << out << err;
    size_t white = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            white += std::min({Pixel(bmp, x, y)[0], Pixel(bmp, x, y)[1], Pixel(bmp, x, y)[2]}) > 170 ? 1 : 0;
    // No pixel of the land is that white without snow; how many flakes the picture holds depends
    // on the frames drawn before it, so the bar is low.
    EXPECT_GT(white, 100u) << out;
}

// The first interactive game: on the sample level the player clicks a unit, draws a box around
// the three units near the start and clicks the ground further on; the units set off, find their
// way and stand near the clicked tile. The pointer and buttons come through the window's event
// queue ("Test.Mouse"), so the whole input path of the program is taken. The game is saved at
// the end and read back here to see where the units stand.
TEST_F(ProgramTest, UnitsSelectedWithTheMouseGoWhereTheGroundWasClicked)
{
    constexpr int kTargetX = 40, kTargetY = 31;
    SKIP_WITHOUT_X();
    ASSERT_EQ(PlaySkirmish("+20: Test.Enable\n"
                           "+21: Test.Mouse focus\n"
                           "+25: Test.Mouse tile 32 32\n"
                           "+30: Test.Mouse press left\n"
                           "+35: Test.Mouse release left\n"
                           "+40: Test.Mouse tile 30 30\n"
                           "+45: Test.Mouse press left\n"
                           "+50: Test.Mouse tile 32 32\n"
                           "+55: Test.Mouse tile 34 35\n"
                           "+60: Test.Mouse release left\n"
                           "+62: Graph.ScreenShot\n"
                           "+65: Test.Mouse tile 40 31\n"
                           "+70: Test.Mouse press left\n"
                           "+75: Test.Mouse release left\n"
                           "+600: Graph.ScreenShot\n"
                           "+601: Game.SaveGame Saves/Moved.sav Moved\n"
                           "+605: Quit\n"),
              0)
        << err;

    std::vector<std::pair<int, int>> ground;
    int secondPlayers = 0;
    ASSERT_NO_FATAL_FAILURE(ReadGroundUnitsOfPlayer0("Saves\\Moved.sav", &ground, &secondPlayers));
    // The skirmish starts the level's second player too: its three units, its builder and its
    // supply carrier stand.
    EXPECT_EQ(secondPlayers, 5);
    // The scout and the tank went; the builder, the repairer, the minelayer and the lifter,
    // outside the box, stay where the level put them.
    ASSERT_EQ(ground.size(), 6u) << "the scout, the tank, the builder, the repairer, the minelayer and the lifter";
    int near = 0;
    int stayed = 0;
    for (const auto& [x, y] : ground) {
        if (std::max(std::abs(x - kTargetX), std::abs(y - kTargetY)) <= 2)
            ++near;
        else if ((x == 36 && y == 31) || (x == 35 && y == 36) || (x == 31 && y == 29) || (x == 33 && y == 29))
            ++stayed;
    }
    EXPECT_EQ(near, 2);
    EXPECT_EQ(stayed, 4);
}

// The selection panel of the running program: the player clicks the scout near the start, its
// picture buttons show at the bottom of the screen (the first screenshot), the player sends it
// off across the grass to the north-west and presses its stop button (the second of its column)
// before it got far. The saved game finds every ground unit of player 0 within two tiles of where
// the level put it: the button's order reached the scout (without it, it drives on ten tiles).
TEST_F(ProgramTest, TheStopButtonOfTheSelectedUnitHaltsItOnItsWay)
{
    SKIP_WITHOUT_X();
    ASSERT_EQ(PlaySkirmish("+20: Test.Enable\n"
                           "+21: Test.Mouse focus\n"
                           "+25: Test.Mouse tile 32 32\n"
                           "+30: Test.Mouse press left\n"
                           "+35: Test.Mouse release left\n"
                           "+40: Test.Mouse at 400 130\n"
                           "+45: Graph.ScreenShot\n"
                           "+50: Test.Mouse at 150 180\n"
                           "+55: Test.Mouse press left\n"
                           "+60: Test.Mouse release left\n"
                           "+72: Test.Mouse at 205 438\n"
                           "+75: Test.Mouse press left\n"
                           "+80: Test.Mouse release left\n"
                           "+85: Test.Mouse at 400 130\n"
                           "+400: Game.SaveGame Saves/Stopped.sav Stopped\n"
                           "+405: Quit\n"),
              0)
        << err;

    // The scout's buttons: the move arrow, white, over the red stop sign.
    const std::vector<uint8_t> bmp = ReadScreenshot();
    ASSERT_EQ(bmp.size(), 54u + 640u * 480u * 3u) << out << err;
    size_t white = 0, red = 0;
    for (int y = 0; y < 25; ++y)
        for (int x = 193; x < 218; ++x) {
            const uint8_t* arrow = Pixel(bmp, x, 400 + y);
            white += std::min({arrow[0], arrow[1], arrow[2]}) > 200 ? 1 : 0;
            const uint8_t* stop = Pixel(bmp, x, 426 + y);
            red += stop[2] > 150 && stop[1] < 90 && stop[0] < 90 ? 1 : 0;
        }
    EXPECT_GT(white, 30u) << "the move button";
    EXPECT_GT(red, 100u) << "the stop button";

    std::vector<std::pair<int, int>> start;
    ASSERT_TRUE(apptest::VisitSampleGame(Output(), nullptr, [&](CGameObject& object, int owner) {
        const CUnit* unit = dynamic_cast<CUnit*>(&object);
        if (owner == 0 && unit != nullptr && unit->IsAirUnit() == 0)
            start.emplace_back(object.GetTileX(), object.GetTileY());
    })) << out << err;
    std::vector<std::pair<int, int>> ground;
    ASSERT_NO_FATAL_FAILURE(ReadGroundUnitsOfPlayer0("Saves\\Stopped.sav", &ground));
    ASSERT_EQ(ground.size(), start.size());
    for (const std::pair<int, int>& at : ground)
        EXPECT_TRUE(std::any_of(start.begin(), start.end(),
                                [&](const std::pair<int, int>& s) {
                                    return std::max(std::abs(at.first - s.first), std::abs(at.second - s.second)) <= 2;
                                }))
            << "a unit at " << at.first << "," << at.second << " far from every start";
}

// The hidden test commands that act at the pointer: the pointer placed over the units near the
// start, "Test.KillAll" destroys what stands around it. The saved game afterwards holds none of
// player 0's ground units.
// In the running program the level's second player, a computer player, grows its base: its builder
// raises a building on a site its computer player chose, and the finished building is saved with
// the game.
TEST_F(ProgramTest, TheComputerPlayerRaisesABuildingOfItsBase)
{
    SKIP_WITHOUT_X();
    ASSERT_EQ(PlaySkirmish("+1600: Game.SaveGame Saves/Base.sav Base\n"
                           "+1602: Quit\n"),
              0)
        << err;
    const auto buildingsOfPlayer1 = [this](const char* save) {
        std::vector<std::pair<int32_t, std::pair<int, int>>> found;
        EXPECT_TRUE(apptest::VisitSampleGame(Output(), save, [&](CGameObject& object, int owner) {
            const CBuilding* building = CBuilding::From(&object);
            if (owner == 1 && building != nullptr && building->Data().kind != eBuildingCopula)
                found.push_back({object.GetTemplateRef(), {object.GetTileX(), object.GetTileY()}});
        })) << out << err;
        std::sort(found.begin(), found.end());
        return found;
    };
    const auto atStart = buildingsOfPlayer1(nullptr);
    const auto saved = buildingsOfPlayer1("Saves\\Base.sav");
    ASSERT_FALSE(atStart.empty());
    EXPECT_GT(saved.size(), atStart.size()) << "a finished building more than the level put there";
    EXPECT_TRUE(std::includes(saved.begin(), saved.end(), atStart.begin(), atStart.end()))
        << "the level's buildings of the computer player still stand";
}

TEST_F(ProgramTest, TheTestCommandsAtThePointerActOnWhatIsUnderIt)
{
    SKIP_WITHOUT_X();
    // "Test.KillAll" acts on the ground picked under the pointer, which the frames after the move
    // take in and draw: twenty ticks leave room for them however loaded the machine is (a batch
    // of late ticks ends once the frame it waits behind has lasted the longest frame period).
    ASSERT_EQ(PlaySkirmish("+20: Test.Enable\n"
                           "+21: Test.Mouse focus\n"
                           "+25: Test.Mouse tile 32 32\n"
                           "+45: Test.KillAll\n"
                           "+75: Game.SaveGame Saves/Killed.sav Killed\n"
                           "+80: Quit\n"),
              0)
        << err;

    std::vector<std::pair<int, int>> ground;
    ASSERT_NO_FATAL_FAILURE(ReadGroundUnitsOfPlayer0("Saves\\Killed.sav", &ground));
    EXPECT_TRUE(ground.empty()) << ground.size() << " ground units are left, the first at " << ground[0].first << ","
                                << ground[0].second;
}

// The gun tower beside the player's headquarters, ordered through the mouse as a player orders
// it: clicked, it is selected; the pointer over an enemy building in its reach offers the attack
// and a click there turns its cannon from the enemy it chose itself (the nearer one) to the one
// clicked, which it hits. Both enemy buildings are put up for the second player by the testing
// commands; the player's units are sent away first, so that only the tower fires.
// The view is put over the tower with "LookAt" (the camera's own distance and angles kept), so
// that the tower and the enemies stand in the middle of the view, clear of the panels' windows
// that take the clicks over the lower part of it. Scrolling the view with the pointer at the
// window's edge does not do for this: it moves the view by every frame drawn while the pointer
// rests there, so how far it goes depends on how fast the machine draws.
// The pointer's steps leave twenty ticks between them, the first forty after the save (whose
// writing holds the ticks up): the object under the pointer is picked when a frame is drawn, and
// the ticks that catch up behind a slow frame or the save run in batches that end once a frame
// has lasted the longest frame period, so frames come between the steps however loaded the
// machine is. The timed lines after the last click count game time only (the cannon turns, fires
// and its shells fly), which no load changes.
TEST_F(ProgramTest, TheGunTowerTheMouseOrdersToAttackFiresOnThatEnemy)
{
    static constexpr int kTowerX = 25, kTowerY = 36;
    constexpr int kNearX = 24, kNearY = 33; // the enemy the tower takes by itself
    constexpr int kFarX = 28, kFarY = 39;   // the one the player points at
    const std::string tower = std::to_string(kTowerX) + " " + std::to_string(kTowerY);
    const std::string far = std::to_string(kFarX) + " " + std::to_string(kFarY);
    SKIP_WITHOUT_X();
    const std::string script = "+20: Test.Enable\n"
                               "+21: Test.Mouse focus\n"
                               "+22: Test.MoveUnits 64 20\n"
                               "+23: AI.local 1\n"
                               "+24: Test.Place " +
                               std::to_string(kNearX) + ", " + std::to_string(kNearY) +
                               " Barracks\n"
                               "+24: Test.Place " +
                               std::to_string(kFarX) + ", " + std::to_string(kFarY) +
                               " Barracks\n"
                               "+25: AI.local 0\n"
                               // Away from the window's edges, where the pointer scrolls the view.
                               "+30: Test.Mouse at 320 240\n"
                               "+31: LookAt " +
                               std::to_string(kTowerX) + "," + std::to_string(kTowerY) +
                               ",-1,-1,-1\n"
                               "+100: Game.SaveGame Saves/Before.sav Before\n"
                               "+140: Test.Mouse tile " +
                               tower +
                               "\n"
                               "+141: Test.Mouse where " +
                               tower +
                               "\n"
                               "+160: Test.Mouse press left\n"
                               "+165: Test.Mouse release left\n"
                               "+185: Test.Mouse tile " +
                               far +
                               "\n"
                               "+186: Test.Mouse where " +
                               far +
                               "\n"
                               "+205: Test.Mouse press left\n"
                               "+210: Test.Mouse release left\n"
                               "+500: Game.SaveGame Saves/After.sav After\n"
                               "+505: Quit\n";
    ASSERT_EQ(PlaySkirmish(script), 0) << err;
    ASSERT_NE(out.find("Test.Place(\"" + std::to_string(kFarX) + ", " + std::to_string(kFarY) + " Barracks\") -> 1"),
              std::string::npos)
        << out;

    // The tower's cannon target, and the hit points of the enemy buildings by tile.
    struct SState {
        std::pair<int, int> target{-1, -1};
        std::map<std::pair<int, int>, std::pair<int, int>> enemies; // hit points, maximum
    };
    const auto read = [this](const char* save) {
        SState state;
        EXPECT_TRUE(apptest::VisitSampleGame(Output(), save, [&](CGameObject& object, int owner) {
            CBuilding* building = CBuilding::From(&object);
            if (building == nullptr)
                return;
            const std::pair<int, int> tile{building->GetTileX(), building->GetTileY()};
            if (owner == 1 && object.GetTemplateRecord() != nullptr &&
                std::string(object.GetTemplateRecord()->GetName()) == "Barracks")
                state.enemies[tile] = {building->GetHitPoints(), building->GetMaxHitPoints()};
            if (owner == 0 && tile == std::pair<int, int>{kTowerX, kTowerY})
                if (auto* cannon = dynamic_cast<CWeapon*>(building->GetMountedObject(0, 0));
                    cannon != nullptr && cannon->GetTarget() != nullptr)
                    state.target = {cannon->GetTarget()->GetTileX(), cannon->GetTarget()->GetTileY()};
        })) << out << err;
        return state;
    };
    const std::pair<int, int> nearTile{kNearX, kNearY}, farTile{kFarX, kFarY};
    const SState before = read("Saves\\Before.sav");
    ASSERT_EQ(before.enemies.size(), 2u) << out;
    EXPECT_EQ(before.target, nearTile) << "the tower fires at will on the nearer enemy";
    EXPECT_EQ(before.enemies.at(farTile).first, before.enemies.at(farTile).second) << "the farther one is untouched";
    const SState after = read("Saves\\After.sav");
    ASSERT_EQ(after.enemies.count(nearTile), 1u) << "the nearer enemy still stands";
    ASSERT_EQ(after.enemies.count(farTile), 1u);
    // Where the clicks went, should they have missed.
    std::string clicked;
    for (size_t at = out.find("\nTile "); at != std::string::npos; at = out.find("\nTile ", at + 1))
        clicked += out.substr(at, out.find('\n', at + 1) - at);
    EXPECT_EQ(after.target, farTile) << "the cannon turned to the enemy clicked" << clicked;
    EXPECT_LT(after.enemies.at(farTile).first, after.enemies.at(farTile).second) << "and hit it";
}

// The gun tower, selected with the mouse, offers the upgrade designer among its commands; the
// designer opens with the tower loaded, a click on the flare launcher in the element strip and
// one on "Update" order the change, and the tower takes the new weapon (or is exchanging its
// cannon for it). The designer here leaves the game running, so that the timed lines go on.
TEST_F(ProgramTest, TheGunTowersUpgradeCommandOpensTheDesignerWhoseUpdateReEquipsTheTower)
{
    SKIP_WITHOUT_X();
    const std::string script = "+20: Test.Enable\n"
                               "+21: Test.Mouse focus\n"
                               "+22: interface.SetOption PauseInUpgradeDialog 0\n"
                               "+23: Test.MoveUnits 64 20\n"
                               // The view over the tower, as in the test above.
                               "+30: Test.Mouse at 320 240\n"
                               "+31: LookAt 25,36,-1,-1,-1\n"
                               "+115: Test.Mouse tile 25 36\n"
                               "+120: Test.Mouse press left\n"
                               "+125: Test.Mouse release left\n"
                               // The command panel's fourth button: the upgrade designer.
                               "+140: Test.Mouse at 233 438\n"
                               "+145: Test.Mouse press left\n"
                               "+150: Test.Mouse release left\n"
                               "+190: Graph.ScreenShot\n"
                               // The second element of the strip (the flare launcher), then "Update".
                               "+200: Test.Mouse at 316 75\n"
                               "+205: Test.Mouse press left\n"
                               "+210: Test.Mouse release left\n"
                               "+220: Test.Mouse at 120 361\n"
                               "+225: Test.Mouse press left\n"
                               "+230: Test.Mouse release left\n"
                               "+300: Game.SaveGame Saves/Upgraded.sav Upgraded\n"
                               "+305: Quit\n";
    ASSERT_EQ(PlaySkirmish(script), 0) << err;

    // The designer covers the view: the frame of the element strip is the designer's black.
    const std::vector<uint8_t> shot = ReadScreenshot();
    ASSERT_EQ(shot.size(), 54u + 640u * 480u * 3u) << out;
    int dark = 0;
    for (int y = 40; y < 180; y += 4)
        for (int x = 380; x < 600; x += 4) {
            const uint8_t* p = Pixel(shot, x, y);
            dark += std::max({p[0], p[1], p[2]}) < 30;
        }
    EXPECT_GT(dark, 35 * 55 / 2) << "the upgrade designer is open over the game";

    std::string weapon;
    EXPECT_TRUE(apptest::VisitSampleGame(Output(), "Saves\\Upgraded.sav", [&](CGameObject& object, int owner) {
        CBuilding* building = CBuilding::From(&object);
        if (owner == 0 && building != nullptr && building->GetTileX() == 25 && building->GetTileY() == 36)
            if (CGameObject* mounted = object.GetMountedObject(0, 0); mounted && mounted->GetTemplateRecord())
                weapon = mounted->GetTemplateRecord()->GetName();
    })) << out << err;
    EXPECT_TRUE(weapon == "FlareLauncher" || weapon == "TurretExchange") << weapon;
}

// A supply center ordered as docs/buildings.md shows, after the research that brings supply carriers,
// stands and gets its first carrier from its player, which offers itself to the center.
TEST_F(ProgramTest, ASupplyCenterOrderedOnTheConsoleGetsItsFirstCarrier)
{
    SKIP_WITHOUT_X();
    ASSERT_EQ(PlaySkirmish("+5: Test.Enable\n"
                           "+6: Test.ResearchAll 1\n"
                           "+7: Test.Research Engineering\n"
                           "+8: Test.Money 10000\n"
                           "+30: Test.Build 20, 20, 0 SupplyCenter\n"
                           "+2000: Game.SaveGame Saves/Supply.sav Supply\n"
                           "+2002: Quit\n"),
              0)
        << err;
    EXPECT_NE(out.find("Test.Build(\"20, 20, 0 SupplyCenter\") -> 3\n"), std::string::npos) << out;
    int centers = 0, carriers = 0, free = 0;
    EXPECT_TRUE(apptest::VisitSampleGame(Output(), "Saves\\Supply.sav", [&](CGameObject& object, int owner) {
        if (owner != 0 || object.GetTemplateRecord() == nullptr)
            return;
        const std::string name = object.GetTemplateRecord()->GetName();
        const CBuilding* building = CBuilding::From(&object);
        centers += name == "SupplyCenter" && building != nullptr && building->GetKind() == eBuildingSupplyCenter;
        if (auto* carrier = dynamic_cast<CSupplyCarrier*>(&object)) {
            ++carriers;
            CGameObject* center = carrier->FindNearestSupplyCenter();
            free += center != nullptr && carrier->AskScript(center) == 1;
        }
    })) << out << err;
    EXPECT_EQ(centers, 1);
    EXPECT_EQ(carriers, 1) << "the first player had none";
    EXPECT_EQ(free, 1) << "free for its center";
}

// The extractors of both players mine from the start: a game type that prints the resources left
// in money every 50 ticks, as a mission script reads them, sees them fall.
TEST_F(ProgramTest, MiningLowersTheResourcesLeftThatTheMissionScriptReads)
{
    SKIP_WITHOUT_X();
    // The game type over the sample's, where the game settings screen finds it, newer than it.
    std::filesystem::create_directories(dir.File("output/Scripts/GameTypes/Single"));
    std::filesystem::copy_file(std::string(TORVANE_BUILD_DIR) + "/tests/app_game_types/Skirmish.qso",
                               dir.File("output/Scripts/GameTypes/Single/Skirmish.qso"));
    ASSERT_EQ(PlaySkirmish("+330: Quit\n"), 0) << err;
    std::vector<int> left;
    std::istringstream lines(err);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("Resources left: ", 0) == 0)
            left.push_back(std::atoi(line.c_str() + 16));
    ASSERT_GE(left.size(), 4u) << err;
    EXPECT_GT(left.front(), 0) << "the level's resource fields";
    EXPECT_TRUE(std::is_sorted(left.rbegin(), left.rend())) << ::testing::PrintToString(left);
    EXPECT_LT(left.back(), left.front()) << ::testing::PrintToString(left);
}

// The sample level's tunnel entrance at the foot of the hill east of the first start leads down to
// the tunnel that runs south from it: the player's ground units sent to a tile of that tunnel walk
// to the entrance, pass through one after the other and go on along the tunnel.
TEST_F(ProgramTest, GroundUnitsSentToTheTunnelLevelGoThroughTheEntrance)
{
    SKIP_WITHOUT_X();
    constexpr int kGoalX = 45, kGoalY = 60;
    const std::string script = "+20: Test.Enable\n"
                               "+22: Test.MoveUnits " +
                               std::to_string(kGoalX) + " " + std::to_string(kGoalY) +
                               " 1\n"
                               "+1600: Game.SaveGame Saves/Tunnel.sav Tunnel\n"
                               "+1605: Quit\n";
    ASSERT_EQ(PlaySkirmish(script), 0) << err;
    int ground = 0;
    std::vector<std::string> elsewhere;
    ASSERT_TRUE(apptest::ReadSavedGame(Output(), "Saves\\Tunnel.sav", [&](CUnit& unit, int owner) {
        if (owner != 0 || unit.IsAirUnit() != 0)
            return;
        ++ground;
        const SMapPosition& at = unit.GetPosition();
        if (at.Layer() != 1 || std::abs(at.TileX() - kGoalX) > 3 || std::abs(at.TileY() - kGoalY) > 3)
            elsewhere.push_back(std::to_string(at.TileX()) + "," + std::to_string(at.TileY()) + "," +
                                std::to_string(at.Layer()));
    })) << out << err;
    EXPECT_GE(ground, 5) << "the sample's ground units";
    EXPECT_TRUE(elsewhere.empty()) << "every ground unit went through to the tunnel tile: "
                                   << ::testing::PrintToString(elsewhere);
}

// A unit script that faults: the error is a line of the screen text and a line of the log. The
// faulty script comes in under the file names and keys of the sample's ground unit scripts, newer
// than theirs, so the sample's units run it.
TEST_F(ProgramTest, AScriptErrorShowsOnTheScreenAndInTheLog)
{
    SKIP_WITHOUT_X();
    const std::filesystem::path faulty = std::string(TORVANE_BUILD_DIR) + "/tests/faulty_unit_scripts";
    std::filesystem::create_directories(dir.File("output/Scripts/Units"));
    for (const char* name : {"ArmedGroundA", "ArmedGroundB", "UnarmedGroundA", "UnarmedGroundB"}) {
        std::ifstream in(faulty / (std::string(name) + ".qso"), std::ios::binary);
        ASSERT_TRUE(in) << name;
        std::ofstream copy(dir.File(std::string("output/Scripts/Units/") + name + ".qso"), std::ios::binary);
        copy << in.rdbuf();
    }
    ASSERT_EQ(PlaySkirmish("+40: Graph.ScreenShot\n+45: Quit\n"), 0) << err;
    EXPECT_NE(err.find("Error in script -> "), std::string::npos) << err;

    // Without asking for the screen text, the error lines show in white letters (at least 250: a
    // renderer may draw the packed white as 255/256) below the line of the clock and the wind
    // at the top, and the part of a line that does not fit the window's width goes on at the
    // left of the next row.
    const std::vector<uint8_t> bmp = ReadScreenshot();
    ASSERT_EQ(bmp.size(), 54u + 640u * 480u * 3u) << out << err;
    const auto white = [&](int left, int top, int right, int bottom) {
        size_t count = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                count += std::min({Pixel(bmp, x, y)[0], Pixel(bmp, x, y)[1], Pixel(bmp, x, y)[2]}) >= 250 ? 1 : 0;
        return count;
    };
    EXPECT_LT(white(160, 2, 560, 14), 10u) << "the top line stays clear";
    // The faulting write's report is longer than the 80 columns: rows with only a few letters at
    // the left hold the ends of the reports above them.
    size_t lines = 0, ends = 0;
    for (int row = 1; row < 29; ++row) {
        const bool left = white(0, row * 16, 64, row * 16 + 16) > 10;
        lines += left ? 1 : 0;
        ends += left && white(96, row * 16, 560, row * 16 + 16) < 5 ? 1 : 0;
    }
    EXPECT_GT(lines, 10u);
    EXPECT_GT(ends, 3u);
}

// The start-up line of the log names the services still on their stand-in defaults, each with
// the later work that binds it; a service found unbound with no such work named is a fault. None
// of them may have an implementation in the program's own folders: a service the tree implements
// is bound by the program.
TEST_F(ProgramTest, TheServicesOnTheirStandInsHaveNoImplementationInTheTree)
{
    SKIP_WITHOUT_X();
    ASSERT_EQ(PlaySkirmish("+5: Quit\n"), 0) << err;
    const std::string head = "Services on their stand-in defaults:";
    const size_t at = err.find(head);
    ASSERT_NE(at, std::string::npos) << err;
    EXPECT_EQ(err.find("Services unbound with no work named to bind them:"), std::string::npos) << err;
    // "A (until W), B (until X)": the names, each with its work; "none" once every service is bound.
    std::vector<std::string> names;
    const std::string line = err.substr(at + head.size(), err.find('\n', at) - at - head.size());
    const bool none = line == " none";
    for (size_t from = 0; !none && from < line.size();) {
        const size_t open = line.find(" (until ", from);
        const size_t close = open == std::string::npos ? open : line.find(')', open);
        ASSERT_NE(close, std::string::npos) << "each service names the work that binds it: " << line;
        names.push_back(line.substr(line.find_first_not_of(", ", from), open - line.find_first_not_of(", ", from)));
        EXPECT_GT(close, open + 8) << names.back();
        from = close + 1;
        if (line.find_first_not_of(", ", from) == std::string::npos)
            break;
    }
    ASSERT_TRUE(none || !names.empty()) << line;
    // The computer players' steps are reported once: every one of them is built.
    const std::string steps = "Computer player steps: all built.";
    ASSERT_NE(err.find(steps), std::string::npos) << err;
    EXPECT_EQ(err.find(steps, err.find(steps) + 1), std::string::npos) << err;
    EXPECT_EQ(err.find("Computer player steps not built yet"), std::string::npos) << err;

    // A class deriving from the interface: "X : public Name {" or "..., public Name," and so on.
    const auto derives = [](const std::string& text, const std::string& name) {
        for (size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + 1)) {
            const size_t end = at + name.size();
            if ((at > 0 && (std::isalnum(static_cast<unsigned char>(text[at - 1])) || text[at - 1] == '_')) ||
                (end < text.size() && (std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '_')))
                continue;
            const size_t after = text.find_first_not_of(" \t\n", end);
            if (after == std::string::npos || (text[after] != '{' && text[after] != ','))
                continue;
            size_t before = text.find_last_not_of(" \t\n", at - 1);
            for (const std::string word : {"public", "protected", "private", "virtual"})
                if (before != std::string::npos && before + 1 >= word.size() &&
                    text.compare(before + 1 - word.size(), word.size(), word) == 0)
                    before = text.find_last_not_of(" \t\n", before - word.size());
            if (before != std::string::npos && (text[before] == ':' || text[before] == ',') &&
                (before == 0 || text[before - 1] != ':'))
                return true;
        }
        return false;
    };
    const std::filesystem::path source = TORVANE_SOURCE_DIR;
    std::vector<std::string> implemented;
    for (auto it = std::filesystem::recursive_directory_iterator(source);
         it != std::filesystem::recursive_directory_iterator(); ++it) {
        const std::string leaf = it->path().filename().string();
        if (it->is_directory() && it.depth() == 0 &&
            (leaf == "tests" || leaf == "bench" || leaf == "tools" || leaf == "content" ||
             leaf.rfind("build", 0) == 0 || leaf[0] == '.')) {
            it.disable_recursion_pending();
            continue;
        }
        const std::string ext = it->path().extension().string();
        if (!it->is_regular_file() || (ext != ".h" && ext != ".cpp"))
            continue;
        const std::string text = ReadText(it->path().string());
        for (const std::string& name : names)
            if (derives(text, name))
                implemented.push_back(name + " in " + std::filesystem::relative(it->path(), source).string());
    }
    EXPECT_TRUE(implemented.empty()) << "implemented in the tree but left on the stand-in: "
                                     << ::testing::PrintToString(implemented);
}

TEST(ProgramFiles, StartUpPictureBesideTheProgramReads)
{
    const std::string path = std::string(TORVANE_BUILD_DIR) + "/app/wdfiles/spg.wd1";
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in) << path;
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    SSplashImage image;
    ASSERT_TRUE(ReadSplashBmp(bytes.data(), bytes.size(), image));
    EXPECT_GT(image.width, 0);
    EXPECT_GT(image.height, 0);
}

} // namespace
