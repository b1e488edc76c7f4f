#pragma once
// IPlacementObjects: the placement cursor's questions to the game objects and the world model:
// making the building preview, its footprint and the placement tests of buildings, units,
// bridge rows and tunnel lines, the neighbour tests of bridge candidates, and the power network
// of a world player. The cursor holds the game's answers (CGamePlacementObjects, which asks the
// buildings, the builder's line planning and the players); tests give fakes.

#include "interface/placement/placement_types.h"

#include <cstdint>
#include <vector>

class CCommand;
class CGameObject;
class CWorldPlayer;

// One of the player's building orders not placed yet: the order (null for a building that waits
// for a free spot without one), the unit that carries it out (null when none) and whether it
// comes from the list of waiting placements.
struct SPendingBuilding {
    CCommand* command = nullptr; // not counted: the player's list holds it
    CGameObject* unit = nullptr; // not counted
    bool waiting = false;
};

class IPlacementObjects {
public:
    virtual ~IPlacementObjects() = default;

    // --- the preview ---
    // A building object of the template for the owner, never put into the world; null when the
    // template makes none. The caller holds the one reference.
    virtual CGameObject* CreatePreview(int32_t templateRef, CWorldPlayer* owner) = 0;
    // The building template the object's own template record names; -1 when none.
    virtual int32_t UnitBuildingTemplate(CGameObject* unit) = 0;
    // The preview's footprint record for the rotation at tile (x, y).
    virtual void GetFootprint(CGameObject* preview, int32_t x, int32_t y, int32_t rotation,
                              SPlacementFootprint* out) = 0;
    virtual void SetOwner(CGameObject* preview, CWorldPlayer* owner) = 0;

    // --- placement tests (results 0 refused, 1..3 placeable) ---
    // The template is one of the extensions placed beside their partner (template kinds 9, 10).
    virtual bool IsExtension(CGameObject* preview) = 0;
    virtual int32_t CheckExtension(CGameObject* preview, const STilePosition& at) = 0;
    // The template is ordered from the building panel and flown in, not raised by a builder.
    virtual bool IsOrderedWithoutBuilder(CGameObject* preview) = 0;
    // The building test with the tile of the builder that raises it allowed.
    virtual int32_t CheckWithBuilder(CGameObject* preview, const STilePosition& at, int32_t rotation,
                                     const STilePosition& builderTile) = 0;
    virtual int32_t CanPlaceAt(CGameObject* preview, const STilePosition& at, int32_t rotation) = 0;
    // Whether the object can take the preview on the tile (the building its template names).
    virtual int32_t IsTilePassable(CGameObject* unit, CGameObject* preview, const STilePosition& at) = 0;
    // The footprint at (x, y, layer) overlaps a building the world player's owner ordered and
    // has not placed yet in that world and layer.
    virtual bool OverlapsPendingBuilding(CWorldPlayer* worldPlayer, int32_t x, int32_t y, int32_t layer,
                                         const SPlacementFootprint& footprint) = 0;

    // --- what a footprint's marks need ---
    // The footprint word of the building's template for a rotation (4 x 4 mask and anchor).
    virtual uint32_t FootprintWord(CGameObject* building, int32_t rotation) = 0;
    virtual int32_t BuildingKind(CGameObject* building) = 0;
    // The part object of a two-part building (kind 15 of a template with more than one record),
    // made when it has none; null for other buildings.
    virtual CGameObject* GetOrCreatePart(CGameObject* building) = 0;
    // Where the part stands for the building at (x, y) with the rotation: tile and rotation 0..3.
    virtual void GetHookPosition(CGameObject* building, int32_t x, int32_t y, int32_t rotation, int32_t* hookX,
                                 int32_t* hookY, int32_t* hookRotation) = 0;
    // The two mesh-point tiles {x1, y1, x2, y2}, -1 where absent.
    virtual void GetMeshPointPair(CGameObject* building, int32_t x, int32_t y, int32_t rotation, int32_t out[4]) = 0;
    // The front tiles of a kind-16 building (a gate's passage).
    virtual void GetFrontTiles(CGameObject* building, const STilePosition& at, int32_t rotation,
                               std::vector<STilePosition>& out) = 0;

