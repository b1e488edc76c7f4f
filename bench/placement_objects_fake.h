/*
 * Stands in for the game objects behind the placement cursor: nearly every answer is a constant
 * that ignores its arguments, so no game rule runs inside these calls. The yes/no and result
 * values agree on a plain building that may stand anywhere, with no extension, bridge, tunnel or
 * mine involved. The one piece of state is the public disc list, which a benchmark fills and the
 * cursor's power overlay query gets back.
 */
#pragma once
// The placement cursor's questions to the game objects as the placement benchmarks answer them.

#include "interface/placement/placement_objects.h"
#include "objects/game_object.h"

#include <vector>

// The game's answers as a building test needs them: a 3 x 3 footprint that fits.
class CBenchObjects : public IPlacementObjects {
public:
    std::vector<SPowerDisc> discs;
    // Each call allocates a new object and keeps no pointer to it, so releasing it falls to the
    // caller.
    CGameObject* CreatePreview(int32_t, CWorldPlayer*) override { return new CGameObject; }
    int32_t UnitBuildingTemplate(CGameObject*) override { return -1; }
    void GetFootprint(CGameObject*, int32_t, int32_t, int32_t, SPlacementFootprint* out) override { *out = {}; }
    void SetOwner(CGameObject*, CWorldPlayer*) override {}
    bool IsExtension(CGameObject*) override { return false; }
    int32_t CheckExtension(CGameObject*, const STilePosition&) override { return 0; }
    bool IsOrderedWithoutBuilder(CGameObject*) override { return true; }
    int32_t CheckWithBuilder(CGameObject*, const STilePosition&, int32_t, const STilePosition&) override { return 1; }
    int32_t CanPlaceAt(CGameObject*, const STilePosition&, int32_t) override { return 1; }
    int32_t IsTilePassable(CGameObject*, CGameObject*, const STilePosition&) override { return 1; }
    bool OverlapsPendingBuilding(CWorldPlayer*, int32_t, int32_t, int32_t, const SPlacementFootprint&) override
    {
        return false;
    }
    // Taken as rows of four bits from the low end, 0xEEE0 has row 0 clear and bits 1 to 3 set in
    // rows 1 to 3: nine bits, the 3 x 3 block.
    uint32_t FootprintWord(CGameObject*, int32_t) override { return 0xEEE0; }
    int32_t BuildingKind(CGameObject*) override { return 0; }
    CGameObject* GetOrCreatePart(CGameObject*) override { return nullptr; }
    void GetHookPosition(CGameObject*, int32_t x, int32_t y, int32_t r, int32_t* hx, int32_t* hy, int32_t* hr) override
    {
        *hx = x;
        *hy = y;
        *hr = r;
    }
    void GetMeshPointPair(CGameObject*, int32_t, int32_t, int32_t, int32_t out[4]) override
    {
        out[0] = out[1] = out[2] = out[3] = -1;
    }
    // Adds nothing and does not clear the vector, so entries already in it stay.
    void GetFrontTiles(CGameObject*, const STilePosition&, int32_t, std::vector<STilePosition>&) override {}
    int32_t CheckNeighbourJoin(uint8_t, const STilePosition&, int32_t) override { return 0; }
    int32_t FillBridgeRow(uint8_t, const STilePosition&, const STilePosition&, int32_t, CPositionArray&) override
    {
        return 0;
    }
    int32_t CanStartDigging(const STilePosition&) override { return 0; }
    int32_t FillTunnelLine(uint8_t, const STilePosition&, const STilePosition&, CPositionArray&) override { return 0; }
    bool ShowsPowerNetwork(CWorldPlayer*) override { return true; }
    // Assignment replaces whatever the caller's vector held, and copies the whole list on each
    // call.
    void CollectPowerDiscs(CWorldPlayer*, std::vector<SPowerDisc>& out) override { out = discs; }
    int32_t MineLayerValue(CGameObject*) override { return -1; }
    bool IsAloft(CGameObject*) override { return false; }
};
