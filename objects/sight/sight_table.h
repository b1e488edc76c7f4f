#pragma once
// The sight circle: for each radius 0..31 (in 4x4-tile cells) and each row offset -32..32, the
// span of column offsets that lie within the circle. Sight passes and object searches walk
// these spans instead of testing every cell of a square.
//
// Radius 1 is a 3 x 3 square rather than the plus shape the circle rule gives, so that the
// smallest sight still covers the diagonal neighbours.

#include <cstdint>

constexpr int kSightRadiusLimit = 31;
constexpr int kSightRowOffsetLimit = 32;

// Column offsets of one row, both stored plus 32; an empty row holds {0, -1}.
struct SSightSpan {
    int32_t left;
    int32_t right;
};

// The span of row offset dy (-32..32) for a radius; radii outside 0..31 are clamped first, and
// rows outside -32..32 are empty.
SSightSpan GetSightSpan(int radius, int dy);

// A sight or search radius brought into the table: below 0 counts as 0, above 31 as 31.
constexpr int ClampSightRadius(int radius)
{
    return radius < 0 ? 0 : (radius > kSightRadiusLimit ? kSightRadiusLimit : radius);
}

// A rectangle of cells; right and bottom are exclusive.
struct SCellRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// The cells of the sight circle of a radius (clamped to 0..31) around a centre cell, clipped to a
// rectangle: rows Top() to Bottom(), and in row y the columns Left(y) to Right(y) (none when
// Left(y) > Right(y)).
class CCellCircle {
public:
    CCellCircle(int centreX, int centreY, int radius, const SCellRect& clip)
        : m_centreX(centreX), m_centreY(centreY), m_radius(ClampSightRadius(radius)), m_clip(clip)
    {
    }
    int Radius() const { return m_radius; }
    int Top() const { return m_centreY - m_radius > m_clip.top ? m_centreY - m_radius : m_clip.top; }
    int Bottom() const { return m_centreY + m_radius < m_clip.bottom - 1 ? m_centreY + m_radius : m_clip.bottom - 1; }
    int Left(int y) const
    {
        const int left = m_centreX + GetSightSpan(m_radius, y - m_centreY).left - kSightRowOffsetLimit;
        return left > m_clip.left ? left : m_clip.left;
    }
    int Right(int y) const
    {
        const int right = m_centreX + GetSightSpan(m_radius, y - m_centreY).right - kSightRowOffsetLimit;
        return right < m_clip.right - 1 ? right : m_clip.right - 1;
    }

private:
    int m_centreX;
    int m_centreY;
    int m_radius;
    SCellRect m_clip;
};
