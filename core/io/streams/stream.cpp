/*
 * Buffers bytes between callers and the raw operations of a derived stream, and runs them through
 * zlib when the mode asks for compression. Reads are served from m_buffer, which Fill refills by
 * RawRead, with inflate behind it for compressed data; writes collect there until FlushBuffer
 * sends them to RawWrite, through deflate if needed. The position is m_bufferStart plus m_cursor,
 * so code that drops or moves buffered bytes has to adjust both. An error stays in m_error and
 * stops later transfers, so a stream goes from Open through its transfers to Close, which clears
 * the error.
 */
#include "core/io/streams/stream.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>
#include <zlib.h>

CStreamRoot::~CStreamRoot() = default;

int CStreamRoot::Close()
{
    m_mode = 0;
    m_error = kStreamGood;
    return 1;
}

CStream::~CStream() { ReleaseState(); }

namespace {
// Compressed streams hand zlib, and take from it, chunks of this size: the compressor and the file
// see a few large calls instead of one every 512 bytes. The compressed bytes do not depend on it.
constexpr int kCompressedChunk = 32768;
} // namespace

void CStream::ReleaseState()
{
    // The direction bit picks the matching zlib end call, so this has to run before m_mode is
    // cleared. Nulling the pointers makes a second call, such as the destructor's after Close, do
    // nothing.
    if (m_zstream != nullptr) {
        if ((m_mode & kStreamWrite) != 0)
            deflateEnd(m_zstream);
        else
            inflateEnd(m_zstream);
        delete m_zstream;
        m_zstream = nullptr;
    }
    delete[] m_zbuffer;
    m_zbuffer = nullptr;
    delete[] m_buffer;
    m_buffer = nullptr;
}

int CStream::Open(uint32_t mode, int dataStart, int size)
{
    const uint32_t direction = mode & (kStreamRead | kStreamWrite);
    if (m_mode != 0 || m_error != kStreamGood || direction == 0 || direction == (kStreamRead | kStreamWrite) ||
        ((mode & kStreamText) != 0 && (mode & kStreamRandomAccess) != 0) ||
        ((mode & kStreamWrite) != 0 && dataStart != 0) || dataStart < 0) {
        m_error = kStreamFailed;
        return 0;
    }
    const bool compressed = (mode & kStreamCompressionMask) != 0;
    m_capacity = compressed ? (direction == kStreamRead ? kInflateBufferSize : kCompressedChunk) : kBufferSize;
    m_buffer = new (std::nothrow) uint8_t[m_capacity];
    if (m_buffer == nullptr) {
        m_error = kStreamFailed;
        return 0;
    }
    // For writing, m_valid is the room in the buffer rather than the data in it, so the test
    // m_cursor < m_valid serves both directions.
    m_valid = direction == kStreamWrite ? m_capacity : 0;
    m_cursor = 0;
    m_bufferStart = 0;
    m_size = size < 0 ? -1 : size;
    m_dataStart = dataStart;
    m_reposition = false;
    m_zcount = 0;
    m_zTaken = 0;
    m_zStreamEnd = -1;
    m_zEnded = false;
    if ((mode & kStreamCompressionMask) != 0) {
        m_zstream = new (std::nothrow) z_stream{};
        m_zbuffer = new (std::nothrow) uint8_t[kCompressedChunk];
        bool ok = m_zstream != nullptr && m_zbuffer != nullptr;
        // When writing, bits 12 to 15 of the mode are the deflate level: kStreamWriteCompressed,
        // 0x6002, gives 6. deflateInit refuses a level above 9, and Open then fails.
        if (ok && direction == kStreamRead)
            ok = inflateInit(m_zstream) == Z_OK;
        else if (ok)
            ok = deflateInit(m_zstream, static_cast<int>((mode >> 12) & 0xF)) == Z_OK;
        if (!ok) {
            // The zlib state was never initialised: free it without ending it.
            delete m_zstream;
            m_zstream = nullptr;
            ReleaseState();
            m_error = kStreamFailed;
            return 0;
        }
    }
    // The mode is set last, so a failure above leaves it 0 and IsGood false.
    m_mode = mode;
    return 1;
}

int CStream::Close()
{
    // A stream whose Open failed above ends here: the result is 0, but the error is cleared and
    // the stream can be opened again.
    if (m_mode == 0) {
        m_error = kStreamGood;
        return 0;
    }
    // After an error the buffered bytes are dropped, not written. The result below is taken before
    // the error is reset, so a failure of this last flush also gives 0.
    if ((m_mode & kStreamWrite) != 0 && m_error == kStreamGood)
        FlushBuffer(kFlushFinish);
    const int ok = m_error == kStreamGood ? 1 : 0;
    ReleaseState();
    m_mode = 0;
    m_error = kStreamGood;
    return ok;
}

