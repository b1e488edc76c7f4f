/*
 * Tests named file streams on top of a virtual file system, together with the copy, delete, path
 * and GUID helpers around them. A written file becomes visible under its name when its stream is
 * closed and the result is committed; until then, and after a failure, the old file stays in
 * place. The tests therefore look at two things after each step: what a lookup by name finds, and
 * which files lie in the output folder. Lookups ignore letter case, and the stored form of a file
 * is taken from its header or archive entry.
 */
#include "core/io/files/file_operations.h"
#include "core/io/streams/file_stream.h"
#include "core/io/saved/guid_text.h"
#include "core/io/io_helpers.h"
#include "core/io/files/vfs_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>

using namespace vfstest;

namespace {

// Builds the string from a range, so zero bytes inside the data are kept.
std::string ToText(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Files of the output folder other than the given ones (leftover temporary files).
std::vector<std::string> OutputFiles(const std::string& folder)
{
    std::vector<std::string> files;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder))
        if (e.is_regular_file())
            files.push_back(std::filesystem::relative(e.path(), folder).string());
    // The directory iterator promises no order, so the list is sorted before tests compare it with
    // a fixed one.
    std::sort(files.begin(), files.end());
    return files;
}

} // namespace

TEST_F(VfsTest, TextWrittenAndReadBackByName)
{
    {
        CFileStream out("Console\\log.txt", kStreamWrite | kStreamText, &fs);
        ASSERT_TRUE(out.IsGood());
        // These 13 characters become 15 bytes on disk, since each of the two LF gets a CR in
        // front.
        const std::string text = "first\nsecond\n";
        out.Write(text.data(), static_cast<int>(text.size()));
        // Not visible before the close.
        EXPECT_EQ(fs.FindFile("Console\\log.txt", nullptr), nullptr);
        EXPECT_EQ(out.Close(), 1);
    }
    EXPECT_EQ(ToText(dir.Read("out/Console/log.txt")), "first\r\nsecond\r\n");
    EXPECT_EQ(ReadByName("console\\LOG.txt", kStreamRead | kStreamText), "first\nsecond\n");
    // The exact list also proves that no temporary file is left beside the result.
    EXPECT_EQ(OutputFiles(OutDir()), std::vector<std::string>{"Console/log.txt"});
}

TEST_F(VfsTest, HeadedFileReadsAsItsBodyWhateverTheMode)
{
    const FileKey key = MakeKey(5);
    const Bytes body = iotest::Pattern(3000, 7);
    {
        CFileStream out("Levels\\Moon.lnd", kStreamWriteCompressed, &fs);
        // The final 1 restarts compression after the header, which gives the body a zlib stream of
        // its own.
        out.WriteHeader(key.data(), "Moon", 0x1145347, 1);
        out.Write(body.data(), static_cast<int>(body.size()));
        ASSERT_EQ(out.Close(), 1);
    }
    // No mode is passed although the body is compressed: the header tells the stream how to read
    // it.
    EXPECT_EQ(ReadByName("Levels\\Moon.lnd"), ToText(body));
    // Found by key as well.
    CFileStream byKey(&fs);
    ASSERT_EQ(byKey.OpenByKey(key.data(), kStreamRead), 1);
    EXPECT_STREQ(byKey.GetName().GetText(), "Levels\\Moon.lnd");
    EXPECT_EQ(byKey.GetDataLength(), -1);
    const uint8_t unknown[16] = {1};
    CFileStream none(&fs);
    // An unknown key is an ordinary answer of 0, not an error, so the stream stays good.
    EXPECT_EQ(none.OpenByKey(unknown, kStreamRead), 0);
    EXPECT_EQ(none.GetError(), kStreamGood);
}

TEST_F(VfsTest, Utf16MarkIsSkippedInHeadedTextFiles)
{
    // The lengths are given explicitly because the text holds zero bytes, where a plain C string
    // would end.
    const std::string body = std::string("\xFF\xFE", 2) + std::string("h\0i\0", 4);
    WriteHeaded("t.txt", body, nullptr, 0x42, false);
    fs.RegisterPath(DataDir().c_str(), "t.txt");
    CFileStream in("t.txt", kStreamRead | kStreamText, &fs);
    ASSERT_TRUE(in.IsGood());
    EXPECT_EQ(in.GetTextEncoding(), kTextUtf16);
    char16_t line[8];
    in.ReadLineW(line, 8, u'\n');
    // Had the mark been left in the data, the line would start with U+FEFF instead of h. The text
    // ends without a line feed, and the line is still complete.
    EXPECT_EQ(std::u16string(line), u"hi");
}

