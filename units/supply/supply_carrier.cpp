/*
 * Runs the trips of a supply carrier: it docks at a supply center, gets its orders loaded there,
 * visits the recipients in a planned sequence and hands over mines, silo goods or ammunition. The
 * script moves the carrier into place and gives a Dock or Serve order; ApplyOrder turns that into
 * a mode and a first state, and UpdateState steps through the states tick by tick. The center's
 * calls and the script's calls share the order list, the current index and the load. Units left
 * unserved go back through HandBack, and only ClearOrders pays goods back.
 */
#include "units/supply/supply_carrier.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "core/containers/array_stream.h"
#include "core/io/saved/object_stream.h"
#include "core/io/streams/stream_values.h"
#include "objects/active/active_services.h"
#include "objects/parameters/record_names.h"
#include "objects/system/class_registry.h"
#include "objects/system/object_services.h"
#include "platform/x86/guest_handles.h"
#include "players/world/world_player.h"
#include "units/minelayer/minelayer.h"
#include "units/supply/supply_center_link.h"
#include "units/unit_services.h"
#include "weapons/weapon.h"
#include "world/tiles/map_object_shape.h"
#include "world/world.h"

namespace {

// Serves as the slot's default, so code here calls the link without testing for null.
CSupplyCenterLink g_noLink;
const TServiceSlot<CSupplyCenterLink> g_linkSlot{"CSupplyCenterLink", &g_noLink};

// More entries than any order list or item array holds: a larger count marks a damaged stream.
constexpr uint32_t kMaxEntries = 0x10000;

// Flag bits of a recipient that the carrier may serve: alive and in the cell lists.
constexpr uint32_t kLiveAndPlaced = ObjectFlag::Alive | ObjectFlag::Placed;

// Checks the count before a caller grows an array with it: 65536 entries pass, 65537 are refused.
// A refusal also marks the stream, so the callers' later IsGood tests fail as well.
bool ReadHeader(CStream& stream, uint32_t* count, int32_t* growStep)
{
    ReadValue(stream, *count);
    ReadValue(stream, *growStep);
    if (!stream.IsGood())
        return false;
    if (!IsStoredGrowStep(*growStep) || *count > kMaxEntries) {
        stream.SetError(kStreamRefused);
        return false;
    }
    return true;
}

// Rounds a heading byte to the nearest of eight directions: 47 gives 32, 48 gives 64, and 250
// wraps round to 0.
int RoundTo32(int heading) { return ((heading + 16) & 0xE0) & 0xFF; }

} // namespace

CSupplyCenterLink& SupplyCenterLink::Get() { return g_linkSlot.Get(); }

// Approximates the straight distance without a root: the longer side plus half the shorter. For dx
// 300 and dy 100 it gives 350. The coordinates are widened before subtracting, so the difference
// may be negative.
int32_t SupplyDistance(const SMapPosition& a, const SMapPosition& b)
{
    const int32_t dx = std::abs(int32_t(a.x) - int32_t(b.x));
    const int32_t dy = std::abs(int32_t(a.y) - int32_t(b.y));
    return std::max(dx, dy) + std::min(dx, dy) / 2;
}

// --- orders ----------------------------------------------------------------------------------------

void CSupplyOrder::SetRecipient(CGameObject* object)
{
    // The new object is referenced before the old one is released, so setting the same recipient
    // again cannot drop its last reference.
    if (object != nullptr)
        object->AddRef();
    CGameObject* old = recipient;
    recipient = object;
    if (old != nullptr)
        old->Release();
}

// Sums in 64 bits and clamps, so large counts end at the 32-bit limit instead of wrapping.
int32_t CSupplyOrder::CountPieces() const
{
    int64_t sum = 0;
    for (const SSupplyItem& item : items)
        sum += item.count;
    return int32_t(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX));
}

// The recipient pointers trade places together with their references, so no count changes and
// nothing can be released while PlanRoute sorts.
void CSupplyOrder::SwapWith(CSupplyOrder& other) noexcept
{
    std::swap(recipient, other.recipient);
    std::swap(priority, other.priority);
    std::swap(requestTick, other.requestTick);
    items.Swap(other.items);
}

// Copies field by field into a new last entry. Going through SetRecipient gives the copy a
// reference of its own, so the caller's order can be destroyed independently.
void CSupplyOrderList::Append(const CSupplyOrder& order)
{
    SetSize(GetCount() + 1, -1, 0);
    CSupplyOrder& added = (*this)[GetCount() - 1];
    added.SetRecipient(order.recipient);
    added.priority = order.priority;
    added.requestTick = order.requestTick;
    added.items.SetSize(0, order.items.GetGrowStep(), 1);
    for (const SSupplyItem& item : order.items)
        added.items.Add(item);
}

// Load reads the fields in exactly this sequence, with a count and a grow step ahead of both the
// orders and each order's items; change the two together.
int CSupplyOrderList::Save(CStream& stream) const
{
    WriteValue(stream, uint32_t(GetCount()));
    WriteValue(stream, GetGrowStep());
    for (const CSupplyOrder& order : *this) {
        WriteObjectReference(&stream, order.recipient);
        WriteValue(stream, order.priority);
        WriteValue(stream, order.requestTick);
        WriteValue(stream, uint32_t(order.items.GetCount()));
        WriteValue(stream, order.items.GetGrowStep());
        for (const SSupplyItem& item : order.items) {
            WriteValue(stream, item.slotCode);
            WriteRecordRef(&stream, item.supplyType);
            WriteValue(stream, item.count);
        }
    }
    return stream.IsGood() ? 1 : 0;
}

