// The object searches of active objects (declared with CActive; their bits in object_search.h).

#include "objects/sight/object_search.h"

#include <algorithm>
#include <cstdlib>

#include "objects/active/active.h"
#include "objects/sight/found_objects.h"
#include "objects/object_distance.h"
#include "objects/active/active_services.h"
#include "objects/sight/sight_local.h"
#include "objects/sight/sight_table.h"
#include "objects/sight/sight_world.h"

using sight::AsMapObject;
using sight::OwnBitOf;

namespace {

// Template values the searches read.
constexpr int kValueOwnerlessKinds = 23; // bits 17 and 18: findable by filter bits 4 and 5
constexpr int kValueMovement = 43;       // bits 3-5: the movement class of a unit
constexpr int kValueArtefactKinds = 29;
constexpr int32_t kTemplateIgnoredBySearches = 1 << 3; // in the flags, template value 21

uint16_t WantedPlayers(CWorldPlayer* owner, uint32_t players, uint32_t filters)
{
    CActiveWorld& services = ActiveServices::Get();
    uint16_t wanted = 0;
    if (owner != nullptr) {
        if (players & SearchPlayers::Enemies)
            wanted |= services.GetEnemyMask(owner);
        if (players & SearchPlayers::Allies)
            wanted |= services.GetAllyMask(owner);
        if (players & SearchPlayers::Neutrals)
            wanted |= services.GetNeutralMask(owner);
        if (players & SearchPlayers::Own)
            wanted |= OwnBitOf(owner);
    }
    if (filters & (SearchFilter::OwnerlessA | SearchFilter::OwnerlessB))
        wanted |= SearchPlayers::Ownerless;
    else
        wanted &= uint16_t(~SearchPlayers::Ownerless);
    return wanted;
}

// The class of the tile a unit stands on, as movers see it on the unit's layer.
uint32_t TileClassUnder(CMapObject& unit)
{
    const uint32_t word = SightWorld::Get().GetTileWord(unit.GetTileX(), unit.GetTileY());
    const int layer = unit.GetLayer();
    if (layer == 0)
        return word & 0xF;
    return (word & (1u << (18 + layer))) ? 0 : 15;
}

bool PassesUnitFilters(CMapObject& unit, uint32_t filters)
{
    const int movement = (unit.GetTemplateValue(kValueMovement) >> 3) & 7;
    switch (movement) {
    case 0:
        return (filters & SearchFilter::GroundUnits) != 0;
    case 2:
        return (filters & SearchFilter::WaterUnits) != 0;
    case 1: {
        const uint32_t tileClass = TileClassUnder(unit);
        if (tileClass <= 7)
            return (filters & SearchFilter::GroundUnits) != 0;
        if (tileClass <= 10)
            return (filters & SearchFilter::WaterUnits) != 0;
        return true;
    }
    case 3:
    case 4:
    case 5:
        // An aircraft standing still with nothing pending counts as a ground unit.
        if (unit.IsAircraft() && !unit.QueryMovementState() && !SearchServices::Get().HasPendingValue(unit))
            return (filters & SearchFilter::GroundUnits) != 0;
        return true;
    default:
        return true;
    }
}

// The armament test of the classes argument against the candidate's mount flags.
bool PassesArmament(CMapObject& candidate, uint32_t classId, uint32_t filters, uint32_t classes)
{
    if (IsKind(classId, ClassId::Building) && !(filters & SearchFilter::Buildings))
        return false;
    const uint32_t mounts = candidate.GetMountFlags();
    if (mounts & 1)
        return (classes & 2) != 0;
    if (mounts & 2)
        return (classes & 4) != 0;
    if (mounts & 8)
        return (classes & 8) != 0;
    return (classes & 1) != 0;
}

// The tests a search puts its candidates through. Every test only reads the candidate, so the
// searches may run them in any order, and may first look at what decides whether a candidate
// could beat the best one so far: a candidate that cannot is passed over without the tests.
class CCandidateTest {
public:
    CCandidateTest(CActive* searcher, uint16_t wanted, uint32_t filters, uint32_t classes, int layer, bool armament)
        : m_searcher(searcher), m_services(ActiveServices::Get()), m_wanted(wanted),
          m_viewer(OwnBitOf(searcher->GetOwner())), m_filters(filters), m_classes(classes), m_layer(layer),
          m_armament(armament)
    {
    }