    // --- bridges and tunnels ---
    // A bridge piece of the template may start on the surface tile: kind 3 joining two aligned
    // neighbours, kind 4 a neighbour on any side.
    virtual int32_t CheckNeighbourJoin(uint8_t kind, const STilePosition& at, int32_t templateRef) = 0;
    // The bridge row of the kind from a to b into cells (third word 0 impossible, 1 or 2 the
    // piece code); the row's result.
    virtual int32_t FillBridgeRow(uint8_t kind, const STilePosition& a, const STilePosition& b, int32_t templateRef,
                                  CPositionArray& cells) = 0;
    // A tunnel may start on the tile: tunnel level, not dug, not closed to tunnels, next to a dug
    // tile.
    virtual int32_t CanStartDigging(const STilePosition& at) = 0;
    // The tunnel line of the kind (5 diagonal, 6 edge-connected) from a to b; its result.
    virtual int32_t FillTunnelLine(uint8_t kind, const STilePosition& a, const STilePosition& b,
                                   CPositionArray& cells) = 0;

    // --- the power network and the mine layers ---
    // The race of the world player shows its power network.
    virtual bool ShowsPowerNetwork(CWorldPlayer* worldPlayer) = 0;
    // The discs of the world player's networks: every network and its members, at their tiles
    // with their reaches. Dead members are dropped from the lists on the way.
    virtual void CollectPowerDiscs(CWorldPlayer* worldPlayer, std::vector<SPowerDisc>& out) = 0;
    // The 3-bit mine-layer value of the object's template (bits 3-5 of its flag word); -1 for an
    // object that lays no mines.
    virtual int32_t MineLayerValue(CGameObject* unit) = 0;
    // The object flies and is in the air (not landed): its tile is not marked.
    virtual bool IsAloft(CGameObject* object) = 0;

    // --- what the order marks read of the objects; the defaults answer as for objects that have
    // none of it ---
    // The building order of a builder's current job has put its site on the map.
    virtual bool IsBuildingStarted(CGameObject* /*builder*/) { return true; }
    // The tiles still to do of a builder's line or bridge job (third word the tile's result or
    // piece code); false without such a job.
    virtual bool GetJobTiles(CGameObject* /*builder*/, CPositionArray& /*cells*/) { return false; }
    // The tile a builder's line or bridge job works on now.
    virtual bool GetCurrentJobTile(CGameObject* /*builder*/, STilePosition* /*tile*/) { return false; }
    // The order (29 to 34 builders, 35 area and 38 line mine layers) the job a builder or mine
    // layer works now stands for; 0 without a job.
    virtual int32_t JobCommand(CGameObject* /*unit*/) { return 0; }
    // A mine layer's area in work: its corners, the smaller first.
    virtual bool GetMineArea(CGameObject* /*unit*/, STilePosition* /*a*/, STilePosition* /*b*/) { return false; }
    // A mine layer's line: the tiles still to do (third word the layer) and the current one.
    virtual bool GetMineLineTiles(CGameObject* /*unit*/, CPositionArray& /*cells*/) { return false; }
    virtual bool GetMineLineTile(CGameObject* /*unit*/, STilePosition* /*tile*/) { return false; }
    // A mine layer's area: the tile it has reached and the shape (0..7) of what is left.
    virtual bool GetMineAreaProgress(CGameObject* /*unit*/, STilePosition* /*point*/, int32_t* /*shape*/)
    {
        return false;
    }
    // A unit's target object (not counted; null without one) and its target point.
    virtual CGameObject* GetTargetObject(CGameObject* /*unit*/) { return nullptr; }
    virtual bool GetTargetPoint(CGameObject* /*unit*/, STilePosition* /*point*/) { return false; }
    // A carrier unit's first (which 0) or second (1) point, when set.
    virtual bool GetCarrierPoint(CGameObject* /*unit*/, int /*which*/, STilePosition* /*point*/) { return false; }
    // The preview's power reach at the tile: 3 within reach of what it needs, else 1 or 2.
    virtual int32_t CheckReach(CGameObject* /*preview*/, const STilePosition& /*at*/) { return 3; }
    // The race of the world player orders buildings without a builder: its orders not placed yet
    // are shown.
    virtual bool ShowsPendingBuildings(CWorldPlayer* /*worldPlayer*/) { return false; }
    // The owner's building orders not placed yet, in payment first, then the waiting ones; only
    // those of the world player.
    virtual void CollectPendingBuildings(CWorldPlayer* /*worldPlayer*/, std::vector<SPendingBuilding>& out)
    {
        out.clear();
    }
};

