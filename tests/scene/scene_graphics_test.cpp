// The scene's console entries: registration in order, bounds, the day-cycle key settings and the
// small command handlers.

#include "scene/scene_graphics.h"

#include "core/console/console.h"
#include "scene/day_cycle.h"
#include "scene/statistics_overlay.h"

#include <gtest/gtest.h>

namespace {

TEST(SceneGraphics, EntriesRegisterOnceInTableOrder)
{
    CConsole console;
    // The count is taken relative to this, so entries a new console may already hold do not
    // disturb the expected number.
    const int before = console.GetEntryCount();
    EXPECT_EQ(SceneGraphics().RegisterGraphicsVariables(console), 1);
    const int added = console.GetEntryCount() - before;
    EXPECT_EQ(added, 126);
    // The index equal to the old count is the first entry added, and the last index is the last
    // one added; together they pin both ends of the table's order.
    EXPECT_EQ(console.GetEntry(before).GetName(), "Graph.Logo");
    EXPECT_EQ(console.GetEntry(console.GetEntryCount() - 1).GetName(), "Graph.Interface.lights");
    EXPECT_EQ(SceneGraphics().RegisterGraphicsVariables(console), 0);
    EXPECT_EQ(console.GetEntryCount() - before, added) << "a taken name stops the registration";
}

TEST(SceneGraphics, RegistrationStopsAtTheFirstTakenName)
{
    CConsole console;
    int32_t spare = 0;
    // Occupies a name from inside the table, so registration gets part of the way and then fails.
    CConsoleEntry().MakeIntVariable(&spare, "Graph.SunLightAngle").Register(console);
    const int before = console.GetEntryCount();
    EXPECT_EQ(SceneGraphics().RegisterGraphicsVariables(console), 0);
    // FindEntry answers -1 for an unknown name. This entry comes after the taken name and is
    // missing, while the snowflake entry below comes before it and exists.
    EXPECT_EQ(console.FindEntry("Graph.Selection.Show.HP"), -1);
    EXPECT_NE(console.FindEntry("Graph.Snowflake.EndColor7"), -1);
    // Entries made before the clash stay registered; a failed registration is not rolled back.
    EXPECT_GT(console.GetEntryCount(), before);
}

TEST(SceneGraphics, ConsoleLinesChangeTheValues)
{
    CConsole console;
    ASSERT_EQ(SceneGraphics().RegisterGraphicsVariables(console), 1);
    SDayKeys& keys = DayCycle().keys;
    // The console entries write straight into the global day cycle, so a full copy is kept to put
    // back at the end.
    const SDayKeys saved = keys;
    const int32_t angle = DayCycle().sunLightAngle;

    EXPECT_EQ(console.ExecuteLine("Graph.Diffuse3 1,0,0", 0), 1);
    EXPECT_FLOAT_EQ(keys.diffuse[3].red, 1.0f);
    EXPECT_FLOAT_EQ(keys.diffuse[3].green, 0.0f);
    console.ExecuteLine("Graph.Diffuse3 0.5,0.5", 0); // two numbers: the setting answers failure
    // Still the 1 from the first line, not 0.5: a refused line must leave the old colour whole.
    EXPECT_FLOAT_EQ(keys.diffuse[3].red, 1.0f);
    EXPECT_EQ(console.ExecuteLine("Graph.RainDrop.Color2 1,1,1", 0), 1);
    EXPECT_FLOAT_EQ(keys.rainDrop[2].alpha, 1.0f) << "the console takes the alpha as it is";
    EXPECT_EQ(console.ExecuteLine("Graph.Snowflake.EndColor7 0.1,0.2,0.3,0.4", 0), 1);
    EXPECT_FLOAT_EQ(keys.snowflakeEnd[7].alpha, 0.4f);
    EXPECT_EQ(console.ExecuteLine("Graph.Fog.C5 -12.5", 0), 1);
    EXPECT_FLOAT_EQ(keys.fogC[5], -12.5f);
    // 64 is the largest angle accepted. One more is refused with 0 and leaves the stored angle as
    // it was, while 64 itself goes through below.
    EXPECT_EQ(console.ExecuteLine("Graph.SunLightAngle 65", 0), 0);
    EXPECT_EQ(DayCycle().sunLightAngle, angle);
    EXPECT_EQ(console.ExecuteLine("Graph.SunLightAngle 64", 0), 1);
    EXPECT_EQ(DayCycle().sunLightAngle, 64);

    // Given without a value, this command starts the counter at 255, from which the logo fade
    // counts down to 0.
    EXPECT_EQ(console.ExecuteLine("Graph.Logo", 0), 1);
    EXPECT_EQ(SceneGraphics().logoCounter, 255);
    EXPECT_EQ(console.ExecuteLine("Graph.Texture.Show Textures\\Default.tex", 0), 1);
    EXPECT_STREQ(SceneGraphics().shownTexture.GetText(), "Textures\\Default.tex");
    // The pointer tests use -1 for no forced shape, so -2 is the first value below the useful
    // range.
    EXPECT_EQ(console.ExecuteLine("Graph.Cursor.Force -2", 0), 0);
    EXPECT_EQ(console.ExecuteLine("Graph.Mesh.Perspective 30", 0), 0);
    EXPECT_EQ(console.ExecuteLine("Stats.Mem 1", 0), 1);
    EXPECT_EQ(StatisticsOverlay().statsMem, 1);

    // These objects outlive the test, so later tests would otherwise see the changed keys,
    // counter, texture name and switch.
    keys = saved;
    DayCycle().sunLightAngle = angle;
    SceneGraphics().logoCounter = 0;
    SceneGraphics().shownTexture.Empty();
    StatisticsOverlay().statsMem = 0;
}

} // namespace
