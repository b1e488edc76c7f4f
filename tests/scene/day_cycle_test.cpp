// The day cycle: lighting and panel-light files read into key tables, the interpolation of the
// current values over the day, the sun's path and the hand-over to the renderer state.

#include "scene/day_cycle.h"

#include "core/app/service_seam.h"
#include "core/containers/tables.h"
#include "core/io/files/file_system.h"
#include "platform/settings/settings.h"
#include "scene/mesh/mesh.h"
#include "scene/scene_service.h"
#include "scene/terrain/terrain_scene.h"
#include "render/camera/views.h"
#include "support/owned_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

// Builds one list block in the form the reader takes: the header, "{", a line of item name and
// values for each row, then "}". The count stands inside the header text and isn't derived from
// the rows, so a caller can make the two disagree on purpose.
std::string ListOf(const char* header, const char* item, const std::vector<std::string>& rows)
{
    std::string text = std::string(header) + "\n{\n";
    for (const std::string& row : rows)
        text += std::string(item) + " " + row + "\n";
    return text + "}\n";
}

// Each value names its own place: base + 0.01 per key + 0.001 per component. Rows(8, 0.1f, 3)
// gives row 2 as "0.120000,0.121000,0.122000", so a swapped key or component shows up as a wrong
// number.
std::vector<std::string> Rows(int count, float base, int components)
{
    std::vector<std::string> rows;
    for (int k = 0; k < count; ++k) {
        std::string row;
        for (int c = 0; c < components; ++c)
            row += (c > 0 ? "," : "") + std::to_string(base + 0.01f * float(k) + 0.001f * float(c));
        rows.push_back(row);
    }
    return rows;
}

// Returns the reader's own result: 1 when the terrain block was closed, 0 when the text ended
// first. The stream lives just for this call, while what was read stays in the cycle.
int ReadLighting(CDayCycle& cycle, const std::string& text)
{
    testsupport::COwnedStream stream(text);
    return cycle.ReadLightingFile(stream);
}

int ReadPanels(CDayCycle& cycle, const std::string& text)
{
    testsupport::COwnedStream stream(text);
    return cycle.ReadPanelLightFile(stream);
}

// The tolerance of 1e-5 absorbs the six decimals std::to_string writes and the float rounding, yet
// stays far below the 0.001 step between neighbouring components.
void ExpectColor(const SColor3& c, float r, float g, float b, const char* what)
{
    EXPECT_NEAR(c.red, r, 1e-5f) << what;
    EXPECT_NEAR(c.green, g, 1e-5f) << what;
    EXPECT_NEAR(c.blue, b, 1e-5f) << what;
}

TEST(DayCycleFiles, LightingFileFillsEveryKeyTable)
{
    CDayCycle cycle;
    cycle.SetTerrainDefaults();
    // Keywords come in mixed case, the brace is indented, and a comment, a blank line and an
    // unknown line stand in between. The result of 1 shows that none of these stops the reader.
    const std::string text = "// comment\n\nTERRAIN\n  {  \n"
                             "SunLightAngle 20\n"
                             "unknown line\n" +
                             ListOf("diffuses 8", "diffuse", Rows(8, 0.1f, 3)) +
                             ListOf("Ambients 8", "AMBIENT", Rows(8, 0.2f, 3)) +
                             ListOf("FogColors 8", "FogColor", Rows(8, 0.3f, 3)) +
                             ListOf("FogParameters 8", "FogParameter", Rows(8, 1.0f, 3)) +
                             ListOf("RainDropColors 8", "RainDropColor", Rows(8, 0.5f, 4)) +
                             ListOf("RainDropEndColors 8", "RainDropEndColor", Rows(8, 0.4f, 4)) +
                             ListOf("SnowflakeColors 8", "SnowflakeColor", Rows(8, 0.6f, 4)) +
                             ListOf("SnowflakeEndColors 8", "SnowflakeEndColor", Rows(8, 0.7f, 4)) + "}\n";
    EXPECT_EQ(ReadLighting(cycle, text), 1);
    EXPECT_EQ(cycle.sunLightAngle, 20);
    const SDayKeys& k = cycle.keys;
    for (int i = 0; i < kDayKeys; ++i) {
        // The step that Rows adds per key; the further 0.001 and 0.002 below are its component
        // steps.
        const float d = 0.01f * float(i);
        ExpectColor(k.diffuse[i], 0.1f + d, 0.101f + d, 0.102f + d, "diffuse");
        ExpectColor(k.ambient[i], 0.2f + d, 0.201f + d, 0.202f + d, "ambient");
        ExpectColor(k.fogColor[i], 0.3f + d, 0.301f + d, 0.302f + d, "fog colour");
        EXPECT_NEAR(k.fogA[i], 1.0f + d, 1e-5f);
        EXPECT_NEAR(k.fogB[i], 1.001f + d, 1e-5f);
        EXPECT_NEAR(k.fogC[i], 1.002f + d, 1e-5f);
        // Alpha is the fourth component, hence base + 0.003: key 0 is 0.503 * 255 = 128.265. The
        // factor 255 enlarges the rounding error too, so the tolerance is wider than for the
        // colours.
        EXPECT_NEAR(k.rainDrop[i].alpha, (0.503f + d) * 255.0f, 1e-3f) << "alpha stored as 0..255";
        EXPECT_NEAR(k.rainDropEnd[i].red, 0.4f + d, 1e-5f);
        EXPECT_NEAR(k.snowflake[i].green, 0.601f + d, 1e-5f);
        EXPECT_NEAR(k.snowflakeEnd[i].alpha, (0.703f + d) * 255.0f, 1e-3f);
    }
}

