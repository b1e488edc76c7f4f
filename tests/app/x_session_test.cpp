// The game program under a real X server (Xvfb), driven through the server as a player drives it
// (xdotool): a new player typed on the profile screen reaches the main menu; a player goes from
// the main menu through the game settings screen into the sample skirmish, where from the first
// frame the pointer resting on an
// own unit names it in a box, a click selects an own unit and a click on the ground sends it
// there, a box drawn with the left button selects and a ground click sends that selection, an
// arrow key held down scrolls the view and the chat line runs a console line; SIGTERM then ends
// the game through its own quit. The sample level played to the computer player's victory and
// back to the front end, the sample campaign started from the main menu with its briefing paged
// and closed, each once without a window manager and once with one; the credits shown and left. The program's pointer positions come from its own console ("Test.Mouse where", printed
// every half second); the orders are read back from the game it saves every second; what the
// window shows is read back from the server (xwd). Skipped when Xvfb, xdotool or xwd is not
// installed (tools/install-deps.sh installs them, with the window manager), but failed in CI. A
// player also builds from the building panel: a power plant placed by its footprint is delivered
// where it was placed, and a gun tank queued at the landing zone shows its count.
#include "build_config.h"
#include "buildings/building.h"
#include "core/app/game_app.h"
#include "platform/process/process.h"
#include "support/temp_dir.h"
#include "saved_game_reader.h"
#include "units/unit.h"
#include "x_program.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using namespace std::chrono_literals;

using apptest::BoxFill;
using apptest::Caption;
using apptest::CXProgram;
using apptest::Installed;
using apptest::kWindowManager;
using apptest::Light;
using apptest::SWindowPicture;
using apptest::WaitFor;
namespace FrontEnd = apptest::FrontEnd;

// Tiles of the sample level "First": the local player's scout, gun tank and gunship stand at
// (32, 32), (33, 33) and (31, 34); the two targets are open grass beyond them, in the start view.
constexpr int kScoutX = 32, kScoutY = 32;
constexpr int kTargetAX = 40, kTargetAY = 31;
constexpr int kTargetBX = 42, kTargetBY = 34;
// Open grass north of the start, where a power plant fits.
constexpr int kSiteX = 42, kSiteY = 37;

// A tile's pixel in the window, as the program last printed it.
struct SPixel {
    int x = 0, y = 0;
    bool known = false;
};

class XSessionTest : public ::testing::Test {
protected:
    // The user settings of a run: the sample data, an output folder of the test's own, and more
    // REGEDIT4 lines.
    void WriteSettings(const std::string& more)
    {
        const std::string output = dir.File("output");
        std::filesystem::create_directories(output);
        dir.Write("config/torvane/user.reg",
                  "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Kestrune\\Torvane\\BaseGame\\FileSystem]\n"
                  "\"DataPath\"=\"" +
                      std::string(TORVANE_BUILD_DIR) + "/data/>;" + output +
                      "/>\"\n"
                      "\"OutputDir\"=\"" +
                      output + "\"\n" + more);
    }

    // The server (and the window manager when asked), then the game with the sample data, its
    // own settings and output folder and the start script, with its arguments; its window.
    void StartProgram(bool windowManager, const std::string& script, const std::string& arguments = "-player Ann")
    {
        ASSERT_TRUE(program.StartServer()) << testsupport::ReadTextFile(dir.File("xvfb.txt"));
        if (windowManager)
            program.StartWindowManager();
        WriteSettings("[HKEY_CURRENT_USER\\Software\\Kestrune\\Torvane\\BaseGame\\Intro]\n"
                      "\"ShowOnStart\"=dword:00000000\n");
        dir.Write("output/autoexec.con", script);
        ASSERT_TRUE(program.Start(arguments));
        ASSERT_TRUE(program.FindWindow()) << Err();
    }

    // A start script that prints the pixels of the tiles the test clicks every half second and
    // saves the game every second, once the game runs.
    static std::string TileScript()
    {
        std::string script = "+5: Test.Enable\n";
        for (const auto& [x, y] : Tiles())
            script += "+10,10,0: Test.Mouse where " + std::to_string(x) + " " + std::to_string(y) + "\n";
        script += "+10,10,0: Test.Mouse pointer\n";
        script += "+20,20,0: Game.SaveGame Saves/Session.sav Session\n";
        return script;
    }

    static std::vector<std::pair<int, int>> Tiles()
    {
        return {{kScoutX, kScoutY}, {33, 33}, {35, 35}, {kTargetAX, kTargetAY}, {kTargetBX, kTargetBY}, {kSiteX, kSiteY}};
    }

    // The last printed pixel of each tile, and how many times tile positions were printed.
    std::map<std::pair<int, int>, SPixel> Pixels(size_t* prints = nullptr)
    {
        std::map<std::pair<int, int>, SPixel> pixels;
        std::istringstream lines(program.Out());
        std::string line;
        size_t count = 0;
        while (std::getline(lines, line)) {
            int x, y, px, py;
            if (std::sscanf(line.c_str(), "Tile %d %d is at pixel %d %d", &x, &y, &px, &py) == 4) {
                pixels[{x, y}] = SPixel{px, py, true};
                ++count;
            }
        }
        if (prints != nullptr)
            *prints = count;
        return pixels;
    }

    void MoveTo(const SPixel& p) { program.MoveTo(p.x, p.y); }
    void Click(const SPixel& p) { program.Click(p.x, p.y); }
    bool Capture(SWindowPicture* picture) { return program.Capture(picture); }
    int Shell(const std::string& command) { return program.Shell(command); }
    // The pointer where the game last printed it ("Test.Mouse pointer" of TileScript,
    // every ten ticks), and how many times it did.
    SPixel PrintedPointer(size_t* prints = nullptr)
    {
        SPixel pointer;
        std::istringstream lines(program.Out());
        std::string line;
        size_t count = 0;
        int x, y, tileX, tileY;
        while (std::getline(lines, line))
            if (std::sscanf(line.c_str(), "Pointer at pixel %d %d over tile %d %d", &x, &y, &tileX, &tileY) == 4) {
                pointer = SPixel{x, y, true};
                ++count;
            }
        if (prints != nullptr)
            *prints = count;
        return pointer;
    }
    // Waits until the game has played at least that many more ticks (game time, not the
    // machine's).
    bool WaitForTicks(size_t ticks)
    {
        size_t start = 0;
        PrintedPointer(&start);
        return WaitFor(120s, [&] {
            size_t now = 0;
            PrintedPointer(&now);
            return now >= start + ticks / 10 + 1;
        });
    }
    // Moves the pointer and waits until the game has taken the move in a frame, which draws the
    // view and picks the ground under the pointer there: a button pressed next acts on that
    // ground, however slowly the loaded machine draws.
    bool PointAt(const SPixel& p)
    {
        MoveTo(p);
        return WaitFor(120s, [&] {
            const SPixel printed = PrintedPointer();
            return printed.known && printed.x == p.x && printed.y == p.y;
        });
    }
    // A click where the game has taken the pointer (with TileScript).
    void ClickAt(const SPixel& p)
    {
        ASSERT_TRUE(PointAt(p)) << "the pointer did not reach " << p.x << "," << p.y;
        Shell("xdotool click 1");
    }

    std::filesystem::file_time_type SaveTime(const char* name = "output/Saves/Session.sav")
    {
        std::error_code error;
        return std::filesystem::last_write_time(dir.File(name), error);
    }

    // The ground units of player 0 read back from the last save (but the builder, which stands
    // apart and takes no order here): tile and move target by tile.
    struct SUnitState {
        int x, y, targetX, targetY;
    };
    std::vector<SUnitState> ReadSavedUnits();

    std::string Err() { return program.Err(); }

    void Play(bool windowManager);
    void PlayToTheEnd(bool windowManager);
    void ReadTheBriefing(bool windowManager);
    void WatchTheCredits(bool windowManager);

    testsupport::TempDir dir;
    CXProgram program{dir};
};

std::vector<XSessionTest::SUnitState> XSessionTest::ReadSavedUnits()
{
    std::vector<SUnitState> units;
    const auto visit = [&](CUnit& unit, int owner) {
        // The plain ground units: the builder, the repairer and the minelayer are left out.
        if (owner == 0 && unit.IsAirUnit() == 0 && unit.GetClassId() == ClassId::Unit)
            units.push_back({unit.GetTileX(), unit.GetTileY(), unit.Motion().targetTileX, unit.Motion().targetTileY});
    };
    EXPECT_TRUE(apptest::ReadSavedGame(dir.File("output"), "Saves\\Session.sav", visit));
    return units;
}

