#pragma once
// The program's binding of the multiplayer setup to the game (ISetupWorld): maps from the level
// files' headers, files from the program's file system, the game type's race choice from its
// script (events 8 and 9, run in the script machine like every module), the playable races from
// the race table, and the start of the network game through the game-setup record.

#include "screens/multiplayer/multiplayer_setup.h"

// A game type or a map the host can choose.
struct SSetupChoice {
    FileKey key{};
    std::u16string name;
    std::string file;
};

class CProgramSetupWorld final : public ISetupWorld {
public:
    // The built-in game types: the keys of "Parameters\gamescripts.txt", one GUID a line.
    static std::vector<FileKey> BuiltInGameTypes();
    // Every valid game type script of "Scripts\GameTypes" (header value 16), by file name; one
    // whose key is not built in is named with "translateUserGameTypeFormat".
    std::vector<SSetupChoice> ScanGameTypes();
    // Every mission of "Levels" whose name has no '!', whose header reads and that has at least
    // two start positions, by name (case ignored).
    std::vector<SSetupChoice> ScanMaps();

    bool ReadMap(const FileKey& map, SSetupMap* out) override;
    std::string FileOfKey(const FileKey& key) override;
    bool PlayersChooseRaces(const FileKey& gameType) override;
    std::vector<SSetupOption> OptionRows(const FileKey& gameType) override;
    std::vector<int> PlayableRaces() override;
    std::vector<FileKey> ComputerPlayers() override;
    std::vector<FileKey> SharedFiles() override;
    bool StartGame(const SSetupRows& rows) override;
};
