// Opening and closing renderers, observed through the probe renderer.
#include "probe_renderer.h"
#include "render_fixture.h"

#include "render/renderer.h"
#include "render/terrain_window.h"

#include <gmock/gmock.h>

namespace rendertest {
namespace {

using RendererTableTest = RenderFixture;

// The slot names and the fill table are separate arrays matched by index, so a slot added to one
// must be added at the same place in the other. Index 61 lies past the last name checked here and
// must give null, not a read beyond the table.
TEST_F(RendererTableTest, EverySlotIsNullBeforeAnOpenAndNamedInOrder)
{
    for (int i = 0; i < kRendererSlotCount; ++i) {
        EXPECT_EQ(RendererSlotAt(RendererTable(), i), nullptr) << kRendererSlotNames[i];
        EXPECT_STREQ(kRendererSlotNames[i], kSlotFills[i].name);
    }
    EXPECT_STREQ(kRendererSlotNames[0], "DrawTerrainDecalPacked");
    EXPECT_STREQ(kRendererSlotNames[60], "D3DStageSetup");
    EXPECT_EQ(RendererSlotAt(RendererTable(), 61), nullptr);
}

class OpenRendererTest : public RenderFixture {
protected:
    NullWindow window;
};

TEST_F(OpenRendererTest, OpenFillsTheTypesSlotsSizesTheBuffersAndAppliesTheSettings)
{
    for (ERendererType type : {ERendererType::OpenGL, ERendererType::Glide, ERendererType::Direct3D}) {
        SCOPED_TRACE(int(type));
        // Emptying the list on each turn makes the card added below device 0, the index that is
        // opened. Otherwise index 0 would still be the card of the first type.
        ReleaseDeviceList();
        CProbeRenderer probe(type);
        AddDevice("Card", {{800, 600, 32, 0}}, type)->fullScreen = 1;
        RenderState().textureMemoryCounter = 0;
        ASSERT_TRUE(OpenRenderer(0, window));

        // Comparing the two conditions checks both directions: a slot the type should fill must be
        // set, and one marked 'n' must stay null.
        for (int i = 0; i < kRendererSlotCount; ++i)
            EXPECT_EQ(RendererSlotAt(RendererTable(), i) != nullptr, SlotFill(i, type) != 'n') << kRendererSlotNames[i];
        const SRenderState& state = RenderState();
        EXPECT_EQ(state.openRendererType, type);
        EXPECT_EQ(state.screenWidth, 800);
        EXPECT_EQ(state.screenHeight, 600);
        // The derived sizes follow from the 800 x 600 mode: 800 / 2 = 400, and 1 / (600 / 2) = 1 /
        // 300.
        EXPECT_FLOAT_EQ(state.halfWidth, 400);
        EXPECT_FLOAT_EQ(state.invHalfHeight, 1.0f / 300);
        EXPECT_EQ(state.fullScreen, 1);
        EXPECT_EQ(TriangleQueueKeys().GetCount(), 50000);
        EXPECT_EQ(VertexClips().GetCount(), 50000);
        EXPECT_EQ(RendererTable().TransformMesh, RendererTable().TransformMeshLit);
        EXPECT_TRUE(TerrainWindow().IsEmpty());
        EXPECT_FLOAT_EQ(state.sceneLight.constant.red, 0.25f);
        EXPECT_FLOAT_EQ(state.sceneLight.directional.green, 0.5f);
        EXPECT_FLOAT_EQ(state.sceneLight.direction[2], 1.7f);
        // GammaCorrection defaults to 1: a neutral ramp is loaded; the defaults were written.
        EXPECT_THAT(probe.calls, ::testing::Contains("ReserveVertices(50000, 150000)"));
        EXPECT_THAT(probe.calls, ::testing::Contains("SetGamma(1, 1, 1)"));
        // The fallback 7 differs from the default 1, so reading 1 shows that the open stored the
        // value; a missing entry would read as 7.
        EXPECT_EQ(Section("Graphics").ReadDword("GammaCorrection", 7), 1u);
        EXPECT_EQ(GraphicsVariables().katmai, 1);
        // Closing inside the loop lets the next type start with no renderer open, and happens
        // while this turn's probe still exists.
        EXPECT_EQ(CloseRenderer(1), 1);
        EXPECT_EQ(RenderState().openRendererType, ERendererType::None);
    }
}

TEST_F(OpenRendererTest, AFailingStartOpensNothingAndReadsNoSettings)
{
    CProbeRenderer probe;
    probe.startResult = 0;
    AddDevice("Card", {{640, 480, 16, 0}});
    EXPECT_FALSE(OpenRenderer(0, window));
    EXPECT_EQ(RenderState().openRendererType, ERendererType::None);
    EXPECT_EQ(TriangleQueueKeys().GetCount(), 0);
    SSettingValue value;
    // Find tells a missing entry from one holding the default. A successful open writes this
    // entry, so its absence shows that the settings were not reached.
    EXPECT_FALSE(Section("Graphics").Find("GammaCorrection", &value));
    // The scene light is still set to its defaults.
    EXPECT_FLOAT_EQ(RenderState().sceneLight.directional.red, 0.5f);
}

TEST_F(OpenRendererTest, AnUnknownTypeOrIndexFailsAtOnce)
{
    CProbeRenderer probe;
    AddDevice("Nothing", {{640, 480, 16, 0}}, ERendererType::None);
    EXPECT_FALSE(OpenRenderer(0, window));
    EXPECT_FALSE(OpenRenderer(5, window));
    // Both opens, of a device with type None and of index 5 in a list of one, are refused before
    // the probe is asked to start.
    EXPECT_EQ(probe.CountCalls("start"), 0);
}

TEST_F(OpenRendererTest, GammaCorrectionOffSetsTheGammasWithoutARamp)
{
    CProbeRenderer probe;
    Section("Graphics").User().SetDword("GammaCorrection", 0);
    // A value other than 1 is set first, so the check at the end proves that the open wrote the
    // gamma even though no ramp was loaded.
    RenderState().gammaRed = 2;
    AddDevice("Card", {{640, 480, 16, 0}});
    ASSERT_TRUE(OpenRenderer(0, window));
    EXPECT_EQ(probe.CountCalls("SetGamma"), 0);
    EXPECT_FLOAT_EQ(RenderState().gammaRed, 1);
}

TEST_F(OpenRendererTest, ManualTexelOffsetsAreTakenIn256thsAndEndTheCalibration)
{
    CProbeRenderer probe;
    const CSettingsSection textures = Section("Graphics\\Textures");
    textures.User().SetDword("ManualAdjust", 1);
    textures.User().SetDword("AdjustXYLeft", 128);
    textures.User().SetDword("AdjustXYRight", 256);
    // Settings hold unsigned 32-bit values, so a negative offset is stored as its two's complement
    // and must be read back as signed. -300 then gives -300 / 256, about -1.17; read as unsigned
    // it would be near 16.7 million.
    textures.User().SetDword("AdjustUVLeft", uint32_t(-300));
    textures.User().SetDword("AdjustBluredUVRight", uint32_t(-64));
    AddDevice("Card", {{640, 480, 16, 0}});
    ASSERT_TRUE(OpenRenderer(0, window));
    const STexelOffsets& t = TexelOffsets();
    EXPECT_FLOAT_EQ(t.xyStart, 0.5f);
    EXPECT_FLOAT_EQ(t.xyEnd, 1.0f);
    EXPECT_FLOAT_EQ(t.uvStart, -300.0f / 256);
    // The right UV offset was not set above, so it comes out as 0.
    EXPECT_FLOAT_EQ(t.uvEnd, 0.0f);
    EXPECT_FLOAT_EQ(t.uvEndBlurred, -0.25f);
    EXPECT_EQ(TexelCalibrationPending(), 0);
}

TEST_F(OpenRendererTest, ReopeningClosesFirstReleasingQueuedTexturesAndDeviceCopies)
{
    CProbeRenderer probe;
    AddDevice("Card", {{640, 480, 16, 0}});
    ASSERT_TRUE(OpenRenderer(0, window));
    CTexture* texture = CreateTexture(8, 8, 1, 0, "Queued");
    texture->Bind(0, kFullDetail);
    ASSERT_TRUE(texture->GetImage(0)->IsUploaded());
    SetTriangleQueueKey(3, texture, 0);
    // One reference belongs to the test and one to the queue entry.
    EXPECT_EQ(texture->GetRefCount(), 2);

    // Forgetting the first open's calls lets the checks below index the second open's calls from
    // 0.
    probe.ClearCalls();
    ASSERT_TRUE(OpenRenderer(0, window));
    EXPECT_EQ(texture->GetRefCount(), 1);
    EXPECT_FALSE(texture->GetImage(0)->IsUploaded());
    // Released and unloaded before the old renderer closes, closed before the new one starts.
    ASSERT_GE(probe.calls.size(), 3u);
    EXPECT_EQ(probe.calls[0], "FreeSurface(p)");
    EXPECT_EQ(probe.calls[1], "close(1)");
    EXPECT_EQ(probe.calls[2], "start(Card)");
    texture->Release();
}

TEST_F(OpenRendererTest, SelectMeshTransformPicksLitOrUnlit)
{
    CProbeRenderer probe;
    AddDevice("Card", {{640, 480, 16, 0}});
    ASSERT_TRUE(OpenRenderer(0, window));
    SRendererTable& table = RendererTable();
    // The cases run in order on one table, so each starts from the previous choice; -1 runs with
    // the lit function already selected.
    const struct {
        int mode;
        SRendererTable::TransformMeshFn* expected;
    } cases[] = {{0, table.TransformMeshUnlit}, {1, table.TransformMeshLit}, {2, table.TransformMeshUnlit},
                 {3, table.TransformMeshUnlit}, {1, table.TransformMeshLit}, {-1, table.TransformMeshLit}};
    for (const auto& c : cases) {
        SelectMeshTransform(c.mode);
        EXPECT_EQ(table.TransformMesh, c.expected) << c.mode;
    }
}

TEST_F(OpenRendererTest, CloseWithoutARendererOnlyReleases)
{
    CTexture* texture = CreateTexture(4, 4, 1, 0, "Kept");
    // No open has sized the queue, so it needs room before entry 0 can be set.
    TriangleQueueKeys().SetSize(4);
    SetTriangleQueueKey(0, texture, 0);
    // The result is 0 because nothing was open, yet the queue's reference is still dropped and its
    // pointer cleared, leaving only the test's own reference.
    EXPECT_EQ(CloseRenderer(1), 0);
    EXPECT_EQ(texture->GetRefCount(), 1);
    EXPECT_EQ(TriangleQueueKeys()[0].texture, nullptr);
    texture->Release();
}

} // namespace
} // namespace rendertest
