// The game program is heard: run on the sample data with SDL's disk audio driver, which writes
// what the program plays into a file, it plays the sample campaign's music once the campaign is
// started from the main menu, and the sample level's units are heard in a skirmish started
// through the front end with the music switched off
// (under an X server of its own).
#include "support/temp_dir.h"
#include "x_program.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace program_sound_test {

using namespace std::chrono_literals;

// The loudest sample of the raw 16-bit output written so far, from a byte offset on.
int Loudest(const std::string& path, size_t from = 0)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    int loudest = 0;
    for (size_t i = from & ~size_t(1); i + 1 < bytes.size(); i += 2) {
        const int16_t v = static_cast<int16_t>(uint8_t(bytes[i]) | uint8_t(bytes[i + 1]) << 8);
        loudest = std::max(loudest, std::abs(int(v)));
    }
    return loudest;
}

// The run's settings: the sample data and the run's output folder.
void WriteSettings(const testsupport::TempDir& dir)
{
    const std::string output = dir.File("output");
    dir.Write("config/torvane/user.reg",
              "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Kestrune\\Torvane\\BaseGame\\FileSystem]\n"
              "\"DataPath\"=\"" +
                  std::string(TORVANE_BUILD_DIR) + "/data/>;" + output + "/>\"\n\"OutputDir\"=\"" + output +
                  "\"\n[HKEY_CURRENT_USER\\Software\\Kestrune\\Torvane\\BaseGame\\Intro]\n"
                  "\"ShowOnStart\"=dword:00000000\n");
}

size_t FileSize(const std::string& path)
{
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    return error ? 0 : size_t(size);
}

TEST(ProgramSound, TheSampleCampaignsMusicIsHeard)
{
    REQUIRE_PROGRAMS("Xvfb", "xdotool", "xwd");
    testsupport::TempDir dir;
    WriteSettings(dir);
    // The campaign starts its music with its mission (whose briefing then waits for the player).
    const std::string audio = dir.File("audio.raw");
    apptest::CXProgram game(dir);
    ASSERT_TRUE(game.StartServer());
    ASSERT_TRUE(game.Start("-player Ann", "SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE='" + audio + "'"));
    ASSERT_TRUE(game.FindWindow()) << game.Err();
    ASSERT_TRUE(game.StartCampaign()) << game.Err();
    // Wait for the music, however slowly the machine runs the level's start.
    bool heard = false;
    const auto end = std::chrono::steady_clock::now() + 300s;
    while (!heard && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(500ms);
        heard = Loudest(audio) > 1000;
    }
    EXPECT_EQ(game.Terminate(), 0) << game.Err();
    EXPECT_TRUE(heard) << testsupport::ReadTextFile(dir.File("err.txt"));
}

TEST(ProgramSound, TheSampleLevelsUnitsAreHeardWithTheMusicOff)
{
    REQUIRE_PROGRAMS("Xvfb", "xdotool", "xwd");
    testsupport::TempDir dir;
    WriteSettings(dir);
    // The music goes off with the game's first tick; long after its fade the player's units by
    // the headquarters are boxed in and sent across the ground, and the sound written from then
    // on is the level's own: the units' voices and engines, the talk, the ambient pass. The timed
    // lines count the game's ticks.
    dir.Write("output/autoexec.con", "+1: Sound.PlayMusic 0\n"
                                     "+20: Test.Enable\n"
                                     "+150: Test.Mouse focus\n"
                                     "+200: Test.Mouse tile 30 30\n"
                                     "+205: Test.Mouse press left\n"
                                     "+210: Test.Mouse tile 32 32\n"
                                     "+215: Test.Mouse tile 34 35\n"
                                     "+220: Test.Mouse release left\n"
                                     "+230: Test.Mouse tile 40 31\n"
                                     "+235: Test.Mouse press left\n"
                                     "+240: Test.Mouse release left\n");
    const std::string audio = dir.File("audio.raw");
    apptest::CXProgram game(dir);
    ASSERT_TRUE(game.StartServer());
    ASSERT_TRUE(game.Start("-player Ann", "SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE='" + audio + "'"));
    ASSERT_TRUE(game.FindWindow()) << game.Err();
    ASSERT_TRUE(game.StartSkirmish()) << game.Err();
    // The front end's last click and the music are long gone once the units are on their way:
    // what is written from then on is theirs and the level's.
    const auto count = [&](const std::string& line) {
        const std::string out = game.Out();
        size_t n = 0;
        for (size_t at = out.find(line); at != std::string::npos; at = out.find(line, at + 1))
            ++n;
        return n;
    };
    const auto end = std::chrono::steady_clock::now() + 300s;
    while (count("Test.Mouse(\"release left\")") < 2 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(100ms);
    ASSERT_EQ(count("Test.Mouse(\"release left\")"), 2u) << game.Out() << game.Err();
    const size_t levelFrom = FileSize(audio);
    bool heard = false;
    while (!heard && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(500ms);
        heard = Loudest(audio, levelFrom) > 1000;
    }
    EXPECT_EQ(game.Terminate(), 0) << game.Err();
    EXPECT_TRUE(heard) << "the level stays silent: " << game.Out() << game.Err();
}

} // namespace program_sound_test
