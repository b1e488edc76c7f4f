/*
 * Tests the buffering, compression, seeking and error states that the stream classes share through
 * CStream. CVectorStream supplies a medium that can be made slow or failing, while the other tests
 * go through memory streams and check compressed output with raw zlib. Data passes from the caller
 * through a buffer, optionally through deflate or inflate, to RawRead and RawWrite. Errors may
 * thus show up later than their cause, at a flush or at Close, and an error stays until the stream
 * is closed.
 */
#include "core/io/streams/memory_stream.h"
#include "core/io/io_helpers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <zlib.h>

using iotest::Bytes;

namespace {

// A stream over a vector that exposes the base open and records the positions of raw reads.
class CVectorStream : public CStream {
public:
    // Close belongs in this destructor because it may call RawWrite; once the base destructor
    // runs, this class's override and its vector are gone.
    ~CVectorStream() override { Close(); }
    int OpenWith(uint32_t mode, int dataStart, int size) { return Open(mode, dataStart, size); }

    // A negative position means to go on at the cursor, any other is an absolute place in the
    // medium. The count is cut to what is asked, to maxRead and to what is left; the outer max
    // keeps it at 0 when the start lies past the end. No bytes at all is reported as kStreamEnd.
    int RawRead(void* buffer, int* count, int position) override
    {
        positions.push_back(position);
        const int from = position >= 0 ? position : cursor;
        const int n = std::max(0, std::min({*count, maxRead, static_cast<int>(data.size()) - from}));
        std::memcpy(buffer, data.data() + from, static_cast<size_t>(n));
        cursor = from + n;
        *count = n;
        return n > 0 ? kStreamGood : kStreamEnd;
    }
    // Appends whatever arrives and ignores the position. A failure reports a count of 0 and stores
    // nothing, so a later retry finds the vector unchanged.
    int RawWrite(const void* buffer, int* count, int) override
    {
        if (failWrites) {
            *count = 0;
            return kStreamFailed;
        }
        data.insert(data.end(), static_cast<const uint8_t*>(buffer), static_cast<const uint8_t*>(buffer) + *count);
        return kStreamGood;
    }
    int Sync() override { return kStreamGood; }

    Bytes data;
    int cursor = 0;
    bool failWrites = false;
    int maxRead = 1 << 30; // a medium that hands out few bytes at a time
    std::vector<int> positions;
};

Bytes ReadAll(CStream& stream, int chunk)
{
    Bytes out;
    Bytes part(static_cast<size_t>(chunk));
    for (;;) {
        int got = 0;
        stream.ReadCounted(part.data(), chunk, &got);
        // The part is stored before the state is tested, because the last read can deliver some
        // bytes and report the end in the same call.
        out.insert(out.end(), part.begin(), part.begin() + got);
        if (!stream.IsGood())
            return out;
    }
}

} // namespace

TEST(Stream, OpenRefusesBadModesAndSecondOpen)
{
    struct Case {
        uint32_t mode;
        int dataStart;
        const char* what;
    };
    // In the last mode the top digit is 0xA, which is 10, one above the highest deflate level of
    // 9.
    const Case cases[] = {
        {0, 0, "neither read nor write"},
        {kStreamRead | kStreamWrite, 0, "read and write"},
        {kStreamRead | kStreamText | kStreamRandomAccess, 0, "text with random access"},
        {kStreamWrite, 10, "writing with a data start"},
        {0xA002, 0, "deflate level 10"},
    };
    for (const Case& c : cases) {
        CVectorStream s;
        EXPECT_EQ(s.OpenWith(c.mode, c.dataStart, -1), 0) << c.what;
        EXPECT_EQ(s.GetError(), kStreamFailed) << c.what;
        EXPECT_FALSE(s.IsGood()) << c.what;
        // The error stays until the stream is closed; then it opens normally.
        EXPECT_EQ(s.OpenWith(kStreamRead, 0, -1), 0) << c.what;
        s.Close();
        EXPECT_EQ(s.OpenWith(kStreamRead, 0, -1), 1) << c.what;
    }
    // Opening a stream that is already open fails and also puts the open stream into error.
    CVectorStream open;
    ASSERT_EQ(open.OpenWith(kStreamWrite, 0, -1), 1);
    EXPECT_EQ(open.OpenWith(kStreamWrite, 0, -1), 0);
    EXPECT_EQ(open.GetError(), kStreamFailed);
}

