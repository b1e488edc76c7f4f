// The flight levels and tile layers a unit claims: the level mask arithmetic of the level
// planning, the bands of air units, their settling onto the floor, the tile layer field with
// the layer's top height, idle and hold, and the pre-tick step (self-destruction, leaving the
// map, falling).

#include <algorithm>

#include "objects/map_object.h"
#include "units/movement/directions.h"
#include "units/unit.h"
#include "units/unit_services.h"
#include "world/tiles/ground_pose.h"
#include "world/tiles/map_object_tiles.h"
#include "world/terrain/terrain_height.h"
#include "world/tiles/tile_planes.h"
#include "world/tiles/tile_queries.h"

namespace {

constexpr int kDestroy = 32767;
constexpr int kFallStep = 7;     // height units a falling unit gains in speed each tick
constexpr int kLevelHeight = 64; // height units between two flight levels
// Directions 0 to 7 step to a neighbour tile, so 8 stands for staying on the tile. SettleOnFloor
// passes it with a tile layer, while kBelowDirection goes with a flight level.
constexpr int kSettleDirection = 8;
constexpr int kBelowDirection = 9;
constexpr int kBlocked = -20;
constexpr int kNoMakeWayBit = 0x4;
// Either flag is enough: RefreshRestingMark tests the pair with a non-zero check, so an air unit
// with just one of them still has its tile mark refreshed.
constexpr uint32_t kOnLayerFlags = UnitFlag::StandsOnLayer | UnitFlag::Airborne;

// Levels outside the range read as not set. For a blocked mask this means that a band reaching
// below level 0 or above the top level is not stopped by the part outside.
bool Has(uint16_t mask, int level) { return level >= 0 && level < kFlightLevels && (mask >> level & 1) != 0; }

// Only the low 12 bits enter the height; the top four bits of the word are kept out of the level
// arithmetic.
int BaseHeight(int x, int y) { return Planes().groundHeight[TileIndex(x, y)] & 0x0FFF; }

// The holder of the level just below the unit's band asked to make way, with the code of the
// levels it has to give up.
int AskToMakeWay(CUnit& requester, int x, int y, int levelOrLayer, int directionCode, int code)
{
    return requester.RequestMakeWayCoded(x, y, levelOrLayer, directionCode, code, 0, 0);
}

int LayerField(int x, int y, int layer)
{
    return IsPlaneTile(x, y) ? int(TileWord::Occupant(Planes().tileWord[TileIndex(x, y)], layer)) : 0;
}

} // namespace

// --- level masks ---------------------------------------------------------------------------------

uint16_t SpreadLevels(uint16_t usable, uint16_t blocked, int* changed, int radius)
{
    // A unit of radius r needs its centre level and r levels on either side, so a radius of 1 asks
    // for a run of 3 free levels.
    const int n = 2 * radius + 1;
    // Adding to usable itself lets one new level carry the next within the same scan. The changed
    // flag is only ever set here, so the caller has to clear it beforehand.
    auto add = [&](int level) {
        if (!Has(usable, level)) {
            usable = uint16_t(usable | 1u << level);
            if (changed != nullptr)
                *changed = 1;
        }
    };
    // Upwards: a centre joins when the level below it is usable and its whole band is free.
    int run = radius;
    // The run starts at radius because the levels below 0 count as free, and k goes radius past
    // the top for the same reason. With radius 1, usable level 0 and level 4 blocked, k = 2 adds
    // level 1 and k = 3 adds level 2. The block at 4 then resets the run, and level 6, whose band
    // is free, does not join because level 5 is not usable.
    for (int k = 0; k < kFlightLevels + radius; ++k) {
        run = k < kFlightLevels && Has(blocked, k) ? 0 : run + 1;
        const int centre = k - radius;
        if (run >= n && centre >= 1 && Has(usable, centre - 1))
            add(centre);
    }
    // Downwards, the same from the top.
    run = radius;
    // This scan starts from the mask the upward scan has already widened. It is what reaches the
    // levels beneath a starting level; the starting levels themselves stay in the result even when
    // their own band is blocked.
    for (int k = kFlightLevels - 1; k >= -radius; --k) {
        run = k >= 0 && Has(blocked, k) ? 0 : run + 1;
        const int centre = k + radius;
        if (run >= n && centre >= 0 && centre < kFlightLevels - 1 && Has(usable, centre + 1))
            add(centre);
    }
    return usable;
}