int CSupplyOrderList::Load(CStream& stream, const CRefPersistent* holder)
{
    // Earlier orders go first, so even a refused header leaves an empty list and not the old one.
    RemoveAll();
    uint32_t count = 0;
    int32_t growStep = -1;
    if (!ReadHeader(stream, &count, &growStep))
        return 0;
    if (growStep != -1)
        SetSize(0, growStep, 1);
    // The stream is tested on each pass, so a stream that ends early stops the loop whatever the
    // count promised.
    for (uint32_t i = 0; i < count && stream.IsGood(); ++i) {
        SetSize(GetCount() + 1, -1, 0);
        CSupplyOrder& order = (*this)[GetCount() - 1];
        // Assigned directly and not through SetRecipient, which would add a second reference to
        // the one the reader took for the holder.
        order.recipient = ReadHeldObject<CGameObject>(&stream, holder);
        ReadValue(stream, order.priority);
        ReadValue(stream, order.requestTick);
        uint32_t items = 0;
        int32_t itemStep = -1;
        if (!ReadHeader(stream, &items, &itemStep))
            break;
        if (itemStep != -1)
            order.items.SetSize(0, itemStep, 1);
        for (uint32_t k = 0; k < items && stream.IsGood(); ++k) {
            SSupplyItem item;
            ReadValue(stream, item.slotCode);
            item.supplyType = ReadRecordRef(&stream);
            ReadValue(stream, item.count);
            // An item that was cut off in the middle is not added.
            if (stream.IsGood())
                order.items.Add(item);
        }
    }
    return stream.IsGood() ? 1 : 0;
}

// --- the carrier ------------------------------------------------------------------------------------

CSupplyCarrier::CSupplyCarrier() = default;

// Only lets go of what is held. Paying back and queueing units again is the work of ClearOrders,
// which OnStage and ChangeOwner call.
CSupplyCarrier::~CSupplyCarrier()
{
    m_orders.RemoveAll();
    SetCenter(nullptr);
    SetLoadingCenter(nullptr);
}

namespace {

void WritePosition(CStream& stream, const SMapPosition& p)
{
    WriteValue(stream, p.x);
    WriteValue(stream, p.y);
    WriteValue(stream, p.z);
}

// A short read marks the stream as refused and answers false, on which Load gives up at once.
bool ReadPosition(CStream& stream, SMapPosition* p)
{
    ReadValue(stream, p->x);
    ReadValue(stream, p->y);
    ReadValue(stream, p->z);
    if (stream.IsGood())
        return true;
    stream.SetError(kStreamRefused);
    return false;
}

} // namespace

// The sequence of fields is the saved format and has to match Load. The service place is not
// written, since ComputeServicePlace works it out anew on request.
int CSupplyCarrier::Save(CStream* stream)
{
    if (!CUnit::Save(stream))
        return 0;
    CStream& s = *stream;
    WriteObjectReference(stream, m_center);
    WritePosition(s, m_dockPosition);
    WriteValue(s, m_dockHeading);
    WriteValue(s, m_reservedWord);
    WritePosition(s, m_centerTile);
    WriteObjectReference(stream, m_loadingCenter);
    if (!m_orders.Save(s))
        s.SetError(kStreamRefused);
    WriteValue(s, m_currentOrder);
    WriteValue(s, m_load);
    WriteValue(s, m_mode);
    WriteValue(s, m_timer);
    WriteValue(s, m_animationSteps);
    WriteValue(s, m_animationDirection);
    WriteValue(s, m_serviceHeight);
    return s.IsGood() ? 1 : 0;
}

int CSupplyCarrier::Load(CStream* stream)
{
    if (!CUnit::Load(stream))
        return 0;
    CStream& s = *stream;
    // The reads below assign both pointers directly, so references held from before must be
    // dropped here or they would never be released.
    SetCenter(nullptr);
    SetLoadingCenter(nullptr);
    m_center = ReadHeldObject<CGameObject>(stream, this);
    if (!ReadPosition(s, &m_dockPosition))
        return 0;
    ReadValue(s, m_dockHeading);
    ReadValue(s, m_reservedWord);
    if (!ReadPosition(s, &m_centerTile))
        return 0;
    m_loadingCenter = ReadHeldObject<CGameObject>(stream, this);
    if (s.IsGood() && !m_orders.Load(s, this))
        s.SetError(kStreamRefused);
    ReadValue(s, m_currentOrder);
    ReadValue(s, m_load);
    ReadValue(s, m_mode);
    ReadValue(s, m_timer);
    ReadValue(s, m_animationSteps);
    ReadValue(s, m_animationDirection);
    ReadValue(s, m_serviceHeight);
    if (!s.IsGood())
        return 0;
    // A current order outside the list stands for none.
    if (m_currentOrder < -1 || m_currentOrder >= m_orders.GetCount())
        m_currentOrder = -1;
    return 1;
}

// The current index may outlast the emptied list here; CurrentRecipient and the other users check
// it against the count and then treat it as none.
void CSupplyCarrier::DropObjectLinks()
{
    m_orders.RemoveAll();
    SetCenter(nullptr);
    SetLoadingCenter(nullptr);
    CUnit::DropObjectLinks();
}

