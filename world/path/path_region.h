#pragma once
// CPathRegion: the tiles of one 16 x 16-tile sector that one movement class can cross and that
// hang together. Regions are the nodes of the path graph; each keeps its links to neighbour
// regions with a cost word per link. A region is referenced by its sector's list, by the link
// lists of its neighbours and by the cached region paths of movers; when its sector is rebuilt
// it loses its links and its valid bit, and holders of a reference see from the bit that it is
// gone.

#include "core/containers/dyn_array.h"
#include "core/containers/ref_object.h"

#include <cstdint>

class CPathRegion;
using CPathRegionArray = TRefPtrArray<CPathRegion>;

class CPathRegion : public CRefObject {
public:
    // Bits of `flags`.
    static constexpr uint8_t kLayerBit = 0x01;
    static constexpr int kClassShift = 1;
    static constexpr uint8_t kClassBits = 0x06;
    static constexpr uint8_t kValid = 0x80;

    // Bits of a link word.
    static constexpr uint16_t kCostMask = 0x3FFF;
    static constexpr uint16_t kPassageLink = 0x4000;
    static constexpr uint16_t kClosedLink = 0x8000;

    int Layer() const { return flags & kLayerBit; }
    int MovementClass() const { return (flags & kClassBits) >> kClassShift; }
    int Plane() const { return MovementClass() & 1; }
    bool IsValid() const { return (flags & kValid) != 0; }
    int SectorX() const { return x >> 4; }
    int SectorY() const { return y >> 4; }
    // The region key: bits 0-7 the id, 8-11 the sector column, 12-15 the sector row.
    int Key() const { return id | SectorX() << 8 | SectorY() << 12; }

    int LinkCount() const { return links.GetCount(); }
    CPathRegion* LinkAt(int i) const { return links[i]; }
    uint16_t LinkWord(int i) const { return linkWords[i]; }
    // The link's cost with the occupants of the two regions counted (see path_finder.cpp), kept
    // with the stamp of the occupants it was measured for; stamp 0 when none was measured.
    uint16_t OccupiedCost(int i) const { return occupiedCosts[i]; }
    uint64_t OccupiedStamp(int i) const { return occupiedStamps[i]; }
    // What the price was measured in: the search generation in bits 48-63, the low 48 bits of the
    // stamp of the occupancy costs below them; 0 when none was measured.
    uint64_t OccupiedMeasure(int i) const { return occupiedMeasures[i]; }
    void SetOccupiedCost(int i, uint16_t cost, uint64_t stamp, uint64_t measure)
    {
        occupiedCosts[i] = cost;
        occupiedStamps[i] = stamp;
        occupiedMeasures[i] = measure;
    }
    // Forgets when the prices were measured (their stamps still hold): the search generations
    // begin again.
    void ForgetOccupiedMeasures()
    {
        for (uint64_t& measure : occupiedMeasures)
            measure = 0;
    }

    // Starts the loads of the link lists a region search reads when it takes the region off its
    // open list.
    void PrefetchLinks() const
    {
        __builtin_prefetch(links.GetData());
        __builtin_prefetch(linkWords.GetData());
    }

    // Starts the loads of the neighbours' search fields.
    void PrefetchNeighbours() const
    {
        for (int i = 0; i < links.GetCount(); ++i)
            __builtin_prefetch(links[i]);
    }

    // Appends a link (the neighbour gains a reference).
    void AddLink(CPathRegion* region, uint16_t word);
    // Appends the link unless the same neighbour is already linked with the same word.
    void AddLinkOnce(CPathRegion* region, uint16_t word);
    // Removes the last link to region together with its word; nothing when there is none.
    void RemoveLink(CPathRegion* region);
    // Sets (flag 1) or clears (flag 0) the closed bit of link `index`; ignores a bad index.
    void SetLinkClosed(int index, int flag);
    // Number of passage links in the whole graph: while there is one, a passage may join far
    // regions cheaply, and distances on the map say nothing about the cost left.
    static int PassageLinkCount();
    // Flow slots of the region flows (world/path/region_flows.h).
    static constexpr int kFlowSlots = 64;

    // Index of the last link to region, -1 when there is none.
    int FindLink(const CPathRegion* region) const;
    // Drops every link and the back link of each neighbour, last to first, and clears the
    // valid bit: the region leaves the graph.
    void Detach();

    // The fields a region search reads come first, with the link lists, so that a region takes
    // as few cache lines as it can in a search; the box and the flow hops come last.
    // Representative tile: the region's tile nearest to the middle of its sector, or, for a small
    // region with few ways out of its sector that meet away from the middle, the tile where they
    // meet (see RebuildPathSector).
    int x = 0;
    int y = 0;
    uint8_t id = 0; // 1-based index in the sector's list
    uint8_t flags = 0;
    uint16_t searchCost = 0; // meaningful while searchGeneration is the current one
    uint16_t searchGeneration = 0;
    uint32_t searchEstimate = 0; // search cost plus the least cost left to the goal
    // The region and its link that the last search reached this one from (none for the start);
    // meaningful while searchGeneration is the current one.
    CPathRegion* searchFrom = nullptr;
    int searchLink = -1;

private:
    CPathRegionArray links;
    CWordArray linkWords;
    CWordArray occupiedCosts;
    CDynArray<uint64_t> occupiedStamps;
    CDynArray<uint64_t> occupiedMeasures;

public:
    // Bounding box in tiles; right and bottom exclusive.
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    // For each flow slot: the build of the flow that reached this region in bits 8-31, and in
    // bits 0-7 the link by which its least-cost way to the flow's goal goes on.
    uint32_t flowHops[kFlowSlots] = {};
    // For each flow slot, written with the hop: the number of regions of the way from this region
    // to the flow's goal along the hops (both ends included, at most 0xffff), 0 when a region on it
    // was left out. Meaningful while the hop's build is the flow's.
    uint16_t flowLengths[kFlowSlots] = {};
};
