// The editor's open-level dialog as it opens: every "Levels\*.mis" read from its header (500 and
// 1,000 copies of the sample level "Ridge" beside the sample data's own levels), then the list
// sorted by file name, and once more by title as the user switches the sort (goal: under 1 s).
#include "bench/level_copies.h"
#include "editor/editor_object_panel.h"

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

namespace {

void BM_OpenLevelListing(benchmark::State& state)
{
    // One folder of copies at a time: the file system mounts the one of this count.
    static std::map<int, std::unique_ptr<benchlevels::CLevelFolder>> folders;
    const int count = static_cast<int>(state.range(0));
    folders.clear();
    folders[count] = std::make_unique<benchlevels::CLevelFolder>(count);
    size_t listed = 0;
    for (auto _ : state) {
        SLevelList levels = ListEditorLevels(false);
        int selection = SortLevelList(levels, false, static_cast<int>(levels.names.size()) / 2);
        selection = SortLevelList(levels, true, selection);
        listed = levels.names.size();
        benchmark::DoNotOptimize(selection);
    }
    state.counters["levels"] = double(listed);
    folders.clear();
}
BENCHMARK(BM_OpenLevelListing)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace
