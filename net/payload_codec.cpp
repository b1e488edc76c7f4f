/*
 * Packs and unpacks message payloads with zlib, or copies them unchanged when the mode bits 0xF000
 * are zero. Pack remakes its compressor only when the wanted level changes, and Unpack makes its
 * decompressor at first use; otherwise both are reset and reused. Calls on one object share these
 * streams and must not overlap.
 */
#include "net/payload_codec.h"

#include <algorithm>

#include <zlib.h>

struct CPayloadCodec::SStreams {
    z_stream deflater{};
    z_stream inflater{};
    int deflateLevel = -1; // the level the compressor was made for; -1 none yet
    bool inflaterReady = false;

    // Ends only the streams whose init succeeded, which is what the two markers record.
    ~SStreams()
    {
        if (deflateLevel >= 0)
            deflateEnd(&deflater);
        if (inflaterReady)
            inflateEnd(&inflater);
    }
};

CPayloadCodec::CPayloadCodec() : m_streams(std::make_unique<SStreams>()) {}

CPayloadCodec::~CPayloadCodec() = default;

void CPayloadCodec::SetStreamMode(uint32_t mode) { m_mode = mode; }

bool CPayloadCodec::Pack(const uint8_t* raw, size_t size, std::vector<uint8_t>& out, size_t offset, size_t* length)
{
    *length = 0;
    const int level = static_cast<int>((m_mode & 0xF000) >> 12);
    if (level == 0) {
        if (out.size() < offset + size + 1)
            out.resize(offset + size + 1);
        std::copy(raw, raw + size, out.begin() + static_cast<std::ptrdiff_t>(offset));
        *length = size;
        return true;
    }
    SStreams& s = *m_streams;
    // Mode 0x6000 gives level 6. The four bits can hold up to 15, but zlib accepts at most 9, so
    // 10 to 15 become 9.
    const int wanted = level > 9 ? 9 : level;
    if (s.deflateLevel != wanted) {
        if (s.deflateLevel >= 0)
            deflateEnd(&s.deflater);
        s.deflater = z_stream{};
        // Marked as none before the init: after a failure the destructor must not end this stream,
        // and the next call has to try again.
        s.deflateLevel = -1;
        if (deflateInit(&s.deflater, wanted) != Z_OK)
            return false;
        s.deflateLevel = wanted;
    } else if (deflateReset(&s.deflater) != Z_OK) {
        return false;
    }
    // deflateBound is the worst case for this size, so one deflate call with Z_FINISH has room to
    // reach the end of the stream.
    const size_t bound = deflateBound(&s.deflater, static_cast<uLong>(size));
    if (out.size() < offset + bound + 1)
        out.resize(offset + bound + 1);
    s.deflater.next_in = const_cast<Bytef*>(raw);
    s.deflater.avail_in = static_cast<uInt>(size);
    s.deflater.next_out = out.data() + offset;
    s.deflater.avail_out = static_cast<uInt>(bound);
    if (deflate(&s.deflater, Z_FINISH) != Z_STREAM_END)
        return false;
    *length = bound - s.deflater.avail_out;
    return true;
}

bool CPayloadCodec::Unpack(const uint8_t* packed, size_t size, size_t limit, std::vector<uint8_t>& out, size_t* length)
{
    *length = 0;
    if ((m_mode & 0xF000) == 0) {
        if (size > limit)
            return false;
        if (out.size() < size)
            out.resize(size);
        std::copy(packed, packed + size, out.begin());
        *length = size;
        return true;
    }
    SStreams& s = *m_streams;
    if (!s.inflaterReady) {
        s.inflater = z_stream{};
        if (inflateInit(&s.inflater) != Z_OK)
            return false;
        s.inflaterReady = true;
    } else if (inflateReset(&s.inflater) != Z_OK) {
        return false;
    }
    if (out.size() < limit + 1)
        out.resize(limit + 1); // one byte more than allowed tells an oversized payload apart
    s.inflater.next_in = const_cast<Bytef*>(packed);
    s.inflater.avail_in = static_cast<uInt>(size);
    s.inflater.next_out = out.data();
    s.inflater.avail_out = static_cast<uInt>(limit + 1);
    const int result = inflate(&s.inflater, Z_FINISH);
    // With a limit of 100, avail_out starts at 101. A payload of 100 bytes leaves 1 and passes;
    // one of 101 leaves 0 and is refused, even though its stream ended properly.
    const size_t produced = limit + 1 - s.inflater.avail_out;
    if (result != Z_STREAM_END || produced > limit)
        return false;
    *length = produced;
    return true;
}
