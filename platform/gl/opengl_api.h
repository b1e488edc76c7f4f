/*
 * Holds no executable code: it is a set of types, numbers and macro tables from which other code
 * generates its bindings, plus a handful of declarations in namespace opengl. Each table row gives
 * a result type, a name and a parenthesised parameter list, so one expansion can produce a typed
 * function pointer and another the matching name string, and the two cannot drift apart. In use
 * the library is opened, a device context fetched, a pixel format set, and a rendering context
 * created and made current. Extension names are asked for after that, since in the wgl convention
 * wglGetProcAddress answers for the current context. The pixel-format table is shared, mutable
 * state, so changing it affects every device context.
 */
#pragma once
// Our OpenGL library "opengl32.dll": the 336 entry points of OpenGL 1.1 and the 18 window-system
// ("wgl") functions, offered the way a renderer finds a system library, by file name and
// entry-point name. The renderer never links against them; it opens the library with
// OpenOpenGLLibrary and looks each name up with FindOpenGLEntryPoint.
//
//   - The OpenGL names come from the system's OpenGL driver, through SDL (the main window must
//     be an OpenGL window; headless runs get Mesa's software rasteriser).
//   - The window-system functions are ours, over the SDL main window: a device context is the
//     main window (GetWindowDeviceContext), pixel formats come from an emulated table
//     (OpenGLPixelFormats), a rendering context is an SDL OpenGL context, and
//     wglGetProcAddress answers the names of the driver's extensions.
//
// This header declares the types, the numbers the renderer passes and the name lists without
// the system's headers, so that the renderer may include it. Main thread only.

#include <cstddef>
#include <cstdint>
#include <vector>

// Declared at global scope, before namespace opengl opens; inside the namespace the same line
// would introduce a different class. An incomplete type is enough because GetWindowDeviceContext
// only takes a reference to it, so includers are spared the window system's header.
class IWindowSystem;

// The OpenGL scalar types, the same as the system header's.
typedef unsigned int GLenum;
// One byte wide, which matters for functions that write through a pointer. glAreTexturesResident
// fills n consecutive bytes, and glGetBooleanv writes one byte per value, so an int passed by cast
// would have only one of its bytes set.
typedef unsigned char GLboolean;
// The same underlying type as GLenum and GLuint, so the compiler does not notice a mask passed
// where an enumerant or an object name belongs. Masks combine with |, enumerants do not.
typedef unsigned int GLbitfield;
// An alias for void, so const GLvoid* accepts a pointer to any object type without a cast. The
// element type is not checked: it is described separately by the GLenum type argument, and the two
// have to agree.
typedef void GLvoid;
// Spelt signed because the signedness of plain char depends on the platform. On a platform where
// char is unsigned, a normal component of -127 would otherwise arrive as 129.
typedef signed char GLbyte;
// Sixteen bits on the platforms OpenGL runs on. The s and sv variants read their arrays with a
// two-byte step, so the width is part of the binary interface with the driver.
typedef short GLshort;
// Also carries enumerants in places: glTexImage2D takes its internal format as GLint, and
// glTexEnvi, glTexParameteri and glFogi take their value as GLint. The constants below convert
// implicitly and all fit in the positive range.
typedef int GLint;
// Used for colour components, where 0 means 0.0 and 255 means 1.0, and for bitmaps and stipple
// masks. glGetString also returns text as const GLubyte*, so a cast to const char* is needed
// before string functions can read it.
typedef unsigned char GLubyte;
// The element type that goes with kGlUnsignedShort in glDrawElements. Its highest value is 65535,
// so one index list can address at most 65536 different vertices.
typedef unsigned short GLushort;
// Holds object names such as textures, buffers and display lists. Zero is not a generated object:
// for textures it selects the default texture, and for buffers it means that none is bound.
typedef unsigned int GLuint;
// Signed although it holds counts and sizes, so a negative result of a subtraction stays negative
// and OpenGL rejects it with an error instead of treating it as a huge count.
typedef int GLsizei;
// The element type that goes with kGlFloat. Matrices passed to glLoadMatrixf are 16 of these in
// column-major order, so the translation of an ordinary transform sits in elements 12, 13 and 14.
typedef float GLfloat;
// The same type as GLfloat; the different name only marks arguments that OpenGL clamps to 0..1.
// The compiler does not enforce the range: a glClearColor component of 1.5 is accepted and acts as
// 1.0 on an ordinary fixed-point colour buffer.
typedef float GLclampf;
// Eight bytes, so the d variants and glOrtho, glFrustum and glClipPlane need arrays or arguments
// of this width. A GLfloat array cast to const GLdouble* would be read at twice its length.
typedef double GLdouble;
// The double-precision form of the clamped type, used by glClearDepth and glDepthRange. A depth
// clear of 1.0 is the far end of the range, which is what a less-or-equal depth comparison expects
// as its starting value.
typedef double GLclampd;
// As wide as a pointer, unlike GLsizei, so on a 64-bit build a buffer size is not cut to 32 bits.
// A function pointer type that used int here would disagree with the driver's calling convention.
typedef std::ptrdiff_t GLsizeiptrARB;

