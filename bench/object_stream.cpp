// Saving and loading object graphs of 10,000 and 50,000 objects through an object stream over a
// memory stream. Each object references the next one and one earlier object, so the written set
// and the read table see both first and repeated references; time per object should stay flat
// as the graph grows.

#include <memory>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "core/io/streams/memory_stream.h"
#include "core/io/saved/object_stream.h"
#include "core/io/saved/serializable.h"
#include "objects/system/class_registry.h"

namespace {

class BenchNode : public CRefPersistent {
public:
    static constexpr CTypeMask kClassId = 0x04000004;
    int32_t value = 0;
    BenchNode* earlier = nullptr;
    BenchNode* next = nullptr;

    uint32_t GetClassId() const override { return kClassId; }
    int Save(CStream* stream) override
    {
        CRefPersistent::Save(stream);
        stream->Write(&value, 4);
        WriteObjectReference(stream, earlier);
        return 1;
    }
    int Load(CStream* stream) override
    {
        CRefPersistent::Load(stream);
        stream->Read(&value, 4);
        CRefPersistent* loaded = nullptr;
        ReadObjectReference(stream, &loaded);
        earlier = static_cast<BenchNode*>(loaded);
        return stream->IsGood() ? 1 : 0;
    }
};
TClassRegistration<BenchNode> s_registration;

std::vector<BenchNode*> MakeGraph(int count)
{
    std::vector<BenchNode*> nodes(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        nodes[size_t(i)] = new BenchNode;
        nodes[size_t(i)]->value = i;
        nodes[size_t(i)]->earlier = i > 0 ? nodes[size_t(i * 7 / 10)] : nullptr;
    }
    return nodes;
}

// The memory stream grows its block by whole grow steps, copying it each time; a step of 4 MB
// keeps that copying out of what is measured here.
constexpr int kGrowStep = 4 << 20;

void Save(const std::vector<BenchNode*>& nodes, void** block, int* length)
{
    CObjectStream stream(std::make_unique<CMemoryStream>(block, length, kStreamWrite, -1, kGrowStep));
    for (BenchNode* node : nodes)
        stream.WriteReference(node);
    stream.Detach();
}

void BM_SaveObjects(benchmark::State& state)
{
    std::vector<BenchNode*> nodes = MakeGraph(int(state.range(0)));
    for (auto _ : state) {
        void* block = nullptr;
        int length = 0;
        Save(nodes, &block, &length);
        benchmark::DoNotOptimize(length);
        std::free(block);
    }
    for (BenchNode* node : nodes)
        delete node;
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SaveObjects)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

void BM_LoadObjects(benchmark::State& state)
{
    std::vector<BenchNode*> nodes = MakeGraph(int(state.range(0)));
    void* block = nullptr;
    int length = 0;
    Save(nodes, &block, &length);
    for (BenchNode* node : nodes)
        delete node;
    std::vector<CRefPersistent*> loaded(nodes.size());
    for (auto _ : state) {
        {
            CObjectStream stream(std::make_unique<CMemoryStream>(&block, &length, kStreamRead));
            for (CRefPersistent*& object : loaded)
                stream.ReadReference(&object);
        }
        state.PauseTiming();
        for (CRefPersistent* object : loaded)
            delete object;
        state.ResumeTiming();
    }
    std::free(block);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_LoadObjects)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

} // namespace
