// Unit production: the per-world queues of requested designs, the production orders that the
// start pass makes from them every sixth tick, their payment in instalments every 21st tick and
// their completion into finished units waiting for delivery (player_delivery.cpp).

#include "players/player.h"
#include "players/type_count_limit.h"

#include "objects/designs/unit_design.h"
#include "players/production/production_values.h"
#include "players/race_table.h"
#include "players/tech/player_tech.h"
#include "players/world/world_player.h"

#include <algorithm>
#include <climits>

namespace {

// The countdown is tested before it is decremented, so after a reset to 20 the values 20 down to 1
// fail and 0 passes, 21 ticks later. StartOrders also divides an order's total time by this number
// to get its count of instalments.
constexpr int32_t kInstalmentPeriod = 20;
constexpr int kStartPeriod = 5;
// A fifth request of one design makes the requests one repeating request.
constexpr int kRequestsBeforeRepeat = 4;
// Statistics words: money spent, money spent on units.
constexpr int kMoneySpentWord = 3;
constexpr int kUnitsSpentWord = 5;
constexpr int kTalkMoneyShort = 1;
constexpr uint32_t kMilitaryDesign = 0x10;

// Adds zeros until the index is valid, so a production index met for the first time starts with
// nothing counted. A negative index adds nothing.
void Grow(CDynArray<int32_t>& array, int32_t index)
{
    while (array.GetCount() <= index)
        array.Add(0);
}

// A limit table entry: grown on demand from the race's limit record (value i for index i, 1 when
// the record has none).
int32_t& LimitEntry(CDynArray<int32_t>& table, int32_t index, int32_t race, ERaceLink link)
{
    // The whole gap is filled, not just the entry asked for: index 5 in a table of 3 adds entries
    // 3, 4 and 5, which keeps positions equal to the record's value numbers. Callers must rule out
    // negative indices.
    if (index >= table.GetCount()) {
        const int32_t record = RaceTable().GetLink(race, link);
        for (int32_t i = table.GetCount(); i <= index; ++i)
            table.Add(ProductionTemplateValue(record, i, 1));
    }
    // Returned by reference because the setters below write their value through it.
    return table[index];
}

int32_t LimitKindOf(const CUnitDesign& design)
{
    return (design.flags & kMilitaryDesign) != 0 ? SProductionOrder::kMilitaryLimit : SProductionOrder::kCivilLimit;
}

// The result is the amount reserved. A 0 is stored in the order as it is, and PayOrders then tries
// again on later ticks.
int32_t Reserve(CWorldPlayer* worldPlayer, int32_t kind, int32_t amount)
{
    if (worldPlayer == nullptr)
        return 0;
    return kind == SProductionOrder::kCivilLimit ? worldPlayer->ReserveCivilUnits(amount)
                                                 : worldPlayer->ReserveMilitaryUnits(amount);
}

// Progress follows the share paid, not elapsed time: total 100, price 50, paid 20 leaves 100 - 100
// * 20 / 50 = 60 ticks. The product is taken in 64 bits so that a long, expensive order can't
// overflow it. A price of 0 leaves no ticks, so such an order is finished at once.
int32_t TicksLeft(const SProductionOrder& order)
{
    if (order.price <= 0)
        return 0;
    return order.total - int32_t(int64_t(order.total) * order.paid / order.price);
}

} // namespace

int CPlayer::FindQueueSlotOfWorld(int32_t worldIndex) const
{
    for (size_t i = 0; i < productionQueues.size(); ++i)
        if (productionQueues[i].worldIndex == worldIndex)
            return int(i);
    return -1;
}

int CPlayer::FindQueueSlot(const CWorldPlayer* worldPlayer) const
{
    return worldPlayer != nullptr ? FindQueueSlotOfWorld(worldPlayer->GetWorldIndex()) : -1;
}

// Gives the first match. A repeating request can have several orders under one serial, so callers
// that need them all must loop.
int CPlayer::FindOrderBySerial(int32_t serial) const
{
    for (size_t i = 0; i < productionOrders.size(); ++i)
        if (productionOrders[i].serial == serial)
            return int(i);
    return -1;
}

int CPlayer::FindOrderOfDesign(int32_t designId, CWorldPlayer* worldPlayer) const
{
    if (FindQueueSlot(worldPlayer) < 0)
        return -1;
    for (size_t i = 0; i < productionOrders.size(); ++i)
        if (productionOrders[i].designId == designId && productionOrders[i].worldIndex == worldPlayer->GetWorldIndex())
            return int(i);
    return -1;
}