namespace opengl {

// X(result, name, parameter list): the 336 functions of OpenGL 1.1 in alphabetical order.
#define TORVANE_OPENGL11_FUNCTIONS(X)                                                                                  \
    X(void, glAccum, (GLenum op, GLfloat value))                                                                       \
    X(void, glAlphaFunc, (GLenum func, GLclampf ref))                                                                  \
    X(GLboolean, glAreTexturesResident, (GLsizei n, const GLuint* textures, GLboolean* residences))                    \
    X(void, glArrayElement, (GLint i))                                                                                 \
    X(void, glBegin, (GLenum mode))                                                                                    \
    X(void, glBindTexture, (GLenum target, GLuint texture))                                                            \
    X(void, glBitmap,                                                                                                  \
      (GLsizei width, GLsizei height, GLfloat xorig, GLfloat yorig, GLfloat xmove, GLfloat ymove,                      \
       const GLubyte* bitmap))                                                                                         \
    X(void, glBlendFunc, (GLenum sfactor, GLenum dfactor))                                                             \
    X(void, glCallList, (GLuint list))                                                                                 \
    X(void, glCallLists, (GLsizei n, GLenum type, const GLvoid* lists))                                                \
    X(void, glClear, (GLbitfield mask))                                                                                \
    X(void, glClearAccum, (GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha))                                   \
    X(void, glClearColor, (GLclampf red, GLclampf green, GLclampf blue, GLclampf alpha))                               \
    X(void, glClearDepth, (GLclampd depth))                                                                            \
    X(void, glClearIndex, (GLfloat c))                                                                                 \
    X(void, glClearStencil, (GLint s))                                                                                 \
    X(void, glClipPlane, (GLenum plane, const GLdouble* equation))                                                     \
    X(void, glColor3b, (GLbyte red, GLbyte green, GLbyte blue))                                                        \
    X(void, glColor3bv, (const GLbyte* v))                                                                             \
    X(void, glColor3d, (GLdouble red, GLdouble green, GLdouble blue))                                                  \
    X(void, glColor3dv, (const GLdouble* v))                                                                           \
    X(void, glColor3f, (GLfloat red, GLfloat green, GLfloat blue))                                                     \
    X(void, glColor3fv, (const GLfloat* v))                                                                            \
    X(void, glColor3i, (GLint red, GLint green, GLint blue))                                                           \
    X(void, glColor3iv, (const GLint* v))                                                                              \
    X(void, glColor3s, (GLshort red, GLshort green, GLshort blue))                                                     \
    X(void, glColor3sv, (const GLshort* v))                                                                            \
    X(void, glColor3ub, (GLubyte red, GLubyte green, GLubyte blue))                                                    \
    X(void, glColor3ubv, (const GLubyte* v))                                                                           \
    X(void, glColor3ui, (GLuint red, GLuint green, GLuint blue))                                                       \
    X(void, glColor3uiv, (const GLuint* v))                                                                            \
    X(void, glColor3us, (GLushort red, GLushort green, GLushort blue))                                                 \
    X(void, glColor3usv, (const GLushort* v))                                                                          \
    X(void, glColor4b, (GLbyte red, GLbyte green, GLbyte blue, GLbyte alpha))                                          \
    X(void, glColor4bv, (const GLbyte* v))                                                                             \
    X(void, glColor4d, (GLdouble red, GLdouble green, GLdouble blue, GLdouble alpha))                                  \
    X(void, glColor4dv, (const GLdouble* v))                                                                           \
    X(void, glColor4f, (GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha))                                      \
    X(void, glColor4fv, (const GLfloat* v))                                                                            \
    X(void, glColor4i, (GLint red, GLint green, GLint blue, GLint alpha))                                              \
    X(void, glColor4iv, (const GLint* v))                                                                              \
    X(void, glColor4s, (GLshort red, GLshort green, GLshort blue, GLshort alpha))                                      \
    X(void, glColor4sv, (const GLshort* v))                                                                            \
    X(void, glColor4ub, (GLubyte red, GLubyte green, GLubyte blue, GLubyte alpha))                                     \
    X(void, glColor4ubv, (const GLubyte* v))                                                                           \
    X(void, glColor4ui, (GLuint red, GLuint green, GLuint blue, GLuint alpha))                                         \
    X(void, glColor4uiv, (const GLuint* v))                                                                            \
    X(void, glColor4us, (GLushort red, GLushort green, GLushort blue, GLushort alpha))                                 \
    X(void, glColor4usv, (const GLushort* v))                                                                          \
    X(void, glColorMask, (GLboolean red, GLboolean green, GLboolean blue, GLboolean alpha))                            \
    X(void, glColorMaterial, (GLenum face, GLenum mode))                                                               \
    X(void, glColorPointer, (GLint size, GLenum type, GLsizei stride, const GLvoid* ptr))                              \
    X(void, glCopyPixels, (GLint x, GLint y, GLsizei width, GLsizei height, GLenum type))                              \
    X(void, glCopyTexImage1D,                                                                                          \
      (GLenum target, GLint level, GLenum internalformat, GLint x, GLint y, GLsizei width, GLint border))              \
    X(void, glCopyTexImage2D,                                                                                          \
      (GLenum target, GLint level, GLenum internalformat, GLint x, GLint y, GLsizei width, GLsizei height,             \
       GLint border))                                                                                                  \
    X(void, glCopyTexSubImage1D, (GLenum target, GLint level, GLint xoffset, GLint x, GLint y, GLsizei width))         \
    X(void, glCopyTexSubImage2D,                                                                                       \
      (GLenum target, GLint level, GLint xoffset, GLint yoffset, GLint x, GLint y, GLsizei width, GLsizei height))     \
    X(void, glCullFace, (GLenum mode))                                                                                 \
    X(void, glDeleteLists, (GLuint list, GLsizei range))                                                               \
    X(void, glDeleteTextures, (GLsizei n, const GLuint* textures))                                                     \
    X(void, glDepthFunc, (GLenum func))                                                                                \
    X(void, glDepthMask, (GLboolean flag))                                                                             \
    X(void, glDepthRange, (GLclampd near_val, GLclampd far_val))                                                       \
    X(void, glDisable, (GLenum cap))                                                                                   \
    X(void, glDisableClientState, (GLenum cap))                                                                        \
    X(void, glDrawArrays, (GLenum mode, GLint first, GLsizei count))                                                   \
    X(void, glDrawBuffer, (GLenum mode))                                                                               \
    X(void, glDrawElements, (GLenum mode, GLsizei count, GLenum type, const GLvoid* indices))                          \
    X(void, glDrawPixels, (GLsizei width, GLsizei height, GLenum format, GLenum type, const GLvoid* pixels))           \
    X(void, glEdgeFlag, (GLboolean flag))                                                                              \
    X(void, glEdgeFlagPointer, (GLsizei stride, const GLvoid* ptr))                                                    \
    X(void, glEdgeFlagv, (const GLboolean* flag))                                                                      \
    X(void, glEnable, (GLenum cap))                                                                                    \
    X(void, glEnableClientState, (GLenum cap))                                                                         \
    X(void, glEnd, (void))                                                                                             \
    X(void, glEndList, (void))                                                                                         \
    X(void, glEvalCoord1d, (GLdouble u))                                                                               \
    X(void, glEvalCoord1dv, (const GLdouble* u))                                                                       \
    X(void, glEvalCoord1f, (GLfloat u))                                                                                \
    X(void, glEvalCoord1fv, (const GLfloat* u))                                                                        \
    X(void, glEvalCoord2d, (GLdouble u, GLdouble v))                                                                   \
    X(void, glEvalCoord2dv, (const GLdouble* u))                                                                       \
    X(void, glEvalCoord2f, (GLfloat u, GLfloat v))                                                                     \
    X(void, glEvalCoord2fv, (const GLfloat* u))                                                                        \
    X(void, glEvalMesh1, (GLenum mode, GLint i1, GLint i2))                                                            \
    X(void, glEvalMesh2, (GLenum mode, GLint i1, GLint i2, GLint j1, GLint j2))                                        \
    X(void, glEvalPoint1, (GLint i))                                                                                   \
    X(void, glEvalPoint2, (GLint i, GLint j))                                                                          \
    X(void, glFeedbackBuffer, (GLsizei size, GLenum type, GLfloat * buffer))                                           \
    X(void, glFinish, (void))                                                                                          \
    X(void, glFlush, (void))                                                                                           \
    X(void, glFogf, (GLenum pname, GLfloat param))                                                                     \
    X(void, glFogfv, (GLenum pname, const GLfloat* params))                                                            \
    X(void, glFogi, (GLenum pname, GLint param))                                                                       \
    X(void, glFogiv, (GLenum pname, const GLint* params))                                                              \
    X(void, glFrontFace, (GLenum mode))                                                                                \
    X(void, glFrustum,                                                                                                 \
      (GLdouble left, GLdouble right, GLdouble bottom, GLdouble top, GLdouble near_val, GLdouble far_val))             \
    X(GLuint, glGenLists, (GLsizei range))                                                                             \
    X(void, glGenTextures, (GLsizei n, GLuint * textures))                                                             \
    X(void, glGetBooleanv, (GLenum pname, GLboolean * params))                                                         \
    X(void, glGetClipPlane, (GLenum plane, GLdouble * equation))                                                       \
    X(void, glGetDoublev, (GLenum pname, GLdouble * params))                                                           \
    X(GLenum, glGetError, (void))                                                                                      \
    X(void, glGetFloatv, (GLenum pname, GLfloat * params))                                                             \
    X(void, glGetIntegerv, (GLenum pname, GLint * params))                                                             \
    X(void, glGetLightfv, (GLenum light, GLenum pname, GLfloat * params))                                              \
    X(void, glGetLightiv, (GLenum light, GLenum pname, GLint * params))                                                \
    X(void, glGetMapdv, (GLenum target, GLenum query, GLdouble * v))                                                   \
    X(void, glGetMapfv, (GLenum target, GLenum query, GLfloat * v))                                                    \
    X(void, glGetMapiv, (GLenum target, GLenum query, GLint * v))                                                      \
    X(void, glGetMaterialfv, (GLenum face, GLenum pname, GLfloat * params))                                            \
    X(void, glGetMaterialiv, (GLenum face, GLenum pname, GLint * params))                                              \
    X(void, glGetPixelMapfv, (GLenum map, GLfloat * values))                                                           \
    X(void, glGetPixelMapuiv, (GLenum map, GLuint * values))                                                           \
    X(void, glGetPixelMapusv, (GLenum map, GLushort * values))                                                         \
    X(void, glGetPointerv, (GLenum pname, GLvoid * *params))                                                           \
    X(void, glGetPolygonStipple, (GLubyte * mask))                                                                     \
    X(const GLubyte*, glGetString, (GLenum name))                                                                      \
    X(void, glGetTexEnvfv, (GLenum target, GLenum pname, GLfloat * params))                                            \
    X(void, glGetTexEnviv, (GLenum target, GLenum pname, GLint * params))                                              \
    X(void, glGetTexGendv, (GLenum coord, GLenum pname, GLdouble * params))                                            \
    X(void, glGetTexGenfv, (GLenum coord, GLenum pname, GLfloat * params))                                             \
    X(void, glGetTexGeniv, (GLenum coord, GLenum pname, GLint * params))                                               \
    X(void, glGetTexImage, (GLenum target, GLint level, GLenum format, GLenum type, GLvoid * pixels))                  \
    X(void, glGetTexLevelParameterfv, (GLenum target, GLint level, GLenum pname, GLfloat * params))                    \
    X(void, glGetTexLevelParameteriv, (GLenum target, GLint level, GLenum pname, GLint * params))                      \
    X(void, glGetTexParameterfv, (GLenum target, GLenum pname, GLfloat * params))                                      \
    X(void, glGetTexParameteriv, (GLenum target, GLenum pname, GLint * params))                                        \
    X(void, glHint, (GLenum target, GLenum mode))                                                                      \
    X(void, glIndexMask, (GLuint mask))                                                                                \
    X(void, glIndexPointer, (GLenum type, GLsizei stride, const GLvoid* ptr))                                          \
    X(void, glIndexd, (GLdouble c))                                                                                    \
    X(void, glIndexdv, (const GLdouble* c))                                                                            \
    X(void, glIndexf, (GLfloat c))                                                                                     \
    X(void, glIndexfv, (const GLfloat* c))                                                                             \
    X(void, glIndexi, (GLint c))                                                                                       \
    X(void, glIndexiv, (const GLint* c))                                                                               \
    X(void, glIndexs, (GLshort c))                                                                                     \
    X(void, glIndexsv, (const GLshort* c))                                                                             \
    X(void, glIndexub, (GLubyte c))                                                                                    \
    X(void, glIndexubv, (const GLubyte* c))                                                                            \
    X(void, glInitNames, (void))                                                                                       \
    X(void, glInterleavedArrays, (GLenum format, GLsizei stride, const GLvoid* pointer))                               \
    X(GLboolean, glIsEnabled, (GLenum cap))                                                                            \
    X(GLboolean, glIsList, (GLuint list))                                                                              \
    X(GLboolean, glIsTexture, (GLuint texture))                                                                        \
    X(void, glLightModelf, (GLenum pname, GLfloat param))                                                              \
    X(void, glLightModelfv, (GLenum pname, const GLfloat* params))                                                     \
    X(void, glLightModeli, (GLenum pname, GLint param))                                                                \
    X(void, glLightModeliv, (GLenum pname, const GLint* params))                                                       \
    X(void, glLightf, (GLenum light, GLenum pname, GLfloat param))                                                     \
    X(void, glLightfv, (GLenum light, GLenum pname, const GLfloat* params))                                            \
    X(void, glLighti, (GLenum light, GLenum pname, GLint param))                                                       \
    X(void, glLightiv, (GLenum light, GLenum pname, const GLint* params))                                              \
    X(void, glLineStipple, (GLint factor, GLushort pattern))                                                           \
    X(void, glLineWidth, (GLfloat width))                                                                              \
    X(void, glListBase, (GLuint base))                                                                                 \
    X(void, glLoadIdentity, (void))                                                                                    \
    X(void, glLoadMatrixd, (const GLdouble* m))                                                                        \
    X(void, glLoadMatrixf, (const GLfloat* m))                                                                         \
    X(void, glLoadName, (GLuint name))                                                                                 \
    X(void, glLogicOp, (GLenum opcode))                                                                                \
    X(void, glMap1d, (GLenum target, GLdouble u1, GLdouble u2, GLint stride, GLint order, const GLdouble* points))     \
    X(void, glMap1f, (GLenum target, GLfloat u1, GLfloat u2, GLint stride, GLint order, const GLfloat* points))        \
    X(void, glMap2d,                                                                                                   \
      (GLenum target, GLdouble u1, GLdouble u2, GLint ustride, GLint uorder, GLdouble v1, GLdouble v2, GLint vstride,  \
       GLint vorder, const GLdouble* points))                                                                          \
    X(void, glMap2f,                                                                                                   \
      (GLenum target, GLfloat u1, GLfloat u2, GLint ustride, GLint uorder, GLfloat v1, GLfloat v2, GLint vstride,      \
       GLint vorder, const GLfloat* points))                                                                           \
    X(void, glMapGrid1d, (GLint un, GLdouble u1, GLdouble u2))                                                         \
    X(void, glMapGrid1f, (GLint un, GLfloat u1, GLfloat u2))                                                           \
    X(void, glMapGrid2d, (GLint un, GLdouble u1, GLdouble u2, GLint vn, GLdouble v1, GLdouble v2))                     \
    X(void, glMapGrid2f, (GLint un, GLfloat u1, GLfloat u2, GLint vn, GLfloat v1, GLfloat v2))                         \
    X(void, glMaterialf, (GLenum face, GLenum pname, GLfloat param))                                                   \
    X(void, glMaterialfv, (GLenum face, GLenum pname, const GLfloat* params))                                          \
    X(void, glMateriali, (GLenum face, GLenum pname, GLint param))                                                     \
    X(void, glMaterialiv, (GLenum face, GLenum pname, const GLint* params))                                            \
    X(void, glMatrixMode, (GLenum mode))                                                                               \
    X(void, glMultMatrixd, (const GLdouble* m))                                                                        \
    X(void, glMultMatrixf, (const GLfloat* m))                                                                         \
    X(void, glNewList, (GLuint list, GLenum mode))                                                                     \
    X(void, glNormal3b, (GLbyte nx, GLbyte ny, GLbyte nz))                                                             \
    X(void, glNormal3bv, (const GLbyte* v))                                                                            \
    X(void, glNormal3d, (GLdouble nx, GLdouble ny, GLdouble nz))                                                       \
    X(void, glNormal3dv, (const GLdouble* v))                                                                          \
    X(void, glNormal3f, (GLfloat nx, GLfloat ny, GLfloat nz))                                                          \
    X(void, glNormal3fv, (const GLfloat* v))                                                                           \
    X(void, glNormal3i, (GLint nx, GLint ny, GLint nz))                                                                \
    X(void, glNormal3iv, (const GLint* v))                                                                             \
    X(void, glNormal3s, (GLshort nx, GLshort ny, GLshort nz))                                                          \
    X(void, glNormal3sv, (const GLshort* v))                                                                           \
    X(void, glNormalPointer, (GLenum type, GLsizei stride, const GLvoid* ptr))                                         \
    X(void, glOrtho,                                                                                                   \
      (GLdouble left, GLdouble right, GLdouble bottom, GLdouble top, GLdouble near_val, GLdouble far_val))             \
    X(void, glPassThrough, (GLfloat token))                                                                            \
    X(void, glPixelMapfv, (GLenum map, GLsizei mapsize, const GLfloat* values))                                        \
    X(void, glPixelMapuiv, (GLenum map, GLsizei mapsize, const GLuint* values))                                        \
    X(void, glPixelMapusv, (GLenum map, GLsizei mapsize, const GLushort* values))                                      \
    X(void, glPixelStoref, (GLenum pname, GLfloat param))                                                              \
    X(void, glPixelStorei, (GLenum pname, GLint param))                                                                \
    X(void, glPixelTransferf, (GLenum pname, GLfloat param))                                                           \
    X(void, glPixelTransferi, (GLenum pname, GLint param))                                                             \
    X(void, glPixelZoom, (GLfloat xfactor, GLfloat yfactor))                                                           \
    X(void, glPointSize, (GLfloat size))                                                                               \
    X(void, glPolygonMode, (GLenum face, GLenum mode))                                                                 \
    X(void, glPolygonOffset, (GLfloat factor, GLfloat units))                                                          \
    X(void, glPolygonStipple, (const GLubyte* mask))                                                                   \
    X(void, glPopAttrib, (void))                                                                                       \
    X(void, glPopClientAttrib, (void))                                                                                 \
    X(void, glPopMatrix, (void))                                                                                       \
    X(void, glPopName, (void))                                                                                         \
    X(void, glPrioritizeTextures, (GLsizei n, const GLuint* textures, const GLclampf* priorities))                     \
    X(void, glPushAttrib, (GLbitfield mask))                                                                           \
    X(void, glPushClientAttrib, (GLbitfield mask))                                                                     \
    X(void, glPushMatrix, (void))                                                                                      \
    X(void, glPushName, (GLuint name))                                                                                 \
    X(void, glRasterPos2d, (GLdouble x, GLdouble y))                                                                   \
    X(void, glRasterPos2dv, (const GLdouble* v))                                                                       \
    X(void, glRasterPos2f, (GLfloat x, GLfloat y))                                                                     \
    X(void, glRasterPos2fv, (const GLfloat* v))                                                                        \
    X(void, glRasterPos2i, (GLint x, GLint y))                                                                         \
    X(void, glRasterPos2iv, (const GLint* v))                                                                          \
    X(void, glRasterPos2s, (GLshort x, GLshort y))                                                                     \
    X(void, glRasterPos2sv, (const GLshort* v))                                                                        \
    X(void, glRasterPos3d, (GLdouble x, GLdouble y, GLdouble z))                                                       \
    X(void, glRasterPos3dv, (const GLdouble* v))                                                                       \
    X(void, glRasterPos3f, (GLfloat x, GLfloat y, GLfloat z))                                                          \
    X(void, glRasterPos3fv, (const GLfloat* v))                                                                        \
    X(void, glRasterPos3i, (GLint x, GLint y, GLint z))                                                                \
    X(void, glRasterPos3iv, (const GLint* v))                                                                          \
    X(void, glRasterPos3s, (GLshort x, GLshort y, GLshort z))                                                          \
    X(void, glRasterPos3sv, (const GLshort* v))                                                                        \
    X(void, glRasterPos4d, (GLdouble x, GLdouble y, GLdouble z, GLdouble w))                                           \
    X(void, glRasterPos4dv, (const GLdouble* v))                                                                       \
    X(void, glRasterPos4f, (GLfloat x, GLfloat y, GLfloat z, GLfloat w))                                               \
    X(void, glRasterPos4fv, (const GLfloat* v))                                                                        \
    X(void, glRasterPos4i, (GLint x, GLint y, GLint z, GLint w))                                                       \
    X(void, glRasterPos4iv, (const GLint* v))                                                                          \
    X(void, glRasterPos4s, (GLshort x, GLshort y, GLshort z, GLshort w))                                               \
    X(void, glRasterPos4sv, (const GLshort* v))                                                                        \
    X(void, glReadBuffer, (GLenum mode))                                                                               \
    X(void, glReadPixels,                                                                                              \
      (GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type, GLvoid * pixels))                  \
    X(void, glRectd, (GLdouble x1, GLdouble y1, GLdouble x2, GLdouble y2))                                             \
    X(void, glRectdv, (const GLdouble* v1, const GLdouble* v2))                                                        \
    X(void, glRectf, (GLfloat x1, GLfloat y1, GLfloat x2, GLfloat y2))                                                 \
    X(void, glRectfv, (const GLfloat* v1, const GLfloat* v2))                                                          \
    X(void, glRecti, (GLint x1, GLint y1, GLint x2, GLint y2))                                                         \
    X(void, glRectiv, (const GLint* v1, const GLint* v2))                                                              \
    X(void, glRects, (GLshort x1, GLshort y1, GLshort x2, GLshort y2))                                                 \
    X(void, glRectsv, (const GLshort* v1, const GLshort* v2))                                                          \
    X(GLint, glRenderMode, (GLenum mode))                                                                              \
    X(void, glRotated, (GLdouble angle, GLdouble x, GLdouble y, GLdouble z))                                           \
    X(void, glRotatef, (GLfloat angle, GLfloat x, GLfloat y, GLfloat z))                                               \
    X(void, glScaled, (GLdouble x, GLdouble y, GLdouble z))                                                            \
    X(void, glScalef, (GLfloat x, GLfloat y, GLfloat z))                                                               \
    X(void, glScissor, (GLint x, GLint y, GLsizei width, GLsizei height))                                              \
    X(void, glSelectBuffer, (GLsizei size, GLuint * buffer))                                                           \
    X(void, glShadeModel, (GLenum mode))                                                                               \
    X(void, glStencilFunc, (GLenum func, GLint ref, GLuint mask))                                                      \
    X(void, glStencilMask, (GLuint mask))                                                                              \
    X(void, glStencilOp, (GLenum fail, GLenum zfail, GLenum zpass))                                                    \
    X(void, glTexCoord1d, (GLdouble s))                                                                                \
    X(void, glTexCoord1dv, (const GLdouble* v))                                                                        \
    X(void, glTexCoord1f, (GLfloat s))                                                                                 \
    X(void, glTexCoord1fv, (const GLfloat* v))                                                                         \
    X(void, glTexCoord1i, (GLint s))                                                                                   \
    X(void, glTexCoord1iv, (const GLint* v))                                                                           \
    X(void, glTexCoord1s, (GLshort s))                                                                                 \
    X(void, glTexCoord1sv, (const GLshort* v))                                                                         \
    X(void, glTexCoord2d, (GLdouble s, GLdouble t))                                                                    \
    X(void, glTexCoord2dv, (const GLdouble* v))                                                                        \
    X(void, glTexCoord2f, (GLfloat s, GLfloat t))                                                                      \
    X(void, glTexCoord2fv, (const GLfloat* v))                                                                         \
    X(void, glTexCoord2i, (GLint s, GLint t))                                                                          \
    X(void, glTexCoord2iv, (const GLint* v))                                                                           \
    X(void, glTexCoord2s, (GLshort s, GLshort t))                                                                      \
    X(void, glTexCoord2sv, (const GLshort* v))                                                                         \
    X(void, glTexCoord3d, (GLdouble s, GLdouble t, GLdouble r))                                                        \
    X(void, glTexCoord3dv, (const GLdouble* v))                                                                        \
    X(void, glTexCoord3f, (GLfloat s, GLfloat t, GLfloat r))                                                           \
    X(void, glTexCoord3fv, (const GLfloat* v))                                                                         \
    X(void, glTexCoord3i, (GLint s, GLint t, GLint r))                                                                 \
    X(void, glTexCoord3iv, (const GLint* v))                                                                           \
    X(void, glTexCoord3s, (GLshort s, GLshort t, GLshort r))                                                           \
    X(void, glTexCoord3sv, (const GLshort* v))                                                                         \
    X(void, glTexCoord4d, (GLdouble s, GLdouble t, GLdouble r, GLdouble q))                                            \
    X(void, glTexCoord4dv, (const GLdouble* v))                                                                        \
    X(void, glTexCoord4f, (GLfloat s, GLfloat t, GLfloat r, GLfloat q))                                                \
    X(void, glTexCoord4fv, (const GLfloat* v))                                                                         \
    X(void, glTexCoord4i, (GLint s, GLint t, GLint r, GLint q))                                                        \
    X(void, glTexCoord4iv, (const GLint* v))                                                                           \
    X(void, glTexCoord4s, (GLshort s, GLshort t, GLshort r, GLshort q))                                                \
    X(void, glTexCoord4sv, (const GLshort* v))                                                                         \
    X(void, glTexCoordPointer, (GLint size, GLenum type, GLsizei stride, const GLvoid* ptr))                           \
    X(void, glTexEnvf, (GLenum target, GLenum pname, GLfloat param))                                                   \
    X(void, glTexEnvfv, (GLenum target, GLenum pname, const GLfloat* params))                                          \
    X(void, glTexEnvi, (GLenum target, GLenum pname, GLint param))                                                     \
    X(void, glTexEnviv, (GLenum target, GLenum pname, const GLint* params))                                            \
    X(void, glTexGend, (GLenum coord, GLenum pname, GLdouble param))                                                   \
    X(void, glTexGendv, (GLenum coord, GLenum pname, const GLdouble* params))                                          \
    X(void, glTexGenf, (GLenum coord, GLenum pname, GLfloat param))                                                    \
    X(void, glTexGenfv, (GLenum coord, GLenum pname, const GLfloat* params))                                           \
    X(void, glTexGeni, (GLenum coord, GLenum pname, GLint param))                                                      \
    X(void, glTexGeniv, (GLenum coord, GLenum pname, const GLint* params))                                             \
    X(void, glTexImage1D,                                                                                              \
      (GLenum target, GLint level, GLint internalFormat, GLsizei width, GLint border, GLenum format, GLenum type,      \
       const GLvoid* pixels))                                                                                          \
    X(void, glTexImage2D,                                                                                              \
      (GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height, GLint border, GLenum format,   \
       GLenum type, const GLvoid* pixels))                                                                             \
    X(void, glTexParameterf, (GLenum target, GLenum pname, GLfloat param))                                             \
    X(void, glTexParameterfv, (GLenum target, GLenum pname, const GLfloat* params))                                    \
    X(void, glTexParameteri, (GLenum target, GLenum pname, GLint param))                                               \
    X(void, glTexParameteriv, (GLenum target, GLenum pname, const GLint* params))                                      \
    X(void, glTexSubImage1D,                                                                                           \
      (GLenum target, GLint level, GLint xoffset, GLsizei width, GLenum format, GLenum type, const GLvoid* pixels))    \
    X(void, glTexSubImage2D,                                                                                           \
      (GLenum target, GLint level, GLint xoffset, GLint yoffset, GLsizei width, GLsizei height, GLenum format,         \
       GLenum type, const GLvoid* pixels))                                                                             \
    X(void, glTranslated, (GLdouble x, GLdouble y, GLdouble z))                                                        \
    X(void, glTranslatef, (GLfloat x, GLfloat y, GLfloat z))                                                           \
    X(void, glVertex2d, (GLdouble x, GLdouble y))                                                                      \
    X(void, glVertex2dv, (const GLdouble* v))                                                                          \
    X(void, glVertex2f, (GLfloat x, GLfloat y))                                                                        \
    X(void, glVertex2fv, (const GLfloat* v))                                                                           \
    X(void, glVertex2i, (GLint x, GLint y))                                                                            \
    X(void, glVertex2iv, (const GLint* v))                                                                             \
    X(void, glVertex2s, (GLshort x, GLshort y))                                                                        \
    X(void, glVertex2sv, (const GLshort* v))                                                                           \
    X(void, glVertex3d, (GLdouble x, GLdouble y, GLdouble z))                                                          \
    X(void, glVertex3dv, (const GLdouble* v))                                                                          \
    X(void, glVertex3f, (GLfloat x, GLfloat y, GLfloat z))                                                             \
    X(void, glVertex3fv, (const GLfloat* v))                                                                           \
    X(void, glVertex3i, (GLint x, GLint y, GLint z))                                                                   \
    X(void, glVertex3iv, (const GLint* v))                                                                             \
    X(void, glVertex3s, (GLshort x, GLshort y, GLshort z))                                                             \
    X(void, glVertex3sv, (const GLshort* v))                                                                           \
    X(void, glVertex4d, (GLdouble x, GLdouble y, GLdouble z, GLdouble w))                                              \
    X(void, glVertex4dv, (const GLdouble* v))                                                                          \
    X(void, glVertex4f, (GLfloat x, GLfloat y, GLfloat z, GLfloat w))                                                  \
    X(void, glVertex4fv, (const GLfloat* v))                                                                           \
    X(void, glVertex4i, (GLint x, GLint y, GLint z, GLint w))                                                          \
    X(void, glVertex4iv, (const GLint* v))                                                                             \
    X(void, glVertex4s, (GLshort x, GLshort y, GLshort z, GLshort w))                                                  \
    X(void, glVertex4sv, (const GLshort* v))                                                                           \
    X(void, glVertexPointer, (GLint size, GLenum type, GLsizei stride, const GLvoid* ptr))                             \
    X(void, glViewport, (GLint x, GLint y, GLsizei width, GLsizei height))

// The window-system functions, in binding order.
using HDC = uintptr_t;   // a device context: 0 none
using HGLRC = uintptr_t; // a rendering context: 0 none

// The 40-byte pixel-format record.
struct SPixelFormatDescriptor {
    // Size of the record in bytes, 40 here, as the assertion below the structure fixes. The wgl
    // convention has the caller fill it in, so that the receiver knows which layout it was given.
    uint16_t nSize;
    // Version of the record layout; the wgl convention uses 1. Together with nSize it fills the
    // first four bytes, which leaves dwFlags aligned at offset 4 without padding.
    uint16_t nVersion;
    // A combination of the kPfd bits below. A fixed-width type is used because unsigned long is
    // eight bytes on 64-bit Linux, which would push every later field out of place.
    uint32_t dwFlags;
    // Holds kPfdTypeRgba or kPfdTypeColorIndex. It decides how the colour fields are read: with
    // RGBA the channel widths and shifts describe the pixel, with colour index a pixel is a
    // palette entry.
    uint8_t iPixelType;
    // Total depth of the colour buffer, the figure by which the default table's 16, 24 and 32 bit
    // formats differ. It is a summary beside the per-channel widths, so a changed table row needs
    // both kept consistent.
    uint8_t cColorBits;
    // Width and position of each channel; a channel's mask is ((1 << bits) - 1) << shift. For
    // example, 5 red bits at shift 11 give 31 << 11 = 0xF800, the top five bits of a 16-bit pixel.
    // Declaration order is layout order here: these eight bytes occupy offsets 10 to 17.
    uint8_t cRedBits, cRedShift, cGreenBits, cGreenShift, cBlueBits, cBlueShift, cAlphaBits, cAlphaShift;
    // The accumulation buffer's total and its share per channel, for glAccum and glClearAccum.
    // Four channels of 16 bits make a total of 64; all zeros mean that the format has no
    // accumulation buffer.
    uint8_t cAccumBits, cAccumRedBits, cAccumGreenBits, cAccumBlueBits, cAccumAlphaBits;
    // Bits per pixel of the depth and stencil buffers and the number of auxiliary colour buffers.
    // Depth is the figure a renderer has to check: 16 bits distinguish 65536 steps and 24 bits
    // 16777216, so a shallower format makes near-coplanar surfaces flicker against each other.
    uint8_t cDepthBits, cStencilBits, cAuxBuffers;
    // Signed, unlike its neighbours, because the wgl convention numbers an underlay plane -1, the
    // main plane 0 and an overlay plane 1. The byte still occupies one place in the layout.
    int8_t iLayerType;
    // One byte that brings the next field to offset 28, a multiple of four. Removing it would make
    // the compiler insert padding in its place, and the fields after it would stay put only by
    // that accident.
    uint8_t bReserved;
    // Three four-byte masks at offsets 28, 32 and 36, which complete the 40 bytes. They belong to
    // layered pixel formats and must remain even where layers play no part, since the record's
    // size is part of the interface.
    uint32_t dwLayerMask, dwVisibleMask, dwDamageMask;
};
// Catches a changed field type, an added field or unexpected padding at compile time. The sum is 4
// bytes of size and version, 4 of flags, 20 single-byte fields and 12 of masks. The record crosses
// the interface through a raw pointer with a byte count, so without this check a mismatch would
// appear only as wrong values at run time.
static_assert(sizeof(SPixelFormatDescriptor) == 40, "the pixel-format record is 40 bytes");

// Bits for dwFlags, with the values of the Windows pixel-format record. The fixed uint32_t base
// lets a combination be stored there without a cast. For example, a double-buffered window format
// that supports OpenGL is 0x01 | 0x04 | 0x20 = 0x25. Setting kPfdGenericFormat as well gives 0x65,
// which without kPfdGenericAccelerated denotes the software renderer; a format drawn fully by the
// driver has neither bit. Test single bits with &, since comparing the whole value fails as soon
// as another flag is set.
enum : uint32_t {
    kPfdDoubleBuffer = 0x00000001,
    kPfdDrawToWindow = 0x00000004,
    kPfdDrawToBitmap = 0x00000008,
    kPfdSupportGdi = 0x00000010,
    kPfdSupportOpenGL = 0x00000020,
    kPfdGenericFormat = 0x00000040,
    kPfdNeedPalette = 0x00000080,
    kPfdNeedSystemPalette = 0x00000100,
    kPfdGenericAccelerated = 0x00001000,
};
// Two alternatives for iPixelType and not bits, so compare with == instead of &: kPfdTypeRgba is 0
// and a bit test for it could not succeed. The uint8_t base matches the field's width.
enum : uint8_t { kPfdTypeRgba = 0, kPfdTypeColorIndex = 1 };

using WglProc = void (*)();

// Each row reaches X as three arguments; the parentheses around the parameters keep their commas
// from splitting the row. An X that pastes them after a pointer declarator turns the last row into
// a pointer to a function taking HDC and returning int32_t. Rows are visited from top to bottom,
// so keep their order for any expansion that fills or reads a table by position. An int32_t result
// is a truth value for most rows, but a format index or count for the choose and describe
// pixel-format calls. The WglProc that wglGetProcAddress returns must be cast to the function's
// real signature before it is called.
#define TORVANE_WGL_FUNCTIONS(X)                                                                                       \
    X(int32_t, wglCopyContext, (HGLRC source, HGLRC destination, uint32_t mask))                                       \
    X(HGLRC, wglCreateContext, (HDC dc))                                                                               \
    X(HGLRC, wglCreateLayerContext, (HDC dc, int32_t layer))                                                           \
    X(int32_t, wglDeleteContext, (HGLRC context))                                                                      \
    X(HGLRC, wglGetCurrentContext, ())                                                                                 \
    X(HDC, wglGetCurrentDC, ())                                                                                        \
    X(WglProc, wglGetProcAddress, (const char* name))                                                                  \
    X(int32_t, wglMakeCurrent, (HDC dc, HGLRC context))                                                                \
    X(int32_t, wglShareLists, (HGLRC first, HGLRC second))                                                             \
    X(int32_t, wglDescribeLayerPlane, (HDC dc, int32_t format, int32_t layer, uint32_t bytes, void* out))              \
    X(int32_t, wglSetLayerPaletteEntries,                                                                              \
      (HDC dc, int32_t layer, int32_t start, int32_t count, const uint32_t* colours))                                  \
    X(int32_t, wglGetLayerPaletteEntries, (HDC dc, int32_t layer, int32_t start, int32_t count, uint32_t * colours))   \
    X(int32_t, wglRealizeLayerPalette, (HDC dc, int32_t layer, int32_t realize))                                       \
    X(int32_t, wglSwapLayerBuffers, (HDC dc, uint32_t planes))                                                         \
    X(int32_t, wglDescribePixelFormat, (HDC dc, int32_t format, uint32_t bytes, SPixelFormatDescriptor * out))         \
    X(int32_t, wglChoosePixelFormat, (HDC dc, const SPixelFormatDescriptor* wanted))                                   \
    X(int32_t, wglSetPixelFormat, (HDC dc, int32_t format, const SPixelFormatDescriptor* descriptor))                  \
    X(int32_t, wglSwapBuffers, (HDC dc))

// The entry points of the four extensions the renderer binds through wglGetProcAddress, each
// list in binding order.
#define TORVANE_GL_NV_REGISTER_COMBINERS(X)                                                                            \
    X(void, glCombinerParameterfvNV, (GLenum pname, const GLfloat* params))                                            \
    X(void, glCombinerParameterfNV, (GLenum pname, GLfloat param))                                                     \
    X(void, glCombinerParameterivNV, (GLenum pname, const GLint* params))                                              \
    X(void, glCombinerParameteriNV, (GLenum pname, GLint param))                                                       \
    X(void, glCombinerInputNV,                                                                                         \
      (GLenum stage, GLenum portion, GLenum variable, GLenum input, GLenum mapping, GLenum usage))                     \
    X(void, glCombinerOutputNV,                                                                                        \
      (GLenum stage, GLenum portion, GLenum abOutput, GLenum cdOutput, GLenum sumOutput, GLenum scale, GLenum bias,    \
       GLboolean abDot, GLboolean cdDot, GLboolean muxSum))                                                            \
    X(void, glFinalCombinerInputNV, (GLenum variable, GLenum input, GLenum mapping, GLenum usage))                     \
    X(void, glGetCombinerInputParameterfvNV,                                                                           \
      (GLenum stage, GLenum portion, GLenum variable, GLenum pname, GLfloat * params))                                 \
    X(void, glGetCombinerInputParameterivNV,                                                                           \
      (GLenum stage, GLenum portion, GLenum variable, GLenum pname, GLint * params))                                   \
    X(void, glGetCombinerOutputParameterfvNV, (GLenum stage, GLenum portion, GLenum pname, GLfloat * params))          \
    X(void, glGetCombinerOutputParameterivNV, (GLenum stage, GLenum portion, GLenum pname, GLint * params))            \
    X(void, glGetFinalCombinerInputParameterfvNV, (GLenum variable, GLenum pname, GLfloat * params))                   \
    X(void, glGetFinalCombinerInputParameterivNV, (GLenum variable, GLenum pname, GLint * params))

// Writes the eight rows for one coordinate count: double, float, int and short, each by value and
// by pointer. ## pastes n into both the function name and the name of the argument macro, so n
// must be a literal 1, 2, 3 or 4. With n = 2 the first row becomes X(void, glMultiTexCoord2dARB,
// (GLenum target, GLdouble s, GLdouble t)). The pointer forms carry no length; the digit in the
// name says how many elements are read. Using TORVANE_GL_ARGS before its definition works because
// a macro body is expanded where it is used.
#define TORVANE_GL_MULTITEXCOORD(X, n, args)                                                                           \
    X(void, glMultiTexCoord##n##dARB, (GLenum target, TORVANE_GL_ARGS##n(GLdouble)))                                   \
    X(void, glMultiTexCoord##n##dvARB, (GLenum target, const GLdouble* v))                                             \
    X(void, glMultiTexCoord##n##fARB, (GLenum target, TORVANE_GL_ARGS##n(GLfloat)))                                    \
    X(void, glMultiTexCoord##n##fvARB, (GLenum target, const GLfloat* v))                                              \
    X(void, glMultiTexCoord##n##iARB, (GLenum target, TORVANE_GL_ARGS##n(GLint)))                                      \
    X(void, glMultiTexCoord##n##ivARB, (GLenum target, const GLint* v))                                                \
    X(void, glMultiTexCoord##n##sARB, (GLenum target, TORVANE_GL_ARGS##n(GLshort)))                                    \
    X(void, glMultiTexCoord##n##svARB, (GLenum target, const GLshort* v))
// Parameter list for one coordinate, with T replaced by the scalar type. OpenGL fills in what is
// not given: t and r become 0 and q becomes 1.
#define TORVANE_GL_ARGS1(T) T s
// The comma this expansion produces is harmless because it appears inside the parentheses of the
// row's parameter list, so X still receives three arguments. Only the capital T is replaced; the
// parameter named t is a different token.
#define TORVANE_GL_ARGS2(T) T s, T t
// Adds the third coordinate, r. The names follow OpenGL's s, t, r, q order, which is also the
// element order of the matching pointer forms.
#define TORVANE_GL_ARGS3(T) T s, T t, T r
// Adds q, the divisor of the other coordinates in projective texturing. With s = 2 and q = 4 the
// texture is sampled at 0.5, so passing 0 for an unused q gives no usable position; the neutral
// value is 1.
#define TORVANE_GL_ARGS4(T) T s, T t, T r, T q
// Expands to 34 rows: four groups of eight coordinate functions, then the two unit selectors. The
// selectors act on different state. glActiveTextureARB chooses the unit for texture binding,
// environment and enables, while glClientActiveTextureARB chooses the unit whose coordinate array
// glTexCoordPointer and the client-state calls address. Code that draws from arrays on a second
// unit has to set both, and to set both back for code that assumes the first unit.
#define TORVANE_GL_ARB_MULTITEXTURE(X)                                                                                 \
    TORVANE_GL_MULTITEXCOORD(X, 1, )                                                                                   \
    TORVANE_GL_MULTITEXCOORD(X, 2, )                                                                                   \
    TORVANE_GL_MULTITEXCOORD(X, 3, )                                                                                   \
    TORVANE_GL_MULTITEXCOORD(X, 4, )                                                                                   \
    X(void, glActiveTextureARB, (GLenum texture))                                                                      \
    X(void, glClientActiveTextureARB, (GLenum texture))

// Seventeen rows: eight scalar types, each by value and by pointer, and one array pointer. The
// secondary colour is added after texturing, which allows a highlight that the texture does not
// darken. The entry points exist only where the driver offers the extension, so each looked-up
// pointer needs a null check before the group is used.
#define TORVANE_GL_EXT_SECONDARY_COLOR(X)                                                                              \
    X(void, glSecondaryColor3bEXT, (GLbyte red, GLbyte green, GLbyte blue))                                            \
    X(void, glSecondaryColor3bvEXT, (const GLbyte* v))                                                                 \
    X(void, glSecondaryColor3dEXT, (GLdouble red, GLdouble green, GLdouble blue))                                      \
    X(void, glSecondaryColor3dvEXT, (const GLdouble* v))                                                               \
    X(void, glSecondaryColor3fEXT, (GLfloat red, GLfloat green, GLfloat blue))                                         \
    X(void, glSecondaryColor3fvEXT, (const GLfloat* v))                                                                \
    X(void, glSecondaryColor3iEXT, (GLint red, GLint green, GLint blue))                                               \
    X(void, glSecondaryColor3ivEXT, (const GLint* v))                                                                  \
    X(void, glSecondaryColor3sEXT, (GLshort red, GLshort green, GLshort blue))                                         \
    X(void, glSecondaryColor3svEXT, (const GLshort* v))                                                                \
    X(void, glSecondaryColor3ubEXT, (GLubyte red, GLubyte green, GLubyte blue))                                        \
    X(void, glSecondaryColor3ubvEXT, (const GLubyte* v))                                                               \
    X(void, glSecondaryColor3uiEXT, (GLuint red, GLuint green, GLuint blue))                                           \
    X(void, glSecondaryColor3uivEXT, (const GLuint* v))                                                                \
    X(void, glSecondaryColor3usEXT, (GLushort red, GLushort green, GLushort blue))                                     \
    X(void, glSecondaryColor3usvEXT, (const GLushort* v))                                                              \
    X(void, glSecondaryColorPointerEXT, (GLint size, GLenum type, GLsizei stride, const void* pointer))

// Supplies a fog distance per vertex in place of the fragment's depth. The values take effect only
// while kGlFogCoordinateSource is set to kGlFogCoordinate; otherwise they are accepted and
// ignored. There are only double and float forms, so the type passed to glFogCoordPointerEXT has
// to be one of those two.
#define TORVANE_GL_EXT_FOG_COORD(X)                                                                                    \
    X(void, glFogCoorddEXT, (GLdouble coord))                                                                          \
    X(void, glFogCoorddvEXT, (const GLdouble* coord))                                                                  \
    X(void, glFogCoordfEXT, (GLfloat coord))                                                                           \
    X(void, glFogCoordfvEXT, (const GLfloat* coord))                                                                   \
    X(void, glFogCoordPointerEXT, (GLenum type, GLsizei stride, const void* pointer))

// Enough to create, fill, map and delete buffers. The usual sequence is to generate a name, bind
// it, give it storage with glBufferDataARB and then map it, as mapping acts on the bound buffer
// and needs existing storage. glMapBufferARB returns null on failure. The buffer must be unmapped
// before drawing from it, and a false result from glUnmapBufferARB means that the contents were
// lost and have to be written again.
#define TORVANE_GL_ARB_VERTEX_BUFFER_OBJECT(X)                                                                         \
    X(void, glBindBufferARB, (GLenum target, GLuint buffer))                                                           \
    X(void, glDeleteBuffersARB, (GLsizei n, const GLuint* buffers))                                                    \
    X(void, glGenBuffersARB, (GLsizei n, GLuint * buffers))                                                            \
    X(void, glBufferDataARB, (GLenum target, GLsizeiptrARB size, const void* data, GLenum usage))                      \
    X(void*, glMapBufferARB, (GLenum target, GLenum access))                                                           \
    X(GLboolean, glUnmapBufferARB, (GLenum target))

// The numbers the renderer passes (those of the OpenGL headers).
enum : GLenum {
    // What glGetError returns when nothing is recorded. Each call returns one recorded error and
    // clears it, so errors left by earlier code must be drained before a call can be blamed for
    // its own. It must not be called between glBegin and glEnd.
    kGlNoError = 0,
    // Every three vertices form a separate triangle and an incomplete remainder is ignored: a
    // count of 8 draws two triangles and drops two vertices.
    kGlTriangles = 0x0004,
    // All triangles share the first vertex, so n vertices give n - 2 triangles. Four corners of a
    // quad become (0, 1, 2) and (0, 2, 3), and they must be listed in order around the outline.
    kGlTriangleFan = 0x0006,
    // Passes a fragment whose depth is less than or equal to the stored one. The equal case is
    // what lets a second pass over identical geometry draw on top of the first; OpenGL's initial
    // comparison, less, would reject it.
    kGlLequal = 0x0203,
    // Passes every fragment but still writes depth if the depth mask allows it. This differs from
    // disabling kGlDepthTest, which stops depth writes as well.
    kGlAlways = 0x0207,
    // A blend factor equal to the incoming alpha. If the colour has already been multiplied by
    // alpha, kGlOne is the right source factor, since this one would apply alpha twice.
    kGlSrcAlpha = 0x0302,
    // Usually the destination factor beside kGlSrcAlpha. With alpha 0.25, a source of 200 over a
    // destination of 100 gives 200 * 0.25 + 100 * 0.75 = 125. The result depends on drawing order,
    // so overlapping translucent surfaces are drawn from back to front.
    kGlOneMinusSrcAlpha = 0x0303,
    // As the source factor with kGlZero as the destination factor, this multiplies the new colour
    // by the stored one: 0.5 over 0.8 leaves 0.4. White then leaves the picture unchanged and
    // black clears it.
    kGlDstColor = 0x0306,
    // Switch for glEnable and glDisable. It turns fog on as a whole; the fog parameters keep their
    // values while it is off and can be set in either state.
    kGlFog = 0x0B60,
    // Used by the exponential fog modes only. In linear mode the value is stored but has no
    // effect, and a negative one is an error.
    kGlFogDensity = 0x0B62,
    // Distance at which linear fog begins. The unfogged share is (end - distance) / (end - start),
    // so with start 100 and end 500 a fragment at 200 keeps 300 / 400 = 0.75 of its colour.
    kGlFogStart = 0x0B63,
    // Distance from which linear fog hides the surface completely. It must differ from the start,
    // because their difference is the divisor of the fog equation.
    kGlFogEnd = 0x0B64,
    // Chooses the fog equation through glFogi. kGlLinear below doubles as its linear mode,
    // although it is otherwise a texture filter; the initial mode is exponential.
    kGlFogMode = 0x0B65,
    // Takes four components, so it must go through glFogfv or glFogiv with an array of four; the
    // single-value forms reject it. Distant geometry blends into the background only if the clear
    // colour matches.
    kGlFogColor = 0x0B66,
    // Switch for glEnable and glDisable. It is off in a new context, and while it is off depth is
    // neither compared nor written.
    kGlDepthTest = 0x0B71,
    // A query name for glGetBooleanv; the state itself is set with glDepthMask. The mask also
    // governs glClear: with depth writes off, clearing kGlDepthBufferBit leaves the old depths in
    // place, so turn writes on before the clear.
    kGlDepthWritemask = 0x0B72,
    // A query name: glGetIntegerv returns the current comparison, for example 0x0203 for
    // kGlLequal. It is not a switch for glEnable, and the value is changed through glDepthFunc.
    kGlDepthFunc = 0x0B74,
    // On in a new context, unlike most switches here, so code that wants exact colours has to
    // disable it. Its effect shows mainly with few colour bits, such as a 16-bit format.
    kGlDither = 0x0BD0,
    // Switch for glEnable and glDisable. While it is off the incoming colour replaces the stored
    // one, whatever factors glBlendFunc last set.
    kGlBlend = 0x0BE2,
    // Query name of the destination factor. Read it together with kGlBlendSrc to save blending,
    // since glBlendFunc sets both and cannot restore one alone.
    kGlBlendDst = 0x0BE0,
    // Query name of the source factor, which is the first argument of glBlendFunc. The numbers of
    // the two queries run the other way round from the arguments, so they are easy to swap when
    // restoring.
    kGlBlendSrc = 0x0BE1,
    // Makes the material follow the current colour while lighting is on. Choose the face and
    // property with glColorMaterial before enabling it, or the current colour at once overwrites
    // the property selected earlier.
    kGlColorMaterial = 0x0B57,
    // Query name that returns kGlFlat or kGlSmooth; the state is set with the function
    // glShadeModel and not with glEnable.
    kGlShadeModel = 0x0B54,
    // Row alignment in memory for pixels read back, for example by glReadPixels; the initial value
    // is 4. A 5-pixel RGB row is 15 bytes but occupies 16, so a tightly sized buffer is overrun
    // unless this is set to 1. Only 1, 2, 4 and 8 are accepted.
    kGlPackAlignment = 0x0D05,
    // The same rule for pixels passed in, as by glTexImage2D. A tightly packed 3-pixel RGB row has
    // 9 bytes, but at the initial alignment of 4 the next row is read from byte 12, which skews
    // the picture and reads past the end. Four-byte pixels are unaffected at that setting.
    kGlUnpackAlignment = 0x0CF5,
    // Serves both as a switch for glEnable and as a target for glBindTexture, glTexImage2D and
    // glTexParameteri. The switch belongs to the active texture unit, so enabling it on one unit
    // leaves the others as they were.
    kGlTexture2D = 0x0DE1,
    // One byte per component, for pixel data and colour arrays. A kGlRgba pixel with this type is
    // four bytes in red, green, blue, alpha order, whatever the machine's byte order.
    kGlUnsignedByte = 0x1401,
    // Index type for glDrawElements, matching GLushort arrays. The count argument is a number of
    // indices and not of bytes.
    kGlUnsignedShort = 0x1403,
    // Component type for vertex, texture coordinate and fog coordinate arrays. A stride of 0 means
    // tightly packed, so three-component positions then lie 12 bytes apart.
    kGlFloat = 0x1406,
    // Selects the matrix that takes object space to eye space. The selection lasts until the next
    // glMatrixMode, so code that changes it for the projection should switch back before loading a
    // view.
    kGlModelview = 0x1700,
    // Selects the matrix applied after the modelview one. Fog and lighting are worked out in eye
    // space, so a camera transform placed here instead of in the modelview matrix gives wrong
    // distances even if positions look right.
    kGlProjection = 0x1701,
    // Three components per pixel. As a pixel format it describes the caller's memory, where rows
    // may need kGlUnpackAlignment; as an internal format it leaves the stored precision to the
    // driver, and alpha reads as 1.
    kGlRgb = 0x1907,
    // Four components per pixel. Used as an internal format it keeps the alpha that blending with
    // kGlSrcAlpha depends on, though the number of bits remains the driver's choice.
    kGlRgba = 0x1908,
    // Each triangle takes one colour, that of its last vertex. In a fan this is the vertex newly
    // added by that triangle, so the shared first vertex contributes no colour.
    kGlFlat = 0x1D00,
    // Interpolates colours between vertices; this is the state of a new context.
    kGlSmooth = 0x1D01,
    // First of four consecutive names for glGetString. The string belongs to OpenGL and must not
    // be freed or changed, and the call needs a current rendering context.
    kGlVendor = 0x1F00,
    // Names the device or software rasteriser behind the current context. The text has no fixed
    // form, so it suits logs better than decisions about features.
    kGlRenderer = 0x1F01,
    // The string starts with major.minor, which may be followed by a driver's own text. Compare
    // the parts as numbers, because as text 1.10 would sort before 1.2.
    kGlVersion = 0x1F02,
    // A space-separated list of extension names. Match whole words: a plain substring search for
    // GL_EXT_texture also succeeds on GL_EXT_texture3D. Copy or search the text directly instead
    // of assuming a fixed buffer size, since drivers list hundreds of names.
    kGlExtensions = 0x1F03,
    // Multiplies the texture by the incoming colour, so a texel of 0.5 under a colour of 0.8 gives
    // 0.4. A current colour left over from earlier drawing therefore tints the texture; set white
    // to show it unchanged.
    kGlModulate = 0x2100,
    // The parameter name in glTexEnvi, between the target kGlTextureEnv and a value such as
    // kGlModulate. The setting belongs to the active texture unit and not to the bound texture.
    kGlTextureEnvMode = 0x2200,
    // The target argument of the glTexEnv functions. It is one digit away from the parameter name
    // above, and exchanging the two raises an invalid-enum error and leaves the state as it was.
    kGlTextureEnv = 0x2300,
    // Takes the single closest texel, with no blending and no use of mipmaps. It is valid for both
    // the magnification and the minification filter.
    kGlNearest = 0x2600,
    // Averages the four surrounding texels of a 2D texture, weighted by distance. As a
    // minification filter it reads the base level only. The same number selects linear fog when
    // passed as a fog mode.
    kGlLinear = 0x2601,
    // Takes the nearest texel in each of the two closest mipmap levels and blends them: at a level
    // of detail of 1.25 that is 0.75 of level 1 plus 0.25 of level 2. It is valid for minification
    // only and needs a complete mipmap chain; without one the texture is treated as if texturing
    // were off.
    kGlNearestMipmapLinear = 0x2702,
    // Filter for textures drawn larger than their size. It accepts kGlNearest or kGlLinear only,
    // as mipmaps hold nothing finer than the base level. The value is stored in the bound texture,
    // so bind first.
    kGlTextureMagFilter = 0x2800,
    // Filter for textures drawn smaller than their size. Its initial value uses mipmaps, so a
    // texture uploaded with a single level has to set this to kGlNearest or kGlLinear, or lower
    // kGlTextureMaxLevel, before it can be sampled.
    kGlTextureMinFilter = 0x2801,
    // Treatment of s outside 0..1, stored per texture; the initial value is kGlRepeat. It is
    // independent of the t direction, so both need setting when neither edge should wrap.
    kGlTextureWrapS = 0x2802,
    // The same for t. A texture that tiles horizontally but has a distinct top and bottom repeats
    // in s and clamps here.
    kGlTextureWrapT = 0x2803,
    // Limits coordinates to 0..1. With kGlLinear, sampling exactly at the edge averages in the
    // border colour, which can show as a faint seam between adjoining tiles.
    kGlClamp = 0x2900,
    // Highest mipmap level that may be used, initially 1000. A 64 by 64 texture needs levels 0 to
    // 6 to be complete, but with this set to 3 levels 0 to 3 are enough. The parameter arrived
    // after OpenGL 1.1, so a driver limited to that version rejects it.
    kGlTextureMaxLevel = 0x813D,
    // Keeps only the fractional part of a coordinate: 2.25 samples at 0.25 and -0.25 at 0.75.
    // Linear filtering then also blends across opposite edges, which shows on pictures that do not
    // tile.
    kGlRepeat = 0x2901,
    // Passed to glEnableClientState, not to glEnable. Without it array drawing produces nothing,
    // because the position completes a vertex. Set the pointer first, as the draw call reads
    // whatever address was last given.
    kGlVertexArray = 0x8074,
    // Takes colours from glColorPointer instead of the current colour. After drawing with it
    // enabled the current colour is undefined, so set one before drawing anything that relies on
    // it.
    kGlColorArray = 0x8076,
    // Enables the coordinate array of the unit chosen by glClientActiveTextureARB. Each unit has
    // its own switch; one left on from an earlier draw still reads its old pointer and may run
    // beyond memory that has since been freed.
    kGlTextureCoordArray = 0x8078,
    // Query name that returns the texture bound to kGlTexture2D on the active unit, with 0 for the
    // default texture. It lets a helper restore the binding it disturbs.
    kGlTextureBinding2D = 0x8069,
    // Parameter name for glFogi that selects where the fog distance comes from. Its initial
    // setting is the fragment's depth, so calls that supply coordinates have no visible effect
    // until it is changed.
    kGlFogCoordinateSource = 0x8450,
    // The value that selects explicit coordinates. They feed the same equation as depth would, so
    // the start and end distances must be in the units of the supplied coordinates.
    kGlFogCoordinate = 0x8451,
    // Client-state switch for the array given to glFogCoordPointerEXT. While it is off, all
    // vertices of an array draw share the current fog coordinate.
    kGlFogCoordinateArray = 0x8457,
    // Switch for glEnable, valid only where the driver has the register combiners extension. While
    // it is on, the combiner stages replace the texture environment, so modes set through
    // kGlTextureEnvMode do nothing until it is turned off again.
    kGlRegisterCombinersNV = 0x8522,
    // Target for vertex data. While a buffer is bound here, the pointer argument of
    // glVertexPointer and its relatives is a byte offset into it: a position at 0 and a colour at
    // byte 12 are passed as those numbers cast to pointers. The binding is recorded when the
    // pointer call is made, so bind first, and bind 0 before giving a real memory address.
    kGlArrayBuffer = 0x8892,
    // Access mode for glMapBufferARB. The mapped memory may be written but not read: reading gives
    // undefined values and can be very slow, so build a vertex elsewhere if its earlier contents
    // are needed.
    kGlWriteOnly = 0x88B9,
    // Usage hint for glBufferDataARB: data written once and drawn a few times. It affects
    // placement and speed, not correctness. Calling with null data and this hint gives the buffer
    // fresh, uninitialised storage, which avoids waiting for draws still using the old contents.
    kGlStreamDraw = 0x88E0,
};
// Combine both with | to clear in one call: 0x0100 | 0x4000 = 0x4100. The scissor rectangle and
// the write masks limit glClear, while the viewport does not, so a leftover scissor leaves part of
// the window uncleared.
enum : GLbitfield { kGlDepthBufferBit = 0x00000100, kGlColorBufferBit = 0x00004000 };
// The blend factors that ignore colour and alpha. Kept in an enumeration with a signed base, they
// convert without a cast both to the GLenum arguments of glBlendFunc and to GLint values such as a
// pixel alignment of 1. The pair kGlOne, kGlZero as source and destination equals blending
// switched off.
enum : GLint { kGlZero = 0, kGlOne = 1 };

// The library: null unless the name is "opengl32.dll" (case ignored) and the system's driver
// can be loaded. Each open holds the driver until its close.
struct SOpenGLLibrary;
// Null is the sole failure result and does not say which condition failed. The library's type is
// incomplete here, so callers can only store the pointer and pass it on. Each successful call
// needs its own CloseOpenGLLibrary: after two opens and one close the driver is still held.
SOpenGLLibrary* OpenOpenGLLibrary(const char* fileName);
// Ends the hold taken by one open. Delete rendering contexts first and drop pointers obtained from
// FindOpenGLEntryPoint, since once the last hold is gone the driver code behind them may be
// unloaded. Neither the handle nor those pointers should be used afterwards.
void CloseOpenGLLibrary(SOpenGLLibrary* library);
// An entry point of the library by name: one of the OpenGL 1.1 functions or of the
// window-system functions; null for any other name.
void* FindOpenGLEntryPoint(SOpenGLLibrary* library, const char* name);

// The device context of the main window (0 when there is none); release it when done.
HDC GetWindowDeviceContext(IWindowSystem& window);
// Pairs with one GetWindowDeviceContext. The handle is a plain integer passed by value, so the
// caller's copy keeps its old number; set it to 0 to avoid using it again. Release it after the
// last buffer swap or gamma change that needs it.
void ReleaseWindowDeviceContext(HDC dc);
// Sets the pixel format of the context's window (wglSetPixelFormat does the same); 0 for an
// index outside the table.
int32_t SetPixelFormat(HDC dc, int32_t format, const SPixelFormatDescriptor* descriptor);
// Loads the three 256-entry gamma ramps (red, green, blue, 0..65535) of the context's window;
// 0 when the window system refuses.
int32_t SetDeviceGammaRamp(HDC dc, const uint16_t* ramps);

// The emulated pixel-format table of every device context (format index i is entry i - 1). By
// default: double-buffered RGBA formats drawn by the driver at 16, 24 and 32 colour bits, the
// same three as generic (software) formats, and a few that a renderer must pass over
// (single-buffered, colour index, with too shallow a depth buffer). Tests may change it.
std::vector<SPixelFormatDescriptor>& OpenGLPixelFormats();
// Puts the default rows back, the counterpart of editing the table through the reference above. A
// test that alters it should call this at its end, because the table is shared and the next user
// would otherwise choose from changed formats. Do not keep pointers or iterators to rows across
// the call, as refilling a vector can invalidate them.
void ResetOpenGLPixelFormats();

} // namespace opengl