// Carries a set of usable levels over to a tile with another base height, where level g here
// corresponds to level g + heightDifference on the previous tile. With nothing blocked, previous
// level 3, a difference of 2 and a tolerance of 1, levels 0, 1 and 2 are kept, since each finds
// level 3 within one level of g + 2.
uint16_t CarryLevels(uint16_t usablePrevious, uint16_t blocked, int heightDifference, int radius, int tolerance)
{
    uint16_t result = 0;
    for (int g = 0; g < kFlightLevels; ++g) {
        bool free = true;
        for (int k = g - radius; k <= g + radius && free; ++k)
            free = !Has(blocked, k);
        if (!free)
            continue;
        const int from = g + heightDifference;
        for (int h = from - tolerance; h <= from + tolerance; ++h)
            if (Has(usablePrevious, h)) {
                result = uint16_t(result | 1u << g);
                break;
            }
    }
    return result;
}

// Finds the shortest unbroken span that links an arrival level to a departure level and returns it
// with both ends included, or 0 when none is linked. Arrival level 2, usable levels 3 to 5 and
// departure level 5 give bits 2 to 5, 0x3C. A level in both masks only starts a run, so a returned
// band spans at least two levels.
uint16_t ChooseClimbBand(uint16_t arrival, uint16_t usable, uint16_t departure)
{
    int bestLow = -1;
    int bestHigh = -1;
    auto consider = [&](int a, int b) {
        const int low = std::min(a, b);
        const int high = std::max(a, b);
        // The strict comparison keeps the first of two equally short spans, which favours the
        // upward scan.
        if (bestLow < 0 || high - low < bestHigh - bestLow) {
            bestLow = low;
            bestHigh = high;
        }
    };
    // One scan in each direction: an arrival level (re)starts a run, a usable departure level
    // ends it, anything neither arrival nor usable breaks it.
    for (int pass = 0; pass < 2; ++pass) {
        int start = -1;
        // The extra turn at kFlightLevels lies outside the masks and merely breaks a run that is
        // not there yet or no longer needed.
        for (int i = 0; i <= kFlightLevels; ++i) {
            const int level = pass == 0 ? i : kFlightLevels - i;
            if (Has(arrival, level)) {
                start = level;
            } else if (Has(usable, level)) {
                if (Has(departure, level) && start >= 0) {
                    consider(start, level);
                    start = -1;
                }
            } else {
                start = -1;
            }
        }
    }
    if (bestLow < 0)
        return 0;
    return uint16_t(((1u << (bestHigh + 1)) - 1) & ~((1u << bestLow) - 1));
}

// --- bands of a unit -----------------------------------------------------------------------------

void CUnit::MarkPlanBand(bool set, int tileX, int tileY, int radius)
{
    const int entry = PlanEntryLevel();
    const int exit = PlanExitLevel();
    // A plan without an exit level yields a negative exit; the entry level then serves as both
    // ends of the span.
    MarkLevelSpan(set, tileX, tileY, entry, exit >= 0 ? exit : entry, radius);
}

int CUnit::HoldsLevel(int level)
{
    if (!IsAirUnit() || m_motion.routeLevels == 0)
        return 0;
    // The nibbles hold level + 1, with 0 for none, so the comparisons below work on shifted
    // values.
    const int entry = int(m_motion.routeLevels & 15);
    if (m_motion.routeLevels > 15) {
        const int exit = int(m_motion.routeLevels >> 4 & 15);
        // Entry nibble 3 and exit nibble 5 mean levels 2 and 4; the test accepts levels 1 to 5,
        // one beyond the plan on each side.
        return level >= std::min(entry, exit) - 2 && level <= std::max(entry, exit) ? 1 : 0;
    }
    // With an entry nibble alone, the levels from 0 up to the entry level count as held.
    return level < entry ? 1 : 0;
}

void CUnit::ShrinkLevelSpan(int oldRadius, int newRadius)
{
    if (newRadius < oldRadius)
        ChangeLevelSpan(oldRadius, newRadius);
}

