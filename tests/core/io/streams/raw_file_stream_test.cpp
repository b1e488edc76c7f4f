/*
 * Tests streams over disk files: line-end translation, byte order marks, windows into a file and
 * the creation of folders. Files are prepared in a temporary folder and read through ReadFileText,
 * which opens a new stream each time, so results come from the disk and not from a buffer of the
 * writer. Text mode changes the bytes between disk and caller in both directions, except for
 * UTF-16 text.
 */
#include "core/io/streams/raw_file_stream.h"
#include "core/io/io_helpers.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using iotest::Bytes;
using testsupport::TempDir;

using iotest::ReadFileText;

TEST(RawFileStream, TextModeTranslatesCrLfAcrossBlocks)
{
    TempDir dir;
    // CR LF pairs split at the 512-byte block end, and a lone CR at the next block end.
    std::string disk(510, 'a');
    // The b is byte 510, CR is byte 511 and LF byte 512, so the translation has to remember a CR
    // until the next block arrives.
    disk += "b\r\ncc";
    disk.resize(1024, 'd');
    disk += "\rz\r\n";
    dir.Write("t.txt", disk);
    std::string expected(510, 'a');
    expected += "b\ncc";
    // One byte less than the 1024 on disk, because one CR has been dropped so far; the CR before z
    // stays, as no LF follows it.
    expected.resize(1023, 'd');
    expected += "\rz\n";
    EXPECT_EQ(ReadFileText(dir.File("t.txt"), kStreamRead | kStreamText), expected);
    EXPECT_EQ(ReadFileText(dir.File("t.txt"), kStreamRead), disk) << "without text mode bytes stay";

    // Writing in text mode puts CR LF on the disk; reading it back gives LF again.
    {
        CRawFileStream w(dir.File("w.txt").c_str(), kStreamWrite | kStreamText);
        // Eight characters go in and ten bytes reach the disk, one CR for each LF.
        w.Write("one\ntwo\n", 8);
        EXPECT_EQ(w.Close(), 1);
    }
    const Bytes written = dir.Read("w.txt");
    EXPECT_EQ(std::string(written.begin(), written.end()), "one\r\ntwo\r\n");
    EXPECT_EQ(ReadFileText(dir.File("w.txt"), kStreamRead | kStreamText), "one\ntwo\n");
}

TEST(RawFileStream, TextModeFindsTheByteOrderMark)
{
    TempDir dir;
    // U+0A0D is stored as 0D 0A: UTF-16 text must not be altered by line-end translation.
    const Bytes utf16 = {0xFF, 0xFE, 'a', 0, 0x0D, 0x0A, '\r', 0, '\n', 0};
    dir.Write("u.txt", utf16);
    dir.Write("a.txt", std::string("ab\r\n"));
    dir.Write("one.txt", std::string("x"));
    struct Case {
        const char* name;
        int encoding;
        std::string text;
    };
    // The two mark bytes are taken off, so 10 bytes on disk read as 8. A file of one byte is too
    // short for a mark and must still deliver that byte.
    const Case cases[] = {
        {"u.txt", kTextUtf16, std::string("a\0\x0D\x0A\r\0\n\0", 8)},
        {"a.txt", kText8Bit, "ab\n"},
        {"one.txt", kText8Bit, "x"},
    };
    for (const Case& c : cases) {
        CRawFileStream s(dir.File(c.name).c_str(), kStreamRead | kStreamText);
        ASSERT_TRUE(s.IsGood()) << c.name;
        EXPECT_EQ(s.GetTextEncoding(), c.encoding) << c.name;
        std::string text;
        char ch;
        while (s.GetByte(&ch).IsGood())
            text.push_back(ch);
        EXPECT_EQ(text, c.text) << c.name;
    }
}

TEST(RawFileStream, OpenChecksTheFileAndWindow)
{
    TempDir dir;
    dir.Write("ten.bin", std::string("0123456789"));
    struct Case {
        const char* name;
        uint32_t mode;
        int dataStart;
        int size;
        bool opens;
        std::string text;
    };
    // A window may begin exactly at the end of the file and is then empty; one byte further the
    // open fails. From byte 8, a size of 100 is cut to the 2 bytes left, giving "89".
    const Case cases[] = {
        {"ten.bin", kStreamRead, 3, 4, true, "3456"},
        {"ten.bin", kStreamRead, 8, 100, true, "89"}, // the size is cut to the file
        {"ten.bin", kStreamRead, 10, -1, true, ""},
        {"ten.bin", kStreamRead, 11, -1, false, ""}, // data start past the end
        {"missing.bin", kStreamRead, 0, -1, false, ""},
        {"", kStreamRead, 0, -1, false, ""},
    };
    for (const Case& c : cases) {
        // An empty name is passed on as an empty path, since joining it to the folder would name
        // the folder instead.
        const std::string path = c.name[0] != 0 ? dir.File(c.name) : std::string();
        CRawFileStream s(path.c_str(), c.mode, c.dataStart, c.size);
        EXPECT_EQ(s.IsGood(), c.opens) << c.name << " at " << c.dataStart;
        if (!c.opens) {
            EXPECT_EQ(s.GetError(), kStreamFailed) << c.name;
            continue;
        }
        EXPECT_EQ(ReadFileText(path, c.mode, c.dataStart, c.size), c.text) << c.name << " at " << c.dataStart;
    }

    // Random access in a window: positions are relative to the data start.
    CRawFileStream r(dir.File("ten.bin").c_str(), kStreamRead | kStreamRandomAccess, 2, 6);
    char c = 0;
    // The window holds "234567", so one before its end is '7' and position 1 is '3'; bytes 8 and 9
    // of the file play no part.
    r.Seek(-1, 2).GetByte(&c);
    EXPECT_EQ(c, '7');
    r.Seek(1, 0).GetByte(&c);
    EXPECT_EQ(c, '3');
}

TEST(RawFileStream, WritingCreatesFoldersAndKeepsOrEmptiesFiles)
{
    TempDir dir;
    // Neither folder exists yet; opening for writing has to create both.
    const std::string path = dir.Path().string() + "\\sub\\deeper\\f.bin";
    {
        CRawFileStream w(path.c_str(), kStreamWrite);
        ASSERT_TRUE(w.IsGood());
        w.Write("abcdef", 6);
        EXPECT_EQ(w.Close(), 1);
    }
    EXPECT_EQ(ReadFileText(path, kStreamRead), "abcdef");
    {
        // With kStreamKeepFile the old bytes stay and writing starts at the front: XY replaces ab.
        // The file is closed by the destructor at the end of the block, before it is read.
        CRawFileStream keep(path.c_str(), kStreamWrite | kStreamKeepFile);
        keep.Write("XY", 2);
    }
    EXPECT_EQ(ReadFileText(path, kStreamRead), "XYcdef");
    {
        CRawFileStream empty(path.c_str(), kStreamWrite);
        empty.Write("Q", 1);
    }
    EXPECT_EQ(ReadFileText(path, kStreamRead), "Q");

    EXPECT_EQ(CreatePathDirectories((dir.Path().string() + "/a/b/c").c_str()), 1);
    EXPECT_TRUE(std::filesystem::is_directory(dir.Path() / "a" / "b"));
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "a" / "b" / "c")) << "the last component is a file name";
    // This is the start of a network path without a share, so there is no folder to create.
    EXPECT_EQ(CreatePathDirectories("\\\\server"), 0);
}
