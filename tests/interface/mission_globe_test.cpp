// The campaign's mission globe: which missions can be chosen and which marker each gets, the list
// positions, the difficulty selection, the description's line breaking, the pointer's travel,
// and the way from a pending choice through the button and the dialog to the campaign's next
// mission, with the pause the dialog makes and lifts.

#include "interface/mission_globe.h"

#include "core/io/files/file_system.h"
#include "platform/settings/settings.h"
#include "tests/interface/order_path_fixture.h"
#include "tests/interface/viewport_fixture.h"
#include "ui/controls/combo_box.h"
#include "ui/controls/list_box.h"
#include "ui/ui_fakes.h"
#include "world/game/game_services.h"
#include "world/missions/mission_manager.h"
#include "players/mission/world_mission.h"

#include <gtest/gtest.h>

#include <vector>

#include <random>
#include <string>

namespace mission_globe_test {

// Both bits, 0x10 and 0x20, are needed for a mission to count as open: the first test's table has
// 0x10 alone as neither selectable nor marked.
constexpr uint32_t kOpen = 0x30;

TEST(MissionGlobeRulesTest, MissionsAreChosenAndMarkedByStateAndOpenBits)
{
    // The low three bits close a mission again even when it is open: kOpen | 1 cannot be chosen
    // but still gets a marker, while kOpen | 4 gets neither. With `all` set the bits stop
    // mattering, so 0 and kOpen | 3 both come out selectable with the first marker.
    struct SCase {
        uint32_t flags;
        bool all;
        bool selectable;
        const char* marker;
    } const cases[] = {
        {kOpen, false, true, "NEXMISSION1"},       {0x10, false, false, nullptr},
        {0, false, false, nullptr},                {kOpen | 1, false, false, "NEXMISSION5"},
        {2, false, false, "NEXMISSION3"},          {3, false, false, "NEXMISSION4"},
        {kOpen | 4, false, false, nullptr},        {0, true, true, "NEXMISSION1"},
        {kOpen | 3, true, true, "NEXMISSION1"},
    };
    for (const SCase& c : cases) {
        EXPECT_EQ(IsMissionSelectable(c.flags, c.all), c.selectable) << c.flags << " " << c.all;
        const char* marker = MissionMarkerMesh(c.flags, c.all);
        // A missing marker is a null pointer, which std::string must not be built from, so both
        // sides turn null into an empty string and the names are compared as text.
        EXPECT_EQ(marker != nullptr ? std::string(marker) : "", c.marker != nullptr ? c.marker : "") << c.flags;
    }
}

TEST(MissionGlobeRulesTest, ListPositionsCountOnlyTheSelectableMissionsAndTheLevelIsAValidChoice)
{
    // Without `all` only indices 1 and 3 pass, as index 0 is not open and index 4 carries a state
    // bit. List position 1 is therefore mission 3, and position 2 is already past the end. With
    // `all` the position equals the mission index.
    const std::vector<uint32_t> flags = {1, kOpen, 0, kOpen, kOpen | 2};
    EXPECT_EQ(MissionOfListPosition(flags, false, 0), 1);
    EXPECT_EQ(MissionOfListPosition(flags, false, 1), 3);
    EXPECT_EQ(MissionOfListPosition(flags, false, 2), -1);
    EXPECT_EQ(MissionOfListPosition(flags, false, -1), -1);
    EXPECT_EQ(MissionOfListPosition(flags, true, 4), 4);
    // Levels are clamped to the three choices 0 to 2, so -1 becomes 0 and 5 becomes 2.
    for (const auto& [level, selection] : {std::pair{-1, 0}, {0, 0}, {2, 2}, {5, 2}})
        EXPECT_EQ(DifficultySelection(level), selection) << level;
}

// A fixed width per character turns a pixel limit into a character count that can be checked by
// hand: nine characters measure 72 and fit under 80, ten measure exactly 80 and do not.
int32_t EightEach(std::u16string_view text) { return int32_t(text.size()) * 8; }

TEST(MissionGlobeRulesTest, TheDescriptionBreaksAtSpacesAndCutsAWordWiderThanTheLine)
{
    using Lines = std::vector<std::u16string>;
    // Room for nine characters (a line must measure less than 80).
    EXPECT_EQ(BreakDescription(u"aaaa bbbb cccc", 80, EightEach), (Lines{u"aaaa bbbb", u"cccc"}));
    // Two line feeds in a row keep the empty line between them.
    EXPECT_EQ(BreakDescription(u"a\n\nb", 80, EightEach), (Lines{u"a", u"", u"b"}));
    // The 26 letters are cut 9, 9 and 8. The last piece has room for one more character, but a
    // space and "end" would make 12 characters or 96, so "end" starts its own line.
    EXPECT_EQ(BreakDescription(u"abcdefghijklmnopqrstuvwxyz end", 80, EightEach),
              (Lines{u"abcdefghi", u"jklmnopqr", u"stuvwxyz", u"end"}));
    // Narrower than one character: still one character a line, and the text is used up.
    EXPECT_EQ(BreakDescription(u"ab", 4, EightEach), (Lines{u"a", u"b"}));
}

TEST(MissionGlobeRulesTest, GeneratedDescriptionsKeepEveryCharacterAndFitTheirLines)
{
    // The fixed seed, with plain remainders instead of a library distribution, gives the same
    // texts on each run, so a failing round number can be reproduced.
    std::mt19937 random(7);
    for (int round = 0; round < 200; ++round) {
        std::u16string text;
        const int length = int(random() % 120);
        for (int i = 0; i < length; ++i) {
            // About one character in ten is a space and one in ten a line feed, which leaves words
            // both shorter and longer than a line. A length of 0 also occurs, so empty text is
            // covered.
            const uint32_t pick = random() % 10;
            text.push_back(pick == 0 ? u' ' : pick == 1 ? u'\n' : char16_t(u'a' + random() % 26));
        }
        // Widths run from 8 to 127. At 8 not even one character measures less than the width,
        // which is why the check below lets a line of one character pass.
        const int32_t width = 8 + int32_t(random() % 120);
        const std::vector<std::u16string> lines = BreakDescription(text, width, EightEach);
        std::u16string kept, expected;
        for (const std::u16string& line : lines) {
            EXPECT_TRUE(line.size() <= 1 || EightEach(line) < width) << "a line that is too wide";
            for (char16_t c : line)
                if (c != u' ')
                    kept.push_back(c);
        }
        // Spaces are left out on both sides because a break may swallow one. Line feeds are left
        // out only here, so one that stayed inside a returned line would show up as a mismatch.
        for (char16_t c : text)
            if (c != u' ' && c != u'\n')
                expected.push_back(c);
        EXPECT_EQ(kept, expected) << "round " << round;
    }
}

TEST(MissionGlobeRulesTest, ThePointerTravelsATenthAWaySnapsAndThenBlinks)
{
    // A globe of its own, not the shared MissionGlobe(), so the motion can be stepped without a
    // campaign or a window. The latitude already equals its target, yet its flag is set too, and
    // both flags must be gone on arrival.
    CMissionGlobe globe;
    CMissionGlobe::SMotion& m = globe.Motion();
    m.pointerLongitude = 0.0f;
    m.pointerLatitude = 0.5f;
    m.pointerTarget[0] = 1.0f;
    m.pointerTarget[1] = 0.5f;
    m.pointerStep[0] = 0.1f;
    m.pointerStep[1] = 0.0f;
    globe.Flags() = MissionScreen::kPointerLongitude | MissionScreen::kPointerLatitude;
    // Counts only the calls that returned false; the call that arrives ends the loop uncounted,
    // hence the `steps + 1` below. The limit of 100 keeps a pointer that never arrives from
    // hanging the test.
    int steps = 0;
    while (!globe.StepTravel() && steps < 100) {
        ++steps;
        EXPECT_EQ(globe.Flags() & MissionScreen::kBlink, 0u) << "no blink before the pointer arrived";
    }
    // 0.1 a step: at 0.8 it is within 0.25 of 1.0 and snaps there.
    EXPECT_EQ(steps + 1, 8);
    EXPECT_FLOAT_EQ(m.pointerLongitude, 1.0f);
    EXPECT_NE(globe.Flags() & MissionScreen::kBlink, 0u);
    EXPECT_EQ(globe.Flags() & (MissionScreen::kPointerLongitude | MissionScreen::kPointerLatitude), 0u);
}

// The sample scheme's skins over a game on screen, a campaign with two missions (one played,
// one open) whose choice is pending, and a pacing that the dialog pauses.
struct SGlobeScope : interfacetest::SViewportScope {
    CRecordingRenderer renderer;
    ordertest::CFakePacing pacing;
    // Read while the members are initialised, before the constructor's body puts the fake in its
    // place, so the destructor can restore what was there.
    IGamePacingService* previousPacing = GameServices().pacing;

