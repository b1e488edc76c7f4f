/*
 * Inflates one zlib stream held in memory and reports how many input bytes it used, so a caller
 * can find what follows it.
 */
#include "io_helpers.h"

#include <zlib.h>

namespace iotest {

bool InflateOne(const uint8_t* data, size_t size, Bytes* out, size_t* used)
{
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return false;
    z.next_in = const_cast<Bytef*>(data);
    z.avail_in = static_cast<uInt>(size);
    out->clear();
    int result;
    do {
        uint8_t chunk[4096];
        z.next_out = chunk;
        z.avail_out = sizeof chunk;
        result = inflate(&z, Z_NO_FLUSH);
        out->insert(out->end(), chunk, chunk + (sizeof chunk - z.avail_out));
    } while (result == Z_OK);
    *used = size - z.avail_in;
    inflateEnd(&z);
    // Truncated or damaged input returns false, though out may already hold some bytes.
    return result == Z_STREAM_END;
}

} // namespace iotest
