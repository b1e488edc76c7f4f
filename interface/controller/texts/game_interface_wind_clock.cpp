// The wind, clock and end-mission texts of the interface: the console strip shows the wind's
// strength and the compass sector it blows from, and the time of day in the 12-hour form of
// the language; the mission globe asks the end-mission question.

#include "interface/controller/game_interface.h"

#include "core/text/translation.h"

#include <cmath>
#include <cstdlib>

namespace {

// The byte angle of atan(i / 256) for i = 0..256 (T[256] = 32).
int32_t OctantAngle(int32_t i)
{
    return static_cast<int32_t>(std::lround(std::atan(i / 256.0) * 128.0 / 3.14159265358979323846));
}

std::u16string Formatted(const char* key, int a, int b, int arguments)
{
    CRefWString text;
    const char16_t* format = Translate(key);
    if (arguments == 1)
        text.Format(format, a);
    else
        text.Format(format, a, b);
    const char16_t* shown = text.GetText();
    return shown != nullptr ? std::u16string(shown) : std::u16string();
}

} // namespace

int32_t WindDirection(int32_t x, int32_t y)
{
    if (y == 0)
        return x >= 0 ? 64 : 192;
    if (x == 0)
        return y < 0 ? 0 : 128;
    const int64_t ax = std::llabs(x);
    const int64_t ay = std::llabs(y);
    const bool xGreater = ax > ay;
    const int32_t t = OctantAngle(static_cast<int32_t>(256 * (xGreater ? ay : ax) / (xGreater ? ax : ay)));
    if (x > 0 && y > 0)
        return xGreater ? 64 + t : 128 - t;
    if (x > 0)
        return xGreater ? 64 - t : t;
    if (y > 0)
        return xGreater ? 192 - t : 128 + t;
    return xGreater ? 192 + t : (256 - t) & 255;
}

const char* WindDirectionKey(int32_t direction)
{
    static const char* const kNames[8] = {"translateWindDirectionS",  "translateWindDirectionSW",
                                          "translateWindDirectionW",  "translateWindDirectionNW",
                                          "translateWindDirectionN",  "translateWindDirectionNE",
                                          "translateWindDirectionE",  "translateWindDirectionSE"};
    return kNames[((direction + 16) & 255) / 32];
}

std::u16string CGameInterface::FormatWindText(int speed, int32_t x, int32_t y)
{
    std::u16string text = Formatted("translateWindFormat", speed, 0, 1);
    text += u' ';
    text += Translate(WindDirectionKey(WindDirection(x, y)));
    return text;
}

std::u16string CGameInterface::FormatClockText(int hour, int minute)
{
    if (hour < 12)
        return Formatted("translateClockTimeAM", hour, minute, 2);
    return Formatted("translateClockTimePM", hour == 12 ? 12 : hour - 12, minute, 2);
}

CRefWString CGameInterface::GetEndMissionQuestion() { return CRefWString(Translate("translateEndMissionQuestion")); }
