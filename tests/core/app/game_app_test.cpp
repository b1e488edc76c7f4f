// The program's start-up and shutdown, driven with recording fakes of every subsystem on a
// small installation in a temporary folder.
#include "core/app/game_app.h"

#include "app_fakes.h"
#include "core/app/installation_check.h"
#include "core/console/console.h"
#include "core/io/files/archive.h"
#include "core/io/files/file_system.h"
#include "core/io/saved/guid_text.h"
#include "core/io/streams/raw_file_stream.h"
#include "core/text/resource_path.h"
#include "platform/process/process.h"
#include "platform/settings/settings.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

using namespace apptest;

namespace {

constexpr char kOtherKey[] = "11111111-2222-3333-4444-555555555555";

// A 3 x 2 picture of the start-up picture's format.
std::vector<uint8_t> SmallBmp()
{
    std::vector<uint8_t> b(54, 0);
    b[0] = 'B';
    b[1] = 'M';
    b[14] = 40;
    b[18] = 3;
    b[22] = 2;
    b[26] = 1;
    b[28] = 24;
    b.resize(54 + 12 * 2, 0x40); // two rows of 9 bytes, each padded to 12
    return b;
}

class GameAppTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(Data() + "/WDFiles");
        std::filesystem::create_directories(Out());
        std::filesystem::create_directories(dir.File("bin"));
        WriteAllArchives();
        WriteMachineSettings(true);
        // Every run that reaches the frame loop ends there at once.
        dir.Write("data/autoexec.con", "Quit\n");
    }

    void TearDown() override
    {
        Settings().UseMemory();
        FileSystem().Reset();
    }

    std::string Data() const { return dir.File("data"); }
    std::string Out() const { return dir.File("out"); }

    void WriteArchive(const std::string& path, const char* keyText)
    {
        FileKey key{};
        if (keyText != nullptr)
            TextToGuid(key.data(), keyText);
        CRawFileStream out(path.c_str(), kStreamWrite);
        CArchiveWriter writer(&out);
        ASSERT_TRUE(writer.Begin(false, keyText != nullptr ? &key : nullptr, nullptr));
        SArchiveMember member;
        member.name = "Archives\\" + std::filesystem::path(path).stem().string() + ".txt";
        ASSERT_TRUE(writer.AddMember(member, "x", 1, false));
        ASSERT_TRUE(writer.Finish(130000000000000000ull));
        ASSERT_EQ(out.Close(), 1);
    }

    // Every archive the string table lists, in WDFiles; the update archive with the given key.
    void WriteAllArchives(const std::string& skip = std::string(), const char* updateKey = kUpdateArchiveKeyText)
    {
        for (uint32_t id = kFirstArchiveId; id <= kLastArchiveId; ++id) {
            CRefString name;
            if (!LoadResourceString(id, &name) || skip == name.GetText())
                continue;
            const bool keyed = id >= kFirstKeyedArchiveId && id <= kLastKeyedArchiveId;
            WriteArchive(Data() + "/WDFiles/" + name.GetText(), keyed ? updateKey : nullptr);
        }
    }

    void WriteMachineSettings(bool withDataPath)
    {
        std::string text = "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Kestrune\\Torvane\\BaseGame\\FileSystem]\n";
        if (withDataPath)
            text += "\"DataPath\"=\"" + Data() + "/>\"\n";
        text += "\"OutputDir\"=\"" + Out() + "\"\n";
        dir.Write("machine.reg", text);
    }

    // Extra user settings: lines of "[key]" sections below the root, values as in the file.
    void WriteUserSettings(const std::string& sections)
    {
        std::string text = "REGEDIT4\n\n";
        size_t start = 0;
        while (start < sections.size()) {
            size_t end = sections.find('\n', start);
            std::string line = sections.substr(start, end - start);
            if (!line.empty() && line[0] == '[')
                line = "[HKEY_CURRENT_USER\\Software\\Kestrune\\Torvane\\BaseGame\\" + line.substr(1);
            text += line + "\n";
            start = end == std::string::npos ? sections.size() : end + 1;
        }
        dir.Write("user.reg", text);
    }

    SAppEnvironment Environment()
    {
        SAppEnvironment env;
        env.userSettingsPath = dir.File("user.reg");
        env.machineSettingsPath = dir.File("machine.reg");
        env.programPath = dir.File("bin/torvane");
        env.processorHasMMX = hasMMX;
        env.installCrashHandler = [this](const std::string& folder) { log.push_back("InstallCrashHandler " + folder); };
        env.startProgram = [this](const std::string& path, const std::vector<std::string>& args) {
            started.push_back(path);
            started.insert(started.end(), args.begin(), args.end());
            return setupStarts;
        };
        env.report = [this](const std::string& text) { reports.push_back(text); };
        env.quitRequested = quitRequested;
        return env;
    }

    int Run(const char* commandLine = "")
    {
        CGameApp app(window, subsystems.Services(), Environment());
        int code = app.Run(commandLine);
        outcome = app.GetOutcome();
        gameRate = app.Pacing().GameRate();
        return code;
    }

    // Position of the first log entry that starts with text; the log's size when there is none.
    size_t At(const std::string& text) const
    {
        for (size_t i = 0; i < log.size(); ++i)
            if (log[i].compare(0, text.size(), text) == 0)
                return i;
        return log.size();
    }
    bool Has(const std::string& text) const { return At(text) < log.size(); }

    uint32_t UserDword(const std::string& key, const std::string& name)
    {
        uint32_t value = 0xDEAD;
        Settings().UserRoot().OpenKey(key).QueryDword(name, &value);
        return value;
    }

    testsupport::TempDir dir;
    CallLog log;
    CFakeWindowSystem window{log};
    CFakeSubsystems subsystems{log};
    bool hasMMX = true;
    bool setupStarts = false;
    std::vector<std::string> started;
    std::vector<std::string> reports;
    std::function<bool()> quitRequested;
    EAppOutcome outcome = EAppOutcome::NotRun;
    uint32_t gameRate = 0;
};

