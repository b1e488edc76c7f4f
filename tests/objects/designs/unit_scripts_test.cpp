/*
 * Checks how unit scripts are chosen: the default key for a class, the script kinds that suit it,
 * the listing of script files, and the option rows built from a script's module. The first two
 * cases are plain tables over class id, armed and flying. The others write headed files into a
 * temporary directory and mount it, with FakeScripts deciding which of them count as modules.
 */
#include "objects/designs/unit_scripts.h"

#include <gtest/gtest.h>

#include "core/io/files/file_system.h"
#include "tests/objects/system/creation_fakes.h"
#include "tests/objects/headed_file.h"
#include "tests/objects/object_fakes.h"
#include "support/temp_dir.h"

using namespace objtest;
using namespace creationtest;

namespace {

// Gives the same word whatever the host's byte order: i runs from 3 down to 0, so byte 4 * index +
// 3 ends in the top bits. If word 3 is 0x02010000, bytes 14 and 15 are 1 and 2.
uint32_t Word(const SKey16& key, int index)
{
    uint32_t w = 0;
    for (int i = 3; i >= 0; --i)
        w = w << 8 | key.bytes[4 * index + i];
    return w;
}

TEST(UnitScripts, DefaultKeys)
{
    struct SCase {
        uint32_t classId;
        bool armed;
        bool flying;
        int variant;
        // The top byte follows class, armed and flying. The next byte is 0 for variant 1 and 1 for
        // variant 0, except for 0x24300101, whose word is 0x00020000 with either variant.
        uint32_t lastWord;
    } const cases[] = {
        {0xB00101, false, false, 1, 0x02000000},   {0xB00101, true, true, 0, 0x02010000},
        {0x2300101, false, false, 1, 0x03000000},  {0x1300101, false, false, 1, 0x04000000},
        {0x700101, false, false, 1, 0x05000000},   {0x4300101, true, true, 1, 0x08000000},
        {0x8300101, false, false, 1, 0x0A000000},  {0x10300101, false, false, 0, 0x0B010000},
        {0x300101, true, false, 1, 0x00000000},    {0x300101, false, false, 0, 0x01010000},
        {0x300101, true, true, 1, 0x06000000},     {0x300101, false, true, 0, 0x09010000},
        {0x10101, true, false, 1, 0x00000000},     {0x24300101, true, true, 0, 0x00020000},
        {0x24300101, false, false, 1, 0x00020000},
    };
    for (const SCase& c : cases) {
        SKey16 key;
        GetDefaultUnitScriptKey(c.classId, c.armed, c.flying, &key, c.variant);
        EXPECT_EQ(Word(key, 0), 0xC7C7C7C7u);
        EXPECT_EQ(Word(key, 1), 0x20012001u);
        EXPECT_EQ(Word(key, 2), 0u);
        EXPECT_EQ(Word(key, 3), c.lastWord) << std::hex << c.classId << " " << c.armed << c.flying << c.variant;
    }
}

TEST(UnitScripts, ScriptKindsThatSuitAClass)
{
    struct SCase {
        uint32_t classId;
        bool armed;
        bool flying;
        int32_t kind; // the one kind that suits; -1: none
    } const cases[] = {
        {0x300101, true, true, 7},      {0x300101, true, false, 2},    {0x300101, false, true, 8},
        {0x300101, false, false, 9},    {0x1300101, true, true, 3},    {0x2300101, false, false, 4},
        {0x700101, false, false, 5},    {0xB00101, true, false, 6},    {0x4300101, false, false, 10},
        {0x24300101, false, false, 10}, {0x8300101, false, false, 11}, {0x10300101, false, false, 12},
        {0x20101, false, false, 13},    {0x10101, true, false, -1},    {0x100101, false, false, -1},
    };
    // The loop runs past 13, the highest kind in the table, so each row also proves that the other
    // kinds are refused; a row with -1 must refuse all 17.
    for (const SCase& c : cases)
        for (int32_t kind = 0; kind <= 16; ++kind)
            EXPECT_EQ(IsScriptKindForClass(c.classId, kind, c.armed, c.flying), kind == c.kind)
                << std::hex << c.classId << std::dec << " kind " << kind;
}

// Unit script files in a real file system: "Scripts\Units\*.qso" with headers whose value is the
// script kind.
class UnitScriptFilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Add("Tank.qso", MakeUnitScriptKey(0, 1), "Tank", 2);       // armed ground
        Add("Scout.qso", MakeUnitScriptKey(1, 1), nullptr, 9);     // unarmed ground, no display name
        Add("Hunter.qso", Key(1), "Hunter", 2);                    // armed ground, not the default
        Add("Broken.qso", Key(2), "Broken", 2);                    // not a module
        Add("Builder.qso", MakeUnitScriptKey(2, 1), "Builder", 6); // builder units
        dir.Write("data/Scripts/Other.qso", std::string("outside the pattern"));
        // The name is the path inside the mount, so the data folder is missing from it. Broken.qso
        // has a header like the others and drops out because its module is refused.
        scripts.notModules.insert("Scripts\\Units\\Broken.qso");
        files.MountPattern(dir.File("data").c_str(), ">");
    }
    static SKey16 Key(uint8_t n)
    {
        SKey16 key{};
        key.bytes[0] = n;
        return key;
    }
    void Add(const char* name, const SKey16& key, const char* display, uint32_t kind)
    {
        WriteHeadedFile(dir.File(std::string("data/Scripts/Units/") + name), &key, display, kind, "body");
    }
    static std::vector<std::string> Narrow(const CWStringArray& names)
    {
        std::vector<std::string> out;
        for (int32_t i = 0; i < names.GetCount(); ++i) {
            CRefString n;
            names[i].ToNarrow(n);
            out.emplace_back(n.GetText());
        }
        return out;
    }

    // Declared before files, so it is destroyed after it and the directory outlives the mounted
    // file system.
    testsupport::TempDir dir;
    CFileSystem files;
    FakeScripts scripts;
};