void CSupplyCarrier::ReleaseLinks(int stage)
{
    SetCenter(nullptr);
    SetLoadingCenter(nullptr);
    m_orders.RemoveAll();
    m_currentOrder = -1;
    CUnit::ReleaseLinks(stage);
}

// Drops links to objects whose owner belongs to the world going away. The orders themselves stay,
// with a null recipient, so the current index still points at the same entry; it is reset only
// when no order has a recipient left.
void CSupplyCarrier::OnWorldRemoved(CWorld* world)
{
    CUnit::OnWorldRemoved(world);
    CObjectWorld& objects = ObjectServices::World();
    // An object without an owner does not count as living there, so its link is kept.
    auto livesThere = [&](CGameObject* object) {
        CWorldPlayer* owner = object != nullptr ? object->GetOwner() : nullptr;
        return owner != nullptr && objects.GetPlayerWorld(owner) == world;
    };
    if (livesThere(m_center))
        SetCenter(nullptr);
    if (livesThere(m_loadingCenter))
        SetLoadingCenter(nullptr);
    bool anyRecipient = false;
    for (CSupplyOrder& order : m_orders) {
        if (livesThere(order.recipient))
            order.SetRecipient(nullptr);
        anyRecipient = anyRecipient || order.recipient != nullptr;
    }
    if (!anyRecipient)
        m_currentOrder = -1;
}

void CSupplyCarrier::OnStage(int stage)
{
    if (stage != 1) {
        // Goods that can no longer arrive are paid back and their units wait again (once: the
        // list is empty afterwards).
        int32_t capacity = 0;
        // Has to run before the two centers are dropped, because it picks the receiver of the
        // refund from them. The free capacity it reports is not needed here.
        ClearOrders(&capacity);
        SetLoadingCenter(nullptr);
        SetCenter(nullptr);
    }
    CUnit::OnStage(stage);
}

void CSupplyCarrier::ChangeOwner(CWorldPlayer* owner)
{
    // The goods were paid by the old owner: they are paid back to it before the carrier changes
    // sides, and the units wait for another carrier of their own side.
    int32_t capacity = 0;
    // As in OnStage, this needs both center links still set, and it must see the old owner.
    ClearOrders(&capacity);
    SetLoadingCenter(nullptr);
    SetCenter(nullptr);
    CUnit::ChangeOwner(owner);
}

// --- the supply center's operations ------------------------------------------------------------------

void CSupplyCarrier::HandBack(CSupplyOrder& order)
{
    // A delivered or skipped order has lost its recipient, so it is not queued a second time.
    if (order.recipient == nullptr)
        return;
    CSupplyCenterLink& link = SupplyCenterLink::Get();
    // While the loading center lives, the unit returns to it; otherwise the unit is entered as a
    // request again. Both ways pass the original request tick, so the time of the first request is
    // kept.
    if (m_loadingCenter != nullptr && m_loadingCenter->HasFlags(ObjectFlag::Alive))
        link.ReturnServedUnit(m_loadingCenter, this, order.recipient, order.requestTick);
    else
        link.AddSupplyRequest(this, order.recipient, order.requestTick);
}

// Empties the carrier for good: refunds what was not delivered, hands the units back, zeroes the
// load and reports the whole capacity as free.
void CSupplyCarrier::ClearOrders(int32_t* capacity)
{
    CSupplyCenterLink& link = SupplyCenterLink::Get();
    // Hold the list apart while handing back: the center may call back into the carrier.
    CSupplyOrderList orders;
    orders.Swap(m_orders);
    // Every undelivered item is paid back once (the list is empty from here on), to the center
    // that loaded it or else the assigned one; then the units wait again.
    CGameObject* refundTo = m_loadingCenter != nullptr && m_loadingCenter->HasFlags(ObjectFlag::Alive)
                                ? m_loadingCenter
                                : m_center;
    // Delivered orders add nothing, since their items were removed or set to zero. Items of a
    // failed delivery keep their count and are refunded even though their recipient is already
    // null. Without a center nothing is paid.
    if (refundTo != nullptr)
        for (CSupplyOrder& order : orders)
            for (const SSupplyItem& item : order.items)
                if (item.count > 0)
                    link.RefundSupply(refundTo, item.supplyType, item.count);
    for (CSupplyOrder& order : orders)
        HandBack(order);
    orders.RemoveAll();
    m_currentOrder = -1;
    m_load = 0;
    *capacity = GetCapacity();
}

// Takes the order whole or not at all, and reports the free room either way. With capacity 100 and
// load 80, an amount of 30 is refused with 20 free, while 20 is accepted with 0 free. The amount
// is the caller's figure; it is not counted from the items.
int CSupplyCarrier::AddOrder(const CSupplyOrder& order, int32_t amount, int32_t* free)
{
    const int32_t capacity = GetCapacity();
    if (int64_t(m_load) + amount > capacity) {
        *free = capacity - m_load;
        return 0;
    }
    m_orders.Append(order);
    m_load += amount;
    *free = capacity - m_load;
    return 1;
}

// Sorting comes first, because PlanRoute moves entries about and the index must then name the
// first stop.
void CSupplyCarrier::StartOrders()
{
    PlanRoute();
    m_currentOrder = m_orders.GetCount() > 0 ? 0 : -1;
}

// Passes the center to the script as a handle, or 0 when there is no center or no handle table.
int CSupplyCarrier::AskScript(CGameObject* center)
{
    CGuestHandles* handles = UnitScriptHandles();
    return SendScriptEvent1(kEventAskFree,
                            handles != nullptr && center != nullptr
                                ? handles->HandleOf(static_cast<CRefPersistent*>(center))
                                : 0);
}

