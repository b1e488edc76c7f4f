/*
 * Turns a rise and a horizontal length into a signed pitch byte by table lookup.
 */
#include "weapons/projectiles/flight_geometry.h"

#include "world/tiles/heading.h"

int ElevationOf(int v, int h)
{
    const std::array<uint8_t, 257>& t = AtanTable();
    if (v == 0)
        return 0;
    if (h <= 0)
        return v > 0 ? 64 : -64;
    // The smaller length is divided by the larger, keeping the index within 0 to 256: v 50 over h
    // 100 reads entry 128.
    if (v > 0)
        return v < h ? t[int64_t(v) * 256 / h] : 64 - t[int64_t(h) * 256 / v];
    // Widened before negation, since the lowest int has no positive counterpart.
    const int64_t u = -int64_t(v);
    return u < h ? -t[u * 256 / h] : t[int64_t(h) * 256 / u] - 64;
}
