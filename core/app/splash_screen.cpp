/*
 * Loads the start-up picture in the constructor and hands its pixels to the window system; Hide
 * later ends the showing. A failure on the way returns early, without a message.
 */
#include "core/app/splash_screen.h"

#include "core/text/resource_path.h"
#include "platform/file/disk.h"
#include "platform/settings/settings.h"
#include "platform/window/main_window.h"

#include <fstream>
#include <iterator>
#include <vector>

CSplashScreen::CSplashScreen(IWindowSystem& window, CSettings& settings, const std::string& programFolder)
    : m_window(window)
{
    if (settings.Section("Intro").ReadDword("ShowSplash", 1) == 0)
        return;
    // Set before the file is tried, so even without a picture Hide still calls HideSplash once.
    m_running = true;
    CRefString name;
    if (!LoadResourceString(kSplashFileNameId, &name))
        return;
    const std::string path = platform::ResolvePathNoCase((programFolder + name.GetText()).c_str());
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return;
    // The reader bounds the picture to 4096 x 4096; a larger file cannot be a usable one.
    constexpr std::streamoff kMaxFile = 54 + std::streamoff(kSplashMaxSide) * (kSplashMaxSide * 3 + 3);
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    // The limit is 54 header bytes plus 4096 rows of 12291 bytes. A failed tellg gives -1, which
    // the first test catches.
    if (size <= 0 || size > kMaxFile)
        return;
    in.seekg(0);
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    if (!in.read(reinterpret_cast<char*>(bytes.data()), size))
        return;
    SSplashImage image;
    if (!ReadSplashBmp(bytes.data(), bytes.size(), image))
        return;
    m_window.ShowSplash(image.width, image.height, image.pixels.data());
}

void CSplashScreen::Hide()
{
    if (!m_running)
        return;
    m_running = false;
    m_window.HideSplash();
}
