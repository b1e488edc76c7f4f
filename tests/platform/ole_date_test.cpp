// OLE Automation dates to calendar times.
#include "platform/system/ole_date.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace ole_date_test {
namespace {

TEST(OleDate, CalendarTimes)
{
    struct SCase {
        double date;
        uint16_t year, month, day, dayOfWeek, hour, minute, second;
    };
    // Day 0 is 30 December 1899, and dayOfWeek counts from Sunday as 0, so that Saturday is 6. For
    // -1.25 the whole part goes back one day to the 29th and the fraction 0.25 adds six hours,
    // giving 06:00 and not 18:00 of the day before.
    const SCase cases[] = {
        {0.0, 1899, 12, 30, 6, 0, 0, 0},
        {36526.5, 2000, 1, 1, 6, 12, 0, 0},
        {-1.25, 1899, 12, 29, 5, 6, 0, 0},                 // before day 0 the fraction still counts forward
        {2.0 + 1.0 / 86400 * 0.6, 1900, 1, 1, 1, 0, 0, 1}, // rounded to the nearest second
        {1.0 - 0.1 / 86400, 1899, 12, 31, 0, 0, 0, 0},     // rounds up into the next day
        {59.0, 1900, 2, 27, 2, 0, 0, 0},
        {61.0, 1900, 3, 1, 4, 0, 0, 0}, // no 29 February 1900
        {-657434.0, 100, 1, 1, 5, 0, 0, 0},
        {2958465.5, 9999, 12, 31, 5, 12, 0, 0},
    };
    for (const SCase& c : cases) {
        SSystemTime t{};
        ASSERT_TRUE(OleDateToSystemTime(c.date, &t)) << c.date;
        EXPECT_EQ(t.year, c.year) << c.date;
        EXPECT_EQ(t.month, c.month) << c.date;
        EXPECT_EQ(t.day, c.day) << c.date;
        EXPECT_EQ(t.dayOfWeek, c.dayOfWeek) << c.date;
        EXPECT_EQ(t.hour, c.hour) << c.date;
        EXPECT_EQ(t.minute, c.minute) << c.date;
        EXPECT_EQ(t.second, c.second) << c.date;
    }
    // The year 7 is a marker: a refused date must leave the output alone. The two finite values
    // lie just outside the accepted range, one day before 1 January 100 and one day after 31
    // December 9999.
    SSystemTime untouched{};
    untouched.year = 7;
    for (double bad : {-657435.0, 2958466.0, std::nan(""), std::numeric_limits<double>::infinity()}) {
        EXPECT_FALSE(OleDateToSystemTime(bad, &untouched)) << bad;
        EXPECT_EQ(untouched.year, 7);
    }
}

} // namespace
} // namespace ole_date_test
