#pragma once
// The OpenGL renderer: the renderer table's slots carried out with OpenGL 1.1 in immediate mode
// and client arrays. It does not link against OpenGL: LoadOpenGL opens the library by file name
// ("opengl32.dll", platform/gl/opengl_api.h) and binds its 355 names (the OpenGL 1.1 functions
// and the window-system functions) into OpenGLEntryPoints(); a library lacking any of them is not
// loadable. After a context is current, ReadExtensionList reads the extension words (looked up
// without regard to case) and the four Bind* operations bind each extension's entry points, or
// do-nothing stubs when the extension is missing, so that calls through them are harmless.
//
// Drawing is in window coordinates with an orthographic projection: x from the left, y upwards
// from the bottom of the window, depth 0 near .. 1 far. Screen rectangles (y downwards at the
// table) are flipped here. Colours are floats 0..1 (colorScale 1), texture coordinates plain
// (texCoordScale 1).
//
// Every transformed vertex is an SGLVertex of 52 bytes, read straight by the drawing slots.
// Meshes are drawn in a single pass: the normal-map passes need register combiners, which the
// renderer does not use (multiPassCapable stays 0). Drivers below OpenGL 1.1 are not supported:
// their library lacks names of the core table, and the open refuses a version below 1.1.
//
// Module state, main thread only, inside the frame semaphore.

#include <cstdint>
#include <vector>

#include "platform/gl/opengl_api.h"
#include "render/graphics_device.h"
#include "render/renderer_table.h"

class CConsole;
class IWindowSystem;
struct SRendererBackEnd;

// An OpenGL device of the device list.
struct SOpenGLDevice : SGraphicsDevice {
    int32_t pixelFormat16 = 0; // pixel-format index of 16-bit modes (0: none)
    int32_t pixelFormat24 = 0;
    int32_t pixelFormat32 = 0;
    CRefString libraryName;
};

// The bound entry points (null until bound).
struct SOpenGLEntryPoints {
#define TORVANE_OPENGL_POINTER(result, name, params) result(*name) params = nullptr;
    TORVANE_OPENGL11_FUNCTIONS(TORVANE_OPENGL_POINTER)
    TORVANE_GL_NV_REGISTER_COMBINERS(TORVANE_OPENGL_POINTER)
    TORVANE_GL_ARB_MULTITEXTURE(TORVANE_OPENGL_POINTER)
    TORVANE_GL_EXT_SECONDARY_COLOR(TORVANE_OPENGL_POINTER)
    TORVANE_GL_EXT_FOG_COORD(TORVANE_OPENGL_POINTER)
    TORVANE_GL_ARB_VERTEX_BUFFER_OBJECT(TORVANE_OPENGL_POINTER)
#undef TORVANE_OPENGL_POINTER
    using HDC = opengl::HDC;
    using HGLRC = opengl::HGLRC;
    using WglProc = opengl::WglProc;
    using SPixelFormatDescriptor = opengl::SPixelFormatDescriptor;
#define TORVANE_WGL_POINTER(result, name, params) result(*name) params = nullptr;
    TORVANE_WGL_FUNCTIONS(TORVANE_WGL_POINTER)
#undef TORVANE_WGL_POINTER
};
SOpenGLEntryPoints& OpenGLEntryPoints();
// The entry points for a call of the renderer. Draws still waiting (opengl_draw_batch) are sent
// first, so that every call finds the picture and the state as drawn in order.
SOpenGLEntryPoints& GL();

// The number of rows of the core binding table: glGetString, the 336 OpenGL 1.1 functions (with
// glGetString a second time), the 18 window-system functions.
inline constexpr int kOpenGLCoreBindings = 355;

// 1 when the library loaded and every core name was found; else 0, nothing kept.
int32_t LoadOpenGL(const char* libraryName);
// Binds the core table through lookup; the count of names it did not find (0: all bound). Names
// not found stay null.
int32_t BindOpenGLCore(void* (*lookup)(void* context, const char* name), void* context);
// Frees the library, empties the extension set and sets every pointer to null.
void UnloadOpenGL();
bool OpenGLLoaded();
// Reads the current context's extension string into the extension set.
void ReadExtensionList();
// Reads the words of an extension string (split at blanks) into the extension set.
void SetExtensionList(const char* extensions);
int32_t HasExtension(const char* name);
int32_t BindNVRegisterCombiners();
int32_t BindARBMultitexture();
int32_t BindEXTSecondaryColor();
int32_t BindEXTFogCoord();
int32_t BindARBVertexBufferObject();

// Device list, open and close.
void EnumerateOpenGL(IWindowSystem& window);
void EnumerateOpenGLDevices(IWindowSystem& window, const char* libraryName, const char* deviceName);
int32_t StartOpenGL(SGraphicsDevice& device, IWindowSystem& window);
int32_t OpenOpenGL(const char* libraryName, IWindowSystem& window, int32_t fullScreen, int32_t width, int32_t height,
                   int32_t bitDepth, int32_t pixelFormat);
int32_t CloseOpenGL(int32_t restoreWindow);
const SRendererBackEnd& OpenGLBackEnd();
// "OpenGL.ShowInfo"; 1 when registered.
int32_t RegisterOpenGLCommands(CConsole& console);

// The OpenGL vertex: window position (y upwards), device depth, colour 0..1, fog coordinate
// (0 none .. 1 full), texture coordinates, secondary colour.
struct SGLVertex {
    float x, y, z;
    float red, green, blue, alpha;
    float fog;
    float u, v;
    float secondary[3];
};
static_assert(sizeof(SGLVertex) == 52, "the OpenGL vertex is 52 bytes");