void XSessionTest::Play(bool windowManager)
{
    // The player given on the command line: the main menu's skirmish and the game settings
    // screen's start lead into the game.
    ASSERT_NO_FATAL_FAILURE(StartProgram(windowManager, TileScript()));
    ASSERT_TRUE(program.StartSkirmish()) << Err();
    // The level with the tiles' pixels.
    ASSERT_TRUE(WaitFor(120s, [&] { return Pixels().size() == Tiles().size(); })) << program.Out() << Err();
    std::map<std::pair<int, int>, SPixel> at = Pixels();

    // The pointer resting on an own unit names it in a box just above the pointer.
    const SPixel tank = at[{33, 33}];
    ASSERT_TRUE(PointAt(SPixel{tank.x - 30, tank.y, true})) << "the tank at " << tank.x << "," << tank.y;
    ASSERT_TRUE(PointAt(tank));
    SWindowPicture picture;
    EXPECT_TRUE(WaitFor(120s, [&] {
        return Capture(&picture) && picture.Count(tank.x - 70, tank.y - 50, tank.x + 70, tank.y - 10, BoxFill) > 300;
    })) << "no tooltip over the own tank";

    // A click on the scout selects it, a click on the ground sends it there.
    ASSERT_NO_FATAL_FAILURE(ClickAt(at[{kScoutX, kScoutY}]));
    ASSERT_NO_FATAL_FAILURE(ClickAt(at[{kTargetAX, kTargetAY}]));
    // A box from the gun tank's tile to two tiles beyond takes the tank (the scout has left: the
    // box waits until the scout no longer stands in it; the gunship stands outside), a ground
    // click sends it.
    const SPixel from = at[{33, 33}], to = at[{35, 35}];
    ASSERT_TRUE(WaitForTicks(40)) << "the game stopped";
    // Each step taken by the game in a frame of its own: it reads the ground under the pointer as
    // it draws.
    ASSERT_TRUE(PointAt(SPixel{from.x - 4, from.y - 4, true}));
    Shell("xdotool mousedown 1");
    for (int step = 1; step <= 4; ++step)
        ASSERT_TRUE(PointAt(
            SPixel{from.x - 4 + (to.x - from.x + 4) * step / 4, from.y - 4 + (to.y - from.y + 4) * step / 4, true}));
    Shell("xdotool mouseup 1");
    ASSERT_NO_FATAL_FAILURE(ClickAt(at[{kTargetBX, kTargetBY}]));

    // The right arrow key held scrolls the view: the tiles move left on screen. It is held until
    // they have (a loaded machine draws few frames a second).
    size_t prints = 0;
    Pixels(&prints);
    const SPixel before = Pixels()[{kScoutX, kScoutY}];
    Shell("xdotool keydown Right");
    EXPECT_TRUE(WaitFor(120s, [&] {
        size_t now = 0;
        const SPixel after = Pixels(&now)[{kScoutX, kScoutY}];
        return now > prints + Tiles().size() && after.x < before.x - 20;
    })) << "the view did not scroll";
    Shell("xdotool keyup Right");

    // A resize from outside (the manager, or any program where there is none) is undone: the
    // window keeps the size the game draws at, so the picture never sits in a corner of black.
    Shell("xdotool windowsize " + program.Window() + " 900 700");
    EXPECT_TRUE(WaitForTicks(20)) << "the game stopped";
    std::string geometry;
    EXPECT_TRUE(WaitFor(120s, [&] {
        geometry = program.ShellOutput("xdotool getwindowgeometry --shell " + program.Window() +
                                       " | grep -E '^(WIDTH|HEIGHT)=' | tr '\\n' ' '");
        return geometry == "WIDTH=640 HEIGHT=480 ";
    })) << geometry;

    // Return over the view opens the chat line; in a game without a session the typed line runs
    // as a console line.
    MoveTo(SPixel{320, 200, true});
    std::this_thread::sleep_for(500ms);
    Shell("xdotool key Return");
    std::this_thread::sleep_for(1s);
    Shell("xdotool type --delay 50 'Game.SaveGame Saves/Typed.sav Typed'");
    std::this_thread::sleep_for(500ms);
    Shell("xdotool key Return");
    EXPECT_TRUE(WaitFor(120s, [&] { return std::filesystem::exists(dir.File("output/Saves/Typed.sav")); }))
        << "the chat line's console line saved the game";

    // Two saves after the orders, then SIGTERM: the game quits as "Quit" does, with code 0.
    for (int save = 0; save < 2; ++save) {
        const auto last = SaveTime();
        EXPECT_TRUE(WaitFor(120s, [&] { return SaveTime() != last; })) << "no save";
    }
    EXPECT_EQ(program.Terminate(), 0) << Err();
    // Settings saved at the quit (the console history's key), the instance lock free.
    const std::string user = testsupport::ReadTextFile(dir.File("config/torvane/user.reg"));
    EXPECT_NE(user.find("\\Console]"), std::string::npos) << user;
    CSingleInstanceLock lock;
    EXPECT_TRUE(lock.Acquire(CGameApp::kInstanceLockName, dir.File("output")));

    // The scout was sent to the first target, the tank to the second.
    const std::vector<SUnitState> units = ReadSavedUnits();
    ASSERT_EQ(units.size(), 2u) << "the scout and the tank";
    // Sent there: the move target is the tile, or the unit stands next to it already.
    const auto sentTo = [](const SUnitState& u, int x, int y) {
        return (u.targetX == x && u.targetY == y) || (std::abs(u.x - x) <= 1 && std::abs(u.y - y) <= 1);
    };
    int toA = 0, toB = 0;
    std::string states;
    for (const SUnitState& u : units) {
        toA += sentTo(u, kTargetAX, kTargetAY) ? 1 : 0;
        toB += sentTo(u, kTargetBX, kTargetBY) ? 1 : 0;
        states += " at " + std::to_string(u.x) + "," + std::to_string(u.y) + " to " + std::to_string(u.targetX) + "," +
                  std::to_string(u.targetY) + ";";
    }
    EXPECT_EQ(toA, 1) << "the clicked scout:" << states;
    EXPECT_EQ(toB, 1) << "the boxed tank:" << states;
}

// The setup program as a player meets it: its dialog lists the display devices and opens on the
// device and mode the game uses (the sample machine settings' OpenGL device at 640 x 480 x 32),
// Test draws that mode, and OK stores the choice, but no full-screen value it does not offer,
// and starts the program on its command line.
TEST_F(XSessionTest, SetupTestsADisplayModeAndStartsTheGameAfterOk)
{
    REQUIRE_PROGRAMS("Xvfb", "xdotool");
    ASSERT_TRUE(program.StartServer());
    WriteSettings("[HKEY_CURRENT_USER\\Software\\Kestrune\\Torvane\\BaseGame\\Graphics\\Setup]\n"
                  "\"TestLength\"=dword:00000014\n");
    const std::string marker = dir.File("started.txt");
    ASSERT_TRUE(program.Start("/bin/sh -c 'echo started >" + marker + "'", "", "setup"));
    ASSERT_TRUE(program.FindWindow(120s, "^Torvane Setup$")) << Err();
    std::this_thread::sleep_for(1s);

    // Buttons by their place in dialog units (6 x 13 pixels per 4 x 8 units): Test at 117,152
    // and OK at 14,152, each 50 x 14.
    auto button = [](int x, int y) { return SPixel{x * 3 / 2 + 37, y * 13 / 8 + 11, true}; };
    Click(button(117, 152));
    // Twenty frames of the renderer test, then the mode line says how it went.
    std::this_thread::sleep_for(5s);
    Click(button(14, 152));
    ASSERT_TRUE(WaitFor(120s, [&] { return !testsupport::ReadTextFile(marker).empty(); }))
        << "the program on the command line was started\n"
        << Err();
    EXPECT_EQ(program.Wait(), 0) << Err();
    const std::string settings = testsupport::ReadTextFile(dir.File("config/torvane/user.reg"));
    EXPECT_NE(settings.find("[HKEY_CURRENT_USER\\Software\\Kestrune\\Torvane\\BaseGame\\Graphics\\Default]"),
              std::string::npos)
        << settings;
    EXPECT_NE(settings.find("\"Renderer\"=\"OpenGL Hardware\""), std::string::npos) << settings;
    EXPECT_NE(settings.find("\"SelMode\"=\"640x480x32\""), std::string::npos) << settings;
    EXPECT_EQ(settings.find("\"FullScreen\""), std::string::npos) << settings;
    EXPECT_NE(settings.find("\"SoundType\"=dword:00000002"), std::string::npos) << settings;
}

