// Line planning: a narrow and a wide bridge across a lake as long as the line (the start on its
// shore, every tile but the last over water, the landing on the far shore), and a road and a
// wall traced over open land, for lines of 64, 128 and 254 tiles on the 256 x 256 planes.

#include "objects/system/object_services.h"
#include "objects_passive/passive.h"
#include "units/builder/line_planning.h"
#include "world/tiles/tile_planes.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int32_t kBridge = 0x60000;
constexpr int kRow = 100;

class CBridgeRecord : public CTemplateRecord {
public:
    const char* GetName() const override { return "Bridge"; }
    int GetValueCount() const override { return 32; }
    int32_t GetValue(int index) const override
    {
        switch (index) {
        case TemplateValue::ClassId:
            return int32_t(ClassId::Passive);
        case PassiveValue::Flags:
            return int32_t(PassiveFlag::BridgePiece);
        case PieceValue::DescentLimit:
            return 512;
        default:
            return 0;
        }
    }
    const char* GetText(int) const override { return nullptr; }
};

class CBridgeTemplates : public CTemplateSource {
public:
    const CTemplateRecord* GetRecord(int32_t ref) const override { return ref == kBridge ? &record : nullptr; }
    int32_t FindRecordByName(const char*) const override { return kBridge; }
    CBridgeRecord record;
};

// Land at 2048 everywhere; rows kRow - 2 .. kRow + 2 hold a lake from x = 2 to x = length - 1
// whose bed lies at 1800.
class CLakeField {
public:
    explicit CLakeField(int length)
    {
        ProgramContext().Bind<CTemplateSource>(&templates);
        SWorldPlanes& p = Planes();
        for (int y = 0; y < kPlaneSize; ++y)
            for (int x = 0; x < kPlaneSize; ++x) {
                const int i = TileIndex(x, y);
                const bool wet = y >= kRow - 2 && y <= kRow + 2 && x >= 2 && x < length;
                p.tileWord[i] = wet ? TileWord::kClassShallow : TileWord::kClassFree;
                p.groundHeight[i] = uint16_t(wet || (x == length && y >= kRow - 2 && y <= kRow + 2) ? 1800 : 2048);
                p.waterHeight[i] = uint16_t(wet ? 2000 : 0);
            }
    }
    ~CLakeField() { ProgramContext().Bind<CTemplateSource>(nullptr); }
    CBridgeTemplates templates;
};

void BM_PlanNarrowBridge(benchmark::State& state)
{
    const int length = int(state.range(0));
    CLakeField field(length);
    CBuildPointArray points;
    int level = 0, deck = 0, planned = 0;
    for (auto _ : state) {
        planned += PlanNarrowBridge(1, kRow, 0, length, kRow, 0, kBridge, points, &level, &deck);
        benchmark::DoNotOptimize(points.GetData());
    }
    state.counters["tiles"] = double(points.GetCount());
    state.counters["landed"] = points.GetCount() > 0 && points[points.GetCount() - 1].flag == 2 ? 1 : 0;
    if (planned == 0)
        state.SkipWithError("no plan");
}
BENCHMARK(BM_PlanNarrowBridge)->Arg(64)->Arg(128)->Arg(254)->Unit(benchmark::kMicrosecond);

void BM_PlanWideBridge(benchmark::State& state)
{
    const int length = int(state.range(0));
    CLakeField field(length);
    CBuildPointArray points;
    int level = 0, deck = 0, planned = 0;
    for (auto _ : state) {
        planned += PlanWideBridge(1, kRow, 0, length, kRow, 0, kBridge, points, &level, &deck);
        benchmark::DoNotOptimize(points.GetData());
    }
    state.counters["tiles"] = double(points.GetCount());
    if (planned == 0)
        state.SkipWithError("no plan");
}
BENCHMARK(BM_PlanWideBridge)->Arg(64)->Arg(128)->Arg(254)->Unit(benchmark::kMicrosecond);

void BM_TraceJobLine(benchmark::State& state)
{
    const int length = int(state.range(0));
    const int kind = int(state.range(1));
    CLakeField field(0);
    CBuildPointArray points;
    const SJobTileOwner owner{-1, -1, STileRect{0, 0, kPlaneSize, kPlaneSize}};
    for (auto _ : state) {
        TraceJobLine(kind, points, 1, 20, length, 20 + length / 3, 0, owner, 0);
        benchmark::DoNotOptimize(points.GetData());
    }
    state.counters["tiles"] = double(points.GetCount());
}
// Kind 2 a wall (one tile wide), kind 7 a road (two).
BENCHMARK(BM_TraceJobLine)
    ->Args({64, 2})
    ->Args({128, 2})
    ->Args({254, 2})
    ->Args({64, 7})
    ->Args({128, 7})
    ->Args({254, 7})
    ->Unit(benchmark::kMicrosecond);

} // namespace