    SGlobeScope()
    {
        Settings().UseMemory();
        toolkit.SetRenderer(&renderer);
        FileSystem().Reset();
        // The skins come from the build directory's data, so that data must exist there, and the
        // mount has to precede the loading of the skins.
        FileSystem().MountPattern((std::string(TORVANE_BUILD_DIR) + "/data").c_str(), ">");
        EXPECT_EQ(toolkit.ReloadInterfaceSkins("Interface\\Default.dat"), 1);
        GameServices().pacing = &pacing;
        // The globe is shared by the whole process, so flags or motion left by an earlier test are
        // replaced before this one begins.
        MissionGlobe() = CMissionGlobe();
        state.currentViewport = 0;
        SMissionState& s = MissionManager().State();
        s.missions.RemoveAll();
        // Mission 0 carries a state bit and mission 1 is only open, so the dialog's list has one
        // row, and row 0 stands for mission 1. The tests rely on this difference between row and
        // mission index.
        for (uint32_t flags : {kOpen | 1u, kOpen}) {
            SMissionEntry entry;
            entry.flags = flags;
            entry.title = CRefWString(u"mission");
            s.missions.Add(entry);
        }
        s.missionChoiceOffer = 1;
        s.startRequest = -1;
        s.level = 1;
    }
    ~SGlobeScope()
    {
        MissionGlobe().CloseMissionButton();
        // Runs from the last window down, so a dialog that leaves the list when it ends does not
        // shift the ones still to be visited.
        for (int32_t i = toolkit.GetWindowCount() - 1; i >= 0; --i)
            if (auto* dialog = dynamic_cast<CDialog*>(toolkit.GetWindow(i)))
                dialog->EndDialog(-1);
        MissionGlobe() = CMissionGlobe();
        SMissionState& s = MissionManager().State();
        s.missions.RemoveAll();
        s.missionChoiceOffer = 0;
        s.startRequest = -1;
        s.level = 0;
        // The fake pacing dies with this scope, so the service pointer must not keep it. It is put
        // back only after the dialogs are closed, since closing the mission dialog can lift its
        // pause through it.
        GameServices().pacing = previousPacing;
        toolkit.FreeInterfaceStyle();
        FileSystem().Reset();
    }
    CDialog* MissionDialog()
    {
        // The mission dialog is recognised by its list item, so the button's window is passed
        // over; null tells the tests that the dialog is closed.
        for (int32_t i = 0; i < toolkit.GetWindowCount(); ++i)
            if (auto* dialog = dynamic_cast<CDialog*>(toolkit.GetWindow(i));
                dialog != nullptr && dialog->GetItem(MissionItem::List) != nullptr)
                return dialog;
        return nullptr;
    }
    // The button's click in the choose state, and the next frame: the dialog is up.
    CDialog* OpenDialog()
    {
        // The first update only brings up the button and returns 0. The click then goes straight
        // to the button's procedure, and the next update returns 1 because the dialog is now
        // wanted.
        EXPECT_EQ(MissionGlobe().UpdateMissionScreen(), 0);
        CDialog* window = MissionGlobe().ButtonWindow();
        EXPECT_NE(window, nullptr) << "the pending choice shows the mission button";
        // An ASSERT cannot leave a function that returns a value, so null is handed back and the
        // caller's own ASSERT stops the test.
        if (window == nullptr)
            return nullptr;
        EXPECT_NE(MissionGlobe().Flags() & MissionScreen::kChooseState, 0u);
        MissionGlobe().MissionButtonProc(window, 0, MissionItem::Button, 0);
        EXPECT_EQ(MissionGlobe().UpdateMissionScreen(), 1) << "the dialog is wanted";
        return MissionDialog();
    }
};

TEST(MissionGlobeDialogTest, TheChosenMissionGoesToTheCampaignAndTheDialogLiftsItsOwnPause)
{
    SGlobeScope scope;
    CDialog* dialog = scope.OpenDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(scope.pacing.paused) << "the dialog pauses the running game";
    auto* list = dynamic_cast<CListBox*>(dialog->GetItem(MissionItem::List));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetCount(), 1) << "only the open mission is listed";
    // Start without a selection does nothing.
    dialog->SendMessage(0, MissionItem::Start, 0);
    EXPECT_EQ(scope.MissionDialog(), dialog);
    list->SetCurSel(0);
    // The list's message is sent by hand after the selection is set. Row 0 must then lead to
    // mission 1, the index that Start later puts into startRequest.
    dialog->SendMessage(17, MissionItem::List, 0);
    EXPECT_EQ(MissionGlobe().CurrentMission(), 1);
    dialog->SendMessage(0, MissionItem::Start, 0);
    EXPECT_EQ(scope.MissionDialog(), nullptr);
    EXPECT_EQ(MissionManager().State().startRequest, 1);
    EXPECT_EQ(MissionManager().State().missionChoiceOffer, 0) << "the choice is no longer pending";
    EXPECT_EQ(MissionManager().State().level, 1);
    EXPECT_FALSE(scope.pacing.paused);
    EXPECT_EQ(MissionGlobe().Flags() & (MissionScreen::kDialogOpen | MissionScreen::kDialogWanted), 0u);
}