// A new player: the profile screen comes first; the name typed there makes the profile and loads
// it (which lays the front end out again with the profile's options), and the main menu follows.
TEST_F(XSessionTest, ANewPlayerTypedOnTheProfileScreenReachesTheMainMenu)
{
    REQUIRE_PROGRAMS("Xvfb", "xdotool", "xwd");
    ASSERT_NO_FATAL_FAILURE(StartProgram(false, "", ""));
    ASSERT_TRUE(program.EnterProfile("Ann")) << Err();
    EXPECT_TRUE(WaitFor(120s, [&] { return program.Shows(FrontEnd::kPlayers) && program.Shows(FrontEnd::kSkirmish); }))
        << "the main menu";
    EXPECT_TRUE(std::filesystem::exists(dir.File("output/Players/Ann/UserInfo.dat")));
    EXPECT_EQ(program.Terminate(), 0) << Err();
}

TEST_F(XSessionTest, APlayerGoesFromTheFrontEndIntoTheSkirmishWithoutAWindowManager)
{
    REQUIRE_PROGRAMS("Xvfb", "xdotool", "xwd");
    Play(false);
}

TEST_F(XSessionTest, APlayerGoesFromTheFrontEndIntoTheSkirmishWithAWindowManager)
{
    REQUIRE_PROGRAMS("Xvfb", "xdotool", "xwd", kWindowManager);
    Play(true);
}

// The building panel in the lower right corner: its buttons in window pixels (page 0 the buildings
// ordered from the panel, page 1 the armed tanks).
constexpr int kPanelFirstButtonX = 466, kPanelFirstButtonY = 345;
constexpr int kTanksTabX = 495, kTanksTabY = 303;
// The count a button shows in its lower right corner.
constexpr int kCountLeft = 470, kCountTop = 362, kCountRight = 500, kCountBottom = 380;

// The player selects the scout with a click and adds the gun tank with a Ctrl-click, then clicks
// the tunnel entrance at the foot of the hill east of the start: both drive into it, come out of
// its other end in the tunnel level and stay there, by its exit.
TEST_F(XSessionTest, GroundUnitsClickedIntoTheTunnelEntranceComeOutInTheTunnelLevel)
{
    REQUIRE_PROGRAMS("Xvfb", "xdotool");
    constexpr int kEntranceX = 45, kEntranceY = 32;
    std::string script = "+5: Test.Enable\n";
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{kScoutX, kScoutY}, {33, 33}, {kEntranceX, kEntranceY}})
        script += "+10,10,0: Test.Mouse where " + std::to_string(x) + " " + std::to_string(y) + "\n";
    script += "+10,10,0: Test.Mouse pointer\n";
    script += "+20,20,0: Game.SaveGame Saves/Session.sav Session\n";
    ASSERT_NO_FATAL_FAILURE(StartProgram(false, script));
    ASSERT_TRUE(program.StartSkirmish()) << Err();
    ASSERT_TRUE(WaitFor(120s, [&] { return Pixels().size() == 3; })) << program.Out() << Err();
    std::map<std::pair<int, int>, SPixel> at = Pixels();

    ASSERT_NO_FATAL_FAILURE(ClickAt(at[{kScoutX, kScoutY}]));
    ASSERT_TRUE(PointAt(at[{33, 33}]));
    Shell("xdotool keydown ctrl click 1 keyup ctrl");
    ASSERT_TRUE(WaitForTicks(20)) << "the game stopped";
    ASSERT_NO_FATAL_FAILURE(ClickAt(at[{kEntranceX, kEntranceY}]));

    // The two pass one after the other; the game runs on for 800 of its ticks (not the
    // machine's time), then quits, and its last save shows where they are.
    size_t start = 0;
    PrintedPointer(&start);
    EXPECT_TRUE(WaitFor(900s, [&] {
        size_t now = 0;
        PrintedPointer(&now);
        return now >= start + 80;
    })) << "the game stopped";
    const auto last = SaveTime();
    EXPECT_TRUE(WaitFor(120s, [&] { return SaveTime() != last; })) << "no save";
    EXPECT_EQ(program.Terminate(), 0) << Err();
    std::vector<std::string> units;
    int inTunnel = 0;
    ASSERT_TRUE(apptest::ReadSavedGame(dir.File("output"), "Saves\\Session.sav", [&](CUnit& unit, int owner) {
        if (owner != 0 || unit.IsAirUnit() != 0 || unit.GetClassId() != ClassId::Unit)
            return;
        const SMapPosition& p = unit.GetPosition();
        units.push_back(std::to_string(p.TileX()) + "," + std::to_string(p.TileY()) + "," + std::to_string(p.Layer()));
        inTunnel += p.Layer() == 1 && std::abs(p.TileX() - kEntranceX) <= 4 && std::abs(p.TileY() - kEntranceY) <= 4;
    })) << Err();
    EXPECT_EQ(units.size(), 2u) << "the scout and the tank";
    EXPECT_EQ(inTunnel, 2) << "both came out below the entrance: " << ::testing::PrintToString(units);
}

// The part of the first button above its texts, where its model turns.
constexpr int kModelLeft = kPanelFirstButtonX - 26, kModelTop = kPanelFirstButtonY - 26;
constexpr int kModelRight = kPanelFirstButtonX + 26, kModelBottom = kPanelFirstButtonY + 14;
// A model's lit faces over the buttons' dark face: the buildings' roofs and walls, the tank's
// green.
inline bool Lit(uint8_t r, uint8_t g, uint8_t b) { return std::max({r, g, b}) > 70; }
inline bool Green(uint8_t r, uint8_t g, uint8_t b) { return g > 50 && g > r + 8 && g > b + 20; }

// The player orders a power plant from the building panel: the button starts the placement, the
// footprint follows the pointer, a click on open grass places it, the button counts the order, and
// the delivered building stands there in a later save. Then a gun tank is queued on the tanks page.
// The skirmish is started from the front end, as a player starts it.
TEST_F(XSessionTest, APlayerOrdersABuildingAndATankFromTheBuildingPanel)
{
    REQUIRE_PROGRAMS("Xvfb", "xdotool", "xwd");
    ASSERT_NO_FATAL_FAILURE(StartProgram(false, TileScript()));
    ASSERT_TRUE(program.StartSkirmish()) << Err();
    ASSERT_TRUE(WaitFor(120s, [&] { return Pixels().size() == Tiles().size(); })) << program.Out() << Err();
    const SPixel site = Pixels()[{kSiteX, kSiteY}];
    SWindowPicture picture;
    ASSERT_TRUE(Capture(&picture));
    const int countBefore = picture.Count(kCountLeft, kCountTop, kCountRight, kCountBottom, Light);
    // The buttons show their buildings inside them.
    EXPECT_TRUE(WaitFor(120s, [&] {
        return Capture(&picture) && picture.Count(kModelLeft, kModelTop, kModelRight, kModelBottom, Lit) > 200;
    })) << "no building in the first button";

    // The power plant is the building page's second entry; its footprint shows under the pointer,
    // in the colour of a placeable result.
    Click(SPixel{kPanelFirstButtonX + 67, kPanelFirstButtonY, true});
    ASSERT_TRUE(PointAt(site));
    const auto footprintShown = [&] {
        return Capture(&picture) && picture.Count(site.x - 30, site.y - 20, site.x + 30, site.y + 20,
                                                  [](uint8_t r, uint8_t g, uint8_t b) { return r < 120 && g > 120 && b > 120; }) >
                                        50;
    };
    EXPECT_TRUE(WaitFor(120s, footprintShown)) << "no footprint at the pointer";
    ASSERT_NO_FATAL_FAILURE(ClickAt(site));
    EXPECT_TRUE(WaitFor(120s, [&] {
        return Capture(&picture) && picture.Count(kCountLeft + 67, kCountTop, kCountRight + 67, kCountBottom, Light) >
                                        countBefore + 5;
    })) << "the button does not count the order";

    // A gun tank on the tanks page.
    Click(SPixel{kTanksTabX, kTanksTabY, true});
    EXPECT_TRUE(WaitFor(120s, [&] {
        return Capture(&picture) && picture.Count(kModelLeft, kModelTop, kModelRight, kModelBottom, Green) > 200;
    })) << "no tank in the tanks page's button";
    Click(SPixel{kPanelFirstButtonX, kPanelFirstButtonY, true});
    EXPECT_TRUE(WaitFor(120s, [&] {
        return Capture(&picture) && picture.Count(kCountLeft, kCountTop, kCountRight, kCountBottom, Light) >
                                        countBefore + 5;
    })) << "the tank button does not count the order";

    // The delivered power plant stands on the site (the saves come every second).
    const auto plantAtSite = [&] {
        // A save read while the game replaces it with the next one may fail (the reader's file
        // system keeps the header of the version it mounted): the wait reads again.
        bool found = false;
        const bool read = apptest::VisitSampleGame(dir.File("output"), "Saves\\Session.sav", [&](CGameObject& object, int owner) {
            const CBuilding* building = CBuilding::From(&object);
            if (owner == 0 && building != nullptr && building->Data().kind != eBuildingCopula &&
                std::abs(object.GetTileX() - kSiteX) <= 2 && std::abs(object.GetTileY() - kSiteY) <= 2)
                found = true;
        });
        return read && found;
    };
    EXPECT_TRUE(WaitFor(300s, plantAtSite)) << "no power plant was delivered to the site";
}

