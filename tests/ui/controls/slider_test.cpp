// Scroll bars and track bars (track presses, thumb drags, arrow steps, the messages 276 and 277,
// empty ranges), progress bars (fills along both axes, cut fixed-size fills) and scroll views
// (bars created, shortened, re-created and removed; the corner; focus).

#include "tests/ui/controls_fixture.h"
#include "ui/controls/scroll_bar.h"
#include "ui/controls/scroll_view.h"

#include <set>

namespace slider_test {

using namespace controlsfixture;

class SliderTest : public ControlsTest {
protected:
    // A horizontal bar from x = 100: with arrows of 10 pixels when asked, else none; the track is
    // 200 pixels of travel either way for a 20-pixel thumb.
    TRefPtr<CScrollBar> Bar(int32_t id, bool arrows = false)
    {
        TRefPtr<CScrollBar> bar = TRefPtr<CScrollBar>::Adopt(new CScrollBar);
        CSkin* skin = nullptr;
        if (arrows) {
            arrowSkin = MakeSkin(10, 16, 16);
            SetRecords(arrowSkin.Get(), -1, {{2, {14}}});
            skin = arrowSkin.Get();
        }
        const SUiRect rect = arrows ? SUiRect{100, 100, 340, 136} : SUiRect{100, 100, 320, 116};
        EXPECT_TRUE(bar->Create(kStyleVisible | kStylePopup, rect, dialog.Get(), id, skin));
        return bar;
    }
    int32_t ThumbLeft(CSlider* bar) { return bar->GetThumb()->GetRect().left; }

