// Unit orders and requests that end early: an order cancelled with a refund, a design changed or
// removed under its orders, the loss of the last gate or production airport of a world, and a
// world player leaving its world. Each gives back what the order held: money (when refunded),
// its limit-group reservation, its kind-pattern counts and its production indices.

#include "players/player.h"
#include "players/type_count_limit.h"

#include "objects/designs/unit_design.h"
#include "players/production/production_values.h"
#include "players/tech/player_tech.h"
#include "players/world/world_player.h"

#include <algorithm>

namespace {

constexpr int kMoneySpentWord = 3;
constexpr int kUnitsSpentWord = 5;
constexpr uint32_t kMilitaryDesign = 0x10;
// Keeps the upper 16 bits of a reference, which tell the table, and drops the entry within it.
constexpr int32_t kTableMask = int32_t(0xFFFF0000);

// Whatever is not the civil kind goes to the military group, so callers must rule out kNoLimit
// first.
void ReleaseInGroup(CWorldPlayer* worldPlayer, int32_t kind, int32_t amount)
{
    if (worldPlayer == nullptr || amount <= 0)
        return;
    if (kind == SProductionOrder::kCivilLimit)
        worldPlayer->ReleaseCivilUnits(amount);
    else
        worldPlayer->ReleaseMilitaryUnits(amount);
}

// The value -1 is passed through, since masking it would turn it into an ordinary-looking table
// number. 0x00120005 and 0x00120007 both give 0x00120000 and so count as the same kind.
int32_t TableOf(int32_t ref) { return ref == -1 ? -1 : ref & kTableMask; }

// Whether both designs are made of the same parameter tables (chassis and all eight parts).
bool SameKinds(const CUnitDesign& a, const CUnitDesign& b)
{
    if (TableOf(a.templateRef) != TableOf(b.templateRef))
        return false;
    for (int place = 0; place < kDesignPlaces; ++place)
        for (int k = 0; k < 2; ++k)
            if (TableOf(a.parts[place][k]) != TableOf(b.parts[place][k]))
                return false;
    return true;
}

// A design that cannot be found gives 0, which matches no kind mask; CancelGateProduction
// therefore leaves its orders and requests alone.
int32_t DeliveryKindOf(const CUnitDesign* design)
{
    return design != nullptr ? ::DeliveryKindOf(design->templateRef) : 0;
}

} // namespace

// The money returns to the player even without a world player; then just the statistics are left
// out. The amount must not exceed what the order has paid.
void CPlayer::RefundOrder(SProductionOrder& order, int32_t amount, CWorldPlayer* worldPlayer)
{
    money += amount;
    order.paid -= amount;
    if (worldPlayer != nullptr) {
        worldPlayer->statistics.words[kUnitsSpentWord] -= amount;
        worldPlayer->statistics.words[kMoneySpentWord] -= amount;
    }
}

// Gives back everything the order holds except money. Pass false for countLimits when the type
// counts have already been taken off. The order itself stays in the list, and the caller erases
// it.
void CPlayer::ReleaseOrderHolds(SProductionOrder& order, CWorldPlayer* worldPlayer, bool countLimits)
{
    if (order.limitKind != SProductionOrder::kNoLimit && order.reserved > 0)
        ReleaseInGroup(worldPlayer, order.limitKind, order.reserved);
    // Zeroing the reservation and clearing the indices keeps a repeated call from releasing them
    // twice.
    order.reserved = 0;
    if (countLimits)
        if (const CUnitDesign* design = tech->FindDesign(order.designId))
            DecrementTypeCountOfDesign(*design);
    for (int32_t index : order.factoryIndices)
        if (index >= 0 && index < unitsFactoryBusy.GetCount())
            --unitsFactoryBusy[index];
    order.factoryIndices.clear();
}