// The state a queued draw is drawn with: what the drawing slots and the state slots around
// them set. The filters and wraps are those of the bound texture.
struct SGLDrawState {
    GLuint texture = 0;
    GLint minFilter = 0, magFilter = 0, wrapS = 0, wrapT = 0;
    GLint envMode = 0;
    GLint blendSource = 0, blendDestination = 0;
    GLint depthFunc = 0;
    bool texturing = false, blend = false, dither = false, depthWrite = false;
    bool operator==(const SGLDrawState&) const = default;
};

// Draws waiting to be sent to the driver, in runs of one state: whole triangles of screen
// rectangles, mesh faces, the triangle queue and screen triangles. A draw joins
// the last run of its state when it can share a pixel with none of the draws of the runs after
// that one, so each pixel still sees its draws in the order they came; the state slots only
// change `current` meanwhile. Any other call of the renderer draws the runs first.
struct SGLDrawBatch {
    struct SDraw {
        int32_t first, count;           // its corners in `vertices`, whole triangles
        float left, right, bottom, top; // the columns and rows of pixel centres it may cover (y upwards)
        int32_t next;                   // the next draw of its run, -1 for the last
    };
    struct SRun {
        int32_t state, first, last;
        int32_t corners; // of all its draws
    };
    bool pending = false;
    SGLDrawState drawn;   // the driver's state when the batch began
    SGLDrawState current; // the state as the slots set it since
    std::vector<SGLVertex> vertices;
    std::vector<SDraw> draws;
    std::vector<SGLDrawState> states;
    std::vector<SRun> runs;
    std::vector<SGLVertex> gathered; // one run's consecutive triangles, at the flush
};

// The renderer's state.
struct SOpenGLState {
    bool open = false;
    IWindowSystem* window = nullptr;
    opengl::HDC dc = 0;
    opengl::HGLRC context = 0;
    int32_t version = 0; // major x 65536 + minor
    int32_t fogCoordinates = 0;
    float depthNear = 0.0f;
    float depthScale = 1.0f;
    int32_t textureWrap = 1;
    uint32_t nextTextureName = 1; // used when the driver hands out name 0
    float fogColor[3] = {};
    int32_t width = 0, height = 0;
    // The transformed-vertex buffer and the vertex half of the triangle queue.
    std::vector<SGLVertex> vertices;
    std::vector<SGLVertex> queueVertices;
    // The vertices of one array draw (mesh faces, a run of the queue), in drawing order.
    std::vector<SGLVertex> drawVertices;
    // The indices of one terrain draw, and the frames of the ground pass in drawing order.
    std::vector<uint16_t> terrainIndices;
    std::vector<uint32_t> groundFrames;
    SGLDrawBatch batch;
    // The buffer object the batch's draws are sent through (0: the driver has none; they are
    // drawn from client arrays).
    GLuint streamBuffer = 0;
    int32_t sentFrame = -1; // the frame whose world was last sent to the driver
    // Blending, the depth test and depth writes as the slots last set them.
    bool blend = false;
    bool depthTest = true;
    bool depthWrite = true;
    // The conversion buffer of images that convert their own pixels, sized for the level
    // being converted.
    std::vector<uint32_t> conversion;
};
SOpenGLState& OpenGL();

// Device depth of a 0..1 triangle depth through the depth range.
inline float OpenGLDepth(float z) { return OpenGL().depthNear + z * OpenGL().depthScale; }

void FillOpenGLPrimitiveSlots(SRendererTable& table);
void FillOpenGLMeshSlots(SRendererTable& table);
void FillOpenGLTerrainSlots(SRendererTable& table);
// Drops the terrain store's blocks when they are the OpenGL renderer's.
void ReleaseOpenGLTerrainStorage();
void OpenGLSetTextureWrap(int32_t repeat);
// Sizes a vertex array by the growth rule of the renderer's arrays (exact, then by an eighth of
// the count, 4 to 1024, at least; new records zeroed; 0 frees it; negative leaves it).
void SizeOpenGLVertices(std::vector<SGLVertex>& array, int32_t count);
// Points the driver's colour, position, texture and fog arrays at a run of vertices.
void PointOpenGLArraysAt(const SGLVertex* vertices);

// Queues a screen rectangle, a fan of four corners (window coordinates, y upwards), as its two
// triangles in the state the slots set.
void QueueOpenGLRect(const float (&x)[4], const float (&y)[4], const float (&u)[4], const float (&v)[4],
                     const SColor4 (&colours)[4], float depth);
// Queues count corners (whole triangles, window coordinates) in the state the slots set.
// fourColours: the colours' alpha is drawn, else alpha 1.
void QueueOpenGLTriangles(const SGLVertex* vertices, size_t count, bool fourColours);
// Queues the count corners vertices[indices[0..count)] (whole triangles, window coordinates) in
// the state the slots set, with their alpha.
void QueueOpenGLIndexedTriangles(const SGLVertex* vertices, const uint16_t* indices, size_t count);
// Sends the queued draws and leaves the driver in the state the slots set.
void FlushOpenGLDraws();
// The state the state slots change while draws wait, or null when none wait (the slots then call
// the driver).
SGLDrawState* QueuedDrawState();
// Whether a queued draw, or the driver's state the batch began from, uses the texture: changing
// or freeing it must send the queued draws first.
bool QueueUsesTexture(GLuint texture);
// Drops the queued draws unsent (the context goes away).
void DropOpenGLDraws();
