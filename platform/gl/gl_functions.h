/*
 * Describes each OpenGL entry point by result, name and parameter list, and lets other code expand
 * that one list in the form it needs. Here it becomes the members of SGLFunctions; the source file
 * expands it again into the name array and into the lookups of BindGLFunctions. Because all three
 * come from the same list, a member, its name and its lookup cannot drift apart. A context fills
 * its table once when it opens, and drawing code then calls through the members.
 */
#pragma once
// The OpenGL entry points the drawing layers use, bound by name from the current context's
// library (SDL_GL_GetProcAddress) when a context opens. The list is written once in
// TORVANE_GL_FUNCTIONS; adding an entry point is one line there.
//
// Only platform/ includes this header: it brings in the system's GL types.

#include <GL/gl.h>

// X(result, name, parameter list)
#define TORVANE_GL_FUNCTIONS(X)                                                                                        \
    X(const GLubyte*, glGetString, (GLenum name))                                                                      \
    X(GLenum, glGetError, (void))                                                                                      \
    X(void, glGetIntegerv, (GLenum name, GLint * data))                                                                \
    X(void, glGetFloatv, (GLenum name, GLfloat * data))                                                                \
    X(void, glViewport, (GLint x, GLint y, GLsizei width, GLsizei height))                                             \
    X(void, glScissor, (GLint x, GLint y, GLsizei width, GLsizei height))                                              \
    X(void, glClearColor, (GLfloat r, GLfloat g, GLfloat b, GLfloat a))                                                \
    X(void, glClearDepth, (GLdouble depth))                                                                            \
    X(void, glClear, (GLbitfield mask))                                                                                \
    X(void, glEnable, (GLenum cap))                                                                                    \
    X(void, glDisable, (GLenum cap))                                                                                   \
    X(void, glBlendFunc, (GLenum source, GLenum destination))                                                          \
    X(void, glDepthFunc, (GLenum func))                                                                                \
    X(void, glDepthMask, (GLboolean flag))                                                                             \
    X(void, glDepthRange, (GLdouble nearValue, GLdouble farValue))                                                     \
    X(void, glCullFace, (GLenum mode))                                                                                 \
    X(void, glFrontFace, (GLenum mode))                                                                                \
    X(void, glShadeModel, (GLenum mode))                                                                               \
    X(void, glAlphaFunc, (GLenum func, GLclampf ref))                                                                  \
    X(void, glColorMask, (GLboolean r, GLboolean g, GLboolean b, GLboolean a))                                         \
    X(void, glPolygonMode, (GLenum face, GLenum mode))                                                                 \
    X(void, glHint, (GLenum target, GLenum mode))                                                                      \
    X(void, glPixelStorei, (GLenum name, GLint value))                                                                 \
    X(void, glReadPixels, (GLint x, GLint y, GLsizei w, GLsizei h, GLenum format, GLenum type, void* pixels))          \
    X(void, glDrawPixels, (GLsizei w, GLsizei h, GLenum format, GLenum type, const void* pixels))                      \
    X(void, glRasterPos2i, (GLint x, GLint y))                                                                         \
    X(void, glFinish, (void))                                                                                          \
    X(void, glFlush, (void))                                                                                           \
    X(void, glGenTextures, (GLsizei n, GLuint * textures))                                                             \
    X(void, glDeleteTextures, (GLsizei n, const GLuint* textures))                                                     \
    X(void, glBindTexture, (GLenum target, GLuint texture))                                                            \
    X(void, glTexImage2D,                                                                                              \
      (GLenum target, GLint level, GLint internalFormat, GLsizei w, GLsizei h, GLint border, GLenum format,            \
       GLenum type, const void* pixels))                                                                               \
    X(void, glTexSubImage2D,                                                                                           \
      (GLenum target, GLint level, GLint x, GLint y, GLsizei w, GLsizei h, GLenum format, GLenum type,                 \
       const void* pixels))                                                                                            \
    X(void, glTexParameteri, (GLenum target, GLenum name, GLint value))                                                \
    X(void, glTexParameterf, (GLenum target, GLenum name, GLfloat value))                                              \
    X(void, glTexEnvi, (GLenum target, GLenum name, GLint value))                                                      \
    X(void, glTexEnvf, (GLenum target, GLenum name, GLfloat value))                                                    \
    X(void, glTexEnvfv, (GLenum target, GLenum name, const GLfloat* values))                                           \
    X(void, glActiveTexture, (GLenum unit))                                                                            \
    X(void, glClientActiveTexture, (GLenum unit))                                                                      \
    X(void, glMatrixMode, (GLenum mode))                                                                               \
    X(void, glLoadIdentity, (void))                                                                                    \
    X(void, glLoadMatrixf, (const GLfloat* m))                                                                         \
    X(void, glMultMatrixf, (const GLfloat* m))                                                                         \
    X(void, glOrtho, (GLdouble l, GLdouble r, GLdouble b, GLdouble t, GLdouble n, GLdouble f))                         \
    X(void, glPushMatrix, (void))                                                                                      \
    X(void, glPopMatrix, (void))                                                                                       \
    X(void, glBegin, (GLenum mode))                                                                                    \
    X(void, glEnd, (void))                                                                                             \
    X(void, glVertex2f, (GLfloat x, GLfloat y))                                                                        \
    X(void, glVertex3f, (GLfloat x, GLfloat y, GLfloat z))                                                             \
    X(void, glVertex4f, (GLfloat x, GLfloat y, GLfloat z, GLfloat w))                                                  \
    X(void, glColor3f, (GLfloat r, GLfloat g, GLfloat b))                                                              \
    X(void, glColor4f, (GLfloat r, GLfloat g, GLfloat b, GLfloat a))                                                   \
    X(void, glColor4ub, (GLubyte r, GLubyte g, GLubyte b, GLubyte a))                                                  \
    X(void, glTexCoord2f, (GLfloat s, GLfloat t))                                                                      \
    X(void, glMultiTexCoord2f, (GLenum unit, GLfloat s, GLfloat t))                                                    \
    X(void, glSecondaryColor3f, (GLfloat r, GLfloat g, GLfloat b))                                                     \
    X(void, glFogCoordf, (GLfloat coord))                                                                              \
    X(void, glEnableClientState, (GLenum array))                                                                       \
    X(void, glDisableClientState, (GLenum array))                                                                      \
    X(void, glVertexPointer, (GLint size, GLenum type, GLsizei stride, const void* pointer))                           \
    X(void, glColorPointer, (GLint size, GLenum type, GLsizei stride, const void* pointer))                            \
    X(void, glTexCoordPointer, (GLint size, GLenum type, GLsizei stride, const void* pointer))                         \
    X(void, glSecondaryColorPointer, (GLint size, GLenum type, GLsizei stride, const void* pointer))                   \
    X(void, glFogCoordPointer, (GLenum type, GLsizei stride, const void* pointer))                                     \
    X(void, glDrawArrays, (GLenum mode, GLint first, GLsizei count))                                                   \
    X(void, glDrawElements, (GLenum mode, GLsizei count, GLenum type, const void* indices))                            \
    X(void, glFogi, (GLenum name, GLint value))                                                                        \
    X(void, glFogf, (GLenum name, GLfloat value))                                                                      \
    X(void, glFogfv, (GLenum name, const GLfloat* values))                                                             \
    X(void, glLineWidth, (GLfloat width))                                                                              \
    X(void, glPointSize, (GLfloat size))                                                                               \
    X(void, glGetTexLevelParameteriv, (GLenum target, GLint level, GLenum name, GLint * value))

