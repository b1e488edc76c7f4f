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

// Runs the program on the sample data with the console lines of autoexec.con and answers the
// loudest sample it played. With untilQuit the lines end the program ("Quit") and its whole
// output counts; otherwise it runs until its output is louder than 1000 and is then ended. Five
// minutes at most either way, however slowly the machine runs the level.
int LoudestWith(const std::string& autoexec, bool untilQuit, std::string* log)
{
    testsupport::TempDir dir;
    const std::string output = dir.File("output");
    dir.Write("config/torvane/user.reg",
              "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Kestrune\\Torvane\\BaseGame\\FileSystem]\n"
              "\"DataPath\"=\"" +
                  std::string(TORVANE_BUILD_DIR) + "/data/>;" + output + "/>\"\n\"OutputDir\"=\"" + output +
                  "\"\n[HKEY_CURRENT_USER\\Software\\Kestrune\\Torvane\\BaseGame\\Intro]\n"
                  "\"ShowOnStart\"=dword:00000000\n");
    dir.Write("output/autoexec.con", autoexec);
    const std::string audio = dir.File("audio.raw");
    const std::string command = "echo $$ >'" + dir.File("game.pid") + "'; exec env -u DISPLAY XDG_CONFIG_HOME='" +
                                dir.File("config") +
                                "' SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE='" + audio +
                                "' ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 '" + std::string(TORVANE_BUILD_DIR) +
                                "/app/torvane' >'" + dir.File("out.txt") + "' 2>'" + dir.File("err.txt") + "'";
    CChildProcess game;
    if (!game.Start("/bin/sh", {"-c", command})) {
        ADD_FAILURE() << "the program did not start";
        return 0;
    }
    std::string pid;
    const auto running = [&] {
        if (pid.empty()) {
            pid = testsupport::ReadTextFile(dir.File("game.pid"));
            while (!pid.empty() && (pid.back() == '\n' || pid.back() == ' '))
                pid.pop_back();
        }
        if (pid.empty())
            return true;
        // Gone, or ended and not yet waited for (a zombie).
        const std::string stat = testsupport::ReadTextFile("/proc/" + pid + "/stat");
        const size_t close = stat.rfind(')');
        return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z';
    };
    int loudest = 0;
    const auto end = std::chrono::steady_clock::now() + 300s;
    while (running() && (untilQuit || loudest <= 1000) && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(500ms);
        loudest = Loudest(audio);
    }
    EXPECT_FALSE(pid.empty());
    if (!pid.empty() && running())
        std::system(("kill -TERM " + pid).c_str());
    *log = testsupport::ReadTextFile(dir.File("out.txt")) + testsupport::ReadTextFile(dir.File("err.txt"));
    EXPECT_EQ(game.Wait(), 0) << *log;
    return std::max(loudest, Loudest(audio));
}

TEST(ProgramSound, TheSampleCampaignsMusicIsHeard)
{
    // The campaign starts its music with its mission (whose briefing then waits for the player).
    std::string log;
    EXPECT_GT(LoudestWith("+5: Game.StartCampaign Training\n", false, &log), 1000) << log;
}

// With the music, the interface, the briefings and the weather silenced, what is heard of the
// sample level comes from its objects and talks: the tank and the scout, selected and sent off,
// answer and drive. With the effects, the units' and the buildings' volumes at 0 as well, the
// same play is silent.
TEST(ProgramSound, TheSampleLevelsUnitsAndTalksAreHeard)
{
    const std::string silenced = "+1: Sound.PlayMusic 0\n"
                                 "+1: interface.SetOption InterfaceVolume 0\n"
                                 "+1: interface.SetOption BriefingsVolume 0\n"
                                 "+1: interface.SetOption EnviromentVolume 0\n";
    const std::string play = "+20: Test.Enable\n"
                             "+21: Test.Mouse focus\n"
                             "+25: Test.Mouse tile 30 30\n"
                             "+30: Test.Mouse press left\n"
                             "+35: Test.Mouse tile 34 35\n"
                             "+40: Test.Mouse release left\n"
                             "+45: Test.Mouse tile 40 31\n"
                             "+50: Test.Mouse press left\n"
                             "+55: Test.Mouse release left\n"
                             "+160: Quit\n";
    std::string log;
    EXPECT_GT(LoudestWith(silenced + play, true, &log), 1000) << log;
    EXPECT_NE(log.find("interface.SetOption(\"EnviromentVolume 0\") -> 1"), std::string::npos) << log;
    const std::string mute = "+1: interface.SetOption FXVolume 0\n"
                             "+1: interface.SetOption UnitsVolume 0\n"
                             "+1: interface.SetOption BuildingsVolume 0\n";
    EXPECT_LT(LoudestWith(silenced + mute + play, true, &log), 50) << log;
}

} // namespace program_sound_test
