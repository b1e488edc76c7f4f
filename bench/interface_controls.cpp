// Interface controls: filling a list box with 5,000 items (sorted and unsorted) and deleting 1,000
// from its middle (goal: under 100 ms each), and one typed key in a multi-line edit box holding
// 1,000 characters (goal: under 1 ms), the box laid out again as the frame would draw it.

#include "ui/dialog.h"
#include "ui/controls/edit_box.h"
#include "ui/text/game_font.h"
#include "ui/controls/list_box.h"
#include "ui/skin.h"
#include "ui/toolkit.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// Times real list and edit controls inside a dialog that each benchmark sets up afresh through
// SControlsBench. The fixture makes its toolkit current, adds the font and the skins, then opens
// the dialog; that order matters, because the skins name the font and each other by number and the
// controls need an open parent. The list benchmarks build a new list in every pass and tear it
// down with the clock stopped. The edit benchmark keeps one box and takes each typed letter back
// outside the timing.
int32_t AcceptAll(CDialog*, uint32_t, int32_t, int32_t) { return 1; }

// A toolkit with the "Sans" font, a 2-pixel box skin (entry 6) naming 16-pixel bars (13, 10),
// a 20-pixel thumb (14), the corner (12) and frameless items (18), and an open dialog.
struct SControlsBench {
    CToolkit toolkit;
    // Declared after the toolkit, so it is built later and destroyed earlier; the scope must not
    // outlive the toolkit it makes current.
    CToolkitScope scope{toolkit};
    TRefPtr<CDialog> dialog;

    // Makes a skin of one part: a 32 by 32 centre with strips of the border's width round it. With
    // border 2 the centre is {2, 2, 34, 34} and the right strip {34, 2, 36, 34}; with border 0 the
    // strips have no area.
    static TRefPtr<CSkin> Skin(int32_t border, int32_t font, std::vector<int32_t> pieces = {})
    {
        TRefPtr<CSkin> skin = TRefPtr<CSkin>::Adopt(new CSkin);
        TRefPtr<CSkinPart> part = TRefPtr<CSkinPart>::Adopt(new CSkinPart);
        part->m_rects[kRectCentre].rect = {border, border, border + 32, border + 32};
        part->m_rects[kRectTop].rect = {border, 0, border + 32, border};
        part->m_rects[kRectBottom].rect = {border, border + 32, border + 32, 2 * border + 32};
        part->m_rects[kRectLeft].rect = {0, border, border, border + 32};
        part->m_rects[kRectRight].rect = {border + 32, border, 2 * border + 32, border + 32};
        part->m_data = {font, 0};
        if (!pieces.empty()) {
            // The high half holds the tag 2 and the low half the number of pieces, so four pieces
            // give 0x00020004, followed by the four skin numbers. The count must match what is
            // inserted next.
            part->m_data.push_back(static_cast<int32_t>((uint32_t(2) << 16) | uint32_t(pieces.size())));
            part->m_data.insert(part->m_data.end(), pieces.begin(), pieces.end());
        }
        part->m_data.push_back(-1);
        skin->m_parts.Set(0, part.Get());
        // Border 2 gives -4 and border 0 gives 0. The bars and the corner overwrite these with a
        // fixed 16 after the call.
        skin->m_fixedWidth = -2 * border;
        skin->m_fixedHeight = -2 * border;
        return skin;
    }

    SControlsBench()
    {
        SFontRecord record;
        record.face = "Sans";
        record.height = 12;
        SFontSource source;
        source.useCache = false;
        // The first font added gets number 0, which the skins made with font 0 refer to.
        toolkit.AddFont(CGameFont::Create(record, 1.0f, source));
        TRefPtr<CSkin> thumb = Skin(0, -1);
        thumb->GetPart(0)->m_rects[kRectCentre].rect = {0, 0, 20, 20};
        toolkit.SetSkin(14, thumb.Get());
        TRefPtr<CSkin> vertical = Skin(0, -1, {14});
        vertical->m_fixedWidth = 16;
        toolkit.SetSkin(10, vertical.Get());
        TRefPtr<CSkin> horizontal = Skin(0, -1, {14});
        horizontal->m_fixedHeight = 16;
        toolkit.SetSkin(13, horizontal.Get());
        TRefPtr<CSkin> corner = Skin(0, -1);
        corner->m_fixedWidth = corner->m_fixedHeight = 16;
        toolkit.SetSkin(12, corner.Get());
        toolkit.SetSkin(18, Skin(0, 0).Get());
        // The order of the pieces counts: horizontal bar, vertical bar, corner, items. Each number
        // must match the entry its skin was stored under above.
        toolkit.SetSkin(6, Skin(2, 0, {13, 10, 12, 18}).Get());
        toolkit.SetSkin(0, Skin(0, -1).Get());
        dialog = TRefPtr<CDialog>::Adopt(new CDialog);
        dialog->Create(kDialogVisible | kDialogPixels, {0, 0, 640, 480}, toolkit.GetSkin(0));
        dialog->Open(&AcceptAll, 0, 0, 0);
    }
    ~SControlsBench() { dialog->EndDialog(0); }
};

