/*
 * Checks that what WriteHeader puts at the start of a stream is recognised again by
 * ReadFileHeader. File images are built in memory, their raw bytes are compared with the expected
 * layout, and ReadHeader then parses the same image into an SFileHeader. The dataOffset of that
 * record ties both sides together: it must equal the number of stored bytes the header takes,
 * whether plain or compressed. Some images are altered by hand so that flags, storage form and
 * length contradict each other.
 */
#include "core/io/saved/file_header.h"
#include "core/io/io_helpers.h"

#include <gtest/gtest.h>

#include <cstring>

using iotest::Bytes;

namespace {

const FileKey kKey = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

EHeaderRead ReadHeader(const Bytes& bytes, SFileHeader* out)
{
    CMemoryStreamSource source(bytes.data(), static_cast<int>(bytes.size()));
    return ReadFileHeader(source, out);
}

// Takes a by value, so the caller's array keeps its size: packedHeader.size() in the case table
// below still counts the header alone.
Bytes Concat(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

} // namespace

// The last argument of WriteHeader, 1, ends the zlib stream after the header, so the file holds
// two zlib streams back to back and the body can be inflated without the header.
TEST(FileHeader, CompressedHeaderIsAZlibStreamOfItsOwn)
{
    const Bytes body = iotest::Pattern(3000);
    const Bytes file = iotest::WriteToMemory(kStreamWriteCompressed, [&](CStream& s) {
        s.WriteHeader(kKey.data(), nullptr, 0x1145347, 1);
        s.Write(body.data(), static_cast<int>(body.size()));
    });
    Bytes header, rest;
    size_t headerUsed = 0, restUsed = 0;
    ASSERT_TRUE(iotest::InflateOne(file.data(), file.size(), &header, &headerUsed));
    // The start with its flags takes 4 bytes, the value 4 and the key 16, which makes 24.
    ASSERT_EQ(header.size(), 24u);
    EXPECT_EQ(header[0], 0xFF);
    EXPECT_EQ(header[1], 0xA1);
    EXPECT_EQ(header[2], 0xD0);
    // 0x31 is 0x20 for the key, 0x10 for the value and 0x01 for compression; the plain case with
    // the same two fields has 0x30.
    EXPECT_EQ(header[3], 0x31);
    uint32_t value;
    std::memcpy(&value, header.data() + 4, 4);
    EXPECT_EQ(value, 0x1145347u);
    EXPECT_EQ(std::memcmp(header.data() + 8, kKey.data(), 16), 0);
    ASSERT_TRUE(iotest::InflateOne(file.data() + headerUsed, file.size() - headerUsed, &rest, &restUsed));
    EXPECT_EQ(rest, body);

    SFileHeader read;
    ASSERT_EQ(ReadHeader(file, &read), EHeaderRead::Header);
    EXPECT_EQ(read.flags, 0x31);
    EXPECT_EQ(read.value, 0x1145347u);
    EXPECT_TRUE(read.hasKey);
    EXPECT_EQ(read.key, kKey);
    // The offset counts compressed bytes in the file, not the 24 inflated ones, so inflating the
    // body can begin exactly there.
    EXPECT_EQ(read.dataOffset, static_cast<int>(headerUsed));
}

TEST(FileHeader, PlainHeaderFields)
{
    struct Case {
        const char* name;
        uint32_t value;
        bool key;
        uint32_t mode;
        uint8_t flags;
        int offset;
    };
    // A field that is null, empty or zero takes no room and sets no flag. The name "abc" takes 1 +
    // 3 bytes, so with the value the body starts at 4 + 4 + 4 = 12. Value and key give 4 + 4 + 16
    // = 24, a key alone 4 + 16 = 20; text mode adds 0x04 to the flags.
    const Case cases[] = {
        {"abc", 0x1234, false, kStreamWrite, 0x18, 12},
        {nullptr, 7, true, kStreamWrite, 0x30, 24},
        {"", 0, true, kStreamWrite | kStreamText, 0x24, 20}, // an empty name counts as absent
    };
    for (const Case& c : cases) {
        const Bytes file = iotest::WriteToMemory(c.mode, [&](CStream& s) {
            s.WriteHeader(c.key ? kKey.data() : nullptr, c.name, c.value, 1);
            EXPECT_TRUE(s.IsGood()) << "a plain stream has no compression to restart";
            s.Write("body", 4);
        });
        ASSERT_EQ(file.size(), static_cast<size_t>(c.offset) + 4);
        EXPECT_EQ(file[3], c.flags);
        SFileHeader read;
        ASSERT_EQ(ReadHeader(file, &read), EHeaderRead::Header);
        EXPECT_EQ(read.flags, c.flags);
        EXPECT_EQ(read.dataOffset, c.offset);
        EXPECT_EQ(read.name, c.name != nullptr ? c.name : "");
        EXPECT_EQ(read.value, c.value);
        EXPECT_EQ(read.hasKey, c.key);
    }
}

TEST(FileHeader, WriteHeaderWritesNothingOrRefuses)
{
    // With no key, no name and a zero value there is nothing to store, and the restart asked for
    // by the 1 must not happen either.
    for (uint32_t mode : {kStreamWrite, kStreamWriteCompressed}) {
        const Bytes nothing = iotest::WriteToMemory(mode, [](CStream& s) {
            s.WriteHeader(nullptr, nullptr, 0, 1);
            EXPECT_TRUE(s.IsGood());
        });
        if (mode == kStreamWrite) {
            EXPECT_TRUE(nothing.empty());
        } else {
            // Not restarted: the file is one (empty) zlib stream.
            Bytes inflated;
            size_t used = 0;
            ASSERT_TRUE(iotest::InflateOne(nothing.data(), nothing.size(), &inflated, &used));
            EXPECT_EQ(used, nothing.size());
        }
    }
    // Starts at 1 so that the 0 expected below has to come from Close.
    int closed = 1;
    const Bytes late = iotest::WriteToMemory(
        kStreamWrite,
        [](CStream& s) {
            // One byte is enough to make the position unfit for a header; the error then also
            // turns the result of Close into 0.
            s.PutByte('x');
            s.WriteHeader(kKey.data(), "n", 1, 0);
            EXPECT_EQ(s.GetError(), kStreamFailed) << "the header must come first";
        },
        &closed);
    EXPECT_EQ(closed, 0);
    const Bytes data = {1, 2, 3, 4};
    iotest::CBytesReader reader(data);
    reader.WriteHeader(kKey.data(), "n", 1, 0);
    EXPECT_EQ(reader.GetError(), kStreamFailed) << "not a write stream";
}

TEST(FileHeader, DetectionOfDamagedAndHeaderlessFiles)
{
    const Bytes plain = iotest::WriteToMemory(kStreamWrite, [](CStream& s) { s.WriteHeader(nullptr, "name", 5, 0); });
    const Bytes packedHeader =
        iotest::WriteToMemory(kStreamWriteCompressed, [](CStream& s) { s.WriteHeader(kKey.data(), nullptr, 5, 0); });
    // A compressed stream that holds the header and then the body (never restarted).
    const Bytes packedTogether = iotest::WriteToMemory(kStreamWriteCompressed, [](CStream& s) {
        s.WriteHeader(kKey.data(), nullptr, 5, 0);
        s.Write("body", 4);
    });
    // Only the flag byte changes here; the bytes themselves stay uncompressed, so flag and storage
    // disagree.
    Bytes plainClaimingCompression = plain;
    plainClaimingCompression[3] |= kFileCompressed;
    // A header found in a zlib stream whose flags say plain.
    const Bytes packedClaimingPlain = iotest::WriteToMemory(kStreamWriteCompressed, [](CStream& s) {
        const uint8_t start[] = {0xFF, 0xA1, 0xD0, 0x10, 5, 0, 0, 0};
        s.Write(start, sizeof start);
    });
    // Six bytes leave two after the four of the start, too few for the value (4 bytes) or the name
    // (5 bytes).
    const Bytes truncatedName(plain.begin(), plain.begin() + 6);
    // Flag 0x40 announces a link, stored as a length byte and its characters: 4 + 1 + 3 = 8 bytes.
    Bytes link = {0xFF, 0xA1, 0xD0, 0x40, 3, 'a', '.', 'b'};

    struct Case {
        const char* what;
        Bytes bytes;
        EHeaderRead result;
        int offset;
    };
    const Case cases[] = {
        {"empty file", {}, EHeaderRead::Refused, 0},
        {"three bytes", {0xFF, 0xA1, 0xD0}, EHeaderRead::Refused, 0},
        {"plain text", {'h', 'e', 'l', 'l', 'o'}, EHeaderRead::NoHeader, 0},
        {"plain header", Concat(plain, {9, 9}), EHeaderRead::Header, 13},
        {"compressed header", Concat(packedHeader, {9, 9}), EHeaderRead::Header, static_cast<int>(packedHeader.size())},
        {"header and body in one zlib stream", packedTogether, EHeaderRead::Refused, 0},
        {"plain header with the compressed flag", plainClaimingCompression, EHeaderRead::Refused, 0},
        {"compressed header without the compressed flag", packedClaimingPlain, EHeaderRead::Refused, 0},
        {"name past the end", truncatedName, EHeaderRead::Refused, 0},
        {"link", link, EHeaderRead::Header, 8},
    };
    // The 99 stands for leftovers of an earlier use of the record. A result other than Header must
    // clear it, so that a caller never takes an old value for one from this file.
    for (const Case& c : cases) {
        SFileHeader read;
        read.value = 99;
        EXPECT_EQ(ReadHeader(c.bytes, &read), c.result) << c.what;
        EXPECT_EQ(read.dataOffset, c.offset) << c.what;
        if (c.result != EHeaderRead::Header) {
            EXPECT_EQ(read.value, 0u) << c.what << ": the record is reset";
        }
    }
    SFileHeader read;
    ASSERT_EQ(ReadHeader(link, &read), EHeaderRead::Header);
    EXPECT_EQ(read.link, "a.b");
}
