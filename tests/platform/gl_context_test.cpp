// The OpenGL layer on the SDL window (SDL_VIDEODRIVER=offscreen in the tests: Mesa's software
// rasteriser through EGL).
#include "platform/gl/gl_context.h"
#include "platform/gl/gl_displays.h"
#include "platform/window/main_window.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(GLContext, OpensOnTheMainWindowBindsEveryEntryPointAndDraws)
{
    std::unique_ptr<IWindowSystem> windows = CreateSdlWindowSystem();
    // The window has to exist before Open is called, since the context is made on the main window
    // of this window system.
    ASSERT_TRUE(windows->CreateMainWindow(64, 48, "GL test"));
    windows->ShowMainWindow();
    std::unique_ptr<CGLContext> context = CGLContext::Open(*windows);
    ASSERT_NE(context, nullptr);
    const SGLFunctions& gl = context->Functions();
    // Every listed entry point is bound.
    const void* const* pointers = reinterpret_cast<const void* const*>(&gl);
    // Reads the function table as a plain array of pointers. This holds only while SGLFunctions
    // contains nothing but function pointers, in the order of kGLFunctionNames; any other member
    // would shift the names reported or run past the table.
    for (int i = 0; i < kGLFunctionCount; ++i)
        EXPECT_NE(pointers[i], nullptr) << kGLFunctionNames[i];
    int width = 0, height = 0;
    context->GetDrawableSize(&width, &height);
    EXPECT_EQ(width, 64);
    EXPECT_EQ(height, 48);
    EXPECT_NE(std::strlen(context->VersionText()), 0u);

    gl.glViewport(0, 0, width, height);
    gl.glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    gl.glClear(GL_COLOR_BUFFER_BIT);
    uint8_t pixel[4] = {};
    // The pixel is read before SwapBuffers because the back buffer's contents are undefined after
    // a swap. Any point would do, as the clear covers the whole window.
    gl.glReadPixels(10, 10, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(pixel[0], 255);
    EXPECT_EQ(pixel[1], 0);
    EXPECT_EQ(pixel[2], 0);
    context->SwapBuffers();
}

TEST(GLContext, RefusesAWindowSystemWithoutAMainWindow)
{
    std::unique_ptr<IWindowSystem> windows = CreateSdlWindowSystem();
    // No main window was created, so Open must answer with null instead of a context.
    EXPECT_EQ(CGLContext::Open(*windows), nullptr);
}

TEST(GLDisplays, ListsAtLeastOneDisplayWithItsModes)
{
    const std::vector<SDisplayInfo> displays = ListDisplays();
    // An assertion that stops the test, because the lines below index the first display.
    ASSERT_FALSE(displays.empty());
    EXPECT_EQ(displays[0].index, 0);
    EXPECT_GT(displays[0].desktop.width, 0);
    EXPECT_GT(displays[0].bounds[2], displays[0].bounds[0]);
}

} // namespace
