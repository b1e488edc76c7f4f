// The slot contracts every renderer keeps, run against each registered renderer.
#include "renderer_conformance.h"

#include "probe_renderer.h"
#include "render_fixture.h"

#include <memory>

namespace rendertest {

// A static inside the function is built on first use, so registrations made during static
// initialisation find the list ready whichever file comes first.
std::vector<SConformanceTarget>& ConformanceTargets()
{
    static std::vector<SConformanceTarget> targets;
    return targets;
}

namespace {

// The default depth lies in the middle of the accepted 0 to 1, so a case fails on depth only when
// it sets one.
SScreenPoint Point(float x, float y, float z = 0.5f) { return {x, y, z}; }

const SColor3 kWhite3{255, 255, 255};

// True when the triangle slot counted it as drawn.
bool Drawn(void (*draw)(const SScreenPoint&, const SScreenPoint&, const SScreenPoint&), const SScreenPoint& a,
           const SScreenPoint& b, const SScreenPoint& c, int* submitted)
{
    // Compares the counters before and after the call, so earlier triangles do not matter. The
    // draw function must submit just one triangle for the result to mean anything.
    SRenderState& state = RenderState();
    const int32_t before = state.trianglesDrawn;
    const int32_t submittedBefore = state.trianglesSubmitted;
    draw(a, b, c);
    *submitted = state.trianglesSubmitted - submittedBefore;
    return state.trianglesDrawn == before + 1;
}

void PlainTriangle(const SScreenPoint& a, const SScreenPoint& b, const SScreenPoint& c)
{
    RendererTable().DrawTriangle(&a, &kWhite3, 0, 0, &b, &kWhite3, 1, 0, &c, &kWhite3, 0, 1);
}

void CulledTriangle(const SScreenPoint& a, const SScreenPoint& b, const SScreenPoint& c)
{
    RendererTable().DrawTriangleFogCulled(&a, &kWhite3, 0, 0, 255, &b, &kWhite3, 1, 0, 255, &c, &kWhite3, 0, 1, 255);
}

// Alpha is set to colorScale because that is full intensity for the open renderer, 1 or 255. Start
// must therefore have run already.
bool BeginBlackFrame()
{
    const SColor4 black{0, 0, 0, RenderState().colorScale};
    return RendererTable().BeginFrame(&black, 1) != 0;
}

void CheckSlotsOfTheType(ERendererType type)
{
    // Compares only null against non-null, so a stub marked 's' has to be present just like a full
    // implementation.
    for (int i = 0; i < kRendererSlotCount; ++i)
        EXPECT_EQ(RendererSlotAt(RendererTable(), i) != nullptr, SlotFill(i, type) != 'n') << kRendererSlotNames[i];
}

void CheckBeginFrameResetsTheDepthRange(ERendererType)
{
    // Sets a range other than 0 to 1 first, so that the reset by BeginFrame can be seen.
    RendererTable().SetDepthRange(0.25f, 0.5f);
    EXPECT_FLOAT_EQ(RenderState().depthNear, 0.25f);
    EXPECT_FLOAT_EQ(RenderState().depthFar, 0.5f);
    ASSERT_TRUE(BeginBlackFrame());
    EXPECT_FLOAT_EQ(RenderState().depthNear, 0.0f);
    EXPECT_FLOAT_EQ(RenderState().depthFar, 1.0f);
    EXPECT_NE(RendererTable().EndFrame(0), 0);
}

void CheckTriangleRejection(ERendererType)
{
    ASSERT_TRUE(BeginBlackFrame());
    const float w = RenderState().screenWidthF;
    // Each rejected case moves one corner just past a limit, while the sixth puts values exactly
    // on -2000, 0 and 1, which must pass. The last uses w + 2001, or 2641 at width 640, which lies
    // beyond both the OpenGL limit of 2000 and the others' limit of 840.
    struct Case {
        SScreenPoint a, b, c;
        bool drawn;
    } cases[] = {
        {Point(10, 10), Point(50, 10), Point(10, 50), true},
        {Point(10, 10, 1.0001f), Point(50, 10), Point(10, 50), false},
        {Point(10, 10), Point(50, 10, -0.0001f), Point(10, 50), false},
        {Point(-2001, 10), Point(50, 10), Point(10, 50), false},
        {Point(10, 10), Point(50, 2001), Point(10, 50), false},
        {Point(-2000, -2000), Point(50, 10, 0), Point(10, 50, 1), true},
        {Point(10, 10), Point(w + 2001, 10), Point(10, 50), false},
    };
    for (const Case& c : cases) {
        int submitted = 0;
        EXPECT_EQ(Drawn(&PlainTriangle, c.a, c.b, c.c, &submitted), c.drawn) << c.a.x << " " << c.a.z << " " << c.b.z;
        // Rejected triangles still count as submitted.
        EXPECT_EQ(submitted, 1);
    }
    RendererTable().EndFrame(0);
}

void CheckCulledTrianglesDropBackFaces(ERendererType type)
{
    ASSERT_TRUE(BeginBlackFrame());
    // Counter-clockwise as seen on the screen faces the viewer; with y upwards the same corners
    // run the other way.
    const bool yDown = type != ERendererType::OpenGL;
    // In the order a, b, c the cross product is -1600, and swapping b and c makes it 1600. Each
    // renderer type must therefore draw exactly one of the two orders.
    const SScreenPoint a = Point(10, 10), b = Point(10, 50), c = Point(50, 10);
    int submitted = 0;
    EXPECT_EQ(Drawn(&CulledTriangle, a, b, c, &submitted), yDown);
    EXPECT_EQ(submitted, 1);
    EXPECT_EQ(Drawn(&CulledTriangle, a, c, b, &submitted), !yDown);
    // Zero area is drawn.
    EXPECT_TRUE(Drawn(&CulledTriangle, a, a, c, &submitted));
    RendererTable().EndFrame(0);
}

void CheckMeshFaceMasksAndHitTests(ERendererType)
{
    SFaceList empty;
    EXPECT_EQ(RendererTable().HitTestFaces(&empty), 0);
    SFaceList faces;
    // Both faces carry 1 and the draw below passes mask 2, which has no bit in common with it. The
    // list must add 2 to the submitted count and nothing to the drawn count.
    faces.Add(SMeshFace{{0, 1, 2}, 1});
    faces.Add(SMeshFace{{2, 1, 0}, 1});
    ASSERT_TRUE(BeginBlackFrame());
    const int32_t drawn = RenderState().trianglesDrawn;
    const int32_t submitted = RenderState().trianglesSubmitted;
    RendererTable().DrawMeshFaces(nullptr, &faces, 2);
    EXPECT_EQ(RenderState().trianglesDrawn, drawn);
    EXPECT_EQ(RenderState().trianglesSubmitted, submitted + 2);
    EXPECT_EQ(RendererTable().FlushTriangleQueue(), TriangleQueueCount());
    RendererTable().EndFrame(0);
}

void CheckPackedRedDrawsRedRowsFromTheTop(ERendererType)
{
    ASSERT_TRUE(BeginBlackFrame());
    SRendererTable& table = RendererTable();
    // Texturing and blending go off first, so that an earlier binding or blend mode cannot change
    // the red.
    table.EnableTexturing(0);
    table.SetBlendOff();
    table.DrawScreenRect(4, 12, 0, 4, 0, 1, 0, 1, 0xFF0000FFu, 0.001f);
    EXPECT_NE(table.EndFrame(0), 0);
    // The area from 4, 0 to 11, 7 is 8 x 8 pixels, so index 1 * 8 + 3 is screen pixel (7, 1). The
    // rectangle covers rows 0 to 3, so row 1 is red and row 6 black; rows read from the bottom up
    // would swap the two.
    uint32_t pixels[8 * 8] = {};
    table.ReadScreenPixels(4, 0, 11, 7, pixels);
    // A 16-bit colour buffer reads full red back as 248.
    EXPECT_GE(pixels[1 * 8 + 3] & 0xFF, 0xF8u); // inside, row 1
    EXPECT_EQ(pixels[1 * 8 + 3] & 0xFFFF00, 0u);
    EXPECT_EQ(pixels[6 * 8 + 3] & 0xFFFFFF, 0u); // below the rectangle
}

// Targets: the probe renderer in the place of each renderer type.
std::unique_ptr<CProbeRenderer> g_probeTarget;
// Has static lifetime, so it outlasts every renderer opened on it.
NullWindow g_window;

// Builds a target whose open creates a probe and a 640 x 480 device. The lambdas capture nothing
// but the type, because the probe and window are globals that outlive this call.
SConformanceTarget ProbeTarget(ERendererType type, const char* name)
{
    SConformanceTarget target;
    target.name = name;
    target.type = type;
    target.open = [type] {
        g_probeTarget = std::make_unique<CProbeRenderer>(type);
        g_probeTarget->recordArguments = false;
        SGraphicsDevice* device = new SD3DDevice;
        device->name = "Probe";
        device->type = type;
        device->AddMode(640, 480, 32, 0);
        DeviceList().Add(device);
        // The pointer is not used after this; the device is opened through its place as the last
        // entry of the list.
        device->Release();
        return OpenRenderer(DeviceList().GetCount() - 1, g_window);
    };
    // Destroying the probe puts the previous back end back and clears the table, ready for the
    // next target.
    target.close = [] { g_probeTarget.reset(); };
    return target;
}

const SConformanceRegistration kProbeOpenGL(ProbeTarget(ERendererType::OpenGL, "ProbeOpenGL"));
const SConformanceRegistration kProbeGlide(ProbeTarget(ERendererType::Glide, "ProbeGlide"));
const SConformanceRegistration kProbeDirect3D(ProbeTarget(ERendererType::Direct3D, "ProbeDirect3D"));

} // namespace

// The checks run in this order against one open renderer, so each has to end the frame it begins
// and must not rely on counters starting at zero.
const SSlotContract kSlotContracts[] = {
    {"all", "the slots a renderer fills are those of its type", &CheckSlotsOfTheType},
    {"SetDepthRange, BeginFrame", "BeginFrame resets the depth range to 0..1", &CheckBeginFrameResetsTheDepthRange},
    {"DrawTriangle", "corners outside the rejection box drop the triangle, which still counts as submitted",
     &CheckTriangleRejection},
    {"DrawTriangleFogCulled", "back faces are dropped and not counted as drawn; zero area is drawn",
     &CheckCulledTrianglesDropBackFaces},
    {"DrawMeshFaces, HitTestFaces, FlushTriangleQueue",
     "faces of another pass draw nothing; an empty list hits nothing; the flush returns the entries",
     &CheckMeshFaceMasksAndHitTests},
    {"DrawScreenRect, ReadScreenPixels",
     "packed 0xFF0000FF is opaque red (at least 248 read back); read rows run from the top",
     &CheckPackedRedDrawsRedRowsFromTheTop},
};
// Taken from the array, since the header declares it without a size and other files cannot work
// out its length.
const int kSlotContractCount = int(sizeof(kSlotContracts) / sizeof(kSlotContracts[0]));

namespace {

// The parameter is an index into ConformanceTargets, and the fixture resets the table, state and
// device list around each target.
class RendererConformance : public RenderFixture, public ::testing::WithParamInterface<int> {};

TEST_P(RendererConformance, KeepsEverySlotContract)
{
    const SConformanceTarget& target = ConformanceTargets()[size_t(GetParam())];
    // Nothing has been checked yet at this point, so a renderer that cannot open is reported as
    // skipped and not as failed.
    if (!target.open())
        GTEST_SKIP() << target.name << " cannot run here";
    for (int i = 0; i < kSlotContractCount; ++i) {
        SCOPED_TRACE(std::string(kSlotContracts[i].slots) + ": " + kSlotContracts[i].contract);
        // A failed ASSERT leaves only the check it stands in, so the remaining contracts still run
        // and the renderer is still closed below.
        kSlotContracts[i].check(target.type);
    }
    // Comes before target.close, because the renderer's close routine needs the probe that
    // target.close destroys.
    CloseRenderer(1);
    target.close();
}

// GoogleTest evaluates the range when it registers the parameterized tests, after static
// initialisation, so targets registered in other test files are counted too.
INSTANTIATE_TEST_SUITE_P(Renderers, RendererConformance, ::testing::Range(0, int(ConformanceTargets().size())),
                         [](const ::testing::TestParamInfo<int>& info) {
                             // The name becomes part of the test name, so each target needs a
                             // unique one made of letters, digits and underscores.
                             return ConformanceTargets()[size_t(info.param)].name;
                         });

} // namespace
} // namespace rendertest