TEST_F(GameAppTest, StartsRunsUntilQuitAndShutsDownInReverse)
{
    dir.Write("bin/WDFiles/SPG.WD1", SmallBmp());
    dir.Write("data/autoexecEx.con", "GameRate 40\nGameRate 0\n");
    dir.Write("data/autoexec.con", "GameRate 30\nQuit\n");
    subsystems.profiles = {"Ann"};
    subsystems.onCreateInterface = [] { Console().AddToHistory("GameRate 30"); };

    EXPECT_EQ(Run("-player Ann"), 0);
    EXPECT_EQ(outcome, EAppOutcome::Quit);

    const CallLog expected = {
        "InstallCrashHandler " + Out() + "/",
        "ShowSplash 3x2",
        "InitHashTables",
        "LoadSharedLightTextures",
        "RegisterMainWindowClass",
        "EnumerateMonitors",
        "InitWorld",
        "HideCursor",
        "BlockMouseMessages",
        "ResetGameRecord",
        "CreateMainWindow 640x480 translateMainWndTitle",
        "SubclassMainWindow",
        "DeriveDataCompatibility Parameters\\torvane.par",
        "ShowMainWindow",
        "HideSplash",
        "CreateScreenFont",
        "EnumerateOpenGL",
        "ChooseDevice",
        "SetWindowedStyle",
        "SetInterfaceScreenSize 800x600",
        "EnsureInterfaceKey",
        "OpenScene 0",
        "StartSoundEngine 22050 1 16 16",
        "UnblockMouseMessages",
        "ResetVisibleArea",
        "ResetCamera",
        "StartInput",
        "LoadPlayerProfile Ann",
        "SkipProfileScreen",
        "CreateInterface",
        "LayoutInterface 800x600",
        // the frame loop ran here
        "DestroyInterface",
        "StopInput",
        "ReleaseScreenFont",
        "StopSoundEngine",
        "CloseScene 1",
        "ReleaseDirect3D",
        "ShowCursor",
        "ReleasePickedObject",
        "ShutdownWorld",
        "ReleaseSharedLightTextures",
        "ReleaseAllMeshes",
        "PurgeUnusedTextures",
        "FreeFontTables",
    };
    EXPECT_EQ(log, expected);

    // Both autoexec files ran, the extended one first; the console refused the bad rate.
    EXPECT_EQ(gameRate, 30u);
    EXPECT_NE(subsystems.console.find("Value not in range"), std::string::npos) << subsystems.console;

    // Settings read with their defaults written back into the user settings.
    EXPECT_EQ(UserDword("Sound", "Frequency"), 22050u);
    EXPECT_EQ(UserDword("Sound", "SoundType"), 2u);
    EXPECT_EQ(UserDword("Sound", "HardwareChannels"), 16u);
    EXPECT_EQ(UserDword("Sound", "SoftwareChannels"), 16u);
    EXPECT_EQ(UserDword("Intro", "ShowSplash"), 1u);
    EXPECT_EQ(UserDword("Intro", "ShowOnStart"), 1u);
    EXPECT_EQ(UserDword("Processor", "CheckMMX"), 1u);

    // The console history was saved at shutdown, into the user settings file itself.
    Settings().UseMemory();
    ASSERT_TRUE(Settings().OpenFiles(dir.File("user.reg"), dir.File("machine.reg")));
    std::string history;
    Settings().UserRoot().OpenKey("Console").QueryString("History", &history);
    EXPECT_NE(history.find("GameRate 30"), std::string::npos) << history;
}

