// The game program is heard: run on the sample data with SDL's disk audio driver, which writes
// what the program plays into a file, it plays the sample campaign's music once the campaign is
// started from the main menu (under an X server of its own).
#include "support/temp_dir.h"
#include "x_program.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace program_sound_test {

using namespace std::chrono_literals;

// The loudest sample of the raw 16-bit output written so far.
int Loudest(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    int loudest = 0;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const int16_t v = static_cast<int16_t>(uint8_t(bytes[i]) | uint8_t(bytes[i + 1]) << 8);
        loudest = std::max(loudest, std::abs(int(v)));
    }
    return loudest;
}

TEST(ProgramSound, TheSampleCampaignsMusicIsHeard)
{
    REQUIRE_PROGRAMS("Xvfb", "xdotool", "xwd");
    testsupport::TempDir dir;
    const std::string output = dir.File("output");
    dir.Write("config/torvane/user.reg",
              "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Kestrune\\Torvane\\BaseGame\\FileSystem]\n"
              "\"DataPath\"=\"" +
                  std::string(TORVANE_BUILD_DIR) + "/data/>;" + output + "/>\"\n\"OutputDir\"=\"" + output +
                  "\"\n[HKEY_CURRENT_USER\\Software\\Kestrune\\Torvane\\BaseGame\\Intro]\n"
                  "\"ShowOnStart\"=dword:00000000\n");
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

} // namespace program_sound_test
