// The controller following its world player across worlds, its per-tick update (countdowns,
// money, energy, clock, wind, the open dialog) and the world player's notices, on real worlds,
// players and world players with recording fakes for the panels, dialogs and placement cursor.

#include "interface/controller/controller_services.h"
#include "interface/controller/game_interface.h"
#include "interface/interface_host.h"
#include "interface/interface_state.h"
#include "players/profiles/profiles.h"
#include "players/tech/player_tech.h"
#include "players/world/building_services.h"
#include "tests/players/players_fixture.h"
#include "tests/interface/game_interface_access.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace {

// Keeps the low byte of each UTF-16 unit, which is enough for the ASCII texts of these tests. A
// null pointer gives an empty string, so a null text and an empty one look alike in the log.
std::string Narrow(const char16_t* text)
{
    std::string out;
    for (; text != nullptr && *text != 0; ++text)
        out.push_back(static_cast<char>(*text));
    return out;
}

// Answers the controller's questions from plain fields and writes the bar, tooltip, strip and
// video calls into one log in call order. Each line starts with a word for its kind, which lets a
// test pick its lines with Lines() or compare the whole log.
class CRecordingServices : public IControllerServices {
public:
    int BottomPanelKind() override { return bottomKind; }
    int SelectionPanelKind() override { return selectionKind; }
    // The two periodic refreshes are counted and not logged, so they leave no lines among the
    // texts a test compares.
    void RefreshSelectionPanel() override { ++selectionRefreshes; }
    void RefreshCommandDescriptions() override { ++descriptionRefreshes; }
    // Script texts meant for the money item are dropped because of this answer. The player's own
    // amount is still written, as the money test shows.
    bool HasBarItem(int32_t item) override { return item != kBarMoney; }
    void SetBarItemText(int32_t item, const char16_t* text) override
    {
        log.push_back("bar " + std::to_string(item) + " " + Narrow(text));
    }
    void SetBarItemTooltip(int32_t item, const char16_t* text) override
    {
        log.push_back("tip " + std::to_string(item) + " " + Narrow(text));
        // Remembered so that BarItemTooltip can answer with what is on the bar at the moment, not
        // with a fixed text.
        tips[item] = CRefWString(text);
    }
    // An item without a tooltip yet gets an empty entry from operator[], so asking for it gives an
    // empty text.
    CRefWString BarItemTooltip(int32_t item) override { return tips[item]; }
    std::map<int32_t, CRefWString> tips;
    void SetStripItemText(int32_t item, const char16_t* text) override
    {
        log.push_back("strip " + std::to_string(item) + " " + Narrow(text));
    }
    int32_t EnergyTotal(CWorldPlayer*) override { return energy; }
    // Defined after the class, because it creates a CFakeDialog, which is declared further down.
    IScreenDialog* CreateAllianceRequestDialog(int requester) override;
    int FirstAllianceRequester(int) override { return requester; }
    bool VideoFileExists(const std::string& file) override { return file == "Found.twv"; }
    void RecordVideoName(const std::string& name) override { log.push_back("record " + name); }
    void ShowVideoScreen(const std::string& name) override { log.push_back("video " + name); }
    // Works together with VideoFileExists: item 1 names "Found", whose file exists; item 2 names
    // "Missing", whose file does not; the others have no name at all.
    std::string ResearchVideo(int32_t item) override { return item == 1 ? "Found" : item == 2 ? "Missing" : ""; }

    // Only the lines that start with a prefix.
    std::vector<std::string> Lines(const std::string& prefix) const
    {
        std::vector<std::string> out;
        // With start position 0, rfind can match at the beginning of the line alone. A longer
        // prefix such as "strip 8482" therefore narrows the result to one item.
        for (const std::string& line : log)
            if (line.rfind(prefix, 0) == 0)
                out.push_back(line);
        return out;
    }

    int bottomKind = 0;
    int selectionKind = DialogKind::SelectionPanel;
    int selectionRefreshes = 0;
    int descriptionRefreshes = 0;
    int32_t energy = 0;
    int requester = -1;
    std::vector<std::string> log;
};

// A dialog whose answers are set through its fields. Close only notes the result and marks the
// dialog as ended; the object itself lives by its reference count, so a test that holds a
// reference can still read closedWith after the controller has let go.
class CFakeDialog : public IScreenDialog {
public:
    explicit CFakeDialog(int k) : kind(k) {}
    int Kind() override { return kind; }
    int IsAlive() override { return alive; }
    void Close(int result) override
    {
        closedWith = result;
        alive = 0;
    }
    int MayStay() override { return mayStay; }
    int PlayerAnswer() override { return answer; }
    int Requester() override { return requester; }
    void PeriodicUpdate() override { ++updates; }

    int kind;
    int alive = 1;
    int mayStay = 0;
    int answer = 0;
    int requester = -1;
    // 0 stands for "not closed" in these tests, because the controller closes dialogs with -1.
    int closedWith = 0;
    int updates = 0;
};

IScreenDialog* CRecordingServices::CreateAllianceRequestDialog(int from)
{
    auto* dialog = new CFakeDialog(DialogKind::AllianceRequest);
    dialog->requester = from;
    return dialog;
}