TEST_F(VfsTest, FailedWriteKeepsTheOldFile)
{
    {
        CFileStream out("Players\\Bob\\UserInfo.dat", kStreamWrite, &fs);
        out.Write("good", 4);
        ASSERT_EQ(out.Close(), 1);
    }
    const uint64_t time = fs.GetFileTime("Players\\Bob\\UserInfo.dat");
    // Runs once over an existing file and once for a new name: the first must keep its content and
    // time, the second must not appear at all.
    for (const char* name : {"Players\\Bob\\UserInfo.dat", "Players\\Bob\\New.dat"}) {
        CFileStream out(name, kStreamWrite, &fs);
        out.Write("bad data", 8);
        // An error set by the owner counts like a failed write, so Close drops the 8 bytes instead
        // of committing them.
        out.SetError(kStreamFailed);
        EXPECT_EQ(out.Close(), 0);
    }
    EXPECT_EQ(ReadByName("Players\\Bob\\UserInfo.dat"), "good");
    EXPECT_EQ(fs.GetFileTime("Players\\Bob\\UserInfo.dat"), time);
    EXPECT_EQ(fs.FindFile("Players\\Bob\\New.dat", nullptr), nullptr);
    EXPECT_EQ(OutputFiles(OutDir()), std::vector<std::string>{"Players/Bob/UserInfo.dat"});

    // A rewrite in another letter case replaces the same disk file.
    {
        CFileStream out("PLAYERS\\bob\\userinfo.DAT", kStreamWrite, &fs);
        out.Write("better", 6);
        ASSERT_EQ(out.Close(), 1);
    }
    EXPECT_EQ(ReadByName("Players\\Bob\\UserInfo.dat"), "better");
    // The file keeps the spelling of its first write, so a case-sensitive disk does not end up
    // with two files for one name.
    EXPECT_EQ(OutputFiles(OutDir()), std::vector<std::string>{"Players/Bob/UserInfo.dat"});
}

// Files finished in the background: each lookup finds the version written last (the writes of
// one name settle in their order), and a commit that cannot replace its target leaves the target
// and nothing else behind.
TEST_F(VfsTest, BackgroundCommitsAreFoundByTheNextLookupAndKeepTheOldFileWhenTheyFail)
{
    for (const char* text : {"first", "second", "third"}) {
        CFileStream out("Saves\\Game.sav", kStreamWrite, &fs);
        out.SetCommitInBackground(true);
        out.Write(text, static_cast<int>(std::strlen(text)));
        // With a background commit, a result of 1 says that the data was accepted, not that the
        // target was replaced; the Busy.sav case below also gets 1.
        ASSERT_EQ(out.Close(), 1);
    }
    EXPECT_EQ(ReadByName("Saves\\Game.sav"), "third");
    EXPECT_EQ(OutputFiles(OutDir()), std::vector<std::string>{"Saves/Game.sav"});

    // A folder in the target's place: the rename fails, the folder and its file stay, the
    // temporary file goes and the name is not registered.
    std::filesystem::create_directories(OutDir() + "/Saves/Busy.sav");
    dir.Write("out/Saves/Busy.sav/inside", Bytes{1, 2});
    {
        CFileStream out("Saves\\Busy.sav", kStreamWrite, &fs);
        out.SetCommitInBackground(true);
        out.Write("lost", 4);
        EXPECT_EQ(out.Close(), 1);
    }
    // Waits for the pending commit, so the checks below see its outcome and not a state in
    // between.
    fs.SettleWrites();
    EXPECT_EQ(fs.FindFile("Saves\\Busy.sav", nullptr), nullptr);
    EXPECT_EQ(OutputFiles(OutDir()), (std::vector<std::string>{"Saves/Busy.sav/inside", "Saves/Game.sav"}));
    EXPECT_EQ(ReadByName("Saves\\Game.sav"), "third");
}

