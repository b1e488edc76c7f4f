// Units that are not in teams: the mine layers keep their number up and mine the approach toward
// the enemy, the transporter list keeps only transporters that take part in the world, and idle
// pooled units are called back to the gathering point. Also the converter and transporter raids
// on the enemy.

#include "ai/forces/ai_defence.h"

#include "buildings/building.h"
#include "objects/active/active.h"
#include "objects/commands/command.h"
#include "objects/game_object.h"
#include "players/world/world_player.h"
#include "units/minelayer/minelayer.h"
#include "units/unit.h"
#include "world/path/path_finder.h"
#include "world/world.h"

#include <algorithm>
#include <cstdlib>

using AIUnit::OctagonalDistance;
using AIUnit::TileX;
using AIUnit::TileY;

namespace {

constexpr uint16_t kCommandMove = 7;
constexpr uint16_t kCommandConvert = 16;
constexpr uint16_t kCommandMineTerrainClose = 35;
constexpr uint16_t kCommandTransporterGetUnit = 40;
constexpr uint16_t kCommandTransporterDropUnitToPoint = 44;

bool IsOfClass(CGameObject* object, uint32_t classId)
{
    // Every bit of `classId` must be present. AsActive relies on this test before its static_cast.
    return object != nullptr && (object->GetClassId() & classId) == classId;
}

CActive* AsActive(CGameObject* object) { return IsOfClass(object, 0x101) ? static_cast<CActive*>(object) : nullptr; }

CCommand* CurrentCommand(CGameObject* object)
{
    CActive* active = AsActive(object);
    return active != nullptr ? active->GetCurrentCommand() : nullptr;
}

bool HasPendingCommand(CGameObject* object)
{
    CActive* active = AsActive(object);
    // The position has to lie inside the queue. A negative one, or one at the end of the queue,
    // means that nothing is waiting.
    return active != nullptr && active->GetQueuePosition() >= 0 && active->GetQueuePosition() < active->GetQueue().GetCount();
}

// The object a transporter carries. The program has no transporter class yet: nothing is carried.
CGameObject* CarriedBy(CGameObject* /*transporter*/) { return nullptr; }

int MovementClassOf(CGameObject* unit) { return MovementWord::Class(unit->GetTemplateValue(UnitValue::Movement)); }

// The second waypoint of the route from the unit to (x, y), when the route has more than `more`.
bool SecondWaypoint(CGameObject* unit, int x, int y, int more, int* wx, int* wy)
{
    // The array is shared by all calls to save allocations. It is emptied before the query and
    // again before returning, so no route regions are held between calls.
    static CPathRegionArray route;
    route.RemoveAll();
    QueryPath(TileX(unit), TileY(unit), 0, x, y, 0, MovementClassOf(unit), route);
    ++AIUnit::PathQueries();
    // `more` must be at least 1, or route[1] might not exist. Without a long enough route *wx and
    // *wy stay untouched, so a caller can preset its fallback there.
    const bool found = route.GetCount() > more;
    if (found) {
        *wx = route[1]->x;
        *wy = route[1]->y;
    }
    route.RemoveAll();
    return found;
}

bool IsAntiAirArmed(CGameObject* unit) { return AIUnit::HasAirTargetWeapon(unit) != 0; }

} // namespace

// Answers 1 only for a converter in one of the listed states. Null, other classes and states
// outside the list, such as 19 and 21, give 0.
int CAIPlayer::IsConverterBusy(CGameObject* unit)
{
    if (!IsOfClass(unit, kConverterClass))
        return 0;
    auto* u = dynamic_cast<CUnit*>(unit);
    if (u == nullptr)
        return 0;
    switch (u->GetState()) {
    case 14: case 15: case 16: case 17: case 18: case 20: case 22: case 23:
        return 1;
    default:
        return 0;
    }
}

