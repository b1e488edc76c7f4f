// The common setup of a multiplayer game on every computer of a session: seats, races and
// readiness through the host, what the host refuses to relay and what nobody takes from a joined
// player, computer players named by their script's key and fetched when missing, the shared
// files, and the countdown and start with random positions and races alike everywhere.

#include "setup_fixture.h"
#include "support/fuzz.h"

namespace multiplayer_setup_test {

using namespace setuptest;

class MultiplayerSetupTest : public SetupFixture {};

TEST_F(MultiplayerSetupTest, TheHostSeatsEveryoneAndEveryComputerAgrees)
{
    StartSetup(3);
    EXPECT_EQ(SlotOfPeer(0, 0), 0);
    EXPECT_EQ(SlotOfPeer(0, 1), 1);
    EXPECT_EQ(SlotOfPeer(0, 2), 2);
    EXPECT_EQ(Table(1), Table(0));
    EXPECT_EQ(Table(2), Table(0));
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(SetupOf(i).HasGameType() && SetupOf(i).HasMap()) << i;
        EXPECT_EQ(SetupOf(i).Settings().options[5], 6) << i;
    }
}

// A host lists its game with the map's name while the game is set up; the host of a lobby game
// (which the lobby lists) publishes nothing until the game starts.
TEST_F(MultiplayerSetupTest, OnlyAHostOutsideTheLobbyListsItsMapDuringTheSetup)
{
    const auto published = [this] {
        SSessionDesc desc;
        EXPECT_EQ(Session(0).Peer()->GetApplicationDesc(&desc), PeerResult::kOk);
        return desc.gameData;
    };
    const int32_t options[kSetupOptions] = {1, 2, 3, 4, 5, 6};
    for (const bool lobby : {false, true}) {
        StartSetup(2);
        SSessionDesc cleared;
        ASSERT_EQ(Session(0).Peer()->GetApplicationDesc(&cleared), PeerResult::kOk);
        cleared.gameData.clear();
        ASSERT_EQ(Session(0).Peer()->SetApplicationDesc(cleared), PeerResult::kOk);
        Host().SetLobbyGame(lobby);
        Host().SendCompleteSettings(kGameType, kMap, options);
        Pump(3);
        const std::vector<uint8_t> data = published();
        if (lobby) {
            EXPECT_TRUE(data.empty());
        } else {
            ASSERT_GE(data.size(), 3u);
            EXPECT_EQ(data[0], 0);
            EXPECT_EQ(data[1], 'T'); // "Test map" in UTF-16
        }
    }
}

// What a joined player may ask the host for, and what a joined player sends to everybody that
// nobody may take from it.
TEST_F(MultiplayerSetupTest, OnlyTheHostChangesTheSetup)
{
    StartSetup(3);
    const uint32_t p1 = Session(1).LocalId(), p2 = Session(2).LocalId();
    SSlotMessage own{5, 2, SlotType::kHuman, p1, {}};
    SSlotMessage other{6, 0, SlotType::kHuman, p2, {}};
    SSlotMessage taken{0, 0, SlotType::kHuman, p1, {}}; // the host's seat
    SSlotMessage computer{7, 0, SlotType::kComputer, 3, nettest::MakeKey(50)};
    SSettingsMessage settings;
    settings.mask = SettingsMask::kRandomPositions | SettingsMask::kOptions | (1u << 16);
    settings.randomPositions = 1;
    settings.options[0] = 99;
    SStartMessage start;
    start.seed = 5;
    SStateMessage state;
    struct SCase {
        const char* what;
        std::vector<uint8_t> message;
        uint32_t to; // 0: everybody, else the host
    } cases[] = {
        {"another player's seat", BuildSlotMessage(other), Session(0).LocalId()},
        {"the host's seat", BuildSlotMessage(taken), Session(0).LocalId()},
        {"a computer player", BuildSlotMessage(computer), Session(0).LocalId()},
        {"a seat sent to all", BuildSlotMessage(other), 0},
        {"settings", BuildSettingsMessage(settings), 0},
        {"a start", BuildStartMessage(start), 0},
        {"a state", BuildStateMessage(state), 0},
        {"a countdown", BuildCountdownMessage(1), 0},
        {"another player's readiness", BuildReadyMessage(p2, true), 0},
        {"another player's readiness to the host", BuildReadyMessage(p2, true), Session(0).LocalId()},
    };
    const std::vector<std::string> before = Table(0);
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        Session(1).SendToPlayer(c.message.data(), static_cast<uint32_t>(c.message.size()), c.to);
        Pump(5);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(Table(i), before) << i;
            EXPECT_FALSE(SetupOf(i).CountdownRunning());
            EXPECT_FALSE(SetupOf(i).StartPending());
            EXPECT_EQ(SetupOf(i).Settings().randomPositions, 0);
            EXPECT_EQ(SetupOf(i).Settings().options[0], 1);
        }
    }
    // The player's own seat and readiness do go through the host, to everybody.
    Session(1).SendToPlayer(BuildSlotMessage(own).data(), 30, Session(0).LocalId());
    SetupOf(1).SendReady(true);
    Pump(6);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(SlotOfPeer(i, 1), 5) << i;
        EXPECT_EQ(SetupOf(i).Slot(5).race, 2);
        EXPECT_EQ(SetupOf(i).Readiness(), 1u << 5) << i;
    }
}

