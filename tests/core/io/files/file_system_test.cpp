/*
 * Exercises CFileSystem from mounting to lookup against real files in a temporary folder. Names
 * enter through mount patterns, data paths or single registrations, and come back out through
 * FindFile, the search calls or a file's key. Files have to be written before they are mounted,
 * because the walk and the reading of headers happen at that moment. Names add up within one
 * CFileSystem, so the table-driven mount tests make a new one for each case. Where two sources
 * offer the same name, their times decide, which is why many files are written with fixed times.
 */
#include "core/io/files/file_system.h"
#include "core/io/saved/guid_text.h"
#include "vfs_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>

using namespace vfstest;

namespace {

// Builds the second form of name that FindFile accepts: ">" followed by the key as GUID text. Link
// targets use the same form.
std::string KeyName(const FileKey& key)
{
    CRefString text;
    GuidToText(&text, key.data());
    return std::string(">") + text.GetText();
}

// Runs a whole search and returns its names as a set, so that callers do not depend on the order
// in which the file system yields them.
std::set<std::string> AllNames(CFileSystem& fs, const char* pattern)
{
    std::set<std::string> names;
    CRefString name;
    const int handle = fs.FindFirst(pattern, &name);
    // A search without a match hands out no handle, so there is nothing to close here.
    if (handle < 0)
        return names;
    // FindFirst has already delivered the first name; it must be stored before FindNext overwrites
    // it.
    do
        names.insert(name.GetText());
    while (fs.FindNext(handle, &name) == 0);
    // FindClose answers -1 for a handle that was open and -2 for one that was not.
    EXPECT_EQ(fs.FindClose(handle), -1);
    return names;
}

} // namespace

