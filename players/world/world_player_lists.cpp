// The world player's object lists and what adding and removing objects keeps in step: the
// owner's limit groups and type counts, the statistics, the building numbers, the computer
// player's and the interface's view of the lists.

#include "players/world/world_player.h"
#include "players/world/computer_players.h"

#include "objects/active/active.h"
#include "objects/game_object.h"
#include "objects/system/object_services.h"
#include "players/player.h"
#include "players/player_object_services.h"
#include "players/world/building_services.h"
#include "world/game/game_record.h"
#include "world/world.h"

#include <algorithm>

namespace {

// Statistics words the accounting writes.
constexpr int kResearchesCompleted = 18;
constexpr int kUnitsAdded = 19; // placed, or handed over
constexpr int kUnitsTakenOver = 20;
constexpr int kUnitsReceived = 21; // gifts
constexpr int kUnitsLost = 22;
constexpr int kUnitsHandedOver = 23;
constexpr int kUnitsGivenUp = 24;
// The two kill blocks lie back to back with 16 words each: player 15 uses word 40 and word 41
// already belongs to player 0 of the next block. An index beyond 15 would count into the wrong
// block.
constexpr int kFirstBuildingKill = 25; // 25..40 by player index
constexpr int kFirstUnitKill = 41;     // 41..56 by player index
constexpr int kScore = 66;
// This total and the next are sums over the kill blocks. GetStatistics writes them anew on each
// call, so counting into them directly would be lost.
constexpr int kBuildingKills = 67;
constexpr int kUnitKills = 68;

// Template values the weights read.
constexpr int kPriceValue = 6;
constexpr int kShieldTypeValue = 27;
constexpr int kShieldPriceValue = 0;

constexpr int kTalkResearchCompleted = 3;

uint32_t ClassOf(CGameObject* object) { return object != nullptr ? object->GetClassId() : 0; }

// Objects of two class kinds are military outright. Other active objects answer for themselves
// through the low bit, and the cast is valid only because the kind was tested first.
bool IsMilitary(CGameObject* object)
{
    const uint32_t id = ClassOf(object);
    if (IsKind(id, 0x1300101) || IsKind(id, 0x10300101))
        return true;
    return IsKind(id, ClassId::Active) && (static_cast<CActive*>(object)->IsMilitary() & 1) != 0;
}

int32_t TemplatePrice(CGameObject* object) { return object->GetTemplateValue(kPriceValue); }

// The experience level of a unit as the statistics count it (0..8).
int LevelOf(CGameObject* unit) { return std::clamp(unit->GetExperienceLevel(), 0, SPlayerStatistics::kLevels - 1); }

} // namespace

// Steps through a list that may change during the walk. Start with an index of -1; it is advanced
// before the look-up. The list is passed by its address because RemoveListed deletes an emptied
// list and clears the pointer, which ends a running walk here instead of leaving it on freed
// memory.
int NextLiveObject(CObjectRefArray** list, int32_t* index)
{
    if (list == nullptr || *list == nullptr)
        return 0;
    ++*index;
    return (*list)->LiveAt(*index) != nullptr ? 1 : 0;
}

// Lists are made on first use and deleted by RemoveListed when empty, so a null pointer simply
// means an empty list. Duplicates are not looked for: an object added twice needs two removals.
void CWorldPlayer::Append(CObjectRefArray*& list, CGameObject* object)
{
    if (list == nullptr)
        list = new CObjectRefArray();
    list->Add(object);
}

// Returns 1 if the object was listed, otherwise 0. The pointer is taken by reference because it
// becomes null when the last entry goes.
int CWorldPlayer::RemoveListed(CObjectRefArray*& list, CGameObject* object)
{
    // Hundreds of units can leave in one tick: the entry is found by identity alone, without
    // looking at the objects in front of it. Dead entries stay where they are until the next
    // walk drops them, which no walk can tell apart from dropping them here.
    const int32_t i = list != nullptr && object != nullptr ? list->IndexOf(object) : -1;
    if (i < 0)
        return 0;
    // Releasing the entry may end the object, which may take itself out of other lists of this
    // world player: keep it alive until this list is in order again.
    object->AddRef();
    list->RemoveAt(i);
    if (list->GetCount() == 0) {
        delete list;
        list = nullptr;
    }
    object->Release();
    return 1;
}