TEST_F(MultiplayerSetupTest, AHumanMovedByTheHostKeepsHisReadiness)
{
    StartSetup(3);
    SetupOf(2).SendReady(true);
    Pump(6);
    ASSERT_EQ(SetupOf(1).Readiness(), 1u << 2);
    Host().SendSlot(6, 1, SlotType::kHuman, Session(2).LocalId());
    Pump(4);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(SetupOf(i).Slot(2).type, SlotType::kOpen) << i;
        EXPECT_EQ(SlotOfPeer(i, 2), 6) << i;
        EXPECT_EQ(SetupOf(i).Readiness(), 1u << 6) << i;
    }
}

TEST_F(MultiplayerSetupTest, AComputerPlayersScriptIsNamedByItsKeyAndFetchedWhenMissing)
{
    StartSetup(3);
    const FileKey script = nettest::MakeKey(60);
    WriteKeyedFile(Files(0), "Scripts\\AIPlayers\\Clever.qso", script, nettest::RandomBytes(3000, 60), false);
    WriteKeyedFile(Files(1), "Scripts\\AIPlayers\\Clever.qso", script, nettest::RandomBytes(3000, 60), false);
    Host().SendSlot(4, 0, SlotType::kComputer, 3, script);
    ASSERT_TRUE(PumpUntil([&] { return received[2].size() == 1; }, 3000));
    EXPECT_EQ(received[2][0].key, script);
    EXPECT_TRUE(received[1].empty()); // it had the script
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(SetupOf(i).Slot(4).type, SlotType::kComputer);
        EXPECT_EQ(SetupOf(i).Slot(4).computer, script);
    }
    EXPECT_EQ(World(2).FileOfKey(script), "Scripts\\AIPlayers\\Clever.qso");
}

TEST_F(MultiplayerSetupTest, AMissingMapArrivesWithItsLand)
{
    // Peer 1 lacks the map and its land; it asks for the map, and the host sends both.
    StartSetup(2);
    const FileKey other = nettest::MakeKey(70), otherLand = nettest::MakeKey(71);
    WriteKeyedFile(Files(0), "Levels\\Other.mis", other, {1}, false);
    WriteKeyedFile(Files(0), "Levels\\Other.lnd", otherLand, {2}, false);
    World(0).maps.push_back(other);
    World(0).map.land = otherLand;
    SSettingsMessage change;
    change.mask = SettingsMask::kMap;
    change.map = other;
    Host().SendSettings(change);
    ASSERT_TRUE(PumpUntil([&] { return received[1].size() == 2; }, 3000));
    EXPECT_EQ(received[1][0].key, other);
    EXPECT_EQ(received[1][1].key, otherLand);
}

