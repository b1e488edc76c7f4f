// Putting a unit onto the map (at its maker's exit, at a point, on a free flight level, falling),
// its move target and stop tile, the time of one tile step, the step interpolation of movement
// class 5, and the small services other subsystems ask of a unit: effect pairs, track marks, the
// walking animation, deploying, and a point pushed inside the map.

#include <algorithm>
#include <cmath>

#include "core/containers/tables.h"
#include "objects/system/object_services.h"
#include "objects/system/random_streams.h"
#include "objects/system/type_mask.h"
#include "objects_special/targeted_effect.h"
#include "units/movement/curve_points.h"
#include "units/movement/directions.h"
#include "units/unit.h"

#include "units/platoon/platoon.h"
#include "units/unit_services.h"
#include "world/path/region_path_pool.h"
#include "world/tiles/tile_planes.h"
#include "world/world.h"
#include "world/world_list.h"

namespace {

// Target modes of a unit put down at rest: every option bit, any heading, no give-up count; the
// ground layer bits 0 (layer 0) or 3.
constexpr uint16_t kRestingTargetLayer0 = 0xFFFD;
// Differs from the layer 0 mode only in bit 1, the bit ChooseExitTarget compares with the layer of
// an exit.
constexpr uint16_t kRestingTargetAbove = 0xFFFF;
// Bits 4 to 7 are left clear for the heading. The low four bits are already set, so ORing in a
// full heading byte adds only its high nibble: heading 0x47 gives 0xFF4F.
constexpr uint16_t kExitTarget = 0xFF0F;
constexpr int kEventCreated = 6;
constexpr int kOwnPosition = 50; // the mesh point that names the unit's own position
constexpr int kLeftTheMaker = 3; // the move state of a unit its maker guides out
constexpr uint8_t kPlacedInAir = 0x10;
// Walking of pose kind 2: start and reset speeds, and the thresholds of poses 1 to 3.
constexpr uint8_t kWalkStartSpeed = 132;
constexpr uint8_t kWalkResetSpeed = 0;
constexpr uint8_t kWalkThresholds[3] = {84, 96, 108};
constexpr int kPoseKindWalking = 2;
constexpr int kPoseKindHovering = 4;
constexpr int kHoverPose = 32;
// Bits of the unit's kind byte beside UnitKind's.
constexpr int32_t kStaysDeployed = 0x40;
constexpr uint32_t kPartAttached = 0x400000;
constexpr uint32_t kDeployChanged = 0x400;
constexpr uint8_t kNoMarksTile = 0x04;
constexpr int kWindyStrength = 12;
constexpr uint32_t kBuildingClass = 0x10101;

// The pose byte of the walking animation for a speed: 8 x the highest pose whose threshold the
// speed passes.
int WalkPose(uint8_t speed)
{
    // Tested from the top down so that the highest threshold passed wins. The comparison is
    // strict: speed 132 gives 24, 100 gives 16, and exactly 84 still gives 0.
    for (int j = 3; j >= 1; --j)
        if (speed > kWalkThresholds[j - 1])
            return 8 * j;
    return 0;
}

// The wind strength 0..15 of a world: its gusting wind vector's length x 1.5, at most 15.
int WindStrength(const CWorld* world) { return world != nullptr ? std::min(15, world->wind[5] * 3 / 2) : 0; }

bool IsDay(uint32_t gameTick)
{
    // The clock moves one step every 64 ticks and wraps after 256 steps, so a full day lasts 16384
    // ticks. Day covers steps 70 to 205 inclusive, which are ticks 4480 to 13183 of each cycle.
    const uint32_t clock = (gameTick >> 6) & 255;
    return clock >= 70 && clock <= 205;
}

// x * sin or -y * cos of a direction, truncated towards zero as single-precision products.
int Scaled(float factor, int distance) { return int(std::trunc(factor * float(distance))); }

} // namespace

// Adding 16, half of the 32 units between two directions, rounds to the nearest of eight. The mask
// wraps the top end: heading 240 becomes 256, then 8, then direction step 0. A heading halfway
// between two goes to the higher one, so 48 counts as 64.
int DirectionNearestHeading(int heading) { return DirectionOfHeading((((heading & 0xFF) + 16) >> 5 & 7) * 32); }