// Re-marks the unit's levels for another radius. The old marks must be lifted with the old radius
// and before routeLevels is cut, because both the tiles and the levels to clear are read from the
// plan. The marks on the tiles ahead are given up, not redone, so only the plan for the current
// tile survives.
void CUnit::ChangeLevelSpan(int oldRadius, int newRadius)
{
    const int x = m_position.TileX();
    const int y = m_position.TileY();
    if (!HasFlags(UnitFlag::OnMap) || HasFlags(UnitFlag::Falling) || !IsAirUnit() || m_motion.routeLevels == 0 ||
        newRadius == oldRadius)
        return;
    if (HasFlags(UnitFlag::Guided) && LayerField(x, y, m_position.Layer()) == TileMark::Guide)
        return;
    MarkPlanBand(false, x, y, oldRadius);
    if (m_motion.routeLevels > 0xFF) {
        int tx = x;
        int ty = y;
        for (int i = 1; i < 8; ++i) {
            // Byte i belongs to the tile reached after i steps, hence direction i - 1, and a zero
            // byte ends the plan. A byte of 0x43 stands for entry level 2 and exit level 3.
            const int byte = int(m_motion.routeLevels >> (8 * i) & 0xFF);
            if (byte == 0)
                break;
            const STileDirection& step = TileDirection(RouteSteps::Direction(m_motion.routeSteps, i - 1));
            tx += step.dx;
            ty += step.dy;
            const int entry = (byte & 15) - 1;
            const int exit = (byte >> 4) - 1;
            MarkLevelSpan(false, tx, ty, entry, exit >= 0 ? exit : entry, oldRadius);
        }
        m_motion.routeLevels &= 0xFF;
    }
    MarkPlanBand(true, x, y, newRadius);
}

// Brings the unit down by at most one level per call. Once entry and exit both lie on the floor
// level it tries to take tile layer 0; above that it lowers its band, or asks the unit beneath to
// move. The result is a direction code, 0 after a lowered band, or the answer of a request, and
// outZ receives the matching height on the paths that plan a level.
int CUnit::SettleOnFloor(int tileX, int tileY, int* outZ)
{
    SUnitMotion& m = m_motion;
    const int base = BaseHeight(tileX, tileY);
    const int floorClass = GetHeightClass(tileX, tileY);
    // Height class 0 has its floor at level 0, while any higher class puts it one above the class:
    // class 2 gives level 3.
    const int floor = floorClass == 0 ? 0 : floorClass + 1;
    const int entry = PlanEntryLevel();
    const int exit = PlanExitLevel();
    if (entry == floor && exit == floor) {
        *outZ = FlightLevelZ(base, floor);
        if (HasFlags(UnitFlag::LiftPending)) {
            // The high nibble holds the asker's code, so this is true for codes 0 to 8, those of
            // an asker on a tile rather than at a level.
            if (m.makeWayRequest < 0x90)
                SetFlagBits(UnitFlag::MakingWay);
            ClearFlagBits(UnitFlag::LiftPending | UnitFlag::StepCommitted);
            return kSettleDirection;
        }
        const int field = LayerField(tileX, tileY, 0);
        if (field == TileMark::Guide)
            return kStepInPlace;
        if (field != TileMark::Free)
            return RequestMakeWay(tileX, tileY, 0, kSettleDirection, 0, 0);
        SetTileLayer(TileMark::Entering, tileX, tileY, 0, 1);
        return kSettleDirection;
    }
    const int radius = GetLevelRadius();
    // The unit's own band has to leave the mask first, or SpreadLevels would find the unit blocked
    // by itself. Both ways out below mark a band again.
    MarkPlanBand(false, tileX, tileY, radius);
    const uint16_t blocked = Planes().flightMask[TileIndex(tileX, tileY)];
    const uint16_t usable = SpreadLevels(entry >= 0 ? uint16_t(1u << entry) : 0, blocked, nullptr, radius);
    // Entry level 5 with radius 1 can sink to 4 only when levels 3 to 5 are free. Since a nibble
    // stores level + 1, writing the old entry value into both nibbles records the lower level.
    if (entry > 0 && Has(usable, entry - 1)) {
        // Both nibbles one level lower.
        m.routeLevels = (m.routeLevels & ~uint64_t(0xFF)) | uint64_t(((entry) << 4) | entry);
        MarkPlanBand(true, tileX, tileY, radius);
        *outZ = FlightLevelZ(base, entry - 1);
        return 0;
    }
    MarkPlanBand(true, tileX, tileY, radius);
    *outZ = FlightLevelZ(base, std::max(entry, 0));
    if (m.targetMode & kNoMakeWayBit)
        return kBlocked;
    // For entry level 5 and radius 1 the band is 4 to 6, so the holder of level 3 is asked, with
    // code 2.
    return AskToMakeWay(*this, tileX, tileY, entry - radius - 1, kBelowDirection, radius + 1);
}

