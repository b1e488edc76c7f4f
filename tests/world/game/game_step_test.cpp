/*
 * Drives the game step tick by tick and checks when it saves, which flags it hands out and in what
 * order it calls its parts. A test puts the game record into a state, sets the tick count just
 * below the number of interest and calls GameStep, which in a running game acts on the count after
 * raising it by one. Results come from the fixture's fakes: the shared call log, the save ticks
 * kept by the flow fake and the flags kept by each player.
 */
#include "tests/world/game_fixture.h"

#include <climits>

namespace worldtest {
namespace {

using GameStepTest = GameTest;

TEST_F(GameStepTest, AutoSaveRunsEveryPeriodOfGameTicks)
{
    GameRecord().state = eGameSingle;
    // The period is 5 minutes * 60 * 20 ticks = 6000. The one step beyond 12000 shows that a save
    // is not repeated on the tick after it.
    for (int i = 0; i < 12001; ++i)
        GameStep(0);
    EXPECT_EQ(flow.autoSaves, (std::vector<uint32_t>{6000, 12000}));
}

TEST_F(GameStepTest, AutoSaveOffSettingsNeverSave)
{
    struct SCase {
        int32_t enabled;
        int32_t minutes;
        uint32_t rate;
    };
    const SCase cases[] = {{0, 5, 20}, {1, 0, 20}, {1, 5, 0}, {1, -5, 20}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.minutes);
        AutoSaveSettings() = {c.enabled, c.minutes};
        pacing.gameRate = c.rate;
        GameRecord().state = eGameSingle;
        // Starting from 0 makes each case pass tick 6000, where 5 minutes at rate 20 would save.
        GameRecord().tickCount = 0;
        flow.autoSaves.clear();
        for (int i = 0; i < 6000; ++i)
            GameStep(0);
        EXPECT_TRUE(flow.autoSaves.empty());
    }
}

TEST_F(GameStepTest, AutoSavePeriodNeverWrapsToZeroOrASmallValue)
{
    // 447393 minutes at 160 ticks a second is 4294972800 ticks: wrapped to 32 bits that would be
    // 5504, an autosave every few minutes.
    EXPECT_EQ(AutoSavePeriodTicks(447393, 160), UINT32_MAX);
    EXPECT_EQ(AutoSavePeriodTicks(INT32_MAX, 160), UINT32_MAX);
    EXPECT_EQ(AutoSavePeriodTicks(5, 20), 6000u);
    // A negative time gives period 0, which stands for no autosave.
    EXPECT_EQ(AutoSavePeriodTicks(-1, 20), 0u);

    AutoSaveSettings().minutes = 447393;
    pacing.gameRate = 160;
    GameRecord().state = eGameSingle;
    // The next tick is 5504, the first one at which the wrapped period would save.
    GameRecord().tickCount = 5503;
    GameStep(0);
    EXPECT_TRUE(flow.autoSaves.empty());
}

TEST_F(GameStepTest, TickFlagsFollowTheTickNumber)
{
    struct SCase {
        uint32_t tick;
        bool fullRefresh;
        uint32_t flags;
    };
    // 399 is 19 * 21, so both passes fall on it. 400 is a multiple of neither and has flags only
    // when a full refresh sets all three low bits.
    const SCase cases[] = {
        {1, false, 0},
        {19, false, eTickSlowPass},
        {21, false, eTickCellPass},
        {399, false, eTickSlowPass | eTickCellPass},
        {400, false, 0},
        {400, true, 7},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(TickFlagsFor(c.tick, c.fullRefresh), c.flags) << c.tick;

    // Through the game step: the players see the flags of the new tick number.
    CLoggingPlayer* player = EnterPlayer(0);
    GameRecord().state = eGameSingle;
    GameRecord().tickCount = 398;
    GameStep(0);
    EXPECT_EQ(player->tickFlags, (std::vector<uint32_t>{eTickSlowPass | eTickCellPass}));
}

TEST_F(GameStepTest, FullRefreshWaitsForAViewThatShowsAWorld)
{
    EnterWorld(0, 0, 0, 64, 64);
    CLoggingPlayer* player = EnterPlayer(0);
    GameRecord().state = eGameSingle;
    GameRecord().tickCount = 1;
    MarkWorldDirty();
    // No view shows a world yet, so the request stays pending and ticks 2, 3 and 4 all carry the
    // full flags.
    for (int i = 0; i < 3; ++i)
        GameStep(0);
    EXPECT_EQ(player->tickFlags, (std::vector<uint32_t>{7, 7, 7}));
    EXPECT_EQ(GameRecord().fullRefresh, 1);

    interfaceServices.currentView = 1;
    interfaceServices.viewSlot = 0;
    log.clear();
    GameStep(0);
    EXPECT_EQ(player->tickFlags.back(), 7u);
    EXPECT_EQ(GameRecord().fullRefresh, 0);
    EXPECT_EQ(std::count(log.begin(), log.end(), "map redraw"), 1);
    GameStep(0); // tick 6
    EXPECT_EQ(player->tickFlags.back(), 0u);
}

TEST_F(GameStepTest, GameStepRunsItsPartsInOrder)
{
    CWorld* first = EnterWorld(0, 0, 0, 64, 64);
    CWorld* second = EnterWorld(2, 64, 0, 64, 80);
    EnterPlayer(3);
    CLoggingPlayer* local = EnterPlayer(1);
    // The interface belongs to the world in slot 2 while the view shows slot 0, so the current
    // world during its update differs from the one left at the end.
    auto* gi = CreatePlayerInterface(local, 2);
    ASSERT_NE(gi, nullptr);
    interfaceServices.currentView = 0;
    interfaceServices.viewSlot = 0;
    GameRecord().state = eGameNetwork;
    GameRecord().tickCount = 20; // tick 21: the cell pass, and 21 is no multiple of 11
    // AddWorld left this at 1, and a pending refresh would turn the flags of tick 21 from 2 into
    // 7.
    GameRecord().fullRefresh = 0;
    log.clear();

    EXPECT_EQ(GameStep(0), 0);

    // Players tick in slot order, 1 before 3, although 3 was entered first.
    const CallLog expected = {"pending saves",   "campaign tick",  "unit counters",   "player tick 1 2",
                              "player tick 3 2", "world tick 0 2", "world tick 64 2", "interface update 2"};
    EXPECT_EQ(log, expected);
    EXPECT_EQ(static_cast<CLoggingInterface*>(gi)->currentAtUpdate, second);
    EXPECT_EQ(CurrentWorld(), first); // the viewed world at the end
    EXPECT_EQ(first->tickCount, 1);
    EXPECT_EQ(second->tickCount, 1);

    GameRecord().tickCount = 21;
    log.clear();
    GameStep(0);
    EXPECT_EQ(log.back(), "map refresh"); // tick 22
}

TEST_F(GameStepTest, MenuStateRunsOnlyTheInterfaceAndTheMapRefresh)
{
    EnterWorld(0, 0, 0, 64, 64);
    CLoggingPlayer* player = EnterPlayer(0);
    ASSERT_NE(CreatePlayerInterface(player, 0), nullptr);
    GameRecord().state = eGameEditor;
    GameRecord().tickCount = 8192;
    // The editor has its own counter: 9 becomes 10, then 11, and the map refresh falls on 11.
    GameRecord().editorTickCount = 9;
    log.clear();
    GameStep(0);
    GameStep(0);
    EXPECT_EQ(log, (CallLog{"interface update 0", "interface update 0", "map refresh"}));
    EXPECT_EQ(GameRecord().tickCount, 8192u);
    EXPECT_TRUE(player->tickFlags.empty());
}

// An object that counts its sight passes and ticks.
class CCountingObject : public CMapObject {
public:
    explicit CCountingObject(int x, int y)
    {
        m_position.x = static_cast<uint16_t>(x);
        m_position.y = static_cast<uint16_t>(y);
        m_position.z = 2048;
        SetFlagBits(ObjectFlag::Initialised | ObjectFlag::Alive);
    }
    void BeginSightPass(int) override { ++sightPasses; }
    int Tick(uint32_t) override
    {
        ++ticks;
        return 0;
    }
    int sightPasses = 0;
    int ticks = 0;
};

TEST_F(GameStepTest, ManyObjectsAreTickedOncePerStepAndSeenOnCellPasses)
{
    CWorld* world = EnterWorld(0, 0, 0, 64, 64);
    std::vector<CCountingObject*> objects;
    for (int i = 0; i < 1000; ++i) {
        // A tile is 256 units wide and the offset is at most 17 * 12 = 204, so no object leaves
        // its tile. The tile pair repeats after 64 objects, which puts 15 or 16 of them on each
        // tile used.
        auto* object = new CCountingObject((i * 37 % 64) * 256 + 17 * (i % 13), (i * 11 % 64) * 256 + 5);
        CWorld::AddToCell(object, -1, -1);
        objects.push_back(object);
    }
    // Without a view on the world the refresh request would stay pending, and every tick would run
    // a sight pass.
    interfaceServices.currentView = 0;
    interfaceServices.viewSlot = 0;
    GameRecord().state = eGameSingle;
    for (int i = 0; i < 42; ++i)
        GameStep(0);
    for (CCountingObject* object : objects) {
        EXPECT_EQ(object->ticks, 42);
        EXPECT_EQ(object->sightPasses, 3); // ticks 1 (full refresh of the new world), 21 and 42
    }
    EXPECT_EQ(world->tickCount, 42);
    // The removal has to leave the objects alive, since the loop after it still releases them.
    RemoveWorld(nullptr, 1);
    for (CCountingObject* object : objects)
        object->Release();
}

} // namespace
} // namespace worldtest