TEST(Stream, ErrorStatesAreStickyUntilClose)
{
    CVectorStream s;
    s.data = {1, 2, 3};
    ASSERT_EQ(s.OpenWith(kStreamRead, 0, -1), 1);
    uint8_t byte = 0;
    // Writing to a read stream gives kStreamRefused, a state of its own besides kStreamFailed and
    // kStreamEnd.
    s.Write(&byte, 1);
    EXPECT_EQ(s.GetError(), kStreamRefused); // wrong direction
    s.Read(&byte, 1);
    // The first byte of the data is 1, so a 0 shows that the read did not touch the caller's
    // variable.
    EXPECT_EQ(byte, 0) << "a stream in error reads nothing";
    // Close reports the error through its result and then clears it together with the mode, which
    // makes the stream usable again.
    EXPECT_EQ(s.Close(), 0);
    EXPECT_EQ(s.GetError(), kStreamGood);
    EXPECT_EQ(s.GetMode(), 0u);

    ASSERT_EQ(s.OpenWith(kStreamRead, 0, -1), 1);
    uint8_t four[4] = {};
    int got = -1;
    s.ReadCounted(four, 4, &got);
    // Three bytes exist and four were asked for: the count tells how much of the output is valid.
    EXPECT_EQ(got, 3);
    EXPECT_EQ(s.GetError(), kStreamEnd);
    EXPECT_EQ(s.Close(), 0) << "a stream that is not good closes with 0";
    EXPECT_EQ(s.Close(), 0) << "closing a closed stream";

    CVectorStream w;
    ASSERT_EQ(w.OpenWith(kStreamWrite, 0, -1), 1);
    w.Write("abc", 3);
    // The three bytes are still in the buffer at this point, so the failure of the medium first
    // shows when Close writes them out.
    w.failWrites = true;
    EXPECT_EQ(w.Close(), 0) << "a failed final write-out is reported";
    w.failWrites = false;
    ASSERT_EQ(w.OpenWith(kStreamWrite, 0, -1), 1);
    w.Write("abc", 3);
    EXPECT_EQ(w.Close(), 1);
    // Exactly three bytes: nothing of the failed attempt was kept or written a second time.
    EXPECT_EQ(w.data, (Bytes{'a', 'b', 'c'}));
}

TEST(Stream, RoundTripsAcrossBufferBoundaries)
{
    const Bytes data = iotest::Pattern(5000);
    // Write and read sizes around the buffers: 512 bytes, 4096 for decompressed data, and bulk
    // reads larger than that.
    const int writeChunks[] = {1, 7, 511, 512, 513, 4000};
    const int readChunks[] = {3, 600, 4096, 4097, 5000, 1};
    for (uint32_t mode : {kStreamWrite, kStreamWriteCompressed}) {
        // Sizes are used in pairs: writing by 1 is read by 3, writing by 7 by 600, up to writing
        // by 4000 and reading by 1.
        for (size_t i = 0; i < std::size(writeChunks); ++i) {
            const int chunk = writeChunks[i];
            const Bytes stored = iotest::WriteToMemory(mode, [&](CStream& s) {
                // The last piece is cut to what remains. With 7 bytes at a time, 714 writes cover
                // 4998 bytes and the last one takes 2.
                for (size_t at = 0; at < data.size(); at += static_cast<size_t>(chunk))
                    s.Write(data.data() + at, std::min<int>(chunk, static_cast<int>(data.size() - at)));
                // The size counts the bytes given by the caller, also when fewer compressed bytes
                // are stored.
                EXPECT_EQ(s.GetSize(), 5000);
            });
            const bool compressed = mode == kStreamWriteCompressed;
            if (compressed) {
                Bytes inflated;
                size_t used = 0;
                ASSERT_TRUE(iotest::InflateOne(stored.data(), stored.size(), &inflated, &used)) << chunk;
                EXPECT_EQ(inflated, data) << chunk;
                // All stored bytes belong to the one zlib stream, so Close added its end once and
                // nothing after it.
                EXPECT_EQ(used, stored.size()) << chunk;
            } else {
                EXPECT_EQ(stored, data) << chunk;
            }
            iotest::CBytesReader reader(stored, compressed ? kStreamReadCompressed : kStreamRead);
            EXPECT_EQ(ReadAll(reader, readChunks[i]), data) << chunk << " read by " << readChunks[i];
            EXPECT_EQ(reader.GetError(), kStreamEnd);
        }
    }
}

