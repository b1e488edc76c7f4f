// Interface texts: laying out a 4 KB briefing with tags and wrapped paragraphs, wrapping one
// long line (the cost must grow with the length, not its square), and drawing 50 top-level
// windows holding about 1,000 unchanged draw parts (no text laid out again).

#include "ui/controls/control.h"
#include "ui/dialog.h"
#include "ui/element.h"
#include "ui/text/game_font.h"
#include "ui/skin.h"
#include "ui/text/text_measure.h"
#include "ui/toolkit.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// A toolkit with the "Sans" font (font 0 and the font skin's part 0) and a text skin (entry 2).
struct SBenchToolkit {
    CToolkit toolkit;
    // Built after the toolkit and destroyed before it, so the current toolkit is a live one for as
    // long as the scope lasts.
    CToolkitScope scope{toolkit};
    CGameFont* font = nullptr;
    TRefPtr<CSkin> text;
    SBenchToolkit()
    {
        SFontRecord record;
        record.face = "Sans";
        record.height = 12;
        record.shadowX = 1;
        record.shadowY = 1;
        SFontSource source;
        source.useCache = false;
        toolkit.AddFont(CGameFont::Create(record, 1.0f, source));
        // The toolkit has taken over the font, so this is only a borrowed pointer, valid as long
        // as the toolkit is.
        font = toolkit.GetFont(0);
        text = TRefPtr<CSkin>::Adopt(new CSkin);
        TRefPtr<CSkinPart> part = TRefPtr<CSkinPart>::Adopt(new CSkinPart);
        // The third value packs the colour tag into the high half and its one argument into the
        // low half; the colour itself follows, and -1 comes last.
        part->m_data = {0, 0, static_cast<int32_t>((uint32_t(kTagTextColour) << 16) | 1u),
                        static_cast<int32_t>(0xFFF0E8C8u), -1};
        text->m_parts.Set(0, part.Get());
        // One skin under two numbers: entry 2 and the font skin share the same part, so a change
        // to it shows in both.
        toolkit.SetSkin(2, text.Get());
        toolkit.SetSkin(kFontSkin, text.Get());
    }
};

// Feeds the layout through its two overrides: the text to set, and the format that turns on
// wrapping and markup. Without the markup flag the tags would not be asked for as tags.
class CBriefing : public CUIElement {
public:
    CRefWString text;
    CRefWString GetDisplayText() override { return text; }
    uint32_t GetTextFormat() override { return eTextLeft | eTextTop | eTextWrap | eTextMarkup; }
};

// Adds whole rounds of heading, paragraph and credits line until 4,096 characters are reached, and
// does not cut the end. The result is therefore somewhat longer, but every tag is complete.
std::u16string Briefing()
{
    std::u16string text;
    while (text.size() < 4096) {
        text += u"<0xFFFFD860>Operation report<*>\n";
        text += u"<pa,f=12,r=4,i=110>Our scouts report enemy <r255>armour<*> moving along the northern "
                u"ridge. Hold the <l20>bridge<l> until reinforcements arrive, then push east and take the "
                u"refinery before the storm closes the passes.</p>\n";
        text += u"<t1=0l><t2=50%r>Credits<t+>12000\n";
    }
    return text;
}

void BM_LayoutBriefing4K(benchmark::State& state)
{
    SBenchToolkit kit;
    TRefPtr<CBriefing> element = TRefPtr<CBriefing>::Adopt(new CBriefing);
    element->text = CRefWString(std::u16string_view(Briefing()));
    element->Place({20, 20, 420, 460}, kit.text.Get());
    for (auto _ : state) {
        // A new block for each pass, so the quads of one layout do not pile up on those of the
        // last.
        TRefPtr<CDrawBlock> block = TRefPtr<CDrawBlock>::Adopt(new CDrawBlock);
        element->LayoutText(block.Get(), nullptr);
        benchmark::DoNotOptimize(block->m_textQuads.GetCount());
    }
    // Two bytes for each UTF-16 unit, counted from the real length and not from the nominal 4 KB.
    state.SetBytesProcessed(int64_t(state.iterations()) * element->text.GetLength() * 2);
}
BENCHMARK(BM_LayoutBriefing4K)->Unit(benchmark::kMicrosecond);

// One line of N characters wrapped at 300 pixels.
void BM_WrapSingleLine(benchmark::State& state)
{
    SBenchToolkit kit;
    std::u16string line;
    while (line.size() < static_cast<size_t>(state.range(0)))
        line += u"word ";
    // "word " has five characters and the lengths used are multiples of five, so the cut removes
    // nothing here; 2000 characters are 400 words. A length such as 502 would end inside a word.
    line.resize(static_cast<size_t>(state.range(0)));
    std::vector<STextLine> lines;
    for (auto _ : state)
        benchmark::DoNotOptimize(SplitTextLines(line, eTextWrap, kit.font, 300, &lines));
    state.SetComplexityN(state.range(0));
}
// Each length doubles the one before. Time that also doubles means linear cost, time that grows
// fourfold means quadratic, and Complexity fits the curve to the three results.
BENCHMARK(BM_WrapSingleLine)->Arg(500)->Arg(1000)->Arg(2000)->Complexity()->Unit(benchmark::kMicrosecond);

// 50 windows, each with a 20-character label: about 1,000 glyph quads, drawn from their blocks.
void BM_DrawTopWindows50(benchmark::State& state)
{
    SBenchToolkit kit;
    TRefPtr<CSkin> frame = TRefPtr<CSkin>::Adopt(new CSkin);
    TRefPtr<CSkinPart> part = TRefPtr<CSkinPart>::Adopt(new CSkinPart);
    frame->m_parts.Set(0, part.Get());
    std::vector<TRefPtr<CDialog>> windows;
    std::vector<TRefPtr<CStaticText>> labels;
    int32_t parts = 0;
    for (int i = 0; i < 50; ++i) {
        TRefPtr<CDialog> dialog = TRefPtr<CDialog>::Adopt(new CDialog);
        // Ten windows to a row: window 23 stands at x = 180, y = 180. At 58 by 80 within steps of
        // 60 by 90, no two windows overlap.
        const int32_t x = (i % 10) * 60, y = (i / 10) * 90;
        dialog->Create(kDialogVisible, {x, y, x + 58, y + 80}, frame.Get());
        dialog->Open(&DefaultDialogProc, 0, 0, 0);
        for (int k = 0; k < 2; ++k) {
            TRefPtr<CStaticText> label = TRefPtr<CStaticText>::Adopt(new CStaticText);
            label->Create(CRefWString(u"Supply 1200"), kStyleVisible | kStylePopup | 12,
                          {x, y + 20 * k, x + 400, y + 20 * k + 16}, dialog.Get(), k + 1, nullptr);
            // Two labels of eleven characters, one of them a space, in 50 windows come to about
            // 1,000 parts. The blocks already hold their quads at this point, so the text is laid
            // out before the timing starts.
            parts += label->GetFirstBlock()->m_textQuads.GetCount();
            labels.push_back(label);
        }
        windows.push_back(dialog);
    }
    // Nothing is changed between passes, so the figure is drawing alone.
    for (auto _ : state)
        kit.toolkit.DrawTopWindows();
    state.counters["draw parts"] = parts;
}
BENCHMARK(BM_DrawTopWindows50)->Unit(benchmark::kMicrosecond);

} // namespace