// One step of the mine layer upkeep. It first asks for production while there are too few, then
// lets the first layer mine the route to the enemy base and moves at most one of the others.
void CAIPlayer::UseMineLayers()
{
    if ((features2 & 0x8) == 0)
        return;
    // Entries counted for the current design are added to the layers at hand, so that the request
    // is not repeated for them. Below two the step ends here, and a single layer does not mine
    // yet.
    const int n = mineLayerUnits.Count() + CountTypeEntries(CurrentDesign(3));
    if (n < 2) {
        RequestProduction(3, -1);
        return;
    }
    SAIPoint e;
    // The count has to be tested again: `n` can reach 2 through the type entries alone while the
    // list is empty, and mineLayerUnits[0] is read next.
    if (!EnemyBasePoint(&e) || mineLayerUnits.Count() == 0)
        return;
    const CWorld* world = World();
    CGameObject* first = mineLayerUnits[0].object;
    auto* layer = dynamic_cast<CMineLayer*>(first);
    if (world != nullptr && layer != nullptr && IsOfClass(first, kMineLayerClass) &&
        !MineLayerState::IsLaying(layer->GetState()) && layer->GetMinesLeft() > 0) {
        int wx = 0, wy = 0;
        // Only a route of at least four waypoints is mined. The field is centred on the second
        // one, near the layer's own end of the route.
        if (SecondWaypoint(first, e.x, e.y, 3, &wx, &wy)) {
            auto* command = new CCommand(kCommandMineTerrainClose);
            // The corners reach 5 tiles to each side and are clipped to the map, whose right and
            // bottom edges are exclusive: with wx = 125 and right = 128 the field runs from 120 to
            // 127. Clipping comes before the cast, which would wrap a negative value round to a
            // large one.
            command->m_bytes[0] = uint8_t(std::max(wx - 5, world->rect.left));
            command->m_bytes[1] = uint8_t(std::max(wy - 5, world->rect.top));
            command->m_bytes[2] = 0;
            command->m_bytes[3] = uint8_t(std::min(wx + 5, world->rect.right - 1));
            command->m_bytes[4] = uint8_t(std::min(wy + 5, world->rect.bottom - 1));
            command->m_bytes[5] = 0;
            AIUnit::OrderCommand(first, command);
            // Gives up the reference held here since the creation; `command` must not be used
            // after this.
            command->Release();
        }
    }
    // Entry 0 is left out because it is the layer that mines. The return at the end of the body
    // lets only the first idle layer move in each call.
    for (int32_t i = 1; i < mineLayerUnits.Count(); ++i) {
        CGameObject* unit = mineLayerUnits[i].object;
        if (AIUnit::IsOccupied(unit) != 0 || CurrentCommand(unit) != nullptr || HasPendingCommand(unit))
            continue;
        // The base point is the fallback: SecondWaypoint overwrites it only when the route has at
        // least three waypoints.
        int gx = basePoint.x, gy = basePoint.y;
        SecondWaypoint(unit, e.x, e.y, 2, &gx, &gy);
        AIUnit::Order(unit, kCommandMove, gx, gy, 0, nullptr);
        return;
    }
}

void CAIPlayer::CleanTransporters()
{
    int n = 0;
    for (int32_t i = 0; i < class4300101Units.Count();) {
        if (!AIUnit::IsLive(class4300101Units[i].object)) {
            // The list keeps its order: the entry after the gap is looked at next.
            class4300101Units.RemoveAt(i);
            continue;
        }
        ++n;
        ++i;
    }
    // Both bits of 0x600 must be set. A total of 2 still asks for one more, which leads to the
    // three transporters that GrabEnemyUnits needs for a raid.
    if ((features2 & 0x600) == 0x600 && n + CountTypeEntries(CurrentDesign(13)) <= 2)
        RequestProduction(13, -1);
}

// Orders pooled units that have strayed too far back to the gathering point, and idle transporters
// to a point of their own. Units in teams are not touched, since the pools hold only units without
// a team.
void CAIPlayer::GatherIdleUnits(int radius)
{
    SAIPoint g;
    CGameObject* from = UpdateBasePoint(&g);
    // A zero in either coordinate counts as "no gathering point", and nobody is moved.
    if (g.x == 0 || g.y == 0)
        return;
    int gx = g.x, gy = g.y;
    // When the base object is a building of kind 15 the point moves 8 tiles the way it faces, so
    // that units do not gather on the building itself. A full turn is 256: heading 64 turns (40,
    // 40) into (48, 40). Headings between the four main ones leave the point as it is.
    if (CBuilding* building = CBuilding::From(from); building != nullptr && building->GetKind() == 15) {
        switch (building->GetDirection().heading) {
        case 0: gy -= 8; break;
        case 64: gx += 8; break;
        case 128: gy += 8; break;
        case 192: gx -= 8; break;
        default: break;
        }
    }
    auto gather = [&](CAIObjectList& pool) {
        for (int32_t i = 0; i < pool.Count(); ++i) {
            CGameObject* unit = pool[i].object;
            if (unit == nullptr || AIUnit::IsFiring(unit) != 0 || AIUnit::IsOccupied(unit) != 0)
                continue;
            // The axes are tested separately, so the tolerated area is a square: with radius 10 a
            // unit 10 tiles off in both x and y stays, while one 11 tiles off in x alone is called
            // back.
            if (std::abs(TileX(unit) - gx) > radius || std::abs(TileY(unit) - gy) > radius)
                AIUnit::Order(unit, kCommandMove, gx, gy, 0, nullptr);
        }
    };
    for (CAIObjectList& pool : groundPools)
        gather(pool);
    for (CAIObjectList& pool : airPools)
        gather(pool);
    if (class4300101Units.Count() == 0 || worldPlayer == nullptr)
        return;
    // Transporters use the same point unless there is an own building of kind 13; the first one
    // found then sets the point, 8 tiles further along both axes.
    int hx = gx, hy = gy;
    CObjectRefArray** own = worldPlayer->GetBuildingList();
    for (int32_t i = -1; NextLiveObject(own, &i);)
        if (CBuilding* b = CBuilding::From((**own)[i]); b != nullptr && b->GetKind() == 13) {
            // The remainder keeps the coordinate within 0..255: 250 + 8 becomes 2.
            hx = (TileX(b) + 8) % 256;
            hy = (TileY(b) + 8) % 256;
            break;
        }
    // Unlike the pooled units, transporters are measured with the octagonal distance, and one that
    // already has a command is left to finish it.
    for (const SAIObjectEntry& e : class4300101Units)
        if (OctagonalDistance(TileX(e.object) - hx, TileY(e.object) - hy) > 6 && CurrentCommand(e.object) == nullptr &&
            CarriedBy(e.object) == nullptr)
            AIUnit::Order(e.object, kCommandMove, hx, hy, 0, nullptr);
}