TEST_F(GameAppTest, SettingsChangeSoundAndPictures)
{
    dir.Write("bin/wdfiles/spg.wd1", SmallBmp());
    WriteUserSettings("[Sound]\n\"Frequency\"=dword:0000ac44\n\"SoundType\"=dword:00000000\n"
                      "[Intro]\n\"ShowSplash\"=dword:00000000\n\"ShowOnStart\"=dword:00000000\n"
                      "[Console]\n\"History\"=\"GraphRate 25\"\n");
    subsystems.videos = {"video\\intro0.twv"};
    subsystems.videoFrames = 3;
    Run();
    EXPECT_EQ(outcome, EAppOutcome::Quit);
    EXPECT_FALSE(Has("ShowSplash"));
    EXPECT_FALSE(Has("OpenVideo"));
    // Sound type 0: the engine is neither started nor stopped.
    EXPECT_FALSE(Has("StartSoundEngine"));
    EXPECT_FALSE(Has("StopSoundEngine"));
    // The absent "autoexecEx.con" is no error: nothing is said of it.
    EXPECT_EQ(subsystems.console.find("autoexecEx"), std::string::npos) << subsystems.console;
    // The console history of the settings was loaded at start-up.
    const CStringArray& history = Console().GetHistory();
    ASSERT_GT(history.GetCount(), 0);
    EXPECT_STREQ(history[history.GetCount() - 1].GetText(), "GraphRate 25");
}

TEST_F(GameAppTest, EscapeSkipsOnlyTheVideoThatPlays)
{
    subsystems.videos = {"video\\intro0.twv", "video\\intro2.twv", "video\\intro7.twv"};
    subsystems.videoFrames = 5;
    // Escape is seen down at the second frame of the first video only.
    window.escapeAnswers = {false, true};
    Run();
    const size_t first = At("OpenVideo video\\intro0.twv video\\intro0.tws");
    const size_t second = At("OpenVideo video\\intro2.twv video\\intro2.tws");
    const size_t last = At("OpenVideo video\\intro7.twv video\\intro7.tws");
    ASSERT_LT(last, log.size());
    EXPECT_LT(first, second);
    EXPECT_EQ(log[first + 1], "CloseVideo");
    EXPECT_EQ(log[second + 1], "CloseVideo");
    // 2 frames of the first video, all 5 of the other two.
    EXPECT_EQ(subsystems.framesPlayed, 12);
    // The videos play after the sound starts and before the mouse is let through.
    EXPECT_LT(At("StartSoundEngine"), first);
    EXPECT_LT(last, At("UnblockMouseMessages"));
}

