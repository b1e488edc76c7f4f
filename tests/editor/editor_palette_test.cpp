// The object palette: reading its file, tools and kinds of items, scatter sets, and the start and
// mark point lists; a fuzz test of the reader.
#include "editor/editor_palette.h"
#include "editor/editor_state.h"
#include "objects/system/random_streams.h"
#include "objects/system/type_mask.h"
#include "tests/objects/object_fakes.h"
#include "tests/support/fuzz.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

enum : int32_t {
    kHouse = 0x10000,
    kTank = 0x20000,
    kTree = 0x30000,
    kRock = 0x30001,
    kBridge = 0x40000,
    kCorner = 0x40001,
    kHeld = 0x40002,
    kStart = 0x50000,
    kMark = 0x50001,
};

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

// Gives each test fake object records and meshes and an empty palette. The editor state and the
// random streams are shared, so SetUp puts the parts used here into a known state.
class PaletteTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Starts at 1, so the 0 read later must come from the line "TabTextures 0".
        EditorState().tabSwitches[0] = 1;
        services.AddRecord(kHouse, "House", "house", static_cast<int32_t>(ClassId::Building));
        services.AddRecord(kTank, "Tank", "tank", static_cast<int32_t>(ClassId::Unit));
        services.AddRecord(kTree, "Tree", "tree", static_cast<int32_t>(ClassId::Passive));
        services.AddRecord(kRock, "Rock", "rock", static_cast<int32_t>(ClassId::Passive));
        // Bridge, Corner and Held share the class of Tree and Rock; numbers[23] sets them apart
        // and gives the kinds 7, 11 and 14, where Tree has 12.
        services.AddRecord(kBridge, "Bridge", "", static_cast<int32_t>(ClassId::Passive)).numbers[23] = 0x1001;
        services.AddRecord(kCorner, "Corner", "", static_cast<int32_t>(ClassId::Passive)).numbers[23] = 0x80000;
        services.AddRecord(kHeld, "Held", "", static_cast<int32_t>(ClassId::Passive)).numbers[23] = 0x80;
        // Start and Mark have the same class too; numbers[4] tells a start point (0) from a mark
        // point (1).
        services.AddRecord(kStart, "Start", "", 0x80101).numbers[4] = 0;
        services.AddRecord(kMark, "Mark", "", 0x80101).numbers[4] = 1;
        // Each hex digit is a row and each set bit a column: C is binary 1100, two columns, and it
        // stands in three digits.
        services.AddMesh("tree").footprints[0] = 0xC000 | 0x0C00 | 0x00C0; // 3 rows x 2 columns
        services.AddMesh("rock");                                           // 1 x 1
        RandomStates().state[RandomStream::Editor] = 1;
    }
    void TearDown() override
    {
        for (int32_t& t : EditorState().tabSwitches)
            t = 1;
    }
    // Declared before palette, so it is destroyed after it.
    objtest::FakeServices services;
    CEditorPalette palette;
};

// raceA is row 0, with mixed, army, nature and starts as columns 0 to 3; late, from its second
// block, becomes column 4. raceB is row 1, with marks and starts as columns 0 and 1. The
// expectations below use these numbers.
constexpr const char* kFile = R"(
TabTextures 0
  race raceA
{
  group mixed
  {
    House
    Bridge
  }
  group army
  {
    House
    Tank # Gun
    Nothing
  }
  group nature
  {
    Tree
    Corner
    Held
    subgroup forest, tall
    {
      Tree
      Rock
      Tree
    }
  }
  group starts
  {
    Start
  }
}
race raceB
{
  group marks
  {
    Mark
  }
  group starts
  {
    Start
  }
}
race raceA
{
  group late
  {
    Rock
  }
}
)";