// --- converter and transporter raids --------------------------------------------------------------------

int CAIPlayer::SendConverter()
{
    CWorldPlayer* enemy = EnemyInWorld();
    if (enemy == nullptr)
        return 0;
    CGameObject* converter = nullptr;
    // Pool 103 is where AddEachToPools puts converters of mode 1 teams. The loop does not stop at
    // a hit, so the last live one is used.
    for (const SAIObjectEntry& e : airPools[3])
        if (IsOfClass(e.object, kConverterClass) && !AIUnit::IsDead(e.object))
            converter = e.object;
    if (converter == nullptr)
        return -1;
    const int cx = TileX(converter), cy = TileY(converter);
    CGameObject* best = nullptr;
    int bestDistance = 10000;
    CAIObjectList nearby;
    CObjectRefArray** list = enemy->GetBuildingList();
    for (int32_t i = -1; NextLiveObject(list, &i);) {
        CGameObject* b = (**list)[i];
        // The distance is tested first, so the searches around the building run only for one that
        // would beat the best so far.
        const int d = OctagonalDistance(TileX(b) - cx, TileY(b) - cy);
        if (d >= bestDistance)
            continue;
        SDefenceCount q;
        q.x = TileX(b);
        q.y = TileY(b);
        q.range = 10;
        // With range 10 the count goes through the chosen enemy's building list instead of the
        // tiles. A single building of slot 8 or slot 10 rules the target out.
        CountEnemyDefencesNear(q);
        if (q.t8 != 0 || q.t10 != 0)
            continue;
        // CollectEnemyUnitsNear appends to what is there, so the list has to be empty or units
        // near the previous building would count as guards here.
        nearby.Clear();
        CollectEnemyUnitsNear(q.x, q.y, 10, nearby);
        bool guarded = false;
        for (const SAIObjectEntry& u : nearby)
            guarded = guarded || IsAntiAirArmed(u.object);
        nearby.Clear();
        if (!guarded) {
            best = b;
            bestDistance = d;
        }
    }
    if (best == nullptr)
        return 0;
    AIUnit::Order(converter, kCommandConvert, 0, 0, 0, best);
    return 1;
}

