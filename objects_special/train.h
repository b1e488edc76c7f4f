#pragma once
// CTrain: one car of a train. A car is a passive object that stands on railroad pieces (passive
// objects whose record carries the track-piece flag) on a track axis, marks the tiles of its
// footprint, and couples with the cars standing end to end with it on the same axis: the low
// neighbour on the side of smaller coordinates, the high neighbour on the other side, each link a
// counted reference in both directions. A chain of coupled cars is a train; an engine car at the
// front of a chain drives the whole chain (train_movement.cpp): it starts, accelerates, looks
// ahead and brakes in time for the end of the track or its target, signals at crossings, hits
// what stands in its way, leaves the map at the world's edge and comes back later. A car that
// loses its track derails, slides on and falls until it destroys itself under the ground.
//
// The links of a chain form reference cycles; they are broken by the reference release
// (ReleaseLinks) when a car leaves for good, when its world closes, and when a train that waits
// off the map is dropped for good.
//
// Directions are used by quarter (heading / 64): 0 faces -y, 1 +x, 2 +y, 3 -x; the axis of a
// quarter is 0 (y) for quarters 0 and 2 and 1 (x) for 1 and 3.

#include <cstdint>
#include <string>

#include "objects_passive/passive.h"
#include "world/tiles/tile_rect.h"

class CWorld;

// Values of a car's record beyond the passive object's.
namespace TrainValue {
constexpr int MaxSpeed = 29;  // 1/256 tile per tick
constexpr int SmokeName = 30; // the smoke effect's record name, linked into SmokeRef
constexpr int SmokeRef = 31;  // -1 none
} // namespace TrainValue

// Record flags of cars and the pieces they run on (the passive flag word).
namespace TrainFlag {
constexpr uint32_t Engine = 0x80;
constexpr uint32_t Wagon = 0x100;
constexpr uint32_t Couplable = 0x180;
} // namespace TrainFlag

class CTrain : public CPassive {
public:
    static constexpr CTypeMask kClassId = ClassId::Train;

    // Train states.
    static constexpr int32_t kStopped = 0;
    static constexpr int32_t kPulled = 1;
    static constexpr int32_t kRunning = 2;
    static constexpr int32_t kBraking = 3;
    static constexpr int32_t kLeftMap = 4;
    static constexpr int32_t kDerailed = 5;
    // Order modes.
    static constexpr int32_t kModeNone = 0;
    static constexpr int32_t kModeStopAtTarget = 1;
    static constexpr int32_t kModeShuttle = 2;
    static constexpr int32_t kModeLeave = 3;
    static constexpr int32_t kModeCirculate = 4;
    // Look-ahead results.
    static constexpr int kTrackEnds = 0;
    static constexpr int kWorldEdge = 1;
    static constexpr int kTrackClear = 2;
    // The attachment slot of the smoke, and the state flag of a running car.
    static constexpr int kSmokeSlot = 36;
    static constexpr uint8_t kRunningFlag = 0x10;

    CTrain();
    ~CTrain() override;

    uint32_t GetClassId() const override { return kClassId; }
    // After the passive part: the two neighbours (object references), the fourteen 4-byte values
    // from frontExtent to underground, the smoke (object reference) and lastSignalTick.
    int Load(CStream* stream) override;
    int Save(CStream* stream) override;
    void DropObjectLinks() override;
    // The passive set-up; a car belongs to no player.
    int InitFromTemplate(int32_t templateRef) override;
    // Placement on the track with coupling.
    int SetCellPosition(int tileX, int tileY, int layer, int heading, int flags) override;
    // The reference release: both neighbours and the smoke.
    void ReleaseLinks(int stage) override;
    void OnStage(int stage) override;
    int Tick(uint32_t tickFlags) override;
    // 0 while underground, else the record's value as every passive object answers it.
    int32_t GetTemplateValueFour() override;
    // The passive registration; a car on the map marks its reserved end tile again.
    void RegisterId() override;
    void PaintOnWorldMap(int add) override;
    void CloseFootprintEdges() override {}
    int CountsAsTileOccupant(int /*includePieces*/) override { return 0; }
    // Marks (value non-zero) or clears the tiles of the footprint with the model's heights.
    void StampLayerField(int value, int tileX, int tileY, int layer, int heading) override;
    // "train <record> x, y, layer, direction, mode, parameter, targetX, targetY", the tiles less
    // the origin.
    int WriteTrainLine(int originX, int originY, std::string* out);

    // --- the car (train.cpp) --------------------------------------------------------------------
    // Moves the car to the centre of the tile, onto the track piece there (its height and pitch)
    // or the ground, stamps its footprint and, with couple, links it with its neighbours. 1.
    int PlaceOnTrack(int tileX, int tileY, int layer, int heading, int couple);
    void SetStartOrder(int mode, int parameter, int targetX, int targetY);
    // The railroad piece on the tile that lies on the axis of `heading`, or null (no reference).
    static CPassive* FindTrackPiece(int tileX, int tileY, int layer, int heading);
    // Whether every (any = 0) or some (any = 1) footprint tile at the anchor carries a piece.
    int IsOnTrack(int tileX, int tileY, int layer, int heading, int any);
    void Couple();
    void SetSmoke(int on);
    void RefreshEndTile();
    void MarkTile(int mark, int tileX, int tileY, int layer, int height);

