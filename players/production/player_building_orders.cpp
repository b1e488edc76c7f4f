// Building orders: a building bought like a unit. The order (command 347 or an existing building to
// move) waits for its limit group and production index, is paid in instalments, holds delivery
// slots while the transporter is on its way, and is then handed to a delivery object of the race
// (the building transporter). A refused hand-over is tried again a few times, then the order is
// refunded. The delivery object reports back through OnBuildingPlaced.

#include "players/player.h"

#include "objects/commands/command.h"
#include "objects/commands/command_numbers.h"
#include "objects/game_object.h"
#include "objects/system/object_services.h"
#include "players/production/building_order.h"
#include "players/player_object_services.h"
#include "players/production/production_values.h"
#include "players/race_table.h"
#include "players/world/building_services.h"
#include "players/world/world_player.h"
#include "world/world.h"
#include "world/world_list.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// The countdown is set to this value on a paying tick and then runs down to 0, so the next payment
// comes 21 ticks after the last one.
constexpr int32_t kInstalmentPeriod = 20;
// Delivered buildings come from this far (1/256 tile): 18 tiles.
constexpr int kDeliveryDistance = 4608;
// Indexes into the statistics words. An instalment is booked twice, once in the total here and
// once in the word that the order's statSlot names.
constexpr int kMoneySpentWord = 3;
constexpr int kBuildingsSpentWord = 4;
constexpr int kExtensionsSpentWord = 8;
constexpr int kTalkMoneyShort = 1;
// Template values of buildings the orders read.
constexpr int kCostValue = 6;
constexpr int kBuildTimeValue = 7;
constexpr int kKindValue = 33;
constexpr int kFlagsValue = 35;
// The flag bits that choose a limit group. Flags of 0x1104 masked with 0x300 give 0x100, the civil
// group; a result of 0 means that no group applies.
constexpr int32_t kLimitBits = 0x300;
constexpr int32_t kCivilLimit = 0x100;
constexpr int kKindAirport = 15;
constexpr int kKindCarried = 18;
// A moved building that could not be placed is ordered again while it was ordered fewer times.
constexpr int32_t kMoveRetries = 2;
// A moved building that is ordered again waits this long before its delivery.
constexpr int32_t kMoveRetryTime = 100;

// Makes a world the current one for the length of a block and puts the earlier one back on every
// way out. It can't be copied, since a second copy would restore the world twice.
class CWorldScope {
public:
    explicit CWorldScope(CWorld* world) : m_saved(CurrentWorld()) { SetCurrentWorld(world); }
    ~CWorldScope() { SetCurrentWorld(m_saved); }
    CWorldScope(const CWorldScope&) = delete;
    CWorldScope& operator=(const CWorldScope&) = delete;

private:
    CWorld* m_saved;
};

int32_t BuildingValueOf(int32_t templateRef, int index) { return ProductionTemplateValue(templateRef, index, 0); }

// The cost of a building of the template; a two-part airport adds its second record's cost.
int32_t BuildingPrice(int32_t templateRef)
{
    int32_t price = BuildingValueOf(templateRef, kCostValue);
    // Keeps the upper 16 bits of the reference and sets the lower 16 to 1, so 0x00050000 gives
    // 0x00050001, the second record of the same template.
    const int32_t second = int32_t((uint32_t(templateRef) & 0xFFFF0000u) | 1u);
    if (BuildingValueOf(templateRef, kKindValue) == kKindAirport && ObjectServices::GetRecord(second) != nullptr)
        price += BuildingValueOf(second, kCostValue);
    return price;
}

SLimitGroup& GroupOf(CPlayer& player, int32_t limitKind)
{
    // Whatever isn't the civil value falls to the military group, 0 included, so callers have to
    // test for 0 before they rely on the result.
    return limitKind == kCivilLimit ? player.civilBuildingsLimit : player.militaryBuildingsLimit;
}

int32_t ReserveInGroup(CWorldPlayer* worldPlayer, int32_t limitKind, int32_t amount)
{
    return limitKind == kCivilLimit ? worldPlayer->ReserveCivilBuildings(amount)
                                    : worldPlayer->ReserveMilitaryBuildings(amount);
}

