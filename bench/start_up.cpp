// Start-up to the first frame: the time from starting the game program (this build's torvane on
// its sample data, headless on Mesa's software rasteriser) until the picture of its first frame
// (the front end's) exists, with the OpenGL renderer and with the Glide renderer. "Graph.ScreenShot"
// in the start-up file asks for that picture, which is written at the end of the first frame; the
// bench then asks the program to end. Each run has its own settings and output folder, so nothing
// (the fonts' width cache, the profile) is left from an earlier run.
#include "platform/process/process.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace {

const std::string kBuild = TORVANE_BUILD_DIR;

enum class ERenderer { OpenGL, Glide };

std::string UserSettings(const std::filesystem::path& output, ERenderer renderer)
{
    std::string text = "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Kestrune\\Torvane\\BaseGame\\FileSystem]\n"
                       "\"DataPath\"=\"" +
                       kBuild + "/data/>;" + output.string() + "/>\"\n\"OutputDir\"=\"" + output.string() +
                       "\"\n[HKEY_CURRENT_USER\\Software\\Kestrune\\Torvane\\BaseGame\\Intro]\n"
                       "\"ShowOnStart\"=dword:00000000\n";
    if (renderer == ERenderer::Glide)
        text += "[HKEY_CURRENT_USER\\Software\\Kestrune\\Torvane\\BaseGame\\Graphics\\Default]\n"
                "\"Renderer\"=\"Glide 0\"\n\"RendererType\"=dword:00000002\n\"Width\"=dword:00000280\n"
                "\"Height\"=dword:000001e0\n\"BitDepth\"=dword:00000010\n";
    return text;
}

void StartUpToFirstFrame(benchmark::State& state, ERenderer renderer)
{
    const std::filesystem::path root =
        std::filesystem::temp_directory_path() /
        ("torvane-start-up-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    for (auto _ : state) {
        std::filesystem::remove_all(root);
        const std::filesystem::path output = root / "output";
        std::filesystem::create_directories(output);
        std::filesystem::create_directories(root / "config" / "torvane");
        std::ofstream(root / "config" / "torvane" / "user.reg") << UserSettings(output, renderer);
        // The program starts on the front end, where no game ticks run: the picture is asked for
        // at once and written at the end of the first frame; the bench then ends the program.
        std::ofstream(output / "autoexec.con") << "Graph.ScreenShot\n";
        const std::filesystem::path picture = output / "SShot000.bmp";
        const std::string command = "XDG_CONFIG_HOME='" + (root / "config").string() +
                                    "' SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy exec '" + kBuild +
                                    "/app/torvane' >/dev/null 2>&1";

        const auto start = std::chrono::steady_clock::now();
        CChildProcess game;
        if (!game.Start("/bin/sh", {"-c", command})) {
            state.SkipWithError("the program did not start");
            break;
        }
        // Asked to end after the picture, the program quits through its own quit: a program
        // without a picture, or one that does not end cleanly, failed.
        bool seen = false;
        while (!(seen = std::filesystem::exists(picture)) &&
               std::chrono::steady_clock::now() - start < std::chrono::minutes(2))
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        const auto end = std::chrono::steady_clock::now();
        game.Stop();
        const int code = game.Wait();
        if (!seen || code != 0) {
            state.SkipWithError("no first frame");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    std::filesystem::remove_all(root);
}

} // namespace

BENCHMARK_CAPTURE(StartUpToFirstFrame, OpenGL, ERenderer::OpenGL)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(StartUpToFirstFrame, Glide, ERenderer::Glide)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
