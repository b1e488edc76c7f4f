// Our OpenGL library "opengl32.dll" over SDL: the OpenGL 1.1 names from the system's driver, the
// window-system functions over the main window, the emulated pixel-format table.

#include "platform/gl/opengl_api.h"

#include "platform/gl/gl_context.h"
#include "platform/window/main_window.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <strings.h>

namespace opengl {

// Serves OpenGL lookups by name: a caller opens the library, asks for entry points, and gets
// either the wgl functions defined here or the driver's own addresses through SDL. A device
// context is a small heap object around an SDL window, while the pixel format chosen for that
// window is stored on the window itself. The usual order is to get a device context, choose and
// set a pixel format, create a context, then make it current, because context creation refuses a
// window without a format. One shared record holds the current pair of handles, and one shared
// table holds the formats.
struct SOpenGLLibrary {
    int opens = 0;
};

namespace {

// The macro turns each function in the shared list into its name as a string, so this table
// follows that list without being kept by hand.
constexpr const char* kOpenGL11Names[] = {
#define TORVANE_OPENGL_NAME(result, name, params) #name,
    TORVANE_OPENGL11_FUNCTIONS(TORVANE_OPENGL_NAME)
#undef TORVANE_OPENGL_NAME
};
// Stops the build if an edit to the function list drops or adds an entry.
static_assert(sizeof(kOpenGL11Names) / sizeof(kOpenGL11Names[0]) == 336, "OpenGL 1.1 has 336 functions");

// A device context: the window it draws on.
struct SDeviceContext {
    SDL_Window* window = nullptr;
};

// Key under which the format number hangs on the SDL window. Setting and reading must use the same
// key.
constexpr const char* kPixelFormatKey = "torvane.opengl.pixelformat";

// Yields null for a zero handle, so callers need only one check. A nonzero handle is dereferenced
// as it is and must come from GetWindowDeviceContext and not yet be released.
SDL_Window* WindowOf(HDC dc) { return dc != 0 ? reinterpret_cast<SDeviceContext*>(dc)->window : nullptr; }

int32_t WindowPixelFormat(SDL_Window* window)
{
    // The number is stored in the pointer value itself, not in memory it points to. A window with
    // no entry gives a null pointer, which reads as 0; this works as "no format" because format
    // numbers start at 1.
    return window != nullptr
               ? static_cast<int32_t>(reinterpret_cast<intptr_t>(SDL_GetWindowData(window, kPixelFormatKey)))
               : 0;
}

// What is current through wglMakeCurrent.
struct SCurrent {
    HDC dc = 0;
    HGLRC context = 0;
};
SCurrent& Current()
{
    static SCurrent current;
    return current;
}

int32_t FormatCount() { return static_cast<int32_t>(OpenGLPixelFormats().size()); }

// Builds one table entry from its colour and depth sizes. For RGBA, 16 bits gives channels of 5, 6
// and 5, 24 gives 8, 8 and 8, and 32 gives the same plus 8 bits of alpha.
SPixelFormatDescriptor Format(uint32_t flags, uint8_t type, uint8_t colour, uint8_t depth)
{
    SPixelFormatDescriptor d{};
    d.nSize = sizeof(SPixelFormatDescriptor);
    d.nVersion = 1;
    d.dwFlags = flags;
    d.iPixelType = type;
    d.cColorBits = colour;
    const uint8_t channel = colour >= 24 ? 8 : 5;
    d.cRedBits = channel;
    d.cGreenBits = colour >= 24 ? 8 : 6;
    d.cBlueBits = channel;
    d.cAlphaBits = colour == 32 ? 8 : 0;
    d.cDepthBits = depth;
    return d;
}

// wgl functions.

int32_t wglCopyContext(HGLRC, HGLRC, uint32_t) { return 0; }

HGLRC wglCreateContext(HDC dc)
{
    SDL_Window* window = WindowOf(dc);
    if (window == nullptr || WindowPixelFormat(window) == 0)
        return 0;
    // SDL makes a newly created context current, so the earlier window and context are saved first
    // to be bound again afterwards.
    SDL_Window* previousWindow = SDL_GL_GetCurrentWindow();
    SDL_GLContext previous = SDL_GL_GetCurrentContext();
    SDL_GLContext context = nullptr;
    {
        CGLDriverAllocations driver;
        context = SDL_GL_CreateContext(window);
    }
    // A new context is not current until wglMakeCurrent makes it so.
    if (previous != nullptr)
        SDL_GL_MakeCurrent(previousWindow, previous);
    return reinterpret_cast<HGLRC>(context);
}

HGLRC wglCreateLayerContext(HDC dc, int32_t layer) { return layer == 0 ? wglCreateContext(dc) : 0; }

int32_t wglDeleteContext(HGLRC context)
{
    if (context == 0)
        return 0;
    // Forget the handle before it is destroyed, otherwise wglGetCurrentContext would go on
    // returning a dead context.
    if (Current().context == context)
        Current() = SCurrent{};
    CGLDriverAllocations driver;
    SDL_GL_DeleteContext(reinterpret_cast<SDL_GLContext>(context));
    return 1;
}

HGLRC wglGetCurrentContext() { return Current().context; }
HDC wglGetCurrentDC() { return Current().dc; }

WglProc wglGetProcAddress(const char* name)
{
    // Lookup needs a context made current through wglMakeCurrent; without one the answer is null,
    // whatever the name.
    if (name == nullptr || Current().context == 0)
        return nullptr;
    return reinterpret_cast<WglProc>(SDL_GL_GetProcAddress(name));
}

int32_t wglMakeCurrent(HDC dc, HGLRC context)
{
    if (context == 0) {
        // Unbinding uses the window of the recorded device context and ignores the one passed in,
        // so callers may pass zero for both.
        SDL_Window* window = WindowOf(Current().dc);
        if (window != nullptr)
            SDL_GL_MakeCurrent(window, nullptr);
        Current() = SCurrent{};
        return 1;
    }
    SDL_Window* window = WindowOf(dc);
    // On failure the record is left untouched, so it still names the pair that was last bound
    // successfully.
    if (window == nullptr || SDL_GL_MakeCurrent(window, reinterpret_cast<SDL_GLContext>(context)) != 0)
        return 0;
    Current() = SCurrent{dc, context};
    return 1;
}

int32_t wglShareLists(HGLRC, HGLRC) { return 0; }
int32_t wglDescribeLayerPlane(HDC, int32_t, int32_t, uint32_t, void*) { return 0; }
int32_t wglSetLayerPaletteEntries(HDC, int32_t, int32_t, int32_t, const uint32_t*) { return 0; }
int32_t wglGetLayerPaletteEntries(HDC, int32_t, int32_t, int32_t, uint32_t*) { return 0; }
int32_t wglRealizeLayerPalette(HDC, int32_t, int32_t) { return 0; }
int32_t wglSwapLayerBuffers(HDC dc, uint32_t) { return WindowOf(dc) != nullptr ? 1 : 0; }

int32_t wglDescribePixelFormat(HDC dc, int32_t format, uint32_t bytes, SPixelFormatDescriptor* out)
{
    if (WindowOf(dc) == nullptr || format < 1 || format > FormatCount())
        return 0;
    // The descriptor is written only when the caller's buffer can hold all of it. Format numbers
    // start at 1 and the table at 0, hence the subtraction.
    if (out != nullptr && bytes >= sizeof(SPixelFormatDescriptor))
        *out = OpenGLPixelFormats()[static_cast<size_t>(format - 1)];
    // The result is the number of formats, not a plain success flag, so a caller can learn from
    // one call how far to enumerate.
    return FormatCount();
}

// The closest format: every flag asked for, the pixel type; then the colour and depth bits
// nearest to those asked for (at least as many preferred).
int32_t wglChoosePixelFormat(HDC dc, const SPixelFormatDescriptor* wanted)
{
    if (WindowOf(dc) == nullptr || wanted == nullptr)
        return 0;
    // Only these three flags are binding. A request without the double-buffer flag can still match
    // a double-buffered format.
    const uint32_t required = wanted->dwFlags & (kPfdDoubleBuffer | kPfdDrawToWindow | kPfdSupportOpenGL);
    int32_t best = 0;
    int64_t bestScore = 0;
    for (int32_t i = 1; i <= FormatCount(); ++i) {
        const SPixelFormatDescriptor& f = OpenGLPixelFormats()[static_cast<size_t>(i - 1)];
        if ((f.dwFlags & required) != required || f.iPixelType != wanted->iPixelType)
            continue;
        // Too few bits costs 1000 plus the shortfall, more than any surplus of 8-bit sizes.
        // Wanting 24, a format with 32 costs 8 and one with 16 costs 1008.
        auto distance = [](int have, int want) { return have >= want ? have - want : 1000 + want - have; };
        // Colour is weighted by 2000 so that one bit of colour difference outweighs the largest
        // depth distance, 1255. Wanting 16 colour and 16 depth from the default table, format 2
        // scores 0 and its generic twin, format 7, scores 1, so 2 wins.
        int64_t score = distance(f.cColorBits, wanted->cColorBits) * 2000 + distance(f.cDepthBits, wanted->cDepthBits);
        // Formats the driver draws before generic ones.
        if ((f.dwFlags & kPfdGenericFormat) != 0 && (f.dwFlags & kPfdGenericAccelerated) == 0)
            score += 1;
        // The strict comparison keeps the lowest number on a tie, so table order matters. A best
        // of 0 means nothing has matched yet, and is also the result when nothing does.
        if (best == 0 || score < bestScore) {
            best = i;
            bestScore = score;
        }
    }
    return best;
}

int32_t wglSetPixelFormat(HDC dc, int32_t format, const SPixelFormatDescriptor* descriptor)
{
    return SetPixelFormat(dc, format, descriptor);
}

int32_t wglSwapBuffers(HDC dc)
{
    SDL_Window* window = WindowOf(dc);
    if (window == nullptr)
        return 0;
    SDL_GL_SwapWindow(window);
    return 1;
}

// Position in this list plus one is the format number callers see, so reordering entries renumbers
// them.
std::vector<SPixelFormatDescriptor> DefaultFormats()
{
    const uint32_t window = kPfdDrawToWindow | kPfdSupportOpenGL | kPfdDoubleBuffer;
    return {
        Format(kPfdDrawToWindow | kPfdSupportOpenGL, kPfdTypeRgba, 32, 24), // single-buffered
        Format(window, kPfdTypeRgba, 16, 16),
        Format(window, kPfdTypeRgba, 24, 24),
        Format(window, kPfdTypeRgba, 32, 24),
        Format(window, kPfdTypeColorIndex, 8, 16),
        Format(window, kPfdTypeRgba, 32, 8), // too shallow a depth buffer
        Format(window | kPfdGenericFormat, kPfdTypeRgba, 16, 16),
        Format(window | kPfdGenericFormat, kPfdTypeRgba, 24, 24),
        Format(window | kPfdGenericFormat, kPfdTypeRgba, 32, 24),
    };
}

struct SWglName {
    const char* name;
    void* address;
};

// Pairs each wgl name with the address of the function above it in this file; a listed name
// without a matching function does not compile.
const SWglName kWglNames[] = {
#define TORVANE_WGL_NAME(result, name, params) {#name, reinterpret_cast<void*>(&name)},
    TORVANE_WGL_FUNCTIONS(TORVANE_WGL_NAME)
#undef TORVANE_WGL_NAME
};

} // namespace

SOpenGLLibrary* OpenOpenGLLibrary(const char* fileName)
{
    if (fileName == nullptr || strcasecmp(fileName, "opengl32.dll") != 0)
        return nullptr;
    // SDL can load a GL driver only once its video subsystem is running.
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0)
        return nullptr;
    {
        CGLDriverAllocations driver;
        if (SDL_GL_LoadLibrary(nullptr) != 0)
            return nullptr;
    }
    auto* library = new SOpenGLLibrary;
    library->opens = 1;
    return library;
}