void ReleaseInGroup(CWorldPlayer* worldPlayer, int32_t limitKind, int32_t amount)
{
    // Tolerates orders without a group, without a reservation or without a world player, so
    // callers can pass on what they hold unchecked.
    if (limitKind == 0 || amount <= 0 || worldPlayer == nullptr)
        return;
    if (limitKind == kCivilLimit)
        worldPlayer->ReleaseCivilBuildings(amount);
    else
        worldPlayer->ReleaseMilitaryBuildings(amount);
}

void Grow(CDynArray<int32_t>& array, int32_t index)
{
    // With 2 entries and index 4 this adds three zeros. A negative index adds nothing, so it must
    // be ruled out before the array is read.
    while (array.GetCount() <= index)
        array.Add(0);
}

// Speed of the race's building transporter in 1/256 tile per tick; 0 when it has no tile time.
int32_t TransporterSpeed(int32_t race)
{
    const uint32_t tileTime = TileTimeOf(RaceTable().GetLink(race, ERaceLink::BuildingTransporter));
    // Whole-number division: a tile time of 8 gives 32 per tick, and one above 256 gives 0, which
    // callers treat like a missing tile time.
    return tileTime != 0 ? int32_t(256u / tileTime) : 0;
}

// Sums of money, statistics and counts: a damaged saved order must not overflow them.
void Add(int32_t& to, int64_t value) { to = int32_t(std::clamp<int64_t>(to + value, INT32_MIN, INT32_MAX)); }

bool IsAlive(CGameObject* object) { return object != nullptr && object->HasFlags(ObjectFlag::Alive); }

void Hold(CCommand* command)
{
    // Raises the count for a raw pointer stored in an order. The order's ReleaseLinks gives it
    // back, so each stored pointer needs exactly one call.
    if (command != nullptr)
        command->AddRef();
}

void Hold(CGameObject* object)
{
    if (object != nullptr)
        object->AddRef();
}

} // namespace

// --- the production index table ----------------------------------------------------------------------

int32_t CPlayer::GetBuildingsFactoryMax(int32_t index)
{
    if (index < 0)
        return 0;
    // The table fills on demand from the race's record. Entries that exist are not read again, so
    // a value written by SetBuildingsFactoryMax stays.
    if (index >= buildingsFactoryMax.GetCount()) {
        const int32_t record = RaceTable().GetLink(race, ERaceLink::BuildingsFactoryLimits);
        for (int32_t i = buildingsFactoryMax.GetCount(); i <= index; ++i)
            buildingsFactoryMax.Add(ProductionTemplateValue(record, i, 1));
    }
    return buildingsFactoryMax[index];
}

void CPlayer::SetBuildingsFactoryMax(int32_t index, int32_t value)
{
    if (index < 0)
        return;
    // Called for its side effect: it extends the table up to index, so that the write below is in
    // range and the lower entries get their race values.
    GetBuildingsFactoryMax(index);
    buildingsFactoryMax[index] = value;
}

int CPlayer::HasBuildingsFactoryRoom(int32_t index) const
{
    // Being const, this can't extend the tables. An index outside either of them, -1 included, is
    // answered with room.
    if (index < 0 || index >= buildingsFactoryMax.GetCount() || index >= buildingsFactoryBusy.GetCount())
        return 1;
    return buildingsFactoryBusy[index] < buildingsFactoryMax[index] ? 1 : 0;
}

// --- adding and removing orders ------------------------------------------------------------------------

