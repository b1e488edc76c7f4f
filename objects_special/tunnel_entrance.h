#pragma once
// CTunnelEntrance: the passive object at either end of a passage between the surface and the
// tunnel level. Entrances come in pairs: the surface end on layer 0 and the tunnel end on the same
// tile of layer 1, made from records 0 and 1 of one record type whose templates carry the
// entrance flag (0x40) in the passive flag word. Placing one end links it with the end that
// already stands on the other layer, or makes that end from the other record and links the two.
// The ends hold each other (and the unit passing through) until they leave the world.
//
// A unit that walks into one end is taken off the map and comes out of the other: the ends open
// their doors (a surface end also runs its lift), pass the unit on and send it to the tile in
// front of the exit. Units reach an end through the same docking operations as a building's.
//
// An end that is removed (destroyed or taken away) kills the unit inside it and takes the other
// end with it.

#include "objects_passive/passive.h"

class CTunnelEntrance : public CPassive {
public:
    static constexpr CTypeMask kClassId = 0x80201;
    static constexpr uint32_t kEntranceFlag = 0x40;
    // Template value: the tunnel floor texture base an end placed in the tunnel layer digs
    // with; -1 digs nothing.
    static constexpr int kFloorTextureValue = 29;
    // Template value: the effect shown at the entry point of an end without a door as a unit
    // goes in (record 0 of its type) and comes out (record 1); -1 none.
    static constexpr int kPassageEffectValue = 32;

    ~CTunnelEntrance() override;
    uint32_t GetClassId() const override { return kClassId; }
    // After the passive part: state (4 bytes), partner (object reference), reserved partner
    // (4), carried unit (object reference), exit order pending (4), exit tile (3 x 2 bytes).
    int Load(CStream* stream) override;
    int Save(CStream* stream) override;
    // Refused (0) when an entrance stands on the tile and layer already. Otherwise placed as a
    // passive object; an entrance template is then linked with the end on the other layer, made
    // from the other record of its type when none stands there.
    int SetCellPosition(int tileX, int tileY, int layer, int heading, int flags) override;
    // The passive registration, then the entrance mark on the entry tile when linked.
    void RegisterId() override;
    // The passive stamp, then the entrance mark on the entry tile (cleared with value 0).
    void StampLayerField(int value, int tileX, int tileY, int layer, int heading) override;
    // The passive edges, then the passage from the entry tile toward the exit is opened again.
    void CloseFootprintEdges() override;
    // Lets go of the partner and the carried unit, then the passive step.
    void ReleaseLinks(int stage) override;
    void DropObjectLinks() override;
    // Switching off: the unit inside is destroyed (one off the map is first sent toward the exit
    // point); a partner that waited for this end goes back to idle, forgets this end and, while it
    // stands on the map, is deactivated too. Then the passive step.
    void OnRemoved(int killed) override;

    // The passage: world tick by state; entry (mesh point 46) and exit (47) points; the docking
    // operations that units ask, as a building's (DockStep codes included).
    int Tick(uint32_t tickFlags) override;
    // After loading: the unit the end holds has it as its dock again (one on its way out is
    // guided toward the exit).
    void AfterLoad() override;
    // A placed entrance can be under the pointer, so that a click on it orders the selected units
    // into it (its own cursor situation).
    int IsSelectable() override { return HasFlags(ObjectFlag::Placed) && IsEntrance() ? 1 : 0; }
    void GetEntryPoint(SMapPosition* out, int* heading) override;
    void GetExitPoint(SMapPosition* out, int* heading) override;
    int DockStep(CGameObject* unit, int a, int b) override;
    // As a passage object for path finding: an end leads to its partner, and the partner is the
    // one object that leads to it; a partner that has left the map leads nowhere.
    CGameObject* GetPassageExit() override;
    void CollectPassageEntrances(CGameObjectRefArray& entrances) override;
    // 1 the unit is taken, -1 it waits (a door opens), 0 refused.
    int CanDock(CGameObject* unit);
    // The unit reached the entry point.
    void TakeUnitIn(CGameObject* unit);
    // The unit reached the exit point: it is sent on to the exit tile when it had no further order.
    void FinishPassage(CGameObject* unit);
    // The unit gave up on the way: the ends are free again.
    void AbortPassage();
    void RemarkPassage();

    static constexpr int32_t kIdle = 0;
    static constexpr int32_t kOpening = 1;
    static constexpr int32_t kTaking = 2;
    static constexpr int32_t kPassing = 3;
    static constexpr int32_t kArriving = 4;
    static constexpr int32_t kSending = 5;
    static constexpr int32_t kLeaving = 6;
    static constexpr int32_t kClosing = 7;
    static constexpr int32_t kReserved = 8;

    bool IsEntrance() const { return (PassiveFlags() & kEntranceFlag) != 0; }
    CGameObject* GetCarried() const { return m_carried; }
    const int16_t* GetExitTile() const { return m_exitTile; }
    int32_t IsPartnerReserved() const { return m_reservedPartner; }
    CTunnelEntrance* GetPartner() const { return m_partner; }
    int32_t GetTunnelState() const { return m_tunnelState; }

private:
    void LinkPartner(CTunnelEntrance* partner);
    void SetCarried(CGameObject* unit);
    int DoorFrames() const;
    // The free tile in front of the exit point (searched along the tunnel on layer 1).
    void FindExitTile();
    // The tunnel floor around an end placed in the tunnel layer.
    void DigFloor(int tileX, int tileY, int heading);
    void MarkEntryTile(bool set);
    void MakePassageEffect(int record, CGameObject* unit);
    void TickLift();
    void DropLinks();

    int32_t m_tunnelState = 0;
    CTunnelEntrance* m_partner = nullptr; // counted
    int32_t m_reservedPartner = 0;
    CGameObject* m_carried = nullptr; // counted
    int32_t m_exitOrderPending = 0;
    int16_t m_exitTile[3] = {-1, -1, -1};
};

// The entrance (class and entrance flag) standing on the tile and layer, other than `excluded`;
// null when there is none. No reference is taken: the cell lists keep it.
CTunnelEntrance* FindTunnelEntrance(int tileX, int tileY, int layer, const CGameObject* excluded);
