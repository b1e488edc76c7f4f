// The console window's word wrapper: one 2 KB chat line ("Name: " and words with colour tags)
// wrapped to the console strip's width in the interface's "Sans" font; it must stay well under a
// millisecond.

#include "interface/layout/console_window.h"
#include "ui/text/game_font.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

std::u16string TwoKilobyteLine()
{
    std::u16string line = u"Commander: ";
    const char16_t* words[] = {u"tanks", u"<0xffff8080>north<*>", u"bridge", u"hold", u"lake", u"convoy"};
    for (size_t i = 0; line.size() < 2048; ++i) {
        line += words[i % 6];
        line += u' ';
    }
    return line;
}

void BM_WrapTwoKilobyteLine(benchmark::State& state)
{
    SFontRecord record;
    record.face = "Sans";
    record.height = 12;
    SFontSource source;
    source.useCache = false;
    const std::unique_ptr<CGameFont> font = CGameFont::Create(record, 1.0f, source);
    if (!font) {
        state.SkipWithError("no Sans font");
        return;
    }
    const std::u16string line = TwoKilobyteLine();
    std::vector<std::u16string> lines;
    for (auto _ : state) {
        WrapTextLines(line.c_str(), 630, 1, font.get(), &lines);
        benchmark::DoNotOptimize(lines.data());
    }
    state.counters["lines"] = double(lines.size());
}
BENCHMARK(BM_WrapTwoKilobyteLine)->Unit(benchmark::kMicrosecond);

} // namespace
