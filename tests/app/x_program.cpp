#include "x_program.h"

#include "build_config.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace apptest {

bool ReadXwd(const std::string& path, SWindowPicture* out)
{
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto field = [&](size_t index) {
        const size_t at = index * 4;
        return at + 4 <= bytes.size() ? uint32_t(bytes[at]) << 24 | uint32_t(bytes[at + 1]) << 16 |
                                            uint32_t(bytes[at + 2]) << 8 | uint32_t(bytes[at + 3])
                                      : 0u;
    };
    const uint32_t headerSize = field(0), width = field(4), height = field(5), byteOrder = field(7);
    const uint32_t bitsPerPixel = field(11), bytesPerLine = field(12), colours = field(19);
    const uint32_t masks[3] = {field(14), field(15), field(16)};
    const size_t pixelBytes = bitsPerPixel / 8;
    const size_t start = size_t(headerSize) + size_t(colours) * 12;
    if (headerSize < 100 || width == 0 || height == 0 || width > 4096 || height > 4096 || pixelBytes < 3 ||
        pixelBytes > 4 || start + size_t(bytesPerLine) * height > bytes.size() || masks[0] == 0)
        return false;
    out->width = int(width);
    out->height = int(height);
    out->rgb.assign(size_t(width) * height * 3, 0);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            const uint8_t* p = &bytes[start + size_t(y) * bytesPerLine + size_t(x) * pixelBytes];
            uint32_t value = 0;
            for (size_t b = 0; b < pixelBytes; ++b)
                value |= uint32_t(p[byteOrder == 0 ? b : pixelBytes - 1 - b]) << (8 * b);
            for (int c = 0; c < 3; ++c) {
                uint32_t channel = value & masks[c];
                for (uint32_t mask = masks[c]; (mask & 1) == 0; mask >>= 1)
                    channel >>= 1;
                out->rgb[(size_t(y) * width + x) * 3 + size_t(c)] = uint8_t(channel);
            }
        }
    return true;
}

bool Installed(const char* program)
{
    return std::system(("command -v " + std::string(program) + " >/dev/null 2>&1").c_str()) == 0;
}

std::string Missing(std::initializer_list<const char*> programs)
{
    std::string missing;
    for (const char* program : programs)
        if (!Installed(program))
            missing += (missing.empty() ? "" : ", ") + std::string(program);
    return missing;
}

bool InCi()
{
    const char* ci = std::getenv("CI");
    return ci != nullptr && std::string(ci) == "true";
}

CXProgram::~CXProgram()
{
    // Whatever is still running goes, the game first.
    for (const char* pidFile : {"game.pid", "wm.pid", "xvfb.pid"}) {
        const std::string pid = testsupport::ReadTextFile(m_dir.File(pidFile));
        if (!pid.empty())
            std::system(("kill -9 " + pid + " 2>/dev/null").c_str());
    }
    if (m_running)
        m_program.Wait();
}

bool CXProgram::StartServer()
{
    // -noreset: by default the server resets when its last client leaves, and a client that
    // connects meanwhile is turned away. A probe such as "xdotool search" run before the window
    // manager or the game has connected would be that last client, and the manager or the game
    // would then fail to open the display.
    std::system(("Xvfb -displayfd 3 -noreset -screen 0 1024x768x24 -nolisten tcp 3>'" + m_dir.File("display.txt") + "' >'" +
                 m_dir.File("xvfb.txt") + "' 2>&1 & echo $! >'" + m_dir.File("xvfb.pid") + "'")
                    .c_str());
    const bool numbered = WaitFor(120s, [&] {
        std::string text = testsupport::ReadTextFile(m_dir.File("display.txt"));
        if (text.empty() || text.back() != '\n')
            return false;
        m_display = text.substr(0, text.size() - 1);
        return true;
    });
    // The server tells its number once it listens; it is ready when a client gets an answer.
    return numbered && WaitFor(120s, [&] { return Shell("xdotool getdisplaygeometry >/dev/null 2>&1") == 0; });
}

void CXProgram::StartWindowManager()
{
    Shell(std::string(kWindowManager) + " >'" + m_dir.File("wm.txt") + "' 2>&1 & echo $! >'" + m_dir.File("wm.pid") +
          "'");
    // The manager owns the root window's redirection once it has made the window that tells it
    // is there (its class is the manager's name): a second manager is refused. It has set up its
    // screen when the root window tells its number of desktops, which it writes after that.
    EXPECT_TRUE(WaitFor(120s, [&] {
        return !ShellOutput(std::string("xdotool search --class ") + kWindowManager).empty() &&
               Shell("xdotool get_num_desktops >/dev/null 2>&1") == 0;
    })) << testsupport::ReadTextFile(m_dir.File("wm.txt"));
}

bool CXProgram::Start(const std::string& arguments, const std::string& environment, const std::string& program)
{
    // The sanitizer build's leak check cannot tell the X and OpenGL libraries' allocations left at
    // exit from leaks; the other checks stay on.
    const std::string command =
        "echo $$ >'" + m_dir.File("game.pid") + "'; exec env -u SDL_VIDEODRIVER XDG_CONFIG_HOME='" +
        m_dir.File("config") + "' DISPLAY=:" + m_display + " " + environment +
        " ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 '" + std::string(TORVANE_BUILD_DIR) + "/app/" + program + "' " +
        arguments + " >'" + m_dir.File("out.txt") + "' 2>'" + m_dir.File("err.txt") + "'";
    m_running = m_program.Start("/bin/sh", {"-c", command});
    return m_running;
}