TEST(DayCycleFiles, FogTypeSetsAndClearsTheBlackFogFlag)
{
    // For "black" and "any" the flag starts at the opposite of the expected value, so a line that
    // was ignored would fail. An unknown or absent value must leave the flag as it was.
    struct SCase {
        const char* line;
        bool before, after;
    } cases[] = {
        {"FogType black", false, true}, {"FogType    black   ", false, true},
        {"FogType any", true, false},   {"FogType grey", true, true},
        {"FogType", true, true}, // no value: too short to be read
    };
    for (const SCase& c : cases) {
        CDayCycle cycle;
        cycle.terrainFogBlack = c.before;
        ReadLighting(cycle, std::string("terrain\n{\n") + c.line + "\n}\n");
        EXPECT_EQ(cycle.terrainFogBlack, c.after) << c.line;
    }
}

TEST(DayCycleFiles, MalformedListsKeepWhatWasRead)
{
    CDayCycle cycle;
    cycle.SetTerrainDefaults();
    std::vector<std::string> rows = Rows(8, 0.9f, 3);
    // Keys 0 to 2 are read before this line fails, which lets the test tell kept keys from
    // untouched ones.
    rows[3] = "not numbers";
    std::vector<std::string> skipped = Rows(8, 0.6f, 3);
    const std::string text = "terrain\n{\n" +
                             // A count of 7 is not a list: its lines match nothing and its "}" ends the block.
                             ListOf("ambients 7", "ambient", Rows(7, 0.8f, 3)) +
                             ListOf("diffuses 8", "diffuse", Rows(8, 0.9f, 3)) + "}\n";
    // The result is still 1, because the "}" of the unread ambient list is taken as the end of the
    // terrain block. The diffuse list after it is never reached, so key 0 keeps its default of
    // 0.05.
    EXPECT_EQ(ReadLighting(cycle, text), 1);
    ExpectColor(cycle.keys.ambient[0], 0.25f, 0.25f, 0.25f, "a list of 7 is not read");
    ExpectColor(cycle.keys.diffuse[0], 0.05f, 0.05f, 0.05f, "nothing after the block's end");

    CDayCycle bad;
    bad.SetTerrainDefaults();
    // A line of another beginning: key 2 keeps its value.
    std::string fogList = ListOf("FogColors 8", "FogColor", skipped);
    // Searching for the item name together with the row's digits finds key 2 alone; the header
    // "FogColors 8" can't match, as an "s" follows the name there. The 9 below is the length of
    // "FogColor " with its space, so the whole line is replaced and its line break stays.
    const size_t third = fogList.find("FogColor " + skipped[2]);
    fogList.replace(third, 9 + skipped[2].size(), "Something 1,2,3");
    // The bad diffuse line ends its list; the list's own "}" then ends the terrain block.
    const std::string text2 = "terrain\n{\n" + fogList + ListOf("diffuses 8", "diffuse", rows) + "}\n";
    EXPECT_EQ(ReadLighting(bad, text2), 1);
    ExpectColor(bad.keys.diffuse[2], 0.92f, 0.921f, 0.922f, "keys before the bad line stay read");
    ExpectColor(bad.keys.diffuse[4], 0.35f, 0.35f, 0.35f, "keys after it keep their defaults");
    ExpectColor(bad.keys.fogColor[2], 0.5f, 0.5f, 0.5f, "an item of another name is skipped");
    // The skipped line still uses up its key: the next row, 0.6 + 0.03, lands in key 3 and doesn't
    // slide down into key 2.
    ExpectColor(bad.keys.fogColor[3], 0.63f, 0.631f, 0.632f, "the list goes on after it");
}

