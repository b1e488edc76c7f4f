// Players, start points and mark points in step with the level info, the marker table and the
// palette's lists; the editor's object line.
#include "core/app/program_context.h"
#include "core/io/files/file_system.h"
#include "core/text/translation.h"
#include "interface/layout/interface_layout.h"
#include "objects/system/type_mask.h"
#include "objects_special/mark_point_object.h"
#include "players/player.h"
#include "players/player_services.h"
#include "tests/editor/level_editor_fixture.h"
#include "tests/interface/interface_fakes.h"
#include "tests/objects/object_fakes.h"
#include "tests/ui/ui_fakes.h"
#include "ui/controls/button.h"
#include "ui/controls/control.h"
#include "ui/controls/tab_control.h"
#include "world/game/game_record.h"
#include "world/game/world_slots.h"
#include "world/services/object_world_service.h"

#include <memory>
#include <sstream>
#include <string>

namespace {

using editortest::LevelEditorTest;

class LevelPlayersTest : public LevelEditorTest {
protected:
    void SetUp() override
    {
        LevelEditorTest::SetUp();
        BindPlayerServices(true);
        // Objects placed on the map enter the world's cell lists; the world is world 0, where
        // the players have their world players.
        ProgramContext().Bind<CObjectWorld>(&objectWorld);
        SetWorldSlot(0, &world);
        // The markers are objects of the mark point class (made here once, so that the program
        // links the class in and its template records make real markers).
        TRefPtr<CGameObject>::Adopt(new CMarkPointObject);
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
    void TearDown() override
    {
        editor.reset();
        RemovePlayer(nullptr);
        BindPlayerServices(false);
        ProgramContext().Bind<CObjectWorld>(nullptr);
        SetWorldSlot(0, nullptr);
        LevelEditorTest::TearDown();
    }
    static constexpr int32_t kStart = 0x70000, kMark = 0x70001;
    objtest::FakeServices services;
    CWorldObjectService objectWorld;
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

// A start that may not stay where it is moves to the first tile where a start may be, walking
// square rings around it clockwise from each ring's top-left corner; with none, the start goes.
TEST_F(LevelPlayersTest, StartsThatMayNotStayMoveToTheNearestRingTileOrGo)
{
    const auto slot = [&](int player) { return world.levelInfo.slots[player]; };
    editor->PlaceStartPoint(1, 10, 10, 0);
    ASSERT_EQ(editor->FindStartNear(1), 1) << "a dry start stays";
    EXPECT_EQ(slot(1).startX, 10);

    // The start is flooded, and so is the first ring's top side, (9, 9) and (10, 9); the right
    // side begins with rock at (11, 9), so (11, 10) is the first tile a start may take.
    for (const auto& [x, y] : {std::pair{10, 10}, std::pair{9, 9}, std::pair{10, 9}})
        SetWater(x, y, 5000);
    SetClass(11, 9, TileWord::kClassRock);
    ASSERT_EQ(editor->FindStartNear(1), 1);
    EXPECT_EQ(slot(1).startX, 11);
    EXPECT_EQ(slot(1).startY, 10);
    EXPECT_NE(editor->startMarkers[1].Get(), nullptr);

    // A flooded tile of a land class is never taken: on a map under water the start goes, with
    // its marker and its list entry.
    FillAltitude(3000);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            SetWater(x, y, 5000);
    EXPECT_EQ(editor->FindStartNear(1), 0);
    EXPECT_EQ(slot(1).slotFlags & CLevelInfo::kSlotUsed, 0u);
    EXPECT_EQ(editor->startMarkers[1].Get(), nullptr);
    EXPECT_TRUE(editor->Palette().GetGroup(0, 0)->entries.empty());
}

// The start point check's first half: players with no object left go (a start marker counts),
// and the interface moves to the lowest player that is left; leaving the world takes every
// player of the level with it.
TEST_F(LevelPlayersTest, PlayersWithoutObjectsGoAndLeavingTheWorldTakesThemAll)
{
    editor->PlaceStartPoint(2, 10, 10, 0);
    editor->PlaceStartPoint(4, 20, 20, 0);
    ASSERT_EQ(editor->EnsurePlayer(0, 0), 1);
    ASSERT_EQ(editor->EnsurePlayer(3, 0), 1);
    editor->SetWorldPlayer(GetPlayerSlot(3)->GetWorldPlayer(0), -1);
    editor->modified = 0;
    editor->RemovePlayersWithoutObjects();
    EXPECT_EQ(GetPlayerSlot(0), nullptr);
    EXPECT_EQ(GetPlayerSlot(3), nullptr);
    ASSERT_NE(GetPlayerSlot(2), nullptr);
    ASSERT_NE(GetPlayerSlot(4), nullptr);
    EXPECT_EQ(editor->GetWorldPlayer(), GetPlayerSlot(2)->GetWorldPlayer(0));
    EXPECT_EQ(editor->firstPlayer, 2);
    EXPECT_EQ(editor->modified, 1);

    // Without its marker, player 4 goes too; its slot is cleared.
    editor->startMarkers[4]->OnStage(0);
    editor->startMarkers[4] = TRefPtr<CGameObject>();
    editor->RemovePlayersWithoutObjects();
    EXPECT_EQ(GetPlayerSlot(4), nullptr);
    EXPECT_EQ(world.levelInfo.slots[4].slotFlags & CLevelInfo::kSlotUsed, 0u);

    editor->OnWorldChanged(&world, 0);
    for (int j = 0; j < 16; ++j)
        EXPECT_EQ(GetPlayerSlot(j), nullptr) << j;
    EXPECT_EQ(editor->GetWorldPlayer(), nullptr);
}

// A new player changes the sides: every object standing on the map starts a sight pass, so that
// who sees it follows its owner's side as it now stands.
TEST_F(LevelPlayersTest, ANewPlayerStartsTheSightPassOfTheObjectsOnTheMap)
{
    editor->PlaceStartPoint(2, 10, 10, 0);
    auto* marker = dynamic_cast<CMapObject*>(editor->startMarkers[2].Get());
    ASSERT_NE(marker, nullptr);
    const uint16_t own = GetPlayerSlot(2)->playerBit;
    marker->SetSeenMask(0);
    ASSERT_EQ(marker->IsSeenBy(own), 0);
    ASSERT_EQ(editor->EnsurePlayer(5, 0), 1);
    EXPECT_NE(marker->IsSeenBy(own), 0);
    EXPECT_EQ(marker->IsSeenBy(GetPlayerSlot(5)->playerBit), 0) << "an enemy's object";
}

// The editor with its tool panel laid out in the sample scheme's editor panel.
class PanelPageToolTest : public LevelPlayersTest {
protected:
    void SetUp() override
    {
        LevelPlayersTest::SetUp();
        FileSystem().MountPattern((std::string(TORVANE_BUILD_DIR) + "/data").c_str(), ">");
        ASSERT_EQ(LoadLanguageFiles(), 1);
        GameRecord().state = eGameEditor;
        scope = std::make_unique<SInterfaceScope>();
        scope->toolkit.SetRenderer(&renderer);
        renderer.width = 640.0f;
        renderer.height = 480.0f;
        scope->state.mode = kInterfaceModeEditor;
        scope->state.flags = kInterfaceInitialFlags | kInterfacePanelShown | kInterfaceMapShown;
        ASSERT_EQ(LayoutInterface(640, 480, "Default", 0), 1);
        CDialog* dialog = scope->state.infoPanel.Get();
        ASSERT_NE(dialog, nullptr);
        tabs = TRefPtr<CTabControl>::Adopt(new CTabControl);
        tabs->Create(kInterfaceControlStyle, dialog->GetClientRect(), dialog, kToolPanelTabsId, GetSkinRecord(27));
        editor->OnDialogMessage(dialog, 272, 0, 1);
        ASSERT_EQ(editor->GetToolPanel().PageCount(), PanelPage::kCount);
    }
    void TearDown() override
    {
        if (editor)
            editor->GetToolPanel().Destroy();
        tabs = TRefPtr<CTabControl>();
        if (scope) {
            CloseInterfaceWindows(0);
            scope->state.ReleaseCompass();
            scope->toolkit.FreeInterfaceStyle();
        }
        scope.reset();
        Translations().Clear();
        GameRecord().state = eGameStarting;
        LevelPlayersTest::TearDown();
    }
    CRecordingRenderer renderer;
    std::unique_ptr<SInterfaceScope> scope;
    TRefPtr<CTabControl> tabs;
};

// Leaving the edited world chooses the view tool; the next world's activation chooses the tool
// of the page the panel shows, so the panel and the tool stay in step across New and Open.
TEST_F(PanelPageToolTest, LeavingAWorldChoosesTheViewToolAndTheNextOneTheToolOfThePanelsPage)
{
    CEditorObjectPanel& panel = editor->GetToolPanel();
    auto* water = dynamic_cast<CButton*>(panel.Page(PanelPage::kSpecials)->GetItem(1267));
    ASSERT_NE(water, nullptr);
    water->SetChecked(1);
    struct SCase {
        int page;
        int tool;
    };
    const SCase cases[] = {
        {PanelPage::kTextures, EditorTool::kTerrain},
        {PanelPage::kAltitudes, EditorTool::kAltitudes},
        // The palette's selected group, the start points, brings its tool.
        {PanelPage::kObjects, EditorTool::kStartPoints},
        {PanelPage::kSpecials, EditorTool::kWater},
        {PanelPage::kTunnels, EditorTool::kTunnels},
        {PanelPage::kGenerator, EditorTool::kView},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.page);
        panel.SelectPageKind(c.page);
        ASSERT_EQ(panel.CurrentPageKind(), c.page);
        editor->SelectTool(EditorTool::kScatter);
        editor->paletteItem = 0;
        // The world goes with its objects; here it is used again, so its markers leave first.
        for (TRefPtr<CGameObject>& marker : editor->startMarkers)
            if (marker)
                marker->OnStage(0);
        editor->OnWorldChanged(&world, 0);
        EXPECT_EQ(editor->currentTool, EditorTool::kView);
        editor->OnWorldActivated(&world);
        EXPECT_EQ(editor->currentTool, c.tool);
        EXPECT_EQ(editor->paletteItem, c.page == PanelPage::kObjects ? -1 : 0);
        if (c.page == PanelPage::kObjects) {
            EXPECT_EQ(panel.ObjectOptionKind(), 3) << "the start point tool shows its own options";
        }
    }
}

// At the program's end the interface goes before the edited world: leaving the world then shows
// nothing on the closed panel, whose looks are gone.
TEST_F(PanelPageToolTest, LeavingTheWorldAfterTheInterfaceWentTouchesNoPage)
{
    editor->SelectTool(EditorTool::kObjects);
    CloseInterfaceWindows(0);
    scope->toolkit.FreeInterfaceStyle();
    for (TRefPtr<CGameObject>& marker : editor->startMarkers)
        if (marker)
            marker->OnStage(0);
    editor->OnWorldChanged(&world, 0);
    EXPECT_EQ(editor->currentTool, EditorTool::kView);
    EXPECT_EQ(editor->GetToolPanel().Page(PanelPage::kObjects), nullptr);
}

// The specials page shows the level's resources as money when a world comes, and after painting
// the total goes on from there.
TEST_F(PanelPageToolTest, TheSpecialsPageShowsTheLevelsResourcesAsMoney)
{
    CEditorObjectPanel& panel = editor->GetToolPanel();
    auto* total = dynamic_cast<CControl*>(panel.Page(PanelPage::kSpecials)->GetItem(1325));
    ASSERT_NE(total, nullptr);
    const auto shown = [&] { return std::string(ToNarrowString(total->GetText().GetText()).GetText()); };
    Planes().resources[TileIndex(5, 5)] = 16;
    Planes().resources[TileIndex(6, 5)] = 8;
    panel.SelectPageKind(PanelPage::kSpecials);
    editor->OnWorldActivated(&world);
    EXPECT_EQ(shown(), std::to_string(ResourcesAsMoney(24)));
    editor->resourceStep = 10;
    editor->PaintResources({10, 10, 11, 11}, 1);
    EXPECT_EQ(shown(), std::to_string(ResourcesAsMoney(34)));
}

TEST(EditorObjectLineTest, EightNumbersThenTheName)
{
    EXPECT_EQ(EditorObjectLine(10, 12, 3, 7, 150, 100, "Factory"), "10, 12, 192, 7, 150, 0, 100, -1 Factory");
    EXPECT_EQ(EditorObjectLine(0, 0, 0, 0, 100, 0, "Tank"), "0, 0, 0, 0, 100, 0, 0, -1 Tank");
}

} // namespace
