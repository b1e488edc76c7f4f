/*
 * Gives multiplayer setup tests a running session in which each peer has its own fake world, view
 * and setup object. StartSetup builds these peer by peer on the sessions of the base fixture and
 * routes the session callbacks into the setup. Then the host seats itself and sends the settings
 * before the others open their screens, with a Pump after each step to move the messages along.
 * Tests change the world's fields to steer a peer and read the outcome from Table, SlotOfPeer and
 * the recorded starts and counts. Index i means the same peer in `peers`, `received` and `setups`.
 */
#pragma once
// Sessions whose peers each keep a multiplayer setup over a fake world (a map of chosen start
// positions, races, the files of the peer's own file system) and a view that records what it was
// asked to show.

#include "net/file_transfer_fixture.h"
#include "screens/multiplayer/multiplayer_setup.h"

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

namespace setuptest {

// StartSetup writes one file under each of these keys for every peer; kMap is also the only entry
// in a new world's `maps`.
inline const FileKey kGameType = nettest::MakeKey(101);
inline const FileKey kMap = nettest::MakeKey(102);
inline const FileKey kLand = nettest::MakeKey(103);

// Answers from its public fields, so a test can change them between steps. `files` must be set
// before ReadMap meets a listed key or FileOfKey is called.
class CFakeSetupWorld final : public ISetupWorld {
public:
    bool ReadMap(const FileKey& key, SSetupMap* out) override
    {
        // A map needs both an entry in `maps` and a file in this peer's file system. Taking away
        // either one makes the read fail with *out untouched.
        if (std::find(maps.begin(), maps.end(), key) == maps.end() || FileOfKey(key).empty())
            return false;
        *out = map;
        return true;
    }
    std::string FileOfKey(const FileKey& key) override
    {
        CRefString name;
        // The lookup's result is not checked here: a name left empty comes back as an empty
        // string, which ReadMap takes as a missing file.
        files->GetNameByKey(&name, key.data());
        return name.GetText();
    }
    bool PlayersChooseRaces(const FileKey&) override { return choose; }
    std::vector<int> PlayableRaces() override { return races; }
    std::vector<FileKey> ComputerPlayers() override { return {}; }
    std::vector<FileKey> SharedFiles() override { return shared; }
    bool StartGame(const SSetupRows& rows) override
    {
        // Keeps a copy of the rows for each start, so a test can count the starts and see what
        // each was given.
        started.push_back(rows);
        return true;
    }

    // Not owned; StartSetup points it at the peer's entry in the base fixture.
    CFileSystem* files = nullptr;
    SSetupMap map; // every map of `maps` has these start positions and land
    std::vector<FileKey> maps = {kMap};
    bool choose = true;
    std::vector<int> races = {1, 2, 3};
    std::vector<FileKey> shared;
    std::vector<SSetupRows> started;
};

class CRecordingView final : public ISetupView {
public:
    void OnCountdown(uint32_t count) override { counts.push_back(count); }
    std::vector<uint32_t> counts;
};

// The setup is declared last so that it is destroyed first, while the world and view it was given
// still exist.
struct SSetupPeer {
    CFakeSetupWorld world;
    CRecordingView view;
    std::unique_ptr<CMultiplayerSetup> setup;
};

class SetupFixture : public nettest::FileTransferFixture {
protected:
    void TearDown() override
    {
        // The setups were built on the sessions in `peers`, so they go before the base fixture
        // takes down its own state.
        setups.clear();
        FileTransferFixture::TearDown();
    }