// --- units ---------------------------------------------------------------------------------------

int32_t CWorldPlayer::GetUnitLimitWeight(CGameObject* object)
{
    // Adds up prices: the unit, its shield less the upgrade spending, what is mounted on it, and
    // what sits in slot 0 of each mounted object. A unit of 500 with a shield of 200, spending of
    // 50, a mount of 100 and an inner object of 30 weighs 780. Objects that are not active ones,
    // or do not count toward limits, weigh 0.
    const uint32_t id = ClassOf(object);
    if (!IsKind(id, ClassId::Active) || static_cast<CActive*>(object)->CountsTowardLimits() == 0)
        return 0;
    CActive* active = static_cast<CActive*>(object);
    int32_t weight = TemplatePrice(object);
    const int32_t shieldType = object->GetTemplateValue(kShieldTypeValue);
    const int32_t level = active->GetShieldType();
    // A -1 on either side means no shield part, and then the upgrade spending is not subtracted
    // either.
    if (shieldType != -1 && level != -1) {
        // The record's reference takes its upper half from the template value and its lower half
        // from the unit's current shield type: 0x00120003 with type 2 becomes 0x00120002. An
        // unknown record has the price 0.
        const CTemplateRecord* record =
            ObjectServices::GetRecord((shieldType & int32_t(0xFFFF0000)) | (level & 0xFFFF));
        const int32_t price = record != nullptr ? record->GetValue(kShieldPriceValue) : 0;
        weight += price - int32_t(active->GetUpgradeSpending());
    }
    for (int mount = 0; mount < CActive::kMountSlots; ++mount) {
        CGameObject* mounted = object->GetMountedObject(mount, 0);
        if (mounted == nullptr)
            continue;
        weight += TemplatePrice(mounted);
        // One level deeper is enough for the weight; only slot 0 of the mounted object is asked.
        if (CGameObject* inner = mounted->GetMountedObject(0, 0))
            weight += TemplatePrice(inner);
    }
    return weight;
}

// This weight and the civil one split GetUnitLimitWeight between them: for a given unit at least
// one of the two is 0, so it never burdens both limits.
int32_t CWorldPlayer::GetMilitaryWeight(CGameObject* unit) { return IsMilitary(unit) ? GetUnitLimitWeight(unit) : 0; }

int32_t CWorldPlayer::GetCivilWeight(CGameObject* unit) { return IsMilitary(unit) ? 0 : GetUnitLimitWeight(unit); }

// Books a unit on the owner: its weight on the enabled limits and one more of its type. Weights of
// 0 or less are not booked, and the type count rises even when both limits are off.
void CWorldPlayer::CountUnit(CGameObject* unit)
{
    if (owner == nullptr)
        return;
    if (owner->militaryUnitsLimit.enabled != 0)
        if (const int32_t w = GetMilitaryWeight(unit); w > 0)
            owner->militaryUnitsLimit.count += w;
    if (owner->civilUnitsLimit.enabled != 0)
        if (const int32_t w = GetCivilWeight(unit); w > 0)
            owner->civilUnitsLimit.count += w;
    owner->IncrementTypeCount(unit);
}

// The counterpart of CountUnit. The limits and the type count are separate steps, because
// ReleaseUnitLimitCount can also be used alone and then leaves the type count as it is.
void CWorldPlayer::UncountUnit(CGameObject* unit)
{
    if (owner == nullptr)
        return;
    ReleaseUnitLimitCount(unit);
    owner->DecrementTypeCount(unit);
}

