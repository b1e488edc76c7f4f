/*
 * Checks how an id and a name become a resource path, how string-table ids are looked up, and how
 * such paths are searched in a mounted file system. The last test binds the fixture's file system
 * in the program context and unbinds it as its final step.
 */
#include "core/text/resource_path.h"
#include "core/app/program_context.h"
#include "core/io/files/vfs_fixture.h"

#include <gtest/gtest.h>

using namespace vfstest;

TEST(ResourcePath, PathsFromStringGroups)
{
    // A null and an empty format give the same path for 4865, so either falls back to the id's own
    // pattern; "%s.mis" replaces the file part but keeps the folder Levels.
    struct SCase {
        uint32_t id;
        const char* format;
        const char* expected;
    } const cases[] = {
        {4865, nullptr, "Levels\\Moon.lnd"},
        {4864, "%s.mis", "Levels\\Moon.mis"},
        {4865, "", "Levels\\Moon.lnd"},
        {6917, nullptr, "Players\\Players\\Moon\\UserInfo.dat"},
        {5123, nullptr, "Parameters\\Torvane.par"},
    };
    for (const SCase& c : cases) {
        CRefString out;
        FormatResourcePath(&out, c.id, c.format, "Moon");
        EXPECT_STREQ(out.GetText(), c.expected) << c.id;
    }
    CRefString out;
    FormatPath(&out, "", "%s-%d", "a", 5);
    EXPECT_STREQ(out.GetText(), "a-5");
    // A percent sign in the folder is copied as it stands; the format is the third argument.
    FormatPath(&out, "100%", "x");
    EXPECT_STREQ(out.GetText(), "100%\\x");
}

TEST(ResourcePath, StringTableEntries)
{
    CRefString text;
    EXPECT_TRUE(LoadResourceString(8000, &text));
    EXPECT_STREQ(text.GetText(), "Torvane isn't properly installed.\nPlease reinstall program.");
    EXPECT_TRUE(LoadResourceString(7936, &text));
    EXPECT_STREQ(text.GetText(), "Software\\Kestrune\\Torvane\\BaseGame");
    for (uint32_t id = 8193; id <= 8209; ++id)
        EXPECT_TRUE(ResourceStringExists(id)) << id;
    for (uint32_t id : {8210u, 8212u, 4870u, 0u, 70000u})
        EXPECT_FALSE(ResourceStringExists(id)) << id;
    // text still holds the string loaded above, so the empty result shows that a failed load
    // clears it.
    EXPECT_FALSE(LoadResourceString(8210, &text));
    EXPECT_TRUE(text.IsEmpty());
}

TEST_F(VfsTest, ResourceFilesAreAskedOfTheFileSystem)
{
    const FileKey key = MakeKey(6);
    WriteHeaded("Levels/Moon.lnd", "moon", &key, 0x1145347, true);
    WriteLoose("Levels/Plain.lnd", "no header");
    fs.MountPattern(DataDir().c_str(), ">");
    ProgramContext().Bind<CFileSystem>(&fs);

    EXPECT_NE(ResourceFileExists(4865, nullptr, "moon"), 0);
    EXPECT_EQ(ResourceFileExists(4866, nullptr, "Moon"), 0);
    uint8_t found[16];
    FindFileByResourcePath(found, 4865, nullptr, "Moon");
    EXPECT_EQ(0, std::memcmp(found, key.data(), 16));
    for (const char* level : {"Missing", "Plain"}) {
        // Filling with 0xEE first proves that the zeros were written by the call.
        std::memset(found, 0xEE, 16);
        FindFileByResourcePath(found, 4865, nullptr, level);
        EXPECT_EQ(0, std::memcmp(found, std::array<uint8_t, 16>{}.data(), 16)) << level;
    }
    ProgramContext().Bind<CFileSystem>(nullptr);
}
