// Builders digging trenches: one tick of WorkStep for 16, 64 and 256 builders that dig at once
// on a 256 x 256 world, each moving on to the next section of its trench (with the terrain-change
// report of the new section, as the step's start makes it) when one is finished. The figures:
// time per tick, per builder, and the terrain-change reports a tick makes on average (each one
// re-derives the terrain classes of the tiles around the section).

#include "bench/unit_templates.h"
#include "core/io/files/file_system.h"
#include "editor/editor_terrain.h"
#include "objects/system/object_services.h"
#include "units/builder/builder_unit.h"
#include "world/services/object_world_service.h"
#include "world/terrain/terrain_set.h"
#include "world/tiles/tile_planes.h"
#include "world/world.h"
#include "world/world_list.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kSize = 256;
constexpr int kTrenchTicks = 40;
// Builders stand inside the world's 16-tile margin, 70 to a band of trenches 50 tiles long.
constexpr int kInside = 20;
constexpr int kPerBand = 70;
constexpr int kLine = 50;

// The bench's builder: a ground unit whose template digs trench sections of 40 ticks.
class CBuilderRecord : public benchunits::CBenchRecord {
public:
    int GetValueCount() const override { return 86; }
    int32_t GetValue(int index) const override
    {
        switch (index) {
        case 0:
            return int32_t(ClassId::BuilderUnit);
        case BuilderValue::WallPiece:
        case BuilderValue::BridgePiece:
        case BuilderValue::WorkEffect:
            return -1;
        case BuilderValue::TrenchTicks:
            return kTrenchTicks;
        default:
            return benchunits::CBenchRecord::GetValue(index);
        }
    }
};

class CBuilderTemplates : public benchunits::CBenchTemplates {
public:
    const CTemplateRecord* GetRecord(int32_t ref) const override
    {
        return ref == benchunits::kRover ? &builder : nullptr;
    }
    CBuilderRecord builder;
};

// A world of gently rolling ground with its terrain set, and builders beside their trench lines:
// builder i digs column 20 + 3 * (i % 70) of band i / 70.
class CTrenchField {
public:
    explicit CTrenchField(int builders)
    {
        m_dir = std::filesystem::temp_directory_path() /
                ("torvane_bench_builders_" + std::to_string(reinterpret_cast<uintptr_t>(this)));
        std::filesystem::create_directories(m_dir);
        FileSystem().Reset();
        FileSystem().SetOutputPath(m_dir.string().c_str());
        STerrainSetSource set;
        set.name = "Bench";
        for (const uint16_t code : CanonicalCornerCodes(6))
            if (code == (code & 7) * 01111)
                set.codes.push_back(code);
        const uint8_t zero[16] = {};
        SaveTerrainSet("Bench", zero, set);
        ClearTerrainKey();
        LoadTerrainSetNamed("Bench");
        BindEditorServices();
        templates.builder.landClasses = 4;
        ProgramContext().Bind<CTemplateSource>(&templates);
        ProgramContext().Bind<CMeshLibrary>(&templates);
        ProgramContext().Bind<CObjectWorld>(&objects);
        world = std::make_unique<CWorld>();
        world->NewLand(kSize, kSize, 0, 0);
        SetCurrentWorld(world.get());
        SWorldPlanes& p = Planes();
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                const int i = TileIndex(x, y);
                p.groundHeight[i] = InitialHeight(x, y);
                p.terrainKind[i] = 3;
                p.waterHeight[i] = 0;
            }
        world->RebuildGrids(CWorld::kRebuildFull | CWorld::kRebuildQuiet, 0);
        for (int i = 0; i < builders; ++i) {
            const int x = kInside + 3 * (i % kPerBand), top = kInside + (kLine + 4) * (i / kPerBand);
            auto* builder = new CBuilderUnit;
            builder->InitFromTemplate(benchunits::kRover);
            builder->SetCellPosition(x + 1, top, 0, 0, 1);
            builder->SetBuildJobKind(BuildJob::Trench);
            for (int y = top; y < top + kLine; ++y)
                builder->AddBuildPoint(x, y, 0);
            builder->ExecuteBuildStep();
            this->builders.push_back(builder);
        }
    }
    ~CTrenchField()
    {
        for (CBuilderUnit* builder : builders)
            builder->Release();
        SetCurrentWorld(nullptr);
        world.reset();
        ProgramContext().Bind<CObjectWorld>(nullptr);
        ProgramContext().Bind<CTemplateSource>(nullptr);
        ProgramContext().Bind<CMeshLibrary>(nullptr);
        FileSystem().Reset();
        std::filesystem::remove_all(m_dir);
    }

    // One tick of every builder's work; a finished section starts the next (or the trench again
    // from its top when the line is used up). The sections started.
    int Tick()
    {
        int started = 0;
        for (CBuilderUnit* builder : builders) {
            if (builder->WorkStep())
                continue;
            if (!builder->NextBuildPoint()) {
                // The line is dug: its ground is put back (reported like any change) so that the
                // next pass digs the same ground again, not ever deeper.
                const int x = builder->GetTileX() - 1, top = builder->GetTileY();
                RestoreGround(x - 2, top - 2, x + 4, top + kLine + 2);
                builder->SetBuildJobKind(BuildJob::Trench);
                for (int y = top; y < top + kLine; ++y)
                    builder->AddBuildPoint(x, y, 0);
            }
            builder->ExecuteBuildStep();
            ++started;
        }
        return started;
    }

    static uint16_t InitialHeight(int x, int y) { return uint16_t(2048 + (x * 7 + y * 3) % 23); }
    void RestoreGround(int left, int top, int right, int bottom)
    {
        SWorldPlanes& p = Planes();
        for (int y = std::max(top, 0); y < std::min(bottom, kSize); ++y)
            for (int x = std::max(left, 0); x < std::min(right, kSize); ++x) {
                p.groundHeight[TileIndex(x, y)] = InitialHeight(x, y);
                p.terrainKind[TileIndex(x, y)] = 3;
            }
        world->OnTerrainChanged(STileRect{left, top, right, bottom}, 0, 0);
    }

    CBuilderTemplates templates;
    CWorldObjectService objects;
    std::unique_ptr<CWorld> world;
    std::vector<CBuilderUnit*> builders;

private:
    std::filesystem::path m_dir;
};

void BM_TrenchWorkStep(benchmark::State& state)
{
    CTrenchField field(int(state.range(0)));
    int64_t ticks = 0, started = 0;
    for (auto _ : state) {
        started += field.Tick();
        ++ticks;
    }
    state.counters["builders"] = double(field.builders.size());
    // Seconds of one builder's tick.
    state.counters["per_builder"] = benchmark::Counter(
        double(field.builders.size()), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    // Each section makes two terrain-change reports: when it starts and when it ends.
    state.counters["reports_per_tick"] = ticks > 0 ? 2.0 * double(started) / double(ticks) : 0.0;
}
BENCHMARK(BM_TrenchWorkStep)->Arg(16)->Arg(64)->Arg(256)->Unit(benchmark::kMicrosecond);

} // namespace
