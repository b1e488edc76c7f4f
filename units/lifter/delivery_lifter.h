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
// for it. A building still in the hook is flown out, and its errand fails when the lifter leaves.
//
// Modes 2 to 4 are the building errands: a new building (or the construction site that stands
// for it) is flown in and set down, or a building waiting to be lifted away is collected. While
// a new building hangs in the hook, the lifter lists itself through cell markers in the cells
// that the building will cover at its destination, and the building keeps its footprint there
// reserved. The buildings are reached through LifterBuildings (units/lifter/lifter_buildings.h).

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
    // --- building modes: the lifting operations and script tests of the lifter are replaced -----
    int GetLiftHeight(int tileX, int tileY, int layer, CGameObject* object) override;
    void SetTileReservation(int tileX, int tileY, int layer, int on) override;
    int IsTileFreeForLoad(int tileX, int tileY, int layer, int firstGroup, int secondGroup) override;
    CGameObject* FindLiftableAt(int tileX, int tileY, int layer) override;
    void ReleaseCarried() override;
    int TakeObject(CGameObject* object) override;
    void ReleaseCarriedLowered() override;
    int FindPutDownPlace(int tileX, int tileY, int layer, int radius) override;
    int CanPickUpAt(int tileX, int tileY, int layer) override;
    int CanPutDownAt(int tileX, int tileY, int layer) override;
    // The unit's registration; in building modes the carried building's too.
    void RegisterId() override;
    // While markers stand for the carried building, the building's edges are the lifter's.
    void CloseFootprintEdges() override;
    int CountsAsTileOccupant(int includePieces) override;
    // With markers: the marker's position in that cell (0 when none stands there).
    int GetPositionInCell(SMapPosition* out, int cellX, int cellY) override;
    // Collecting, only units of the lifter's owner standing on layer 0 that want to be stored.
    int AcceptsLoad(CGameObject* object) override;

    // --- the errands, for the player code -----------------------------------------------------------
    // Always 1: the unit is put into the hook and the lifter enters the world.
    int StartUnitDelivery(const SUnitDeliveryRecord& record);
    int StartUnitCollection(CGameObject* unit, int direction);
    // A building errand to tile (x, y): a new building of the template (its limit group holds
    // `limitWeight` for it), the extension of a given parent building (building and template), or
    // the collection of a given building (template -1). 1 when it starts; 0 when there is nothing
    // to deliver or the destination does not take the building (the owner's computer player is
    // told of the failed site when reportFailure is set).
    int StartBuildingDelivery(int x, int y, int layer, int heading, int32_t templateRef, int32_t limitWeight,
                              CGameObject* building, int direction, int reportFailure);
    // Whether the destination takes the object (a site: its building): the parent's extension
    // test with a target object, else the building's placement test.
    int CanDeliverAt(CGameObject* object);
    // Markers for the cells the carried building covers when put down at tile (x, y) with the
    // heading (those already standing go first); at most six.
    void MarkLoadCells(int x, int y, int heading);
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
    int32_t GetDropTileX() const { return m_dropTile[0]; }
    int32_t GetDropTileY() const { return m_dropTile[1]; }
    int32_t GetDropTileLayer() const { return m_dropTile[2]; }
    int32_t GetDropHeight() const { return m_dropHeight; }
    int32_t AreMarkersPresent() const { return m_markersPresent; }
    CGameObject* GetMarker(int index) const { return index >= 0 && index < kMarkers ? m_markers[index] : nullptr; }
    // Clears the flight levels 0 .. n-1 of the lifter's tile (n: the lowest level it holds) that
    // are marked but held by no flying unit on the tile; nothing once it has landed.
    void ClearStaleAltitudeSlots();

private:
    template <class Walk>
    void TransferFields(Walk& walk);
    void SetTargetObject(CGameObject* object);
    // Releases the markers, last first: their holder link goes; with leaveCells they also leave
    // their cells (destruction and loading keep the cells as they are).
    void ReleaseMarkers(bool leaveCells = false);
    // The markers leave their cells and are released.
    void DropMarkers() { ReleaseMarkers(true); }
    // A marker for the lifter in the cell of tile (x, y) unless one stands there; false when none
    // could be made.
    bool AddMarker(int tileX, int tileY, int layer);
    // The markers of a footprint anchored at tile (x, y): the base cell and its neighbour cells.
    void MarkFootprintCells(CGameObject* shape, int tileX, int tileY, int heading, int layer);
    bool IsDestination(int tileX, int tileY, int layer) const;
    // The template an order of the carried building is known by: a site's building's (-1 without
    // one), else the load's own.
    int32_t SettlingTemplateOf(CGameObject* load);
    void SettleOrder(int success, int32_t templateRef, CGameObject* object);
    // The building errand failed or was cut short: the order is settled as failed and the
    // computer player told; the target object goes.
    void SettleFailedBuildingErrand();
    // The lifter's way out of a building errand begins: the player frees the delivery slot after it.
    void EndBuildingErrand();
    // A new building still in the hook goes back: its reservation is given up and it is let go.
    void GiveUpCarriedBuilding();
    void PayBuildingRecyclingValue(CGameObject* load);
    // The building modes' put-down: the new building (or its site) is set down at the destination.
    void PutDownBuilding(int flag);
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
