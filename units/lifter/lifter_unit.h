#pragma once
// CLifterUnit: a unit that picks up one other unit (or, for the delivery lifters, a building)
// with the holding equipment mounted on it, carries it, and puts it down on a tile or drops it
// from the air. Flying lifters (movement classes 3 to 5) hover over the target tile and change
// their height until the hook reaches the load; they may also drop the load from the air. Ground
// lifters stand on a tile next to the target (not diagonally), turn to face it and lower the hook.
//
// The unit's script moves it next to the place and then gives one of the lift orders 23 (pick
// up), 24 (put down) or 25 (drop); the lifter takes an order only when it already stands where
// the order needs it, and then runs its lift states 43 to 52:
//
//   43 start: choose the load, turn (and change height) -> 44 align -> 46 wait for the load
//   (ground pick-up) -> 47 lower the hook -> 48 grab / 49 put down / 50 drop -> 51 raise the
//   hook -> idle. 45 and 52 end an action cancelled before the hook moved.
//
// The carried object is not stored in the lifter: it is whatever the hook holds. A put-down
// reserves its target tile (the tile layer's occupant field set to 1) until the action ends.

#include <cstdint>

#include "units/lifter/holding_equipment.h"
#include "units/unit.h"

namespace LifterOrder {
constexpr uint16_t PickUp = 23;
constexpr uint16_t PutDown = 24;
constexpr uint16_t Drop = 25;
constexpr bool IsLift(uint16_t order) { return order >= PickUp && order <= Drop; }
} // namespace LifterOrder

namespace LifterState {
constexpr int32_t Start = 43;
constexpr int32_t Align = 44;
constexpr int32_t AlignThenEnd = 45;
constexpr int32_t WaitLoad = 46;
constexpr int32_t Lower = 47;
constexpr int32_t Grab = 48;
constexpr int32_t Release = 49;
constexpr int32_t DropHere = 50;
constexpr int32_t Raise = 51;
constexpr int32_t End = 52;
constexpr bool IsLift(int32_t state) { return state >= Start && state <= End; }
} // namespace LifterState

namespace LifterMode {
constexpr int32_t None = 0;
constexpr int32_t PickUp = 1;
constexpr int32_t PutDown = 2;
constexpr int32_t Drop = 3;
} // namespace LifterMode

// Object flag bits a lifter sets on what it carries and on itself.
namespace LiftFlag {
constexpr uint32_t Carried = 0x4000000;
constexpr uint32_t InUnitList = 0x10000000;
constexpr uint32_t Changed = 0x200 | 0x400; // the change bits the interface reads
constexpr uint32_t Free = 0x8;              // a unit whose state does not keep it from being taken
constexpr uint32_t Busy = 0x800;
} // namespace LiftFlag

// The layer of an unset mark.
constexpr uint16_t kUnsetMarkLayer = 0xFFFF;

class CLifterUnit : public CUnit {
public:
    static constexpr CTypeMask kClassId = 0x4300101;
    // The pointer-kind entries a free lifter offers to the interface, and their kind.
    static constexpr int32_t kLiftPointerKind = 15;

    CLifterUnit() = default;
    ~CLifterUnit() override;

    uint32_t GetClassId() const override { return kClassId; }
    // Saved after the unit part: holder (reference), mode (u32), target, first mark and second
    // mark (3 x u16 each), reserved (u32), reserved tile (3 x u16).
    int Load(CStream* stream) override;
    int Save(CStream* stream) override;
    void DropObjectLinks() override;
    // The unit's set-up; the answer is 0 or 1.
    int InitFromTemplate(int32_t templateRef) override;
    // Created from a design: the hook is found among the mounts, then the commandable's set-up.
    const CUnitDesign* ApplyDesign(const CUnitDesign* design) override;
    // ForwardToMounts: the carried object is told as well, then the unit base.
    void ReleaseLinks(int stage) override;
    void OnWorldRemoved(CWorld* world) override;
    void OnStage(int stage) override;
    int SetOwner(CWorldPlayer* owner) override;
    void ChangeOwner(CWorldPlayer* owner) override;
    // The unit's registration; a reservation held when saved marks its tile again.
    void RegisterId() override;
    void AdjustCommandStates(int32_t* states) override;
    int UpdateState() override;
    int ApplyOrder() override;
    void StopRoute() override;
    int IsCommandAvailable(int command) override;
    // 1 for flying lifters.
    int IsAirborne() const { return IsAirUnit(); }
    // 3 while carrying, else 1.
    int GetCarryState() { return IsCarrying() != 0 ? 3 : 1; }
    // A flying lifter's band of flight levels is wider while a load hangs below it: the carry
    // state is its radius, and taking or leaving a load re-marks the band.
    int GetLevelRadius() override { return GetCarryState(); }

