/*
 * Takes the game from process start through the frame loop to shutdown, driving the window system
 * and the subsystem services in a fixed order. Run calls StartBeforeMain, then RunMain if that
 * succeeded, and FinishAfterMain in either case; m_outcome records how the run ended and decides
 * the exit code. CGameApp is also the hook object of its own CGamePacing, whose main-thread loop
 * and game thread call back into the services through the small methods at the end. Console
 * commands are plain functions, so they find the running program through two file-level pointers
 * that start-up sets and shutdown clears.
 */
#include "core/app/game_app.h"

#include "build_config.h"
#include "core/app/command_line.h"
#include "core/app/installation_check.h"
#include "core/app/splash_screen.h"
#include "core/app/system_services.h"
#include "core/console/console.h"
#include "core/console/console_entry.h"
#include "core/io/files/file_system.h"
#include "core/io/files/file_system_setup.h"
#include "core/text/code_page.h"
#include "core/text/name_hash.h"
#include "core/text/resource_path.h"
#include "core/text/translation.h"
#include "platform/cpu/cpu_info.h"
#include "platform/crash/crash_handler.h"
#include "platform/process/process.h"
#include "platform/settings/settings.h"
#include "platform/window/main_window.h"

#include <cctype>
#include <cstdio>
#include <filesystem>

namespace {

// The running program's pacing, for the console commands (registered once per process).
CGamePacing* g_pacing = nullptr;
// The running program's world layer, for "AI.local".
IWorldLayer* g_world = nullptr;

int32_t TakeControlCommand(int32_t index) { return g_world != nullptr ? g_world->TakeControl(index) : 0; }

void GameRateCommand(uint32_t rate)
{
    // The command stays registered after the program object is gone, so it must cope with a null
    // pointer. A rate outside the pacing's range changes nothing.
    if (g_pacing != nullptr)
        g_pacing->ConsoleGameRate(rate);
}

int32_t GraphRateCommand(int32_t rate)
{
    if (g_pacing != nullptr)
        g_pacing->ConsoleGraphRate(rate);
    // The result is 1 whether or not the pacing took the rate.
    return 1;
}

int32_t GraphMinRateCommand(int32_t rate)
{
    if (g_pacing != nullptr)
        g_pacing->ConsoleGraphMinRate(rate);
    return 1;
}

void QuitCommand()
{
    if (g_pacing != nullptr)
        g_pacing->PostQuit();
}

// The ranges given to the console are the same limits the pacing checks again in its Console...
// methods, so both must change together.
void RegisterShellCommands()
{
    CConsoleEntry()
        .MakeCommandDword(&GameRateCommand, "GameRate")
        .SetRangeDword(CGamePacing::kMinRate, CGamePacing::kMaxRate)
        .Register();
    CConsoleEntry()
        .MakeIntCommandInt(&GraphRateCommand, "GraphRate")
        .SetRange(CGamePacing::kMinRate, CGamePacing::kMaxRate)
        .Register();
    CConsoleEntry()
        .MakeIntCommandInt(&GraphMinRateCommand, "GraphMinRate")
        .SetRange(CGamePacing::kMinRate, CGamePacing::kMaxRate)
        .Register();
    CConsoleEntry().MakeIntCommandInt(&TakeControlCommand, "AI.local").Register();
    CConsoleEntry().MakeCommand(&QuitCommand, "Quit").Register();
}

std::string ResourceText(uint32_t id, const char* fallback)
{
    CRefString text;
    return LoadResourceString(id, &text) ? std::string(text.GetText()) : std::string(fallback);
}


// Keeps the final slash, so a file name can be appended directly: "bin/game" gives "bin/". A path
// without a slash gives an empty string, which makes the appended name relative to the working
// directory.
std::string FolderOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

} // namespace

std::string NativeProgramName(const std::string& name)
{
    // "Setup.exe" has 9 characters, is cut to 5 and becomes "setup". The size test leaves a name
    // that is nothing but ".exe" whole, and only A to Z are lowered, so the bytes of UTF-8 letters
    // stay as they are.
    std::string out = name;
    if (out.size() > 4 && EqualsNoCaseText(out.c_str() + out.size() - 4, ".exe") != 0)
        out.resize(out.size() - 4);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return out;
}

