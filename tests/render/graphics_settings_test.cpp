// The device choice from "Graphics\Default", the "Graph." console entries and the value parsers.
#include "probe_renderer.h"
#include "render_fixture.h"

#include "core/console/console.h"

#include <gmock/gmock.h>

namespace rendertest {
namespace {

// Checks how a stored device choice becomes a selected device, how console entries reach the
// renderer's globals and how the value parsers treat bad input. The settings tests load registry
// text into the machine store and add devices with made-up mode lists before they ask for the
// default. The console tests register the entries in a console and run lines against it, with a
// probe renderer recording the gamma calls that get through. The parser and monitor tests have no
// fixture around them.
const char kDefaultSection[] = "[Graphics\\Default]\n"
                               "\"Renderer\"=\"Card\"\n"
                               "\"Width\"=dword:00000320\n"
                               "\"Height\"=dword:00000258\n"
                               "\"BitDepth\"=dword:00000020\n"
                               "\"RefreshRate\"=dword:00000000\n"
                               "\"FullScreen\"=dword:00000001\n"
                               "\"RendererType\"=dword:00000003\n";

using GraphicsSettingsTest = RenderFixture;

TEST_F(GraphicsSettingsTest, TheRendererTypeNeedsTheWholeChoiceInEitherStore)
{
    EXPECT_EQ(ReadDefaultRendererType(), ERendererType::None);
    LoadMachine(kDefaultSection);
    EXPECT_EQ(ReadDefaultRendererType(), ERendererType::Direct3D);
    // Values in the user store count as well, and values the user store got first (defaults
    // written there) do not hide the machine's.
    const CSettingsKey user = Section("Graphics\\Default").User();
    // Only two of the seven values go into the user store. The other five still come from the
    // machine's, and the user's type 1 wins over the machine's 3.
    user.SetDword("FullScreen", 0);
    user.SetDword("RendererType", 1);
    EXPECT_EQ(ReadDefaultRendererType(), ERendererType::OpenGL);
    // 9 is no known renderer type, and such a number reads as None.
    user.SetDword("RendererType", 9);
    EXPECT_EQ(ReadDefaultRendererType(), ERendererType::None);

    LoadMachine("[Graphics\\Default]\n\"Renderer\"=\"Card\"\n\"Width\"=dword:00000320\n");
    // The user store starts afresh, without the RendererType set above; the last check needs it
    // absent to show that reading wrote nothing.
    Settings().UserStore().UseMemory();
    EXPECT_EQ(ReadDefaultRendererType(), ERendererType::None);
    // Nothing is written while the choice is incomplete.
    SSettingValue value;
    EXPECT_FALSE(Section("Graphics\\Default").User().QueryValue("RendererType", &value) == eSettingsOk);
}

TEST_F(GraphicsSettingsTest, SelectDefaultDeviceFindsTheNamedDeviceAndMode)
{
    LoadMachine(kDefaultSection);
    // This device has the wanted mode under another name, so a search by mode alone would return
    // 0.
    AddDevice("Other", {{800, 600, 32, 0}});
    // The name matches without regard to case. The stored 0x320, 0x258 and 0x20 are 800, 600 and
    // 32, so the first mode fails on size and the second on depth.
    SGraphicsDevice* card = AddDevice("CARD", {{640, 480, 32, 0}, {800, 600, 16, 0}, {800, 600, 32, 0}});
    EXPECT_EQ(SelectDefaultDevice(), 1);
    ASSERT_TRUE(card->currentMode);
    EXPECT_EQ(card->currentMode->width, 800);
    EXPECT_EQ(card->currentMode->bitDepth, 32);
    // Selecting also copies the stored full-screen flag into the device, along with the mode.
    EXPECT_EQ(card->fullScreen, 1);
}

TEST_F(GraphicsSettingsTest, SelectDefaultDeviceTriesOnlyTheFirstDeviceOfTheName)
{
    LoadMachine(kDefaultSection);
    // 16 bits misses the stored depth of 32. The search ends at this device although the next one
    // of the same name would fit, so the result is -1 and not 1.
    AddDevice("Card", {{800, 600, 16, 0}});
    AddDevice("Card", {{800, 600, 32, 0}});
    EXPECT_EQ(SelectDefaultDevice(), -1);
}

TEST_F(GraphicsSettingsTest, SelectDefaultDeviceWithoutAChoiceOrDeviceIsMinusOne)
{
    // First a device without a stored choice, then the choice with an empty device list: either
    // one alone gives -1.
    AddDevice("Card", {{640, 480, 16, 0}});
    EXPECT_EQ(SelectDefaultDevice(), -1);
    LoadMachine(kDefaultSection);
    ReleaseDeviceList();
    EXPECT_EQ(SelectDefaultDevice(), -1);
    // A device without modes can never be chosen.
    AddDevice("Card", {});
    EXPECT_EQ(SelectDefaultDevice(), -1);
}

class GraphConsoleTest : public RenderFixture {
protected:
    CConsole console;
    std::string output;