    uint16_t Wanted() const { return m_wanted; }

    // The map object an entry stands for, with its class id; null for anything else.
    static CMapObject* Host(CGameObject& entry, uint32_t* classId)
    {
        CGameObject* host = entry.GetHostObject();
        if (host == nullptr)
            return nullptr;
        *classId = host->GetClassId();
        return IsKind(*classId, ClassId::MapObject) ? static_cast<CMapObject*>(host) : nullptr;
    }

    // Whether the map object (of the class id) passes the search's tests.
    bool Passes(CMapObject& candidate, uint32_t classId)
    {
        if (&candidate == m_searcher)
            return false;
        if ((m_filters & SearchFilter::NotDisabled) && IsKind(classId, ClassId::Active) &&
            candidate.HasFlags(ObjectFlag::Disabled))
            return false;
        if (candidate.GetLayer() != m_layer || !candidate.IsSeenBy(m_viewer))
            return false;
        if (CWorldPlayer* owner = candidate.GetOwner()) {
            if (!(OwnerBit(owner) & m_wanted))
                return false;
        } else {
            if (!IsKind(classId, ClassId::Passive))
                return false;
            const int32_t kinds = candidate.GetTemplateValue(kValueOwnerlessKinds);
            const bool accepted = ((m_filters & SearchFilter::OwnerlessA) && (kinds & (1 << 17))) ||
                                  ((m_filters & SearchFilter::OwnerlessB) && (kinds & (1 << 18)));
            if (!accepted)
                return false;
        }
        if (candidate.GetTemplateValue(TemplateValue::Flags) & kTemplateIgnoredBySearches)
            return false;
        if (candidate.IsAircraft() && !candidate.IsLanded() && !(m_filters & SearchFilter::FlyingAircraft))
            return false;
        if (IsKind(classId, ClassId::Unit) && !PassesUnitFilters(candidate, m_filters))
            return false;
        if (m_armament && !PassesArmament(candidate, classId, m_filters, m_classes))
            return false;
        return true;
    }

    // The map object an entry stands for when it passes the tests, else null.
    CMapObject* Candidate(CGameObject& entry)
    {
        uint32_t classId = 0;
        CMapObject* candidate = Host(entry, &classId);
        return candidate != nullptr && Passes(*candidate, classId) ? candidate : nullptr;
    }

private:
    // The player bit of an owner. Neighbouring objects mostly share their owner, so the last
    // answer is kept.
    uint16_t OwnerBit(CWorldPlayer* owner)
    {
        if (owner != m_lastOwner) {
            m_lastOwner = owner;
            m_lastOwnerBit = m_services.GetPlayerBit(owner);
        }
        return m_lastOwnerBit;
    }

