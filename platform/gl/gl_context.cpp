/*
 * Creates the OpenGL context on the main window through SDL and binds its entry points. Open
 * checks the window, sets the attributes, creates the context, fills the function table and sets
 * the swap interval, in that order; a failure in any step up to the binding gives null. The window
 * is only borrowed, while the context is deleted with the object, so the window should outlive it.
 */
#include "platform/gl/gl_context.h"

#include "platform/window/main_window.h"

#include <SDL.h>

#include <cstdio>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
// Disable and enable calls nest, so one guard may live inside another.
CGLDriverAllocations::CGLDriverAllocations() { __lsan_disable(); }
CGLDriverAllocations::~CGLDriverAllocations() { __lsan_enable(); }
#else
CGLDriverAllocations::CGLDriverAllocations() = default;
CGLDriverAllocations::~CGLDriverAllocations() = default;
#endif

void PrepareGLWindowAttributes(int depthBits)
{
    // SDL keeps these values and applies them to windows and contexts created afterwards; a window
    // that already exists does not change.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, depthBits);
}

std::unique_ptr<CGLContext> CGLContext::Open(IWindowSystem& window, const SGLContextOptions& options)
{
    SDL_Window* sdlWindow = static_cast<SDL_Window*>(window.GetMainWindowHandle());
    if (sdlWindow == nullptr) {
        std::fprintf(stderr, "OpenGL: there is no main window to draw in\n");
        return nullptr;
    }
    if ((SDL_GetWindowFlags(sdlWindow) & SDL_WINDOW_OPENGL) == 0) {
        std::fprintf(stderr, "OpenGL: the main window cannot take an OpenGL context\n");
        return nullptr;
    }
    PrepareGLWindowAttributes(options.depthBits);
    SDL_GLContext context = nullptr;
    {
        // The inner block ends the guard right after creation, so later allocations are checked
        // for leaks again.
        CGLDriverAllocations driver;
        context = SDL_GL_CreateContext(sdlWindow);
    }
    if (context == nullptr) {
        std::fprintf(stderr, "OpenGL: no context: %s\n", SDL_GetError());
        return nullptr;
    }
    // The constructor is private, which rules out make_unique. Once the object holds the context,
    // an early return also deletes it.
    std::unique_ptr<CGLContext> result(new CGLContext);
    result->m_window = sdlWindow;
    result->m_context = context;
    // SDL makes a new context current on creation, so the lookups and the swap interval below
    // apply to this one.
    const int missing = BindGLFunctions(result->m_gl, [](const char* name) { return SDL_GL_GetProcAddress(name); });
    if (missing != 0) {
        // The binding only counts failures, so a second pass over the names reports each missing
        // one before giving up.
        for (int i = 0; i < kGLFunctionCount; ++i)
            if (SDL_GL_GetProcAddress(kGLFunctionNames[i]) == nullptr)
                std::fprintf(stderr, "OpenGL: entry point %s is missing\n", kGLFunctionNames[i]);
        return nullptr;
    }
    // A refused interval does not fail Open; the context is still returned.
    result->SetSwapInterval(options.swapInterval);
    return result;
}

CGLContext::~CGLContext()
{
    // Declared first so that it is still alive while the context is deleted.
    CGLDriverAllocations driver;
    if (m_context != nullptr)
        SDL_GL_DeleteContext(static_cast<SDL_GLContext>(m_context));
}

void CGLContext::SwapBuffers() { SDL_GL_SwapWindow(static_cast<SDL_Window*>(m_window)); }

bool CGLContext::SetSwapInterval(int interval) { return SDL_GL_SetSwapInterval(interval) == 0; }

void CGLContext::GetDrawableSize(int* width, int* height) const
{
    SDL_GL_GetDrawableSize(static_cast<SDL_Window*>(m_window), width, height);
}

bool CGLContext::MakeCurrent()
{
    return SDL_GL_MakeCurrent(static_cast<SDL_Window*>(m_window), static_cast<SDL_GLContext>(m_context)) == 0;
}

const char* CGLContext::RendererName() const
{
    // Asks the current context, so this one must be current. The text belongs to OpenGL and must
    // not be freed.
    const GLubyte* text = m_gl.glGetString(GL_RENDERER);
    return text != nullptr ? reinterpret_cast<const char*>(text) : "";
}

const char* CGLContext::VersionText() const
{
    const GLubyte* text = m_gl.glGetString(GL_VERSION);
    return text != nullptr ? reinterpret_cast<const char*>(text) : "";
}