namespace {

// Gives back what an order holds: its payment (when refunded), delivery slots, production index
// and limit-group reservation.
void ReleaseBuildingOrder(CPlayer& player, SBuildingOrder& order, bool refund)
{
    // Each holding is zeroed, or set to -1, as it is given back, so a second call on the same
    // order returns nothing twice.
    CWorldPlayer* worldPlayer = order.worldPlayer;
    if (refund && order.paid > 0) {
        Add(player.money, order.paid);
        if (worldPlayer != nullptr) {
            // Takes back what the pay step of ProcessBuildingOrders booked: the same sum, in the
            // same two words. With no world player only the money returns.
            Add(worldPlayer->statistics.words[order.statSlot], -int64_t(order.paid));
            Add(worldPlayer->statistics.words[kMoneySpentWord], -int64_t(order.paid));
        }
        order.paid = 0;
    }
    if (order.slotsHeld > 0) {
        Add(player.buildingTransportersBusy, -int64_t(order.slotsHeld));
        order.slotsHeld = 0;
    }
    if (order.factoryIndex != -1) {
        if (order.factoryIndex >= 0 && order.factoryIndex < player.buildingsFactoryBusy.GetCount())
            Add(player.buildingsFactoryBusy[order.factoryIndex], -1); // a loaded count may be any number
        order.factoryIndex = -1;
    }
    if (order.limitKind != 0 && order.reserved > 0) {
        // Returns the amount that was really reserved, which is kept in the order, and not the
        // price.
        ReleaseInGroup(worldPlayer, order.limitKind, order.reserved);
        order.reserved = 0;
    }
}

// The record of a command 347 order.
void FillFromCommand(SBuildingOrder& order, CCommand* command, CWorldPlayer* worldPlayer)
{
    // The order takes its own reference on the command, so the caller may drop its own afterwards.
    const int32_t templateRef = command->m_templateA;
    Hold(command);
    order.command = command;
    order.worldPlayer = worldPlayer;
    order.slotsNeeded = 1;
    order.factoryIndex = -1;
    order.price = BuildingPrice(templateRef);
    const int32_t kind = BuildingValueOf(templateRef, kKindValue);
    order.statSlot = uint8_t(IsExtensionKind(kind) ? kExtensionsSpentWord : kBuildingsSpentWord);
    // Both start at the build time. total stays fixed, while remaining is worked out anew from the
    // share of the price already paid.
    order.remaining = order.total = BuildingValueOf(templateRef, kBuildTimeValue);
    // The added 1 rounds up, so the price is covered within total / 20 payments. A price of 500
    // over 100 ticks gives 500 / 5 + 1 = 101: four payments of 101 and a last one of 96. A build
    // time of 20 or less asks for the whole price at once.
    order.instalment =
        order.total <= kInstalmentPeriod ? order.price : order.price / (order.total / kInstalmentPeriod) + 1;
    order.limitKind = BuildingValueOf(templateRef, kFlagsValue) & kLimitBits;
    order.needsTransport = 1;
    order.direction = uint8_t(worldPlayer->buildingsTransportDir);
    // Byte 3 holds the orientation in steps of 64. The mask keeps it within 0 to 3, so a step
    // count of 4 is a full turn and becomes 0.
    PlayerBuildingServices::Get().GetOrderFootprint(templateRef, worldPlayer, command->m_bytes[0], command->m_bytes[1],
                                                    command->m_bytes[3] & 3, order.footprint);
}

// An order to move an existing building. It needs a delivery slot like a bought building (with
// none its delivery phase would never end), and counts no production index.
void FillFromBuilding(SBuildingOrder& order, CGameObject* building, CWorldPlayer* worldPlayer, int32_t retryCount)
{
    // Price, limitKind and reserved keep their 0, so a move costs nothing and touches no limit
    // group. Setting started skips the checks a bought building has to pass.
    Hold(building);
    order.building = building;
    order.worldPlayer = worldPlayer;
    order.slotsNeeded = 1;
    order.factoryIndex = -1;
    order.started = 1;
    order.remaining = order.total = retryCount >= 1 ? kMoveRetryTime : 0;
    order.needsTransport = 1;
    order.retryCount = retryCount;
}

// The low word comes first. The step through uint32_t stops sign extension: the words -1 and 0
// give 0x00000000FFFFFFFF, not a value with all bits set.
uint64_t Word64(const int32_t* words) { return uint64_t(uint32_t(words[0])) | uint64_t(uint32_t(words[1])) << 32; }

// Whether two footprints (main parts and second parts) standing at their tiles overlap.
bool FootprintsOverlap(int xa, int ya, const int32_t* fa, int xb, int yb, const int32_t* fb)
{
    struct SPart {
        int x, y;
        uint64_t mask, marks;
        int column, row;
    };
    // Layout of the 12 words: 0-1 mask, 2-3 marks and 4-5 column and row of the main part; 6-7
    // mask, 8-9 column and row and 10-11 tile offset of the second part. An empty second mask
    // means there is only one part.
    auto parts = [](int x, int y, const int32_t* f, SPart out[2]) {
        out[0] = SPart{x, y, Word64(f), Word64(f + 2), f[4], f[5]};
        out[1] = SPart{x + f[10], y + f[11], Word64(f + 6), 0, f[8], f[9]};
        return out[1].mask != 0 ? 2 : 1;
    };
    SPart pa[2], pb[2];
    const int na = parts(xa, ya, fa, pa), nb = parts(xb, yb, fb, pb);
    CPlayerBuildingServices& services = PlayerBuildingServices::Get();
    // Tests each part of one against each part of the other, at most four pairs, and stops at the
    // first hit.
    for (int i = 0; i < na; ++i)
        for (int j = 0; j < nb; ++j)
            if (services.FootprintsOverlap(pa[i].x, pa[i].y, pa[i].mask, pa[i].marks, pa[i].column, pa[i].row, pb[j].x,
                                           pb[j].y, pb[j].mask, pb[j].marks, pb[j].column, pb[j].row) != 0)
                return true;
    return false;
}

// Whether the footprints of two orders overlap.
bool OrdersOverlap(const SBuildingOrder& a, const SBuildingOrder& b)
{
    // Reads both commands without a test, and compares no layers: the caller must have checked
    // both.
    return FootprintsOverlap(a.command->m_bytes[0], a.command->m_bytes[1], a.footprint, b.command->m_bytes[0],
                             b.command->m_bytes[1], b.footprint);
}

} // namespace

