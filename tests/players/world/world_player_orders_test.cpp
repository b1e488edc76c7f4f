/*
 * Checks how a world player holds queued commands and carries them out on its next tick. Some
 * commands go to the selected objects, some to handlers of the player or world player, and some
 * are refused. Recording classes replace those handlers with ones that append a line of text, so a
 * test can compare the order of steps as well as their content. The usual path is to build a
 * command, pass it to Queue with a selection, call Tick, and then compare logs, fields or
 * statistics. Queueing alone delivers nothing, so an expectation placed before Tick sees the old
 * state.
 */
#include "tests/players/players_fixture.h"

#include "objects/designs/unit_design.h"
#include "players/player_object_services.h"
#include "players/tech/player_tech.h"

#include <functional>

namespace playertest::world_player_orders_test {
namespace {

// A player that records the commands the world player passes on to it.
class RecordingPlayer : public CPlayer {
public:
    void AddResearch(int32_t id) override { Log("add research " + std::to_string(id)); }
    void CancelResearch(int32_t id) override { Log("cancel research " + std::to_string(id)); }
    void ToggleResearchPause(int32_t id) override { Log("pause research " + std::to_string(id)); }
    void RemoveDesign(int32_t id) override { Log("remove design " + std::to_string(id)); }
    // Both ids go into the line in argument order, so a swapped pair would fail the comparison.
    void MoveDesignAfter(int32_t id, int32_t anchor) override
    {
        Log("move design " + std::to_string(id) + " after " + std::to_string(anchor));
    }
    void SetEnemy(int a, int b) override { Log("enemy " + std::to_string(a) + " " + std::to_string(b)); }
    void SetNeutral(int a, int b) override { Log("neutral " + std::to_string(a) + " " + std::to_string(b)); }
    void ProposeAlliance(int a, int b) override { Log("propose " + std::to_string(a) + " " + std::to_string(b)); }
    void AnswerAlliance(int a, int b, int accept) override
    {
        Log("answer " + std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(accept));
    }
    // Only the command's number is logged; its other fields and the world player argument leave no
    // trace here.
    void OnWorldPlayerCommand(const CCommand& command, CWorldPlayer*) override
    {
        Log("building order " + std::to_string(command.GetNumber()));
    }
    void CancelBuildingOrder(int world, int32_t ref) override
    {
        Log("cancel building order " + std::to_string(world) + " " + std::to_string(ref));
    }
    // The result is fixed at 1 and the design is not looked at, so the log shows that the call
    // came, not what it carried.
    int32_t RegisterDesign(const CUnitDesign&) override
    {
        Log("register design");
        return 1;
    }
    void UpdateDesign(const CUnitDesign&) override { Log("update design"); }
    void Log(const std::string& line) { log.push_back(line); }
    std::vector<std::string> log;
};

// A world player that records the steps that belong to other parts of the player; its platoon
// step and a handler can queue a further order while the order step runs.
class RecordingWorldPlayer : public CWorldPlayer {
public:
    // The direction is what tells drops apart in the log, so a test must give each drop a
    // different one.
    void LaunchDrop(const SPendingDrop& drop) override { log.push_back("drop " + std::to_string(drop.direction)); }
    void ProcessStoreQueue() override { log.push_back("store queue"); }
    int RotateFormation(const CCommand&, CObjectRefArray& objects, int clockwise) override
    {
        log.push_back("rotate " + std::to_string(clockwise) + " " + std::to_string(objects.GetCount()));
        return 1;
    }
    int DistributeMoveOrder(const CCommand&, CObjectRefArray& objects) override
    {
        log.push_back("distribute " + std::to_string(objects.GetCount()));
        return 1;
    }
    // Logs first and runs the hook afterwards, so an order queued by the hook is added while the
    // world player is still in the middle of its order step.
    void FormPlatoon(CObjectRefArray& objects) override
    {
        log.push_back("platoon " + std::to_string(objects.GetCount()));
        // Calling an empty std::function throws std::bad_function_call, and most tests leave the
        // hook unset.
        if (onFormPlatoon)
            onFormPlatoon();
    }
    void ProcessTalkQueue() override { log.push_back("talk"); }
    // The tick number is logged to show that Tick hands on the value it was given.
    void AIPlayerTick(uint32_t tick) override { log.push_back("computer player " + std::to_string(tick)); }
    std::vector<std::string> log;
    std::function<void()> onFormPlatoon;
};

// Platoons that finish when told to.
class FakePlatoons : public CPlayerObjectServices {
public:
    // A result of 0 tells the world player that the platoon is finished, and 1 keeps it. The
    // platoon is recorded before the answer, so finished ones appear in the list too.
    int PlatoonWorldTick(CGameObject* platoon, uint32_t) override
    {
        ticked.push_back(platoon);
        return platoon == finishing ? 0 : 1;
    }
    std::vector<CGameObject*> ticked;
    CGameObject* finishing = nullptr;
};

// Sets up a recording player in slot 1, ties the recording world player to it and to world slot 0,
// and enters a second player in slot 4. Those slot numbers recur as literal bytes in commands and
// as 1 << 4 in ally masks, so changing a slot means changing them as well.
class OrdersTest : public PlayersTest {
protected:
    void SetUp() override
    {
        PlayersTest::SetUp();
        EnterWorld(0, 0, 0, 64, 64);
        // The player in slot 1 (the fixture's tear-down removes and deletes it).
        me = new RecordingPlayer();
        me->Setup(1 << 1, 1, 0, 1, 1, "me");
        GameRecord().players[1] = me;
        // The world player is a member of the fixture, so it has to be tied to its player by hand;
        // the commands meant for the player arrive at this owner.
        worldPlayer.SetOwner(me);
        worldPlayer.SetWorld(GetWorldSlot(0), 0);
        other = EnterPlayer(4);
    }
    void TearDown() override
    {
        // The lists are let go first, while the player in slot 1 still exists; the base tear-down
        // deletes that player.
        worldPlayer.ReleaseLists();
        PlayersTest::TearDown();
    }
    // Queues a command for the objects (none for an empty list) and releases the caller's
    // reference to the command.
    void Queue(CCommand* command, std::vector<CActive*> objects = {})
    {
        // This selection is gone when the function returns, before any later tick, so a pending
        // order cannot rely on the caller's array.
        CObjectRefArray selection;
        for (CActive* object : objects)
            selection.Add(object);
        CObjectRefArray* list = &selection;
        worldPlayer.QueueOrder(command, &list);
        // The tick still reads the command after this release, so the pending order has to hold a
        // reference of its own.
        command->Release();
    }

public:
    // Public because the table of player commands calls it through an OrdersTest reference; a test
    // class derived from the fixture cannot reach a protected member that way.
    CCommand* Command(uint16_t number, std::vector<uint8_t> bytes = {}, int32_t parameter = 0)
    {
        CCommand* command = MakeCommand(number);
        int i = 0;
        // Bytes are filled from index 0, and those not given keep what MakeCommand left. The list
        // must not be longer than m_bytes, as nothing here checks it.
        for (uint8_t b : bytes)
            command->m_bytes[i++] = b;
        command->m_parameter = parameter;
        return command;
    }

protected:
    RecordingPlayer* me = nullptr;
    RecordingWorldPlayer worldPlayer;
    CPlayer* other = nullptr;
};

// Five objects leave the order at different moments: one is already out when the order is queued,
// one dies and one changes owner before the tick, and two receive it.
TEST_F(OrdersTest, AnOrderReachesTheLiveObjectsOfThePlayerOnTheNextTick)
{
    RecordingActive* a = MakeObject(&worldPlayer);
    RecordingActive* b = MakeObject(&worldPlayer);
    RecordingActive* diesBeforeTheTick = MakeObject(&worldPlayer);
    RecordingActive* givenAway = MakeObject(&worldPlayer);
    RecordingActive* deadWhenQueued = MakeObject(&worldPlayer);
    // Cleared before queueing, so QueueOrder itself drops this entry: five go in and four stay.
    deadWhenQueued->ClearFlagBits(ObjectFlag::Initialised);
    CObjectRefArray selection;
    for (CActive* object :
         {static_cast<CActive*>(a), static_cast<CActive*>(deadWhenQueued), static_cast<CActive*>(diesBeforeTheTick),
          static_cast<CActive*>(givenAway), static_cast<CActive*>(b)})
        selection.Add(object);
    CObjectRefArray* list = &selection;
    CCommand* command = Command(100);
    worldPlayer.QueueOrder(command, &list);
    command->Release();
    EXPECT_EQ(selection.GetCount(), 4); // the dead entry left the caller's list
    EXPECT_EQ(worldPlayer.hasPendingOrders, 1);
    diesBeforeTheTick->ClearFlagBits(ObjectFlag::Alive);
    // The object is alive and still in the queued selection, so only a look at its owner during
    // the tick can keep the order from it.
    givenAway->SetOwner(other->GetWorldPlayer(0));
    EXPECT_TRUE(a->received.empty());

    EXPECT_EQ(worldPlayer.Tick(9), 1);

    EXPECT_EQ(a->received, std::vector<int>{100});
    EXPECT_EQ(b->received, std::vector<int>{100});
    EXPECT_TRUE(diesBeforeTheTick->received.empty());
    EXPECT_TRUE(givenAway->received.empty());
    EXPECT_EQ(worldPlayer.hasPendingOrders, 0);
    EXPECT_TRUE(worldPlayer.pendingOrders.empty());
    // Order 100 adds no line of its own, which leaves the fixed steps of a tick in their sequence.
    EXPECT_EQ(worldPlayer.log, (std::vector<std::string>{"store queue", "talk", "computer player 9"}));
    worldPlayer.Tick(10);
    EXPECT_EQ(a->received.size(), 1u); // carried out once
}

TEST_F(OrdersTest, OrdersQueuedWhileTheOrdersAreCarriedOutWaitForTheNextTick)
{
    RecordingActive* unit = MakeObject(&worldPlayer);
    worldPlayer.onFormPlatoon = [&] { Queue(Command(101), {unit}); };
    // This order must come first: it leads to FormPlatoon, whose hook queues 101 while 100 is
    // still waiting in the same batch. If 101 joined the running batch, the unit would have both
    // after one tick.
    Queue(Command(332), {unit});
    Queue(Command(100), {unit});

    worldPlayer.Tick(1);
    EXPECT_EQ(unit->received, std::vector<int>{100}); // in the order given; 101 waits
    // The flag has to survive the tick; clearing it after the batch would leave 101 in the queue
    // with nothing to announce it.
    EXPECT_EQ(worldPlayer.hasPendingOrders, 1);
    worldPlayer.onFormPlatoon = nullptr;
    worldPlayer.Tick(2);
    EXPECT_EQ(unit->received, (std::vector<int>{100, 101}));
}

TEST_F(OrdersTest, ThePlayersOwnCommandsGoToTheirHandlersNotToTheObjects)
{
    RecordingActive* unit = MakeObject(&worldPlayer);
    // In turn these reach DistributeMoveOrder, RotateFormation with clockwise 1, RotateFormation
    // with clockwise 0, and FormPlatoon.
    for (uint16_t number : {7, 129, 130, 332})
        Queue(Command(number), {unit});
    Queue(Command(332)); // with an empty selection a player's command is still carried out
    Queue(Command(100)); // and any other is dropped
    CUnitDesign design;
    // Designs have queueing calls of their own but are carried out in the same tick, ending at the
    // player's RegisterDesign and UpdateDesign.
    worldPlayer.QueueDesignAdd(design);
    worldPlayer.QueueDesignChange(design);

    worldPlayer.Tick(0);

    EXPECT_TRUE(unit->received.empty());
    // "platoon 0" comes from the order with the empty selection. Order 100 had no objects either
    // and leaves no line.
    EXPECT_EQ(worldPlayer.log, (std::vector<std::string>{"store queue", "distribute 1", "rotate 1 1", "rotate 0 1",
                                                         "platoon 1", "platoon 0", "talk", "computer player 0"}));
    EXPECT_EQ(me->log, (std::vector<std::string>{"register design", "update design"}));
}

// Each case: the command, and what the player is told (nothing for a refused command).
struct SPlayerCommandCase {
    const char* what;
    // A function rather than a finished command, so each command is created only when its case
    // runs and Queue can release it straight away.
    std::function<CCommand*(OrdersTest&)> make;
    std::vector<std::string> expected;
};

TEST_F(OrdersTest, PlayerCommandsActOnlyWithValidPlayersResearchAndWorlds)
{
    auto cmd = [](uint16_t number, std::vector<uint8_t> bytes, int32_t parameter = 0) {
        // Captured by copy because the returned function outlives the parameters of cmd;
        // references to them would dangle.
        return [=](OrdersTest& t) { return t.Command(number, bytes, parameter); };
    };
    // The table pairs accepted values with ones just outside the range: kResearchCount is one past
    // the last research, and world 4 follows the accepted 3. Commands 340 to 342 need the player's
    // own slot, 1, in the first byte, while 343 needs it in the second. For 337 the anchor is read
    // lowest byte first: 04 03 02 01 becomes 0x01020304, which is 16909060.
    const std::vector<SPlayerCommandCase> cases = {
        {"research", cmd(333, {}, 2), {"add research 2"}},
        {"research past the table", cmd(333, {}, kResearchCount), {}},
        {"negative research", cmd(334, {}, -1), {}},
        {"cancel research", cmd(334, {}, 0), {"cancel research 0"}},
        {"pause research", cmd(335, {}, 1), {"pause research 1"}},
        {"remove design", cmd(336, {}, 9), {"remove design 9"}},
        {"move design", cmd(337, {0x04, 0x03, 0x02, 0x01}, 9), {"move design 9 after 16909060"}},
        {"enemy", cmd(340, {1, 4}), {"enemy 1 4"}},
        {"enemy for another player", cmd(340, {4, 1}), {}},
        {"neutral towards a player not in the game", cmd(341, {1, 5}), {}},
        {"neutral towards an index past the table", cmd(341, {1, 17}), {}},
        {"neutral towards itself", cmd(341, {1, 1}), {}},
        {"proposal", cmd(342, {1, 4}), {"propose 1 4"}},
        {"proposal in another's name", cmd(342, {0, 4}), {}},
        // An answer names the proposer first, then the answering player.
        {"answer", cmd(343, {4, 1, 0, 1}), {"answer 4 1 1"}},
        {"answer in another's name", cmd(343, {1, 4, 0, 1}), {}},
        {"building order", cmd(347, {}), {"building order 347"}},
        {"cancel building order",
         [](OrdersTest& t) {
             CCommand* c = t.Command(348, {3});
             // The reference travels in m_templateA and the world in the first byte: 0x20001 is 2
             // x 65536 + 1 = 131073, as the expected line shows.
             c->m_templateA = 0x20001;
             return c;
         },
         {"cancel building order 3 131073"}},
        {"cancel building order past the worlds", cmd(348, {4}), {}},
    };
    for (const SPlayerCommandCase& c : cases) {
        // Cleared for each case, since a refused command is recognised by an empty log.
        me->log.clear();
        Queue(c.make(*this));
        worldPlayer.Tick(0);
        EXPECT_EQ(me->log, c.expected) << c.what;
    }
}

TEST_F(OrdersTest, SwitchesAndTransportDirectionsKeepTheirLowBits)
{
    // A direction from 0 to 7 is stored in steps of 32, so 3 becomes 96.
    Queue(Command(352, {3}));
    Queue(Command(353, {9})); // 9 x 32 = 288 keeps 32
    // Orders 349 and 350 switch on the two pauses checked below; both are sent together, so the
    // test does not show which sets which.
    Queue(Command(349, {1}));
    Queue(Command(350, {1}));
    worldPlayer.Tick(0);
    EXPECT_EQ(worldPlayer.buildingsTransportDir, 96);
    EXPECT_EQ(worldPlayer.unitsTransportDir, 32);
    EXPECT_EQ(me->researchPaused, 1);
    EXPECT_EQ(me->productionPaused, 1);
    // The getters undo the scaling: 96 / 32 = 3 and 32 / 32 = 1.
    EXPECT_EQ(worldPlayer.GetBuildingsTransportDir(), 3);
    EXPECT_EQ(worldPlayer.GetUnitsTransportDir(), 1);
    Queue(Command(353, {8})); // 256 keeps 0; the buildings' direction stays
    worldPlayer.Tick(0);
    EXPECT_EQ(worldPlayer.unitsTransportDir, 0);
    EXPECT_EQ(worldPlayer.buildingsTransportDir, 96);
    // The setters of scripts wrap the same way, negative directions too.
    for (auto [direction, readBack] : {std::pair{3, 3}, {9, 1}, {-1, 7}, {8, 0}}) {
        // For -1 the product is -32, whose low eight bits are 224, and 224 / 32 reads back as 7.
        worldPlayer.SetUnitsTransportDir(direction);
        // The buildings get one step more than the units, so a setter that wrote the other field
        // would be noticed. The expected value wraps too: for -1 the units read 7 and the
        // buildings (7 + 1) % 8 = 0.
        worldPlayer.SetBuildingsTransportDir(direction + 1);
        EXPECT_EQ(worldPlayer.GetUnitsTransportDir(), readBack) << direction;
        EXPECT_EQ(worldPlayer.GetBuildingsTransportDir(), (readBack + 1) % 8) << direction;
    }
}

// A building (by class) that other commands can aim at.
class Building : public RecordingActive {
public:
    // The class id is what the shield order goes by, so a plain RecordingActive owned by the same
    // player does not count as a building.
    uint32_t GetClassId() const override { return ClassId::Building; }
};

TEST_F(OrdersTest, ShieldsAndMountsAreBoughtOnlyForTheWorldPlayersOwnBuildings)
{
    Building* own = MakeObject<Building>(&worldPlayer);
    Building* foreign = MakeObject<Building>(other->GetWorldPlayer(0));
    RecordingActive* unit = MakeObject(&worldPlayer);
    // Shield level -1 removes a shield, which counts as an upgrade in the owner's statistics.
    for (CActive* target : {static_cast<CActive*>(own), static_cast<CActive*>(foreign), static_cast<CActive*>(unit)}) {
        CCommand* command = Command(339, {}, -1);
        // The building is named by the command's target, not by the selection, which stays empty
        // here.
        command->SetTarget(target);
        Queue(command);
    }
    worldPlayer.Tick(0);
    // Three orders were carried out and one counted: the foreign building and the unit were passed
    // over.
    EXPECT_EQ(worldPlayer.statistics.words[17], 1);
    EXPECT_EQ(other->GetWorldPlayer(0)->statistics.words[17], 0);
}

// Order 351 buys every live building of both of the player's building lists the best shield its
// technology offers where that is better than the building's own, at the difference of the
// prices; it does nothing while the technology offers no shield.
TEST_F(OrdersTest, TheShieldsOrderBuysEveryBuildingTheBestShieldItCanTake)
{
    // The record of a shield level is found at kShields plus the level, so level 1 is kShields +
    // 1.
    constexpr int32_t kBunker = 0x00060000, kShields = 0x00070000;
    objtest::FakeRecord& bunker = services.AddRecord(kBunker, "Bunker", "unit", int32_t(ClassId::Active));
    bunker.numbers[16] = 100;
    // Ties the bunker to its shield records by the id of level 0; the next number sets the highest
    // level it can take.
    bunker.numbers[27] = kShields;
    bunker.numbers[28] = 2; // levels 0 to 2
    const int32_t prices[] = {100, 250, 400};
    for (int i = 0; i < 3; ++i)
        services.AddRecord(kShields + i, "Shield", "").numbers = {{0, prices[i]}, {1, 10 * (i + 1)}, {2, 0x104}};
    std::vector<Building*> buildings;
    const auto make = [&](bool attached) {
        auto* b = new Building();
        EXPECT_EQ(b->InitFromTemplate(kBunker), 1);
        // These buildings are made with new and not by MakeObject, so the test sets their flags
        // and owner itself.
        b->SetFlagBits(ObjectFlag::Initialised | ObjectFlag::Placed | ObjectFlag::Alive);
        b->SetOwner(&worldPlayer);
        // The two calls fill different building lists, and the order has to walk both.
        if (attached)
            worldPlayer.AddSecondaryBuilding(nullptr, b, 0, 0);
        else
            worldPlayer.AddBuilding(b, 0);
        buildings.push_back(b);
        return b;
    };
    Building* own = make(false);
    Building* attached = make(true);
    Building* gone = make(false);
    Building* best = make(false);
    gone->ClearFlagBits(ObjectFlag::Initialised); // taken out of the game
    me->money = 10000;

    Queue(Command(351));
    worldPlayer.Tick(0);
    EXPECT_EQ(me->money, 10000) << "no shield on offer";

    // The technology offers level 1 only, so that is the best available although the bunker could
    // take level 2.
    me->tech->shieldTypes.Insert(kShields + 1);
    // Bought before the money is noted, so whatever this purchase costs stays out of the sum
    // checked below.
    best->BuyShield(1);
    const int32_t before = me->money;
    Queue(Command(351));
    worldPlayer.Tick(0);
    EXPECT_EQ(own->GetShieldType(), 1);
    EXPECT_EQ(attached->GetShieldType(), 1) << "attached buildings take it too";
    EXPECT_NE(gone->GetShieldType(), 1) << "an object out of the game is passed over";
    EXPECT_EQ(best->GetShieldType(), 1);
    // Neither building had a shield, so each pays the full price of level 1: 2 x 250 = 500.
    EXPECT_EQ(me->money, before - 2 * prices[1]) << "one shield for each of the two that lacked it";

    for (Building* b : buildings) {
        b->ClearFlagBits(ObjectFlag::Alive);
        // Gives up the reference that came from creating the building with new in this test.
        b->Release();
    }
}

TEST_F(OrdersTest, MoneyGoesOnlyToAlliesInThisWorldAndNeverMoreThanThereIs)
{
    CPlayer* noWorldPlayer = EnterPlayer(6);
    noWorldPlayer->ReleaseWorldPlayerLists(0);
    struct SCase {
        const char* what;
        // A bit mask of player slots: bit 4, or 1 << 4, makes the player in slot 4 an ally.
        uint16_t allies;
        int32_t money;
        int canGive;
        uint8_t to;
        int32_t amount;
        // What is expected to change hands: it must leave the giver, reach slot 4 and appear in
        // the statistics of both sides.
        int32_t given;
    } cases[] = {
        {"to an ally", 1 << 4, 500, 1, 4, 200, 200},
        {"more than there is", 1 << 4, 150, 1, 4, 200, 150},
        {"without money", 1 << 4, 0, 1, 4, 200, 0},
        {"a negative amount", 1 << 4, 500, 1, 4, -50, 0},
        {"to a player who is no ally", 0, 500, 1, 4, 200, 0},
        {"when giving is switched off", 1 << 4, 500, 0, 4, 200, 0},
        {"to an empty slot", 1 << 5, 500, 1, 5, 200, 0},
        {"past the player table", 0xFFFF, 500, 1, 200, 200, 0},
    };
    for (const SCase& c : cases) {
        // Giver, receiver and both statistics are set afresh for each case, because an earlier
        // gift would otherwise add to the sums.
        me->allyMask = c.allies;
        me->money = c.money;
        me->canGiveMoney = c.canGive;
        other->money = 0;
        worldPlayer.statistics.Reset();
        other->GetWorldPlayer(0)->statistics.Reset();
        // The first byte names the receiver and the parameter the amount. With 150 in hand and 200
        // asked for, 150 is given and the giver ends at 0.
        Queue(Command(345, {c.to}, c.amount));
        worldPlayer.Tick(0);
        EXPECT_EQ(other->money, c.to == 4 ? c.given : 0) << c.what;
        EXPECT_EQ(me->money, c.money - c.given) << c.what;
        // One gift is counted in two words on each side: 12 and 3 for the giver, 2 and 0 for the
        // receiver.
        EXPECT_EQ(worldPlayer.statistics.words[12], c.given) << c.what;
        EXPECT_EQ(worldPlayer.statistics.words[3], c.given) << c.what;
        EXPECT_EQ(other->GetWorldPlayer(0)->statistics.words[2], c.to == 4 ? c.given : 0) << c.what;
        EXPECT_EQ(other->GetWorldPlayer(0)->statistics.words[0], c.to == 4 ? c.given : 0) << c.what;
    }
}

TEST_F(OrdersTest, UnitsGoToAnAllyOnlyWhenTheyArePlacedOwnUnitsThatFit)
{
    class Unit : public RecordingActive {
    public:
        uint32_t GetClassId() const override { return ClassId::Unit; }
    };
    Unit* given = MakeObject<Unit>(&worldPlayer);
    Unit* offMap = MakeObject<Unit>(&worldPlayer);
    // Still alive and owned by the player, so being off the map is the one thing that holds this
    // unit back.
    offMap->ClearFlagBits(ObjectFlag::Placed);
    Unit* notMine = MakeObject<Unit>(other->GetWorldPlayer(0));
    RecordingActive* notAUnit = MakeObject(&worldPlayer);
    me->allyMask = 1 << 4;
    // All four go in a single order, which shows that an unsuitable object is skipped without
    // stopping the transfer of the others.
    Queue(Command(344, {4}), {given, offMap, notMine, notAUnit});
    worldPlayer.Tick(0);
    CWorldPlayer* receiver = other->GetWorldPlayer(0);
    EXPECT_EQ(given->GetOwner(), receiver);
    EXPECT_EQ(offMap->GetOwner(), &worldPlayer);
    EXPECT_EQ(notAUnit->GetOwner(), &worldPlayer);

    // A receiver whose civil units group is full takes nothing that weighs.
    class Weighing : public RecordingWorldPlayer {
    public:
        int32_t GetCivilWeight(CGameObject*) override { return 10; }
    };
    Weighing weighing;
    weighing.SetOwner(me);
    // With a limit of 100 and 95 in use, a weight of 10 would make 105, which is too much. With 90
    // in use it makes exactly 100, which still fits.
    other->civilUnitsLimit = {1, 100, 95};
    EXPECT_EQ(weighing.CanReceiveUnit(offMap, receiver), 0);
    other->civilUnitsLimit = {1, 100, 90};
    // The unit is off the map and is accepted here, so CanReceiveUnit does not test placement; the
    // order does that separately.
    EXPECT_EQ(weighing.CanReceiveUnit(offMap, receiver), 1);
    // The fixture's tear-down releases the lists of its own world player only, so this local one
    // needs its own call.
    weighing.ReleaseLists();
}

TEST_F(OrdersTest, AFailingObjectIsTakenOutAndTheOthersStillGetTheOrder)
{
    // The failing object stands between two good ones, so the test shows both that earlier
    // deliveries stand and that the walk goes on.
    RecordingActive* before = MakeObject(&worldPlayer);
    RecordingActive* failing = MakeObject(&worldPlayer);
    RecordingActive* after = MakeObject(&worldPlayer);
    // The exception has to be caught inside the tick for each object; if it left Tick, the last
    // object would get nothing and the test would fail.
    failing->throwOnReceive = true;
    Queue(Command(100), {before, failing, after});
    worldPlayer.Tick(0);
    EXPECT_EQ(before->received, std::vector<int>{100});
    EXPECT_EQ(after->received, std::vector<int>{100});
    // The object that threw loses its Alive flag, so later orders pass it over.
    EXPECT_FALSE(failing->HasFlags(ObjectFlag::Alive));
}

TEST_F(OrdersTest, DropsAreLaunchedAfterTheirTicksAndFinishedPlatoonsLeaveAtOnce)
{
    // The first number is the ticks left and the second the direction that appears in the log. The
    // waiting drop sits between two that are due, so taking out a launched entry must not make the
    // walk skip the next one.
    worldPlayer.pendingDrops.Add({0, 1, {}, -1});
    worldPlayer.pendingDrops.Add({2, 2, {}, -1});
    worldPlayer.pendingDrops.Add({0, 3, {}, -1});
    FakePlatoons platoons;
    ProgramContext().Bind<CPlayerObjectServices>(&platoons);
    RecordingActive* finishing = MakeObject(&worldPlayer);
    RecordingActive* staying = MakeObject(&worldPlayer);
    // Entry 4 holds the platoons. The array is created with new because the world player disposes
    // of it when the last platoon leaves.
    worldPlayer.lists[4] = new CObjectRefArray();
    worldPlayer.lists[4]->Add(finishing);
    worldPlayer.lists[4]->Add(staying);
    platoons.finishing = finishing;

    worldPlayer.Tick(0);
    EXPECT_EQ(worldPlayer.log[0], "drop 1");
    EXPECT_EQ(worldPlayer.log[1], "drop 3");
    // The first platoon finishes and is removed during the walk, yet the second must still get its
    // tick.
    EXPECT_EQ(platoons.ticked, (std::vector<CGameObject*>{finishing, staying}));
    ASSERT_NE(worldPlayer.lists[4], nullptr);
    EXPECT_EQ(worldPlayer.lists[4]->GetCount(), 1);
    // Emptied between ticks so that log[0] is the first step of the next one: a launched drop if
    // one is due, otherwise the store queue.
    worldPlayer.log.clear();
    worldPlayer.Tick(0);
    EXPECT_EQ(worldPlayer.log[0], "store queue"); // the second drop has one tick left
    worldPlayer.log.clear();
    worldPlayer.Tick(0);
    EXPECT_EQ(worldPlayer.log[0], "drop 2"); // queued with 2 ticks left: launched on the third tick
    EXPECT_EQ(worldPlayer.pendingDrops.GetCount(), 0);
    platoons.finishing = staying;
    worldPlayer.Tick(0);
    EXPECT_EQ(worldPlayer.lists[4], nullptr); // the last platoon took the list with it
    // The bound object is local to this test, so it is unbound before it goes out of scope;
    // otherwise the context would keep a dangling pointer into tear-down and later tests.
    ProgramContext().Bind<CPlayerObjectServices>(nullptr);
}

} // namespace
} // namespace playertest::world_player_orders_test
