// The selection panel and the tab button grids: the selection panel's update in a frame where
// nothing changed (goal: no control written, reported as the counter "writes"), wrapping a
// 2,000-character marked-up description to a tooltip's width, and binding a tab button grid of 6
// and of 24 slots to the next page of its entries.

#include "core/text/translate_callback.h"
#include "interface/panels/bottom_panel.h"
#include "interface/panels/panel_console_variables.h"
#include "interface/panels/styled_text.h"
#include "interface/tabs/tab_button_panel.h"
#include "objects/commands/command_info.h"
#include "tests/interface/panels/panel_fakes.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace panelfixture;

// Times three jobs of the interface panels: an idle update of the selection panel, the wrapping of
// marked-up text and a page turn in a tab button grid. SPanelBench binds fake queries, a fake
// controller and a translator to the program context, fills a command list and a selection of one
// unit, and runs one update, so that the timed updates find nothing new. The wrapping benchmark
// starts every pass from the same source text. The tab benchmark builds its skins, then the grid,
// then the entries, and pages through them by moving the scroll position.
constexpr int32_t kPicture = 150;

// The selection panel of a selected unit with six picture buttons and two text buttons, its
// surroundings faked (tests/interface/panels/panel_fakes.h).
struct SPanelBench {
    // Comes first so that it is destroyed last: the panel below uses skins from this fixture's
    // toolkit.
    STextFixture f;
    CFakePanelQueries queries;
    CFakeController controller;
    CWorldPlayer player;
    TRefPtr<CPanelObject> unit = TRefPtr<CPanelObject>::Adopt(new CPanelObject);
    TRefPtr<CBottomPanel> panel = TRefPtr<CBottomPanel>::Adopt(new CBottomPanel);
    CTranslateFunction translator{&TestTranslate};
    // Binding hands back the translator bound before, which the destructor puts back. It must stay
    // below the translator it binds, since members are initialised in this order.
    ITranslator* previousTranslate = ProgramContext().Bind<ITranslator>(&translator);

    SPanelBench()
    {
        // The command table outlives the fixture, so a later SPanelBench finds it already built.
        if (FindCommandInfo(5) == nullptr)
            BuildCommandInfoTable();
        SetPanelTexts();
        ProgramContext().Bind<IPanelObjectQueries>(&queries);
        ProgramContext().Bind<IPanelController>(&controller);
        InstallPanelSkins(f.toolkit, kPicture);
        player.playerIndex = 1;
        unit->owner = &player;
        queries.Of(*unit).name = CRefWString(u"Gun tank");
        queries.Of(*unit).bars = {70, 100, 20, 50};
        const int32_t commands[8] = {5, 7, 9, 11, 13, 15, 17, 19};
        for (int32_t i = 0; i < 8; ++i) {
            CCommandListEntry entry;
            entry.command = commands[i];
            entry.caption = CRefWString(u"Order");
            entry.valueHint = CRefWString(u"Gives the order to the selection.");
            // The first six entries get pictures 150 to 155; the last two get -1 and become text
            // buttons.
            entry.valueData = i < 6 ? kPicture + i : -1;
            entry.stateB = 1;
            entry.optionFlags = i;
            controller.list.Update(entry);
        }
        panel->Create({0, 400, 408, 466}, true, f.toolkit.GetSkin(0));
        controller.selection = new CObjectRefArray;
        controller.selection->Add(unit.Get());
        // Raised once the command list and the selection are complete, so the update that follows
        // takes in both and leaves no change for the timed loop.
        ++controller.changes;
        panel->UpdateSelectionPanel();
    }
    ~SPanelBench()
    {
        // The dialog ends while the fakes are still bound, so anything it asks of them on closing
        // is still answered.
        panel->EndDialog(0);
        ProgramContext().Bind<IPanelObjectQueries>(nullptr);
        ProgramContext().Bind<IPanelController>(nullptr);
        ProgramContext().Bind<ITranslator>(previousTranslate);
    }
};

void BM_StableFrameOfTheSelectionPanel(benchmark::State& state)
{
    SPanelBench bench;
    // Taken after the constructor's first update, whose writes would otherwise be counted.
    const uint64_t before = bench.f.toolkit.GetRefreshCount();
    uint64_t frames = 0;
    for (auto _ : state) {
        bench.panel->UpdateSelectionPanel();
        ++frames;
    }
    // Refreshes per frame: 0 when the panel stays quiet, 1 if a single control were written in
    // every frame.
    state.counters["writes"] = benchmark::Counter(double(bench.f.toolkit.GetRefreshCount() - before) / double(frames));
}
BENCHMARK(BM_StableFrameOfTheSelectionPanel);

