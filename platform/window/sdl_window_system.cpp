// The window system on SDL2.
#include "platform/window/main_window.h"
#include "platform/window/clipboard_text.h"

#include "platform/gl/gl_context.h"
#include "platform/input/sdl_input_feed.h"

#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

// Drivers without a screen: message boxes would have nowhere to go (and a box that cannot show
// must not hold up a headless run).
bool IsHeadlessDriver(const char* name)
{
    return name != nullptr && (std::strcmp(name, "dummy") == 0 || std::strcmp(name, "offscreen") == 0);
}

class CSdlWindowSystem final : public IWindowSystem {
public:
    ~CSdlWindowSystem() override
    {
        DestroyWindow();
        if (m_videoStarted)
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    bool RegisterMainWindowClass() override { return StartVideo(); }
    std::string WhyNoWindows() const override { return m_videoError; }

    bool CreateMainWindow(int width, int height, const std::string& title) override
    {
        if (!StartVideo())
            return false;
        m_x = kDefaultX;
        m_y = kDefaultY;
        // The offscreen driver makes a window's drawing surface once, at the window's first
        // size, so there the start-up picture's window is replaced instead of resized.
        const char* driver = SDL_GetCurrentVideoDriver();
        const bool fixedSurface = driver != nullptr && std::strcmp(driver, "offscreen") == 0;
        m_width = width;
        m_height = height;
        m_active = false;
        if (m_window != nullptr && m_showingSplash && !fixedSurface) {
            // The start-up picture's window becomes the main window.
            SDL_SetWindowBordered(m_window, SDL_TRUE);
            SDL_SetWindowTitle(m_window, title.c_str());
            SDL_SetWindowSize(m_window, width, height);
            SDL_SetWindowPosition(m_window, m_x, m_y);
            m_showingSplash = false;
            return true;
        }
        DestroyWindow();
        m_showingSplash = false;
        m_window = CreateWindow(title.c_str(), m_x, m_y, width, height, SDL_WINDOW_HIDDEN);
        if (m_window == nullptr) {
            m_videoError = std::string("the main window cannot be made (") + SDL_GetError() + ")";
            return false;
        }
        return true;
    }

    bool HasMainWindow() const override { return m_window != nullptr && !m_showingSplash; }

    void ShowMainWindow() override
    {
        if (!HasMainWindow())
            return;
        SDL_ShowWindow(m_window);
        FillBlack();
        SDL_RaiseWindow(m_window);
        // Without a window manager nobody else gives the window the keyboard; with one, this
        // asks for what the manager gives a new window anyway. The focus event that follows
        // makes the window active.
        SDL_SetWindowInputFocus(m_window);
        // A driver without a screen has no focus to give: its window is active once shown.
        if (IsHeadlessDriver(SDL_GetCurrentVideoDriver()))
            Activate(true);
    }

    bool SetWindowedStyle() override
    {
        m_width = kDefaultWidth;
        m_height = kDefaultHeight;
        m_fullScreen = false;
        if (HasMainWindow()) {
            SDL_SetWindowFullscreen(m_window, 0);
            SDL_SetWindowBordered(m_window, SDL_TRUE);
            SDL_SetWindowSize(m_window, kDefaultWidth, kDefaultHeight);
            SDL_SetWindowPosition(m_window, kDefaultX, kDefaultY);
            SDL_ShowWindow(m_window);
        }
        return true;
    }

    bool SetFullscreenStyle() override
    {
        m_fullScreen = true;
        if (HasMainWindow()) {
            SDL_SetWindowBordered(m_window, SDL_FALSE);
            SDL_SetWindowFullscreen(m_window, SDL_WINDOW_FULLSCREEN_DESKTOP);
        }
        return true;
    }

    bool SetExclusiveDisplayMode(int width, int height, int bitDepth) override
    {
        if (!HasMainWindow() || width <= 0 || height <= 0)
            return false;
        const int display = SDL_GetWindowDisplayIndex(m_window);
        if (display < 0)
            return false;
        // A mode of exactly that size and depth; among several the one the display lists first
        // (its highest refresh rate).
        const int count = SDL_GetNumDisplayModes(display);
        for (int i = 0; i < count; ++i) {
            SDL_DisplayMode mode;
            if (SDL_GetDisplayMode(display, i, &mode) != 0 || mode.w != width || mode.h != height)
                continue;
            const int bits = SDL_BITSPERPIXEL(mode.format);
            if (!(bits == bitDepth || (bitDepth == 32 && bits == 24)))
                continue;
            if (SDL_SetWindowDisplayMode(m_window, &mode) != 0)
                return false;
            if (SDL_SetWindowFullscreen(m_window, SDL_WINDOW_FULLSCREEN) != 0) {
                SDL_SetWindowDisplayMode(m_window, nullptr);
                return false;
            }
            m_exclusive = true;
            return true;
        }
        return false;
    }

    void RestoreDisplayMode() override
    {
        if (!m_exclusive)
            return;
        m_exclusive = false;
        if (HasMainWindow())
            SDL_SetWindowFullscreen(m_window, 0);
    }

    bool SetClientSize(int width, int height) override
    {
        // SDL sizes windows by their client area, so borders and caption need no adjusting.
        m_width = width;
        m_height = height;
        if (HasMainWindow()) {
            SDL_SetWindowPosition(m_window, m_x, m_y);
            SDL_SetWindowSize(m_window, width, height);
        }
        return true;
    }

    void MoveMainWindow(int x, int y) override
    {
        m_x = x;
        m_y = y;
        m_width = kDefaultWidth;
        m_height = kDefaultHeight;
        if (HasMainWindow()) {
            SDL_SetWindowPosition(m_window, x, y);
            SDL_SetWindowSize(m_window, kDefaultWidth, kDefaultHeight);
        }
    }

    void BlockMouseMessages() override { m_blockMouse = true; }
    void UnblockMouseMessages() override { m_blockMouse = false; }
    void SetActivationHooks(SWindowActivationHooks hooks) override { m_hooks = std::move(hooks); }
    void SetInputDevices(CInputDevices* devices) override { m_input = devices; }

    void DrainMessages() override
    {
        if (!m_videoStarted)
            return;
        SDL_Event event;
        // A posted move or button ends the drain: what came after it waits for the next frame
        // (sdl_input.h).
        while (SDL_PollEvent(&event) != 0) {
            Handle(event);
            if (IsPostedMouseEvent(event))
                break;
        }
    }

    void ShowCursor(bool show) override
    {
        if (m_videoStarted)
            SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
    }

    bool SetClipboardText(const std::u16string& text) override
    {
        if (!m_videoStarted)
            return false;
        return SDL_SetClipboardText(Utf16ToUtf8(text).c_str()) == 0;
    }

    bool GetClipboardText(std::u16string* text) override
    {
        if (!m_videoStarted || SDL_HasClipboardText() != SDL_TRUE)
            return false;
        char* utf8 = SDL_GetClipboardText();
        if (utf8 == nullptr)
            return false;
        *text = Utf8ToUtf16(utf8);
        SDL_free(utf8);
        return true;
    }

    bool IsEscapeDown() override
    {
        if (!m_videoStarted)
            return false;
        SDL_PumpEvents();
        // A press since the last look counts as well as a key held down: a tap shorter than the
        // time between two looks (a picture apart, more on a slow machine) is up again by the
        // time the state is read. The presses stay queued for the message loop.
        bool pressed = false;
        SDL_Event events[64];
        const int count = SDL_PeepEvents(events, 64, SDL_PEEKEVENT, SDL_KEYDOWN, SDL_KEYDOWN);
        for (int i = 0; i < count; ++i) {
            const SDL_KeyboardEvent& key = events[i].key;
            // Each press counts once: later looks see it queued still.
            const uint64_t stamp = uint64_t(key.timestamp) + 1;
            if (key.keysym.scancode == SDL_SCANCODE_ESCAPE && key.repeat == 0 && stamp > m_escapePressSeen) {
                m_escapePressSeen = stamp;
                pressed = true;
            }
        }
        const Uint8* keys = SDL_GetKeyboardState(nullptr);
        return pressed || (keys != nullptr && keys[SDL_SCANCODE_ESCAPE] != 0);
    }

    void ShowMessageBox(const std::string& text, const std::string& caption, EMessageBoxIcon icon) override
    {
        // One line on the terminal: the box's lines joined.
        std::string line = caption + ": " + text;
        std::replace(line.begin(), line.end(), '\n', ' ');
        std::fprintf(stderr, "%s\n", line.c_str());
        std::fflush(stderr);
        const char* driver = m_videoStarted ? SDL_GetCurrentVideoDriver() : std::getenv("SDL_VIDEODRIVER");
        if (IsHeadlessDriver(driver))
            return;
        if (!m_videoStarted && std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr)
            return;
        Uint32 flags = icon == EMessageBoxIcon::Error ? SDL_MESSAGEBOX_ERROR : SDL_MESSAGEBOX_INFORMATION;
        SDL_ShowSimpleMessageBox(flags, caption.c_str(), text.c_str(), HasMainWindow() ? m_window : nullptr);
    }

    void ShowSplash(int width, int height, const uint8_t* bgrRowsBottomUp) override
    {
        if (width <= 0 || height <= 0 || bgrRowsBottomUp == nullptr || HasMainWindow() || !StartVideo())
            return;
        if (m_window == nullptr) {
            m_window = CreateWindow("", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                    SDL_WINDOW_BORDERLESS | SDL_WINDOW_SKIP_TASKBAR);
            if (m_window == nullptr)
                return;
        }
        m_showingSplash = true;
        // The picture's rows run from the bottom up; the screen's from the top down.
        const size_t row = size_t(width) * 3;
        std::vector<uint8_t> topDown(row * size_t(height));
        for (int y = 0; y < height; ++y)
            std::memcpy(topDown.data() + size_t(y) * row, bgrRowsBottomUp + size_t(height - 1 - y) * row, row);
        SDL_Surface* picture =
            SDL_CreateRGBSurfaceWithFormatFrom(topDown.data(), width, height, 24, int(row), SDL_PIXELFORMAT_BGR24);
        SDL_Surface* target = SDL_GetWindowSurface(m_window);
        if (picture != nullptr && target != nullptr) {
            SDL_BlitSurface(picture, nullptr, target, nullptr);
            SDL_UpdateWindowSurface(m_window);
        }
        if (picture != nullptr)
            SDL_FreeSurface(picture);
        SDL_ShowWindow(m_window);
    }

    void HideSplash() override
    {
        if (m_showingSplash) {
            DestroyWindow();
            m_showingSplash = false;
        }
    }

    bool IsSplashShown() const override { return m_showingSplash; }

    void* GetMainWindowHandle() override { return HasMainWindow() ? m_window : nullptr; }

private:
    // Windows are made able to take an OpenGL context (the start-up picture's window becomes
    // the main window); a video driver without OpenGL gets a plain window.
    static SDL_Window* CreateWindow(const char* title, int x, int y, int width, int height, Uint32 flags)
    {
        SDL_Window* window = nullptr;
        {
            CGLDriverAllocations driver;
            window = SDL_CreateWindow(title, x, y, width, height, flags | SDL_WINDOW_OPENGL);
        }
        if (window == nullptr)
            window = SDL_CreateWindow(title, x, y, width, height, flags);
        return window;
    }

    bool StartVideo()
    {
        if (m_videoStarted)
            return true;
        if (!m_videoError.empty())
            return false; // tried once: no display
        // The start-up picture and the black fill draw through window surfaces; those must not
        // make a renderer context of their own on a window that OpenGL draws in later.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        // SDL would turn SIGINT and SIGTERM into a quit event, which the game cannot tell from
        // the close box it ignores; the program takes those signals itself (quit_signals.h).
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        // Unless a driver is asked for by name (SDL_VIDEODRIVER: the headless runs), only the
        // display servers the environment names are tried: without one SDL would fall back on
        // a driver that shows nothing, and the game would run where nobody sees it.
        const char* asked = std::getenv("SDL_VIDEODRIVER");
        if (asked == nullptr || asked[0] == '\0') {
            std::string drivers;
            for (const auto& [variable, driver] :
                 {std::pair{"DISPLAY", "x11"}, std::pair{"WAYLAND_DISPLAY", "wayland"}})
                if (const char* value = std::getenv(variable); value != nullptr && value[0] != '\0')
                    drivers += (drivers.empty() ? "" : ",") + std::string(driver);
            if (drivers.empty()) {
                m_videoError = "there is no display (neither DISPLAY nor WAYLAND_DISPLAY is set)";
                return false;
            }
            SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
        }
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            m_videoError = std::string("the display cannot be opened (") + SDL_GetError() + ")";
            return false;
        }
        // The screen saver stays off while the game runs.
        SDL_DisableScreenSaver();
        PrepareGLWindowAttributes();
        m_videoStarted = true;
        return true;
    }

