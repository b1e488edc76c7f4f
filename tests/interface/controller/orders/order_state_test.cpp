// The controller's order state: commands by order mode, the clicks of every state, the placement
// flow against a fake placement cursor, and how resets and selection changes keep the state.
#include "tests/interface/controller/orders/order_state_fixture.h"

#include <gtest/gtest.h>

namespace order_state_test {

namespace {

// --- resets and selection changes ---------------------------------------------------------------

TEST_F(OrderStateTest, ResetsKeepOnlyStatesStartedFromABuildingUnlessForced)
{
    // The tests in this group write order fields directly through TestAccess, so a state can be
    // checked without playing the clicks that lead to it.
    CGameInterface& c = Controller();
    COrderObject* building = Make(ClassId::Building, kLocal);
    // A row describes the order state before the reset, whether the reset is forced, and the
    // outcome. When kept is true the state, the pending command and the placement words must come
    // through untouched; otherwise they must go back to 0, 2 and 0.
    struct SCase {
        const char* name;
        uint8_t state;
        int32_t pending;
        bool fromBuilding;
        int forced;
        bool kept;
        std::vector<std::string> log;
    };
    // An unforced reset keeps a state that has a commanding building, and also a placement of
    // command 347, which has no commanding object. A forced reset keeps neither. Leaving state 1
    // erases the box and leaving state 4 hides the placement, so those log entries appear only in
    // rows where the state is dropped.
    const SCase cases[] = {
        {"box selection", 1, 2, false, 0, false, {"erase box"}},
        {"target for the selection", 2, 12, false, 0, false, {}},
        {"target from a building", 2, 295, true, 0, true, {}},
        {"forced target from a building", 2, 295, true, 1, false, {}},
        {"targets for the selection", 3, 7, false, 0, false, {}},
        {"targets from a building", 3, 10, true, 0, true, {}},
        {"placing for the selection", 4, 29, false, 0, false, {"hide"}},
        {"placing from a building", 4, 297, true, 0, true, {}},
        {"placing a construction", 4, 347, false, 0, true, {}},
        {"forced construction", 4, 347, false, 1, false, {"hide"}},
    };
    for (const SCase& s : cases) {
        SCOPED_TRACE(s.name);
        TestAccess::Order(c).state = s.state;
        TestAccess::Order(c).pendingCommand = s.pending;
        TestAccess::Order(c).commandingObject = TRefPtr<CGameObject>(s.fromBuilding ? building : nullptr);
        // Both words start at 1, so their sum is 2 if the reset leaves them alone and 0 if it
        // clears them.
        TestAccess::Order(c).placementWords[0] = TestAccess::Order(c).placementWords[1] = 1;
        // The high half holds 3 and the low half 5. The reset sets only the low half to 0xFFFF, in
        // the kept rows as well as the dropped ones.
        TestAccess::Groups(c).lastMark = 0x00030005;
        // Reading the log also empties it, so this call throws away what the setup wrote and the
        // next read shows the reset alone.
        Log();
        c.ResetOrderState(s.forced);
        EXPECT_EQ(Log(), s.log);
        EXPECT_EQ(TestAccess::Order(c).state, s.kept ? s.state : 0);
        EXPECT_EQ(TestAccess::Order(c).pendingCommand, s.kept ? s.pending : 2);
        EXPECT_EQ(TestAccess::Order(c).placementWords[0] + TestAccess::Order(c).placementWords[1], s.kept ? 2 : 0);
        EXPECT_EQ(TestAccess::Groups(c).lastMark, 0x0003FFFF) << "the recalled group is forgotten, the platoon stays";
    }

    // A selection change treats the state alike, but a box survives with keep box.
    TestAccess::Order(c).state = 1;
    // The single log read below covers both selection changes. The first adds only its
    // notification, while the second erases the box before it notifies, which is why the expected
    // list has three entries in that order.
    Log();
    c.AfterSelectionChange(0, 0, 1);
    EXPECT_EQ(TestAccess::Order(c).state, 1);
    c.AfterSelectionChange(0, 0, 0);
    EXPECT_EQ(TestAccess::Order(c).state, 0);
    EXPECT_EQ(Log(), (std::vector<std::string>{"selection changed", "erase box", "selection changed"}));

    // Recording stops on a reset, and on a selection change unless kept.
    SetRecording(true);
    // The first argument is the one that keeps a recording running; the box above was kept by the
    // third.
    c.AfterSelectionChange(1, 0, 0);
    EXPECT_TRUE(Recording());
    c.ResetOrderState(0);
    EXPECT_FALSE(Recording());
}

// AfterSelectionChange is what brings the command list, the current builder and the command states
// into line with the selection. Select is followed by that call wherever a test depends on the
// list.
TEST_F(OrderStateTest, ASelectionChangeRebuildsTheCommandListAndTheCurrentBuilder)
{
    CGameInterface& c = Controller();
    // The fake queries offer these two commands, so a correct list has these plus the three
    // formation entries, 2 + 3 = 5.
    m_queries.offered = {7, 10};
    COrderObject* builder = Make(ClassId::BuilderUnit, kLocal);
    COrderObject* foreignBuilder = Make(ClassId::BuilderUnit, 2);

    Select({m_unit, builder});
    c.AfterSelectionChange(0, 0, 0);
    // The two offered commands and the group's formation, rotate and rotate back.
    EXPECT_EQ(TestAccess::CommandList(c).GetCount(), 5);
    // The builder is second in the selection, behind a plain unit, so it must be found by what it
    // is and not by its place.
    EXPECT_EQ(TestAccess::Selection(c).currentBuilders[0].Get(), builder);

    // Another player's selection offers no commands and leaves the current builder as it was.
    Select({foreignBuilder});
    // The selected builder belongs to player 2. It must neither fill the command list nor replace
    // the local builder remembered from the previous selection.
    c.AfterSelectionChange(0, 0, 0);
    EXPECT_EQ(TestAccess::CommandList(c).GetCount(), 0);
    EXPECT_EQ(TestAccess::Selection(c).currentBuilders[0].Get(), builder);
    EXPECT_EQ(TestAccess::CommandStates(c)[0], CCommandStateSet()[0]) << "the cursor follows the selection";
}

TEST_F(OrderStateTest, CancelLeavesEveryStateAndEmptiesTheSelectionWhenIdle)
{
    CGameInterface& c = Controller();
    struct SCase {
        uint8_t state;
        std::vector<std::string> log;
    };
    // These are the states other than idle: 1 the box, 2 one target, 3 repeated targets and 4 a
    // placement. As with a reset, only the box and the placement have something on screen to take
    // away.
    for (const SCase& s : {SCase{1, {"erase box"}}, SCase{2, {}}, SCase{3, {}}, SCase{4, {"hide"}}}) {
        SCOPED_TRACE(int(s.state));
        Select({m_unit});
        TestAccess::Order(c).state = s.state;
        TestAccess::Order(c).pendingCommand = 295;
        // With a commanding object set, an unforced reset would keep a target or placement state.
        // Cancel has to leave it all the same.
        TestAccess::Order(c).commandingObject = TRefPtr<CGameObject>(m_unit);
        Log();
        c.Cancel();
        EXPECT_EQ(Log(), s.log);
        // The state string reads order state, placement kind, pending command and commanding
        // object, where a dash means there is none. 0/0/2/- is therefore the idle state, with 2 as
        // the resting value of the pending command.
        EXPECT_EQ(State(), "0/0/2/-");
        EXPECT_EQ(SelectionCount(), 1) << "only an idle cancel drops the selection";
    }
    // The loop ended in the idle state with the unit still selected, so this second cancel is the
    // one that drops the selection.
    c.Cancel();
    EXPECT_EQ(SelectionCount(), 0);
    EXPECT_EQ(TestAccess::CommandStates(c)[0], CCommandStateSet()[0]);

    // While recording, an idle cancel only stops the recording.
    Select({m_unit});
    // Recording takes precedence over the selection: the first idle cancel uses itself up on the
    // recording, and the unit stays selected.
    SetRecording(true);
    c.Cancel();
    EXPECT_FALSE(Recording());
    EXPECT_EQ(SelectionCount(), 1);
}

// --- commands by order mode ---------------------------------------------------------------------

TEST_F(OrderStateTest, EveryOrderModeYieldsItsStateAndItsOrder)
{
    CGameInterface& c = Controller();
    COrderObject* building = Make(ClassId::Building, kLocal);
    COrderObject* builder = Make(ClassId::BuilderUnit, kLocal);
    // The digit that starts a row's name is the order mode of its command. An order string holds
    // the command, two points of three numbers, the formation after p, the template after t with
    // -1 for none, T or a dash for a target object, and after n the number of objects ordered.
    struct SRow {
        const char* name;
        // The toggle and value matter to mode 0 only. A toggle that is on sends 0 and one that is
        // off sends 255, and the value 0x1234 is cut to its low byte 0x34, which is 52.
        int32_t command, toggle, value;
        // The selection: 'u' the unit, 'b' the building first, 'B' a builder after the unit.
        char selection;
        // When set, the building is passed to ExecuteCommand as the commanding object. That is
        // separate from the building being selected: the mode 6 row selects it but passes none, so
        // its state string ends in a dash.
        bool fromBuilding;
        const char* state;               // after ExecuteCommand
        std::vector<std::string> cursor; // what the placement cursor was asked
        const char* stateAfterClick;     // after one click at tile 20, 21 (none for mode 0)
        std::vector<std::string> orders; // issued by the command or the click
    };
    // Modes 0, 1 and 2 issue at once, wait for one target, or go on taking targets. Modes 3 to 9
    // enter state 4, each with its own start call on the placement cursor. Where two points are
    // sent, as in 29 20,21,0,24,22,0, the first is the clicked tile and the second comes from the
    // fake cursor. Modes 8 and 9 need a selected builder, whose template 77 goes to the cursor.
    const SRow rows[] = {
        {"0 toggle on sends 0", 51, 1, 0, 'u', false, "0/0/2/-", {}, nullptr, {"51 0,0,0,0,0,0 p0 t-1 - n1"}},
        {"0 toggle off sends 255", 51, 0, 0, 'u', false, "0/0/2/-", {}, nullptr, {"51 255,0,0,0,0,0 p0 t-1 - n1"}},
        {"0 value sends its low byte",
         328,
         0,
         0x1234,
         'u',
         false,
         "0/0/2/-",
         {},
         nullptr,
         {"328 52,0,0,0,0,0 p0 t-1 - n1"}},
        {"0 from a building goes to the building",
         5,
         0,
         0,
         'u',
         true,
         "0/0/2/-",
         {},
         nullptr,
         {"5 0,0,0,0,0,0 p0 t-1 - n1"}},
        {"1 waits for one target", 42, 0, 0, 'u', false, "2/0/42/-", {}, "0/0/2/-", {"42 20,21,0,0,0,0 p0 t-1 - n1"}},
        {"1 from a building", 295, 0, 0, 'b', true, "2/0/295/B", {}, "0/0/2/-", {"295 20,21,0,0,0,0 p0 t-1 - n1"}},
        {"2 waits for targets", 7, 0, 0, 'u', false, "3/0/7/-", {}, "3/0/7/-", {"7 20,21,0,0,0,0 p1 t-1 - n1"}},
        {"3 a point",
         298,
         0,
         0,
         'u',
         false,
         "4/0/298/-",
         {"point 3 15 298", "click 20,21,0", "clear"},
         "0/0/2/-",
         {"298 20,21,0,0,0,0 p0 t-1 - n1"}},
        {"4 a line",
         29,
         0,
         0,
         'u',
         false,
         "4/1/29/-",
         {"line 4 1", "click 20,21,0", "clear"},
         "0/0/2/-",
         {"29 20,21,0,24,22,0 p0 t-1 - n1"}},
        {"5 an area",
         32,
         0,
         0,
         'u',
         false,
         "4/1/32/-",
         {"line 5 1", "click 20,21,0", "clear"},
         "0/0/2/-",
         {"32 20,21,0,24,22,0 p0 t-1 - n1"}},
        {"6 anchored on the selected building",
         297,
         0,
         0,
         'b',
         false,
         "4/6/297/-",
         {"anchored", "click 20,21,0", "clear"},
         "0/0/2/-",
         {"297 20,21,0,1,0,0 p0 t77 - n1"}},
        {"7 the mode-7 placement",
         35,
         0,
         0,
         'u',
         false,
         "4/4/35/-",
         {"mode7 3", "click 20,21,0", "clear"},
         "0/0/2/-",
         {"35 20,21,0,24,22,0 p0 t-1 - n1"}},
        {"8 linked to the builder's template",
         33,
         0,
         0,
         'B',
         false,
         "4/2/33/-",
         {"linked 77 1", "click 20,21,0", "clear"},
         "0/0/2/-",
         {"33 20,21,0,24,22,0 p0 t-1 - n2"}},
        {"9 adjacent to the builder's template",
         34,
         0,
         0,
         'B',
         false,
         "4/3/34/-",
         {"adjacent 77 1", "click 20,21,0", "clear"},
         "0/0/2/-",
         {"34 20,21,0,24,22,0 p0 t-1 - n2"}},
        {"8 without a builder does nothing", 33, 0, 0, 'u', false, "0/0/2/-", {}, nullptr, {}},
        {"a command without a descriptor does nothing", 303, 0, 0, 'u', false, "0/0/2/-", {}, nullptr, {}},
    };
    for (const SRow& r : rows) {
        SCOPED_TRACE(r.name);
        // The reset must be forced. The mode 1 row from a building starts a state that an unforced
        // reset would keep, and the mode 2 row is still waiting for targets when it ends.
        c.ResetOrderState(1);
        if (r.selection == 'b')
            Select({building});
        else if (r.selection == 'B')
            Select({m_unit, builder});
        else
            Select({m_unit});
        // Drops what the reset and the selection logged, so that r.cursor lists only calls made by
        // the command and the click.
        Log();
        const CCommandListEntry entry = Entry(r.command, r.toggle, r.value);
        c.ExecuteCommand(&entry, 0, r.fromBuilding ? building : nullptr);
        EXPECT_EQ(State(), r.state);
        // Rows without an expected state skip the click, because in the idle state a click on a
        // tile orders the selection to move and would add an order the row does not expect.
        if (r.stateAfterClick != nullptr) {
            c.UpdatePlacementCheck(0); // as every frame does
            c.LeftClick();
            EXPECT_EQ(State(), r.stateAfterClick);
        }
        // One read covers the start of the placement, the click and the final clear, so the order
        // of the cursor calls is checked along with their arguments.
        EXPECT_EQ(Log(), r.cursor);
        EXPECT_EQ(Orders(), r.orders);
    }
}

TEST_F(OrderStateTest, ActionsToggleRefreshesAndTheSecondAssemblyPointPress)
{
    CGameInterface& c = Controller();
    Select({m_unit});
    const CCommandListEntry action = Entry(150);
    c.ExecuteCommand(&action, 0, nullptr);
    EXPECT_TRUE(Log().empty()) << "the designer for the selection opens through its own factory";

    // Any value above 0 would do here; the toggle has to bring it down to 0.
    TestAccess::Countdowns(c).descriptionCountdown = 9;
    const CCommandListEntry toggle = Entry(300, 1);
    c.ExecuteCommand(&toggle, 0, nullptr);
    EXPECT_EQ(TestAccess::Countdowns(c).descriptionCountdown, 0)
        << "a toggle refreshes the descriptions at the next frame";
    EXPECT_EQ(Orders(), std::vector<std::string>{"300 0,0,0,0,0,0 p0 t-1 - n1"});

    // Pressing the assembly-point button while setting it shows the assembly point instead.
    m_queries.offered = {154, 298};
    // Rebuilds the command list so that both offered commands, 154 and 298, are in it before the
    // button is pressed.
    c.AfterSelectionChange(0, 0, 0);
    const CCommandListEntry assembly = Entry(298);
    c.ExecuteCommand(&assembly, 0, nullptr);
    // The first press starts the placement and its log entries are dropped here. Both hide entries
    // checked below come from the second press.
    Log();
    c.ExecuteCommand(&assembly, 0, nullptr);
    EXPECT_EQ(Log(), (std::vector<std::string>{"hide", "hide"}));
    EXPECT_EQ(State(), "0/0/2/-");
    EXPECT_TRUE(Orders().empty());
}

// --- clicks -------------------------------------------------------------------------------------

TEST_F(OrderStateTest, IdleClicksOrderTheSelectionOrSelectByModifierKeys)
{
    // In these clicks the feedback image tells which kind of action was taken: 33 for an order to
    // a tile, 34 for an order to an enemy and 32 for a selection.
    CGameInterface& c = Controller();
    COrderObject* enemy = Make(ClassId::Unit, 2, 30, 31);
    COrderObject* other = Make(ClassId::Unit, kLocal, 12, 10);
    Select({m_unit});

    // The formation shows up as p3 in the move order. The attack further down is issued with the
    // same formation set and still carries p0.
    TestAccess::Order(c).formationKind = 3;
    c.ClickCell(20, 21);
    c.ClickCell(2, 21); // in the border
    EXPECT_EQ(Orders(), std::vector<std::string>{"7 20,21,0,0,0,0 p3 t-1 - n1"}) << "a move carries the formation";
    EXPECT_EQ(TestAccess::Panels(c).feedbackImage, 33);
    EXPECT_EQ(c.GetTicksSinceLastAction(), 0);

    // ClickObject takes over one reference from its caller, so the test adds one before the call.
    // Without it the click would release the reference that keeps the object alive.
    enemy->AddRef();
    c.ClickObject(enemy);
    EXPECT_EQ(Orders(), std::vector<std::string>{"10 30,31,0,0,0,0 p0 t-1 T n1"});
    EXPECT_EQ(TestAccess::Panels(c).feedbackImage, 34);
    EXPECT_EQ(enemy->GetRefCount(), 1) << "the click let go of the reference it was given";

    // A click on an own unit selects by the modifier keys.
    struct SCase {
        const char* name;
        uint8_t key;
        std::vector<CGameObject*> before, after;
    };
    // Before and after are compared in order, so Ctrl must append the new unit behind the old one,
    // and must not enter a unit twice when it is already selected.
    const SCase cases[] = {
        {"plain: the unit alone", 0, {m_unit}, {other}},
        {"Ctrl adds", kScanLeftCtrl, {m_unit}, {m_unit, other}},
        {"Ctrl keeps a selected unit", kScanLeftCtrl, {m_unit, other}, {m_unit, other}},
        {"Alt removes", kScanLeftAlt, {m_unit, other}, {m_unit}},
        {"Alt leaves an unselected unit out", kScanLeftAlt, {m_unit}, {m_unit}},
    };
    for (const SCase& s : cases) {
        SCOPED_TRACE(s.name);
        // The starting selection is filled directly, without a selection change, so the click is
        // the first thing in the case that the controller reacts to.
        Select({});
        for (CGameObject* o : s.before)
            TestAccess::Selection(c).selections[0]->Add(o);
        // Cleared so that the 32 expected below must come from this click. It is expected even
        // where the selection stays the same, as with Alt on an unselected unit.
        TestAccess::Panels(c).feedbackImage = 0;
        if (s.key != 0)
            Key(s.key, true);
        other->AddRef();
        c.ClickObject(other);
        if (s.key != 0)
            Key(s.key, false);
        std::vector<CGameObject*> after;
        for (int32_t i = 0; i < SelectionCount(); ++i)
            after.push_back(TestAccess::Selection(c).selections[0]->LiveAt(i));
        EXPECT_EQ(after, s.after);
        EXPECT_EQ(TestAccess::Panels(c).feedbackImage, 32);
    }
    EXPECT_TRUE(Orders().empty());
}

TEST_F(OrderStateTest, TargetClicksCheckOwnerLevelAndBuildingRange)
{
    CGameInterface& c = Controller();
    COrderObject* building = Make(ClassId::Building, kLocal);
    COrderObject* foreign = Make(ClassId::Building, 2);
    COrderObject* deepEnemy = Make(ClassId::Unit, 2, 30, 31);
    deepEnemy->PlaceAt(30, 31, 1);
    COrderObject* enemy = Make(ClassId::Unit, 2, 30, 31);
    // Puts the controller into the one-target state by hand, as if the command had been chosen
    // with this commanding object. The cursor is refreshed last because it has to reflect the
    // fields just written.
    auto pending = [&](int32_t command, uint32_t kind, CGameObject* from) {
        TestAccess::Order(c).state = 2;
        TestAccess::Order(c).pendingCommand = command;
        TestAccess::Order(c).pendingCursorKind = kind;
        TestAccess::Order(c).commandingObject = TRefPtr<CGameObject>(from);
        c.RefreshCursor();
    };
    Select({m_unit});
    // The commanding building decides here, not the selection: the selected unit is local, yet
    // nothing is issued because the building belongs to player 2.
    pending(7, 4, foreign);
    c.ClickCell(20, 21);
    EXPECT_TRUE(Orders().empty()) << "another player's building issues nothing";

    // A spy flight goes to the surface only.
    pending(296, 14, nullptr);
    // Both enemies stand on tile 30,31 and differ only in level. The refused click leaves the
    // command pending, since the next click issues 296 without it being set up again.
    deepEnemy->AddRef();
    c.ClickObject(deepEnemy);
    EXPECT_TRUE(Orders().empty());
    enemy->AddRef();
    c.ClickObject(enemy);
    EXPECT_EQ(Orders(), std::vector<std::string>{"296 30,31,0,0,0,0 p0 t-1 T n1"});

    // A building's super attack reaches no further than its range.
    m_queries.superRange = 5;
    pending(295, 13, building);
    c.ClickCell(20, 21);
    EXPECT_TRUE(Orders().empty());
    c.ClickCell(12, 12);
    EXPECT_EQ(Orders(), std::vector<std::string>{"295 12,12,0,0,0,0 p0 t-1 - n1"});
}

TEST_F(OrderStateTest, LeftClicksTakeTheObjectUnderThePointerThenTheHoverObjectThenTheTile)
{
    CGameInterface& c = Controller();
    COrderObject* enemy = Make(ClassId::Unit, 2, 30, 31);
    COrderObject* hovered = Make(ClassId::Unit, 2, 40, 41);
    Select({m_unit});

    // Both objects are set for the first click, so the order at 30,31 shows that the one under the
    // pointer wins. Clearing it brings out the hovered one at 40,41, and clearing that one leaves
    // the picked tile.
    TestAccess::Hover(c).object = TRefPtr<CGameObject>(hovered);
    Cameras().objectUnderCursor = TRefPtr<CGameObject>(enemy);
    c.LeftClick();
    Cameras().objectUnderCursor = TRefPtr<CGameObject>();
    c.LeftClick();
    TestAccess::Hover(c).object = TRefPtr<CGameObject>();
    c.LeftClick();
    Pick(1, 1); // in the border
    c.LeftClick();
    EXPECT_EQ(Orders(), (std::vector<std::string>{"10 30,31,0,0,0,0 p0 t-1 T n1", "10 40,41,0,0,0,0 p0 t-1 T n1",
                                                  "7 20,21,0,0,0,0 p1 t-1 - n1"}));
    // By now the pointer's reference has been cleared and the click has released its own, so only
    // the reference from creation remains.
    EXPECT_EQ(enemy->GetRefCount(), 1);

    // Nothing while the right button is held.
    Pick(20, 21);
    m_devices.PushMouseButton(1, true, 0);
    // The pushed button event reaches the controller's input only once it is polled, so the poll
    // has to come before the click.
    m_input.PollInput();
    c.LeftClick();
    EXPECT_TRUE(Orders().empty());
}

TEST_F(OrderStateTest, WorldMapClicksMoveTheSelectionOrAimAPendingSuperWeapon)
{
    CGameInterface& c = Controller();
    COrderObject* building = Make(ClassId::Building, kLocal);
    Select({m_unit});
    // Map positions count 256 units to a tile. The first is x = 5220 and y = 5383, which divide
    // down to tile 20,21; the second has x = 256, which is tile 1 and lies in the border.
    const SMapPosition at{20 * 256 + 100, 21 * 256 + 7, 0}, border{256, 21 * 256, 0};

    c.OnMapClick(at, 0);
    EXPECT_TRUE(Orders().empty()) << "a selection that cannot move";
    m_queries.offered = {7};
    // The map click depends on command 7 being in the command list, so the list has to be rebuilt
    // after the offer changes.
    c.AfterSelectionChange(0, 0, 0);
    c.OnMapClick(at, 0);
    c.OnMapClick(border, 0);
    EXPECT_EQ(Orders(), std::vector<std::string>{"7 20,21,0,0,0,0 p1 t-1 - n1"});

    Select({building});
    // With nothing offered, a plain map click could not order a move. The order below can
    // therefore only come from the pending command 296.
    m_queries.offered = {};
    c.AfterSelectionChange(0, 0, 0);
    const CCommandListEntry spy = Entry(296);
    c.ExecuteCommand(&spy, 0, building);
    c.OnMapClick(at, 0);
    EXPECT_EQ(Orders(), std::vector<std::string>{"296 20,21,0,0,0,0 p0 t-1 - n1"});
    EXPECT_EQ(State(), "0/0/2/-");
}

// --- placements ---------------------------------------------------------------------------------

TEST_F(OrderStateTest, BuildingPlacementsIssueTheirTemplateAndGoOnOnlyWhenAsked)
{
    CGameInterface& c = Controller();
    // The three numbers of a template are its kind, its sub-kind and a flag for the quick kind.
    // Template 40 is quick and 41 is not.
    m_queries.templates = {{40, {3, 0, 1}}, {41, {3, 0, 0}}};
    Select({m_unit});

    // The check follows the placement cursor's answer; the cursor shows it.
    m_cursor->check = 0;
    c.StartConstructionPlacement(40);
    EXPECT_EQ(State(), "4/5/347/-");
    EXPECT_EQ(TestAccess::Order(c).pendingCursorKind, 18);
    EXPECT_EQ(c.GetCellCursorKind(20, 21), 1);
    // The log checked below has no click entry, so a click on a spot that does not fit is stopped
    // before it reaches the placement cursor.
    c.LeftClick();
    EXPECT_TRUE(Orders().empty()) << "where it does not fit nothing happens";
    m_cursor->check = 1;
    c.UpdatePlacementCheck(0);
    EXPECT_EQ(c.GetCellCursorKind(20, 21), 18);
    EXPECT_EQ(Log(), (std::vector<std::string>{"template 40 3"}));

    struct SCase {
        const char* name;
        int32_t templateRef;
        bool builder, quickKey, recording;
        const char* after;
    };
    // The recording flag and the key are set against each other on purpose. A quick template goes
    // on only with the key and ignores recording, while a plain one goes on only while recording
    // and ignores the key.
    const SCase cases[] = {
        {"quick template without the key ends", 40, false, false, true, "0/0/2/-"},
        {"quick template with the key goes on", 40, false, true, false, "4/5/347/-"},
        {"plain template while recording goes on", 41, true, false, true, "4/5/28/-"},
        {"plain template with the key ends", 41, true, true, false, "0/0/2/-"},
    };
    // The keys are read in a game only.
    GameRecord().state = eGameSingle;
    for (const SCase& s : cases) {
        SCOPED_TRACE(s.name);
        if (s.builder)
            c.StartBuilderPlacement(s.templateRef);
        else
            c.StartConstructionPlacement(s.templateRef);
        Key(CQuickRecordKey::kKey, s.quickKey);
        SetRecording(s.recording);
        c.LeftClick();
        EXPECT_EQ(State(), s.after);
        EXPECT_EQ(Orders(), std::vector<std::string>{std::to_string(s.builder ? 28 : 347) + " 20,21,0,1,0,0 p0 t" +
                                                     std::to_string(s.templateRef) + " - n1"});
        SetRecording(false);
        // A construction that goes on is still pending here, and only a forced reset ends it.
        c.ResetOrderState(1);
    }
    // The last case leaves the key held down. It is released and the game state put back so that
    // neither carries over.
    Key(CQuickRecordKey::kKey, false);
    GameRecord().state = eGameStarting;
}

TEST_F(OrderStateTest, BuildShortcutsFindTheirTemplateOnTheBuildingOrTheBuilderPage)
{
    CGameInterface& c = Controller();
    COrderObject* builder = Make(ClassId::BuilderUnit, kLocal);
    m_queries.templates = {{50, {11, 4, 0}}, {51, {11, 5, 0}}, {52, {0, 8, 0}}, {60, {2, 3, 0}}};
    m_panels.buildingPage = {50, 51, 52};
    m_panels.builderPage = {60};
    struct SCase {
        int32_t kind, subKind;
        const char* state;
        std::vector<std::string> log;
    };
    // A sub-kind of 0 matches any, so 11/0 takes template 50, the first of kind 11 on the page,
    // while 11/5 passes over it to 51. Likewise 0/0 finds template 52, whose sub-kind is 8.
    const SCase cases[] = {
        {11, 5, "4/5/347/-", {"template 51 3"}},
        {11, 0, "4/5/347/-", {"template 50 3"}},
        {0, 0, "4/5/347/-", {"template 52 3"}},
        {2, 0, "0/0/2/-", {}}, // on the builder page, but there is no current builder yet
        {9, 0, "0/0/2/-", {}},
    };
    for (const SCase& s : cases) {
        SCOPED_TRACE(std::to_string(s.kind) + "/" + std::to_string(s.subKind));
        c.ResetOrderState(1);
        Log();
        c.StartBuildShortcut(s.kind, s.subKind);
        EXPECT_EQ(State(), s.state);
        EXPECT_EQ(Log(), s.log);
    }

    // The builder page's template needs a ready current builder, which becomes the selection.
    c.ResetOrderState(1);
    Select({m_unit});
    TestAccess::Selection(c).currentBuilders[0] = TRefPtr<CGameObject>(builder);
    // Flag bit 2 is what makes the builder count as ready. The same shortcut is tried without it
    // and then with it, so nothing else explains the different outcome.
    builder->ClearFlagBits(2);
    c.StartBuildShortcut(2, 3);
    EXPECT_EQ(State(), "0/0/2/-");
    builder->SetFlagBits(2);
    c.StartBuildShortcut(2, 3);
    EXPECT_EQ(State(), "4/5/28/-");
    EXPECT_EQ(SelectionCount(), 1);
    // The builder has replaced the unit that was selected before, so the placement order will go
    // to the builder.
    EXPECT_EQ(TestAccess::Selection(c).selections[0]->LiveAt(0), builder);
}

TEST_F(OrderStateTest, TheSuperWeaponKeyAimsTheFirstReadyBuilding)
{
    CGameInterface& c = Controller();
    COrderObject* plain = Make(ClassId::Building, kLocal);
    COrderObject* weapon = Make(ClassId::Building, kLocal);
    weapon->buildingKind = 11;
    // This is a reference to the player's own list pointer, so the assignment below installs the
    // new list in the player. ReleaseLists at the end of the test gives it up again.
    CObjectRefArray*& buildings = *m_worldPlayers[kLocal].GetBuildingList();
    buildings = new CObjectRefArray;
    // The plain building is added first, so choosing the weapon shows that the search passes over
    // buildings of other kinds and does not simply take the first entry.
    buildings->Add(plain);
    buildings->Add(weapon);

    c.StartSuperWeapon(4);
    EXPECT_EQ(State(), "0/0/2/-") << "no weapon of that kind is ready";
    m_queries.offered = {296};
    c.StartSuperWeapon(5);
    EXPECT_EQ(State(), "2/0/296/B");
    EXPECT_EQ(TestAccess::Order(c).commandingObject.Get(), weapon);
    // With both commands offered, 295 is taken before 296. The call also replaces the aim still
    // pending from the previous one, with no cancel in between.
    m_queries.offered = {295, 296};
    c.StartSuperWeapon(5);
    EXPECT_EQ(State(), "2/0/295/B");
    m_worldPlayers[kLocal].ReleaseLists();
}

TEST_F(OrderStateTest, WithoutAPlacementCursorEveryPathIsHarmless)
{
    CGameInterface& c = Controller();
    c.SetPlacementCursor(nullptr);
    COrderObject* building = Make(ClassId::Building, kLocal);
    COrderObject* builder = Make(ClassId::BuilderUnit, kLocal);
    m_queries.templates = {{40, {3, 0, 1}}};
    m_panels.buildingPage = {40};
    Select({builder, m_unit});
    // These seven commands have the order modes 3 to 9, the ones that start a placement and would
    // normally talk to the cursor.
    for (int32_t command : {298, 29, 32, 297, 35, 33, 34}) {
        SCOPED_TRACE(command);
        const CCommandListEntry entry = Entry(command);
        c.ExecuteCommand(&entry, 0, command == 297 ? building : nullptr);
        c.UpdatePlacementCheck(1);
        c.LeftClick();
        c.IssuePlacementCommand();
        c.ClearPlacementMarks();
        c.AfterSelectionChange(0, 0, 0);
        c.Cancel();
    }
    c.StartConstructionPlacement(40);
    c.LeftClick();
    c.StartBuildShortcut(3, 0);
    c.Cancel();
    // The box state is set by hand, because leaving it is one more path that has to work without a
    // cursor.
    TestAccess::Order(c).state = 1;
    c.Cancel();
    EXPECT_EQ(State(), "0/0/2/-");
    EXPECT_TRUE(Orders().empty()) << "no placement can finish without a cursor";
}

TEST_F(OrderStateTest, ADamagedSavedStateIssuesNothingAndIsLeftCleanly)
{
    CGameInterface& c = Controller();
    Select({m_unit});
    struct SCase {
        const char* name;
        uint8_t state, placementKind;
        int32_t pending;
        uint32_t cursorKind;
    };
    // 65536 + 7 and 65536 + 29 have the same low 16 bits as the valid commands 7 and 29, so a
    // number cut to 16 bits before the check would pass as a real command. The last two rows use a
    // placement kind and a state beyond those the controller sets in these tests.
    const SCase cases[] = {
        {"a pending number of no command", 3, 0, 65536 + 7, 33},
        {"a placement of no command", 4, 1, 65536 + 29, 19},
        {"an unknown placement kind", 4, 9, 29, 19},
        {"an unknown state", 7, 9, 7, 4},
    };
    for (const SCase& s : cases) {
        SCOPED_TRACE(s.name);
        TestAccess::Order(c).state = s.state;
        TestAccess::Order(c).placementKind = s.placementKind;
        TestAccess::Order(c).pendingCommand = s.pending;
        TestAccess::Order(c).pendingCursorKind = s.cursorKind;
        c.RefreshCursor();
        c.UpdatePlacementCheck(0);
        c.LeftClick();
        // Called directly as well, since the click may stop earlier and never reach this function
        // in a damaged state.
        c.IssuePlacementCommand();
        EXPECT_TRUE(Orders().empty());
        c.Cancel();
        EXPECT_EQ(State(), "0/0/2/-");
    }
}

// Every passive object is a bridge.
class CBridgeServices : public IMapObjectServices {
public:
    int BridgeBits(CMapObject&) override { return 1; }
};

TEST_F(OrderStateTest, EnteringTheBridgeUnderThePointerIsAMoveOntoThatTile)
{
    CGameInterface& c = Controller();
    CBridgeServices bridges;
    // The replacement lives on this test's stack, so the old pointer must be back in place before
    // the test returns or the shared services would point at a dead object.
    IMapObjectServices* saved = WorldServices().objects;
    WorldServices().objects = &bridges;
    COrderObject* bridge = Make(ClassId::Passive, -1, 20, 21);
    bridge->SetSingleTile(1);
    // The object is entered in the tile's list and the tile word is marked as a bridge, so the map
    // agrees with the object that is clicked.
    ASSERT_EQ(CWorld::AddToCell(bridge, -1, -1), 1);
    Planes().tileWord[TileIndex(20, 21)] = TileWord::kClassBridge;
    Select({m_unit});

    Pick(20, 21);
    bridge->AddRef();
    c.ClickObject(bridge);
    Pick(22, 21); // the bridge is not under the pointer
    bridge->AddRef();
    c.ClickObject(bridge);
    // With the pointer on the bridge the click becomes move 7 onto the tile, without a target
    // object. With the pointer at 22,21 it stays command 24, aimed at the object and carrying the
    // bridge's own tile 20,21.
    EXPECT_EQ(Orders(), (std::vector<std::string>{"7 20,21,0,0,0,0 p1 t-1 - n1", "24 20,21,0,0,0,0 p0 t-1 T n1"}));

    DeleteAllCellLists();
    WorldServices().objects = saved;
}

// Without bound services the command list is the live objects' own entries, merged and sorted
// in the panel's order (entries with a picture first, then by panel position); dead entries and
// objects that are not active add nothing.
TEST(DefaultCursorObjectQueries, CommandListMergesTheLiveActiveObjectsEntries)
{
    class COffering : public CActive {
    public:
        explicit COffering(std::vector<int32_t> offered) : commands(std::move(offered))
        {
            // Both flags make the object count as live. Clearing one of them further down is
            // enough to turn an entry into a dead one.
            SetFlagBits(ObjectFlag::Initialised | ObjectFlag::Alive);
        }
        void BuildCommandList(CCommandList& list) override
        {
            for (int32_t command : commands) {
                CCommandListEntry entry;
                entry.command = command;
                // Gives positions 3, 5 and 1 to commands 7, 5 and 9. By position alone the order
                // would be 9, 7, 5; only command 7 has a picture, which moves it to the front and
                // gives 7, 9, 5.
                entry.optionFlags = 10 - command; // panel position
                entry.valueData = command == 7 ? 70 : -1;
                list.Update(entry);
            }
        }
        std::vector<int32_t> commands;
    };
    auto* first = new COffering({7, 5});
    auto* dead = new COffering({3});
    dead->ClearFlagBits(ObjectFlag::Initialised);
    auto* second = new COffering({9, 5});
    // A live object that is not a CActive has no command list to build. It adds no command but
    // keeps its place in the array.
    auto* plain = new CGameObject;
    plain->SetFlagBits(ObjectFlag::Initialised);
    CObjectRefArray objects;
    for (CGameObject* object : std::initializer_list<CGameObject*>{first, dead, second, plain}) {
        objects.Add(object);
        // The array holds its own reference after Add, so giving up the creating one leaves the
        // array as the only owner.
        object->Release();
    }
    ICursorObjectQueries defaults;
    CCommandList list;
    CCommandListEntry stale;
    // An entry left from an earlier build. It is missing from the expected result, so building the
    // list must empty it first.
    stale.command = 200;
    list.Update(stale);
    defaults.BuildCommandList(list, objects);
    std::vector<int32_t> commands;
    for (int32_t i = 0; i < list.GetCount(); ++i)
        commands.push_back(list[i].command);
    // Command 5 is offered by two objects and appears once, and command 3 of the dead object does
    // not appear.
    EXPECT_EQ(commands, (std::vector<int32_t>{7, 9, 5}));
    EXPECT_EQ(objects.GetCount(), 3) << "the dead entry was dropped";
}

} // namespace

} // namespace order_state_test
