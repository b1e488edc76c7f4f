// "Editor.LoadBmp": reads an 8-bit BMP from the disk (relative to the current folder, not through
// the program's file system) and makes its bytes the map's heights.

#include "editor/heightmap_import.h"

#include "editor/terrain_grid_local.h"
#include "editor/editor_state.h"
#include "platform/file/native_file.h"
#include "world/game/world_slots.h"
#include "world/tiles/tile_planes.h"
#include "world/world.h"
#include "world/world_list.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A picture file larger than this is refused unread.
constexpr int64_t kLargestFile = 64 << 20;

// Puts four bytes together lowest first, so the result does not depend on the machine's byte
// order: 36 04 00 00 (hex) gives 1078. The top byte is made unsigned before its shift, since as an
// int it could run into the sign bit.
uint32_t Read32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }
uint16_t Read16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

} // namespace

// `out` is written only after every check has passed. Its `pixels` points into `data`, so the
// caller must keep that buffer alive as long as it uses the picture.
bool ReadHeightmapPicture(const uint8_t* data, size_t size, SHeightmapPicture* out)
{
    // 34 bytes reach to the end of the last header field read, the four bytes at 30.
    if (data == nullptr || size < 34)
        return false;
    if (Read16(data) != 0x4D42 || Read16(data + 28) != 8 || Read32(data + 30) != 0)
        return false;
    const uint32_t offset = Read32(data + 10);
    const auto width = static_cast<int32_t>(Read32(data + 18));
    const auto height = static_cast<int32_t>(Read32(data + 22));
    // INT32_MIN has no positive counterpart, so the negation below would overflow.
    if (width <= 0 || height == 0 || height == INT32_MIN)
        return false;
    const int32_t rows = height < 0 ? -height : height;
    // Rounds the width up to a multiple of four: 5 gives 8, 8 stays 8. The test below divides by
    // the stride first, so a huge row count is refused before the product could wrap.
    const size_t stride = (static_cast<size_t>(width) + 3) & ~static_cast<size_t>(3);
    // The rows used end with the last stored row's bytes of the picture; its padding may be cut.
    if (offset > size || (size - offset) / stride < static_cast<size_t>(rows - 1) ||
        size - offset - stride * static_cast<size_t>(rows - 1) < static_cast<size_t>(width))
        return false;
    out->pixels = data + offset;
    out->width = width;
    out->height = rows;
    out->topDown = height < 0;
    out->stride = stride;
    return true;
}

// Neither `name` nor `scale` is touched when the answer is false.
bool ParseHeightmapArguments(const char* arguments, char name[kHeightmapNameLimit + 1], int* scale)
{
    if (arguments == nullptr)
        return false;
    const char* p = arguments;
    while (*p == ' ' || *p == '\t')
        ++p;
    const char* start = p;
    while (*p != '\0' && std::isspace(static_cast<unsigned char>(*p)) == 0)
        ++p;
    const size_t length = static_cast<size_t>(p - start);
    if (length == 0)
        return false;
    std::string file(start, length);
    // "hill" becomes "hill.bmp". The length is tested after this, so the longest name and its
    // terminator exactly fill the caller's 20 bytes.
    if (file.find(".bmp") == std::string::npos)
        file += ".bmp";
    if (file.size() > kHeightmapNameLimit)
        return false;
    std::memcpy(name, file.c_str(), file.size() + 1);
    *scale = 16;
    int value = 0;
    // "hill 8" sets 8; with "hill" or "hill x" no number is read and 16 stays.
    if (std::sscanf(p, "%d", &value) == 1)
        *scale = value;
    return true;
}

int ApplyHeightmapPicture(const SHeightmapPicture& picture, int scale)
{
    CWorld* world = ::CurrentWorld();
    if (world == nullptr)
        return 0;
    const STileRect edit = world->rect;
    const int right = edit.right - edit.left, bottom = edit.bottom - edit.top;
    SWorldPlanes& planes = Planes();
    // Every cell starts level at 2048. The loops below begin at column 1 or later, so column 0 is
    // set only here.
    for (int y = 0; y < bottom; ++y)
        for (int x = 0; x < right; ++x) {
            const int i = TileIndex(edit.left + x, edit.top + y);
            planes.groundHeight[i] = 2048;
            planes.topHeight[0][i] = 2048;
            ReportEditorMapChange(editor_grid::kMapAltitude, edit.left + x, edit.top + y, 0);
        }
    // A picture taller than the map loses its top rows: of 300 rows on a map of 256, rows 44 to
    // 299 are used.
    const int xEnd = std::min(picture.width, right), yEnd = std::min(picture.height, bottom);
    // Grid row yEnd - 1 - k holds stored row k: the picture's bottom row lies on row yEnd - 1, and
    // the byte of column c goes to point c + 1.
    auto byteAt = [&](int y, int x) { return picture.At(picture.height - yEnd + y, x - 1); };
    // Starts above any byte value. Only bytes that land on the map are compared, so the lowest one
    // used comes out at 2048.
    int lowest = 1000;
    for (int y = 0; y < yEnd; ++y)
        for (int x = 1; x < xEnd; ++x)
            lowest = std::min(lowest, static_cast<int>(byteAt(y, x)));
    auto set = [&](int x, int y, int value) {
        editor_grid::StoreAltitude(edit.left + x, edit.top + y, std::clamp(value, kMinEditorAltitude, kMaxEditorAltitude));
    };
    // With lowest 20 and scale 16, byte 50 gives 2048 + 30 * 16 = 2528.
    for (int y = 0; y < yEnd; ++y)
        for (int x = 1; x < xEnd; ++x)
            set(x, y, 2048 + (byteAt(y, x) - lowest) * scale);
    // This must run before the rows below are filled, because they copy whole rows, widened part
    // included.
    if (picture.width < right && xEnd >= 1)
        for (int y = 0; y < yEnd; ++y)
            for (int x = xEnd; x < right; ++x)
                set(x, y, editor_grid::Altitude(edit.left + xEnd - 1, edit.top + y));
    // Each row copies the one above it, which carries the last covered row down to the edge.
    if (picture.height < bottom && yEnd >= 1)
        for (int y = yEnd; y < bottom; ++y)
            for (int x = 1; x < right; ++x)
                set(x, y, editor_grid::Altitude(edit.left + x, edit.top + y - 1));
    RefreshWorlds(world, 0);
    return 1;
}

// The arguments, file and header are all checked before the map is written. `data` must outlive
// the last call, as the picture only points into it.
int ImportHeightmapBmp(const char* arguments)
{
    char name[kHeightmapNameLimit + 1];
    int scale = 16;
    if (!ParseHeightmapArguments(arguments, name, &scale))
        return 0;
    platform::CNativeFile file;
    if (!file.Open(name, platform::EFileOpen::Read))
        return 0;
    const int64_t size = file.GetSize();
    if (size <= 0 || size > kLargestFile)
        return 0;
    std::vector<uint8_t> data(static_cast<size_t>(size));
    if (file.Read(data.data(), size) != size)
        return 0;
    file.Close();
    SHeightmapPicture picture;
    if (!ReadHeightmapPicture(data.data(), data.size(), &picture))
        return 0;
    return ApplyHeightmapPicture(picture, scale);
}