TEST_F(VfsTest, NamesOutsideTheOutputFolderAreRefused)
{
    // A name is refused for any component that is exactly two dots, even where the path would end
    // up inside the folder, as a/../b.txt does. Leading separators, drive letters and the empty
    // name are refused too.
    for (const char* name :
         {"..\\escape.txt", "a\\..\\..\\escape.txt", "a/../b.txt", "\\abs.txt", "/abs.txt", "C:\\abs.txt", ""}) {
        CFileStream out(name, kStreamWrite, &fs);
        EXPECT_FALSE(out.IsGood()) << name;
        EXPECT_EQ(out.Close(), 0);
        EXPECT_EQ(CopyRegisteredFile(name, "src.txt", &fs), 0) << name;
    }
    // Dots are fine as part of a longer component: "..x" is a normal folder name.
    for (const char* name : {"a..b.txt", "..x\\y.txt", "dir\\.hidden"})
        EXPECT_TRUE(IsSafeOutputName(name)) << name;
    EXPECT_FALSE(std::filesystem::exists(dir.File("escape.txt")));

    // A file system without an output folder has nowhere to write, so even a harmless name fails.
    CFileSystem noOutput;
    CFileStream out("fine.txt", kStreamWrite, &noOutput);
    EXPECT_FALSE(out.IsGood());
}

TEST_F(VfsTest, DeleteRemovesOnlyOutputFiles)
{
    // Three origins are set up: a loose data file, an archive member and a file in the output
    // folder. Deleting takes the name away for all three, but removes bytes from the disk just for
    // the third.
    const std::string data = WriteLoose("Levels/Data.lnd", "data");
    WriteArchive("Pack.wd", {{"Levels\\Member.lnd", "member"}}, kOld);
    fs.MountPattern(DataDir().c_str(), ">");
    {
        CFileStream out("Levels\\Saved.lnd", kStreamWrite, &fs);
        out.Write("saved", 5);
        ASSERT_EQ(out.Close(), 1);
    }
    for (const char* name : {"Levels\\Data.lnd", "Levels\\Member.lnd", "Levels\\Saved.lnd"}) {
        EXPECT_EQ(DeleteRegisteredFile(name, &fs), 1) << name;
        EXPECT_EQ(fs.FindFile(name, nullptr), nullptr) << name;
    }
    // The name is already gone, so a second delete reports 0.
    EXPECT_EQ(DeleteRegisteredFile("Levels\\Saved.lnd", &fs), 0);
    EXPECT_TRUE(std::filesystem::exists(data));
    EXPECT_TRUE(std::filesystem::exists(dir.File("data/Pack.wd")));
    EXPECT_FALSE(std::filesystem::exists(dir.File("out/Levels/Saved.lnd")));
}

TEST_F(VfsTest, CopiesKeepOrChangeTheStoredForm)
{
    const Bytes data = iotest::Pattern(1500, 9);
    const std::string text(data.begin(), data.end());
    WriteLoose("Loose.txt", "loose bytes");
    // The four members combine stored form and flag. kFileStandaloneCompressed alone decides the
    // form of the copy: with it a plain member gets compressed, without it a packed member is
    // inflated.
    WriteArchive("Pack.wd",
                 {{"plain.bin", text, false, 0},
                  {"packed-standalone.bin", text, true, kFileStandaloneCompressed},
                  {"plain-standalone.bin", text, false, kFileStandaloneCompressed},
                  {"packed.bin", text, true, 0}},
                 kOld);
    fs.MountPattern(DataDir().c_str(), "*");

    struct SCase {
        const char* source;
        bool copyIsCompressed;
    } const cases[] = {
        {"plain.bin", false},
        {"packed-standalone.bin", true},
        {"plain-standalone.bin", true},
        {"packed.bin", false},
    };
    for (const SCase& c : cases) {
        const std::string dest = std::string("Copies\\") + c.source;
        ASSERT_EQ(CopyRegisteredFile(dest.c_str(), c.source, &fs), 1) << c.source;
        const Bytes disk = dir.Read(std::string("out/Copies/") + c.source);
        if (c.copyIsCompressed) {
            Bytes inflated;
            size_t used = 0;
            ASSERT_TRUE(iotest::InflateOne(disk.data(), disk.size(), &inflated, &used)) << c.source;
            // Equality means that nothing follows the zlib stream, so the copy is one complete
            // compressed file.
            EXPECT_EQ(used, disk.size());
            EXPECT_EQ(inflated, data) << c.source;
        } else {
            EXPECT_EQ(disk, data) << c.source;
        }
        // The copy is registered: a bare file, read with the caller's mode.
        SFileInfo info;
        ASSERT_NE(fs.FindFile(dest.c_str(), &info), nullptr);
        EXPECT_EQ(info.size, -1);
        // A copy has no header that tells its form, so the caller has to choose the compressed
        // mode itself.
        EXPECT_EQ(ReadByName(dest.c_str(), c.copyIsCompressed ? kStreamReadCompressed : kStreamRead), text);
    }
    ASSERT_EQ(CopyRegisteredFile("Copies\\Loose.txt", "loose.TXT", &fs), 1);
    EXPECT_EQ(ReadByName("Copies\\Loose.txt"), "loose bytes");
    EXPECT_EQ(CopyRegisteredFile("Copies\\x", "missing", &fs), 0);
    // Four member copies and Loose.txt make five; the copy from a missing source leaves no file.
    EXPECT_EQ(OutputFiles(OutDir()).size(), 5u);
}

