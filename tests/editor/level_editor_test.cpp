// The editor controller: its start values, NewMap, the message queue and the messages' effects.
#include <bit>

#include "core/console/console.h"
#include "core/io/files/file_system.h"
#include "render/camera/views.h"
#include "scene/terrain/terrain_scene.h"
#include "tests/editor/level_editor_fixture.h"

namespace {

using editortest::LevelEditorTest;

TEST_F(LevelEditorTest, StartsWithItsDefaultsAndNewMapEmptiesTheDirtyRectangle)
{
    EXPECT_EQ(editor->currentTool, 2);
    EXPECT_EQ(editor->altitudeKind, 0);
    EXPECT_EQ(editor->altitudeForce, 15);
    EXPECT_EQ(editor->altitudeBrushSize, 3);
    EXPECT_EQ(editor->terrainKind, 4);
    EXPECT_EQ(editor->terrainSize, 2);
    // No terrain set is chosen until NewMap runs, which is why the same field reads 0 further
    // down.
    EXPECT_EQ(EditorState().terrainSetIndex, -1);
    EXPECT_EQ(ResourcesAsMoney(8), 250);

    EditorState().flags = EditorFlag::kTrashMode;
    EXPECT_EQ(editor->NewMap(32, 32, 0), 1);
    // An emptied rectangle is stored inverted, with 1000 in the first pair and 0 in the second. It
    // differs from the all-zero rectangle that ResetEditorState leaves, so the two states must not
    // be treated as equal.
    const STileRect empty{1000, 1000, 0, 0};
    EXPECT_EQ(EditorState().dirty, empty);
    // The fixture's terrain set is "Terrains\Teren1.dat".
    EXPECT_EQ(EditorState().terrainSetIndex, 0);
    EXPECT_EQ(editor->pendingAnswer, -1);
    EXPECT_EQ(editor->tunnelVariants, 1u);
    // Its first frame message waits in the queue.
    ASSERT_NE(EditorState().messages[0], nullptr);
    // NewMap only posts this message. Its effects come with the next ProcessEditorMessages call,
    // so code that needs them has to run a frame first.
    EXPECT_EQ(EditorState().messages[0]->GetNumber(), 414);

    ResetEditorState();
    EXPECT_EQ(EditorState().dirty, (STileRect{0, 0, 0, 0}));
    EXPECT_EQ(EditorState().messages[0], nullptr);
    // The reset drops the queue and the dirty rectangle but keeps the chosen terrain set, so the 0
    // from NewMap is still there.
    EXPECT_EQ(EditorState().terrainSetIndex, 0);
}

// The index is the digit less one: "Teren7.dat" has 7 before its last dot and gives 6. The result
// -1 means that no set was chosen.
TEST_F(LevelEditorTest, TerrainSetNumberComesFromTheDigitBeforeTheLastDot)
{
    struct Case {
        const char* name;
        int index;
    };
    const Case cases[] = {
        {"Terrains\\Teren1.dat", 0}, {"Terrains\\Teren7.dat", 6}, {"Teren3.dat", 2},
        // Without a '.' (or a digit before it) nothing is chosen, and nothing before the text is read.
        {"Teren3", -1},         {".dat", -1},        {"Terrains\\TerenX.dat", -1}, {"", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TerrainSetIndexFromFileName(c.name), c.index) << c.name;
}

TEST_F(LevelEditorTest, QueueCarriesOutOneMessageAFrameOldestFirst)
{
    // Five toggles of different kinds, then a sixth post in the same frame is refused.
    for (int kind = 0; kind < 5; ++kind)
        ASSERT_EQ(PostEditorMessage(363, kind), 1);
    // The queue holds five messages. A refused message stays with the caller, which must release
    // it, while an accepted one belongs to the queue and is not released by the test.
    CCommand* sixth = new CCommand(363);
    EXPECT_EQ(PostEditorMessage(sixth), 0);
    sixth->Release();
    for (int frame = 0; frame < 5; ++frame) {
        editor->ProcessEditorMessages();
        // One toggle is carried out in each frame, in the order of posting. After frame 1, for
        // example, kinds 0 and 1 are off and kinds 2 to 4 are still on.
        for (int kind = 0; kind < 5; ++kind)
            EXPECT_EQ(EditorState().kindEnabled[kind], kind <= frame ? 0 : 1) << frame << " " << kind;
    }
    EXPECT_EQ(EditorState().messages[0], nullptr);
    // 363 twice gives the kind back.
    EditorState().kindEnabled[2] = 1;
    // Both posts wait in the queue together, so the first frame turns kind 2 off and only the
    // second turns it on again. Equal messages are not merged.
    PostEditorMessage(363, 2);
    PostEditorMessage(363, 2);
    editor->ProcessEditorMessages();
    EXPECT_EQ(EditorState().kindEnabled[2], 0);
    editor->ProcessEditorMessages();
    EXPECT_EQ(EditorState().kindEnabled[2], 1);
}

TEST_F(LevelEditorTest, MessageEffectsOnFlagsAndValues)
{
    struct Case {
        uint16_t number;
        int32_t p;
        uint32_t flag;
        bool set;
    };
    // The order of the rows matters because the flags carry over from one row to the next: 360
    // with 0 has to clear what 360 with 1 has just set. Message 404 works the other way round,
    // with 0 turning the free camera on and 1 turning it off. For 361 a value of 5 also switches
    // the flag on.
    const Case cases[] = {
        {360, 1, EditorFlag::kTrashMode, true},   {360, 0, EditorFlag::kTrashMode, false},
        {361, 5, EditorFlag::kAutoRock, true},    {362, 1, EditorFlag::kOption40, true},
        {403, 1, EditorFlag::kMarginShown, true}, {404, 0, EditorFlag::kFreeCamera, true},
        {404, 1, EditorFlag::kFreeCamera, false}, {423, 0x814, EditorFlag::kTunnelsShown, true},
    };
    for (const Case& c : cases) {
        PostEditorMessage(c.number, c.p);
        editor->ProcessEditorMessages();
        EXPECT_EQ(EditorState().Has(c.flag), c.set) << c.number << " " << c.p;
    }
    PostEditorMessage(415, 1);
    PostEditorMessage(407, 55);
    // Two messages were posted, so two frames are needed before both values can be checked.
    editor->ProcessEditorMessages();
    editor->ProcessEditorMessages();
    EXPECT_EQ(editor->damaged, 100);
    EXPECT_EQ(editor->hitPoints, 55);
}

TEST_F(LevelEditorTest, ForceMessageChangesNothingForToolsWithoutAValue)
{
    for (const int tool : {2, 3, 4, 5, 7, 10}) {
        editor->currentTool = tool;
        // The values are taken anew for each tool, just before the message, so a change is caught
        // at the tool that made it.
        const int force = editor->altitudeForce, density = editor->scatterDensity, step = editor->resourceStep;
        const uint32_t variants = editor->tunnelVariants;
        PostEditorMessage(399, 77);
        editor->ProcessEditorMessages();
        EXPECT_EQ(editor->altitudeForce, force);
        EXPECT_EQ(editor->scatterDensity, density);
        EXPECT_EQ(editor->resourceStep, step);
        EXPECT_EQ(editor->tunnelVariants, variants);
    }
    // Which value message 399 sets depends on the current tool. Tool 9 does have one, the tunnel
    // variants, so here the 6 is stored.
    editor->currentTool = 9;
    PostEditorMessage(399, 6);
    editor->ProcessEditorMessages();
    EXPECT_EQ(editor->tunnelVariants, 6u);
}

TEST_F(LevelEditorTest, CameraValuesOfTheStartComeBack)
{
    // The camera system is global and outlives the editor, so this reference is still good after
    // the editor is destroyed below.
    CCameraSystem& c = Cameras();
    // The values in force when the editor was made.
    const float zoom = c.zoomOverride, a = c.settings.zoomA, angle = c.settings.viewAngleA, limit = c.settings.limit;
    PostEditorMessage(404, 0);
    editor->ProcessEditorMessages();
    EXPECT_EQ(c.zoomOverride, 40.0f);
    PostEditorMessage(404, 1);
    editor->ProcessEditorMessages();
    EXPECT_EQ(c.zoomOverride, zoom);
    EXPECT_EQ(c.settings.limit, limit);

    PostEditorMessage(404, 0);
    editor->ProcessEditorMessages();
    // The editor is destroyed with the free camera still on. Its destructor therefore has to
    // restore the saved camera values and clear the flag itself, as no 404 with 1 comes.
    editor.reset();
    EXPECT_EQ(c.zoomOverride, zoom);
    EXPECT_EQ(c.settings.zoomA, a);
    EXPECT_EQ(c.settings.viewAngleA, angle);
    EXPECT_EQ(c.settings.limit, limit);
    EXPECT_FALSE(EditorState().Has(EditorFlag::kFreeCamera));
}

TEST_F(LevelEditorTest, FirstFrameOfANewLevelLightsTheTerrainUntilTheEditorEnds)
{
    // The light, the liquid and the tool are first given values other than those expected at the
    // end, so the checks below cannot pass on leftovers.
    TerrainScene().lightValues = STerrainLightValues{};
    world.levelInfo.waterKind = 2;
    editor->currentTool = 5;
    ASSERT_EQ(editor->NewMap(32, 32, 0), 1);
    // This frame carries out the message that NewMap queued.
    editor->ProcessEditorMessages();
    const STerrainLightValues& light = TerrainScene().lightValues;
    EXPECT_EQ(light.fixed, 1);
    // The values as their bit patterns: 2/255, 0.8 and 82/255.
    const auto bits = [](float v) { return std::bit_cast<uint32_t>(v); };
    // Comparing bits demands the exact float, with no tolerance. 0x3C008081, for example, has
    // exponent 120, so it is 2^-7 times about 1.00392, or 0.0078431, which is 2/255.
    EXPECT_EQ(bits(light.base), 0x3C008081u);
    EXPECT_EQ(bits(light.sun), 0x3F4CCCCDu);
    EXPECT_EQ(bits(light.water), 0x3EA4A4A5u);
    EXPECT_EQ(editor->currentTool, 2);
    EXPECT_EQ(world.levelInfo.waterKind, 1);
    // Leaving the editor gives the game the day's light back.
    editor.reset();
    EXPECT_EQ(TerrainScene().lightValues.fixed, 0);
}

TEST_F(LevelEditorTest, SaveWithoutNameCancelsThePendingActions)
{
    // Trash mode is set as well to show that a cancel removes only the question and the pending
    // actions and leaves unrelated flags alone.
    EditorState().flags = EditorFlag::kQuestionOpen | EditorFlag::kPendingActions | EditorFlag::kTrashMode;
    PostEditorMessage(426, 0);
    editor->ProcessEditorMessages();
    EXPECT_EQ(EditorState().flags, EditorFlag::kTrashMode);
}

TEST_F(LevelEditorTest, JitterKeepsAltitudesInTheEditorsRange)
{
    // Tiles at both ends of the range and in the middle: a jitter never leaves 768..6719, and a
    // tile well inside moves by at most 0x31.
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            SetAltitude(x, y, x % 3 == 0 ? 768 : x % 3 == 1 ? 6719 : 3000);
    // The jitter takes its random numbers from the editor's stream, which starts at a fixed state
    // in SetUp.
    PostEditorMessage(419, 0);
    editor->ProcessEditorMessages();
    int moved = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const int a = Altitude(x, y);
            EXPECT_GE(a, 768);
            EXPECT_LE(a, 6719);
            // Only the columns that began at 3000 are measured, where 0x31 allows 2951 to 3049.
            // The count of moved tiles guards against a jitter that does nothing and would still
            // satisfy the range checks.
            if (x % 3 == 2) {
                EXPECT_LE(std::abs(a - 3000), 0x31);
                moved += a != 3000;
            }
        }
    EXPECT_GT(moved, 0);
    EXPECT_EQ(editor->modified, 1);
    // The undo snapshot puts the start back.
    PostEditorMessage(422, 1);
    editor->ProcessEditorMessages();
    // Column 2 began at 3000 and column 1 at 6719, so the two reads cover an inner value and the
    // upper limit.
    EXPECT_EQ(Altitude(2, 5), 3000);
    EXPECT_EQ(Altitude(1, 5), 6719);
}

} // namespace