    TRefPtr<CSkin> arrowSkin;
};

TEST_F(SliderTest, PressOnTheTrackJumpsAndReportsTheFinalPosition)
{
    TRefPtr<CScrollBar> bar = Bar(7);
    ASSERT_EQ(bar->GetTravel(), 200);
    ASSERT_EQ(bar->GetTrackStart(), 100);
    Click(250, 108); // 150 pixels past the track start
    EXPECT_EQ(bar->GetPos(), 70);
    EXPECT_EQ(ThumbLeft(bar.Get()), 240);
    EXPECT_EQ(Messages(kMessageBarFinal), std::vector<std::string>{"277:7:70"});
    EXPECT_TRUE(Messages(kMessageBarMoving).empty());
    EXPECT_EQ(dialog->GetFocusedChild(nullptr), nullptr); // no capture for a track press
}

TEST_F(SliderTest, DraggingTheThumbPastTheEndReportsTheMaximum)
{
    TRefPtr<CScrollBar> bar = Bar(7);
    f.toolkit.RouteLeftDown(105, 108, 1);
    f.toolkit.RouteMouseMove(400, 108, 1);
    EXPECT_EQ(ThumbLeft(bar.Get()), 300);
    f.toolkit.RouteLeftUp(400, 108, 0);
    EXPECT_EQ(Messages(), (std::vector<std::string>{"276:7:100", "277:7:100"}));
    EXPECT_EQ(bar->GetPos(), 100);
    EXPECT_FLOAT_EQ(bar->GetFraction(), 1.0f);
}

TEST_F(SliderTest, ASmallRangeSnapsTheThumbToItsPositions)
{
    TRefPtr<CScrollBar> bar = Bar(7);
    bar->SetRange(0, 3, 1);
    f.toolkit.RouteLeftDown(105, 108, 1);
    std::set<int32_t> places;
    for (int32_t x = 90; x <= 330; x += 3) {
        f.toolkit.RouteMouseMove(x, 108, 1);
        places.insert(ThumbLeft(bar.Get()));
    }
    EXPECT_EQ(places, (std::set<int32_t>{100, 167, 233, 300}));
    f.toolkit.RouteLeftUp(330, 108, 0);
    EXPECT_EQ(bar->GetPos(), 3);
}

TEST_F(SliderTest, HeldArrowsStepOnePositionPerMove)
{
    TRefPtr<CScrollBar> bar = Bar(7, true);
    ASSERT_EQ(bar->GetTrackStart(), 110);
    ASSERT_EQ(bar->GetTravel(), 200);
    bar->SetRange(0, 10, 1);
    ASSERT_TRUE(bar->SetPos(5, 1));
    f.toolkit.RouteLeftDown(105, 110, 1); // the leading arrow
    f.toolkit.RouteMouseMove(105, 111, 1);
    f.toolkit.RouteMouseMove(104, 111, 1);
    f.toolkit.RouteMouseMove(200, 111, 1); // off the arrow: no step
    f.toolkit.RouteLeftUp(200, 111, 0);
    EXPECT_EQ(Messages(), (std::vector<std::string>{"276:7:4", "276:7:3", "277:7:3"}));
    EXPECT_EQ(ThumbLeft(bar.Get()), 110 + 60);

    log.entries.clear();
    f.toolkit.RouteLeftDown(335, 110, 1); // the trailing arrow
    f.toolkit.RouteMouseMove(336, 110, 1);
    f.toolkit.RouteLeftUp(336, 110, 0);
    EXPECT_EQ(Messages(), (std::vector<std::string>{"276:7:4", "277:7:4"}));
}

TEST_F(SliderTest, ABarWithoutIdMovesSilently)
{
    TRefPtr<CScrollBar> bar = Bar(-1);
    Click(250, 108);
    EXPECT_EQ(bar->GetPos(), 70);
    EXPECT_TRUE(Messages(kMessageBarFinal).empty());
    f.toolkit.RouteLeftDown(245, 108, 1);
    f.toolkit.RouteMouseMove(300, 108, 1);
    f.toolkit.RouteLeftUp(300, 108, 0);
    EXPECT_EQ(bar->GetPos(), 95); // the release reports the place the drag reported
    EXPECT_TRUE(Messages(kMessageBarMoving).empty());
    EXPECT_TRUE(Messages(kMessageBarFinal).empty());
}

TEST_F(SliderTest, RangesAndPositions)
{
    TRefPtr<CScrollBar> bar = Bar(7);
    bar->SetRange(0, 5, 1);
    EXPECT_FALSE(bar->SetPos(6, 1));
    EXPECT_FALSE(bar->SetPos(-1, 1));
    EXPECT_TRUE(bar->SetPos(5, 1));
    EXPECT_EQ(ThumbLeft(bar.Get()), 300);
    bar->SetRange(0, 2, 1); // the position is clamped into the new range
    EXPECT_EQ(bar->GetPos(), 2);
    // A negative range rounds like any other: the track start is its minimum.
    bar->SetRange(-10, 10, 1);
    Click(100, 108);
    EXPECT_EQ(bar->GetPos(), -10);

    // An empty range hides the bar; its presses and drags divide by nothing.
    bar->SetRange(5, 5, 1);
    EXPECT_NE(bar->GetStateBits() & kControlHidden, 0u);
    EXPECT_TRUE(bar->SetPos(5, 1));
    EXPECT_FLOAT_EQ(bar->Quantize(0.7f, 0), 0.0f);
    bar->OnLeftDown(250, 108, 1);
    EXPECT_EQ(bar->GetPos(), 5);
    EXPECT_EQ(ThumbLeft(bar.Get()), 100);

    // A bar no longer than its thumb has no travel: presses keep the thumb at the start.
    TRefPtr<CScrollBar> stub = TRefPtr<CScrollBar>::Adopt(new CScrollBar);
    ASSERT_TRUE(stub->Create(kStyleVisible | kStylePopup, {0, 200, 20, 216}, dialog.Get(), 9, nullptr));
    EXPECT_EQ(stub->GetTravel(), 0);
    stub->OnLeftDown(5, 205, 1);
    f.toolkit.RouteMouseMove(15, 205, 1);
    f.toolkit.RouteLeftUp(15, 205, 0);
    EXPECT_EQ(stub->GetThumb()->GetRect().left, 0);
}

TEST_F(SliderTest, TrackBarsTakePositionsPastTheirRange)
{
    f.toolkit.SetSkin(kTrackBarSkin, f.toolkit.GetSkin(13));
    TRefPtr<CTrackBar> bar = TRefPtr<CTrackBar>::Adopt(new CTrackBar);
    ASSERT_TRUE(bar->Create(kStyleVisible | kStylePopup, {100, 100, 320, 116}, dialog.Get(), 4, nullptr));
    bar->SetPos(150);
    EXPECT_EQ(bar->GetThumb()->GetRect().left, 400);
    bar->SetRange(0, 120, 1); // clamps and follows with the thumb
    EXPECT_EQ(bar->GetPos(), 120);
    EXPECT_EQ(bar->GetThumb()->GetRect().left, 300);
    bar->SetRange(3, 3, 1); // no fraction: the thumb goes to the start, the bar stays shown
    EXPECT_EQ(bar->GetThumb()->GetRect().left, 100);
    EXPECT_EQ(bar->GetStateBits() & kControlHidden, 0u);
}

TEST_F(SliderTest, ProgressBarsFillTheirShare)
{
    f.toolkit.SetSkin(kProgressBarSkin, MakeSkin(4).Get());
    TRefPtr<CProgressBar> bar = TRefPtr<CProgressBar>::Adopt(new CProgressBar);
    ASSERT_TRUE(bar->Create(kStyleVisible | kStylePopup, {0, 0, 208, 20}, dialog.Get(), 3, nullptr));
    EXPECT_EQ(bar->GetLength(), 200);
    bar->SetPos(50);
    EXPECT_EQ(bar->GetFill()->GetRect(), (SUiRect{4, 0, 104, 20}));
    CProgressFill* fill = bar->GetFill();
    bar->SetPos(50);
    EXPECT_EQ(bar->GetFill(), fill); // the same position rebuilds nothing
    bar->SetPos(150);
    EXPECT_EQ(bar->GetFill()->GetRect().Width(), 300);
    bar->SetRange(0, 0); // no share without a range, and no division by it
    EXPECT_EQ(bar->GetFill()->GetRect().Width(), 0);

    TRefPtr<CProgressBar> tall = TRefPtr<CProgressBar>::Adopt(new CProgressBar);
    ASSERT_TRUE(tall->Create(kStyleVisible | kStylePopup, {300, 0, 320, 208}, dialog.Get(), 4, nullptr));
    tall->SetPos(25);
    EXPECT_EQ(tall->GetFill()->GetRect(), (SUiRect{300, 154, 320, 204}));
}

TEST_F(SliderTest, AFixedSizeFillShowsTheTopOfItsPicture)
{
    TRefPtr<CSkin> fillSkin = MakeSkin(0, 16, 40);
    fillSkin->GetPart(0)->m_rects[kRectCentre] = {{0, 0, 16, 40}, 0};
    fillSkin->m_fixedWidth = 16;
    fillSkin->m_fixedHeight = 40;
    f.toolkit.SetSkin(30, fillSkin.Get());
    TRefPtr<CSkin> barSkin = MakeSkin(4);
    SetRecords(barSkin.Get(), -1, {{2, {30}}});
    TRefPtr<CProgressBar> bar = TRefPtr<CProgressBar>::Adopt(new CProgressBar);
    ASSERT_TRUE(bar->Create(kStyleVisible | kStylePopup, {0, 0, 16, 48}, dialog.Get(), 4, barSkin.Get()));
    bar->SetPos(50);
    CProgressFill* fill = bar->GetFill();
    EXPECT_EQ(fill->GetRect(), (SUiRect{0, 24, 16, 44}));
    ASSERT_NE(fill->GetFirstBlock(), nullptr);
    ASSERT_EQ(fill->GetFirstBlock()->m_frameQuads.GetCount(), 1);
    const CDrawPart* quad = fill->GetFirstBlock()->m_frameQuads[0];
    EXPECT_EQ(quad->m_rect, (SUiRect{0, 24, 16, 44}));
    EXPECT_FLOAT_EQ(quad->m_uv[2], 0.0f);
    EXPECT_FLOAT_EQ(quad->m_uv[3], 20.0f / 64.0f);
}

// Scroll views: a view at (10, 10)-(210, 110) with the list skin (frame 2): client 196 x 96.
class ScrollViewTest : public ControlsTest {
protected:
    TRefPtr<CScrollView> View(uint32_t bits = 0)
    {
        TRefPtr<CScrollView> view = TRefPtr<CScrollView>::Adopt(new CScrollView);
        EXPECT_TRUE(view->Create(bits, {10, 10, 210, 110}, f.toolkit.GetSkin(6), dialog.Get(), 5, kPlacePixels));
        return view;
    }
};

TEST_F(ScrollViewTest, BarsAreCreatedShortenedAndRemoved)
{
    TRefPtr<CScrollView> view = View();
    ASSERT_TRUE(view->SetVerticalScroll(0, 5));
    ASSERT_NE(view->GetVerticalBar(), nullptr);
    EXPECT_EQ(view->GetVerticalBar()->GetRect(), (SUiRect{192, 12, 208, 108}));
    EXPECT_EQ(view->GetClientRect().right, 192);
    view->GetVerticalBar()->SetPos(3, 1);

    ASSERT_TRUE(view->SetHorizontalScroll(0, 50));
    CScrollBar* h = view->GetHorizontalBar();
    CScrollBar* v = view->GetVerticalBar();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->GetRect(), (SUiRect{12, 92, 192, 108}));
    EXPECT_EQ(v->GetRect(), (SUiRect{192, 12, 208, 92}));
    EXPECT_EQ(v->GetPos(), 3); // kept through the re-creation
    EXPECT_EQ(v->GetMaximum(), 5);
    ASSERT_NE(view->GetCorner(), nullptr);
    EXPECT_EQ(view->GetCorner()->GetRect(), (SUiRect{192, 92, 208, 108}));
    EXPECT_EQ(view->GetChild(0), h);
    EXPECT_EQ(view->GetChild(1), v);
    EXPECT_EQ(view->GetChild(2), view->GetCorner());
    EXPECT_EQ(view->GetChild(3), nullptr);
    // The bars are the view's alone.
    EXPECT_EQ(dialog->GetChildCount(), 1);