    // --- the train (train_movement.cpp) ---------------------------------------------------------
    int Start(int targetX, int targetY, int mode, int parameter);
    int Stop();
    // ceil(v (v + 1) / 256); v -1 takes the record's maximum speed.
    int BrakingTiles(int speed);
    int LookAhead(int tiles, int quarter, int* count, int* crossing);
    int CanAdvance(int step);
    int IsUnderground(const SMapPosition& position);
    // The stored order is started when the world starts outside the editor.
    void OnWorldStart();
    // One tick of a train waiting off the map: 1 to wait on, 0 to leave the world's list.
    int TryReenter(CWorld* world);
    int MoveCarStep(int step);
    void LeaveMap();

    // --- fields -----------------------------------------------------------------------------------
    CTrain* GetLowNeighbour() const { return m_low; }
    CTrain* GetHighNeighbour() const { return m_high; }
    // The neighbour ahead / behind in the travel quarter.
    CTrain* FrontNeighbour() const { return (m_travelQuarter == 0 || m_travelQuarter == 3) ? m_low : m_high; }
    CTrain* RearNeighbour() const { return (m_travelQuarter == 0 || m_travelQuarter == 3) ? m_high : m_low; }
    int32_t GetFrontExtent() const { return m_frontExtent; }
    int32_t GetMode() const { return m_mode; }
    int32_t GetParameter() const { return m_parameter; }
    int32_t GetTargetX() const { return m_targetX; }
    int32_t GetTargetY() const { return m_targetY; }
    int32_t GetReturnX() const { return m_returnX; }
    int32_t GetReturnY() const { return m_returnY; }
    int32_t GetState() const { return m_state; }
    int32_t GetSpeed() const { return m_speed; }
    int32_t GetTravelQuarter() const { return m_travelQuarter; }
    int32_t GetCounter() const { return m_counter; }
    int32_t GetReservedX() const { return m_reservedX; }
    int32_t GetReservedY() const { return m_reservedY; }
    int32_t IsCarUnderground() const { return m_underground; }
    CGameObject* GetSmoke() const { return m_smoke; }
    uint32_t GetLastSignalTick() const { return m_lastSignalTick; }
    void SetState(int32_t state) { m_state = state; }
    void SetSpeed(int32_t speed) { m_speed = speed; }
    bool IsEngine() const { return (PassiveFlags() & TrainFlag::Engine) != 0; }
    int32_t MaxSpeed() const { return GetTemplateValue(TrainValue::MaxSpeed); }
    // Rows of the footprint at quarter 0.
    int CarLength();

private:
    // Replaces a counted link.
    static void Link(CTrain*& slot, CTrain* to);
    void DropLinks();
    // The footprint rectangle in tiles at a position and heading (right and bottom exclusive).
    STileRect TileRect(int tileX, int tileY, int heading);
    void ClearReserved();
    void MarkReserved();
    // Uncouples from both neighbours (a derailed or removed car); pulled cars behind it brake.
    void Uncouple();
    // The neighbour lets go of its link to this car; a pulled neighbour behind it brakes.
    void DetachNeighbour(CTrain* neighbour, bool behind);
    uint32_t PieceFootprintWordAt0();
    void Signal();
    void BrakeNow();
    int TickStopped();
    int TickRunning();
    int TickBraking();
    int FallStep();
    // Moves the chain from this lead car by the step; 0 when a car failed.
    int MoveChain(int step);
    int CollideAhead();
    int CollideOnFootprint();
    CMapObject* FindObstacleAt(int x, int y, int z, int layer);
    // Both hit each other with their full hit points; false when the car is off the map after it.
    bool HitEachOther(CMapObject* other);
    void AfterCollision(bool runningOnly);
    int EdgeFraction() const;

    CTrain* m_low = nullptr;  // counted
    CTrain* m_high = nullptr; // counted
    int32_t m_frontExtent = 0;
    int32_t m_mode = 0;
    int32_t m_parameter = 0;
    int32_t m_targetX = -1;
    int32_t m_targetY = -1;
    int32_t m_returnX = -1;
    int32_t m_returnY = -1;
    int32_t m_state = 0;
    int32_t m_speed = 0;
    int32_t m_travelQuarter = 0;
    int32_t m_counter = 0;
    int32_t m_reservedX = -1;
    int32_t m_reservedY = -1;
    int32_t m_underground = 0;
    CGameObject* m_smoke = nullptr; // counted
    uint32_t m_lastSignalTick = 0;
};
