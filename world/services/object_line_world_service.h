#pragma once
// The world's answers to the object lines of levels: the current world's rectangle (its origin
// for the tiles of mission lines), the players' world players in it, the tiles a piece's type
// covers, and the passive pieces' placements and own lines through the object classes' services.

#include "objects/lines/object_line_services.h"

class CWorldObjectLineService : public CObjectLineServices {
public:
    SLineTileRect GetWorldRect() override;
    CWorldPlayer* GetWorldPlayer(int number, bool create) override;
    void PlaceWithState(CGameObject* object, int tileX, int tileY, int layer, int heading, int state) override;
    bool WritePassiveLine(CGameObject* object, int originX, int originY, std::string* out) override;
    void PlaceBridge(CGameObject* object, int tileX, int tileY, int heading, int height, int state) override;
    SLineTileRect GetFootprint(CGameObject* object, int tileX, int tileY, int heading) override;
    void PlaceRailroad(CGameObject* object, int tileX, int tileY, int layer, int height, int heading, int pitch,
                       int roll) override;
    void SetTrainRoute(CGameObject* train, int mode, int parameter, int targetX, int targetY) override;
};