// Sorts the orders in place by repeated choice: from the current point it picks the best remaining
// order, swaps it to position k and goes on from that recipient. This weighs one leg at a time and
// does not search for the shortest whole route.
void CSupplyCarrier::PlanRoute()
{
    SMapPosition point = GetPosition();
    const int32_t n = m_orders.GetCount();
    for (int32_t k = 0; k + 1 < n; ++k) {
        int32_t best = -1;
        int64_t bestDistance = INT32_MAX;
        int32_t bestPriority = 0;
        for (int32_t i = k; i < n; ++i) {
            const CSupplyOrder& order = m_orders[i];
            // An order without a recipient counts as lying at the current point, at distance 0.
            const SMapPosition at = order.recipient != nullptr ? order.recipient->GetPosition() : point;
            const int64_t d = SupplyDistance(point, at);
            const int64_t p = order.priority;
            bool take;
            // One level of priority is worth kPriorityWeight of distance. Against a best order at
            // 500 with priority 2, one at 300 with priority 1 wins only if the weight is at most
            // 200, and one at 900 with priority 3 only if the weight is above 400.
            if (d < bestDistance)
                take = p >= bestPriority || d + kPriorityWeight * (bestPriority - p) <= bestDistance;
            else
                take = p > bestPriority && d - kPriorityWeight * (p - bestPriority) < bestDistance;
            if (take) {
                best = i;
                bestDistance = d;
                bestPriority = int32_t(p);
            }
        }
        // If no candidate passed the test, the order already at position k stays.
        if (best < 0)
            best = k;
        if (best != k)
            m_orders[k].SwapWith(m_orders[best]);
        if (m_orders[k].recipient != nullptr)
            point = m_orders[k].recipient->GetPosition();
    }
}

// --- the script's operations ------------------------------------------------------------------------

int CSupplyCarrier::SetSupplyCenter(CGameObject* building)
{
    if (building == nullptr)
        return 0;
    // Naming the same center again succeeds without moving the dock or disturbing a run.
    if (building == m_center)
        return 1;
    CSupplyCenterLink& link = SupplyCenterLink::Get();
    CActiveWorld& players = ActiveServices::Get();
    CWorldPlayer* owner = building->GetOwner();
    // Refuses a building that is no supply center, and one whose owner has a different player bit
    // from the carrier's owner; an absent owner on either side also refuses.
    if (link.IsSupplyCenter(building) == 0 || owner == nullptr || GetOwner() == nullptr ||
        players.GetPlayerBit(owner) != players.GetPlayerBit(GetOwner()))
        return 0;
    SetCenter(building);
    // A flying carrier takes place and heading from the center's landing point. A ground carrier
    // looks for a tile beside the building and falls back to where it stands, with the heading
    // worked out for that place.
    if (IsFlying()) {
        int heading = 0;
        link.GetLandingPoint(building, &m_dockPosition, &heading);
        m_dockHeading = uint8_t(heading);
    } else {
        SMapPosition place;
        if (FindServicePlace(building, &place))
            m_dockPosition = place;
        else
            m_dockPosition = GetPosition();
        m_dockHeading = uint8_t(RoundTo32(HeadingToAt(*static_cast<CMapObject*>(building), m_dockPosition.TileX(),
                                                      m_dockPosition.TileY())));
    }
    RefreshCenterTile();
    // A run already under way was started before the center changed. A move is allowed to finish
    // and then ends, and a docked carrier stops without being loaded.
    const int32_t state = GetState();
    if (state == SupplyState::Approach || state == SupplyState::Align)
        SetStateWord(SupplyState::AlignThenEnd);
    else if (state == SupplyState::Docked)
        SetStateWord(SupplyState::Stop);
    return 1;
}

// The position type is used here for tile numbers: x, y and z hold tile x, tile y and layer, not
// map units. That is why GetSupplyCenterTileX returns x unconverted.
void CSupplyCarrier::RefreshCenterTile()
{
    if (m_center != nullptr)
        SupplyCenterLink::Get().GetDestination(m_center, &m_centerTile);
    else
        m_centerTile = SMapPosition{uint16_t(GetPosition().TileX()), uint16_t(GetPosition().TileY()),
                                    uint16_t(GetPosition().Layer())};
}

// Hands the units back without paying for goods, unlike ClearOrders. The list is swapped out first
// so that calls back into the carrier find it empty, and the loading center is dropped only
// afterwards because HandBack reads it.
void CSupplyCarrier::CancelOrders()
{
    CSupplyOrderList orders;
    orders.Swap(m_orders);
    for (CSupplyOrder& order : orders)
        HandBack(order);
    orders.RemoveAll();
    SetLoadingCenter(nullptr);
    m_currentOrder = -1;
}

bool CSupplyCarrier::IsLiveRecipient(CGameObject* recipient) const
{
    return recipient != nullptr && recipient->HasFlags(kLiveAndPlaced);
}

// Answers null both for an index outside the list and for an order whose recipient was already
// served or lost.
CGameObject* CSupplyCarrier::CurrentRecipient()
{
    if (m_currentOrder < 0 || m_currentOrder >= m_orders.GetCount())
        return nullptr;
    return m_orders[m_currentOrder].recipient;
}