void OffsetInsideMap(int x, int y, int direction, int distance, const STileRect& world, int* outX, int* outY)
{
    // Coordinates have 256 units to a tile. Heading 0 points towards smaller y, hence the
    // subtraction for the cosine.
    int px = x + Scaled(SinTable[direction & 0xFF], distance);
    int py = y - Scaled(CosTable[direction & 0xFF], distance);
    // Each push moves the other coordinate along the line from (x, y) in proportion.
    auto pushX = [&](int to) {
        // py has to be worked out while px still holds the old end point, so px is assigned last.
        // The test avoids dividing by zero on a vertical line, and the product is taken in 64 bits
        // because two map distances multiplied can exceed 32.
        if (px != x)
            py = y + int(int64_t(to - x) * (py - y) / (px - x));
        px = to;
    };
    auto pushY = [&](int to) {
        if (py != y)
            px = x + int(int64_t(to - y) * (px - x) / (py - y));
        py = to;
    };
    // A border of two tiles is kept on each side. 640 is two and a half tiles, so the point lands
    // in the centre of the first permitted tile: with left = 0, px = 300 lies in tile 1 and
    // becomes 640, the middle of tile 2. The y tests further down see the py these pushes have
    // already moved.
    if ((px >> 8) < world.left + 2)
        pushX(world.left * 256 + 640);
    if ((px >> 8) >= world.right - 2)
        pushX(world.right * 256 - 640);
    if ((py >> 8) < world.top + 2)
        pushY(world.top * 256 + 640);
    if ((py >> 8) >= world.bottom - 2)
        pushY(world.bottom * 256 - 640);
    *outX = px;
    *outY = py;
}

CWorld* CUnit::GetWorld()
{
    // A unit without an owner, or whose owner has no world, falls back to the current world.
    // Callers here still test the result for null.
    CWorld* world = GetOwner() != nullptr ? ObjectServices::World().GetPlayerWorld(GetOwner()) : nullptr;
    return world != nullptr ? world : CurrentWorld();
}

// --- targets -------------------------------------------------------------------------------------

void CUnit::SetMoveTarget(int tileX, int tileY, int mode, int heading, int callerFlags, int giveUpCount)
{
    // Packs the whole order into the 16 bits of targetMode: layer or air mode in bits 0 and 1,
    // caller options in bits 2, 3, 8 and 9, the heading in bits 4 to 7, and the give-up setting in
    // bits 11 to 15.
    SUnitMotion& m = m_motion;
    // A tileX of -1 alone selects the unit's own tile; tileY is then ignored.
    if (tileX == -1) {
        tileX = m_position.TileX();
        tileY = m_position.TileY();
    }
    m.targetTileX = uint8_t(tileX);
    m.targetTileY = uint8_t(tileY);
    // Only the high nibble of the heading survives, so targets know 16 headings: 0x47 is stored as
    // 0x40.
    uint32_t target = uint32_t(heading) & 0xF0;
    if (callerFlags & 4)
        target |= 0x4;
    if (callerFlags & 8)
        target |= 0x8;
    if (callerFlags & 2)
        target |= 0x100;
    if (callerFlags & 1)
        target |= 0x200;
    // A negative count sets bit 11 and leaves the count bits zero. Other counts keep their low
    // four bits only, so 15 is the largest that fits and 17 would be stored as 1.
    if (giveUpCount < 0)
        target |= 0x800;
    else
        target |= uint32_t(giveUpCount & 15) << 12;
    // For air units both low bits carry the mode, with negatives taken as 0. Ground units use bit
    // 1 for the layer and carry bit 0 over from the previous target, which is why targetMode is
    // overwritten only after this.
    if (IsAirUnit())
        target |= uint32_t(std::max(mode, 0) & 3);
    else
        target |= (m.targetMode & 1u) | (mode != 0 ? 2u : 0u);
    m.targetMode = uint16_t(target);
    // With no change of place, heading, pose or height pending, one remaining tick lets the next
    // countdown finish the step at once. In InterpolateClass5Step that call goes straight to the
    // step's end values.
    if (m.stepDX == 0 && m.stepDY == 0 && m.stepDHeading == 0 && m.stepDPose == 0 && m.stepDZ == 0)
        m.stepTicksLeft = 1;
}

void CUnit::SetMoveTargetAndPlan(int modeByte, int settleHeight, int plainOptions)
{
    // modeByte goes in as the heading, so only its bits 4 to 7 count. Air units get the settling
    // height and flag before PlanStep runs, and they plan even in mid-step; ground units ignore
    // settleHeight and plainOptions and plan only when not moving.
    if (IsAirUnit()) {
        SetMoveTarget(-1, -1, 1, modeByte, plainOptions ? MoveOptions::Plain : MoveOptions::All, -1);
        m_motion.targetZ = uint16_t(settleHeight);
        SetFlagBits(UnitFlag::SettleAtTarget);
        PlanStep();
        return;
    }
    SetMoveTarget(-1, -1, GetLayer(), modeByte, MoveOptions::All, -1);
    if (!IsMoving())
        PlanStep();
}

