// The interface actions 129-288 as the controller runs them, one table over the action ranges:
// what each one opens, toggles, selects or sends, through fakes of the panels, the placement
// cursor and the interface host; the hide mask's bits turn the masked actions off, and a key
// release fires the quick record only.

#include "interface/actions/shortcut_dispatch.h"
#include "interface/controller/unit_designer_factory.h"
#include "tests/interface/controller/orders/order_state_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace order_state_test {
namespace {

// The host's mini-map and panel switches, logged; the hide mask the test sets.
class CActionHost : public IInterfaceHost {
public:
    std::vector<std::string>& log;
    explicit CActionHost(std::vector<std::string>& l) : log(l) {}
    uint32_t mask = 0;
    uint32_t HideMask() override { return mask; }
    void ShowInterfaceMap(int shown) override { log.push_back("map " + std::to_string(shown)); }
    void ShowInterfacePanel(int shown) override { log.push_back("panel " + std::to_string(shown)); }
};

// The designers the actions open, logged.
class CDesigners : public IUnitDesignerFactory {
public:
    std::vector<std::string>& log;
    explicit CDesigners(std::vector<std::string>& l) : log(l) {}
    IScreenDialog* CreateUnitDesigner(int32_t mode, CGameObject*) override
    {
        log.push_back("designer " + std::to_string(mode));
        return nullptr;
    }
};

class InterfaceActionsTest : public OrderStateTest {
protected:
    void SetUp() override
    {
        OrderStateTest::SetUp();
        ProgramContext().Bind<IInterfaceHost>(&m_host);
        ProgramContext().Bind<IUnitDesignerFactory>(&m_designers);
        m_second = Make(ClassId::Unit, kLocal, 12, 12);
    }
    void TearDown() override
    {
        ProgramContext().Bind<IUnitDesignerFactory>(nullptr);
        ProgramContext().Bind<IInterfaceHost>(nullptr);
        OrderStateTest::TearDown();
    }
    // What one action did: the fakes' log, then the orders the world player queued.
    std::vector<std::string> Run(int32_t action, int pressed = 1)
    {
        Log();
        Controller().ExecuteAction(action, pressed, 1);
        std::vector<std::string> out = Log();
        for (const std::string& order : Orders())
            out.push_back("order " + order.substr(0, order.find(' ')));
        return out;
    }