TEST(MissionGlobeDialogTest, TheFirstMissionShownBlinksThroughTheMeshAnimationCounters)
{
    SGlobeScope scope;
    CDialog* dialog = scope.OpenDialog();
    ASSERT_NE(dialog, nullptr);
    auto* list = dynamic_cast<CListBox*>(dialog->GetItem(MissionItem::List));
    ASSERT_NE(list, nullptr);
    list->SetCurSel(0);
    dialog->SendMessage(17, MissionItem::List, 0);
    dialog->SendMessage(275, 0, 0); // the timer turns the globe to it
    // Copies the four counters on each call, so every comparison sees the values of that moment.
    const auto counters = [&] {
        const uint16_t* c = scope.toolkit.GetMeshAnimationCounters();
        return std::vector<uint16_t>(c, c + 4);
    };
    EXPECT_EQ(counters(), std::vector<uint16_t>(4, 1)) << "no mission before it: the pointer is there at once";
    // Each frame counts the blink on; past 12 it ends at 0 and the counters stay there.
    for (uint16_t frame = 2; frame <= 12; ++frame) {
        EXPECT_EQ(MissionGlobe().UpdateMissionScreen(), 1);
        EXPECT_EQ(counters(), std::vector<uint16_t>(4, frame));
    }
    // The counters stood at 12 after the loop, so this frame would take them to 13 and ends the
    // blink instead. The further frame after it checks that the blink does not start again.
    MissionGlobe().UpdateMissionScreen();
    EXPECT_EQ(counters(), std::vector<uint16_t>(4, 0));
    MissionGlobe().UpdateMissionScreen();
    EXPECT_EQ(counters(), std::vector<uint16_t>(4, 0));
    EXPECT_EQ(MissionGlobe().Flags() & MissionScreen::kBlink, 0u);
}

