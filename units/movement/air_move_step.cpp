// The movement step of air units: which neighbour tile an aircraft enters next and at which
// heights it leaves its tile and arrives on the next one, or why it does not move this time.
//
// Every tile offers fifteen flight levels above its base height. An aircraft keeps a plan of the
// level it flies at on each tile of its next few steps (routeLevels, one byte a tile: the entry
// level + 1 in the low nibble, the exit level + 1 in the high nibble), and reserves the band of
// levels it needs on those tiles in the tiles' occupied-level masks, so that aircraft block each
// other level by level. MoveStep follows a straight trace towards the target (a detour round
// what blocks it when the detour limiter allows one) and extends the level plan over it
// (PlanLevels); a unit whose levels are held asks the holder to make way.
//
// PlanLevels works in cycles over a work area of the queued tiles: a forward pass carries the
// usable levels from tile to tile (a level change of at most one level between neighbours,
// counted over the tiles' base heights), going back to climb or descend on an earlier tile where
// the way ahead closes; a backward pass then picks one level a tile, from a preferred level at
// the end of the plan back along a straight slope to where the plan began.

#include "units/unit.h"

#include <algorithm>

#include "units/movement/directions.h"
#include "units/movement/move_limiters.h"
#include "world/path/height_route.h"
#include "world/path/path_region.h"
#include "world/path/route_word.h"
#include "world/tiles/tile_planes.h"
#include "world/tiles/tile_queries.h"

namespace {

constexpr uint64_t kDirectionBits = (uint64_t(1) << 57) - 1;
constexpr int kMaxPlanBytes = 7;
constexpr int kWorkEntries = 20;
// Wind from this strength on keeps landed aircraft down.
constexpr int kGroundingWind = 12;
// Guide answers: no decision, and a refusal given as a code of its own.
constexpr int32_t kGuideUndecided = int32_t(0x80000002);
constexpr int32_t kGuideRefused = int32_t(0x80000003);
// The preferred level of the end of a plan: cruising height, and the ends of the target bands.
constexpr int kCruiseLevel = 4;
constexpr int kTopLevel = kFlightLevels - 1;
constexpr uint16_t kAllLevels = 0x7FFF;

int BaseHeight(int x, int y) { return IsPlaneTile(x, y) ? Planes().groundHeight[TileIndex(x, y)] & 0x0FFF : 0; }

int LevelZ(int x, int y, int level) { return FlightLevelZ(BaseHeight(x, y), level); }

// Solid levels under the tile's floor class and the levels aircraft hold there.
uint16_t BlockedMask(int x, int y)
{
    if (!IsPlaneTile(x, y))
        return kAllLevels;
    const int floorClass = GetHeightClass(x, y);
    return uint16_t((((1u << floorClass) - 1) | Planes().flightMask[TileIndex(x, y)]) & kAllLevels);
}

// The height difference between two tiles in levels, truncated towards zero.
int LevelDifference(int x, int y, int fromX, int fromY)
{
    return (2 * BaseHeight(x, y) - 2 * BaseHeight(fromX, fromY)) / 64;
}

int PlanByte(uint64_t plan, int index) { return int((plan >> (8 * index)) & 0xFF); }
int EntryOf(int byte) { return (byte & 15) - 1; }
// The exit level of a plan byte; its entry level when only that is planned.
int ExitOf(int byte) { return (byte >> 4) != 0 ? (byte >> 4) - 1 : EntryOf(byte); }

uint16_t Band(int from, int to)
{
    const int low = std::clamp(std::min(from, to), 0, kTopLevel);
    const int high = std::clamp(std::max(from, to), 0, kTopLevel);
    return uint16_t(((1u << (high + 1)) - 1) & ~((1u << low) - 1));
}

int LowestLevel(uint16_t mask)
{
    for (int level = 0; level < kFlightLevels; ++level)
        if (mask >> level & 1)
            return level;
    return -1;
}

int HighestLevel(uint16_t mask)
{
    for (int level = kTopLevel; level >= 0; --level)
        if (mask >> level & 1)
            return level;
    return -1;
}

// The usable level nearest `wanted`, the one above first on a tie; -1 for an empty mask.
int NearestLevel(uint16_t mask, int wanted)
{
    for (int distance = 0; distance < 2 * kFlightLevels; ++distance) {
        const int above = wanted + distance;
        const int below = wanted - distance;
        if (above >= 0 && above <= kTopLevel && (mask >> above & 1))
            return above;
        if (below >= 0 && below <= kTopLevel && (mask >> below & 1))
            return below;
    }
    return -1;
}

uint64_t PopStep(uint64_t steps)
{
    const int count = RouteSteps::Count(steps);
    const uint64_t kept = steps & (RouteSteps::Complete | RouteSteps::StepAside);
    return kept | ((steps & kDirectionBits) >> 3) | (uint64_t(count > 0 ? count - 1 : 0) << RouteSteps::CountShift);
}

// The queue cut back to its first direction with no step counted, no complete mark and the
// step-aside mark kept.
uint64_t CutBack(uint64_t steps) { return (steps & 7) | (steps & RouteSteps::StepAside); }

// The tile reached after the first `count` queued steps from (x, y).
void TileAfter(uint64_t steps, int count, int* x, int* y)
{
    for (int i = 0; i < count; ++i) {
        const STileDirection& step = TileDirection(RouteSteps::Direction(steps, i));
        *x += step.dx;
        *y += step.dy;
    }
}

// The work area of the level planning: entry 0 is the current tile, entry i the tile reached
// after the first i queued steps. One area serves every unit in turn (game thread only).
struct SLevelEntry {
    uint8_t x = 0;
    uint8_t y = 0;
    uint8_t flags = 0; // bit 0: the level changes on this tile; bit 1: upwards
    uint16_t mask = 0; // usable levels
};
constexpr uint8_t kChanges = 1;
constexpr uint8_t kUpwards = 2;

struct SLevelWorkArea {
    SLevelEntry entries[kWorkEntries];
};

SLevelWorkArea& WorkArea()
{
    static SLevelWorkArea area;
    return area;
}

} // namespace

