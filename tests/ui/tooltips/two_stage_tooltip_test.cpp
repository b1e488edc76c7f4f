// The two-stage tooltip: resting on its button shows the short text next to the pointer, a
// longer rest the long text; moves, covering windows, leaving and switching off; the box placed
// on the screen and fitted to its text.

#include "ui/tooltips/two_stage_tooltip.h"

#include "tests/ui/ui_fakes.h"

#include <gtest/gtest.h>

namespace {

class CPointerHost : public CRecordingHost {
public:
    void GetInterfaceCursor(int32_t* x8, int32_t* y8) override
    {
        *x8 = x * 8 + 5; // part of a pixel more: whole pixels count
        *y8 = y * 8 + 7;
    }
    void GetInterfaceScreenSize(int32_t* w, int32_t* h) override
    {
        *w = width;
        *h = height;
    }
    int32_t x = 0, y = 0, width = 800, height = 600;
};

// Texts measure 10 pixels a character and 20 high; the skin has no frame.
class CMeasuredTooltip : public CTwoStageTooltip {
public:
    using CTwoStageTooltip::CTwoStageTooltip;
    bool MeasureText(const CRefWString& text, int32_t* w, int32_t* h) const override
    {
        *w = 10 * text.GetLength();
        *h = 20;
        return true;
    }
    void SetBox(const SUiRect& r) { m_rect = r; }
};

class TwoStageTooltipTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ui.toolkit.SetHost(&host);
        ui.toolkit.SetScale(1.0f, 1.0f);
        button = TRefPtr<CUIElement>::Adopt(new CUIElement);
        ASSERT_EQ(button->Place(SUiRect{100, 100, 200, 150}, nullptr), 1);
        button->Refresh();
        ui.toolkit.AppendWindow(button.Get());
    }
    // A tooltip attached to the button.
    TRefPtr<CMeasuredTooltip> Make(const char16_t* shortText, const char16_t* longText, int delay)
    {
        auto tip = TRefPtr<CMeasuredTooltip>::Adopt(new CMeasuredTooltip(ui.toolkit, shortText, longText, delay));
        EXPECT_EQ(tip->Attach(CRefWString(shortText), button.Get()), 1);
        return tip;
    }
    void PointAt(int32_t x, int32_t y)
    {
        host.x = x;
        host.y = y;
    }
    static bool Shown(CTwoStageTooltip& tip) { return tip.GetState() == 0; }
    // The first frame in [from, to] at which the tooltip shows, -1 when it does not.
    static int64_t FirstShown(CTwoStageTooltip& tip, uint32_t from, uint32_t to)
    {
        for (uint32_t f = from; f <= to; ++f) {
            tip.OnTimer(f);
            if (Shown(tip))
                return f;
        }
        return -1;
    }

    SToolkitFixture ui;
    CPointerHost host;
    TRefPtr<CUIElement> button;
};

TEST_F(TwoStageTooltipTest, ShowsAfterTheRestAndExpandsAfterFortyFramesMore)
{
    // Without the rest delay: arriving at frame 10 shows at frame 11, where the pointer is then.
    auto tip = Make(u"Tank", u"A heavy tank", 0);
    PointAt(150, 120);
    tip->OnTimer(10);
    EXPECT_FALSE(Shown(*tip));
    PointAt(160, 125);
    tip->OnTimer(11);
    ASSERT_TRUE(Shown(*tip));
    EXPECT_EQ(tip->GetRect().left, 160);
    EXPECT_EQ(tip->GetRect().top, 125 + 24);
    EXPECT_EQ(std::u16string(tip->GetText().View()), u"Tank");

    // Forty frames later the long text, its box grown to fit; then it stays.
    tip->OnTimer(51);
    EXPECT_EQ(tip->IsExpanded(), 0);
    tip->OnTimer(52);
    EXPECT_EQ(tip->IsExpanded(), 1);
    EXPECT_EQ(std::u16string(tip->GetText().View()), u"A heavy tank");
    EXPECT_EQ(tip->GetRect().Width(), 120);
    tip->OnTimer(500);
    EXPECT_EQ(tip->IsExpanded(), 1);

    // Leaving hides it with one refresh; staying away changes nothing.
    PointAt(10, 10);
    tip->OnTimer(501);
    EXPECT_FALSE(Shown(*tip));
    EXPECT_EQ(tip->GetHoverStart(), CAttachedText::kNoHover);
    tip->OnTimer(502);
    EXPECT_FALSE(Shown(*tip));
    // The next rest shows the short text again.
    PointAt(150, 120);
    EXPECT_EQ(FirstShown(*tip, 600, 700), 601);
    EXPECT_EQ(std::u16string(tip->GetText().View()), u"Tank");
    EXPECT_EQ(tip->IsExpanded(), 0);

    // Without a long text nothing changes while it is shown.
    auto plain = Make(u"Tank", u"", 0);
    EXPECT_EQ(FirstShown(*plain, 0, 5), 1);
    plain->OnTimer(300);
    EXPECT_EQ(plain->IsExpanded(), 0);
}