// A table of typed pointers, called like ordinary functions: functions.glClear(mask) goes to the
// address found for "glClear". The members carry the same names as the functions declared in
// GL/gl.h, but they live in the struct's scope and do not clash with them. Everything starts null,
// and calling a null member crashes, so a table should be used only after BindGLFunctions returned
// 0; CGLContext::Open gives up otherwise. Some entries, such as glActiveTexture and glFogCoordf,
// are newer than OpenGL 1.1, yet they are bound in the same way as the old ones.
struct SGLFunctions {
// Turns one entry into one member: X(void, glClear, (GLbitfield mask)) becomes void
// (*glClear)(GLbitfield mask) = nullptr. The parameter list keeps its own parentheses for two
// reasons: they make its commas part of a single macro argument, and they complete the pointer
// type when pasted after the name. An entry without parameters therefore still needs (void). The
// parameter names have no effect on the type and serve the reader only.
#define TORVANE_GL_POINTER(result, name, params) result(*name) params = nullptr;
    // Members follow the order of the list, so inserting or moving an entry changes the layout of
    // the struct, and all code that uses it has to be rebuilt together. A wrong result or
    // parameter type in an entry is not caught by the compiler, because the address is cast to
    // whatever the entry says; check a new entry against the OpenGL declaration.
    TORVANE_GL_FUNCTIONS(TORVANE_GL_POINTER)
#undef TORVANE_GL_POINTER
};

// The entry point names in list order, and the count.
extern const char* const kGLFunctionNames[];
// The array is declared without a bound, so code that includes this header cannot take its size
// and needs this number to walk it. Valid indices run from 0 to kGLFunctionCount - 1. The value is
// computed in the source file, so elsewhere it is not a compile-time constant and cannot size an
// array.
extern const int kGLFunctionCount;

// Looks every entry point up by name in the current context's library. Returns the number of
// names that were not found (0: all bound); missing ones stay null.
int BindGLFunctions(SGLFunctions& functions, void* (*lookup)(const char* name));