    h->SetPos(20, 1);
    ASSERT_TRUE(view->SetVerticalScroll(0, 0));
    EXPECT_EQ(view->GetVerticalBar(), nullptr);
    EXPECT_EQ(view->GetCorner(), nullptr);
    ASSERT_NE(view->GetHorizontalBar(), nullptr);
    EXPECT_EQ(view->GetHorizontalBar()->GetRect(), (SUiRect{12, 92, 208, 108}));
    EXPECT_EQ(view->GetHorizontalBar()->GetPos(), 20);
    EXPECT_EQ(view->GetChild(0), view->GetHorizontalBar());
}

TEST_F(ScrollViewTest, AlwaysShownBarsStayDisabledAtTheStart)
{
    TRefPtr<CScrollView> view = View(kViewAlwaysVertical);
    ASSERT_TRUE(view->SetVerticalScroll(0, 8));
    view->GetVerticalBar()->SetPos(6, 1);
    ASSERT_TRUE(view->SetVerticalScroll(0, 0));
    ASSERT_NE(view->GetVerticalBar(), nullptr);
    EXPECT_EQ(view->GetVerticalBar()->GetPos(), 0);
    EXPECT_NE(view->GetVerticalBar()->GetStateBits() & kControlDisabled, 0u);
    ASSERT_TRUE(view->SetVerticalScroll(0, 8));
    EXPECT_EQ(view->GetVerticalBar()->GetStateBits() & kControlDisabled, 0u);
}