// The weight is worked out anew, not remembered from CountUnit. The count therefore balances only
// if the unit still weighs what was booked: if its mounts or shield change in between, the
// difference must be booked too.
void CWorldPlayer::ReleaseUnitLimitCount(CGameObject* object)
{
    if (owner == nullptr)
        return;
    if (owner->militaryUnitsLimit.enabled != 0)
        if (const int32_t w = GetMilitaryWeight(object); w > 0)
            owner->militaryUnitsLimit.count -= w;
    if (owner->civilUnitsLimit.enabled != 0)
        if (const int32_t w = GetCivilWeight(object); w > 0)
            owner->civilUnitsLimit.count -= w;
}

// Lists the unit first, then does the bookkeeping for the way it came, then tells the listeners,
// which thus find lists and counts up to date. Ways 1, 3 and 4 count the unit on the owner; way 2
// raises only the statistics word. Other ways just list and tell.
void CWorldPlayer::AddUnit(CGameObject* unit, int way, CGameObject* source)
{
    if (unit == nullptr)
        return;
    // List 5 takes every unit, list 6 also those of one class kind. RemoveUnit repeats the same
    // kind test, and the two must stay alike or entries would be left behind.
    Append(lists[5], unit);
    if (IsKind(ClassOf(unit), 0x700101))
        Append(lists[6], unit);
    switch (way) {
    case 1:
        CountUnit(unit);
        ++statistics.words[kUnitsAdded];
        break;
    case 2:
        ++statistics.words[kUnitsAdded];
        break;
    case 3:
        ++statistics.words[kUnitsTakenOver];
        CountUnit(unit);
        break;
    case 4:
        ++statistics.words[kUnitsReceived];
        CountUnit(unit);
        break;
    default:
        break;
    }
    // The mission script hears of units that came by way 2 and of no others.
    if (way == 2 && world != nullptr && world->missionScript != nullptr)
        world->missionScript->OnUnitAdded(unit);
    if (gameInterface != nullptr) {
        gameInterface->OnUnitAdded(unit, way, source);
    } else if (owner != nullptr && owner->isLocal != 0) {
        // The local player's interface may sit in another world.
        for (int i = 0; i < kWorldSlots; ++i) {
            CWorldPlayer* other = owner->GetWorldPlayer(i);
            // The first world player of the owner that has an interface gets the message, and the
            // loop stops so that it is not told by several.
            if (other != nullptr && other->gameInterface != nullptr) {
                other->gameInterface->OnUnitAdded(unit, way, source);
                break;
            }
        }
    }
    if (IComputerPlayerEvents* computer = ComputerPlayerEventsOf(*this))
        computer->OnUnitAdded(unit, source);
}

// Way 1 books a loss, 2 a handing over and 3 a giving up, each with the owner's counts taken back.
// Other values only take the unit off the lists and tell the listeners.
void CWorldPlayer::RemoveUnit(CGameObject* unit, int way)
{
    if (unit == nullptr)
        return;
    // The lists may hold the last references: the counting below still needs the unit.
    unit->AddRef();
    RemoveListed(lists[5], unit);
    if (IsKind(ClassOf(unit), 0x700101))
        RemoveListed(lists[6], unit);
    if (way >= 1 && way <= 3) {
        if (way == 1) {
            ++statistics.words[kUnitsLost];
            // A lost unit is also booked under its experience level, held to the range of the
            // level words; level 3 raises the fourth of them.
            ++statistics.words[SPlayerStatistics::kFirstLevelWord + LevelOf(unit)];
        } else {
            ++statistics.words[way == 2 ? kUnitsHandedOver : kUnitsGivenUp];
        }
        UncountUnit(unit);
    }
    if (gameInterface != nullptr)
        gameInterface->OnUnitRemoved(unit);
    if (IComputerPlayerEvents* computer = ComputerPlayerEventsOf(*this))
        computer->OnUnitRemoved(unit);
    // Given back last, since the listeners above still receive the unit and this may be its final
    // reference.
    unit->Release();
}