// The other tests run with the interface's own RefreshBuilderPage; this class is bound just where
// the number of refreshes matters.
class CBuilderPage : public CRecordingServices {
public:
    void RefreshBuilderPage() override { ++refreshes; }
    int refreshes = 0;
};

// Notes the clean-up calls in order, while the world player is kept as a plain pointer that tests
// compare directly. The controller owns the cursor, so it must not be read after the controller is
// gone.
class CFakeCursor : public IPlacementCursor {
public:
    CWorldPlayer* GetWorldPlayer() const override { return worldPlayer; }
    void SetWorldPlayer(CWorldPlayer* wp) override { worldPlayer = wp; }
    void Clear() override { log.push_back("clear"); }
    void DropMarks() override { log.push_back("drop marks"); }
    void TakePendingKind(int32_t kind) override { log.push_back("kind " + std::to_string(kind)); }
    void ForgetWorld(CWorld*) override { log.push_back("forget world"); }
    void RemoveWorldRecords(int index) override { log.push_back("records " + std::to_string(index)); }
    CWorldPlayer* worldPlayer = nullptr;
    std::vector<std::string> log;
};

// The mask is read from the field at each call, so a test can hand a bar field to the script, or
// take it back, in the middle of a run.
class CMaskHost : public IInterfaceHost {
public:
    uint32_t HideMask() override { return mask; }
    void ShowInterfaceMap(int shown) override { log.push_back("map " + std::to_string(shown)); }
    void ShowInterfacePanel(int shown) override { log.push_back("panel " + std::to_string(shown)); }
    void ShowPauseText(bool) override {}
    uint32_t mask = 0;
    std::vector<std::string> log;
};

class CPausePacing : public IGamePacingService {
public:
    int SetGamePaused(bool pause) override
    {
        paused = pause;
        return 1;
    }
    bool IsGamePaused() override { return paused; }
    bool paused = false;
};

// A building that was not entered in the map has kind -1, which matches no factory. A test
// therefore names the kind of each building that should count.
class CKindBuildings : public CPlayerBuildingServices {
public:
    int GetBuildingKind(CGameObject* building) override
    {
        auto it = kinds.find(building);
        return it == kinds.end() ? -1 : it->second;
    }
    std::map<CGameObject*, int> kinds;
};

// The class id is what sets this unit apart from the ones plain MakeObject gives, so it is what
// makes the controller take it as a builder.
class CBuilder : public playertest::RecordingActive {
public:
    uint32_t GetClassId() const override { return ClassId::BuilderUnit; }
};

// Sets up a single-player game with two worlds and three players, and one controller that starts
// without a world player. Tests attach it with SetWorldPlayer and move time with Ticks; the
// members behind the public methods are reached through TestAccess.
class ControllerTickTest : public playertest::PlayersTest {
protected:
    void SetUp() override
    {
        PlayersTest::SetUp();
        GameRecord().state = eGameSingle;
        GameRecord().tickCount = 0;
        GameServices().pacing = &pacing;
        // The host and the services are members of the fixture, so they outlive the controller
        // that calls them. They are bound before it is created.
        ProgramContext().Bind<IInterfaceHost>(&host);
        ProgramContext().Bind<IControllerServices>(&services);
        // The worlds lie side by side: world 0 covers x from 0 to 63 and world 1 from 64 to 127.
        // The marker positions in the world removal test depend on this.
        worlds[0] = EnterWorld(0, 0, 0, 64, 64);
        worlds[1] = EnterWorld(1, 64, 0, 64, 64);
        for (int i = 0; i < 3; ++i) {
            players[i] = EnterPlayer(i);
            players[i]->keepOnWorldRemoval = 1;
        }
        controller = new CGameInterface();
        // The controller takes ownership while the fixture keeps a plain pointer for looking at
        // the log. That pointer is good as long as the controller lives and keeps this cursor.
        controller->SetPlacementCursor(std::unique_ptr<IPlacementCursor>(cursor = new CFakeCursor));
        GameRecord().interface = controller;
    }
    void TearDown() override
    {
        // The order matters. The controller is detached while worlds, players and services still
        // exist, then the game record forgets it, and only then is it released. The services are
        // unbound last, so calls made during the release still find them.
        controller->SetWorldPlayer(nullptr, -1);
        GameRecord().interface = nullptr;
        controller->Release();
        ProgramContext().Bind<IControllerServices>(nullptr);
        ProgramContext().Bind<IInterfaceHost>(nullptr);
        PlayersTest::TearDown();
    }
    CWorldPlayer* Wp(int player, int world) { return players[player]->GetWorldPlayer(world); }
    // The tick count is raised before each update, so from a count of 0 the first update runs at
    // tick 1 and Ticks(31) covers ticks 1 to 31. Periods expected by the tests are counted this
    // way.
    void Ticks(int n)
    {
        for (int i = 0; i < n; ++i) {
            ++GameRecord().tickCount;
            controller->Update(0);
        }
    }
    // Replaces the selection of a world. The slot holds a plain owning pointer, so the old list is
    // deleted first, and the returned list belongs to the controller, which may delete it. The
    // objects' Selected flag is not set here; a test that needs it sets it itself.
    CObjectRefArray* Selection(int world, std::initializer_list<CGameObject*> objects)
    {
        auto* list = new CObjectRefArray;
        for (CGameObject* object : objects)
            list->Add(object);
        delete TestAccess::Selection(*controller).selections[world];
        TestAccess::Selection(*controller).selections[world] = list;
        return list;
    }

