/*
 * Loads parameter files from a real file system, where a header in front of the content carries
 * the key, a description and a word. The fixture writes three files to a temporary folder, mounts
 * it, and leaves the database empty for each test. Paths or the standard file are turned into
 * keys, and the database then loads by key. The last test uses the global database instead and has
 * to stop it again, because it is shared by the whole program.
 */
#include "objects/parameters/parameter_files.h"

#include <gtest/gtest.h>

#include "core/containers/string_array.h"
#include "core/io/files/file_system.h"
#include "tests/objects/headed_file.h"
#include "tests/objects/parameters/parameter_fixture.h"
#include "support/temp_dir.h"

using namespace partest;

namespace {

std::string Body(const SParameterFile& file)
{
    // The string is built from a range, so zero bytes in the content do not end it early.
    const Bytes bytes = Write(file);
    return std::string(bytes.begin(), bytes.end());
}

SParameterFile OneTable(const char* name)
{
    SParameterFile file;
    file.tables.push_back(Table(0, 8, {Record(name, {1, 2, 3})}));
    return file;
}

// Parameter files with headers in a real file system.
class ParameterFilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        objtest::WriteHeadedFile(dir.File("data/Parameters/Torvane.par"), &standard, "Standard set", 0x10300,
                                 Body(OneTable("Base")));
        objtest::WriteHeadedFile(dir.File("data/Parameters/Extra.par"), &extra, nullptr, 0x10000,
                                 Body(OneTable("Addon")));
        objtest::WriteHeadedFile(dir.File("data/Parameters/Plain.par"), nullptr, nullptr, 0, Body(OneTable("Plain")));
        // The data folder is the mount root, so the tests name files from there on, as in
        // "Parameters\\Extra.par", with backslashes. The files have to exist before this call
        // mounts them.
        files.MountPattern(dir.File("data").c_str(), ">");
    }

    testsupport::TempDir dir;
    CFileSystem files;
    CParameterDatabase db;
    const SKey16 standard = Key(0x51);
    const SKey16 extra = Key(0x52);
};

TEST_F(ParameterFilesTest, StandardFileIsLoadedByItsKey)
{
    EXPECT_EQ(GetDefaultParameterFileKey(&files), standard);
    EXPECT_EQ(OpenParameterFile(&db, &files), 1);
    EXPECT_EQ(db.FindRecordByName("base"), 0);
    // The key is remembered, and it is what the second call compares to decide that nothing needs
    // reading.
    EXPECT_EQ(db.GetLoadedKeys(), std::vector<SKey16>{standard});
    // The same set again reads nothing and keeps the content.
    EXPECT_EQ(OpenParameterFile(&db, &files), 1);
    EXPECT_EQ(db.FindRecordByName("Base"), 0);
}

TEST_F(ParameterFilesTest, FilesByNameInOrder)
{
    // The missing file in the middle is skipped without failing the others. It leaves no gap
    // either: "Addon" is in table 1, not 2.
    CStringArray names("Parameters\\Torvane.par;Parameters\\Missing.par;Parameters\\Extra.par", ';');
    EXPECT_EQ(LoadParameterFilesByName(names, &db, &files), 1);
    EXPECT_EQ(db.FindRecordByName("Base"), 0);
    EXPECT_EQ(db.FindRecordByName("Addon"), 1 << 16);
    EXPECT_EQ(db.GetLoadedKeys(), (std::vector<SKey16>{standard, extra}));

    // A file without a key counts as absent: nothing loads, the database is emptied.
    CStringArray plain("Parameters\\Plain.par", ';');
    EXPECT_EQ(LoadParameterFilesByName(plain, &db, &files), 0);
    EXPECT_EQ(db.FindRecordByName("Plain"), -1);
    EXPECT_EQ(db.FindRecordByName("Base"), -1);
}

TEST_F(ParameterFilesTest, MissingStandardFileLeavesTheDatabaseEmpty)
{
    // Loading once first matters: the later failure must also remove content that was already
    // there.
    ASSERT_EQ(OpenParameterFile(&db, &files), 1);
    files.Unregister("Parameters\\Torvane.par");
    // An all-zero key stands for "no such file".
    EXPECT_EQ(GetDefaultParameterFileKey(&files), SKey16{});
    EXPECT_EQ(OpenParameterFile(&db, &files), 0);
    EXPECT_EQ(db.FindRecordByName("Base"), -1);
    EXPECT_TRUE(db.GetTables().empty());
}

TEST_F(ParameterFilesTest, DescribesFilesByKey)
{
    CRefString path;
    CRefWString text;
    // Starts at a value that no header here holds, so the check below shows that the call wrote
    // it.
    uint32_t word = 7;
    ASSERT_TRUE(DescribeParameterFile(standard, &path, &text, &word, &files));
    EXPECT_STREQ(path.GetText(), "Parameters\\Torvane.par");
    EXPECT_EQ(std::u16string(text.View()), u"Standard set");
    EXPECT_EQ(word, 0x10300u);

    ASSERT_TRUE(DescribeParameterFile(extra, &path, &text, &word, &files));
    // The outputs are reused from the first call, so a file without a description has to clear the
    // old text.
    EXPECT_TRUE(text.IsEmpty());
    EXPECT_EQ(word & 0x10000u, 0x10000u); // an additional file

    EXPECT_FALSE(DescribeParameterFile(Key(0x77), &path, &text, &word, &files));
    // One mounted file has no key, yet asking with a zero key must not find it.
    EXPECT_FALSE(DescribeParameterFile(SKey16{}, &path, &text, &word, &files));
}

TEST(ParameterDatabaseInstance, StartInstallsItAsTemplateSource)
{
    StartParameterDatabase();
    EXPECT_EQ(ParameterDatabase().GetRecordBucketCount(), 199);
    SParameterFile file;
    file.tables.push_back(Table(0, 8, {Record("Known", {4, 5})}));
    CBytesStream stream(Write(file));
    ASSERT_TRUE(ParameterDatabase().ReadParameterFile(stream));
    // Reading the file alone does not go through LoadParameterFiles, so the finishing step is
    // called by hand before records are looked up by name.
    ParameterDatabase().FinishLoad();
    EXPECT_EQ(ObjectServices::FindRecordByName("known"), 0);
    ASSERT_NE(ObjectServices::GetRecord(0), nullptr);
    EXPECT_EQ(ObjectServices::GetRecord(0)->GetValue(1), 5);

    StopParameterDatabase();
    // After stopping, the object services still answer, with "not found", and the global database
    // holds nothing that could reach other tests.
    EXPECT_EQ(ObjectServices::FindRecordByName("Known"), -1);
    EXPECT_TRUE(ParameterDatabase().GetTables().empty());
}

} // namespace