void CloseOpenGLLibrary(SOpenGLLibrary* library)
{
    if (library == nullptr)
        return;
    // Balances the load made by the successful open; SDL counts loads, so each open needs exactly
    // one close.
    SDL_GL_UnloadLibrary();
    delete library;
}

void* FindOpenGLEntryPoint(SOpenGLLibrary* library, const char* name)
{
    if (library == nullptr || name == nullptr)
        return nullptr;
    // The wgl names are searched first and answered from here, so they never reach the driver.
    // Matching is case-sensitive, unlike the library's file name.
    for (const SWglName& entry : kWglNames)
        if (std::strcmp(entry.name, name) == 0)
            return entry.address;
    // Only OpenGL 1.1 names are passed on to the driver. An extension name gives null here and has
    // to be asked for through wglGetProcAddress.
    for (const char* known : kOpenGL11Names)
        if (std::strcmp(known, name) == 0)
            return SDL_GL_GetProcAddress(name);
    return nullptr;
}

HDC GetWindowDeviceContext(IWindowSystem& window)
{
    auto* sdlWindow = static_cast<SDL_Window*>(window.GetMainWindowHandle());
    // A window created without SDL's OpenGL flag cannot carry a context, so it gets no device
    // context.
    if (sdlWindow == nullptr || (SDL_GetWindowFlags(sdlWindow) & SDL_WINDOW_OPENGL) == 0)
        return 0;
    // Each call allocates a new handle, even for the same window, and the caller must hand it to
    // ReleaseWindowDeviceContext. The window is borrowed, not owned.
    auto* dc = new SDeviceContext;
    dc->window = sdlWindow;
    return reinterpret_cast<HDC>(dc);
}

