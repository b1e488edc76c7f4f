// A player's technology after a research: 300 record types of every tracked kind (three versions
// each), 300 researches, 50 registered designs. The research measured unlocks version 1 of
// every type, so every design moves to new versions.
#include "objects/parameters/parameter_files.h"
#include "players/tech/player_tech.h"
#include "tests/objects/parameters/parameter_fixture.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

constexpr int kTypes = 300;
constexpr int kDesigns = 50;
// A type's kind is picked by t % 6, and the designs below count on this order: type 6 * n has kind
// 1, 6 * n + 1 kind 2 and 6 * n + 2 kind 6.
constexpr int32_t kKinds[] = {1, 2, 6, 3, 7, 4};

SParameterFile MakeFile()
{
    SParameterFile file;
    for (int r = 0; r < kTypes; ++r) {
        SResearchRecord entry;
        entry.race = 1;
        entry.name = "R" + std::to_string(r);
        // The requirements form a binary tree rooted at R1: R2 and R3 need R1, R4 and R5 need R2.
        // R0 and R1 need nothing.
        if (r > 1)
            entry.requiredNames.push_back(std::string("R") + std::to_string(r / 2));
        file.research.push_back(entry);
    }
    for (int t = 0; t < kTypes; ++t) {
        const int32_t kind = kKinds[t % 6];
        const uint32_t classId = kind == 1 ? 0x300101 : kind == 2 ? 0x102 : 0x202;
        std::vector<SParameterRecord> versions;
        for (int v = 0; v < 3; ++v) {
            std::vector<partest::Value> values(64, partest::Value(int32_t{0}));
            values[0] = int32_t(classId);
            values[6] = 10 + v;
            values[7] = 1;
            values[27] = -1;
            const std::string name = "T" + std::to_string(t) + "v" + std::to_string(v);
            // Version 0 needs no research, version 1 needs R1 and version 2 the research with the
            // type's own number, so T7v2 waits for R7. T1 is the exception, as both its later
            // versions need R1.
            const std::string research = v == 0 ? std::string() : v == 1 ? "R1" : "R" + std::to_string(t);
            versions.push_back(v == 0 ? partest::Record(name.c_str(), values)
                                      : partest::Record(name.c_str(), values, {research.c_str()}));
        }
        file.tables.push_back({1, kind, std::move(versions)});
    }
    return file;
}

void BM_CompleteResearch(benchmark::State& state)
{
    StartParameterDatabase();
    partest::CBytesStream stream(partest::Write(MakeFile()));
    ParameterDatabase().ReadParameterFile(stream);
    ParameterDatabase().FinishLoad();
    CPlayerTech tech;
    for (auto _ : state) {
        state.PauseTiming();
        tech.BuildAvailableTypes(nullptr, 1);
        tech.nextDesignId = 0;
        for (int d = 0; d < kDesigns; ++d) {
            CUnitDesign design;
            // A reference holds the type index in its upper 16 bits. Design 49 takes types 294,
            // 295 and, because the equipment index wraps, 2. The highest index used is 296, so
            // kTypes must stay above that.
            design.templateRef = (6 * (d % 50)) << 16;           // a chassis type
            design.parts[0][0] = (6 * (d % 50) + 1) << 16;       // a weapon type
            design.parts[1][0] = (6 * ((d + 1) % 50) + 2) << 16; // an equipment type
            tech.RegisterDesign(design);
        }
        state.ResumeTiming();
        tech.CompleteResearch(1);
        benchmark::DoNotOptimize(tech.designs[0].price);
    }
    StopParameterDatabase();
}
BENCHMARK(BM_CompleteResearch)->Unit(benchmark::kMicrosecond);

} // namespace
