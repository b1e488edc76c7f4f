// The game program: start-up, the frame loop until "Quit", shutdown.
//
// The subsystems that exist are wired in here; the others are represented by the services'
// default bodies (core/app/app_services.h), so that the program runs with what there is. Until
// a renderer exists no display device can be chosen, and the program says so and ends.
#include "build_config.h"
#include "core/app/game_app.h"
#include "core/text/ref_string.h"
#include "platform/cpu/cpu_info.h"
#include "platform/process/process.h"
#include "platform/settings/settings.h"
#include "platform/window/main_window.h"
#include "world/cell_lists.h"

#include <cstdio>
#include <string>

namespace {

// The world layer as far as it exists: its shutdown frees the cell lists.
class CProgramWorldLayer final : public IWorldLayer {
public:
    void ShutdownWorld() override { DeleteAllCellLists(); }
    // The game thread's tick. The game step of the game flow is connected here once it exists.
    void GameStep() override { TickGameFlow(); }

private:
    void TickGameFlow() {}
};

// Until the game interface exists, console output goes to the terminal.
class CTerminalConsole final : public IGameInterface {
public:
    void ShowConsoleLine(const char16_t* text) override
    {
        CRefString line = ToNarrowString(text);
        std::fputs(line.GetText(), stdout);
        std::fflush(stdout);
    }
};

std::string JoinArguments(int argc, char** argv)
{
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            line += ' ';
        line += argv[i];
    }
    return line;
}

} // namespace

int main(int argc, char** argv)
{
    IRendererCore renderer;
    IScene scene;
    IInterfaceToolkit toolkit;
    CTerminalConsole gameInterface;
    ISoundEngine sound;
    INetworkSession network;
    IPlayerProfiles profiles;
    CProgramWorldLayer world;
    SAppServices services;
    services.renderer = &renderer;
    services.scene = &scene;
    services.toolkit = &toolkit;
    services.gameInterface = &gameInterface;
    services.sound = &sound;
    services.network = &network;
    services.profiles = &profiles;
    services.world = &world;

    SAppEnvironment environment;
    environment.userSettingsPath = DefaultUserSettingsPath();
    environment.machineSettingsPath = MachineSettingsPath(TORVANE_DEFAULT_DATA_DIR);
    environment.programPath = ProgramPath();
    environment.processorHasMMX = CpuInfo().hasMMX;

    std::unique_ptr<IWindowSystem> window = CreateSdlWindowSystem();
    CGameApp app(*window, services, environment);
    return app.Run(JoinArguments(argc, argv).c_str());
}