// The slot serves to find the world player; an invalid one still refunds the money, but no limit
// group or statistics are changed.
void CPlayer::CancelOrder(int slot, SProductionOrder& order)
{
    CWorldPlayer* worldPlayer = nullptr;
    if (slot >= 0 && size_t(slot) < productionQueues.size())
        worldPlayer = GetWorldPlayer(productionQueues[size_t(slot)].worldIndex);
    RefundOrder(order, order.paid, worldPlayer);
    ReleaseOrderHolds(order, worldPlayer, true);
}

void CPlayer::OnDesignChanged(const CUnitDesign* oldDesign, int32_t designId, int32_t /*ignored*/, int32_t changeKind)
{
    // The low byte selects the change: 0 cancels requests and orders of the design, 1 and 2 adapt
    // running orders to its new values, and others are ignored.
    const int kind = changeKind & 0xFF;
    if (kind == 0) {
        for (size_t slot = 0; slot < productionQueues.size(); ++slot) {
            auto& entries = productionQueues[slot].entries;
            for (auto request = entries.begin(); request != entries.end();) {
                if (request->designId != designId) {
                    ++request;
                    continue;
                }
                // The serial is copied before the erase destroys the request. Several orders may
                // carry it, so the search repeats until none is left.
                const int32_t serial = request->serial;
                entries.erase(request);
                for (int order = FindOrderBySerial(serial); order >= 0; order = FindOrderBySerial(serial)) {
                    CancelOrder(int(slot), productionOrders[size_t(order)]);
                    productionOrders.erase(productionOrders.begin() + order);
                }
                // The erase made the iterator invalid, so the scan starts again; it ends because
                // each round removes one request.
                request = entries.begin();
            }
        }
        return;
    }
    if (kind != 1 && kind != 2)
        return;
    const CUnitDesign* design = tech->FindDesign(designId);
    if (design == nullptr)
        return;
    const int32_t newCost = int32_t(design->price);
    const int32_t newTime = int32_t(design->time);
    for (size_t i = 0; i < productionOrders.size();) {
        SProductionOrder& order = productionOrders[i];
        if (order.designId != designId) {
            ++i;
            continue;
        }
        CWorldPlayer* worldPlayer = GetWorldPlayer(order.worldIndex);
        if (oldDesign != nullptr && !SameKinds(*oldDesign, *design)) {
            // The old kinds come off before the limit is tested, so the order does not count
            // against its own replacement. For the same reason the release below passes false.
            DecrementTypeCountOfDesign(*oldDesign);
            if (TypeCountLimitReached(*design)) {
                RefundOrder(order, order.paid, worldPlayer);
                ReleaseOrderHolds(order, worldPlayer, false);
                productionOrders.erase(productionOrders.begin() + std::ptrdiff_t(i));
                continue;
            }
            IncrementTypeCountOfDesign(*design);
        }
        // Noted before the price is overwritten, because the reservation below is adjusted to the
        // change.
        const bool priceChanged = order.price != newCost;
        order.price = newCost;
        // Refunds the overpaid part: with 900 paid and a new price of 700, 200 goes back and the
        // order counts as paid in full.
        if (newCost < order.paid)
            RefundOrder(order, order.paid - newCost, worldPlayer);
        // Keeps the time already worked. With total 100 and remaining 40, a new time of 80 leaves
        // 20; a new time of 50 would leave -10 and becomes 0.
        order.remaining = std::clamp(order.remaining + newTime - order.total, 0, std::max(newTime, 0));
        order.total = newTime;
        const int32_t newKind =
            (design->flags & kMilitaryDesign) != 0 ? SProductionOrder::kMilitaryLimit : SProductionOrder::kCivilLimit;
        // A reservation cannot move between the limit groups: the old one is released and the
        // order is left with none in the new group.
        if (newKind != order.limitKind) {
            if (order.limitKind != SProductionOrder::kNoLimit)
                ReleaseInGroup(worldPlayer, order.limitKind, order.reserved);
            order.reserved = 0;
            order.limitKind = newKind;
        } else if (priceChanged && order.reserved > 0) {
            // A lower price returns the difference: 900 reserved and a price of 700 releases 200.
            if (newCost < order.reserved) {
                ReleaseInGroup(worldPlayer, order.limitKind, order.reserved - newCost);
                order.reserved = newCost;
            } else {
                const int32_t more = newCost - order.reserved;
                const int32_t got = worldPlayer == nullptr ? 0
                                    : newKind == SProductionOrder::kCivilLimit
                                        ? worldPlayer->ReserveCivilUnits(more)
                                        : worldPlayer->ReserveMilitaryUnits(more);
                // If the extra amount is refused, the whole reservation is given up, so reserved
                // is either the full new price or 0.
                if (got != 0 || more == 0) {
                    order.reserved = newCost;
                } else {
                    ReleaseInGroup(worldPlayer, order.limitKind, order.reserved);
                    order.reserved = 0;
                }
            }
        }
        ++i;
    }
}