TEST(DayCycleFiles, AnUnclosedBlockStopsAtTheEndOfTheFile)
{
    CDayCycle cycle;
    // Four rows are given where eight are announced, and the only "}" belongs to the list, so
    // nothing closes the terrain block and the result is 0. Settings read before the end stay in
    // force, as the fog flag shows.
    EXPECT_EQ(ReadLighting(cycle, "terrain\n{\nFogType black\n" + ListOf("diffuses 8", "diffuse", Rows(4, 0.1f, 3))),
              0);
    EXPECT_TRUE(cycle.terrainFogBlack);
    EXPECT_EQ(ReadLighting(cycle, "Terrain without a brace\n"), 0);
    EXPECT_EQ(ReadLighting(cycle, ""), 0);
}

TEST(DayCycleFiles, RainDropAlphaIsScaledFromTheFile)
{
    CDayCycle cycle;
    // 0.5 * 255 is 127.5, which a float holds exactly.
    std::vector<std::string> rows(8, "1,1,1,0.5");
    ReadLighting(cycle, "terrain\n{\n" + ListOf("RainDropColors 8", "RainDropColor", rows) + "}\n");
    EXPECT_FLOAT_EQ(cycle.keys.rainDrop[5].alpha, 127.5f);
}

TEST(DayCycleFiles, MeshTextureFoldersComeFromTheFile)
{
    CDayCycle cycle;
    ReadLighting(cycle, "terrain\n{\nMeshTextures  Snowy \nBumpMainMeshTextures Bumps\n}\n");
    EXPECT_STREQ(GetMeshTextureFolder().GetText(), "Snowy");
    // The texture folders are global and outlive the cycle, so "Snowy" would otherwise still be
    // set when later tests run.
    SetMeshTextureFolder("");
    SetBumpMainMeshTextureFolder("");
}

TEST(DayCycleFiles, PanelLightFile)
{
    CDayCycle cycle;
    // Two item forms are covered: ColorAndPos carries a colour and then a position, Color a colour
    // alone.
    std::string light0 = "Light 0\n{\n", light2 = "Light 2\n{\n";
    // The key number is the digit after "0.": it sets the red of light 0 and the blue of light 2.
    // Key 3 of light 0 therefore has red 0.3, and key 5 of light 2 has blue 0.5.
    for (int k = 0; k < kDayKeys; ++k) {
        light0 += "ColorAndPos 0." + std::to_string(k) + ",0.2,0.3,0.4,0.5,0.6\n";
        light2 += "Color 0.7,0.8,0." + std::to_string(k) + "\n";
    }
    light0 += "}\n";
    light2 += "}\n";
    // "Light 7" stands without a block between the two lights; it must neither end the reading nor
    // take the lines of light 2.
    EXPECT_EQ(ReadPanels(cycle, "Lights\n{\n" + light0 + "Light 7\n" + light2 + "}\n"), 1);
    ExpectColor(cycle.keys.panelColor[0][3], 0.3f, 0.2f, 0.3f, "light 0 colour");
    ExpectColor(cycle.keys.panelPosition[0][3], 0.4f, 0.5f, 0.6f, "light 0 position");
    ExpectColor(cycle.keys.panelColor[2][5], 0.7f, 0.8f, 0.5f, "light 2");
    ExpectColor(cycle.keys.panelColor[1][0], 0, 0, 0, "light 1 not given");

    // Only light 2: lights 0 and 1 stay dark, light 2 takes the file's colours.
    CDayCycle only;
    // A null path selects the default lights. Loading them first proves that the file's values
    // replace the white of light 2 afterwards.
    only.LoadPanelLights(nullptr);
    ExpectColor(only.current.panelColor[2], 1, 1, 1, "the default constant light");
    ReadPanels(only, "Lights\n{\n" + light2 + "}\n");
    ExpectColor(only.keys.panelColor[0][1], 0, 0, 0, "light 0");
    ExpectColor(only.keys.panelColor[2][1], 0.7f, 0.8f, 0.1f, "light 2");
}

