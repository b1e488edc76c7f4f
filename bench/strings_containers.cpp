// Where the counted strings, the formatter, the growable array and the hash map stand against
// the standard library's counterparts.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/containers/dyn_array.h"
#include "core/containers/hash_map.h"
#include "core/text/format.h"
#include "core/text/ref_string.h"

namespace {

// At 39 characters the text is too long for the inline buffer of std::u16string, so each standard
// copy has to allocate.
const char16_t kText[] = u"Textures\\Terrain\\Grassland\\Ground01.tex";

void BM_CopyRefWString(benchmark::State& state)
{
    // The conversion from plain text happens once, outside the loop; only the copy and its
    // destruction are timed.
    CRefWString source(kText);
    for (auto _ : state) {
        CRefWString copy = source;
        benchmark::DoNotOptimize(copy.GetText());
    }
}
BENCHMARK(BM_CopyRefWString);

void BM_CopyU16String(benchmark::State& state)
{
    std::u16string source(kText);
    for (auto _ : state) {
        std::u16string copy = source;
        benchmark::DoNotOptimize(copy.data());
    }
}
BENCHMARK(BM_CopyU16String);

void BM_FormatRefString(benchmark::State& state)
{
    // Lives across the iterations, so each pass formats over the previous text. The snprintf
    // version builds a new string each time instead.
    CRefString out;
    for (auto _ : state) {
        out.Format("Player %s has %d units at %5.2f%%", "Anna", 12, 99.5);
        benchmark::DoNotOptimize(out.GetText());
    }
}
BENCHMARK(BM_FormatRefString);

void BM_FormatWide(benchmark::State& state)
{
    CRefWString out;
    for (auto _ : state) {
        out.Format(u"Player %s has %d units (%08X)", u"Anna", 12, 0xBEEF);
        benchmark::DoNotOptimize(out.GetText());
    }
}
BENCHMARK(BM_FormatWide);

void BM_FormatSnprintfString(benchmark::State& state)
{
    for (auto _ : state) {
        // snprintf returns the length the text needs, not the length it stored, so n is a valid
        // size only while the text fits. Here it is 34 characters in a buffer of 128.
        char buffer[128];
        int n = std::snprintf(buffer, sizeof buffer, "Player %s has %d units at %5.2f%%", "Anna", 12, 99.5);
        std::string out(buffer, static_cast<size_t>(n));
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_FormatSnprintfString);

void BM_GrowDynArray(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        // A new array in each iteration, with no room reserved, so the time covers growth from
        // empty and the final release. BM_GrowVector does the same.
        CIntArray a;
        for (int i = 0; i < n; ++i)
            a.Add(i);
        benchmark::DoNotOptimize(a.GetData());
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_GrowDynArray)->Arg(100)->Arg(10000)->Arg(100000);

void BM_GrowVector(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        std::vector<int32_t> a;
        for (int i = 0; i < n; ++i)
            a.push_back(i);
        benchmark::DoNotOptimize(a.data());
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_GrowVector)->Arg(100)->Arg(10000)->Arg(100000);

// The number is padded to five digits, as in Unit00007, so the names are distinct and equally
// long, and share a prefix that a comparison must pass before it finds a difference.
std::vector<CRefString> Names(int n)
{
    std::vector<CRefString> names;
    for (int i = 0; i < n; ++i) {
        CRefString s;
        s.Format("Meshes\\Units\\Unit%05d", i);
        names.push_back(s);
    }
    return names;
}

void BM_HashMapInsertFind(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    auto names = Names(n);
    for (auto _ : state) {
        // BM_UnorderedMapInsertFind reserves for the same figure, 1511. The run with 1000 names
        // stays below it, the one with 20000 goes far beyond.
        CHashMap<CRefString, int32_t> map(1511);
        for (int i = 0; i < n; ++i)
            map[names[i]] = i;
        int64_t sum = 0;
        // The result is dereferenced without a check because the loop above has just inserted each
        // of these names.
        for (int i = 0; i < n; ++i)
            sum += *map.Find(names[i].GetText());
        benchmark::DoNotOptimize(sum);
    }
    // One item stands for an insertion and a lookup together.
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_HashMapInsertFind)->Arg(1000)->Arg(20000);

// Must agree with SNoCaseEqual: two names that compare equal without regard to case have to hash
// alike, or find would search the wrong bucket and miss them.
struct SNoCaseHash {
    size_t operator()(const std::string& s) const { return HashNameNoCase(s.c_str()); }
};
struct SNoCaseEqual {
    bool operator()(const std::string& a, const std::string& b) const
    {
        return CompareNoCase(a.c_str(), b.c_str()) == 0;
    }
};

void BM_UnorderedMapInsertFind(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    auto refNames = Names(n);
    // The same names as in the other map's run, converted to std::string before timing starts.
    std::vector<std::string> names;
    for (const CRefString& s : refNames)
        names.emplace_back(s.GetText());
    for (auto _ : state) {
        std::unordered_map<std::string, int32_t, SNoCaseHash, SNoCaseEqual> map;
        map.reserve(1511);
        for (int i = 0; i < n; ++i)
            map[names[i]] = i;
        int64_t sum = 0;
        // find would return end() for an unknown name, which may not be dereferenced; each name
        // was inserted just above.
        for (int i = 0; i < n; ++i)
            sum += map.find(names[i])->second;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_UnorderedMapInsertFind)->Arg(1000)->Arg(20000);

} // namespace
