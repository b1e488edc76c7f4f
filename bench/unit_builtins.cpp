// Unit built-ins called from module code in the emulated processor: a script entry that asks its
// unit n times for its tile x (a root built-in through the script world's handles) and its hit
// points (a unit built-in). n = 0 gives the cost of the entry call alone; the rate of the larger n
// gives built-in calls per second.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "bench/unit_templates.h"
#include "platform/x86/guest_handles.h"
#include "platform/x86/guest_machine.h"
#include "script/builtins/builtin_dispatch.h"
#include "script/builtins/root_builtins.h"
#include "script/modules/script_image.h"
#include "tests/support/guest_module.h"
#include "units/unit_services.h"
#include "world/services/script_world_services.h"

namespace {

using namespace benchunits;

struct SQueriesSetUp {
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

    SQueriesSetUp()
    {
        if (!machine.IsValid() || !BindBuiltinsToMachine(machine))
            return;
        const auto path = std::filesystem::path(TORVANE_BUILD_DIR) / "bench/modules/unit_queries.qso";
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
        ready = !module.events.empty() && module.events[0] != 0;
    }
    ~SQueriesSetUp()
    {
        if (unit != nullptr)
            unit->Release();
        ProgramContext().Bind<IScriptGameServices>(previousWorld);
        BindUnitServices(nullptr);
        ProgramContext().Bind<CMeshLibrary>(nullptr);
        ProgramContext().Bind<CTemplateSource>(nullptr);
    }
};

void UnitQueriesFromModuleCode(benchmark::State& state)
{
    SQueriesSetUp setUp;
    if (!setUp.ready) {
        state.SkipWithError("no script machine or no bench module");
        return;
    }
    const int n = int(state.range(0));
    const std::vector<uint32_t> words = {setUp.vars, setUp.handles.HandleOf(static_cast<CRefPersistent*>(setUp.unit)),
                                         uint32_t(n)};
    for (auto _ : state) {
        uint32_t result = 0;
        setUp.machine.Call(setUp.module.events[0], words, result);
        benchmark::DoNotOptimize(result);
    }
    // Two built-in calls a round.
    state.SetItemsProcessed(state.iterations() * 2 * n);
}
BENCHMARK(UnitQueriesFromModuleCode)->Arg(0)->Arg(1)->Arg(100);

} // namespace
