#pragma once
// The start-up picture: shown while the game starts when "Intro"/"ShowSplash" (default 1) is set,
// read from the program's own folder (not through the file system, which is not mounted yet)
// and drawn by the window system. A missing or unreadable picture only means no picture.

#include "core/app/splash_image.h"

#include <string>

class CSettings;
class IWindowSystem;

// The string id of the picture's file name.
constexpr uint32_t kSplashFileNameId = 5893;

class CSplashScreen {
public:
    // Reads the setting and, when it allows, the picture (programFolder ends with '/').
    CSplashScreen(IWindowSystem& window, CSettings& settings, const std::string& programFolder);
    // Takes the picture away (once; later calls do nothing).
    void Hide();
    bool IsRunning() const { return m_running; }

private:
    IWindowSystem& m_window;
    bool m_running = false;
};
