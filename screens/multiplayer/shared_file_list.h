#pragma once
// CSharedFileList: the files every player of a multiplayer game needs (unit scripts, banners),
// with who holds each and whom to ask for it. The host collects the players' lists, asks each
// file's source for it, and hands every file to every player who lacks it.

#include "core/io/saved/file_header.h"

#include <cstdint>
#include <vector>

class CSharedFileList {
public:
    struct SRecord {
        FileKey key{};
        uint32_t holders = 0; // bit p: player index p holds the file
        int source = -1;      // the player index to ask for it
    };

    void Clear() { m_records.clear(); }
    // Adds the local files with the local player as holder and source.
    void Build(const std::vector<FileKey>& keys, int localPlayer);
    // p holds the file: true when the key was not listed before (the caller asks p for it).
    bool AddHolder(const FileKey& key, int player);
    // p left: its bits are cleared; a record whose source left gets the lowest remaining holder as
    // source (returned in newSources as {key, player}), a record without holder is removed.
    void RemovePlayer(int player, std::vector<SRecord>* newSources);
    const SRecord* Find(const FileKey& key) const;
    SRecord* Find(const FileKey& key);
    std::vector<SRecord>& Records() { return m_records; }
    const std::vector<SRecord>& Records() const { return m_records; }
    std::vector<FileKey> Keys() const;

private:
    std::vector<SRecord> m_records;
};