namespace {

// Whether the process has ended (it may wait to be reaped).
bool Ended(const std::string& pid)
{
    const std::string stat = testsupport::ReadTextFile("/proc/" + pid + "/stat");
    const size_t close = stat.rfind(')');
    return stat.empty() || (close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z');
}

} // namespace

int CXProgram::Wait(std::chrono::seconds limit)
{
    if (!m_running)
        return -1;
    // The limit only ends a program that hangs.
    const std::string pid = testsupport::ReadTextFile(m_dir.File("game.pid"));
    if (!pid.empty() && !WaitFor(limit, [&] { return Ended(pid); }))
        std::system(("kill -9 " + pid + " 2>/dev/null").c_str());
    m_running = false;
    const int code = m_program.Wait();
    std::filesystem::remove(m_dir.File("game.pid"));
    return code;
}

int CXProgram::Terminate()
{
    const std::string pid = testsupport::ReadTextFile(m_dir.File("game.pid"));
    if (pid.empty())
        return -1;
    std::system(("kill -TERM " + pid).c_str());
    return Wait(120s);
}

bool CXProgram::FindWindow(std::chrono::seconds limit, const std::string& title)
{
    return WaitFor(limit, [&] {
        m_window = ShellOutput("xdotool search --onlyvisible --name '" + title + "'");
        return !m_window.empty();
    });
}

bool CXProgram::Capture(SWindowPicture* picture)
{
    const std::string file = m_dir.File("window.xwd");
    std::filesystem::remove(file);
    return !m_window.empty() && Shell("xwd -silent -id " + m_window + " -out '" + file + "' 2>/dev/null") == 0 &&
           ReadXwd(file, picture);
}

bool CXProgram::Shows(const SScreenButton& button)
{
    SWindowPicture picture;
    // The caption's letters inside the button's frame.
    return Capture(&picture) && picture.width == 640 &&
           picture.Count(button.left + 3, button.top + 3, button.right - 3, button.bottom - 3, Caption) > 20;
}

bool CXProgram::Press(const SScreenButton& button, std::chrono::seconds limit)
{
    return PressOn(button, button, limit);
}

bool CXProgram::PressOn(const SScreenButton& screen, const SScreenButton& button, std::chrono::seconds limit)
{
    if (!WaitFor(limit, [&] { return Shows(screen) && Shows(button); }))
        return false;
    Click(button.X(), button.Y());
    return true;
}

bool CXProgram::EnterProfile(const std::string& name)
{
    // The profile screen: its way in is drawn, the main menu's players button is not.
    if (!WaitFor(180s, [&] { return Shows(FrontEnd::kEnterTheGame) && !Shows(FrontEnd::kPlayers); }))
        return false;
    Click(FrontEnd::kProfileName.X(), FrontEnd::kProfileName.Y());
    Shell("xdotool type --delay 80 '" + name + "'");
    std::this_thread::sleep_for(500ms);
    Click(FrontEnd::kEnterTheGame.X(), FrontEnd::kEnterTheGame.Y());
    return true;
}

bool CXProgram::StartSkirmish()
{
    return PressOn(FrontEnd::kPlayers, FrontEnd::kSkirmish) && Press(FrontEnd::kStartTheGame);
}

bool CXProgram::StartCampaign()
{
    // The choice stands where the main menu was: its start shows and the menu's players do not.
    if (!PressOn(FrontEnd::kPlayers, FrontEnd::kFirstCampaign) ||
        !WaitFor(180s, [&] { return Shows(FrontEnd::kCampaignStart) && !Shows(FrontEnd::kPlayers); }))
        return false;
    Click(FrontEnd::kCampaignRow.X(), FrontEnd::kCampaignRow.Y());
    return Press(FrontEnd::kCampaignStart);
}

void CXProgram::MoveTo(int x, int y)
{
    Shell("xdotool mousemove --window " + m_window + " " + std::to_string(x) + " " + std::to_string(y));
}

void CXProgram::Click(int x, int y)
{
    MoveTo(x, y);
    std::this_thread::sleep_for(500ms);
    Shell("xdotool click 1");
    std::this_thread::sleep_for(1s);
}

int CXProgram::Shell(const std::string& command)
{
    return std::system(("DISPLAY=:" + m_display + " " + command).c_str());
}

std::string CXProgram::ShellOutput(const std::string& command)
{
    Shell(command + " >'" + m_dir.File("shell.txt") + "' 2>/dev/null");
    std::string text = testsupport::ReadTextFile(m_dir.File("shell.txt"));
    const size_t end = text.find('\n');
    return end == std::string::npos ? text : text.substr(0, end);
}

std::string CXProgram::Out() const { return testsupport::ReadTextFile(m_dir.File("out.txt")); }
std::string CXProgram::Err() const { return testsupport::ReadTextFile(m_dir.File("err.txt")); }

} // namespace apptest
