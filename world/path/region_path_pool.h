#pragma once
// CRegionPathPool: room for the region paths of movers, kept by the session's path search state.
// A mover's region path takes its room (kRegionPathRoom regions) from the pool when the mover is
// placed, so that neither its first route nor any later one allocates in the game step. The pool
// makes its rooms a batch at a time: the rooms of many movers lie together, apart from the movers
// themselves, whose own memory stays close together for the step that walks over them.

#include "world/path/path_region.h"

#include <cstdint>
#include <vector>

class CRegionPathPool {
public:
    // Rooms made at a time when the pool is empty.
    static constexpr int kBatch = 256;

    // Gives `path` room for kRegionPathRoom regions, keeping its regions; a path that has the room
    // keeps its own.
    void Lend(CPathRegionArray& path);
    // Rooms waiting in the pool.
    int Waiting() const { return int(m_waiting.size()); }

private:
    std::vector<CPathRegionArray> m_waiting;
};

// Lends `path` its room from the pool of the current session's path search state.
void LendRegionPathRoom(CPathRegionArray& path);
