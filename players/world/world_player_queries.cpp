// The small settings and queries of a world player that scripts, the command panel and the
// placement test ask: the disabled commands, the recycle percents and the income of recycling,
// and questions forwarded to the owner player and its technology with this world added.

#include "players/world/world_player.h"

#include "objects/active/active.h"
#include "objects/designs/unit_design.h"
#include "objects/game_object.h"
#include "objects/parameters/parameter_database.h"
#include "objects/system/type_mask.h"
#include "players/player.h"
#include "players/player_object_services.h"
#include "players/tech/player_tech.h"
#include "players/world/building_services.h"
#include "players/world/computer_players.h"

#include <algorithm>
#include <climits>

namespace {

constexpr CTypeMask kCarrierClass = 0x4300101;
constexpr CTypeMask kLinkedUnitClass = 0x8300101;
constexpr int kMoneyReceivedWord = 0;
constexpr int kIncomeWord = 2;
// A status byte of 255 means the object has no recycle percent of its own; 0 is a real percent and
// is used as it stands.
constexpr uint8_t kOwnersDefault = 255;
// A carrier chain is followed this deep at most (a chain that loops is not followed for ever).
constexpr int kMaxCarried = 16;

int32_t Clamp32(int64_t value) { return int32_t(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX)); }

// The sum is made in 64 bits and then cut to the 32-bit range, so a total near the top stops at
// 2147483647 instead of wrapping to a negative amount.
void AddClamped(int32_t& to, int32_t value) { to = Clamp32(int64_t(to) + value); }

} // namespace

// The binary search is right only while disabledCommands stays sorted upwards and free of
// duplicates, which EnableCommand sees to.
int CWorldPlayer::IsCommandDisabled(int32_t command) const
{
    const int32_t* begin = disabledCommands.begin();
    const int32_t* end = disabledCommands.end();
    return std::binary_search(begin, end, command) ? 1 : 0;
}

// Finds the command's place and changes the list only if its state differs. With 3, 7, 9 disabled,
// disabling 5 inserts it at index 1, disabling 7 again does nothing, and enabling 7 removes index
// 1.
void CWorldPlayer::EnableCommand(int32_t command, int enable)
{
    int32_t* begin = disabledCommands.begin();
    int32_t* end = disabledCommands.end();
    int32_t* at = std::lower_bound(begin, end, command);
    const bool present = at != end && *at == command;
    if (enable != 0 && present)
        disabledCommands.RemoveAt(int32_t(at - begin));
    else if (enable == 0 && !present)
        disabledCommands.InsertAt(int32_t(at - begin), command);
}

// Kind -1 sets all building kinds at once; another kind outside the table is ignored. Each percent
// is kept in one byte.
void CWorldPlayer::SetBuildingTypeRecyclePercent(int kind, int32_t percent)
{
    if (kind == -1)
        std::fill(std::begin(buildingRecyclePercents), std::end(buildingRecyclePercents), uint8_t(percent));
    else if (kind >= 0 && kind < kBuildingKinds)
        buildingRecyclePercents[kind] = uint8_t(percent);
}

int CWorldPlayer::GetBuildingTypeRecyclePercent(int kind) const
{
    return kind >= 0 && kind < kBuildingKinds ? buildingRecyclePercents[kind] : 0;
}

// The first source that applies wins: the object's own status byte, then the percent of its
// building kind, then the default for units. An object that is not Active has no status byte and
// starts at the second step.
int CWorldPlayer::GetRecyclePercentOf(CGameObject* object)
{
    if (object == nullptr)
        return 0;
    const uint8_t own =
        IsKind(object->GetClassId(), ClassId::Active) ? static_cast<CActive*>(object)->GetStatusByte() : kOwnersDefault;
    if (own != kOwnersDefault)
        return own;
    // A negative kind means the object is not treated as a building and falls through to the unit
    // default.
    const int kind = PlayerBuildingServices::Get().GetBuildingKind(object);
    if (kind >= 0)
        return GetBuildingTypeRecyclePercent(kind);
    return defaultUnitsRecyclePercent;
}