void CUnit::SetMoveTargetHere(int modeByte)
{
    // Air units get mode 0 here, where SetMoveTargetAndPlan gives them 1; ground units keep their
    // present layer.
    SetMoveTarget(-1, -1, IsAirUnit() ? 0 : GetLayer(), modeByte, MoveOptions::All, -1);
    if (!IsMoving())
        PlanStep();
}

// Finds where the unit would come to rest if halted now. Without a committed step that is its own
// tile; with one it is the tile being entered. A result of 1 means a ground unit is only turning
// towards the committed tile and can still stay where it is, so the outputs then name its own
// tile.
int CUnit::GetStopTile(int* tileX, int* tileY, int* layer, int* heading)
{
    const SUnitMotion& m = m_motion;
    *tileX = m_position.TileX();
    *tileY = m_position.TileY();
    *layer = m_position.Layer();
    *heading = m.stepEndHeading;
    if (!HasFlags(UnitFlag::StepCommitted))
        return 0;
    if (!IsAirUnit()) {
        // A curve value of 255 marks a step without a curve, so a heading change with it is a pure
        // turn. Units waiting for way or with a lift pending are excluded and report the committed
        // tile.
        const bool turningOnTheSpot = m.stepDHeading != 0 && m.stepCurve == 255 && !HasFlags(UnitFlag::WaitingForWay) &&
                                      !HasFlags(UnitFlag::LiftPending);
        if (turningOnTheSpot)
            return 1;
    }
    const STileDirection& step = TileDirection(RouteSteps::Direction(m.routeSteps, 0));
    *tileX += step.dx;
    *tileY += step.dy;
    // A ground unit ends up facing along the step it takes; an air unit keeps the heading planned
    // for the end of its step.
    if (!IsAirUnit())
        *heading = step.heading;
    return 0;
}

void CUnit::TargetStopTile(int* tileX, int* tileY, int* layer, int* heading)
{
    SUnitMotion& m = m_motion;
    // On a result of 1 the outputs hold the unit's own tile, so adding the first route step gives
    // the claimed tile that is now abandoned. StepCommitted is cleared only afterwards, because
    // GetStopTile depends on it.
    if (GetStopTile(tileX, tileY, layer, heading) == 1) {
        // The tile given up stays marked while the unit this one followed is still on it.
        const STileDirection& step = TileDirection(RouteSteps::Direction(m.routeSteps, 0));
        if (!IsTileClaimedByOther(*tileX + step.dx, *tileY + step.dy, *layer))
            SetTileLayer(TileMark::Free, *tileX + step.dx, *tileY + step.dy, *layer, 0);
        ClearFlagBits(UnitFlag::StepCommitted);
    }
    m.targetTileX = uint8_t(*tileX);
    m.targetTileY = uint8_t(*tileY);
    // Replaces the heading nibble and keeps the options and give-up bits, so a halted unit retains
    // the terms of its earlier order. For ground units the layer bit follows below; air units keep
    // their mode bits.
    m.targetMode = uint16_t((m.targetMode & ~0xF0u) | (uint32_t(*heading) & 0xF0));
    if (!IsAirUnit())
        m.targetMode = uint16_t((m.targetMode & ~2u) | (*layer != 0 ? 2u : 0u));
}

int CUnit::IsEnteringTile(int tileX, int tileY, int layer)
{
    // The first route step names a tile being entered only while StepCommitted is set; at rest it
    // merely records the facing. The layer is compared with the one the unit is on now.
    if (!HasFlags(UnitFlag::StepCommitted) || layer != m_position.Layer())
        return 0;
    const STileDirection& step = TileDirection(RouteSteps::Direction(m_motion.routeSteps, 0));
    return tileX == m_position.TileX() + step.dx && tileY == m_position.TileY() + step.dy ? 1 : 0;
}

void CUnit::GetStopPosition(SMapPosition* out)
{
    int x, y, layer, heading;
    GetStopTile(&x, &y, &layer, &heading);
    out->x = uint16_t(TileCentre(x));
    out->y = uint16_t(TileCentre(y));
    // While moving, the low 13 bits take the ground height of the stop tile and the higher bits
    // stay as they are. At rest the present z is already right and is used whole.
    if (IsMoving())
        out->z = uint16_t((m_position.z & ~0x1FFF) | (GetGroundHeightAt(x, y, layer) & 0x1FFF));
    else
        out->z = m_position.z;
}

int CUnit::IsOnOrEnteringTile(const SMapPosition& position)
{
    // Layers are compared first, so a unit directly above or below the position does not count as
    // being on it.
    if (position.Layer() != m_position.Layer())
        return 0;
    if (position.TileX() == m_position.TileX() && position.TileY() == m_position.TileY())
        return 1;
    return IsEnteringTile(position.TileX(), position.TileY(), position.Layer());
}

// --- placement -----------------------------------------------------------------------------------