// Tries a joint raid on a group of enemy ground units first and returns 1 if it starts. Otherwise
// one idle transporter may be sent for an own unit, and the result is -1. Without the feature bit
// or an enemy it is 0.
int CAIPlayer::GrabEnemyUnits()
{
    CWorldPlayer* enemy = EnemyInWorld();
    if ((features2 & 0x200) == 0 || enemy == nullptr)
        return 0;
    // This stays true for an empty list; the count in the condition below keeps that case out.
    bool allIdle = true;
    for (const SAIObjectEntry& e : class4300101Units)
        allIdle = allIdle && CurrentCommand(e.object) == nullptr;
    if (class4300101Units.Count() >= 3 && allIdle) {
        std::deque<AIClusters::SCluster> clusters;
        CObjectRefArray** units = enemy->GetUnitList();
        for (int32_t i = -1; NextLiveObject(units, &i);) {
            CGameObject* u = (**units)[i];
            // Units listed in grabTargets already have a transporter assigned and are not chosen
            // twice.
            if (AIUnit::Flies(u) != 0 || !u->HasFlags(ObjectFlag::Alive) ||
                (grabTargets != nullptr && IndexOfObject(*grabTargets, u) >= 0))
                continue;
            if ((IsAntiAirArmed(u) || AIUnit::IsOccupied(u) != 0) && !AIUnit::IsDead(u))
                continue;
            AIClusters::Place(clusters, u, TileX(u), TileY(u), 6);
        }
        CGameObject* reference = class4300101Units[0].object;
        AIClusters::SCluster* best = nullptr;
        int bestDistance = 10000;
        CAIObjectList nearby;
        for (AIClusters::SCluster& c : clusters) {
            // A lone unit is not worth a raid, as several transporters set out together.
            if (c.units.Count() <= 1)
                continue;
            CGameObject* first = c.units[0].object;
            // The distance runs from the first transporter to the first unit of the group, which
            // stands for the whole group.
            const int d = OctagonalDistance(TileX(first) - TileX(reference), TileY(first) - TileY(reference));
            if (d >= bestDistance)
                continue;
            SDefenceCount q;
            q.x = TileX(first);
            q.y = TileY(first);
            q.range = 10;
            CountEnemyDefencesNear(q);
            // This is more tolerant than SendConverter: up to two buildings of slot 8 are
            // accepted, but still none of slot 10.
            if (q.t10 != 0 || q.t8 >= 3)
                continue;
            nearby.Clear();
            CollectEnemyUnitsNear(q.x, q.y, 10, nearby);
            bool guarded = false;
            for (const SAIObjectEntry& u : nearby)
                guarded = guarded || IsAntiAirArmed(u.object);
            nearby.Clear();
            if (!guarded) {
                best = &c;
                bestDistance = d;
            }
        }
        if (best != nullptr) {
            // Transporters and targets are paired by index, so the shorter list sets the number: 3
            // transporters and 5 units give 3 orders, and two units stay behind.
            const int k = std::min(class4300101Units.Count(), best->units.Count());
            if (grabTargets == nullptr)
                grabTargets = new CAIObjectList;
            for (int i = 0; i < k; ++i) {
                CGameObject* u = best->units[i].object;
                AIUnit::Order(class4300101Units[i].object, kCommandTransporterGetUnit, 0, 0, 0, u);
                // The entry in grabTargets outlives this call and needs its own reference.
                u->AddRef();
                grabTargets->Append(SAIObjectEntry{u});
            }
            return 1;
        }
    }
    // This part is also reached when all transporters are idle but no group qualified.
    CGameObject* transporter = nullptr;
    for (const SAIObjectEntry& e : class4300101Units)
        if (IsOfClass(e.object, kTransporterClass) && CurrentCommand(e.object) == nullptr) {
            transporter = e.object;
            break;
        }
    if (transporter == nullptr)
        return -1;
    CGameObject* passenger = nullptr;
    // The last matching unit wins, as the loop runs on after a hit.
    for (const SAIObjectEntry& e : groundPools[12])
        if (e.object != nullptr && e.object->GetClassId() == kSlot21Class && (e.object->GetFlags() & 0x4000000u) == 0)
            passenger = e.object;
    if (passenger != nullptr)
        AIUnit::Order(transporter, kCommandTransporterGetUnit, 0, 0, 0, passenger);
    return -1;
}

// Watches over transporters under way. The result is 1 whenever there is at least one transporter,
// even if no order was given, and 0 for an empty list.
int CAIPlayer::SteerTransporters()
{
    if (class4300101Units.Count() == 0)
        return 0;
    const int gx = basePoint.x, gy = basePoint.y;
    for (int32_t i = 0; i < class4300101Units.Count(); ++i) {
        CGameObject* transporter = class4300101Units[i].object;
        if (CGameObject* carried = CarriedBy(transporter)) {
            if (carried->GetOwner() == worldPlayer) {
                int32_t value = 0;
                CGameObject* target = PickTarget(&value);
                if (target == nullptr)
                    continue;
                AIUnit::Order(transporter, kCommandTransporterDropUnitToPoint, TileX(target), TileY(target), 0, nullptr);
            } else {
                AIUnit::Order(transporter, kCommandTransporterDropUnitToPoint, TileX(transporter), TileY(transporter), 0,
                              nullptr);
            }
            continue;
        }
        CCommand* current = CurrentCommand(transporter);
        CGameObject* aim = current != nullptr ? current->GetTarget() : nullptr;
        // A transporter fetching a foreign unit that is not in grabTargets is called back to the
        // base. Own units as passengers pass the owner test and are fetched undisturbed.
        if (current != nullptr && current->GetNumber() == kCommandTransporterGetUnit && aim != nullptr &&
            aim->GetOwner() != worldPlayer && (grabTargets == nullptr || IndexOfObject(*grabTargets, aim) < 0))
            AIUnit::Order(transporter, kCommandMove, gx, gy, 0, nullptr);
    }
    return 1;
}