TEST_F(UnitScriptFilesTest, ListsTheModulesWithNamesAndKinds)
{
    std::vector<SKey16> keys;
    CWStringArray names;
    // The stale 99 must be gone afterwards, or kinds would no longer line up index by index with
    // keys and names.
    std::vector<int32_t> kinds{99};
    ListUnitScripts(&keys, &names, &kinds, &files);
    // A map makes the check independent of the listing order. Scout, which has no display name,
    // appears under its path.
    std::map<std::string, int32_t> found;
    const std::vector<std::string> texts = Narrow(names);
    ASSERT_EQ(keys.size(), texts.size());
    ASSERT_EQ(kinds.size(), texts.size());
    for (size_t i = 0; i < texts.size(); ++i)
        found[texts[i]] = kinds[i];
    EXPECT_EQ(found, (std::map<std::string, int32_t>{
                         {"Tank", 2}, {"Scripts\\Units\\Scout.qso", 9}, {"Hunter", 2}, {"Builder", 6}}));

    std::vector<SKey16> onlyKeys;
    ListUnitScriptKeys(&onlyKeys, &files);
    EXPECT_EQ(onlyKeys, keys);
}

TEST_F(UnitScriptFilesTest, ScriptsForAUnitPutTheDefaultFirst)
{
    std::vector<SKey16> keys;
    CWStringArray names;
    ListScriptsForUnit(0x300101, true, false, 0, &keys, &names, &files);
    // Tank and Hunter are both of kind 2, the one that suits armed ground units. By name Hunter
    // would lead, so Tank in front shows the default being placed first.
    EXPECT_EQ(Narrow(names), (std::vector<std::string>{"Tank", "Hunter"}));
    EXPECT_EQ(keys[0], MakeUnitScriptKey(0, 1));

    // The lists still hold the two scripts from above. No kind suits 0x10101, so they must come
    // back empty and not keep old entries.
    ListScriptsForUnit(0x10101, false, false, 0, &keys, &names, &files);
    EXPECT_TRUE(keys.empty());
    EXPECT_EQ(names.GetCount(), 0);
}

TEST_F(UnitScriptFilesTest, ScriptFileForAnObject)
{
    FakeServices services;
    services.AddMesh("m");
    services.AddRecord(1, "Chassis", "m", 0x300101);
    // The fake unit class is registered by object_creation_test.cpp.
    CUnitDesign design;
    design.templateRef = 1;
    scripts.Add(MakeUnitScriptKey(1, 0));
    // The design has a chassis and no parts, and the unit counts as unarmed and on the ground,
    // which is why kind 9 fits below.
    CGameObject* unit = CreateObjectFromDesign(design, nullptr);
    ASSERT_NE(unit, nullptr);
    EXPECT_TRUE(IsScriptFileForObject(unit, MakeUnitScriptKey(1, 1), &files));  // kind 9 suits
    EXPECT_FALSE(IsScriptFileForObject(unit, MakeUnitScriptKey(0, 1), &files)); // kind 2 is for armed units
    EXPECT_FALSE(IsScriptFileForObject(unit, Key(77), &files));                 // no such file
    EXPECT_FALSE(IsScriptFileForObject(nullptr, MakeUnitScriptKey(1, 1), &files));
    unit->Release();
}