CRefWString ItemText(uint32_t i)
{
    // Scrambled numbers, so that a sorted list inserts all over.
    const uint32_t n = (i * 2654435761u) % 100000u;
    // The product wraps at 32 bits, so the texts are the same in every run: item 1 is "Unit 35761
    // in platoon 1" and item 2 "Unit 4226 in platoon 2".
    const std::string text = "Unit " + std::to_string(n) + " in platoon " + std::to_string(i % 37);
    return ToWideString(text.c_str());
}

void BM_ListInsert5000(benchmark::State& state)
{
    const bool sorted = state.range(0) != 0;
    SControlsBench bench;
    for (auto _ : state) {
        TRefPtr<CListBox> list = TRefPtr<CListBox>::Adopt(new CListBox);
        list->Create(kStyleVisible | kStylePopup | (sorted ? 0x2u : 0u), {20, 20, 300, 400}, bench.dialog.Get(), 5,
                     nullptr);
        // The position passed is the current count, so the unsorted list only ever appends.
        for (uint32_t i = 0; i < 5000; ++i)
            list->InsertString(list->GetCount(), ItemText(i));
        benchmark::DoNotOptimize(list->GetCount());
        // Tearing down 5,000 items would otherwise be added to the cost of inserting them.
        state.PauseTiming();
        list->Destroy();
        list = TRefPtr<CListBox>();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ListInsert5000)->Arg(0)->Arg(1)->ArgName("sorted")->Unit(benchmark::kMillisecond);

void BM_ListDelete1000FromTheMiddle(benchmark::State& state)
{
    SControlsBench bench;
    for (auto _ : state) {
        state.PauseTiming();
        TRefPtr<CListBox> list = TRefPtr<CListBox>::Adopt(new CListBox);
        list->Create(kStyleVisible | kStylePopup, {20, 20, 300, 400}, bench.dialog.Get(), 5, nullptr);
        for (uint32_t i = 0; i < 5000; ++i)
            list->InsertString(list->GetCount(), ItemText(i));
        // Row 2400 lies inside the range about to go, so the row scrolled to the top is itself
        // deleted on the way.
        list->SetTopIndex(2400);
        state.ResumeTiming();
        // Later items move up after each deletion, so the same index removes the original items
        // 2000 to 2999 and leaves 4,000.
        for (int32_t i = 0; i < 1000; ++i)
            list->DeleteString(2000);
        benchmark::DoNotOptimize(list->GetCount());
        state.PauseTiming();
        list->Destroy();
        list = TRefPtr<CListBox>();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ListDelete1000FromTheMiddle)->Unit(benchmark::kMillisecond);

void BM_EditTypeKeyIn1000Characters(benchmark::State& state)
{
    SControlsBench bench;
    TRefPtr<CEditBox> box = TRefPtr<CEditBox>::Adopt(new CEditBox);
    box->Create(kStyleVisible | kStylePopup | 0x4 | 0x40 | 0x200000, {20, 20, 420, 300}, bench.dialog.Get(), 6,
                nullptr);
    std::u16string text;
    while (text.size() < 1000)
        text += u"The convoy leaves the depot at dawn and follows the river road.\n";
    // A line has 64 characters, so sixteen of them make 1,024 and the cut leaves fifteen whole
    // lines and 40 characters. Caret position 500 then falls in the eighth line.
    text.resize(1000);
    box->SetText(CRefWString(std::u16string_view(text)));
    bench.dialog->SetFocusedChild(box.Get(), 0);
    box->SetCaret(500);
    // Picks the letter, which runs from a to z and starts again. The key code carries it above the
    // low byte, so 'a' is sent as 0x6100, while Backspace is 0x08 in the low byte.
    uint32_t n = 0;
    for (auto _ : state) {
        // Type a letter, then take it back (Backspace), so the text keeps its length.
        box->OnKeyDown(uint32_t('a' + n++ % 26) << 8, 0);
        // Drawn inside the timing, so that layout put off until the next draw is still counted.
        box->Draw(0);
        state.PauseTiming();
        box->OnKeyDown(0x08, 0);
        state.ResumeTiming();
    }
    box->Destroy();
}
BENCHMARK(BM_EditTypeKeyIn1000Characters)->Unit(benchmark::kMicrosecond);

} // namespace