    CPausePacing pacing;
    CMaskHost host;
    CRecordingServices services;
    CWorld* worlds[2] = {};
    CPlayer* players[3] = {};
    CGameInterface* controller = nullptr;
    CFakeCursor* cursor = nullptr;
};

TEST_F(ControllerTickTest, TheWorldPlayerDecidesThePlayerIndexAndKnowsItsInterface)
{
    controller->SetWorldPlayer(Wp(2, 1), -1);
    EXPECT_EQ(controller->PlayerIndex(), 2);
    EXPECT_EQ(controller->CurrentWorld(), 1);
    EXPECT_EQ(Wp(2, 1)->GetInterface(), controller);
    EXPECT_EQ(cursor->worldPlayer, Wp(2, 1));

    controller->SetWorldPlayer(Wp(1, 0), -1);
    EXPECT_EQ(Wp(2, 1)->GetInterface(), nullptr) << "the old world player has no interface any more";
    EXPECT_EQ(Wp(1, 0)->GetInterface(), controller);

    // The rows build on each other. The index is 1 from Wp(1, 0): -1 keeps it, 3 replaces it, 0
    // replaces it too because 0 is a real player, and the last -1 keeps that 0.
    const struct {
        int32_t index;
        int32_t expected;
    } detach[] = {{-1, 1}, {3, 3}, {0, 0}, {-1, 0}};
    for (const auto& row : detach) {
        controller->SetWorldPlayer(nullptr, row.index);
        EXPECT_EQ(controller->PlayerIndex(), row.expected) << row.index;
        EXPECT_EQ(controller->GetWorldPlayer(), nullptr);
    }
    // Detaching has to clear the link on both sides, or the world player would go on sending
    // notices to a controller that no longer follows it.
    EXPECT_EQ(Wp(1, 0)->GetInterface(), nullptr);
}

TEST_F(ControllerTickTest, NeitherSideOfTheControllerLinkOutlivesTheOther)
{
    // A removed player takes its world players: the controller lets go of its world player.
    controller->SetWorldPlayer(Wp(2, 0), -1);
    RemovePlayer(players[2]);
    EXPECT_EQ(controller->GetWorldPlayer(), nullptr);
    // The index outlives the player, so the controller still knows which player it belonged to.
    EXPECT_EQ(controller->PlayerIndex(), 2);

    // A controller that goes leaves its world player without an interface.
    auto* other = new CGameInterface();
    other->SetWorldPlayer(Wp(1, 0), -1);
    // This drops the reference that came with new, so the controller is destroyed here and must
    // unhook itself from the world player.
    other->Release();
    EXPECT_EQ(Wp(1, 0)->GetInterface(), nullptr);
    CGameObject* unit = MakeObject(Wp(1, 0));
    Wp(1, 0)->AddUnit(unit, 0, nullptr); // no notice reaches the controller that is gone
}

TEST_F(ControllerTickTest, ToolbarTextsReplaceTheBarItemsTheMaskGivesToTheScript)
{
    // The first index is the world and the second the field: 0 is the land name (bar item 8452), 1
    // the money, 2 the energy (8483).
    TestAccess::Toolbar(*controller).texts[1][0] = u"Land";
    TestAccess::Toolbar(*controller).tooltips[1][0] = u"Where";
    TestAccess::Toolbar(*controller).texts[1][2] = u"Power";
    // The mask has to be in place before the world player is set, because attaching is what writes
    // the fields.
    host.mask = kHideLandName | kHideMoney | kHideEnergy;
    controller->SetWorldPlayer(Wp(0, 1), -1);
    // The bar has no money item here: only the land name and energy items take the texts.
    EXPECT_EQ(services.Lines("bar"), (std::vector<std::string>{"bar 8452 Land", "bar 8483 Power"}));
    // Field 2 has a text but no tooltip. An empty tooltip is written with it, so one left from
    // earlier does not stay on the item.
    EXPECT_EQ(services.Lines("tip"), (std::vector<std::string>{"tip 8452 Where", "tip 8483 "}));

    // A world player without a world: world 0, no toolbar texts.
    services.log.clear();
    CWorldPlayer loose;
    loose.playerIndex = 4;
    controller->SetWorldPlayer(&loose, -1);
    EXPECT_EQ(controller->CurrentWorld(), 0);
    EXPECT_EQ(controller->PlayerIndex(), 4);
    EXPECT_TRUE(services.Lines("bar").empty());
    // The world player is a local of this test and is gone before TearDown runs, so the controller
    // has to let go of it here.
    controller->SetWorldPlayer(nullptr, -1);
}

