// Script instances and unit orders at the scale of a large game: one tick of 10,000 instances
// whose state runs one tick in fifty (the others only count their wait down), an event call with
// no and with four arguments, and move orders given through the order built-in to a unit whose
// script takes them at once. The order benchmark counts the heap allocations of its timed loop:
// the command records come from their pool, so the steady state allocates nothing.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "bench/unit_templates.h"
#include "core/io/files/file_system.h"
#include "platform/x86/guest_handles.h"
#include "platform/x86/guest_machine.h"
#include "script/builtins/builtin_dispatch.h"
#include "script/builtins/native_table.h"
#include "script/modules/file_system_module_files.h"
#include "script/modules/script_module.h"
#include "script/modules/script_module_files.h"
#include "script/modules/script_module_map.h"
#include "script/script_instance.h"
#include "script/script_machine.h"
#include "units/unit.h"
#include "units/unit_services.h"

// Every heap allocation of the program is counted: malloc, calloc and realloc are interposed
// (glibc's own entry points do the work), which covers operator new and the containers.
namespace {
std::atomic<uint64_t> g_allocations{0};
} // namespace

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* memory, size_t size);
void* malloc(size_t size)
{
    ++g_allocations;
    return __libc_malloc(size);
}
void* calloc(size_t count, size_t size)
{
    ++g_allocations;
    return __libc_calloc(count, size);
}
void* realloc(void* memory, size_t size)
{
    ++g_allocations;
    return __libc_realloc(memory, size);
}
}

namespace {

using namespace benchunits;

constexpr const char* kModuleName = "unit_orders.qso";

struct SScriptSetUp {
    CGuestMachine machine{SGuestMachineConfig{}};
    CGuestMachine* previousMachine = nullptr;
    CFileSystemModuleFiles files;
    IScriptModuleFiles* previousFiles = nullptr;
    CScriptModule* module = nullptr;

    SScriptSetUp()
    {
        if (!machine.IsValid() || !BindBuiltinsToMachine(machine))
            return;
        previousMachine = SetScriptMachine(&machine);
        previousFiles = ProgramContext().Bind<IScriptModuleFiles>(&files);
        const auto dir = std::filesystem::path(TORVANE_BUILD_DIR) / "bench/modules";
        FileSystem().RegisterPath(dir.string().c_str(), kModuleName);
        module = LoadScriptModule(kModuleName);
    }
    ~SScriptSetUp()
    {
        if (module != nullptr)
            module->Release();
        ScriptModuleCache().Free();
        FileSystem().Unregister(kModuleName);
        ProgramContext().Bind<IScriptModuleFiles>(previousFiles);
        SetScriptMachine(previousMachine);
    }
};

void StepTenThousandInstances(benchmark::State& state)
{
    SScriptSetUp setUp;
    if (setUp.module == nullptr) {
        state.SkipWithError("no script machine or no bench module");
        return;
    }
    std::vector<CScriptInstance*> instances;
    for (int i = 0; i < 10000; ++i) {
        CScriptInstance* instance = CreateScriptInstance(setUp.module, nullptr);
        if (instance == nullptr)
            break;
        instance->SetWaitCounter(i % 50); // spread the running ones over the ticks
        instances.push_back(instance);
    }
    if (instances.size() != 10000)
        state.SkipWithError("the machine holds fewer instances");
    for (auto _ : state)
        for (CScriptInstance* instance : instances)
            StepScriptInstance(instance);
    state.SetItemsProcessed(state.iterations() * int64_t(instances.size()));
    state.SetLabel("time per tick of all instances");
    for (CScriptInstance* instance : instances)
        DestroyScriptInstance(instance);
}
BENCHMARK(StepTenThousandInstances)->Unit(benchmark::kMicrosecond);

void EventCall(benchmark::State& state)
{
    SScriptSetUp setUp;
    CScriptInstance* instance = setUp.module != nullptr ? CreateScriptInstance(setUp.module, nullptr) : nullptr;
    if (instance == nullptr) {
        state.SkipWithError("no script machine or no bench module");
        return;
    }
    const bool four = state.range(0) == 4;
    for (auto _ : state) {
        const uint32_t result = four ? CallScriptEvent4(instance, 1, 1, 2, 3, 4) : CallScriptEvent(instance, 0);
        benchmark::DoNotOptimize(result);
    }
    state.SetItemsProcessed(state.iterations());
    DestroyScriptInstance(instance);
}
BENCHMARK(EventCall)->Arg(0)->Arg(4);

void MoveOrdersThroughTheBuiltin(benchmark::State& state)
{
    SScriptSetUp setUp;
    if (setUp.module == nullptr) {
        state.SkipWithError("no script machine or no bench module");
        return;
    }
    CBenchTemplates templates;
    ProgramContext().Bind<CTemplateSource>(&templates);
    ProgramContext().Bind<CMeshLibrary>(&templates);
    CGuestHandles handles;
    BindUnitServices(&handles);
    auto* unit = new CUnit;
    unit->InitFromTemplate(kRover);
    unit->SetScriptModule(setUp.module);
    constexpr int kCommandMove = 2361;
    std::vector<uint32_t> words = {handles.HandleOf(static_cast<CRefPersistent*>(unit)), 10, 20, 0};
    SBuiltinCall call{kCommandMove, words};
    for (int i = 0; i < 1000; ++i) // warm the pool and the queue
        CallBuiltin(call);
    const uint64_t before = g_allocations.load();
    for (auto _ : state) {
        CallBuiltin(call);
    }
    const uint64_t allocations = g_allocations.load() - before;
    state.SetItemsProcessed(state.iterations());
    state.counters["allocations"] = double(allocations);
    if (allocations != 0)
        state.SkipWithError("the steady state allocated");
    unit->Release();
    BindUnitServices(nullptr);
    ProgramContext().Bind<CMeshLibrary>(nullptr);
    ProgramContext().Bind<CTemplateSource>(nullptr);
}
BENCHMARK(MoveOrdersThroughTheBuiltin);

} // namespace
