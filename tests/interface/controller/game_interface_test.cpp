/*
 * Fills a controller with recognisable values, saves it to bytes, loads these into a new
 * controller and compares both the members and the bytes of a second save. SFilledController is
 * the common starting point: it installs the template record its objects need, fills the members
 * through TestAccess and leaves the objects to the controller. Loading takes two steps, reading
 * the stream and then AfterLoad, and the round-trip tests look at members after both. Other tests
 * feed contradictory or damaged saves straight to an object stream, and a few check the defaults,
 * the music's building notes and the console flags.
 */
#include "interface/controller/game_interface.h"
#include "tests/interface/game_interface_access.h"

#include "core/console/console.h"
#include "objects/game_object.h"
#include "objects/object_round_trip.h"
#include "objects/object_fakes.h"
#include "support/fuzz.h"

#include <gtest/gtest.h>

namespace {

using objecttest::LoadObject;
using objecttest::SaveObject;

constexpr int32_t kTemplate = 0x30004;

// Game objects are saved with their template record: one record of the game-object class.
struct STemplates {
    // These services have to exist before an object is made from kTemplate and for as long as such
    // objects are saved or loaded.
    objtest::FakeServices services;
    STemplates()
    {
        // The mesh goes in first, as the record below refers to it by name.
        services.AddMesh("m");
        services.AddRecord(kTemplate, "Tank", "m", 0);
    }
};

// The object comes back with the reference from new, which the caller has to release.
CGameObject* LiveObject()
{
    CGameObject* object = new CGameObject;
    object->InitFromTemplate(kTemplate);
    object->SetInitialised();
    return object;
}

// A controller with something in every member the saved layout holds. The objects are held by
// the controller alone, as in a game (their saved forms carry their reference counts).
struct SFilledController {
    // The member order matters. The templates are built before LiveObject runs for the array
    // below, and they are destroyed after the controller and the objects it holds.
    STemplates templates;
    TRefPtr<CGameInterface> controller = TRefPtr<CGameInterface>::Adopt(new CGameInterface);
    // Plain pointers that own nothing once the constructor has finished; they stay good while a
    // member of the controller holds the object.
    CGameObject* objects[3] = {LiveObject(), LiveObject(), LiveObject()};

