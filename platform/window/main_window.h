#pragma once
// The game's one top-level window and the few window-system services around it: message boxes,
// the mouse cursor, the start-up picture and the Escape key during the intro videos.
//
// IWindowSystem is what the start-up and the frame loop use; CSdlWindowSystem is the real one on
// SDL2 (video used from the main thread only), tests give the start-up a recording fake.
//
// The window answers the system the way the game wants it to: the close box and Alt+F4 do
// nothing (the game ends through its "Quit" command), the screen saver stays off while the game
// runs, and mouse events are swallowed while the mouse block is set, so that clicks made during
// start-up never reach the interface. Keys still arrive.
//
// The window is active (its input is read) while it has the keyboard focus. It asks for the
// focus when shown and takes it when clicked, so that it gets the keys without a window manager
// as well; a headless driver's window is active once shown. It keeps the client size the game
// gives it, whoever else resizes it, since the game draws at that size.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class CInputDevices;

enum class EMessageBoxIcon { Error, Information };

// What the window tells its neighbours when it gains or loses the input focus.
struct SWindowActivationHooks {
    std::function<void(bool active)> setInputActive; // the input devices
    std::function<void()> onActivate;                // the renderer's slots; either may be empty
    std::function<void()> onDeactivate;
};

class IWindowSystem {
public:
    static constexpr int kDefaultX = 5;
    static constexpr int kDefaultY = 5;
    static constexpr int kDefaultWidth = 640;
    static constexpr int kDefaultHeight = 480;

    virtual ~IWindowSystem() = default;

    // Prepares the window system for the main window; true when it can make windows.
    virtual bool RegisterMainWindowClass() = 0;
    // Why it cannot (no display, for one) or why the main window could not be made, for a line
    // on the terminal; empty when nothing failed.
    virtual std::string WhyNoWindows() const { return {}; }
    // Makes the main window at (5, 5) with the client size and the title (UTF-8), replacing one
    // left from earlier; hidden until ShowMainWindow. False when no window could be made.
    virtual bool CreateMainWindow(int width, int height, const std::string& title) = 0;
    virtual bool HasMainWindow() const = 0;
    // Shows the window, draws it and gives it the input focus.
    virtual void ShowMainWindow() = 0;

    // The renderers' style and size operations; each returns true.
    virtual bool SetWindowedStyle() = 0;                   // caption and borders, 640 x 480 client area at (5, 5)
    virtual bool SetFullscreenStyle() = 0;                 // no caption, covering the screen
    virtual bool SetClientSize(int width, int height) = 0; // client area exactly that size
    virtual void MoveMainWindow(int x, int y) = 0;         // remembered for SetClientSize
    // The main window takes its display for itself at width x height and the bit depth (16 or
    // 32) at the display's default refresh rate; false, and the display as it was, when there is
    // no such mode or it cannot be set. RestoreDisplayMode gives the display back.
    virtual bool SetExclusiveDisplayMode(int /*width*/, int /*height*/, int /*bitDepth*/) { return false; }
    virtual void RestoreDisplayMode() {}

    virtual void BlockMouseMessages() = 0;
    virtual void UnblockMouseMessages() = 0;
    virtual void SetActivationHooks(SWindowActivationHooks hooks) = 0;

    // Takes and handles every queued window event; keyboard and mouse events go to the input
    // devices, when set, in the order they came (not owned; null: they are dropped).
    virtual void DrainMessages() = 0;
    virtual void SetInputDevices(CInputDevices* /*devices*/) {}
    virtual void ShowCursor(bool show) = 0;
    virtual bool IsEscapeDown() = 0;

    // A message box with an OK button (also written to stderr as one line, "caption: text" with
    // the text's lines joined, where a headless run shows it).
    virtual void ShowMessageBox(const std::string& text, const std::string& caption, EMessageBoxIcon icon) = 0;

    // Shows the start-up picture centred on the screen (blue, green, red per pixel, rows from
    // the bottom up, no padding); HideSplash takes it away. Showing the main window replaces it.
    virtual void ShowSplash(int width, int height, const uint8_t* bgrRowsBottomUp) = 0;
    virtual void HideSplash() = 0;
    virtual bool IsSplashShown() const = 0;

    // The clipboard as UTF-16 text (the system keeps UTF-8): SetClipboardText replaces its
    // content, false when it cannot; GetClipboardText answers false when it holds no text.
    virtual bool SetClipboardText(const std::u16string& /*text*/) { return false; }
    virtual bool GetClipboardText(std::u16string* /*text*/) { return false; }

    // The native main window the renderers open on (an SDL_Window for the SDL window system,
    // made able to take an OpenGL context); null without a main window. Only platform/ layers
    // look inside it.
    virtual void* GetMainWindowHandle() { return nullptr; }
};

// The window system on SDL2. SDL's video is started on first use and stopped when the object
// goes; the object must live on the main thread.
std::unique_ptr<IWindowSystem> CreateSdlWindowSystem();