// Credits the object and then, link by link, what it carries. Example: percent 50, weight 200 and
// 30 of 60 hit points give 10000, then 5000, then an income of 50.
void CWorldPlayer::AddIncome(CGameObject* object)
{
    if (owner == nullptr)
        return;
    CGameObject* current = object;
    for (int depth = 0; current != nullptr && depth < kMaxCarried; ++depth) {
        // Percent x value x hit points passes 32 bits for costly objects: 64-bit steps.
        int64_t value = int64_t(GetRecyclePercentOf(current)) * GetUnitLimitWeight(current);
        const int maximum = current->GetMaxHitPoints();
        // An object without maximum hit points is credited in full, which also avoids a division
        // by zero.
        if (maximum != 0)
            value = value * current->GetHitPoints() / maximum;
        // The division by 100 comes last, so that fractions are not lost before the hit points are
        // applied.
        const int32_t income = Clamp32(value / 100);
        AddClamped(owner->money, income);
        AddClamped(statistics.words[kMoneyReceivedWord], income);
        AddClamped(statistics.words[kIncomeWord], income);
        if (!IsKind(current->GetClassId(), kCarrierClass))
            return;
        CGameObject* carried = PlayerObjectServices::Get().GetCarriedObject(current);
        if (carried == nullptr || carried == current)
            return;
        // A linked unit ends the chain: it is released from its carrier, and its worth is credited
        // by CreditLinkedObject to the unit's own owner, who need not be this world player.
        if (IsKind(carried->GetClassId(), kLinkedUnitClass)) {
            PlayerObjectServices::Get().ReleaseCarriedObject(current);
            CreditLinkedObject(carried);
            return;
        }
        current = carried;
    }
}

// The worth comes from the object the linked unit carries, but the wear comes from the linked
// unit's hit points. Without such an object or an owner, nothing is credited.
void CWorldPlayer::CreditLinkedObject(CGameObject* linkedUnit)
{
    constexpr int kBuildingKindValue = 33;
    constexpr int32_t kCopulaKind = 12;
    constexpr int kPriceValue = 6;
    CGameObject* object = PlayerObjectServices::Get().GetCarriedObject(linkedUnit);
    CWorldPlayer* receiver = linkedUnit->GetOwner();
    if (object == nullptr || receiver == nullptr)
        return;
    // A copula holding its building's part object is worth what the part is.
    CGameObject* source = object;
    if (object->GetTemplateValue(kBuildingKindValue) == kCopulaKind)
        if (CGameObject* part = PlayerBuildingServices::Get().GetPartObject(object))
            source = part;
    const uint64_t price = uint32_t(source->GetTemplateValue(kPriceValue));
    // An object that is not Active counts with percent 0, so its credit is 0 whatever its price.
    const uint64_t percent = IsKind(source->GetClassId(), ClassId::Active)
                                 ? uint32_t(static_cast<CActive*>(source)->GetRecyclePercent())
                                 : 0;
    uint64_t amount = percent * price;
    const uint32_t maximum = uint32_t(linkedUnit->GetMaxHitPoints());
    // Hit points below zero count as 0, since a negative number turned unsigned would become huge.
    // Example: percent 40, price 500 and 75 of 100 hit points give 20000, then 15000, and 150 is
    // credited.
    if (maximum != 0)
        amount = amount * uint32_t(std::max(linkedUnit->GetHitPoints(), 0)) / maximum;
    receiver->AddRecyclingValue(int64_t(std::min<uint64_t>(amount / 100, INT32_MAX)));
}

// Books a finished amount into the same three totals as AddIncome: the owner's money and two
// statistics words. Keep the two methods in step.
void CWorldPlayer::AddRecyclingValue(int64_t value)
{
    if (owner == nullptr)
        return;
    const int32_t income = Clamp32(value);
    AddClamped(owner->money, income);
    AddClamped(statistics.words[kMoneyReceivedWord], income);
    AddClamped(statistics.words[kIncomeWord], income);
}

void CWorldPlayer::ReportFailedSite(int x, int y, int layer, int heading, int32_t templateRef, CGameObject* object)
{
    if (aiPlayer == nullptr)
        return;
    // The report may end in a call that replaces the computer player: it stays whole until then.
    CRefPersistent* held = aiPlayer;
    held->AddRef();
    if (auto* computer = dynamic_cast<IComputerPlayerEvents*>(held))
        computer->OnSiteFailed(x, y, layer, heading, templateRef, object);
    held->Release();
}

// Answers null if there is no technology or the world index is out of range, so callers must test
// it. Otherwise the pointer leads into the technology's own table and must not be freed.
const CSortedIntList* CWorldPlayer::GetWorldTypeList() const
{
    if (owner == nullptr || owner->tech == nullptr || worldIndex < 0 || worldIndex >= kWorldSlots)
        return nullptr;
    return &owner->tech->worldBuildings[worldIndex];
}

// Buildings are switched for this world alone, hence the world index, while EnableResearch passes
// none.
void CWorldPlayer::EnableBuilding(const char* name, int enable)
{
    if (owner != nullptr && owner->tech != nullptr && worldIndex >= 0 && worldIndex < kWorldSlots)
        owner->tech->EnableBuilding(worldIndex, name, enable);
}

void CWorldPlayer::EnableResearch(const char* name, int enable)
{
    if (owner != nullptr && owner->tech != nullptr)
        owner->tech->EnableResearch(name, enable);
}