void BM_WrapStyledText2000(benchmark::State& state)
{
    STextFixture f;
    TRefPtr<CSkin> skin = MakeTextSkin(0, 0);
    std::u16string description;
    for (int i = 0; description.size() < 2000; ++i)
        description += i % 7 == 3 ? u"<c=FFFF0000>armoured</c> " : u"The convoy follows the river road at dawn. ";
    // Seven pieces, one of them tagged, take 283 characters. Seven such rounds make 1,981, so the
    // cut falls 19 characters into a plain sentence and splits no tag; changing either text can
    // move it into one.
    description.resize(2000);
    const CRefWString source{std::u16string_view(description)};
    for (auto _ : state) {
        // A fresh start from the source, so no pass works on text that an earlier one has wrapped.
        CRefWString text = source;
        benchmark::DoNotOptimize(WrapStyledText(text, 200, skin.Get(), -1, true, true));
    }
}
BENCHMARK(BM_WrapStyledText2000)->Unit(benchmark::kMicrosecond);

// A grid of the given shape with tooltips, labels, detail texts and badges, holding four pages of
// entries.
class CBenchTabs : public CTabButtonPanel {
public:
    int32_t rows = 2, columns = 3;
    bool WantsTooltips() override { return true; }
    bool HasLabel() override { return true; }
    bool HasDetailText() override { return true; }
    bool HasBadges() override { return true; }
    bool HasOverlayBars() override { return true; }
    int32_t IsVertical() override { return 1; }
    int32_t GetRowCount() override { return rows; }
    int32_t GetColumnCount() override { return columns; }
    // Skin 120 has to be in the toolkit before the panel is created.
    CSkin* GetButtonSkin() override { return Toolkit().GetSkin(120); }
};

void BM_TabButtonRefresh(benchmark::State& state)
{
    STextFixture f;
    for (int32_t n : {41, 42, 43, 44}) {
        TRefPtr<CSkin> arrow = MakeSkin(0, 16, 16);
        arrow->m_fixedWidth = arrow->m_fixedHeight = 16;
        f.toolkit.SetSkin(n, arrow.Get());
    }
    f.toolkit.SetSkin(19, MakeTextSkin(2, 0).Get());
    f.toolkit.SetSkin(52, MakeTextSkin(0, 0).Get());
    f.toolkit.SetSkin(120, MakeTextSkin(2, 0).Get());
    TRefPtr<CSkin> overlay = MakeSkin(1, 30, 4);
    overlay->m_fixedHeight = 6;
    f.toolkit.SetSkin(17, overlay.Get());
    TRefPtr<CSkin> badge = MakeSkin(0, 8, 8);
    badge->m_fixedWidth = badge->m_fixedHeight = 8;
    f.toolkit.SetSkin(122, badge.Get());

    const int32_t slots = int32_t(state.range(0));
    TRefPtr<CBenchTabs> page = TRefPtr<CBenchTabs>::Adopt(new CBenchTabs);
    // 6 slots become 2 rows of 3, and 24 become 4 rows of 6. The shape is set before Create,
    // because the panel learns it through the overrides.
    page->rows = slots == 6 ? 2 : 4;
    page->columns = slots / page->rows;
    page->Create(0x10000001, {0, 0, 600, 400}, nullptr);
    page->Layout({0, 0, 600, 400});
    // Four full pages: 24 entries for 6 slots, 96 for 24. The letters start again after 26, so
    // names repeat on the larger grid.
    for (int32_t i = 0; i < 4 * slots; ++i) {
        const std::u16string name = u"Entry " + std::u16string(1, char16_t(u'A' + i % 26));
        page->AddEntry(CRefWString(std::u16string_view(name)), CRefWString(u"What the entry is for"),
                       CRefWString(u"12"), CRefWString(u"x"), CRefWString(u"3"), 50, -1, 122, 1);
    }
    int32_t position = 0;
    for (auto _ : state) {
        // A page turn: the slots are bound to the next page of entries (Refresh) and the arrows
        // follow.
        position = (position + slots) % (4 * slots);
        // With 6 slots the positions run 6, 12, 18, 0 and round again. The position differs from
        // the last one in every pass, so no call is asked to stay where it is.
        page->SetScrollPosition(position);
    }
    // Read back from the panel, so the report shows the grid really built and not just the number
    // asked for.
    state.counters["slots"] = double(page->GetSlotCount());
}
BENCHMARK(BM_TabButtonRefresh)->Arg(6)->Arg(24)->ArgName("slots")->Unit(benchmark::kMicrosecond);

} // namespace
