// Binding the OpenGL library by name: the core table of 355 names, the extension set and the
// five extension tables with their do-nothing stubs.

#include "render/opengl/opengl_renderer.h"

#include <cctype>
#include <string>
#include <type_traits>
#include <unordered_set>

namespace {

// Fills one shared table of function pointers with OpenGL addresses found by name. LoadOpenGL
// binds the core names first, all or nothing; the extension binders then ask wglGetProcAddress
// from that core table, and look in the name set that SetExtensionList fills, so the list has to
// be read before them. An absent extension is no failure: its pointers get stubs. UnloadOpenGL
// clears the pointers and the name set together, so that nothing of one library outlives it.
opengl::SOpenGLLibrary* g_library = nullptr;

struct SCoreBinding {
    const char* name;
    void** pointer;
};

// Each row holds the address of a slot in the shared table, cast to void** so that one loop can
// fill pointers of different function types.
std::vector<SCoreBinding> CoreTable()
{
    SOpenGLEntryPoints& g = OpenGLEntryPoints();
    std::vector<SCoreBinding> table;
    table.reserve(kOpenGLCoreBindings);
    table.push_back({"glGetString", reinterpret_cast<void**>(&g.glGetString)});
#define TORVANE_CORE_ROW(result, name, params) table.push_back({#name, reinterpret_cast<void**>(&g.name)});
    TORVANE_OPENGL11_FUNCTIONS(TORVANE_CORE_ROW)
    TORVANE_WGL_FUNCTIONS(TORVANE_CORE_ROW)
#undef TORVANE_CORE_ROW
    return table;
}

// A function of the argument list that does nothing (a getter leaves its output untouched).
template <class F>
struct SStub;
// Splits the function type into result and arguments, so that Call has the same parameters as the
// real function. A non-void result comes back value-initialised, for example 0 for an integer.
template <class R, class... A>
struct SStub<R(A...)> {
    static R Call(A...)
    {
        if constexpr (!std::is_void_v<R>)
            return R{};
    }
};

struct SExtensionBinding {
    const char* name;
    void** pointer;
    void* stub;
};

// The argument serves only to deduce the function type T; its value is not read, so a pointer that
// is still null will do.
template <class T>
void* StubOf(T*)
{
    return reinterpret_cast<void*>(&SStub<T>::Call);
}

// Needs a local named g in scope. The trailing comma lets the rows of a list stand one after
// another in a braced initialiser.
#define TORVANE_EXTENSION_ROW(result, name, params) {#name, reinterpret_cast<void**>(&g.name), StubOf(g.name)},

std::vector<SExtensionBinding> RegisterCombinerTable()
{
    SOpenGLEntryPoints& g = OpenGLEntryPoints();
    return {TORVANE_GL_NV_REGISTER_COMBINERS(TORVANE_EXTENSION_ROW)};
}
std::vector<SExtensionBinding> MultitextureTable()
{
    SOpenGLEntryPoints& g = OpenGLEntryPoints();
    return {TORVANE_GL_ARB_MULTITEXTURE(TORVANE_EXTENSION_ROW)};
}
std::vector<SExtensionBinding> SecondaryColorTable()
{
    SOpenGLEntryPoints& g = OpenGLEntryPoints();
    return {TORVANE_GL_EXT_SECONDARY_COLOR(TORVANE_EXTENSION_ROW)};
}
std::vector<SExtensionBinding> FogCoordTable()
{
    SOpenGLEntryPoints& g = OpenGLEntryPoints();
    return {TORVANE_GL_EXT_FOG_COORD(TORVANE_EXTENSION_ROW)};
}
std::vector<SExtensionBinding> VertexBufferTable()
{
    SOpenGLEntryPoints& g = OpenGLEntryPoints();
    return {TORVANE_GL_ARB_VERTEX_BUFFER_OBJECT(TORVANE_EXTENSION_ROW)};
}
#undef TORVANE_EXTENSION_ROW

std::string Lower(const char* text, size_t length)
{
    std::string lowered(text, length);
    // The cast to unsigned char is required: tolower is undefined for a negative char.
    for (char& c : lowered)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lowered;
}

std::unordered_set<std::string>& Extensions()
{
    static std::unordered_set<std::string> extensions;
    return extensions;
}

// Writes every row whether or not the extension is present. The result tells only whether it was
// announced: 1 can still come with some rows on stubs.
int32_t BindExtension(const char* extension, const std::vector<SExtensionBinding>& table)
{
    const bool present = HasExtension(extension) != 0;
    const SOpenGLEntryPoints& g = OpenGLEntryPoints();
    for (const SExtensionBinding& row : table) {
        void* found = present && g.wglGetProcAddress != nullptr ? reinterpret_cast<void*>(g.wglGetProcAddress(row.name))
                                                                : nullptr;
        // An announced entry point the driver cannot find gets the stub too: nothing calls
        // through a null pointer.
        *row.pointer = found != nullptr ? found : row.stub;
    }
    return present ? 1 : 0;
}

} // namespace