// --- the level planning --------------------------------------------------------------------------

ELevelPlan CUnit::PlanLevels(int tileX, int tileY, SLevelPlanning& loop, int32_t* result, int* entryZ, int* exitZ)
{
    SUnitMotion& m = m_motion;
    SLevelEntry* e = WorkArea().entries;
    const int radius = GetLevelRadius();
    const int height = m_position.z & 0x1FFF;
    const int count = std::min(RouteSteps::Count(m.routeSteps), kWorkEntries - 1);
    bool mayChange = m.routeLevels == 0;
    int limit = -1;
    int last = 0;
    int first = 1;

    const auto dh = [&](int i, int j) { return LevelDifference(e[i].x, e[i].y, e[j].x, e[j].y); };
    const auto carry = [&](uint16_t from, int i, int j) {
        return CarryLevels(from, BlockedMask(e[i].x, e[i].y), dh(i, j), radius, 1);
    };
    const auto bandOf = [](int byte, uint8_t* flags) {
        const int entry = EntryOf(byte);
        const int exit = ExitOf(byte);
        *flags = uint8_t((entry != exit ? kChanges : 0) | (exit > entry ? kUpwards : 0));
        return Band(entry, exit);
    };

    for (int cycle = 0; cycle < 4 * kWorkEntries; ++cycle) {
        int x = tileX;
        int y = tileY;
        for (int i = 0; i <= count; ++i) {
            e[i] = SLevelEntry{uint8_t(x), uint8_t(y), 0, 0};
            const STileDirection& step = TileDirection(RouteSteps::Direction(m.routeSteps, i));
            x += step.dx;
            y += step.dy;
        }
        // Entry 0, the current tile.
        if (!mayChange) {
            e[0].mask = bandOf(PlanByte(m.routeLevels, 0), &e[0].flags);
        } else if (m.routeLevels == 0) {
            const uint16_t blocked = BlockedMask(tileX, tileY);
            int level = 0;
            for (; level < kFlightLevels && !(blocked >> level & 1); ++level)
                if (level >= radius) {
                    e[0].mask = uint16_t(e[0].mask | 1u << (level - radius));
                    e[0].flags = kChanges;
                }
            if (level == kFlightLevels)
                e[0].mask = uint16_t(e[0].mask | Band(kFlightLevels - radius, kTopLevel));
        } else {
            MarkPlanBand(false, tileX, tileY, radius);
            int changed = 0;
            uint8_t flags = 0;
            e[0].mask =
                SpreadLevels(bandOf(PlanByte(m.routeLevels, 0), &flags), BlockedMask(tileX, tileY), &changed, radius);
            e[0].flags = changed ? kChanges : 0;
            MarkPlanBand(true, tileX, tileY, radius);
        }
        // The tiles already planned keep their bands.
        int planned = 0;
        while (planned + 1 <= count && planned + 1 < kMaxPlanBytes && PlanByte(m.routeLevels, planned + 1) != 0) {
            ++planned;
            e[planned].mask = bandOf(PlanByte(m.routeLevels, planned), &e[planned].flags);
        }
        first = planned + 1;

        // The forward pass.
        bool restart = false;
        int i = first;
        last = planned;
        const int end = limit >= 0 ? std::min(count, limit) : count;
        if (e[0].mask == 0)
            i = end + 1; // nothing to carry from
        // Each going back widens a lower tile's levels, so the pass ends; the bound only guards.
        for (int guard = 0; i <= end && guard < 64 * kWorkEntries; ++guard) {
            e[i].mask = carry(e[i - 1].mask, i, i - 1);
            e[i].flags = uint8_t(e[i].flags & ~kChanges);
            if (e[i].mask != 0) {
                last = i++;
                continue;
            }
            if (!mayChange)
                break;
            // Back to the last tile where a climb or descent opens the way.
            int j = i - 1;
            for (; j >= 0; --j) {
                if (e[j].flags & kChanges) {
                    e[j].flags = uint8_t(e[j].flags & ~kChanges);
                    continue;
                }
                int changed = 0;
                e[j].mask = SpreadLevels(e[j].mask, BlockedMask(e[j].x, e[j].y), &changed, radius);
                if (changed) {
                    e[j].flags = uint8_t(e[j].flags | kChanges);
                    break;
                }
            }
            if (j < 0) {
                limit = i - 1;
                if (m.routeLevels != 0)
                    mayChange = false;
                restart = true;
                break;
            }
            last = j;
            i = j + 1;
        }
        if (restart)
            continue;
        const bool reachedEnd = last >= count;
        const bool atLimit = limit >= 0 && last == limit;
        if (!reachedEnd && (limit < 0 || !mayChange)) {
            if (planned > 0) {
                ReleasePlannedLevels(tileX, tileY, radius);
            } else {
                if (mayChange && limit < 0 && cycle > 0)
                    break; // a second cycle with the same freedom finds no more
                mayChange = true;
            }
        }
        if (reachedEnd || atLimit)
            break;
    }

    // Nothing beyond the current tile could be planned.
    if (last == 0) {
        const auto cutBack = [&] {
            m.routeSteps = CutBack(m.routeSteps);
            if (m.routeLevels != 0) {
                const int entry = PlanByte(m.routeLevels, 0) & 15;
                m.routeLevels = uint64_t(entry | entry << 4);
            }
            *entryZ = *exitZ = height;
        };
        if (e[0].mask == 0) {
            if (RouteLimiter().Request()) {
                m.routeSteps = CutBack(m.routeSteps);
                *entryZ = *exitZ = height;
                *result = RequestMakeWay(tileX, tileY, 0, MakeWay::FirstRise, 0, 0);
                return ELevelPlan::Result;
            }
            cutBack();
            *result = RouteResult::SearchesExhausted;
            return ELevelPlan::Result;
        }
        if (loop.attempt < 2)
            return ELevelPlan::Rebuild;
        if (loop.attempt == 2 && DetourLimiter().Request()) {
            loop.detourNext = true;
            return ELevelPlan::Rebuild;
        }
        cutBack();
        *result = loop.attempt > 2 && loop.detourSearched ? RouteResult::SearchesExhausted : RouteResult::Blocked;
        return ELevelPlan::Result;
    }

    if (last < first)
        return ELevelPlan::Extended; // the tiles planned before still lead on

    // The backward pass: one level (or a climbing band) a tile.
    const int a = first - 1;
    int preferred = kCruiseLevel;
    const int targetBand = m.targetMode & 3;
    if ((m.routeSteps & RouteSteps::Complete) != 0 && targetBand != 0)
        preferred = targetBand == 3 ? kTopLevel : 0;
    uint16_t chosen[kWorkEntries] = {};
    const int lastLevel = NearestLevel(e[last].mask, preferred);
    chosen[last] = uint16_t(1u << lastLevel);
    const int anchor =
        e[a].flags == 0 ? std::max(LowestLevel(e[a].mask), 0) : std::max(EntryOf(PlanByte(m.routeLevels, a)), 0);
    const int fromA = anchor + BaseHeight(e[a].x, e[a].y) / 32;
    const int toB = lastLevel + BaseHeight(e[last].x, e[last].y) / 32;
    for (int i = last - 1; i >= first; --i) {
        const uint16_t ahead = carry(chosen[i + 1], i, i + 1);
        uint16_t band = 0;
        if (e[i].flags & kChanges) {
            band = ChooseClimbBand(carry(e[i - 1].mask, i, i - 1), e[i].mask, ahead);
            if (band != 0) {
                const int arrival = LowestLevel(uint16_t(band & carry(e[i - 1].mask, i, i - 1)));
                const int departure = LowestLevel(uint16_t(band & ahead));
                if (departure > arrival)
                    e[i].flags = uint8_t(e[i].flags | kUpwards);
                else
                    e[i].flags = uint8_t(e[i].flags & ~kUpwards);
            }
        }
        if (band == 0) {
            e[i].flags = uint8_t(e[i].flags & ~(kChanges | kUpwards));
            const uint16_t restricted = uint16_t(e[i].mask & ahead);
            const uint16_t mask = restricted != 0 ? restricted : e[i].mask;
            const int slope = fromA + (toB - fromA) * (i - a) / (last - a) - BaseHeight(e[i].x, e[i].y) / 32;
            const int level = NearestLevel(mask, std::clamp(slope, 0, kTopLevel));
            band = level >= 0 ? uint16_t(1u << level) : 0;
        }
        chosen[i] = band;
    }
    // The tile before the new ones: its exit level joins the first new tile.
    if (e[a].flags & kChanges) {
        if (m.routeLevels == 0) {
            m.routeLevels = 1;
        } else {
            const int byte = PlanByte(m.routeLevels, a);
            MarkLevelSpan(false, e[a].x, e[a].y, EntryOf(byte), ExitOf(byte), radius);
            m.routeLevels &= ~(uint64_t(0xF0) << (8 * a));
        }
        const uint16_t joins = carry(chosen[first], a, first);
        int exit = NearestLevel(joins, std::clamp(anchor, 0, kTopLevel));
        if (exit < 0)
            exit = anchor;
        m.routeLevels |= uint64_t(exit + 1) << (8 * a + 4);
        if ((m.routeLevels >> (8 * a) & 15) == 0)
            m.routeLevels |= uint64_t(anchor + 1) << (8 * a);
        MarkLevelSpan(true, e[a].x, e[a].y, anchor, exit, radius);
    }
    for (int i = first; i <= last && i < kMaxPlanBytes; ++i) {
        const uint16_t mask = chosen[i];
        if (mask == 0)
            break; // a tile without a level ends the plan before it
        const int lo = LowestLevel(mask);
        const int hi = HighestLevel(mask);
        const bool up = (e[i].flags & kUpwards) != 0;
        const int entry = up ? lo : hi;
        const int exit = up ? hi : lo;
        m.routeLevels &= ~(uint64_t(0xFF) << (8 * i));
        m.routeLevels |= uint64_t((entry + 1) | (exit + 1) << 4) << (8 * i);
        MarkLevelSpan(true, e[i].x, e[i].y, lo, hi, radius);
    }
    return ELevelPlan::Extended;
}

