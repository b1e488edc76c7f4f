// The parameter-file tool as a program: a description in, a headed parameter file out that the
// database loads; descriptions it cannot honour are refused without output.
#include "core/io/saved/file_header.h"
#include "core/io/streams/raw_file_stream.h"
#include "core/io/streams/stream_source.h"
#include "objects/parameters/parameter_database.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace parpack_test {

namespace {

// Runs the built parpack executable through the shell and judges it by its exit code and the file
// it leaves behind. One test feeds it a full description, then reads the result back in two
// passes: the header first, then the body from the offset that header gives, loaded into a
// parameter database. The other test feeds it one broken description after another and expects an
// exit code of 1 and no output file.
const std::string kTool = std::string(TORVANE_BUILD_DIR) + "/tools/parpack/parpack";

// Returns the tool's exit code, or -1 when it did not exit normally, so a crash cannot match any
// code the tests expect.
int RunTool(const std::string& arguments)
{
    const int status = std::system((kTool + " " + arguments + " >/dev/null 2>&1").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Parpack, WritesAHeadedFileTheDatabaseLoads)
{
    testsupport::TempDir dir;
    dir.Write("in.txt", std::string(R"(key 00000001-0002-0003-0405-060708090a0b
title "Test set"
value 0x10000
table 2 1
record "Rover" 0x300101   # the unit layout: 56 values
  set 1 "Rover \"mk2\"" none -7
  set 43 0x18
table 0 8
record -
  size 3
research 2 Armour 1 2 3 4 5 6
  texts "Armour plates" -
  requires Missing
)"));
    ASSERT_EQ(RunTool(dir.File("in.txt") + " " + dir.File("out.par")), 0);

    CFileStreamSource source(dir.File("out.par"));
    SFileHeader header;
    ASSERT_EQ(ReadFileHeader(source, &header), EHeaderRead::Header);
    EXPECT_EQ(header.name, "Test set");
    EXPECT_EQ(header.value, 0x10000u);
    ASSERT_TRUE(header.hasKey);
    // The key's first group is stored low byte first: 00000001 puts 1 in byte 0, while the last
    // byte, 0b, stays at the end as written.
    EXPECT_EQ(header.key[0], 1);
    EXPECT_EQ(header.key[15], 0x0b);

    // The offset comes from the header read above, so that read has to succeed first.
    CRawFileStream body(dir.File("out.par").c_str(), kStreamRead, header.dataOffset);
    CParameterDatabase database;
    ASSERT_TRUE(database.ReadParameterFile(body));
    database.FinishLoad();
    EXPECT_TRUE(database.GetLastCheckResult());
    // The lookup ignores case: the record was written as "Rover".
    const int32_t rover = database.FindRecordByName("rover");
    ASSERT_EQ(rover, 0);
    const CTemplateRecord* record = database.GetRecord(rover);
    EXPECT_EQ(record->GetValueCount(), 56);
    // One set line fills consecutive values from its index: 1 is the text, 2 is none and 3 is -7.
    EXPECT_STREQ(record->GetText(1), "Rover \"mk2\"");
    EXPECT_EQ(record->GetText(2), nullptr);
    EXPECT_EQ(record->GetValue(3), -7);
    EXPECT_EQ(database.GetTemplateMovementClass(rover), 3);
    EXPECT_EQ(record->GetValue(9), -1); // an unset name link resolves to none
    // The upper 16 bits of a reference count tables in file order, so 1 << 16 is the first record
    // of the second table.
    EXPECT_EQ(database.GetRecord(1 << 16)->GetName(), nullptr);
    ASSERT_EQ(database.GetResearch().size(), 1u);
    EXPECT_EQ(database.GetResearch()[0].time, 4);
    // An unknown research requirement loads as -1 instead of being refused.
    EXPECT_EQ(database.GetResearch()[0].requiredIndices, std::vector<int32_t>{-1});
}

TEST(Parpack, RefusesBadDescriptions)
{
    struct SCase {
        const char* what;
        const char* text;
    } const cases[] = {
        {"unknown directive", "table 0 1\nfrobnicate\n"},
        {"unterminated text", "table 0 8\nrecord \"open\n"},
        {"record outside a table", "record Lost 0x102\n"},
        {"bad number", "table 0 8\nrecord A\nset 0 12x\n"},
        {"bad key", "key not-a-key\n"},
        {"size against the layout", "table 0 1\nrecord Gun 0x102\nsize 40\n"},
        {"link to an unknown record", "table 0 9\nrecord L\nset 0 \"Nowhere\"\n"},
        {"record without values", "table 0 8\nrecord Empty\n"},
    };
    testsupport::TempDir dir;
    for (const SCase& c : cases) {
        dir.Write("bad.txt", std::string(c.text));
        // The cases share one output name, so a leftover file must not pass for this case's
        // output.
        std::filesystem::remove(dir.File("bad.par"));
        EXPECT_EQ(RunTool(dir.File("bad.txt") + " " + dir.File("bad.par")), 1) << c.what;
        EXPECT_FALSE(std::filesystem::exists(dir.File("bad.par"))) << c.what;
    }
    // Exit code 2 marks a missing input file or missing arguments, apart from 1 for a bad
    // description.
    EXPECT_EQ(RunTool(dir.File("missing.txt") + " " + dir.File("bad.par")), 2);
    EXPECT_EQ(RunTool(""), 2);
}

} // namespace

} // namespace parpack_test
