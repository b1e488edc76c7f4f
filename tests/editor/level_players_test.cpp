// Players, start points and mark points in step with the level info, the marker table and the
// palette's lists; the editor's object line.
#include "objects/system/type_mask.h"
#include "tests/editor/level_editor_fixture.h"
#include "tests/objects/object_fakes.h"
#include "world/game/game_record.h"

#include <sstream>

namespace {

using editortest::LevelEditorTest;

class LevelPlayersTest : public LevelEditorTest {
protected:
    void SetUp() override
    {
        LevelEditorTest::SetUp();
        services.AddMesh("post");
        services.AddRecord(kStart, "Start", "post", 0x80101).numbers[4] = 0;
        services.AddRecord(kMark, "Mark", "post", 0x80101).numbers[4] = 1;
        std::vector<std::string> lines;
        std::istringstream in("race r\n{\ngroup starts\n{\nStart\n}\ngroup marks\n{\nMark\n}\n}\n");
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        ASSERT_EQ(editor->Palette().BuildFromLines(lines), 1);
        // Dry, joined land everywhere.
        FillAltitude(3000);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                Planes().tileWord[TileIndex(x, y)] |= 0xF0;
    }
    static constexpr int32_t kStart = 0x70000, kMark = 0x70001;
    objtest::FakeServices services;
};

TEST_F(LevelPlayersTest, MarkPointsAdvanceOnlyWhenNew)
{
    editor->currentTool = EditorTool::kMarkPoints;
    editor->PlaceMarkPoint(5, 10, 11, 0);
    EXPECT_EQ(editor->currentMark, 6);
    int x, y, layer, value;
    ASSERT_EQ(world.FindMarker(5, &x, &y, &layer, &value), 1);
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, 11);
    const SPaletteGroup* marks = editor->Palette().GetGroup(0, 1);
    ASSERT_EQ(marks->entries.size(), 1u);
    EXPECT_EQ(marks->entries[0].value, 5);
    // Placing 5 again moves it and keeps the number; the list holds it once.
    editor->currentMark = 5;
    editor->PlaceMarkPoint(5, 12, 13, 0);
    EXPECT_EQ(editor->currentMark, 5);
    ASSERT_EQ(world.FindMarker(5, &x, &y, &layer, &value), 1);
    EXPECT_EQ(x, 12);
    EXPECT_EQ(marks->entries.size(), 1u);
    // Removing it empties the table and the list.
    editor->RemoveMarkObject(5);
    EXPECT_EQ(world.FindMarker(5, &x, &y, &layer, &value), 0);
    EXPECT_EQ(world.HasMarkers(), 0);
    EXPECT_TRUE(marks->entries.empty());
    editor->RemoveMarkObject(5); // nothing left: nothing happens
}

TEST_F(LevelPlayersTest, StartPointsKeepTheLevelInfoAndRefuseBadTiles)
{
    editor->currentTool = EditorTool::kStartPoints;
    SetWater(4, 4, 5000); // flooded
    SetClass(6, 6, TileWord::kClassRock);
    Planes().tileWord[TileIndex(8, 8)] &= ~0xF0u; // joined to nothing
    Planes().tileWord[TileIndex(9, 8)] &= ~0xF0u;
    Planes().tileWord[TileIndex(8, 9)] &= ~0xF0u;
    Planes().tileWord[TileIndex(9, 9)] &= ~0xF0u;
    Planes().tileWord[TileIndex(7, 9)] &= ~0xF0u;
    for (const auto& [x, y] : {std::pair{4, 4}, std::pair{6, 6}, std::pair{8, 8}}) {
        editor->PlaceStartPoint(3, x, y, 0);
        EXPECT_EQ(world.levelInfo.slots[3].slotFlags & CLevelInfo::kSlotUsed, 0u) << x;
    }
    editor->PlaceStartPoint(3, 12, 14, 1); // the tunnel level takes none
    EXPECT_EQ(world.levelInfo.slots[3].slotFlags & CLevelInfo::kSlotUsed, 0u);
    editor->PlaceStartPoint(3, 12, 14, 0);
    ASSERT_NE(world.levelInfo.slots[3].slotFlags & CLevelInfo::kSlotUsed, 0u);
    EXPECT_EQ(world.levelInfo.slots[3].startX, 12);
    EXPECT_EQ(world.levelInfo.slots[3].startY, 14);
    // Moving it rewrites the slot and the list entry.
    editor->PlaceStartPoint(3, 20, 21, 0);
    EXPECT_EQ(world.levelInfo.slots[3].startX, 20);
    const SPaletteGroup* starts = editor->Palette().GetGroup(0, 0);
    ASSERT_EQ(starts->entries.size(), 1u);
    EXPECT_EQ(starts->entries[0].value, 3);
}

TEST_F(LevelPlayersTest, SteppingThePlayerNumberStaysWithin0To14)
{
    editor->currentTool = EditorTool::kObjects;
    editor->currentPlayer = 0;
    ASSERT_EQ(PostEditorMessage(408, -1), 1);
    editor->ProcessEditorMessages();
    EXPECT_EQ(editor->currentPlayer, 0);
    editor->StepCurrentNumber(40);
    EXPECT_EQ(editor->currentPlayer, 14);
    editor->currentTool = EditorTool::kMarkPoints;
    editor->StepCurrentNumber(-3);
    EXPECT_EQ(editor->currentMark, 0);
}

TEST(EditorObjectLineTest, EightNumbersThenTheName)
{
    EXPECT_EQ(EditorObjectLine(10, 12, 3, 7, 150, 100, "Factory"), "10, 12, 192, 7, 150, 0, 100, -1 Factory");
    EXPECT_EQ(EditorObjectLine(0, 0, 0, 0, 100, 0, "Tank"), "0, 0, 0, 0, 100, 0, 0, -1 Tank");
}

} // namespace
