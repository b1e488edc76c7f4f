#pragma once
// Counts the OpenGL renderer's draws (array and element draws through the loaded entry points)
// while it lives, from 0. The software driver sets up and checks its state at every draw, so the
// count of draws is a large part of a frame's cost. No test framework here, so that the
// benchmarks count the same way.

#include "render/opengl/opengl_renderer.h"

#include <cstdint>

struct SOpenGLDrawCount {
    static inline int64_t draws = 0;
    static inline void (*arrays)(GLenum, GLint, GLsizei) = nullptr;
    static inline void (*elements)(GLenum, GLsizei, GLenum, const void*) = nullptr;
    SOpenGLDrawCount()
    {
        SOpenGLEntryPoints& g = OpenGLEntryPoints();
        draws = 0;
        arrays = g.glDrawArrays;
        elements = g.glDrawElements;
        g.glDrawArrays = [](GLenum mode, GLint first, GLsizei count) {
            ++draws;
            arrays(mode, first, count);
        };
        g.glDrawElements = [](GLenum mode, GLsizei count, GLenum type, const void* indices) {
            ++draws;
            elements(mode, count, type, indices);
        };
    }
    ~SOpenGLDrawCount()
    {
        OpenGLEntryPoints().glDrawArrays = arrays;
        OpenGLEntryPoints().glDrawElements = elements;
    }
    SOpenGLDrawCount(const SOpenGLDrawCount&) = delete;
    SOpenGLDrawCount& operator=(const SOpenGLDrawCount&) = delete;
};