// The pacing receives this object while it is still being built. That works because its
// constructor only stores the reference, and the services its hooks use are initialised before it.
CGameApp::CGameApp(IWindowSystem& window, const SAppServices& services, SAppEnvironment environment, IClock& clock)
    : m_window(window), m_services(services), m_environment(std::move(environment)), m_pacing(*this, clock)
{
}

CGameApp::~CGameApp()
{
    // Cleared only while it still points at this object's pacing, so destroying one app does not
    // cut off another that has registered itself since.
    if (g_pacing == &m_pacing)
        g_pacing = nullptr;
    if (g_world == m_services.world)
        g_world = nullptr;
}

void CGameApp::Report(const std::string& text)
{
    if (m_environment.report) {
        m_environment.report(text);
        return;
    }
    std::fprintf(stderr, "%s\n", text.c_str());
    std::fflush(stderr);
}

int CGameApp::Run(const char* commandLine)
{
    if (StartBeforeMain())
        RunMain(commandLine);
    // Runs after a refused start too, because the instance lock and the start-up picture may
    // already exist by then.
    FinishAfterMain();
    // RunMain's own return value is not used; only an outcome of Quit gives exit code 0.
    return m_outcome == EAppOutcome::Quit ? 0 : 1;
}

bool CGameApp::StartBeforeMain()
{
    CSettings& settings = Settings();
    if (!m_environment.userSettingsPath.empty() || !m_environment.machineSettingsPath.empty())
        settings.OpenFiles(m_environment.userSettingsPath, m_environment.machineSettingsPath);

    // One instance only. The lock lives in the output folder, so it is found before the file
    // system exists: the folder the settings name (without writing a default yet), else the
    // build's one.
    SSettingValue value;
    std::string output;
    // A missing value, one that is not a string and an empty one all lead to the build's folder,
    // so an empty setting never reaches output.back() below.
    if (!settings.Section("FileSystem").Find("OutputDir", &value) || !value.GetString(&output) || output.empty())
        output = TORVANE_DEFAULT_OUTPUT_DIR;
    // This overload reports failure through error instead of throwing, so start-up goes on to the
    // lock either way.
    std::error_code error;
    std::filesystem::create_directories(output, error);
    m_outputFolder = output.back() == '/' ? output : output + "/";
    m_instanceLock = std::make_unique<CSingleInstanceLock>();
    if (!m_instanceLock->Acquire(kInstanceLockName, output)) {
        m_outcome = EAppOutcome::SecondInstance;
        Report("Torvane is already running: another instance holds its lock in " + output + ".");
        return false;
    }

    ReadOsVersion();
    if (!CheckInstalledDataPath(settings)) {
        const std::string& machine = m_environment.machineSettingsPath;
        RefuseInstallation("The machine settings" + (machine.empty() ? std::string() : " " + machine) +
                           " name no data folder.");
        return false;
    }
    if (m_environment.installCrashHandler)
        m_environment.installCrashHandler(m_outputFolder);
    else
        InstallCrashHandler(m_outputFolder);

    // Created after the data path check, so a refusal there has no picture to hide, while one for
    // missing archives does.
    m_splash = std::make_unique<CSplashScreen>(m_window, settings, FolderOf(m_environment.programPath));

    MountProgramFileSystem(FileSystem(), settings);
    std::string problem;
    if (!CheckInstalledArchives(FileSystem(), &problem)) {
        // toupper is undefined for negative values, hence the cast through unsigned char.
        problem[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(problem[0])));
        RefuseInstallation(problem + ".");
        return false;
    }

    LoadConsoleHistory();
    // Tells FinishAfterMain that the history was loaded. Without it, a start refused earlier would
    // save a history that was never read.
    m_consoleReady = true;
    RegisterShellCommands();
    // Until these two pointers are set, the commands just registered find no program and do
    // nothing.
    g_pacing = &m_pacing;
    g_world = m_services.world;
    CpuInfo();
    return true;
}