TEST_F(TwoStageTooltipTest, TheRestDelayStartsAgainWhenThePointerMoves)
{
    auto tip = Make(u"Cannon", u"", 1);
    PointAt(150, 120);
    EXPECT_EQ(FirstShown(*tip, 100, 200), 141);

    auto moved = Make(u"Cannon", u"", 1);
    PointAt(150, 120);
    moved->OnTimer(100);
    for (uint32_t f = 101; f < 130; ++f)
        moved->OnTimer(f);
    PointAt(151, 120); // one pixel at frame 130
    EXPECT_EQ(FirstShown(*moved, 130, 200), 171);

    // Leaving while resting only forgets the rest.
    auto left = Make(u"Cannon", u"", 1);
    PointAt(150, 120);
    left->OnTimer(10);
    PointAt(300, 120);
    left->OnTimer(11);
    EXPECT_EQ(left->GetHoverStart(), CAttachedText::kNoHover);
    EXPECT_FALSE(Shown(*left));
}

TEST_F(TwoStageTooltipTest, ACoveringWindowOrSwitchingOffKeepsItHidden)
{
    auto tip = Make(u"Tank", u"", 0);
    // A window above the button at the pointer: the pointer is not on the button.
    auto cover = TRefPtr<CUIElement>::Adopt(new CUIElement);
    ASSERT_EQ(cover->Place(SUiRect{140, 110, 170, 130}, nullptr), 1);
    cover->Refresh();
    ui.toolkit.AppendWindow(cover.Get());
    PointAt(150, 120);
    EXPECT_EQ(FirstShown(*tip, 0, 10), -1);
    PointAt(180, 140); // beside the cover, still on the button
    EXPECT_EQ(FirstShown(*tip, 11, 20), 12);

    tip->SetVisible(0);
    EXPECT_FALSE(Shown(*tip));
    EXPECT_EQ(FirstShown(*tip, 21, 40), -1);
    tip->SetVisible(1);
    EXPECT_EQ(FirstShown(*tip, 41, 50), 42);
}

TEST_F(TwoStageTooltipTest, TheBoxStaysOnTheScreenAndFitsItsText)
{
    // A button over the whole screen, so that the pointer may go anywhere.
    button = TRefPtr<CUIElement>::Adopt(new CUIElement);
    ASSERT_EQ(button->Place(SUiRect{0, 0, 800, 600}, nullptr), 1);
    button->Refresh();
    ui.toolkit.AppendWindow(button.Get());

    // Placement against the screen's bottom and right edges (d = 24), a box of 200 x 30.
    const struct {
        int32_t x, y;
        int32_t left, top;
    } cases[] = {
        {100, 500, 100, 524}, // fits below the pointer
        {100, 590, 100, 560}, // ends at the pointer instead
        {700, 100, 600, 124}, // moved left to the screen's edge
    };
    for (const auto& c : cases) {
        auto tip = Make(u"Tank", u"", 0);
        tip->SetBox(SUiRect{0, 0, 200, 30});
        PointAt(c.x, c.y);
        ASSERT_EQ(FirstShown(*tip, 0, 5), 1) << c.x << "," << c.y;
        EXPECT_EQ(tip->GetRect().left, c.left) << c.x << "," << c.y;
        EXPECT_EQ(tip->GetRect().top, c.top) << c.x << "," << c.y;
        EXPECT_EQ(tip->GetRect().Width(), 200);
        EXPECT_EQ(tip->GetRect().Height(), 30);
    }

    // Fitting on expansion: a text up to 10 pixels narrower keeps the box, 11 narrower sets it
    // to the text's width; a box that would run past the right edge moves left with its width.
    const struct {
        int32_t boxWidth;
        const char16_t* longText; // 10 pixels a character
        int32_t left, width;
    } fits[] = {
        {110, u"0123456789", 300, 110},
        {111, u"0123456789", 300, 100},
        {100, u"0123456789012345678901234567890123456789012345678901", 800 - 520, 520},
    };
    for (const auto& f : fits) {
        auto tip = Make(u"T", f.longText, 0);
        tip->SetBox(SUiRect{0, 0, f.boxWidth, 20});
        PointAt(300, 120);
        ASSERT_EQ(FirstShown(*tip, 0, 5), 1);
        tip->OnTimer(42);
        ASSERT_EQ(tip->IsExpanded(), 1);
        EXPECT_EQ(tip->GetRect().left, f.left) << f.boxWidth;
        EXPECT_EQ(tip->GetRect().Width(), f.width) << f.boxWidth;
    }
}

} // namespace
