#pragma once
// CWorldSightService: the shared planes and cell lists as the sight passes and object searches
// of the object model read them (ProgramContext().Bind<CSightWorld>).

#include "objects/sight/sight_world.h"

class CWorldSightService : public CSightWorld {
public:
    // The cells of the rectangle of the world that ObjectServices::World() gives for the player.
    bool GetWorldCells(CWorldPlayer* owner, SCellRect* out) override;
    const uint16_t* GetCellPlayerMasks() override;
    int GetGroundHeight(int x, int y) override;
    uint32_t GetTileWord(int x, int y) override;
    uint8_t GetResources(int x, int y) override;
    bool IsCellWeathered(int cellX, int cellY) override;
    void VisitCell(int cellX, int cellY, void (*visit)(void*, CGameObject&), void* context) override;
};