// A script's field text shows at once only in the current world and while the mission's flags
// give it the field; the same text again writes nothing, and a tooltip equal but for case is not
// replaced. Money stays in field 1 until the flag takes it.
TEST_F(ControllerTickTest, ScriptFieldsShowForTheCurrentWorldWhileTheFlagsGiveThemOver)
{
    controller->SetWorldPlayer(Wp(0, 1), -1);
    services.log.clear();
    // The mask is still 0, so the text is stored without being shown.
    controller->SetToolbarText(1, 1, u"Score 5");
    EXPECT_TRUE(services.Lines("bar").empty()) << "field 1 is still the money's";
    host.mask = kHideMoney | kHideEnergy;
    controller->SetToolbarText(1, 1, u"Score 6");
    EXPECT_TRUE(services.Lines("bar").empty()) << "the bar has no money item here";
    controller->SetToolbarText(1, 2, u"Gold");
    controller->SetToolbarText(1, 2, u"Gold");
    // World 1 is the current one; this text waits in world 0 until the switch below.
    controller->SetToolbarText(0, 2, u"Elsewhere");
    EXPECT_EQ(services.Lines("bar"), (std::vector<std::string>{"bar 8483 Gold"}));
    controller->SetToolbarTooltip(1, 2, u"Stored gold");
    controller->SetToolbarTooltip(1, 2, u"STORED GOLD");
    EXPECT_EQ(services.Lines("tip"), (std::vector<std::string>{"tip 8483 Stored gold"}));
    EXPECT_EQ(controller->ToolbarTooltip(1, 2).View(), u"STORED GOLD") << "stored even so";
    // Switching to world 0 shows what waited there.
    services.log.clear();
    controller->SetWorldPlayer(Wp(0, 0), -1);
    EXPECT_EQ(services.Lines("bar"), (std::vector<std::string>{"bar 8483 Elsewhere"}));
    controller->SetWorldPlayer(nullptr, -1);
}

TEST_F(ControllerTickTest, OnlySomeDialogsStayOpenForAnotherWorldPlayer)
{
    // The answer depends on the kind first: a unit designer stays if MayStay says so, Kind13 if
    // PlayerAnswer does, and the remaining rows stay or close by kind alone.
    const struct {
        int kind, mayStay, answer;
        bool stays;
    } rows[] = {
        {DialogKind::UnitDesigner, 0, 0, false},   {DialogKind::UnitDesigner, 1, 0, true},
        {DialogKind::ResearchTree, 0, 0, true},    {DialogKind::Diplomacy, 0, 0, true},
        {DialogKind::AllianceRequest, 0, 0, true}, {DialogKind::Kind13, 0, 0, false},
        {DialogKind::Kind13, 0, 1, true},          {DialogKind::Paused, 0, 0, true},
        {DialogKind::Kind17, 0, 0, true},          {DialogKind::Properties, 0, 0, false},
    };
    for (const auto& row : rows) {
        auto* dialog = new CFakeDialog(row.kind);
        dialog->mayStay = row.mayStay;
        dialog->answer = row.answer;
        TestAccess::Panels(*controller).openDialog = TRefPtr<IScreenDialog>::Adopt(dialog);
        // Adopt takes over the reference from new, so the test needs one of its own to read
        // closedWith after the controller has dropped the dialog.
        dialog->AddRef();
        // From the second row on, this is the world player the controller already has. The dialog
        // is examined even so.
        controller->SetWorldPlayer(Wp(0, 0), -1);
        EXPECT_EQ(TestAccess::Panels(*controller).openDialog.Get() != nullptr, row.stays) << row.kind;
        EXPECT_EQ(dialog->closedWith, row.stays ? 0 : -1) << row.kind;
        dialog->Release();
    }
    // A dialog that ended by itself is let go without being closed again.
    auto* ended = new CFakeDialog(DialogKind::Properties);
    // The panel holds the sole reference to this dialog. It may be freed by the call below, so the
    // pointer is not read afterwards.
    ended->alive = 0;
    TestAccess::Panels(*controller).openDialog = TRefPtr<IScreenDialog>::Adopt(ended);
    controller->SetWorldPlayer(Wp(0, 0), -1);
    EXPECT_EQ(TestAccess::Panels(*controller).openDialog.Get(), nullptr);
}

TEST_F(ControllerTickTest, AnActivatedWorldGivesADetachedControllerItsPlayersWorldPlayer)
{
    // With no world player, the index 2 is all the controller has to find one when a world is
    // activated.
    controller->SetWorldPlayer(nullptr, 2);
    // Any value other than 0 would do; it makes the reset visible.
    TestAccess::Selection(*controller).selectionCountdown = 9;
    controller->OnWorldActivated(worlds[1]);
    EXPECT_EQ(TestAccess::Selection(*controller).selectionCountdown, 0);
    EXPECT_EQ(controller->GetWorldPlayer(), Wp(2, 1));

    // While a world player is set nothing changes.
    controller->OnWorldActivated(worlds[0]);
    EXPECT_EQ(controller->GetWorldPlayer(), Wp(2, 1));

    // An empty player slot falls back to player 0.
    controller->SetWorldPlayer(nullptr, 9);
    controller->OnWorldActivated(worlds[0]);
    EXPECT_EQ(controller->GetWorldPlayer(), Wp(0, 0));
}