void CUnit::ResetRestingStep(int heading)
{
    // Makes the step state describe a unit standing still: the step ends at the present position
    // and no ticks are left. It reads m_position, so callers must set the position and its final z
    // first.
    SUnitMotion& m = m_motion;
    // The lowest route step holds the facing. The max matters because a negative direction
    // converted to 64 unsigned bits would fill every step of the route with ones.
    m.routeSteps = uint64_t(std::max(DirectionNearestHeading(heading), 0));
    m.stepEndX = int16_t(m_position.x);
    m.stepEndY = int16_t(m_position.y);
    m.stepEndZ = uint16_t(m_position.z & 0x1FFF);
    m.stepEndHeading = uint8_t(heading);
    m.routeLevels = m.guideSteps = 0;
    m.stepTicks = m.stepTicksLeft = 0;
    m.stepDZ = 0;
    m.makeWayPass = m.makeWayCost = 0;
    m.blockWait = 0;
    m.makeWayRequest = 0;
    m.stepCurveStart = m.stepEndPose = 0;
    // InterpolateClass5Step follows a curve only for values below 254, so 255 selects straight
    // interpolation.
    m.stepCurve = 255;
}

void CUnit::PlaceAtExit(const SMapPosition& position, int heading, int registerId, int setTarget)
{
    SUnitMotion& m = m_motion;
    // The standing height is the unit's own mesh plus whatever is mounted in its first place, and
    // GetTopPosition adds it to z later. A missing mesh counts as 0.
    int height = GetMesh() != nullptr ? GetMesh()->GetHeight() : 0;
    if (CGameObject* mounted = GetMountedObject(0, 0); mounted != nullptr && mounted->GetMesh() != nullptr)
        height += mounted->GetMesh()->GetHeight();
    m.standHeight = uint16_t(height);
    const SDirection direction{uint8_t(heading), 0, 0};
    SetPosition(position, direction, 1);
    m.bank = 0;
    // SetPosition has stored the caller's z, so the low 13 bits are replaced by the standing
    // height there while the higher bits stay. This comes before ResetRestingStep, which copies
    // the result into the step's end height.
    m_position.z = uint16_t((position.z & ~0x1FFF) | GetStandHeight(position, heading));
    ResetRestingStep(heading);
    SetIdle(1);
    LendRegionPathRoom(m_routeRegions);
    if (setTarget) {
        m.targetTileX = uint8_t(position.TileX());
        m.targetTileY = uint8_t(position.TileY());
        m.targetMode = uint16_t(kExitTarget | (heading & 0xFF));
        // A ground unit gets both low bits set or both clear: heading 0x40 on layer 0 turns 0xFF4F
        // into 0xFF4C. Air units keep both bits set and are flagged as standing on a layer
        // instead.
        if (!IsAirUnit())
            m.targetMode = uint16_t((m.targetMode & ~3u) | (position.Layer() > 0 ? 3u : 0u));
        else
            SetFlagBits(UnitFlag::StandsOnLayer);
    }
    if (registerId) {
        EnterIdRegistry();
        // The start of the object draws once from the game's stream, as every peer does.
        NextRandom();
    }
    SetFlagBits(UnitFlag::Guided);
    SetIdle(1);
    SetMoveState(kLeftTheMaker);
}

void CUnit::ChooseExitTarget(CGameObject* maker, const SMapPosition& fallback)
{
    // Moves the unit's target to the fallback when it coincides with one of the maker's exits. The
    // main exit is tried first, then the further ones; a target elsewhere is left alone.
    if (maker == nullptr)
        return;
    SUnitMotion& m = m_motion;
    const bool air = IsAirUnit() != 0;
    auto matches = [&](int x, int y, int layer) {
        if (m.targetTileX != x || m.targetTileY != y)
            return false;
        // Air units match on the tile alone. For ground units bit 1 of the target mode must also
        // agree with whether the exit lies on a layer other than 0.
        return air || ((m.targetMode >> 1) & 1) == (layer != 0 ? 1 : 0);
    };
    auto retarget = [&]() {
        m.targetTileX = uint8_t(fallback.TileX());
        m.targetTileY = uint8_t(fallback.TileY());
        m.targetMode = air || fallback.Layer() != 0 ? kRestingTargetAbove : kRestingTargetLayer0;
    };
    CUnitPlayerServices& services = UnitPlayerServices::Get();
    int x = 0, y = 0, z = 0;
    if (services.GetExitPoint(maker, &x, &y, &z) && matches(x, y, z >> kLayerShift)) {
        retarget();
        return;
    }
    // One list serves every call; it holds references only while it is being read.
    static CGameObjectRefArray exits;
    exits.SetSize(0, -1, 1);
    services.GetFurtherExits(maker, &exits);
    for (int i = 0; i < exits.GetCount(); ++i) {
        CGameObject* exit = exits[i];
        if (exit != nullptr &&
            matches(exit->GetPosition().TileX(), exit->GetPosition().TileY(), exit->GetPosition().Layer())) {
            // The loop is left by break rather than return so that the shared list is still
            // emptied below.
            retarget();
            break;
        }
    }
    exits.SetSize(0, -1, 1);
}