void CGameApp::RefuseInstallation(const std::string& why)
{
    m_outcome = EAppOutcome::NotInstalled;
    // The data path check can fail before the picture has been created.
    if (m_splash)
        m_splash->Hide();
    m_window.ShowMessageBox(ResourceText(8000, "Torvane isn't properly installed.\nPlease reinstall program.") + "\n" +
                                why,
                            ResourceText(8001, "Error"), EMessageBoxIcon::Error);
}

// Start-up after the installation checks, one phase after the other; a phase that cannot go on
// sets the outcome and has undone what the phases before it started.
int CGameApp::RunMain(const char* commandLine)
{
    PrepareSubsystems();
    if (!CheckProcessor())
        return 0;
    if (!OpenMainWindow())
        return 0;
    EnumerateDisplayDevices();
    SDisplayChoice display;
    if (!ChooseDisplay(&display))
        return 0;
    const SSoundSettings sound = ReadSoundSettings();
    if (!OpenScene(display))
        return 0;
    // Remembered for Teardown, which must not stop a sound engine that never started.
    const bool soundStarted = StartSound(sound);
    RunStartScripts();
    PlayIntroVideos();
    // When the interface fails, the outcome set by StartInterface stands and the loop is skipped,
    // but the same shutdown follows.
    if (StartInterface(commandLine, display)) {
        m_pacing.RunRenderLoop();
        m_outcome = EAppOutcome::Quit;
    }

    // Interface and input end here rather than in Teardown, because OpenScene also calls Teardown
    // on failure, when neither has been started.
    m_services.gameInterface->DestroyInterface();
    m_services.toolkit->StopInput();
    Teardown(display.fullScreenKept, soundStarted);
    return 0;
}

void CGameApp::PrepareSubsystems()
{
    KeepSystemAwake(kAwakeContinuous | kAwakeSystemRequired | kAwakeDisplayRequired);
    m_services.world->InitHashTables();
    // The callback holds this object, so it must not outlive it; FinishAfterMain removes it with
    // ClearOutput.
    Console().SetOutput([this](const char16_t* text) { m_services.gameInterface->ShowConsoleLine(text); });
    LoadLanguageFiles();
}

bool CGameApp::CheckProcessor()
{
    // Setting "CheckMMX" to 0 skips the check whatever the processor has; a missing setting counts
    // as 1.
    if (Settings().Section("Processor").ReadDword("CheckMMX", 1) == 0 || m_environment.processorHasMMX)
        return true;
    // The picture exists here, since RunMain is reached only when StartBeforeMain returned true.
    m_splash->Hide();
    m_window.ShowMessageBox(ToUtf8(Translate("translateMMXProcessorRequired")),
                            ToUtf8(Translate("translateMainWndTitle")), EMessageBoxIcon::Information);
    m_outcome = EAppOutcome::NoMMX;
    return false;
}

// False, with the outcome set and what it started undone, when there is no display to open the
// window on, or the world layer found game data missing without which no game can be played.
bool CGameApp::OpenMainWindow()
{
    const SAppServices& s = m_services;
    s.scene->LoadSharedLightTextures();
    if (!m_window.RegisterMainWindowClass()) {
        s.scene->ReleaseSharedLightTextures();
        m_splash->Hide();
        m_outcome = EAppOutcome::NoWindow;
        Report("Torvane cannot open its window: " + m_window.WhyNoWindows() + ".");
        return false;
    }
    s.renderer->EnumerateMonitors();
    s.world->InitWorld();
    if (const std::string missing = s.world->MissingGameData(); !missing.empty()) {
        // Undoes the steps above in reverse order. RefuseInstallation hides the picture, and the
        // cursor has not been hidden yet, so the message box can be used normally.
        s.world->ShutdownWorld();
        s.scene->ReleaseSharedLightTextures();
        RefuseInstallation(missing);
        return false;
    }

    m_window.ShowCursor(false);
    m_window.BlockMouseMessages();
    s.world->ResetGameRecord();

    if (!m_window.CreateMainWindow(IWindowSystem::kDefaultWidth, IWindowSystem::kDefaultHeight,
                                   ToUtf8(Translate("translateMainWndTitle")))) {
        // Takes back the ShowCursor(false) above; a failure before that point has no cursor to
        // restore.
        m_window.ShowCursor(true);
        s.world->ShutdownWorld();
        s.scene->ReleaseSharedLightTextures();
        m_splash->Hide();
        m_outcome = EAppOutcome::NoWindow;
        Report("Torvane cannot open its window: " + m_window.WhyNoWindows() + ".");
        return false;
    }
    // Installed before ShowMainWindow, so an activation that comes with showing the window already
    // reaches the input and the renderer.
    m_window.SetActivationHooks({[this](bool active) { m_services.toolkit->SetInputActive(active); },
                                 [this] { m_services.renderer->OnWindowActivate(); },
                                 [this] { m_services.renderer->OnWindowDeactivate(); }});
    s.toolkit->SubclassMainWindow(m_window);
    s.network->DeriveDataCompatibility(kParameterFile);
    m_window.ShowMainWindow();

    m_splash->Hide();
    s.renderer->CreateScreenFont();
    return true;
}

