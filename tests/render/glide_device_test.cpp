// The Glide library binding, the board enumeration, the open with its settings and variants, the
// frame, window activation, the close and the "Glide." console entries.
#include "glide_fixture.h"

#include "core/console/console.h"
#include "platform/settings/settings.h"

#include <cmath>
#include <cstring>
#include <string>

namespace rendertest {
namespace glide_device_test {

class GlideDeviceTest : public GlideFixture {
protected:
    void TearDown() override
    {
        // One test registers a library with a name missing under this same file name. The full
        // export table is put back after every test, or later loads would fail.
        int count = 0;
        const glide::SGlideExport* exports = glide::BoardExports(&count);
        glide::RegisterGlideLibrary("glide3x.dll", exports, count);
        GlideFixture::TearDown();
    }
    // The device list as "name: WxH WxH ... current WxH".
    static std::string Listed()
    {
        std::string text;
        for (int i = 0; i < DeviceList().GetCount(); ++i) {
            const SGraphicsDevice* d = DeviceAt(i);
            text += std::string(d->name.GetText()) + ":";
            // Each mode also shows its bit depth and interfaceValue, so 640x480/16/7 is a 16-bit
            // mode with board resolution 7. The current mode is shown by width alone.
            for (const SDisplayMode* m = d->firstMode.Get(); m != nullptr; m = m->next.Get())
                text += " " + std::to_string(m->width) + "x" + std::to_string(m->height) + "/" +
                        std::to_string(m->bitDepth) + "/" + std::to_string(m->interfaceValue);
            text += d->currentMode ? " current " + std::to_string(d->currentMode->width) : " no current";
            text += ";";
        }
        return text;
    }
    static uint32_t UserValue(const char* key, const char* name)
    {
        // Starts at a value no test expects, so a query that finds nothing and leaves it alone
        // cannot pass for a stored 0.
        uint32_t value = 0xDEAD;
        Section(key).User().QueryDword(name, &value);
        return value;
    }
};

TEST_F(GlideDeviceTest, TheLibraryBindsEveryNameOrNothing)
{
    // The number after @ is the byte size of the arguments in the 32-bit stdcall convention: two
    // four-byte pointers make 8. Checking the first, the eighth and the last name pins both the
    // order and the length of the list.
    EXPECT_STREQ(glide::kDecoratedNames[0], "_grDrawLine@8");
    EXPECT_STREQ(glide::kDecoratedNames[7], "_grSstWinOpen@28");
    EXPECT_STREQ(glide::kDecoratedNames[glide::kEntryPointCount - 1], "_grSstControl@4");
    // The name is given in capitals although the library is registered in lower case, so the
    // lookup has to ignore case.
    ASSERT_EQ(LoadGlideLibrary("GLIDE3X.DLL"), 1);
    EXPECT_NE(GlideEntryPoints().grDrawLine, nullptr);
    EXPECT_NE(GlideEntryPoints().grSstControl, nullptr);
    FreeGlideLibrary();
    EXPECT_FALSE(GlideLibraryLoaded());

    EXPECT_EQ(LoadGlideLibrary("nothing.dll"), 0);
    // A library lacking one name is not loadable, and leaves no entry point bound.
    int count = 0;
    const glide::SGlideExport* exports = glide::BoardExports(&count);
    std::vector<glide::SGlideExport> lacking(exports, exports + count);
    // An export in the middle is taken out, so a load that binds as it goes would have to undo the
    // names found before the gap.
    lacking.erase(lacking.begin() + 40);
    glide::RegisterGlideLibrary("glide3x.dll", lacking.data(), int(lacking.size()));
    EXPECT_EQ(LoadGlideLibrary("glide3x.dll"), 0);
    EXPECT_EQ(GlideEntryPoints().grDrawLine, nullptr);
    EXPECT_EQ(OpenGlide("glide3x.dll", &window, 0, 640, 480), 0);
}

// Modes keep the board's order, so 1024 is listed before 640 in the first case. The current mode
// is the 640 wide one wherever it stands, and there is none if the board lacks it. A mode with
// another refresh rate, a single colour buffer or a size outside the table is dropped, and a board
// left without modes adds no device. Each board gets a device of its own with the full mode list.
TEST_F(GlideDeviceTest, EnumerationListsTheFiveSizesAtSixtyHertzInTheBoardsOrder)
{
    using R = glide::SGrResolution;
    struct Case {
        const char* what;
        std::vector<R> resolutions;
        int boards;
        std::string listed;
    } cases[] = {
        {"640 and 1024", {{12, 0, 2, 1}, {7, 0, 2, 1}}, 1, "Glide 0: 1024x768/16/12 640x480/16/7 current 640;"},
        {"800 only", {{8, 0, 2, 1}}, 1, "Glide 0: 800x600/16/8 no current;"},
        {"sizes the table lacks", {{3, 0, 2, 1}, {9, 0, 2, 1}, {15, 0, 2, 1}}, 1, ""},
        {"another refresh rate", {{7, 1, 2, 1}}, 1, ""},
        {"one colour buffer", {{7, 0, 1, 1}}, 1, ""},
        {"two boards",
         {{7, 0, 2, 1}, {14, 0, 2, 1}},
         2,
         "Glide 0: 640x480/16/7 1600x1200/16/14 current 640;Glide 1: 640x480/16/7 1600x1200/16/14 current 640;"},
        {"no board", {{7, 0, 2, 1}}, 0, ""},
    };
    for (const Case& c : cases) {
        // The list is emptied before each case, the first included, so that the text compared
        // holds this case's devices only.
        ReleaseDeviceList();
        Board().Reset();
        Board().config.resolutions = c.resolutions;
        Board().config.boards = c.boards;
        EnumerateGlide();
        EXPECT_EQ(Listed(), c.listed) << c.what;
        // Enumeration only looks: it must leave the library unloaded and the board shut down,
        // whether or not it found a device.
        EXPECT_FALSE(GlideLibraryLoaded()) << c.what;
        EXPECT_FALSE(Board().initialised) << c.what;
        if (DeviceList().GetCount() > 0) {
            const auto* device = dynamic_cast<const SGlideDevice*>(DeviceAt(0));
            ASSERT_NE(device, nullptr);
            EXPECT_EQ(device->type, ERendererType::Glide);
            EXPECT_EQ(device->glideVersion, 3);
        }
    }
}

TEST_F(GlideDeviceTest, EnumerationObeysItsSwitchAndNeedsAFourByteBoardCount)
{
    // No switch is stored yet. Enumeration treats that as on and writes 1 back, which makes the
    // setting visible for editing.
    EnumerateGlide();
    EXPECT_EQ(DeviceList().GetCount(), 1);
    EXPECT_EQ(UserValue("Graphics\\Enumeration", "Glide"), 1u) << "the absent switch is written";

    ReleaseDeviceList();
    Section("Graphics\\Enumeration").User().SetDword("Glide", 0);
    EnumerateGlide();
    EXPECT_EQ(DeviceList().GetCount(), 0);
    // The single initialisation is the one from the first enumeration above; with the switch at 0
    // the count must not move.
    EXPECT_EQ(Board().initCount, 1) << "the switch off does not reach the board";

    // A board count of another size is no count: no device, and no walk over an unknown number.
    Section("Graphics\\Enumeration").User().SetDword("Glide", 1);
    Board().config.answerBytes = 2;
    EnumerateGlide();
    EXPECT_EQ(DeviceList().GetCount(), 0);
    EXPECT_FALSE(GlideLibraryLoaded());
}

// Glide().resolution holds the board's number for the mode size in every case, but the board is
// opened with it only when it takes over the display. In a window both resolution and refresh are
// passed as 0xFF. Full screen passes the resolution and leaves the refresh at 0xFF. A pass-through
// board gets both, even when a window was asked for.
TEST_F(GlideDeviceTest, OpenTurnsTheModeSizeIntoAResolutionAndOpensInTheWindowOrFullScreen)
{
    struct Case {
        int width, height, fullScreen, passthru;
        int32_t resolution, openedResolution, openedRefresh;
    } cases[] = {
        {856, 480, 0, 0, 10, 0xFF, 0xFF},
        {640, 480, 1, 0, 7, 7, 0xFF},
        {800, 600, 0, 1, 8, 8, 0}, // a pass-through board drives the display itself
        {400, 300, 0, 0, 15, 0xFF, 0xFF},
    };
    for (const Case& c : cases) {
        CloseGlide(0);
        Board().Reset();
        Board().config.passthru = c.passthru;
        ASSERT_NE(Open(c.width, c.height, c.fullScreen), nullptr) << c.width;
        EXPECT_EQ(Glide().resolution, c.resolution);
        EXPECT_EQ(Board().openedResolution, c.openedResolution) << c.width;
        EXPECT_EQ(Board().openedRefresh, c.openedRefresh) << c.width;
    }
    CloseGlide(0);
    Board().Reset();
    EXPECT_EQ(OpenGlide("glide3x.dll", &window, 0, 1152, 864), 0);
    EXPECT_EQ(Board().initCount, 0) << "an unknown size fails before the library is loaded";
    EXPECT_FALSE(GlideLibraryLoaded());
}

// The match ignores case but needs the whole word: FOGCOORDS is longer and FOG COORD is two words,
// so neither counts. A ForceVooDoo1Fog of 1 wins over the extension.
TEST_F(GlideDeviceTest, FogCoordinatesComeFromAWholeExtensionWordUnlessForcedOff)
{
    struct Case {
        const char* extensions;
        uint32_t forceOff;
        int32_t fog;
    } cases[] = {
        {"CHROMARANGE FOGCOORD", 0, 1},
        {"fogcoord", 0, 1},
        {"FOGCOORDS PIXEXT", 0, 0},
        {"FOG COORD", 0, 0},
        {"FOGCOORD", 1, 0},
        {"", 0, 0},
    };
    for (const Case& c : cases) {
        CloseGlide(0);
        Board().Reset();
        Board().config.extensions = c.extensions;
        // Written before Open, which reads the setting and picks the variant from it.
        Section("Graphics\\Glide").User().SetDword("ForceVooDoo1Fog", c.forceOff);
        ASSERT_NE(Open(), nullptr);
        EXPECT_EQ(Glide().fogCoordinates, c.fog) << c.extensions;
        EXPECT_EQ(RendererTable().HasVertexFog(), c.fog);
        // Without the extension the vertex layout has no fog coordinate, shown by the offset -1,
        // and fog starts disabled.
        EXPECT_EQ(Board().fogOffset, c.fog ? 36 : -1) << "the layout places the fog coordinate at byte 36";
        EXPECT_EQ(Board().state.fogMode, c.fog ? glide::kFogWithTableOnFogCoord : glide::kFogDisable);
    }
}

TEST_F(GlideDeviceTest, OpenWritesTheSettingsDefaultsTheFogTablesAndTheSharedState)
{
    // A table of 64 entries makes the scaling visible. The entries fit i * 255 / 64 rounded down:
    // 1 gives 3.98 and so 3, 2 gives 7.97 and so 7, and 63 gives 251.
    Board().config.fogTableEntries = 64;
    ASSERT_NE(Open(), nullptr);
    EXPECT_EQ(UserValue("Graphics\\Glide", "ForceVooDoo1Fog"), 0u);
    EXPECT_EQ(UserValue("Graphics\\Glide", "ForceRestartVoodoo"), 0u);
    EXPECT_EQ(UserValue("Graphics\\Glide", "MemoryFixed2Megs"), 0u);
    EXPECT_EQ(UserValue("Graphics\\Glide", "SwitchCardIfNeeded"), 1u);
    ASSERT_EQ(Board().fogTable.size(), 64u);
    EXPECT_EQ(Board().fogTable[0], 0);
    EXPECT_EQ(Board().fogTable[1], 3);
    EXPECT_EQ(Board().fogTable[2], 7);
    EXPECT_EQ(Board().fogTable[63], 251);
    EXPECT_FLOAT_EQ(Glide().fogCoordinateTable[255], 1.0f);
    // The exponent is -255 / 16, and entry 255 is 2 to the power 0. The table thus rises by powers
    // of two from almost nothing to 1.
    EXPECT_FLOAT_EQ(Glide().fogCoordinateTable[0], std::exp2(-15.9375f));
    const SRenderState& rs = RenderState();
    EXPECT_FLOAT_EQ(rs.texCoordScale, 256.0f);
    EXPECT_FLOAT_EQ(rs.colorScale, 255.0f);
    EXPECT_FLOAT_EQ(rs.projectionScaleY, -320.0f);
    EXPECT_EQ(rs.rendererOpen, 1);
    // Depth runs backwards here: nearer pixels have the larger value, so a pixel passes when it is
    // greater or equal, and the frame clears depth to 0.
    EXPECT_EQ(Board().state.depthFunction, glide::kCmpGEqual);
    EXPECT_EQ(RendererTable().SetCursorPosition, nullptr);
}

TEST_F(GlideDeviceTest, TheFrameClearsDepthAlwaysAndColourOnlyWhenAsked)
{
    glide::CRecordingBackEnd* rec = Open();
    ASSERT_NE(rec, nullptr);
    SRendererTable& t = RendererTable();
    t.SetDepthRange(0.25f, 0.75f);
    // Colour parts are cut, not rounded: 16.9 becomes 0x10, which gives 0x102030 once the alpha is
    // masked off.
    const SColor4 colour{16.9f, 32.0f, 48.0f, 255.0f};
    ASSERT_EQ(t.BeginFrame(&colour, 1), 1);
    EXPECT_TRUE(rec->lastClearHadColour);
    EXPECT_EQ(rec->lastClearColour & 0xFFFFFF, 0x102030u);
    EXPECT_EQ(rec->lastClearDepth, 0u);
    // With depth reversed, the near end 0.25 maps to 65536 * (1 - 0.25) = 49152. The scale is
    // 65536 * (0.25 - 0.75) = -32768, so the far end comes out at 16384.
    EXPECT_FLOAT_EQ(Glide().depthOffset, 49152.0f);
    EXPECT_FLOAT_EQ(Glide().depthScale, -32768.0f);
    EXPECT_EQ(t.EndFrame(1), 1);
    EXPECT_EQ(rec->swaps, 1);
    // A depth-only clear has to mask colour writes while it runs. If the mask stayed off, nothing
    // drawn afterwards would show.
    ASSERT_EQ(t.BeginFrame(&colour, 0), 1);
    EXPECT_FALSE(rec->lastClearHadColour);
    EXPECT_EQ(Board().state.rgbMask, 1) << "colour writes are on again after the clear";
    // EndFrame with 0 finishes the drawing without showing it, while 1 swaps the buffers.
    EXPECT_EQ(t.EndFrame(0), 1);
    EXPECT_EQ(rec->finishes, 1);
}

TEST_F(GlideDeviceTest, ActivationSwitchesTheOutputAndWakeUpReachesTheBoardOnlyWhileOpen)
{
    CConsole console;
    // The console is local to the test, so the names are new to it: the first call registers them
    // and returns 1, and a repeat returns 0.
    ASSERT_EQ(RegisterGlideVariables(console), 1);
    EXPECT_EQ(RegisterGlideVariables(console), 0) << "names already registered";
    // Closed: the command must not reach the board.
    console.ExecuteLine("Glide.WakeUp 0", 0);
    EXPECT_TRUE(Board().passthruOn);

    ASSERT_NE(Open(), nullptr);
    SRendererTable& t = RendererTable();
    const SColor4 black{0, 0, 0, 255};
    // While the window is inactive BeginFrame returns 0, so a caller must check it before drawing.
    // The board's output is switched away until activation brings it back.
    t.OnWindowDeactivate();
    EXPECT_EQ(t.BeginFrame(&black, 1), 0);
    EXPECT_FALSE(Board().passthruOn);
    t.OnWindowActivate();
    EXPECT_EQ(t.BeginFrame(&black, 1), 1);
    // With the board open the command does by hand what deactivation does, and WakeUp 1 undoes it.
    console.ExecuteLine("Glide.WakeUp 0", 0);
    EXPECT_EQ(t.BeginFrame(&black, 1), 0);
    console.ExecuteLine("Glide.WakeUp 1", 0);
    EXPECT_EQ(t.BeginFrame(&black, 1), 1);
}

TEST_F(GlideDeviceTest, WithoutCardSwitchingActivationStopsNothingButWakeUpStill)
{
    // The setting is loaded before Open because Open decides from it whether to fill the
    // activation slots.
    LoadMachine("[Graphics\\Glide]\n\"SwitchCardIfNeeded\"=dword:00000000\n");
    CConsole console;
    RegisterGlideVariables(console);
    ASSERT_NE(Open(), nullptr);
    SRendererTable& t = RendererTable();
    // The slots stay null when switching is off, so callers must test them before the call.
    EXPECT_EQ(t.OnWindowDeactivate, nullptr);
    EXPECT_EQ(t.OnWindowActivate, nullptr);
    EXPECT_EQ(t.SetDisplayActive, nullptr);
    // The command does not go through those slots, so it still stops the frames.
    console.ExecuteLine("Glide.WakeUp 0", 0);
    const SColor4 black{0, 0, 0, 255};
    EXPECT_EQ(t.BeginFrame(&black, 1), 0);
}

// TransformMesh is the slot in use, and the light commands point it at the lit or the unlit one.
// Each variant installs its own pair at open, so the commands must follow the table instead of
// fixed functions.
TEST_F(GlideDeviceTest, LightCommandsPickTheTransformsOfTheVariantInUse)
{
    CConsole console;
    RegisterGlideVariables(console);
    ASSERT_NE(Open(), nullptr);
    ASSERT_EQ(Glide().fogCoordinates, 1);
    SRendererTable& t = RendererTable();
    console.ExecuteLine("Glide.Lights.Off", 0);
    EXPECT_EQ(t.TransformMesh, t.TransformMeshUnlit);
    console.ExecuteLine("Glide.Lights.On", 0);
    EXPECT_EQ(t.TransformMesh, t.TransformMeshLit);
    // Kept to compare with the same slot after reopening; the slot itself is overwritten.
    const auto fogLit = t.TransformMeshLit;
    CloseGlide(0);
    Board().Reset();
    // Set after the reset and before Open, which chooses the variant from the extension text.
    Board().config.extensions = "";
    ASSERT_NE(Open(), nullptr);
    EXPECT_NE(t.TransformMeshLit, fogLit) << "the variant without fog coordinates";
}

TEST_F(GlideDeviceTest, CloseClearsItsSlotsShutsTheBoardAndAFailedStartCleansUp)
{
    ASSERT_NE(Open(), nullptr);
    // Close empties the frame and triangle slots, so a late call through them meets null and not a
    // closed board. It also unloads the library and shuts the board down exactly once.
    EXPECT_EQ(CloseGlide(1), 1);
    SRendererTable& t = RendererTable();
    EXPECT_EQ(t.BeginFrame, nullptr);
    EXPECT_EQ(t.DrawTriangle, nullptr);
    EXPECT_EQ(t.FlushTriangleQueue, nullptr);
    EXPECT_NE(t.DrawScreenRect, nullptr) << "the other slots stay until the next renderer";
    EXPECT_EQ(RenderState().rendererOpen, 0);
    EXPECT_FALSE(GlideLibraryLoaded());
    EXPECT_EQ(Board().shutdownCount, 1);

    // The board has nothing to draw on: the start fails and undoes the open.
    glide::SetBoardBackEndFactory([] {
        // The back end is made as its concrete type so that openFails can be set, then handed over
        // as the interface.
        auto made = std::make_unique<glide::CRecordingBackEnd>();
        made->openFails = true;
        return std::unique_ptr<glide::IBoardBackEnd>(std::move(made));
    });
    SGlideDevice device;
    // StartGlide opens a mode of the device it is given, so this device gets one valid size and
    // the back end is left as the only cause of failure.
    device.AddMode(640, 480, 16, 0);
    EXPECT_EQ(StartGlide(device, window), 0);
    // A failed start must leave the same state as a close: no library loaded, no board initialised
    // and no frame slot set.
    EXPECT_FALSE(GlideLibraryLoaded());
    EXPECT_FALSE(Board().initialised);
    EXPECT_EQ(t.BeginFrame, nullptr);
}

} // namespace glide_device_test
} // namespace rendertest
