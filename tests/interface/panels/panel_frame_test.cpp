// Where the right-click properties window opens: beside the cursor where it fits, else on its
// other side, always inside the free screen rectangle with the frame's margins.
#include "interface/panels/panel_frame.h"

#include <gtest/gtest.h>

namespace {

TEST(PanelFramePlacement, OpensBesideTheCursorAndStaysInsideTheFreeRectangle)
{
    const SUiRect free{0, 30, 800, 500};
    const int32_t margins[4] = {4, 3, 4, 5};
    struct Case {
        int32_t cx, cy;
        SUiRect expected;
    };
    for (const Case& c : std::initializer_list<Case>{
             {100, 100, {100, 100, 300, 180}}, // room right of and below the cursor
             {700, 100, {500, 100, 700, 180}}, // near the right edge: to the left of the cursor
             {100, 480, {100, 400, 300, 480}}, // near the bottom: above the cursor
             {790, 490, {590, 410, 790, 490}}, // the corner
             {1, 31, {4, 33, 204, 113}},       // near the top left: pushed inside by the margins
         }) {
        const SUiRect r = PlacePanelFrame(free, c.cx, c.cy, 200, 80, margins);
        EXPECT_EQ(r.left, c.expected.left) << c.cx << "," << c.cy;
        EXPECT_EQ(r.top, c.expected.top) << c.cx << "," << c.cy;
        EXPECT_EQ(r.right, c.expected.right);
        EXPECT_EQ(r.bottom, c.expected.bottom);
        EXPECT_GE(r.left, free.left);
        EXPECT_LE(r.right, free.right);
        EXPECT_GE(r.top, free.top);
        EXPECT_LE(r.bottom, free.bottom);
    }
}

TEST(PanelFramePlacement, AFreeAreaNarrowerThanTheWindowOpensOnTheSideWithMoreRoom)
{
    const SUiRect free{0, 0, 150, 600};
    const int32_t margins[4] = {0, 0, 0, 0};
    EXPECT_EQ(PlacePanelFrame(free, 20, 100, 200, 80, margins).left, -50) << "kept against the right edge";
    EXPECT_EQ(PlacePanelFrame(free, 120, 100, 200, 80, margins).left, -50);
}

} // namespace

#include "interface/panels/credits_text_box.h"

namespace {

// The credits' scroll limit: from the first line with characters to the bottom of the last, less
// four fifths of the box.
TEST(CreditsMaxScroll, CountsOnlyTheLinesWithCharacters)
{
    struct Case {
        const char16_t* text;
        int32_t limit;
    };
    for (const Case& c : std::initializer_list<Case>{
             {u"", 0},
             {u"\n\n\n", 0},
             {u"a", 10 - 80},
             {u"a\nb\nc", 30 - 80},
             {u"\n\na\n\nb\n\n\n\n", 30 - 80}, // leading and trailing empty lines do not count
             {u"a\n\n\n\n\n\n\n\n\n\n\n\nb", 130 - 80},
         })
        EXPECT_EQ(CreditsMaxScroll(c.text, 10, 100), c.limit) << std::u16string_view(c.text).size();
    EXPECT_EQ(CreditsMaxScroll(u"a", 10, 99), 10 - 79) << "four fifths truncated";
}

} // namespace
