// The archive tool as a program: a folder in, an archive out that the archive reader accepts.
#include "core/io/files/archive.h"
#include "core/io/streams/raw_file_stream.h"
#include "core/io/io_helpers.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

const std::string kTool = std::string(TORVANE_BUILD_DIR) + "/tools/wdpack/wdpack";

// Gives back the raw status of std::system, not a decoded exit code, so callers compare it only
// with zero. The arguments reach the shell unquoted and are split at spaces.
int RunTool(const std::string& arguments)
{
    return std::system((kTool + " " + arguments + " >/dev/null 2>&1").c_str());
}

std::string ReadMember(const std::string& archive, const SArchiveMember& m)
{
    // The member's own flag picks the stream mode, so compressed and plain members are both read
    // straight from the archive at their offset.
    const uint32_t mode = (m.flags & kFileCompressed) != 0 ? kStreamReadCompressed : kStreamRead;
    return iotest::ReadFileText(archive, mode, m.offset, m.size);
}

} // namespace

TEST(Wdpack, PacksAFolderIntoAnArchive)
{
    testsupport::TempDir dir;
    dir.Write("in/b.txt", std::string("plain text\n"));
    dir.Write("in/Sub/a.bin", std::string(3000, 'x'));
    // The same key as the -k text below: its first three groups are stored low byte first
    // (12345678 becomes 78 56 34 12), the last two in written order.
    const FileKey key = {0x78, 0x56, 0x34, 0x12, 0xCD, 0xAB, 0xEF, 0x01, 1, 2, 3, 4, 5, 6, 7, 8};
    {
        // A level-like file: compressed header and body.
        CRawFileStream level(dir.File("in/Levels/Moon.lnd").c_str(), kStreamWriteCompressed);
        level.WriteHeader(key.data(), "Moon", 0x1145347, 1);
        level.Write("level body", 10);
        ASSERT_EQ(level.Close(), 1);
    }
    const std::string archive = dir.File("out/Test.wd");
    ASSERT_EQ(
        RunTool("-c -z -n Tests -k 12345678-abcd-01ef-0102-030405060708 -t 123 " + dir.File("in") + " " + archive), 0);

    CFileStreamSource source(archive);
    SFileHeader header;
    ASSERT_EQ(ReadFileHeader(source, &header), EHeaderRead::Header);
    EXPECT_EQ(header.value, kArchiveValue);
    EXPECT_EQ(header.name, "Tests");
    EXPECT_EQ(header.key, key);
    SArchiveDirectory directory;
    ASSERT_TRUE(ReadArchiveDirectory(source, header, &directory));
    EXPECT_EQ(directory.time, 123u);
    ASSERT_EQ(directory.members.size(), 3u);
    // Sorted by path, named with backslashes.
    const SArchiveMember& level = directory.members[0];
    EXPECT_EQ(level.name, "Levels\\Moon.lnd");
    EXPECT_EQ(directory.members[1].name, "Sub\\a.bin");
    // Capitals sort before small letters by code ('L' 0x4C, 'S' 0x53, 'b' 0x62), so b.txt comes
    // last, although a sort ignoring case would put it first.
    EXPECT_EQ(directory.members[2].name, "b.txt");
    // Taken from the level's own header, not from the -n name given for the archive.
    EXPECT_EQ(level.displayName, "Moon");
    EXPECT_EQ(level.value, 0x1145347u);
    EXPECT_EQ(level.key, key);
    EXPECT_EQ(level.flags & (kFileCompressed | kFileStandaloneCompressed), kFileCompressed | kFileStandaloneCompressed);
    EXPECT_EQ(ReadMember(archive, level), "level body");
    EXPECT_EQ(ReadMember(archive, directory.members[1]), std::string(3000, 'x'));
    EXPECT_EQ(ReadMember(archive, directory.members[2]), "plain text\n");
}

TEST(Wdpack, RefusesBadArguments)
{
    testsupport::TempDir dir;
    dir.Write("in/a.txt", std::string("a"));
    const std::string out = dir.File("x.wd");
    // Each entry spoils one thing: no output path, a missing folder, a malformed key, a time with
    // a trailing letter.
    const std::string cases[] = {
        dir.File("in"),
        dir.File("missing") + " " + out,
        "-k not-a-key " + dir.File("in") + " " + out,
        "-t 12x " + dir.File("in") + " " + out,
    };
    for (const std::string& arguments : cases)
        EXPECT_NE(RunTool(arguments), 0) << arguments;
    // The last three cases name this output, and none of them may leave an archive behind.
    EXPECT_FALSE(std::filesystem::exists(out));
}