TEST_F(MultiplayerSetupTest, TheCountdownLocksTheSetupAndEveryComputerStartsTheSameGame)
{
    StartSetup(3, 4);
    // Random positions, and races: random, the second, and "any but the second".
    SSettingsMessage random;
    random.mask = SettingsMask::kRandomPositions;
    random.randomPositions = 1;
    Host().SendSettings(random);
    Host().SendSlot(0, 0, SlotType::kHuman, Session(0).LocalId());
    SetupOf(1).SendSlot(1, 2, SlotType::kHuman, Session(1).LocalId());
    SetupOf(2).SendSlot(2, 5, SlotType::kHuman, Session(2).LocalId());
    Host().SendSlot(3, 0, SlotType::kComputer, 3, nettest::MakeKey(80));
    Pump(8);
    // Not everybody is ready, and one ready player is not enough either.
    EXPECT_FALSE(Host().PressStart());
    SetupOf(1).SendReady(true);
    Pump(6);
    EXPECT_FALSE(Host().PressStart());
    SetupOf(2).SendReady(true);
    Pump(6);
    ASSERT_TRUE(Host().PressStart());
    EXPECT_FALSE(Host().PressStart());
    // Changes are ignored from now on.
    Pump(1);
    ASSERT_TRUE(PumpUntil([&] { return SetupOf(2).CountdownRunning(); }, 100));
    SetupOf(2).SendReady(false);
    Pump(5);
    EXPECT_EQ(Host().Readiness() & (1u << 2), 1u << 2);
    ASSERT_TRUE(PumpUntil([&] { return Host().StartPending(); }, 12000));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(setups[static_cast<size_t>(i)]->view.counts, (std::vector<uint32_t>{1, 2, 3, 4, 5, 6})) << i;
    Host().OnScreenTimer();
    ASSERT_EQ(World(0).started.size(), 1u);
    ASSERT_TRUE(PumpUntil([&] { return SetupOf(1).StartPending() && SetupOf(2).StartPending(); }, 50));
    SetupOf(1).OnScreenTimer();
    SetupOf(2).OnScreenTimer();
    for (int i = 1; i < 3; ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(World(i).started.size(), 1u);
        EXPECT_EQ(SetupOf(i).Seed(), Host().Seed());
        const SSetupRows& a = World(0).started[0];
        const SSetupRows& b = World(i).started[0];
        for (int r = 0; r < 16; ++r) {
            EXPECT_EQ(a.rows[r].kind, b.rows[r].kind) << r;
            EXPECT_EQ(a.rows[r].race, b.rows[r].race) << r;
            EXPECT_EQ(a.rows[r].playerId, b.rows[r].playerId) << r;
            EXPECT_EQ(b.rows[r].local, b.rows[r].playerId == Session(i).LocalId() && b.rows[r].playerId != 0);
        }
        EXPECT_TRUE(Session(i).IsGameRunning());
    }
    // Every seat is somewhere among the four rows; the races follow the choices.
    const SSetupRows& rows = World(0).started[0];
    int humans = 0, computers = 0;
    for (int r = 0; r < 4; ++r) {
        const SSetupRows::SRow& row = rows.rows[r];
        if (row.kind == SSetupRows::kComputer)
            ++computers;
        else if (row.kind < 16)
            ++humans;
        if (row.playerId == Session(1).LocalId()) {
            EXPECT_EQ(row.race, 2);
        }
        if (row.playerId == Session(2).LocalId()) {
            EXPECT_NE(row.race, 2);
        }
        EXPECT_GE(row.race, 1);
        EXPECT_LE(row.race, 3);
    }
    EXPECT_EQ(humans, 3);
    EXPECT_EQ(computers, 1);
    // The session is closed to newcomers and listed as started.
    EXPECT_NE(Session(0).Status() & SessionStatus::kClosedToNewcomers, 0u);
}

