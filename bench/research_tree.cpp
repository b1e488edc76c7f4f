// The research tree's layout when its dialog opens: the forest of 500 researches of a generated
// table (chains, wide subtrees, gates, four categories) built, laid out and compacted, and one
// refresh after every queue entry changed. The goal: the layout under 10 ms.

#include "tests/screens/research/research_tree_fixture.h"

#include <benchmark/benchmark.h>

namespace {

void BM_ResearchTreeLayout(benchmark::State& state)
{
    researchtest::CTechSource source;
    researchtest::GenerateTable(source, static_cast<int32_t>(state.range(0)), 20240611u);
    for (int32_t r = 5; r < 60; r += 5)
        source.Queue(r, SResearchEntry::kWaiting, 0, 100, 1200, 1200);
    for (auto _ : state) {
        CResearchTree tree;
        tree.Layout(source);
        benchmark::DoNotOptimize(tree.TotalRows());
    }
    CResearchTree tree;
    tree.Layout(source);
    state.counters["nodes"] = tree.NodeCount();
    state.counters["rows"] = tree.TotalRows();
    state.counters["columns"] = tree.TotalColumns();
}
BENCHMARK(BM_ResearchTreeLayout)->Arg(500)->Unit(benchmark::kMillisecond);

void BM_ResearchTreeRefresh(benchmark::State& state)
{
    researchtest::CTechSource source;
    researchtest::GenerateTable(source, 500, 20240611u);
    for (int32_t r = 5; r < 60; r += 5)
        source.Queue(r, SResearchEntry::kWaiting, 0, 100, 1200, 1200);
    CResearchTree tree;
    tree.Layout(source);
    int32_t tick = 0;
    for (auto _ : state) {
        ++tick;
        for (SResearchEntry& e : source.queue)
            e.ticksLeft = 1200 - tick % 1200;
        tree.Refresh(source, nullptr);
    }
}
BENCHMARK(BM_ResearchTreeRefresh)->Unit(benchmark::kMicrosecond);

} // namespace
