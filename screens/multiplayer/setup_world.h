#pragma once
// The program's binding of the multiplayer setup to the game (ISetupWorld): maps from the level
// files' headers, files from the program's file system, the game type's race choice from its
// script (events 8 and 9, run in the script machine like every module), the playable races from
// the race table, and the start of the network game through the game-setup record.

#include "screens/multiplayer/multiplayer_setup.h"

class CProgramSetupWorld final : public ISetupWorld {
public:
    bool ReadMap(const FileKey& map, SSetupMap* out) override;
    std::string FileOfKey(const FileKey& key) override;
    bool PlayersChooseRaces(const FileKey& gameType) override;
    std::vector<int> PlayableRaces() override;
    std::vector<FileKey> ComputerPlayers() override;
    std::vector<FileKey> SharedFiles() override;
    bool StartGame(const SSetupRows& rows) override;
};