void CUnit::OnCreated(CGameObject* maker, int how)
{
    // The event carries 1 for how = 5 and 0 for the other values, except 2, which sends none. The
    // event comes before the early return, so how = 0 still reports the creation but skips the
    // unit list.
    if (how == 5)
        SendScriptEvent1(kEventCreated, 1);
    else if (how != 2)
        SendScriptEvent1(kEventCreated, 0);
    if (how == 0)
        return;
    if (maker != nullptr && IsKind(maker->GetClassId(), kBuildingClass)) {
        UnitPlayerServices::Get().AddUnit(GetOwner(), this, how);
        SetFlagBits(UnitFlag::InUnitList);
    }
}

void CUnit::PlaceAt(const SMapPosition& position, int heading, CWorldPlayer* owner, int quiet)
{
    SUnitMotion& m = m_motion;
    // Setting the owner comes first so that the steps after it work on a unit that already belongs
    // to that player. Without an owner the unit keeps the one it has and does not enter the unit
    // list here; quiet matters only in that case.
    if (owner != nullptr)
        SetOwner(owner);
    SetPosition(position, SDirection{uint8_t(heading), 0, 0}, 1);
    SetTileLayer(RestingMark(), position.TileX(), position.TileY(), position.Layer(), 1);
    UpdateMapMark(1);
    m.bank = 0;
    // As in PlaceAtExit, the standing height has to be in place before ResetRestingStep copies z.
    m_position.z = uint16_t((position.z & ~0x1FFF) | GetStandHeight(position, heading));
    ResetRestingStep(heading);
    m.targetTileX = uint8_t(position.TileX());
    m.targetTileY = uint8_t(position.TileY());
    m.targetMode = position.Layer() == 0 ? kRestingTargetLayer0 : kRestingTargetAbove;
    SetIdle(1);
    LendRegionPathRoom(m_routeRegions);
    if (IsAirUnit())
        SetFlagBits(UnitFlag::StandsOnLayer);
    if (owner != nullptr) {
        UnitPlayerServices::Get().AddUnit(owner, this, 5);
        SetFlagBits(UnitFlag::InUnitList);
        SendScriptEvent1(kEventCreated, 1);
    } else if (!quiet) {
        SendScriptEvent1(kEventCreated, 0);
    }
}

int CUnit::FindPlaceNear(int tileX, int tileY, int heading, int /*setOwner*/, int registerId, int how,
                         CGameObject* /*maker*/)
{
    // Looks for a free tile from the highest flight level down, widening a square from 0 to 4
    // tiles around the wanted one at each level. Height therefore outranks nearness: a free tile
    // four away on the top level is taken before the wanted tile one level lower. Returns 0, with
    // the unit unchanged, if nothing is free.
    CWorld* world = GetWorld();
    STileRect inside{0, 0, kPlaneSize, kPlaneSize};
    if (world != nullptr)
        inside = world->rect;
    inside = {inside.left + 2, inside.top + 2, inside.right - 2, inside.bottom - 2};
    int foundX = -1, foundY = -1, level = -1;
    for (int l = kFlightLevels - 1; l >= 0 && level < 0; --l) {
        for (int half = 0; half <= 4 && level < 0; ++half) {
            for (int y = tileY - half; y <= tileY + half && level < 0; ++y) {
                for (int x = tileX - half; x <= tileX + half; ++x) {
                    // The bounds test must come first, since the tile indexes the plane. A set bit
                    // l in the flight mask means that level is not available at this tile.
                    if (!inside.Contains(x, y) || (Planes().flightMask[TileIndex(x, y)] >> l & 1))
                        continue;
                    foundX = x;
                    foundY = y;
                    level = l;
                    break;
                }
            }
        }
    }
    if (level < 0)
        return 0;
    SUnitMotion& m = m_motion;
    // Only the low 12 bits of the plane entry are height. The level's z is capped at 8191, the
    // largest value of 13 bits, so it cannot spill into the bits above.
    const int base = Planes().groundHeight[TileIndex(foundX, foundY)] & 0x0FFF;
    SMapPosition at{uint16_t(TileCentre(foundX)), uint16_t(TileCentre(foundY)),
                    uint16_t(std::min(FlightLevelZ(base, level), 8191))};
    SetPosition(at, SDirection{uint8_t(heading), 0, 0}, 1);
    ResetRestingStep(heading);
    m.targetTileX = uint8_t(foundX);
    m.targetTileY = uint8_t(foundY);
    m.targetMode = kRestingTargetLayer0;
    // This is 17 x (level + 1), which writes level + 1 into both low nibbles: level 2 gives 51, or
    // 0x33. It must follow ResetRestingStep, which clears routeLevels; the walking values below
    // depend on the same order.
    m.routeLevels = uint64_t(17 * level + 17);
    MarkLevelSpan(true, foundX, foundY, level, level, GetLevelRadius());
    UpdateMapMark(1);
    const int poseKind = MovementWord::PoseKind(GetMovementWord());
    if (poseKind == kPoseKindWalking) {
        m.animSpeed = m.stepEndPose = kWalkStartSpeed;
        SetPoseByte(WalkPose(kWalkStartSpeed));
    } else if (poseKind == kPoseKindHovering) {
        SetPoseByte(kHoverPose);
    }
    SetStateFlags(kPlacedInAir);
    if (registerId) {
        EnterIdRegistry();
        NextRandom();
    }
    // With how = 0 the unit gets neither event nor list entry. Unlike in OnCreated, only how = 5
    // sends the event, and the list entry does not depend on a maker.
    if (how != 0) {
        if (how == 5)
            SendScriptEvent1(kEventCreated, 1);
        UnitPlayerServices::Get().AddUnit(GetOwner(), this, how);
        SetFlagBits(UnitFlag::InUnitList);
    }
    return 1;
}

