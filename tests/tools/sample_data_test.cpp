// The built sample data folder: what start-up needs to find there.
#include "build_config.h"
#include "platform/settings/settings.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

// Loads the machine settings from the default data folder, then checks that DataPath starts with
// that folder and also contains OutputDir, and that both folders exist on disk.
TEST(SampleDataTest, MachineSettingsPointAtTheDataFolder)
{
    CSettingsStore machine(kMachineHiveName, true);
    ASSERT_TRUE(machine.LoadFile(MachineSettingsPath(TORVANE_DEFAULT_DATA_DIR)));
    CSettingsKey fileSystem = machine.Root().OpenKey(std::string(kSettingsRootPath) + "\\FileSystem");
    ASSERT_TRUE(fileSystem.IsValid());

    std::string dataPath, outputDir;
    ASSERT_EQ(fileSystem.QueryString("DataPath", &dataPath), eSettingsOk);
    ASSERT_EQ(fileSystem.QueryString("OutputDir", &outputDir), eSettingsOk);
    // Searching back from position 0 can match only at the start, so a data folder found later in
    // DataPath gives npos and fails.
    EXPECT_EQ(dataPath.rfind(std::string(TORVANE_DEFAULT_DATA_DIR) + "/>", 0), 0u) << dataPath;
    EXPECT_NE(dataPath.find(outputDir + "/>"), std::string::npos) << dataPath;
    EXPECT_TRUE(std::filesystem::is_directory(TORVANE_DEFAULT_DATA_DIR));
    EXPECT_TRUE(std::filesystem::is_directory(outputDir));
}

} // namespace