// --- buildings and platoons ----------------------------------------------------------------------

void CWorldPlayer::AddBuilding(CGameObject* building, int32_t captured)
{
    if (building == nullptr)
        return;
    Append(lists[1], building);
    CPlayerBuildingServices& buildings = PlayerBuildingServices::Get();
    // Units wait in unassignedUnits because no building of kind 3 was found for them, so the new
    // one takes them without a search. Entries that are gone or dead are skipped, and the list is
    // then emptied as a whole.
    if (buildings.GetBuildingKind(building) == 3) {
        for (int32_t i = 0; i < unassignedUnits.GetCount(); ++i) {
            CGameObject* unit = unassignedUnits[i];
            if (unit != nullptr && unit->HasFlags(ObjectFlag::Alive))
                buildings.FindOrAddAssignedUnit(building, unit, -1, 0);
        }
        unassignedUnits.RemoveAll();
    }
    if (gameInterface != nullptr)
        gameInterface->OnBuildingAdded(building);
    if (IComputerPlayerEvents* computer = ComputerPlayerEventsOf(*this))
        computer->OnBuildingAdded(building, captured);
}

// Takes the building off the list and out of the three active roles it may hold, each of which has
// its own reference to give back.
void CWorldPlayer::RemoveBuilding(CGameObject* building)
{
    if (building == nullptr)
        return;
    building->AddRef();
    RemoveListed(lists[1], building);
    // The building has already left the list, and the pointer is cleared before the refresh, so
    // the refresh starts with no active gate. The two airports below follow the same order.
    if (building == activeGate) {
        activeGate->Release();
        activeGate = nullptr;
        RefreshActiveGate();
    }
    if (building == activeProductionAirport) {
        activeProductionAirport->Release();
        activeProductionAirport = nullptr;
        RefreshActiveProductionAirport();
    }
    if (building == activeTransportAirport) {
        activeTransportAirport->Release();
        activeTransportAirport = nullptr;
        RefreshActiveTransportAirport();
    }
    if (gameInterface != nullptr)
        gameInterface->OnBuildingRemoved(building);
    if (IComputerPlayerEvents* computer = ComputerPlayerEventsOf(*this))
        computer->OnBuildingRemoved(building);
    // Keeps the building alive past the interface and the computer player, which are both handed
    // it above.
    building->Release();
}

// Secondary buildings have a list of their own and are announced to the interface alone; the
// computer player is not told, unlike in AddBuilding.
void CWorldPlayer::AddSecondaryBuilding(CGameObject* /*partner*/, CGameObject* building, int /*tell*/, int32_t /*arg*/)
{
    if (building == nullptr)
        return;
    Append(lists[2], building);
    if (gameInterface != nullptr)
        gameInterface->OnSecondaryBuildingAdded(building);
}

void CWorldPlayer::RemoveSecondaryBuilding(CGameObject* /*partner*/, CGameObject* building)
{
    if (building == nullptr)
        return;
    // Held until the interface has been told, as the list entry may be the last other reference.
    building->AddRef();
    RemoveListed(lists[2], building);
    if (gameInterface != nullptr)
        gameInterface->OnSecondaryBuildingRemoved(building);
    building->Release();
}

// Sums the chain amounts over list 0; an empty list gives 0.
int32_t CWorldPlayer::GetStoredAmount()
{
    int32_t sum = 0;
    for (int32_t i = -1; NextLiveObject(&lists[0], &i);)
        sum += PlayerBuildingServices::Get().GetChainAmount((*lists[0])[i]);
    return sum;
}

