// The OpenGL renderer on our OpenGL library: binding by name (the core table, the extension set
// and the stubs of missing extensions), the devices over the emulated pixel formats, open and
// close, and what reaches the picture: flipped rectangles and their order, triangles, mesh faces
// and the queue, texture uploads, the mesh transforms, the ground pass and the terrain decals.
#include "opengl_fixture.h"
#include "opengl_draw_count.h"
#include "terrain_scene.h"

#include "support/fuzz.h"
#include "render/camera/views.h"
#include "render/mesh_part.h"
#include "render/terrain_batches.h"
#include "render/terrain_window.h"
#include "render/textures/texture.h"
#include "render/textures/texture_surface.h"

#include <cstring>
#include <string>

namespace rendertest {
namespace opengl_renderer_test {

using namespace opengl;

// Binding, without a window.

TEST(OpenGLBinding, TheCoreTableBindsEveryNameInOrderAndCountsTheMissing)
{
    std::vector<std::string> names;
    // The lookup lambda captures nothing, so it reaches the list through a static pointer.
    static std::vector<std::string>* seen = nullptr;
    seen = &names;
    const int32_t missing = BindOpenGLCore(
        [](void*, const char* name) -> void* {
            seen->push_back(name);
            // Any non-null address counts as found. It is never called, and UnloadOpenGL clears it
            // from the table at the end.
            return std::strcmp(name, "glViewport") == 0 ? nullptr : reinterpret_cast<void*>(&seen);
        },
        nullptr);
    // A missing name is counted and left null, and binding goes on: the names after glViewport
    // were still asked for.
    EXPECT_EQ(missing, 1);
    ASSERT_EQ(names.size(), size_t(kOpenGLCoreBindings));
    EXPECT_EQ(names[0], "glGetString");
    EXPECT_EQ(names[1], "glAccum");
    // glGetString is asked for once ahead of the table and again within it, which is why it counts
    // twice. The last gl name is at 336, and the wgl names follow from 337.
    EXPECT_EQ(names[336], "glViewport");
    EXPECT_EQ(names[337], "wglCopyContext");
    EXPECT_EQ(names[354], "wglSwapBuffers");
    EXPECT_EQ(std::count(names.begin(), names.end(), "glGetString"), 2);
    EXPECT_EQ(GL().glViewport, nullptr);
    UnloadOpenGL();
    EXPECT_EQ(GL().glGetString, nullptr);
    EXPECT_EQ(GL().wglSwapBuffers, nullptr);
}

TEST(OpenGLBinding, ALibraryOtherThanOursBindsNothing)
{
    // 0 is the failure result, and a null name fails in the same way as an unknown one.
    EXPECT_EQ(LoadOpenGL("missing.dll"), 0);
    EXPECT_EQ(LoadOpenGL(nullptr), 0);
    EXPECT_FALSE(OpenGLLoaded());
    EXPECT_EQ(GL().glBegin, nullptr);
}

TEST(OpenGLBinding, ExtensionsAreWordsLookedUpWithoutCaseAndMissingOnesGetStubs)
{
    SetExtensionList("GL_ARB_multitexture GL_EXT_fog_coord");
    EXPECT_EQ(HasExtension("GL_ARB_Multitexture"), 1);
    EXPECT_EQ(HasExtension("gl_ext_FOG_COORD"), 1);
    EXPECT_EQ(HasExtension("GL_EXT_secondary_color"), 0);
    EXPECT_EQ(HasExtension("GL_EXT_fog"), 0) << "a prefix is not a word";
    // Leading, doubled and trailing spaces only separate words; both names are still found.
    SetExtensionList("  GL_A  GL_B ");
    EXPECT_EQ(HasExtension("GL_A"), 1);
    EXPECT_EQ(HasExtension("GL_B"), 1);
    EXPECT_EQ(HasExtension(""), 0);
    SetExtensionList(nullptr);
    EXPECT_EQ(HasExtension("GL_A"), 0);

    // Absent: every entry point is a stub that does nothing, getters leave their output.
    EXPECT_EQ(BindNVRegisterCombiners(), 0);
    EXPECT_EQ(BindEXTSecondaryColor(), 0);
    EXPECT_EQ(BindEXTFogCoord(), 0);
    EXPECT_EQ(BindARBMultitexture(), 0);
    ASSERT_NE(GL().glGetCombinerInputParameterfvNV, nullptr);
    float value = 7.0f;
    GL().glGetCombinerInputParameterfvNV(0, 0, 0, 0, &value);
    EXPECT_EQ(value, 7.0f);
    GL().glFogCoordfEXT(0.5f);
    // The null vector is acceptable only because the stub ignores its arguments; the real entry
    // point would read four shorts through it.
    GL().glMultiTexCoord4svARB(0, nullptr);
    ASSERT_NE(GL().glSecondaryColorPointerEXT, nullptr);
    // Present without a context: the driver finds nothing, the stubs stay.
    SetExtensionList("GL_EXT_fog_coord");
    // The result says that the extension is in the list, not that the driver supplied its
    // functions.
    EXPECT_EQ(BindEXTFogCoord(), 1);
    EXPECT_NE(GL().glFogCoordPointerEXT, nullptr);
    UnloadOpenGL();
    // Unloading clears the stubs as well as real entry points, and the extension list with them.
    EXPECT_EQ(GL().glFogCoordfEXT, nullptr);
    EXPECT_EQ(GL().glCombinerInputNV, nullptr);
    EXPECT_EQ(HasExtension("GL_EXT_fog_coord"), 0);
}

TEST(OpenGLBinding, AnyExtensionStringIsReadSafely)
{
    const std::vector<testsupport::Bytes> seeds = {
        testsupport::Bytes{'G', 'L', '_', 'A', ' ', 'G', 'L', '_', 'B'},
        testsupport::Bytes{' ', ' ', 'x'},
    };
    testsupport::FuzzReader(seeds, 2000, [](const uint8_t* data, size_t size) {
        // The copy adds the final zero that the raw bytes may lack. A zero inside the data ends
        // the list early, so the expected word stops at a zero as well as at a space.
        std::string text(reinterpret_cast<const char*>(data), size);
        SetExtensionList(text.c_str());
        // The explicit length 2 keeps the zero in the set of separators; read as a C string, the
        // set would be a single space. Text that starts with a separator gives an empty word and
        // is not checked.
        const std::string first = text.substr(0, text.find_first_of(std::string(" \0", 2)));
        if (!first.empty()) {
            EXPECT_EQ(HasExtension(first.c_str()), 1) << first;
        }
    });
    UnloadOpenGL();
}

// Devices.

class OpenGLDevices : public OpenGLFixture {
protected:
    void SetUp() override
    {
        OpenGLFixture::SetUp();
        if (!HeadlessWindows().HasMainWindow())
            GTEST_SKIP() << "no window here";
    }
    // Null when the device at this index is not an OpenGL one.
    SOpenGLDevice* Device(int i) { return dynamic_cast<SOpenGLDevice*>(DeviceAt(i)); }
    // Flattens the linked mode list into one string, so that a whole list is compared in one
    // check. The height is left out.
    static std::string Modes(const SGraphicsDevice& d)
    {
        std::string text;
        for (const SDisplayMode* m = d.firstMode.Get(); m != nullptr; m = m->next.Get())
            text += std::to_string(m->width) + "x" + std::to_string(m->bitDepth) + " ";
        return text;
    }
    // Every format made here supports OpenGL, double buffering and windows, so the cases differ
    // only in the flags passed in and the colour and depth bits.
    static SPixelFormatDescriptor Format(uint32_t flags, uint8_t colour, uint8_t depth)
    {
        SPixelFormatDescriptor d{};
        d.nSize = 40;
        d.dwFlags = flags | kPfdSupportOpenGL | kPfdDoubleBuffer | kPfdDrawToWindow;
        d.cColorBits = colour;
        d.cDepthBits = depth;
        return d;
    }
};

TEST_F(OpenGLDevices, TheHardwareDeviceListsFourSizesPerDepthAndTheSoftwareOneOnlyWhenAskedFor)
{
    EnumerateOpenGL(HeadlessWindows());
    ASSERT_EQ(DeviceList().GetCount(), 1);
    SOpenGLDevice* hardware = Device(0);
    ASSERT_NE(hardware, nullptr);
    EXPECT_EQ(std::string(hardware->name.GetText()), "OpenGL Hardware");
    // The modes are grouped by depth, with the same four widths under 16, 24 and 32 bits.
    EXPECT_EQ(Modes(*hardware),
              "640x16 800x16 1024x16 1280x16 640x24 800x24 1024x24 1280x24 640x32 800x32 1024x32 1280x32 ");
    ASSERT_TRUE(hardware->currentMode);
    // The mode chosen at first is the smallest size at the greatest depth, the ninth in the list
    // and not its head.
    EXPECT_EQ(hardware->currentMode->width, 640);
    EXPECT_EQ(hardware->currentMode->bitDepth, 32);
    // The last qualifying format of each depth: the single-buffered, colour-index and shallow
    // formats are passed over.
    EXPECT_EQ(hardware->pixelFormat16, 2);
    EXPECT_EQ(hardware->pixelFormat24, 3);
    EXPECT_EQ(hardware->pixelFormat32, 4);
    EXPECT_EQ(std::string(hardware->libraryName.GetText()), "opengl32.dll");
    EXPECT_FALSE(OpenGLLoaded()) << "the scan unloads the library";

    // The list is emptied before each scan so that the counts below are those of that scan alone.
    ReleaseDeviceList();
    Settings().Section("Graphics\\Enumeration").User().SetDword("Software", 1);
    EnumerateOpenGL(HeadlessWindows());
    ASSERT_EQ(DeviceList().GetCount(), 2);
    EXPECT_EQ(std::string(Device(1)->name.GetText()), "OpenGL Software");
    // The software device comes after the hardware one and starts without a chosen mode.
    EXPECT_FALSE(Device(1)->currentMode);
    EXPECT_EQ(Device(1)->pixelFormat32, 9);

    ReleaseDeviceList();
    // Software is still set to 1 from the step before, so the empty list shows that this switch
    // turns off both kinds.
    Settings().Section("Graphics\\Enumeration").User().SetDword("OpenGL", 0);
    EnumerateOpenGL(HeadlessWindows());
    EXPECT_EQ(DeviceList().GetCount(), 0);
}

TEST_F(OpenGLDevices, TheFormatTableDecidesTheDevicesAndTheirModes)
{
    // A generic format belongs to the software device unless it is also marked accelerated, which
    // makes it hardware. 15 colour bits serve the 16-bit modes. In the last case the system
    // palette, a depth buffer of 15 bits and 8 colour bits each rule a format out. The expected
    // modes are those of the first device listed.
    struct Case {
        std::vector<SPixelFormatDescriptor> formats;
        uint32_t software;
        const char* names;
        const char* firstModes;
    } cases[] = {
        {{Format(kPfdGenericFormat, 32, 16)}, 0, "", ""},
        {{Format(kPfdGenericFormat, 32, 16)}, 1, "OpenGL Software,", "640x32 800x32 1024x32 1280x32 "},
        {{Format(kPfdGenericFormat | kPfdGenericAccelerated, 15, 16)},
         0,
         "OpenGL Hardware,",
         "640x16 800x16 1024x16 1280x16 "},
        {{Format(0, 16, 16), Format(0, 32, 24)},
         0,
         "OpenGL Hardware,",
         "640x16 800x16 1024x16 1280x16 640x32 800x32 1024x32 1280x32 "},
        {{Format(kPfdNeedSystemPalette, 32, 24), Format(0, 32, 15), Format(0, 8, 24)}, 1, "", ""},
    };
    for (const Case& c : cases) {
        ReleaseDeviceList();
        OpenGLPixelFormats() = c.formats;
        // Written for every case, zeros included, since the setting would otherwise carry over
        // from the case before.
        Settings().Section("Graphics\\Enumeration").User().SetDword("Software", c.software);
        EnumerateOpenGL(HeadlessWindows());
        std::string names;
        for (int i = 0; i < DeviceList().GetCount(); ++i)
            names += std::string(DeviceAt(i)->name.GetText()) + ",";
        EXPECT_EQ(names, c.names) << c.firstModes;
        if (DeviceList().GetCount() > 0) {
            EXPECT_EQ(Modes(*DeviceAt(0)), c.firstModes);
        }
    }
}

TEST_F(OpenGLDevices, EachMonitorGetsItsOwnNamedDevice)
{
    SMonitorInfo first{}, second{};
    first.handle = 11;
    std::strcpy(first.deviceName, "DISPLAY1");
    second.handle = 12;
    std::strcpy(second.deviceName, "DISPLAY2");
    second.workRect[0] = 640;
    MonitorList() = {first, second};
    // The device name is put together from the monitor's name, the label passed here and the kind
    // of device.
    EnumerateOpenGLDevices(HeadlessWindows(), "opengl32.dll", "Board");
    ASSERT_EQ(DeviceList().GetCount(), 2);
    EXPECT_EQ(std::string(DeviceAt(0)->name.GetText()), "DISPLAY1 Board OpenGL Hardware");
    EXPECT_EQ(DeviceAt(1)->monitor, 12);
    EXPECT_EQ(std::string(DeviceAt(1)->name.GetText()), "DISPLAY2 Board OpenGL Hardware");
    ReleaseDeviceList();
    EnumerateOpenGLDevices(HeadlessWindows(), "glide3x.dll", nullptr);
    EXPECT_EQ(DeviceList().GetCount(), 0) << "a library that does not load adds nothing";
}

// Open, close and drawing.

class OpenGLRenderer : public OpenGLFixture {
protected:
    void SetUp() override
    {
        OpenGLFixture::SetUp();
        if (!Open())
            GTEST_SKIP() << "OpenGL cannot run here";
    }
    static GLint Integer(GLenum name)
    {
        // A query the driver rejects leaves the output alone, so -1 keeps a failure from looking
        // like a valid 0.
        GLint value = -1;
        GL().glGetIntegerv(name, &value);
        return value;
    }
};

TEST_F(OpenGLRenderer, OpeningSetsTheScalesTheArraysAndFogAndClosingUndoesIt)
{
    const SRenderState& rs = RenderState();
    EXPECT_EQ(rs.rendererOpen, 1);
    EXPECT_EQ(rs.colorScale, 1.0f);
    EXPECT_EQ(rs.texCoordScale, 1.0f);
    // Both scales come from the width, 640 / 2 = 320; only the half height, 240, comes from the
    // rows.
    EXPECT_EQ(rs.projectionScaleX, 320.0f);
    EXPECT_EQ(rs.projectionScaleY, 320.0f) << "y runs upwards";
    EXPECT_EQ(rs.projectionHalfHeight, 240.0f);
    EXPECT_EQ(rs.multiPassCapable, 0);
    EXPECT_GE(OpenGL().version, 65537);
    EXPECT_FLOAT_EQ(GraphicsVariables().ppDiffuse, 0.95f);
    EXPECT_NE(GL().glIsEnabled(kGlVertexArray), 0);
    EXPECT_NE(GL().glIsEnabled(kGlColorArray), 0);
    EXPECT_NE(GL().glIsEnabled(kGlTextureCoordArray), 0);
    EXPECT_EQ(RendererTable().HasVertexFog(), HasExtension("GL_EXT_fog_coord"));
    EXPECT_EQ(GL().glIsEnabled(kGlFogCoordinateArray) != 0, OpenGL().fogCoordinates != 0);
    EXPECT_EQ(Integer(kGlDepthFunc), GLint(kGlLequal));

    // Depth 0.5 falls on the middle of this range, which is 0.5 again, so only depth 1, now 0.75,
    // tells the range from the default. After the close depth 1 is 1 again.
    RendererTable().SetDepthRange(0.25f, 0.75f);
    EXPECT_FLOAT_EQ(OpenGLDepth(0.5f), 0.5f);
    EXPECT_FLOAT_EQ(OpenGLDepth(1.0f), 0.75f);

    EXPECT_EQ(CloseOpenGL(0), 1);
    EXPECT_EQ(RenderState().rendererOpen, 0);
    EXPECT_EQ(RendererTable().BeginFrame, nullptr);
    EXPECT_EQ(RendererTable().DrawScreenRect, nullptr);
    EXPECT_NE(RendererTable().DrawTriangleFog, nullptr) << "other slots wait for the next open";
    EXPECT_FALSE(OpenGLLoaded());
    EXPECT_EQ(GL().glBegin, nullptr);
    EXPECT_FLOAT_EQ(OpenGLDepth(1.0f), 1.0f);
}

TEST_F(OpenGLRenderer, AFailedStartReleasesEverything)
{
    auto* device = new SOpenGLDevice;
    device->type = ERendererType::OpenGL;
    device->libraryName = "opengl32.dll";
    device->AddMode(640, 480, 32, 0);
    device->pixelFormat32 = 99; // not in the table
    DeviceList().Add(device);
    // The list holds its own reference, so giving up this one leaves the device alive for the rest
    // of the test.
    device->Release();
    // The fixture has already opened a renderer, and the failing start has to be made from the
    // closed state.
    CloseOpenGL(0);
    EXPECT_EQ(StartOpenGL(*device, HeadlessWindows()), 0);
    EXPECT_EQ(RenderState().rendererOpen, 0);
    EXPECT_FALSE(OpenGLLoaded());
    EXPECT_EQ(RendererTable().BeginFrame, nullptr);
    // The same device with its format opens.
    device->pixelFormat32 = 4;
    EXPECT_EQ(StartOpenGL(*device, HeadlessWindows()), 1);
    EXPECT_EQ(RendererTable().EndFrame(1), 1);
}

TEST_F(OpenGLRenderer, ScreenRectanglesAreFlippedAndPackedColoursDividedBy256)
{
    BlackFrame();
    // Top 0, bottom 10: window rows 479 down to 469, screen rows 1 to 10.
    RendererTable().DrawScreenRect(4, 12, 0, 10, 0, 1, 0, 1, 0xFF0000FFu, 0.5f);
    const std::vector<uint32_t> column = Read(6, 0, 6, 12);
    // The span 469 to 479 covers the pixel centres 469.5 to 478.5. Window row r is screen row 479
    // - r, so rows 469 to 478 become screen rows 10 to 1, and rows 0 and 11 stay black.
    EXPECT_EQ(column[0] & 0xFFFFFF, 0u);
    // 255 / 256 of 255 is 254.004, which an 8-bit channel stores as 254.
    for (int row = 1; row <= 10; ++row)
        EXPECT_EQ(column[size_t(row)] & 0xFFFFFF, 254u) << row; // 255 / 256 of full red
    EXPECT_EQ(column[11] & 0xFFFFFF, 0u);
    EXPECT_EQ(RendererTable().EndFrame(0), 1);
}

TEST_F(OpenGLRenderer, TrianglesOutsideTheBoxAreDroppedAndTheRestDrawnUpwards)
{
    BlackFrame();
    const SColor3 green{0, 1, 0};
    SRenderState& rs = RenderState();
    // The bounds belong to the box: a corner at 2000 or -2000 is drawn, and one half a pixel
    // further out drops the whole triangle.
    struct Case {
        float x;
        bool drawn;
    } cases[] = {{2000.5f, false}, {2000.0f, true}, {-2000.0f, true}, {-2000.5f, false}};
    for (const Case& c : cases) {
        const SScreenPoint a{c.x, 0, 0.5f}, b{20, 0, 0.5f}, d{20, 20, 0.5f};
        const int32_t drawn = rs.trianglesDrawn;
        RendererTable().DrawTriangle(&a, &green, 0, 0, &b, &green, 0, 0, &d, &green, 0, 0);
        EXPECT_EQ(rs.trianglesDrawn - drawn, c.drawn ? 1 : 0) << c.x;
    }
    // Window y 0..20 is the bottom of the screen.
    const std::vector<uint32_t> bottom = Read(15, 470, 15, 479);
    // Index 9 is row 479, the lowest one. At x 15 only the triangle that starts from -2000 covers
    // it, since the one from 2000 ends at x 20.
    EXPECT_EQ(bottom[9] & 0xFF00, 0xFF00u);
    EXPECT_EQ(Read(15, 0, 15, 0)[0] & 0xFFFFFF, 0u);
}

// A part whose vertices are placed straight into the transformed-vertex buffer.
void PutVertex(int i, float x, float y, float red)
{
    SGLVertex& v = OpenGL().vertices[size_t(i)];
    // Resetting the whole vertex first keeps colours and fog of an earlier use out of this one.
    v = SGLVertex{};
    v.x = x;
    v.y = y;
    v.z = 0.5f;
    v.red = red;
    v.alpha = 1;
    // The clip records run parallel to the vertices, index by index. A flag left set would make
    // the draw skip every face that uses this vertex.
    VertexClips()[i].clipped = 0;
}

TEST_F(OpenGLRenderer, MeshFacesFacingTheViewerAreDrawnAndClippedOnesSkipped)
{
    BlackFrame();
    PutVertex(0, 10, 10, 1);
    PutVertex(1, 60, 10, 1);
    PutVertex(2, 10, 60, 1);
    PutVertex(3, 100, 100, 1);
    VertexClips()[3].clipped = 1;
    // The first face runs (10, 10), (60, 10), (10, 60): (50, 0) cross (0, 50) is 2500, and a
    // positive value faces the viewer. Swapping two corners turns the sign and with it the facing.
    SFaceList faces;
    faces.Add(SMeshFace{{0, 1, 2}, 1});   // counter-clockwise upwards: drawn
    faces.Add(SMeshFace{{0, 2, 1}, 1});   // facing away
    faces.Add(SMeshFace{{0, 1, 3}, 1});   // a clipped corner
    faces.Add(SMeshFace{{0, 1, 999}, 1}); // outside the buffer
    SRenderState& rs = RenderState();
    const int32_t drawn = rs.trianglesDrawn;
    RendererTable().DrawMeshFaces(nullptr, &faces, 1);
    EXPECT_EQ(rs.trianglesDrawn - drawn, 1);
    // Vertices count rows from the bottom and Read counts them from the top, so window row 15 is
    // read as 479 - 15.
    EXPECT_EQ(Read(15, 479 - 15, 15, 479 - 15)[0] & 0xFF, 0xFFu);
    // The hit test asks for the strict inside of a face that faces the viewer.
    rs.hitTestX = 15;
    rs.hitTestY = 15;
    EXPECT_EQ(RendererTable().HitTestFaces(&faces), 1);
    // (59, 59) lies beyond the first face's slanted edge, x + y = 70, and exactly on the edge from
    // (10, 10) to (100, 100) of the face that uses vertex 3. A strict test finds it inside
    // neither.
    rs.hitTestX = 59;
    rs.hitTestY = 59;
    EXPECT_EQ(RendererTable().HitTestFaces(&faces), 0);
}

TEST_F(OpenGLRenderer, ASortedFaceBeyondTheQueueVerticesIsDroppedNotWrittenPastThem)
{
    STerrainScene scene(10, 10, 8, 20.0f);
    CTexture* sorted = scene.MakeTexture(1, 0xFFFFFFFF);
    sorted->GetImage(0)->flags |= 0x10; // an alpha image is drawn sorted
    // The flag was set on the image; UpdateFlags carries it up to the texture, whose IsSorted
    // decides whether faces are queued or drawn at once.
    sorted->UpdateFlags();
    ASSERT_TRUE(sorted->IsSorted());
    PutVertex(0, 10, 10, 1);
    PutVertex(1, 60, 10, 1);
    PutVertex(2, 10, 60, 1);
    SFaceList faces;
    for (int i = 0; i < 4; ++i)
        faces.Add(SMeshFace{{0, 1, 2}, 1});
    // Keys for three triangles, vertices for two.
    TriangleQueueKeys().SetSize(3);
    // -1 keeps the mesh vertices placed above. Six queue vertices are room for two triangles, so
    // the third and fourth faces are dropped although a key is still free.
    RendererTable().ReserveVertices(-1, 6);
    TriangleQueueCount() = 0;
    RendererTable().DrawMeshFaces(sorted, &faces, 1);
    EXPECT_EQ(TriangleQueueCount(), 2);
    EXPECT_EQ(RendererTable().FlushTriangleQueue(), 2);
    // The queue refers to a texture of this scene, so its count and texture list are cleared
    // before the scene goes away.
    TriangleQueueCount() = 0;
    ClearTriangleQueueTextures();
}

TEST_F(OpenGLRenderer, TheQueueDrawsEachRunWithItsTextureAndWithoutTheVerticesAlpha)
{
    STerrainScene scene(10, 10, 8, 20.0f);
    auto sortedTexture = [&](uint32_t colour) {
        CTexture* texture = scene.MakeTexture(1, colour);
        texture->GetImage(0)->flags |= 0x10; // an alpha image: drawn sorted, blended by alpha
        texture->UpdateFlags();
        return texture;
    };
    CTexture* red = sortedTexture(0xFF0000FFu);
    CTexture* green = sortedTexture(0xFF00FF00u);
    BlackFrame();
    TriangleQueueCount() = 0;
    // Three faces of red, green and red again, their vertices' alpha 0: the queue draws colours
    // without alpha, so they show.
    CTexture* textures[3] = {red, green, red};
    for (int f = 0; f < 3; ++f) {
        // Each face is 50 wide and they start 100 apart, so none overlap and the picture does not
        // depend on the order the queue draws them in.
        const float x = 10.0f + 100.0f * float(f);
        PutVertex(3 * f, x, 10, 1);
        PutVertex(3 * f + 1, x + 50, 10, 1);
        PutVertex(3 * f + 2, x, 60, 1);
        for (int k = 0; k < 3; ++k) {
            // With red and green both at 1 the vertex colour lets either texture through, so the
            // pixel shows which texture was bound for the face.
            OpenGL().vertices[size_t(3 * f + k)].green = 1;
            OpenGL().vertices[size_t(3 * f + k)].alpha = 0;
        }
        SFaceList faces;
        faces.Add(SMeshFace{{uint16_t(3 * f), uint16_t(3 * f + 1), uint16_t(3 * f + 2)}, 1});
        RendererTable().DrawMeshFaces(textures[f], &faces, 1);
    }
    // The faces only wait at this point; the flush draws them, and its result is the number drawn.
    ASSERT_EQ(TriangleQueueCount(), 3);
    EXPECT_EQ(RendererTable().FlushTriangleQueue(), 3);
    const uint32_t expected[3] = {0xFFu, 0xFF00u, 0xFFu};
    for (int f = 0; f < 3; ++f)
        EXPECT_EQ(Read(15 + 100 * f, 479 - 15, 15 + 100 * f, 479 - 15)[0] & 0xFFFFFF, expected[f]) << f;
    TriangleQueueCount() = 0;
    ClearTriangleQueueTextures();
}

CTextureSurface* MakeSurface(int32_t width, int32_t height, int32_t levels, uint32_t colour)
{
    // The count takes in all the levels, so the one loop below paints the whole chain in the same
    // colour.
    const int64_t pixels = TexPixelCount(width, height, levels);
    CTextureSurface* surface = CTextureSurface::Create(width, height, 0, int32_t(pixels));
    surface->levelCount = levels;
    for (int64_t i = 0; i < pixels; ++i)
        surface->Pixels()[i] = colour;
    // 4096 asks for every level. The upload test sets one less, and that already leaves out the
    // largest.
    surface->requestedDetail = 4096;
    return surface;
}

GLint LevelWidth(const CTextureSurface* surface, GLint level)
{
    // rendererWord holds the texture's name in the driver. This binds it directly and not through
    // BindSurface, so a test binds its surface again before it draws.
    GL().glBindTexture(kGlTexture2D, GLuint(surface->rendererWord));
    GLint width = 0;
    GL().glGetTexLevelParameteriv(kGlTexture2D, level, 0x1000 /* width */, &width);
    return width;
}

TEST_F(OpenGLRenderer, UploadsSkipTheLevelsTheDetailLeavesOutAndFreeTheirNames)
{
    CTextureSurface* surface = MakeSurface(128, 64, 3, 0xFF0000FF);
    // The level of 128 x 64 is left out, so the driver's level 0 is the surface's second level, 64
    // wide, and its level 1 is the third, 32 wide.
    surface->requestedDetail = 4095;
    ASSERT_EQ(RendererTable().UploadSurface(surface), 1);
    EXPECT_NE(surface->rendererWord, 0);
    EXPECT_EQ(surface->uploadedDetail, 4095);
    EXPECT_EQ(LevelWidth(surface, 0), 64);
    EXPECT_EQ(LevelWidth(surface, 1), 32);
    // The image drawn: red where the rectangle lies.
    BlackFrame();
    RendererTable().EnableTexturing(1);
    RendererTable().BindSurface(surface);
    RendererTable().DrawScreenRect(0, 16, 0, 16, 0, 1, 0, 1, 0xFFFFFFFFu, 0.5f);
    EXPECT_GE(Read(8, 8, 8, 8)[0] & 0xFF, 0xF0u);
    // This frees only the driver's texture and clears the words that track it. The surface itself
    // still belongs to the test and needs its own Release.
    RendererTable().FreeSurface(surface);
    EXPECT_EQ(surface->rendererWord, 0);
    EXPECT_EQ(surface->uploadedDetail, 0);
    surface->Release();
}

// Writes the level's pixels in one colour, as many as the level has.
void FillGreen(const CTextureSurface&, int32_t width, int32_t height, int32_t code, void* destination)
{
    EXPECT_EQ(code, 5);
    auto* out = static_cast<uint32_t*>(destination);
    // The destination must have room for width x height pixels of four bytes: at 512 x 512 that is
    // 262144 pixels or 1048576 bytes.
    for (int64_t i = 0; i < int64_t(width) * height; ++i)
        out[i] = 0xFF00FF00u;
}

TEST_F(OpenGLRenderer, AnImageThatConvertsItselfGetsABufferAsLargeAsItsLevel)
{
    // 512 x 512 is a megabyte a level: more than a fixed 256 KB buffer holds.
    CTextureSurface* surface = MakeSurface(512, 512, 2, 0);
    // Flag and function go together: the upload calls convertPixels for the levels, so the green
    // it writes is drawn and not the zero pixels the surface was made with.
    surface->flags |= kImageConvertsItself;
    surface->convertPixels = &FillGreen;
    ASSERT_EQ(RendererTable().UploadSurface(surface), 1);
    EXPECT_GE(OpenGL().conversion.size(), size_t(512 * 512));
    EXPECT_EQ(LevelWidth(surface, 0), 512);
    EXPECT_EQ(LevelWidth(surface, 1), 256);
    BlackFrame();
    RendererTable().EnableTexturing(1);
    RendererTable().BindSurface(surface);
    RendererTable().DrawScreenRect(0, 16, 0, 16, 0, 1, 0, 1, 0xFFFFFFFFu, 0.5f);
    // The rectangle's packed white becomes 255 / 256 in each channel, which takes the texture's
    // full green down to 0xFE.
    EXPECT_EQ(Read(8, 8, 8, 8)[0] & 0xFFFFFF, 0x00FE00u);
    RendererTable().FreeSurface(surface);
    surface->Release();
}

TEST_F(OpenGLRenderer, ScreenRectanglesKeepTheirOrderWhereTheyOverlapAndEachItsOwnState)
{
    SRendererTable& t = RendererTable();
    CTextureSurface* red = MakeSurface(16, 16, 1, 0xFF0000FFu);
    CTextureSurface* green = MakeSurface(16, 16, 1, 0xFF00FF00u);
    green->flags |= 0x10; // an alpha image: binding it blends
    ASSERT_EQ(t.UploadSurface(red), 1);
    ASSERT_EQ(t.UploadSurface(green), 1);
    BlackFrame();
    auto textured = [&](CTextureSurface* surface, float left) {
        t.BindSurface(surface);
        t.DrawScreenRect(left, left + 20, 0, 20, 0, 1, 0, 1, 0xFFFFFFFFu, 0.5f);
    };
    // Red, green over its right half, red apart (it may join the first red), red over the
    // green's right half (it may not).
    textured(red, 0);
    textured(green, 10);
    textured(red, 100);
    textured(red, 20);
    // A triangle between two untextured rectangles lies over the first and under the second.
    t.SetDither(0);
    t.EnableTexturing(0);
    t.DrawScreenRect(300, 320, 0, 20, 0, 1, 0, 1, 0xFFFF0000u, 0.5f); // blue
    const SColor3 white{1, 1, 1};
    // Triangle points count y upwards. Screen row 5 is y 474.5, where the slanted edge x + y = 800
    // lies at x 325.5, so the triangle covers both 305 and 315. The red rectangle from 310 to 330
    // then takes 315 back.
    const SScreenPoint a{290, 380, 0.5f}, b{420, 380, 0.5f}, c{290, 510, 0.5f};
    t.DrawTriangle(&a, &white, 0, 0, &b, &white, 0, 0, &c, &white, 0, 0);
    t.DrawScreenRect(310, 330, 0, 20, 0, 1, 0, 1, 0xFF0000FFu, 0.5f); // red
    t.SetBlendOff();
    // Calls of the driver see the state the slots left, and the picture drawn in order.
    EXPECT_EQ(GL().glIsEnabled(kGlTexture2D), 0);
    EXPECT_EQ(GL().glIsEnabled(kGlDither), 0);
    EXPECT_EQ(GL().glIsEnabled(kGlBlend), 0);
    // The binding stays with the surface bound last, the red one, although texturing has been
    // turned off since.
    GLint bound = 0;
    GL().glGetIntegerv(kGlTextureBinding2D, &bound);
    EXPECT_EQ(bound, GLint(red->rendererWord));
    const std::vector<uint32_t> row = Read(0, 5, 339, 5);
    // At x 15 the green (10 to 30) lies over the first red (0 to 20), and at 25 the last red (20
    // to 40) lies over the green. Had the last red joined the first one's run, it would have been
    // drawn too early and 25 would read green.
    struct Case {
        int x;
        uint32_t colour; // red in bits 0-7
    } cases[] = {{5, 0xFE}, {15, 0xFE00}, {25, 0xFE}, {35, 0xFE}, {105, 0xFE}, {305, 0xFFFFFF}, {315, 0xFE}};
    for (const Case& k : cases) {
        const uint32_t p = row[size_t(k.x)];
        // Channels are compared one at a time, because a difference of 1 in green is already 256
        // in the packed number.
        for (int shift : {0, 8, 16})
            EXPECT_NEAR(int(p >> shift & 0xFF), int(k.colour >> shift & 0xFF), 1) << k.x << " bits " << shift;
    }
    t.FreeSurface(red);
    t.FreeSurface(green);
    red->Release();
    green->Release();
}

TEST_F(OpenGLRenderer, RectanglesMeetingAtAPixelEdgeShareNoPixelAndJoinTheRunOfTheirState)
{
    SRendererTable& t = RendererTable();
    CTextureSurface* red = MakeSurface(16, 16, 1, 0xFF0000FFu);
    // At alpha 0x80 the green mixes with what lies below it, so a changed order on a shared pixel
    // changes the picture and fails the comparison.
    CTextureSurface* green = MakeSurface(16, 16, 1, 0x8000FF00u);
    green->flags |= 0x10; // an alpha image: binding it blends
    ASSERT_EQ(t.UploadSurface(red), 1);
    ASSERT_EQ(t.UploadSurface(green), 1);
    // Red, green, red, each 20 pixels wide from its left edge.
    struct Case {
        // Left edges of the red, green and second red rectangle. Two draws mean that the second
        // red was moved ahead of the green, which is allowed only if they share no pixel.
        float lefts[3];
        int draws;
    } cases[] = {
        {{0, 20, 40}, 2},         // edges on pixel edges: the second red joins the first
        {{0, 20, 39.5f}, 3},      // the second red covers the green's pixel centres at 39.5
        {{0.5f, 20.5f, 40.5f}, 3} // edges on pixel centres: counted as shared
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lefts[0] << " " << c.lefts[1] << " " << c.lefts[2]);
        auto draw = [&](bool flushEach) {
            BlackFrame();
            t.EnableTexturing(1);
            for (int i = 0; i < 3; ++i) {
                t.BindSurface(i == 1 ? green : red);
                t.DrawScreenRect(c.lefts[i], c.lefts[i] + 20, 0, 20, 0, 1, 0, 1, 0xFFFFFFFFu, 0.5f);
                // Sending each rectangle at once leaves the batch nothing to reorder, so this
                // variant gives the reference picture.
                if (flushEach)
                    FlushOpenGLDraws();
            }
            FlushOpenGLDraws();
            return Read(0, 0, 79, 20);
        };
        std::vector<uint32_t> batched;
        {
            // The counter's scope ends before the reference is drawn, which puts the real entry
            // points back and keeps those extra draws out of the count.
            SOpenGLDrawCount count;
            batched = draw(false);
            EXPECT_EQ(count.draws, c.draws);
        }
        EXPECT_EQ(batched, draw(true));
    }
    t.FreeSurface(red);
    t.FreeSurface(green);
    red->Release();
    green->Release();
}

TEST_F(OpenGLRenderer, TheBatchDrawsOnePictureThroughTheBufferObjectAndFromClientArrays)
{
    if (OpenGL().streamBuffer == 0)
        GTEST_SKIP() << "the driver has no buffer objects";
    SRendererTable& t = RendererTable();
    CTextureSurface* red = MakeSurface(16, 16, 1, 0xFF0000FFu);
    CTextureSurface* green = MakeSurface(16, 16, 1, 0xFF00FF00u);
    green->flags |= 0x10;
    ASSERT_EQ(t.UploadSurface(red), 1);
    ASSERT_EQ(t.UploadSurface(green), 1);
    // Runs whose draws lie apart in the vertices (red at 100 joins the first red past the green,
    // green at 200 the first green; red at 25 overlaps the green at 10 and starts a run) and a run
    // of colours without a texture.
    auto draw = [&] {
        BlackFrame();
        t.EnableTexturing(1);
        const float lefts[] = {0, 10, 100, 200, 25};
        for (int i = 0; i < 5; ++i) {
            t.BindSurface(i % 2 == 0 ? red : green);
            t.DrawScreenRect(lefts[i], lefts[i] + 20, 0, 20, 0, 1, 0, 1, 0xFFFFFFFFu, 0.5f);
        }
        t.EnableTexturing(0);
        t.DrawScreenRect(300, 320, 0, 20, 0, 1, 0, 1, 0x80FF8040u, 0.5f);
        return Read(0, 0, 339, 30);
    };
    SOpenGLDrawCount count;
    const std::vector<uint32_t> buffered = draw();
    // Six rectangles make four draws: the reds at 0 and 100, the greens at 10 and 200, the red at
    // 25, and the one without a texture.
    EXPECT_EQ(count.draws, 4);
    // The picture read back is 340 pixels wide, so this is x 105 in row 10, inside the red
    // rectangle at 100.
    EXPECT_EQ(buffered[size_t(10 * 340 + 105)] & 0xFFFFFF, 0xFEu);
    const GLuint buffer = OpenGL().streamBuffer;
    // With no buffer name the batch draws from client memory. The name is kept and put back
    // afterwards, or the renderer would lose track of its buffer.
    OpenGL().streamBuffer = 0;
    const std::vector<uint32_t> client = draw();
    OpenGL().streamBuffer = buffer;
    EXPECT_EQ(client, buffered);
    t.FreeSurface(red);
    t.FreeSurface(green);
    red->Release();
    green->Release();
}

TEST_F(OpenGLRenderer, MeshFacesOfOneStateShareARunUnlessADrawBetweenOverlapsThem)
{
    SRendererTable& t = RendererTable();
    CTextureSurface* red = MakeSurface(16, 16, 1, 0xFF0000FFu);
    CTextureSurface* green = MakeSurface(16, 16, 1, 0xFF00FF00u);
    ASSERT_EQ(t.UploadSurface(red), 1);
    ASSERT_EQ(t.UploadSurface(green), 1);
    BlackFrame();
    // The depth function is less-or-equal, so a face at the depth already stored passes the test
    // and replaces what is there.
    t.SetDepthTest(1);
    t.SetDepthWrite(1);
    // One face of the texture at x, all at one depth: where two overlap, the later one wins.
    auto face = [&](CTextureSurface* surface, float x) {
        t.BindSurface(surface);
        for (int k = 0; k < 3; ++k) {
            // Every face reuses vertices 0 to 2, so a waiting draw must have its own copy of the
            // corners; otherwise all four faces would come out at the last position.
            PutVertex(k, k == 1 ? x + 50 : x, k == 2 ? 60.0f : 10.0f, 1);
            OpenGL().vertices[size_t(k)].green = OpenGL().vertices[size_t(k)].blue = 1;
        }
        SFaceList faces;
        faces.Add(SMeshFace{{0, 1, 2}, 1});
        t.DrawMeshFaces(nullptr, &faces, 1);
    };
    face(red, 10);
    face(green, 30); // over the first red
    face(red, 200);  // apart: it joins the first red
    face(red, 50);   // over the green: it may not
    // The runs can be counted only while the batch waits; the Read below makes it reach the
    // picture.
    ASSERT_TRUE(OpenGL().batch.pending);
    EXPECT_EQ(OpenGL().batch.runs.size(), 3u) << "red, green, red";
    const std::vector<uint32_t> row = Read(0, 479 - 15, 255, 479 - 15);
    // At y 15.5 a face reaches from x to x + 44.5. So 45 lies in the first red (10 to 54.5) and
    // the green (30 to 74.5), and 65 in the green and the last red (50 to 94.5); the later face
    // shows in both places.
    struct Case {
        int x;
        uint32_t colour; // red in bits 0-7
    } cases[] = {{15, 0xFF}, {45, 0xFF00}, {65, 0xFF}, {205, 0xFF}};
    for (const Case& k : cases)
        EXPECT_EQ(row[size_t(k.x)] & 0xFFFFFF, k.colour) << k.x;
    t.FreeSurface(red);
    t.FreeSurface(green);
    red->Release();
    green->Release();
}

TEST_F(OpenGLRenderer, ATextureChangedWhileDrawsWaitReachesOnlyTheDrawsAfterIt)
{
    SRendererTable& t = RendererTable();
    CTextureSurface* red = MakeSurface(16, 16, 1, 0xFF0000FFu);
    CTextureSurface* blue = MakeSurface(16, 16, 1, 0xFFFF0000u);
    CTextureSurface* green = MakeSurface(16, 16, 1, 0xFF00FF00u);
    ASSERT_EQ(t.UploadSurface(red), 1);
    ASSERT_EQ(t.UploadSurface(blue), 1);
    BlackFrame();
    t.EnableTexturing(1);
    t.BindSurface(red);
    t.DrawScreenRect(0, 20, 0, 20, 0, 1, 0, 1, 0xFFFFFFFFu, 0.5f);
    // A texture no waiting draw uses is made, and another freed, without sending them.
    ASSERT_EQ(t.UploadSurface(green), 1);
    t.FreeSurface(blue);
    EXPECT_TRUE(OpenGL().batch.pending);
    // New pixels for the texture a waiting draw uses: that draw keeps the old ones.
    for (int i = 0; i < 256; ++i)
        red->Pixels()[i] = 0xFFFFFFFFu;
    ASSERT_EQ(t.UploadSurface(red), 1);
    // Waiting draws refer to the texture by name, so the upload has to send them before it
    // replaces the pixels, or the first rectangle would turn white.
    EXPECT_FALSE(OpenGL().batch.pending);
    t.BindSurface(green);
    t.DrawScreenRect(40, 60, 0, 20, 0, 1, 0, 1, 0xFFFFFFFFu, 0.5f);
    t.BindSurface(red);
    t.DrawScreenRect(80, 100, 0, 20, 0, 1, 0, 1, 0xFFFFFFFFu, 0.5f);
    const std::vector<uint32_t> row = Read(0, 10, 99, 10);
    EXPECT_EQ(row[10] & 0xFFFFFF, 0xFEu) << "red as it was drawn";
    EXPECT_EQ(row[50] & 0xFFFFFF, 0xFE00u) << "the texture made meanwhile";
    EXPECT_EQ(row[90] & 0xFFFFFF, 0xFEFEFEu) << "the new pixels";
    // Drawing the waiting batch switches textures, yet afterwards the driver must again have the
    // one bound last.
    GLint bound = 0;
    GL().glGetIntegerv(kGlTextureBinding2D, &bound);
    EXPECT_EQ(bound, GLint(red->rendererWord));
    // The blue texture was already freed in the driver above, so only its surface is left to
    // release.
    t.FreeSurface(red);
    t.FreeSurface(green);
    red->Release();
    blue->Release();
    green->Release();
}

TEST_F(OpenGLRenderer, ReserveVerticesSizesBothArraysAndFreesThemWithZero)
{
    SRendererTable& t = RendererTable();
    // The fixture reserved 1000 and 3000, so this call makes both arrays smaller.
    t.ReserveVertices(10, 30);
    EXPECT_EQ(OpenGL().vertices.size(), 10u);
    EXPECT_EQ(OpenGL().queueVertices.size(), 30u);
    OpenGL().vertices[9].red = 1;
    // Growing may move the array, which is why the vertices are indexed anew below and no
    // reference is kept across the call.
    t.ReserveVertices(2000, -1);
    EXPECT_EQ(OpenGL().vertices.size(), 2000u);
    EXPECT_EQ(OpenGL().vertices[9].red, 1.0f) << "kept";
    EXPECT_EQ(OpenGL().vertices[1999].red, 0.0f) << "new vertices zeroed";
    EXPECT_EQ(OpenGL().queueVertices.size(), 30u);
    t.ReserveVertices(0, 0);
    // Capacity shows that the memory itself was given back; size alone would be 0 after a mere
    // clear.
    EXPECT_EQ(OpenGL().vertices.capacity(), 0u);
    EXPECT_EQ(OpenGL().queueVertices.capacity(), 0u);
}

// Mesh transforms: a view that maps scene (x, y, z) to the window point (x / z, y / z).
class OpenGLMeshTransforms : public OpenGLRenderer {
protected:
    void SetUp() override
    {
        OpenGLRenderer::SetUp();
        // A skip in the base class returns only from the base SetUp, so it has to be asked for
        // before this one goes on.
        if (IsSkipped())
            return;
        CCameraSystem& cameras = Cameras();
        // The camera system is global, so each part changed below is saved before the first write
        // and put back in TearDown.
        savedCamera = cameras.current;
        savedView = cameras.currentView;
        std::memcpy(savedMatrix, cameras.viewMatrix, sizeof savedMatrix);
        savedFocal = cameras.focalScale;
        float view[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
        std::memcpy(cameras.viewMatrix, view, sizeof view);
        // With an identity view, a focal scale of 1 and the centre at 0, nothing but the division
        // by z is left of the projection.
        cameras.focalScale = 1;
        cameras.currentView.centreX = cameras.currentView.centreY = 0;
        cameras.current.tunnelView = 1;
        SRenderState& rs = RenderState();
        rs.modelTransform = SMatrix44();
        // The light lies along z like the normals of MakePart, so the directional part counts in
        // full: 0.25 + 0.5 x 1 = 0.75.
        rs.sceneLight.direction[2] = 1;
        rs.sceneLight.directional = {0.5f, 0.5f, 0.5f};
        rs.sceneLight.constantCopy = {0.25f, 0.25f, 0.25f};
        TerrainFrame().window.SetEmpty();
        TerrainFrame().state.RemoveAll();
    }
    void TearDown() override
    {
        // After a skip nothing was saved, and restoring would write unset members over the live
        // camera.
        if (!IsSkipped()) {
            CCameraSystem& cameras = Cameras();
            cameras.current = savedCamera;
            cameras.currentView = savedView;
            std::memcpy(cameras.viewMatrix, savedMatrix, sizeof savedMatrix);
            cameras.focalScale = savedFocal;
            TerrainFrame().window.SetEmpty();
            TerrainFrame().state.RemoveAll();
        }
        OpenGLRenderer::TearDown();
    }
    // A part of n vertices on a row at depth 0.5, each its own position, normals up.
    static void MakePart(CMeshPart& part, int n)
    {
        // The counter and the links are 16-bit, so n must not exceed 32767.
        for (int16_t i = 0; i < n; ++i) {
            SMeshVertex v{};
            // A hundred vertices go to a row, so vertex 1499 is in column 99 of row 14, at (100,
            // 15).
            v.position[0] = 1.0f + float(i % 100);
            v.position[1] = 1.0f + float(i / 100);
            v.position[2] = 0.5f;
            v.normal[2] = 1;
            // Each vertex owns its position and names the next one, 0 to 1 to 2 and so on; -1 ends
            // the chain at the last vertex.
            v.positionOwner = i;
            v.normalShare = -1;
            v.nextPosition = int16_t(i + 1 == n ? -1 : i + 1);
            part.vertices.Add(v);
        }
        part.vertexCount = n;
    }
    CCamera savedCamera;
    SViewRecord savedView;
    float savedMatrix[4][4];
    float savedFocal = 0;
};

TEST_F(OpenGLMeshTransforms, APartLargerThanTheBufferGrowsItAndGetsFloatColoursAndFog)
{
    CMeshPart part;
    MakePart(part, 1500); // the fixture reserved 1000
    STerrainFrame& frame = TerrainFrame();
    frame.window.Set(0, 0, 3, 3);
    // The vertex arrays take their size from the window, so the window is set first. SetUp emptied
    // the state array, and the loop below would otherwise write past its end.
    frame.SizeVertexArrays();
    for (int32_t k = 0; k < frame.window.Count; ++k)
        frame.state[k] = SVertexState{0, 0, 0, 1.0f, 3, 0.0f, 0}; // kind 3, full fog
    SRendererTable& t = RendererTable();
    t.TransformMeshLit(&part);
    ASSERT_GE(OpenGL().vertices.size(), 1500u);
    ASSERT_GE(VertexClips().GetCount(), 1500);
    // Taken only after the transform, because growing the buffer would leave an earlier reference
    // dangling.
    const SGLVertex& last = OpenGL().vertices[1499];
    EXPECT_FLOAT_EQ(last.x, (1.0f + 99.0f) / 0.5f);
    EXPECT_FLOAT_EQ(last.y, (1.0f + 14.0f) / 0.5f);
    // 0.25 + 0.5 x 1, unrounded; fog 0 under the terrain's full fog gives coordinate 1.
    EXPECT_FLOAT_EQ(last.red, 0.75f);
    EXPECT_FLOAT_EQ(last.alpha, 1.0f);
    EXPECT_FLOAT_EQ(last.fog, 1.0f);
    t.TransformMeshUnlit(&part);
    EXPECT_FLOAT_EQ(OpenGL().vertices[0].fog, 0.0f);
    const SColor4 colour{0.25f, 0.5f, 0.75f, 0.5f};
    // The last argument selects the fog: 255 gives coordinate 0 whatever the terrain says, while
    // -1 below takes the terrain's.
    t.TransformEffectVertices(&part, &colour, 255);
    EXPECT_FLOAT_EQ(OpenGL().vertices[7].fog, 0.0f);
    EXPECT_FLOAT_EQ(OpenGL().vertices[7].alpha, 0.5f);
    t.TransformEffectVertices(&part, &colour, -1);
    EXPECT_FLOAT_EQ(OpenGL().vertices[7].fog, 1.0f) << "the terrain's fog";
}

// Terrain decals.
class OpenGLTerrain : public OpenGLRenderer {
protected:
    void SetUp() override
    {
        OpenGLRenderer::SetUp();
        if (IsSkipped())
            return;
        TerrainBatches().Clear();
        scene = std::make_unique<STerrainScene>(10, 10, 8, 20.0f);
        scene->MakeTerrainTextures();
        TerrainBatches().SlotCount = 0;
    }
    void TearDown() override
    {
        // This also runs after a skip, when scene was never made and the reset has nothing to
        // free.
        scene.reset();
        TerrainBatches().Clear();
        TerrainFrame().window.SetNone();
        OpenGLRenderer::TearDown();
    }
    // The brightest red of the whole picture.
    uint32_t BrightestRed()
    {
        // Taking the maximum over the whole picture spares the tests from knowing where the
        // terrain lands on the screen. Red is the lowest byte of a pixel.
        uint32_t best = 0;
        for (uint32_t p : Read(0, 0, 639, 479))
            best = std::max(best, p & 0xFF);
        return best;
    }
    std::unique_ptr<STerrainScene> scene;
};

TEST_F(OpenGLTerrain, TheGroundPassDrawsItsColoursOnTheScaleOfOneAndADecalsAlphaFadesIt)
{
    SRendererTable& t = RendererTable();
    // Ground colour 0.5 at full brightness (1 on this renderer's scale) over a texture whose red
    // is 0x40: about 0x20 on the screen.
    STerrainFrame& frame = TerrainFrame();
    for (int32_t k = 0; k < frame.window.Count; ++k)
        frame.state[k].brightness = 1.0f;
    BlackFrame();
    TerrainBatches().SlotCount = 0;
    t.DrawTerrain(1, 0, 0, 0);
    ASSERT_GT(TerrainBatches().SlotCount, 0);
    const int32_t drawn = RenderState().trianglesDrawn;
    t.DrawTerrainBatches(eTerrainPassGround);
    EXPECT_EQ(RenderState().trianglesDrawn - drawn, 8 * 8 * 2);
    const uint32_t ground = BrightestRed();
    // 0.5 x 0x40 is 0x20; the bounds leave four steps on either side for rounding.
    EXPECT_GE(ground, 0x1Cu);
    EXPECT_LE(ground, 0x24u);

    // A white decal over black, its colour's alpha at a half: a track halfway faded.
    CTexture* white = scene->MakeTexture(1, 0xFFFFFFFF);
    white->GetImage(0)->flags |= 0x10; // an alpha image: binding it blends by alpha
    auto decalRed = [&](float alpha) {
        BlackFrame();
        TerrainBatches().SlotCount = 0;
        // The decal needs the corners this call prepares, but no terrain pass is drawn, so the
        // decal lies on black and its red is its own.
        t.DrawTerrain(0, 0, 0, 0);
        const SColor4 colour{1, 1, 1, alpha};
        const int32_t head = t.DrawTerrainDecalColor(white, 0, 11, 11, 14, 14, 12, 12, 0, -2, -2, 2, 2, &colour, 0);
        EXPECT_GE(head, 0);
        // BlackFrame turned texturing off, so it has to be turned on again before the decal's
        // chain is drawn.
        t.EnableTexturing(1);
        t.DrawTerrainBatches(head);
        return BrightestRed();
    };
    EXPECT_GE(decalRed(1.0f), 0xF0u);
    const uint32_t half = decalRed(0.5f);
    // Half of 0xFF is about 0x80. The wide bounds only have to tell a half-faded decal from a full
    // one and from none.
    EXPECT_GT(half, 0x60u);
    EXPECT_LT(half, 0xA0u);
}

TEST_F(OpenGLTerrain, TheGroundPassIsThePictureOfItsSlotsInOrderInADrawPerFrameOrRunOfOneImage)
{
    SRendererTable& t = RendererTable();
    STerrainFrame& frame = TerrainFrame();
    for (int32_t k = 0; k < frame.window.Count; ++k)
        frame.state[k].brightness = 1.0f;
    // Each image has its own colour, so a slot drawn with the wrong frame changes the picture.
    const uint32_t colours[4] = {0xFF2040C0u, 0xFF30A040u, 0xFFC08030u, 0xFF6060F0u};
    // Opaque images are drawn frame by frame, in any order; alpha images (blending) in slot
    // order, in a draw for each run of slots whose frames select one image.
    struct Case {
        int32_t images;
        bool alpha;
        int32_t draws; // -1: one for each change of frame between slots, and one
    } cases[] = {{4, false, 4}, {4, true, -1}, {1, true, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.images << " images, alpha " << c.alpha);
        // Ground images of their own colours, the tiles' frames interleaved.
        CTexture* set = scene->MakeTexture(c.images, 0);
        for (int i = 0; i < c.images; ++i) {
            for (int n = 0; n < 256; ++n)
                set->GetImage(i)->Pixels()[n] = colours[i];
            if (c.alpha)
                set->GetImage(i)->flags |= 0x10;
        }
        TerrainFrame().textures.terrainSet = set;
        BlackFrame();
        STerrainBatches& store = TerrainBatches();
        store.SlotCount = 0;
        t.DrawTerrain(1, 0, 0, 0);
        // Counts the places where a slot's frame differs from that of the slot before. Frames 0,
        // 0, 1, 0 have two changes and so three runs, one more than the changes.
        int32_t changes = 0;
        for (int32_t s = 1; s < store.SlotCount; ++s)
            changes += store.slots[s].frame != store.slots[s - 1].frame ? 1 : 0;
        // If the slots of each frame already lay together, drawing by frame and drawing in slot
        // order would give the same runs and the case would prove nothing.
        ASSERT_GT(changes, 2) << "the slots' frames are interleaved";
        int32_t draws = 0;
        {
            SOpenGLDrawCount count;
            t.DrawTerrainBatches(eTerrainPassGround);
            draws = count.draws;
        }
        // With a single image the frames still change from slot to slot, but they all select that
        // image, so one draw is enough.
        EXPECT_EQ(draws, c.draws < 0 ? changes + 1 : c.draws);
        const std::vector<uint32_t> grouped = Read(0, 0, 639, 479);
        // Each slot on its own, in slot order.
        BlackFrame();
        for (int32_t s = 0; s < store.SlotCount; ++s) {
            // Cutting the link makes the slot a chain of its own, so no call draws more than one.
            // The link is put back to leave the store as it was.
            const int32_t next = store.slots[s].next;
            store.slots[s].next = -1;
            t.DrawTerrainBatches(s);
            store.slots[s].next = next;
        }
        EXPECT_EQ(Read(0, 0, 639, 479), grouped);
    }
}

TEST_F(OpenGLTerrain, ChainsOfOneTextureDrawnOneAfterAnotherJoinOneDraw)
{
    SRendererTable& t = RendererTable();
    CTexture* white = scene->MakeTexture(1, 0xFFFFFFFF);
    CTexture* grey = scene->MakeTexture(1, 0xFF808080);
    BlackFrame();
    TerrainBatches().SlotCount = 0;
    t.DrawTerrain(0, 0, 0, 0);
    const int32_t a = t.DrawTerrainDecal(white, 0, 11, 11, 12, 12, 11.5f, 11.5f, 0, -1, -1, 1, 1);
    const int32_t b = t.DrawTerrainDecal(white, 0, 15, 15, 16, 16, 15.5f, 15.5f, 0, -1, -1, 1, 1);
    const int32_t c = t.DrawTerrainDecal(grey, 0, 13, 13, 14, 14, 13.5f, 13.5f, 0, -1, -1, 1, 1);
    // Different heads show that the two white decals are separate chains in the store, so any
    // joining happens when they are drawn.
    ASSERT_TRUE(a >= 0 && b >= 0 && c >= 0 && a != b);
    t.EnableTexturing(1);
    SOpenGLDrawCount count;
    const int32_t drawn = RenderState().trianglesDrawn;
    // The grey chain goes between the two white ones, so the second white can join the first only
    // by passing it.
    for (int32_t head : {a, c, b})
        t.DrawTerrainBatches(head);
    // Waiting draws reach the counted entry points only when they are sent, so the flush comes
    // before the check.
    FlushOpenGLDraws();
    EXPECT_EQ(count.draws, 2) << "the grey decal lies apart from both white ones";
    EXPECT_EQ(RenderState().trianglesDrawn - drawn, 3 * 2);
    // Each decal in its colour.
    const std::vector<uint32_t> picture = Read(0, 0, 639, 479);
    int whites = 0, greys = 0;
    for (uint32_t p : picture) {
        whites += (p & 0xFF) >= 0xF0 ? 1 : 0;
        greys += (p & 0xFF) >= 0x70 && (p & 0xFF) <= 0x90 ? 1 : 0;
    }
    EXPECT_GT(whites, 0);
    EXPECT_GT(greys, 0);
}

TEST_F(OpenGLTerrain, PickingFollowsTheWindingOfUpwardsRows)
{
    // The same cell picked at the same place of the picture, once with rows downwards and once
    // with the view and the cursor turned upwards as this renderer draws them.
    auto pickAt = [&](float px, float py) {
        scene->SetWindow(10, 10, 18, 18);
        STerrainPick& pick = TerrainFrame().pick;
        // Picking happens inside DrawTerrain, so the request is filled in before the call and the
        // cell read after it. bestDepth goes back to -1 so that the second pick starts like the
        // first.
        pick.enabled = 1;
        pick.cursorX = px;
        pick.cursorY = py;
        pick.bestDepth = -1;
        TerrainBatches().SlotCount = 0;
        RendererTable().DrawTerrain(1, 0, 0, 0);
        return std::make_pair(pick.x, pick.y);
    };
    RenderState().projectionScaleY = -320;
    const auto downwards = pickAt(50, 95);
    // Two misses would agree as well, so the first pick must have found a cell.
    ASSERT_NE(downwards.first, -1);
    RenderState().projectionScaleY = 320;
    float(&m)[4][4] = Cameras().viewMatrix;
    // The positive scale, the negated second column of the view and the centre at 480 belong
    // together, and the cursor follows them: 95 from one edge becomes 480 - 95 = 385.
    for (int r = 0; r < 4; ++r)
        m[r][1] = -m[r][1];
    Cameras().currentView.centreY = 480;
    EXPECT_EQ(pickAt(50, 480 - 95), downwards);
}

} // namespace opengl_renderer_test
} // namespace rendertest