// The game's answers.
class CGamePlacementObjects : public IPlacementObjects {
public:
    CGameObject* CreatePreview(int32_t templateRef, CWorldPlayer* owner) override;
    int32_t UnitBuildingTemplate(CGameObject* unit) override;
    void GetFootprint(CGameObject* preview, int32_t x, int32_t y, int32_t rotation, SPlacementFootprint* out) override;
    void SetOwner(CGameObject* preview, CWorldPlayer* owner) override;
    bool IsExtension(CGameObject* preview) override;
    int32_t CheckExtension(CGameObject* preview, const STilePosition& at) override;
    bool IsOrderedWithoutBuilder(CGameObject* preview) override;
    int32_t CheckWithBuilder(CGameObject* preview, const STilePosition& at, int32_t rotation,
                             const STilePosition& builderTile) override;
    int32_t CanPlaceAt(CGameObject* preview, const STilePosition& at, int32_t rotation) override;
    int32_t IsTilePassable(CGameObject* unit, CGameObject* preview, const STilePosition& at) override;
    bool OverlapsPendingBuilding(CWorldPlayer* worldPlayer, int32_t x, int32_t y, int32_t layer,
                                 const SPlacementFootprint& footprint) override;
    uint32_t FootprintWord(CGameObject* building, int32_t rotation) override;
    int32_t BuildingKind(CGameObject* building) override;
    CGameObject* GetOrCreatePart(CGameObject* building) override;
    void GetHookPosition(CGameObject* building, int32_t x, int32_t y, int32_t rotation, int32_t* hookX,
                         int32_t* hookY, int32_t* hookRotation) override;
    void GetMeshPointPair(CGameObject* building, int32_t x, int32_t y, int32_t rotation, int32_t out[4]) override;
    void GetFrontTiles(CGameObject* building, const STilePosition& at, int32_t rotation,
                       std::vector<STilePosition>& out) override;
    int32_t CheckNeighbourJoin(uint8_t kind, const STilePosition& at, int32_t templateRef) override;
    int32_t FillBridgeRow(uint8_t kind, const STilePosition& a, const STilePosition& b, int32_t templateRef,
                          CPositionArray& cells) override;
    int32_t CanStartDigging(const STilePosition& at) override;
    int32_t FillTunnelLine(uint8_t kind, const STilePosition& a, const STilePosition& b,
                           CPositionArray& cells) override;
    bool ShowsPowerNetwork(CWorldPlayer* worldPlayer) override;
    void CollectPowerDiscs(CWorldPlayer* worldPlayer, std::vector<SPowerDisc>& out) override;
    int32_t MineLayerValue(CGameObject* unit) override;
    bool IsAloft(CGameObject* object) override;
    bool IsBuildingStarted(CGameObject* builder) override;
    bool GetJobTiles(CGameObject* builder, CPositionArray& cells) override;
    bool GetCurrentJobTile(CGameObject* builder, STilePosition* tile) override;
    int32_t JobCommand(CGameObject* unit) override;
    bool GetMineArea(CGameObject* unit, STilePosition* a, STilePosition* b) override;
    bool GetMineLineTiles(CGameObject* unit, CPositionArray& cells) override;
    bool GetMineLineTile(CGameObject* unit, STilePosition* tile) override;
    bool GetMineAreaProgress(CGameObject* unit, STilePosition* point, int32_t* shape) override;
    CGameObject* GetTargetObject(CGameObject* unit) override;
    bool GetTargetPoint(CGameObject* unit, STilePosition* point) override;
    bool GetCarrierPoint(CGameObject* unit, int which, STilePosition* point) override;
    int32_t CheckReach(CGameObject* preview, const STilePosition& at) override;
    bool ShowsPendingBuildings(CWorldPlayer* worldPlayer) override;
    void CollectPendingBuildings(CWorldPlayer* worldPlayer, std::vector<SPendingBuilding>& out) override;
};