    CActive* m_searcher;
    CActiveWorld& m_services;
    uint16_t m_wanted;
    uint16_t m_viewer; // the searcher's own player bit
    uint32_t m_filters;
    uint32_t m_classes;
    int m_layer;
    bool m_armament;
    CWorldPlayer* m_lastOwner = nullptr;
    uint16_t m_lastOwnerBit = 0;
};

// Calls f(entry) for the entries of every cell of the circle of the radius around the position
// whose player mask shares a bit with cellMask, inside the searcher's world, row by row.
template <class F>
void ScanCells(CActive& searcher, const SMapPosition& centre, int radius, uint16_t cellMask, F& f)
{
    CSightWorld& world = SightWorld::Get();
    SCellRect cells;
    const uint16_t* cellMasks = world.GetCellPlayerMasks();
    if (cellMasks == nullptr || !world.GetWorldCells(searcher.GetOwner(), &cells))
        return;
    const CCellCircle circle(centre.TileX() >> 2, centre.TileY() >> 2, radius, cells);
    for (int cy = circle.Top(); cy <= circle.Bottom(); ++cy) {
        const int right = circle.Right(cy);
        for (int cx = circle.Left(cy); cx <= right; ++cx)
            if (cellMasks[cy * 64 + cx] & cellMask)
                world.ForEachInCell(cx, cy, f);
    }
}

// The same cells ring by ring outwards from the centre cell (ring k: the cells k cells away
// along the farther axis), calling visit(cellX, cellY) for each; stops once done(k) answers
// true after ring k.
template <class Visit, class Done>
void ScanRings(CActive& searcher, const SMapPosition& centre, int radius, uint16_t cellMask, Visit& visit, Done& done)
{
    CSightWorld& world = SightWorld::Get();
    SCellRect cells;
    const uint16_t* cellMasks = world.GetCellPlayerMasks();
    if (cellMasks == nullptr || !world.GetWorldCells(searcher.GetOwner(), &cells))
        return;
    const int cellX = centre.TileX() >> 2;
    const int cellY = centre.TileY() >> 2;
    const CCellCircle circle(cellX, cellY, radius, cells);
    auto cell = [&](int cx, int cy) {
        if (cx >= circle.Left(cy) && cx <= circle.Right(cy) && (cellMasks[cy * 64 + cx] & cellMask))
            visit(cx, cy);
    };
    for (int k = 0; k <= circle.Radius(); ++k) {
        for (int cy = std::max(cellY - k, circle.Top()); cy <= std::min(cellY + k, circle.Bottom()); ++cy) {
            if (cy == cellY - k || cy == cellY + k) {
                for (int cx = cellX - k; cx <= cellX + k; ++cx)
                    cell(cx, cy);
            } else {
                cell(cellX - k, cy);
                if (k > 0)
                    cell(cellX + k, cy);
            }
        }
        if (done(k))
            return;
    }
}

int DistanceBetween(const SMapPosition& a, const SMapPosition& b)
{
    return Distance3D(int(a.x) - int(b.x), int(a.y) - int(b.y), int(a.z) - int(b.z));
}

} // namespace

void CActive::FindObjects(uint32_t filters, uint32_t players, uint32_t classes, const SMapPosition& position,
                          int radius)
{
    CFoundObjectArray& list = FoundObjectsList();
    ::ClearFoundObjects();
    CCandidateTest test(this, WantedPlayers(GetOwner(), players, filters), filters, classes, position.Layer(), true);
    auto visit = [&](CGameObject& entry) {
        if (CMapObject* candidate = test.Candidate(entry))
            list.Append(candidate, DistanceBetween(candidate->GetPosition(), position));
    };
    ScanCells(*this, position, radius, test.Wanted(), visit);
    list.index = list.GetCount();
}

void CActive::FindObjectsAround(uint32_t filters, uint32_t players, uint32_t classes, int radius)
{
    FindObjects(filters, players, classes, m_position, radius);
}

void CActive::SortFoundObjects() { FoundObjectsList().SortByKey(); }

int CActive::GetFoundCount() { return FoundObjectsList().GetCount(); }

bool CActive::BeginFoundObjects()
{
    CFoundObjectArray& list = FoundObjectsList();
    if (list.GetCount() == 0)
        return false;
    list.index = 0;
    return true;
}

CGameObject* CActive::NextFoundObject()
{
    CFoundObjectArray& list = FoundObjectsList();
    if (list.index < 0 || list.index >= list.GetCount())
        return nullptr;
    return list[list.index++].object;
}

void CActive::ClearFoundObjects() { ::ClearFoundObjects(); }