// The transport direction panel above the building panel: a click on its east button checks it
// at once, and it stays checked over the next frames only because the world player took the
// order (the panel reads the direction back every frame); its strip slides it down so that only
// the strip shows, and a click on the strip there brings it back up.
TEST_F(XSessionTest, ThePlayerTurnsTheTransportDirectionAndSlidesItsPanel)
{
    REQUIRE_PROGRAMS("Xvfb", "xdotool", "xwd");
    ASSERT_NO_FATAL_FAILURE(StartProgram(false, ""));
    ASSERT_TRUE(program.StartSkirmish()) << Err();
    const auto cream = [](uint8_t r, uint8_t g, uint8_t b) { return r > 215 && g > 205 && b > 175 && b < 220; };
    const auto pressed = [](uint8_t r, uint8_t g, uint8_t b) {
        return r > 50 && r < 85 && g > 75 && g < 105 && b > 105 && b < 140;
    };
    SWindowPicture picture;
    const auto count = [&](int left, int top, int right, int bottom, auto test) {
        return Capture(&picture) ? picture.Count(left, top, right, bottom, test) : -1;
    };
    const auto stripDocked = [&] { return count(580, 221, 632, 226, cream) > 150; };
    const auto eastChecked = [&] { return count(620, 254, 632, 264, pressed) > 60; };
    ASSERT_TRUE(WaitFor(120s, stripDocked)) << "no docked direction panel above the building panel";
    EXPECT_FALSE(eastChecked());

    Click(SPixel{626, 259, true});
    ASSERT_TRUE(WaitFor(60s, eastChecked)) << "the east button is not checked";
    std::this_thread::sleep_for(3s);
    EXPECT_TRUE(eastChecked()) << "the world player did not take the direction";

    Click(SPixel{606, 223, true});
    EXPECT_TRUE(WaitFor(60s, [&] { return !stripDocked() && !eastChecked(); })) << "the panel did not slide down";
    Click(SPixel{606, 284, true});
    EXPECT_TRUE(WaitFor(60s, [&] { return stripDocked() && eastChecked(); })) << "the panel did not come back up";
}

// The player designs a tank in the unit designer (F1): a chassis, its shield and its weapon (the
// gun tank the player has is the same without the shield), "Add to the list";
// the design joins the designer's design page and the building panel's tanks page, where a click
// queues it, and the factory delivers a unit of that design.
TEST_F(XSessionTest, APlayerDesignsATankAndProducesItFromTheBuildingPanel)
{
    REQUIRE_PROGRAMS("Xvfb", "xdotool", "xwd");
    ASSERT_NO_FATAL_FAILURE(StartProgram(false, TileScript()));
    ASSERT_TRUE(program.StartSkirmish()) << Err();
    ASSERT_TRUE(WaitFor(120s, [&] { return Pixels().size() == Tiles().size(); })) << program.Out() << Err();
    // The designs the player's units have at the start.
    std::set<int32_t> designsBefore;
    const auto readDesigns = [&](std::set<int32_t>& designs) {
        designs.clear();
        return apptest::VisitSampleGame(dir.File("output"), "Saves\\Session.sav", [&](CGameObject& object, int owner) {
            if (owner == 0 && object.GetDesignNumber() != -1)
                designs.insert(object.GetDesignNumber());
        });
    };
    ASSERT_TRUE(WaitFor(120s, [&] { return readDesigns(designsBefore); }));

    SWindowPicture picture;
    const auto shows = [&](int left, int top, int right, int bottom, bool (*test)(uint8_t, uint8_t, uint8_t),
                           int least) {
        return WaitFor(120s, [&] { return Capture(&picture) && picture.Count(left, top, right, bottom, test) > least; });
    };
    MoveTo(SPixel{300, 200, true});
    Shell("xdotool key F1");
    // The chassis strip's cells show their models; the second is the gun tank.
    ASSERT_TRUE(shows(280, 40, 352, 90, Green, 200)) << "no designer with its chassis";
    Click(SPixel{316, 60, true});
    // Its shield slot is the second radio item: the strip offers the one shield (the chassis
    // strip before it has three cells); it is chosen.
    ASSERT_TRUE(shows(30, 57, 110, 70, Light, 20)) << "no shield slot";
    Click(SPixel{60, 63, true});
    ASSERT_TRUE(WaitFor(120s, [&] { return Capture(&picture) && picture.Count(318, 90, 354, 105, Light) < 3; }))
        << "no shield strip";
    Click(SPixel{235, 60, true});
    // Its weapon slot is the third radio item; the strip then offers the two weapons (the shield
    // strip before it has one cell), the first the light cannon.
    ASSERT_TRUE(shows(30, 76, 110, 89, Light, 20)) << "no weapon slot";
    Click(SPixel{60, 82, true});
    ASSERT_TRUE(shows(318, 90, 354, 105, Light, 10)) << "no weapons in the strip";
    Click(SPixel{235, 60, true});
    // "Add to the list" at the bottom of the action area.
    ASSERT_TRUE(shows(8, 357, 148, 374, Light, 40)) << "no add button";
    Click(SPixel{76, 365, true});
    EXPECT_TRUE(shows(152, 424, 200, 470, Green, 150)) << "the new design is not on the design page";
    Shell("xdotool key Escape");

    // The tanks page holds the new design second.
    Click(SPixel{kTanksTabX, kTanksTabY, true});
    ASSERT_TRUE(shows(kModelLeft + 67, kModelTop, kModelRight + 67, kModelBottom, Green, 200))
        << "the new design is not on the tanks page";
    Click(SPixel{kPanelFirstButtonX + 67, kPanelFirstButtonY, true});
    std::set<int32_t> designsAfter;
    EXPECT_TRUE(WaitFor(300s, [&] {
        if (!readDesigns(designsAfter))
            return false;
        for (int32_t design : designsAfter)
            if (designsBefore.count(design) == 0)
                return true;
        return false;
    })) << "no unit of the new design was delivered";
}