// The level of the stream after a restart changes what deflate makes of it, not what it reads
// back as; the first stream keeps its own level, and a stream that took bytes already refuses.
TEST(Stream, CompressionLevelChangesOnlyAtTheStartOfAStream)
{
    const Bytes head = iotest::Pattern(3000, 3);
    Bytes body;
    for (int i = 0; i < 40000; ++i)
        body.push_back(uint8_t((i * 7 + i / 13) & 0xFF));
    // Writes head and body as two zlib streams; level 0 here means that SetCompressionLevel is not
    // called. The level is set between the restart and the first byte of the body, where the new
    // stream is still empty.
    auto write = [&](int level) {
        return iotest::WriteToMemory(kStreamWriteCompressed, [&](CStream& s) {
            s.Write(head.data(), int(head.size()));
            EXPECT_EQ(s.RestartCompression(), 1);
            if (level != 0) {
                EXPECT_EQ(s.SetCompressionLevel(level), 1);
            }
            s.Write(body.data(), int(body.size()));
        });
    };
    const Bytes six = write(0), one = write(1);
    Bytes a, b;
    size_t usedA = 0, usedB = 0, sixA = 0;
    ASSERT_TRUE(iotest::InflateOne(one.data(), one.size(), &a, &usedA));
    // The second stream starts right where the first one ended, at usedA.
    ASSERT_TRUE(iotest::InflateOne(one.data() + usedA, one.size() - usedA, &b, &usedB));
    EXPECT_EQ(a, head);
    EXPECT_EQ(b, body);
    ASSERT_TRUE(iotest::InflateOne(six.data(), six.size(), &a, &sixA));
    // Equal lengths show that the level set for the body did not reach back into the head.
    EXPECT_EQ(sixA, usedA) << "the first stream keeps its level";
    EXPECT_NE(one.size(), six.size()) << "the second stream deflates at its own level";

    iotest::WriteToMemory(kStreamWriteCompressed, [&](CStream& s) {
        // Ten bytes fit in the buffer, yet they already count as data of this stream, so the level
        // can no longer change.
        s.Write(head.data(), 10);
        EXPECT_EQ(s.SetCompressionLevel(1), 0);
        EXPECT_EQ(s.GetError(), kStreamRefused);
    });
    // A plain stream has no compression level to set.
    iotest::WriteToMemory(kStreamWrite, [&](CStream& s) { EXPECT_EQ(s.SetCompressionLevel(1), 0); });
}

