/*
 * Opens the Direct3D renderer on a recording device and checks the formats it picks, the states it
 * sets, and how it handles frames, gamma, lost devices and failed opens. Each test adjusts the
 * recording system's set first, because formats and capabilities are read while the device opens.
 * It then calls the renderer through RendererTable and compares RenderState and the values the
 * device recorded. Tests that run several cases repeat SetUp and TearDown themselves, since a
 * failed open destroys the recording system.
 */
#include "direct3d_fixture.h"

#include <cmath>

using namespace d3d8;

namespace rendertest {
namespace {

using Direct3DDeviceTest = Direct3DFixture;

// Counts the slots that are not null by walking the table by index, so a slot filled or left out
// by mistake changes the total.
int FilledSlots(const SRendererTable& table)
{
    int n = 0;
    for (int i = 0; i < kRendererSlotCount; ++i)
        n += RendererSlotAt(table, i) != nullptr ? 1 : 0;
    return n;
}

TEST_F(Direct3DDeviceTest, WindowedOpenTakesTheDesktopFormatAndFillsTheSlots)
{
    system->set.desktop.format = kFmtR5G6B5;
    system->set.backBufferFormats = {}; // a window never tests back-buffer formats
    ASSERT_NE(Open(false, 16), nullptr);
    EXPECT_EQ(Direct3D().displayFormat, kFmtR5G6B5);
    EXPECT_EQ(Direct3D().depthFormat, kFmtD16);
    EXPECT_TRUE(system->lastParameters.windowed);
    // In a window the size is left at 0, which lets Direct3D take it from the window's client
    // area.
    EXPECT_EQ(system->lastParameters.backBufferWidth, 0u);
    // 50 slots at open, the cursor and gamma slots by the device set-up.
    EXPECT_EQ(FilledSlots(RendererTable()), 52);
    // These two slots stay null on this renderer, so a caller has to test them before calling.
    EXPECT_EQ(RendererTable().SetBlendModulate2x, nullptr);
    EXPECT_EQ(RendererTable().SetDisplayActive, nullptr);
    const SRenderState& rs = RenderState();
    EXPECT_EQ(rs.rendererOpen, 1);
    EXPECT_EQ(rs.colorScale, 255.0f);
    // Half of the 640 pixel width. The vertical scale is half of 480 and negative because screen
    // rows count downwards.
    EXPECT_EQ(rs.projectionScaleX, 320.0f);
    EXPECT_EQ(rs.projectionScaleY, -320.0f);
    EXPECT_EQ(rs.projectionHalfHeight, 240.0f);
    // The same default capabilities give gamma support in full screen, so here it is the window
    // that rules it out.
    EXPECT_EQ(rs.gammaSupported, 0);
    EXPECT_EQ(GraphicsVariables().ppSpecular, 0.8f);
    EXPECT_EQ(GraphicsVariables().ppDiffuse, 0.8f);
    EXPECT_EQ(device->viewport.width, 640u);
    EXPECT_EQ(device->renderStates[kRsFogColor], 0x00FFFFFFu);
    EXPECT_EQ(device->renderStates[kRsZFunc], kCmpLessEqual);
}

TEST_F(Direct3DDeviceTest, FullScreenTriesTheBackBufferAndDepthCandidatesInOrder)
{
    // The order of preference is the renderer's, not that of the lists: in the first case D16 is
    // listed first, yet a 32-bit open takes D24S8. An expected back buffer of kFmtUnknown marks a
    // case that must not open.
    struct Case {
        std::vector<EFormat> backBuffers, depths;
        int bitDepth;
        EFormat wantBack, wantDepth;
    } cases[] = {
        {{kFmtX8R8G8B8, kFmtR5G6B5}, {kFmtD16, kFmtD24S8}, 32, kFmtX8R8G8B8, kFmtD24S8},
        {{kFmtX8R8G8B8, kFmtR5G6B5}, {kFmtD16, kFmtD24S8}, 16, kFmtR5G6B5, kFmtD16},
        {{kFmtX8R8G8B8}, {kFmtD32}, 16, kFmtX8R8G8B8, kFmtD32}, // 16 bits falls through to 32
        {{kFmtA1R5G5B5}, {kFmtD24X8}, 32, kFmtA1R5G5B5, kFmtD24X8},
        {{}, {kFmtD16}, 32, kFmtUnknown, kFmtUnknown},      // nothing to show: no open
        {{kFmtX8R8G8B8}, {}, 32, kFmtUnknown, kFmtUnknown}, // no depth buffer: no open
    };
    for (const Case& c : cases) {
        // Gives each case a fresh recording system, as the previous one is gone after TearDown.
        // These calls nest inside the pair the test framework makes, so both must bear being run
        // again.
        SetUp();
        system->set.backBufferFormats = c.backBuffers;
        system->set.depthFormats = c.depths;
        CRecordingDevice* opened = Open(true, c.bitDepth, 800, 600);
        if (c.wantBack == kFmtUnknown) {
            EXPECT_EQ(opened, nullptr);
            EXPECT_FALSE(Direct3D().IsOpen());
            // The renderer owned the recording system, so the fixture's raw pointer is stale from
            // here until the next SetUp and must not be read in this branch.
            EXPECT_EQ(Direct3D().system, nullptr); // released with everything else
            EXPECT_EQ(RenderState().rendererOpen, 0);
        } else {
            ASSERT_NE(opened, nullptr);
            EXPECT_EQ(system->lastParameters.backBufferFormat, c.wantBack);
            EXPECT_EQ(system->lastParameters.autoDepthStencilFormat, c.wantDepth);
            EXPECT_FALSE(system->lastParameters.windowed);
            EXPECT_EQ(system->lastParameters.backBufferWidth, 800u);
        }
        TearDown();
    }
}

TEST_F(Direct3DDeviceTest, CapabilitiesChooseTheVariants)
{
    // Opened in full screen so that the missing gamma support below comes from the capabilities
    // and not from a window.
    system->set.caps = SCaps{}; // nothing at all
    ASSERT_NE(Open(true), nullptr);
    const SRenderState& rs = RenderState();
    EXPECT_EQ(rs.additiveBlendAvailable, 0);
    EXPECT_EQ(rs.depthAlwaysAvailable, 0);
    EXPECT_EQ(rs.multiPassCapable, 0);
    EXPECT_EQ(RendererTable().HasVertexFog(), 0);
    EXPECT_EQ(rs.gammaSupported, 0);
    // Additive passes blend by alpha on a device that cannot add.
    RendererTable().SetBlendAdditive();
    EXPECT_EQ(device->renderStates[kRsSrcBlend], kBlendSrcAlpha);
    EXPECT_EQ(device->renderStates[kRsDestBlend], kBlendInvSrcAlpha);
    // The slot can still be called without gamma support; it just loads no ramp.
    RendererTable().SetGamma(2, 2, 2);
    EXPECT_EQ(device->gammaSetCount, 0);
}

TEST_F(Direct3DDeviceTest, FullScreenGammaLoadsTheRamp)
{
    ASSERT_NE(Open(true), nullptr);
    EXPECT_EQ(RenderState().gammaSupported, 1);
    EXPECT_EQ(RenderState().multiPassCapable, 1);
    EXPECT_EQ(RendererTable().HasVertexFog(), 1);
    RendererTable().SetBlendAdditive();
    EXPECT_EQ(device->renderStates[kRsDestBlend], kBlendOne);
    // Each ramp entry is (i / 255) to the power 1 / gamma, times 65280, cut to a whole number. For
    // entry 128, gamma 2 gives about 46250 and gamma 0.5 squares the input, giving 16448.
    RendererTable().SetGamma(1, 2, 0.5f);
    ASSERT_EQ(device->gammaSetCount, 1);
    EXPECT_EQ(device->gamma.red[0], 0);
    EXPECT_EQ(device->gamma.red[255], 65280);
    EXPECT_EQ(device->gamma.red[128], static_cast<uint16_t>(128.0 / 255.0 * 65280.0));
    EXPECT_EQ(device->gamma.green[128], static_cast<uint16_t>(std::pow(128.0 / 255.0, 0.5) * 65280.0));
    EXPECT_EQ(device->gamma.blue[128], static_cast<uint16_t>(std::pow(128.0 / 255.0, 2.0) * 65280.0));
}

TEST_F(Direct3DDeviceTest, FailedDeviceOrCapabilitiesLeaveNothingOpen)
{
    // Round 0 fails when the device is created, round 1 when its capabilities are read, after a
    // device exists.
    for (int failure = 0; failure < 2; ++failure) {
        SetUp();
        (failure == 0 ? system->set.createFails : system->set.capsFail) = true;
        EXPECT_EQ(Open(), nullptr) << failure;
        EXPECT_FALSE(Direct3D().IsOpen());
        EXPECT_EQ(RenderState().rendererOpen, 0);
        // Slots that may still be called find no device and do nothing.
        SColor4 black{0, 0, 0, 255};
        if (RendererTable().BeginFrame != nullptr) {
            EXPECT_EQ(RendererTable().BeginFrame(&black, 1), 0);
        }
        TearDown();
    }
}

TEST_F(Direct3DDeviceTest, FrameBeginsClearsAndEnds)
{
    ASSERT_NE(Open(), nullptr);
    // A range other than 0 to 1 is set first, so that the checks below prove BeginFrame restores
    // the full range.
    RendererTable().SetDepthRange(0.2f, 0.5f);
    const SColor4 colour{10.9f, 20.2f, 30.7f, 128.5f};
    ASSERT_EQ(RendererTable().BeginFrame(&colour, 1), 1);
    EXPECT_EQ(RenderState().depthNear, 0.0f);
    EXPECT_EQ(RenderState().depthFar, 1.0f);
    // Channels are cut, not rounded, and packed as ARGB: 128.5, 10.9, 20.2 and 30.7 give
    // 0x800A141E.
    EXPECT_EQ(device->lastClearColor, (128u << 24) | (10u << 16) | (20u << 8) | 30u);
    EXPECT_EQ(device->lastClearFlags, kClearTarget | kClearZBuffer);
    EXPECT_EQ(device->vertexShader, kFvfScreenVertex);
    EXPECT_EQ(RendererTable().EndFrame(1), 1);
    EXPECT_EQ(device->presentCount, 1);
    ASSERT_EQ(RendererTable().BeginFrame(&colour, 0), 1);
    // Still 1 from the first frame: a second argument of 0 begins the scene without clearing.
    // EndFrame(0) likewise ends it without presenting.
    EXPECT_EQ(device->clearCount, 1);
    EXPECT_EQ(RendererTable().EndFrame(0), 1);
    EXPECT_EQ(device->presentCount, 1);
    device->beginSceneResult = kFail;
    EXPECT_EQ(RendererTable().BeginFrame(&colour, 1), 0);
}

TEST_F(Direct3DDeviceTest, LostDeviceSkipsFramesAndIsResetWhenItComesBack)
{
    ASSERT_NE(Open(true), nullptr);
    const SColor4 black{0, 0, 0, 255};
    device->cooperativeLevel = kDeviceLost;
    EXPECT_EQ(RendererTable().BeginFrame(&black, 1), 0);
    EXPECT_EQ(device->beginCount, 0);

    // The device can be reset now, but the first attempt fails. That costs one frame, and the next
    // BeginFrame tries again.
    device->cooperativeLevel = kDeviceNotReset;
    device->resetResult = kFail;
    EXPECT_EQ(RendererTable().BeginFrame(&black, 1), 0);
    device->resetResult = kOk;
    // Spoils a default state so that the check after the reset shows the device set-up was run
    // again.
    device->renderStates[kRsFogColor] = 0;
    ASSERT_EQ(RendererTable().BeginFrame(&black, 1), 1); // reset, set up and drawn in one call
    // Counts the failed attempt as well as the successful one.
    EXPECT_EQ(device->resetCount, 2);
    EXPECT_EQ(device->renderStates[kRsFogColor], 0x00FFFFFFu); // default states again
    EXPECT_EQ(device->beginCount, 1);
    // Streaming has to start again at the front of the vertex buffer after a reset.
    EXPECT_EQ(Direct3D().vertexFill, 0u);

    // A reset whose set-up fails leaves a closed renderer, never a released device in use.
    RendererTable().EndFrame(1);
    device->cooperativeLevel = kDeviceNotReset;
    system->set.capsFail = true;
    // The reset itself succeeds but reading the capabilities fails, which closes the renderer. The
    // device may be gone now, so the remaining checks go through the table and leave the fixture's
    // pointer alone.
    EXPECT_EQ(RendererTable().BeginFrame(&black, 1), 0);
    EXPECT_FALSE(Direct3D().IsOpen());
    EXPECT_EQ(RendererTable().BeginFrame(&black, 1), 0);
    EXPECT_EQ(RendererTable().EndFrame(1), 0);
}

TEST_F(Direct3DDeviceTest, StartOpensTheDeviceRecordsModeAndCloseRestoresTheWindow)
{
    SGraphicsDevice* record = AddDevice("Card", {{800, 600, 16, 0}});
    record->fullScreen = 1;
    // Size, depth and full screen come from the record's mode and flag; the 16-bit mode leads to
    // the R5G6B5 back buffer checked below.
    ASSERT_EQ(StartDirect3D8Renderer(*record, window), 1);
    EXPECT_EQ(RenderState().screenWidth, 800);
    EXPECT_EQ(RenderState().fullScreen, 1);
    EXPECT_EQ(system->lastParameters.backBufferFormat, kFmtR5G6B5);
    EXPECT_EQ(CloseDirect3D(1), 1);
    EXPECT_FALSE(Direct3D().IsOpen());
}

} // namespace
} // namespace rendertest