    SFilledController()
    {
        CGameInterface& c = *controller;
        TestAccess::Player(c).playerIndex = 5;
        // The controller owns this list through a plain pointer, so it is not deleted here.
        TestAccess::Selection(c).selections[1] = new CObjectRefArray;
        TestAccess::Selection(c).selections[1]->Add(objects[0]);
        TestAccess::Selection(c).selections[1]->Add(objects[1]);
        TestAccess::Player(c).currentWorld = 1;
        TestAccess::Selection(c).currentBuilders[3] = TRefPtr<CGameObject>(objects[2]);
        TestAccess::Countdowns(c).firstFrame = 0;
        // The second number is the grow step. It is part of the saved form and is compared after
        // loading.
        TestAccess::Groups(c).groups.SetSize(3, 8);
        TestAccess::Groups(c).groups[2].world = 1;
        // The same object is also in the selection of world 1. This makes the save hold one object
        // with two references to it.
        TestAccess::Groups(c).groups[2].members.Add(objects[1]);
        TestAccess::Groups(c).lastMark = 0x00020001;
        // Each entry gets its own value, so an array read back shifted by one place shows: entry
        // 54 must be 54 * 3 = 162.
        for (int i = 0; i < kCursorSituations; ++i)
            TestAccess::CommandStates(c)[i] = static_cast<uint32_t>(i * 3);
        TestAccess::Panels(c).feedbackImage = 7;
        TestAccess::Order(c).state = 1;
        TestAccess::Box(c).mode = 2;
        TestAccess::Order(c).pendingCommand = 301;
        TestAccess::Order(c).commandingObject = TRefPtr<CGameObject>(objects[0]);
        TestAccess::Order(c).orderTemplate = kTemplate;
        TestAccess::Order(c).formationKind = 4;
        TestAccess::Box(c).startTile[0] = 12;
        TestAccess::Box(c).start = SMapPosition{0x1000, 0x2000, 0x2000};
        TestAccess::Box(c).end = SMapPosition{0x1100, 0x2200, 0};
        TestAccess::Box(c).angle = 64;
        CCommandListEntry entry;
        entry.command = 40;
        entry.caption = CRefWString(u"Attack");
        entry.valueData = 12;
        TestAccess::CommandList(c).Update(entry);
        SCameraMarker marker;
        marker.valid = 1;
        marker.x = 300;
        marker.level = 1;
        marker.camera[2] = -9;
        TestAccess::Groups(c).markers.Add(marker);
        TestAccess::Groups(c).nextUnit[2] = 6;
        TestAccess::Panels(c).recordingState = 3;
        TestAccess::Groups(c).lastTalkPosition = SMapPosition{1, 2, 3};
        TestAccess::Groups(c).talkIndex = 2;
        c.AddConsoleTextDisplay(2, 1, 10, 40, 0);
        c.AddConsoleTextDisplay(2, 0, 50, 50, 2);
        // Entry 0 is freed and entry 1 stays where it is, so the text set next still goes to index
        // 1.
        c.RemoveConsoleTextDisplay(2, 0);
        c.SetConsoleText(2, 1, u"Hold the bridge");
        c.SetStatusLineFree(0);
        TestAccess::Toolbar(c).texts[1][2] = CRefWString(u"Gold");
        TestAccess::Toolbar(c).tooltips[3][0] = CRefWString(u"Money left");
        TestAccess::Panels(c).advancedCommands = 1;
        TestAccess::Panels(c).panelPages[2][4] = 99;
        TestAccess::Panels(c).mapTerrainMode = 0x200000;
        TestAccess::Music(c).SetRace(3);
        TestAccess::Music(c).State().nextPositions[2] = 5;
        TestAccess::Music(c).State().NoteCombat(777);
        TestAccess::Music(c).State().countdown = 33;
        TestAccess::Music(c).State().playingList = 2; // not saved
        c.WaitingDesigns().active = 1;
        c.WaitingDesigns().submitted = 1;
        c.WaitingDesigns().enabled = 1;
        // 0 and 126 are both accepted when loading. 126 is the upper edge: 127 is refused in the
        // test of the group keys.
        TestAccess::ProductionGroups(c) = {{1, {{0x10005, 3}, {0x10007, 0}}}, {2, {{0x10009, 126}}}};
        // Released at the end, when each object is already held by a member; an earlier release
        // would free it.
        for (CGameObject* object : objects)
            object->Release();
    }
};

TEST(GameInterfaceTest, SavedLayoutComesBackAndSavesTheSameBytes)
{
    SFilledController filled;
    const std::vector<uint8_t> bytes = SaveObject(filled.controller.Get());
    // The cast gives null both when nothing was loaded and when the loaded object is of another
    // class, so one check covers both.
    auto* loaded = dynamic_cast<CGameInterface*>(LoadObject(bytes));
    ASSERT_NE(loaded, nullptr);
    // Takes over the loaded reference, so a failing ASSERT below still frees the controller.
    TRefPtr<CGameInterface> held = TRefPtr<CGameInterface>::Adopt(loaded);
    loaded->AfterLoad();

    EXPECT_EQ(loaded->GetWorldPlayer(), nullptr);
    EXPECT_EQ(TestAccess::Player(*loaded).playerIndex, 5);
    EXPECT_EQ(TestAccess::Selection(*loaded).selections[0], nullptr); // no selection: an absent optional object
    ASSERT_NE(TestAccess::Selection(*loaded).selections[1], nullptr);
    EXPECT_EQ(TestAccess::Selection(*loaded).selections[1]->GetCount(), 2);
    // One object behind every reference to it: the group member is the second selected object.
    ASSERT_EQ(TestAccess::Groups(*loaded).groups.GetCount(), 3);
    EXPECT_EQ(TestAccess::Groups(*loaded).groups.GetGrowStep(), 8);
    // The addresses are compared: two equal copies of the object would not pass.
    EXPECT_EQ(TestAccess::Groups(*loaded).groups[2].members[0], (*TestAccess::Selection(*loaded).selections[1])[1]);
    EXPECT_EQ(TestAccess::Order(*loaded).commandingObject.Get(), (*TestAccess::Selection(*loaded).selections[1])[0]);
    EXPECT_NE(TestAccess::Selection(*loaded).currentBuilders[3].Get(), nullptr);
    EXPECT_EQ(TestAccess::CommandStates(*loaded)[54], 162u);
    EXPECT_EQ(TestAccess::Order(*loaded).pendingCommand, 301);
    EXPECT_EQ(TestAccess::Order(*loaded).orderTemplate, kTemplate);
    EXPECT_EQ(TestAccess::Box(*loaded).start, (SMapPosition{0x1000, 0x2000, 0x2000}));
    ASSERT_EQ(TestAccess::CommandList(*loaded).GetCount(), 1);
    EXPECT_EQ(TestAccess::CommandList(*loaded)[0].caption.View(), u"Attack");
    ASSERT_EQ(TestAccess::Groups(*loaded).markers.GetCount(), 1);
    EXPECT_EQ(TestAccess::Groups(*loaded).markers[0].camera[2], -9);
    EXPECT_EQ(TestAccess::Toolbar(*loaded).texts[1][2].View(), u"Gold");
    EXPECT_EQ(TestAccess::Toolbar(*loaded).texts[0][0].GetLength(), 0);
    EXPECT_EQ(TestAccess::Toolbar(*loaded).tooltips[3][0].View(), u"Money left");
    EXPECT_EQ(TestAccess::Panels(*loaded).panelPages[2][4], 99);
    EXPECT_EQ(TestAccess::Panels(*loaded).mapTerrainMode, 0x200000);
    // The removed display keeps its place, the text and the status-line word come back.
    const CDynArray<SConsoleTextEntry>& texts = loaded->ConsoleTexts().Entries(2);
    // The lines below index entries 0 and 1, so the count has to be right first.
    ASSERT_EQ(texts.GetCount(), 2);
    EXPECT_EQ(texts[0].used, 0);
    EXPECT_EQ(texts[1].used, 1);
    EXPECT_EQ(texts[1].left, 50);
    EXPECT_EQ(texts[1].style, 2);
    EXPECT_EQ(texts[1].text.View(), u"Hold the bridge");
    EXPECT_EQ(texts[1].control, -1);
    EXPECT_EQ(loaded->ConsoleTexts().StatusLineFree(), 0);
    EXPECT_EQ(TestAccess::Music(*loaded).GetRace(), 3);
    const SMusicPlayState& music = TestAccess::Music(*loaded).State();
    // The filled controller left these two at their defaults; they show that the values around
    // them were read into the right places.
    EXPECT_EQ(music.currentIndex, -1);
    EXPECT_EQ(music.nextPositions[0], -1);
    EXPECT_EQ(music.nextPositions[2], 5);
    EXPECT_EQ(music.combatFlag, 1);
    EXPECT_EQ(music.lastCombatTick, 777);
    EXPECT_EQ(music.countdown, 33);
    // Set to 2 before saving. Coming back as 0 shows that it is not taken from the save.
    EXPECT_EQ(music.playingList, 0);
    EXPECT_EQ(loaded->WaitingDesigns().active, 1);
    EXPECT_EQ(loaded->WaitingDesigns().submitted, 1);
    EXPECT_EQ(loaded->WaitingDesigns().enabled, 1);
    const auto& production = loaded->GetProductionGroups();
    ASSERT_EQ(production.size(), 2u);
    EXPECT_EQ(production[0].world, 1);
    EXPECT_EQ(production[0].assignments, (std::vector<std::pair<int32_t, int32_t>>{{0x10005, 3}, {0x10007, 0}}));
    EXPECT_EQ(production[1].world, 2);
    EXPECT_EQ(production[1].assignments, (std::vector<std::pair<int32_t, int32_t>>{{0x10009, 126}}));
    // Loading starts the last-action clock afresh.
    EXPECT_EQ(loaded->GetTicksSinceLastAction(), 10000);

    // Covers the members without a check of their own, such as the box angle: a value lost or
    // changed by loading would alter the second save.
    EXPECT_EQ(SaveObject(loaded), bytes);
}

TEST(GameInterfaceTest, LoadingDropsTheObjectsOfOneSession)
{
    SFilledController filled;
    TestAccess::Hover(*filled.controller).object = TRefPtr<CGameObject>(filled.objects[0]);
    TestAccess::Hover(*filled.controller).tooltipObject = TRefPtr<CGameObject>(filled.objects[1]);
    // Saved while two hover members refer to objects, then again without them. The first save is
    // loaded and must come out equal to the second, including the objects' reference counts, which
    // the hover members had raised.
    const std::vector<uint8_t> withHover = SaveObject(filled.controller.Get());
    TestAccess::Hover(*filled.controller).object = TRefPtr<CGameObject>();
    TestAccess::Hover(*filled.controller).tooltipObject = TRefPtr<CGameObject>();
    const std::vector<uint8_t> without = SaveObject(filled.controller.Get());

    TRefPtr<CGameInterface> loaded =
        TRefPtr<CGameInterface>::Adopt(dynamic_cast<CGameInterface*>(LoadObject(withHover)));
    ASSERT_TRUE(loaded);
    loaded->AfterLoad();
    EXPECT_EQ(TestAccess::Hover(*loaded).object.Get(), nullptr);
    EXPECT_EQ(TestAccess::Hover(*loaded).tooltipObject.Get(), nullptr);
    // Saved again they are null references.
    EXPECT_EQ(SaveObject(loaded.Get()), without);
}

TEST(GameInterfaceTest, ANewControllerStartsWithTheDefaults)
{
    TRefPtr<CGameInterface> c = TRefPtr<CGameInterface>::Adopt(new CGameInterface);
    EXPECT_EQ(c->GetClassId(), 0x104u);
    EXPECT_EQ(c->GetWorldPlayer(), nullptr);
    EXPECT_EQ(TestAccess::Countdowns(*c).firstFrame, 1);
    EXPECT_EQ(TestAccess::Order(*c).pendingCommand, 2);
    EXPECT_EQ(TestAccess::Groups(*c).lastMark, -1);
    EXPECT_EQ(TestAccess::Order(*c).orderTemplate, -1);
    EXPECT_EQ(TestAccess::Order(*c).formationKind, 1);
    EXPECT_EQ(TestAccess::Box(*c).startTile[0], -1);
    EXPECT_EQ(TestAccess::Groups(*c).lastTalkPosition.z, kNoTileUnderCursor);
    EXPECT_EQ(TestAccess::Countdowns(*c).descriptionCountdown, 15);
    EXPECT_EQ(TestAccess::Countdowns(*c).pauseCountdown, -1);
    // The smallest 32-bit value serves as "nothing shown yet". It differs from the wind a world
    // reports in practice, so the first update writes the item.
    EXPECT_EQ(TestAccess::Toolbar(*c).windShown[0], static_cast<int32_t>(0x80000000u));
    // Hours end at 23 and minutes at 59, so 255 cannot match a real time and the clock is written
    // at the first update.
    EXPECT_EQ(TestAccess::Toolbar(*c).clockShown[1], 255);
    // A new controller counts as long idle, the same value a loaded one starts with.
    EXPECT_EQ(c->GetTicksSinceLastAction(), 10000);
    EXPECT_EQ(c->GetMenu(), nullptr);
}

// Building activity reaches the music check: noted and checked at once while no check counts down;
// otherwise only an inactive report changes anything (it clears what waits).
TEST(GameInterfaceTest, MusicNotesBuildingActivity)
{
    struct SCase {
        const char* what;
        int32_t countdown;
        int32_t pending;
        int active;
        int32_t countdownAfter;
        int32_t pendingAfter;
    };
    // A countdown of -1 means that no check is running. An active report then sets it to 0 and
    // leaves a note waiting. While 12 is counting, an active report adds no note, and the
    // countdown is not disturbed by either kind of report.
    const SCase cases[] = {
        {"no check running, active", -1, 0, 1, 0, 1},
        {"no check running, inactive", -1, 1, 0, 0, 0},
        {"a check counting down, active", 12, 0, 1, 12, 0},
        {"a check counting down, inactive", 12, 1, 0, 12, 0},
    };
    for (const SCase& c : cases) {
        CMusicPlaylist music;
        music.State().countdown = c.countdown;
        if (c.pending != 0)
            music.NoteBuildingActivity(1);
        // The call above may itself move a countdown of -1 to 0, so the row's starting value is
        // put back before the call under test.
        music.State().countdown = c.countdown;
        music.NoteBuildingActivity(c.active);
        EXPECT_EQ(music.State().countdown, c.countdownAfter) << c.what;
        EXPECT_EQ(music.Pending(), c.pendingAfter) << c.what;
    }
}

TEST(GameInterfaceTest, ConsoleFlagsRegisterInOrder)
{
    CConsole console;
    // Counted first, so the test does not depend on how many entries a new console has.
    const int before = console.GetEntryCount();
    EXPECT_EQ(RegisterControllerConsoleFlags(console), 1);
    EXPECT_EQ(console.GetEntryCount(), before + 14);
    // A second registration meets its own first name and stops there.
    EXPECT_EQ(RegisterControllerConsoleFlags(console), 0);
}

TEST(GameInterfaceTest, ASaveWhosePanelHoldsTheControllerItselfIsRefused)
{
    SFilledController filled;
    CGameInterface& controller = *filled.controller;
    TestAccess::Panels(controller).designerObject = TRefPtr<CRefPersistent>(&controller);
    const std::vector<uint8_t> bytes = SaveObject(&controller);
    // Cleared again, because the filled controller would otherwise hold a reference to itself and
    // outlive its owner.
    TestAccess::Panels(controller).designerObject = TRefPtr<CRefPersistent>();

    // Loaded, it would hold itself and never be freed (the sanitizer build reports the leak).
    std::vector<uint8_t> copy = bytes;
    void* block = copy.data();
    int length = static_cast<int>(copy.size());
    // The stream is read directly instead of through LoadObject, because the result of EndLoad is
    // what the test is about.
    CObjectStream reader(std::make_unique<CMemoryStream>(&block, &length, kStreamRead));
    CRefPersistent* loaded = nullptr;
    reader.ReadReference(&loaded);
    EXPECT_EQ(reader.EndLoad(), 0);
    // A refused load must also take back the object it had already handed out, or the caller would
    // be left with a pointer to it.
    EXPECT_EQ(loaded, nullptr);
    if (loaded != nullptr)
        loaded->Release();
}

// A production group that no group key gives (a produced unit would make the unit group table
// that long) refuses the save; the groups the keys give load.
TEST(GameInterfaceTest, AProductionGroupBeyondTheGroupKeysRefusesTheSave)
{
    // 127 lies one above the highest accepted group, -2 is below the range, and 1 << 30 would ask
    // for an enormous table. The first assignment is valid in each round, so a single bad one is
    // enough to refuse the save.
    for (const int32_t group : {127, -2, 1 << 30}) {
        SFilledController filled;
        TestAccess::ProductionGroups(*filled.controller) = {{1, {{0x10005, 3}, {0x10007, group}}}};
        std::vector<uint8_t> bytes = SaveObject(filled.controller.Get());
        void* block = bytes.data();
        int length = static_cast<int>(bytes.size());
        CObjectStream reader(std::make_unique<CMemoryStream>(&block, &length, kStreamRead));
        CRefPersistent* loaded = nullptr;
        reader.ReadReference(&loaded);
        // The refusal shows in the state of the stream. An object may have been handed out all the
        // same, so it is released when present.
        EXPECT_FALSE(reader.IsGood()) << group;
        if (loaded != nullptr)
            loaded->Release();
    }
}

TEST(GameInterfaceTest, DamagedSavesNeverCrashTheLoad)
{
    SFilledController filled;
    // Puts a hover reference into the sample too, so the damage can also hit the references that
    // loading drops.
    TestAccess::Hover(*filled.controller).object = TRefPtr<CGameObject>(filled.objects[0]);
    // There are no expectations inside: a damaged save may be refused or accepted, and the test
    // passes as long as reading, ending the load and freeing the result do not crash.
    testsupport::FuzzReader({SaveObject(filled.controller.Get())}, 400, [](const uint8_t* data, size_t size) {
        // The stream takes a writable block, while the fuzzer's data is const, so each round works
        // on its own copy.
        std::vector<uint8_t> bytes(data, data + size);
        void* block = bytes.data();
        int length = static_cast<int>(bytes.size());
        CObjectStream reader(std::make_unique<CMemoryStream>(&block, &length, kStreamRead));
        CRefPersistent* loaded = nullptr;
        reader.ReadReference(&loaded);
        reader.EndLoad();
        // Part of the test: a controller filled from damaged data has to survive its own
        // destruction.
        if (loaded != nullptr)
            loaded->Release();
    });
}

} // namespace
