#pragma once
// An OpenGL compatibility-profile context on the game's main window (SDL2), with its entry
// points bound by name. The Direct3D 8 layer (platform/d3d8) and the Glide board draw through it;
// the OpenGL renderer makes its own through our OpenGL library (opengl_api.h). One context at a
// time; main thread only.
//
// Headless runs (SDL_VIDEODRIVER=offscreen) get a context on Mesa's software rasteriser.

#include <memory>

#include "platform/gl/gl_functions.h"

class IWindowSystem;

struct SGLContextOptions {
    int depthBits = 24;
    int swapInterval = 0; // 1: wait for the vertical retrace when presenting
};

class CGLContext {
public:
    // A context on the window system's main window; null (the reason on stderr) when the window
    // is missing, is not an OpenGL window, or no context or entry point could be had.
    static std::unique_ptr<CGLContext> Open(IWindowSystem& window, const SGLContextOptions& options = {});
    ~CGLContext();
    CGLContext(const CGLContext&) = delete;
    CGLContext& operator=(const CGLContext&) = delete;

    const SGLFunctions& Functions() const { return m_gl; }
    // Shows the back buffer.
    void SwapBuffers();
    bool SetSwapInterval(int interval);
    // The size of the window's drawable in pixels.
    void GetDrawableSize(int* width, int* height) const;
    bool MakeCurrent();
    // GL_RENDERER and GL_VERSION of the context.
    const char* RendererName() const;
    const char* VersionText() const;

private:
    CGLContext() = default;
    void* m_window = nullptr;  // SDL_Window
    void* m_context = nullptr; // SDL_GLContext
    SGLFunctions m_gl;
};

// While one lives, what the OpenGL driver allocates is not reported by the leak checker of the
// sanitizer build: drivers keep blocks for the life of the process and unload their code at
// exit, so the checker cannot tell those blocks from leaks. Put around the calls that load or
// start the driver (OpenGL windows, contexts). Does nothing in other builds.
class CGLDriverAllocations {
public:
    CGLDriverAllocations();
    ~CGLDriverAllocations();
    CGLDriverAllocations(const CGLDriverAllocations&) = delete;
    CGLDriverAllocations& operator=(const CGLDriverAllocations&) = delete;
};

// Sets the window attributes an OpenGL window needs before it is made (compatibility profile,
// double buffering, 8-bit colour channels, a depth buffer); the window system calls it when it
// starts the video system.
void PrepareGLWindowAttributes(int depthBits = 24);
