// The game program is heard: run headless on the sample data with SDL's disk audio driver, which
// writes what the program plays into a file, it plays the sample campaign's music.
#include "platform/process/process.h"
#include "support/temp_dir.h"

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
    testsupport::TempDir dir;
    const std::string output = dir.File("output");
    dir.Write("config/torvane/user.reg",
              "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Kestrune\\Torvane\\BaseGame\\FileSystem]\n"
              "\"DataPath\"=\"" +
                  std::string(TORVANE_BUILD_DIR) + "/data/>;" + output + "/>\"\n\"OutputDir\"=\"" + output +
                  "\"\n[HKEY_CURRENT_USER\\Software\\Kestrune\\Torvane\\BaseGame\\Intro]\n"
                  "\"ShowOnStart\"=dword:00000000\n");
    // The campaign starts its music with its mission (whose briefing then waits for the player).
    dir.Write("output/autoexec.con", "+5: Game.StartCampaign Training\n");
    const std::string audio = dir.File("audio.raw");
    const std::string command = "echo $$ >'" + dir.File("game.pid") + "'; exec env -u DISPLAY XDG_CONFIG_HOME='" +
                                dir.File("config") +
                                "' SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE='" + audio +
                                "' ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 '" + std::string(TORVANE_BUILD_DIR) +
                                "/app/torvane' >'" + dir.File("out.txt") + "' 2>'" + dir.File("err.txt") + "'";
    CChildProcess game;
    ASSERT_TRUE(game.Start("/bin/sh", {"-c", command}));
    // Wait for the music, however slowly the machine runs the level's start.
    bool heard = false;
    const auto end = std::chrono::steady_clock::now() + 300s;
    while (!heard && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(500ms);
        heard = Loudest(audio) > 1000;
    }
    const std::string pid = testsupport::ReadTextFile(dir.File("game.pid"));
    ASSERT_FALSE(pid.empty());
    std::system(("kill -TERM " + pid).c_str());
    EXPECT_EQ(game.Wait(), 0) << testsupport::ReadTextFile(dir.File("err.txt"));
    EXPECT_TRUE(heard) << testsupport::ReadTextFile(dir.File("err.txt"));
}

} // namespace program_sound_test