TEST(Stream, RestartCompressionGivesIndependentStreams)
{
    const Bytes first = iotest::Pattern(5000, 1);
    const Bytes second = iotest::Pattern(1300, 2);
    const Bytes stored = iotest::WriteToMemory(kStreamWriteCompressed, [&](CStream& s) {
        s.Write(first.data(), 5000);
        EXPECT_EQ(s.RestartCompression(), 1);
        s.Write(second.data(), 1300);
    });
    Bytes a, b;
    size_t usedA = 0, usedB = 0;
    ASSERT_TRUE(iotest::InflateOne(stored.data(), stored.size(), &a, &usedA));
    ASSERT_TRUE(iotest::InflateOne(stored.data() + usedA, stored.size() - usedA, &b, &usedB));
    EXPECT_EQ(a, first);
    EXPECT_EQ(b, second);
    // The two lengths add up to the file, so no filler lies between the streams.
    EXPECT_EQ(usedA + usedB, stored.size());

    // Reading: a restart right after the first stream's bytes (before its end was seen) goes on
    // with the second.
    CVectorStream reader;
    reader.data = stored;
    reader.maxRead = 1; // so that the first stream's bytes come out before its trailer is read
    ASSERT_EQ(reader.OpenWith(kStreamReadCompressed, 0, -1), 1);
    Bytes got(5000);
    // Asks for exactly the 5000 bytes of the first stream, so the reader has no reason yet to look
    // for its end.
    reader.Read(got.data(), 5000);
    EXPECT_EQ(got, first);
    // The restart has to read past the rest of the first stream, including its checksum, before it
    // can begin the second. The end it then reports must match the length that raw zlib found.
    EXPECT_EQ(reader.RestartCompression(), 1);
    EXPECT_EQ(reader.GetCompressedStreamEnd(), static_cast<int>(usedA));
    got.resize(1300);
    reader.Read(got.data(), 1300);
    // Exactly 1300 bytes were asked for; the end is reported when more is wanted than there is.
    EXPECT_TRUE(reader.IsGood());
    EXPECT_EQ(got, second);

    iotest::CBytesReader plain(stored, kStreamRead);
    EXPECT_EQ(plain.RestartCompression(), 0);
    EXPECT_EQ(plain.GetError(), kStreamRefused);
    // Without a restart the end of the first stream is the end of the data.
    iotest::CBytesReader ended(stored, kStreamReadCompressed);
    // One byte more than the first stream holds: the reader must stop there and not run on into
    // the second stream.
    got.resize(5001);
    ended.Read(got.data(), 5001);
    EXPECT_EQ(ended.GetError(), kStreamEnd);
}

TEST(Stream, CompressedEdgeCases)
{
    // Closed without data: still one complete, empty zlib stream.
    int closed = 0;
    const Bytes empty = iotest::WriteToMemory(
        kStreamWriteCompressed, [](CStream&) {}, &closed);
    EXPECT_EQ(closed, 1);
    // Starts with one element so that the empty result shows that InflateOne replaced the content.
    Bytes inflated{1};
    size_t used = 0;
    ASSERT_TRUE(iotest::InflateOne(empty.data(), empty.size(), &inflated, &used));
    EXPECT_TRUE(inflated.empty());

    // A stream whose compression was taken over by its owner closes without a zlib stream.
    EXPECT_TRUE(iotest::WriteToMemory(
                    kStreamWriteCompressed, [](CStream& s) { s.ClearModeBits(kStreamCompressionMask); }, &closed)
                    .empty());
    EXPECT_EQ(closed, 1);

    // Flushes in a row (with nothing new in between) are not failures.
    const Bytes data = iotest::Pattern(900);
    const Bytes flushed = iotest::WriteToMemory(
        kStreamWriteCompressed,
        [&](CStream& s) {
            // The second Flush gives deflate no new input. zlib answers that with Z_BUF_ERROR,
            // which is not fatal and must not become a stream error.
            s.Write(data.data(), 600).Flush().Flush();
            s.Write(data.data() + 600, 300).Flush();
            EXPECT_TRUE(s.IsGood());
        },
        &closed);
    EXPECT_EQ(closed, 1);
    ASSERT_TRUE(iotest::InflateOne(flushed.data(), flushed.size(), &inflated, &used));
    EXPECT_EQ(inflated, data);

    // Damaged compressed data: corrupt bytes fail (4), missing bytes end (1), read in small
    // pieces and in bulk.
    const Bytes big = iotest::Pattern(9000);
    const Bytes good = iotest::WriteToMemory(kStreamWriteCompressed, [&](CStream& s) { s.Write(big.data(), 9000); });
    Bytes corrupt = good;
    // The low half of the first zlib byte is the method, 8 for deflate. Flipping all bits makes it
    // 7, so inflating fails at once.
    corrupt[0] ^= 0xFF;
    // Half of the bytes form a valid beginning, so the reader delivers what it can and then
    // reports the end, not a failure.
    Bytes cut(good.begin(), good.begin() + good.size() / 2);
    struct Case {
        const Bytes* bytes;
        int32_t error;
    };
    for (const Case& c : {Case{&corrupt, kStreamFailed}, Case{&cut, kStreamEnd}}) {
        for (int piece : {100, 9000}) {
            iotest::CBytesReader reader(*c.bytes, kStreamReadCompressed);
            Bytes out(9000);
            int got = 0, total = 0;
            while (reader.ReadCounted(out.data() + total, std::min(piece, 9000 - total), &got).IsGood())
                total += got;
            // The loop leaves on the call that hits the error without adding its count, so the
            // bytes of that call are added here.
            total += got;
            EXPECT_EQ(reader.GetError(), c.error) << piece;
            EXPECT_LT(total, 9000) << piece;
            EXPECT_TRUE(std::equal(out.begin(), out.begin() + total, big.begin())) << "what was read is right";
        }
    }
}