TEST_F(ControllerTickTest, RemovingTheControlledWorldForgetsThatWorldOnly)
{
    // Each kind of member gets one entry tied to world 0 and one tied to world 1. After the
    // removal the first must be gone and the second untouched, which also catches a clean-up that
    // wipes everything.
    auto* near = MakeObject(Wp(0, 0));
    auto* far = MakeObject(Wp(0, 1));
    near->SetGroupByte(1);
    far->SetGroupByte(2);
    controller->SetWorldPlayer(Wp(0, 0), -1);
    Selection(0, {near});
    Selection(1, {far});
    TestAccess::Groups(*controller).groups.SetSize(2);
    TestAccess::Groups(*controller).groups[0].world = 0;
    TestAccess::Groups(*controller).groups[0].members.Add(near);
    TestAccess::Groups(*controller).groups[1].world = 1;
    TestAccess::Groups(*controller).groups[1].members.Add(far);
    TestAccess::Groups(*controller).markers.SetSize(2);
    // A marker carries no world number, so its position decides: x = 10 lies in world 0, x = 70 in
    // world 1.
    TestAccess::Groups(*controller).markers[0] = {1, 10, 10, 0, {}};
    TestAccess::Groups(*controller).markers[1] = {1, 70, 10, 0, {}};
    TestAccess::Selection(*controller).currentBuilders[0] = TRefPtr<CGameObject>(near);
    TestAccess::Selection(*controller).currentBuilders[1] = TRefPtr<CGameObject>(far);
    // The index here is not a world: entry 1 must go back to -1 although world 1 stays.
    TestAccess::Groups(*controller).nextUnit[1] = 3;
    TestAccess::Panels(*controller).panelPages[0][2] = 5;
    TestAccess::Panels(*controller).panelPages[1][2] = 6;
    TestAccess::Toolbar(*controller).texts[0][1] = u"Gone";
    TestAccess::Toolbar(*controller).texts[1][1] = u"Kept";
    controller->AddConsoleTextDisplay(0, 0, 0, 10, 0);
    controller->AddConsoleTextDisplay(1, 0, 0, 10, 0);

    EXPECT_EQ(RemoveWorld(worlds[0], 0), 1);

    EXPECT_EQ(controller->GetWorldPlayer(), nullptr);
    EXPECT_EQ(TestAccess::Selection(*controller).selections[0], nullptr);
    ASSERT_NE(TestAccess::Selection(*controller).selections[1], nullptr);
    // The group is emptied but keeps its place, so group 1 is still found at index 1. Markers are
    // treated alike: the entry stays and is marked as not valid.
    EXPECT_EQ(TestAccess::Groups(*controller).groups[0].members.GetCount(), 0);
    EXPECT_EQ(TestAccess::Groups(*controller).groups[1].members.GetCount(), 1);
    // 255 is the byte of an object in no group. Without this reset the object would still claim
    // membership of the emptied group.
    EXPECT_EQ(near->GetGroupByte(), 255);
    EXPECT_EQ(far->GetGroupByte(), 2);
    EXPECT_EQ(TestAccess::Groups(*controller).markers[0].valid, 0);
    EXPECT_EQ(TestAccess::Groups(*controller).markers[1].valid, 1);
    EXPECT_EQ(TestAccess::Selection(*controller).currentBuilders[0].Get(), nullptr);
    EXPECT_EQ(TestAccess::Selection(*controller).currentBuilders[1].Get(), far);
    EXPECT_EQ(TestAccess::Groups(*controller).nextUnit[1], -1);
    EXPECT_EQ(TestAccess::Panels(*controller).panelPages[0][2], 0);
    EXPECT_EQ(TestAccess::Panels(*controller).panelPages[1][2], 6);
    EXPECT_TRUE(TestAccess::Toolbar(*controller).texts[0][1].IsEmpty());
    EXPECT_EQ(Narrow(TestAccess::Toolbar(*controller).texts[1][1].GetText()), "Kept");
    // Searched for rather than compared as a whole list, since the cursor may get other calls
    // during the removal.
    EXPECT_NE(std::find(cursor->log.begin(), cursor->log.end(), "drop marks"), cursor->log.end());
    EXPECT_NE(std::find(cursor->log.begin(), cursor->log.end(), "records 0"), cursor->log.end());
    EXPECT_EQ(controller->ConsoleTexts().Entries(0).GetCount(), 0);
    EXPECT_EQ(controller->ConsoleTexts().Entries(1).GetCount(), 1);
}

TEST_F(ControllerTickTest, TheFirstTickStartsTheMissionAndTheChecksKeepTheirPeriods)
{
    // The flag belongs to the program and not to the fixture, so it is set back to 1 right after
    // the ticks, before an expectation is evaluated.
    ControllerFlags().showMapAtStart = 0;
    controller->SetWorldPlayer(Wp(0, 0), -1);
    // 31 is the smallest number of ticks that reaches the third selection check: 1, 1 + 15 = 16,
    // 16 + 15 = 31.
    Ticks(31);
    ControllerFlags().showMapAtStart = 1;
    EXPECT_EQ(host.log, (std::vector<std::string>{"map 0", "panel 1"})) << "only on the first tick";
    EXPECT_EQ(TestAccess::Countdowns(*controller).firstFrame, 0);
    // Selection checks on ticks 1, 16 and 31; descriptions on ticks 15 and 30.
    EXPECT_EQ(services.selectionRefreshes, 3);
    EXPECT_EQ(services.descriptionRefreshes, 2);
}

