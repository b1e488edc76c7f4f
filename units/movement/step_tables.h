#pragma once
// The tables that ground and air steps share: the anchor points of a tile (where steps begin and
// end), the curve of a step from a border point into a direction, the straight path between the
// centre and each border point, and the duration factor of each curve.

#include <cstdint>

#include "units/movement/curve_points.h"

namespace StepTables {

// Border points of a tile in 1/256 tile: anchor d is where a step in direction d leaves the tile;
// anchor 8 is the centre.
struct SAnchor {
    uint8_t x, y;
};
inline constexpr SAnchor kAnchors[9] = {{128, 0}, {255, 128}, {128, 255}, {0, 128},  {0, 0},
                                        {255, 0}, {255, 255}, {0, 255},   {128, 128}};
inline constexpr int kCentre = 8;

inline constexpr uint8_t kStraight = 255;
inline constexpr uint8_t kStraightAcross = 254;
inline constexpr uint8_t kBackwards = 0x80;

// The step from border anchor a (row) into direction g (column): a curve code, 254 straight
// across, 255 into the centre first.
inline constexpr uint8_t kBorderCurve[8][8] = {
    {255, 3, 254, 179, 64, 0, 2, 66},        {131, 255, 19, 254, 82, 80, 16, 18},
    {254, 147, 255, 35, 34, 98, 96, 32},     {51, 254, 163, 255, 48, 50, 114, 112},
    {192, 210, 162, 176, 255, 1, 254, 177},  {128, 208, 226, 178, 129, 255, 17, 254},
    {130, 144, 224, 242, 254, 145, 255, 33}, {194, 146, 160, 240, 49, 254, 161, 255},
};
// The straight path from the centre to border anchor o (run backwards: from there to the centre).
inline constexpr uint8_t kCentreCurve[8] = {8, 24, 40, 56, 57, 9, 25, 41};

// Duration factor of a curve by its row; straight steps use 8, straight diagonals 11.
inline constexpr int kCurveFactor[CurvePoints::Rows] = {17, 10, 10, 15, 17, 17, 20, 17, 8, 8};

// The anchor (0..8) a point lies on, -1 for none.
inline int AnchorAt(int x, int y)
{
    for (int a = 0; a < 9; ++a)
        if ((x & 0xFF) == kAnchors[a].x && (y & 0xFF) == kAnchors[a].y)
            return a;
    return -1;
}

} // namespace StepTables
