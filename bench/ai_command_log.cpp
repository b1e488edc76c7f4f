// The computer players' command log: the cost a command pays at its funnel when no log is set
// (the game as it is played) and when a log records it (a comparison run), per command.

#include "ai/ai_command_log.h"
#include "objects/commands/command.h"

#include <benchmark/benchmark.h>

namespace {

void BM_LogAICommand(benchmark::State& state)
{
    const bool recording = state.range(0) != 0;
    CCommand* command = new CCommand(7);
    command->m_bytes[0] = 40;
    command->m_bytes[1] = 34;
    CAICommandLog log;
    SetAICommandLog(recording ? &log : nullptr);
    for (auto _ : state) {
        LogAICommand(1, *command, nullptr);
        if (log.Size() >= 1 << 20)
            log.Clear();
    }
    SetAICommandLog(nullptr);
    command->Release();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LogAICommand)->Arg(0)->Arg(1);

} // namespace