TEST_F(ControllerTickTest, PauseAndPlacementCountdownsFireOnce)
{
    controller->SetWorldPlayer(Wp(0, 0), -1);
    // Uses up the first tick with its mission start and its selection check. The next regular
    // check is then due on tick 16, well after the countdowns below have ended.
    Ticks(1);
    // A pause countdown of 2 fires on the third tick: the game still runs after ticks 2 and 3 and
    // is paused after tick 4. It then rests at -1, which means no countdown.
    TestAccess::Countdowns(*controller).pauseCountdown = 2;
    TestAccess::Countdowns(*controller).placementCountdown = 1;
    TestAccess::Countdowns(*controller).pendingPlacementKind = 7;
    // The difference is measured, because tick 1 has already added a check of its own.
    const int checksBefore = services.selectionRefreshes;
    Ticks(2);
    EXPECT_FALSE(pacing.paused);
    EXPECT_EQ(cursor->log, (std::vector<std::string>{"kind 7"}));
    EXPECT_EQ(TestAccess::Countdowns(*controller).pendingPlacementKind, 0);
    Ticks(1);
    EXPECT_TRUE(pacing.paused);
    EXPECT_EQ(TestAccess::Countdowns(*controller).pauseCountdown, -1);
    EXPECT_EQ(cursor->log.back(), "clear");
    EXPECT_EQ(services.selectionRefreshes, checksBefore + 1) << "the pause runs a selection check at once";
    // 20 further ticks would be enough to show either countdown firing again; the cursor's log
    // must stay at its two lines.
    Ticks(20);
    EXPECT_EQ(cursor->log.size(), 2u);
}

TEST_F(ControllerTickTest, MoneyAndEnergyAreWrittenWhenTheyChangeUnlessTheScriptHasTheItem)
{
    controller->SetWorldPlayer(Wp(0, 0), -1);
    // Forgets what the bar shows, so even zeros are written out.
    controller->ResetBarValues();
    EXPECT_EQ(services.Lines("bar"), (std::vector<std::string>{"bar 8482 0", "bar 8483 0"}));
    services.log.clear();
    players[0]->money = 1500;
    services.energy = 40;
    Ticks(1);
    // Ticks 1 and 16 both run the periodic check. One line for each item shows that the second
    // check did not repeat an unchanged value.
    Ticks(15);
    EXPECT_EQ(services.Lines("bar"), (std::vector<std::string>{"bar 8482 1500", "bar 8483 40"}));

    services.log.clear();
    host.mask = kHideMoney;
    players[0]->money = 10;
    services.energy = 41;
    Ticks(15);
    EXPECT_EQ(services.Lines("bar"), (std::vector<std::string>{"bar 8483 41"}));
    // The amount is tracked even while the script has the item, so the remembered value is current
    // when the item is given back.
    EXPECT_EQ(TestAccess::Toolbar(*controller).moneyShown, 10);

    // Windows made anew (the layout's rebuild) show the unchanged values again.
    services.log.clear();
    // With the mask back at 0 the money item is the controller's again. Neither value has changed
    // since the last check, so a plain comparison would write nothing here.
    host.mask = 0;
    controller->RefreshPauseState();
    EXPECT_EQ(services.Lines("bar"), (std::vector<std::string>{"bar 8482 10", "bar 8483 41"}));
}

TEST(ClockTimeOfDayTest, ADayRunsFromMidnightTo2359)
{
    // A day is 16384 ticks and results are rounded down: 6144 * 24 / 16384 = 9 hours, and tick
    // 16383 is still 23:59. Tick 12 is the first to reach minute 1, as 12 * 1440 / 16384 = 1.05
    // while tick 11 gives 0.97.
    const struct {
        uint32_t tick;
        int hours, minutes;
    } rows[] = {{0, 0, 0},     {6144, 9, 0},         {8192, 12, 0}, {16383, 23, 59},
                {16384, 0, 0}, {16384 + 6144, 9, 0}, {12, 0, 1}};
    for (const auto& row : rows) {
        const SClockTime t = ClockTimeOfDay(row.tick);
        EXPECT_EQ(t.hours, row.hours) << row.tick;
        EXPECT_EQ(t.minutes, row.minutes) << row.tick;
    }
}

