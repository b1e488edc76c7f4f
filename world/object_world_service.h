#pragma once
// CWorldObjectService: the world side of map objects as the object model reaches it
// (ObjectServices::SetWorld): cell lists and the targeted effect of a hit. Subsystems that add
// more of that side (ids, footprint marking, the game tick) derive from it.

#include "objects/system/object_services.h"

class CWorldObjectService : public CObjectWorld {
public:
    // The game record's tick counter.
    uint32_t GetGameTick() const override;
    CWorld* GetPlayerWorld(CWorldPlayer* worldPlayer) override;
    void AddToCell(CMapObject* object) override;
    void RemoveFromCell(CGameObject* object) override;
    // The default covered-tile test of map objects: the same layer and a set footprint cell at
    // the tile for the object's heading.
    int CoversTile(CMapObject* object, int tileX, int tileY, int layer) override;
    // Launches the template's damage effect (value 11) at mesh point 28 + index (28 for -1),
    // aimed at the object when it is a movable unit or an aircraft.
    void LaunchTargetedEffect(CMapObject* object, int pointIndex) override;
};
