#include "world/path/region_flows.h"

#include "world/path/path_finder.h"
#include "world/path/path_search_state.h"
#include "world/path/path_sectors.h"
#include "world/path/path_sectors_local.h"

#include <algorithm>

using namespace Path;

namespace {
// Builds are 24 bits in the regions' hops; when they run out every hop is cleared.
constexpr uint32_t kLastBuild = 0xFFFFFF;
// No plan runs longer than this (a flow's hops lead to its goal; this only bounds the walk).
constexpr int kLongestFlowPlan = 2 * Path::kLayers * kSectorsPerSide * kSectorsPerSide;

bool Serves(const SPathSearchState& state, const SPathSearchState::SRegionFlow& flow, uint64_t stamp)
{
    return flow.build != 0 && flow.graphVersion == state.graphVersion && state.closedLinks == 0 &&
           flow.costsStamp == stamp && static_cast<uint16_t>(state.generation - flow.generation) < kRegionFlowSearches;
}

// Two bits of 64 drawn from the region's address, for the flows' masks of the regions beside
// their goals.
uint64_t NeighbourBits(const CPathRegion* region)
{
    const uint64_t h = uint64_t(reinterpret_cast<uintptr_t>(region)) * 0x9E3779B97F4A7C15ull;
    return uint64_t(1) << (h >> 58) | uint64_t(1) << (h >> 52 & 63);
}

// The number of regions of the way from start to the flow's goal (start and goal included); 0 when
// the flow does not reach start. The search that made the flow counted it along the hops it set.
int FlowPlanLength(const CPathRegion* start, const SPathSearchState::SRegionFlow& flow, int slot)
{
    if (start->flowHops[slot] >> 8 != flow.build)
        return 0;
    const int count = start->flowLengths[slot];
    return count <= kLongestFlowPlan ? count : 0;
}
} // namespace

uint64_t OccupancyStamp(const uint16_t occupancyCosts[8])
{
    uint64_t h = 0xCBF29CE484222325ull;
    for (int field = 0; field < 8; ++field)
        h = (h ^ occupancyCosts[field]) * 0x100000001B3ull;
    return h | 1;
}

bool MakeRegionFlow(CPathRegion* goal, const uint16_t occupancyCosts[8], const CPathRegion* const* wanted,
                    int wantedCount)
{
    SPathSearchState& state = PathSearchState();
    if (!goal || state.closedLinks != 0)
        return false;
    if (state.flowBuilds >= kLastBuild) {
        for (int layer = 0; layer < kLayers; ++layer)
            for (int sy = 0; sy < kSectorsPerSide; ++sy)
                for (int sx = 0; sx < kSectorsPerSide; ++sx)
                    for (CPathRegion* r : PathSector(sx, sy, layer))
                        for (uint32_t& hop : r->flowHops)
                            hop = 0;
        for (SPathSearchState::SRegionFlow& flow : state.regionFlows)
            flow = {};
        state.builtFlows = 0;
        for (uint64_t& flows : state.flowsByBit)
            flows = 0;
        state.flowBuilds = 0;
    }
    int slot = 0;
    for (int k = 1; k < CPathRegion::kFlowSlots; ++k)
        if (state.regionFlows[k].lastUse < state.regionFlows[slot].lastUse)
            slot = k;
    SPathSearchState::SRegionFlow& flow = state.regionFlows[slot];
    flow = {};
    state.builtFlows &= ~(uint64_t(1) << slot);
    for (uint64_t& flows : state.flowsByBit)
        flows &= ~(uint64_t(1) << slot);
    const uint32_t build = ++state.flowBuilds;
    if (SearchRegionsToGoal(goal, occupancyCosts, slot, build, wanted, wantedCount) == 0)
        return false;
    flow.goal = goal;
    flow.costsStamp = OccupancyStamp(occupancyCosts);
    flow.graphVersion = state.graphVersion;
    flow.generation = state.generation;
    flow.build = build;
    for (int i = 0; i < goal->LinkCount(); ++i)
        flow.neighbours |= NeighbourBits(goal->LinkAt(i));
    state.builtFlows |= uint64_t(1) << slot;
    for (uint64_t bits = flow.neighbours | NeighbourBits(goal); bits != 0; bits &= bits - 1)
        state.flowsByBit[__builtin_ctzll(bits)] |= uint64_t(1) << slot;
    flow.lastUse = ++state.planClock;
    return true;
}

bool FollowRegionFlow(CPathRegion* start, const CPathRegion* goal, const uint16_t occupancyCosts[8],
                      int leastRegions, CPathRegionArray* path)
{
    if (!start || !goal || start == goal)
        return false;
    SPathSearchState& state = PathSearchState();
    const uint64_t stamp = OccupancyStamp(occupancyCosts);
    const uint64_t goalBits = NeighbourBits(goal);
    // Only the flows that have the goal's bits can be for it or beside it.
    uint64_t candidates = state.builtFlows;
    for (uint64_t bits = goalBits; bits != 0; bits &= bits - 1)
        candidates &= state.flowsByBit[__builtin_ctzll(bits)];
    // The flow towards the goal itself comes first, then the latest towards a region beside it.
    int slot = -1;
    int length = 0;
    for (uint64_t built = candidates; built != 0; built &= built - 1) {
        const int k = __builtin_ctzll(built);
        const SPathSearchState::SRegionFlow& flow = state.regionFlows[k];
        if (!Serves(state, flow, stamp))
            continue;
        const bool own = flow.goal == goal;
        const bool beside = !own && (flow.neighbours & goalBits) == goalBits && flow.goal->FindLink(goal) >= 0;
        if (!own && !beside)
            continue;
        if (slot >= 0 && (state.regionFlows[slot].goal == goal) && !own)
            continue;
        if (slot >= 0 && (state.regionFlows[slot].goal == goal) == own &&
            state.regionFlows[slot].lastUse >= flow.lastUse)
            continue;
        const int count = FlowPlanLength(start, flow, k);
        if (count < 2 || count < leastRegions)
            continue;
        // Without a path to fill, which of the flows serves does not matter.
        if (!path)
            return true;
        slot = k;
        length = count;
    }
    if (slot < 0)
        return false;
    if (!path)
        return true;
    SPathSearchState::SRegionFlow& flow = state.regionFlows[slot];
    flow.lastUse = ++state.planClock;
    path->SetSize(0, -1, 0);
    path->Reserve(std::max<int32_t>(kRegionPathRoom, length));
    CPathRegion* r = start;
    path->Add(r);
    while (r != flow.goal) {
        r = r->LinkAt(static_cast<int>(r->flowHops[slot] & 0xFF));
        path->Add(r);
    }
    return true;
}
