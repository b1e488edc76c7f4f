// Commands handed to units: one move order given to 200 units, each of which runs its command
// entry of the sample unit script in the emulated processor (the script sets the unit's pending
// move order), and one world tick of the 200 units (base tick, state handler, script step).
#include "build_config.h"
#include "core/io/files/file_system.h"
#include "objects/commands/command.h"
#include "objects/commands/command_info.h"
#include "objects/system/object_services.h"
#include "platform/x86/guest_handles.h"
#include "platform/x86/guest_machine.h"
#include "script/builtins/builtin_dispatch.h"
#include "script/modules/file_system_module_files.h"
#include "script/script_machine.h"
#include "script/modules/script_module.h"
#include "script/modules/script_module_files.h"
#include "script/modules/script_module_map.h"
#include "units/unit.h"
#include "units/unit_services.h"
#include "bench/unit_templates.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

using namespace benchunits;

// Measures what 200 scripted units cost when they take an order and when they tick. Both
// benchmarks build their own SUnitsSetUp, which readies the emulated processor, loads one script
// module and gives it to every unit. A set-up that fails part way leaves ready false, and the
// benchmark then reports an error and skips its loop.
constexpr int kUnits = 200;

// 200 units running the sample unit script (the build's data folder).
struct SUnitsSetUp {
    // Members are destroyed in reverse order after the destructor's body, so the machine, declared
    // first, outlives the rest.
    CGuestMachine machine;
    CGuestHandles handles;
    CFileSystemModuleFiles files;
    CBenchTemplates templates;
    std::vector<CUnit*> units;
    bool ready = false;

    SUnitsSetUp()
    {
        BuildCommandInfoTable();
        // Returning early still completes the object, so the destructor runs and has to cope with
        // an empty unit list.
        if (!machine.IsValid() || !BindBuiltinsToMachine(machine))
            return;
        SetScriptMachine(&machine);
        ProgramContext().Bind<IScriptModuleFiles>(&files);
        const char* name = "Scripts\\Units\\UnarmedGroundB.qso";
        // The path must be registered before FindFile looks up the same name below.
        FileSystem().RegisterPath(TORVANE_DEFAULT_DATA_DIR, name);
        ProgramContext().Bind<CTemplateSource>(&templates);
        ProgramContext().Bind<CMeshLibrary>(&templates);
        BindUnitServices(&handles);
        SFileInfo info;
        CScriptModule* module = nullptr;
        // The module is loaded by key, so a file found without one counts as a failure and leaves
        // module null.
        if (FileSystem().FindFile(name, &info) != nullptr && info.hasKey) {
            FileKey key{};
            std::memcpy(key.data(), info.key.bytes, key.size());
            module = LoadScriptModuleByKey(key);
        }
        if (module == nullptr)
            return;
        for (int i = 0; i < kUnits; ++i) {
            auto* unit = new CUnit;
            unit->InitFromTemplate(kRover);
            unit->SetScriptModule(module);
            units.push_back(unit);
        }
        // This reference is given up only after the loop, so the module stays valid while it is
        // handed to the units.
        module->Release();
        ready = true;
    }
    ~SUnitsSetUp()
    {
        // The units go first, while the module cache, the services and the script machine are
        // still in place.
        for (CUnit* unit : units)
            unit->Release();
        ScriptModuleCache().Free();
        BindUnitServices(nullptr);
        ProgramContext().Bind<CMeshLibrary>(nullptr);
        ProgramContext().Bind<CTemplateSource>(nullptr);
        ProgramContext().Bind<IScriptModuleFiles>(nullptr);
        SetScriptMachine(nullptr);
    }
};

void MoveOrderTo200Units(benchmark::State& state)
{
    SUnitsSetUp setUp;
    if (!setUp.ready) {
        state.SkipWithError("no script machine or no sample unit script");
        return;
    }
    // One command object is shared by all units and iterations, so building it is not timed; it is
    // released after the loop.
    CCommand* move = new CCommand(7);
    move->m_bytes[0] = 40;
    move->m_bytes[1] = 50;
    for (auto _ : state) {
        for (CUnit* unit : setUp.units)
            unit->ReceiveCommand(move);
        benchmark::DoNotOptimize(setUp.units.front()->GetOrder().command);
    }
    move->Release();
    // Counts single deliveries, so 1,000 iterations make 200,000 items and the rate is per unit.
    state.SetItemsProcessed(state.iterations() * kUnits);
}
BENCHMARK(MoveOrderTo200Units);

void WorldTickOf200Units(benchmark::State& state)
{
    SUnitsSetUp setUp;
    if (!setUp.ready) {
        state.SkipWithError("no script machine or no sample unit script");
        return;
    }
    // The units are ticked directly, without a world object, and have been given no command here.
    for (auto _ : state)
        for (CUnit* unit : setUp.units)
            benchmark::DoNotOptimize(unit->Tick(0));
    state.SetItemsProcessed(state.iterations() * kUnits);
}
BENCHMARK(WorldTickOf200Units);

} // namespace