// Compares tile and layer only, so the flying height does not matter. The top position is filled
// in even when the answer is no.
bool CSupplyCarrier::HoversOverRecipient(CGameObject* recipient, SMapPosition* top)
{
    recipient->GetTopPosition(top);
    const SMapPosition& own = GetPosition();
    return top->TileX() == own.TileX() && top->TileY() == own.TileY() && top->Layer() == own.Layer();
}

// Only a flying carrier gets a height, 48 above the recipient's top, so a top at 600 gives 648.
// For a ground carrier the value is left alone, and callers set it to 0 beforehand.
int CSupplyCarrier::IsAtRecipient(int* height)
{
    CGameObject* recipient = CurrentRecipient();
    if (!IsLiveRecipient(recipient))
        return 0;
    if (IsFlying()) {
        SMapPosition top;
        if (!HoversOverRecipient(recipient, &top))
            return 0;
        *height = top.z + 48;
        return 1;
    }
    const SMapPosition& own = GetPosition();
    return TestAtOwnPosition(*static_cast<CMapObject*>(recipient), own.TileX(), own.TileY(), own.Layer()) ? 1 : 0;
}

// Moves on to the following order, giving the unit back first if it was not served. With three
// orders, leaving index 2 resets the index to -1 and answers 0.
int CSupplyCarrier::NextRecipient()
{
    if (m_currentOrder < 0 || m_currentOrder >= m_orders.GetCount()) {
        m_currentOrder = -1;
        return 0;
    }
    CSupplyOrder& current = m_orders[m_currentOrder];
    HandBack(current);
    // Without this, ClearOrders would later hand the same unit back again.
    current.SetRecipient(nullptr);
    ++m_currentOrder;
    if (m_currentOrder < m_orders.GetCount())
        return 1;
    m_currentOrder = -1;
    return 0;
}

// Unloads the current order into its recipient, item by item. Mines and ammunition go in as far as
// there is room; an item with no fitting receiver marks the delivery as undelivered and stays on
// the order.
void CSupplyCarrier::DeliverSupplies()
{
    if (m_currentOrder < 0 || m_currentOrder >= m_orders.GetCount())
        return;
    CSupplyOrder& order = m_orders[m_currentOrder];
    CGameObject* recipient = order.recipient;
    if (recipient == nullptr)
        return;
    // Keeps the recipient alive to the end, since clearing it on the order may release the last
    // other reference.
    recipient->AddRef();
    CSupplyCenterLink& link = SupplyCenterLink::Get();
    bool undelivered = false;
    // The index advances only when the item stays, because a removal moves the next item into its
    // place.
    for (int32_t i = 0; i < order.items.GetCount();) {
        SSupplyItem& item = order.items[i];
        bool remove = false;
        // Slot code -1 means goods for the unit itself, either mines for a minelayer or a load for
        // a silo; other codes name a mounted weapon.
        if (item.slotCode == -1) {
            if (auto* layer = IsKind(recipient->GetClassId(), CMineLayer::kClassId)
                                  ? dynamic_cast<CMineLayer*>(recipient)
                                  : nullptr) {
                // The mines go in as far as the stock has room; the rest stays on the order.
                const int32_t room = layer->GetMissingMines();
                layer->AddMines(item.supplyType, std::min(item.count, room));
                if (item.count > room)
                    item.count -= room;
                else
                    remove = true;
            } else if (link.LoadSilo(recipient, item.supplyType) != 0) {
                remove = true;
            } else {
                undelivered = true;
            }
        } else {
            // Half the code is the mount's number, and an odd code means the object mounted on
            // that one. Code 4 is mount 2 itself; code 5 is the first object on mount 2.
            CGameObject* mounted = recipient->GetMountedObject(item.slotCode / 2, 0);
            if (mounted != nullptr && (item.slotCode & 1) != 0)
                mounted = mounted->GetMountedObject(0, 0);
            auto* weapon = mounted != nullptr && IsKind(mounted->GetClassId(), ClassId::Weapon)
                               ? static_cast<CWeapon*>(mounted)
                               : nullptr;
            if (weapon != nullptr) {
                // With a magazine of 20 holding 15 rounds, an item of 8 loads 5 and keeps 3. The
                // lower bound of 0 covers a weapon holding more than its magazine size.
                const int32_t room = std::max(weapon->GetMagazineSize() - weapon->GetRoundCount(), 0);
                weapon->LoadAmmo(item.supplyType, std::min(item.count, room));
                if (item.count > room)
                    item.count -= room;
                else
                    remove = true;
            } else {
                undelivered = true;
            }
        }
        if (remove)
            order.items.RemoveAt(i);
        else
            ++i;
    }
    if (m_loadingCenter != nullptr && m_loadingCenter->HasFlags(ObjectFlag::Alive))
        link.RemoveServedPair(m_loadingCenter, this, recipient);
    // What a full weapon could not take is given up with the delivery (the center planned it).
    if (!undelivered)
        for (SSupplyItem& item : order.items)
            item.count = 0;
    // The unit counts as visited even if something was undelivered: NextRecipient will not hand it
    // back, while the counts left on the order are still there for ClearOrders to refund.
    order.SetRecipient(nullptr);
    recipient->Release();
}

// Only looks the building up; the script must pass it to SetSupplyCenter to make it the carrier's
// center. The answer is null without an owner or when the building found is not alive.
CGameObject* CSupplyCarrier::FindNearestSupplyCenter()
{
    CWorldPlayer* owner = GetOwner();
    if (owner == nullptr)
        return nullptr;
    CGameObject* found = ActiveServices::Get().FindBuildingOfKind(owner, 3, GetPosition().TileX(),
                                                                   GetPosition().TileY());
    return found != nullptr && found->HasFlags(ObjectFlag::Alive) ? found : nullptr;
}