// --- tile layer field ----------------------------------------------------------------------------

int CUnit::GetGroundHeightAt(int tileX, int tileY, int layer)
{
    if (layer != 0)
        return kFlatGround;
    if (!IsPlaneTile(tileX, tileY))
        return 0;
    // The height the unit itself would stand at: bridge tops, water surfaces and the hover lift
    // by its movement kind, not only the bare ground.
    return GroundHeightForObject(*this, tileX, tileY, 0);
}

// Writes one layer's occupant mark and, when update is non-zero, recomputes the top height that
// FallOneTick later reads as the ground. Callers that merely exchange one resting mark for another
// pass 0, as the height stays the same.
void CUnit::SetTileLayer(int value, int tileX, int tileY, int layer, int update)
{
    if (!IsPlaneTile(tileX, tileY) || layer < 0 || layer >= kWorldLayers)
        return;
    SWorldPlanes& planes = Planes();
    const int index = TileIndex(tileX, tileY);
    planes.tileWord[index] = TileWord::WithOccupant(planes.tileWord[index], layer, uint32_t(value));
    if (!update)
        return;
    int top;
    if (value > 0) {
        top = GetGroundHeightAt(tileX, tileY, layer) + m_motion.standHeight;
    } else if (layer > 0) {
        top = kFlatGround;
    } else if ((planes.tileWord[index] & TileWord::kClassMask) == TileWord::kClassBridge) {
        // The top of the bridge standing there, or the ground when none is found.
        top = planes.groundHeight[index];
        CMapObject* bridge = nullptr;
        if (GetBridgeOnTile(tileX, tileY, 0, &bridge) && bridge != nullptr) {
            // The bridge comes back with a reference held for the caller, so it is released once
            // its height has been read.
            top = bridge->GetPosition().Height();
            bridge->Release();
        }
    } else {
        top = planes.groundHeight[index];
    }
    planes.topHeight[layer][index] = uint16_t(top);
}

// --- idle and hold -------------------------------------------------------------------------------

int CUnit::RestingMark() const
{
    return HasFlags(UnitFlag::NotIdle) || HasFlags(UnitFlag::HoldPosition) ? TileMark::Busy : TileMark::Idle;
}

void CUnit::SetIdle(int idle)
{
    // The base class goes first so that the mark is chosen from the flags as they stand after the
    // change.
    CCommandable::SetIdle(idle);
    RefreshRestingMark();
}

// The argument works in reverse: a non-zero value ends the hold, and 0 begins it.
void CUnit::SetHoldPosition(int release)
{
    if (release)
        ClearFlagBits(UnitFlag::HoldPosition);
    else
        SetFlagBits(UnitFlag::HoldPosition);
    RefreshRestingMark();
}

void CUnit::RefreshRestingMark()
{
    const bool onLayer = IsAirUnit() ? (GetFlags() & kOnLayerFlags) != 0 : HasFlags(UnitFlag::OnMap);
    if (!onLayer || IsMoving())
        return;
    const int x = m_position.TileX();
    const int y = m_position.TileY();
    const int field = LayerField(x, y, m_position.Layer());
    // Only the two resting marks are exchanged. A tile that carries another mark, such as Entering
    // or Guide, keeps it.
    if (field == TileMark::Idle || field == TileMark::Busy)
        SetTileLayer(RestingMark(), x, y, m_position.Layer(), 0);
}

