#pragma once
// "Editor.LoadBmp": an 8-bit grey-scale BMP picture as the map's height field. A pixel's byte is
// its height (the colour table is not used); rows are stored bottom row first, each padded to a
// multiple of four bytes.

#include <cstddef>
#include <cstdint>

// The longest file name the command takes (".bmp" included).
constexpr size_t kHeightmapNameLimit = 19;

// What the command reads of a file's header. Checked: "BM", 8 bits a pixel, no compression, a
// width above 0, a height other than 0 and pixel rows that lie within the file. A negative
// height (rows stored top row first) is taken as such.
struct SHeightmapPicture {
    const uint8_t* pixels = nullptr; // the first stored row
    int32_t width = 0;
    int32_t height = 0;  // rows, always positive
    bool topDown = false;
    size_t stride = 0;
    // The byte of picture row `row` (0 the top row) and column.
    uint8_t At(int row, int column) const
    {
        const size_t stored = topDown ? static_cast<size_t>(row) : static_cast<size_t>(height - 1 - row);
        return pixels[stored * stride + static_cast<size_t>(column)];
    }
};
// True when the file's bytes hold a picture the command reads.
bool ReadHeightmapPicture(const uint8_t* data, size_t size, SHeightmapPicture* out);

// The command's arguments: a file name (".bmp" appended when it does not contain it) and an
// optional integer scale (16 without one). False for no name or a name longer than the limit.
bool ParseHeightmapArguments(const char* arguments, char name[kHeightmapNameLimit + 1], int* scale);

// Sets the current world's altitudes from the picture: 2048 + (byte - lowest byte) x scale,
// clamped to 768..6719, the picture upright with its lower edge on the last row it covers; the
// margins right of and below a smaller picture repeat its last column and row. Then rebuilds the
// world's derived terrain. 1, or 0 (nothing changed) without a current world.
int ApplyHeightmapPicture(const SHeightmapPicture& picture, int scale);

// The console command: 1 on success, 0 when the arguments, the file or its header are refused
// (the map is then untouched).
int ImportHeightmapBmp(const char* arguments);
