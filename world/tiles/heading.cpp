/*
 * Turns tile displacements into heading bytes with integer ratios and one table of arc tangents
 * for the first 45 degrees; the other octants are reached by mirroring around multiples of 64. The
 * two public functions use opposite zero directions: the same displacement gives results 128 steps
 * apart, so their values must not be mixed.
 */
#include "world/tiles/heading.h"

#include "world/tiles/footprint.h"

#include <cmath>
#include <cstdlib>

const std::array<uint8_t, 257>& AtanTable()
{
    // Built once on first use. It needs 257 entries because an exact diagonal gives the ratio 256,
    // whose entry is 32.
    static const std::array<uint8_t, 257> table = [] {
        std::array<uint8_t, 257> t{};
        const double pi = 3.14159265358979323846;
        for (int i = 0; i <= 256; ++i)
            t[i] = static_cast<uint8_t>(std::lround(std::atan(i / 256.0) * 128.0 / pi));
        return t;
    }();
    return table;
}

// The smaller side is always divided by the larger, which keeps the index within 0 to 256. A zero
// displacement gives 64.
int AngleOf(int dx, int dy)
{
    const std::array<uint8_t, 257>& t = AtanTable();
    int angle;
    if (dy == 0)
        angle = dx >= 0 ? 64 : 192;
    else if (dx == 0)
        angle = dy < 0 ? 0 : 128;
    else if (dx > 0 && dy > 0)
        angle = dx > dy ? 64 + t[256 * dy / dx] : 128 - t[256 * dx / dy];
    else if (dx > 0)
        angle = dx > -dy ? 64 - t[-256 * dy / dx] : t[256 * dx / -dy];
    else if (dy > 0)
        angle = -dx > dy ? 192 - t[256 * dy / -dx] : 128 + t[-256 * dx / dy];
    else
        angle = -dx > -dy ? 192 + t[256 * dy / dx] : 256 - t[256 * dx / dy];
    return angle & 255;
}

namespace {

int AlongColumn(int fromY, int targetY) { return targetY > fromY ? 0 : 128; }

int AlongRow(int fromX, int targetX) { return targetX > fromX ? 192 : 64; }

} // namespace

int HeadingTo(bool pointPlaced, uint32_t word, int x, int y, int targetX, int targetY)
{
    // Vertical contact is tried for all mask cells before horizontal contact, so it wins when the
    // target touches the footprint both ways.
    if (!pointPlaced) {
        const uint16_t mask = FootprintMask(word);
        const int left = x - FootprintColumnOffset(word);
        const int top = y - FootprintRowOffset(word);
        for (int i = 0; i < 16; ++i) {
            const int cx = left + i % 4;
            const int cy = top + i / 4;
            if ((mask & (0x8000u >> i)) && cx == targetX && std::abs(targetY - cy) == 1)
                return AlongColumn(cy, targetY);
        }
        for (int i = 0; i < 16; ++i) {
            const int cx = left + i % 4;
            const int cy = top + i / 4;
            if ((mask & (0x8000u >> i)) && cy == targetY && std::abs(targetX - cx) == 1)
                return AlongRow(cx, targetX);
        }
    }
    if (targetX == x)
        return AlongColumn(y, targetY);
    if (targetY == y)
        return AlongRow(x, targetX);

    // Both differences are nonzero here, since shared columns and rows returned above, so the
    // division is defined. For dx = 3, dy = 1 the ratio is 85, the table gives 13 and the heading
    // is 192 + 13 = 205.
    const int dx = targetX - x;
    const int dy = targetY - y;
    const int ax = std::abs(dx);
    const int ay = std::abs(dy);
    const int ratio = ax < ay ? ax * 256 / ay : ay * 256 / ax;
    const int a = AtanTable()[ratio];
    if (dx >= 0 && dy >= 0)
        return ax > ay ? 192 + a : (256 - a) & 0xFF;
    if (dx >= 0)
        return ay < ax ? 192 - a : 128 + a;
    if (dy >= 0)
        return ay < ax ? 64 - a : a;
    return ay < ax ? 64 + a : 128 - a;
}