void CUnit::StartFalling(const SMapPosition& position, int heading)
{
    // The z passed in is kept as the falling height instead of being replaced by the standing
    // height, and no tile is marked here, in contrast to PlaceAt.
    SUnitMotion& m = m_motion;
    SetFlagBits(UnitFlag::Falling);
    SetPosition(position, SDirection{uint8_t(heading), 0, 0}, 1);
    ResetRestingStep(heading);
    m.targetTileX = uint8_t(position.TileX());
    m.targetTileY = uint8_t(position.TileY());
    m.targetMode = position.Layer() == 0 ? kRestingTargetLayer0 : kRestingTargetAbove;
    SetIdle(1);
    m_routeRegions.SetSize(0, -1, 0);
}

// --- step time and interpolation -----------------------------------------------------------------

int CUnit::GetStepTime(int terrainClass, int tileX, int tileY, int indoor)
{
    int32_t word = GetPassability(terrainClass);
    // A platoon member steps at the pace of the group's slowest member.
    if (HasFlags(kPartAttached) && terrainClass >= 0 && terrainClass < 6)
        if (auto* platoon = dynamic_cast<CPlatoon*>(GetPlatoon()))
            word = platoon->GetMemberSpeeds(this)[terrainClass];
    // Tested before the bonus is subtracted, because the lower limit of 1 further down would turn
    // a barred terrain into a passable one. A platoon's speed table can supply the 0 as well.
    if (word == 0)
        return 0;
    // The factor is 1 for an active unit or for daylight on an outdoor tile, and 2 at night or
    // indoors.
    const int d = GetActiveFlag() != 0 || (IsDay(ObjectServices::World().GetGameTick()) && indoor == 0) ? 1 : 2;
    CWorld* world = GetWorld();
    // Only air units feel the wind, from strength 12 on; a wind length of 8 gives exactly 8 x 3 /
    // 2 = 12. Below, strong wind adds 2 to the factor and a weathered tile adds 1. For a word of
    // 10 and a bonus of 3, a calm night on a weathered tile takes 3 x (10 - 3) = 21 ticks.
    const bool windy = IsAirUnit() && WindStrength(world) >= kWindyStrength;
    int e;
    if (world != nullptr && world->IsTileWeathered(tileX, tileY, indoor))
        e = (windy ? 4 : 2) + (d == 2 ? 1 : 0);
    else
        e = windy ? d + 2 : d;
    // A speed bonus as large as the step itself still leaves a step of one tick: the time never
    // reaches 0 (which means "cannot enter") nor wraps round to a very long step.
    const int ticks = e * std::max(int(word) - int(GetTypeValue(1)), 1);
    return std::min(ticks, 0xFFFF);
}

