#pragma once
// CSupplyCarrier: the unit that carries ammunition, missiles and mines from a supply center to
// the units and buildings assigned to it. It docks at its supply center (order 19), where the
// center loads it with supply orders (ClearOrders, AddOrder, StartOrders); its script then drives
// it to each recipient in the planned order and gives order 20, which unfolds the carrier, hands
// the goods over and folds it again (states 25 to 33). A flying carrier hovers over the
// recipient's top point; a ground carrier stands on a free tile next to it.
//
// Whatever the carrier cannot deliver goes back: its recipients are handed back to the supply
// center that loaded them (or to the owner's own list), and ClearOrders pays the goods back.

#include <cstdint>

#include "core/containers/dyn_array.h"
#include "units/unit.h"

class CStream;
class CRefPersistent;

// One item of an order: the slot code (-1 the recipient itself, else 2 x mount index, + 1 for
// the object mounted on that mount), the supply type and the count.
struct SSupplyItem {
    int32_t slotCode = 0;
    int32_t supplyType = -1;
    int32_t count = 0;
};

using CSupplyItemArray = CDynArray<SSupplyItem>;

// One supply order: the recipient (counted), its priority, its request tick and its items.
struct CSupplyOrder {
    CGameObject* recipient = nullptr;
    int32_t priority = 0;
    int32_t requestTick = 0;
    CSupplyItemArray items;

    CSupplyOrder() = default;
    CSupplyOrder(const CSupplyOrder&) = delete;
    CSupplyOrder& operator=(const CSupplyOrder&) = delete;
    ~CSupplyOrder() { SetRecipient(nullptr); }
    void SetRecipient(CGameObject* object);
    // The sum of the item counts.
    int32_t CountPieces() const;
    void SwapWith(CSupplyOrder& other) noexcept;
};

class CSupplyOrderList : public CDynArray<CSupplyOrder> {
public:
    // The stream form: count, grow step, then per order: recipient reference, priority, request
    // tick, items as count, grow step and per item: slot code, supply type (by record name),
    // count. Reading first empties the list; a grow step of -1 keeps the current one.
    int Save(CStream& stream) const;
    int Load(CStream& stream, const CRefPersistent* holder);
    // Appends a copy of the order (the recipient gets its own reference).
    void Append(const CSupplyOrder& order);
};

// States of the carrier's run.
namespace SupplyState {
constexpr int32_t Approach = 25;
constexpr int32_t Align = 26;
constexpr int32_t AlignThenEnd = 27;
constexpr int32_t Docked = 28;
constexpr int32_t Unfold = 29;
constexpr int32_t Unload = 30;
constexpr int32_t Fold = 31;
constexpr int32_t FoldThenApproach = 32;
constexpr int32_t Stop = 33;
constexpr bool IsRun(int32_t state) { return state >= Approach && state <= Stop; }
} // namespace SupplyState

namespace SupplyOrder {
constexpr uint16_t Dock = 19;
constexpr uint16_t Serve = 20;
} // namespace SupplyOrder

// Template values of the carrier.
namespace CarrierValue {
constexpr int Capacity = 56;
constexpr int WorkFrame = 58;
constexpr int RestSideFrame = 59;
constexpr int RestFrame = 60;
} // namespace CarrierValue

class CSupplyCarrier : public CUnit {
public:
    static constexpr CTypeMask kClassId = 0x700101;
    static constexpr uint8_t kModeNone = 0;
    static constexpr uint8_t kModeDocking = 1;
    static constexpr uint8_t kModeServing = 2;
    // Script event that asks the carrier's script whether it is free for a supply center.
    static constexpr int kEventAskFree = 9;
    // One step of priority outweighs three tiles of distance in the route plan.
    static constexpr int32_t kPriorityWeight = 768;

    CSupplyCarrier();
    ~CSupplyCarrier() override;

    uint32_t GetClassId() const override { return kClassId; }
    int Load(CStream* stream) override;
    int Save(CStream* stream) override;
    void DropObjectLinks() override;
    void ReleaseLinks(int stage) override;
    void OnWorldRemoved(CWorld* world) override;
    void OnStage(int stage) override;
    void ChangeOwner(CWorldPlayer* owner) override;
    int UpdateState() override;
    int ApplyOrder() override;
    void StopRoute() override;

    // --- for the supply center ----------------------------------------------------------------------
    // Hands every recipient back and refunds every item; the list empties. *capacity the full one.
    void ClearOrders(int32_t* capacity);
    // 1 when the order fits (load + amount within capacity); *free the room left either way.
    int AddOrder(const CSupplyOrder& order, int32_t amount, int32_t* free);
    // Plans the route; the first recipient becomes current (-1 with no orders).
    void StartOrders();
    // The script's answer to event 9 with the center: non-zero when the carrier is free for it.
    int AskScript(CGameObject* center);