// The sample level played to its end: the player's base and units are destroyed (by the testing
// commands at the pointer, a grid over the north-west of the map, so that the end comes in
// seconds instead of the minutes the computer player's tanks take), the computer player is the
// last one left, and the defeat shows in a box in the middle of the window over the game, which
// stands still, until the player clicks its OK: then the front end comes back, and its exit ends
// the program through its own quit once the question is answered.
void XSessionTest::PlayToTheEnd(bool windowManager)
{
    std::string script = "+20: Test.Enable\n+21: Test.Mouse focus\n";
    int tick = 22;
    // Two passes over the grid: a pointer event the window manager sends late (as it places or
    // focuses the window) may move the pointer between a placement and its kill, and the second
    // pass takes what such a kill missed.
    for (int pass = 0; pass < 2; ++pass)
        for (int x = 16; x <= 40; x += 8)
            for (int y = 26; y <= 50; y += 8) {
                script += "+" + std::to_string(tick++) + ": Test.Mouse tile " + std::to_string(x) + " " +
                          std::to_string(y) + "\n";
                script += "+" + std::to_string(tick++) + ": Test.KillAll\n";
            }
    ASSERT_NO_FATAL_FAILURE(StartProgram(windowManager, script));
    ASSERT_TRUE(program.StartSkirmish()) << Err();
    ASSERT_TRUE(WaitFor(120s, [&] { return Err().find("Defeat. You have lost the game.\n") != std::string::npos; }))
        << Err();
    // The box (400 x 104 pixels in the middle of the window): its fill round the text and the
    // button, and the text's letters.
    SWindowPicture picture;
    EXPECT_TRUE(WaitFor(120s, [&] {
        return Capture(&picture) && picture.width == 640 && picture.Count(130, 196, 510, 286, BoxFill) > 17000 &&
               picture.Count(130, 196, 510, 240, Light) > 100;
    })) << "no defeat on the screen";
    EXPECT_EQ(Err().find("Victory"), std::string::npos) << Err();

    // Its OK (the caption below the text, in the middle) ends the game: the front end comes back
    // with the game's results, whose close button (the top-right corner) leads to the game
    // settings screen the game was started from, whose exit asks first; Return presses the
    // question's first button, yes, and the program quits.
    int okTop = -1, okBottom = -1;
    for (int y = 236; y < 300; ++y)
        if (picture.Count(300, y, 340, y + 1, Caption) > 0) {
            okTop = okTop < 0 ? y : okTop;
            okBottom = y;
        }
    ASSERT_GE(okTop, 0) << "the OK button's caption";
    Click(SPixel{320, (okTop + okBottom) / 2, true});
    ASSERT_TRUE(WaitFor(120s, [&] {
        if (program.Shows(FrontEnd::kSettingsExit))
            return true;
        program.Click(628, 10);
        return false;
    })) << "the results, then the game settings screen after the game";
    ASSERT_TRUE(program.Press(FrontEnd::kSettingsExit)) << "the game settings screen after the game";
    SWindowPicture question;
    ASSERT_TRUE(WaitFor(120s, [&] { return Capture(&question) && question.Count(200, 212, 440, 232, Caption) > 30; }))
        << "the exit question";
    Shell("xdotool key Return");
    EXPECT_EQ(program.Wait(), 0) << Err();
    const std::string user = testsupport::ReadTextFile(dir.File("config/torvane/user.reg"));
    EXPECT_NE(user.find("\\Console]"), std::string::npos) << "the settings were saved at the quit: " << user;
}

// The sample campaign started as a player starts it, from the main menu: its script makes the
// mission's players, registers the training mission and starts it in world slot 0, then gives the
// commander the interface and sets the morning (the game time it reads back). The mission's
// script adds its two briefing pages, which open the briefing dialog: it shows the newest page,
// its previous and next buttons page through them and its tab shows the goals, while the game
// stands still; its OK closes it and the game goes on. Then the mission's timers run (the clock
// every 100 world ticks) without script errors: it brings rain, shows its two goals (it reads
// them back through the goal built-ins), sets a toolbar text on its clock and looks at the
// resource field with an area check on its third timer, where it also sets the commander's
// tooltip through a player built-in of the world player that GetPlayer gives it.
void XSessionTest::ReadTheBriefing(bool windowManager)
{
    ASSERT_NO_FATAL_FAILURE(StartProgram(windowManager, ""));
    ASSERT_TRUE(program.StartCampaign()) << Err();
    ASSERT_TRUE(WaitFor(120s, [&] { return Err().find("Training: rain is coming.") != std::string::npos; })) << Err();

    // The dialog (440 x 320 pixels in the middle): the text of a page in its text box, its tabs
    // above, its page buttons and OK below.
    const auto page = [&](SWindowPicture* picture) {
        std::vector<uint8_t> pixels;
        if (!Capture(picture) || picture->width != 640)
            return pixels;
        for (int y = 126; y < 200; ++y)
            for (int x = 130; x < 510; ++x)
                pixels.insert(pixels.end(), picture->At(x, y), picture->At(x, y) + 3);
        return pixels;
    };
    const auto hasText = [](const SWindowPicture& picture) { return picture.Count(130, 126, 510, 200, Light) > 50; };
    SWindowPicture picture;
    std::vector<uint8_t> newest, first, goals;
    ASSERT_TRUE(WaitFor(120s, [&] {
        newest = page(&picture);
        return !newest.empty() && hasText(picture);
    })) << "the newest briefing page is shown";
    const auto clockLines = [&] {
        const std::string log = Err();
        size_t count = 0;
        for (size_t at = log.find("Training: five more seconds."); at != std::string::npos;
             at = log.find("Training: five more seconds.", at + 1))
            ++count;
        return count;
    };
    const size_t clocks = clockLines();
    Click(SPixel{233, 335, true}); // previous
    EXPECT_TRUE(WaitFor(120s, [&] {
        first = page(&picture);
        return !first.empty() && first != newest && hasText(picture);
    })) << "the first page";
    Click(SPixel{289, 335, true}); // next
    EXPECT_TRUE(WaitFor(120s, [&] {
        const std::vector<uint8_t> again = page(&picture);
        return !again.empty() && again != first && hasText(picture);
    })) << "the second page again";
    Click(SPixel{221, 103, true}); // the goals tab
    EXPECT_TRUE(WaitFor(120s, [&] {
        goals = page(&picture);
        return !goals.empty() && goals != first && goals != newest && hasText(picture);
    })) << "the goals";
    EXPECT_EQ(clockLines(), clocks) << "the game stands still while the dialog is open";

    // OK closes it: the game goes on, and the dialog's dark fill has left the middle.
    Click(SPixel{320, 376, true});
    EXPECT_TRUE(WaitFor(120s, [&] { return clockLines() > clocks + 1; })) << Err();
    EXPECT_TRUE(Capture(&picture) && picture.Count(130, 126, 510, 300, BoxFill) < 10000);

    EXPECT_EQ(program.Terminate(), 0) << Err();

    const std::string log = Err();
    const size_t started = log.find("Training: the mission has started.");
    ASSERT_NE(started, std::string::npos) << log;
    EXPECT_NE(log.find("Training: the morning begins at the time of day 80.\n", started), std::string::npos) << log;
    EXPECT_NE(log.find("Training: both goals are shown."), std::string::npos) << log;
    EXPECT_TRUE(log.find("Training: the resource field is free.") != std::string::npos ||
                log.find("Training: the resource field is taken.") != std::string::npos)
        << "the area check ran: " << log;
    EXPECT_EQ(log.find("Error in script"), std::string::npos) << log;

}

TEST_F(XSessionTest, TheComputerPlayerWinsAndTheDefeatShowsWithoutAWindowManager)
{
    REQUIRE_PROGRAMS("Xvfb", "xdotool", "xwd");
    PlayToTheEnd(false);
}

TEST_F(XSessionTest, TheComputerPlayerWinsAndTheDefeatShowsWithAWindowManager)
{
    REQUIRE_PROGRAMS("Xvfb", "xdotool", "xwd", kWindowManager);
    PlayToTheEnd(true);
}

TEST_F(XSessionTest, TheSampleCampaignsBriefingIsReadAndClosedWithoutAWindowManager)
{
    REQUIRE_PROGRAMS("Xvfb", "xdotool", "xwd");
    ReadTheBriefing(false);
}

TEST_F(XSessionTest, TheSampleCampaignsBriefingIsReadAndClosedWithAWindowManager)
{
    REQUIRE_PROGRAMS("Xvfb", "xdotool", "xwd", kWindowManager);
    ReadTheBriefing(true);
}

// The credits from the main menu: the video plays with the names scrolling over it until Escape
// brings the main menu back.
void XSessionTest::WatchTheCredits(bool windowManager)
{
    ASSERT_NO_FATAL_FAILURE(StartProgram(windowManager, ""));
    ASSERT_TRUE(program.PressOn(FrontEnd::kPlayers, FrontEnd::kCredits)) << Err();
    // The video area (640 x 320 at the height 80): the menu has left it, and letters scroll
    // through its upper left, where the picture (its sky) is dark.
    SWindowPicture picture;
    EXPECT_TRUE(WaitFor(120s, [&] {
        return Capture(&picture) && picture.width == 640 && !program.Shows(FrontEnd::kPlayers) &&
               picture.Count(0, 80, 380, 240, Caption) > 100;
    })) << "the names over the credits video";
    Shell("xdotool key Escape");
    EXPECT_TRUE(WaitFor(120s, [&] { return program.Shows(FrontEnd::kPlayers); })) << "the main menu again";
    EXPECT_EQ(program.Terminate(), 0) << Err();
}

