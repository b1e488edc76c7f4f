// The console file of option lines that resetting a profile's options runs: a "player_init.con" of
// 500 "interface.SetOption" lines over the keys a player sets (drawing, interface, sound, key
// bindings), run through the console as the defaults step runs it. The goal: under 10 ms a file.

#include "core/console/console.h"
#include "screens/options/option_command.h"
#include "tests/support/owned_stream.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

std::string OptionLines(int count)
{
    const char* const lines[] = {
        "DetailsLevel 1",           "WhiteFog 1",
        "DrawTunnels 1",            "TransparentTunnels 1",
        "DrawRain 1",               "AtmosphericFog 1",
        "TerrainShadows 0",         "MeshShadows 1",
        "GammaR 1.1",               "TunnelAmbientLevel 0.3",
        "MinDrawDistance 130",      "MaxZoom 30",
        "AutoZoom 1",               "OutputLines 8",
        "OutputTime 20",            "ShowCompass 1",
        "SetAutoZoom 0 0.0001 0.0001 10", "SetSelections 1 1 0 1 1 1",
        "SelectionType 1",          "ShowCommandTooltips 1",
        "PauseInConstructionDialog 1", "ShowClock 1",
        "UseAutosave 1",            "AutosaveTime 5",
        "MouseScroll 1.0",          "KbdScroll 1.0",
        "TrackVolume 102",          "FXVolume 204",
        "SwapChannels 0",           "ShowMessagesOnConsole 1",
    };
    std::string file;
    int action = 0;
    for (int i = 0; i < count; ++i) {
        file += "interface.SetOption ";
        if (i % 4 == 3) {
            file += "KeyBinding " + std::to_string(action) + " " + std::to_string(0x10 + action % 40) + " 0";
            action = (action + 1) % 189;
        } else {
            file += lines[i % (sizeof lines / sizeof lines[0])];
        }
        file += '\n';
    }
    return file;
}

void BM_PlayerInitFile(benchmark::State& state)
{
    const std::string file = OptionLines(500);
    CConsole console;
    RegisterSetOptionCommand(console);
    console.SetFileOpener([&file](const char*) -> std::unique_ptr<CStream> {
        return std::make_unique<testsupport::COwnedStream>(file);
    });
    for (auto _ : state)
        benchmark::DoNotOptimize(console.ExecuteLine("@Players\\player_init.con", 0));
    state.SetItemsProcessed(state.iterations() * 500);
}
BENCHMARK(BM_PlayerInitFile)->Unit(benchmark::kMillisecond);

} // namespace
