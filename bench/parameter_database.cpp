// The parameter database with 5,000 records: reading a file, the end of a load (name hashes,
// layout check and name links, research names) and name lookups. The records are unit, building
// and weapon templates of the compiled layouts, each naming other records in its name links, so
// that linking does a hash lookup per link as a real data set does.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/io/streams/memory_stream.h"
#include "objects/parameters/parameter_database.h"

namespace {

constexpr int kTables = 50;
constexpr int kRecordsPerTable = 100; // 5,000 records

struct SKind {
    uint32_t classId;
    int values;
};
constexpr SKind kKinds[] = {{0x300101, 56}, {0x10101, 91}, {0x102, 44}};

std::string RecordName(int table, int record)
{
    return "Template" + std::to_string(table) + "_" + std::to_string(record);
}

SParameterFile MakeFile()
{
    SParameterFile file;
    for (int t = 0; t < kTables; ++t) {
        const SKind& kind = kKinds[t % 3];
        SParameterTable table;
        table.race = 1 + t % 4;
        table.category = 1 + t % 3;
        for (int r = 0; r < kRecordsPerTable; ++r) {
            SParameterRecord record;
            record.name = RecordName(t, r);
            record.values.resize(static_cast<size_t>(kind.values));
            record.values[0].number = static_cast<int32_t>(kind.classId);
            record.values[1] = {1, 0, "Mesh" + std::to_string(r)};
            // The four name links of every template: sound set, damage and destruction effects,
            // remains; two name records of other tables, two none.
            record.values[8] = {1, 0, RecordName((t + 1) % kTables, r)};
            record.values[10] = {1, 0, RecordName((t + 7) % kTables, (r + 3) % kRecordsPerTable)};
            record.values[12] = {1, 0, std::nullopt};
            record.values[14] = {1, 0, std::nullopt};
            record.researchLinkNames.push_back("Research" + std::to_string(r % 200));
            record.researchLinks.push_back(-1);
            table.records.push_back(std::move(record));
        }
        file.tables.push_back(std::move(table));
    }
    for (int i = 0; i < 200; ++i) {
        SResearchRecord entry;
        entry.name = "Research" + std::to_string(i);
        if (i > 0) {
            entry.requiredNames.push_back("Research" + std::to_string(i / 2));
            entry.requiredIndices.push_back(-1);
        }
        file.research.push_back(std::move(entry));
    }
    return file;
}

std::vector<uint8_t> FileBytes()
{
    void* block = nullptr;
    int length = 0;
    {
        CMemoryStream out(&block, &length, kStreamWrite);
        WriteParameterContent(out, MakeFile());
    }
    std::vector<uint8_t> bytes(static_cast<uint8_t*>(block), static_cast<uint8_t*>(block) + length);
    std::free(block);
    return bytes;
}

bool ReadInto(CParameterDatabase& database, std::vector<uint8_t>& bytes)
{
    void* block = bytes.data();
    int length = static_cast<int>(bytes.size());
    CMemoryStream in(&block, &length, kStreamRead);
    return database.ReadParameterFile(in);
}

// Reading the file: records, kinds, numbers and texts.
void BM_ReadParameterFile(benchmark::State& state)
{
    std::vector<uint8_t> bytes = FileBytes();
    for (auto _ : state) {
        CParameterDatabase database;
        benchmark::DoNotOptimize(ReadInto(database, bytes));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_ReadParameterFile)->Unit(benchmark::kMillisecond);

// A whole load: reading, then hashes, layout check, name links and research names.
void BM_LoadCheckAndLink(benchmark::State& state)
{
    std::vector<uint8_t> bytes = FileBytes();
    for (auto _ : state) {
        CParameterDatabase database;
        database.InitNameHashes(199, 101);
        ReadInto(database, bytes);
        database.FinishLoad();
        if (!database.GetLastCheckResult())
            state.SkipWithError("the records do not pass the layout check");
    }
}
BENCHMARK(BM_LoadCheckAndLink)->Unit(benchmark::kMillisecond);

// Only the end of a load, over records already read (the read is outside the timing).
void BM_CheckAndLink(benchmark::State& state)
{
    std::vector<uint8_t> bytes = FileBytes();
    for (auto _ : state) {
        state.PauseTiming();
        CParameterDatabase database;
        database.InitNameHashes(199, 101);
        ReadInto(database, bytes);
        state.ResumeTiming();
        database.FinishLoad();
        state.PauseTiming();
        database.Clear();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CheckAndLink)->Unit(benchmark::kMillisecond);

// Name lookups with the start-up bucket count (199) over 5,000 names, found and missing.
void BM_FindRecordByName(benchmark::State& state)
{
    std::vector<uint8_t> bytes = FileBytes();
    CParameterDatabase database;
    database.InitNameHashes(199, 101);
    ReadInto(database, bytes);
    database.FinishLoad();
    std::vector<std::string> names;
    for (int i = 0; i < 1000; ++i)
        names.push_back(state.range(0) != 0 ? RecordName(i % kTables, (i * 7) % kRecordsPerTable)
                                            : "Missing" + std::to_string(i));
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(database.FindRecordByName(names[i].c_str()));
        i = (i + 1) % names.size();
    }
}
BENCHMARK(BM_FindRecordByName)->Arg(1)->Arg(0)->ArgName("found");

} // namespace
