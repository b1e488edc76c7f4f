// Allocate/free pairs from an object pool against the general heap, one at a time and in
// batches of live objects (the pool scans its blocks for room; the heap has its own bins).

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "objects/system/object_pool.h"

namespace {

constexpr uint32_t kObjectSize = 96;

void BM_PoolPair(benchmark::State& state)
{
    CObjectPool pool(kObjectSize, state.range(0) != 0);
    for (auto _ : state) {
        void* p = pool.Allocate();
        benchmark::DoNotOptimize(p);
        pool.Free(p);
    }
}
BENCHMARK(BM_PoolPair)->Arg(0)->Arg(1)->ArgName("zeroFill");

void BM_MallocPair(benchmark::State& state)
{
    for (auto _ : state) {
        void* p = std::malloc(kObjectSize);
        benchmark::DoNotOptimize(p);
        std::free(p);
    }
}
BENCHMARK(BM_MallocPair);

// `live` objects allocated, then freed in allocation order, per iteration.
void BM_PoolBatch(benchmark::State& state)
{
    CObjectPool pool(kObjectSize, false);
    std::vector<void*> objects(size_t(state.range(0)));
    for (auto _ : state) {
        for (void*& p : objects)
            p = pool.Allocate();
        for (void* p : objects)
            pool.Free(p);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PoolBatch)->Arg(256)->Arg(4096)->Arg(32768);

void BM_MallocBatch(benchmark::State& state)
{
    std::vector<void*> objects(size_t(state.range(0)));
    for (auto _ : state) {
        for (void*& p : objects)
            p = std::malloc(kObjectSize);
        for (void* p : objects)
            std::free(p);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_MallocBatch)->Arg(256)->Arg(4096)->Arg(32768);

} // namespace