    CActionHost m_host{m_log};
    CDesigners m_designers{m_log};
    COrderObject* m_second = nullptr;
};

TEST_F(InterfaceActionsTest, EachActionDoesWhatItsNumberSays)
{
    using V = std::vector<std::string>;
    struct SCase {
        int32_t action;
        V did;
    };
    const SCase cases[] = {
        // Two selected: the formation turns (no building preview is being placed).
        {129, {"order 129"}},
        {130, {"order 130"}},
        {131, {"dialog 18 0"}},
        {145, {"dialog 17 0"}},
        {146, {"dialog 17 1"}},
        {148, {"designer 0"}},
        {149, {"dialog 10 0"}},
        {150, {"designer 1"}},
        {151, {"dialog 11 0"}},
        {155, {"power network"}},
        {156, {"command selection"}},
        {157, {"extended command selection"}},
        {158, {"tunnel overlay"}},
        // The camera keys and 167-170 are polled or do nothing.
        {135, {}},
        {144, {}},
        {167, {}},
        {170, {}},
        {195, {"group list"}},
        {204, {"group list"}},
        {220, {"map 1"}},
        {221, {"panel 1"}},
        {233, {"tab 0"}},
        {237, {"tab 4"}},
        {238, {"tab 1"}},
        {239, {"tab 3"}},
        {240, {"scroll back"}},
        {241, {"scroll forward"}},
        {242, {}},
    };
    for (const SCase& c : cases) {
        Select({m_unit, m_second});
        EXPECT_EQ(Run(c.action), c.did) << "action " << c.action;
    }
}

TEST_F(InterfaceActionsTest, TheMaskTurnsItsActionsOffAndAReleaseFiresOnlyTheQuickRecord)
{
    Select({m_unit, m_second});
    struct SCase {
        uint32_t mask;
        int32_t action;
    } masked[] = {
        {0x01, 149}, {0x02, 148}, {0x04, 150}, {0x08, 151}, {0x40, 220}, {0x80, 220},
        {0x40, 221}, {0x100, 221},
    };
    for (const SCase& c : masked) {
        m_host.mask = c.mask;
        EXPECT_TRUE(Run(c.action).empty()) << "action " << c.action << " under mask " << c.mask;
    }
    m_host.mask = 0;

    // A building preview being placed turns instead of the formation.
    m_cursor->rotates = true;
    EXPECT_EQ(Run(129), std::vector<std::string>{"rotate"});
    EXPECT_EQ(Run(130), std::vector<std::string>{"rotate back"});
    m_cursor->rotates = false;

    // Releases: nothing but the quick record, which ends the quick recording it began.
    for (const int32_t action : {131, 145, 148, 171, 220, 233})
        EXPECT_TRUE(Run(action, 0).empty()) << "action " << action;
    const std::vector<std::string> began = Run(InterfaceAction::QuickRecord, 1);
    EXPECT_EQ(Controller().RecordingState(), 2);
    EXPECT_FALSE(began.empty());
    const std::vector<std::string> ended = Run(InterfaceAction::QuickRecord, 0);
    EXPECT_EQ(Controller().RecordingState(), 0);
    EXPECT_NE(std::find(ended.begin(), ended.end(), "quick off"), ended.end());
}

TEST_F(InterfaceActionsTest, RecordingKeysBeginRepeatAndEndAMacro)
{
    Select({m_unit, m_second});
    EXPECT_EQ(Run(InterfaceAction::Record), (std::vector<std::string>{"record on", "order 289"}));
    EXPECT_TRUE(Controller().IsRecording());
    // Cancel while recording only stops the recording.
    Log();
    Controller().Cancel();
    EXPECT_FALSE(Controller().IsRecording());
    EXPECT_EQ(SelectionCount(), 2);
    Orders();
    Run(InterfaceAction::Record);
    const std::vector<std::string> repeat = Run(InterfaceAction::Repeat);
    EXPECT_FALSE(Controller().IsRecording());
    EXPECT_FALSE(repeat.empty());
    // Repeat without a recording does nothing.
    EXPECT_TRUE(Run(InterfaceAction::Repeat).empty());
    EXPECT_FALSE(Run(InterfaceAction::Execute).empty());
}

TEST_F(InterfaceActionsTest, TheFormationKeyCyclesThroughTheFormations)
{
    Select({m_unit, m_second});
    std::vector<int> kinds;
    for (int i = 0; i < 6; ++i) {
        Run(InterfaceAction::CycleFormation);
        kinds.push_back(Controller().FormationKind());
    }
    // It comes back to where it started and turns the formation of the next angle command.
    EXPECT_EQ(kinds.front(), kinds[kinds.size() / 2]);
    Run(InterfaceAction::CycleFormation);
    const int kind = Controller().FormationKind();
    Controller().ExecuteAction(129, 1, 1);
    const std::vector<std::string> orders = Orders();
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_NE(orders[0].find(" p" + std::to_string(kind) + " "), std::string::npos) << orders[0];
}

// A key table of the test's own: each row a command, the fire flags and a key; every row's key
// matches whatever modifier is held (the bindings' own tests cover the modifiers and kinds).
class CKeyTable : public IShortcutKeys {
public:
    struct SRow {
        int32_t command;
        uint32_t fires;
        uint32_t key;
    };
    std::vector<SRow> rows;
    int32_t ActionCount() override { return int32_t(rows.size()); }
    int32_t ActionCommand(int32_t row) override { return rows[size_t(row)].command; }
    uint32_t ActionFlags(int32_t row) override { return rows[size_t(row)].fires; }
    uint32_t BoundKey(int32_t row) override { return rows[size_t(row)].key; }
    bool ShortcutMatchesKey(int32_t row, uint32_t key) override
    {
        return row >= 0 && row < ActionCount() && rows[size_t(row)].key == key;
    }
};

TEST_F(InterfaceActionsTest, AKeyRunsTheFirstRowThatFiresForItAnActionOrACommandButton)
{
    using namespace ShortcutFires;
    constexpr uint32_t kA = 0x1E, kB = 0x30, kC = 0x2E, kD = 0x20;
    CKeyTable table;
    table.rows = {
        {220, OnPress, kA},               // the mini-map
        {221, OnPress, kA},               // never reached with A: the row before takes it
        {172, OnPress | OnRelease, kB},   // the quick record, on press and release
        {7, OnPress, kC},                 // a unit command: its command button
        {10, OnPress, kD},                // a command the selection does not offer
    };
    ProgramContext().Bind<IShortcutKeys>(&table);
    Select({m_unit, m_second});
    m_queries.offered = {7};
    Controller().AfterSelectionChange(0, 0, 0);
    Log();
    const auto key = [&](uint32_t k, int pressed) {
        const int taken = Controller().DispatchShortcut(k, pressed);
        std::vector<std::string> did = Log();
        did.insert(did.begin(), taken != 0 ? "taken" : "not taken");
        Orders();
        return did;
    };
    using V = std::vector<std::string>;
    EXPECT_EQ(key(kA, 1), (V{"taken", "map 1"}));
    EXPECT_EQ(key(kA, 0), (V{"not taken"})) << "no row of A fires on release";
    EXPECT_EQ(key(kB, 1), (V{"taken", "quick on"}));
    EXPECT_EQ(key(kB, 0), (V{"taken", "quick off"}));
    EXPECT_EQ(key(kC, 1), (V{"taken", "button 0"}));
    EXPECT_EQ(key(kD, 1), (V{"not taken"})) << "a command the selection does not offer";
    // An offered command whose button is disabled leaves the key to the rows after it.
    TestAccess::CommandList(Controller())[0].stateB = 0;
    EXPECT_EQ(key(kC, 1), (V{"not taken"}));
    ProgramContext().Bind<IShortcutKeys>(&m_keys);
}

} // namespace
} // namespace order_state_test
