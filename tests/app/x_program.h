#pragma once
// The game program under an X server of its own (Xvfb), driven through the server as a player
// drives it (xdotool): its window found by its title, read back from the server (xwd), clicked
// and typed into. The front end's screens are recognised by the captions of their buttons, so a
// test clicks a button only once it is drawn. Whatever a run leaves running (the game, the
// window manager, the server) is ended when the object goes.

#include "support/temp_dir.h"
#include "platform/process/process.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <thread>
#include <vector>

namespace apptest {

using namespace std::chrono_literals;

// What a window showed, as the X server's window dump (xwd) writes it: red, green and blue a
// pixel, rows from the top.
struct SWindowPicture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;

    const uint8_t* At(int x, int y) const { return &rgb[(size_t(y) * size_t(width) + size_t(x)) * 3]; }
    // The pixels of the rectangle (left and top included) for which test(red, green, blue) holds.
    template <class Test>
    int Count(int left, int top, int right, int bottom, Test test) const
    {
        int count = 0;
        for (int y = std::max(top, 0); y < std::min(bottom, height); ++y)
            for (int x = std::max(left, 0); x < std::min(right, width); ++x)
                count += test(At(x, y)[0], At(x, y)[1], At(x, y)[2]) ? 1 : 0;
        return count;
    }
};

// Reads an XWD file of a true-colour window; false when it is not one.
bool ReadXwd(const std::string& path, SWindowPicture* out);

// The fill of the sample interface's framed boxes (the hover texts' look) and of its dialogs.
inline bool BoxFill(uint8_t r, uint8_t g, uint8_t b)
{
    return r < 40 && g > 25 && g < 50 && b > 35 && b < 62 && b > r + 12;
}
// Letters: light on every channel.
inline bool Light(uint8_t r, uint8_t g, uint8_t b) { return std::min({r, g, b}) > 150; }
// The front end's button captions, in its panel lights: greyish light over the dark fill.
inline bool Caption(uint8_t r, uint8_t g, uint8_t b) { return std::min({r, g, b}) > 110; }

bool Installed(const char* program);
// The programs of the list that are not installed, by name ("" when all are).
std::string Missing(std::initializer_list<const char*> programs);
// CI sets CI=true (.ci/run): there tools/install-deps.sh has installed the X tools, so a missing
// one is a fault of the machine's set-up and fails the test instead of skipping it.
bool InCi();
// The window manager a run may start.
constexpr const char* kWindowManager = "openbox";

// Polls until the condition holds; false after the time is up.
template <class Condition>
bool WaitFor(std::chrono::seconds limit, Condition condition)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(100ms);
    }
    return true;
}

// A button of a front-end screen by its rectangle in window pixels (the sample screens are laid
// out for 640 x 480, the window's size).
struct SScreenButton {
    int left, top, right, bottom;
    int X() const { return (left + right) / 2; }
    int Y() const { return (top + bottom) / 2; }
};

// The buttons the tests press, as the sample's dialog resources place them.
namespace FrontEnd {
constexpr SScreenButton kEnterTheGame{220, 320, 420, 344};  // player profiles
constexpr SScreenButton kProfileName{220, 280, 420, 298};   // player profiles: the new name
constexpr SScreenButton kFirstCampaign{220, 140, 420, 164}; // main menu
constexpr SScreenButton kSkirmish{220, 232, 420, 256};      // main menu
constexpr SScreenButton kEditor{220, 316, 420, 340};        // main menu
constexpr SScreenButton kCredits{220, 344, 420, 368};       // main menu
constexpr SScreenButton kPlayers{220, 388, 420, 412};       // main menu
constexpr SScreenButton kExit{220, 420, 420, 444};          // main menu and player profiles
constexpr SScreenButton kStartTheGame{440, 300, 620, 324};  // game settings
constexpr SScreenButton kSettingsBack{440, 388, 620, 412};  // game settings
constexpr SScreenButton kSettingsExit{440, 420, 620, 444};  // game settings
} // namespace FrontEnd

class CXProgram {
public:
    // The run's files (settings, output, logs) are those of the folder: config/ is the user's
    // settings folder, out.txt and err.txt take what the program prints.
    explicit CXProgram(const testsupport::TempDir& dir) : m_dir(dir) {}
    ~CXProgram();
    CXProgram(const CXProgram&) = delete;
    CXProgram& operator=(const CXProgram&) = delete;

    // An X server on a free display number; false when it does not come up.
    bool StartServer();
    void StartWindowManager();

    // Starts a program (by default the game) of the build with the display, the sound off (or as
    // the environment says) and the folder's settings; its arguments follow.
    bool Start(const std::string& arguments, const std::string& environment = "SDL_AUDIODRIVER=dummy",
               const std::string& program = "torvane");
    // Its exit code once it has ended; one that has not ended in time is killed.
    int Wait(std::chrono::seconds limit = 600s);
    // Ends the game with SIGTERM (its own quit) and waits; the exit code.
    int Terminate();
    bool Running() const { return m_running; }

    // The game's window, by its title; false when it does not appear in time.
    bool FindWindow(std::chrono::seconds limit = 120s, const std::string& title = "^Torvane$");
    // The window as it shows now; false when it cannot be read.
    bool Capture(SWindowPicture* picture);
    // A front-end button whose caption is drawn.
    bool Shows(const SScreenButton& button);
    // Waits until the button's caption is drawn (and the screens of the second button too, when
    // one is given), then presses it; false when it does not come in time.
    bool Press(const SScreenButton& button, std::chrono::seconds limit = 180s);
    bool PressOn(const SScreenButton& screen, const SScreenButton& button, std::chrono::seconds limit = 180s);

    // The way of a player into the games: the player profile typed on the profile screen, or
    // given by "-player" (the main menu comes first then); the skirmish from the main menu through
    // the game settings screen; the sample campaign from the main menu.
    bool EnterProfile(const std::string& name);
    bool StartSkirmish();
    bool StartCampaign();

    // xdotool on the game's window: coordinates are the window's own.
    void MoveTo(int x, int y);
    void Click(int x, int y);
    // Runs a shell command with the display; its exit code, or its first line of output.
    int Shell(const std::string& command);
    std::string ShellOutput(const std::string& command);

    std::string Out() const;
    std::string Err() const;
    const std::string& Display() const { return m_display; }
    const std::string& Window() const { return m_window; }

private:
    const testsupport::TempDir& m_dir;
    std::string m_display;
    std::string m_window;
    CChildProcess m_program;
    bool m_running = false;
};

} // namespace apptest

// Skips the test when a program it drives the game with is missing (Xvfb, xdotool, xwd, the
// window manager), or fails it in CI.
#define REQUIRE_PROGRAMS(...)                                                                              \
    do {                                                                                                   \
        const std::string missing = apptest::Missing({__VA_ARGS__});                                       \
        if (!missing.empty() && apptest::InCi())                                                           \
            FAIL() << "Not installed: " << missing << " (tools/install-deps.sh installs it; CI needs it)"; \
        if (!missing.empty())                                                                              \
            GTEST_SKIP() << "Not installed: " << missing << " (tools/install-deps.sh installs it)";        \
    } while (false)