// Keeps list 4 sorted by platoon number and, for equal numbers, by template reference compared as
// unsigned. This relies on entries being added here and not through Append, which would put them
// at the end.
void CWorldPlayer::AddPlatoon(CGameObject* platoon)
{
    if (platoon == nullptr)
        return;
    CObjectRefArray*& list = lists[4];
    if (list == nullptr)
        list = new CObjectRefArray();
    CPlayerObjectServices& objects = PlayerObjectServices::Get();
    const int32_t number = objects.GetPlatoonNumber(platoon);
    const uint32_t templateRef = uint32_t(platoon->GetTemplateRef());
    // The end of the list is the place unless a larger entry is found. With numbers 1, 3 and 5, a
    // new 4 goes in at index 2 and a 6 at the end; a full tie goes behind the entry already there.
    int32_t at = list->GetCount();
    for (int32_t i = 0; i < list->GetCount(); ++i) {
        CGameObject* entry = (*list)[i];
        if (entry == nullptr)
            continue;
        const int32_t n = objects.GetPlatoonNumber(entry);
        if (n > number || (n == number && uint32_t(entry->GetTemplateRef()) > templateRef)) {
            at = i;
            break;
        }
    }
    list->InsertAt(at, platoon);
    if (gameInterface != nullptr)
        gameInterface->OnPlatoonAdded(platoon);
}

// --- building numbers ----------------------------------------------------------------------------

namespace {

// Only the upper half of the reference is compared, so 0x00120001 and 0x00120005 share one set of
// numbers. The pointer leads into the vector and is no longer valid once a set is inserted.
SBuildingNumberSet* FindNumberSet(std::vector<SBuildingNumberSet>& chain, int32_t templateRef)
{
    for (SBuildingNumberSet& node : chain)
        if ((uint32_t(node.templateRef) >> 16) == (uint32_t(templateRef) >> 16))
            return &node;
    return nullptr;
}

} // namespace

// Gives out the lowest free number, counting from 1, and records it as taken. Each set is kept
// sorted without duplicates, which the gap search here and the binary search in
// ReleaseBuildingNumber both need.
int32_t CWorldPlayer::AllocateBuildingNumber(CGameObject* building)
{
    const int32_t key = building->GetTemplateRef();
    SBuildingNumberSet* node = FindNumberSet(buildingNumbers, key);
    if (node == nullptr) {
        buildingNumbers.insert(buildingNumbers.begin(), SBuildingNumberSet{key, {1}});
        return 1;
    }
    std::vector<int32_t>& numbers = node->numbers;
    int32_t previous = 0;
    for (size_t i = 0; i < numbers.size(); ++i) {
        // A gap shows where the entry is larger than its predecessor plus one: in 1, 2, 4 the test
        // holds at index 2, and 3 is put in there, which keeps the order. Without a gap, 1, 2, 3
        // goes on with 4.
        if (previous + 1 < numbers[i]) {
            numbers.insert(numbers.begin() + std::ptrdiff_t(i), previous + 1);
            return previous + 1;
        }
        previous = numbers[i];
    }
    numbers.push_back(previous + 1);
    return previous + 1;
}

// Makes a number free for the next building of the same set. A number that is not held is ignored.
// A set that becomes empty stays, and the next allocation from it starts again with 1.
void CWorldPlayer::ReleaseBuildingNumber(CGameObject* building, int32_t number)
{
    SBuildingNumberSet* node = FindNumberSet(buildingNumbers, building->GetTemplateRef());
    if (node == nullptr)
        return;
    auto at = std::lower_bound(node->numbers.begin(), node->numbers.end(), number);
    if (at != node->numbers.end() && *at == number)
        node->numbers.erase(at);
}

// --- research and statistics ---------------------------------------------------------------------

