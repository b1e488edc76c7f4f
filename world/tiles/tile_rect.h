#pragma once
// STileRect: a rectangle of tiles in the shared planes; right and bottom are exclusive.

#include <cstdint>

struct STileRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;

    bool Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
    bool operator==(const STileRect&) const = default;
};

// The rule every world rectangle obeys before it is used: inside the 256 x 256 planes, all four
// sides on multiples of 16, and not empty. Rectangles from level files and saved games are
// checked with it, so that no pass over a world's tiles can leave the planes.
constexpr bool IsValidWorldRect(const STileRect& r)
{
    return r.left >= 0 && r.top >= 0 && r.right <= 256 && r.bottom <= 256 && r.left < r.right && r.top < r.bottom &&
           r.left % 16 == 0 && r.top % 16 == 0 && r.right % 16 == 0 && r.bottom % 16 == 0;
}
