// The angle and distance rules that projectiles and weapons share.
#include <gtest/gtest.h>

#include "core/containers/tables.h"
#include "weapons/projectiles/flight_geometry.h"

namespace flight_geometry_test {

TEST(FlightGeometry, ElevationOfFollowsTheArcTangentTableInEveryCase)
{
    struct SCase {
        int v, h, pitch;
    } cases[] = {
        {0, 100, 0},      {0, 0, 0},        {50, 0, 64},    {-50, 0, -64},
        {128, 256, 19},   {256, 256, 32},   {512, 256, 45}, // 64 - T[128]
        {-128, 256, -19}, {-512, 256, -45}, {1, 100000, 0}, {100000, 1, 64},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(ElevationOf(c.v, c.h), c.pitch) << c.v << " over " << c.h;
}

TEST(FlightGeometry, DistancesAndRoundedProducts)
{
    EXPECT_EQ(Dist2(-300, 100), 350);
    EXPECT_EQ(Dist2(7, -7), 10);
    EXPECT_EQ(Dist3(100, -400, 200), 400 + 100 + 25);
    EXPECT_EQ(Dist3(-3, -3, -3), 3 + 1 + 0);
    // Products round to single precision, then to the nearest integer with ties to even.
    EXPECT_EQ(RoundProduct(0.5f, 5), 2);
    EXPECT_EQ(RoundProduct(0.5f, 7), 4);
    EXPECT_EQ(RoundProduct(-0.5f, 5), -2);
    EXPECT_EQ(RoundProduct(SinTable[64], 1000), 1000);
    EXPECT_EQ(RoundProduct(SinTable[192], 1000), -1000);
}

} // namespace flight_geometry_test
