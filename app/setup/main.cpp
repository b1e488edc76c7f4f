// The setup program: chooses the display device and mode, the sound type and the intro, autorun
// and voice options for the game, and then starts the program named on its command line (the
// game hands over its own path when it finds no usable display device).
#include "build_config.h"
#include "platform/process/process.h"
#include "platform/settings/settings.h"
#include "platform/window/main_window.h"
#include "setup/setup_program.h"
#include "setup/voice_codecs.h"

#include <memory>

int main(int argc, char** argv)
{
    std::vector<std::string> commandLine(argv + 1, argv + argc);
    std::unique_ptr<IWindowSystem> window = CreateSdlWindowSystem();
    // The network game's voice service: its codecs and its check of the audio devices.
    CVoiceServiceCodecs voice;
    SSetupEnvironment environment;
    environment.window = window.get();
    environment.userSettingsPath = DefaultUserSettingsPath();
    environment.machineSettingsPath = MachineSettingsPath(TORVANE_DEFAULT_DATA_DIR);
    environment.voice = &voice;
    return SetupMain(commandLine, environment);
}