// --- the movement step ---------------------------------------------------------------------------

int CUnit::StandHeightAtCorner(int tileX, int tileY)
{
    SMapPosition corner;
    corner.x = uint16_t(tileX * 256);
    corner.y = uint16_t(tileY * 256);
    return GetStandHeight(corner, m_direction.heading);
}

bool CUnit::MayFlyOver(int tileX, int tileY) const
{
    if (!IsPlaneTile(tileX, tileY))
        return false;
    const int terrainClass = TerrainClassOfKind(TerrainKindOfLayer(Planes().tileWord[TileIndex(tileX, tileY)], 0));
    return terrainClass != 255 && GetPassability(terrainClass) != 0;
}

int32_t CUnit::GuidedMoveStep(int tileX, int tileY, int* entryZ, int* exitZ, int atBoundary, bool* decided)
{
    SUnitMotion& m = m_motion;
    const int height = m_position.z & 0x1FFF;
    *decided = false;
    const int first = RouteSteps::Direction(m.routeSteps, 0);
    const int fieldHere = int(TileWord::Occupant(Planes().tileWord[TileIndex(tileX, tileY)], 0));
    int gx = tileX;
    int gy = tileY;
    if (fieldHere != TileMark::Guide) {
        const int d = (m.routeSteps & RouteSteps::Complete) != 0 ? first : OppositeDirection(first);
        gx += TileDirection(d).dx;
        gy += TileDirection(d).dy;
    }
    CMapObject* guide = nullptr;
    if (IsPlaneTile(gx, gy))
        GetTileOccupant(gx, gy, 0, &guide, this);
    if (guide == nullptr) {
        ClearFlagBits(UnitFlag::Guided | UnitFlag::NotIdle);
        return 0;
    }
    const STileDirection& back = TileDirection(OppositeDirection(first));
    const int32_t answer = guide->DockStep(this, tileX + back.dx, tileY + back.dy);
    if (answer == kGuideUndecided) {
        guide->Release();
        ClearFlagBits(UnitFlag::Guided | UnitFlag::NotIdle);
        return 0;
    }
    *decided = true;
    *entryZ = *exitZ = height;
    if (answer < 0 || answer > 7) {
        guide->Release();
        return answer == kGuideRefused ? -1 : answer;
    }
    const int nx = tileX + TileDirection(answer).dx;
    const int ny = tileY + TileDirection(answer).dy;
    if (!MayFlyOver(nx, ny)) {
        guide->Release();
        return AirStep::NoEntry;
    }
    const int fieldThere = int(TileWord::Occupant(Planes().tileWord[TileIndex(nx, ny)], 0));
    if (fieldThere == TileMark::Guide) {
        CMapObject* there = nullptr;
        GetTileOccupant(nx, ny, 0, &there, this);
        const bool other = there != guide;
        if (there != nullptr)
            there->Release();
        if (other) {
            guide->Release();
            return AirStep::HeldByOther;
        }
    }
    guide->Release();
    if (fieldHere == TileMark::Guide && fieldThere >= TileMark::Entering && fieldThere <= TileMark::Busy) {
        if (atBoundary)
            return RouteResult::Blocked;
        return RequestMakeWay(nx, ny, 0, answer, 1, uint64_t(answer) | uint64_t(1) << RouteSteps::CountShift);
    }
    if (fieldThere == TileMark::Free)
        SetTileLayer(TileMark::Entering, nx, ny, 0, 1);
    SetFlagBits(UnitFlag::StepCommitted);
    m.routeSteps = uint64_t(answer) | (m.routeSteps & RouteSteps::Complete);
    *exitZ = StandHeightAtCorner(nx, ny);
    return answer;
}

