// The game settings screen's level list: 500 skirmish levels, each a copy of the sample level
// "Ridge" under a key of its own (sharing the sample's land and terrain), listed with the sample
// data's own levels from their headers into a fresh cache, as each build of the screen does.
#include "bench/level_copies.h"
#include "screens/game_settings/skirmish_lists.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr int kLevels = 500;

void BM_ListFiveHundredLevels(benchmark::State& state)
{
    static benchlevels::CLevelFolder folder(kLevels);
    CLevelInfoCache cache;
    size_t listed = 0;
    for (auto _ : state) {
        cache.Reset(113);
        const std::vector<SLevelListEntry> levels = ListSkirmishLevels(cache);
        listed = levels.size();
        benchmark::DoNotOptimize(levels.data());
    }
    state.counters["levels"] = double(listed);
}
BENCHMARK(BM_ListFiveHundredLevels)->Unit(benchmark::kMillisecond);

} // namespace