TEST_F(XSessionTest, TheCreditsScrollAndEscapeReturnsToTheMenu)
{
    REQUIRE_PROGRAMS("Xvfb", "xdotool", "xwd");
    WatchTheCredits(false);
}

// The training mission's texts as a player sees them: after the briefing its first clock adds a
// console text display in row 1, right below the info line at the top, and its clock shows in the
// bar's first field, which the campaign gave to the mission. An option typed into the chat line
// ("interface.SetOption InterfaceScheme 0 1 0": the bar at the top) lays the interface out again:
// the bar and its field move up, and the display follows the info line below it. The two pictures
// go to <build>/screenshots/ as PNG files for a look by eye (when ImageMagick is there).
TEST_F(XSessionTest, TheTrainingMissionsTextsShowAndAnOptionMovesThem)
{
    REQUIRE_PROGRAMS("Xvfb", "xdotool", "xwd");
    ASSERT_NO_FATAL_FAILURE(StartProgram(false, ""));
    ASSERT_TRUE(program.StartCampaign()) << Err();
    ASSERT_TRUE(WaitFor(120s, [&] { return Err().find("Training: rain is coming.") != std::string::npos; })) << Err();
    MoveTo(SPixel{320, 200, true});
    SWindowPicture picture;
    ASSERT_TRUE(WaitFor(120s, [&] { return Capture(&picture) && picture.Count(130, 126, 510, 300, BoxFill) > 10000; }))
        << "the briefing dialog is shown";
    Shell("xdotool key Return");
    ASSERT_TRUE(WaitFor(120s, [&] { return Err().find("Training: five more seconds.") != std::string::npos; })) << Err();
    // Letters: the task line below the info line (the bar at the bottom), the clock in the bar's
    // first field; the ground around them has none.
    const auto taskBelowStrip = [](const SWindowPicture& p) { return p.Count(8, 14, 500, 30, Light) > 60; };
    const auto clockAtBottom = [](const SWindowPicture& p) { return p.Count(0, 452, 140, 480, Light) > 30; };
    EXPECT_TRUE(WaitFor(120s, [&] { return Capture(&picture) && taskBelowStrip(picture) && clockAtBottom(picture); }))
        << "the task line and the clock";
    Shell("cp '" + dir.File("window.xwd") + "' '" + dir.File("mission_texts.xwd") + "'");
    EXPECT_LT(picture.Count(8, 100, 500, 116, Light), 10) << "no letters on the ground";

    // The option from the chat line: Return opens it over the view, Return runs the line.
    Shell("xdotool key Return");
    std::this_thread::sleep_for(1s);
    Shell("xdotool type --delay 50 'interface.SetOption InterfaceScheme 0 1 0'");
    std::this_thread::sleep_for(500ms);
    Shell("xdotool key Return");
    ASSERT_TRUE(WaitFor(120s, [&] {
        return program.Out().find("interface.SetOption(\"InterfaceScheme 0 1 0\") -> 1") !=
               std::string::npos;
    })) << program.Out();
    EXPECT_TRUE(WaitFor(120s, [&] {
        // The bar's money and energy leave the bottom edge with it (its left end is the mini-map's
        // button row, which stays at the bottom).
        return Capture(&picture) && picture.Count(0, 0, 140, 22, Light) > 30 && picture.Count(8, 38, 500, 56, Light) > 60 &&
               picture.Count(480, 452, 640, 480, Light) < 10;
    })) << "the bar at the top, the task line below the info line under it";
    Shell("cp '" + dir.File("window.xwd") + "' '" + dir.File("bar_at_top.xwd") + "'");
    std::filesystem::create_directories(std::string(TORVANE_BUILD_DIR) + "/screenshots");
    if (Installed("convert"))
        for (const char* name : {"mission_texts", "bar_at_top"})
            Shell(std::string("convert '") + dir.File(std::string(name) + ".xwd") + "' '" +
                  std::string(TORVANE_BUILD_DIR) + "/screenshots/" + name + ".png' 2>/dev/null");

    EXPECT_EQ(program.Terminate(), 0) << Err();
    EXPECT_EQ(Err().find("Error in script"), std::string::npos) << Err();
}

// The training mission's first look at the resource field glides the commander's camera there
// through the player's own camera built-in: the field's tile comes from outside the window into it.
// The campaign is started from the main menu, Return closes its briefing and the script quits.
TEST_F(XSessionTest, TheTrainingMissionGlidesTheCommandersCameraToTheField)
{
    REQUIRE_PROGRAMS("Xvfb", "xdotool", "xwd");
    // The field's tile is printed every 5 ticks once the mission plays.
    ASSERT_NO_FATAL_FAILURE(
        StartProgram(false, "+40: Test.Enable\n+45,5,0: Test.Mouse where 40 40\n+260: Quit\n"));
    ASSERT_TRUE(program.StartCampaign()) << Err();
    ASSERT_TRUE(WaitFor(120s, [&] { return Err().find("Training: the mission has started.") != std::string::npos; }))
        << Err();
    MoveTo(SPixel{320, 240, true});
    // Return closes the briefing, which holds the game until then; the script's Quit ends it.
    SWindowPicture picture;
    ASSERT_TRUE(WaitFor(120s, [&] { return Capture(&picture) && picture.Count(130, 126, 510, 300, BoxFill) > 10000; }))
        << "the briefing dialog is shown";
    Shell("xdotool key Return");
    ASSERT_EQ(program.Wait(), 0) << Err();
    std::vector<std::pair<int, int>> field;
    std::istringstream out(program.Out());
    for (std::string line; std::getline(out, line);) {
        int px = 0, py = 0;
        if (std::sscanf(line.c_str(), "Tile 40 40 is at pixel %d %d", &px, &py) == 2)
            field.emplace_back(px, py);
    }
    ASSERT_GE(field.size(), 2u) << program.Out();
    const auto inside = [](const std::pair<int, int>& p) {
        return p.first >= 0 && p.first < 640 && p.second >= 0 && p.second < 480;
    };
    EXPECT_FALSE(inside(field.front())) << field.front().first << "," << field.front().second;
    EXPECT_TRUE(inside(field.back())) << field.back().first << "," << field.back().second;
}

// The level editor from the main menu, as its user shapes the land: the editor opens the sample
// level, "A" chooses the altitude brush, the held left button raises the ground under the pointer
// (the tile's ground, drawn higher, moves up the window) and with Shift held lowers it again.
TEST_F(XSessionTest, TheEditorsAltitudeBrushRaisesAndLowersTheSampleLevel)
{
    REQUIRE_PROGRAMS("Xvfb", "xdotool", "xwd");
    ASSERT_NO_FATAL_FAILURE(
        StartProgram(false, "+5: Test.Enable\n+10,10,0: Test.Mouse where 64 63\n+10,10,0: Test.Mouse pointer\n"));
    ASSERT_TRUE(program.PressOn(FrontEnd::kPlayers, FrontEnd::kEditor)) << Err();
    const auto tile = [&] { return Pixels()[{64, 63}]; };
    // The editor opens the level in its first frames, its view over the middle of the map.
    ASSERT_TRUE(WaitFor(120s, [&] {
        const SPixel p = tile();
        return p.known && p.x > 60 && p.x < 580 && p.y > 40 && p.y < 320;
    })) << program.Out() << Err();
    const SPixel start = tile();
    ASSERT_TRUE(PointAt(start));
    // The key chooses the altitude brush in a frame; the press waits for game ticks after it, so
    // that a slowly drawing program has taken the key before the stroke starts.
    Shell("xdotool key a");
    ASSERT_TRUE(WaitForTicks(20));
    Shell("xdotool mousedown 1");
    EXPECT_TRUE(WaitFor(120s, [&] { return tile().y < start.y - 10; })) << "the ground rises";
    Shell("xdotool mouseup 1");
    const SPixel raised = tile();
    std::this_thread::sleep_for(1s);
    Shell("xdotool keydown shift mousedown 1");
    EXPECT_TRUE(WaitFor(120s, [&] { return tile().y > raised.y + 5; })) << "the ground sinks with Shift";
    Shell("xdotool mouseup 1 keyup shift");
    EXPECT_EQ(program.Terminate(), 0) << Err();
}