void CPlayer::OnWorldPlayerCommand(const CCommand& command, CWorldPlayer* worldPlayer)
{
    // The const is cast away because the order keeps the command and counts a reference on it.
    if (command.GetNumber() == CommandNumber::BuildingOrder)
        AddBuildingOrder(const_cast<CCommand*>(&command), worldPlayer, nullptr, 0);
}

void CPlayer::AddBuildingOrder(CCommand* command, CWorldPlayer* worldPlayer, CGameObject* building, int32_t retryCount)
{
    // An order needs a world player and something to place. A command takes precedence over a
    // building when both are given.
    if (worldPlayer == nullptr || (command == nullptr && building == nullptr))
        return;
    // Layer 1 takes no building orders. The layer comes from byte 2 of the command, or from where
    // the building stands.
    if (command != nullptr ? command->m_bytes[2] == 1 : building->GetPosition().Layer() == 1)
        return;
    SBuildingOrder order;
    if (command != nullptr)
        FillFromCommand(order, command, worldPlayer);
    else
        FillFromBuilding(order, building, worldPlayer, retryCount);
    // For players of type 1, a new order that overlaps a queued one in the same world and layer is
    // dropped without notice. The local order then gives back its references as it goes out of
    // scope.
    if (playerType == 1 && command != nullptr)
        for (const SBuildingOrder& other : buildingOrders)
            if (other.command != nullptr && other.worldPlayer == worldPlayer &&
                other.command->m_bytes[2] == command->m_bytes[2] && OrdersOverlap(other, order))
                return;
    // The list stores a copy with its own references. The push may move the elements, so
    // references to orders taken earlier are no longer valid.
    buildingOrders.push_back(order);
}

int CPlayer::OverlapsPendingBuilding(CWorldPlayer* worldPlayer, int x, int y, int layer,
                                     const int32_t footprint[12]) const
{
    // Orders without a command are passed over, because the tile and layer compared here are read
    // from the command's bytes.
    for (const std::vector<SBuildingOrder>* list : {&buildingOrders, &buildingPlacements})
        for (const SBuildingOrder& order : *list)
            if (order.command != nullptr && order.worldPlayer == worldPlayer && order.command->m_bytes[2] == layer &&
                FootprintsOverlap(x, y, footprint, order.command->m_bytes[0], order.command->m_bytes[1],
                                  order.footprint))
                return 1;
    return 0;
}

void CPlayer::OrderBuildingAt(CGameObject* building, int32_t templateRef, int x, int y, int orientation)
{
    if (building == nullptr)
        return;
    // The building only supplies layer and owner and isn't moved itself. The queued order holds
    // its own reference on the command, so the command outlives this local pointer.
    TRefPtr<CCommand> command = TRefPtr<CCommand>::Adopt(new CCommand(CommandNumber::BuildingOrder));
    // Tile coordinates are kept in one byte each, so they must lie within 0 to 255.
    command->m_bytes[0] = uint8_t(x);
    command->m_bytes[1] = uint8_t(y);
    command->m_bytes[2] = uint8_t(building->GetPosition().Layer());
    // Drops what lies between steps of 64: 130 is stored as 2 and comes back as 128 when the
    // building is placed.
    command->m_bytes[3] = uint8_t(orientation / 64);
    command->m_templateA = templateRef;
    AddBuildingOrder(command.Get(), building->GetOwner(), nullptr, 0);
}