TEST_F(UnitScriptFilesTest, OptionListOfAScript)
{
    using Row = FakeScripts::SRow;
    FakeScripts::SModule& module = scripts.Add(Key(1));
    // The first entry of each list belongs to the caption, which is also choice 0 and the fallback
    // for the others. The last number is the flags value, by which the finished rows are ordered
    // before their command number.
    module.rows[5] = Row{{u"Speed", u"Slow", u"Fast"}, {u"How fast", std::nullopt, u"Faster"}, {10, -1, 30}, false, 3};
    module.rows[6] = Row{{u"Mode", u"Calm"}, {}, {}, false, 3};    // text only
    module.rows[7] = Row{{u"Range"}, {}, {4, 8}, false, 1};        // data only
    module.rows[8] = Row{{u"Secret", u"On"}, {}, {1, 2}, true, 0}; // marked
    module.rows[9] = Row{{u""}, {}, {1, 2}, false, 0};             // no caption
    module.rows[10] = Row{{u"Lone"}, {}, {}, false, 0};            // no second choice
    module.rows[134] = Row{{u"Last", u"x"}, {}, {}, false, 2};
    module.rows[135] = Row{{u"Beyond", u"x"}, {}, {}, false, 0}; // past the last command

    auto commands = [](const SScriptOptionList& list) {
        std::vector<int32_t> out;
        for (const SScriptOptionRow& row : list.rows)
            out.push_back(row.command);
        return out;
    };
    SScriptOptionList list;
    BuildScriptOptionList(Key(1), &list, false, false, &files);
    EXPECT_EQ(list.key, Key(1));
    // Flags 1, 2, then the two rows of flags 3 in command order.
    EXPECT_EQ(commands(list), (std::vector<int32_t>{7, 134, 5, 6}));
    // Building the list must give back each module reference it took; the rows are still read
    // after that.
    EXPECT_EQ(scripts.TotalRefs(), 0);

    // Choices of row 5: a missing hint and a data word of -1 come from the first choice.
    const SScriptOptionRow& speed = list.rows[2];
    ASSERT_EQ(speed.items.size(), 3u);
    struct SItem {
        std::u16string text;
        int32_t data;
        std::u16string hint;
    } const expected[] = {{u"Speed", 10, u"How fast"}, {u"Slow", 10, u"How fast"}, {u"Fast", 30, u"Faster"}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(std::u16string(speed.items[i].text.View()), expected[i].text) << i;
        EXPECT_EQ(speed.items[i].data, expected[i].data) << i;
        EXPECT_EQ(std::u16string(speed.items[i].hint.View()), expected[i].hint) << i;
    }
    // Row 7 has choices by data alone: they take the first choice's text.
    const SScriptOptionRow& range = list.rows[0];
    ASSERT_EQ(range.items.size(), 2u);
    EXPECT_EQ(std::u16string(range.items[1].text.View()), u"Range");
    EXPECT_EQ(range.items[1].data, 8);

    // Requiring data drops the rows whose second choice has none; marked rows may be included.
    SScriptOptionList withData;
    BuildScriptOptionList(Key(1), &withData, true, true, &files);
    // Row 5 falls out because its second data word is -1, rows 6 and 134 because they have no
    // data. Row 8 leads since its flags value 0 sorts before row 7's 1.
    EXPECT_EQ(commands(withData), (std::vector<int32_t>{8, 7}));

    // A key without a file, and a file whose module does not load, give an empty list.
    for (const SKey16& key : {Key(77), Key(2)}) {
        // The list still carries the rows of the first build, so a failed build must clear both
        // rows and key. The references speed and range point into those old rows and must not be
        // used from here on.
        BuildScriptOptionList(key, &list, false, true, &files);
        EXPECT_TRUE(list.rows.empty());
        EXPECT_EQ(list.key, SKey16{});
    }
}

} // namespace