TEST_F(PaletteTest, ReadsRacesGroupsToolsAndTabs)
{
    ASSERT_EQ(palette.BuildFromLines(Lines(kFile)), 1);
    EXPECT_EQ(GetPaletteTabValue(0), 0);
    EXPECT_EQ(GetPaletteTabValue(1), 1);
    // The second block of raceA joins the first, at its place.
    ASSERT_EQ(palette.RaceCount(), 2);
    EXPECT_EQ(*palette.GetRaceEntryName(0), u"raceA");
    EXPECT_EQ(palette.GetRaceIndex(0), 0); // a key that names no race
    // NextGroup moves on from the index it is given, so a walk starts at -1.
    int groups = -1, count = 0;
    while (palette.NextGroup(0, &groups))
        ++count;
    EXPECT_EQ(count, 5);
    EXPECT_EQ(palette.GetGroupTool(0, 0), 0); // buildings and bridges mix
    EXPECT_EQ(palette.GetGroupTool(0, 1), 0); // an unknown line makes it mixed too
    // House and Tank count; the line Nothing names no record and makes no object.
    EXPECT_EQ(palette.GetGroup(0, 1)->objectCount, 2);
    EXPECT_EQ(palette.GetGroupTool(0, 3), 3);
    // A start point line fills startPointTemplate and adds no object; such a group gets its
    // numbered entries later, through AddEntry.
    EXPECT_EQ(palette.GetGroup(0, 3)->objectCount, 0);
    EXPECT_EQ(palette.GetGroupTool(1, 0), 4);
    EXPECT_EQ(palette.GetGroupTool(0, 4), 5);
    EXPECT_EQ(palette.startPointTemplate, kStart);
    EXPECT_EQ(palette.markPointTemplate, kMark);
    // Items: object lines first, then entries.
    EXPECT_EQ(palette.GetItemText(0, 1, 1), "Tank # Gun");
    EXPECT_EQ(palette.GetItemTemplate(0, 1, 1, -1), kTank);
    // The group is mixed, with tool 0, but the item still has a tool of its own: 7 for the bridge.
    EXPECT_EQ(palette.GetItemTool(0, 0, 1), 7);
    EXPECT_EQ(palette.GetItemKind(0, 0, 1), 7);
    EXPECT_EQ(palette.GetItemKind(0, 2, 1), 11);
    EXPECT_EQ(palette.GetItemKind(0, 2, 2), 14);
    EXPECT_EQ(palette.GetItemKind(0, 2, 0), 12);
    EXPECT_EQ(palette.GetItemKind(0, 1, 0), 5);
    EXPECT_EQ(palette.GetItemTemplate(9, 0, 0, -1), -1);
}

TEST_F(PaletteTest, ScatterSetsGiveTheirSizeAndVariants)
{
    ASSERT_EQ(palette.BuildFromLines(Lines(kFile)), 1);
    // The three object lines are items 0 to 2, so the one subgroup entry is item 3, and 2 is
    // outside the entry range.
    ASSERT_EQ(palette.GetEntryCount(0, 2), 1);
    EXPECT_FALSE(palette.IsInRowRange(0, 2, 2));
    ASSERT_TRUE(palette.IsInRowRange(0, 2, 3));
    EXPECT_EQ(palette.GetItemText(0, 2, 3), "forest"); // the name stops at the comma
    // Tree's footprint has three rows and Rock's a single cell; the set's size follows the larger.
    EXPECT_EQ(palette.GetScatterSize(0, 2, 3), 3);
    EXPECT_EQ(palette.GetItemTemplate(0, 2, 3, 1), kRock);
    EXPECT_EQ(palette.GetItemTemplate(0, 2, 3, 7), kTree); // past the lines: line 0
    for (int i = 0; i < 20; ++i) {
        const int32_t t = palette.GetItemTemplate(0, 2, 3, -1);
        EXPECT_TRUE(t == kTree || t == kRock);
    }
}

