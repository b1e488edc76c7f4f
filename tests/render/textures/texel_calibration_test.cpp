// The texel calibration against the probe renderer's rasteriser.
#include "tests/render/probe_renderer.h"
#include "tests/render/render_fixture.h"

#include <gmock/gmock.h>

namespace rendertest {
namespace {

class TexelCalibrationTest : public RenderFixture {
protected:
    CProbeRenderer probe;
    NullWindow window;
};

TEST_F(TexelCalibrationTest, PicksTheOffsetsThatDrawThePictureTexelExact)
{
    AddDevice("Card", {{640, 480, 32, 0}});
    ASSERT_TRUE(OpenRenderer(0, window));
    probe.recordArguments = false;
    CalibrateTexelOffsets();
    EXPECT_EQ(TexelCalibrationPending(), 0);
    // The probe samples at whole pixel coordinates (top-left fill rule). The earliest candidates
    // that draw the square on exactly its 32 x 32 pixels and map every pixel into its own texel:
    // point filtering from x to x + 31.5 with u starting half a texel in (k = 5), smooth
    // filtering from x to x + 32 with u at the texel centres (k = 8).
    const float half = 0.015640259f;
    const STexelOffsets& t = TexelOffsets();
    EXPECT_FLOAT_EQ(t.xyStart, 0.0f);
    EXPECT_FLOAT_EQ(t.xyEnd, -0.5f);
    EXPECT_FLOAT_EQ(t.uvStart, half);
    EXPECT_FLOAT_EQ(t.uvEnd, half);
    EXPECT_FLOAT_EQ(t.xyStartBlurred, 0.0f);
    EXPECT_FLOAT_EQ(t.xyEndBlurred, 0.0f);
    EXPECT_FLOAT_EQ(t.uvStartBlurred, half);
    EXPECT_FLOAT_EQ(t.uvEndBlurred, half);
    EXPECT_EQ(probe.CountCalls("BeginFrame"), 2);
    EXPECT_EQ(probe.CountCalls("EndFrame"), 2);
    EXPECT_EQ(probe.CountCalls("DrawScreenRect"), 2 * (1 + 162));
    // Smooth filtering is left on after the read-back.
    const auto read = std::find(probe.calls.begin(), probe.calls.end(), "ReadScreenPixels");
    EXPECT_NE(std::find(read, probe.calls.end(), "SetTextureFilter"), probe.calls.end());
    // The test textures are gone again.
    EXPECT_EQ(TextureCount(), 0);

    // Once measured, never again.
    probe.ClearCalls();
    CalibrateTexelOffsets();
    EXPECT_TRUE(probe.calls.empty());
}

TEST_F(TexelCalibrationTest, ManualOffsetsSkipIt)
{
    Section("Graphics\\Textures").User().SetDword("ManualAdjust", 1);
    AddDevice("Card", {{640, 480, 32, 0}});
    ASSERT_TRUE(OpenRenderer(0, window));
    probe.ClearCalls();
    CalibrateTexelOffsets();
    EXPECT_TRUE(probe.calls.empty());
    EXPECT_FLOAT_EQ(TexelOffsets().xyStart, 0.0f);
}

} // namespace
} // namespace rendertest