// Clears ready units, running orders and waiting requests of one world whose delivery kind shares
// a bit with the mask. Their holds are released, but the money paid is not refunded.
void CPlayer::CancelGateProduction(CWorldPlayer* worldPlayer, int32_t kindMask)
{
    if (worldPlayer == nullptr)
        return;
    const int32_t world = worldPlayer->GetWorldIndex();
    for (size_t i = 0; i < readyUnits.size();) {
        SReadyUnit& record = readyUnits[i];
        if (record.worldIndex != world || (record.kindFlags & kindMask) == 0) {
            ++i;
            continue;
        }
        // A finished unit has no order any more, so its design price stands for the reservation to
        // release.
        const int32_t price = int32_t(record.design.price);
        if ((record.design.flags & kMilitaryDesign) != 0)
            worldPlayer->ReleaseMilitaryUnits(price);
        else
            worldPlayer->ReleaseCivilUnits(price);
        DecrementTypeCountOfDesign(record.design);
        ReleaseReadyCount(record);
        // A gate unit that was still counting down may own a transporter slot, which would
        // otherwise stay busy after the record is gone.
        if (record.gateClaimed > 0)
            unitTransportersBusy -= record.gateClaimed;
        readyUnits.erase(readyUnits.begin() + std::ptrdiff_t(i));
    }
    for (size_t i = 0; i < productionOrders.size();) {
        SProductionOrder& order = productionOrders[i];
        if (order.worldIndex != world || (DeliveryKindOf(tech->FindDesign(order.designId)) & kindMask) == 0) {
            ++i;
            continue;
        }
        ReleaseOrderHolds(order, worldPlayer, true);
        productionOrders.erase(productionOrders.begin() + std::ptrdiff_t(i));
    }
    if (const int slot = FindQueueSlotOfWorld(world); slot >= 0) {
        auto& entries = productionQueues[size_t(slot)].entries;
        // Waiting requests are erased without releasing anything.
        std::erase_if(entries, [&](const SQueuedProduction& request) {
            return (DeliveryKindOf(tech->FindDesign(request.designId)) & kindMask) != 0;
        });
    }
}

// Removes the world's orders and requests of all kinds, again without a refund, and then its
// building orders.
void CPlayer::DropWorldOrders(CWorldPlayer* worldPlayer)
{
    if (worldPlayer == nullptr)
        return;
    const int32_t world = worldPlayer->GetWorldIndex();
    for (size_t i = 0; i < productionOrders.size();) {
        if (productionOrders[i].worldIndex != world) {
            ++i;
            continue;
        }
        ReleaseOrderHolds(productionOrders[i], worldPlayer, true);
        productionOrders.erase(productionOrders.begin() + std::ptrdiff_t(i));
    }
    // Swapping with an empty vector also frees the memory, which clear() would keep.
    if (const int slot = FindQueueSlotOfWorld(world); slot >= 0)
        std::vector<SQueuedProduction>().swap(productionQueues[size_t(slot)].entries);
    DropWorldBuildingOrders(worldPlayer, false);
}