// A preview shows the item's template (its preview mesh before its mesh), the parts its line
// names and what a part holds after '@'; a building that names no parts shows its own; the
// start point group shows the start point template; what has no template shows nothing.
TEST_F(PaletteTest, PreviewsShowTheTemplateItsPartsAndWhatThePartsHold)
{
    constexpr int32_t kGun = 0x60000, kShell = 0x60001;
    services.AddRecord(kGun, "Gun", "gun");
    services.AddRecord(kShell, "Shell", "shell");
    // numbers 38, 40, 42 and 44 are the building's own parts and fill slots 1 to 4; -1 leaves a
    // slot empty.
    services.records[kHouse].numbers[38] = kGun;
    services.records[kHouse].numbers[40] = -1;
    services.records[kHouse].numbers[42] = kShell;
    services.records[kHouse].numbers[44] = -1;
    // texts[3] is the preview mesh, taken before the mesh "tank".
    services.records[kTank].texts[3] = "tankpreview";
    services.records[kStart].texts[1] = "flag";
    for (const char* name : {"house", "tank", "tankpreview", "gun", "shell", "flag"})
        services.AddMesh(name);
    ASSERT_EQ(palette.BuildFromLines(Lines("race r\n{\n group g\n {\n  House\n  Tank # Gun@Shell Gun\n  House # Gun\n }\n"
                                           " group s\n {\n  Start\n }\n}\n")),
              1);
    const auto mesh = [&](const char* name) { return static_cast<IObjectMesh*>(services.meshes[name].get()); };
    struct Case {
        int column, item;
        std::vector<const char*> slots; // slots 0..8, nullptr for empty
    };
    // Slot 0 is the item itself, slots 1 to 4 are its parts, and what part n holds goes to slot n
    // + 4: in "Tank # Gun@Shell Gun" the shell of part 1 lands in slot 5. "House # Gun" names a
    // part, so the building's own shell is not shown.
    const Case cases[] = {
        {0, 0, {"house", "gun", nullptr, "shell", nullptr, nullptr, nullptr, nullptr, nullptr}},
        {0, 1, {"tankpreview", "gun", "gun", nullptr, nullptr, "shell", nullptr, nullptr, nullptr}},
        {0, 2, {"house", "gun", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}},
        {1, 0, {"flag", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}},
    };
    for (const Case& c : cases) {
        // Made anew each round and destroyed at its end, which gives back the meshes it held; the
        // reference check after the loop relies on this.
        CPreviewMeshes meshes;
        SPreviewSetting view;
        ASSERT_EQ(palette.GetItemMeshes(0, c.column, c.item, meshes, &view), 1) << c.column << "," << c.item;
        for (int slot = 0; slot < kPreviewMeshSlots; ++slot)
            EXPECT_EQ(meshes.Get(slot), c.slots[slot] != nullptr ? mesh(c.slots[slot]) : nullptr)
                << c.column << "," << c.item << " slot " << slot;
        EXPECT_FLOAT_EQ(view.z, 2.0f) << "without a preview setting, the plain view";
    }
    CPreviewMeshes none;
    EXPECT_EQ(palette.GetItemMeshes(0, 0, 3, none, nullptr), 0);
    EXPECT_EQ(palette.GetItemMeshes(0, 5, 0, none, nullptr), 0);
    EXPECT_TRUE(none.IsEmpty());
    // The one reference left is the one the fake services hold.
    for (const auto& [name, m] : services.meshes)
        EXPECT_EQ(m->refs, 1) << name << " given back";
}