// A request from outside (the program's SIGINT and SIGTERM) ends the game as "Quit" does: the
// whole shutdown runs, the console history is saved, the lock is released, the exit code is 0.
TEST_F(GameAppTest, AQuitRequestEndsTheGameThroughItsOwnQuit)
{
    dir.Write("data/autoexec.con", "GameRate 30\n");
    subsystems.onCreateInterface = [] { Console().AddToHistory("GameRate 30"); };
    int frames = 0;
    quitRequested = [&frames] { return ++frames >= 3; };
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(outcome, EAppOutcome::Quit);
    EXPECT_GE(frames, 3);
    // Each frame's message dispatch pumps the lobby's sockets too.
    EXPECT_EQ(subsystems.socketPumps, frames);
    EXPECT_EQ(log.back(), "FreeFontTables");
    Settings().UseMemory();
    ASSERT_TRUE(Settings().OpenFiles(dir.File("user.reg"), dir.File("machine.reg")));
    std::string history;
    Settings().UserRoot().OpenKey("Console").QueryString("History", &history);
    EXPECT_NE(history.find("GameRate 30"), std::string::npos) << history;
    CSingleInstanceLock next;
    EXPECT_TRUE(next.Acquire(CGameApp::kInstanceLockName, Out()));
}

TEST_F(GameAppTest, SecondInstanceEndsAtOnceWithOneLine)
{
    CSingleInstanceLock first;
    ASSERT_TRUE(first.Acquire(CGameApp::kInstanceLockName, Out()));
    EXPECT_EQ(Run(), 1);
    EXPECT_EQ(outcome, EAppOutcome::SecondInstance);
    EXPECT_TRUE(log.empty());
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], "Torvane is already running: another instance holds its lock in " + Out() + ".");

    // Once the first instance is gone the game starts.
    first.Release();
    Run();
    EXPECT_EQ(outcome, EAppOutcome::Quit);
}

TEST_F(GameAppTest, BrokenInstallationStopsBeforeAnyWindow)
{
    struct SCase {
        const char* what;
        bool dataPath;
        std::string skip;
        const char* updateKey;
        bool crashHandlerFirst; // the data-path check comes before the crash handler
        std::string why;
    };
    const SCase cases[] = {
        {"no data path", false, "", kUpdateArchiveKeyText, false,
         "The machine settings " + dir.File("machine.reg") + " name no data folder."},
        {"update archive missing", true, "Update001.wd", kUpdateArchiveKeyText, true,
         "The game archive WDFiles\\Update001.wd is missing."},
        {"other archive missing", true, "Textures.wd", kUpdateArchiveKeyText, true,
         "The game archive WDFiles\\Textures.wd is missing."},
        {"update archive with another key", true, "", kOtherKey, true,
         "The game archive WDFiles\\Update001.wd is not the one this build expects."},
        {"update archive without a key", true, "", nullptr, true,
         "The game archive WDFiles\\Update001.wd is not the one this build expects."},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(Data() + "/WDFiles");
        std::filesystem::create_directories(Data() + "/WDFiles");
        WriteAllArchives(c.skip, c.updateKey);
        WriteMachineSettings(c.dataPath);
        log.clear();
        EXPECT_EQ(Run(), 1);
        EXPECT_EQ(outcome, EAppOutcome::NotInstalled);
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(log.back(),
                  "MessageBox Error: Torvane isn't properly installed.\nPlease reinstall program.\n" + c.why);
        EXPECT_FALSE(Has("CreateMainWindow"));
        EXPECT_FALSE(Has("InitWorld"));
        EXPECT_EQ(Has("InstallCrashHandler"), c.crashHandlerFirst);
    }
}

TEST_F(GameAppTest, ArchivesMayLieOutsideTheirFolder)
{
    // A bare "Textures.wd" in the data folder counts as installed.
    std::filesystem::rename(Data() + "/WDFiles/Textures.wd", Data() + "/Textures.wd");
    Run();
    EXPECT_EQ(outcome, EAppOutcome::Quit);
}