int CWorldPlayer::IsResearchEnabled(const char* name) const
{
    if (owner == nullptr || owner->tech == nullptr || name == nullptr)
        return 0;
    const int32_t research = owner->tech->Database().FindDataByName(name);
    if (research < 0)
        return 0;
    // Research counts as enabled when it is in neither list; being disabled or suppressed is
    // enough to answer 0. A name the database does not know has already answered 0.
    return owner->tech->disabledResearch.Contains(research) || owner->tech->suppressedResearch.Contains(research) ? 0
                                                                                                                  : 1;
}

int CWorldPlayer::IsResearchInvented(const char* name) const
{
    if (owner == nullptr || owner->tech == nullptr || name == nullptr)
        return 0;
    const int32_t research = owner->tech->Database().FindDataByName(name);
    return research >= 0 && owner->tech->completedResearch.Contains(research) ? 1 : 0;
}

CUnitDesign* CWorldPlayer::FindDesign(int32_t designId) const
{
    return owner != nullptr && owner->tech != nullptr ? owner->tech->FindDesign(designId) : nullptr;
}

int32_t CWorldPlayer::CountTypeEntries(int32_t designId)
{
    return owner != nullptr ? owner->CountQueued(designId, this) : 0;
}

int CWorldPlayer::HasOrderOfDesign(int32_t designId)
{
    return owner != nullptr && owner->FindOrderOfDesign(designId, this) >= 0 ? 1 : 0;
}

// A 0 can mean no order or an order with nothing remaining; HasOrderOfDesign tells the two apart.
int32_t CWorldPlayer::GetOrderTicksLeft(int32_t designId)
{
    const int index = owner != nullptr ? owner->FindOrderOfDesign(designId, this) : -1;
    return index >= 0 ? owner->productionOrders[size_t(index)].remaining : 0;
}

// An order in production is asked first, and the waiting requests are read only if there is none.
int CWorldPlayer::IsDesignLimitBlocked(int32_t designId)
{
    if (owner == nullptr)
        return 0;
    if (const int index = owner->FindOrderOfDesign(designId, this); index >= 0) {
        const SProductionOrder& order = owner->productionOrders[size_t(index)];
        // An order without a limit, or one whose room is already reserved, cannot be held up by
        // the limit.
        if (order.limitKind == SProductionOrder::kNoLimit || order.reserved != 0)
            return 0;
        const SLimitGroup& group =
            order.limitKind == SProductionOrder::kCivilLimit ? owner->civilUnitsLimit : owner->militaryUnitsLimit;
        // Example: with 2 free and an order price of 3 the answer is 1; with 3 free it is 0. A
        // disabled group does not block.
        return group.enabled != 0 && group.GetFree() < order.price ? 1 : 0;
    }
    const int slot = owner->FindQueueSlot(this);
    if (slot < 0)
        return 0;
    for (const SQueuedProduction& request : owner->productionQueues[size_t(slot)].entries)
        if (request.designId == designId && request.limitBlocked != 0)
            return 1;
    return 0;
}

// Once an order for the design exists the answer is 0; otherwise one waiting request marked
// countBlocked is enough for 1.
int CWorldPlayer::IsDesignCountBlocked(int32_t designId)
{
    if (owner == nullptr || owner->FindOrderOfDesign(designId, this) >= 0)
        return 0;
    const int slot = owner->FindQueueSlot(this);
    if (slot < 0)
        return 0;
    for (const SQueuedProduction& request : owner->productionQueues[size_t(slot)].entries)
        if (request.designId == designId && request.countBlocked != 0)
            return 1;
    return 0;
}

int32_t CWorldPlayer::GetDesignBuildTime(int32_t designId) const
{
    const CUnitDesign* design = FindDesign(designId);
    // An unknown design answers 1 tick, not 0.
    return design != nullptr ? int32_t(design->time) : 1;
}

int CWorldPlayer::OrderBuilding(int32_t templateRef, int x, int y, int layer, int orientation, int direction)
{
    if (owner == nullptr)
        return 0;
    // Direction -1 stands for no choice and is replaced by this world's unitsTransportDir.
    return owner->OrderBuilding(templateRef, x, y, layer, orientation, direction == -1 ? unitsTransportDir : direction,
                                this);
}

void CWorldPlayer::Defeat()
{
    if (owner != nullptr)
        owner->DropWorldOrders(this);
}

// The parameter hides the member of the same name: here playerIndex is the player to spy on, not
// this one.
void CWorldPlayer::SpyOnPlayer(int playerIndex)
{
    if (owner != nullptr)
        owner->SpyOnPlayer(playerIndex, this);
}

void CWorldPlayer::StoreInVirtualFactory(CGameObject* object)
{
    constexpr int kTunnelLayer = 1;
    // Objects on the tunnel layer are left out, and the test below keeps an object already in list
    // 3 from being added twice.
    if (object == nullptr || object->GetPosition().Layer() == kTunnelLayer)
        return;
    if (lists[3] == nullptr || lists[3]->IndexOf(object) < 0)
        AddKind12Building(object);
}