    // n peers in a session, every one with the game type and a map of `positions` used start
    // positions (0 to positions - 1); the host seats itself, the others say hello and are seated.
    void StartSetup(int n, int positions = 4)
    {
        // A test may call StartSetup again: the earlier setups go first, and index i then means
        // the new peer i.
        setups.clear();
        StartTransferSession(n);
        for (int i = 0; i < n; ++i) {
            auto peer = std::make_unique<SSetupPeer>();
            peer->world.files = &Files(i);
            for (int p = 0; p < positions; ++p) {
                peer->world.map.used[p] = true;
                // Races cycle through 1, 2, 3, so the default four positions get 1, 2, 3, 1, all
                // of them in the world's default `races`.
                peer->world.map.race[p] = 1 + p % 3;
            }
            peer->world.map.land = kLand;
            peer->world.map.name = u"Test map";
            WriteKeyedFile(Files(i), "Scripts\\GameTypes\\Test.qso", kGameType, {1, 2, 3}, false);
            WriteKeyedFile(Files(i), "Levels\\Test.mis", kMap, {4, 5, 6}, false);
            WriteKeyedFile(Files(i), "Levels\\Test.lnd", kLand, {7, 8, 9}, false);
            peer->setup = std::make_unique<CMultiplayerSetup>(*peers[static_cast<size_t>(i)]->session, peer->world);
            peer->setup->SetView(&peer->view);
            peer->setup->RegisterHandlers();
            // The callbacks keep this raw pointer. Moving `peer` into `setups` leaves the setup at
            // the same heap address, so the pointer holds until `setups` is cleared.
            CMultiplayerSetup* setup = peer->setup.get();
            SSessionCallbacks& callbacks = Session(i).Callbacks();
            auto* list = &received[static_cast<size_t>(i)];
            // Assigning the callback replaces any earlier one, so it has to fill `received` itself
            // before passing the file to the setup.
            callbacks.fileReceived = [setup, list](int slot, const uint8_t key[16]) {
                Received r;
                r.slot = slot;
                std::copy(key, key + 16, r.key.begin());
                list->push_back(r);
                setup->OnFileReceived(slot, key);
            };
            callbacks.playerLeft = [setup](int slot, const char16_t*) { setup->OnPlayerLeft(slot); };
            setups.push_back(std::move(peer));
        }
        Host().OnPlayerJoined(Session(0).LocalSlot());
        Pump(3);
        const int32_t options[kSetupOptions] = {1, 2, 3, 4, 5, 6};
        Host().SendCompleteSettings(kGameType, kMap, options);
        Pump(3);
        // Each peer opens its screen and is pumped before the next one does, which fixes the order
        // of the hellos.
        for (int i = 1; i < n; ++i) {
            SetupOf(i).OpenScreen();
            Pump(5);
        }
        Pump(5);
    }

    CNetSession& Session(int i) { return *peers[static_cast<size_t>(i)]->session; }
    CMultiplayerSetup& SetupOf(int i) { return *setups[static_cast<size_t>(i)]->setup; }
    CMultiplayerSetup& Host() { return SetupOf(0); }
    CFakeSetupWorld& World(int i) { return setups[static_cast<size_t>(i)]->world; }

    // Slot i's occupant as the player id, so that the tables of all peers compare.
    std::vector<std::string> Table(int peer)
    {
        std::vector<std::string> out;
        for (int i = 0; i < kSetupSlots; ++i) {
            const SSetupSlot& s = SetupOf(peer).Slot(i);
            const uint32_t id = s.type == SlotType::kHuman ? Session(peer).Player(s.occupant).id : 0;
            // A slot of type 1 with player id 7 and race 2 gives "1:7:2", or "1:7:2R" when bit i
            // of Readiness() is set. Slots without a human show id 0.
            out.push_back(std::to_string(s.type) + ":" + std::to_string(id) + ":" + std::to_string(s.race) +
                          ((SetupOf(peer).Readiness() >> i & 1) != 0 ? "R" : ""));
        }
        return out;
    }
    // Finds where `peer` sees the player `of`, matching by player id because an occupant number is
    // looked up in the viewing peer's own session. Gives -1 if that player is not seated there.
    int SlotOfPeer(int peer, int of)
    {
        for (int i = 0; i < kSetupSlots; ++i) {
            const SSetupSlot& s = SetupOf(peer).Slot(i);
            if (s.type == SlotType::kHuman && Session(peer).Player(s.occupant).id == Session(of).LocalId())
                return i;
        }
        return -1;
    }

    std::vector<std::unique_ptr<SSetupPeer>> setups;
};

} // namespace setuptest
