// The hover tooltip box that names an object: where it stands for a pointer near each edge of
// the screen, its size from the text and the style's frame, the window list while it is shown,
// and a style without a font.

#include "ui/tooltips/object_tooltip.h"

#include "tests/ui/ui_fakes.h"

#include <gtest/gtest.h>

namespace {

class CScreenHost : public CRecordingHost {
public:
    void GetInterfaceScreenSize(int32_t* w, int32_t* h) override
    {
        *w = 800;
        *h = 600;
    }
};

// Texts measure 10 pixels a character and 20 a line; without a font nothing can be measured.
class CMeasuredObjectTooltip : public CObjectTooltip {
public:
    using CObjectTooltip::CObjectTooltip;
    bool MeasureText(const CRefWString& text, int32_t* w, int32_t* h) const override
    {
        *w = font ? 10 * text.GetLength() : 0;
        *h = font ? 20 : 0;
        return font;
    }
    bool font = true;
};

class ObjectTooltipTest : public ::testing::Test {
protected:
    void SetUp() override { ui.toolkit.SetHost(&host); }
    TRefPtr<CMeasuredObjectTooltip> Make(int32_t x, int32_t y, CSkin* style = nullptr)
    {
        return TRefPtr<CMeasuredObjectTooltip>::Adopt(new CMeasuredObjectTooltip(ui.toolkit, style, x, y));
    }

    SToolkitFixture ui;
    CScreenHost host;
};

TEST_F(ObjectTooltipTest, StandsCentredAboveThePointerAndInsideTheScreen)
{
    // A 6-character text in a style with a 2-pixel frame: a box of 64 x 24 pixels.
    TRefPtr<CSkin> style = MakeSkin(2);
    struct SCase {
        const char* where;
        int32_t x, y;
        SUiRect box;
    };
    const SCase cases[] = {
        {"in the middle", 400, 300, {368, 258, 432, 282}},
        {"at the left edge: starts at 0", 10, 300, {0, 258, 64, 282}},
        {"at the right edge: ends on it", 790, 300, {736, 258, 800, 282}},
        {"at the top: starts at 0 over the pointer", 400, 20, {368, 0, 432, 24}},
        {"in the bottom corner", 799, 599, {736, 557, 800, 581}},
    };
    for (const SCase& c : cases) {
        auto tip = Make(c.x, c.y, style.Get());
        ASSERT_EQ(tip->Show(CRefWString(u"Scouts")), 1) << c.where;
        EXPECT_EQ(tip->GetRect(), c.box) << c.where;
        EXPECT_EQ(tip->GetState(), 0) << c.where;
        // Shown, it holds the picture that drawing the top windows draws (placed and refreshed).
        ASSERT_NE(tip->GetFirstBlock(), nullptr) << c.where;
        tip->Hide();
    }
}

TEST_F(ObjectTooltipTest, IsATopWindowOnlyWhileShownAndShowsNothingWithoutAFont)
{
    auto tip = Make(100, 100);
    EXPECT_EQ(tip->GetState(), -1) << "made hidden";
    tip->font = false;
    EXPECT_EQ(tip->Show(CRefWString(u"Gun tank")), 0);
    EXPECT_EQ(tip->GetState(), -1);
    EXPECT_LT(ui.toolkit.FindWindow(tip.Get()), 0);

    tip->font = true;
    ASSERT_EQ(tip->Show(CRefWString(u"Gun tank")), 1);
    EXPECT_GE(ui.toolkit.FindWindow(tip.Get()), 0);
    EXPECT_EQ(tip->GetRect().Width(), 80);
    EXPECT_EQ(std::u16string(tip->GetDisplayText().View()), u"Gun tank");
    // A second text in the same box: measured again, listed once.
    ASSERT_EQ(tip->Show(CRefWString(u"Gunship")), 1);
    EXPECT_EQ(tip->GetRect().Width(), 70);
    EXPECT_EQ(ui.toolkit.GetWindowCount(), 1);

    tip->Hide();
    EXPECT_EQ(tip->GetState(), -1);
    EXPECT_LT(ui.toolkit.FindWindow(tip.Get()), 0);
    tip->Hide(); // hiding twice is harmless
}

} // namespace