// INT32_MAX stands for a repeating request, which has no finite count; EnqueueDesign tests for
// exactly this value.
int32_t CPlayer::CountQueued(int32_t designId, CWorldPlayer* worldPlayer) const
{
    const int slot = FindQueueSlot(worldPlayer);
    if (slot < 0)
        return 0;
    int32_t count = 0;
    for (const SQueuedProduction& request : productionQueues[size_t(slot)].entries) {
        if (request.designId != designId)
            continue;
        if (request.repeat != 0)
            return INT32_MAX;
        ++count;
    }
    return count;
}

// Up to four requests of a design are separate entries with their own serials. With four queued,
// the next call adds no entry but merges them into one, and once that one repeats, further calls
// change nothing.
void CPlayer::EnqueueDesign(int32_t designId, CWorldPlayer* worldPlayer)
{
    const int slot = FindQueueSlot(worldPlayer);
    if (slot < 0)
        return;
    std::vector<SQueuedProduction>& entries = productionQueues[size_t(slot)].entries;
    const int32_t queued = CountQueued(designId, worldPlayer);
    if (queued == INT32_MAX)
        return;
    if (queued < kRequestsBeforeRepeat) {
        entries.push_back(SQueuedProduction{designId, queueSerial++, 0, 0, 0});
        return;
    }
    // The fifth request: the design's requests become one repeating request (the first one);
    // an order started by a removed request now belongs to that one.
    int32_t kept = -1;
    for (size_t i = 0; i < entries.size();) {
        if (entries[i].designId != designId) {
            ++i;
        } else if (kept == -1) {
            entries[i].repeat = 1;
            kept = entries[i].serial;
            ++i;
        } else {
            // One lookup is enough here: StartOrders starts no second order for a plain request
            // that already has one. Without the new serial the order would lose its link to the
            // queue and could no longer be found by DequeueDesign or CompleteOrder.
            if (const int order = FindOrderBySerial(entries[i].serial); order >= 0)
                productionOrders[size_t(order)].serial = kept;
            entries.erase(entries.begin() + std::ptrdiff_t(i));
        }
    }
}

// Takes back the newest request of the design and cancels its orders. If that request repeats, the
// call only turns it into plain requests and cancels nothing, so a further call is needed to
// remove one.
void CPlayer::DequeueDesign(int32_t designId, CWorldPlayer* worldPlayer)
{
    const int slot = FindQueueSlot(worldPlayer);
    if (slot < 0)
        return;
    std::vector<SQueuedProduction>& entries = productionQueues[size_t(slot)].entries;
    auto last = std::find_if(entries.rbegin(), entries.rend(),
                             [&](const SQueuedProduction& r) { return r.designId == designId; });
    if (last == entries.rend())
        return;
    // The serial is copied, and the repeat flag cleared, before entries are added, because
    // push_back may invalidate the iterator.
    const int32_t serial = last->serial;
    if (last->repeat != 0) {
        // The repeating request becomes four explicit ones; orders already running for it are
        // shared out among them, one serial each.
        last->repeat = 0;
        std::vector<int32_t> spare;
        for (int k = 0; k < 3; ++k) {
            spare.push_back(queueSerial);
            entries.push_back(SQueuedProduction{designId, queueSerial++, 0, 0, 0});
        }
        bool first = true;
        size_t next = 0;
        for (SProductionOrder& order : productionOrders) {
            if (order.serial != serial)
                continue;
            // The first order found keeps the old serial, which still belongs to the former
            // repeating request. With three orders running, the second and third take two of the
            // spare serials and the last spare request waits to be started.
            if (first) {
                first = false;
                continue;
            }
            if (next < spare.size()) {
                order.serial = spare[next++];
            } else {
                // More than four orders were running, so a request is added for each one beyond
                // that; five orders end up with five requests.
                order.serial = queueSerial;
                entries.push_back(SQueuedProduction{designId, queueSerial++, 0, 0, 0});
            }
        }
        return;
    }
    // Converts the reverse iterator to a forward one for the same element; base() alone would
    // point one past it.
    entries.erase(std::next(last).base());
    // The order is cancelled while it is still in the list, since CancelOrder is handed the
    // element itself, and the search starts afresh after each erase because positions shift.
    for (int order = FindOrderBySerial(serial); order >= 0; order = FindOrderBySerial(serial)) {
        CancelOrder(slot, productionOrders[size_t(order)]);
        productionOrders.erase(productionOrders.begin() + order);
    }
}