TEST_F(MultiplayerSetupTest, RacesOfAGameTypeWithoutChoiceComeFromTheStartPositions)
{
    StartSetup(2, 3);
    for (int i = 0; i < 2; ++i)
        World(i).choose = false;
    SSetupRows rows;
    ASSERT_TRUE(Host().BuildMissionRows(7, &rows));
    EXPECT_EQ(rows.rows[0].race, 1);
    EXPECT_EQ(rows.rows[1].race, 2);
    EXPECT_EQ(rows.rows[2].kind, SSetupRows::kEmpty);
    EXPECT_EQ(rows.rows[15].kind, SSetupRows::kEmpty);
    // A map without a used position for the local player's seat gives no game.
    World(0).map = SSetupMap{};
    EXPECT_FALSE(Host().BuildMissionRows(7, &rows));
}

TEST_F(MultiplayerSetupTest, MutatedSetupMessagesFromAJoinedPlayer)
{
    StartSetup(3);
    const std::vector<std::string> before = Table(0);
    const int seatBefore = SlotOfPeer(0, 2);
    const std::vector<testsupport::Bytes> seeds = {
        BuildSlotMessage({3, 1, SlotType::kHuman, Session(2).LocalId(), {}}),
        BuildSlotMessage({4, 1, SlotType::kComputer, 3, nettest::MakeKey(9)}),
        BuildSettingsMessage(SSettingsMessage{}),
        BuildStartMessage(SStartMessage{}),
        BuildStateMessage(SStateMessage{}),
        BuildHelloMessage({nettest::MakeKey(1), nettest::MakeKey(2)}),
        BuildFileRequestMessage(kMap),
        BuildReadyMessage(Session(2).LocalId(), true),
        BuildCountdownMessage(3),
    };
    testsupport::FuzzReader(seeds, 2000, [&](const uint8_t* data, size_t size) {
        Session(2).SendToPlayer(data, static_cast<uint32_t>(size), 0);
        Pump(1);
    });
    Pump(50);
    // Nothing a joined player sends changes the table but its own seat and readiness.
    for (int i = 0; i < kSetupSlots; ++i)
        if (i != SlotOfPeer(0, 2) && i != seatBefore) {
            EXPECT_EQ(Table(0)[static_cast<size_t>(i)].substr(0, 2), before[static_cast<size_t>(i)].substr(0, 2)) << i;
        }
    EXPECT_FALSE(Host().CountdownRunning());
    EXPECT_FALSE(SetupOf(1).CountdownRunning());
    EXPECT_EQ(Table(1), Table(0));
}

TEST(SetupMessagesTest, EveryMessageReadsBackAndDamagedOnesAreRefused)
{
    SSlotMessage slot{14, 7, SlotType::kComputer, 5, nettest::MakeKey(3)};
    SSlotMessage readSlot;
    ASSERT_TRUE(ReadSlotMessage(BuildSlotMessage(slot).data(), 30, &readSlot));
    EXPECT_EQ(readSlot.computer, slot.computer);
    slot.slot = 15;
    EXPECT_FALSE(ReadSlotMessage(BuildSlotMessage(slot).data(), 30, &readSlot));
    SStartMessage start;
    start.seed = 77;
    start.slots[3] = {SlotType::kHuman, 0x1234, 2, {}};
    SStartMessage readStart;
    std::vector<uint8_t> bytes = BuildStartMessage(start);
    ASSERT_TRUE(ReadStartMessage(bytes.data(), static_cast<uint32_t>(bytes.size()), &readStart));
    EXPECT_EQ(readStart.slots[3].occupant, 0x1234u);
    EXPECT_FALSE(ReadStartMessage(bytes.data(), static_cast<uint32_t>(bytes.size() - 1), &readStart));
    std::vector<FileKey> keys;
    bytes = BuildHelloMessage({nettest::MakeKey(1), nettest::MakeKey(2)});
    ASSERT_TRUE(ReadHelloMessage(bytes.data(), static_cast<uint32_t>(bytes.size()), &keys));
    EXPECT_EQ(keys.size(), 2u);
    WriteU32(bytes.data() + 16, 3); // a count beyond the keys
    EXPECT_FALSE(ReadHelloMessage(bytes.data(), static_cast<uint32_t>(bytes.size()), &keys));
    uint32_t count = 0;
    EXPECT_FALSE(ReadCountdownMessage(BuildCountdownMessage(7).data(), 8, &count));
}

} // namespace multiplayer_setup_test