void CUnit::RebuildAirRoute(int tileX, int tileY)
{
    SUnitMotion& m = m_motion;
    m_routeRegions.SetSize(0, -1, 0);
    m.routeTargetTileX = m.targetTileX;
    m.routeTargetTileY = m.targetTileY;
    ReleasePlannedLevels(tileX, tileY, GetLevelRadius());
    m.routeSteps = 0;
}

int CUnit::ExtendAirRoute(int tileX, int tileY, bool detour)
{
    SUnitMotion& m = m_motion;
    int x = tileX;
    int y = tileY;
    const int queued = RouteSteps::Count(m.routeSteps);
    TileAfter(m.routeSteps, queued, &x, &y);
    SRouteWord more;
    if (detour) {
        if (IsPlaneTile(x, y) && SearchTilesByHeight(x, y, m.routeTargetTileX, m.routeTargetTileY) != 0)
            more = TraceHeightRoute(x, y);
    } else {
        const int poseKind = MovementWord::PoseKind(GetMovementWord());
        more = MakeLineRoute(x, y, m.targetTileX, m.targetTileY,
                             poseKind == 3 ? -1 : DirectionOfHeading(m_direction.heading));
    }
    // The route word's changed mark is the queue's step-aside mark: a new trace does not bring it.
    more.value &= ~RouteSteps::StepAside;
    const bool allFit = queued + more.Count() <= SRouteWord::kMaxMoves;
    SRouteWord queue = AppendRoute(SRouteWord{m.routeSteps}, more);
    // A complete trace appended whole completes the queue (else the end would be traced again).
    if (allFit && (more.value & RouteSteps::Complete) != 0)
        queue.value |= RouteSteps::Complete;
    m.routeSteps = queue.value;
    return m.routeSteps != 0 ? 1 : 0;
}