    void SetUp() override
    {
        RenderFixture::SetUp();
        console.SetOutput([this](const char16_t* text) {
            // Each UTF-16 unit is cut down to a char, which is enough for the digit that a test
            // looks for.
            for (; *text != 0; ++text)
                output += char(*text);
        });
    }
};

TEST_F(GraphConsoleTest, EntriesRegisterInOrderWithTheirBounds)
{
    EXPECT_EQ(RegisterGraphicsVariables(console), 1);
    EXPECT_EQ(GraphicsVariablesRegistered(), 1);
    const char* const names[] = {"Graph.Katmai",
                                 "Graph.X1",
                                 "Graph.X2",
                                 "Graph.S1",
                                 "Graph.S2",
                                 "Graph.X1B",
                                 "Graph.X2B",
                                 "Graph.S1B",
                                 "Graph.S2B",
                                 "Graph.Lights",
                                 "Graph.Smooth.Shades",
                                 "Graph.Smooth.Textures",
                                 "Graph.ScreenShot",
                                 "Graph.Ambient",
                                 "Graph.Diffuse",
                                 "Graph.Mesh.Light",
                                 "Graph.VSync",
                                 "Graph.SetGamma",
                                 "Graph.Avi",
                                 "Graph.PPSpecular",
                                 "Graph.PPDiffuse",
                                 "Graph.PPAmbient",
                                 "Graph.FPSx"};
    // A missing name gives a negative index, so one comparison proves both that the entry exists
    // and that it comes after the one before it.
    int previous = -1;
    for (const char* name : names) {
        const int index = console.FindEntry(name);
        EXPECT_GT(index, previous) << name;
        previous = index;
    }
    // A value outside an entry's bounds makes the line return 0: 2 is too much for the lights and
    // 1.5 for the mesh light, while 0.75 is accepted and stored.
    EXPECT_EQ(console.ExecuteLine("Graph.Lights 2", 0), 0);
    EXPECT_EQ(console.ExecuteLine("Graph.Mesh.Light 1.5", 0), 0);
    EXPECT_EQ(console.ExecuteLine("Graph.Mesh.Light 0.75", 0), 1);
    EXPECT_FLOAT_EQ(GraphicsVariables().meshLight, 0.75f);
    EXPECT_EQ(console.ExecuteLine("Graph.X1 -0.5", 0), 1);
    EXPECT_FLOAT_EQ(TexelOffsets().xyStart, -0.5f);
    // A name the console already has stops the registration there.
    CConsole taken;
    // Names collide without regard to case. The entries ahead of Graph.Lights stay registered, the
    // later ones are never added, and the result is 0.
    CConsoleEntry().MakeCommand([] {}, "graph.lights").Register(taken);
    EXPECT_EQ(RegisterGraphicsVariables(taken), 0);
    EXPECT_EQ(GraphicsVariablesRegistered(), 0);
    EXPECT_GE(taken.FindEntry("Graph.S2B"), 0);
    EXPECT_LT(taken.FindEntry("Graph.Smooth.Shades"), 0);
}

TEST_F(GraphConsoleTest, LightAndGammaCommandsNeedThreeNumbers)
{
    ASSERT_EQ(RegisterGraphicsVariables(console), 1);
    SetSceneLightDefaults();
    // Two numbers change nothing: the line still returns 1 and prints something, and red keeps its
    // default of 0.25.
    EXPECT_EQ(console.ExecuteLine("Graph.Diffuse 0.1,0.2", 0), 1);
    EXPECT_FLOAT_EQ(RenderState().sceneLight.constant.red, 0.25f);
    EXPECT_NE(output.find('0'), std::string::npos);
    // Graph.Diffuse sets the constant light and its copy together, while Graph.Ambient below sets
    // the directional light.
    console.ExecuteLine("Graph.Diffuse 0.1,0.2,0.3", 0);
    EXPECT_FLOAT_EQ(RenderState().sceneLight.constant.blue, 0.3f);
    EXPECT_FLOAT_EQ(RenderState().sceneLight.constantCopy.blue, 0.3f);
    console.ExecuteLine("Graph.Ambient 1,0.5,0", 0);
    EXPECT_FLOAT_EQ(RenderState().sceneLight.directional.green, 0.5f);

    CProbeRenderer probe;
    AddDevice("Card", {{640, 480, 32, 0}});
    NullWindow window;
    ASSERT_TRUE(OpenRenderer(0, window));
    // Opening the renderer makes calls of its own; dropping them lets the exact list below hold
    // SetGamma alone.
    probe.ClearCalls();
    console.ExecuteLine("Graph.SetGamma 1.5,2", 0);
    EXPECT_EQ(probe.CountCalls("SetGamma"), 0);
    console.ExecuteLine("Graph.SetGamma 1.5,2,0.5", 0);
    EXPECT_THAT(probe.calls, ::testing::ElementsAre("SetGamma(1.5, 2, 0.5)"));
    EXPECT_FLOAT_EQ(RenderState().gammaGreen, 2);
    // Without gamma support the values are still stored, but the renderer is not called: the count
    // stays at 1 while green goes from 2 to 1.
    RenderState().gammaSupported = 0;
    console.ExecuteLine("Graph.SetGamma 1,1,1", 0);
    EXPECT_EQ(probe.CountCalls("SetGamma"), 1);
    EXPECT_FLOAT_EQ(RenderState().gammaGreen, 1);
}

TEST(GraphicsParsers, VectorsAndColours)
{
    // The nines are markers that show whether a failed parse wrote anything.
    float v[3] = {9, 9, 9};
    EXPECT_FALSE(ParseVector3(v, "1,2"));
    EXPECT_FLOAT_EQ(v[0], 9);
    // A space after the comma, a sign and an exponent are all accepted; 3e1 is 30.
    EXPECT_TRUE(ParseVector3(v, "1, -2.5,3e1"));
    EXPECT_FLOAT_EQ(v[1], -2.5f);
    EXPECT_FLOAT_EQ(v[2], 30);

    SColor4 c{9, 9, 9, 9};
    // The first component is valid, yet red stays 9: nothing is stored until the whole text has
    // been read.
    EXPECT_FALSE(ParseColor(&c, "0.5,x,1"));
    EXPECT_FLOAT_EQ(c.red, 9);
    // Three numbers leave alpha at 1; a fourth one sets it.
    EXPECT_TRUE(ParseColor(&c, "0.5,0.25,1"));
    EXPECT_FLOAT_EQ(c.alpha, 1);
    EXPECT_TRUE(ParseColor(&c, "0.5,0.25,1,0.125"));
    EXPECT_FLOAT_EQ(c.alpha, 0.125f);

    RenderState().colorScale = 255;
    // The components are stored as given, and alpha is taken from colorScale, here 255.
    MakeColorAlpha(&c, 1, 2, 3);
    EXPECT_FLOAT_EQ(c.blue, 3);
    EXPECT_FLOAT_EQ(c.alpha, 255);
    // No fixture resets the global state here, so the scale of 255 would otherwise reach later
    // tests.
    RenderState() = SRenderState{};
}

TEST(GraphicsMonitors, TheDisplaysAreTheMonitorsWithThePrimaryFirst)
{
    EnumerateMonitors();
    ASSERT_FALSE(MonitorList().empty());
    EXPECT_EQ(MonitorList()[0].flags & kMonitorPrimary, kMonitorPrimary);
    EXPECT_EQ(FindMonitorIndex(MonitorList()[0].handle), 0);
    EXPECT_EQ(FindMonitorIndex(0), -1);
    EXPECT_EQ(FindMonitorIndex(12345), -1);
}

} // namespace
} // namespace rendertest