void ReleaseWindowDeviceContext(HDC dc)
{
    if (dc == 0)
        return;
    // Clears the recorded handle so that later calls do not follow a pointer to freed memory. The
    // context stays recorded.
    if (Current().dc == dc)
        Current().dc = 0;
    delete reinterpret_cast<SDeviceContext*>(dc);
}

int32_t SetPixelFormat(HDC dc, int32_t format, const SPixelFormatDescriptor*)
{
    SDL_Window* window = WindowOf(dc);
    if (window == nullptr || format < 1 || format > FormatCount())
        return 0;
    // Kept on the window rather than the device context, so the choice outlives the handle and is
    // seen through any other handle to that window.
    SDL_SetWindowData(window, kPixelFormatKey, reinterpret_cast<void*>(static_cast<intptr_t>(format)));
    return 1;
}

int32_t SetDeviceGammaRamp(HDC dc, const uint16_t* ramps)
{
    SDL_Window* window = WindowOf(dc);
    if (window == nullptr || ramps == nullptr)
        return 0;
    // The caller's array must hold 768 values: 256 for red, then 256 for green, then 256 for blue.
    return SDL_SetWindowGammaRamp(window, ramps, ramps + 256, ramps + 512) == 0 ? 1 : 0;
}

std::vector<SPixelFormatDescriptor>& OpenGLPixelFormats()
{
    // Built on first use and shared from then on. Callers get a reference they can modify, and
    // changes affect describing, choosing and range checks at once.
    static std::vector<SPixelFormatDescriptor> formats = DefaultFormats();
    return formats;
}

// Assigns into the same vector, so references to the table stay valid, but references to its
// elements may not.
void ResetOpenGLPixelFormats() { OpenGLPixelFormats() = DefaultFormats(); }

} // namespace opengl
