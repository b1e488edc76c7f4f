// The main window on SDL2, with SDL's dummy video driver (no display server needed).
#include "platform/window/main_window.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The dummy driver loads no graphics libraries, whose allocations left at exit the
        // sanitizer build's leak checker would report.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        windows = CreateSdlWindowSystem();
        ASSERT_TRUE(windows->RegisterMainWindowClass());
    }

    // The only window SDL has, or null.
    static SDL_Window* TheWindow()
    {
        for (Uint32 id = 1; id < 64; ++id)
            if (SDL_Window* w = SDL_GetWindowFromID(id))
                return w;
        return nullptr;
    }

    static void PushWindowEvent(SDL_Window* window, Uint8 what)
    {
        SDL_Event event{};
        event.type = SDL_WINDOWEVENT;
        event.window.windowID = SDL_GetWindowID(window);
        event.window.event = what;
        ASSERT_EQ(SDL_PushEvent(&event), 1);
    }

    std::unique_ptr<IWindowSystem> windows;
};

TEST_F(MainWindowTest, SplashPictureIsDrawnTopDownAndBecomesTheMainWindow)
{
    // 2 x 2 picture, rows from the bottom: bottom row blue then green, top row red then white.
    const std::vector<uint8_t> picture = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
    windows->ShowSplash(2, 2, picture.data());
    ASSERT_TRUE(windows->IsSplashShown());
    EXPECT_FALSE(windows->HasMainWindow());
    SDL_Window* window = TheWindow();
    ASSERT_NE(window, nullptr);
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    EXPECT_EQ(w, 2);
    EXPECT_EQ(h, 2);

    SDL_Surface* surface = SDL_GetWindowSurface(window);
    ASSERT_NE(surface, nullptr);
    auto pixel = [&](int x, int y) {
        Uint32 value = 0;
        const uint8_t* p =
            static_cast<const uint8_t*>(surface->pixels) + y * surface->pitch + x * surface->format->BytesPerPixel;
        std::memcpy(&value, p, surface->format->BytesPerPixel);
        Uint8 r, g, b;
        SDL_GetRGB(value, surface->format, &r, &g, &b);
        return std::vector<int>{r, g, b};
    };
    EXPECT_EQ(pixel(0, 0), (std::vector<int>{255, 0, 0}));     // top left: red
    EXPECT_EQ(pixel(1, 0), (std::vector<int>{255, 255, 255})); // top right: white
    EXPECT_EQ(pixel(0, 1), (std::vector<int>{0, 0, 255}));     // bottom left: blue
    EXPECT_EQ(pixel(1, 1), (std::vector<int>{0, 255, 0}));     // bottom right: green

    // The main window takes over the picture's window.
    ASSERT_TRUE(windows->CreateMainWindow(640, 480, "Torvane"));
    EXPECT_FALSE(windows->IsSplashShown());
    EXPECT_TRUE(windows->HasMainWindow());
    EXPECT_EQ(TheWindow(), window);
    SDL_GetWindowSize(window, &w, &h);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
    EXPECT_STREQ(SDL_GetWindowTitle(window), "Torvane");
    // Hiding the picture later leaves the main window alone.
    windows->HideSplash();
    EXPECT_EQ(TheWindow(), window);
}

TEST_F(MainWindowTest, HiddenSplashClosesItsWindow)
{
    const std::vector<uint8_t> picture(3 * 4 * 4, 0x80);
    windows->ShowSplash(4, 4, picture.data());
    ASSERT_NE(TheWindow(), nullptr);
    windows->HideSplash();
    EXPECT_EQ(TheWindow(), nullptr);
    EXPECT_FALSE(windows->IsSplashShown());
}

TEST_F(MainWindowTest, CloseRequestsAreIgnoredAndFocusReachesTheHooks)
{
    ASSERT_TRUE(windows->CreateMainWindow(640, 480, "Torvane"));
    windows->ShowMainWindow();
    SDL_Window* window = TheWindow();
    ASSERT_NE(window, nullptr);
    std::vector<std::string> calls;
    windows->SetActivationHooks({[&](bool active) { calls.push_back(active ? "input on" : "input off"); },
                                 [&] { calls.push_back("activate"); }, [&] { calls.push_back("deactivate"); }});
    windows->DrainMessages();
    calls.clear();

    // The close box and Alt+F4.
    PushWindowEvent(window, SDL_WINDOWEVENT_CLOSE);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    ASSERT_EQ(SDL_PushEvent(&quit), 1);
    PushWindowEvent(window, SDL_WINDOWEVENT_FOCUS_LOST);
    PushWindowEvent(window, SDL_WINDOWEVENT_FOCUS_GAINED);
    windows->DrainMessages();
    EXPECT_TRUE(windows->HasMainWindow());
    EXPECT_EQ(TheWindow(), window);
    EXPECT_EQ(calls, (std::vector<std::string>{"input off", "deactivate", "input on", "activate"}));
}

// Escape skips an intro video: a tap that is already over when the program looks counts once.
TEST_F(MainWindowTest, AnEscapeTapBetweenTwoLooksIsSeenOnce)
{
    ASSERT_TRUE(windows->CreateMainWindow(640, 480, "Torvane"));
    windows->DrainMessages();
    EXPECT_FALSE(windows->IsEscapeDown());
    for (Uint32 type : {Uint32(SDL_KEYDOWN), Uint32(SDL_KEYUP)}) {
        SDL_Event key{};
        key.type = type;
        key.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        key.key.keysym.scancode = SDL_SCANCODE_ESCAPE;
        key.key.keysym.sym = SDLK_ESCAPE;
        ASSERT_EQ(SDL_PushEvent(&key), 1);
    }
    EXPECT_TRUE(windows->IsEscapeDown());
    EXPECT_FALSE(windows->IsEscapeDown()) << "the same press counts once";
    windows->DrainMessages();
    EXPECT_FALSE(windows->IsEscapeDown());
}

TEST_F(MainWindowTest, StylesAndSizes)
{
    ASSERT_TRUE(windows->CreateMainWindow(320, 200, "Torvane"));
    SDL_Window* window = TheWindow();
    ASSERT_NE(window, nullptr);
    int w = 0, h = 0;
    EXPECT_TRUE(windows->SetClientSize(640, 480));
    SDL_GetWindowSize(window, &w, &h);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
    EXPECT_TRUE(windows->SetClientSize(800, 600));
    EXPECT_TRUE(windows->SetWindowedStyle());
    SDL_GetWindowSize(window, &w, &h);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
    EXPECT_EQ(SDL_GetWindowFlags(window) & SDL_WINDOW_BORDERLESS, 0u);
}

} // namespace