// A tunnel drawn in the editor's tunnel level, as its user draws one: the tunnels page, Tab for
// the tunnel level (which shows black where nothing is dug), the held left button digs a first
// tunnel tile; "Drag" switches the line mode on, a click beside the tile starts the line and a
// click four tiles on digs it. The dug tiles' floors and walls then show where the view was
// black. The page's controls stand where the sample's skin puts them in a 640 x 480 window.
TEST_F(XSessionTest, ATunnelLineIsDrawnInTheEditorsTunnelLevel)
{
    REQUIRE_PROGRAMS("Xvfb", "xdotool", "xwd");
    constexpr int kRow = 64, kFirst = 61, kLast = 66;
    std::string script = "+5: Test.Enable\n";
    for (int x = kFirst; x <= kLast; ++x)
        script += "+10,10,0: Test.Mouse where " + std::to_string(x) + " " + std::to_string(kRow) + "\n";
    script += "+10,10,0: Test.Mouse pointer\n";
    ASSERT_NO_FATAL_FAILURE(StartProgram(false, script));
    ASSERT_TRUE(program.PressOn(FrontEnd::kPlayers, FrontEnd::kEditor)) << Err();
    ASSERT_TRUE(WaitFor(120s, [&] { return PrintedPointer().known && Pixels()[{kFirst, kRow}].known; }))
        << program.Out() << Err();
    constexpr int kTunnelsPageX = 462, kTunnelsPageY = 349, kDragX = 418, kDragY = 393;
    program.Click(kTunnelsPageX, kTunnelsPageY);
    ASSERT_TRUE(PointAt(SPixel{320, 240, true}));
    Shell("xdotool key Tab");
    // Where nothing is dug the tunnel level is black; the darkest floor pictures are a little
    // lighter.
    const auto black = [](uint8_t r, uint8_t g, uint8_t b) { return std::max({r, g, b}) <= 12; };
    const auto lit = [&](const SWindowPicture& picture, const SPixel& p) {
        return picture.Count(p.x - 4, p.y - 4, p.x + 5, p.y + 5, black) < 40;
    };
    // The view's rows above the panel, below the printed lines, turn mostly black.
    ASSERT_TRUE(WaitFor(120s, [&] {
        SWindowPicture picture;
        return Capture(&picture) && picture.Count(0, 200, 640, 330, black) > 640 * 130 * 3 / 4;
    })) << "the tunnel level in the view";
    // The tiles' pixels on the tunnel level's floor.
    ASSERT_TRUE(WaitForTicks(30));
    std::map<int, SPixel> tile;
    for (int x = kFirst; x <= kLast; ++x) {
        tile[x] = Pixels()[{x, kRow}];
        ASSERT_TRUE(tile[x].known && tile[x].x > 0 && tile[x].x < 640 && tile[x].y > 200 && tile[x].y < 330)
            << x << ": " << tile[x].x << "," << tile[x].y;
    }
    ASSERT_TRUE(PointAt(tile[kFirst]));
    Shell("xdotool mousedown 1");
    std::this_thread::sleep_for(1s);
    Shell("xdotool mouseup 1");
    ASSERT_TRUE(PointAt(tile[kLast]));
    ASSERT_TRUE(WaitForTicks(20));
    SWindowPicture before;
    ASSERT_TRUE(Capture(&before));
    EXPECT_TRUE(lit(before, tile[kFirst])) << "the held button digs the tile under the pointer";
    for (int x = kFirst + 2; x < kLast; ++x)
        EXPECT_FALSE(lit(before, tile[x])) << x;

    program.Click(kDragX, kDragY);
    ASSERT_NO_FATAL_FAILURE(ClickAt(tile[kFirst + 1]));
    std::this_thread::sleep_for(1s);
    ASSERT_NO_FATAL_FAILURE(ClickAt(tile[kLast]));
    ASSERT_TRUE(WaitForTicks(20));
    SWindowPicture after;
    ASSERT_TRUE(Capture(&after));
    for (int x = kFirst + 2; x < kLast; ++x)
        EXPECT_TRUE(lit(after, tile[x])) << "the line digs tile " << x;
    EXPECT_EQ(program.Terminate(), 0) << Err();
}

// A level made in the editor is played: the editor opens the sample level, its properties dialog
// (from the editor's menu at the bar's right) names it "Made", the held left button with the
// altitude brush raises a hill, the menu's Save writes "Levels\Made.mis" and its land, End leaves
// the editor after the interface's question, and the game settings screen lists "Made", whose
// game starts on the saved land. The menu opens upwards from the bar; its items and the dialog's
// controls stand where the sample's skin puts them in a 640 x 480 window.
TEST_F(XSessionTest, ALevelSavedInTheEditorIsPlayedAsASkirmish)
{
    REQUIRE_PROGRAMS("Xvfb", "xdotool", "xwd");
    ASSERT_NO_FATAL_FAILURE(
        StartProgram(false, "+5: Test.Enable\n+10,10,0: Test.Mouse where 64 63\n+10,10,0: Test.Mouse pointer\n"
                            "+40,40,0: Game.SaveGame Saves/Made.sav Made\n"));
    ASSERT_TRUE(program.PressOn(FrontEnd::kPlayers, FrontEnd::kEditor)) << Err();
    const auto tile = [&] { return Pixels()[{64, 63}]; };
    ASSERT_TRUE(WaitFor(120s, [&] {
        const SPixel p = tile();
        return p.known && p.x > 60 && p.x < 580 && p.y > 40 && p.y < 320;
    })) << program.Out() << Err();
    constexpr int kMenuX = 578, kMenuY = 469, kItemX = 480;
    constexpr int kPropertiesY = 408, kSaveY = 440, kEndY = 376;
    const auto menu = [&](int itemY) {
        program.Click(kMenuX, kMenuY);
        program.Click(kItemX, itemY);
    };
    const auto retype = [&](int x, int y, const char* text) {
        program.Click(x, y);
        Shell("xdotool key End");
        for (int i = 0; i < 16; ++i)
            Shell("xdotool key BackSpace");
        Shell(std::string("xdotool type --delay 60 ") + text);
    };
    menu(kPropertiesY);
    retype(425, 133, "Made");
    retype(425, 154, "Made");
    program.Click(260, 351);
    // A hill where the view looks.
    const SPixel start = tile();
    ASSERT_TRUE(PointAt(start));
    // The key chooses the altitude brush in a frame; the press waits for game ticks after it, so
    // that a slowly drawing program has taken the key before the stroke starts.
    Shell("xdotool key a");
    ASSERT_TRUE(WaitForTicks(20));
    Shell("xdotool mousedown 1");
    EXPECT_TRUE(WaitFor(120s, [&] { return tile().y < start.y - 10; })) << "the ground rises";
    Shell("xdotool mouseup 1");
    menu(kSaveY);
    const std::string saved = dir.File("output/Levels/Made.mis");
    ASSERT_TRUE(WaitFor(60s, [&] { return std::filesystem::exists(saved); })) << program.Out() << Err();
    EXPECT_TRUE(std::filesystem::exists(dir.File("output/Levels/Made.lnd")));
    // End: the level is saved, so only the interface asks; its Yes leaves for the main menu.
    menu(kEndY);
    program.Click(288, 254);
    ASSERT_TRUE(program.PressOn(FrontEnd::kPlayers, FrontEnd::kSkirmish)) << Err();
    ASSERT_TRUE(WaitFor(60s, [&] { return program.Shows(FrontEnd::kStartTheGame); }));
    const std::string game = dir.File("output/Saves/Made.sav");
    std::filesystem::remove(game);
    // The levels list: "First", "Made", "Ridge".
    program.Click(40, 66);
    ASSERT_TRUE(program.Press(FrontEnd::kStartTheGame)) << Err();
    // The game on the saved level goes on with both sides' starting forces: the level kept the
    // races of its players (a player without one would have none and be defeated at once).
    ASSERT_TRUE(WaitFor(180s, [&] { return std::filesystem::exists(game); })) << program.Out() << Err();
    std::this_thread::sleep_for(2s);
    int units[2] = {};
    EXPECT_TRUE(apptest::ReadSavedGame(dir.File("output"), "Saves\\Made.sav", [&](CUnit&, int owner) {
        if (owner == 0 || owner == 1)
            ++units[owner];
    }));
    EXPECT_GT(units[0], 0);
    EXPECT_GT(units[1], 0);
    EXPECT_EQ(program.Terminate(), 0) << Err();
}

