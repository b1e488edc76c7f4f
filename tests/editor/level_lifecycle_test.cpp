// The editor's level as a whole: level names, the save question and how its answers carry on
// the command they interrupted, Save As, the start-point check, the map settings and loading a
// level that does not read.

#include "core/io/files/file_system.h"
#include "core/io/streams/file_stream.h"
#include "interface/interface_state.h"
#include "players/player.h"
#include "world/game/game_record.h"
#include "world/game/world_slots.h"
#include "tests/editor/level_editor_fixture.h"
#include "support/fuzz.h"
#include "world/world_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace editortest {
namespace {

// These are the Windows message box results IDYES, IDNO and IDCANCEL, which the editor receives
// through its pending answer.
constexpr int kAnswerYes = 6, kAnswerNo = 7, kAnswerCancel = 2;

class LevelLifecycleTest : public LevelEditorTest {
protected:
    void SetUp() override
    {
        LevelEditorTest::SetUp();
        // The value -1 means that nobody has asked to leave. The editor sets 1 when it is to be
        // left, so the tests read this field to learn whether End went through. It is global,
        // which is why TearDown puts it back too.
        InterfaceState().endMissionAnswer = -1;
        // Player 0 has a start point, so the level passes the start-point check.
        world.levelInfo.SetPlayerStart(0, 5, 5);
    }
    void TearDown() override
    {
        InterfaceState().endMissionAnswer = -1;
        LevelEditorTest::TearDown();
    }
    static bool LevelWritten(const char* name)
    {
        // The name goes into the path unchecked, so a refused name such as "a/b" can be looked up
        // as well.
        SFileInfo info;
        CRefString path;
        path.Format("Levels\\%s.mis", name);
        return FileSystem().FindFile(path.GetText(), &info) != nullptr;
    }
    // Runs the editor's frame with the answer the user gave to the open question.
    void Answer(int32_t answer)
    {
        // This is the variable whose address the editor gave to ShowMessage, so writing it has the
        // effect of a user closing the message box. The frame that follows picks the answer up and
        // carries on the waiting command.
        editor->pendingAnswer = answer;
        editor->ProcessEditorMessages();
    }
};

TEST(LevelNames, OnlyNamesOfFilesInTheLevelsFolderAreLevelNames)
{
    struct SCase {
        const char* name;
        bool valid;
    };
    // A dot inside a name is fine, but a dot or space at its end and two dots in a row are not.
    // "!Hidden" passes here because hidden names are refused by the save itself and not by this
    // check.
    const SCase cases[] = {
        {"First", true},         {"My level 2", true},   {"!Hidden", true},  {"a.b", true},
        {"", false},             {"..", false},          {"..\\First", false}, {"a/b", false},
        {"a\\b", false},         {"C:First", false},     {"First.", false},  {"First ", false},
        {"x..y", false},         {"a*b", false},         {"a?b", false},     {"tab\there", false},
        {"a|b", false},          {"\"q\"", false},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(IsValidLevelName(c.name), c.valid) << c.name;
    EXPECT_FALSE(IsValidLevelName(nullptr));
    // The limit is inclusive: a name of exactly kMaxLevelNameLength characters passes and one more
    // character fails.
    EXPECT_TRUE(IsValidLevelName(std::string(kMaxLevelNameLength, 'a').c_str()));
    EXPECT_FALSE(IsValidLevelName(std::string(kMaxLevelNameLength + 1, 'a').c_str()));
}

TEST(WrongObjects, WhereAUnitMayStand)
{
    struct SCase {
        int kind;
        bool wet;
        int layer;
        uint32_t tileClass;
        bool right;
    };
    // On a dry tile of class 0, kinds 0 and 2 may stand. Water refuses kinds 0 and 3 but accepts 1
    // and 2. Classes 11 and 12 refuse kind 0 on layer 0, yet class 12 accepts it on layer 1, so
    // the layer has to be passed along with the class. Class 11 accepts kind 4 and refuses kind 6.
    const SCase cases[] = {
        {2, false, 0, 0, true},   {0, false, 0, 0, true},  {0, true, 0, 0, false}, {1, true, 0, 0, true},
        {2, true, 0, 0, true},    {3, true, 0, 0, false},  {0, false, 0, 11, false}, {0, false, 0, 12, false},
        {0, false, 1, 12, true},  {4, false, 0, 11, true}, {6, false, 0, 11, false},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(UnitStandsRightOnTile(c.kind, c.wet, c.layer, c.tileClass), c.right)
            << c.kind << " " << c.wet << " " << c.layer << " " << c.tileClass;
}

TEST_F(LevelLifecycleTest, SaveOfANamelessLevelWaitsForSaveAsAndCancelKeepsItModified)
{
    editor->modified = 1;
    // A return of 0 tells the caller that the command was held back; the editor remembers End and
    // resumes it once the question is answered.
    EXPECT_EQ(editor->OnMenuCommand(273, EditorMenu::kEnd), 0) << "the save question is open";
    ASSERT_EQ(host->messages.size(), 1u);
    EXPECT_EQ(host->messages[0], "translateEditorQuestionSaveChanges");
    // The host gets the address of the editor's own field, so the editor must outlive an open
    // question.
    EXPECT_EQ(host->answerSlot, &editor->pendingAnswer);
    // A second End while the question is open asks nothing more.
    EXPECT_EQ(editor->OnMenuCommand(273, EditorMenu::kEnd), 1);
    EXPECT_EQ(host->messages.size(), 1u);

    // Yes cannot save at once because the level has no file name. The editor opens Save As instead
    // and leaves both the save and the End waiting.
    Answer(kAnswerYes);
    ASSERT_EQ(host->dialogs, (std::vector<int>{EditorMenu::kSaveAs}));
    EXPECT_TRUE(EditorState().Has(EditorFlag::kPendingSave | EditorFlag::kQuestionOpen));
    EXPECT_EQ(InterfaceState().endMissionAnswer, -1) << "the editor stays until the name comes";

    // Save As cancelled: nothing written, the waiting End dropped, the level still modified.
    PostEditorMessage(426, 0);
    editor->ProcessEditorMessages();
    EXPECT_EQ(EditorState().flags & (EditorFlag::kQuestionOpen | EditorFlag::kPendingActions), 0u);
    EXPECT_EQ(editor->modified, 1);
    EXPECT_EQ(InterfaceState().endMissionAnswer, -1);
}

TEST_F(LevelLifecycleTest, EndYesWithANameGivenLaterSavesAndLeaves)
{
    editor->modified = 1;
    editor->OnMenuCommand(273, EditorMenu::kEnd);
    Answer(kAnswerYes);
    // The name arrives as a queued record, and the one frame below does the whole chain: it writes
    // the level, clears the modified mark, takes over the name and then carries out the End that
    // was waiting.
    auto* save = new CEditorPropertiesRecord(426);
    save->fileName = CRefString("Made");
    ASSERT_EQ(PostEditorMessage(save), 1);
    editor->ProcessEditorMessages();
    EXPECT_TRUE(LevelWritten("Made"));
    EXPECT_EQ(editor->modified, 0);
    EXPECT_EQ(InterfaceState().endMissionAnswer, 1) << "the editor is left";
    EXPECT_EQ(EditorState().flags & (EditorFlag::kQuestionOpen | EditorFlag::kPendingActions), 0u);
    EXPECT_STREQ(EditorState().levelFileName.GetText(), "Made");
}

TEST_F(LevelLifecycleTest, AnswersToTheSaveQuestion)
{
    struct SCase {
        int command;
        int32_t answer;
        bool leaves;
        std::vector<int> dialogs;
    };
    // No goes on with the interrupted command without saving: End leaves, while Open and New bring
    // up their dialogs. Cancel drops the command, so neither happens.
    const SCase cases[] = {
        {EditorMenu::kEnd, kAnswerNo, true, {}},
        {EditorMenu::kEnd, kAnswerCancel, false, {}},
        {EditorMenu::kOpen, kAnswerNo, false, {EditorMenu::kOpen}},
        {EditorMenu::kNew, kAnswerNo, false, {EditorMenu::kNew}},
        {EditorMenu::kNew, kAnswerCancel, false, {}},
    };
    for (const SCase& c : cases) {
        // The answers are single digits, so the last digit of the trace number is the answer and
        // the digits before it are the command.
        SCOPED_TRACE(c.command * 10 + c.answer);
        // A case that leaves the editor sets this to 1, which would otherwise be taken for the
        // result of the next case.
        InterfaceState().endMissionAnswer = -1;
        host->dialogs.clear();
        // Only a modified level raises the save question, so the mark is set for each case.
        editor->modified = 1;
        EXPECT_EQ(editor->OnMenuCommand(273, c.command), 0);
        Answer(c.answer);
        EXPECT_EQ(InterfaceState().endMissionAnswer == 1, c.leaves);
        EXPECT_EQ(host->dialogs, c.dialogs);
        EXPECT_EQ(editor->modified, 1) << "nothing was saved";
        EXPECT_FALSE(EditorState().Has(EditorFlag::kQuestionOpen));
    }
    // Without changes New and Open open their dialogs at once and End lets the interface ask.
    editor->modified = 0;
    host->dialogs.clear();
    EXPECT_EQ(editor->OnMenuCommand(273, EditorMenu::kOpen), 1);
    EXPECT_EQ(editor->OnMenuCommand(273, EditorMenu::kEnd), 1);
    // The list holds Open alone, which shows that End opened no dialog. Both commands return 1
    // because nothing holds them back.
    EXPECT_EQ(host->dialogs, (std::vector<int>{EditorMenu::kOpen}));
}

TEST_F(LevelLifecycleTest, AYesWhoseSaveFailsKeepsTheEditorAndDropsTheWaitingCommand)
{
    // A hidden name may not be saved: the save stops at its check.
    EditorState().levelFileName = CRefString("!Secret");
    editor->modified = 1;
    // The level has a file name this time, so Yes tries to save directly and no Save As dialog
    // comes between.
    editor->OnMenuCommand(273, EditorMenu::kEnd);
    Answer(kAnswerYes);
    EXPECT_EQ(host->messages.back(), "translateEditorInvalidName");
    EXPECT_FALSE(LevelWritten("!Secret"));
    EXPECT_EQ(InterfaceState().endMissionAnswer, -1) << "the unsaved level is not left";
    EXPECT_EQ(editor->modified, 1);
    // A failed save must also drop the waiting End. If it stayed pending, a later successful save
    // could carry it out unexpectedly.
    EXPECT_EQ(EditorState().flags & (EditorFlag::kQuestionOpen | EditorFlag::kPendingActions), 0u);

    // With "Editor.Singleplayer" 1 the same name saves like any other.
    EditorState().singlePlayerLevel = 1;
    // Save from the menu writes at once, without the question and without waiting for a frame.
    editor->OnMenuCommand(273, EditorMenu::kSave);
    EXPECT_TRUE(LevelWritten("!Secret"));
    EXPECT_EQ(editor->modified, 0);
    EditorState().singlePlayerLevel = 0;
}

TEST_F(LevelLifecycleTest, SaveAsRefusesNamesThatAreNoLevelNames)
{
    // The first two names contain path separators, and the first would climb out of the levels
    // folder. The third is a well-formed level name that is refused because it is hidden and
    // singlePlayerLevel is not 1.
    for (const char* name : {"..\\..\\Escape", "a/b", "!Hidden"}) {
        SCOPED_TRACE(name);
        host->messages.clear();
        // This is the state in which a Save As opened from the save question waits for its name.
        // Each refusal clears these flags, so they are set again for every name.
        EditorState().flags = EditorFlag::kQuestionOpen | EditorFlag::kPendingSave;
        editor->modified = 1;
        auto* save = new CEditorPropertiesRecord(426);
        save->fileName = CRefString(name);
        ASSERT_EQ(PostEditorMessage(save), 1);
        editor->ProcessEditorMessages();
        EXPECT_EQ(host->messages, (std::vector<std::string>{"translateEditorInvalidName"}));
        EXPECT_FALSE(LevelWritten(name));
        EXPECT_EQ(editor->modified, 1);
        EXPECT_EQ(EditorState().flags & (EditorFlag::kQuestionOpen | EditorFlag::kPendingActions), 0u);
    }
}

TEST_F(LevelLifecycleTest, SaveAsWritesItsOwnLandBesideTheLevelItCameFrom)
{
    EditorState().levelFileName = CRefString("Old");
    ASSERT_EQ(editor->WriteLevel("Old"), 1);
    uint8_t oldLand[16];
    // The key is copied because the next WriteLevel replaces the one in the world's level
    // information.
    std::memcpy(oldLand, world.levelInfo.landKey, sizeof oldLand);
    // The name differs from the current level file name "Old", so the land gets a key of its own
    // instead of sharing the file the old level uses.
    ASSERT_EQ(editor->WriteLevel("New"), 1);
    SFileInfo info;
    ASSERT_NE(FileSystem().FindFile("Levels\\New.lnd", &info), nullptr);
    EXPECT_NE(std::memcmp(oldLand, world.levelInfo.landKey, sizeof oldLand), 0) << "a fresh land key";
    // The second lookup refills info, so the comparison below reads the key stored for the old
    // land file and not that of the new one.
    ASSERT_NE(FileSystem().FindFile("Levels\\Old.lnd", &info), nullptr);
    EXPECT_EQ(std::memcmp(oldLand, info.key.bytes, sizeof oldLand), 0) << "the old land is not written over";
}

TEST_F(LevelLifecycleTest, MapSettingsKeepTheLiquidClampTheSeaLevelAndNameByTheFileName)
{
    world.levelInfo.waterKind = 2;
    CEditorPropertiesRecord settings(413);
    // No title is set in this record, so the file name has to serve as the level's title and name
    // as well.
    settings.fileName = CRefString("Lava");
    // ApplyMapSettings reads value1 as the terrain set, value2 as the liquid and value3 as the sea
    // level. The 12800 lies above the editor's range and is cut to kMaxEditorAltitude.
    settings.value1 = EditorState().terrainSetIndex;
    settings.value2 = 2;
    settings.value3 = 12800;
    editor->ApplyMapSettings(settings);
    EXPECT_EQ(world.levelInfo.waterKind, 2);
    EXPECT_EQ(world.waterLevel, kMaxEditorAltitude);
    EXPECT_STREQ(ToNarrowString(EditorState().levelTitle.GetText()).GetText(), "Lava");
    EXPECT_EQ(world.levelInfo.name, "Lava");
    EXPECT_STREQ(EditorState().levelFileName.GetText(), "Lava");
    // A terrain set that cannot be found leaves the set as it was.
    const int set = EditorState().terrainSetIndex;
    // Index 6 belongs to a terrain file with the digit 7, since the index is the digit less one.
    // That set is not available here, so the previous one stays.
    settings.value1 = 6;
    editor->ApplyMapSettings(settings);
    EXPECT_EQ(EditorState().terrainSetIndex, set);
}

TEST_F(LevelLifecycleTest, ANewLevelTakesTheRecordsSizeSeaLevelNamesAndLiquid)
{
    CEditorPropertiesRecord level(411);
    level.fileName = CRefString("Fresh");
    level.title = CRefString("A fresh level");
    level.value1 = 0;
    level.value2 = 2;
    level.value3 = 12800;
    // Width and height differ on purpose, so a swap of value4 and value5 would show in the
    // rectangle checks.
    level.value4 = 192;
    level.value5 = 256;
    ASSERT_EQ(editor->CreateNewLevel(level), 1);
    CWorld* fresh = ::CurrentWorld();
    ASSERT_NE(fresh, nullptr);
    // CreateNewLevel makes a separate world current and leaves the fixture's own world object in
    // place.
    ASSERT_NE(fresh, &world);
    EXPECT_EQ(fresh->rect.right - fresh->rect.left, 192);
    EXPECT_EQ(fresh->rect.bottom - fresh->rect.top, 256);
    EXPECT_EQ(fresh->waterLevel, kMaxEditorAltitude) << "the sea level stays within the editor's altitudes";
    EXPECT_EQ(fresh->levelInfo.waterKind, 2);
    EXPECT_EQ(fresh->levelInfo.name, "A fresh level");
    EXPECT_STREQ(EditorState().levelFileName.GetText(), "Fresh");
    // A new level counts as modified from the start because it has not been written to disk.
    EXPECT_EQ(editor->modified, 1);
    // A size the editor does not make changes nothing.
    level.value4 = 4096;
    EXPECT_EQ(editor->CreateNewLevel(level), 0);
    EXPECT_EQ(::CurrentWorld(), fresh);
    // The created world is removed and the fixture's world made current again, which gives
    // TearDown the state it expects.
    RemoveWorld(nullptr, 1);
    SetCurrentWorld(&world);
}

TEST_F(LevelLifecycleTest, ALevelThatDoesNotReadKeepsTheLevelBeingEditedAndItsName)
{
    EditorState().levelFileName = CRefString("Current");
    {
        // The stream has a scope of its own and is closed before the loads below, so they read a
        // finished file.
        CFileStream out;
        ASSERT_TRUE(out.Open("Levels\\Broken.mis", kStreamWriteCompressed));
        const char junk[] = "not a level at all";
        out.Write(junk, sizeof junk);
        ASSERT_TRUE(out.Close());
    }
    // Three ways to fail: a file whose content is no level, a file that does not exist, and a name
    // that is not a level name. Each must give exactly one message and leave the current world and
    // name alone.
    for (const char* name : {"Broken", "Missing", "..\\Broken"}) {
        SCOPED_TRACE(name);
        host->messages.clear();
        EXPECT_EQ(editor->LoadLevel(name), 0);
        EXPECT_EQ(::CurrentWorld(), &world);
        EXPECT_STREQ(EditorState().levelFileName.GetText(), "Current");
        ASSERT_EQ(host->messages.size(), 1u);
    }
}

// A level written by the editor, and damaged copies of its files put in its place.
class DamagedLevelTest : public LevelLifecycleTest {
protected:
    void SetUp() override
    {
        LevelLifecycleTest::SetUp();
        // This altitude is set before the level is written and so belongs to the saved files. The
        // 5000 at (7, 7) is set afterwards and exists only in memory, so the two points tell the
        // loaded level from the edited one.
        SetAltitude(9, 9, 4000);
        ASSERT_EQ(editor->WriteLevel("Sample"), 1);
        mission = DiskBytes("Levels/Sample.mis");
        land = DiskBytes("Levels/Sample.lnd");
        // The tests cut and change bytes at offsets near the end and around the middle, so both
        // files need some length.
        ASSERT_GT(mission.size(), 40u);
        ASSERT_GT(land.size(), 40u);
        // The level being edited, with an edit not saved yet.
        EditorState().levelFileName = CRefString("Current");
        SetAltitude(7, 7, 5000);
        editor->modified = 1;
    }
    std::vector<uint8_t> DiskBytes(const char* relative) const
    {
        // The file is read straight from the test directory and not through the file system, which
        // gives the bytes exactly as stored.
        std::ifstream in(files.dir.Path() / relative, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    static void Put(const char* name, const std::vector<uint8_t>& bytes)
    {
        CFileStream out;
        // The bytes are already in their stored form, so they are written without the compressed
        // mode; compressing them again would change the file.
        ASSERT_TRUE(out.Open(name, kStreamWrite));
        out.Write(bytes.data(), static_cast<int>(bytes.size()));
        ASSERT_TRUE(out.Close());
    }
    void PutLevel(const std::vector<uint8_t>& missionBytes, const std::vector<uint8_t>& landBytes)
    {
        // Both files are written every time, so damage from an earlier case cannot linger in the
        // other one.
        Put("Levels\\Sample.mis", missionBytes);
        Put("Levels\\Sample.lnd", landBytes);
    }
    // The edited level is still the current one, edit and name included.
    void ExpectTheEditedLevelStays()
    {
        EXPECT_EQ(::CurrentWorld(), &world);
        EXPECT_EQ(Altitude(7, 7), 5000);
        EXPECT_EQ(editor->modified, 1);
        EXPECT_STREQ(EditorState().levelFileName.GetText(), "Current");
    }
    // After a level that did load: the fixture's world is current again.
    void BackToTheEditedLevel()
    {
        RemoveWorld(nullptr, 1);
        SetCurrentWorld(&world);
        EditorState().levelFileName = CRefString("Current");
        // SetAltitude works on the current world, so the edit can be put back only after the
        // fixture's world is current again.
        SetAltitude(7, 7, 5000);
        editor->modified = 1;
    }
    static std::vector<uint8_t> Cut(std::vector<uint8_t> bytes, size_t keep)
    {
        // The vector comes in by value, so the intact bytes kept by the fixture are untouched.
        // Taking the minimum means that a cut never lengthens the data.
        bytes.resize(std::min(keep, bytes.size()));
        return bytes;
    }
    static std::vector<uint8_t> Flipped(std::vector<uint8_t> bytes, size_t at)
    {
        // An exclusive or with a value other than zero changes the byte whatever it held. The
        // index is held to the last byte, which requires that the vector is not empty.
        bytes[std::min(at, bytes.size() - 1)] ^= 0x5A;
        return bytes;
    }

    std::vector<uint8_t> mission, land;
};

TEST_F(DamagedLevelTest, ADamagedBodyIsRefusedAndTheLevelBeingEditedStaysWithItsEdits)
{
    // The intact copy opens.
    ASSERT_EQ(editor->LoadLevel("Sample"), 1);
    EXPECT_NE(::CurrentWorld(), &world);
    EXPECT_EQ(Altitude(9, 9), 4000);
    BackToTheEditedLevel();

    struct SCase {
        const char* what;
        std::vector<uint8_t> mission, land;
    };
    // Each case damages one file and leaves its partner intact, so a refusal can be traced to that
    // file. The middle offset stays inside the land file: at the smallest length SetUp allows, 41
    // bytes, 41 / 2 + 20 is 40, the last index.
    const SCase cases[] = {
        {"mission body cut short", Cut(mission, mission.size() - 6), land},
        {"mission body's last bytes changed", Flipped(mission, mission.size() - 3), land},
        {"land body cut short", mission, Cut(land, land.size() - 10)},
        {"land body changed in the middle", mission, Flipped(land, land.size() / 2 + 20)},
        {"land body's last bytes changed", mission, Flipped(land, land.size() - 2)},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        PutLevel(c.mission, c.land);
        host->messages.clear();
        EXPECT_EQ(editor->LoadLevel("Sample"), 0);
        ExpectTheEditedLevelStays();
        ASSERT_EQ(host->messages.size(), 1u);
        // The key is searched for within the message, so the text may say more than that.
        EXPECT_NE(host->messages[0].find("translateEditorLevelDamaged"), std::string::npos) << host->messages[0];
    }
}

TEST_F(DamagedLevelTest, FuzzedLevelFilesEitherOpenWholeOrLeaveTheEditedLevel)
{
    for (const bool damageMission : {true, false}) {
        SCOPED_TRACE(damageMission ? "mission" : "land");
        int opened = 0;
        testsupport::FuzzReader({damageMission ? mission : land}, 40, [&](const uint8_t* data, size_t size) {
            const std::vector<uint8_t> bytes(data, data + size);
            PutLevel(damageMission ? bytes : mission, damageMission ? land : bytes);
            // There are two permitted outcomes. A refusal must leave the edited level complete,
            // while a success must have switched both the world and the file name. Anything
            // between the two fails the test.
            if (editor->LoadLevel("Sample") == 0) {
                ExpectTheEditedLevelStays();
                return;
            }
            ++opened;
            ASSERT_NE(::CurrentWorld(), nullptr);
            EXPECT_STREQ(EditorState().levelFileName.GetText(), "Sample");
            // The next round again expects the edited level to be current, so a successful load
            // has to be undone before returning.
            BackToTheEditedLevel();
        });
        EXPECT_GE(opened, 1) << "the seed itself opens";
    }
}

TEST_F(LevelLifecycleTest, StartPointsAreListedForEveryPlayerWithoutOne)
{
    // Players 0 and 2 have no start point, player 1 has one, player 3 one outside the map.
    world.levelInfo.SetPlayerStart(0, -1, -1);
    world.levelInfo.SetPlayerStart(1, 6, 6);
    world.levelInfo.SetPlayerStart(3, 200, 6);
    // Each bit of the mask stands for a player, so 0xF asks about players 0 to 3. Every number in
    // the list is followed by a comma, the last one too. Player 3 is listed because x = 200 lies
    // beyond the map's edge.
    EXPECT_STREQ(ToNarrowString(editor->MissingStartPoints(0xF).GetText()).GetText(), "0,2,3,");
    // Mask 0x2 asks about player 1 alone, who has a valid start point, so the list is empty.
    EXPECT_TRUE(editor->MissingStartPoints(0x2).IsEmpty());
    EXPECT_EQ(editor->CheckStartPoints(0), 1) << "without a report the check passes";
}

} // namespace
} // namespace editortest
