/*
 * Checks how MountProgramFileSystem turns settings into a working file system. The first test
 * fills in the settings itself, mounts, writes a file and mounts again from the same settings; the
 * second starts with empty settings and reads back what the mount stored there.
 */
#include "build_config.h"
#include "core/io/files/file_system_setup.h"
#include "core/io/streams/file_stream.h"
#include "vfs_fixture.h"

#include <gtest/gtest.h>

using namespace vfstest;

TEST_F(VfsTest, ProgramFileSystemComesFromTheSettings)
{
    WriteLoose("Levels/Moon.lnd", "moon data");
    CSettings settings;
    CSettingsKey user = settings.UserRoot().CreateKey("FileSystem");
    // The output folder is also listed as a data path; without that second item the later mount
    // would not find Players\p.dat.
    user.SetString("DataPath", DataDir() + "/>;" + OutDir() + "/>");
    user.SetString("OutputDir", OutDir());

    CFileSystem files;
    MountProgramFileSystem(files, settings);
    EXPECT_STREQ(files.GetOutputPath().GetText(), (OutDir() + "/").c_str());
    EXPECT_NE(files.FindFile("levels\\moon.lnd", nullptr), nullptr);
    SFileInfo info;
    ASSERT_NE(files.FindFile(kProgramFileName, &info), nullptr);
    EXPECT_EQ(info.value, kProgramValue);
    {
        CFileStream out("Players\\p.dat", kStreamWrite, &files);
        out.Write("1234", 4);
        // Close is checked before the second mount, which can only register a file that is already
        // on the disk.
        ASSERT_EQ(out.Close(), 1);
    }
    // Written files are found again after the next start.
    CFileSystem again;
    MountProgramFileSystem(again, settings);
    EXPECT_NE(again.FindFile("Players\\p.dat", nullptr), nullptr);
}

TEST(FileSystemSetup, DefaultsAreWrittenBack)
{
    CSettings settings;
    CFileSystem files;
    MountProgramFileSystem(files, settings);
    std::string dataPath, output;
    CSettingsKey user = settings.UserRoot().OpenKey("FileSystem");
    ASSERT_EQ(user.QueryString("DataPath", &dataPath), eSettingsOk);
    ASSERT_EQ(user.QueryString("OutputDir", &output), eSettingsOk);
    EXPECT_EQ(dataPath, std::string(TORVANE_DEFAULT_DATA_DIR) + "/>;" + TORVANE_DEFAULT_OUTPUT_DIR + "/>");
    EXPECT_EQ(output, TORVANE_DEFAULT_OUTPUT_DIR);
}