TEST(Stream, SeekRules)
{
    const Bytes data = iotest::Pattern(2000);
    // readFirst bytes are read before the seek, to put the stream at a place inside or past its
    // buffer. An expectAt of -1 means that no byte is read after it, either because the seek was
    // refused or because it went to the end.
    struct Case {
        uint32_t mode;
        int readFirst;
        int position;
        int whence;
        int32_t error;
        int expectAt;
    };
    // Whence 0 counts from the start, 1 from the current position and 2 from the end: after 100
    // bytes, 20 with 1 gives 120, and -10 with 2 gives 2000 - 10 = 1990. Without random access
    // just the rewind to 0 is allowed. Compressed streams also go backwards, as from 1800 to 10,
    // but refuse to count from the end.
    const Case cases[] = {
        {kStreamRead, 700, 0, 0, kStreamGood, 0},   // sequential rewind
        {kStreamRead, 0, 5, 0, kStreamRefused, -1}, // any other seek
        {kStreamRead, 0, 0, 1, kStreamRefused, -1},
        {kStreamRead | kStreamRandomAccess, 0, 1500, 0, kStreamGood, 1500},
        {kStreamRead | kStreamRandomAccess, 100, 20, 1, kStreamGood, 120}, // inside the buffer
        {kStreamRead | kStreamRandomAccess, 100, -10, 2, kStreamGood, 1990},
        {kStreamRead | kStreamRandomAccess, 0, 2000, 0, kStreamGood, -1}, // the end itself
        {kStreamRead | kStreamRandomAccess, 0, 2001, 0, kStreamRefused, -1},
        {kStreamRead | kStreamRandomAccess, 0, -1, 0, kStreamRefused, -1},
        {kStreamRead | kStreamRandomAccess, 0, 7, 9, kStreamGood, 7}, // unknown whence: from the start
        {kStreamReadCompressed, 1500, 0, 0, kStreamGood, 0},
        {kStreamReadCompressed | kStreamRandomAccess, 600, 1800, 0, kStreamGood, 1800},
        {kStreamReadCompressed | kStreamRandomAccess, 1800, 10, 0, kStreamGood, 10},
        {kStreamReadCompressed | kStreamRandomAccess, 0, 0, 2, kStreamRefused, -1},
    };
    const Bytes packed = iotest::WriteToMemory(kStreamWriteCompressed, [&](CStream& s) { s.Write(data.data(), 2000); });
    for (const Case& c : cases) {
        const bool compressed = (c.mode & kStreamCompressionMask) != 0;
        // Both arrays outlive the reader, and the choice between them makes no copy, so the reader
        // does not point into a temporary.
        iotest::CBytesReader s(compressed ? packed : data, c.mode);
        Bytes skip(static_cast<size_t>(c.readFirst));
        s.Read(skip.data(), c.readFirst);
        s.Seek(c.position, c.whence);
        EXPECT_EQ(s.GetError(), c.error) << c.mode << " " << c.position << "/" << c.whence;
        if (c.expectAt >= 0) {
            char byte = 0;
            s.GetByte(&byte);
            EXPECT_EQ(static_cast<uint8_t>(byte), data[static_cast<size_t>(c.expectAt)]) << c.position;
            // Reading one byte moves the position on by one, which shows that it was counted from
            // the seek target in uncompressed bytes.
            EXPECT_EQ(s.GetPosition(), c.expectAt + 1);
        }
    }
}

