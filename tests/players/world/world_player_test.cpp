/*
 * Exercises the state a world player keeps for itself: its binding to an owner and a world, its
 * reservations against the owner's limits, its saved form, and what is dropped when its lists are
 * released or a world leaves. Fill puts a value in the parts that are saved, SaveWorldPlayer turns
 * the object into bytes, and LoadWorldPlayer builds a new object from them or returns null. The
 * round-trip and damage tests chain these helpers, while the release test uses Fill alone. A
 * loaded world player belongs to the caller, who must release it.
 */
#include "tests/players/players_fixture.h"

#include "core/io/streams/memory_stream.h"
#include "core/io/saved/object_stream.h"
#include "objects/designs/unit_design.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>

namespace playertest {
namespace {

// Copies the array into a std::vector so that a single EXPECT_EQ compares length, order and
// contents, and prints both sides on a mismatch.
std::vector<int32_t> Values(const CDynArray<int32_t>& array)
{
    return std::vector<int32_t>(array.begin(), array.end());
}

// Starts with 5, 312 and 400 already disabled, so binding has to merge 310 to 325 between them in
// sorted order without adding 312 twice. Binding to the same owner a second time must change
// nothing.
TEST_F(PlayersTest, BindingToAnOwnerKeepsTheDisabledCommandsASetAndTheGateAtTheWorldsCentre)
{
    CPlayer player;
    player.Setup(1 << 6, 0, 0, 2, 0, nullptr);
    CWorldPlayer worldPlayer;
    worldPlayer.disabledCommands.Add(5);
    worldPlayer.disabledCommands.Add(312);
    worldPlayer.disabledCommands.Add(400);
    worldPlayer.SetOwner(&player);
    worldPlayer.SetOwner(&player);

    std::vector<int32_t> expected = {5};
    for (int32_t n = 310; n <= 325; ++n)
        expected.push_back(n);
    expected.push_back(400);
    EXPECT_EQ(Values(worldPlayer.disabledCommands), expected);
    // The index is the position of the owner's single bit: 1 << 6 gives 6.
    EXPECT_EQ(worldPlayer.playerIndex, 6);
    EXPECT_EQ(worldPlayer.sightShareMask, 1 << 6);

    // An owner with no bit at all counts as player 0.
    CPlayer none;
    none.playerBit = 0;
    worldPlayer.SetOwner(&none);
    EXPECT_EQ(worldPlayer.playerIndex, 0);

    CWorld* world = EnterWorld(1, 16, 32, 64, 64);
    worldPlayer.SetWorld(world, 2);
    EXPECT_EQ(worldPlayer.GetWorldIndex(), 1);
    EXPECT_EQ(worldPlayer.worldRole, 2);
    // Half the world's size is added to its corner: 16 + 64 / 2 = 48 and 32 + 64 / 2 = 64. A gate
    // computed without the corner would be at 32, 32.
    EXPECT_EQ(worldPlayer.gateTile, (SMarkPosition{48, 64, 0}));
    CWorld outside;
    worldPlayer.SetWorld(&outside, 0); // a world that is not in play
    EXPECT_EQ(worldPlayer.GetWorldIndex(), -1);
}

// The three values of a limit group are its enabled flag, its limit and its current count. A
// reservation returns how many units it granted and raises the count by that many; a release
// lowers it.
TEST_F(PlayersTest, ReservationsFitTheOwnersLimitGroups)
{
    CPlayer player;
    CWorldPlayer worldPlayer;
    worldPlayer.SetOwner(&player);
    player.militaryUnitsLimit = {1, 100, 60};
    // 60 + 40 reaches the limit of 100 exactly, so the whole request is granted and the next
    // single unit is not. Releasing 30 then leaves 70.
    EXPECT_EQ(worldPlayer.ReserveMilitaryUnits(40), 40);
    EXPECT_EQ(worldPlayer.ReserveMilitaryUnits(1), 0); // full
    worldPlayer.ReleaseMilitaryUnits(30);
    EXPECT_EQ(player.militaryUnitsLimit.count, 70);
    // The room would come to 10 - 25 = -15; the result must be 0 and not a negative grant.
    player.civilBuildingsLimit = {1, 10, 25}; // counted past its limit: no room at all
    EXPECT_EQ(worldPlayer.ReserveCivilBuildings(0), 0);
    player.civilUnitsLimit = {0, 10, 25}; // disabled: every reservation passes, nothing counted
    EXPECT_EQ(worldPlayer.ReserveCivilUnits(500), 500);
    // A release from a disabled group must leave the count alone too, or it would fall from 25 to
    // 20 although the 500 were never added.
    worldPlayer.ReleaseCivilUnits(5);
    EXPECT_EQ(player.civilUnitsLimit.count, 25);
}

// The stream reports its buffer through data and length, which are read after Detach has finished
// the writing. The buffer comes from the C heap, hence std::free; the caller gets a copy of its
// own.
std::vector<uint8_t> SaveWorldPlayer(CWorldPlayer* worldPlayer)
{
    void* data = nullptr;
    int length = 0;
    CObjectStream writer(std::make_unique<CMemoryStream>(&data, &length, kStreamWrite));
    writer.WriteReference(worldPlayer);
    EXPECT_EQ(writer.Detach(), 1);
    std::vector<uint8_t> bytes(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + length);
    std::free(data);
    return bytes;
}

// Takes the bytes by value because the stream wants a pointer to writable memory. The vector
// outlives the reader that works on it.
CWorldPlayer* LoadWorldPlayer(std::vector<uint8_t> bytes)
{
    CRefPersistent* loaded = nullptr;
    void* data = bytes.data();
    int length = static_cast<int>(bytes.size());
    CObjectStream reader(std::make_unique<CMemoryStream>(&data, &length, kStreamRead));
    reader.ReadReference(&loaded);
    // A failed load can still have produced an object, so that partial object is released here and
    // callers see only null or a complete world player.
    if (reader.EndLoad() != 1 && loaded != nullptr) {
        loaded->Release();
        loaded = nullptr;
    }
    return dynamic_cast<CWorldPlayer*>(loaded);
}

// A world player with something in every part of its saved form.
void Fill(CWorldPlayer& worldPlayer, CActive* unit, CActive* building)
{
    // Bit and index have to agree, here 1 << 3 and 3, because a saved form in which they differ is
    // refused on loading.
    worldPlayer.playerBit = 1 << 3;
    worldPlayer.playerIndex = 3;
    worldPlayer.sightShareMask = 0x18;
    worldPlayer.spiedByMask = 0x40;
    worldPlayer.worldRole = 1;
    worldPlayer.worldIndex = -1;
    worldPlayer.lists[1] = new CObjectRefArray();
    worldPlayer.lists[1]->Add(building);
    worldPlayer.lists[5] = new CObjectRefArray();
    // The same unit also goes into the unassigned units, the queued order and the units awaiting
    // store, so the round trip can show that shared references come back as one object.
    worldPlayer.lists[5]->Add(unit);
    worldPlayer.buildingNumbers.push_back({PlayersTest::kUnitTemplate, {3, 5}});
    worldPlayer.buildingNumbers.push_back({-1, {1}});
    worldPlayer.talkPack.playerTicks[4] = 77;
    worldPlayer.lastTalkTick = 99;
    worldPlayer.talkQueue.Add({6, {1, 2, -1}, 40});
    worldPlayer.unassignedUnits.Add(unit);
    CCommand* command = new CCommand(100);
    command->m_parameter = 42;
    command->SetTarget(building);
    CObjectRefArray selection;
    selection.Add(unit);
    CObjectRefArray* list = &selection;
    worldPlayer.QueueOrder(command, &list);
    // The queued order keeps the command alive, so the reference from its creation is given up
    // here.
    command->Release();
    CUnitDesign design;
    design.price = 250;
    worldPlayer.QueueDesignAdd(design);
    worldPlayer.inResults = 0;
    worldPlayer.statistics.words[7] = 8;
    worldPlayer.pickCounter = 2;
    worldPlayer.disabledCommands.Add(17);
    worldPlayer.buildingRecyclePercents[18] = 90;
    worldPlayer.defaultUnitsRecyclePercent = 25;
    worldPlayer.startAreaRadius = 40;
    worldPlayer.pendingDrops.Add({3, 2, {10, 11, 0}, PlayersTest::kUnitTemplate});
    worldPlayer.buildingsTransportDir = 64;
    worldPlayer.unitsTransportDir = 96;
    worldPlayer.unitsAwaitingStore.Add(unit);
    // The reference is taken by hand for the pointer stored in activeGate on the next line.
    building->AddRef();
    worldPlayer.activeGate = building;
    worldPlayer.gateTile = {5, 6, 1};
}

TEST_F(PlayersTest, AWorldPlayerComesBackFromItsSavedFormInTheSameOrder)
{
    CWorldPlayer worldPlayer;
    Fill(worldPlayer, MakeObject(nullptr), MakeObject(nullptr));
    const std::vector<uint8_t> bytes = SaveWorldPlayer(&worldPlayer);

    CWorldPlayer* loaded = LoadWorldPlayer(bytes);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->playerIndex, 3);
    EXPECT_EQ(loaded->spiedByMask, 0x40);
    EXPECT_EQ(loaded->worldIndex, -1);
    for (int l = 0; l < CWorldPlayer::kLists; ++l)
        EXPECT_EQ(loaded->lists[l] != nullptr, l == 1 || l == 5) << l;
    ASSERT_EQ(loaded->buildingNumbers.size(), 2u);
    EXPECT_EQ(loaded->buildingNumbers[0].templateRef, kUnitTemplate);
    EXPECT_EQ(loaded->buildingNumbers[0].numbers, (std::vector<int32_t>{3, 5}));
    EXPECT_EQ(loaded->buildingNumbers[1].templateRef, -1);
    EXPECT_EQ(loaded->buildingNumbers[1].numbers, (std::vector<int32_t>{1}));
    EXPECT_EQ(loaded->talkPack.playerTicks[4], 77);
    ASSERT_EQ(loaded->talkQueue.GetCount(), 1);
    // A negative coordinate has to keep its sign through the stream.
    EXPECT_EQ(loaded->talkQueue[0].position.z, -1);
    ASSERT_EQ(loaded->pendingOrders.size(), 2u);
    EXPECT_EQ(loaded->hasPendingOrders, 1);
    EXPECT_EQ(loaded->pendingOrders[0].command->GetNumber(), 100);
    // Compares pointers, not contents: the order and list 5 must refer to the same loaded unit.
    // The next check does the same for the command's target and the active gate.
    EXPECT_EQ(loaded->pendingOrders[0].objects[0], loaded->lists[5]->GetData()[0]);
    EXPECT_EQ(loaded->pendingOrders[0].command->GetTarget(), loaded->activeGate);
    EXPECT_EQ(loaded->pendingOrders[1].kind, SPendingOrder::kDesignAdd);
    ASSERT_NE(loaded->pendingOrders[1].design, nullptr);
    EXPECT_EQ(loaded->pendingOrders[1].design->price, 250u);
    EXPECT_EQ(loaded->inResults, 0);
    EXPECT_EQ(loaded->statistics.words[7], 8);
    EXPECT_EQ(loaded->buildingRecyclePercents[18], 90);
    // Fill changes entry 18 only, so entry 0 comes back with the 50 of a new world player.
    EXPECT_EQ(loaded->buildingRecyclePercents[0], 50);
    EXPECT_EQ(loaded->pendingDrops[0].target.y, 11);
    EXPECT_EQ(loaded->pendingDrops[0].templateRef, kUnitTemplate);
    EXPECT_EQ(loaded->unitsTransportDir, 96);
    EXPECT_EQ(loaded->gateTile, (SMarkPosition{5, 6, 1}));
    // Saved again, loaded and saved once more, the bytes stay the same. (The first bytes differ
    // only in the objects' reference counts, which hold the fixture's references too.)
    const std::vector<uint8_t> again = SaveWorldPlayer(loaded);
    EXPECT_EQ(again.size(), bytes.size());
    CWorldPlayer* reloaded = LoadWorldPlayer(again);
    ASSERT_NE(reloaded, nullptr);
    EXPECT_EQ(SaveWorldPlayer(reloaded), again);
    for (CWorldPlayer* p : {loaded, reloaded}) {
        // Their objects are held by the world player only; the release frees them.
        p->Release();
    }
}

TEST_F(PlayersTest, ADamagedWorldPlayerIsRefused)
{
    // Each entry breaks one rule: disabled commands in ascending order, a world index within
    // range, and a player index that matches the player bit.
    const std::vector<std::function<void(CWorldPlayer&)>> damage = {
        [](CWorldPlayer& p) {
            p.disabledCommands.Add(330);
            p.disabledCommands.Add(320);
        },
        [](CWorldPlayer& p) { p.worldIndex = 4; }, [](CWorldPlayer& p) { p.playerIndex = 2; }, // its bit is 1 << 3
    };
    for (size_t i = 0; i < damage.size(); ++i) {
        CWorldPlayer worldPlayer;
        // Bit and index start out matching, so a refusal comes from the damage applied below and
        // not from this pair.
        worldPlayer.playerBit = 1 << 3;
        worldPlayer.playerIndex = 3;
        damage[i](worldPlayer);
        EXPECT_EQ(LoadWorldPlayer(SaveWorldPlayer(&worldPlayer)), nullptr) << i;
    }
    // A saved form cut anywhere is refused, never read past its end.
    CWorldPlayer worldPlayer;
    Fill(worldPlayer, MakeObject(nullptr), MakeObject(nullptr));
    const std::vector<uint8_t> bytes = SaveWorldPlayer(&worldPlayer);
    // Steps of 7 bytes sample the cut points, starting with an empty form. The full length is
    // never tried, since that one has to load.
    for (size_t cut = 0; cut < bytes.size(); cut += 7) {
        CWorldPlayer* loaded = LoadWorldPlayer(std::vector<uint8_t>(bytes.begin(), bytes.begin() + cut));
        EXPECT_EQ(loaded, nullptr) << cut;
    }
}

TEST_F(PlayersTest, ReleasingTheListsKeepsStatisticsCommandsAndPercents)
{
    CPlayer player;
    CWorldPlayer worldPlayer;
    worldPlayer.SetOwner(&player);
    Fill(worldPlayer, MakeObject(&worldPlayer), MakeObject(&worldPlayer));

    worldPlayer.ReleaseLists();

    for (CObjectRefArray* list : worldPlayer.lists)
        EXPECT_EQ(list, nullptr);
    EXPECT_EQ(worldPlayer.unassignedUnits.GetCount(), 0);
    EXPECT_TRUE(worldPlayer.pendingOrders.empty());
    EXPECT_EQ(worldPlayer.unitsAwaitingStore.GetCount(), 0);
    EXPECT_EQ(worldPlayer.activeGate, nullptr);
    EXPECT_EQ(worldPlayer.statistics.words[7], 8);
    // The 16 commands from 310 to 325 that SetOwner disabled, plus command 17 added by Fill.
    EXPECT_EQ(worldPlayer.disabledCommands.GetCount(), 17);
    EXPECT_EQ(worldPlayer.buildingRecyclePercents[18], 90);
    EXPECT_EQ(worldPlayer.talkQueue.GetCount(), 1);
    EXPECT_EQ(worldPlayer.pendingDrops.GetCount(), 1);
}

// One player has a world player in each of two worlds, and the one that stays holds references to
// an object of the world that goes. Only those references may disappear; the staying object keeps
// its place in the order and in the unassigned units.
TEST_F(PlayersTest, AWorldLeavingTakesItsObjectsOutOfTheOtherWorldsOrders)
{
    CWorld* first = EnterWorld(0, 0, 0, 64, 64);
    EnterWorld(1, 64, 0, 64, 64);
    CPlayer* player = EnterPlayer(2);
    // The checks after the removal still use player and there, so the player has to outlive the
    // first world.
    player->keepOnWorldRemoval = 1;
    CWorldPlayer* here = player->GetWorldPlayer(0);
    CWorldPlayer* there = player->GetWorldPlayer(1);
    RecordingActive* leaving = MakeObject(here);
    RecordingActive* staying = MakeObject(there);
    CObjectRefArray selection;
    selection.Add(leaving);
    selection.Add(staying);
    CObjectRefArray* list = &selection;
    CCommand* order = MakeCommand(100);
    there->QueueOrder(order, &list);
    CCommand* aimed = MakeCommand(101);
    aimed->SetTarget(leaving); // an order aimed at an object of the leaving world goes whole
    there->QueueOrder(aimed, &list);
    there->unassignedUnits.Add(leaving);
    there->unassignedUnits.Add(staying);
    order->Release();
    aimed->Release();

    RemoveWorld(first, 0);

    // The slot of the removed world is empty now, so here is not used past this point.
    EXPECT_EQ(player->GetWorldPlayer(0), nullptr);
    // Order 101 is gone although its selection also held the staying object, because its target
    // left. Order 100 has no such target and only loses the leaving object from its selection.
    ASSERT_EQ(there->pendingOrders.size(), 1u);
    EXPECT_EQ(there->pendingOrders[0].command->GetNumber(), 100);
    ASSERT_EQ(there->pendingOrders[0].objects.GetCount(), 1);
    EXPECT_EQ(there->pendingOrders[0].objects[0], staying);
    ASSERT_EQ(there->unassignedUnits.GetCount(), 1);
    EXPECT_EQ(there->unassignedUnits[0], staying);
}

} // namespace
} // namespace playertest
