/*
 * Checks how worlds, players and the player interface enter and leave the slots of the game
 * record, and whom the game tells about it. Worlds come in through AddWorld and leave through
 * RemoveWorld; players and interfaces are built on top of a world, so tests enter the world first.
 * Each change is followed in two places: the slots and bounds of the record, and the call log,
 * whose order is part of what is checked. The entering helpers clear the log, so it holds only
 * what the tested call announced.
 */
#include "tests/world/game_fixture.h"

namespace worldtest {
namespace {

using WorldSlotsTest = GameTest;

TEST_F(WorldSlotsTest, AddWorldChecksSlotAndRectangle)
{
    struct SCase {
        STileRect rect;
        int slot;
        int expected;
    };
    const SCase cases[] = {
        {{0, 0, 64, 80}, 1, 1},    {{8, 0, 72, 80}, 1, 0}, // not on the 16-tile grid
        {{192, 0, 272, 80}, 1, 0},                         // beyond the planes
        {{0, 0, 64, 80}, 4, 0},                            // no such slot
        {{0, 0, 64, 80}, -1, 0},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.rect.left);
        auto* world = new CWorld();
        world->rect = c.rect;
        // Both values are set to something the call has to change, so the checks below cannot pass
        // on leftovers.
        ResultsData().missionResult = 9;
        GameRecord().fullRefresh = 0;
        EXPECT_EQ(AddWorld(world, c.slot, 0), c.expected);
        // Even a refused world empties the results and asks for a full refresh.
        EXPECT_EQ(ResultsData().missionResult, 0);
        EXPECT_EQ(GameRecord().fullRefresh, 1);
        if (c.expected) {
            EXPECT_EQ(GetWorldSlot(c.slot), world);
            EXPECT_EQ(CurrentWorld(), world);
            // An accepted world belongs to the game and leaves through RemoveWorld. A refused one
            // stays with the caller, who has to delete it.
            RemoveWorld(world, 1);
        } else {
            delete world;
        }
    }
}

TEST_F(WorldSlotsTest, AddWorldRefusesATakenSlotAndAWorldAlreadyEntered)
{
    CWorld* first = EnterWorld(0, 0, 0, 64, 64);
    CWorld* second = MakeWorld(64, 0, 64, 64);
    // The two refusals have separate causes: slot 0 is taken, and then a free slot is offered to a
    // world that already has one. Neither may disturb the slots.
    EXPECT_EQ(AddWorld(second, 0, 0), 0);
    EXPECT_EQ(AddWorld(first, 1, 0), 0);
    EXPECT_EQ(GetWorldSlot(0), first);
    EXPECT_EQ(GetWorldSlot(1), nullptr);
    delete second;
}

TEST_F(WorldSlotsTest, AddWorldAnnouncesInOrderAndKeepsTheBounds)
{
    EnterWorld(0, 0, 0, 64, 64);
    EnterPlayer(0);
    EnterPlayer(5);
    ASSERT_NE(CreatePlayerInterface(GetPlayerSlot(0), 0), nullptr);
    log.clear();
    // The new world covers columns 128 to 191 and rows 64 to 143. Together with the first one the
    // bounds become 0,0 to 192,144, including the gap that belongs to neither world.
    CWorld* extra = MakeWorld(128, 64, 64, 80);
    ASSERT_EQ(AddWorld(extra, 2, 0), 1);
    const CallLog expected = {"player 0 world player 1", "player 5 world player 1", "interface world activated",
                              "view world added", "bind world players"};
    EXPECT_EQ(log, expected); // the map already shows a world
    EXPECT_EQ(GameRecord().worldBounds, (STileRect{0, 0, 192, 144}));
    // Players who were there before the world each get a world player for it.
    EXPECT_NE(GetPlayerSlot(5)->GetWorldPlayer(2), nullptr);
}

TEST_F(WorldSlotsTest, RemovingTheCurrentWorldMakesTheLastRemainingOneCurrent)
{
    CWorld* a = EnterWorld(0, 0, 0, 64, 64);
    EnterWorld(1, 64, 0, 64, 64);
    CWorld* c = EnterWorld(2, 128, 0, 64, 64);
    CWorld* d = EnterWorld(3, 192, 0, 64, 64);
    // Entering a world makes it the current one, so the first is selected again before the
    // removals.
    SetCurrentWorld(a);
    EXPECT_EQ(RemoveWorld(d, 0), 1); // not the current one
    EXPECT_EQ(CurrentWorld(), a);
    EXPECT_EQ(RemoveWorld(a, 0), 1);
    // Slots 1 and 2 remain, and the higher one is chosen. The bounds shrink to these two worlds,
    // columns 64 to 192.
    EXPECT_EQ(CurrentWorld(), c);
    EXPECT_EQ(GameRecord().worldBounds, (STileRect{64, 0, 192, 64}));
    // A null world removes all that are left. With nothing left to remove the result is 0.
    EXPECT_EQ(RemoveWorld(nullptr, 0), 1);
    EXPECT_EQ(CurrentWorld(), nullptr);
    EXPECT_EQ(RemoveWorld(nullptr, 0), 0);
}

TEST_F(WorldSlotsTest, RemovingAWorldAnnouncesItThenRemovesPlayersNotKept)
{
    CWorld* main = EnterWorld(0, 0, 0, 64, 64);
    EnterWorld(1, 64, 0, 64, 80);
    // Players 1 and 6 are entered without the keep flag and player 4 with it. All three are told
    // that the world goes, but only 1 and 6 are deleted, even though a second world is still
    // there.
    EnterPlayer(1, 0);
    EnterPlayer(4, 1);
    EnterPlayer(6, 0);
    ASSERT_EQ(RemoveWorld(main, 0), 1);
    const CallLog expected = {
        "mission reset 0",         "map hide world",          "view forget world",       "camera forget world",
        "player 1 leaves world 0", "player 4 leaves world 0", "player 6 leaves world 0",
        "map clear player", // the map was drawn for player 1
        "frame view remove 1",     "player deleted 1",        "frame view remove 6",     "player deleted 6"};
    EXPECT_EQ(log, expected);
    EXPECT_EQ(GetPlayerSlot(1), nullptr);
    EXPECT_NE(GetPlayerSlot(4), nullptr);
    // The kept player loses its world player in the removed world and keeps the one in slot 1.
    EXPECT_EQ(GetPlayerSlot(4)->GetWorldPlayer(0), nullptr);
    EXPECT_NE(GetPlayerSlot(4)->GetWorldPlayer(1), nullptr);
}

TEST_F(WorldSlotsTest, RemovePlayerOnlyFromItsOwnSlot)
{
    CLoggingPlayer* player = EnterPlayer(3);
    // This player was never entered. Its index first points at a slot held by someone else and
    // then outside the slots, so RemovePlayer has to compare the player itself and check the
    // range.
    CLoggingPlayer stray(log);
    stray.playerIndex = 3;
    EXPECT_EQ(RemovePlayer(&stray), 0);
    stray.playerIndex = 20;
    EXPECT_EQ(RemovePlayer(&stray), 0);
    EXPECT_EQ(GetPlayerSlot(3), player);
    // A refused removal must not announce anything.
    EXPECT_TRUE(log.empty());
    stray.playerIndex = -1;
    EXPECT_EQ(RemovePlayer(player), 1);
    EXPECT_EQ(GetPlayerSlot(3), nullptr);
}

TEST_F(WorldSlotsTest, CreatePlayerObjectRefusesBadIndexTakenSlotAndFailedSetup)
{
    EXPECT_EQ(CreatePlayerObject(16, 0, 0, 1, 0, 0, "x"), nullptr);
    EXPECT_EQ(CreatePlayerObject(-1, 0, 0, 1, 0, 0, "x"), nullptr);
    // This works for one creation only, as the fake clears the flag when it makes the player. The
    // slot must stay empty afterwards, or the next creation would be refused as taken.
    players.failNextSetup = true;
    EXPECT_EQ(CreatePlayerObject(2, 0, 0, 1, 0, 0, "x"), nullptr);
    EXPECT_EQ(GetPlayerSlot(2), nullptr);

    CPlayer* player = CreatePlayerObject(2, 0, 33, 16, 1, 1, "Ann");
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->playerType, 2);
    EXPECT_EQ(player->playerBit, 1 << 2);
    EXPECT_EQ(player->race, 33);
    EXPECT_EQ(player->keepOnWorldRemoval, 1);
    EXPECT_EQ(map.player, player);
    EXPECT_EQ(CreatePlayerObject(2, 0, 0, 1, 0, 0, "again"), nullptr);
    EXPECT_EQ(GetPlayerSlot(2), player);
}