TEST_F(ScrollViewTest, ALowViewRefusesAHorizontalBar)
{
    TRefPtr<CScrollView> view = TRefPtr<CScrollView>::Adopt(new CScrollView);
    ASSERT_TRUE(view->Create(0, {10, 10, 210, 30}, f.toolkit.GetSkin(6), dialog.Get(), 5, kPlacePixels));
    EXPECT_FALSE(view->SetHorizontalScroll(0, 40));
    EXPECT_EQ(view->GetHorizontalBar(), nullptr);
    EXPECT_TRUE(view->SetHorizontalScroll(0, 0));
}

TEST_F(ScrollViewTest, DraggingAViewBarReachesTheViewAndEndsWithoutCapture)
{
    struct CCountingView : CScrollView {
        std::vector<std::pair<int32_t, int>> moves;
        int OnVScroll(int32_t position, int final) override
        {
            moves.emplace_back(position, final);
            return 1;
        }
    };
    TRefPtr<CCountingView> view = TRefPtr<CCountingView>::Adopt(new CCountingView);
    ASSERT_TRUE(view->Create(0, {10, 10, 210, 110}, f.toolkit.GetSkin(6), dialog.Get(), 5, kPlacePixels));
    view->SetVerticalScroll(0, 4);
    f.toolkit.RouteLeftDown(200, 15, 1); // on the thumb
    int capture = 0;
    EXPECT_EQ(dialog->GetFocusedChild(&capture), view.Get());
    EXPECT_NE(capture, 0);
    EXPECT_EQ(view->GetFocusedInner(), view->GetVerticalBar());
    f.toolkit.RouteMouseMove(200, 200, 1);
    f.toolkit.RouteLeftUp(200, 200, 0);
    EXPECT_EQ(view->moves, (std::vector<std::pair<int32_t, int>>{{4, 0}, {4, 1}}));
    EXPECT_TRUE(Messages(kMessageBarFinal).empty()); // the view, not the procedure, hears the bar
    EXPECT_EQ(dialog->GetFocusedChild(&capture), view.Get());
    EXPECT_EQ(capture, 0);

    // A press and release on the view's own area leaves it focused without capture.
    dialog->SetFocusedChild(nullptr, 0);
    f.toolkit.RouteLeftDown(50, 50, 1);
    f.toolkit.RouteLeftUp(50, 50, 0);
    EXPECT_EQ(dialog->GetFocusedChild(&capture), view.Get());
    EXPECT_EQ(capture, 0);
}

} // namespace slider_test
