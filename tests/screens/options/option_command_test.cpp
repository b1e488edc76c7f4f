// "interface.SetOption": the keys with their values, the keys of several fields, the refusals
// (too few tokens, unknown keys, missing fields, bindings out of range, game rates of 0 or less,
// values that are not numbers where a float setting would take them) and the console files of
// option lines.

#include "tests/screens/options/options_fixture.h"

#include "audio/music/music_control.h"
#include "interface/controller/options/interface_options.h"
#include "render/camera/views.h"
#include "scene/scene_graphics.h"
#include "scene/terrain/terrain_scene.h"

#include <string>

namespace optionstest {
namespace {

using OptionCommandTest = OptionsTest;

TEST_F(OptionCommandTest, TheKeysSetTheirValues)
{
    struct SCase {
        const char* line;
        int32_t result;
    };
    const SCase cases[] = {
        {"detailslevel 0", 1}, // keys match without regard to case
        {"AutosaveTime 0", 1},
        {"SetSelections 0 1 0 1 0 1", 1},
        {"KeyBinding 188 30 29", 1},
        {"GameRate 30", 1},
        {"TrackVolume 300", 1},
        {"ShowGroupsDialog 0", 1},
        {"DynamicSelection 0", 1},
        {"PauseInResearchDialog 1", 1},
        {"DrawRain rain", 1}, // not a number: 0
        {"MaxZoom 44.5", 1},
        {"SetAutoZoom 1 0.5 0.25 12", 1},
        {"InterfaceScheme 0 2 1", 1},
        {"EnableCampaign Moon", 1},
        {"PlayTrack 0", 1},
        {"SwapChannels 1", 1},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(SetOptionCommand(c.line), c.result) << c.line;
    EXPECT_EQ(OptionsState().detailsLevel, 0);
    EXPECT_EQ(AutoSaveSettings().minutes, 5) << "a period below 1 gives 5";
    EXPECT_EQ(SceneGraphics().selectionShowShield, 1);
    EXPECT_EQ(SceneGraphics().selectionShowExperience, 0);
    EXPECT_EQ(SceneGraphics().selectionShowDamaged, 1);
    EXPECT_EQ(KeyBindings()[188], (SKeyBinding{30, 29}));
    EXPECT_EQ(pacing.rates, std::vector<uint32_t>{30});
    EXPECT_EQ(Sound().trackVolume, 255) << "volumes are kept within 0..255";
    EXPECT_EQ(PanelOptions().showGroupsDialog, 0);
    EXPECT_EQ(SceneGraphics().dynamicSelection, 0);
    EXPECT_EQ(GetPauseInResearchDialog(), 1);
    EXPECT_EQ(TerrainScene().settings.rain, 0);
    EXPECT_EQ(Cameras().settings.zoomMax, 44.5f);
    EXPECT_EQ(Cameras().settings.viewAngleAuto, 1);
    EXPECT_EQ(Cameras().settings.limit, 12.0f);
    EXPECT_EQ(state.LayoutVariant(), 2u);
    EXPECT_TRUE(state.Has(kInterfaceMirrored));
    EXPECT_FALSE(state.Has(kInterfaceBarAtBottom));
    EXPECT_NE(Profiles().HasCampaignName("Moon"), 0);
    EXPECT_EQ(MusicControl().IsMusicOn(), 0);
    EXPECT_GT(Sound().panFactor, 0);
    SetOptionCommand("PlayTrack 1");
    SetOptionCommand("DetailsLevel 1");
    PanelOptions() = SPanelOptions{};
    SceneGraphics().dynamicSelection = 1;
    SetPauseInResearchDialog(0);
    TerrainScene().settings.rain = 1;
}

TEST_F(OptionCommandTest, RefusalsChangeNothing)
{
    const std::string longToken(300, '7');
    const char* refused[] = {
        "",
        "DrawRain",                  // a key without a value
        "NoSuchOption 1",            //
        "SetSelections 1 1 1 1 1",   // five of six
        "KeyBinding 189 30 0",       // no action 189
        "KeyBinding 0 256 0",        // no key 256
        "KeyBinding 0 30 -1",        //
        "KeyBinding 0 30",           //
        "InterfaceScheme 1 2",       //
        "InterfaceForType Default",  //
        "SetAutoZoom 1 0.5 x 2",     //
        "GameRate 0",                // a rate without a tick period
        "GameRate -20",              //
        "GammaR nan",                // not a number a setting can hold
        "MouseScroll inf",           //
    };
    for (const char* line : refused)
        EXPECT_EQ(SetOptionCommand(line), 0) << line;
    EXPECT_EQ(SetOptionCommand(("DetailsLevel " + longToken).c_str()), 0);
    EXPECT_EQ(KeyBindings(), DefaultKeyBindings());
    EXPECT_TRUE(pacing.rates.empty());
    EXPECT_EQ(state.mouseScroll, 1.0f);
    EXPECT_EQ(SetOptionCommand(nullptr), 0);
}

TEST_F(OptionCommandTest, AConsoleFileOfOptionLinesRunsThemAll)
{
    PutFile("Players\\player_init.con", "interface.SetOption GeneralVolume 90\n"
                                        "interface.SetOption ShowClock 0\n"
                                        "interface.SetOption OutputLines 3\n");
    EXPECT_EQ(ExecuteConsoleLine("@Players\\player_init.con", 0), 1);
    EXPECT_EQ(Sound().generalVolume, 90);
    EXPECT_EQ(GetShowClock(), 0);
    EXPECT_EQ(state.outputLines, 3);
}

} // namespace
} // namespace optionstest