void CSupplyCarrier::AlertRecipient()
{
    CGameObject* recipient = CurrentRecipient();
    if (recipient == nullptr || recipient->GetPosition().Layer() != GetPosition().Layer())
        return;
    // A tile is 256 units wide, so the alert goes out within three tiles. A recipient that takes
    // no commands is passed over.
    if (SupplyDistance(recipient->GetPosition(), GetPosition()) < 768)
        if (auto* unit = dynamic_cast<CCommandable*>(recipient))
            unit->SendScriptEvent1(5, 60);
}

// Finds a tile from which a ground carrier can reach the object and returns its middle: tile 3
// gives 3 * 256 + 128 = 896. Only on layer 0 is the height taken from the ground. The output is
// untouched when no tile is found.
bool CSupplyCarrier::FindServicePlace(CGameObject* object, SMapPosition* out)
{
    STilePosition tile;
    if (FindApproachTileAt(*static_cast<CMapObject*>(object), GetPosition(), GetMovementClass(), tile) == 0)
        return false;
    out->x = uint16_t(tile.x * 256 + 128);
    out->y = uint16_t(tile.y * 256 + 128);
    out->z = tile.layer != 0 ? uint16_t(2048 | (tile.layer << kLayerShift))
                             : uint16_t(GetGroundHeightAt(tile.x, tile.y, 0) & 0x1FFF);
    return true;
}

// Stores the place and returns only its tile x, so y and layer have to be read from the stored
// place afterwards. Without a recipient or a reachable tile it is the carrier's own position.
int CSupplyCarrier::ComputeServicePlace()
{
    CGameObject* recipient = CurrentRecipient();
    if (recipient == nullptr)
        m_servicePlace = GetPosition();
    else if (IsFlying())
        recipient->GetTopPosition(&m_servicePlace);
    else if (!FindServicePlace(recipient, &m_servicePlace))
        m_servicePlace = GetPosition();
    return m_servicePlace.TileX();
}

// No current order answers 0, not lost. A current order whose recipient was cleared, even by a
// delivery, answers 1.
int CSupplyCarrier::IsRecipientLost()
{
    if (m_currentOrder < 0 || m_currentOrder >= m_orders.GetCount())
        return 0;
    return IsLiveRecipient(m_orders[m_currentOrder].recipient) ? 0 : 1;
}

// Besides being alive and placed, the recipient must still have the carrier's owner. A flying
// carrier also needs its top to be on layer 0.
int CSupplyCarrier::IsRecipientServable()
{
    CGameObject* recipient = CurrentRecipient();
    if (!IsLiveRecipient(recipient) || recipient->GetOwner() != GetOwner())
        return 0;
    if (IsFlying()) {
        SMapPosition top;
        recipient->GetTopPosition(&top);
        if (top.Layer() != 0)
            return 0;
    }
    return 1;
}

CGameObject* CSupplyCarrier::GetRecipient() { return CurrentRecipient(); }

int CSupplyCarrier::GetSupplyCenterTileX()
{
    // Refreshed on each call, so the y and layer read after it belong to the same destination.
    RefreshCenterTile();
    return m_centerTile.x;
}

int CSupplyCarrier::GetDockX()
{
    // Without a center the carrier's own position becomes the dock, so the script's home point is
    // wherever it stands now.
    if (m_center == nullptr)
        m_dockPosition = GetPosition();
    return m_dockPosition.TileX();
}

// Needs a valid current index as well as a recipient on some order. It does not ask whether that
// recipient is alive.
int CSupplyCarrier::HasOrders()
{
    if (m_currentOrder < 0 || m_currentOrder >= m_orders.GetCount())
        return 0;
    for (const CSupplyOrder& order : m_orders)
        if (order.recipient != nullptr)
            return 1;
    return 0;
}

// The range test relies on the numeric order of the state constants from Unfold to
// FoldThenApproach; a state inserted between them would count as serving.
int CSupplyCarrier::IsServing() const
{
    const int32_t s = GetState();
    return m_mode == kModeServing &&
                   (s == SupplyState::Approach || s == SupplyState::Align ||
                    (s >= SupplyState::Unfold && s <= SupplyState::FoldThenApproach))
               ? 1
               : 0;
}

// FoldThenApproach belongs to both questions, so the mode decides which of the two answers 1.
int CSupplyCarrier::IsDocking() const
{
    const int32_t s = GetState();
    return m_mode == kModeDocking && (s == SupplyState::Approach || s == SupplyState::Align ||
                                      s == SupplyState::Docked || s == SupplyState::FoldThenApproach)
               ? 1
               : 0;
}

// --- orders and states ---------------------------------------------------------------------------------

void CSupplyCarrier::LockTile(int lock) { SetHoldPosition(lock ? 0 : 1); }

// Common end of a run: the hold on the tile is lifted and the unit becomes idle, ready for the
// script's next order.
void CSupplyCarrier::End()
{
    LockTile(0);
    SetMoveState(CommandableState::Idle);
}