int CUnit::InterpolateClass5Step()
{
    // Each call counts one tick down and works the position out backwards from the step's end, so
    // rounding does not build up from tick to tick. Returns 1 while the step goes on and 0 when it
    // ends or none is running.
    SUnitMotion& m = m_motion;
    if (m.stepTicksLeft == 0)
        return 0;
    const int left = --m.stepTicksLeft;
    SMapPosition at = m_position;
    SDirection direction = m_direction;
    const uint8_t oldHeading = direction.heading;
    // The last tick copies the end values instead of interpolating, so the unit arrives exactly.
    if (left == 0) {
        at.x = uint16_t(m.stepEndX);
        at.y = uint16_t(m.stepEndY);
        at.z = uint16_t((m_position.z & ~0x1FFF) | (m.stepEndZ & 0x1FFF));
        direction.heading = m.stepEndHeading;
        SetPosition(at, direction, 3);
        SetPoseByte(m.stepEndPose);
        return 0;
    }
    const int ticks = std::max<int>(m.stepTicks, 1);
    if (m.stepCurve < 254) {
        // The length is signed: a curve run backwards counts its points down.
        int index = m.stepCurveStart - left * int8_t(m.stepCurveLength) / ticks;
        // Counts from 1 up to the row length are shifted to zero-based points, and 0 also gives
        // the first point. With start 16, length 16, 8 ticks and 4 left, the count is 16 - 8 = 8,
        // hence point 7 of a row that long; the clamp holds anything outside the row at its ends.
        index = std::clamp(index >= 1 && index <= CurvePoints::PointsPerRow ? index - 1 : index, 0,
                           CurvePoints::PointsPerRow - 1);
        const CurvePoints::SPoint point =
            CurvePoints::Turn(CurvePoints::Get(m.stepCurve & 15, index), (m.stepCurve >> 4) & 7);
        // Curve points are offsets from the centre of the tile the unit is crossing.
        at.x = uint16_t((m_position.x & 0xFF00) + 128 + point.dx);
        at.y = uint16_t((m_position.y & 0xFF00) + 128 + point.dy);
        // stepCurve packs the curve row in bits 0 to 3, its turn in bits 4 to 6, and in bit 7 a
        // half turn of the heading, which adds 128.
        direction.heading = uint8_t(point.heading + (m.stepCurve & 0x80));
    } else {
        // With an end at 1000, a distance of 256, 8 ticks and 2 left, x is 1000 - 64 = 936.
        at.x = uint16_t(m.stepEndX - left * m.stepDX / ticks);
        at.y = uint16_t(m.stepEndY - left * m.stepDY / ticks);
        direction.heading = uint8_t(m.stepEndHeading - left * m.stepDHeading / ticks);
    }
    at.z = uint16_t((m_position.z & ~0x1FFF) | ((m.stepEndZ - left * m.stepDZ / ticks) & 0x1FFF));
    SetPosition(at, direction, 3);
    SetPoseByte(m.stepEndPose - m.stepDPose * left / ticks);
    // The bank chases four times the signed heading change, one unit per call. The cast to 8 bits
    // takes the short way round: 250 to 2 is a turn of 8, so the goal is 32. Once the heading
    // holds steady the goal is 0 and the bank levels out again.
    const int turn = 4 * int(int8_t(uint8_t(direction.heading - oldHeading))) - m.bank;
    if (turn > 0)
        ++m.bank;
    else if (turn < 0)
        --m.bank;
    return 1;
}

SMapPosition* CUnit::GetTopPosition(SMapPosition* out)
{
    *out = m_position;
    out->z = uint16_t(out->z + m_motion.standHeight);
    return out;
}

void CUnit::ResetWalkSpeed()
{
    // Only the speed is cleared; the pose byte changes when AdvanceWalkAnimation next runs and
    // finds no threshold passed.
    if (MovementWord::PoseKind(GetMovementWord()) == kPoseKindWalking)
        m_motion.animSpeed = kWalkResetSpeed;
}

void CUnit::AdvanceWalkAnimation()
{
    if (MovementWord::PoseKind(GetMovementWord()) != kPoseKindWalking)
        return;
    // The phase wraps at 256. At the starting speed of 132 it advances by 22 a call, and speeds
    // below 6 do not advance it because the division truncates.
    m_motion.animPhase = uint8_t(m_motion.animPhase + m_motion.animSpeed / 6);
    SetPoseByte(WalkPose(m_motion.animSpeed));
}

// --- effects, marks, deploying -------------------------------------------------------------------

