// One world tick of a mission object: the script's step and its timers, with none or all eight
// timers firing (each an event call into module code in the emulated processor).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "core/io/streams/memory_stream.h"
#include "platform/x86/guest_machine.h"
#include "players/mission/mission_script.h"
#include "script/builtins/builtin_dispatch.h"
#include "script/modules/script_module.h"
#include "script/modules/script_module_files.h"
#include "script/modules/script_module_map.h"
#include "script/script_instance.h"
#include "script/script_machine.h"

namespace {

// The one module file of the benchmark: its name, its key and its body after the file header.
class CBenchModuleFile : public IScriptModuleFiles {
public:
    explicit CBenchModuleFile(std::vector<uint8_t> file) : m_file(std::move(file))
    {
        if (m_file.size() >= 20)
            std::copy(m_file.begin() + 4, m_file.begin() + 20, m_key.begin());
    }
    bool FindKey(const char*, FileKey& key) override
    {
        key = m_key;
        return m_file.size() >= 20;
    }
    std::unique_ptr<CStream> OpenByKey(const FileKey& key) override
    {
        if (key != m_key || m_file.size() < 20)
            return nullptr;
        m_block = m_file.data() + 20;
        m_length = int(m_file.size() - 20);
        return std::make_unique<CMemoryStream>(&m_block, &m_length, kStreamRead);
    }

private:
    std::vector<uint8_t> m_file;
    FileKey m_key{};
    void* m_block = nullptr;
    int m_length = 0;
};

void MissionTick(benchmark::State& state)
{
    CGuestMachine machine;
    if (!machine.IsValid() || !BindBuiltinsToMachine(machine)) {
        state.SkipWithError("no script machine");
        return;
    }
    CGuestMachine* previousMachine = SetScriptMachine(&machine);
    const auto path = std::filesystem::path(TORVANE_BUILD_DIR) / "bench/modules/mission_timers.qso";
    std::ifstream in(path, std::ios::binary);
    CBenchModuleFile files(std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {}));
    IScriptModuleFiles* previousFiles = ProgramContext().Bind<IScriptModuleFiles>(&files);
    CScriptModule* module = LoadScriptModule("mission_timers.qso");
    if (module == nullptr) {
        state.SkipWithError("no bench module");
    } else {
        // Without a world the tick count is 0, which every period divides.
        auto* mission = new CMissionScript(nullptr, CreateScriptInstance(module, nullptr));
        module->Release();
        const int timers = int(state.range(0));
        for (int i = 0; i < timers; ++i)
            mission->SetTimerPeriod(i, uint32_t(i + 1));
        for (auto _ : state)
            mission->MissionTick();
        // Words 2 and 3 to 10 count the steps and each timer's events.
        if (mission->GetInstance()->GetVariableWord(2) == 0 ||
            (timers > 0 && mission->GetInstance()->GetVariableWord(2 + timers) == 0))
            state.SkipWithError("the script did not run");
        state.SetItemsProcessed(state.iterations() * (timers + 1));
        mission->Release();
    }
    ScriptModuleCache().Free();
    ProgramContext().Bind<IScriptModuleFiles>(previousFiles);
    SetScriptMachine(previousMachine);
}
BENCHMARK(MissionTick)->Arg(0)->Arg(8);

} // namespace
