#pragma once
// The angle and distance rules of projectile flight and weapon aiming, all integer and table
// based so that every machine computes the same bytes.
//   AngleOf (objects_special/targeted_effect.h): the heading byte of a vector.
//   ElevationOf (v, h): the signed pitch byte of a vertical difference v over a horizontal
//       length h >= 0, from the same arc tangent table.
//   Dist2: the larger plus half the smaller absolute value; Dist3: with the absolute values
//       sorted a >= b >= c, a + b/2 + c/4.
//   RoundProduct (table value, v): the product in floating point, rounded to single precision,
//       then to the nearest integer with ties to even.
// Pitch bytes are signed (64 straight up); headings are bytes (0 toward -y, 64 toward +x).

#include <cmath>
#include <cstdint>
#include <utility>

#include "objects/map_position.h"
#include "objects_special/targeted_effect.h"

int ElevationOf(int v, int h);

inline int Dist2(int dx, int dy)
{
    const int a = dx < 0 ? -dx : dx;
    const int b = dy < 0 ? -dy : dy;
    return a > b ? a + b / 2 : b + a / 2;
}

inline int Dist3(int dx, int dy, int dz)
{
    int a = dx < 0 ? -dx : dx;
    int b = dy < 0 ? -dy : dy;
    int c = dz < 0 ? -dz : dz;
    if (a < b)
        std::swap(a, b);
    if (b < c)
        std::swap(b, c);
    if (a < b)
        std::swap(a, b);
    return a + b / 2 + c / 4;
}

inline int RoundProduct(float tableValue, double v)
{
    const float product = float(double(tableValue) * v);
    return int(int32_t(uint32_t(uint64_t(std::llrint(double(product))))));
}

// Fixed-point sums wrap around at 32 bits, as the saved fields may hold any value.
inline int32_t WrapAdd(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }
inline int32_t WrapSub(int32_t a, int32_t b) { return int32_t(uint32_t(a) - uint32_t(b)); }
// 2 * d / n on 32 bits (the pitch step of a plan).
inline int32_t PitchStep(int32_t pitch, int elevation, int32_t n)
{
    return int32_t(uint32_t(uint64_t(2 * (int64_t(pitch) - int64_t(elevation) * 65536) / n)));
}

// The heading and pitch bytes of the tables as indices.
inline uint8_t AngleByte(int32_t fixedAngle) { return uint8_t(uint32_t(fixedAngle) >> 16); }
inline int SignedAngleByte(int32_t fixedAngle) { return int8_t(uint8_t(uint32_t(fixedAngle) >> 16)); }

// The 13-bit height of a z word.
inline int Height13(int z) { return z & 0x1FFF; }

// A position from fixed values (x 256); z below 0 (as a signed 16-bit word) becomes 0.
inline SMapPosition FromFixed(const int32_t fixed[3])
{
    SMapPosition p;
    p.x = uint16_t(fixed[0] >> 8);
    p.y = uint16_t(fixed[1] >> 8);
    const int16_t z = int16_t(uint16_t(fixed[2] >> 8));
    p.z = z < 0 ? 0 : uint16_t(z);
    return p;
}

inline void ToFixed(const SMapPosition& p, int32_t fixed[3])
{
    fixed[0] = int32_t(uint32_t(p.x) << 8);
    fixed[1] = int32_t(uint32_t(p.y) << 8);
    fixed[2] = int32_t(uint32_t(p.z) << 8);
}

// The steps a plan of distance d takes at the record's speed: at least one, and one for a record
// without a speed (which would otherwise divide by zero).
inline int32_t PlanSteps(int32_t distance, int32_t speed)
{
    if (speed == 0)
        return 1;
    const int32_t n = int32_t(uint32_t(distance) / uint32_t(speed));
    return n < 1 ? 1 : n;
}