void CUnit::SetTrailEffects(int pair, int32_t templateRef, int pointA, int pointB, int keep, int turning)
{
    // Pair 0 selects the motion effects and any other value the terrain effects. The old pair is
    // always released first, so a templateRef of -1 serves to remove it.
    CGameObject** effects = pair == 0 ? m_motionEffects : m_terrainEffects;
    for (int i = 0; i < 2; ++i) {
        CGameObject* old = effects[i];
        effects[i] = nullptr;
        if (old == nullptr)
            continue;
        if (IsKind(old->GetClassId(), ClassId::TargetedEffect))
            static_cast<CTargetedEffect*>(old)->SetIdle();
        old->Release();
    }
    if (templateRef == -1)
        return;
    auto make = [&](int slot, int point) {
        SMapPosition at = m_position;
        if (point != kOwnPosition) {
            SMapOffset offset;
            // If the mesh lacks the point, or the template cannot be loaded below, the slot simply
            // stays null.
            if (GetMesh() == nullptr || !GetMesh()->GetSlotPositionAt(point, m_direction.heading, &offset))
                return;
            at = SMapPosition{uint16_t(m_position.x + offset.x), uint16_t(m_position.y + offset.y),
                              uint16_t(m_position.z + offset.z)};
        }
        auto* effect = new CTargetedEffect;
        if (!effect->InitFromTemplate(templateRef)) {
            effect->Release();
            return;
        }
        if (turning)
            effect->SetFollowTargetTurning();
        else
            effect->SetFollowTarget();
        effect->SetSeenMask(GetSeenMask());
        effect->SetPosition(at, m_direction, 1);
        effect->SetTarget(this);
        // It repeats its timed cycle (puffs, and a ground mark at each burst) for as long as the
        // unit keeps it; set idle, it fades out by itself.
        effect->SetRepeat();
        if (!keep)
            effect->SetStillPuffs();
        effects[slot] = effect; // the creation reference
    };
    make(0, pointA);
    // The second effect exists only for a real mesh point. kOwnPosition or above means none,
    // whereas pointA may be kOwnPosition.
    if (pointB < kOwnPosition)
        make(1, pointB);
}

void CUnit::SpawnTrackMark(int kind, int tileX, int tileY)
{
    // IsPlaneTile has to come before the flag lookup, which indexes the plane by this tile. The
    // tile only decides whether a mark is allowed; the mark itself appears at the unit's position.
    if ((kind != 1 && kind != 3) || !IsPlaneTile(tileX, tileY) ||
        (Planes().tileFlags[TileIndex(tileX, tileY)] & kNoMarksTile))
        return;
    const int32_t family = GetTemplateValue(UnitValue::TrackMarks);
    const int32_t count = family > 0 ? ObjectServices::GetTableRecordCount(family) : 0;
    if (count <= 0)
        return;
    // Track marks are seen, not played: they draw from the effects stream.
    uint32_t& seed = RandomStates().state[RandomStream::Effects];
    // The stored seed advances by one step of the generator.
    seed = seed * 214013u + 2531011u;
    // The drawn value belongs to the following step, which is not stored. Since 2531011 = 38 x
    // 65536 + 40643, adding 38 after the shift equals adding the full constant before it, within
    // the 15 bits kept.
    const int value = int((((seed * 214013u + 40643u) >> 16) + 38) & 0x7FFF);
    // The high half of the reference names the table and the low half the record: family
    // 0x00120000 with 4 records and a value of 10 gives 0x00120002.
    const int32_t record = (family & int32_t(0xFFFF0000)) | (value % count);
    ObjectServices::World().StartAnimatedEffect(record, m_position, m_direction.heading, GetSeenMask());
}

void CUnit::SetDeployed(int deploy)
{
    if (deploy) {
        SetFlagBits(UnitFlag::Deployed);
        SetIdle(0);
        const int32_t partRef = GetTemplateValue(UnitValue::DeployedPart);
        if (partRef > 0) {
            CGameObject* part = ObjectServices::World().CreateObjectFromTemplate(partRef, GetOwner(), 0);
            if (part != nullptr) {
                // AfterCreate runs only for a part that was mounted. The release after it happens
                // either way and gives up the reference this method holds from the creation.
                if (MountObject(part, 0, 0))
                    part->AfterCreate(-1);
                part->Release();
            }
        }
    } else {
        // Kinds with the stays-deployed bit keep their Deployed flag even here, though they go
        // idle and lose the mounted part like the others.
        if (!(GetTemplateValue(UnitValue::Kind) & kStaysDeployed))
            ClearFlagBits(UnitFlag::Deployed);
        SetIdle(1);
        if (GetMountedObject(0, 0) != nullptr)
            UnmountIndex(0, 0);
    }
    // Set in both directions, even when the state was already the one asked for.
    SetFlagBits(kDeployChanged);
}

int CUnit::IsCommandEnabled(int command)
{
    const int32_t kind = GetTemplateValue(UnitValue::Kind);
    // Only two commands depend on the unit: 27 needs a deployable kind, and 26 a storable one with
    // a recycle percentage above 0. The rest are reported as enabled.
    if (command == 27)
        return (kind & UnitKind::Deployable) != 0 ? 1 : 0;
    if (command == 26)
        return !(kind & UnitKind::NotStorable) && GetRecyclePercent() > 0 ? 1 : 0;
    return 1;
}

void CUnit::AssignToBuilding()
{
    // Air units ignore the assignment; the others use the base class behaviour.
    if (!IsAirUnit())
        CActive::AssignToBuilding();
}