void CPlayer::OrderBuildingMove(CGameObject* building)
{
    if (building != nullptr)
        AddBuildingOrder(nullptr, building->GetOwner(), building, 0);
}

void CPlayer::CancelBuildingOrder(int worldIndex, int32_t templateRef)
{
    CWorldPlayer* worldPlayer = GetWorldPlayer(worldIndex);
    if (worldPlayer == nullptr)
        return;
    // Runs from the back, so the newest matching order goes first, and one call cancels one order.
    // The test comes before the decrement, so an empty list ends at once. Moves never match, as
    // they have no command.
    for (size_t i = buildingOrders.size(); i-- > 0;) {
        SBuildingOrder& order = buildingOrders[i];
        if (order.command == nullptr || order.command->m_templateA != templateRef || order.worldPlayer != worldPlayer)
            continue;
        // The release comes before the erase because it reads the order's payment, slots and
        // reservation.
        ReleaseBuildingOrder(*this, order, true);
        buildingOrders.erase(buildingOrders.begin() + std::ptrdiff_t(i));
        return;
    }
}

void CPlayer::DropWorldBuildingOrders(CWorldPlayer* worldPlayer, bool everything)
{
    if (worldPlayer == nullptr)
        return;
    for (size_t i = 0; i < buildingOrders.size();) {
        SBuildingOrder& order = buildingOrders[i];
        // Without everything, orders to move an existing building stay queued and only bought ones
        // go.
        if (order.worldPlayer != worldPlayer || (order.command == nullptr && !everything)) {
            ++i;
            continue;
        }
        // Nothing is refunded, but slots, production index and reservation are given back. The
        // index i stays put, since the erase brings the next order to it.
        ReleaseBuildingOrder(*this, order, false);
        buildingOrders.erase(buildingOrders.begin() + std::ptrdiff_t(i));
    }
    if (everything)
        std::erase_if(buildingPlacements,
                      [worldPlayer](const SBuildingOrder& record) { return record.worldPlayer == worldPlayer; });
}

void CPlayer::ForgetWorldBuildingOrders(CWorldPlayer* worldPlayer)
{
    // Unlike DropWorldBuildingOrders this adjusts no counts or reservations; only the references
    // on commands and buildings are dropped. The world player is compared by address and not read.
    auto names = [worldPlayer](const SBuildingOrder& record) { return record.worldPlayer == worldPlayer; };
    std::erase_if(buildingOrders, names);
    std::erase_if(buildingPlacements, names);
}

// --- the tick ------------------------------------------------------------------------------------------