namespace {

// A full-scan criterion's value of an object, where larger is better; false when the object never
// counts for the criterion. Only the values are read here: whether the object is a map object,
// and an active one for MostDisabled, is tested afterwards.
bool CriterionValue(int criterion, CGameObject& object, int* value)
{
    switch (criterion) {
    case SearchCriterion::Weakest:
        *value = -object.GetHitPoints();
        return true;
    case SearchCriterion::Strongest:
        *value = object.GetHitPoints();
        return true;
    case SearchCriterion::MostDisabled:
        *value = object.GetDisableCounter() - object.GetDisableThreshold();
        return true;
    default: { // MostDamaged
        const int maximum = object.GetMaxHitPoints();
        const int hitPoints = object.GetHitPoints();
        if (maximum <= 0 || hitPoints >= maximum)
            return false;
        *value = -(hitPoints * 100 / maximum);
        return true;
    }
    }
}

} // namespace

CGameObject* CActive::FindBestObject(uint32_t filters, uint32_t players, int criterion, uint32_t classes, int radius)
{
    switch (criterion) {
    case SearchCriterion::Nearest:
    case SearchCriterion::Weakest:
    case SearchCriterion::Strongest:
    case SearchCriterion::MostDisabled:
    case SearchCriterion::MostDamaged:
        break;
    default:
        return nullptr;
    }
    CCandidateTest test(this, WantedPlayers(GetOwner(), players, filters), filters, classes, GetLayer(), true);
    CMapObject* best = nullptr;
    if (criterion == SearchCriterion::Nearest) {
        // Rings outwards with an early stop; the object found is the one the row-by-row scan
        // would keep: the nearest, and of equally near ones the first in row order.
        int bestDistance = 0;
        int64_t bestOrder = 0;
        auto visitCell = [&](int cx, int cy) {
            int64_t order = int64_t(cy * 64 + cx) << 32;
            auto visit = [&](CGameObject& entry) {
                const int64_t entryOrder = order++;
                uint32_t classId = 0;
                CMapObject* candidate = CCandidateTest::Host(entry, &classId);
                if (candidate == nullptr)
                    return;
                const int distance = DistanceBetween(candidate->GetPosition(), m_position);
                if (best != nullptr &&
                    (distance > bestDistance || (distance == bestDistance && entryOrder > bestOrder)))
                    return;
                if (!test.Passes(*candidate, classId))
                    return;
                best = candidate;
                bestDistance = distance;
                bestOrder = entryOrder;
            };
            SightWorld::Get().ForEachInCell(cx, cy, visit);
        };
        // Every object in ring k + 1 or beyond is more than k x 1024 away.
        auto done = [&](int k) { return best != nullptr && bestDistance <= k * 1024; };
        ScanRings(*this, m_position, radius, test.Wanted(), visitCell, done);
        if (best != nullptr)
            best->AddRef();
        return best;
    }
    // Row by row; a candidate must be strictly better than the best so far (the first object
    // must exceed its disable threshold by more than -1), and one that is not is passed over
    // before the tests.
    int bestValue = 0;
    auto visit = [&](CGameObject& entry) {
        CGameObject* host = entry.GetHostObject();
        int value = 0;
        if (host == nullptr || !CriterionValue(criterion, *host, &value))
            return;
        if (best != nullptr ? value <= bestValue : (criterion == SearchCriterion::MostDisabled && value <= -1))
            return;
        const uint32_t classId = host->GetClassId();
        if (!IsKind(classId, ClassId::MapObject) ||
            (criterion == SearchCriterion::MostDisabled && !IsKind(classId, ClassId::Active)))
            return;
        CMapObject* candidate = static_cast<CMapObject*>(host);
        if (!test.Passes(*candidate, classId))
            return;
        best = candidate;
        bestValue = value;
    };
    ScanCells(*this, m_position, radius, test.Wanted(), visit);
    if (best != nullptr)
        best->AddRef();
    return best;
}

CGameObject* CActive::FindNearestTarget(int radius)
{
    return FindBestObject(15, SearchPlayers::Enemies, SearchCriterion::Nearest, 15, radius);
}

