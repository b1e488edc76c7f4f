// What a projectile touches and what happens then: the point and tile tests, direct hits,
// ground impacts, blasts and their waves, damage over time, kill credits and impact effects.
#include <algorithm>

#include <cstdint>
#include <cstdlib>

#include "core/app/game_session_parts.h"
#include "core/containers/tables.h"
#include "objects/active/active.h"
#include "objects/active/active_services.h"
#include "objects/system/random_streams.h"
#include "objects_passive/passive.h"
#include "objects_special/animated_effect.h"
#include "objects_special/following_effect.h"
#include "weapons/projectiles/flight_geometry.h"
#include "weapons/projectiles/flight_tests.h"
#include "weapons/projectiles/projectile.h"
#include "world/tiles/cell_lists.h"
#include "world/tiles/tile_planes.h"
#include "world/world.h"
#include "world/world_list.h"

namespace {

// The pass-by height above the ground under which an impact shows on the ground instead.
constexpr int kAirBurstHeight = 32;
// An impact this far below the ground (or less) shows its effect just above it.
constexpr int kBuriedDepth = 381;
constexpr int kAboveGround = 12;
// The height a blast's leftover takes, out of the way of every test.
constexpr uint16_t kBlastParkedZ = 1;
// Where hit effects on an object are put: mesh slot of its centre, distances from the surface.
constexpr int kCentreSlot = 45;
constexpr int kBuildingHitDistance = 48;
constexpr int kHitDistance = 32;
// Variants of the impact effect group (the low 16 bits of the effect reference).
constexpr int kVariantGround = 0;
constexpr int kVariantLiquid = 1;
constexpr int kVariantAir = 2;
constexpr int kVariantObject = 3;
constexpr int kVariantShield = 4;
// The tile classes of the liquids (surface height) and of the liquids an impact splashes in.
constexpr uint32_t kSurfaceLiquids = (1u << 8) | (1u << 9) | (1u << 10) | (1u << 14);
// Class 14 is missing here though it is in kSurfaceLiquids: it raises the surface to its water
// level, but an impact on it shows the ground variant.
constexpr uint32_t kSplashLiquids = (1u << 8) | (1u << 9) | (1u << 10);
// The record value of passive objects with their bridge bits.
constexpr int kPassiveBridgeValue = 23;

uint32_t TileClass(uint32_t word, int layer) { return TileWord::Class(word, layer); }

// What is still to be delivered of a total, at least 0.
int Shortfall(int32_t total, int32_t delivered)
{
    // The difference is taken in 64 bits so that it can't overflow before it is clamped. With a
    // total of 100, delivered 96 gives 4 and delivered 104 gives 0.
    return int(std::clamp<int64_t>(int64_t(total) - delivered, 0, INT32_MAX));
}

// The blast radius of a record in position units (the record's tiles x 256), kept well inside
// 32 bits.
int BlastRadiusOf(int32_t tiles) { return int(std::clamp<int64_t>(int64_t(tiles) * 256, 0, 0x1000000)); }

// Hit takes a signed part number, where -1 stands for no particular part, so the unsigned kNoPart
// marker has to be translated first.
int PartArgument(uint8_t part) { return part == CProjectile::kNoPart ? -1 : int(part); }

bool IsAlive(const CGameObject& object) { return object.HasFlags(ObjectFlag::Alive); }

bool IsMapObject(const CGameObject& object) { return IsKind(object.GetClassId(), ClassId::MapObject); }

// A blast reaches active objects that live and the passive objects that take part in blasts.
bool CountsForBlasts(CMapObject& object)
{
    // Projectiles are ruled out before the other kinds are looked at, so a blast leaves them alone
    // even if their class also matches one of the tests below.
    const CTypeMask id = object.GetClassId();
    if (IsKind(id, ClassId::Projectile))
        return false;
    if (IsKind(id, ClassId::Active))
        return IsAlive(object);
    if (IsKind(id, ClassId::Passive))
        return static_cast<CPassive&>(object).CountsForBlasts();
    return false;
}

// What a shell that goes into the ground can hit there: objects that take part in tile lookups.
bool CanBeHitOnGround(CMapObject& object)
{
    return object.IsTileObject() != 0 && !IsKind(object.GetClassId(), ClassId::Projectile);
}

// Objects that take up several tiles answer through CoversTile. A single-tile object is compared
// by its own position, and its layer has to match too.
bool StandsOnTile(CMapObject& object, int x, int y, int layer)
{
    if (object.GetSingleTile() == 0)
        return object.CoversTile(x, y, layer) != 0;
    const SMapPosition& p = object.GetPosition();
    return p.TileX() == x && p.TileY() == y && p.Layer() == layer;
}

// The box is a cube around mount point 0, and a distance of exactly kHitBox is already outside. z
// is compared whole, not through Height13, so the bits above the height count as well.
bool WithinHitBox(CGameObject& object, const SMapPosition& point)
{
    SMapPosition part;
    object.GetMountPointPosition(0, &part);
    return std::abs(int(part.x) - int(point.x)) < kHitBox && std::abs(int(part.y) - int(point.y)) < kHitBox &&
           std::abs(int(part.z) - int(point.z)) < kHitBox;
}

// The first host of the tile's cell that `match` takes, walking the live entries in list order
// (a walk drops the dead ones it meets).
template <class Match>
CMapObject* FirstHostInCell(int tileX, int tileY, Match&& match)
{
    // A cell is 4 by 4 tiles, so tile 13 lies in cell 3 together with tiles 12 to 15. `match`
    // therefore sees objects of neighbouring tiles too and must check the tile itself if that
    // matters.
    CObjectRefArray* list = CellList(tileX >> 2, tileY >> 2);
    if (list == nullptr)
        return nullptr;
    for (int32_t i = 0; CGameObject* entry = list->LiveAt(i); ++i) {
        CMapObject* host = HostMapObject(*entry);
        if (host != nullptr && match(*host))
            return host;
    }
    return nullptr;
}

// The object a point below the surface of a bridge or an occupied tile hits: the first candidate,
// where on a bridge a later one replaces a bridge piece (so a unit on the bridge is hit first).
CMapObject* GroundCandidate(int x, int y, int layer, bool bridge)
{
    // The walk's own return value is ignored and the result is collected here. The lambda returns
    // true only to end the walk early.
    CMapObject* taken = nullptr;
    FirstHostInCell(x, y, [&](CMapObject& o) {
        if (!CanBeHitOnGround(o) || IsFlyingObject(o) || !StandsOnTile(o, x, y, layer))
            return false;
        // Off a bridge the first candidate ends the walk. On a bridge it goes on: with two bridge
        // pieces and then a tank in the list, the second piece replaces the first, the tank
        // replaces that, and nothing replaces the tank.
        if (taken == nullptr) {
            taken = &o;
            return !bridge;
        }
        const bool takenIsBridgePiece =
            IsKind(taken->GetClassId(), ClassId::Passive) && (taken->GetTemplateValue(kPassiveBridgeValue) & 7) != 0;
        if (takenIsBridgePiece)
            taken = &o;
        return false;
    });
    return taken;
}

// Whether the tile or one of its four neighbours in the world makes a flight point near an
// obstacle.
bool NearObstacle(const STileRect& rect, int x, int y, int layer)
{
    const SWorldPlanes& planes = Planes();
    const int around[5][2] = {{0, 0}, {-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    for (const auto& step : around) {
        const int tx = x + step[0];
        const int ty = y + step[1];
        // Neighbours beyond the edge of the world are skipped before TileIndex is used, so a tile
        // on the border is judged by fewer than five tiles.
        if (!rect.Contains(tx, ty))
            continue;
        const int index = TileIndex(tx, ty);
        const uint32_t word = planes.tileWord[index];
        if (TileWord::Occupant(word, layer) != 0 || planes.flightMask[index] != 0 ||
            (layer == 0 && (word & TileWord::kClassMask) == TileWord::kClassBridge))
            return true;
    }
    return false;
}

// The count belongs to the session rather than to a static variable. TestPoint raises it on each
// call, including those that end as Outside.
uint64_t& TestCounter()
{
    struct STestCounter {
        uint64_t count = 0;
    };
    return SessionPart<STestCounter>().count;
}

// The answers are tried in a fixed order: outside the world, below the surface, the tracked
// target, other objects in the air, near an obstacle, near the ground, free. The first that
// applies wins, so a point that is near both an obstacle and the ground is reported as
// NearObstacle.
int TestPoint(const SMapPosition& point, CGameObject** out, CGameObject* target, const CGameObject* ignored,
              int nearTest, bool tracking)
{
    ++TestCounter();
    *out = nullptr;
    const CWorld* world = CurrentWorld();
    const int x = point.TileX();
    const int y = point.TileY();
    if (world == nullptr || !world->rect.Contains(x, y))
        return FlightPoint::Outside;
    const int layer = point.Layer();
    // -1 means not known yet. TestTileHeight supplies the answer only when nearTest is set;
    // otherwise it is worked out further down, once a hit on the ground is ruled out.
    int near = -1;
    int layerFlag = 0;
    int bridgeFlag = 0;
    int nearOut = 0;
    const bool below = TestTileHeight(x, y, layer, point.z, nearTest, &layerFlag, &bridgeFlag, &nearOut);
    if (nearTest)
        near = nearOut;
    // A Hit that leaves *out null means the ground itself. Candidates are looked up only on
    // bridges and occupied tiles, so plain ground costs no walk through the cell list.
    if (below) {
        if (bridgeFlag || layerFlag)
            *out = GroundCandidate(x, y, layer, bridgeFlag != 0);
        return FlightPoint::Hit;
    }
    if (near == -1)
        near = int(point.z) - int(GetSurfaceHeight(x, y, layer)) < kNearGroundMargin ? 1 : 0;
    // The target is tested directly and not through the cell list, so it is hit even when its hit
    // box reaches into a cell where it isn't listed.
    if (tracking && target != nullptr && WithinHitBox(*target, point)) {
        *out = target;
        return FlightPoint::Hit;
    }
    // Without tracking, the cell is walked only where the flight mask of the tile is set, which
    // spares most of the work for points in open air. With tracking it is walked regardless of the
    // mask.
    if (tracking || Planes().flightMask[TileIndex(x, y)] != 0) {
        CMapObject* hit = FirstHostInCell(x, y, [&](CMapObject& o) {
            if (tracking && &o == target)
                return WithinHitBox(o, point);
            // Above the surface only flying objects stop the shot, apart from a tracked target.
            // Objects standing on the ground are found through the surface test instead.
            return IsFlyingObject(o) && &o != ignored && WithinHitBox(o, point);
        });
        if (hit != nullptr) {
            *out = hit;
            return FlightPoint::Hit;
        }
    }
    if (nearTest && NearObstacle(world->rect, x, y, layer))
        return FlightPoint::NearObstacle;
    return near ? FlightPoint::NearGround : FlightPoint::Free;
}

// The world of a projectile's spawn sequences: that of the shooter's owner, else of the world
// player, else the current one.
CWorld* EffectWorld(CGameObject* shooter, CWorldPlayer* worldPlayer)
{
    // Each step is tried only while no world has been found, so a lookup that returns null falls
    // through to the next source just as a missing owner does.
    CWorld* world = nullptr;
    if (shooter != nullptr && shooter->GetOwner() != nullptr)
        world = ObjectServices::World().GetPlayerWorld(shooter->GetOwner());
    if (world == nullptr && worldPlayer != nullptr)
        world = ObjectServices::World().GetPlayerWorld(worldPlayer);
    return world != nullptr ? world : CurrentWorld();
}

// Decides how an effect reference is shown: as an effect object with variants when its record is
// an animated effect, otherwise as a spawn sequence. A reference without a record counts as the
// latter.
bool IsMapEffectGroup(int32_t effect)
{
    const CTemplateRecord* record = ObjectServices::GetRecord(effect);
    return record != nullptr && IsKind(CTypeMask(record->GetValue(TemplateValue::ClassId)), ClassId::AnimatedEffect);
}

} // namespace

// --- tile and point tests -----------------------------------------------------------------------------

uint64_t FlightPointTestCount() { return TestCounter(); }

// A landed aircraft doesn't count as flying, so it is left out of the test for points in the air
// and can be hit as a ground candidate instead.
bool IsFlyingObject(CGameObject& object) { return object.IsAircraft() != 0 && object.IsLanded() == 0; }

uint16_t GetSurfaceHeight(int tileX, int tileY, int layer)
{
    // Off the planes the surface is 0, so callers may pass any tile or layer without checking it
    // first.
    if (tileX < 0 || tileX >= kPlaneSize || tileY < 0 || tileY >= kPlaneSize || layer < 0 || layer >= kWorldLayers)
        return 0;
    const SWorldPlanes& planes = Planes();
    const int index = TileIndex(tileX, tileY);
    const uint16_t height = planes.topHeight[layer][index];
    // On a liquid the higher of floor and water level counts: floor 300 with water 340 gives 340,
    // with water 280 it stays 300. There is one water plane for all layers, so the class of the
    // tile on this layer decides whether it applies.
    if (kSurfaceLiquids & (1u << TileClass(planes.tileWord[index], layer))) {
        const uint16_t liquid = planes.waterHeight[index] & kWaterLevelMask;
        if (liquid > height)
            return liquid;
    }
    return height;
}

// Writes all three results on each call, so none of the pointers may be null. Off the planes both
// flags are 0 and the surface is 0.
bool TestTileHeight(int tileX, int tileY, int layer, int z, int groundFlag, int* layerFlag, int* bridgeFlag, int* near)
{
    const bool onPlanes =
        tileX >= 0 && tileX < kPlaneSize && tileY >= 0 && tileY < kPlaneSize && layer >= 0 && layer < kWorldLayers;
    const uint32_t word = onPlanes ? Planes().tileWord[TileIndex(tileX, tileY)] : 0;
    *layerFlag = onPlanes && TileWord::Occupant(word, layer) != 0 ? 1 : 0;
    *bridgeFlag = onPlanes && TileClass(word, layer) == TileWord::kClassBridge ? 1 : 0;
    const int surface = GetSurfaceHeight(tileX, tileY, layer);
    const int height = Height13(z);
    // A point exactly at the surface height is not below it, but it does count as near.
    const bool below = height < surface;
    // When the caller didn't ask, 0 is stored whatever the height, so *near says nothing unless
    // groundFlag was set.
    if (groundFlag)
        *near = below || height - surface < kNearGroundMargin ? 1 : 0;
    else
        *near = 0;
    return below;
}

int TestFlightPoint(const SMapPosition& point, CGameObject** out, const CGameObject* ignored, int nearTest)
{
    return TestPoint(point, out, nullptr, ignored, nearTest, false);
}

int TestFlightPointTarget(const SMapPosition& point, CGameObject** out, CGameObject* target, const CGameObject* ignored,
                          int nearTest)
{
    return TestPoint(point, out, target, ignored, nearTest, true);
}

// --- hits ---------------------------------------------------------------------------------------------

void CProjectile::CreditKill(CGameObject* victim)
{
    // A projectile with a shooter credits only that shooter, with experience if it is an active
    // object. The counters of the world player below are for projectiles that have no shooter.
    if (m_shooter != nullptr) {
        if (IsKind(m_shooter->GetClassId(), ClassId::Active))
            static_cast<CActive*>(m_shooter)->AddExperience(victim);
        return;
    }
    CWorldPlayer* owner = victim->GetOwner();
    if (m_worldPlayer == nullptr || owner == nullptr)
        return;
    CActiveWorld& players = ActiveServices::Get();
    const int number = players.GetPlayerNumber(owner);
    const CTypeMask id = victim->GetClassId();
    // One table of counters holds both sorts of kill: buildings at the victim's player number,
    // units 16 places later. For player 3 that is 3 for a building and 19 for a unit, which keeps
    // them apart only for numbers below 16. Extension buildings are not counted.
    if (IsKind(id, ClassId::Unit))
        players.CountKill(m_worldPlayer, 16 + number);
    else if (IsKind(id, ClassId::Building) && !IsExtensionKind(victim->GetTemplateValueFour()))
        players.CountKill(m_worldPlayer, number);
}

void CProjectile::HitObject(CGameObject* object, const SMapPosition& point)
{
    // A copy, because `point` is a reference and may name a position inside an object that changes
    // during the calls below.
    const SMapPosition at = point;
    // A target that died before the shot arrived, or something that isn't a map object, still ends
    // the projectile with an ordinary ground impact.
    if (object == nullptr || !IsAlive(*object) || !IsMapObject(*object)) {
        HitGround(at);
        return;
    }
    // Both objects are held until the end, as Hit and Remove may drop the last other reference
    // while their members are still needed here.
    AddRef();
    object->AddRef();
    // The weapon learns that its shot hit something other than its target.
    if (m_kind != ProjectileKind::Instant && m_target != nullptr && m_target != object && m_shooter != nullptr &&
        IsKind(m_shooter->GetClassId(), ClassId::Active))
        static_cast<CActive*>(m_shooter)->ForwardToMountIndex(m_mountIndex, m_target, object);
    // The stored part belongs to the intended target. If another object got in the way, the number
    // would mean nothing there, so -1 is passed.
    const int part = object == m_target ? PartArgument(m_targetPart) : -1;
    int shield = 0;
    const int destroyed =
        static_cast<CMapObject*>(object)->Hit(this, at, part, m_damage, m_electricDamage,
                                              uint32_t(GetTemplateValue(ProjectileValue::DamageType)), &shield, 1);
    if (destroyed != 0)
        CreditKill(object);
    // The effect reads this projectile's shooter, player and direction, so it is started before
    // Remove.
    SpawnImpactEffect(object, at, shield);
    Remove(0);
    object->Release();
    Release();
}

void CProjectile::HitGround(const SMapPosition& point)
{
    const SMapPosition at = point;
    AddRef();
    SetRemainingLife(-1);
    SpawnImpactEffect(nullptr, at, 0);
    // Mines on the tile would be set off here; there are no mines on the maps yet.
    Remove(0);
    Release();
}

// Turns the projectile into a blast wave instead of removing it. The victims are collected once,
// here, and TickBlastWave deals the damage as the front reaches them. The result tells whether
// anything is within reach.
bool CProjectile::Blast(CGameObject* hitObject, const SMapPosition& point)
{
    const SMapPosition at = point;
    const int layer = m_position.Layer();
    const int radius = BlastRadiusOf(GetTemplateValue(ProjectileValue::BlastRadius));
    m_victims.SetSize(0, -1, 0);
    if (const CWorld* world = CurrentWorld(); world != nullptr && radius > 0) {
        const STileRect& rect = world->rect;
        // The edges are clamped to the world as tiles first and then turned into cells. With x
        // 5000 and radius 512 the tiles run from 17 to 21, so the columns are 4 and 5.
        const int firstColumn = std::max((at.x - radius) >> 8, rect.left) >> 2;
        const int lastColumn = std::min((at.x + radius) >> 8, rect.right - 1) >> 2;
        const int firstRow = std::max((at.y - radius) >> 8, rect.top) >> 2;
        const int lastRow = std::min((at.y + radius) >> 8, rect.bottom - 1) >> 2;
        const int pz = Height13(at.z);
        for (int cx = firstColumn; cx <= lastColumn; ++cx) {
            for (int cy = firstRow; cy <= lastRow; ++cy) {
                ForEachLiveInCell(cx, cy, [&](CGameObject& entry) {
                    CMapObject* host = HostMapObject(entry);
                    if (host == nullptr || host->GetLayer() != layer || !CountsForBlasts(*host))
                        return;
                    SMapPosition aim;
                    SMapPosition top;
                    host->GetDamageBasePosition(0, &aim);
                    host->GetTopPosition(&top);
                    // Only the nearer of the object's top and its damage point counts for height.
                    // With the blast at 100, the top at 180 and the damage point at 140, the
                    // vertical distance is 40.
                    const int vz = std::min(std::abs(Height13(top.z) - pz), std::abs(Height13(aim.z) - pz));
                    const SMapPosition& p = host->GetPosition();
                    // The horizontal distance is likewise measured to both the damage point and
                    // the object's position, and the smaller result is kept.
                    const int d = std::min(Dist3(aim.x - at.x, aim.y - at.y, vz), Dist3(p.x - at.x, p.y - at.y, vz));
                    if (d >= radius)
                        return;
                    // An object listed in several cells (through its cell markers) is a victim once.
                    const bool mayRepeat = &entry != host || host->GetCellEntry(0) != nullptr;
                    // Objects that can only be listed once skip this search. The return inside the
                    // loop leaves the whole visit of this entry, not just the loop.
                    if (mayRepeat) {
                        for (const SProjectileVictim& victim : m_victims)
                            if (victim.object == host)
                                return;
                    }
                    // The object that was struck directly gets distance 0, so it takes the full
                    // damage and is served by the first step of the wave.
                    m_victims.AddVictim(host, host == hitObject ? 0 : d);
                });
            }
        }
    }
    // TickBlastWave takes victims off the end of the list and stops at the first one out of reach,
    // so it depends on the sort leaving the nearest one last.
    m_victims.SortByDistance();
    m_kind = ProjectileKind::BlastWave;
    SelectFlight(m_kind);
    // The front moves 64 units per tick, so this is the number of ticks it needs to cover the
    // radius: 8 for a radius of 512.
    SetRemainingLife(radius / 64);
    m_blastFront = 0;
    // The kind has already changed to BlastWave, so this effect doesn't get the distance delay
    // that instant shots have.
    SpawnImpactEffect(hitObject, at, 0);
    m_position.z = kBlastParkedZ;
    ClearFlagBits(ObjectFlag::Alive);
    return m_victims.GetCount() > 0;
}

// For a radius of 512 the life starts at 8. The first tick moves the front to 64, the eighth moves
// it to 512 and deals with whoever is left, and the ninth finds no life left and removes the
// projectile. A radius of 0 is removed on the first tick.
void CProjectile::TickBlastWave()
{
    const int left = GetRemainingLife();
    SetRemainingLife(WrapSub(left, 1));
    if (left <= 0) {
        Remove(0);
        return;
    }
    m_blastFront = WrapAdd(m_blastFront, 64);
    const int radius = BlastRadiusOf(GetTemplateValue(ProjectileValue::BlastRadius));
    const bool last = GetRemainingLife() == 0;
    const uint32_t damageType = uint32_t(GetTemplateValue(ProjectileValue::DamageType));
    while (m_victims.GetCount() > 0) {
        const SProjectileVictim& nearest = m_victims[m_victims.GetCount() - 1];
        if (!last && nearest.distance >= m_blastFront)
            break;
        // `nearest` refers into the array, so its values are copied and the object is held before
        // the entry is cut off below.
        CGameObject* object = nearest.object;
        const int distance = nearest.distance;
        if (object != nullptr)
            object->AddRef();
        m_victims.SetSize(m_victims.GetCount() - 1, -1, 0);
        if (object == nullptr)
            continue;
        // The list was made when the blast began, so a victim may have died since then.
        if (IsAlive(*object) && IsMapObject(*object)) {
            SMapPosition aim;
            const int part = object->GetDamageBasePosition(0, &aim);
            // Damage falls off evenly from full at the centre to nothing at the radius. With
            // radius 512, distance 128 and damage 200 the share is 384, which gives 384 * 200 /
            // 512 = 150. The product is formed in 64 bits so that large damage values don't
            // overflow.
            const int64_t share = radius > 0 ? std::max(radius - distance, 0) : 0;
            const int damage = radius > 0 ? int(share * m_damage / radius) : 0;
            const int electric = radius > 0 ? int(share * m_electricDamage / radius) : 0;
            int shield = 0;
            if (static_cast<CMapObject*>(object)->Hit(this, aim, part, damage, electric, damageType, &shield, 1) != 0)
                CreditKill(object);
            // The blast showed its own effect when it began, so a victim gets one of its own only
            // if its shield took the hit.
            if (shield != 0)
                AttachHitEffect(object, aim, SDirection{});
        }
        object->Release();
    }
}

// --- damage over time ---------------------------------------------------------------------------------

int CProjectile::DealDamageStep(int damage, int electricDamage)
{
    if (m_target == nullptr || !IsMapObject(*m_target))
        return 0;
    // A local copy with its own reference, since the hit may destroy the target or clear m_target
    // before the kill is credited.
    CGameObject* target = m_target;
    target->AddRef();
    const uint32_t damageType = uint32_t(GetTemplateValue(ProjectileValue::DamageType));
    int shield = 0;
    const int first = m_followUp == 0 ? 1 : 0; // only the first step records the attacker
    const int destroyed = static_cast<CMapObject*>(target)->Hit(this, m_targetPoint, PartArgument(m_targetPart), damage,
                                                                electricDamage, damageType, &shield, first);
    if (destroyed != 0)
        CreditKill(target);
    // m_followUp is set only after the effect has started. SpawnImpactEffect takes a nonzero value
    // as a later shot: it would scatter the effect and leave out the one on a shield.
    if (first) {
        SpawnImpactEffect(target, m_targetPoint, shield);
        m_followUp = 1;
    }
    target->Release();
    return destroyed;
}

// Deals one step every fifth tick: after a step the countdown goes from 4 to 0 in four ticks, and
// the next one deals again. The last tick of life hands over what is still missing.
void CProjectile::TickDamageOverTime()
{
    const int left = WrapSub(GetRemainingLife(), 1);
    SetRemainingLife(left);
    // Steps may not add up to the totals by the end of the life. With 96 of 100 delivered, the
    // remaining 4 are dealt here, provided the target still lives.
    if (left <= 0) {
        if ((m_deliveredDamage < m_damage || m_deliveredElectric < m_electricDamage) && m_target != nullptr &&
            IsAlive(*m_target))
            DealDamageStep(Shortfall(m_damage, m_deliveredDamage), Shortfall(m_electricDamage, m_deliveredElectric));
        Remove(0);
        return;
    }
    if (m_stepCountdown != 0) {
        --m_stepCountdown;
        return;
    }
    m_stepCountdown = 4;
    if (m_target == nullptr)
        return;
    // Once the target is dead its reference is given up, and nothing more is dealt. The projectile
    // itself stays until its life runs out.
    if (!IsAlive(*m_target)) {
        SetTargetRef(nullptr);
        m_stepCountdown = 255;
        return;
    }
    // Normal and electric damage are counted separately, so one can go on after the other has
    // reached its total. When both have, no hit is made at all.
    const int damage = m_deliveredDamage < m_damage ? m_damageStep : 0;
    m_deliveredDamage = WrapAdd(m_deliveredDamage, damage);
    const int electric = m_deliveredElectric < m_electricDamage ? m_electricStep : 0;
    m_deliveredElectric = WrapAdd(m_deliveredElectric, electric);
    if (damage > 0 || electric > 0)
        DealDamageStep(damage, electric);
}

// --- effects ------------------------------------------------------------------------------------------

void CProjectile::SpawnImpactEffect(CGameObject* object, const SMapPosition& point, int shieldFlag)
{
    const int32_t effect = GetTemplateValue(ProjectileValue::ImpactEffect);
    if (effect == -1)
        return;
    SMapPosition at = point;
    int delay = 0;
    // An instant shot has no flight to watch, so its effect is held back by two ticks for each
    // full tile between the projectile and the impact: a distance of 1300 units is 5 tiles and
    // gives 10.
    if (m_kind == ProjectileKind::Instant)
        delay = (Dist2(m_position.x - at.x, m_position.y - at.y) >> 8) * 2;
    if (m_followUp != 0) {
        // Later shots of a salvo scatter a little and show a little later.
        const int r = DrawFromStream(RandomStream::Effects);
        // The offset lies between -31 and 32 units, and the extra delay between 2 and 9.
        at.x = uint16_t(at.x + (r & 63) - 31);
        at.y = uint16_t(at.y + (r & 63) - 31);
        delay += 2 + (r & 7);
    }
    // A hit on a shield is shown on the object and not on the map, and only for the first hit;
    // later ones show nothing.
    if (object != nullptr && shieldFlag != 0) {
        if (m_followUp == 0)
            AttachHitEffect(object, at, m_direction);
        return;
    }
    const SDirection angles{m_direction.heading, 0, 0};
    const int layer = at.Layer();
    const int index = TileIndex(at.TileX(), at.TileY());
    const SWorldPlanes& planes = Planes();
    // Ground height used on layers other than 0. On layer 0 the higher of ground and water takes
    // its place.
    int ground = 0x800;
    if (layer == 0)
        ground = std::max(planes.groundHeight[index] & 0x1FFF, planes.waterHeight[index] & kWaterLevelMask);
    int variant = kVariantObject;
    if (object == nullptr) {
        // With the ground at 300, an impact at 333 bursts in the air and one at 332 shows on the
        // ground or liquid. This is decided before the height is corrected below.
        if (Height13(at.z) > ground + kAirBurstHeight)
            variant = kVariantAir;
        else if (layer < kWorldLayers && (kSplashLiquids & (1u << TileClass(planes.tileWord[index], layer))))
            variant = kVariantLiquid;
        else
            variant = kVariantGround;
    }
    // Lifts a slightly buried effect into view and keeps the top three bits of z. With the ground
    // at 2000, a height of 1620 becomes 2012, while 1619 is 381 below and stays as it is.
    if (Height13(at.z) < ground && ground - Height13(at.z) < kBuriedDepth)
        at.z = uint16_t((at.z & 0xE000) + ground + kAboveGround);
    if (IsMapEffectGroup(effect)) {
        auto* shown = new CAnimatedEffect;
        if (shown == nullptr)
            return;
        // The low 16 bits of the reference are cleared before the variant is added, so whatever
        // variant the record names is replaced by the one chosen here.
        if (shown->InitFromTemplate(int32_t(uint32_t(effect) & 0xFFFF0000u) + variant)) {
            shown->SetSeenMask(GetSeenMask());
            // The delay is added to the life the template has just set, so this has to come after
            // InitFromTemplate.
            shown->SetRemainingLife(shown->GetRemainingLife() + delay);
            shown->SetPosition(at, angles, 1);
            MarkEffectTile(*shown);
        }
        shown->Release(); // the world holds it from here
        return;
    }
    // A spawn sequence gets the reference unchanged. Neither the variant nor the delay applies to
    // it.
    ObjectServices::World().StartSpawnSequence(effect, EffectWorld(m_shooter, m_worldPlayer), at, angles,
                                               GetSeenMask());
}

void CProjectile::AttachHitEffect(CGameObject* object, const SMapPosition& point, const SDirection& angles)
{
    const int32_t effect = GetTemplateValue(ProjectileValue::ImpactEffect);
    // Only effect groups have a shield variant, so a spawn sequence is not shown on objects.
    if (effect == -1 || !IsMapEffectGroup(effect))
        return;
    SMapPosition at = point;
    // Headings have 256 steps to a circle, so this is the opposite of the given direction, facing
    // back along the shot. It serves when the mesh gives no centre; otherwise the heading runs
    // from the centre of the object to the point of impact.
    int heading = angles.heading - 128;
    SMapOffset centre;
    if (object != nullptr && object->GetMesh() != nullptr &&
        object->GetMesh()->GetSlotPositionAt(kCentreSlot, object->GetDirection().heading, &centre)) {
        const SMapPosition& p = object->GetPosition();
        heading = AngleOf(int(at.x) - (p.x + centre.x), int(at.y) - (p.y + centre.y));
    }
    // The conversion wraps the heading into 0 to 255, which the table lookups below need: 40 - 128
    // = -88 becomes 168.
    const uint8_t h = uint8_t(heading);
    const uint8_t pitch = uint8_t(angles.tilt - 64);
    // The point is moved outwards along the heading, further for buildings than for other objects.
    // Damage over time keeps its stored target point unmoved.
    if (m_kind != ProjectileKind::DamageOverTime) {
        const int r =
            object != nullptr && IsKind(object->GetClassId(), ClassId::Building) ? kBuildingHitDistance : kHitDistance;
        at.x = uint16_t(at.x + RoundProduct(SinTable[h], r));
        at.y = uint16_t(at.y - RoundProduct(CosTable[h], r));
    }
    auto* shown = new CFollowingEffect;
    if (shown == nullptr)
        return;
    if (shown->InitFromTemplate(int32_t(uint32_t(effect) & 0xFFFF0000u) + kVariantShield)) {
        shown->SetSeenMask(GetSeenMask());
        shown->SetPosition(at, SDirection{h, pitch, 0}, 1);
        // Without an object the effect has nothing to follow and is left at the point it was
        // given.
        if (object != nullptr)
            shown->SetTarget(object, 1);
        MarkEffectTile(*shown);
    }
    shown->Release(); // the world holds it from here
}
