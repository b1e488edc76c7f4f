/*
 * Builds small archives in memory, reads them back, then damages them and expects the reader to
 * refuse them. An archive is a stream header, the members' data, and a directory at the end whose
 * last 4 bytes give the directory's size. ReadFileHeader supplies the header, ReadArchiveDirectory
 * uses it to find and check the directory, and a member is then opened by its offset and size.
 * MakeArchive, ReadArchive and ReadMember wrap these steps for the tests.
 */
#include "core/io/files/archive.h"
#include "core/io/io_helpers.h"
#include "support/fuzz.h"

#include <gtest/gtest.h>

#include <cstring>

using iotest::Bytes;

namespace {

// The two keys differ in their first byte, so mixing up the archive's key with a member's shows in
// the comparison.
const FileKey kArchiveKey = {0xA0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
const FileKey kMemberKey = {0xB0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
constexpr uint64_t kTime = 0x01D9000012345678ull;

struct SArchiveImage {
    Bytes bytes;
    std::vector<Bytes> contents; // the members' data, in member order
};

// The three members cover an entry with display name, value and key, an empty file, and a small
// file in a nested folder. Begin, the AddMember calls and Finish have to run in this order, as the
// directory is written last.
SArchiveImage MakeArchive(bool compressedDirectory, bool compressMembers)
{
    SArchiveImage image;
    image.contents = {iotest::Pattern(2000, 3), Bytes{}, iotest::Pattern(10, 4)};
    image.bytes = iotest::WriteToMemory(kStreamWrite, [&](CStream& out) {
        CArchiveWriter writer(&out);
        EXPECT_TRUE(writer.Begin(compressedDirectory, &kArchiveKey, "Sample archive"));
        SArchiveMember big;
        big.name = "Levels\\Big.lnd";
        big.displayName = "Big level";
        big.value = 0x1145347;
        big.hasKey = true;
        big.key = kMemberKey;
        SArchiveMember empty;
        empty.name = "empty.txt";
        SArchiveMember small;
        small.name = "Sub\\Dir\\small.bin";
        const SArchiveMember members[] = {big, empty, small};
        for (size_t i = 0; i < 3; ++i)
            EXPECT_TRUE(writer.AddMember(members[i], image.contents[i].data(),
                                         static_cast<int>(image.contents[i].size()), compressMembers));
        EXPECT_TRUE(writer.Finish(kTime));
    });
    return image;
}

// A header of another kind is turned away before the end of its data is taken for a directory.
bool ReadArchive(const Bytes& bytes, SArchiveDirectory* out)
{
    CMemoryStreamSource source(bytes.data(), static_cast<int>(bytes.size()));
    SFileHeader header;
    if (ReadFileHeader(source, &header) != EHeaderRead::Header || header.value != kArchiveValue)
        return false;
    return ReadArchiveDirectory(source, header, out);
}

// Reads byte by byte until the stream stops being good, so a damaged member yields what could be
// read, and a stream that cannot be opened yields no bytes.
Bytes ReadMember(const Bytes& archive, const SArchiveMember& m)
{
    CMemoryStreamSource source(archive.data(), static_cast<int>(archive.size()));
    // The member's own flag picks the mode, because members and directory are compressed
    // independently.
    const uint32_t mode = (m.flags & kFileCompressed) != 0 ? kStreamReadCompressed : kStreamRead;
    std::unique_ptr<CStream> s = source.OpenRead(mode, m.offset, m.size);
    Bytes out;
    char c;
    while (s != nullptr && s->GetByte(&c).IsGood())
        out.push_back(static_cast<uint8_t>(c));
    return out;
}

// Writes in the machine's byte order and does no bounds check: at + 4 must not exceed the size.
void PutU32(Bytes* bytes, size_t at, uint32_t value) { std::memcpy(bytes->data() + at, &value, 4); }

} // namespace

TEST(Archive, WriterAndReaderRoundTrip)
{
    for (bool compressedDirectory : {false, true}) {
        for (bool compressMembers : {false, true}) {
            const SArchiveImage image = MakeArchive(compressedDirectory, compressMembers);
            CMemoryStreamSource source(image.bytes.data(), static_cast<int>(image.bytes.size()));
            SFileHeader header;
            ASSERT_EQ(ReadFileHeader(source, &header), EHeaderRead::Header);
            EXPECT_EQ(header.value, kArchiveValue);
            EXPECT_EQ(header.name, "Sample archive");
            EXPECT_EQ(header.key, kArchiveKey);
            EXPECT_EQ((header.flags & kFileCompressed) != 0, compressedDirectory);

            SArchiveDirectory dir;
            ASSERT_TRUE(ReadArchiveDirectory(source, header, &dir)) << compressedDirectory << compressMembers;
            EXPECT_EQ(dir.time, kTime);
            ASSERT_EQ(dir.members.size(), 3u);
            EXPECT_EQ(dir.members[0].name, "Levels\\Big.lnd");
            EXPECT_EQ(dir.members[0].displayName, "Big level");
            EXPECT_EQ(dir.members[0].value, 0x1145347u);
            EXPECT_TRUE(dir.members[0].hasKey);
            EXPECT_EQ(dir.members[0].key, kMemberKey);
            EXPECT_EQ(dir.members[0].flags & (kFileHasName | kFileHasValue | kFileHasKey),
                      kFileHasName | kFileHasValue | kFileHasKey);
            EXPECT_EQ(dir.members[2].name, "Sub\\Dir\\small.bin");
            EXPECT_FALSE(dir.members[2].hasKey);
            for (size_t i = 0; i < 3; ++i) {
                EXPECT_EQ((dir.members[i].flags & kFileCompressed) != 0, compressMembers);
                EXPECT_EQ(ReadMember(image.bytes, dir.members[i]), image.contents[i]) << i;
            }
        }
    }
}

TEST(Archive, DamagedArchivesAreRefusedAsAWhole)
{
    const Bytes good = MakeArchive(false, false).bytes;
    const Bytes packed = MakeArchive(true, true).bytes;
    SArchiveDirectory dir;
    ASSERT_TRUE(ReadArchive(good, &dir));
    uint32_t directorySize;
    std::memcpy(&directorySize, good.data() + good.size() - 4, 4);
    // The size counts its own 4 bytes, so subtracting it from the end gives the offset of the
    // time.
    const size_t directoryStart = good.size() - directorySize;
    // Offsets inside the plain directory: time (8), count (2), then the first entry.
    const size_t countAt = directoryStart + 8;
    const size_t firstEntry = countAt + 2;
    // One byte stands before the name and one after it: the 14 characters of the first name put
    // the offset field at firstEntry + 16.
    const size_t firstOffsetAt = firstEntry + 1 + dir.members[0].name.size() + 1;
    const size_t firstSizeAt = firstOffsetAt + 4;

    struct Case {
        const char* what;
        Bytes bytes;
    };
    std::vector<Case> cases;
    auto damaged = [&](const char* what, const std::function<void(Bytes&)>& change, const Bytes& from) {
        Bytes b = from;
        change(b);
        cases.push_back({what, b});
    };
    damaged(
        "truncated by one byte", [](Bytes& b) { b.pop_back(); }, good);
    // The last 4 bytes stay, so the size field still gives the old length although the entries are
    // cut.
    damaged(
        "truncated directory", [&](Bytes& b) { b.erase(b.begin() + static_cast<long>(firstEntry + 5), b.end() - 4); },
        good);
    damaged(
        "directory size past the file", [](Bytes& b) { PutU32(&b, b.size() - 4, static_cast<uint32_t>(b.size()) + 1); },
        good);
    // A size of the file length minus 3 would start the directory at offset 3, inside the header.
    damaged(
        "directory size into the header",
        [](Bytes& b) { PutU32(&b, b.size() - 4, static_cast<uint32_t>(b.size()) - 3); }, good);
    damaged(
        "directory size too small", [](Bytes& b) { PutU32(&b, b.size() - 4, 4); }, good);
    damaged(
        "directory size 0xFFFFFFFF", [](Bytes& b) { PutU32(&b, b.size() - 4, 0xFFFFFFFFu); }, good);
    // The list holds three entries, and 4 in the low byte makes the reader look for another.
    damaged(
        "more entries than listed", [&](Bytes& b) { b[countAt] = 4; }, good);
    damaged(
        "member size past the directory", [&](Bytes& b) { PutU32(&b, firstSizeAt, 1u << 20); }, good);
    damaged(
        "negative member size", [&](Bytes& b) { PutU32(&b, firstSizeAt, 0xFFFFFFFFu); }, good);
    damaged(
        "member offset inside the header", [&](Bytes& b) { PutU32(&b, firstOffsetAt, 2); }, good);
    damaged(
        "member offset negative", [&](Bytes& b) { PutU32(&b, firstOffsetAt, 0x80000000u); }, good);
    damaged(
        "name without its end", [&](Bytes& b) { b[firstEntry] = 0xFF; }, good);
    damaged(
        "corrupt compressed directory", [](Bytes& b) { b[b.size() - 8] ^= 0x55; }, packed);
    damaged(
        "compressed directory cut short",
        [](Bytes& b) {
            uint32_t size;
            std::memcpy(&size, b.data() + b.size() - 4, 4);
            // The stored size drops by the same 8 bytes, so it still fits the file and the loss
            // shows only in decompression.
            b.erase(b.end() - 12, b.end() - 4);
            PutU32(&b, b.size() - 4, size - 8);
        },
        packed);
    cases.push_back({"only the size field", Bytes{4, 0, 0, 0}});

    for (const Case& c : cases) {
        CMemoryStreamSource source(c.bytes.data(), static_cast<int>(c.bytes.size()));
        SFileHeader header;
        // The result is not checked and the value is forced, so that the refusal has to come from
        // the directory reader even where the header is unusable.
        ReadFileHeader(source, &header);
        header.value = kArchiveValue;
        SArchiveDirectory out;
        // A member left in the output beforehand shows that a refusal empties it.
        out.members.resize(1);
        EXPECT_FALSE(ReadArchiveDirectory(source, header, &out)) << c.what;
        EXPECT_TRUE(out.members.empty()) << c.what;
    }
}

TEST(Archive, FuzzedHeadersAndDirectoriesNeverReadOutOfBounds)
{
    // This seed has a header and data but no directory.
    const Bytes headerOnly = iotest::WriteToMemory(kStreamWriteCompressed, [](CStream& s) {
        const uint8_t key[16] = {1};
        s.WriteHeader(key, "name", 0x1234, 1);
        s.Write("body", 4);
    });
    const std::vector<testsupport::Bytes> seeds = {MakeArchive(false, false).bytes, MakeArchive(true, true).bytes,
                                                   MakeArchive(false, true).bytes, headerOnly};
    // Without this count the test would also pass if the reader refused each input.
    int accepted = 0;
    testsupport::FuzzReader(seeds, 3000, [&](const uint8_t* data, size_t size) {
        CMemoryStreamSource source(data, static_cast<int>(size));
        SFileHeader header;
        if (ReadFileHeader(source, &header) != EHeaderRead::Header) {
            ASSERT_EQ(header.dataOffset, 0);
            return;
        }
        ASSERT_GE(header.dataOffset, 4);
        ASSERT_LE(static_cast<size_t>(header.dataOffset), size);
        SArchiveDirectory dir;
        if (!ReadArchiveDirectory(source, header, &dir))
            return;
        ++accepted;
        for (const SArchiveMember& m : dir.members) {
            // Links are exempt from the bounds checks below and are not read.
            if ((m.flags & kFileLink) != 0)
                continue;
            ASSERT_GE(m.offset, header.dataOffset);
            ASSERT_LE(static_cast<size_t>(m.offset) + static_cast<size_t>(m.size), size);
            ReadMember(Bytes(data, data + size), m); // decompressing damaged members must be safe too
        }
    });
    EXPECT_GT(accepted, 4) << "the seeds themselves are accepted";
}
