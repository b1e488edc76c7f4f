#pragma once
// The world's answers to the object lines of levels and of the console: the current world's
// rectangle (its origin for the tiles of mission lines), the layer the current view shows, the
// players' world players in it and the one the interface controls (the owner of what a console
// line places), the race of a template's table, the tiles a piece's type covers, and the passive
// pieces' placements and own lines through the object classes' services, and the buildings on
// the tiles with their extensions, wall joins, charge and airport partners through the buildings'
// services (world/services/line_buildings.h).

#include "objects/lines/object_line_services.h"

class CWorldObjectLineService : public CObjectLineServices {
public:
    SLineTileRect GetWorldRect() override;
    int GetViewportLayer() override;
    CWorldPlayer* GetControlledWorldPlayer() override;
    int GetTableRace(int32_t templateRef) override;
    CWorldPlayer* GetWorldPlayer(int number, bool create) override;
    void PlaceWithState(CGameObject* object, int tileX, int tileY, int layer, int heading, int state) override;
    bool WritePassiveLine(CGameObject* object, int originX, int originY, std::string* out) override;
    void PlaceBridge(CGameObject* object, int tileX, int tileY, int heading, int height, int state) override;
    SLineTileRect GetFootprint(CGameObject* object, int tileX, int tileY, int heading) override;
    void PlaceRailroad(CGameObject* object, int tileX, int tileY, int layer, int height, int heading, int pitch,
                       int roll) override;
    void SetTrainRoute(CGameObject* train, int mode, int parameter, int targetX, int targetY) override;

    // The solid occupant of the tile when it is a building (the object stays held by the world).
    CGameObject* FindBuildingAt(int tileX, int tileY, int layer) override;
    bool CanAttach(CGameObject* building, CGameObject* other) override;
    void SetLinkedBuilding(CGameObject* building, CGameObject* linked) override;
    CGameObject* GetLinkedTarget(CGameObject* building) override;
    void JoinNeighbours(CGameObject* building) override;
    void SetChargePercent(CGameObject* building, int percent) override;
    bool GetAttachmentTile(CGameObject* building, int tileX, int tileY, int heading, int* outX, int* outY) override;
    void LinkPartners(CGameObject* a, CGameObject* b) override;
    void CreatePartner(CGameObject* building) override;
};
