// Groups of little-endian fields written and read in one call (map positions, rectangles).
#include "core/io/streams/stream.h"

#include <bit>

// The functions below hand the caller's array to the stream byte for byte, with no swapping, so
// the build stops on a machine of another byte order.
static_assert(std::endian::native == std::endian::little,
              "stream fields are written as they lie in memory, which must be little-endian");

int WriteShort3(CStream& stream, const int16_t values[3])
{
    // The array parameter is really a pointer, so its size is spelled out: 3 * 2 = 6 bytes.
    return stream.Write(values, 3 * sizeof(int16_t)).IsGood() ? 1 : 0;
}

int ReadShort3(CStream& stream, int16_t values[3]) { return stream.Read(values, 3 * sizeof(int16_t)).IsGood() ? 1 : 0; }

int WriteByte3(CStream& stream, const uint8_t values[3]) { return stream.Write(values, 3).IsGood() ? 1 : 0; }

int ReadByte3(CStream& stream, uint8_t values[3]) { return stream.Read(values, 3).IsGood() ? 1 : 0; }

int WriteInt4(CStream& stream, const int32_t values[4])
{
    return stream.Write(values, 4 * sizeof(int32_t)).IsGood() ? 1 : 0;
}

int ReadInt4(CStream& stream, int32_t values[4]) { return stream.Read(values, 4 * sizeof(int32_t)).IsGood() ? 1 : 0; }