TEST_F(ControllerTickTest, ClockAndWindAreWrittenWhenTheyChange)
{
    // The wind is taken from the current world. No world player is attached in this test, and the
    // update must work without one.
    SetCurrentWorld(worlds[0]);
    // Each step is compared with what the one before left on the strip. Tick 6144 + 120 is 9:10,
    // so the tens of the minutes go from 0 to 1 and the clock is written. A strength of 0 empties
    // the wind text, whatever the direction.
    const struct {
        uint32_t tick;
        int32_t windX, windY, strength;
        std::vector<std::string> written;
    } steps[] = {
        // No language is loaded: the texts are the format keys themselves (the wind's with its
        // sector's key), so only when they are written shows here.
        {6144, 0, 0, 0, {"strip 8482 translateClockTimeAM", "strip 8483 "}},
        {6144 + 80, 0, 0, 0, {}}, // 9:07: the tens are unchanged
        {6144 + 120, 3, -4, 5, {"strip 8482 translateClockTimeAM", "strip 8483 translateWindFormat translateWindDirectionSW"}},
        {6144 + 121, 3, -4, 7, {}}, // only the strength changed
        {16383, 3, 0, 0, {"strip 8482 translateClockTimePM", "strip 8483 "}},
    };
    for (const auto& step : steps) {
        services.log.clear();
        GameRecord().tickCount = step.tick;
        worlds[0]->wind[3] = step.windX;
        worlds[0]->wind[4] = step.windY;
        worlds[0]->wind[5] = step.strength;
        controller->UpdateClockAndWind();
        EXPECT_EQ(services.Lines("strip"), step.written) << step.tick;
    }

    // With the clock switched off the item is emptied once and then left alone.
    InterfaceState().showClock = 0;
    // Makes the controller forget the clock it shows, so the next update has a reason to touch the
    // item.
    controller->ResetBarValues();
    services.log.clear();
    controller->UpdateClockAndWind();
    // A different time of day: with the clock switched on, this update would write a new text.
    GameRecord().tickCount = 6144;
    controller->UpdateClockAndWind();
    // Set back before the expectation, because the setting is shared with the other tests.
    InterfaceState().showClock = 1;
    EXPECT_EQ(services.Lines("strip 8482"), (std::vector<std::string>{"strip 8482 "}));
}

TEST_F(ControllerTickTest, AnAllianceRequestOpensItsDialogUntilTheRequestIsGone)
{
    controller->SetWorldPlayer(Wp(0, 0), -1);
    // One bit for each offering player: bit 2 is player 2, the same one the services name as the
    // requester.
    players[0]->allianceOffersReceived = 1u << 2;
    services.requester = 2;
    // The check on tick 1 uses up this count, so the dialog may open at the next check, on tick
    // 16.
    TestAccess::Countdowns(*controller).dialogCountdown = 1;
    Ticks(1);
    EXPECT_EQ(TestAccess::Panels(*controller).openDialog.Get(), nullptr) << "held off for one check";
    Ticks(15);
    ASSERT_NE(TestAccess::Panels(*controller).openDialog.Get(), nullptr);
    EXPECT_EQ(TestAccess::Panels(*controller).openDialog->Kind(), DialogKind::AllianceRequest);
    // A second reference keeps the dialog alive after the controller closes it, so its result can
    // be read at the end.
    TRefPtr<IScreenDialog> dialog = TestAccess::Panels(*controller).openDialog;

    // The services still name player 2. Clearing the offer bit alone must close the dialog at the
    // check on tick 31.
    players[0]->allianceOffersReceived = 0;
    Ticks(15);
    EXPECT_EQ(TestAccess::Panels(*controller).openDialog.Get(), nullptr);
    EXPECT_EQ(static_cast<CFakeDialog*>(dialog.Get())->closedWith, -1);
}

TEST_F(ControllerTickTest, TheCurrentBuilderFollowsTheWorldPlayersBuilders)
{
    CBuilderPage page;
    // The page is a local object, so the fixture's services have to be bound again before the test
    // ends; TearDown detaches the controller while they are in use.
    ProgramContext().Bind<IControllerServices>(&page);
    controller->SetWorldPlayer(Wp(0, 0), -1);
    CWorldPlayer* wp = Wp(0, 0);
    CGameObject* first = MakeObject<CBuilder>(wp);
    CGameObject* second = MakeObject<CBuilder>(wp);
    CGameObject* plain = MakeObject(wp);
    // Added first on purpose: if any unit could become the current builder, this one would.
    wp->AddUnit(plain, 0, nullptr);
    wp->AddUnit(first, 0, nullptr);
    wp->AddUnit(second, 0, nullptr);
    EXPECT_EQ(controller->CurrentBuilder(0), first);

    wp->RemoveUnit(first, 0);
    EXPECT_EQ(controller->CurrentBuilder(0), second);
    wp->RemoveUnit(second, 0);
    EXPECT_EQ(controller->CurrentBuilder(0), nullptr);
    // This matches the three changes of the current builder: none to first, first to second,
    // second to none. The arrival of the second builder changes nothing and needs no refresh.
    EXPECT_EQ(page.refreshes, 3);
    ProgramContext().Bind<IControllerServices>(&services);
}

TEST_F(ControllerTickTest, AnObjectJoiningAPlatoonLeavesTheSelectionOrShowsSelected)
{
    controller->SetWorldPlayer(Wp(0, 0), -1);
    CGameObject* platoon = MakeObject(Wp(0, 0));
    CGameObject* selected = MakeObject(Wp(0, 0));
    CGameObject* other = MakeObject(Wp(0, 0));
    // Set by hand, since Selection() fills the list alone. The check below needs it to show that
    // leaving the list does not clear the flag.
    selected->SetFlagBits(ObjectFlag::Selected);
    Selection(0, {selected});

    controller->OnObjectJoinedPlatoon(platoon, selected);
    EXPECT_EQ(TestAccess::Selection(*controller).selections[0], nullptr) << "the emptied selection is deleted";
    EXPECT_TRUE(selected->HasFlags(ObjectFlag::Selected)) << "the flag itself is not touched";

    // This object was in no selection list, so there is nothing to take it out of, and it gets the
    // flag instead.
    controller->OnObjectJoinedPlatoon(platoon, other);
    EXPECT_TRUE(other->HasFlags(ObjectFlag::Selected));
}