// --- production index limits ---------------------------------------------------------------------

int32_t CPlayer::GetUnitsFactoryMax(int32_t index)
{
    return index < 0 ? 0 : LimitEntry(unitsFactoryMax, index, race, ERaceLink::UnitsFactoryLimits);
}

void CPlayer::SetUnitsFactoryMax(int32_t index, int32_t value)
{
    // Setting an entry beyond the table first loads the entries below it from the race's record,
    // so they keep their own limits.
    if (index >= 0)
        LimitEntry(unitsFactoryMax, index, race, ERaceLink::UnitsFactoryLimits) = value;
}

int32_t CPlayer::GetUnitsReadyMax(int32_t index)
{
    return index < 0 ? 0 : LimitEntry(unitsReadyMax, index, race, ERaceLink::UnitsReadyLimits);
}

void CPlayer::SetUnitsReadyMax(int32_t index, int32_t value)
{
    if (index >= 0)
        LimitEntry(unitsReadyMax, index, race, ERaceLink::UnitsReadyLimits) = value;
}

// Being const, this can't extend the tables as GetUnitsFactoryMax does, so an index outside either
// table counts as having room.
int CPlayer::HasUnitsFactoryRoom(int32_t index) const
{
    if (index < 0 || index >= unitsFactoryMax.GetCount() || index >= unitsFactoryBusy.GetCount())
        return 1;
    return unitsFactoryBusy[index] < unitsFactoryMax[index] ? 1 : 0;
}

// Fills the list with the distinct production indices of the chassis and parts, and returns the
// chassis index, or -1. Chassis 3 with parts 3, 5 and one without an index gives {3, 5}.
// Duplicates must stay out, because StartOrders raises the busy count once per listed index and
// CompleteOrder lowers it the same way.
int32_t CPlayer::CollectFactoryIndices(const CUnitDesign& design, std::vector<int32_t>* out)
{
    out->clear();
    const int32_t chassis = ProductionIndexOf(design.templateRef);
    if (chassis != -1)
        out->push_back(chassis);
    for (const auto& place : design.parts)
        for (int32_t ref : place) {
            const int32_t index = ref != -1 ? ProductionIndexOf(ref) : -1;
            if (index != -1 && std::find(out->begin(), out->end(), index) == out->end())
                out->push_back(index);
        }
    return chassis;
}

// --- count limits of designs ----------------------------------------------------------------------

int CPlayer::TypeCountLimitReached(const CUnitDesign& design) const
{
    // One full record among those that match is enough to block the design, however much room the
    // others have.
    for (const STypeCountLimit& record : typeCountLimits)
        if (MatchesTypeCountLimit(design, record) && record.count >= record.limit)
            return 1;
    return 0;
}

void CPlayer::IncrementTypeCountOfDesign(const CUnitDesign& design)
{
    // A design can match several records, and all of them count it. StartOrders calls this when
    // the order is made, so units still in production already use up the limit.
    for (STypeCountLimit& record : typeCountLimits)
        if (MatchesTypeCountLimit(design, record))
            ++record.count;
}

// --- the tick --------------------------------------------------------------------------------------

void CPlayer::PayOrder(SProductionOrder& order, int32_t amount, CWorldPlayer* worldPlayer)
{
    // The player's money, the order's paid share and both statistics words move together here; the
    // world player must not be null.
    money -= amount;
    order.paid += amount;
    worldPlayer->statistics.words[kUnitsSpentWord] += amount;
    worldPlayer->statistics.words[kMoneySpentWord] += amount;
}

