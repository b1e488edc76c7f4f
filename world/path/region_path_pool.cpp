#include "world/path/region_path_pool.h"

#include "world/path/path_finder.h"
#include "world/path/path_search_state.h"

void CRegionPathPool::Lend(CPathRegionArray& path)
{
    if (path.GetCapacity() >= kRegionPathRoom)
        return;
    if (m_waiting.empty()) {
        m_waiting.resize(kBatch);
        for (CPathRegionArray& room : m_waiting)
            room.Reserve(kRegionPathRoom);
    }
    // The path moves into the room; its old storage (smaller, or none) goes with the pool's entry.
    CPathRegionArray& room = m_waiting.back();
    path.Swap(room);
    for (CPathRegion* region : room)
        path.Add(region);
    m_waiting.pop_back();
}

void LendRegionPathRoom(CPathRegionArray& path) { PathSearchState().regionPaths.Lend(path); }