TEST(DayCycleUpdate, KeysAreInterpolatedOverTheDay)
{
    CDayCycle cycle;
    cycle.SetTerrainDefaults();
    for (int k = 0; k < kDayKeys; ++k)
        cycle.keys.fogA[k] = float(10 * k);
    SDayCycleInput input;
    // A phase lasts 32 ticks and a day has 512 phases, so each of the 8 keys covers 64. Tick 1024
    // is phase 32, halfway from 0 to 10, which gives 5. Phase 480 is halfway from key 7 (70) back
    // to key 0 (0), which gives 35. Phase 511 has 63/64 of that way behind it and leaves about
    // 1.09.
    struct SCase {
        uint32_t tick;
        int phase;
        float fogA;
    } cases[] = {
        {0, 0, 0},
        {1024, 32, 5},         // halfway between keys 0 and 1
        {16384 + 1024, 32, 5}, // the next day
        {480 * 32, 480, 35},   // key 7 mixed with key 0
        {511 * 32, 511, 70 - 70.0f * 63 / 64},
    };
    for (const SCase& c : cases) {
        input.gameTick = c.tick;
        cycle.Update(input);
        EXPECT_EQ(cycle.current.dayPhase, c.phase) << c.tick;
        EXPECT_NEAR(cycle.current.fogA, c.fogA, 1e-4f) << c.tick;
    }
    input.gameTick = 1024;
    cycle.Update(input);
    ExpectColor(cycle.current.diffuse, 0.05f, 0.05f, 0.05f, "average of two equal keys");
    ExpectColor(cycle.current.diffuseWork, 0.05f, 0.05f, 0.05f, "the working copy");
    // The default alpha is already on the 0..255 scale, and the update interpolates it without
    // scaling it again.
    EXPECT_NEAR(cycle.current.rainDrop.alpha, 48.0f, 1e-4f);
}

TEST(DayCycleUpdate, SpeedyClockRunsADayIn512Frames)
{
    CDayCycle cycle;
    cycle.speedyClock = 1;
    SDayCycleInput input;
    // Tick 5000 alone would give phase 156, which matches none of the frames below, so the test
    // fails if the game tick still drives the clock.
    input.gameTick = 5000;
    for (uint32_t frame : {0u, 100u, 511u, 512u, 1024u + 7u}) {
        input.frameCounter = frame;
        cycle.Update(input);
        // The phase wraps every 512 frames: frame 512 gives 0 and frame 1031 gives 7.
        EXPECT_EQ(cycle.current.dayPhase, int(frame & 511)) << frame;
    }
}

TEST(DayCycleUpdate, TheSunPathAtTheExtremeAngles)
{
    CDayCycle cycle;
    SDayCycleInput input;
    // Angle 0: the sun runs through the zenith plane (no y component).
    cycle.sunLightAngle = 0;
    for (uint32_t phase : {0u, 100u, 256u}) {
        input.gameTick = phase * 32;
        cycle.Update(input);
        EXPECT_NEAR(cycle.current.sun[1], 0.0f, 1e-6f) << phase;
    }
    // Angle 64: at midnight and noon the sun lies on the horizon plane.
    cycle.sunLightAngle = 64;
    for (uint32_t phase : {0u, 256u}) {
        input.gameTick = phase * 32;
        cycle.Update(input);
        EXPECT_NEAR(cycle.current.sun[2], 0.0f, 1e-3f) << phase;
        EXPECT_NEAR(std::fabs(cycle.current.sun[1]), 1.0f, 1e-3f) << phase;
    }
    // Phase 128 at angle 35: s = 1, c = 0, so the sun stands on the x axis, direction byte 192.
    cycle.sunLightAngle = 35;
    input.gameTick = 128 * 32;
    cycle.Update(input);
    EXPECT_NEAR(cycle.current.sun[0], 1.0f, 1e-5f);
    EXPECT_EQ(cycle.current.sunDirection, 192);
}

TEST(DayCycleUpdate, TheSunIsAUnitVectorAtEveryPhaseAndAngle)
{
    CDayCycle cycle;
    SDayCycleInput input;
    // Counts the combinations so that the test can't pass with empty loops: 17 angles times 74
    // phases make 1258.
    int checked = 0;
    for (int angle = 0; angle <= 64; angle += 4) {
        cycle.sunLightAngle = angle;
        for (uint32_t phase = 0; phase < kDayPhases; phase += 7) {
            input.gameTick = phase * 32;
            cycle.Update(input);
            const float* s = cycle.current.sun;
            const float length = std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
            ASSERT_NEAR(length, 1.0f, 1e-4f) << angle << " " << phase;
            ASSERT_GE(s[2], 0.0f);
            // At angle 64 the sun's height comes down to 0, where a stretch that grows as the sun
            // sinks could become infinite.
            ASSERT_TRUE(std::isfinite(cycle.current.shadowStretch));
            ASSERT_GE(cycle.current.sunDirection, 0);
            ASSERT_LE(cycle.current.sunDirection, 255);
            ++checked;
        }
    }
    EXPECT_GT(checked, 1000);
}