// Each pass reserves, pays, recomputes progress and completes orders, then at intervals starts new
// ones. Pausing stops all of that but not the delivery of units already finished.
void CPlayer::PayOrders()
{
    if (productionPaused == 0) {
        for (size_t i = 0; i < productionOrders.size();) {
            SProductionOrder& order = productionOrders[i];
            const int slot = FindQueueSlotOfWorld(order.worldIndex);
            CWorldPlayer* worldPlayer = slot >= 0 ? GetWorldPlayer(order.worldIndex) : nullptr;
            // An order of price 0 has nothing to reserve: it goes on without a reservation
            // instead of waiting for one that can never be made.
            if (order.limitKind != SProductionOrder::kNoLimit && order.reserved == 0 && order.price > 0) {
                // An order whose reservation failed in StartOrders tries again on each tick. Until
                // it succeeds, the order is skipped before its countdown is touched, so it neither
                // pays nor progresses.
                if (slot >= 0)
                    order.reserved = Reserve(worldPlayer, order.limitKind, order.price);
                if (order.reserved == 0) {
                    ++i;
                    continue;
                }
            }
            // A new order's countdown is 0, so its first instalment falls due on the first tick
            // that finds it reserved.
            if (order.countdown-- <= 0) {
                order.countdown = kInstalmentPeriod;
                if (worldPlayer == nullptr) {
                    ++i;
                    continue;
                }
                if (order.paid >= order.price) {
                    order.shortOfMoney = 0;
                } else {
                    const int32_t owed = order.price - order.paid;
                    // Capped at what is owed, so the last instalment can't take the order above
                    // its price.
                    const int32_t amount = std::min(order.instalment, owed);
                    bool enough = money >= amount;
                    if (enough) {
                        PayOrder(order, amount, worldPlayer);
                        order.shortOfMoney = 0;
                        // The next instalment would fall after the order's end: the rest now.
                        if (order.remaining < 19 && order.price > order.paid) {
                            // order.remaining still holds the value from before this payment, as
                            // it is recomputed further down.
                            const int32_t rest = order.price - order.paid;
                            enough = money >= rest;
                            if (enough)
                                PayOrder(order, rest, worldPlayer);
                        }
                    }
                    if (!enough) {
                        // Whatever money is left goes into the order. With 35 in hand, an
                        // instalment of 30 and a rest of 10, the 30 is paid first, then the last
                        // 5, and the order is marked short by the 5 still owed. The lower bound of
                        // 0 keeps a negative balance from reducing the paid share.
                        PayOrder(order, std::max(money, 0), worldPlayer);
                        order.shortOfMoney = 1;
                        worldPlayer->PlayTalk(kTalkMoneyShort, 0);
                    }
                }
            }
            order.remaining = TicksLeft(order);
            // While something is owed, rounding leaves at least one tick of a positive total. The
            // test on the paid share matters for a total of 0, which would otherwise finish
            // unpaid.
            if (order.remaining > 0 || order.paid < order.price) {
                order.remaining = std::max(order.remaining, 0);
                ++i;
                continue;
            }
            // Completion erases the order at i, so i is not advanced: the next order has moved
            // into its place, and the reference above is no longer valid.
            CompleteOrder(i);
        }
        // Starting comes after paying, so factories freed by orders completed this tick can be
        // used at once, while new orders pay from the next tick on.
        if (productionStartCountdown-- <= 0) {
            productionStartCountdown = kStartPeriod;
            StartOrders();
        }
    }
    DeliverReadyUnits();
}