TEST_F(GameAppTest, NoDisplayDeviceHandsOverToSetup)
{
    struct SCase {
        ERendererType rendererType;
        std::vector<std::string> enumeration;
    };
    const SCase cases[] = {
        {ERendererType::None, {}},
        {ERendererType::OpenGL, {"EnumerateOpenGL"}},
        {ERendererType::Glide, {"EnumerateGlide"}},
        {ERendererType::Direct3D, {"CreateDirect3D", "EnumerateDirect3D", "ReleaseDirect3D"}},
        {ERendererType(7), {}}, // a number the settings may hold that names no renderer
    };
    subsystems.deviceIndex = -1;
    for (const SCase& c : cases) {
        SCOPED_TRACE(int(c.rendererType));
        subsystems.rendererType = c.rendererType;
        log.clear();
        started.clear();
        reports.clear();
        EXPECT_EQ(Run("-player Ann"), 1);
        EXPECT_EQ(outcome, EAppOutcome::NoDisplayDevice);

        // What ran between the screen font and the device choice: the renderer type's enumeration.
        const size_t font = At("CreateScreenFont");
        const size_t choose = At("ChooseDevice");
        ASSERT_LT(choose, log.size());
        EXPECT_EQ(CallLog(log.begin() + long(font) + 1, log.begin() + long(choose)), c.enumeration);
        // Then setup is started with the program's path, and the world layer is stopped; nothing
        // of the game itself starts.
        EXPECT_EQ(started, (std::vector<std::string>{dir.File("bin/setup"), dir.File("bin/torvane")}));
        EXPECT_EQ(CallLog(log.begin() + long(choose) + 1, log.end()),
                  (CallLog{"ReleasePickedObject", "ShutdownWorld"}));
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_NE(reports[0].find("display device"), std::string::npos);
        EXPECT_NE(reports[0].find(dir.File("bin/setup")), std::string::npos);
    }
    // Setup present: the report says it was started.
    setupStarts = true;
    reports.clear();
    Run();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("was started"), std::string::npos);
}

TEST_F(GameAppTest, ProcessorWithoutMMX)
{
    hasMMX = false;
    EXPECT_EQ(Run(), 1);
    EXPECT_EQ(outcome, EAppOutcome::NoMMX);
    EXPECT_EQ(log.back(), "MessageBox translateMainWndTitle: translateMMXProcessorRequired");
    EXPECT_FALSE(Has("CreateMainWindow"));
    EXPECT_EQ(UserDword("Processor", "CheckMMX"), 1u);

    // With the check switched off the game goes on.
    WriteUserSettings("[Processor]\n\"CheckMMX\"=dword:00000000\n");
    log.clear();
    Run();
    EXPECT_EQ(outcome, EAppOutcome::Quit);
    EXPECT_TRUE(Has("CreateMainWindow"));
}

TEST_F(GameAppTest, FullScreenIsKeptOnlyForOpenGLOnThePrimaryMonitor)
{
    struct SCase {
        SDeviceSummary device;
        bool kept;
    };
    const SCase cases[] = {
        {{ERendererType::OpenGL, true, 0, 1024, 768}, true},
        {{ERendererType::OpenGL, true, 1, 1024, 768}, true},    // the primary monitor
        {{ERendererType::OpenGL, true, 2, 1024, 768}, false},   // another monitor
        {{ERendererType::OpenGL, false, 0, 1024, 768}, false},  // windowed
        {{ERendererType::Direct3D, true, 0, 1024, 768}, false}, // not OpenGL
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.device.type) << " " << c.device.fullScreen << " " << c.device.monitor);
        subsystems.device = c.device;
        log.clear();
        Run();
        EXPECT_EQ(Has("SetWindowedStyle"), !c.kept);
        EXPECT_TRUE(Has(c.kept ? "CloseScene 0" : "CloseScene 1"));
        EXPECT_TRUE(Has("LayoutInterface 1024x768"));
    }
}

