#pragma once
// The program's start-up and shutdown. CGameApp::Run takes the program from nothing to the frame
// loop and back, in a fixed order:
//
// Before anything else (what must hold before the game may start at all):
//   the settings files; one instance only (a lock file in the output folder; a second start
//   ends at once); the installation's data path; the crash handler; the start-up picture; the
//   file system; the game archives; the console with its history and commands; the pacing.
// Start-up:
//   keep the machine awake; lookup tables; console output; language files; the processor check
//   ("Processor"/"CheckMMX"); light textures, window system, monitors; the world layer; cursor
//   hidden, mouse blocked, game record reset; the 640 x 480 main window; picture hidden, screen
//   font; the display devices and the choice of one (none: hand over to the setup program and
//   end); window style; "Sound" settings; interface size; the scene; the sound engine;
//   "@autoexecEx.con" and "@autoexec.con"; the intro videos ("Intro"/"ShowOnStart"); mouse
//   unblocked, view and camera reset; input; the command line ("-player"); the interface.
// The frame loop, until "Quit".
// Shutdown, in reverse: interface, input; screen font, sound, scene, Direct3D, cursor, picked
//   object, world layer, light textures and meshes, textures, font tables; then the console
//   history is saved and the instance lock released.
//
// The services of the other subsystems come in as SAppServices; the window system, the clock and
// the process-level actions (crash handler, starting a program, reports) can be replaced for
// tests.

#include "core/app/app_services.h"
#include "core/app/game_pacing.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CSingleInstanceLock;
class CSplashScreen;
class IWindowSystem;

struct SAppEnvironment {
    // The settings files; both empty: the settings stay as they are (tests fill them in memory).
    std::string userSettingsPath;
    std::string machineSettingsPath;
    // The program's own file (the setup program and the start-up picture are found beside it).
    std::string programPath;
    bool processorHasMMX = true;
    // Process-level actions; empty ones do the real thing.
    std::function<void(const std::string& outputFolder)> installCrashHandler;
    std::function<bool(const std::string& path, const std::vector<std::string>& args)> startProgram;
    // A plain report for the user (stderr by default).
    std::function<void(const std::string& text)> report;
    // Asked once a frame: true ends the game through its own quit, as "Quit" does (the program
    // answers true after a SIGINT or SIGTERM). Empty: never.
    std::function<bool()> quitRequested;
};

// How a run ended. A game that quit ends with exit code 0; every start that was refused ends
// with 1, after one line on the terminal that says why.
enum class EAppOutcome {
    NotRun,
    SecondInstance, // another instance holds the lock
    NotInstalled,   // data path or archives missing
    NoMMX,
    NoDisplayDevice, // handed over to the setup program
    SceneFailed,     // the renderer could not be opened
    Quit,            // the frame loop ended
};

class CGameApp : private IGameLoopHooks {
public:
    // The single-instance lock's name (a file "<name>.lock" in the output folder).
    static constexpr const char* kInstanceLockName = "Halcyra";
    // The parameter file whose key tells game data apart between peers.
    static constexpr const char* kParameterFile = "Parameters\\torvane.par";
    static constexpr int kIntroVideos = 8;

    CGameApp(IWindowSystem& window, const SAppServices& services, SAppEnvironment environment,
             IClock& clock = SystemClock());
    ~CGameApp() override;
    CGameApp(const CGameApp&) = delete;
    CGameApp& operator=(const CGameApp&) = delete;

    // Runs the whole program; the exit code (0 after a quit, 1 for a refused start).
    int Run(const char* commandLine);
    EAppOutcome GetOutcome() const { return m_outcome; }
    CGamePacing& Pacing() { return m_pacing; }

private:
    struct SSoundSettings {
        uint32_t frequency = 22050;
        uint32_t type = 2;
        uint32_t hardwareChannels = 16;
        uint32_t softwareChannels = 16;
    };

    // The display device start-up settled on.
    struct SDisplayChoice {
        int deviceIndex = -1;
        SDeviceSummary device;
        bool fullScreenKept = false;
    };

    bool StartBeforeMain();
    int RunMain(const char* commandLine);
    // The phases of RunMain, in order; those returning bool end the start-up with false.
    void PrepareSubsystems();
    bool CheckProcessor();
    void OpenMainWindow();
    void EnumerateDisplayDevices();
    bool ChooseDisplay(SDisplayChoice* out);
    SSoundSettings ReadSoundSettings();
    bool OpenScene(const SDisplayChoice& display);
    bool StartSound(const SSoundSettings& sound);
    void RunStartScripts();
    void StartInterface(const char* commandLine, const SDisplayChoice& display);
    // The installation message, with the reason on a line of its own.
    void RefuseInstallation(const std::string& why);
    void HandOverToSetup();
    void PlayIntroVideos();
    void Teardown(bool fullScreenKept, bool soundStarted);
    void FinishAfterMain();
    void Report(const std::string& text);

    // IGameLoopHooks: the loops reach the services through these.
    bool IsNetworkGame() override;
    bool IsSessionPaused() override;
    uint32_t SessionAllowedTick() override;
    bool DispatchMessages() override;
    void RunInterfaceFrame() override;
    void SmoothCamera() override;
    void DrawFrame() override;
    void NetworkTick() override;
    void UpdateAmbientSounds() override;
    void RunScheduledCommands() override;
    void StepCamera() override;
    void GameStep() override;

    IWindowSystem& m_window;
    SAppServices m_services;
    SAppEnvironment m_environment;
    CGamePacing m_pacing;
    EAppOutcome m_outcome = EAppOutcome::NotRun;
    std::string m_outputFolder;
    std::unique_ptr<CSingleInstanceLock> m_instanceLock;
    std::unique_ptr<CSplashScreen> m_splash;
    bool m_consoleReady = false;
};

// The program file name the system gives a program the string table names in its Windows form
// ("Setup.exe" -> "setup").
std::string NativeProgramName(const std::string& name);