void CPlayer::StartOrders()
{
    struct SCandidate {
        size_t slot;
        size_t entry;
        int32_t serial;
        bool repeat;
        bool inProduction;
    };
    std::vector<SCandidate> candidates;
    for (size_t q = 0; q < productionQueues.size(); ++q) {
        const auto& entries = productionQueues[q].entries;
        for (size_t e = 0; e < entries.size(); ++e) {
            // A plain request with a running order is left out. A repeating one stays a candidate,
            // so its orders can overlap, gaining at most one per pass.
            const bool inProduction = FindOrderBySerial(entries[e].serial) >= 0;
            if (!inProduction || entries[e].repeat != 0)
                candidates.push_back({q, e, entries[e].serial, entries[e].repeat != 0, inProduction});
        }
    }
    // Plain requests of all worlds come before repeating ones, and lower serials first within each
    // group, so an endless request can't take the factories ahead of a finite one.
    std::stable_sort(candidates.begin(), candidates.end(), [](const SCandidate& a, const SCandidate& b) {
        return a.repeat != b.repeat ? !a.repeat : a.serial < b.serial;
    });

    std::vector<int32_t> indices;
    for (const SCandidate& candidate : candidates) {
        // Slots and entry positions stay valid through the loop, because it adds to the orders but
        // leaves the queues' sizes alone.
        SWorldProductionQueue& queue = productionQueues[candidate.slot];
        SQueuedProduction& request = queue.entries[candidate.entry];
        const CUnitDesign* design = tech->FindDesign(request.designId);
        if (design == nullptr)
            continue;
        const int32_t cost = int32_t(design->price);
        const int32_t kind = LimitKindOf(*design);
        const SLimitGroup& group = kind == SProductionOrder::kMilitaryLimit ? militaryUnitsLimit : civilUnitsLimit;
        const int32_t limitBlocked = group.enabled != 0 && group.GetFree() < cost ? 1 : 0;
        // A repeating request that already has an order running keeps its earlier flag when the
        // group lacks room for another; with room, the flag is cleared in either case.
        if (!(candidate.inProduction && limitBlocked == 1))
            request.limitBlocked = limitBlocked;
        request.countBlocked = TypeCountLimitReached(*design);
        if (limitBlocked != 0 || request.countBlocked != 0)
            continue;

        const int32_t chassisIndex = CollectFactoryIndices(*design, &indices);
        bool room = true;
        for (int32_t index : indices) {
            Grow(unitsFactoryBusy, index);
            // Every index of the design needs a free place, and orders made earlier in this loop
            // already count. A lack of room here sets no flag on the request.
            if (unitsFactoryBusy[index] >= GetUnitsFactoryMax(index)) {
                room = false;
                break;
            }
        }
        if (!room)
            continue;
        if (chassisIndex != -1) {
            Grow(unitsFactoryBusy, chassisIndex);
            Grow(unitsReadyCount, chassisIndex);
            // Orders in production and finished units awaiting delivery share this limit: with a
            // maximum of 4, one order and three ready units leave no place for another.
            if (unitsFactoryBusy[chassisIndex] + unitsReadyCount[chassisIndex] >= GetUnitsReadyMax(chassisIndex))
                continue;
        }

        SProductionOrder order;
        order.designId = request.designId;
        order.serial = request.serial;
        order.worldIndex = queue.worldIndex;
        order.limitKind = kind;
        order.reserved = Reserve(GetWorldPlayer(queue.worldIndex), kind, cost);
        order.remaining = order.total = int32_t(design->time);
        order.price = cost;
        // An order of at most 20 ticks is paid in one instalment. Otherwise total 100 and cost 50
        // give 50 / 5 + 1 = 11: the extra 1 makes up for the rounded division, so five instalments
        // cover the price, the last one capped at 6.
        order.instalment = order.total <= kInstalmentPeriod ? cost : cost / (order.total / kInstalmentPeriod) + 1;
        order.factoryIndices = indices;
        IncrementTypeCountOfDesign(*design);
        for (int32_t index : indices)
            ++unitsFactoryBusy[index];
        productionOrders.push_back(std::move(order));
    }
}

// Turns a paid order into a ready unit, frees its factory places and settles its request. If the
// design is no longer found, no unit is made, but the places and the request are still dealt with.
void CPlayer::CompleteOrder(size_t index)
{
    SProductionOrder& order = productionOrders[index];
    const CUnitDesign* design = tech->FindDesign(order.designId);
    const int slot = FindQueueSlotOfWorld(order.worldIndex);
    if (design != nullptr && slot >= 0) {
        SReadyUnit record;
        record.design = *design;
        record.worldIndex = order.worldIndex;
        MakeReadyUnit(record);
        readyUnits.push_back(std::move(record));
    }
    // The bounds check matters for loaded orders, whose index values are read without a range
    // check and may lie outside the busy table.
    for (int32_t factoryIndex : order.factoryIndices)
        if (factoryIndex >= 0 && factoryIndex < unitsFactoryBusy.GetCount())
            --unitsFactoryBusy[factoryIndex];
    if (slot >= 0) {
        auto& entries = productionQueues[size_t(slot)].entries;
        auto request = std::find_if(entries.begin(), entries.end(),
                                    [&](const SQueuedProduction& r) { return r.serial == order.serial; });
        if (request != entries.end()) {
            const bool repeat = request->repeat != 0;
            // Copied before the erase, which invalidates the iterator.
            const int32_t designId = request->designId;
            entries.erase(request);
            if (repeat) {
                // The repetition goes to the back with a new serial; the request's other orders,
                // which overlap this one, stay with it.
                const int32_t serial = queueSerial++;
                // The higher serial also sorts it behind older repeating requests in StartOrders,
                // so several repeating designs take turns.
                entries.push_back(SQueuedProduction{designId, serial, 1, 0, 0});
                for (size_t other = 0; other < productionOrders.size(); ++other)
                    if (other != index && productionOrders[other].serial == order.serial)
                        productionOrders[other].serial = serial;
            }
        }
    }
    // Erased last, because the order reference used above points into this vector.
    productionOrders.erase(productionOrders.begin() + std::ptrdiff_t(index));
}