TEST(MissionGlobeDialogTest, CancelHandsOverNothingAndAGamePausedBeforeStaysPaused)
{
    SGlobeScope scope;
    // Must be set before the dialog opens, so that the dialog finds the game already paused and
    // has no pause of its own to lift.
    scope.pacing.paused = true;
    MissionManager().State().level = -1;
    CDialog* dialog = scope.OpenDialog();
    ASSERT_NE(dialog, nullptr);
    auto* difficulty = dynamic_cast<CComboBox*>(dialog->GetItem(MissionItem::Difficulty));
    ASSERT_TRUE(difficulty != nullptr && difficulty->GetList() != nullptr);
    EXPECT_EQ(difficulty->GetList()->GetCurSel(), 0) << "a level of -1 shows the easy opponents";
    dialog->SendMessage(0, MissionItem::Cancel, 0);
    EXPECT_EQ(scope.MissionDialog(), nullptr);
    EXPECT_EQ(MissionManager().State().startRequest, -1);
    EXPECT_TRUE(scope.pacing.paused) << "the dialog lifts only a pause it made";
}

TEST(MissionGlobeDialogTest, NoButtonWhileAFullScreenScreenIsUpOrInANetworkGame)
{
    SGlobeScope scope;
    scope.state.fullScreenDialogOpen = 1;
    EXPECT_EQ(MissionGlobe().UpdateMissionScreen(), 0);
    EXPECT_EQ(MissionGlobe().ButtonWindow(), nullptr);
    scope.state.fullScreenDialogOpen = 0;
    GameRecord().state = eGameNetwork;
    EXPECT_EQ(MissionGlobe().UpdateMissionScreen(), 0);
    EXPECT_EQ(MissionGlobe().ButtonWindow(), nullptr);
    GameRecord().state = eGameSingle;
    // The same scope now gets its button, which shows that the two refusals above came from the
    // full-screen screen and the network game and not from a missing choice.
    EXPECT_EQ(MissionGlobe().UpdateMissionScreen(), 0);
    EXPECT_NE(MissionGlobe().ButtonWindow(), nullptr) << "once the screen is free the button shows";
}