    void DestroyWindow()
    {
        if (m_window != nullptr)
            SDL_DestroyWindow(m_window);
        m_window = nullptr;
    }

    void FillBlack()
    {
        SDL_Surface* surface = SDL_GetWindowSurface(m_window);
        if (surface == nullptr)
            return;
        SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
        SDL_UpdateWindowSurface(m_window);
    }

    void Handle(const SDL_Event& event)
    {
        switch (event.type) {
        case SDL_QUIT:
            // The close box and Alt+F4: the game ends only through its own quit.
            return;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED)
                Activate(true);
            else if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST)
                Activate(false);
            else if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                KeepClientSize(event.window.data1, event.window.data2);
            return;
        case SDL_MOUSEBUTTONDOWN:
            // Without a window manager a click does not bring the keyboard: the window takes it,
            // and the click that asked for it counts already.
            if (!m_blockMouse && !m_active && m_window != nullptr && !IsHeadlessDriver(SDL_GetCurrentVideoDriver()) &&
                event.button.windowID == SDL_GetWindowID(m_window)) {
                SDL_SetWindowInputFocus(m_window);
                Activate(true);
            }
            FeedInput(event);
            return;
        default:
            FeedInput(event);
            return;
        }
    }

    // Keys and mouse events belong to the input layer; while the mouse block is set nothing of
    // the mouse is kept for it.
    void FeedInput(const SDL_Event& event)
    {
        if (m_blockMouse && (event.type == SDL_MOUSEMOTION || event.type == SDL_MOUSEBUTTONDOWN ||
                             event.type == SDL_MOUSEBUTTONUP || event.type == SDL_MOUSEWHEEL)) {
            SDL_FlushEvents(SDL_MOUSEMOTION, SDL_MOUSEWHEEL);
            return;
        }
        if (m_input != nullptr)
            FeedSdlInputEvent(*m_input, event);
    }

    // The window keeps the client size the game gave it: the game draws at that size, and a
    // window made larger by something else (there is no frame to drag; without a window manager
    // any program may resize it) would show the picture in a corner of black.
    void KeepClientSize(int width, int height)
    {
        if (m_fullScreen || m_exclusive || !HasMainWindow() || (width == m_width && height == m_height))
            return;
        SDL_SetWindowSize(m_window, m_width, m_height);
    }

    // Activation changes only: a focus event for the state the window is in already (the click
    // that took the focus came first) leaves the input as it is.
    void Activate(bool active)
    {
        if (active == m_active)
            return;
        m_active = active;
        if (m_hooks.setInputActive)
            m_hooks.setInputActive(active);
        const std::function<void()>& hook = active ? m_hooks.onActivate : m_hooks.onDeactivate;
        if (hook)
            hook();
    }

    SDL_Window* m_window = nullptr;
    bool m_videoStarted = false;
    uint64_t m_escapePressSeen = 0; // the timestamp + 1 of the last Escape press IsEscapeDown saw
    std::string m_videoError; // why video could not start, once it was tried
    bool m_showingSplash = false;
    bool m_exclusive = false; // the display mode was taken by SetExclusiveDisplayMode
    bool m_blockMouse = false;
    bool m_active = false; // has the input focus (or counts as having it)
    bool m_fullScreen = false;
    int m_x = kDefaultX;
    int m_y = kDefaultY;
    int m_width = kDefaultWidth; // the client size the game gave the window
    int m_height = kDefaultHeight;
    SWindowActivationHooks m_hooks;
    CInputDevices* m_input = nullptr;
};

} // namespace

std::unique_ptr<IWindowSystem> CreateSdlWindowSystem() { return std::make_unique<CSdlWindowSystem>(); }
