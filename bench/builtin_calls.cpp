// Single built-ins called from a module loop in the emulated processor, in ns per call: the tile
// column and the hit points of a unit (whose handlers check the receiver through the script
// world's handles), a random number and the distance estimate (no receiver). Beside each, the
// same handler called from the host with the words already in place: the difference is what the
// thunk's trap to the host costs. n = 0 gives the cost of the entry call alone.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "bench/unit_templates.h"
#include "platform/x86/guest_handles.h"
#include "platform/x86/guest_machine.h"
#include "script/builtins/builtin_dispatch.h"
#include "script/builtins/native_table.h"
#include "script/builtins/root_builtins.h"
#include "script/modules/script_image.h"
#include "tests/support/guest_module.h"
#include "units/unit_services.h"
#include "world/services/script_world_services.h"

namespace {

using namespace benchunits;

struct SCallsSetUp {
    CGuestMachine machine;
    CGuestHandles handles;
    CScriptWorldServices world{handles};
    IScriptGameServices* previousWorld = nullptr;
    CBenchTemplates templates;
    CScriptImage image;
    testsupport::SGuestModule module;
    uint32_t vars = 0;
    CUnit* unit = nullptr;
    bool ready = false;

    SCallsSetUp()
    {
        if (!machine.IsValid() || !BindBuiltinsToMachine(machine))
            return;
        const auto path = std::filesystem::path(TORVANE_BUILD_DIR) / "bench/modules/builtin_calls.qso";
        std::ifstream in(path, std::ios::binary);
        const std::vector<uint8_t> file(std::istreambuf_iterator<char>(in), {});
        if (file.size() < 20 || !testsupport::ReadImageBytes(file.data() + 20, file.size() - 20, image))
            return;
        module = testsupport::LoadGuestModule(machine, image);
        vars = machine.Allocate(EGuestBlockKind::eVariables, uint32_t(image.m_variableSize)).address;
        ProgramContext().Bind<CTemplateSource>(&templates);
        ProgramContext().Bind<CMeshLibrary>(&templates);
        BindUnitServices(&handles);
        previousWorld = ProgramContext().Bind<IScriptGameServices>(&world);
        unit = new CUnit;
        unit->InitFromTemplate(kRover);
        unit->SetPosition(SMapPosition{uint16_t(40 * 256 + 128), uint16_t(50 * 256 + 128), 0}, SDirection{}, 0);
        ready = module.events.size() >= 4 && module.events[0] != 0 && module.events[3] != 0;
    }
    ~SCallsSetUp()
    {
        if (unit != nullptr)
            unit->Release();
        ProgramContext().Bind<IScriptGameServices>(previousWorld);
        BindUnitServices(nullptr);
        ProgramContext().Bind<CMeshLibrary>(nullptr);
        ProgramContext().Bind<CTemplateSource>(nullptr);
    }
};

// Event e of the module loops over built-in `index` n = range(1) times.
void BuiltinFromModuleLoop(benchmark::State& state)
{
    SCallsSetUp setUp;
    if (!setUp.ready) {
        state.SkipWithError("no script machine or no bench module");
        return;
    }
    const size_t event = size_t(state.range(0));
    const int n = int(state.range(1));
    const std::vector<uint32_t> words = {setUp.vars, setUp.handles.HandleOf(static_cast<CRefPersistent*>(setUp.unit)),
                                         uint32_t(n)};
    for (auto _ : state) {
        uint32_t result = 0;
        setUp.machine.Call(setUp.module.events[event], words, result);
        benchmark::DoNotOptimize(result);
    }
    state.SetItemsProcessed(state.iterations() * n);
}
// Events: 0 GetLocationX, 1 GetHP, 2 ScriptRandom, 3 Distance.
BENCHMARK(BuiltinFromModuleLoop)->ArgNames({"builtin", "n"})->ArgsProduct({{0, 1, 2, 3}, {0, 1000}});

// The same handlers called from the host: the work of the handler without the trap.
void BuiltinFromHost(benchmark::State& state)
{
    SCallsSetUp setUp;
    if (!setUp.ready) {
        state.SkipWithError("no script machine or no bench module");
        return;
    }
    const uint32_t unit = setUp.handles.HandleOf(static_cast<CRefPersistent*>(setUp.unit));
    const int indices[] = {4, 85, 5, 0};
    const int index = indices[state.range(0)];
    std::vector<uint32_t> words;
    switch (index) {
    case 4:
    case 85: words = {unit}; break;
    case 5: words = {100}; break;
    default: words = {7, 0, 3, 7}; break;
    }
    for (auto _ : state) {
        SBuiltinCall call;
        call.index = index;
        call.words = words;
        benchmark::DoNotOptimize(CallBuiltin(call));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BuiltinFromHost)->ArgNames({"builtin"})->DenseRange(0, 3);

} // namespace