// Lists again the devices of the default device's renderer type only.
void CGameApp::EnumerateDisplayDevices()
{
    IRendererCore& renderer = *m_services.renderer;
    switch (renderer.GetDefaultRendererType()) {
    case ERendererType::OpenGL:
        renderer.EnumerateOpenGL(m_window);
        break;
    case ERendererType::Glide:
        renderer.EnumerateGlide();
        break;
    case ERendererType::Direct3D:
        // The Direct3D object is created just for listing the devices and released straight after.
        renderer.CreateDirect3D();
        renderer.EnumerateDirect3D();
        renderer.ReleaseDirect3D();
        break;
    default:
        break;
    }
}

bool CGameApp::ChooseDisplay(SDisplayChoice* out)
{
    const SAppServices& s = m_services;
    out->deviceIndex = s.renderer->ChooseDevice();
    if (out->deviceIndex < 0) {
        HandOverToSetup("has no usable display device");
        s.renderer->ReleasePickedObject();
        s.world->ShutdownWorld();
        m_outcome = EAppOutcome::NoDisplayDevice;
        return false;
    }
    // Full screen stays only for an OpenGL device set to full screen on the primary monitor (or
    // on none in particular); every other device starts in a window.
    out->device = s.renderer->GetDevice(out->deviceIndex);
    const SDeviceSummary& device = out->device;
    // An OpenGL device with fullScreen set and monitor 0 keeps full screen without asking
    // IsPrimaryMonitor. The same device on a secondary monitor, or a Direct3D one, gets false and
    // a window. Teardown needs the result later to close the scene.
    out->fullScreenKept = device.type == ERendererType::OpenGL && device.fullScreen &&
                          (device.monitor == 0 || s.renderer->IsPrimaryMonitor(device.monitor));
    if (!out->fullScreenKept)
        m_window.SetWindowedStyle();
    return true;
}

CGameApp::SSoundSettings CGameApp::ReadSoundSettings()
{
    SSoundSettings sound;
    const CSettingsSection section = Settings().Section("Sound");
    // Each field's default from the struct serves as the fallback, so a missing "Frequency" leaves
    // 22050.
    sound.frequency = section.ReadDword("Frequency", sound.frequency);
    sound.type = section.ReadDword("SoundType", sound.type);
    sound.hardwareChannels = section.ReadDword("HardwareChannels", sound.hardwareChannels);
    sound.softwareChannels = section.ReadDword("SoftwareChannels", sound.softwareChannels);
    return sound;
}

