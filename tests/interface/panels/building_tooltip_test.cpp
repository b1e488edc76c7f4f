// The building hover text's box: it grows at once when the money text gets longer and shrinks
// only when more than 10 pixels would be spare.
#include "interface/panels/building_tooltip.h"

#include <gtest/gtest.h>

namespace {

TEST(BuildingTooltipSize, GrowsAtOnceAndShrinksOnlyPastTenSparePixels)
{
    struct Case {
        int32_t w, h;
        bool moved;
        int32_t right, bottom;
    };
    for (const Case& c : std::initializer_list<Case>{
             {100, 30, false, 110, 40}, // the box fits
             {101, 30, true, 111, 40},  // one pixel wider: grows
             {95, 25, false, 110, 40},  // five pixels spare: kept
             {89, 30, true, 99, 40},    // eleven spare: shrinks
             {100, 41, true, 110, 51},  // taller
             {100, 19, true, 110, 29},  // eleven lower
         }) {
        SUiRect rect{10, 10, 110, 40};
        EXPECT_EQ(FitTooltipRect(&rect, c.w, c.h), c.moved) << c.w << "x" << c.h;
        EXPECT_EQ(rect.right, c.right) << c.w << "x" << c.h;
        EXPECT_EQ(rect.bottom, c.bottom) << c.w << "x" << c.h;
    }
    EXPECT_EQ(BuildingRestMoney(nullptr), -1);
}

} // namespace