// A world that lets the player end its mission while a choice is pending: the button takes the
// end state, stays the only one, and a yes to its question ends the mission, not the choice.
TEST(MissionGlobeDialogTest, TheEndStateWinsAndItsYesEndsTheMission)
{
    SGlobeScope scope;
    CWorld* world = scope.AddWorld(0);
    world->missionScript = std::make_unique<CWorldMission>(*world, nullptr);
    world->missionScript->EnableEndMissionButton(1);
    SetCurrentWorld(world);
    // Cleared first, so that a nonzero value at the end can only come from the answer given in
    // this test.
    MissionManager().State().missionEndPending = 0;
    EXPECT_EQ(MissionGlobe().UpdateMissionScreen(), 0);
    CDialog* window = MissionGlobe().ButtonWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_NE(MissionGlobe().Flags() & MissionScreen::kEndState, 0u);
    const int32_t windows = scope.toolkit.GetWindowCount();
    for (int frame = 0; frame < 3; ++frame)
        EXPECT_EQ(MissionGlobe().UpdateMissionScreen(), 0);
    EXPECT_EQ(scope.toolkit.GetWindowCount(), windows) << "no second button";
    EXPECT_EQ(MissionGlobe().ButtonWindow(), window);
    // The question's yes arrives as the answer 6, which the window's next timer acts on.
    window->SendMessage(0, MissionItem::Button, 0);
    // Looks for the question among the open dialogs by its item 6, leaving out the button's own
    // window, which is a dialog too.
    for (int32_t i = scope.toolkit.GetWindowCount() - 1; i >= 0; --i)
        if (auto* box = dynamic_cast<CDialog*>(scope.toolkit.GetWindow(i)); box != nullptr && box != window &&
                                                                         box->GetItem(6) != nullptr)
            box->SendMessage(0, 6, 0);
    window->SendMessage(275, 0, 0);
    EXPECT_EQ(MissionGlobe().ButtonWindow(), nullptr);
    EXPECT_NE(MissionManager().State().missionEndPending, 0) << "the mission is asked to end";
    EXPECT_EQ(MissionGlobe().Flags() & MissionScreen::kDialogWanted, 0u) << "no mission dialog";
    // The scope's own destructor does not reset these two fields or the current world, so they are
    // put back here for the tests that follow.
    MissionManager().State().missionEndPending = 0;
    MissionManager().State().endedFromInterface = 0;
    SetCurrentWorld(nullptr);
}

} // namespace mission_globe_test