void CPlayer::ProcessBuildingOrders()
{
    // Each order goes through start, payment, transporter trip and placement, and can pass several
    // of these in one tick. An order that has to wait is skipped with ++i and doesn't hold up the
    // ones behind it.
    for (size_t i = 0; i < buildingOrders.size();) {
        SBuildingOrder& order = buildingOrders[i];
        CWorldPlayer* worldPlayer = order.worldPlayer;
        // The counted reference keeps a dead building readable, so its flag can be tested here.
        // Such an order is refunded and removed.
        if ((order.building != nullptr && !IsAlive(order.building)) || worldPlayer == nullptr) {
            ReleaseBuildingOrder(*this, order, true);
            buildingOrders.erase(buildingOrders.begin() + std::ptrdiff_t(i));
            continue;
        }
        // Refreshed on each tick until something is reserved, so limitBlocked follows the group's
        // free amount as other orders take or return it.
        if (order.limitKind != 0 && order.reserved == 0) {
            const SLimitGroup& group = GroupOf(*this, order.limitKind);
            order.limitBlocked = group.enabled != 0 && group.GetFree() < order.price ? 1 : 0;
        }
        if (order.started == 0) {
            if (order.command != nullptr) {
                const SLimitGroup& group = GroupOf(*this, order.limitKind);
                // With limitKind 0 the group fetched above is the military one, but the first test
                // settles the answer before it is consulted.
                const bool allowed = order.limitKind == 0 || !(group.enabled != 0 && group.GetFree() < order.price);
                const int32_t index = BuildingProductionIndexOf(order.command->m_templateA);
                // Makes the entry exist before it is read and counted up below. An index of -1
                // means that the building needs no production place.
                if (index != -1)
                    Grow(buildingsFactoryBusy, index);
                const bool indexFull = index != -1 && buildingsFactoryBusy[index] >= GetBuildingsFactoryMax(index);
                if (!indexFull && allowed) {
                    // Group and production index are taken together, and only when both have room,
                    // so a waiting order blocks neither for others.
                    if (order.limitKind != 0)
                        order.reserved = ReserveInGroup(worldPlayer, order.limitKind, order.price);
                    if (index != -1) {
                        ++buildingsFactoryBusy[index];
                        order.factoryIndex = index;
                    }
                    order.started = 1;
                }
            } else {
                order.started = 1;
            }
        }
        if (order.started == 0) {
            ++i;
            continue;
        }
        // Payment, as unit orders are paid.
        if (order.countdown > 0) {
            --order.countdown;
        } else {
            order.countdown = kInstalmentPeriod;
            if (order.paid >= order.price) {
                order.shortfall = 0;
            } else {
                // Moves one sum from the player's money into the order and both statistics words.
                // These bookings must stay in step, because a refund reverses them from order.paid
                // alone.
                auto pay = [&](int32_t amount) {
                    Add(money, -int64_t(amount));
                    Add(order.paid, amount);
                    Add(worldPlayer->statistics.words[order.statSlot], amount);
                    Add(worldPlayer->statistics.words[kMoneySpentWord], amount);
                };
                // Never more than the unpaid rest. The difference is taken in 64 bits, and a
                // negative instalment counts as 0 because std::clamp needs an upper bound no
                // smaller than the lower one.
                const int32_t amount =
                    int32_t(std::clamp<int64_t>(int64_t(order.price) - order.paid, 0, std::max(order.instalment, 0)));
                bool enough = money >= amount;
                if (enough) {
                    pay(amount);
                    order.shortfall = 0;
                    // remaining still holds the last tick's value here. Below 19 the whole rest is
                    // claimed at once, and if the money doesn't cover it, the shortage branch
                    // takes what there is.
                    if (order.remaining < 19 && order.price > order.paid) {
                        const int32_t rest = int32_t(std::min<int64_t>(int64_t(order.price) - order.paid, INT32_MAX));
                        enough = money >= rest;
                        if (enough)
                            pay(rest);
                    }
                }
                if (!enough) {
                    // Takes whatever money is left: with 30 in hand and 101 due, 30 is paid and
                    // the rest stays owed until the next payment. Money below zero pays nothing.
                    pay(std::max(money, 0));
                    order.shortfall = 1;
                    worldPlayer->PlayTalk(kTalkMoneyShort, 0);
                }
            }
        }
        if (order.remaining > 0) {
            // Progress follows the payment and not the clock: with a price of 500, a total of 100
            // and 202 paid, 100 - 20200 / 500 leaves 60. Missing money therefore halts the
            // building. The price test also avoids a division by zero.
            order.remaining =
                order.price <= 0
                    ? 0
                    : int32_t(std::clamp<int64_t>(order.total - int64_t(order.total) * order.paid / order.price,
                                                  INT32_MIN, INT32_MAX));
            // The production place is free as soon as the building is finished, before its
            // delivery. Setting -1 keeps ReleaseBuildingOrder from counting it down again.
            if (order.remaining <= 0 && order.factoryIndex != -1) {
                if (order.factoryIndex < buildingsFactoryBusy.GetCount())
                    Add(buildingsFactoryBusy[order.factoryIndex], -1);
                order.factoryIndex = -1;
            }
        }
        if (order.paid < order.price || order.remaining > 0) {
            ++i;
            continue;
        }
        // The delivery phase: the transporter's trip holds delivery slots.
        if (order.needsTransport != 0 && order.slotsHeld == 0) {
            if (int64_t(maxBuildingTransporters) >= int64_t(order.slotsNeeded) + buildingTransportersBusy) {
                order.direction = uint8_t(worldPlayer->buildingsTransportDir);
                const int32_t speed = TransporterSpeed(race);
                order.delay = 0;
                if (speed > 0) {
                    int x = 0, y = 0;
                    if (order.command != nullptr) {
                        // The centre of the tile in 1/256 tile: tile 10 gives 2688.
                        x = order.command->m_bytes[0] * 256 + 128;
                        y = order.command->m_bytes[1] * 256 + 128;
                    } else {
                        x = order.building->GetPosition().x;
                        y = order.building->GetPosition().y;
                    }
                    int px = x, py = y;
                    PlayerObjectServices::Get().OffsetInsideMap(x, y, order.direction, kDeliveryDistance,
                                                                worldPlayer->GetWorld(), &px, &py);
                    const double dx = double(px) - x, dy = double(py) - y;
                    const int32_t distance = int32_t(std::sqrt(dx * dx + dy * dy));
                    // The part of the 18 tiles that isn't covered between the target and the
                    // returned point is spent as waiting time. With a distance of 1536 and a speed
                    // of 32 this is (4608 - 1536) / 32 = 96 ticks.
                    order.delay = std::max((kDeliveryDistance - distance) / speed, 0);
                }
                if (order.delay > 0) {
                    order.slotsHeld = order.slotsNeeded;
                    Add(buildingTransportersBusy, order.slotsHeld);
                } else {
                    // With nothing to wait for, no slot is taken, and the order may be placed in
                    // this same tick.
                    order.needsTransport = 0;
                }
            }
        } else if (order.needsTransport != 0) {
            order.delay = order.delay > 0 ? order.delay - 1 : 0;
            if (order.delay <= 0) {
                order.needsTransport = 0;
                // The slots are returned before the hand-over, as PlaceOrderedBuilding counts the
                // carrier's own slot.
                Add(buildingTransportersBusy, -int64_t(order.slotsHeld));
                order.slotsHeld = 0;
            }
        } else {
            // While the order waits to be placed, it follows changes of the world player's
            // transport direction.
            order.direction = uint8_t(worldPlayer->buildingsTransportDir);
        }
        // Placement tries.
        if (order.needsTransport != 0 ||
            int64_t(buildingTransportersBusy) + order.slotsNeeded > int64_t(maxBuildingTransporters)) {
            ++i;
            continue;
        }
        if (order.wait > 0) {
            --order.wait;
            ++i;
            continue;
        }
        // With maxPlacementRetries at 3 there are up to four tries, numbered 0 to 3, and the
        // fourth is passed on as the last one.
        const int ok = PlaceOrderedBuilding(order.command, order.reserved, worldPlayer, order.building, order.direction,
                                            order.retryCount, order.placementTries >= maxPlacementRetries ? 1 : 0);
        // An added order can make the vector move its elements, which would leave the old
        // reference dangling, so the order is looked up again by index.
        SBuildingOrder& placed = buildingOrders[i]; // the hand-over may have added orders
        if (ok != 0) {
            // The reservation stays: the building counts from now on.
            placed.reserved = 0;
            placed.paid = 0;
            ReleaseBuildingOrder(*this, placed, false);
            buildingOrders.erase(buildingOrders.begin() + std::ptrdiff_t(i));
        } else if (placed.placementTries < maxPlacementRetries) {
            ++placed.placementTries;
            placed.wait = placementRetryDelay;
            ++i;
        } else {
            // A bought building is refunded and its reservation returned; a move has paid nothing
            // and is simply dropped.
            ReleaseBuildingOrder(*this, placed, placed.command != nullptr);
            buildingOrders.erase(buildingOrders.begin() + std::ptrdiff_t(i));
        }
    }
}