// --- reading -------------------------------------------------------------------------------

int64_t CStream::GetMaxBytesLeft() const
{
    if (!IsCompressed())
        return GetBytesLeft();
    if ((m_mode & kStreamRead) == 0 || m_size < 0)
        return -1;
    // Deflate's largest expansion, and what the decompressor may hold back of a match it has
    // not handed out yet.
    constexpr int64_t kMaxInflateRatio = 1032;
    constexpr int64_t kHeldBack = 1 << 16;
    const int64_t buffered = std::max(m_valid - m_cursor, 0);
    if (m_zEnded)
        return buffered;
    const int64_t pending = m_zstream != nullptr ? int64_t(m_zstream->avail_in) : 0;
    // Bytes waiting in m_zbuffer are added through avail_in, because m_zTaken already counts them.
    // With 100 compressed bytes and none taken yet, the answer is 100 * 1032 + 65536 = 168736.
    const int64_t compressedLeft = std::max<int64_t>(int64_t(m_size) - m_zTaken, 0) + pending;
    return buffered + compressedLeft * kMaxInflateRatio + kHeldBack;
}

void CStream::Fill(int zflush)
{
    // The used bytes move into m_bufferStart before the cursor is cleared, which keeps GetPosition
    // unchanged. Callers come here with m_cursor at m_valid; unread bytes would be lost.
    m_bufferStart += m_cursor;
    m_cursor = 0;
    m_valid = 0;
    if (IsCompressed())
        m_valid = Inflate(m_buffer, m_capacity, zflush);
    else
        FillPlain();
}

void CStream::FillPlain()
{
    int64_t want = kBufferSize;
    // With a size of 700 and a medium that gives all it is asked for, the reads want 512 and then
    // 188 bytes, and the third finds nothing left and sets kStreamEnd.
    if (m_size >= 0)
        want = std::min<int64_t>(want, static_cast<int64_t>(m_size) - m_bufferStart);
    if (want <= 0) {
        m_error = kStreamEnd;
        return;
    }
    const int64_t at = static_cast<int64_t>(m_dataStart) + m_bufferStart;
    if (at > INT_MAX) {
        m_error = kStreamEnd;
        return;
    }
    int position = -1;
    // A sequential stream lets the medium run on from where it stands; it passes an absolute
    // position only for byte 0 of the medium or after Rewind or Seek set m_reposition.
    if ((m_mode & kStreamRandomAccess) != 0 || at == 0 || m_reposition)
        position = static_cast<int>(at);
    m_reposition = false;
    int n = static_cast<int>(want);
    const int state = RawRead(m_buffer, &n, position);
    if (state != kStreamGood) {
        m_error = state;
        return;
    }
    if (n <= 0 || n > want) {
        m_error = n == 0 ? kStreamEnd : kStreamFailed;
        return;
    }
    m_valid = n;
}

int CStream::Inflate(uint8_t* dst, int capacity, int zflush)
{
    if (m_zEnded) {
        m_error = kStreamEnd;
        return 0;
    }
    z_stream* z = m_zstream;
    z->next_out = dst;
    z->avail_out = static_cast<uInt>(capacity);
    // On a failure the bytes already produced are still handed out, with the error set.
    auto produced = [&] { return capacity - static_cast<int>(z->avail_out); };
    for (;;) {
        if (z->avail_in == 0) {
            int want = kCompressedChunk;
            if (m_size >= 0)
                want = std::min(want, m_size - m_zTaken);
            if (want <= 0) {
                m_error = kStreamEnd;
                return produced();
            }
            // The place in the medium follows from m_zTaken, since m_bufferStart counts
            // decompressed bytes.
            const int position = m_reposition ? m_dataStart + m_zTaken : -1;
            m_reposition = false;
            int n = want;
            const int state = RawRead(m_zbuffer, &n, position);
            if (state != kStreamGood) {
                m_error = state;
                return produced();
            }
            if (n <= 0 || n > want) {
                m_error = n == 0 ? kStreamEnd : kStreamFailed;
                return produced();
            }
            m_zTaken += n;
            z->next_in = m_zbuffer;
            z->avail_in = static_cast<uInt>(n);
        }
        const int result = inflate(z, zflush);
        if (result == Z_STREAM_END) {
            m_zEnded = true;
            // The last chunk may hold input that lies after the zlib stream. With 32768 bytes
            // taken and 768 unused, the stream ended at 32000.
            m_zStreamEnd = m_zTaken - static_cast<int>(z->avail_in);
        } else if (result != Z_OK) {
            m_error = kStreamFailed;
            return produced();
        }
        // Large reads go on until the caller's block is full or the zlib stream ends.
        if (produced() > 0 && (z->avail_out == 0 || m_zEnded || capacity <= m_capacity))
            return produced();
        // An end reached together with output is not reported yet: those bytes are returned and
        // the next call sets kStreamEnd. Only an end without output is reported at once.
        if (m_zEnded) {
            m_error = kStreamEnd;
            return 0;
        }
    }
}

