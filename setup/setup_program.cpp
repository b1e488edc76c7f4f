/*
 * Runs the setup program from its start to the launch of the game. SetupMain opens the settings,
 * takes the single-instance lock, checks the installation, prepares the hidden main window and the
 * renderers, lists the display devices and shows the dialog; an accepted choice then starts the
 * program named on the command line. The order matters, since each stage uses what the earlier
 * ones set up: the lock folder can come from the settings, the archives from the mounted file
 * system and the captions from the language files. SSetupEnvironment can replace the message box,
 * the dialog runner, the program start and the paths.
 */
#include "setup/setup_program.h"

#include "build_config.h"
#include "core/app/installation_check.h"
#include "core/app/splash_screen.h"
#include "core/app/system_services.h"
#include "core/io/files/file_system.h"
#include "core/io/files/file_system_setup.h"
#include "core/text/code_page.h"
#include "core/text/translation.h"
#include "platform/process/process.h"
#include "platform/settings/settings.h"
#include "platform/window/main_window.h"
#include "render/direct3d/direct3d_renderer.h"
#include "render/glide/glide_renderer.h"
#include "render/graphics_device.h"
#include "render/opengl/opengl_renderer.h"
#include "render/renderer.h"
#include "render/renderer_core_service.h"
#include "scene/mesh/mesh.h"
#include "setup/renderer_test.h"

#include <cstdio>
#include <filesystem>

using namespace platform;

namespace {

constexpr const char* kInstanceLockName = "Halcyra Setup";

std::string TranslateText(const char* key) { return ToUtf8(Translate(key)); }

std::string OutputFolder()
{
    // Falls back to the built-in folder when the setting is missing, is not a string or is empty.
    SSettingValue value;
    std::string output;
    if (!Settings().Section("FileSystem").Find("OutputDir", &value) || !value.GetString(&output) || output.empty())
        output = TORVANE_DEFAULT_OUTPUT_DIR;
    return output;
}

// The display devices of every renderer whose switch is on, in the order Glide, Direct3D,
// OpenGL.
void EnumerateDevices(IWindowSystem& window)
{
    CRendererCoreService renderer;
    CSettingsSection switches = Settings().Section("Graphics\\Enumeration");
    // Each renderer is listed unless its switch is stored as 0.
    if (switches.ReadDword("Glide", 1) != 0)
        renderer.EnumerateGlide();
    if (switches.ReadDword("Direct3D", 1) != 0) {
        // Direct3D has to exist while its devices are listed and is released straight afterwards.
        renderer.CreateDirect3D();
        renderer.EnumerateDirect3D();
        renderer.ReleaseDirect3D();
    }
    if (switches.ReadDword("OpenGL", 1) != 0)
        renderer.EnumerateOpenGL(window);
}

} // namespace

int SetupMain(const std::vector<std::string>& commandLine, SSetupEnvironment& env)
{
    auto message = [&](const std::string& text, const std::string& caption, EMessageButtons buttons) {
        return env.messageBox ? env.messageBox(text, caption, buttons) : ShowMessageBox(text, caption, buttons);
    };
    CSettings& settings = Settings();
    // Must come before the lock, because OutputFolder reads these settings. One given path is
    // enough to open both files.
    if (!env.userSettingsPath.empty() || !env.machineSettingsPath.empty())
        settings.OpenFiles(env.userSettingsPath, env.machineSettingsPath);

    // One setup at a time; a second one ends quietly.
    const std::string lockFolder = env.lockFolder.empty() ? OutputFolder() : env.lockFolder;
    // With an error code, a folder that cannot be created does not throw; Acquire then decides
    // whether setup goes on.
    std::error_code error;
    std::filesystem::create_directories(lockFolder, error);
    // Lives until SetupMain returns, so it still exists while the dialog is open and the game is
    // being started.
    CSingleInstanceLock lock;
    if (!lock.Acquire(kInstanceLockName, lockFolder))
        return kSetupDone;

    const std::string notInstalled = "Game isn't properly installed.\nPlease reinstall program.";
    if (!CheckInstalledDataPath(settings)) {
        message(notInstalled, "Error", EMessageButtons::Ok);
        return kSetupNotInstalled;
    }
    IWindowSystem& window = *env.window;
    CSplashScreen splash(window, settings, ProgramFolder());
    MountProgramFileSystem(FileSystem(), settings);
    std::string problem;
    // Needs the file system mounted just above, and names the problem it found for the message.
    if (!CheckInstalledArchives(FileSystem(), &problem)) {
        // Takes the picture away before the message is shown.
        splash.Hide();
        message(notInstalled + "\n" + problem + ".", "Error", EMessageButtons::Ok);
        return kSetupNotInstalled;
    }

    // Messages before this point are plain English text; those after it go through translation
    // keys.
    LoadLanguageFiles();
    // The main window stays hidden (renderer tests draw on it); the picture goes first, so that
    // its window does not become the main window.
    splash.Hide();
    window.RegisterMainWindowClass();
    window.CreateMainWindow(640, 480, TranslateText("translateSetupCaption"));
    CRendererCoreService().EnumerateMonitors();
    SetMeshTextureFolder("Textures");
    // The renderers a test opens: the game's own three.
    SetRendererBackEnd(ERendererType::Direct3D, &Direct3DBackEnd());
    SetRendererBackEnd(ERendererType::Glide, &GlideBackEnd());
    SetRendererBackEnd(ERendererType::OpenGL, &OpenGLBackEnd());
    CRendererTest rendererTest(window);
    // The cast can turn a very large stored number negative, which SetFrames makes 0: 4294967295
    // becomes -1 and then 0 frames.
    rendererTest.SetFrames(int(settings.Section("Graphics\\Setup").ReadDword("TestLength", 400)));
    EnumerateDevices(window);

    int result = kSetupDone;
    // A null first entry means that no renderer listed a device. The user is told so, and the
    // result is still kSetupDone.
    if (DeviceAt(0) != nullptr) {
        SSetupDialogServices services;
        services.translate = [](const char* key) { return TranslateText(key); };
        CRefString version;
        GetVersionText(version);
        // A null text must not reach std::string, which cannot be built from one.
        services.version = version.GetText() != nullptr ? version.GetText() : "";
        services.rendererTest = &rendererTest;
        services.voice = env.voice;
        const int chosen = RunSetupDialog(services, env.runDialog);
        if (chosen == kDialogNotShown) {
            std::fprintf(stderr, "The setup program cannot show its dialog: there is no display.\n");
            result = kSetupNoDisplay;
        } else if (chosen >= 0 && !commandLine.empty()) {
            const std::vector<std::string> args(commandLine.begin() + 1, commandLine.end());
            const bool started =
                env.startProgram ? env.startProgram(commandLine[0], args) : CChildProcess().Start(commandLine[0], args);
            if (!started) {
                message(commandLine[0] + " could not be started.", TranslateText("translateSetupCaption"),
                        EMessageButtons::Ok);
                result = kSetupStartFailed;
            }
        }
    } else {
        message(TranslateText("translateSetupNo3DHardwareDetected"), TranslateText("translateSetupCaption"),
                EMessageButtons::Ok);
    }
    // Comes last because the dialog and the renderer test work on the listed devices.
    ReleaseDeviceList();
    return result;
}
