// A network game of two game programs on this machine, each under an X server of its own and
// driven as its player drives it (xdotool): the first player hosts a session from the main menu's
// "Multiplayer" (provider, session list, the host's game setup), the second types the host's
// address on the provider screen and joins (the connecting dialog, the joined player's setup);
// the host frees the guest's seat and the guest's click on the open seat takes it again; the guest
// ticks Ready, and the host presses Start; after the countdown both programs play the sample
// level in lockstep. Each program prints the hash of its game state every 20 game ticks
// ("Test.StateHash 20" in its start script), and the two copies of the game must agree at every
// tick both printed. Skipped when Xvfb, xdotool or xwd is not installed, failed in CI.
#include "build_config.h"
#include "support/temp_dir.h"
#include "x_program.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;

using apptest::CXProgram;
using apptest::SScreenButton;
using apptest::WaitFor;
namespace FrontEnd = apptest::FrontEnd;

// The multiplayer screens' controls the players use, as the dialog resources place them.
constexpr SScreenButton kMultiplayer{220, 288, 420, 312};   // main menu
constexpr SScreenButton kInitialize{220, 290, 420, 314};    // provider screen
constexpr SScreenButton kAddress{220, 236, 420, 254};       // provider screen: the host's address
constexpr SScreenButton kSessionName{190, 288, 390, 306};   // session list
constexpr SScreenButton kCreateSession{400, 288, 580, 312}; // session list
constexpr SScreenButton kStartSession{420, 448, 620, 472};  // the host's setup
constexpr SScreenButton kReady{420, 448, 620, 472};         // the joined player's setup
constexpr SScreenButton kSetupBack{20, 448, 220, 472};      // both setups
constexpr SScreenButton kConnectingBack{272, 248, 372, 272}; // the connecting dialog, in the middle
constexpr SScreenButton kSecondSeat{20, 64, 170, 80};        // both setups: the second slot's name
constexpr SScreenButton kSecondSeatNone{20, 86, 170, 100};   // the host's: its list's first entry
constexpr SScreenButton kSecondReady{292, 66, 306, 80};      // the host's: the second slot's ready box

// A game program with its own settings, output folder and start script.
struct SPlayer {
    testsupport::TempDir dir;
    CXProgram program{dir};

    void Start(const std::string& name)
    {
        ASSERT_TRUE(program.StartServer()) << testsupport::ReadTextFile(dir.File("xvfb.txt"));
        const std::string output = dir.File("output");
        std::filesystem::create_directories(output);
        dir.Write("config/torvane/user.reg",
                  "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Kestrune\\Torvane\\BaseGame\\FileSystem]\n"
                  "\"DataPath\"=\"" +
                      std::string(TORVANE_BUILD_DIR) + "/data/>;" + output +
                      "/>\"\n"
                      "\"OutputDir\"=\"" +
                      output +
                      "\"\n"
                      "[HKEY_CURRENT_USER\\Software\\Kestrune\\Torvane\\BaseGame\\Intro]\n"
                      "\"ShowOnStart\"=dword:00000000\n");
        dir.Write("output/autoexec.con", "+1,1,0: Test.StateHash 20\n");
        ASSERT_TRUE(program.Start("-player " + name));
        ASSERT_TRUE(program.FindWindow()) << program.Err();
    }

    // From the main menu to the provider screen (its Continue shows, the menu's skirmish does not).
    bool OpenProviders()
    {
        return program.PressOn(FrontEnd::kPlayers, kMultiplayer) &&
               WaitFor(180s, [&] { return program.Shows(kInitialize) && !program.Shows(FrontEnd::kSkirmish); });
    }

    void Type(const SScreenButton& field, const std::string& text)
    {
        program.Click(field.X(), field.Y());
        program.Shell("xdotool type --delay 80 '" + text + "'");
        std::this_thread::sleep_for(500ms);
    }

    // The hashes the game printed, by tick.
    std::map<unsigned, std::string> Hashes() const
    {
        std::map<unsigned, std::string> hashes;
        std::istringstream lines(program.Out());
        std::string line;
        while (std::getline(lines, line)) {
            unsigned tick = 0;
            char hash[17] = {};
            if (std::sscanf(line.c_str(), "Tick %u state %16[0-9a-f]", &tick, hash) == 2)
                hashes[tick] = hash;
        }
        return hashes;
    }
    // The host's ready box of the second seat shows (someone sits there): its frame's light pixels.
    bool SecondSeatTaken()
    {
        apptest::SWindowPicture picture;
        return program.Capture(&picture) && picture.width == 640 &&
               picture.Count(kSecondReady.left, kSecondReady.top, kSecondReady.right, kSecondReady.bottom,
                             [](uint8_t r, uint8_t g, uint8_t b) { return r > 120 && g > 100 && b > 70; }) > 10;
    }
    unsigned LastTick() const
    {
        const auto hashes = Hashes();
        return hashes.empty() ? 0 : hashes.rbegin()->first;
    }
};