// A level made from nothing in the editor is played: "New level" from the editor's menu makes
// "Fresh"; on the objects page the start points group places player 1's start beside player 0's
// (which the new level has in its middle), the buildings group a power plant for each player
// (the player row's arrows choose the player); the menu's Save writes the level, End leaves the
// editor, the game settings screen offers "Fresh", and its game plays with both players' power
// plants where the editor put them. The dialog's and the panel's controls stand where the sample's
// skin puts them in a 640 x 480 window.
TEST_F(XSessionTest, ANewLevelMadeInTheEditorIsPlayedAsASkirmish)
{
    REQUIRE_PROGRAMS("Xvfb", "xdotool", "xwd");
    ASSERT_NO_FATAL_FAILURE(StartProgram(
        false, "+5: Test.Enable\n+10,10,0: Test.Mouse pointer\n+40,40,0: Game.SaveGame Saves/Fresh.sav Fresh\n"));
    ASSERT_TRUE(program.PressOn(FrontEnd::kPlayers, FrontEnd::kEditor)) << Err();
    // The editor runs once the pointer is printed over a tile of its level.
    ASSERT_TRUE(WaitFor(120s, [&] { return PrintedPointer().known; })) << program.Out() << Err();
    constexpr int kMenuX = 578, kMenuY = 469, kItemX = 480;
    constexpr int kNewLevelY = 472, kSaveY = 440, kEndY = 376;
    const auto menu = [&](int itemY) {
        program.Click(kMenuX, kMenuY);
        program.Click(kItemX, itemY);
    };
    const auto tileUnderPointer = [&] {
        std::pair<int, int> tile{-1, -1};
        std::istringstream lines(program.Out());
        int x, y, tileX, tileY;
        for (std::string line; std::getline(lines, line);)
            if (std::sscanf(line.c_str(), "Pointer at pixel %d %d over tile %d %d", &x, &y, &tileX, &tileY) == 4)
                tile = {tileX, tileY};
        return tile;
    };
    // The sample level's tile in the middle of the view, to see the new level take its place.
    ASSERT_TRUE(PointAt(SPixel{320, 200, true}));
    const std::pair<int, int> sampleTile = tileUnderPointer();
    menu(kNewLevelY);
    program.Click(355, 113);
    Shell("xdotool key End");
    for (int i = 0; i < 10; ++i)
        Shell("xdotool key BackSpace");
    Shell("xdotool type --delay 60 Fresh");
    program.Click(355, 133);
    Shell("xdotool type --delay 60 Fresh");
    program.Click(260, 381);
    MoveTo(SPixel{320, 200, true});
    ASSERT_TRUE(WaitFor(60s, [&] {
        const SPixel printed = PrintedPointer();
        return printed.x == 320 && printed.y == 200 && tileUnderPointer() != sampleTile;
    })) << "the new level in the view";
    // The objects page; its group box's list opens over it, the keys walk it.
    const auto group = [&](const char* key) {
        program.Click(313, 392);
        for (int i = 0; i < 4; ++i)
            Shell(std::string("xdotool key ") + key);
        Shell("xdotool key Return");
        ASSERT_TRUE(WaitForTicks(20)) << "the editor stopped";
    };
    program.Click(332, 349);
    ASSERT_NO_FATAL_FAILURE(group("Down")); // start points
    program.Click(248, 440); // player 1
    ASSERT_NO_FATAL_FAILURE(ClickAt(SPixel{160, 110, true}));
    ASSERT_TRUE(WaitForTicks(20)) << "the editor stopped";
    ASSERT_NO_FATAL_FAILURE(group("Up")); // buildings
    program.Click(380, 400); // the power plant
    ASSERT_NO_FATAL_FAILURE(ClickAt(SPixel{210, 160, true}));
    const std::pair<int, int> plantOf1 = tileUnderPointer();
    ASSERT_TRUE(WaitForTicks(20)) << "the editor stopped";
    program.Click(228, 440); // player 0
    ASSERT_NO_FATAL_FAILURE(ClickAt(SPixel{510, 260, true}));
    const std::pair<int, int> plantOf0 = tileUnderPointer();
    ASSERT_TRUE(WaitForTicks(20)) << "the editor stopped";
    menu(kSaveY);
    const std::string saved = dir.File("output/Levels/Fresh.mis");
    ASSERT_TRUE(WaitFor(60s, [&] { return std::filesystem::exists(saved); })) << program.Out() << Err();
    // End: saved, so only the interface asks; its Yes leaves for the main menu.
    menu(kEndY);
    program.Click(288, 254);
    ASSERT_TRUE(program.PressOn(FrontEnd::kPlayers, FrontEnd::kSkirmish)) << Err();
    ASSERT_TRUE(WaitFor(60s, [&] { return program.Shows(FrontEnd::kStartTheGame); }));
    const std::string game = dir.File("output/Saves/Fresh.sav");
    std::filesystem::remove(game);
    // The levels list: "First", "Fresh", "Ridge".
    program.Click(40, 66);
    ASSERT_TRUE(program.Press(FrontEnd::kStartTheGame)) << Err();
    ASSERT_TRUE(WaitFor(180s, [&] { return std::filesystem::exists(game); })) << program.Out() << Err();
    // The game goes on saving over the file every 40 ticks. Each save replaces it whole, but with a
    // header of another length (its key is new each time), while the reader's file system keeps
    // the header of the file it found when it mounted the folder: the game ends before the read.
    EXPECT_EQ(program.Terminate(), 0) << Err();
    std::map<int, std::pair<int, int>> plants;
    EXPECT_TRUE(apptest::VisitSampleGame(dir.File("output"), "Saves\\Fresh.sav", [&](CGameObject& object, int owner) {
        if (auto* building = dynamic_cast<CBuilding*>(&object))
            plants[owner] = {building->GetPosition().TileX(), building->GetPosition().TileY()};
    }));
    // A building stands on its footprint's anchor, within a tile of the one clicked.
    ASSERT_EQ(plants.size(), 2u);
    for (const auto& [owner, clicked] : {std::pair{0, plantOf0}, std::pair{1, plantOf1}}) {
        EXPECT_LE(std::abs(plants[owner].first - clicked.first), 1) << owner;
        EXPECT_LE(std::abs(plants[owner].second - clicked.second), 1) << owner;
    }
}

// The sample level's bridge runs north over the lake along column 50; its deck stands well above
// the water, so the ground under the pointer there is the lake's. The deck itself is under the
// pointer: with the scout selected, a click on it sends the scout onto the bridge.
TEST_F(XSessionTest, AClickOnTheBridgeDeckSendsTheSelectedUnitOntoTheBridge)
{
    REQUIRE_PROGRAMS("Xvfb", "xdotool", "xwd");
    constexpr int kBridgeX = 50, kBridgeY = 46;
    std::string script = "+5: Test.Enable\n";
    for (const auto& [x, y] : {std::pair{kScoutX, kScoutY}, std::pair{kBridgeX, kBridgeY}})
        script += "+10,10,0: Test.Mouse where " + std::to_string(x) + " " + std::to_string(y) + "\n";
    script += "+10,10,0: Test.Mouse pointer\n+20,20,0: Game.SaveGame Saves/Session.sav Session\n";
    ASSERT_NO_FATAL_FAILURE(StartProgram(false, script));
    ASSERT_TRUE(program.StartSkirmish()) << Err();
    ASSERT_TRUE(WaitFor(120s, [&] { return Pixels().size() == 2; })) << program.Out() << Err();
    std::map<std::pair<int, int>, SPixel> at = Pixels();
    ASSERT_NO_FATAL_FAILURE(ClickAt(at[{kScoutX, kScoutY}]));
    // The deck over the tile is drawn some 15 pixels above the lake's ground there.
    const SPixel water = at[{kBridgeX, kBridgeY}];
    ASSERT_NO_FATAL_FAILURE(ClickAt(SPixel{water.x, water.y - 15, true}));
    // Two saves after the click.
    for (int save = 0; save < 2; ++save) {
        const auto last = SaveTime();
        ASSERT_TRUE(WaitFor(120s, [&] { return SaveTime() != last; })) << "no save";
    }
    EXPECT_EQ(program.Terminate(), 0) << Err();
    bool sent = false;
    for (const SUnitState& unit : ReadSavedUnits())
        sent |= unit.targetX == kBridgeX && std::abs(unit.targetY - kBridgeY) <= 2;
    EXPECT_TRUE(sent) << "no unit was sent onto the bridge";
}

} // namespace