bool CGameApp::OpenScene(const SDisplayChoice& display)
{
    const SAppServices& s = m_services;
    // The size comes from the chosen device, so ChooseDisplay must have run first.
    s.gameInterface->SetInterfaceScreenSize(display.device.width, display.device.height);
    s.toolkit->EnsureInterfaceKey();
    if (s.scene->OpenScene(display.deviceIndex, m_window))
        return true;
    // Normally StartInterface lifts the block set in OpenMainWindow; this path never gets there.
    m_window.UnblockMouseMessages();
    m_outcome = EAppOutcome::SceneFailed;
    // Sound starts only after the scene, so there is none to stop. Tearing down before the
    // handover means the setup program starts once the scene has been closed.
    Teardown(display.fullScreenKept, false);
    // As for a device that is not there: the setup program lets the player choose one that works.
    HandOverToSetup("cannot open its renderer on the chosen display device (" + std::to_string(display.device.width) +
                    " x " + std::to_string(display.device.height) + ")");
    return false;
}

// Sound type 0 means no sound; the engine numbers the other types from 0.
bool CGameApp::StartSound(const SSoundSettings& sound)
{
    if (sound.type == 0)
        return false;
    // The default type 2 is passed as 1. The zero test above also keeps the unsigned subtraction
    // from wrapping to 4294967295.
    m_services.sound->StartSoundEngine(sound.frequency, sound.type - 1, sound.hardwareChannels, sound.softwareChannels);
    return true;
}

// The start scripts are the player's own and usually absent: only those that exist run (and
// one that exists but cannot be read is reported by the console).
void CGameApp::RunStartScripts()
{
    // The order matters: "autoexec.con" runs last, so its value stands where both scripts set the
    // same thing.
    for (const char* name : {"autoexecEx.con", "autoexec.con"}) {
        SFileInfo info;
        if (FileSystem().FindFile(name, &info) != nullptr)
            ExecuteConsoleLine((std::string("@") + name).c_str(), 0);
    }
}

// False, with the outcome set and the line that says why, when the first screen cannot be shown;
// the caller then tears down as after the frame loop.
bool CGameApp::StartInterface(const char* commandLine, const SDisplayChoice& display)
{
    const SAppServices& s = m_services;
    m_window.UnblockMouseMessages();
    s.scene->ResetVisibleArea();
    s.renderer->ResetCamera();
    // Handles the messages queued during start-up and the videos before input starts.
    m_window.DrainMessages();

    s.toolkit->StartInput();
    // Must come before CreateInterface, so that a loaded profile can skip its screen before the
    // interface is built.
    ApplyCommandLine(commandLine, *s.profiles, *s.gameInterface);
    s.gameInterface->CreateInterface();
    {
        // The braces end the hold with the layout, before the render loop begins to take frames.
        CGamePacing::CFrameHold frame(m_pacing);
        s.gameInterface->LayoutInterface(display.device.width, display.device.height);
    }
    if (const std::string failure = s.gameInterface->FirstScreenFailure(); !failure.empty()) {
        // A game thread the failed start left running ends before the teardown.
        m_pacing.SetGameThreadRunning(false);
        m_outcome = EAppOutcome::FirstScreenFailed;
        Report(failure);
        return false;
    }
    return true;
}

void CGameApp::PlayIntroVideos()
{
    if (Settings().Section("Intro").ReadDword("ShowOnStart", 1) == 0)
        return;
    // Tries "video\intro0.twv" with "video\intro0.tws" up to number 7. A video that does not open
    // is passed over, so a gap in the numbers does not end the series.
    for (int i = 0; i < kIntroVideos; ++i) {
        const std::string video = "video\\intro" + std::to_string(i) + ".twv";
        const std::string sound = "video\\intro" + std::to_string(i) + ".tws";
        if (!m_services.scene->OpenVideo(video.c_str(), sound.c_str()))
            continue;
        // Escape ends only the video that plays; the next one starts.
        while (m_services.scene->PlayVideoFrame() && !m_window.IsEscapeDown()) {
        }
        // Reached both when the video ends and when Escape stops it; a video that failed to open
        // skips it.
        m_services.scene->CloseVideo();
    }
}