// Plays from the current frame to the rest frame, in the direction the template gives. With side
// frame 10, rest 20 and current frame 14 it takes 6 steps forward; with side frame 30, rest 20 and
// current frame 26 it takes 6 steps back, 0xFF being read as -1.
void CSupplyCarrier::StartReturnAnimation()
{
    const uint32_t restSide = uint32_t(GetTemplateValue(CarrierValue::RestSideFrame));
    const uint32_t rest = uint32_t(GetTemplateValue(CarrierValue::RestFrame));
    const int32_t frame = GetCounterByte(0);
    if (restSide < rest) {
        m_animationDirection = 1;
        m_animationSteps = int32_t(rest) - frame;
    } else {
        m_animationDirection = 0xFF;
        m_animationSteps = frame - int32_t(rest);
    }
}

// Answers false once no steps are left. A step towards a frame the mesh lacks is still counted, so
// the states waiting on it come to an end even without a mesh.
bool CSupplyCarrier::StepAnimation()
{
    if (m_animationSteps <= 0)
        return false;
    --m_animationSteps;
    const int frames = GetMesh() != nullptr ? GetMesh()->GetFrameCount() : 0;
    const int next = GetCounterByte(0) + int8_t(m_animationDirection);
    if (next >= 0 && next < frames)
        SetCounterByte(0, uint8_t(next));
    return true;
}

bool CSupplyCarrier::HasLiveOwnRecipient()
{
    for (const CSupplyOrder& order : m_orders)
        if (IsLiveRecipient(order.recipient) && order.recipient->GetOwner() == GetOwner())
            return true;
    return false;
}

// Winds a run down according to how far it got. A carrier that is unfolded must fold from its
// current frame before it ends, and one already folding just loses the approach that was to
// follow. Fold and the two ending states need no change.
void CSupplyCarrier::InterruptRun()
{
    switch (GetState()) {
    case SupplyState::Approach:
    case SupplyState::Docked:
        SetStateWord(SupplyState::Stop);
        break;
    case SupplyState::Align:
        SetStateWord(SupplyState::AlignThenEnd);
        break;
    case SupplyState::Unfold:
    case SupplyState::Unload:
        StartReturnAnimation();
        SetStateWord(SupplyState::Fold);
        break;
    case SupplyState::FoldThenApproach:
        SetStateWord(SupplyState::Fold);
        break;
    default:
        break;
    }
}

int CSupplyCarrier::ApplyOrder()
{
    const uint16_t order = GetOrder().command;
    const int32_t state = GetState();
    const bool ours = order == SupplyOrder::Dock || order == SupplyOrder::Serve;
    // Dock and Serve are handled here only from idle or from a run of the carrier. Another order
    // breaks off the run first and then goes to the base class.
    if (!ours || !(state == CommandableState::Idle || SupplyState::IsRun(state))) {
        if (SupplyState::IsRun(state))
            InterruptRun();
        return CUnit::ApplyOrder();
    }
    SUnitOrder taken;
    TakeOrder(&taken);
    // Neither order uses the target: docking works from the assigned center and serving from the
    // current order. The reference that came with the taken order is therefore given up at once.
    if (taken.target != nullptr)
        taken.target->Release();

    // Refuses an order in a way that fits the state: an unfolded carrier folds with its tile still
    // locked, another one goes idle at once. Either way the mode is cleared.
    auto failed = [&] {
        const int32_t s = GetState();
        if (s >= SupplyState::Unfold && s <= SupplyState::FoldThenApproach) {
            StartReturnAnimation();
            LockTile(1);
            SetStateWord(SupplyState::Fold);
        } else {
            LockTile(0);
            SetStateWord(CommandableState::Idle);
        }
        m_mode = kModeNone;
    };

    if (order == SupplyOrder::Dock) {
        // An index whose list holds no live recipient of the carrier's own side is stale and must
        // not block docking.
        if (m_currentOrder != -1 && !HasLiveOwnRecipient())
            m_currentOrder = -1;
        // While recipients remain, the Dock order is used up without effect.
        if (m_currentOrder != -1)
            return 1;
        const SMapPosition& own = GetPosition();
        const bool atDock = m_center != nullptr && own.TileX() == m_dockPosition.TileX() &&
                            own.TileY() == m_dockPosition.TileY() && own.Layer() == m_dockPosition.Layer();
        // The order does not drive to the dock; the script must have brought the carrier onto the
        // dock's tile and layer first.
        if (!atDock) {
            failed();
            return 1;
        }
        const bool docking = (m_mode == kModeDocking && state == SupplyState::Approach) ||
                             state == SupplyState::Align || state == SupplyState::Docked;
        if (!docking) {
            // An unfolded carrier has to fold before it may line up with the dock.
            if (state >= SupplyState::Unfold && state <= SupplyState::FoldThenApproach) {
                StartReturnAnimation();
                SetStateWord(SupplyState::FoldThenApproach);
            } else {
                SetStateWord(SupplyState::Approach);
            }
        }
        m_mode = kModeDocking;
        return 1;
    }

    // Serve the current recipient.
    if (m_currentOrder < 0 || m_currentOrder >= m_orders.GetCount())
        return 1;
    int height = 0;
    // As with docking, the carrier must already be at the recipient. A flying one keeps the height
    // found here for its approach.
    if (m_orders[m_currentOrder].recipient != nullptr && IsAtRecipient(&height)) {
        if (IsFlying())
            m_serviceHeight = uint16_t(height);
        const bool serving = (m_mode == kModeServing && state == SupplyState::Approach) ||
                             state == SupplyState::Align || state == SupplyState::Unfold ||
                             state == SupplyState::Unload || state == SupplyState::Fold;
        if (!serving) {
            // This state goes on to Approach by itself, so only its animation is set again.
            if (state == SupplyState::FoldThenApproach)
                StartReturnAnimation();
            else
                SetStateWord(SupplyState::Approach);
        }
        m_mode = kModeServing;
        return 1;
    }
    failed();
    return 1;
}