CStream& CStream::Read(void* buffer, int count)
{
    int got;
    return ReadCounted(buffer, count, &got);
}

CStream& CStream::ReadCounted(void* buffer, int count, int* got)
{
    *got = 0;
    if (!IsGood())
        return *this;
    if ((m_mode & kStreamRead) == 0) {
        m_error = kStreamRefused;
        return *this;
    }
    auto* dst = static_cast<uint8_t*>(buffer);
    // Asked for 5000 bytes with 100 left in a compressed stream's buffer, the loop first copies
    // the 100, then inflates the other 4900 directly, as that is at least the 4096 of m_capacity.
    // If the data ends early, *got holds the part that was copied and the state is kStreamEnd.
    while (count > 0) {
        if (m_cursor >= m_valid && count >= m_capacity && IsCompressed()) {
            // Bulk reads of compressed data are decompressed straight into the caller's block.
            m_bufferStart += m_cursor;
            m_cursor = m_valid = 0;
            const int n = Inflate(dst, count, kFlushNone);
            // The count is added before the error is tested, so bytes produced ahead of a failure
            // still show in *got and in the position.
            m_bufferStart += n;
            dst += n;
            count -= n;
            *got += n;
            if (m_error != kStreamGood)
                break;
            continue;
        }
        if (m_cursor >= m_valid) {
            Fill(kFlushNone);
            if (m_error != kStreamGood)
                break;
            continue;
        }
        const int n = std::min(count, m_valid - m_cursor);
        std::memcpy(dst, m_buffer + m_cursor, static_cast<size_t>(n));
        m_cursor += n;
        dst += n;
        count -= n;
        *got += n;
    }
    return *this;
}

int CStream::PrepareRead()
{
    if (!IsGood())
        return 0;
    if ((m_mode & kStreamRead) == 0) {
        m_error = kStreamRefused;
        return 0;
    }
    if (m_cursor < m_valid)
        return 1;
    Fill(kFlushNone);
    return m_error == kStreamGood && m_cursor < m_valid ? 1 : 0;
}

CStream& CStream::GetByte(char* out)
{
    // Without a byte to give, *out is left untouched, so the caller has to test the state.
    if (PrepareRead() != 0)
        *out = static_cast<char>(m_buffer[m_cursor++]);
    return *this;
}

void CStream::Rewind()
{
    m_valid = 0;
    m_cursor = 0;
    m_bufferStart = 0;
    // The medium still stands behind the last block read, so the next raw read must be given an
    // absolute position.
    m_reposition = true;
    if (IsCompressed()) {
        inflateReset(m_zstream);
        // Input left from the old place would otherwise be inflated as if it were the start of the
        // data.
        m_zstream->avail_in = 0;
        m_zTaken = 0;
        m_zEnded = false;
    }
}

void CStream::SkipForward(int target)
{
    // If the data runs out before the target, Fill sets kStreamEnd and the loop stops there.
    while (m_error == kStreamGood && GetPosition() < target) {
        if (m_cursor >= m_valid) {
            Fill(kFlushNone);
            continue;
        }
        m_cursor += std::min(m_valid - m_cursor, target - GetPosition());
    }
}