// The rules the table pins down: "*" stays within one folder level and may match nothing, "?"
// takes exactly one character, ">" runs across levels, case is ignored, and both slashes count as
// the same separator. Doubling the star does not widen it: "a\**.txt" fails on "a\b\c.txt", while
// "a\>*.txt" matches it.
TEST(WildcardMatch, Cases)
{
    struct SCase {
        const char* name;
        const char* pattern;
        bool match;
    } const cases[] = {
        {"Levels\\Moon.lnd", "Levels\\*.lnd", true},
        {"Levels\\Moon.lnd", "*.lnd", false},
        {"Levels\\Moon.lnd", ">.lnd", true},
        {"Levels\\Moon.lnd", ">moon.LND", true},
        {"Levels/Moon.lnd", "LEVELS\\MOON.LND", true},
        {"Levels\\Moon.lnd", "Levels\\????.lnd", true},
        {"Levels\\Moon.lnd", "Levels?Moon.lnd", false}, // "?" never matches a separator
        {"Levels\\Moon.lnd", "Levels\\???.lnd", false},
        {"a\\b\\c.txt", ">", true},
        {"a\\b\\c.txt", "a\\*", false},
        {"a\\b\\c.txt", "a\\>", true},
        {"a\\b\\c.txt", "a\\*>", true}, // a run ending in ">" crosses levels
        {"a\\b\\c.txt", "a\\>*.txt", true},
        {"a\\b\\c.txt", "a\\**.txt", false},
        {"abc", "a*c", true},
        {"ac", "a*c", true},
        {"abd", "a*c", false},
        {"", "*", true},
        {"", "?", false},
        {"x", "", false},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(WildcardMatch(c.name, c.pattern), c.match) << c.name << " ~ " << c.pattern;
}

TEST_F(VfsTest, MountFindsNamesInAnyCaseAndRegistersDiskCaseInsensitively)
{
    const std::string moon = WriteLoose("Levels/Moon.lnd", "moon");
    WriteLoose("Levels/Sub/Deep.txt", "deep");
    WriteLoose("Other/skip.dat", "skip");
    // The pattern is relative to the base folder and selects what is registered, so Other\skip.dat
    // stays unknown although it lies under the same base.
    fs.MountPattern(DataDir().c_str(), "Levels\\>");

    SFileInfo info;
    const char* path = fs.FindFile("lEVELS\\mOON.LND", &info);
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(std::string(path), moon);
    EXPECT_EQ(info.flags, 0u);
    EXPECT_EQ(info.offset, 0);
    // A size of -1, with no flags and offset 0, describes a loose file without a header; archive
    // members carry a real size.
    EXPECT_EQ(info.size, -1);
    EXPECT_NE(fs.FindFile("levels\\SUB\\deep.txt", nullptr), nullptr);
    EXPECT_EQ(fs.FindFile("Other\\skip.dat", nullptr), nullptr);
    EXPECT_EQ(fs.FindFile("Levels\\Missing.lnd", nullptr), nullptr);
    // An unknown name has time 0 instead of raising an error.
    EXPECT_EQ(fs.GetFileTime("Levels\\Missing.lnd"), 0u);

    // A name given in another case than the disk's is still found on the disk.
    fs.RegisterPath(DataDir().c_str(), "OTHER\\SKIP.DAT");
    ASSERT_NE(fs.FindFile("other\\skip.dat", nullptr), nullptr);
    // The path returned has the spelling of the disk, not that of the registration, since a
    // case-sensitive disk could not open the latter.
    EXPECT_EQ(std::string(fs.FindFile("other\\skip.dat", nullptr)), dir.File("data/Other/skip.dat"));
}

TEST_F(VfsTest, MountPatternsSelectFiles)
{
    // Four bytes of text are enough for a file to be registered; a three-byte file would be left
    // out and spoil the expected sets.
    for (const char* f : {"a/x1.lnd", "a/x2.mis", "a/b/y.lnd", "a/b/c/z.lnd", "top.lnd", "ab/w.lnd"})
        WriteLoose(f, "data");
    struct SCase {
        const char* pattern;
        std::set<std::string> names;
    } const cases[] = {
        {"a\\*.lnd", {"a\\x1.lnd"}},
        {"a\\>.lnd", {"a\\x1.lnd", "a\\b\\y.lnd", "a\\b\\c\\z.lnd"}},
        {"*\\*.lnd", {"a\\x1.lnd", "ab\\w.lnd"}},
        {"a?\\w.lnd", {"ab\\w.lnd"}},
        {"a\\b>.lnd", {"a\\b\\y.lnd", "a\\b\\c\\z.lnd"}},
        {"top.lnd", {"top.lnd"}},
        {"nothing\\*", {}},
    };
    // In "a\b>.lnd" the ">" begins in the middle of a name and carries on through separators, so
    // it takes "\y" as well as "\c\z". "a\*.lnd" stops at the first level and finds only x1.
    for (const SCase& c : cases) {
        CFileSystem local;
        local.MountPattern(DataDir().c_str(), c.pattern);
        EXPECT_EQ(AllNames(local, ">"), c.names) << c.pattern;
    }
}

TEST_F(VfsTest, DataPathItemsAreSplitIntoBaseAndPattern)
{
    WriteLoose("Levels/Moon.lnd", "moon");
    WriteLoose("Textures/a.tex", "texture");
    // Items are separated by ";". The first and the fifth are good; a relative path, a path with
    // "<", an absent folder, an empty item and a bare folder without a pattern add no names and do
    // not stop the items after them.
    const std::string value = DataDir() + "/Levels/*.lnd;relative/>;" + DataDir() + "<x/>;/no/such/folder/>;" +
                              DataDir() + "/Textures/a.tex;;" + DataDir();
    fs.MountDataPath(value.c_str());
    // The first item mounts "Moon.lnd" relative to its base; the bad items mount nothing.
    EXPECT_EQ(AllNames(fs, ">"), (std::set<std::string>{"Moon.lnd", "a.tex"}));

    CFileSystem whole;
    whole.MountDataPath((DataDir() + "/>").c_str());
    EXPECT_EQ(AllNames(whole, ">"), (std::set<std::string>{"Levels\\Moon.lnd", "Textures\\a.tex"}));
}

// Names on the disk may hold the pattern characters: they are registered as they stand and
// never read as patterns (which once made the walk call itself until the stack ran out).
TEST_F(VfsTest, NamesWithWildcardCharactersAreNames)
{
    // These names are legal on a POSIX disk. The folder called "*" matters most: joined into a
    // pattern as it stands, it would match itself and its neighbours again.
    for (const char* f : {"a*b.lnd", "q?.lnd", "x>y/inner.lnd", "*/star.lnd", "plain.lnd"})
        WriteLoose(f, "data");
    struct SCase {
        const char* pattern;
        std::set<std::string> names;
    } const cases[] = {
        {">", {"a*b.lnd", "q?.lnd", "x>y\\inner.lnd", "*\\star.lnd", "plain.lnd"}},
        {"*.lnd", {"a*b.lnd", "q?.lnd", "plain.lnd"}},
        {"*\\*.lnd", {"x>y\\inner.lnd", "*\\star.lnd"}},
        {"x>y\\inner.lnd", {"x>y\\inner.lnd"}}, // ">" in the pattern still crosses levels
    };
    for (const SCase& c : cases) {
        CFileSystem local;
        local.MountPattern(DataDir().c_str(), c.pattern);
        EXPECT_EQ(AllNames(local, ">"), c.names) << c.pattern;
    }
}

// Symbolic links back to a folder of the walk are entered once; a tree deeper than the walk's
// limit is cut there.
TEST_F(VfsTest, WalksEndThroughLinksAndAtTheDepthLimit)
{
    namespace fs = std::filesystem;
    WriteLoose("loop/f.lnd", "data");
    fs::create_directory_symlink(DataDir() + "/loop", DataDir() + "/loop/self");
    // With self, again and up, a walk that followed every link would find f.lnd under ever longer
    // names such as loop\self\again\f.lnd. The expected set holds it once.
    fs::create_directory_symlink(DataDir() + "/loop", DataDir() + "/loop/again");
    fs::create_directory_symlink(DataDir(), DataDir() + "/loop/up");
    std::string deep = "deep";
    // This chain is longer than the limit by more than four levels, so bottom.lnd is cut off,
    // while near.lnd, two levels below deep, is kept.
    for (int i = 0; i < CFileSystem::kMaxMountDepth + 4; ++i)
        deep += "/d";
    WriteLoose(deep + "/bottom.lnd", "data");
    WriteLoose("deep/d/d/near.lnd", "data");

    // The namespace alias above hides the fixture's member fs, so this test mounts into a local
    // file system.
    CFileSystem local;
    local.MountPattern(DataDir().c_str(), ">");
    EXPECT_EQ(AllNames(local, ">"), (std::set<std::string>{"loop\\f.lnd", "deep\\d\\d\\near.lnd"}));
}

// A data path naming the root of the disk, or a place that cannot be read as a folder, mounts
// nothing (and says so); a good folder beside them still mounts.
TEST_F(VfsTest, DataPathsOfTheRootOrUnreadablePlacesAreRefused)
{
    WriteLoose("f.lnd", "data");
    const struct {
        std::string item;
        int names;
    } cases[] = {
        {"//>", 0}, {"/./>", 0}, {DataDir() + "/f.lnd/>", 0}, {DataDir() + "/missing/>", 0}, {DataDir() + "/>", 1},
    };
    // Each item is mounted alone, so a count of 0 belongs to that item. In the third case the base
    // is a file, not a folder.
    for (const auto& c : cases) {
        CFileSystem local;
        local.MountDataPath(c.item.c_str());
        EXPECT_EQ(local.GetNameCount(), c.names) << c.item;
    }
}

TEST_F(VfsTest, HeadersAreReadWhenRegistering)
{
    const FileKey key = MakeKey(1);
    WriteHeaded("plain.lnd", "body", &key, 0x1145347, false);
    WriteHeaded("packed.lnd", "compressed body", &key, 0x1145347, true);
    WriteLoose("tiny.txt", "abc"); // shorter than a header: not registered
    WriteLoose("empty.txt", "");
    // Registering reads the header, so FindFile can report key, value and body offset below
    // without a stream being opened.
    fs.MountPattern(DataDir().c_str(), "*");

    SFileInfo info;
    ASSERT_NE(fs.FindFile("plain.lnd", &info), nullptr);
    EXPECT_EQ(info.flags, 0x30u);
    // The body starts after 24 bytes of header, sixteen of which are the key.
    EXPECT_EQ(info.offset, 4 + 4 + 16);
    EXPECT_EQ(info.value, 0x1145347u);
    ASSERT_NE(info.GetKey(), nullptr);
    EXPECT_EQ(0, std::memcmp(info.key.bytes, key.data(), 16));
    ASSERT_NE(fs.FindFile("packed.lnd", &info), nullptr);
    // Compared with 0x30 for the plain file, only the lowest bit is added; it marks the compressed
    // body.
    EXPECT_EQ(info.flags, 0x31u);
    EXPECT_GT(info.offset, 0);
    EXPECT_EQ(fs.FindFile("tiny.txt", nullptr), nullptr);
    EXPECT_EQ(fs.FindFile("empty.txt", nullptr), nullptr);
}

// The later time wins whatever the order of registration. On equal times the source registered
// first stays: with kMid against kMid the loose file wins when it came first, and the archive
// member wins when the archive did.
TEST_F(VfsTest, NewestSourceOfANameWins)
{
    // A loose file against an archive member of the same name.
    struct SCase {
        uint64_t looseTime;
        uint64_t archiveTime;
        bool looseFirst;
        bool looseWins;
    } const cases[] = {
        {kNew, kOld, true, true},   {kNew, kOld, false, true}, {kOld, kNew, true, false},
        {kOld, kNew, false, false}, {kMid, kMid, true, true},  {kMid, kMid, false, false},
    };
    for (const SCase& c : cases) {
        // Both sources are rewritten in each round, because the times differ from case to case.
        const std::string loose = WriteLoose("Levels/Moon.lnd", "loose", c.looseTime);
        WriteArchive("WDFiles/Levels.wd", {{"Levels\\Moon.lnd", "member"}, {"Levels\\Sun.lnd", "sun"}}, c.archiveTime);
        CFileSystem local;
        if (c.looseFirst) {
            local.RegisterPath(DataDir().c_str(), "Levels\\Moon.lnd");
            local.RegisterPath(DataDir().c_str(), "WDFiles\\Levels.wd");
        } else {
            local.RegisterPath(DataDir().c_str(), "WDFiles\\Levels.wd");
            local.RegisterPath(DataDir().c_str(), "Levels\\Moon.lnd");
        }
        SFileInfo info;
        const char* path = local.FindFile("Levels\\Moon.lnd", &info);
        ASSERT_NE(path, nullptr);
        EXPECT_EQ(std::string(path) == loose, c.looseWins)
            << c.looseTime << " " << c.archiveTime << " " << c.looseFirst;
        EXPECT_EQ(info.size == -1, c.looseWins);
        // A member has no time of its own here: it reports the directory time of its archive, and
        // that is what is compared with the loose file's last-write time.
        EXPECT_EQ(local.GetFileTime("Levels\\Moon.lnd"), c.looseWins ? c.looseTime : c.archiveTime);
        // The contest is held name by name, so an archive that loses Moon.lnd still supplies
        // Sun.lnd.
        EXPECT_NE(local.FindFile("Levels\\Sun.lnd", nullptr), nullptr);
    }
}

TEST_F(VfsTest, UpdateArchiveOverridesSharedMembers)
{
    WriteArchive("WDFiles/Update001.wd", {{"Levels\\A.lnd", "new a"}, {"Levels\\C.lnd", "c"}}, kNew);
    // The older archive gets a compressed directory, so the mount has to read both forms of
    // directory.
    WriteArchive("WDFiles/Levels.wd", {{"Levels\\A.lnd", "old a"}, {"Levels\\B.lnd", "b"}}, kOld, true);
    fs.MountPattern(DataDir().c_str(), "WDFiles\\*.wd");
    // Only A.lnd is in both archives and goes to the newer one; B.lnd and C.lnd come from the
    // single archive that holds them.
    EXPECT_EQ(ReadByName("Levels\\A.lnd"), "new a");
    EXPECT_EQ(ReadByName("Levels\\B.lnd"), "b");
    EXPECT_EQ(ReadByName("Levels\\C.lnd"), "c");
    EXPECT_EQ(fs.GetFileTime("Levels\\B.lnd"), kOld);
}

// When two versions of a name carry different keys, the newer takes the plain name and the older
// stays under its key name. Files that refer to the old version by key can thus still reach it.
TEST_F(VfsTest, OlderVersionWithAnotherKeyStaysReachableByKey)
{
    const FileKey oldKey = MakeKey(1), newKey = MakeKey(2);
    // Both orders are tried, since the older version may arrive second or be displaced by the
    // newer one.
    for (bool newerFirst : {false, true}) {
        WriteHeaded("old/Levels/Moon.lnd", "old moon", &oldKey, 0x1145347, true, kOld);
        WriteHeaded("new/Levels/Moon.lnd", "new moon", &newKey, 0x1145347, true, kNew);
        CFileSystem local;
        const std::string oldBase = DataDir() + "/old", newBase = DataDir() + "/new";
        local.RegisterPath((newerFirst ? newBase : oldBase).c_str(), "Levels\\Moon.lnd");
        local.RegisterPath((newerFirst ? oldBase : newBase).c_str(), "Levels\\Moon.lnd");

        SFileInfo info;
        ASSERT_NE(local.FindFile("Levels\\Moon.lnd", &info), nullptr);
        EXPECT_EQ(0, std::memcmp(info.key.bytes, newKey.data(), 16));
        ASSERT_NE(local.FindFile(KeyName(oldKey).c_str(), &info), nullptr) << newerFirst;
        EXPECT_EQ(0, std::memcmp(info.key.bytes, oldKey.data(), 16));
        CRefString name;
        local.GetNameByKey(&name, oldKey.data());
        // The plain name now means the newer file, so the old key has to translate to its key
        // name; returning Levels\Moon.lnd would lead to the wrong version.
        EXPECT_STREQ(name.GetText(), KeyName(oldKey).c_str());
        local.GetNameByKey(&name, newKey.data());
        EXPECT_STREQ(name.GetText(), "Levels\\Moon.lnd");
        const uint8_t unknown[16] = {9};
        local.GetNameByKey(&name, unknown);
        // The string still held the previous answer, so this shows that an unknown key clears it.
        EXPECT_TRUE(name.IsEmpty());
    }
}

TEST_F(VfsTest, SameKeyOrNoKeyKeepsOnlyTheNewest)
{
    const FileKey key = MakeKey(3);
    WriteHeaded("old/x.lnd", "old", &key, 1, false, kOld);
    WriteHeaded("new/x.lnd", "new", &key, 1, false, kNew);
    fs.RegisterPath((DataDir() + "/new").c_str(), "x.lnd");
    fs.RegisterPath((DataDir() + "/old").c_str(), "x.lnd");
    // With equal keys the older file gets no entry under its key either: one name remains, where
    // different keys would have left two ways in.
    EXPECT_EQ(fs.GetNameCount(), 1);
    CRefString name;
    fs.GetNameByKey(&name, key.data());
    EXPECT_STREQ(name.GetText(), "x.lnd");
    EXPECT_EQ(fs.GetFileTime("x.lnd"), kNew);
}

TEST_F(VfsTest, ReRegisteringAnArchiveReplacesItsNames)
{
    const std::string archive = WriteArchive("Pack.wd", {{"a.txt", "a"}, {"b.txt", "b"}}, kOld);
    fs.RegisterPath(DataDir().c_str(), "Pack.wd");
    EXPECT_EQ(AllNames(fs, "*.txt"), (std::set<std::string>{"a.txt", "b.txt"}));

    // The same path now holds other members. Registering it again has to drop b.txt, or that name
    // would point into an archive that no longer has it.
    WriteArchive("Pack.wd", {{"a.txt", "a2"}, {"c.txt", "c"}}, kNew);
    fs.RegisterPath(DataDir().c_str(), "Pack.wd");
    EXPECT_EQ(AllNames(fs, "*.txt"), (std::set<std::string>{"a.txt", "c.txt"}));
    EXPECT_EQ(ReadByName("a.txt"), "a2");

    fs.Unregister("pack.WD");
    // Taking out the archive, in any case of its name, takes its members with it.
    EXPECT_EQ(fs.GetNameCount(), 0);
}

TEST_F(VfsTest, DamagedArchivesAreNotMounted)
{
    const std::string path = WriteArchive("Bad.wd", {{"a.txt", "aaaa"}}, kOld);
    Bytes bytes = dir.Read("data/Bad.wd");
    bytes.back() = 0x7F; // directory size far beyond the file
    dir.Write("data/Bad.wd", bytes);
    WriteArchive("Cut.wd", {{"b.txt", "bbbb"}}, kOld);
    Bytes cut = dir.Read("data/Cut.wd");
    // The last four bytes stay and the five before them go, so the stored size is untouched while
    // the directory data has become too short for it.
    cut.erase(cut.end() - 9, cut.end() - 4); // directory shorter than it says
    dir.Write("data/Cut.wd", cut);
    fs.MountPattern(DataDir().c_str(), "*.wd");
    // A damaged archive leaves no name at all, not even those of members that might still be
    // readable.
    EXPECT_EQ(fs.GetNameCount(), 0);
}

// A link member holds no data, only the name of its target, either plain or in the key form.
// Lookup, time and reading all act on the target.
TEST_F(VfsTest, LinksResolveToTheirTargets)
{
    const FileKey key = MakeKey(4);
    WriteHeaded("Levels/Moon.lnd", "moon body", &key, 0x1145347, false, kOld);
    WriteArchive("Links.wd",
                 {SMemberSpec::Link("Alias.lnd", "Levels\\Moon.lnd"), SMemberSpec::Link("ByKey.lnd", KeyName(key)),
                  SMemberSpec::Link("Nowhere.lnd", ">" + std::string(36, '0')),
                  SMemberSpec::Link("Loop.lnd", "Loop.lnd")},
                 kMid);
    fs.MountPattern(DataDir().c_str(), ">");

    for (const char* name : {"Alias.lnd", "ByKey.lnd"}) {
        SFileInfo info;
        ASSERT_NE(fs.FindFile(name, &info), nullptr) << name;
        EXPECT_EQ(info.value, 0x1145347u);
        // The time is that of the target, kOld, and not the kMid of the archive that holds the
        // link.
        EXPECT_EQ(fs.GetFileTime(name), kOld);
        EXPECT_EQ(ReadByName(name), "moon body");
    }
    EXPECT_EQ(fs.FindFile("Nowhere.lnd", nullptr), nullptr);
    // A link to itself has to end as not found instead of being followed forever.
    EXPECT_EQ(fs.FindFile("Loop.lnd", nullptr), nullptr);
    EXPECT_EQ(fs.GetFileTime("Loop.lnd"), 0u);
}

TEST_F(VfsTest, SearchesWalkMatchesAndManageHandles)
{
    for (const char* f : {"s/a.sav", "s/b.sav", "s/c.txt"})
        WriteLoose(f, "1234");
    fs.MountPattern(DataDir().c_str(), ">");

    CRefString name;
    const int first = fs.FindFirst("s\\*.sav", &name);
    ASSERT_GE(first, 0);
    std::set<std::string> seen{name.GetText()};
    // A second search is opened while the first is still running; each handle keeps its own
    // position, so neither disturbs the other.
    const int second = fs.FindFirst("S\\*.TXT", &name);
    ASSERT_GE(second, 0);
    EXPECT_NE(first, second);
    EXPECT_STREQ(name.GetText(), "s\\c.txt");
    // At the end FindNext gives -1, and keeps giving it, because the handle stays open until
    // FindClose.
    EXPECT_EQ(fs.FindNext(second, &name), -1);
    EXPECT_EQ(fs.FindNext(second, &name), -1);
    while (fs.FindNext(first, &name) == 0)
        seen.insert(name.GetText());
    EXPECT_EQ(seen, (std::set<std::string>{"s\\a.sav", "s\\b.sav"}));

    EXPECT_EQ(fs.FindClose(first), -1);
    // A closed handle, one never given out and a negative one all answer -2, which tells misuse
    // apart from the plain end of a search.
    EXPECT_EQ(fs.FindClose(first), -2);
    EXPECT_EQ(fs.FindNext(first, &name), -2);
    EXPECT_EQ(fs.FindNext(99, &name), -2);
    EXPECT_EQ(fs.FindClose(-1), -2);
    EXPECT_EQ(fs.FindClose(second), -1);
    // Slots are given back once all searches are closed, and a search that finds nothing leaves
    // none behind.
    EXPECT_EQ(fs.GetSearchSlotCount(), 0);

    EXPECT_EQ(fs.FindFirst("*.none", &name), -1);
    EXPECT_EQ(fs.GetSearchSlotCount(), 0);
    CFileSystem empty;
    EXPECT_EQ(empty.FindFirst(">", &name), -1);
    EXPECT_EQ(empty.GetSearchSlotCount(), 0);
}

// The "?" places are filled with decimal digits, one above the highest number already registered
// for the pattern. Names 0007 and 0012 give 0013. In the third case "!zzz" is no number and
// Other\0100.tmp does not fit the pattern, so 0007 leads to 0008. After 9999 the count restarts at
// 0000 and steps over 0000 and 0001 to 0002.
TEST_F(VfsTest, MakeUniqueNameNeverReturnsARegisteredName)
{
    struct SCase {
        const char* pattern;
        std::vector<std::string> registered;
        const char* expected; // null: every name is taken
    } const cases[] = {
        {"Temp\\????.tmp", {}, "Temp\\0000.tmp"},
        {"Temp\\????.tmp", {"Temp\\0007.tmp", "Temp\\0012.tmp"}, "Temp\\0013.tmp"},
        {"Temp\\????.tmp", {"Temp\\0007.tmp", "Temp\\!zzz.tmp", "Other\\0100.tmp"}, "Temp\\0008.tmp"},
        // All nines wrap; the names in use at the start are stepped over.
        {"Temp\\????.tmp", {"Temp\\9999.tmp", "Temp\\0000.tmp", "Temp\\0001.tmp"}, "Temp\\0002.tmp"},
        {"T?.x", {"T0.x", "T1.x", "T2.x", "T3.x", "T4.x", "T5.x", "T6.x", "T7.x", "T8.x", "T9.x"}, nullptr},
        {"fixed.x", {}, "fixed.x"},
        {"fixed.x", {"fixed.x"}, nullptr},
    };
    for (const SCase& c : cases) {
        CFileSystem local;
        for (const std::string& name : c.registered) {
            // Registered names use backslashes, but the file has to be created with the separators
            // of the disk.
            std::string disk = name;
            std::replace(disk.begin(), disk.end(), '\\', '/');
            WriteLoose("u/" + disk, "1234");
            local.RegisterPath((DataDir() + "/u").c_str(), name.c_str());
        }
        // If a file had failed to register, the expected number would be wrong for another reason,
        // so the set-up is checked first.
        ASSERT_EQ(local.GetNameCount(), static_cast<int32_t>(c.registered.size()));
        // The old text shows that a failed call empties the result instead of leaving it as it
        // was.
        CRefString out("junk");
        const int ok = local.MakeUniqueName(&out, c.pattern);
        if (c.expected == nullptr) {
            EXPECT_EQ(ok, 0) << c.pattern;
            EXPECT_TRUE(out.IsEmpty());
        } else {
            EXPECT_EQ(ok, 1) << c.pattern;
            EXPECT_STREQ(out.GetText(), c.expected);
        }
        // Clears the disk so that the next case begins with only its own files.
        std::filesystem::remove_all(DataDir() + "/u");
    }
}

TEST_F(VfsTest, ProgramIsRegisteredWithItsKey)
{
    const char* keyText = "0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9";
    fs.RegisterProgram("Torvane.exe", "Torvane", keyText, 18245, "/opt/torvane/torvane");
    SFileInfo info;
    // The lookup ignores case but returns the path exactly as it was registered.
    ASSERT_STREQ(fs.FindFile("torvane.EXE", &info), "/opt/torvane/torvane");
    EXPECT_EQ(info.value, 18245u);
    // The info carries the second argument as its name, separate from the file name used for the
    // lookup.
    EXPECT_STREQ(info.name.GetText(), "Torvane");
    CRefString text;
    GuidToText(&text, info.key.bytes);
    EXPECT_STREQ(text.GetText(), keyText);
    // The program entry has time 0, the same answer as for an unknown name, so only FindFile tells
    // whether it is registered.
    EXPECT_EQ(fs.GetFileTime("Torvane.exe"), 0u);
}
