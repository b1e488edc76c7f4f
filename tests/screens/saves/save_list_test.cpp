// The save list of a game mode: which files a load list and a save list take and in what order,
// the number of a new save, the index file, a summary that cannot be read (an empty description,
// never the one of the file listed before it), the newest save by its summary's time, and a
// deleted save's companion, which goes from the save's own folder.

#include "screens/saves/save_list.h"

#include "players/profiles/profiles.h"
#include "support/fuzz.h"
#include "tests/screens/saves/save_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace save_list_test {

using screenstest::CSaveFiles;

std::vector<std::string> FileParts(const SSaveListEntry& entry)
{
    std::vector<std::string> parts;
    for (int32_t i = 0; i < entry.names.GetCount(); ++i) {
        const std::string name = entry.names[i].GetText();
        parts.push_back(name.substr(name.find_last_of('\\') + 1));
    }
    return parts;
}

std::u16string Description(const SSaveListEntry& entry, size_t i) { return std::u16string(entry.descriptions[i].View()); }

struct SListingCase {
    const char* what;
    std::vector<int> files;
    bool forSaving;
    std::vector<std::string> listed;
    int32_t next;
};

TEST(SaveList, TheListTakesItsFilesInOrderAndChoosesTheNextNumber)
{
    const SListingCase cases[] = {
        {"companions never; quick and automatic saves only for loading", {3, 100003, 20001, 99999}, false,
         {"000003.sav", "020001.sav", "099999.sav"}, 100000},
        {"a save list stops below the quick saves", {3, 100003, 20001, 99999}, true, {"000003.sav"}, 4},
        {"numbers ascending, whatever order they were written in", {9, 0, 4}, true,
         {"000000.sav", "000004.sav", "000009.sav"}, 10},
        // Slots 0, 1 and 3 taken, 2 free: the slot after the free one was written first.
        {"quick saves oldest first", {20000, 20001, 20003, 5}, false,
         {"000005.sav", "020003.sav", "020000.sav", "020001.sav"}, 20004},
        {"an empty folder", {}, false, {}, 0},
    };
    for (const SListingCase& c : cases) {
        CSaveFiles files;
        for (int number : c.files)
            CSaveFiles::Write(CSaveFiles::Name(0, number), u"Save", uint16_t(number % 600));
        SSaveListEntry entry;
        SSaveNumbers numbers;
        ListSaveFiles(0, c.forSaving, &entry, &numbers);
        SortSaveList(entry, numbers);
        EXPECT_EQ(FileParts(entry), c.listed) << c.what;
        EXPECT_EQ(numbers.numbers.size(), c.listed.size()) << c.what;
        EXPECT_EQ(NextSaveNumber(numbers), c.next) << c.what;
    }
}

TEST(SaveList, AnUnreadableSummaryHasNoDescriptionAndTheNewestComesFromTheTimes)
{
    CSaveFiles files;
    CSaveFiles::Write(CSaveFiles::Name(2, 1), u"Harbour", 30);
    CSaveFiles::WriteBytes(CSaveFiles::Name(2, 2), "not a saved game");
    CSaveFiles::Write(CSaveFiles::Name(2, 3), u"Ridge", 90);
    CSaveFiles::Write(CSaveFiles::Name(2, 4), u"Lakes", 10);
    SSaveListEntry entry;
    SSaveNumbers numbers;
    ListSaveFiles(2, false, &entry, &numbers);
    SortSaveList(entry, numbers);
    ASSERT_EQ(entry.descriptions.size(), 4u);
    EXPECT_EQ(Description(entry, 0), u"Harbour");
    EXPECT_EQ(Description(entry, 1), u"") << "never the description of the file read before it";
    EXPECT_EQ(Description(entry, 2), u"Ridge");
    uint64_t newest = 0;
    EXPECT_EQ(FindNewestSave(entry, &newest), 2);
    EXPECT_GT(newest, 0u);

    SSaveListEntry none;
    EXPECT_EQ(FindNewestSave(none, &newest), -1);
    EXPECT_EQ(newest, 0u);
}

TEST(SaveList, TheIndexFileNamesEachSaveWithItsCompanionAndDescription)
{
    CSaveFiles files;
    CurrentProfile().name = CRefWString(u"Mara");
    CSaveFiles::Write(CSaveFiles::Name(0, 7), u"Base", 1);
    CSaveFiles::Write(CSaveFiles::Name(0, 20001), u"Quick", 2);
    SSaveListEntry entry;
    SSaveNumbers numbers;
    ListSaveFiles(0, false, &entry, &numbers);
    SortSaveList(entry, numbers);
    WriteSaveIndex(0, entry, numbers);
    EXPECT_EQ(testsupport::ReadTextFile(files.dir.File("Saves/Mode0/_files_.txt")),
              "Mara:\n000007.sav + 100007.sav\t->\tBase\n020001.sav + 120001.sav\t->\tQuick\n");

    // A folder without saves: the profile line alone.
    SSaveListEntry empty;
    SSaveNumbers nothing;
    EXPECT_EQ(std::string(SaveIndexText(CRefWString(u"Mara"), empty, nothing).GetText()), "Mara:\n");
    CurrentProfile().name = CRefWString();
}

TEST(SaveList, ADeletedSavesCompanionGoesFromTheSavesOwnFolder)
{
    CSaveFiles files;
    files.folders.mode = 0; // the current mode is the skirmish; the save is a campaign's
    for (const int mode : {0, 3}) {
        CSaveFiles::Write(CSaveFiles::Name(mode, 5), u"Save", 1);
        CSaveFiles::WriteBytes(CSaveFiles::Name(mode, 100005), "companion");
    }
    EXPECT_EQ(DeleteSave(CSaveFiles::Name(3, 5).c_str()), 1);
    const auto exists = [&](const char* path) { return std::filesystem::exists(files.dir.Path() / path); };
    EXPECT_FALSE(exists("Saves/Mode3/000005.sav"));
    EXPECT_FALSE(exists("Saves/Mode3/100005.sav"));
    EXPECT_TRUE(exists("Saves/Mode0/000005.sav"));
    EXPECT_TRUE(exists("Saves/Mode0/100005.sav")) << "the current mode's companion of the same number stays";
}

TEST(SaveList, DamagedSavesAreListedWithoutHarm)
{
    CSaveFiles files;
    CSaveFiles::Write(CSaveFiles::Name(0, 1), u"Harbour", 30);
    const std::vector<uint8_t> seed = files.dir.Read("Saves/Mode0/000001.sav");
    testsupport::FuzzReader({seed}, 150, [&](const uint8_t* data, size_t size) {
        CSaveFiles::WriteBytes(CSaveFiles::Name(0, 2), std::string(reinterpret_cast<const char*>(data), size));
        SSaveListEntry entry;
        SSaveNumbers numbers;
        ListSaveFiles(0, false, &entry, &numbers);
        SortSaveList(entry, numbers);
        // A file the file system refuses to list is left out; the good save stays as it was.
        ASSERT_GE(entry.descriptions.size(), 1u);
        EXPECT_EQ(Description(entry, 0), u"Harbour");
        uint64_t newest = 0;
        EXPECT_GE(FindNewestSave(entry, &newest), 0);
    });
}

} // namespace save_list_test