CStream& CStream::Seek(int position, int whence)
{
    if (!IsGood())
        return *this;
    const bool random = (m_mode & kStreamRandomAccess) != 0;
    if ((m_mode & kStreamRead) == 0 || (!random && (position != 0 || whence != 0))) {
        m_error = kStreamRefused;
        return *this;
    }
    int64_t base = 0;
    if (whence == 1) {
        base = GetPosition();
    } else if (whence == 2) {
        // A compressed stream's size counts compressed bytes: it has no known end to seek from.
        if (m_size < 0 || IsCompressed()) {
            m_error = kStreamRefused;
            return *this;
        }
        base = m_size;
    }
    // 64-bit arithmetic keeps the sum from overflowing. In plain data of 1000 bytes, -100 from the
    // end gives 900; 1000 itself is allowed, though a read there reports the end, and 1001 is
    // refused.
    const int64_t target = base + position;
    if (target < 0 || target > INT_MAX || (!IsCompressed() && m_size >= 0 && target > m_size)) {
        m_error = kStreamRefused;
        return *this;
    }
    // A target inside the held block needs no raw read. The end of the block counts as inside:
    // with 512 bytes held from position 512, target 1024 puts the cursor at 512 and the next read
    // refills from there.
    if (target >= m_bufferStart && target <= static_cast<int64_t>(m_bufferStart) + m_valid) {
        m_cursor = static_cast<int>(target - m_bufferStart);
        return *this;
    }
    if (IsCompressed()) {
        // Compressed data is reached by decompressing up to the target.
        if (target < m_bufferStart)
            Rewind();
        SkipForward(static_cast<int>(target));
        return *this;
    }
    m_valid = 0;
    m_cursor = 0;
    // Nothing is read yet; FillPlain adds m_dataStart to this position at the next read.
    m_bufferStart = static_cast<int>(target);
    m_reposition = true;
    return *this;
}

// --- writing -------------------------------------------------------------------------------

CStream& CStream::Write(const void* buffer, int count)
{
    if (!IsGood())
        return *this;
    if ((m_mode & kStreamWrite) == 0) {
        m_error = kStreamRefused;
        return *this;
    }
    const auto* src = static_cast<const uint8_t*>(buffer);
    while (count > 0) {
        // PutByte can leave the buffer exactly full. Then n is 0, and the flush below makes room
        // before the loop goes on.
        const int n = std::min(count, m_valid - m_cursor);
        std::memcpy(m_buffer + m_cursor, src, static_cast<size_t>(n));
        m_cursor += n;
        src += n;
        count -= n;
        // The size only grows, so writing over the start of a kept file does not shrink it.
        m_size = std::max(m_size, GetPosition());
        if (m_cursor >= m_valid) {
            FlushBuffer(kFlushNone);
            if (m_error != kStreamGood)
                break;
        }
    }
    return *this;
}

int CStream::PrepareWrite()
{
    if (!IsGood())
        return 0;
    if ((m_mode & kStreamWrite) == 0) {
        m_error = kStreamRefused;
        return 0;
    }
    if (m_cursor < m_valid)
        return 1;
    FlushBuffer(kFlushNone);
    return m_error == kStreamGood && m_cursor < m_valid ? 1 : 0;
}

CStream& CStream::PutByte(char c)
{
    if (PrepareWrite() != 0) {
        m_buffer[m_cursor++] = static_cast<uint8_t>(c);
        m_size = std::max(m_size, GetPosition());
    }
    return *this;
}

CStream& CStream::Flush()
{
    if (!IsGood())
        return *this;
    if ((m_mode & kStreamWrite) == 0) {
        m_error = kStreamRefused;
        return *this;
    }
    FlushBuffer(kFlushFull);
    return *this;
}

void CStream::FlushBuffer(int zflush)
{
    if (IsCompressed())
        FlushCompressed(zflush);
    else
        FlushPlain(zflush);
    // The medium is synced for a requested flush and at the finish, not each time the buffer runs
    // full.
    if (zflush != kFlushNone && m_error == kStreamGood) {
        const int state = Sync();
        if (state != kStreamGood)
            m_error = state;
    }
}

void CStream::FlushPlain(int zflush)
{
    while (m_cursor > 0) {
        int n = m_cursor;
        const int position = (m_mode & kStreamRandomAccess) != 0 ? m_bufferStart : -1;
        const int state = RawWrite(m_buffer, &n, position);
        if (state != kStreamGood) {
            m_error = state;
            return;
        }
        if (n <= 0 || n > m_cursor) {
            m_error = kStreamFailed;
            return;
        }
        // If the medium takes 200 of 512 bytes, the other 312 move to the front and m_bufferStart
        // grows by 200, so the position stays the same.
        std::memmove(m_buffer, m_buffer + n, static_cast<size_t>(m_cursor - n));
        m_cursor -= n;
        m_bufferStart += n;
        // Any free room lets a writer go on, so one raw write is enough here; the other flush
        // values loop until the buffer is empty.
        if (zflush == kFlushNone)
            break;
    }
}