TEST_F(WorldSlotsTest, WorldAtTileUsesHalfOpenRectangles)
{
    CWorld* a = EnterWorld(0, 0, 0, 64, 80);
    CWorld* b = EnterWorld(1, 64, 0, 64, 80);
    struct SCase {
        int x;
        int y;
        CWorld* expected;
    };
    // The right and bottom edges are outside: the first world ends at column 63 and row 79, so
    // (64, 0) already belongs to its neighbour and (0, 80) to no world.
    const SCase cases[] = {{0, 0, a},         {63, 79, a},      {64, 0, b},      {127, 79, b},
                           {128, 0, nullptr}, {0, 80, nullptr}, {-1, 0, nullptr}};
    for (const SCase& c : cases)
        EXPECT_EQ(WorldAtTile(c.x, c.y), c.expected) << c.x << "," << c.y;
}

TEST_F(WorldSlotsTest, ViewWorldNeedsAViewWithACamera)
{
    CWorld* world = EnterWorld(1, 0, 0, 64, 64);
    // An index of -1 asks for the current view.
    EXPECT_EQ(GetViewWorld(-1), nullptr); // no current view
    interfaceServices.currentView = 2;
    interfaceServices.viewSlot = 1;
    EXPECT_EQ(GetViewWorld(-1), world);
    EXPECT_EQ(GetViewWorld(2), world);
    // The fake knows a slot only for its current view and answers -1 for others, which must give
    // no world.
    EXPECT_EQ(GetViewWorld(3), nullptr);
    interfaceServices.viewSlot = 0; // the camera shows an empty slot
    EXPECT_EQ(GetViewWorld(2), nullptr);
}