TEST_F(ControllerTickTest, ACompletedResearchPlaysOnlyAVideoThatExists)
{
    // A silent completion shows nothing even when the file exists. In the first row the name has
    // to be recorded before the video screen is shown.
    const struct {
        int32_t item;
        int silent;
        std::vector<std::string> expected;
    } rows[] = {
        {1, 0, {"record Found", "video Found"}},
        {1, 1, {}},
        {2, 0, {}}, // its video file is missing
        {3, 0, {}}, // it has no video
    };
    for (const auto& row : rows) {
        services.log.clear();
        controller->OnResearchCompleted(row.item, row.silent);
        // The whole log is compared, so a stray call of another kind fails the row as well.
        EXPECT_EQ(services.log, row.expected) << row.item << " " << row.silent;
    }
}

TEST_F(ControllerTickTest, ProductionChangesGoToTheFactoryThatMakesTheDesign)
{
    CKindBuildings buildings;
    ProgramContext().Bind<CPlayerBuildingServices>(&buildings);
    controller->SetWorldPlayer(Wp(0, 0), -1);
    CWorldPlayer* wp = Wp(0, 0);
    // Flag 0x100 sends design 7 to a factory of kind 13. Design 8 has no such flag and goes to
    // kind 15, the one kind built here.
    CUnitDesign air, ground;
    air.designNumber = 7;
    air.flags = 0x100;
    ground.designNumber = 8;
    players[0]->tech->designs.Append(air);
    players[0]->tech->designs.Append(ground);
    CGameObject* factory = MakeObject(wp);
    // Entered before the building is added, so its kind is already known to whoever asks during
    // the notice.
    buildings.kinds[factory] = 15;
    wp->AddBuilding(factory, 0);

    auto queued = [&] { return static_cast<int>(wp->pendingOrders.size()); };
    controller->ChangeProduction(99, 1); // no such design
    controller->ChangeProduction(7, 1);  // its factory (kind 13) is missing
    EXPECT_EQ(queued(), 0);
    controller->ChangeProduction(8, 0);
    ASSERT_EQ(queued(), 1);
    // The queued command carries the design number as its parameter and the one matching factory
    // as its object.
    EXPECT_EQ(wp->pendingOrders[0].command->GetNumber(), 304);
    EXPECT_EQ(wp->pendingOrders[0].command->m_parameter, 8);
    EXPECT_EQ(wp->pendingOrders[0].objects.GetCount(), 1);
    // The building services are a local object, so the binding must not outlive the test.
    ProgramContext().Bind<CPlayerBuildingServices>(nullptr);
}

} // namespace

// The profile designs of the player's race: taken when the controller first gets a world player,
// offered once at the first update; what the technology can build goes to the world player.
TEST_F(ControllerTickTest, TheProfileDesignsOfThePlayersRaceAreOfferedAtTheFirstUpdate)
{
    const int32_t race = players[0]->race;
    constexpr int32_t kChassis = 0x00070000;
    CUnitDesign buildable;
    buildable.templateRef = kChassis;
    CUnitDesign unknown;
    unknown.templateRef = 0x00080000;
    // A reference into the program's profiles, not a copy. The designs must be there before the
    // world player is set, and they are cleared at the end so that no later test finds them.
    CUnitDesignList& stored = Profiles().GetProfileDesigns(race);
    stored.Append(buildable);
    stored.Append(unknown);
    // The technology holds version 2 of the chassis, while the stored design names it without a
    // version. Chassis 0x00080000 is left out, so the second design cannot be built.
    players[0]->tech->chassisTypes.Insert(kChassis | 2);

    controller->SetWorldPlayer(Wp(0, 0), -1);
    CWaitingDesigns& waiting = controller->WaitingDesigns();
    EXPECT_EQ(waiting.active, 1);
    EXPECT_EQ(waiting.enabled, 1);
    EXPECT_EQ(waiting.race, race);
    EXPECT_EQ(waiting.designs.GetCount(), 2);
    // The first tick makes the offer; the other two would show a repeated one as a second queued
    // order.
    Ticks(3);
    EXPECT_EQ(waiting.submitted, 1);
    ASSERT_EQ(waiting.designs.GetCount(), 1) << "the chassis the player lacks waits";
    // Other kinds of orders may wait in the same queue, so the design orders are picked out by
    // kind.
    std::vector<int32_t> queued;
    for (const SPendingOrder& order : Wp(0, 0)->pendingOrders)
        if (order.kind == SPendingOrder::kDesignAdd)
            queued.push_back(order.design->templateRef);
    EXPECT_EQ(queued, std::vector<int32_t>{kChassis | 2}) << "offered once, in the newest version";

    // The profile still holds both designs, so taking them again would bring the count back to 2.
    controller->SetWorldPlayer(Wp(0, 1), -1);
    EXPECT_EQ(waiting.designs.GetCount(), 1) << "taken only once per game";
    Profiles().Current().designLists.Clear();
}