    // --- for the script ------------------------------------------------------------------------------
    // 1 when the building is (now) the carrier's supply center; 0 for anything but a supply center
    // of the carrier's player.
    int SetSupplyCenter(CGameObject* building);
    // Hands every recipient back (no refund) and empties the list.
    void CancelOrders();
    // 1 when the carrier stands (hovers) where it can serve the current recipient; *height the
    // hover height for a flying carrier.
    int IsAtRecipient(int* height);
    // The next order becomes current; 1 when there is one.
    int NextRecipient();
    // Orders the list nearest first (priority weighed in) from the carrier's position.
    void PlanRoute();
    // Hands the current order's goods over.
    void DeliverSupplies();

    // The script operations of the supply-carrier script type.
    CGameObject* FindNearestSupplyCenter();
    void AlertRecipient();
    int ComputeServicePlace();
    // The place the last ComputeServicePlace found, which the script reads after it.
    const SMapPosition& ServicePlace() const { return m_servicePlace; }
    int IsRecipientLost();
    int IsRecipientServable();
    CGameObject* GetRecipient();
    int GetSupplyCenterTileX();
    const SMapPosition& GetSupplyCenterTile() const { return m_centerTile; }
    int GetDockX();
    const SMapPosition& GetDockPosition() const { return m_dockPosition; }
    int HasOrders();
    int IsServing() const;
    int IsDocking() const;

    // --- fields ------------------------------------------------------------------------------------
    CGameObject* GetSupplyCenter() const { return m_center; }
    CGameObject* GetLoadingCenter() const { return m_loadingCenter; }
    CSupplyOrderList& Orders() { return m_orders; }
    int32_t GetCurrentOrder() const { return m_currentOrder; }
    int32_t GetLoad() const { return m_load; }
    uint8_t GetMode() const { return m_mode; }
    int32_t GetTimer() const { return m_timer; }
    int32_t GetCapacity() const { return GetTemplateValue(CarrierValue::Capacity); }
    uint8_t GetDockHeading() const { return m_dockHeading; }
    bool IsFlying() const { return IsAirUnit() != 0; }

private:
    template <class T>
    static void Hold(T*& slot, T* object)
    {
        if (object != nullptr)
            object->AddRef();
        T* old = slot;
        slot = object;
        if (old != nullptr)
            old->Release();
    }
    void SetCenter(CGameObject* center) { Hold(m_center, center); }
    void SetLoadingCenter(CGameObject* center) { Hold(m_loadingCenter, center); }
    // Hands the recipient of one order back to the loading center (or the owner's list).
    void HandBack(CSupplyOrder& order);
    bool IsLiveRecipient(CGameObject* recipient) const;
    bool HasLiveOwnRecipient();
    // The return animation toward the rest frame.
    void StartReturnAnimation();
    // One frame step of an animation; false when no steps remain.
    bool StepAnimation();
    // Unlocks the own tile and goes idle (state 0).
    void End();
    // The state change of an interrupted run (without order dispatch).
    void InterruptRun();
    void LockTile(int lock);
    CGameObject* CurrentRecipient();
    // The free service tile next to the object for the carrier's movement kind, as a position
    // (tile centre; z 2048 on a raised layer, else the ground height); false when there is none.
    bool FindServicePlace(CGameObject* object, SMapPosition* out);
    // The recipient's top point lies on the carrier's tile and layer.
    bool HoversOverRecipient(CGameObject* recipient, SMapPosition* top);
    void RefreshCenterTile();

    CGameObject* m_center = nullptr;
    SMapPosition m_dockPosition;
    uint8_t m_dockHeading = 0;
    uint16_t m_reservedWord = 0;
    SMapPosition m_centerTile;
    CGameObject* m_loadingCenter = nullptr;
    CSupplyOrderList m_orders;
    int32_t m_currentOrder = -1;
    int32_t m_load = 0;
    uint8_t m_mode = kModeNone;
    int32_t m_timer = 0;
    int32_t m_animationSteps = 0;
    uint8_t m_animationDirection = 1;
    uint16_t m_serviceHeight = 0;
    SMapPosition m_servicePlace;          // not saved: read by the script in the call that asked for it
};

// The distance estimate of the supply bookkeeping (1/256 tile): the larger difference plus half
// the smaller.
int32_t SupplyDistance(const SMapPosition& a, const SMapPosition& b);