TEST(XNetworkGameTest, APlayerHostsAnotherJoinsByAddressAndBothPlayTheSameGame)
{
    REQUIRE_PROGRAMS("Xvfb", "xdotool", "xwd");
    // A port of this run's own, so that other sessions on the machine stay apart.
    const unsigned port = 20000 + std::random_device{}() % 20000;
    const std::string portText = std::to_string(port);

    SPlayer host, guest;
    ASSERT_NO_FATAL_FAILURE(host.Start("Ann"));
    ASSERT_NO_FATAL_FAILURE(guest.Start("Bob"));

    // The host: TCP/IP (the provider list's first line, chosen), no address: the session list,
    // where "Duel:port" creates the session "Duel" on that port.
    ASSERT_TRUE(host.OpenProviders()) << host.program.Err();
    host.program.Click(kInitialize.X(), kInitialize.Y());
    ASSERT_TRUE(WaitFor(180s, [&] { return host.program.Shows(kCreateSession); })) << host.program.Err();
    host.Type(kSessionName, "Duel:" + portText);
    host.program.Click(kCreateSession.X(), kCreateSession.Y());
    ASSERT_TRUE(WaitFor(180s, [&] { return host.program.Shows(kStartSession) && host.program.Shows(kSetupBack); }))
        << "the host's setup did not open\n"
        << host.program.Err();

    // The guest types the host's address: the connecting dialog waits for the session there, and
    // the joined player's setup opens.
    ASSERT_TRUE(guest.OpenProviders()) << guest.program.Err();
    guest.Type(kAddress, "127.0.0.1:" + portText);
    guest.program.Click(kInitialize.X(), kInitialize.Y());
    ASSERT_TRUE(WaitFor(180s, [&] { return guest.program.Shows(kReady) && guest.program.Shows(kSetupBack); }))
        << "the joined player's setup did not open\n"
        << guest.program.Err();
    // The host frees the guest's seat; a click on the open seat gives it back to him.
    ASSERT_TRUE(WaitFor(180s, [&] { return host.SecondSeatTaken(); })) << "the guest is not seated";
    host.program.Click(kSecondSeat.X(), kSecondSeat.Y());
    host.program.Click(kSecondSeatNone.X(), kSecondSeatNone.Y());
    host.program.MoveTo(10, 10);
    ASSERT_TRUE(WaitFor(180s, [&] { return !host.SecondSeatTaken(); })) << "the seat was not freed";
    guest.program.Click(320, 250); // away from the seat, which then takes the click
    guest.program.Click(kSecondSeat.X(), kSecondSeat.Y());
    ASSERT_TRUE(WaitFor(180s, [&] { return host.SecondSeatTaken(); })) << "the guest did not get his seat back";
    // Ready: the host can start once that has reached it (Start does nothing before), so it
    // presses Start until the game runs (with the guest seated: two humans are needed).
    guest.program.Click(kReady.X(), kReady.Y());
    bool started = false;
    for (int press = 0; press < 20 && !started; ++press) {
        host.program.Click(kStartSession.X(), kStartSession.Y());
        started = WaitFor(60s, [&] { return host.LastTick() > 0; });
    }
    ASSERT_TRUE(started) << "the host's game did not start\n" << host.program.Err();
    ASSERT_TRUE(WaitFor(180s, [&] { return guest.LastTick() > 0; })) << "the guest's game did not start\n"
                                                                      << guest.program.Err();

    // Both games go on in step: two hundred ticks later (ten seconds of game time) each has
    // printed the same states at the same ticks.
    const unsigned goal = std::max(host.LastTick(), guest.LastTick()) + 200;
    ASSERT_TRUE(WaitFor(300s, [&] { return host.LastTick() >= goal && guest.LastTick() >= goal; }))
        << "the games stopped at ticks " << host.LastTick() << " and " << guest.LastTick() << "\n"
        << host.program.Err() << guest.program.Err();
    const auto hostHashes = host.Hashes(), guestHashes = guest.Hashes();
    int compared = 0;
    for (const auto& [tick, hash] : hostHashes) {
        const auto other = guestHashes.find(tick);
        if (other == guestHashes.end())
            continue;
        EXPECT_EQ(hash, other->second) << "the games part at tick " << tick;
        ++compared;
    }
    EXPECT_GE(compared, 10) << "ticks both printed";

    EXPECT_EQ(guest.program.Terminate(), 0) << guest.program.Err();
    EXPECT_EQ(host.program.Terminate(), 0) << host.program.Err();
}

// An address where no game is hosted: the connecting dialog stays over the provider screen until
// its button gives the attempt up and the session list follows.
TEST(XNetworkGameTest, TheConnectingDialogWaitsForAnAddressWithoutAGameAndItsBackShowsTheSessionList)
{
    REQUIRE_PROGRAMS("Xvfb", "xdotool", "xwd");
    const unsigned port = 20000 + std::random_device{}() % 20000;
    SPlayer player;
    ASSERT_NO_FATAL_FAILURE(player.Start("Ann"));
    ASSERT_TRUE(player.OpenProviders()) << player.program.Err();
    player.Type(kAddress, "127.0.0.1:" + std::to_string(port));
    player.program.Click(kInitialize.X(), kInitialize.Y());
    ASSERT_TRUE(WaitFor(180s, [&] { return player.program.Shows(kConnectingBack); })) << player.program.Err();
    // Nothing answers there: it still waits a while later.
    std::this_thread::sleep_for(3s);
    ASSERT_TRUE(player.program.Shows(kConnectingBack));
    EXPECT_FALSE(player.program.Shows(kCreateSession));
    player.program.Click(kConnectingBack.X(), kConnectingBack.Y());
    player.program.MoveTo(10, 10); // the pointer's own light pixels are not the dialog's
    EXPECT_TRUE(WaitFor(180s, [&] { return player.program.Shows(kCreateSession) && !player.program.Shows(kConnectingBack); }))
        << player.program.Err();
    EXPECT_EQ(player.program.Terminate(), 0) << player.program.Err();
}

} // namespace