// --- the pre-tick step ---------------------------------------------------------------------------

int CUnit::BeforeTick()
{
    if (HasFlags(UnitFlag::SelfDestruct)) {
        // The loss is counted before the hit, while the unit is still whole.
        UnitPlayerServices::Get().CountLoss(GetOwner(), this);
        HitNoSource(m_position, -1, GetMaxHitPoints(), 0, 0);
        return 0;
    }
    if (HasFlags(UnitFlag::LeavePending) && HandleLeaveRequest() == 0)
        return 0;
    if (!HasFlags(UnitFlag::Falling))
        return 1;
    return FallOneTick();
}

// Moves a falling unit down by one tick, or destroys it on impact. It always returns 0.
int CUnit::FallOneTick()
{
    SUnitMotion& m = m_motion;
    const int x = m_position.TileX();
    const int y = m_position.TileY();
    const int layer = m_position.Layer();
    if (!IsPlaneTile(x, y) || layer >= kWorldLayers) {
        HitNoSource(m_position, -1, kDestroy, 0, 0);
        return 0;
    }
    const SWorldPlanes& planes = Planes();
    const int index = TileIndex(x, y);
    // During a fall stepTicksLeft counts upwards, one per tick, and sets the speed: at 3 the unit
    // drops 21 units, at 4 it drops 28.
    const int n = m.stepTicksLeft;
    const int drop = kFallStep * n;
    int ground = planes.topHeight[layer][index];
    const int kind = int(TerrainKindOfLayer(planes.tileWord[index], layer));
    // Over these terrain kinds the unit strikes the water level when that is higher than the top
    // height of the layer.
    if (kind >= 8 && kind <= 10)
        ground = std::max(ground, int(planes.waterHeight[index] & kWaterLevelMask));
    const int z = m_position.Height();
    AddRef(); // the hits below may take the last other reference
    // From height 100 with a drop of 21 the unit hits ground at 80, since 79 is below it; ending
    // exactly on the ground height is not yet an impact.
    if (z - drop < ground) {
        CMapObject* below = nullptr;
        FindTileObject(x, y, layer, &below);
        // The lookup may return the falling unit itself, which must not take its own impact here.
        // Another object takes the unit's remaining hit points, read before the unit is destroyed.
        if (below != nullptr && below != this)
            below->Hit(this, m_position, -1, GetHitPoints(), 0, 0, nullptr, 0);
        if (below != nullptr)
            below->Release();
        HitNoSource(m_position, -1, kDestroy, 0, 0);
        Release();
        return 0;
    }
    m.stepTicksLeft = uint16_t(n + 1);
    SMapPosition at = m_position;
    // The low 13 bits are the height and the bits above them are kept. The impact test has already
    // ruled out a negative height, so the mask cannot wrap it.
    at.z = uint16_t((m_position.z & ~0x1FFF) | ((z - drop) & 0x1FFF));
    SetPosition(at, m_direction, 3);
    if (m.stepTicksLeft >= 7 && planes.flightMask[index] != 0) {
        // The aircraft whose levels the unit fell through this tick and that flew below the
        // height it fell from are hit with it.
        const int base = planes.groundHeight[index] & 0x0FFF;
        const int low = std::min((at.Height() - 2 * base) / kLevelHeight, kFlightLevels - 1);
        // Whole levels passed in this tick widen the search: a drop of 63 adds none, a drop of 70
        // adds one.
        const int high = std::min(low + drop / kLevelHeight, kFlightLevels);
        // The search runs from the top down, in the order the unit falls, and ends at the first
        // aircraft struck because the unit is destroyed with it. The lower bound can come out
        // negative and is held at 0.
        for (int level = high; level >= std::max(low, 0); --level) {
            CMapObject* other = nullptr;
            GetUnitOnTileMasked(x, y, level, &other);
            if (other == nullptr)
                continue;
            const bool struck = other != this && other->GetPosition().Height() < m.stepEndZ;
            if (struck)
                other->HitNoSource(other->GetPosition(), -1, kDestroy, 0, 0);
            other->Release();
            if (struck) {
                HitNoSource(m_position, -1, kDestroy, 0, 0);
                break;
            }
        }
    }
    Release();
    return 0;
}
