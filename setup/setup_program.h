#pragma once
// The setup program from start to end: one instance at a time, the installation checks, the
// language files, the hidden main window, the display devices of the three renderers (as the
// game enumerates them, switched by "Graphics\Enumeration"), the main dialog, and after OK the
// start of the program named on the command line (the game hands over its own path when it has
// no usable display device).
//
// Depends on the settings, the file system, the translations, the renderers and the dialogs.

#include "setup/setup_dialog.h"

#include <functional>
#include <string>
#include <vector>

class IWindowSystem;
class IVoiceCodecs;

struct SSetupEnvironment {
    IWindowSystem* window = nullptr;
    // The settings files (empty: keep the settings as they are, e.g. in memory for tests).
    std::string userSettingsPath;
    std::string machineSettingsPath;
    // The folder of the single-instance lock (empty: the output folder the settings name).
    std::string lockFolder;
    // Starts the program (path, arguments); false when it could not start. Default: a child
    // process.
    std::function<bool(const std::string&, const std::vector<std::string>&)> startProgram;
    // Shows a message box; default: platform::ShowMessageBox.
    std::function<int(const std::string&, const std::string&, platform::EMessageButtons)> messageBox;
    // Runs the main dialog; default: platform::RunModalDialog.
    DialogRunner runDialog;
    IVoiceCodecs* voice = nullptr;
};

// Exit codes of the program.
constexpr int kSetupDone = 0;         // finished, or another setup was already running
constexpr int kSetupNotInstalled = 1; // the data is not installed
constexpr int kSetupStartFailed = 2;  // the chosen program could not be started
constexpr int kSetupNoDisplay = 3;    // no dialog could be shown (no display)

// Runs setup. The command line is the program to start after OK followed by its arguments
// (empty: nothing is started).
int SetupMain(const std::vector<std::string>& commandLine, SSetupEnvironment& environment);
