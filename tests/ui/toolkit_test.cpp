// The top-level window list: routing of keys and mouse events, focus, drawing order, z-order
// operations and the timer pass.

#include "ui/dialog.h"
#include "ui/toolkit.h"
#include "ui_fakes.h"

#include <gtest/gtest.h>

namespace {

// A top-level element that answers keys and moves as told and draws one quad.
class CWindow : public CUIElement {
public:
    // Returned by GetState. With -1 the window counts as hidden and key routing passes it over; 0
    // is a visible window.
    int state = 0;
    int keyAnswer = 1;
    // Given back for every mouse move. The default -1 means not handled, which the toolkit reports
    // as 0.
    int moveAnswer = -1;
    int covers = 0;
    int layer = 0;
    int keys = 0;
    int timers = 0;
    int closes = 0;
    // Runs inside the timer pass, so a test can change the window list while the toolkit is still
    // walking it.
    std::function<void()> onTimer;

    int GetState() override { return state; }
    int OnKeyDown(uint32_t, uint32_t) override
    {
        ++keys;
        return keyAnswer;
    }
    int OnMouseMove(int32_t, int32_t, uint32_t) override { return moveAnswer; }
    int CoversViews() override { return covers; }
    int GetLayer() override { return layer; }
    int Close() override
    {
        ++closes;
        return 1;
    }
    int OnTimer(uint32_t) override
    {
        ++timers;
        if (onTimer)
            onTimer();
        return 0;
    }
};

TRefPtr<CWindow> MakeWindow(const SUiRect& rect, CToolkitTexture* texture = nullptr)
{
    TRefPtr<CWindow> w = TRefPtr<CWindow>::Adopt(new CWindow);
    w->Place(rect, nullptr);
    w->Refresh();
    if (texture != nullptr) {
        CDrawPart* quad = new CDrawPart(rect);
        const float uv[4] = {0, 1, 0, 1};
        quad->Set(uv, texture, 0, 0xFFFFFFFF, 0, true, false, 0, 0);
        // The quad goes into the block that exists once the window is placed and refreshed. One
        // quad for each textured window lets a drawing test tell from the recorded rectangles
        // which windows were drawn.
        w->GetFirstBlock()->m_frameQuads.SetSize(1);
        w->GetFirstBlock()->m_frameQuads[0] = quad;
    }
    return w;
}

// Lists the windows from bottom to top: AppendWindow adds at the end, so the last entry is the
// topmost.
std::vector<CUIElement*> Order(const CToolkit& toolkit)
{
    std::vector<CUIElement*> out;
    for (int32_t i = 0; i < toolkit.GetWindowCount(); ++i)
        out.push_back(toolkit.GetWindow(i));
    return out;
}

TEST(TopWindows, KeysGoToTheFocusElementElseToTheTopmostVisibleWindowThatTakesThem)
{
    SToolkitFixture f;
    TRefPtr<CWindow> bottom = MakeWindow({0, 0, 10, 10}), hidden = MakeWindow({0, 0, 10, 10}),
                     refusing = MakeWindow({0, 0, 10, 10});
    hidden->state = -1;
    refusing->keyAnswer = 0;
    for (CWindow* w : {bottom.Get(), hidden.Get(), refusing.Get()})
        f.toolkit.AppendWindow(w);
    // Routing starts at refusing, the last one appended. Its answer 0 passes the key on, hidden is
    // skipped, and bottom takes it with 1.
    EXPECT_EQ(f.toolkit.RouteKeyDown('A', 0), 1);
    EXPECT_EQ(refusing->keys, 1);
    EXPECT_EQ(hidden->keys, 0);
    EXPECT_EQ(bottom->keys, 1);

    f.toolkit.SetFocusElement(refusing.Get(), 0);
    EXPECT_EQ(f.toolkit.RouteKeyDown('A', 0), 0) << "the focus element answers, even when it refuses";
    // Still 1 from the first key: a refusal by the focus element does not fall back to the window
    // list.
    EXPECT_EQ(bottom->keys, 1);
}

TEST(TopWindows, MouseMoveAnswersCursorCodes)
{
    SToolkitFixture f;
    EXPECT_EQ(f.toolkit.RouteMouseMove(5, 5, 0), kCursorNoWindow);
    TRefPtr<CWindow> w = MakeWindow({0, 0, 100, 100});
    f.toolkit.AppendWindow(w.Get());
    EXPECT_EQ(f.toolkit.RouteMouseMove(5, 5, 0), 0) << "not handled";
    // This answer becomes kCursorController only while the host reports an interface controller,
    // and 0 otherwise. Other answers, such as the 7 below, come through unchanged.
    w->moveAnswer = kMoveAnswerController;
    EXPECT_EQ(f.toolkit.RouteMouseMove(5, 5, 0), 0) << "no interface controller";
    f.host.controller = true;
    EXPECT_EQ(f.toolkit.RouteMouseMove(5, 5, 0), kCursorController);
    w->moveAnswer = 7;
    EXPECT_EQ(f.toolkit.RouteMouseMove(5, 5, 0), 7);
    EXPECT_EQ(f.toolkit.RouteMouseMove(500, 5, 0), kCursorNoWindow);

    // The dialog spans x from 300 to 500, clear of the window that ends at 100, so the point at
    // 400 can only meet the dialog.
    TRefPtr<CDialog> empty = TRefPtr<CDialog>::Adopt(new CDialog);
    TRefPtr<CSkin> skin = MakeSkin(0, 200, 200);
    empty->Create(kDialogVisible, {300, 0, 500, 200}, skin.Get());
    ASSERT_EQ(empty->Open(nullptr, 0, 0, 0), 1);
    EXPECT_EQ(f.toolkit.RouteMouseMove(400, 5, 0), 0) << "a dialog without a control under the point";
}

TEST(TopWindows, CoveringWindowHidesTheWindowsBelowIt)
{
    SToolkitFixture f;
    TRefPtr<CToolkitTexture> texture = TRefPtr<CToolkitTexture>::Adopt(new CToolkitTexture("t", 8, 8, 1));
    TRefPtr<CWindow> a = MakeWindow({0, 0, 10, 10}, texture.Get()), b = MakeWindow({10, 0, 20, 10}, texture.Get()),
                     cover = MakeWindow({0, 0, 640, 480}, texture.Get()),
                     top = MakeWindow({30, 0, 40, 10}, texture.Get());
    // In list order top, a and b all lie below cover. Only a and b are dropped, because top is in
    // layer 1 and is drawn after layer 0 whatever its place in the list. Four windows thus leave
    // two rectangles.
    cover->covers = 1;
    top->layer = 1;
    for (CWindow* w : {top.Get(), a.Get(), b.Get(), cover.Get()})
        f.toolkit.AppendWindow(w);
    f.toolkit.DrawTopWindows();
    ASSERT_EQ(f.renderer.rects.size(), 2u);
    EXPECT_EQ(f.renderer.rects[0].right, 640.0f) << "the covering window first";
    EXPECT_EQ(f.renderer.rects[1].left, 30.0f) << "then the higher layer";
}

TEST(TopWindows, ZOrderOperations)
{
    SToolkitFixture f;
    TRefPtr<CWindow> a = MakeWindow({0, 0, 1, 1}), b = MakeWindow({0, 0, 1, 1}), c = MakeWindow({0, 0, 1, 1}),
                     outsider = MakeWindow({0, 0, 1, 1});
    CUIElement *A = a.Get(), *B = b.Get(), *C = c.Get(), *O = outsider.Get();
    struct SCase {
        const char* name;
        std::function<void(CToolkit&)> op;
        std::vector<CUIElement*> expected;
    };
    // Every case starts from A, B, C, bottom to top. Moving A above C gives B, C, A. Moving C
    // above O, which is not listed, puts C at the bottom: C, A, B. A null other changes nothing.
    const SCase cases[] = {
        {"reorder with null other", [&](CToolkit& t) { t.ReorderWindow(A, nullptr); }, {A, B, C}},
        {"reorder above", [&](CToolkit& t) { t.ReorderWindow(A, C); }, {B, C, A}},
        {"reorder above outsider", [&](CToolkit& t) { t.ReorderWindow(C, O); }, {C, A, B}},
        {"place below", [&](CToolkit& t) { t.PlaceWindowBelow(C, B); }, {A, C, B}},
        {"insert at bottom", [&](CToolkit& t) { t.InsertWindowAtBottom(C); }, {C, A, B}},
        {"remove", [&](CToolkit& t) { t.RemoveTopWindow(B); }, {A, C}},
        {"remove outsider", [&](CToolkit& t) { t.RemoveTopWindow(O); }, {A, B, C}},
    };
    for (const SCase& test : cases) {
        // A new toolkit for each case keeps one operation from affecting the next. The scope is
        // declared after it and so ends before the toolkit is destroyed.
        CToolkit toolkit;
        CToolkitScope scope(toolkit);
        for (CUIElement* w : {A, B, C})
            toolkit.AppendWindow(w);
        test.op(toolkit);
        EXPECT_EQ(Order(toolkit), test.expected) << test.name;
    }
    // The windows outlive all the cases, so this is a total: only the "remove" case closes b, and
    // destroying a toolkit that still lists it does not.
    EXPECT_EQ(b->closes, 1);
    EXPECT_EQ(a->GetRefCount(), 1) << "every list reference was given back";
}

TEST(TopWindows, TimerPassSurvivesWindowsLeavingDuringIt)
{
    SToolkitFixture f;
    TRefPtr<CWindow> a = MakeWindow({0, 0, 1, 1}), b = MakeWindow({0, 0, 1, 1}), c = MakeWindow({0, 0, 1, 1});
    for (CWindow* w : {a.Get(), b.Get(), c.Get()})
        f.toolkit.AppendWindow(w);
    // Being topmost, c gets its timer first. It then takes out itself and b, which the pass has
    // not reached, so the list shrinks from three windows to one in mid-pass. The pass must skip b
    // and still reach a.
    c->onTimer = [&] {
        f.toolkit.RemoveTopWindow(c.Get());
        f.toolkit.RemoveTopWindow(b.Get());
    };
    f.toolkit.SetFocusElement(c.Get(), 1);
    f.toolkit.SendTimerToTopWindows();
    EXPECT_EQ(c->timers, 1);
    EXPECT_EQ(b->timers, 0);
    EXPECT_EQ(a->timers, 1);
    EXPECT_EQ(f.toolkit.GetFocusElement(), nullptr) << "a window leaving the list drops the focus";
}

} // namespace