TEST(DayCycleUpdate, TunnelViewAndBrightBedOverrideTheDay)
{
    CDayCycle cycle;
    cycle.SetTerrainDefaults();
    SDayCycleInput input;
    // Phase 256, exactly on key 4, so no second key is mixed in.
    input.gameTick = 4 * 64 * 32;
    cycle.bedBright = 1;
    cycle.Update(input);
    ExpectColor(cycle.current.water, 1, 1, 1, "bright bed");
    ExpectColor(cycle.current.underwater, 1, 1, 1, "bright bed");
    // The bright bed stays switched on from here, so the water values below also show that the
    // tunnel view takes precedence over it.
    input.tunnelView = true;
    input.tunnelAmbient = {0.1f, 0.2f, 0.3f};
    cycle.Update(input);
    ExpectColor(cycle.current.diffuse, 0.1f, 0.2f, 0.3f, "tunnel diffuse");
    ExpectColor(cycle.current.water, 0.1f, 0.2f, 0.3f, "tunnel water");
    ExpectColor(cycle.current.ambient, 0, 0, 0, "tunnel ambient");
    ExpectColor(cycle.current.fogColor, 0, 0, 0, "tunnel fog");
    // In the tunnel the sun is a fixed value and not a unit vector, so code that relies on length
    // 1 must not assume it there.
    EXPECT_FLOAT_EQ(cycle.current.sun[2], 1.7f);

    // ApplyTo hands over the values of the last update, so it has to follow Update. A local state
    // keeps the program's renderer state out of the test.
    SRenderState state;
    cycle.ApplyTo(state);
    ExpectColor(state.sceneLight.constant, 0.1f, 0.2f, 0.3f, "scene light constant term");
    ExpectColor(state.underwaterColor, 0.1f, 0.2f, 0.3f, "water");
    EXPECT_FLOAT_EQ(state.sceneLight.direction[0], 0.707f);
    ExpectColor(state.rectLights.colors[2], 1, 1, 1, "panel light 2");
}

// The day cycle's host records what the terrain drawing is told.
struct CRecordingDayHost : IDayCycleHost {
    // One entry per call, in order; the fog entry keeps just the whole part of its first value.
    std::vector<std::string> calls;
    void LoadTerrainTextures(const char* path) override { calls.push_back(std::string("textures ") + path); }
    void SetTerrainFogBlack(bool black) override { calls.push_back(black ? "black" : "any"); }
    void SetFogCurve(float a, float, float) override { calls.push_back("fog " + std::to_string(int(a))); }
};

TEST(DayCycleFiles, TheSampleTerrainHasADay)
{
    Settings().UseMemory();
    FileSystem().Reset();
    FileSystem().MountPattern((std::string(TORVANE_BUILD_DIR) + "/data").c_str(), ">");
    CDayCycle cycle;
    CRecordingDayHost host;
    cycle.SetHost(&host);
    // Starting from 0 means that the 35 checked below must have come from the file.
    cycle.sunLightAngle = 0;
    EXPECT_EQ(cycle.LoadEnvironmentLighting("Terrains\\Teren1.tex"), 1);
    EXPECT_EQ(cycle.LoadPanelLights("Interface\\Default.ild"), 1);
    // A missing file leaves the defaults and still succeeds.
    CDayCycle missing;
    // This cycle has no host, so loading must also work with none set.
    EXPECT_EQ(missing.LoadEnvironmentLighting("Terrains\\Nothing.tex"), 1);
    EXPECT_EQ(missing.LoadPanelLights("Interface\\Nothing.ild"), 1);
    FileSystem().Reset();

    // Loading tells the host exactly two things, textures first and then the fog type. No fog
    // curve is sent at this point.
    ASSERT_EQ(host.calls.size(), 2u);
    EXPECT_EQ(host.calls[0], "textures Terrains\\Teren1.tex");
    EXPECT_EQ(host.calls[1], "any");
    EXPECT_EQ(cycle.sunLightAngle, 35);
    // Noon is brighter than midnight, and the keys differ from the defaults.
    EXPECT_GT(cycle.keys.ambient[4].red, cycle.keys.ambient[0].red);
    EXPECT_NE(cycle.keys.diffuse[0].blue, 0.05f);
    EXPECT_GT(cycle.current.panelColor[2].red, 0.5f);
    EXPECT_LT(cycle.current.panelColor[2].red, 1.0f) << "the scheme's panel lights, not the default";
    ExpectColor(missing.keys.diffuse[7], 0.3f, 0.2f, 0.15f, "defaults");
    ExpectColor(missing.current.panelColor[2], 1, 1, 1, "default panel light");
}