TEST_F(VfsTest, ArchiveMembersReadByNameAndFormattedName)
{
    WriteArchive("Pack.wd", {{"Levels\\A.lnd", "plain member"}, {"Levels\\B.lnd", "packed member", true}}, kOld, true);
    fs.MountPattern(DataDir().c_str(), "*.wd");
    EXPECT_EQ(ReadByName("Levels\\A.lnd"), "plain member");
    EXPECT_EQ(ReadByName("Levels\\B.lnd"), "packed member");
    CFileStream in(&fs);
    // Directory and format join to "Levels\B.lnd", the packed member read above by its full name.
    ASSERT_EQ(in.OpenFormatted("Levels", "%s.lnd", "B"), 1);
    EXPECT_EQ(in.GetDataLength(), in.GetSize());
    // A stream whose open failed has no mode, which tells it apart from an open one.
    EXPECT_EQ(CFileStream("Levels\\Z.lnd", kStreamRead, &fs).GetMode(), 0u);
}

TEST(FormatPathV, JoinsDirectoryAndFormat)
{
    struct SCase {
        const char* dir;
        const char* format;
        const char* expected;
    } const cases[] = {
        {"Levels", "%s.lnd", "Levels\\Moon.lnd"},
        {"", "%s.lnd", "Moon.lnd"},
        {"Levels", "", "Levels"},
        {"", "", "unchanged"},
    };
    for (const SCase& c : cases) {
        CRefString out("unchanged");
        // FormatPathV takes a va_list, which needs a variadic function around it; this lambda
        // supplies one. Formats without a conversion simply ignore the extra argument.
        auto call = [&](const char* dir, const char* format, ...) {
            va_list args;
            va_start(args, format);
            FormatPathV(&out, dir, format, args);
            va_end(args);
        };
        call(c.dir, c.format, "Moon");
        EXPECT_STREQ(out.GetText(), c.expected);
    }
}

TEST(GuidText, RoundTripAndMalformedText)
{
    // The first three fields are stored lowest byte first, so 78 56 34 12 is printed as 12345678
    // and BC 9A as 9abc. The last eight bytes are printed in the order they are stored.
    const uint8_t key[16] = {0x78, 0x56, 0x34, 0x12, 0xBC, 0x9A, 0xF0, 0xDE, 1, 2, 3, 4, 5, 6, 7, 8};
    CRefString text;
    GuidToText(&text, key);
    EXPECT_STREQ(text.GetText(), "12345678-9abc-def0-0102-030405060708");
    uint8_t back[16];
    EXPECT_TRUE(TextToGuid(back, "12345678-9ABC-DEF0-0102-030405060708"));
    EXPECT_EQ(0, std::memcmp(back, key, 16));

    const uint8_t zero[16] = {};
    GuidToText(&text, zero);
    EXPECT_STREQ(text.GetText(), "00000000-0000-0000-0000-000000000000");
    // Covers text that is too short, too long, lacks a dash or holds a non-hex digit, then empty
    // and null. The list type is spelled out because nullptr and the literals have no common type
    // to deduce.
    for (const char* bad : std::initializer_list<const char*>{
             "12345678-9abc-def0-0102-0304050607", "12345678-9abc-def0-0102-03040506070809",
             "12345678-9abc-def0-0102030405060708", "1234567g-9abc-def0-0102-030405060708", "", nullptr}) {
        // Filled with 0xEE so that the null GUID below proves that a failed parse clears its
        // output.
        std::memset(back, 0xEE, 16);
        EXPECT_FALSE(TextToGuid(back, bad));
        EXPECT_TRUE(IsNullGuid(back));
    }

    uint8_t a[16], b[16];
    ASSERT_TRUE(CreateGuid(a));
    ASSERT_TRUE(CreateGuid(b));
    EXPECT_NE(0, std::memcmp(a, b, 16));
    // The version digit is the top digit of the third field; as that field is stored lowest byte
    // first, it lies in byte 7. Version 4 marks a random GUID.
    EXPECT_EQ(a[7] >> 4, 4);
}