TEST_F(PaletteTest, StartAndMarkPointListsStayOrdered)
{
    ASSERT_EQ(palette.BuildFromLines(Lines(kFile)), 1);
    // The first argument is the tool, 3 for start points: one call adds the number to the groups
    // of both races, and the entries stay in rising order whatever the order of the calls.
    for (const int player : {3, 1, 2})
        EXPECT_TRUE(palette.AddEntry(3, player, u"p"));
    // Both start groups (of two races) hold 1, 2, 3.
    for (const int row : {0, 1}) {
        const SPaletteGroup* g = palette.GetGroup(row, row == 0 ? 3 : 1);
        ASSERT_EQ(g->entries.size(), 3u);
        EXPECT_EQ(g->entries[0].value, 1);
        EXPECT_EQ(g->entries[2].value, 3);
    }
    // GetEntryValue turns a position into the number there, in the same variable: position 1 of 1,
    // 2, 3 holds 2. FindEntry goes the other way, number 3 to position 2, and writes -1 when the
    // number is not listed.
    int position = 1;
    EXPECT_TRUE(palette.GetEntryValue(3, &position));
    EXPECT_EQ(position, 2);
    int number = 3;
    EXPECT_TRUE(palette.FindEntry(3, &number));
    EXPECT_EQ(number, 2);
    number = 9;
    EXPECT_FALSE(palette.FindEntry(3, &number));
    EXPECT_EQ(number, -1);
    EXPECT_TRUE(palette.RemoveEntry(3, 2));
    EXPECT_FALSE(palette.RemoveEntry(3, 2));
    EXPECT_FALSE(palette.AddEntry(8, 1, u"x")); // no group of that tool
    EXPECT_TRUE(palette.RemoveEntriesByKey(3));
    position = 0;
    EXPECT_FALSE(palette.GetEntryValue(3, &position));
    EXPECT_EQ(position, 0);
}

TEST_F(PaletteTest, MalformedBlocks)
{
    // A race without "{" stops the build; what came before stays.
    EXPECT_EQ(palette.BuildFromLines(Lines("race one\n{\ngroup g\n{\nHouse\n}\n}\nrace two\ngroup x\n")), 0);
    EXPECT_EQ(palette.RaceCount(), 1);
    // An unterminated race block fails too.
    CEditorPalette open;
    // The last brace closes the group, and the race stays open to the end of the text.
    EXPECT_EQ(open.BuildFromLines(Lines("race one\n{\ngroup g\n{\nHouse\n}\n")), 0);
    // A group without "{" is dropped and reading goes on.
    CEditorPalette dropped;
    // After group bad the line House is skipped, and good becomes column 0 of the race.
    EXPECT_EQ(dropped.BuildFromLines(Lines("race one\n{\ngroup bad\nHouse\ngroup good\n{\nTank\n}\n}\n")), 1);
    ASSERT_EQ(dropped.RaceCount(), 1);
    EXPECT_EQ(dropped.GetEntryCount(0, 0), 0);
    EXPECT_EQ(dropped.GetGroupTool(0, 0), 5);
    // A missing file is an empty palette and a success.
    CEditorPalette missing;
    EXPECT_EQ(missing.BuildObjectPalette("Parameters\\none.txt"), 1);
    EXPECT_EQ(missing.RaceCount(), 0);
}

TEST_F(PaletteTest, FuzzedFilesNeverCrash)
{
    const std::string text = kFile;
    // Object lines with parts and the parts they hold, for the previews.
    const std::string parts = "race r\n{\n group g\n {\n  Tank # Tree@Rock House Tank@Tree Rock\n  House\n }\n}\n";
    testsupport::FuzzReader({testsupport::Bytes(text.begin(), text.end()), testsupport::Bytes(parts.begin(), parts.end())},
                            1500, [](const uint8_t* data, size_t size) {
        CEditorPalette p;
        // The result is ignored: a failed build can leave races read before the fault, and the
        // walk below covers them too.
        p.BuildFromLines(Lines(std::string(reinterpret_cast<const char*>(data), size)));
        int row = -1;
        while (p.NextRace(&row)) {
            int column = -1;
            while (p.NextGroup(row, &column)) {
                int item = -1;
                while (p.NextItem(row, column, &item)) {
                    // The returned values do not matter; the calls must cope with whatever items
                    // the text produced.
                    p.GetItemName(row, column, item);
                    p.GetItemTemplate(row, column, item, -1);
                    p.GetScatterSize(row, column, item);
                    CPreviewMeshes meshes;
                    SPreviewSetting view;
                    p.GetItemMeshes(row, column, item, meshes, &view);
                }
            }
        }
    });
}

} // namespace