// The run is interrupted by state before the mode and both centers are cleared. The orders stay on
// the list.
void CSupplyCarrier::StopRoute()
{
    CUnit::StopRoute();
    InterruptRun();
    m_mode = kModeNone;
    SetCenter(nullptr);
    SetLoadingCenter(nullptr);
}

// The base class goes first, and this part runs only if it answers 0. A state that is not the
// carrier's own answers 0 in turn.
int CSupplyCarrier::UpdateState()
{
    if (CUnit::UpdateState())
        return 1;
    switch (GetState()) {
    case SupplyState::Approach: {
        // Docking uses the stored dock values; serving replaces them with a heading towards the
        // recipient, or the carrier's own rounded heading when flying, and with the service
        // height.
        int heading = m_dockHeading;
        int height = m_dockPosition.z;
        if (m_mode == kModeServing) {
            CGameObject* recipient = CurrentRecipient();
            if (IsFlying() || recipient == nullptr)
                heading = RoundTo32(GetHeading());
            else
                heading = RoundTo32(
                    HeadingToAt(*static_cast<CMapObject*>(recipient), GetPosition().TileX(), GetPosition().TileY()));
            if (auto* unit = dynamic_cast<CCommandable*>(recipient))
                unit->SendScriptEvent1(5, 30);
            height = m_serviceHeight;
        }
        // The mask matters for a dock heading taken from a landing point, which may be unrounded:
        // 0x4A becomes 0x40.
        SetMoveTargetAndPlan(heading & 0xE0, height, m_mode == kModeServing ? 1 : 0);
        SetStateWord(SupplyState::Align);
        return 1;
    }
    case SupplyState::Align: {
        // The carrier stays in this state until the move is finished, and only then locks the
        // tile.
        if (ContinueMove())
            return 1;
        if (IsFlying())
            ClearFlagBits(UnitFlag::SettleAtTarget);
        LockTile(1);
        if (m_mode == kModeDocking) {
            m_timer = 40;
            SetMoveState(SupplyState::Docked);
        } else {
            // The number sent grows with the carrier's animation: 15 frames give 90. A carrier
            // without a mesh counts as one frame.
            const int frames = GetMesh() != nullptr ? std::max(GetMesh()->GetFrameCount(), 1) : 1;
            if (auto* unit = dynamic_cast<CCommandable*>(CurrentRecipient()))
                unit->SendScriptEvent1(5, uint32_t(2 * frames + 60));
            m_animationDirection = 1;
            // Counted from the current frame, so unfolding that starts partway takes fewer steps.
            m_animationSteps = GetTemplateValue(CarrierValue::WorkFrame) - GetCounterByte(0);
            SetMoveState(SupplyState::Unfold);
        }
        return 1;
    }
    case SupplyState::AlignThenEnd:
        if (ContinueMove())
            return 1;
        LockTile(1);
        End();
        return 1;
    case SupplyState::Docked: {
        // Loading waits 40 ticks after docking. If the center is not working by then, the wait
        // starts over, so the carrier stays docked and asks again.
        if (m_timer > 0) {
            --m_timer;
            return 1;
        }
        CSupplyCenterLink& link = SupplyCenterLink::Get();
        if (m_center != nullptr && m_center->HasFlags(ObjectFlag::Alive)) {
            if (link.IsWorking(m_center) == 0) {
                m_timer = 40;
                return 1;
            }
            CGameObject* center = m_center;
            // Loading calls into the center, which may call back and change m_center; the local
            // reference keeps the building alive until it is stored as the loading center.
            center->AddRef();
            link.LoadCarrier(center, this);
            SetLoadingCenter(center);
            center->Release();
        } else {
            m_orders.RemoveAll();
            m_currentOrder = -1;
        }
        m_mode = kModeNone;
        End();
        return 1;
    }
    case SupplyState::Unfold:
        if (!StepAnimation()) {
            m_timer = 30;
            SetMoveState(SupplyState::Unload);
        }
        return 1;
    case SupplyState::Unload: {
        // The timer starts at 30, so thirty ticks only check that the recipient is still there and
        // the next one delivers. If the recipient moves away earlier, the carrier folds without
        // delivering and the order keeps its recipient, which NextRecipient then hands back.
        const int32_t before = m_timer--;
        int height = 0;
        if (before <= 0)
            DeliverSupplies();
        else if (IsAtRecipient(&height))
            return 1;
        StartReturnAnimation();
        SetMoveState(SupplyState::Fold);
        return 1;
    }
    case SupplyState::Fold:
        if (!StepAnimation())
            End();
        return 1;
    // The mode is kept through the folding, so Approach knows whether it is to dock or to serve.
    case SupplyState::FoldThenApproach:
        if (!StepAnimation())
            SetMoveState(SupplyState::Approach);
        return 1;
    // Clearing the mode here makes IsServing and IsDocking answer 0 from now on.
    case SupplyState::Stop:
        m_mode = kModeNone;
        End();
        return 1;
    default:
        return 0;
    }
}

namespace {
// Constructed during static initialisation, so no other code has to call it.
TClassRegistration<CSupplyCarrier> s_supplyCarrierRegistration;
} // namespace