// The program's day cycle has no host until the scene gives it its own, so that a program that
// never binds it reports the seam on its start-up line (it once bound a host of its own, and the
// seam could not go unbound); with the scene's host it lights the program's terrain scene.
TEST(DayCycleFiles, TheProgramsDayCycleLightsTheTerrainSceneThroughTheScenesHost)
{
    DayCycle().SetHost(nullptr);
    const std::vector<std::string> unbound = CServiceSeam::Unbound();
    EXPECT_NE(std::find(unbound.begin(), unbound.end(), "IDayCycleHost"), unbound.end());
    DayCycle().SetHost(&SceneDayCycleHost());
    Settings().UseMemory();
    FileSystem().Reset();
    FileSystem().MountPattern((std::string(TORVANE_BUILD_DIR) + "/data").c_str(), ">");
    CTerrainScene& scene = TerrainScene();
    // Set against the sample's "any", so the flag can only be cleared if the call passes through
    // the scene's host.
    scene.environment.terrainFogBlack = true;
    EXPECT_EQ(LoadEnvironmentLighting("Terrains\\Teren1.tex"), 1);
    EXPECT_TRUE(scene.IsTerrainReady()) << "the terrain textures were loaded";
    EXPECT_FALSE(scene.environment.terrainFogBlack) << "the sample's fog type is \"any\"";
    scene.environment.tunnelAmbient = {0.2f, 0.3f, 0.4f};
    const int32_t tunnel = Cameras().current.tunnelView;
    // The tunnel view makes the scene light's constant term equal the ambient colour chosen above,
    // a value that can be checked without knowing the sample's keys.
    Cameras().current.tunnelView = 1;
    UpdateDayCycle();
    ExpectColor(RenderState().sceneLight.constant, 0.2f, 0.3f, 0.4f, "the tunnel's ambient light");
    // The fog value reaches the terrain scene through the host; the check for more than 0 rules
    // out two values that agree merely because neither was set.
    EXPECT_FLOAT_EQ(scene.settings.fogA, DayCycle().current.fogA);
    EXPECT_GT(scene.settings.fogA, 0.0f);
    // Cameras, scene, file system and day cycle are all global, so the changes made here are
    // undone or reset before the next test.
    Cameras().current.tunnelView = tunnel;
    scene.ReleaseTerrainScene();
    scene.environment.tunnelAmbient = {0.3f, 0.3f, 0.3f};
    FileSystem().Reset();
    DayCycle().SetHost(nullptr);
}

// Outside a game no world frame updates the day cycle: the lit rectangles of the front end's
// windows are drawn in the panel lights that the interface's layout loaded (black before the fault
// was mended, since the renderer state kept the zero lights of its start).
TEST(DayCycleFiles, LoadedPanelLightsReachTheRendererWithoutAWorldFrame)
{
    FileSystem().Reset();
    FileSystem().MountPattern((std::string(TORVANE_BUILD_DIR) + "/data").c_str(), ">");
    const SRectLights before = RenderState().rectLights;
    // With the lights cleared and no update called, any light found below must have been put there
    // by LoadPanelLights itself.
    RenderState().rectLights = SRectLights{};
    EXPECT_EQ(LoadPanelLights("Interface\\Default.ild"), 1);
    ExpectColor(RenderState().rectLights.colors[2], DayCycle().current.panelColor[2].red,
                DayCycle().current.panelColor[2].green, DayCycle().current.panelColor[2].blue, "the scheme's light 2");
    EXPECT_GT(RenderState().rectLights.colors[2].red, 0.5f);
    EXPECT_EQ(LoadPanelLights(nullptr), 1);
    ExpectColor(RenderState().rectLights.colors[2], 1, 1, 1, "the default light 2");
    RenderState().rectLights = before;
    FileSystem().Reset();
}

} // namespace