bool CStream::WriteOutCompressed()
{
    int offset = 0;
    while (offset < m_zcount) {
        int n = m_zcount - offset;
        // Compressed bytes go out at the medium's current position even with random access,
        // because m_bufferStart counts uncompressed data.
        const int state = RawWrite(m_zbuffer + offset, &n, -1);
        if (state != kStreamGood) {
            m_error = state;
            return false;
        }
        if (n <= 0 || n > m_zcount - offset) {
            m_error = kStreamFailed;
            return false;
        }
        offset += n;
    }
    m_zcount = 0;
    return true;
}

void CStream::FlushCompressed(int zflush)
{
    z_stream* z = m_zstream;
    z->next_in = m_buffer;
    z->avail_in = static_cast<uInt>(m_cursor);
    for (;;) {
        // Output of earlier calls may still wait in m_zbuffer, so deflate continues behind it.
        // With kFlushNone the chunk is written only once it is full.
        z->next_out = m_zbuffer + m_zcount;
        z->avail_out = static_cast<uInt>(kCompressedChunk - m_zcount);
        const int result = deflate(z, zflush);
        m_zcount = kCompressedChunk - static_cast<int>(z->avail_out);
        bool done;
        if (result == Z_BUF_ERROR) {
            // No progress was possible: fine when there was nothing left to do.
            if (z->avail_in != 0 || zflush == kFlushFinish) {
                m_error = kStreamFailed;
                break;
            }
            done = true;
        } else if (result != Z_OK && result != Z_STREAM_END) {
            m_error = kStreamFailed;
            break;
        } else if (zflush == kFlushFinish) {
            done = result == Z_STREAM_END;
        } else {
            // A completely filled chunk may mean that more output is pending, so deflate is called
            // again with the same flush value until it leaves space.
            done = z->avail_in == 0 && z->avail_out != 0;
        }
        if (m_zcount == kCompressedChunk || (done && zflush != kFlushNone)) {
            if (!WriteOutCompressed())
                break;
        }
        if (done)
            break;
    }
    // Input that zlib did not take stays at the buffer front.
    const int left = static_cast<int>(z->avail_in);
    const int taken = m_cursor - left;
    std::memmove(m_buffer, m_buffer + taken, static_cast<size_t>(left));
    m_bufferStart += taken;
    m_cursor = left;
}

int CStream::SetCompressionLevel(int level)
{
    if (!IsGood())
        return 0;
    if (!IsCompressed() || (m_mode & kStreamWrite) == 0 || level < 1 || level > 9) {
        m_error = kStreamRefused;
        return 0;
    }
    // Only a zlib stream that has taken nothing yet: deflate then changes nothing written.
    if (m_cursor != 0 || m_zstream->total_in != 0) {
        // The cursor test catches bytes that are buffered but not yet given to deflate, which
        // total_in does not count.
        m_error = kStreamRefused;
        return 0;
    }
    if (deflateParams(m_zstream, level, Z_DEFAULT_STRATEGY) != Z_OK) {
        m_error = kStreamFailed;
        return 0;
    }
    return 1;
}

int CStream::RestartCompression()
{
    if (!IsGood())
        return 0;
    if (!IsCompressed()) {
        m_error = kStreamRefused;
        return 0;
    }
    if ((m_mode & kStreamWrite) != 0) {
        // Finishing writes the zlib trailer and empties the buffer, which must happen before
        // deflateReset starts a new stream. The position goes on counting across the streams.
        FlushBuffer(kFlushFinish);
        if (m_error != kStreamGood)
            return 0;
        if (deflateReset(m_zstream) != Z_OK) {
            m_error = kStreamRefused;
            return 0;
        }
        return 1;
    }
    // The current zlib stream is finished first: bytes of it the caller did not read are
    // dropped, and its trailer must not be taken for the start of the next stream.
    while (!m_zEnded) {
        m_cursor = m_valid;
        Fill(kFlushNone);
        if (m_error != kStreamGood) {
            // An error with m_zEnded set only means that the stream ended without more output, so
            // it is cleared. Before that point the stream is cut off or unreadable, and the error
            // stays.
            if (!m_zEnded)
                return 0;
            m_error = kStreamGood;
        }
    }
    m_cursor = m_valid;
    // inflateReset leaves next_in and avail_in alone, so input already fetched past the old
    // trailer becomes the start of the next stream.
    if (inflateReset(m_zstream) != Z_OK) {
        m_error = kStreamRefused;
        return 0;
    }
    m_zEnded = false;
    return 1;
}
