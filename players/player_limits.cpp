// The player's kind-pattern count limits: records that cap how many objects matching a pattern
// of parameter tables (a chassis table and the tables of the mounted parts) the player may have.

#include "players/player.h"
#include "players/type_count_limit.h"

#include "objects/game_object.h"
#include "objects/system/type_mask.h"
#include "players/player_object_services.h"
#include "players/world/building_services.h"
#include "players/world/world_player.h"

#include <algorithm>

namespace {

// Keeps the upper 16 bits, which tell the tables apart, and drops the entry within the table:
// 0x00050012 becomes 0x00050000.
constexpr int32_t kTableMask = int32_t(0xFFFF0000);
// Object flag: the object's limit counts were already given back.
constexpr uint32_t kLimitsReleased = 0x10000000;

// -1 has to survive unchanged, because masking would turn it into 0xFFFF0000 and it would no
// longer be recognised as an empty reference.
int32_t Reduced(int32_t ref) { return ref == -1 ? -1 : ref & kTableMask; }

// A unit whose counts still stand.
bool IsCountedUnit(CGameObject* object)
{
    // Carried and held units pass through this test so that a recount leaves out those whose
    // counts were already given back.
    return object != nullptr && IsKind(object->GetClassId(), ClassId::Unit) && !object->HasFlags(kLimitsReleased);
}

} // namespace

// Expects a pattern that is already reduced and masks only the design. A -1 in the pattern accepts
// anything, while a -1 in the design fails wherever the pattern asks for something. Parts are
// compared position by position: 0x00070000 accepts 0x00070003 in the same position only.
int CPlayer::MatchesTypeCountLimit(const CUnitDesign& design, const STypeCountLimit& record)
{
    const CUnitDesign& pattern = record.pattern;
    if (pattern.templateRef != -1 && pattern.templateRef != Reduced(design.templateRef))
        return 0;
    for (int place = 0; place < kDesignPlaces; ++place)
        for (int k = 0; k < 2; ++k) {
            const int32_t wanted = pattern.parts[place][k];
            const int32_t has = design.parts[place][k];
            if (wanted != -1 && (has == -1 || (has & kTableMask) != wanted))
                return 0;
        }
    return 1;
}

// A negative limit removes the first record with the same reduced pattern, or does nothing if
// there is none. Zero is a real limit that forbids every matching object.
void CPlayer::SetTypeCountLimit(const CUnitDesign& pattern, int32_t limit)
{
    CUnitDesign reduced(pattern);
    reduced.templateRef = Reduced(reduced.templateRef);
    for (auto& place : reduced.parts)
        for (int32_t& ref : place)
            ref = Reduced(ref);
    if (limit < 0) {
        auto same = std::find_if(typeCountLimits.begin(), typeCountLimits.end(),
                                 [&](const STypeCountLimit& r) { return r.pattern.Equals(reduced) != 0; });
        if (same != typeCountLimits.end())
            typeCountLimits.erase(same);
        return;
    }
    // Objects that already exist count from the start, even beyond the limit. With limit 3 and
    // five objects, CanAddObjectOfKind refuses until the count has dropped to 2.
    const int32_t count = CountObjectsOfKind(reduced);
    typeCountLimits.push_back(STypeCountLimit{reduced, limit, count});
}

// Only asks and changes no count; the caller reports the addition through IncrementTypeCount.
// Every matching record must have room, so one full record is enough to refuse.
int CPlayer::CanAddObjectOfKind(CGameObject* object)
{
    if (object == nullptr || typeCountLimits.empty())
        return 1;
    const CUnitDesign design(object);
    for (const STypeCountLimit& record : typeCountLimits)
        if (MatchesTypeCountLimit(design, record) && record.count >= record.limit)
            return 0;
    return 1;
}

void CPlayer::IncrementTypeCount(CGameObject* object)
{
    if (object == nullptr || typeCountLimits.empty())
        return;
    const CUnitDesign design(object);
    // An object can match several patterns and is then counted in each of them.
    for (STypeCountLimit& record : typeCountLimits)
        if (MatchesTypeCountLimit(design, record))
            ++record.count;
}

void CPlayer::DecrementTypeCount(CGameObject* object)
{
    if (object != nullptr && !typeCountLimits.empty())
        DecrementTypeCountOfDesign(CUnitDesign(object));
}

// Takes a design so that counts can be returned without the object. It must match the same records
// as the design that was counted, or the counts drift.
void CPlayer::DecrementTypeCountOfDesign(const CUnitDesign& design)
{
    for (STypeCountLimit& record : typeCountLimits)
        if (MatchesTypeCountLimit(design, record))
            --record.count;
}

int32_t CPlayer::CountObjectsOfKind(const CUnitDesign& pattern)
{
    // Wrapped in a record so that the recount uses the same test as the running counts; the two
    // zeros play no part in matching.
    const STypeCountLimit record{pattern, 0, 0};
    int32_t count = 0;
    auto countObject = [&](CGameObject* object) {
        if (object != nullptr && MatchesTypeCountLimit(CUnitDesign(object), record))
            ++count;
    };
    CPlayerObjectServices& objects = PlayerObjectServices::Get();
    CPlayerBuildingServices& buildings = PlayerBuildingServices::Get();
    // Sums over all the player's world players, so a limit applies to the player as a whole and
    // not per world.
    for (CWorldPlayer* worldPlayer : worldPlayers) {
        if (worldPlayer == nullptr)
            continue;
        CObjectRefArray** units = worldPlayer->GetUnitList();
        // The index starts at -1 because NextLiveObject moves it on before each use.
        for (int32_t i = -1; NextLiveObject(units, &i);)
            countObject((**units)[i]);
        CObjectRefArray** carriers = worldPlayer->GetCarrierUnitList();
        for (int32_t i = -1; NextLiveObject(carriers, &i);) {
            CGameObject* carried = objects.GetCarriedObject((**carriers)[i]);
            if (IsCountedUnit(carried))
                countObject(carried);
        }
        CObjectRefArray** list = worldPlayer->GetBuildingList();
        for (int32_t i = -1; NextLiveObject(list, &i);) {
            CGameObject* building = (**list)[i];
            // Only buildings of kind 15 are asked for a held unit.
            if (buildings.GetBuildingKind(building) != 15)
                continue;
            CGameObject* held = buildings.GetHeldUnit(building);
            if (IsCountedUnit(held))
                countObject(held);
        }
    }
    return count;
}