TEST(Stream, SequentialRewindReadsAgainFromTheDataStart)
{
    CVectorStream s;
    s.data = iotest::Pattern(1500);
    ASSERT_EQ(s.OpenWith(kStreamRead, 100, -1), 1);
    s.cursor = 100; // the medium is positioned at the data start
    Bytes first(1000);
    s.Read(first.data(), 1000);
    s.Seek(0, 0);
    char byte = 0;
    s.GetByte(&byte);
    EXPECT_TRUE(s.IsGood());
    // Position 0 of the stream is byte 100 of the medium, because the stream was opened with a
    // data start of 100.
    EXPECT_EQ(static_cast<uint8_t>(byte), s.data[100]);
    // After the rewind the medium's cursor is no longer where the stream needs it, so this raw
    // read has to name its position.
    EXPECT_EQ(s.positions.back(), 100) << "the rewound read goes to the data start";
    EXPECT_EQ(s.positions.front(), -1) << "sequential reads use the medium's position";
}

TEST(Stream, ByteLoopsAndFieldHelpers)
{
    const Bytes data = iotest::Pattern(1200);
    iotest::CBytesReader in(data);
    const Bytes copy = iotest::WriteToMemory(kStreamWrite, [&](CStream& out) {
        // PrepareRead comes first and turns false at the end of the input, so GetByte in the loop
        // does not run without a byte to deliver.
        while (in.PrepareRead() && out.PrepareWrite()) {
            char c;
            in.GetByte(&c);
            out.PutByte(c);
        }
    });
    EXPECT_EQ(in.GetError(), kStreamEnd);
    EXPECT_EQ(copy, data);

    // Negative, small and two-byte values together show both sign and byte order.
    const int16_t s3[3] = {-1, 2, 0x1234};
    const uint8_t b3[3] = {7, 8, 9};
    const int32_t i4[4] = {-5, 6, 0x7FFFFFFF, 0};
    const Bytes fields = iotest::WriteToMemory(kStreamWrite, [&](CStream& s) {
        EXPECT_EQ(WriteShort3(s, s3), 1);
        EXPECT_EQ(WriteByte3(s, b3), 1);
        EXPECT_EQ(WriteInt4(s, i4), 1);
    });
    // Three shorts take 6 bytes, three bytes 3 and four ints 16, with no padding between the
    // groups, so they can be read back one after the other.
    ASSERT_EQ(fields.size(), 6u + 3u + 16u);
    EXPECT_EQ(fields[0], 0xFF);
    // The third short starts at byte 4, and 0x1234 is stored as 34 12.
    EXPECT_EQ(fields[4], 0x34); // little-endian
    iotest::CBytesReader r(fields);
    int16_t s3r[3];
    uint8_t b3r[3];
    int32_t i4r[4];
    EXPECT_EQ(ReadShort3(r, s3r), 1);
    EXPECT_EQ(ReadByte3(r, b3r), 1);
    EXPECT_EQ(ReadInt4(r, i4r), 1);
    EXPECT_EQ(std::memcmp(s3, s3r, sizeof s3), 0);
    EXPECT_EQ(std::memcmp(b3, b3r, sizeof b3), 0);
    EXPECT_EQ(std::memcmp(i4, i4r, sizeof i4), 0);
    // All 25 bytes have been used by the three reads above, so nothing is left for this one.
    EXPECT_EQ(ReadInt4(r, i4r), 0) << "a read past the end reports failure";
}