namespace {

TEST_F(LevelEditorTest, ConsoleEntriesAndTheSingleplayerBounds)
{
    CConsole console;
    EXPECT_EQ(RegisterEditorConsoleEntries(console), 1);
    for (const char* name : {"Editor.LoadBmp", "Editor.Singleplayer", "Editor.SetObjectPlayer", "Editor.Update",
                             "Editor.CreateMargins"})
        EXPECT_GE(console.FindEntry(name), 0) << name;
    EXPECT_EQ(RegisterEditorConsoleEntries(console), 0) << "a name is registered once";
    console.ExecuteLine("Editor.Singleplayer 1", 0);
    EXPECT_EQ(EditorState().singlePlayerLevel, 1);
    console.ExecuteLine("Editor.Singleplayer 5", 0);
    EXPECT_EQ(EditorState().singlePlayerLevel, 1) << "outside 0..1 is refused";
    EditorState().singlePlayerLevel = 0;
}

TEST_F(LevelEditorTest, SaveUnderANameWritesTheLevel)
{
    EditorState().flags = EditorFlag::kQuestionOpen | EditorFlag::kPendingSave | EditorFlag::kTrashMode;
    editor->modified = 1;
    // The same number 426 that cancels a save when it comes without a name performs the save when
    // its record carries a file name. The queue takes the record over once the post is accepted.
    auto* save = new CEditorPropertiesRecord(426);
    save->fileName = CRefString("Saved");
    ASSERT_EQ(PostEditorMessage(save), 1);
    editor->ProcessEditorMessages();
    SFileInfo info;
    EXPECT_NE(FileSystem().FindFile("Levels\\Saved.mis", &info), nullptr);
    EXPECT_EQ(editor->modified, 0);
    // A finished save closes the question and clears the pending save, while trash mode stays on.
    EXPECT_EQ(EditorState().flags, EditorFlag::kTrashMode);
}

} // namespace
