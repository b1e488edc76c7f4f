// Interface fonts: start-up per font with and without the width cache, drawing 2,000 distinct
// glyphs on first use, and a steady-state frame of text, which must draw no glyph at all.

#include "core/io/files/file_system.h"
#include "ui/draw_part.h"
#include "ui/text/game_font.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

// Times building a font, drawing its glyphs for the first time and making quads from glyphs
// already drawn. All the benchmarks share this record, so the two start-up figures differ only in
// their source: one has the cache off, the other reads what an untimed first Create stored in a
// temporary folder. The glyph benchmarks separate first use from reuse: one takes a new font for
// each pass, the other places its whole text before the loop and reports any glyph drawn after
// that.
SFontRecord Record()
{
    SFontRecord record;
    record.face = "Sans";
    record.height = 14;
    record.shadowX = 1;
    record.shadowY = 1;
    return record;
}

// A file system on a fresh folder, removed at the end.
struct SCacheFolder {
    // The process number in the name keeps two runs at the same time out of each other's folder,
    // which matters because the destructor deletes it whole.
    std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("torvane_bench_fonts_" + std::to_string(getpid()));
    CFileSystem files;
    SCacheFolder()
    {
        // The folder has to exist before the file system is told to write there.
        std::filesystem::create_directories(path);
        files.SetOutputPath(path.string().c_str());
    }
    ~SCacheFolder() { std::filesystem::remove_all(path); }
};

void BM_FontStartupMeasured(benchmark::State& state)
{
    SFontSource source;
    source.useCache = false;
    for (auto _ : state)
        benchmark::DoNotOptimize(CGameFont::Create(Record(), 1.0f, source));
}
BENCHMARK(BM_FontStartupMeasured)->Unit(benchmark::kMillisecond);

void BM_FontStartupFromCache(benchmark::State& state)
{
    SCacheFolder folder;
    SFontSource source;
    source.files = &folder.files;
    CGameFont::Create(Record(), 1.0f, source); // writes the cache file
    for (auto _ : state)
        benchmark::DoNotOptimize(CGameFont::Create(Record(), 1.0f, source));
}
BENCHMARK(BM_FontStartupFromCache)->Unit(benchmark::kMillisecond);

void BM_FirstUseOf2000Glyphs(benchmark::State& state)
{
    SFontSource source;
    source.useCache = false;
    for (auto _ : state) {
        // A font that has already placed these glyphs would not draw them again, so each pass
        // needs a new one, made off the clock.
        state.PauseTiming();
        std::unique_ptr<CGameFont> font = CGameFont::Create(Record(), 1.0f, source);
        state.ResumeTiming();
        // Runs over codes 0x20 to 0x7EF, each once, so no call repeats a glyph.
        for (char16_t code = 0x20; code < 0x20 + 2000; ++code)
            font->PlaceGlyph(code);
        benchmark::DoNotOptimize(font->GetPageCount());
    }
    state.SetItemsProcessed(state.iterations() * 2000);
}
BENCHMARK(BM_FirstUseOf2000Glyphs)->Unit(benchmark::kMillisecond);

void BM_SteadyStateTextFrame(benchmark::State& state)
{
    SFontSource source;
    source.useCache = false;
    std::unique_ptr<CGameFont> font = CGameFont::Create(Record(), 1.0f, source);
    const std::u16string text = u"Units ready: 12 of 40. Research complete: plasma lances, armour III.";
    const SUiRect clip{0, 0, 640, 480};
    for (char16_t c : text)
        font->PlaceGlyph(c);
    // Read after the text has been placed, so the counter shows only drawing done inside the loop.
    const uint64_t before = font->GetRasterizeCount();
    for (auto _ : state) {
        int32_t x = 0;
        for (char16_t c : text) {
            CDrawPart* quad = font->MakeGlyphQuad(c, x, 100, clip, 0xFFFFFFFF, 0, 0, false, false);
            x += font->GetAdvance(c);
            // No quad may come back for a character; otherwise the reference is ours to release.
            // The pen has moved on by the advance in both cases.
            if (quad != nullptr)
                quad->Release();
        }
    }
    // A total over all passes, not an average, so even one late drawing shows up.
    state.counters["rasterisations"] = double(font->GetRasterizeCount() - before);
    state.SetItemsProcessed(state.iterations() * int64_t(text.size()));
}
BENCHMARK(BM_SteadyStateTextFrame);

} // namespace