    // --- the hook and the load ------------------------------------------------------------------------
    // Looks the hook up among the four mounts (or the objects mounted on them); the first found
    // becomes the holder. Nothing changes when there is none.
    void FindHoldingEquipment();
    CHoldingEquipment* GetHolder() const { return m_holder; }
    CGameObject* GetCarriedObject() const;
    // The lift action under way ends: by the state it goes to 52, 45 or 51 (raising the hook);
    // with clearMode the mode goes too. The state is written without applying an order.
    void CancelLiftAction(int clearMode);
    // The load leaves its owner's accounts (the player code calls it).
    void ForgetCarriedObject();
    // Into and out of the hook for the delivery lifters: the change bits are set as well.
    void HoldObject(CGameObject* object);
    CGameObject* UnholdObject();

    // --- lifting operations (the delivery lifter replaces some) ---------------------------------------
    virtual int GetLiftHeading(int tileX, int tileY, int layer, CGameObject* object);
    virtual int GetLiftHeight(int tileX, int tileY, int layer, CGameObject* object);
    virtual void SetTileReservation(int tileX, int tileY, int layer, int on);
    virtual int IsTileFreeForLoad(int tileX, int tileY, int layer, int firstGroup, int secondGroup);
    // The unit standing exactly on the tile, with a reference for the caller; null when none.
    virtual CGameObject* FindLiftableAt(int tileX, int tileY, int layer);
    // Drops the load at the lifter's own position.
    virtual void ReleaseCarried();
    // 1 when the object was taken, 0 when not (yet).
    virtual int TakeObject(CGameObject* object);
    // Puts the load down on the target tile; flag 1 also enters it into its owner's unit list.
    virtual void PutDownCarried(int flag);
    // Drops the load at the lifter's own position, lowered by the hook's carry height.
    virtual void ReleaseCarriedLowered();

    // --- script operations ------------------------------------------------------------------------------
    virtual int AcceptsLoad(CGameObject* object) { return object != nullptr ? 1 : 0; }
    void ClearFirstMark() { m_firstMark = {0, 0, kUnsetMarkLayer}; }
    void ClearSecondMark() { m_secondMark = {0, 0, kUnsetMarkLayer}; }
    void SetFirstMark(int tileX, int tileY, int layer);
    void SetSecondMark(int tileX, int tileY, int layer);
    virtual int FindPutDownPlace(int tileX, int tileY, int layer, int radius);
    virtual int CanPickUpAt(int tileX, int tileY, int layer);
    virtual int CanPutDownAt(int tileX, int tileY, int layer);
    int IsCarrying() const { return GetCarriedObject() != nullptr ? 1 : 0; }
    int HoldsObject() const override { return IsCarrying(); }
    int IsDropping() const;
    int IsPuttingDown() const;
    int IsPickingUp() const;
    // The lift orders with their tile; positions outside the world are ignored.
    void OrderLift(uint16_t order, int tileX, int tileY, int layer);

    // --- fields -----------------------------------------------------------------------------------------
    int32_t GetMode() const { return m_mode; }
    const STilePlace& GetTarget() const { return m_target; }
    const STilePlace& GetFirstMark() const { return m_firstMark; }
    const STilePlace& GetSecondMark() const { return m_secondMark; }
    int32_t IsReserved() const { return m_reserved; }
    const STilePlace& GetReservedTile() const { return m_reservedTile; }

    // Whether an object found on a tile is a unit that a lifter may take, and the two extra tests
    // some steps make.
    static bool IsLiftableUnit(CGameObject* object);
    static bool IsSettled(CGameObject* object);
    static bool IsFree(CGameObject* object);

protected:
    // The lift action ends: mode 0, own tile released, reservation released, idle.
    void EndLift();
    // The tile a put-down puts the load on.
    void SetLiftTarget(const STilePlace& place) { m_target = place; }
    // The lifter stands on (flying) or next to (ground) the tile on its layer.
    bool StandsAt(int tileX, int tileY, int layer);
    // Sends script event 5 (wait n ticks) to a liftable unit on the target.
    void TellLoadToWait(CGameObject* load, int ticks);
    // Stands (0) or lets its tile go (1).
    void SetPlaceLock(int release) { SetHoldPosition(release); }
    // The first steps shared by putting down and dropping: the load taken out of the hook, its
    // flags and visibility; null when nothing is carried.
    CGameObject* TakeLoadOut();
    // The heading of a load leaving the hook: its relative heading plus the lifter's, rounded.
    int LoadWorldHeading(CGameObject* load);
    // Puts a load into the air at the lifter's position, lowered by `lower` height units.
    void DropLoad(int lower);
    void StartLift();
    void StartRaising();
    // The carried object's position follows the lifter's while it moves.
    void FollowWithLoad();

private:
    template <class Walk>
    void TransferFields(Walk& walk);
    void SetHolder(CHoldingEquipment* holder);

    CHoldingEquipment* m_holder = nullptr;
    int32_t m_mode = LifterMode::None;
    STilePlace m_target;
    STilePlace m_firstMark{0, 0, kUnsetMarkLayer};
    STilePlace m_secondMark{0, 0, kUnsetMarkLayer};
    int32_t m_reserved = 0;
    STilePlace m_reservedTile;
};

// The found place of FindPutDownPlace, shared by all lifters (zero at program start).
STilePlace& FoundPutDownPlace();