int CPlayer::PlaceOrderedBuilding(CCommand* command, int32_t reserved, CWorldPlayer* worldPlayer, CGameObject* building,
                                  int direction, int32_t retryCount, int lastTry)
{
    if (worldPlayer == nullptr)
        return 0;
    // A bought building takes tile, orientation and template from its command. A move uses the
    // building's present tile and heading, with -1 as the template.
    int x = 0, y = 0, orientation = 0;
    int32_t templateRef = -1;
    if (command != nullptr) {
        x = command->m_bytes[0];
        y = command->m_bytes[1];
        orientation = command->m_bytes[3] * 64;
        templateRef = command->m_templateA;
    } else if (building != nullptr) {
        x = building->GetPosition().TileX();
        y = building->GetPosition().TileY();
        orientation = building->GetDirection().heading;
    } else {
        return 0;
    }
    // Declared before the carrier, so the carrier's reference is dropped while this world is still
    // current, and only then is the earlier one restored.
    CWorldScope scope(worldPlayer->GetWorld());
    TRefPtr<CGameObject> carrier = TRefPtr<CGameObject>::Adopt(
        CreateTypedObject(RaceTable().GetLink(race, ERaceLink::BuildingTransporter), worldPlayer));
    // On refusal nothing has been counted or recorded yet, so the caller can try again with the
    // same order.
    if (!carrier || PlayerObjectServices::Get().DeliverBuildingByCarrier(
                        carrier.Get(), x, y, 0, orientation, templateRef, reserved, building, direction, lastTry) == 0)
        return 0;
    ++buildingTransportersBusy;
    SBuildingOrder record;
    // The record's destructor releases both pointers, so they need a count here; push_back then
    // takes further ones for the stored copy. Price, paid and reserved stay 0, as the record has
    // nothing left to give back.
    Hold(command);
    Hold(building);
    record.command = command;
    record.building = building;
    record.worldPlayer = worldPlayer;
    record.factoryIndex = -1;
    record.started = 1;
    record.retryCount = retryCount;
    buildingPlacements.push_back(record);
    return 1;
}