void CWorldPlayer::OnResearchCompleted(int32_t researchId, int silent)
{
    CPlayerBuildingServices& buildings = PlayerBuildingServices::Get();
    // Both the main and the secondary buildings are told, whether or not the research is silent.
    for (int l : {1, 2})
        for (int32_t i = -1; NextLiveObject(&lists[l], &i);)
            buildings.OnResearchCompleted((*lists[l])[i], researchId);
    if (gameInterface != nullptr)
        gameInterface->OnResearchCompleted(researchId, silent);
    // Silent research still reaches the buildings and the interface, but is neither counted in the
    // statistics nor announced by a talk.
    if (silent == 0) {
        ++statistics.words[kResearchesCompleted];
        PlayTalk(kTalkResearchCompleted, 0);
    }
}

SPlayerStatistics* CWorldPlayer::GetStatistics()
{
    int32_t* words = statistics.words;
    for (int32_t i = -1; NextLiveObject(&lists[5], &i);) {
        CGameObject* unit = (*lists[5])[i];
        if (unit->HasFlags(ObjectFlag::Alive | ObjectFlag::Placed))
            ++words[SPlayerStatistics::kFirstLevelWord + LevelOf(unit)];
    }
    // The totals are summed from the per-player words afresh and then overwrite the old ones, so
    // they do not grow from call to call.
    int32_t buildingKills = 0;
    int32_t unitKills = 0;
    for (int p = 0; p < kPlayerSlots; ++p) {
        buildingKills += words[kFirstBuildingKill + p];
        unitKills += words[kFirstUnitKill + p];
    }
    words[kBuildingKills] = buildingKills;
    words[kUnitKills] = unitKills;
    // Must come after the two totals, because ComputeScore reads them from the same words.
    words[kScore] = ComputeScore();
    if (owner != nullptr) {
        // A copy of its own, so that the record outlives a later change of the owner's name.
        statistics.name = ToNarrowString(owner->GetName());
        // The order of these values is the layout of ownerValues, and readers go by position.
        // Without an owner, the name, the values and the banner key keep what they had.
        const int32_t values[SPlayerStatistics::kOwnerValues] = {
            owner->playerType, owner->isLocal, int32_t(owner->playerBit), playerIndex, owner->race,
            owner->sideColour, owner->money};
        std::copy(std::begin(values), std::end(values), statistics.ownerValues);
        owner->GetStatBannerKey(statistics.bannerKey);
    }
    return &statistics;
}

// Other players' losses raise the score and kills booked under the player's own index lower it by
// 3 each. With 10 units added, s[13] of 2, 3 foreign buildings and 15 foreign units, one research,
// s[1] of 4000 and one unit taken over, the sum is 58 + 25 + 2 + 1 = 86, and the bonus below adds
// 24.
int32_t CWorldPlayer::ComputeScore() const
{
    // 32-bit arithmetic that wraps, as the score always did; computed unsigned to keep it defined.
    const int32_t* s = statistics.words;
    // Keeps the reads inside the two kill blocks even if the player index is out of range.
    const int p = std::clamp(playerIndex, 0, kPlayerSlots - 1);
    const uint32_t ownBuildings = uint32_t(s[kFirstBuildingKill + p]);
    const uint32_t ownUnits = uint32_t(s[kFirstUnitKill + p]);
    const uint32_t x = uint32_t(s[kBuildingKills]) - ownBuildings;
    const uint32_t y = uint32_t(s[kUnitKills]) - ownUnits;
    const uint32_t s19 = uint32_t(s[kUnitsAdded]);
    const uint32_t s13 = uint32_t(s[13]);
    uint32_t score = 2u * (s19 + 2u * s13 + y) - 3u * (ownBuildings + ownUnits) +
                     5u * (x + 2u * uint32_t(s[kResearchesCompleted])) + uint32_t(s[1] / 2000) +
                     uint32_t(s[kUnitsTakenOver]);
    // The bonus applies when the foreign kills exceed s19 + s13, with 4 points for each one above:
    // 18 kills against 12 give 6 * 4 = 24. The comparison is signed, while the sums wrap as
    // unsigned.
    if (int32_t(x + y) > int32_t(s19 + s13))
        score += 4u * (x + y - s19 - s13);
    return int32_t(score);
}