TEST_F(GameAppTest, SceneThatCannotOpenEndsWithTheTeardown)
{
    subsystems.sceneOpens = false;
    dir.Write("data/autoexec.con", "GameRate 40\n");
    EXPECT_EQ(Run(), 1);
    EXPECT_EQ(outcome, EAppOutcome::SceneFailed);
    const size_t open = At("OpenScene 0");
    ASSERT_LT(open, log.size());
    const CallLog after(log.begin() + long(open) + 1, log.end());
    const CallLog expected = {
        "UnblockMouseMessages", "ReleaseScreenFont",   "CloseScene 1",   "ReleaseDirect3D",
        "ShowCursor",           "ReleasePickedObject", "ShutdownWorld",  "ReleaseSharedLightTextures",
        "ReleaseAllMeshes",     "PurgeUnusedTextures", "FreeFontTables",
    };
    EXPECT_EQ(after, expected);
    // Nothing after the scene ran: no autoexec, no sound, no interface. The setup program is
    // started to choose a device that opens, as for a device that is not there.
    EXPECT_EQ(gameRate, 20u);
    EXPECT_EQ(started, (std::vector<std::string>{dir.File("bin/setup"), dir.File("bin/torvane")}));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], "Torvane cannot open its renderer on the chosen display device (800 x 600), and the setup "
                          "program " +
                              dir.File("bin/setup") + " that chooses a display device could not be started.");
    setupStarts = true;
    reports.clear();
    EXPECT_EQ(Run(), 1);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], "Torvane cannot open its renderer on the chosen display device (800 x 600); the setup "
                          "program " +
                              dir.File("bin/setup") + " was started to choose one.");
}

// Starts that cannot lead to a game end with exit code 1 and one line that says why, with what
// they started undone: no display to open the window on, the game data that every game needs
// missing, the first screen not shown.
TEST_F(GameAppTest, StartsThatCannotReachAGameEndWithOneLine)
{
    {
        SCOPED_TRACE("no display");
        window.noWindows = "there is no display";
        EXPECT_EQ(Run(), 1);
        EXPECT_EQ(outcome, EAppOutcome::NoWindow);
        EXPECT_EQ(reports, (std::vector<std::string>{"Torvane cannot open its window: there is no display."}));
        EXPECT_FALSE(Has("InitWorld"));
        EXPECT_TRUE(Has("ReleaseSharedLightTextures"));
        window.noWindows.clear();
    }
    {
        SCOPED_TRACE("missing game data");
        log.clear();
        reports.clear();
        subsystems.missingGameData = "The parameter file Parameters\\Torvane.par is missing or damaged.";
        EXPECT_EQ(Run(), 1);
        EXPECT_EQ(outcome, EAppOutcome::NotInstalled);
        const size_t init = At("InitWorld");
        ASSERT_LT(init, log.size());
        EXPECT_EQ(CallLog(log.begin() + long(init) + 1, log.end()),
                  (CallLog{"ShutdownWorld", "ReleaseSharedLightTextures", "HideSplash",
                           "MessageBox Error: Torvane isn't properly installed.\nPlease reinstall program.\n" +
                               subsystems.missingGameData}));
        subsystems.missingGameData.clear();
    }
    {
        SCOPED_TRACE("no first screen");
        log.clear();
        reports.clear();
        subsystems.firstScreenFailure = "Torvane cannot start the sample level.";
        EXPECT_EQ(Run(), 1);
        EXPECT_EQ(outcome, EAppOutcome::FirstScreenFailed);
        EXPECT_EQ(reports, (std::vector<std::string>{subsystems.firstScreenFailure}));
        const size_t layout = At("LayoutInterface");
        ASSERT_LT(layout, log.size());
        const CallLog after(log.begin() + long(layout) + 1, log.end());
        ASSERT_GE(after.size(), 2u);
        EXPECT_EQ(after[0], "DestroyInterface");
        EXPECT_EQ(after[1], "StopInput");
        EXPECT_TRUE(Has("ShutdownWorld"));
    }
}

} // namespace
