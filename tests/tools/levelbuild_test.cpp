// The level tool as a program: a small level with scenery and a unit is built into a data folder
// that shares the sample's parameter file, meshes, textures, terrain set and unit scripts, and
// says nothing about data it could not find.
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace levelbuild_test {

namespace {

const std::string kTool = std::string(TORVANE_BUILD_DIR) + "/tools/levelbuild/levelbuild";

TEST(Levelbuild, BuildsALevelWhoseMeshesFindTheirTextures)
{
    testsupport::TempDir dir;
    // The sample data's folders, but for the levels, which the tool writes.
    const std::filesystem::path sample = std::string(TORVANE_BUILD_DIR) + "/data";
    std::filesystem::create_directories(dir.Path() / "data" / "Levels");
    for (const char* folder : {"Parameters", "Meshes", "Textures", "Terrains", "Scripts"})
        std::filesystem::create_directory_symlink(sample / folder, dir.Path() / "data" / folder);
    std::string heights = "P2\n16 16\n255\n";
    for (int i = 0; i < 16 * 16; ++i)
        heights += "32 ";
    dir.Write("level/Small.pgm", heights);
    dir.Write("level/Small.txt", "name Small\n"
                                 "land-key 11111111-2222-3333-4444-555555555555\n"
                                 "mission-key 66666666-7777-8888-9999-aaaaaaaaaaaa\n"
                                 "terrain Teren1\n"
                                 "heights Small.pgm 1984 8\n"
                                 "start 0 8 8 1\n"
                                 "object 4, 4, 0, 0, 0, 100, 0, 0, -1 Pine\n"
                                 "object 11, 5, 0, 0, 0, 100, 0, 0, -1 Birch\n"
                                 "object 8, 10, 0, 0, 0, 100, 0, 0, -1 GunTank\n");
    const int status = std::system((kTool + " '" + dir.File("level/Small.txt") + "' '" + dir.File("data") + "' 2>'" +
                                    dir.File("err.txt") + "' >/dev/null")
                                       .c_str());
    const std::string err = testsupport::ReadTextFile(dir.File("err.txt"));
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << err;
    EXPECT_TRUE(std::filesystem::exists(dir.Path() / "data" / "Levels" / "Small.lnd"));
    EXPECT_TRUE(std::filesystem::exists(dir.Path() / "data" / "Levels" / "Small.mis"));
    EXPECT_EQ(err.find("missing"), std::string::npos) << err;
    EXPECT_EQ(err.find("damaged"), std::string::npos) << err;
}

} // namespace

} // namespace levelbuild_test