TEST_F(WorldSlotsTest, EditorWorldReplacesEveryWorldOrFallsBackToTheFrontEnd)
{
    EnterWorld(0, 0, 0, 64, 64);
    GameRecord().state = eGameEditor;
    // Both sides are multiples of 16, so the new world is accepted; it takes slot 0 from the old
    // one, and the editor state is kept.
    CWorld* world = CreateEditorWorld(128, 96);
    ASSERT_NE(world, nullptr);
    EXPECT_EQ(GetWorldSlot(0), world);
    EXPECT_EQ(world->rect, (STileRect{0, 0, 128, 96}));
    EXPECT_EQ(GameRecord().state, eGameEditor);

    // 100 is 6 * 16 + 4. The old worlds are already gone when this fails, so no editor world
    // remains and the game has to return to the front end.
    EXPECT_EQ(CreateEditorWorld(100, 96), nullptr); // off the 16-tile grid
    EXPECT_EQ(GetWorldSlot(0), nullptr);
    EXPECT_EQ(GameRecord().state, eGameFrontEnd);
    EXPECT_FALSE(pacing.threadRunning);
}

TEST_F(WorldSlotsTest, InterfaceForAPlayerBecomesTheRecordsOnlyWhenThereIsNone)
{
    EnterWorld(0, 0, 0, 64, 64);
    CLoggingPlayer* player = EnterPlayer(0);
    IGameInterface* first = CreatePlayerInterface(player, 0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(GameRecord().interface, first);
    EXPECT_EQ(first->ControlledWorldPlayer(), player->GetWorldPlayer(0));
    EXPECT_EQ(log, (CallLog{"interface activated", "lay out"}));
    IGameInterface* second = CreatePlayerInterface(player, 0);
    EXPECT_EQ(GameRecord().interface, first);
    // The record did not take the second interface, so the test owns it. The first is deleted
    // through the record.
    delete second;
    EXPECT_EQ(DeleteGameInterface(), 1);
    EXPECT_EQ(DeleteGameInterface(), 0);
}

TEST_F(WorldSlotsTest, TheLocalInterfaceIsReusedForAnotherWorldPlayer)
{
    EnterWorld(0, 0, 0, 64, 64);
    EnterWorld(1, 64, 0, 64, 64);
    CLoggingPlayer* player = EnterPlayer(0);
    IGameInterface* first = AttachLocalInterface(player, 0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(GameRecord().interface, first) << "made when there is none";
    log.clear();
    // The existing interface is bound to the world player in slot 1. A deletion would show up in
    // the log, because the fake logs its destructor.
    EXPECT_EQ(AttachLocalInterface(player, 1), first);
    EXPECT_EQ(first->ControlledWorldPlayer(), player->GetWorldPlayer(1));
    EXPECT_EQ(log, (CallLog{"interface activated", "lay out"})) << "bound again, nothing deleted";
    // Without a player there is nothing to attach, and the interface already in the record stays.
    EXPECT_EQ(AttachLocalInterface(nullptr, 0), nullptr);
    EXPECT_EQ(GameRecord().interface, first);
    EXPECT_EQ(DeleteGameInterface(), 1);
}

} // namespace
} // namespace worldtest