void CGameApp::HandOverToSetup(const std::string& reason)
{
    const std::string program = m_environment.programPath;
    // With the program at "/games/torvane" and the name "Setup.exe", this gives "/games/setup".
    // The game's own path goes along as the only argument.
    const std::string setup = FolderOf(program) + NativeProgramName(ResourceText(8320, "Setup.exe"));
    const std::vector<std::string> args{program};
    bool started = false;
    if (m_environment.startProgram) {
        started = m_environment.startProgram(setup, args);
    } else {
        CChildProcess child;
        started = child.Start(setup, args);
    }
    if (started)
        Report("Torvane " + reason + "; the setup program " + setup + " was started to choose one.");
    else
        Report("Torvane " + reason + ", and the setup program " + setup +
               " that chooses a display device could not be started.");
}

// Shared by the normal end and a scene that failed to open, so it covers what the phases up to
// OpenScene started, plus the sound engine if the caller says it runs.
void CGameApp::Teardown(bool fullScreenKept, bool soundStarted)
{
    const SAppServices& s = m_services;
    s.renderer->ReleaseScreenFont();
    if (soundStarted)
        s.sound->StopSoundEngine();
    // Receives the opposite of the kept flag: true when the game ran in a window.
    s.scene->CloseScene(!fullScreenKept);
    s.renderer->ReleaseDirect3D();
    m_window.ShowCursor(true);
    s.renderer->ReleasePickedObject();
    s.world->ShutdownWorld();
    s.scene->ReleaseSharedLightTextures();
    s.scene->ReleaseAllMeshes();
    // Comes after the light textures and meshes are released, so that textures only they used can
    // count as unused.
    s.renderer->PurgeUnusedTextures();
    s.toolkit->FreeFontTables();
}

void CGameApp::FinishAfterMain()
{
    // Resetting the flag keeps a second call from saving the history again.
    if (m_consoleReady) {
        Console().ClearOutput();
        SaveConsoleHistory();
        m_consoleReady = false;
    }
    if (g_pacing == &m_pacing)
        g_pacing = nullptr;
    if (g_world == m_services.world)
        g_world = nullptr;
    m_splash.reset();
    // The lock goes last, so another instance cannot start while this one is still saving its
    // history.
    if (m_instanceLock)
        m_instanceLock->Release();
}

// ---- the loops' hooks -------------------------------------------------------------------------

bool CGameApp::IsNetworkGame() { return m_services.network->IsNetworkGame(); }
bool CGameApp::IsSessionPaused() { return m_services.network->IsSessionPaused(); }
// In a network game the game thread steps the world only while look-ahead plus this tick exceeds
// its own tick. With look-ahead 2 and an allowed tick of 100, tick 101 still steps the world and
// tick 102 does not.
uint32_t CGameApp::SessionAllowedTick() { return m_services.network->SessionAllowedTick(); }

// Runs at the top of each pass of the render loop, before the frame semaphore is taken. It returns
// true even on a quit request: PostQuit sets the flag the loop reads right after this call, so no
// further frame is drawn.
bool CGameApp::DispatchMessages()
{
    m_window.DrainMessages();
    m_services.lobby->PumpSockets();
    // A request from outside (the terminal's Ctrl+C, the system's SIGTERM) takes the way of "Quit".
    if (m_environment.quitRequested && m_environment.quitRequested())
        m_pacing.PostQuit();
    return true;
}

void CGameApp::RunInterfaceFrame() { m_services.gameInterface->RunInterfaceFrame(); }
void CGameApp::SmoothCamera() { m_services.renderer->SmoothCamera(); }
void CGameApp::DrawFrame() { m_services.scene->DrawFrame(); }
// Called by the render loop in a local game and by the game thread in a network game, in both
// cases while the caller holds the frame semaphore.
void CGameApp::NetworkTick() { m_services.network->NetworkTick(); }
// The game thread calls this with each tick; the render loop takes over while that thread is
// stopped or the game is paused.
void CGameApp::UpdateAmbientSounds() { m_services.sound->UpdateAmbientSounds(); }
// Runs on the game thread before the tick's world step, so a scheduled command can itself stop and
// restart that thread; SetGameThreadRunning handles that case.
void CGameApp::RunScheduledCommands() { Console().RunScheduled(-1); }
void CGameApp::StepCamera() { m_services.renderer->StepCamera(); }
void CGameApp::GameStep() { m_services.world->GameStep(); }
