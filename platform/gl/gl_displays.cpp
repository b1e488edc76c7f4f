/*
 * Collects the displays, their areas and their modes from SDL. ListDisplays borrows the video
 * system: it starts it only when it is not running and then stops it again, leaving a running one
 * untouched.
 */
#include "platform/gl/gl_displays.h"

#include <SDL.h>

namespace {

SDisplaySize ToSize(const SDL_DisplayMode& mode)
{
    // The depth comes from the pixel format and counts colour bits, not storage: XRGB8888 gives
    // 24.
    return {mode.w, mode.h, mode.refresh_rate, int(SDL_BITSPERPIXEL(mode.format))};
}

void ToRect(const SDL_Rect& rect, int (&out)[4])
{
    // Right and bottom are exclusive: x 1920 with width 1280 gives a right edge of 3200.
    out[0] = rect.x;
    out[1] = rect.y;
    out[2] = rect.x + rect.w;
    out[3] = rect.y + rect.h;
}

} // namespace

std::vector<SDisplayInfo> ListDisplays()
{
    std::vector<SDisplayInfo> displays;
    const bool started = SDL_WasInit(SDL_INIT_VIDEO) == 0;
    // Termination signals keep their default action (see the window system).
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (started && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return displays;
    const int count = SDL_GetNumVideoDisplays();
    for (int i = 0; i < count; ++i) {
        SDisplayInfo info;
        info.index = i;
        const char* name = SDL_GetDisplayName(i);
        info.name = name != nullptr ? name : "";
        SDL_Rect rect;
        // A query that fails leaves its fields at zero, and the display is still listed.
        if (SDL_GetDisplayBounds(i, &rect) == 0)
            ToRect(rect, info.bounds);
        if (SDL_GetDisplayUsableBounds(i, &rect) == 0)
            ToRect(rect, info.usable);
        SDL_DisplayMode mode;
        if (SDL_GetDesktopDisplayMode(i, &mode) == 0)
            info.desktop = ToSize(mode);
        // SDL returns a negative number on error, which simply skips the loop.
        const int modes = SDL_GetNumDisplayModes(i);
        for (int m = 0; m < modes; ++m)
            if (SDL_GetDisplayMode(i, m, &mode) == 0)
                info.modes.push_back(ToSize(mode));
        displays.push_back(std::move(info));
    }
    if (started)
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return displays;
}
