#pragma once
// CDeliveryLifter: a flying lifter that the player code makes for one errand. It enters the
// world 18 tiles away from the place of the errand, brings a unit there (or collects one),
// flies back out to where it entered and is removed, settling the player's accounts on the way
// out. The errand is a queue of ordinary commands for the lifter's script: the lift command at
// the place, then command 8 to the entry tile. Once the lifter hovers over its entry tile while
// command 8 runs, the errand ends.
//
// While a lifter flies, a stuck watch counts its ticks in the align state (44): at 400 and every
// 40th tick after it clears flight levels of its tile that no unit holds any more, and at 1200
// it gives up the lift action. A unit it still carries then is put down rather than lost: on
// the tile under the lifter when the unit may stand there, else on the nearest tile that is free
// for it.
//
// Modes 2 to 4 (building deliveries) are part of the saved form; the lifter carries them through
// a saved game but starts no building errand itself.

#include <cstdint>

#include "units/lifter/lifter_unit.h"

namespace DeliveryMode {
constexpr int32_t Unset = -1;
constexpr int32_t DeliverUnit = 0;
constexpr int32_t CollectUnit = 1;
constexpr int32_t DeliverBuilding = 2;
constexpr int32_t DeliverExtension = 3;
constexpr int32_t CollectBuilding = 4;
constexpr bool IsBuildingMode(int32_t mode) { return mode < DeliverUnit || mode > CollectUnit; }
} // namespace DeliveryMode

// Where a unit is delivered to: destination tile and heading, the unit, the direction the
// lifter comes from (256 steps a turn) and the building the unit is sent on to (may be null).
struct SUnitDeliveryRecord {
    int x = 0;
    int y = 0;
    int layer = 0;
    int heading = 0;
    CGameObject* unit = nullptr;
    int direction = 0;
    CGameObject* building = nullptr;
};

class CDeliveryLifter : public CLifterUnit {
public:
    static constexpr CTypeMask kClassId = 0x24300101;
    // The lifter enters this far (1/256 tile) from the place of its errand.
    static constexpr int kEntryDistance = 4608;
    static constexpr int kMarkers = 6;
    static constexpr int32_t kGiveUpTicks = 1200;
    static constexpr int32_t kStaleLevelsFrom = 400;
    static constexpr int32_t kStaleLevelsPeriod = 40;
    // How far (tiles) a lifter that gave up looks for a tile to put its unit down on.
    static constexpr int kGiveUpPutDownRadius = 16;

    CDeliveryLifter() = default;
    ~CDeliveryLifter() override;

    uint32_t GetClassId() const override { return kClassId; }
    // Saved after the lifter part: mode (u32), target object (reference), destination (3 x u32),
    // destination heading (byte), drop tile (3 x u32), drop height (u32), entry tile (3 x u16),
    // markers present (u32), six markers (references), stuck counter (u32).
    int Load(CStream* stream) override;
    int Save(CStream* stream) override;
    void DropObjectLinks() override;
    // ForwardToMounts: the target object goes first.
    void ReleaseLinks(int stage) override;
    // The lifter leaves its world: an errand not yet settled is cancelled first, so that the
    // player gets its delivery slot back and a carried unit leaves its owner's counts.
    void OnStage(int stage) override;
    // A delivery lifter does not change sides: it destroys itself.
    void ChangeOwner(CWorldPlayer* owner) override;
    int UpdateState() override;
    int CountsTowardLimits() override { return 0; }
    int GetLiftHeading(int tileX, int tileY, int layer, CGameObject* object) override;
    void PutDownCarried(int flag) override;
    // Collecting, only units of the lifter's owner standing on layer 0 that want to be stored.
    int AcceptsLoad(CGameObject* object) override;

    // --- the errands, for the player code -----------------------------------------------------------
    // Always 1: the unit is put into the hook and the lifter enters the world.
    int StartUnitDelivery(const SUnitDeliveryRecord& record);
    int StartUnitCollection(CGameObject* unit, int direction);
    // Straight distance (1/256 tile) from the lifter to the centre of its entry tile.
    int32_t GetDistanceToEntry();
    // The length of the errand (tiles between destination and entry tile, << 8) and the entry
    // distance.
    void GetErrandLength(int32_t* length, int32_t* entryDistance) const;
    // Collecting: the carried unit's recycling value goes to the player.
    void CashInCollectedLoad();
    // The lifter's world is removed with its owner's world player: a collected load is cashed in
    // and the errand counts as ended, so that nothing settles it again when the lifter goes with
    // the world (the player frees the delivery slot itself). The delivery mode; Unset when the
    // errand had ended already.
    int32_t SettleOnWorldRemoval();
    // The end of command 8: settles the errand and removes the lifter.
    void OnSpecialDestinationReached();

    int32_t GetDeliveryMode() const { return m_deliveryMode; }
    CGameObject* GetTargetObject() const { return m_targetObject; }
    const STilePlace& GetEntryTile() const { return m_entry; }
    int32_t GetStuckCounter() const { return m_stuckCounter; }
    int32_t GetDestinationX() const { return m_destination[0]; }
    int32_t GetDestinationY() const { return m_destination[1]; }
    int32_t GetDestinationLayer() const { return m_destination[2]; }
    int GetDestinationHeading() const { return m_destinationHeading; }
    // Clears the flight levels 0 .. n-1 of the lifter's tile (n: the lowest level it holds) that
    // are marked but held by no flying unit on the tile; nothing once it has landed.
    void ClearStaleAltitudeSlots();

private:
    template <class Walk>
    void TransferFields(Walk& walk);
    void SetTargetObject(CGameObject* object);
    void ReleaseMarkers();
    // The entry tile, the placement in the air facing the place, the delivery-lifter list and
    // the first sight; false when the lifter found no place in the air.
    bool Enter(int referenceX, int referenceY, int direction);
    // The command queue of an errand: the lift command at the place, then back to the entry tile.
    void QueueErrand(uint16_t liftCommand, int x, int y, int layer, CGameObject* target);
    // The player learns that the unit errand ended (its delivery slot is freed after the way out).
    void EndUnitErrand();
    void CancelErrand();
    void PayRecyclingValue(CGameObject* load);
    // The stuck watch gave up: a carried unit goes down under the lifter or on the nearest free
    // tile (a delivered one joins its owner as on an ordinary put-down). The lifter keeps it only
    // when no tile within kGiveUpPutDownRadius takes it.
    void PutDownOnGivingUp();

    int32_t m_deliveryMode = DeliveryMode::Unset;
    CGameObject* m_targetObject = nullptr; // counted
    int32_t m_destination[3] = {};
    uint8_t m_destinationHeading = 0;
    int32_t m_dropTile[3] = {};
    int32_t m_dropHeight = 0;
    STilePlace m_entry;
    int32_t m_markersPresent = 0;
    CGameObject* m_markers[kMarkers] = {}; // counted
    int32_t m_stuckCounter = 0;
    // Not saved: the errand was settled (or cancelled) and the player told.
    bool m_errandEnded = false;
};