SOpenGLEntryPoints& OpenGLEntryPoints()
{
    static SOpenGLEntryPoints entryPoints;
    return entryPoints;
}

bool OpenGLLoaded() { return g_library != nullptr; }

// Goes on past a missing name and returns how many were not found, so 0 means fully bound. A
// missing one stays null in the table.
int32_t BindOpenGLCore(void* (*lookup)(void* context, const char* name), void* context)
{
    int32_t missing = 0;
    for (const SCoreBinding& row : CoreTable()) {
        *row.pointer = lookup(context, row.name);
        if (*row.pointer == nullptr)
            ++missing;
    }
    return missing;
}

int32_t LoadOpenGL(const char* libraryName)
{
    UnloadOpenGL();
    opengl::SOpenGLLibrary* library = opengl::OpenOpenGLLibrary(libraryName);
    if (library == nullptr)
        return 0;
    const int32_t missing = BindOpenGLCore(
        [](void* from, const char* name) {
            return opengl::FindOpenGLEntryPoint(static_cast<opengl::SOpenGLLibrary*>(from), name);
        },
        library);
    // Every core name is called without a test: a library lacking one is not loadable.
    if (missing != 0) {
        // g_library is not set yet, so UnloadOpenGL would not close this library; it is called
        // only to clear the pointers already bound into it.
        opengl::CloseOpenGLLibrary(library);
        UnloadOpenGL();
        return 0;
    }
    g_library = library;
    return 1;
}

void UnloadOpenGL()
{
    if (g_library != nullptr)
        opengl::CloseOpenGLLibrary(g_library);
    g_library = nullptr;
    Extensions().clear();
    // Assigned in place, so references to the table held elsewhere stay valid and see null
    // pointers.
    OpenGLEntryPoints() = SOpenGLEntryPoints{};
}

void SetExtensionList(const char* extensions)
{
    Extensions().clear();
    if (extensions == nullptr)
        return;
    const char* word = extensions;
    while (*word != '\0') {
        const char* end = word;
        while (*end != '\0' && *end != ' ')
            ++end;
        // Two spaces in a row give an empty word, which is skipped.
        if (end != word)
            Extensions().insert(Lower(word, static_cast<size_t>(end - word)));
        word = *end == ' ' ? end + 1 : end;
    }
}

// Needs a current context, as glGetString does. Without a string the set ends up empty.
void ReadExtensionList()
{
    const SOpenGLEntryPoints& g = OpenGLEntryPoints();
    const GLubyte* text = g.glGetString != nullptr ? g.glGetString(opengl::kGlExtensions) : nullptr;
    SetExtensionList(reinterpret_cast<const char*>(text));
}

int32_t HasExtension(const char* name)
{
    if (name == nullptr)
        return 0;
    // Whole names are compared in lower case, so "GL_ARB_Multitexture" finds
    // "GL_ARB_multitexture", but a mere prefix finds nothing.
    return Extensions().count(Lower(name, std::char_traits<char>::length(name))) != 0 ? 1 : 0;
}

int32_t BindNVRegisterCombiners() { return BindExtension("GL_NV_register_combiners", RegisterCombinerTable()); }
int32_t BindARBMultitexture() { return BindExtension("GL_ARB_Multitexture", MultitextureTable()); }
int32_t BindEXTSecondaryColor() { return BindExtension("GL_EXT_secondary_color", SecondaryColorTable()); }
int32_t BindEXTFogCoord() { return BindExtension("GL_EXT_fog_coord", FogCoordTable()); }
int32_t BindARBVertexBufferObject()
{
    return BindExtension("GL_ARB_vertex_buffer_object", VertexBufferTable());
}