CGameObject* CActive::FindNearestTargetFiltered(uint32_t filters, int radius)
{
    return FindBestObject(filters, SearchPlayers::Enemies, SearchCriterion::Nearest, 15, radius);
}

CGameObject* CActive::FindNearestEnemy(uint32_t filters, int radius)
{
    CCandidateTest test(this, WantedPlayers(GetOwner(), SearchPlayers::Enemies, filters), filters, 0, GetLayer(),
                        false);
    // A unit beats any building and a nearer unit; a building only a nearer building.
    CMapObject* best = nullptr;
    bool bestIsUnit = false;
    bool bestIsBuilding = false;
    int bestDistance = 0;
    auto visit = [&](CGameObject& entry) {
        uint32_t classId = 0;
        CMapObject* candidate = CCandidateTest::Host(entry, &classId);
        if (candidate == nullptr)
            return;
        const bool isUnit = IsKind(classId, ClassId::Unit);
        const int distance = DistanceBetween(candidate->GetPosition(), m_position);
        bool take;
        if (best == nullptr)
            take = true;
        else if (!isUnit)
            take = !bestIsUnit && distance < bestDistance;
        else
            take = bestIsBuilding || distance < bestDistance;
        if (!take || !test.Passes(*candidate, classId))
            return;
        best = candidate;
        bestIsUnit = isUnit;
        bestIsBuilding = IsKind(classId, ClassId::Building);
        bestDistance = distance;
    };
    ScanCells(*this, m_position, radius, test.Wanted(), visit);
    if (best != nullptr)
        best->AddRef();
    return best;
}

CGameObject* CActive::FindNearestArtefact(uint32_t kindMask, int radius)
{
    const uint16_t viewer = OwnBitOf(GetOwner());
    const int layer = GetLayer();
    CMapObject* best = nullptr;
    int bestDistance = 0;
    auto visit = [&](CGameObject& entry) {
        CMapObject* candidate = AsMapObject(entry.GetHostObject());
        if (candidate == nullptr || !IsKind(candidate->GetClassId(), ClassId::Artefact) ||
            !(uint32_t(candidate->GetTemplateValue(kValueArtefactKinds)) & kindMask) || !candidate->IsSeenBy(viewer) ||
            candidate->GetLayer() != layer)
            return;
        const int distance = Distance2D(candidate->GetX() - m_position.x, candidate->GetY() - m_position.y);
        if (best == nullptr || distance < bestDistance) {
            best = candidate;
            bestDistance = distance;
        }
    };
    ScanCells(*this, m_position, radius, SearchPlayers::Ownerless, visit);
    if (best != nullptr)
        best->AddRef();
    return best;
}

bool CActive::IsInsideWorld(int tileX, int tileY, int layer)
{
    SCellRect cells;
    if (layer < 0 || layer > 1 || !SightWorld::Get().GetWorldCells(GetOwner(), &cells))
        return false;
    return tileX >= cells.left * 4 && tileX < cells.right * 4 && tileY >= cells.top * 4 && tileY < cells.bottom * 4;
}

bool CActive::IsOwnRaceTemplate(int32_t templateRef)
{
    constexpr int32_t kUnitTableCategory = 4;
    int32_t category = 0;
    int32_t race = 0;
    CWorldPlayer* owner = GetOwner();
    return owner != nullptr && ObjectServices::GetTableOf(templateRef, &category, &race) &&
           category == kUnitTableCategory && race == ActiveServices::Get().GetRace(owner);
}

CGameObject* CActive::FindOwnBuilding(int kind)
{
    CWorldPlayer* owner = GetOwner();
    return owner ? ActiveServices::Get().FindBuildingOfKind(owner, kind, GetTileX(), GetTileY()) : nullptr;
}

CGameObject* CActive::FindOwnBuildingNear(int kind)
{
    CWorldPlayer* owner = GetOwner();
    return owner ? ActiveServices::Get().FindBuildingNear(owner, kind, GetTileX(), GetTileY()) : nullptr;
}