void CPlayer::OnBuildingPlaced(int placed, int x, int y, int layer, int orientation, int32_t templateRef,
                               CGameObject* building)
{
    // Closes the first record that matches the report. One made from a command must agree in tile,
    // layer, orientation, template and building; one for a move is known by its building alone.
    for (size_t i = 0; i < buildingPlacements.size(); ++i) {
        const SBuildingOrder& record = buildingPlacements[i];
        const CCommand* command = record.command;
        const bool matches = command != nullptr
                                 ? command->m_bytes[0] == x && command->m_bytes[1] == y &&
                                       command->m_bytes[2] == layer && command->m_bytes[3] * 64 == orientation &&
                                       command->m_templateA == templateRef && record.building == building
                                 : record.building == building;
        if (!matches)
            continue;
        // Taken out before the erase, after which record no longer refers to this entry and the
        // command may be gone.
        const bool moved = command == nullptr;
        const int32_t retryCount = record.retryCount;
        TRefPtr<CGameObject> held(building); // the record's reference goes with it
        buildingPlacements.erase(buildingPlacements.begin() + std::ptrdiff_t(i));
        // Only a failed move is ordered again, and only while its building is alive. The count
        // runs 0, 1, 2 and stops there, so a building is ordered at most three times.
        if (moved && placed == 0 && IsAlive(building) &&
            PlayerBuildingServices::Get().GetBuildingKind(building) != kKindCarried && retryCount < kMoveRetries)
            AddBuildingOrder(nullptr, building->GetOwner(), building, retryCount + 1);
        return;
    }
}

int CPlayer::OrderBuilding(int32_t templateRef, int x, int y, int layer, int orientation, int direction,
                           CWorldPlayer* worldPlayer)
{
    // A direct delivery: no queue, no payment and no production index, and with a single try that
    // is passed on as the last one.
    if (layer == 1 || worldPlayer == nullptr)
        return 0;
    const int32_t limitKind = BuildingValueOf(templateRef, kFlagsValue) & kLimitBits;
    int32_t reserved = 0;
    // Reserved before the delivery starts, because the amount travels with the carrier.
    if (limitKind != 0)
        reserved = ReserveInGroup(worldPlayer, limitKind, BuildingPrice(templateRef));
    CWorldScope scope(worldPlayer->GetWorld());
    TRefPtr<CGameObject> carrier = TRefPtr<CGameObject>::Adopt(
        CreateTypedObject(RaceTable().GetLink(race, ERaceLink::BuildingTransporter), worldPlayer));
    if (carrier && PlayerObjectServices::Get().DeliverBuildingByCarrier(
                       carrier.Get(), x, y, 0, orientation, templateRef, reserved, nullptr, direction, 1) != 0) {
        ++buildingTransportersBusy;
        return 1;
    }
    // Reached when there is no carrier or the delivery is refused. The reservation goes back; with
    // limitKind 0 the call does nothing.
    ReleaseInGroup(worldPlayer, limitKind, reserved);
    return 0;
}