int32_t CUnit::MoveStep(int tileX, int tileY, int* entryZ, int* exitZ, int atBoundary)
{
    SUnitMotion& m = m_motion;
    const int height = m_position.z & 0x1FFF;
    const int radius = GetLevelRadius();

    // 1. A step decided earlier is repeated.
    if (HasFlags(UnitFlag::StepCommitted)) {
        const int d = RouteSteps::Direction(m.routeSteps, 0);
        const int nx = tileX + TileDirection(d).dx;
        const int ny = tileY + TileDirection(d).dy;
        if (m.routeLevels == 0) {
            *entryZ = height;
            *exitZ = StandHeightAtCorner(nx, ny);
            return d;
        }
        *entryZ = LevelZ(tileX, tileY, ExitOf(PlanByte(m.routeLevels, 0)));
        const int next = PlanByte(m.routeLevels, 1);
        if ((next & 15) != 0) {
            *exitZ = LevelZ(nx, ny, EntryOf(next));
            return d;
        }
        *exitZ = StandHeightAtCorner(tileX, tileY);
        return AirStep::AtEnd;
    }
    // 2. The hand-over of levels this unit gave up for another.
    if (HasFlags(UnitFlag::LiftPending) && m.routeLevels != 0) {
        if (CompleteLevelHandOver() < 0) {
            ClearFlagBits(UnitFlag::LiftPending);
            *entryZ = *exitZ = height;
            return RouteResult::Blocked;
        }
    }
    // 3. Waiting for another unit to make way.
    if (HasFlags(UnitFlag::WaitingForWay)) {
        *entryZ = *exitZ = height;
        return RouteResult::WaitForWay;
    }
    // 4. Settling at the target.
    if (HasFlags(UnitFlag::SettleAtTarget)) {
        if (m.routeLevels < 16) {
            *entryZ = *exitZ = m.targetZ;
            return AirStep::AtEnd;
        }
        const int floorClass = GetHeightClass(tileX, tileY);
        const int floor = floorClass == 0 ? 0 : floorClass + 1;
        const int byte = PlanByte(m.routeLevels, 0);
        if (EntryOf(byte) != floor || ExitOf(byte) != floor) {
            const int answer = SettleOnFloor(tileX, tileY, entryZ);
            *exitZ = *entryZ;
            return answer >= 0 ? AirStep::AtEnd : answer;
        }
        const int finalHeading = ((m.targetMode >> TargetMode::FinalHeadingShift) & 7) * 32;
        if ((m.targetMode & TargetMode::AnyHeading) == 0 && finalHeading != m_direction.heading &&
            MovementWord::PoseKind(GetMovementWord()) != 3) {
            *entryZ = *exitZ = LevelZ(tileX, tileY, floor);
        } else {
            *entryZ = *exitZ = m.targetZ;
            m.routeLevels &= 0x0F;
        }
        return AirStep::AtEnd;
    }
    // 5. A level change on the spot.
    if (m.routeLevels >= 1 && m.routeLevels <= 15) {
        if (!IsMoving())
            SetFlagBits(UnitFlag::Moving);
        m.routeLevels |= m.routeLevels << 4;
        *entryZ = *exitZ = LevelZ(tileX, tileY, EntryOf(int(m.routeLevels)));
        return kStepInPlace;
    }
    // 6. A guided step.
    if (HasFlags(UnitFlag::Guided)) {
        bool decided = false;
        const int32_t answer = GuidedMoveStep(tileX, tileY, entryZ, exitZ, atBoundary, &decided);
        if (decided)
            return answer;
    }
    // 7. A landed unit stays down in a strong wind.
    if (m.routeLevels == 0 && GetWindStrength() >= kGroundingWind) {
        *entryZ = *exitZ = height;
        return AirStep::NoEntry;
    }
    // 8. The route's regions, and the step just taken.
    bool rebuild = false;
    for (int i = 0; i < m_routeRegions.GetCount() && !rebuild; ++i)
        rebuild = m_routeRegions[i] == nullptr || !m_routeRegions[i]->IsValid();
    if (atBoundary && RouteSteps::Count(m.routeSteps) > 0) {
        m.routeSteps = PopStep(m.routeSteps);
        m.routeLevels >>= 8;
    }
    // 9. A target that moved: aircraft keep no region route, so they trace anew.
    if (!rebuild && (m.routeTargetTileX != m.targetTileX || m.routeTargetTileY != m.targetTileY))
        rebuild = true;
    // 10. Arrival.
    if (tileX == m.targetTileX && tileY == m.targetTileY) {
        ReleasePlannedLevels(tileX, tileY, radius);
        const int byte = PlanByte(m.routeLevels, 0);
        bool moved = false;
        if (byte != 0 && !atBoundary && (m.stepDX != 0 || m.stepDY != 0)) {
            int x = tileX;
            int y = tileY;
            MarkPlanBand(false, tileX, tileY, radius);
            const int32_t found =
                FindUncrowdedTile(this, 1, m.routeSteps, &x, &y, (m.targetMode & TargetMode::StopShort) != 0 ? 1 : 0);
            MarkPlanBand(true, tileX, tileY, radius);
            if (found != 0 && found != MakeWay::Unreachable && (x != tileX || y != tileY)) {
                m.targetTileX = uint8_t(x);
                m.targetTileY = uint8_t(y);
                m.targetMode = 0xFFFF;
                rebuild = true;
                moved = true;
            }
        }
        if (!moved) {
            *entryZ = byte != 0 ? LevelZ(tileX, tileY, ExitOf(byte)) : StandHeightAtCorner(tileX, tileY);
            return AirStep::AtEnd;
        }
    }
    // 11. The planning loop.
    SLevelPlanning loop;
    const auto exitLevelZ = [&] { return LevelZ(tileX, tileY, std::max(ExitOf(PlanByte(m.routeLevels, 0)), 0)); };
    for (int pass = 0; pass < 8; ++pass) {
        bool extend = false;
        if (rebuild) {
            loop.attempt = std::max(loop.attempt, 1);
            RebuildAirRoute(tileX, tileY);
            rebuild = false;
            extend = true;
        } else {
            const int count = RouteSteps::Count(m.routeSteps);
            const int ahead = std::min(count, 4);
            const bool traced = count >= 10 || (m.routeSteps & RouteSteps::Complete) != 0;
            if (traced && PlanByte(m.routeLevels, ahead) == 0) {
                int32_t result = 0;
                const ELevelPlan outcome = PlanLevels(tileX, tileY, loop, &result, entryZ, exitZ);
                if (outcome == ELevelPlan::Result)
                    return result;
                if (outcome == ELevelPlan::Rebuild) {
                    if (count == 0) {
                        *entryZ = *exitZ = m.routeLevels != 0 ? exitLevelZ() : height;
                        return kStepInPlace;
                    }
                    rebuild = true;
                    continue;
                }
            } else if (count == 0 && (m.routeSteps & RouteSteps::Complete) != 0 && m.routeLevels != 0 &&
                       loop.attempt > 0) {
                // The trace gives no step from here: the unit stays where it is.
            } else if (m_routeRegions.GetCount() != 0) {
                extend = true;
            } else {
                RebuildAirRoute(tileX, tileY);
                extend = true;
            }
        }
        if (extend) {
            const bool detour = loop.detourNext;
            loop.detourNext = false;
            if (detour)
                loop.detourSearched = true;
            if (ExtendAirRoute(tileX, tileY, detour) == 0) {
                *entryZ = *exitZ = height;
                const int poseKind = MovementWord::PoseKind(GetMovementWord());
                const int facing = DirectionOfHeading(m_direction.heading);
                m.routeSteps = uint64_t(poseKind == 3 || facing < 0 ? 0 : facing);
                return kStepInPlace;
            }
            ++loop.attempt;
            continue;
        }
        // 12. The commit.
        const int count = RouteSteps::Count(m.routeSteps);
        if (count == 0) {
            *entryZ = *exitZ = m.routeLevels != 0 ? exitLevelZ() : height;
            return kStepInPlace;
        }
        const int next = PlanByte(m.routeLevels, 1);
        if ((next & 15) == 0) {
            if (m_routeRegions.GetCount() == 0)
                rebuild = true;
            continue;
        }
        const int d = RouteSteps::Direction(m.routeSteps, 0);
        SetFlagBits(UnitFlag::StepCommitted);
        *entryZ = exitLevelZ();
        *exitZ = LevelZ(tileX + TileDirection(d).dx, tileY + TileDirection(d).dy, EntryOf(next));
        return d;
    }
    // The loop found neither a step nor a reason: the unit waits where it is.
    *entryZ = *exitZ = m.routeLevels != 0 ? exitLevelZ() : height;
    return RouteResult::Blocked;
}
